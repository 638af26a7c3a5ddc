// The engine's achievements manager: its texts, icons and file, and a
// synchronisation with the loopback account service that restores awarded
// achievements, grants the missing ones and leaves a file protoc reads.
#include "GroundfloorTestSupport.h"
#include "LoopbackAccount.h"
#include "OnlineTestSupport.h"

#include "onlineui/achievements/GXAchievementsManager.h"

#include "gx/GXFileUtils.h"
#include "gx/GXStream.h"
#include "gx/GXStringPool.h"

#include "testsupport/Files.h"
#include "testsupport/Processes.h"

#include <achievement.pb.h>

using gx::extension::GXAchievementsManager;

namespace {

// One template yields three distinct achievement classes: N = 0 is "first", 1 is "second" and 2 is
// "third".
template <int N>
class Probe : public VRN::Achievement {
public:
    VRN_DECLARE_DYNCLASS
    std::string getIdentifier() const override { return N == 0 ? "first" : N == 1 ? "second" : "third"; }
};
template <int N>
const VRN::DynObjectClass& Probe<N>::dynClass()
{
    // Each instantiation has its own static record, "AchievementProbe0" to "AchievementProbe2"
    // here, whose address stays valid for the whole run, as the manager is given only a pointer to
    // it.
    static const VRN::DynObjectClass record("AchievementProbe" + std::to_string(N),
                                            []() -> VRN::DynObject* { return new Probe<N>(); });
    return record;
}
template <int N>
const VRN::DynObjectClass& Probe<N>::getDynClass() const
{
    return dynClass();
}

class GXAchievementsManagerTest : public gftest::FrameworkTest {
protected:
    void SetUp() override
    {
        FrameworkTest::SetUp();
        gx::setMainThreadId();
        gx::GXOperationPool::createInstance();
        // The achievements system added below gets a function that looks the gate up, not the gate
        // itself, because the authentication manager is installed only later, by signIn().
        auto manager = std::make_unique<GXAchievementsManager>();
        manager->addAchievementClass(&Probe<0>::dynClass());
        manager->addAchievementClass(&Probe<1>::dynClass());
        manager->addAchievementClass(&Probe<2>::dynClass());
        // As the application does at launch.
        manager->addAchievementsSystem(std::make_unique<VRN::VrnAchievementsSystem>(
            [] { return authentication::AuthenticationManager::getOAuthGate(); }, "KV"));
        // The plain pointer is taken before the move empties the unique_ptr. It stays usable until
        // TearDown replaces the instance.
        installed = manager.get();
        VRN::AchievementsManager::setInstance(std::move(manager));
    }
    void TearDown() override
    {
        // The account goes first, while the achievements manager and the pool that its downloads
        // answer through still exist.
        account.reset();
        VRN::AchievementsManager::setInstance(nullptr);
        gx::GXOperationPool::destroyInstance();
        // Drops the texts a test has put into the shared pool, so the next test does not find
        // them.
        gx::GXStringPool::flushSharedInstance();
        FrameworkTest::TearDown();
    }
    // The file as protoc decodes it with the schema, once saved to the disk.
    std::string decodedCache() const
    {
        // protoc is a separate process and reads the real file, so pending writes have to reach
        // the disk before it starts.
        EXPECT_TRUE(gx::GXFileUtils::sharedFileUtils()->flushVFS());
        std::string out;
        // Error output is merged into the result, so a file that cannot be decoded shows protoc's
        // message in the failed comparison.
        testsupport::runCommand(std::string(KV_PROTOC) + " -I " + KV_VRN_PROTO_DIR +
                                    " --decode=com.vornhale.AchievementsCache achievement.proto < " +
                                    installed->getCacheFilePath() + " 2>&1",
                                &out);
        return out;
    }
    void writeDone(const std::vector<std::string>& ids)
    {
        // Has to run before createAchievements, which takes the done marks from this file.
        com::vornhale::AchievementsCache cache;
        for (const auto& id : ids)
            cache.add_achievement_id(id);
        gx::GXStreamLoader().save(installed->getCacheFilePath(), [&](std::ostream& out) {
            return static_cast<bool>(out << cache.SerializeAsString());
        });
    }
    std::vector<wstest::Request> awardRequests(const std::string& method) const
    {
        std::vector<wstest::Request> found;
        // rfind with position 0 tests for a prefix, so anything following the awards path still
        // matches. Needs signIn() first, since the account is empty until then.
        for (auto& request : account->server.requests())
            if (request.method == method && request.path.rfind("/main/v1/user/me/awards", 0) == 0)
                found.push_back(request);
        return found;
    }
    void signIn()
    {
        // drainUntil is wrapped because its default limit is not part of its type: as a plain
        // function it takes two arguments, and the account passes one.
        account = std::make_unique<accounttest::LoopbackAccount>(
            [](const std::function<bool()>& done) { return onlinetest::drainUntil(done); });
        // The account's constructor does not report a sign-in that ran out of time, so it is
        // checked here.
        ASSERT_TRUE(account->signedIn);
    }

