#include "OnlineTestSupport.h"

#include "onlineui/session/UISessionHolder.h"

#include "testsupport/LogCapture.h"

using namespace onlinetest;
using gx::extension::UISession;
using gx::extension::UISessionHolder;

namespace {

class UISessionHolderTest : public OnlineTest {
protected:
    void SetUp() override
    {
        OnlineTest::SetUp();
        startServer();
        installAuthentication();
    }
    // withSession until it answers; the session it handed out, or null.
    UISession* obtain(UISessionHolder& holder, const std::string& reason = "Test::obtain")
    {
        UISession* got = nullptr;
        bool answered = false;
        holder.withSession(
            false, reason,
            [&](UISession& s) {
                got = &s;
                answered = true;
            },
            [&] { answered = true; });
        drainUntil([&] { return answered; });
        return got;
    }
    static int authenticationsFor(const testsupport::LogCapture& log, const std::string& reason)
    {
        return log.count("AuthManagerPImpl::authenticate start: SSO " + reason) +
               log.count("AuthManagerPImpl::authenticate start: Silent " + reason);
    }
};

TEST_F(UISessionHolderTest, AHeldSessionAnswersAtOnceWithoutSigningIn)
{
    UISessionHolder holder;
    UISession* first = obtain(holder);
    ASSERT_NE(first, nullptr) << "signing in to the test server failed";
    testsupport::LogCapture log;
    UISession* again = nullptr;
    holder.withSession(
        true, "Test::again", [&](UISession& s) { again = &s; }, nullptr);
    EXPECT_EQ(again, first) << "onSession runs inside the call";
    EXPECT_EQ(authenticationsFor(log, "Test::again"), 0);
}

TEST_F(UISessionHolderTest, ALostSessionIsDroppedAndSigningInStartsAgain)
{
    UISessionHolder holder;
    UISession* first = obtain(holder);
    ASSERT_NE(first, nullptr);
    bool closed = false;
    first->disconnect(async::StatusCompletion([&](const std::error_code&) { closed = true; }));
    ASSERT_TRUE(drainUntil([&] { return closed; }));
    EXPECT_FALSE(holder.hasSession());
    testsupport::LogCapture log;
    UISession* second = obtain(holder, "Test::second");
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(second->isAuthenticated());
    EXPECT_EQ(authenticationsFor(log, "Test::second"), 1);
}

TEST_F(UISessionHolderTest, AHolderGoneBeforeTheAnswerRunsNoCallback)
{
    int calls = 0;
    {
        UISessionHolder holder;
        holder.withSession(
            false, "Test::gone", [&](UISession&) { ++calls; }, [&] { ++calls; });
    }
    // Another request of the same sign-in shows when it has been answered.
    UISessionHolder other;
    ASSERT_NE(obtain(other), nullptr);
    EXPECT_EQ(calls, 0);
}

TEST_F(UISessionHolderTest, FailingSignInRunsTheErrorCallbackOnce)
{
    authentication::AuthenticationManager::destroyInstance(); // no manager: every request fails
    UISessionHolder holder;
    int errors = 0, sessions = 0;
    holder.withSession(
        true, "Test::fail", [&](UISession&) { ++sessions; }, [&] { ++errors; });
    drainUntil([] { return false; }, std::chrono::milliseconds(100));
    EXPECT_EQ(errors, 1);
    EXPECT_EQ(sessions, 0);
    holder.withSession(true, "Test::failQuietly", nullptr, nullptr); // empty callbacks: nothing runs, nothing fails
}

// The background drops a held session; the first return to the foreground
// signs in once more, a second return does not.
TEST_F(UISessionHolderTest, AutoReconnectionSignsInOnceAfterTheBackground)
{
    UISessionHolder holder;
    holder.enableAutoReconnection(true);
    holder.enableAutoReconnection(true); // observers added once
    UISession* first = obtain(holder);
    ASSERT_NE(first, nullptr);
    std::weak_ptr<UISession> firstAlive = first->shared_from_this();
    testsupport::LogCapture log;
    auto& center = VRN::NotificationCenter::getInstance();
    center.postNotification("ApplicationDidEnterBackground");
    EXPECT_FALSE(holder.hasSession()) << "the background drops the session";
    ASSERT_TRUE(drainUntil([&] { return requestsOf(*server, 401).size() == 1; }))
        << "the dropped session was not disconnected";
    center.postNotification("ApplicationWillEnterForeground");
    center.postNotification("ApplicationWillEnterForeground");
    EXPECT_EQ(authenticationsFor(log, "UISessionHolder::enableAutoReconnection"), 1);
    ASSERT_TRUE(drainUntil([&] { return holder.hasSession(); })) << "no session after the return";
    testsupport::LogCapture later;
    UISession* again = nullptr;
    holder.withSession(
        false, "Test::later", [&](UISession& s) { again = &s; }, nullptr);
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(again->isAuthenticated());
    EXPECT_EQ(authenticationsFor(later, "Test::later"), 0);

    // Switched off, the holder no longer reconnects on its own.
    holder.enableAutoReconnection(false);
    testsupport::LogCapture off;
    center.postNotification("ApplicationDidEnterBackground");
    center.postNotification("ApplicationWillEnterForeground");
    EXPECT_EQ(authenticationsFor(off, "UISessionHolder::enableAutoReconnection"), 0);
}

TEST_F(UISessionHolderTest, ReleaseGivesALastUseThenForgets)
{
    UISessionHolder holder;
    int uses = 0;
    holder.releaseSession([&](UISession&) { ++uses; });
    EXPECT_EQ(uses, 0) << "no session, no last use";
    ASSERT_NE(obtain(holder), nullptr);
    holder.releaseSession([&](UISession&) { ++uses; });
    EXPECT_EQ(uses, 1);
    EXPECT_FALSE(holder.hasSession());
}

// A screen that replaces itself goes in the same turn of the main thread in
// which the new one asks for the session, long after the last sign-in: the
// session is handed on, without signing in again; when nobody asks, it goes
// at the next turn.
TEST_F(UISessionHolderTest, AHolderThatGoesHandsItsSessionToOneAskingInTheSameTurn)
{
    installAuthentication(std::chrono::milliseconds(1)); // the manager's own hold of the session ends at once
    auto going = std::make_unique<UISessionHolder>();
    UISession* first = obtain(*going);
    ASSERT_NE(first, nullptr);
    std::weak_ptr<UISession> alive = first->shared_from_this();
    ASSERT_TRUE(drainUntil([&] { return alive.use_count() == 1; })) << "the holder is not the session's last owner";
    const int made = services->sessionsMade;
    auto next = std::make_unique<UISessionHolder>();
    testsupport::LogCapture log;
    going.reset();
    UISession* handed = nullptr;
    next->withSession(
        false, "Test::next", [&](UISession& s) { handed = &s; }, nullptr);
    EXPECT_EQ(handed, first) << "the session went with its holder";
    EXPECT_EQ(services->sessionsMade, made) << "signed in again";
    EXPECT_EQ(log.count("Already authenticated"), 1);

    next.reset();
    EXPECT_TRUE(drainUntil([&] { return alive.expired(); })) << "a session nobody holds stays";
}

} // namespace
