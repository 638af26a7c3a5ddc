// The online profile manager against a hand-answered account service: one
// fetch per user, listeners in order, cancellation, the background reset,
// and which statistics make a profile.
#include "gxmanagers/OnlineProfileManager.h"

#include "ManagerTestSupport.h"
#include "VRN/NotificationCenter.h"

namespace {

using gx::extension::OnlineProfile;
using gx::extension::OnlineProfileManager;
using gx::extension::UserDetails;
using gx::extension::UserDetailsResult;
using managertest::FakeUserService;

// A successful answer whose login name follows from the id, such as "player7". The values of a
// game are, in order, its name, variant, number of games, karma, rank score and rank, as the
// profile tests below read them.
UserDetailsResult user(uint32_t id, std::vector<UserDetails::OnlineGame> games)
{
    UserDetailsResult r;
    r.ok = true;
    r.user.userId = static_cast<int32_t>(id);
    r.user.loginName = "player" + std::to_string(id);
    r.user.onlineGames = std::move(games);
    return r;
}

// The manager is a member and so exists before SetUp registers the service. These tests therefore
// also rely on the manager looking up the service when a listener is added, not when it is
// created.
class ProfileTest : public ::testing::Test {
protected:
    void SetUp() override { gx::extension::UserDetailsService::registerService(service); }
    void TearDown() override { gx::extension::UserDetailsService::registerService(nullptr); }
    // Logs tag, user id and karma, such as "a:7:80", with "null" in place of the karma when there
    // is no profile.
    OnlineProfileManager::Callback record(const std::string& tag)
    {
        return [this, tag](uint32_t id, const OnlineProfile* p) {
            calls.push_back(tag + ":" + std::to_string(id) + ":" + (p ? std::to_string(p->getKarma()) : "null"));
        };
    }
    std::shared_ptr<FakeUserService> service = std::make_shared<FakeUserService>();
    gx::GXObjectPtr<OnlineProfileManager> manager = OnlineProfileManager::create();
    std::vector<std::string> calls;
};

TEST_F(ProfileTest, TwoRequestsBeforeTheAnswerMakeOneFetchAndAreAnsweredInOrder)
{
    OnlineProfileManager::Handle h1, h2;
    manager->addListener(7, record("a"), &h1);
    manager->addListener(7, record("b"), &h2);
    ASSERT_EQ(service->pending.size(), 1u);
    EXPECT_EQ(service->pending.front().sections, std::vector<std::string>{"onlinegames"});
    // A handle pairs the user id with a listener number that starts at 1 for that user.
    EXPECT_EQ(h1, (OnlineProfileManager::Handle{7, 1}));
    EXPECT_EQ(h2, (OnlineProfileManager::Handle{7, 2}));
    service->answer(user(7, {{"KV", "", 12, 80, 1500, 3}}));
    EXPECT_EQ(calls, (std::vector<std::string>{"a:7:80", "b:7:80"}));
    manager->addListener(7, record("c"));
    EXPECT_EQ(calls.back(), "c:7:80"); // at once, from the fetched entry
    EXPECT_TRUE(service->pending.empty());
}

// The profile's own statistics come from the "KV" record with an empty variant, not from the "pro"
// one that stands before it. Records with a variant are listed in the order of the answer, even
// the "XX" one, while the "XX" record without a variant appears nowhere.
TEST_F(ProfileTest, ProfileHoldsThisGamesRecordAndEveryVariant)
{
    manager->addListener(1, record("a"));
    service->answer(user(1, {{"XX", "", 1, 1, 1, 1},
                             {"KV", "pro", 5, 6, 700, 8},
                             {"KV", "", 12, 80, 1500, 3},
                             {"XX", "blitz", 2, 3, 4, 5}}));
    const auto* entry = manager->getEntry(1);
    ASSERT_TRUE(entry && entry->profile);
    const OnlineProfile& p = *entry->profile;
    EXPECT_EQ(p.name, "player1");
    EXPECT_EQ(p.getNbGames(), 12);
    EXPECT_EQ(p.getRankScore(), 1500.0f);
    EXPECT_EQ(p.statistics->rank, 3);
    ASSERT_EQ(p.variantStatistics.size(), 2u);
    EXPECT_EQ(p.variantStatistics[0]->variant, "pro");
    EXPECT_EQ(p.variantStatistics[1]->variant, "blitz");
}

// User 1 has a "KV" record, but only for a variant, and that does not make a profile. User 2's
// look-up fails, and the failure is remembered: the third listener gets null at once and no new
// look-up is queued.
TEST_F(ProfileTest, FailureOrNoOwnRecordAnswersNullAndIsNotRetried)
{
    manager->addListener(1, record("a"));
    service->answer(user(1, {{"KV", "pro", 5, 6, 700, 8}}));
    manager->addListener(2, record("b"));
    UserDetailsResult failed;
    failed.errorMessage = "HTTP 500";
    service->answer(failed);
    manager->addListener(2, record("c"));
    EXPECT_EQ(calls, (std::vector<std::string>{"a:1:null", "b:2:null", "c:2:null"}));
    EXPECT_TRUE(service->pending.empty());
}

TEST_F(ProfileTest, CancellingTheOnlyListenerCancelsTheFetchAndALaterRequestFetchesAgain)
{
    OnlineProfileManager::Handle h;
    manager->addListener(3, record("a"), &h);
    // Held separately, so that the cancelled mark can be read whatever the manager does with its
    // own reference.
    auto first = service->pending.front().request;
    manager->cancelRequest(h);
    EXPECT_EQ(h, (OnlineProfileManager::Handle{0, 0}));
    EXPECT_TRUE(first->cancelled);
    manager->addListener(3, record("b"));
    // The fake leaves cancelled requests in its queue, so the old one is still in front of the new
    // one. The first answer below uses it up without a callback, and the second reaches listener
    // b.
    ASSERT_EQ(service->pending.size(), 2u);
    service->answer(user(3, {{"KV", "", 1, 9, 1, 1}})); // the cancelled one: never delivered
    service->answer(user(3, {{"KV", "", 1, 9, 1, 1}}));
    EXPECT_EQ(calls, (std::vector<std::string>{"b:3:9"}));
}

TEST_F(ProfileTest, CancellingOneOfTwoKeepsTheFetchForTheOther)
{
    OnlineProfileManager::Handle h1, h2;
    manager->addListener(4, record("a"), &h1);
    manager->addListener(4, record("b"), &h2);
    manager->cancelRequest(h1);
    // The fetch is shared, so it may be cancelled only when its last listener has gone.
    EXPECT_FALSE(service->pending.front().request->cancelled);
    service->answer(user(4, {{"KV", "", 1, 2, 1, 1}}));
    EXPECT_EQ(calls, (std::vector<std::string>{"b:4:2"}));
}

// The loop variable is a copy, because cancelRequest resets the handle it is given. User 99 was
// never asked for, and cancelling must not create an entry for it.
TEST_F(ProfileTest, CancellingUnknownOrInvalidHandlesOnlyInvalidatesThem)
{
    for (OnlineProfileManager::Handle h : {OnlineProfileManager::Handle{99, 1}, OnlineProfileManager::Handle{0, 0}}) {
        manager->cancelRequest(h);
        EXPECT_EQ(h, (OnlineProfileManager::Handle{0, 0}));
    }
    EXPECT_EQ(manager->getEntry(99), nullptr);
}

TEST_F(ProfileTest, BackgroundDropsWaitingListenersAndTheLateAnswerTouchesNothing)
{
    manager->addListener(5, record("a"));
    VRN::NotificationCenter::getInstance().postNotification("ApplicationDidEnterBackground");
    EXPECT_EQ(manager->getEntry(5), nullptr);
    EXPECT_TRUE(service->pending.front().request->cancelled);
    // Goes around answer, which would hold back a cancelled request. The completion must cope with
    // an entry that no longer exists.
    service->pending.front().completion(user(5, {{"KV", "", 1, 2, 1, 1}})); // arrives anyway
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(manager->getEntry(5), nullptr);
    manager->addListener(5, record("b"));
    // One is the cancelled request, which was never taken from the queue, and the other is the new
    // one.
    EXPECT_EQ(service->pending.size(), 2u); // fetched anew
}

TEST_F(ProfileTest, AnswerAfterTheManagerIsGoneTouchesNothing)
{
    manager->addListener(6, record("a"));
    // A copy of the queued request, so its completion can still be called after the manager is
    // gone.
    auto pending = service->pending.front();
    // Drops the fixture's reference, which destroys the manager while its look-up is still
    // waiting. The log in calls belongs to the fixture and can still be checked.
    manager = nullptr;
    pending.completion(user(6, {{"KV", "", 1, 2, 1, 1}}));
    EXPECT_TRUE(calls.empty());
}

} // namespace