    GXAchievementsManager* installed = nullptr;
    std::unique_ptr<accounttest::LoopbackAccount> account;
};

TEST_F(GXAchievementsManagerTest, TextsIconsAndFileComeFromTheEngine)
{
    auto* pool = gx::GXStringPool::sharedInstance();
    // The key is a fixed prefix followed by the achievement's identifier.
    pool->setStringForKey("KV_AchievementName_first", "First blood");
    pool->setStringForKey("KV_AchievementDescription_first", "Win a region");
    EXPECT_EQ("First blood", installed->getAchievementName("first"));
    EXPECT_EQ("Win a region", installed->getAchievementDescription("first"));
    EXPECT_EQ(gx::GXFileUtils::sharedFileUtils()->getWritablePath() + "DoneAchievementIDs.protobin",
              installed->getCacheFilePath());
    EXPECT_EQ("Achievement_first.png", installed->getAchievementIconName("first"));
    EXPECT_EQ(nullptr, installed->getAchievementIcon("first")) << "no such frame is loaded";
}

TEST_F(GXAchievementsManagerTest, SynchronisingRestoresAwardedAndGrantsMissing)
{
    ASSERT_NO_FATAL_FAILURE(signIn());
    // The two sides start out different: the file has "second", while the service will answer
    // "first" and a tag that no registered class has.
    writeDone({"second"});
    auto list = installed->createAchievements("");
    ASSERT_EQ(3u, list.size());
    EXPECT_FALSE(list[0]->done);
    EXPECT_TRUE(list[1]->done) << "read from the file";
    account->server.addFile("main_v1_user_me_awards",
                            R"({"status":200,"data":{"awards":[{"tag":"first"},{"tag":"unknown"}]}})");

    ASSERT_EQ(1u, installed->getSystems().size());
    auto* system = installed->getSystems().front().get();
    int calls = 0, refusals = 0;
    bool ok = false;
    system->synchronize(false, true, list, [&](VRN::AchievementsSystem*, bool success, const VRN::Achievement::List&) {
        ++calls, ok = success;
    });
    // Nothing has been drained since the first call, so that one is still under way. The refusal
    // is checked before any drain as well, so it has to arrive within the call itself.
    system->synchronize(false, true, list, [&](VRN::AchievementsSystem*, bool success, const VRN::Achievement::List&) {
        refusals += success ? 0 : 1;
    });
    EXPECT_EQ(1, refusals) << "a second synchronisation while busy fails at once";
    ASSERT_TRUE(onlinetest::drainUntil([&] { return calls == 1; }));
    EXPECT_TRUE(ok);
    EXPECT_TRUE(list[0]->done) << "awarded on the service, so done here";
    EXPECT_FALSE(list[2]->done);
    ASSERT_EQ(1u, awardRequests("GET").size());
    ASSERT_EQ(1u, awardRequests("POST").size()) << "done here but not awarded: granted";
    // Done here is "second" and awarded there is "first", so only "second" is sent; "third" is
    // neither and stays out.
    EXPECT_EQ(VRN::achievementsBody({"second"}), awardRequests("POST")[0].body);
    // The file now holds both sides together, without the service's unknown tag.
    EXPECT_EQ("achievement_id: \"first\"\nachievement_id: \"second\"\n", decodedCache());
}

TEST_F(GXAchievementsManagerTest, NothingToGrantSendsOnlyTheQuestion)
{
    ASSERT_NO_FATAL_FAILURE(signIn());
    writeDone({"first"});
    auto list = installed->createAchievements("");
    // The service lists exactly what the file holds, so the difference to grant is empty and no
    // POST may follow.
    account->server.addFile("main_v1_user_me_awards", R"({"status":200,"data":{"awards":[{"tag":"first"}]}})");
    bool finished = false;
    installed->getSystems().front()->synchronize(
        false, true, list, [&](VRN::AchievementsSystem*, bool, const VRN::Achievement::List&) { finished = true; });
    ASSERT_TRUE(onlinetest::drainUntil([&] { return finished; }));
    EXPECT_TRUE(awardRequests("POST").empty());
    EXPECT_EQ("achievement_id: \"first\"\n", decodedCache());
}

} // namespace
