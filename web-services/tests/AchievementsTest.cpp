/*
 * Tests the achievements manager, the award requests and the account system built on them. Three
 * test classes take their identifiers, maps and done flags from one static Script, so a test edits
 * it before calling createAchievements, which builds the objects, restores their done flags from
 * the cache file and then writes the file anew if they changed. The manager tests compare that
 * file with the flags, while the request tests look at what the loopback server received. Script
 * outlives a test, so SetUp puts its done flags back.
 */
#include "AccountFixture.h"

#include "webservices/Achievements.h"

#include "testsupport/Files.h"

#include <achievement.pb.h>

#include <sys/stat.h>

using namespace VRN;
using wstest::pump;

namespace {

// What the test achievements share, whatever their class.
struct Script {
    // Position N belongs to TestAchievement<N>: class 0 is "b" with no map, class 1 is "a" for m1
    // and class 2 is "c" for m2. The identifiers are out of alphabetical order, which lets a test
    // tell sorted output from creation order.
    std::vector<std::string> ids = {"b", "a", "c"};
    std::vector<std::vector<std::string>> maps = {{}, {"m1"}, {"m2"}};
    // 1 makes the achievement done and 0 makes it not done.
    std::vector<int> forced = {-1, -1, -1}; // done after initialize: -1 unchanged
    bool seenRestoring = false;
    std::size_t seenCount = 0;
};
Script& script()
{
    // A function-local static, so the instantiations of the template below share one Script.
    static Script s;
    return s;
}

// Achievements of the tests: identifiers and maps set per class, and an
// initialisation that may change the done flag.
template <int N>
class TestAchievement : public Achievement {
public:
    VRN_DECLARE_DYNCLASS
    std::string getIdentifier() const override { return ids()[N]; }
    std::vector<std::string> getMapIds() const override { return maps()[N]; }
    void initialize(const List& all) override
    {
        // Records the state in which the manager calls initialize. The last achievement to be
        // initialised overwrites the others' values.
        seenRestoring() = restoring;
        seenCount() = all.size();
        // With -1 the flag keeps the value it had on entry, which may come from the cache file.
        if (forced()[N] >= 0)
            done = forced()[N] == 1;
    }
    static std::vector<std::string>& ids() { return script().ids; }
    static std::vector<std::vector<std::string>>& maps() { return script().maps; }
    static std::vector<int>& forced() { return script().forced; }
    static bool& seenRestoring() { return script().seenRestoring; }
    static std::size_t& seenCount() { return script().seenCount; }
};
template <int N>
const DynObjectClass& TestAchievement<N>::dynClass()
{
    // Each instantiation has its own static record, and N makes the name distinct: class 0 is
    // "TestAchievement0".
    static const DynObjectClass record("TestAchievement" + std::to_string(N),
                                       []() -> DynObject* { return new TestAchievement<N>(); });
    return record;
}
template <int N>
const DynObjectClass& TestAchievement<N>::getDynClass() const
{
    return dynClass();
}

// A dynamic class that does not derive from Achievement, for the test that such classes are
// skipped.
class NotAnAchievement : public DynObject {
public:
    VRN_DECLARE_DYNCLASS
};
VRN_IMPLEMENT_DYNCLASS(NotAnAchievement, "NotAnAchievement")

class TestManager : public AchievementsManager {
public:
    TestManager(StreamLoader* loader, std::string path) : AchievementsManager(loader), path(std::move(path)) {}
    ~TestManager() override { ++destroyed(); }
    std::string getAchievementName(const std::string& id) const override { return "name " + id; }
    std::string getAchievementDescription(const std::string& id) const override { return "text " + id; }
    std::string getCacheFilePath() const override { return path; }
    void start() override { ++started; }
    // Counts over the whole process and is not reset, so tests compare it with a value taken
    // beforehand.
    static int& destroyed()
    {
        static int n = 0;
        return n;
    }
    std::string path;
    int started = 0;
};

std::vector<std::string> cachedIds(const std::string& path)
{
    com::vornhale::AchievementsCache cache;
    cache.ParseFromString(testsupport::readFile(path));
    // Keeps the order of the file, so comparisons check the order as well as the contents.
    return {cache.achievement_id().begin(), cache.achievement_id().end()};
}

class AchievementsTest : public wstest::AccountTest {
protected:
    void SetUp() override
    {
        AccountTest::SetUp();
        TestAchievement<0>::forced() = {-1, -1, -1};
    }
    void TearDown() override
    {
        // An installed manager holds a pointer to the fixture's loader, so it has to go before the
        // fixture does.
        AchievementsManager::setInstance(nullptr);
        AccountTest::TearDown();
    }
    std::unique_ptr<TestManager> manager()
    {
        // The path is the same for managers made within a test, so a later one would find the
        // cache of an earlier one.
        auto m = std::make_unique<TestManager>(&loader, dir.file("DoneAchievementIDs.protobin"));
        m->addAchievementClass(&TestAchievement<0>::dynClass());
        m->addAchievementClass(&TestAchievement<1>::dynClass());
        m->addAchievementClass(&TestAchievement<2>::dynClass());
        return m;
    }
    FileStreamLoader loader;
};

TEST_F(AchievementsTest, FilterKeepsUnrestrictedAndMatchingAchievements)
{
    auto m = manager();
    EXPECT_EQ(3u, m->createAchievements("").size());
    // "b" names no map and fits everywhere, "a" names m1, and "c" is dropped because it names m2
    // alone.
    auto filtered = m->createAchievements("m1");
    ASSERT_EQ(2u, filtered.size());
    EXPECT_EQ("b", filtered[0]->getIdentifier());
    EXPECT_EQ("a", filtered[1]->getIdentifier());
    EXPECT_TRUE(TestAchievement<0>::seenRestoring());
    // The count is 2 and not 3, so initialize receives the list after filtering.
    EXPECT_EQ(2u, TestAchievement<0>::seenCount());
    // The flag was up during initialize and is down again once the list is returned.
    EXPECT_FALSE(filtered[0]->restoring);
    // Nothing done: no file written.
    EXPECT_FALSE(fileExists(m->path));
}

TEST_F(AchievementsTest, CacheFileFollowsTheDoneFlags)
{
    auto m = manager();
    TestAchievement<0>::forced() = {1, 1, -1};
    auto made = m->createAchievements("");
    EXPECT_TRUE(made[0]->done && made[1]->done && !made[2]->done);
    // Classes 0 and 1 were made in the order "b", "a"; the file has them sorted.
    EXPECT_EQ((std::vector<std::string>{"a", "b"}), cachedIds(m->path));

    // Done identifiers start done; one that ends not done leaves the file.
    TestAchievement<0>::forced() = {-1, 0, -1};
    // "b" starts done from the file and stays so, while "a" also starts done but is switched off
    // in initialize and loses its entry.
    made = m->createAchievements("");
    EXPECT_TRUE(made[0]->done);
    EXPECT_FALSE(made[1]->done);
    EXPECT_EQ((std::vector<std::string>{"b"}), cachedIds(m->path));

    TestAchievement<0>::forced() = {0, -1, -1};
    m->createAchievements("");
    EXPECT_TRUE(cachedIds(m->path).empty());
    // When the last identifier goes, the file is removed rather than left empty.
    EXPECT_FALSE(fileExists(m->path));
}

TEST_F(AchievementsTest, DamagedCacheReadsAsEmptyAndForeignClassesAreSkipped)
{
    auto m = manager();
    testsupport::writeFile(m->path, "\xff\xff\xff garbage");
    auto made = m->createAchievements("");
    for (const auto& a : made)
        EXPECT_FALSE(a->done);
    auto empty = std::make_unique<TestManager>(&loader, m->path);
    empty->addAchievementClass(&NotAnAchievement::dynClass());
    EXPECT_TRUE(empty->createAchievements("").empty());
    // Neither call had anything done to store, so the unreadable file was left byte for byte as it
    // was.
    EXPECT_EQ("\xff\xff\xff garbage", testsupport::readFile(m->path));
}

TEST_F(AchievementsTest, InstallingAManagerStopsAndDeletesThePreviousOne)
{
    int before = TestManager::destroyed();
    auto first = manager();
    // Ownership moves to setInstance, so the address is kept to recognise the installed manager.
    auto* raw = first.get();
    AchievementsManager::setInstance(std::move(first));
    EXPECT_EQ(raw, AchievementsManager::getInstance());
    EXPECT_EQ(1, raw->started);
    AchievementsManager::setInstance(manager());
    // Installing the second manager destroys the first, and installing null destroys the second,
    // which gives before + 1 and then before + 2.
    EXPECT_EQ(before + 1, TestManager::destroyed());
    AchievementsManager::setInstance(nullptr);
    EXPECT_EQ(nullptr, AchievementsManager::getInstance());
    EXPECT_EQ(before + 2, TestManager::destroyed());
}

TEST_F(AchievementsTest, AwardRequests)
{
    EXPECT_EQ("{\"achievements\":[{\"achievement\":\"a\"},{\"achievement\":\"b\\\"\"}]}\n",
              achievementsBody({"a", "b\""}));
    // An empty list is written as an empty string, not as an empty array.
    EXPECT_EQ("{\"achievements\":\"\"}\n", achievementsBody({}));

    answer("main/v1/user/me/awards",
           R"({"status":200,"tag":"top","data":{"awards":[{"tag":"a"},{"tag":"c"},{"tag":"a"}]}})");
    auto get = GetAchievementsEndpoint::create(gate, OAuthGate::Interactive, "kv");
    EXPECT_FALSE(run(get));
    // Tags are kept in the order of the answer with their duplicates, and the "tag" outside the
    // awards array is not picked up.
    EXPECT_EQ((std::vector<std::string>{"a", "c", "a"}), get->getAchievementIds());
    EXPECT_EQ("/main/v1/user/me/awards?game=kv&limit=100", apiRequests().back().path);

    auto grant = GrantAchievementsEndpoint::create(gate, OAuthGate::Interactive, {"a", "b"});
    EXPECT_FALSE(run(grant));
    EXPECT_EQ("POST", apiRequests().back().method);
    EXPECT_EQ("application/json", apiRequests().back().header("Content-Type"));
    EXPECT_EQ(achievementsBody({"a", "b"}), apiRequests().back().body);
    auto clear = ClearAchievementsEndpoint::create(gate, OAuthGate::Interactive, {"a"});
    EXPECT_FALSE(run(clear));
    EXPECT_EQ("DELETE", apiRequests().back().method);
}

TEST_F(AchievementsTest, AccountSystemSynchronisesAndGrantsWhatIsMissing)
{
    answer("main/v1/user/me/awards", R"({"status":200,"data":{"awards":[{"tag":"c"}]}})");
    VrnAchievementsSystem system([this] { return gate; }, "kv");
    EXPECT_EQ("vrn", system.getName());
    auto m = manager();
    // "b" is done locally and "c" is awarded on the server, so synchronising has something to do
    // in both directions.
    TestAchievement<0>::forced() = {1, -1, -1};
    auto list = m->createAchievements("");
    int calls = 0;
    bool ok = false;
    system.synchronize(true, true, list,
                       [&](AchievementsSystem*, bool success, const Achievement::List&) { ++calls, ok = success; });
    // One operation at a time.
    bool refused = true;
    system.grantAchievements(true, {"x"}, [&](AchievementsSystem*, bool success) { refused = !success; });
    EXPECT_TRUE(refused);
    // The work finishes through later callbacks, so the test has to pump until the completion has
    // been called.
    ASSERT_TRUE(pump([&] { return calls == 1; }));
    EXPECT_TRUE(ok);
    EXPECT_TRUE(list[2]->done);  // "c" was awarded
    EXPECT_FALSE(list[1]->done); // "a" was not
    EXPECT_EQ("POST", apiRequests().back().method);
    // Only "b" is granted: "c" is already on the server and "a" is not done.
    EXPECT_EQ(achievementsBody({"b"}), apiRequests().back().body);

    answer("main/v1/user/me/awards", R"({"status":500})", 500);
    calls = 0;
    system.grantAchievements(false, {"a"}, [&](AchievementsSystem*, bool success) { ++calls, ok = success; });
    ASSERT_TRUE(pump([&] { return calls == 1; }));
    EXPECT_FALSE(ok);
    // A failed operation must clear the busy state too, or no later one could start.
    EXPECT_FALSE(system.isBusy());
}

} // namespace
