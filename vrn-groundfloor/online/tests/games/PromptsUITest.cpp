/*
 * Feeds game events to a recording games manager, as encoded push payloads, direct calls or a
 * scripted server's game list, and checks which message boxes open and which game ids end up
 * resumed. A typical test sends an event, reads the box from the back of MessageBoxController's
 * shown list, closes it with a choice and then looks at the manager's recorded resumes or screens.
 * The shown list and the installed manager instance are global, so boxes left open are cancelled
 * in TearDown, and a test that installs the manager resets it before it ends.
 */
#include "OnlineTestSupport.h"
#include "OnlineWindowSupport.h"
#include "RecordingGamesManager.h"

#include "groundfloor/MessageBoxController.h"

#include "webservices/PushNotificationManager.h"

#include "gx/GXLabelTTF.h"

#include "testsupport/Processes.h"

#include <algorithm>

using namespace onlinetest;
using gx::extension::MessageBoxController;
using gx::extension::OnlineGamesManager;

namespace {

// A push payload as the platform delivers it: the GameNotification encoded
// by protoc, in base64.
std::string payload(const std::string& text)
{
    // The text sits between single quotes in a shell command, so it must not contain a single
    // quote itself; double quotes are fine. A failing command is reported here, but whatever was
    // read is still returned and the test goes on.
    std::string out;
    const std::string command = "printf '%s' '" + text + "' | " + KV_PROTOC +
                                " --encode=com.vornhale.async.GameNotification -I" + KV_ASYNC_PROTO_DIR + " -I" +
                                KV_VRN_PROTO_DIR + " async.proto | base64 -w0";
    EXPECT_EQ(testsupport::runCommand(command, &out), 0) << command;
    return out;
}

// Gives an empty string for a null node or one that is not a label, so a missing label shows up as
// a text mismatch instead of a crash.
std::string promptLabelText(gx::GXNode* node)
{
    auto* label = dynamic_cast<gx::GXLabelProtocol*>(node);
    return label ? label->getString() : std::string();
}

class PromptsUITest : public OnlineWindowTest {
protected:
    void SetUp() override
    {
        OnlineWindowTest::SetUp();
        manager = RecordingGamesManager::make();
    }
    void TearDown() override
    {
        // A test may end with a box still open, as the game over check does; cancelling it here
        // keeps it out of the next test's shown list. The pump comes before the manager is
        // released and the window is torn down, so that hiding can run while both exist.
        for (auto* box : MessageBoxController::shownMessageBoxes())
            box->_hide(MessageBoxController::CANCEL);
        pump(30);
        manager = nullptr;
        OnlineWindowTest::TearDown();
    }
    // The back of the list is taken as the newest box; null means that no box is shown.
    MessageBoxController* newestBox()
    {
        auto shown = MessageBoxController::shownMessageBoxes();
        return shown.empty() ? nullptr : shown.back();
    }
    // OK presses the right button and any other choice the left one. The wait is for the whole
    // list to become empty, so this suits tests with a single open box: with two, it would time
    // out. A failed ASSERT leaves this helper but not the calling test.
    void close(MessageBoxController::UserChoice choice)
    {
        MessageBoxController* box = newestBox();
        ASSERT_NE(box, nullptr);
        if (choice == MessageBoxController::OK)
            box->_onRightClicked();
        else
            box->_onLeftClicked();
        ASSERT_TRUE(pumpUntil([&] { return MessageBoxController::shownMessageBoxes().empty(); }))
            << "the box never closed";
    }

    gx::GXObjectPtr<RecordingGamesManager> manager;
};

// A pushed YOUR_TURN in the foreground prompts; OK resumes that game. Pushed
// in another state it resumes at once, without a box.
TEST_F(PromptsUITest, APushedTurnPromptsThenResumes)
{
    // State 0 is a delivery in the foreground. The box is there right after the call, without a
    // frame being pumped.
    manager->onPushNotification("data", payload("game_id: 42 event: YOUR_TURN"), 0);
    MessageBoxController* box = newestBox();
    ASSERT_NE(box, nullptr) << "no your-turn prompt";
    EXPECT_EQ(promptLabelText(box->getTitleLabel()), text("AsyncGame_YourTurn_Title"));
    // Guards the comparison above: if the texts were missing and the lookup gave back the key,
    // both sides could agree on the bare key and the check would prove nothing.
    EXPECT_NE(text("AsyncGame_YourTurn_Title"), "AsyncGame_YourTurn_Title") << "the English texts are loaded";
    EXPECT_EQ(promptLabelText(box->getMessageLabel()), text("AsyncGame_YourTurnInOtherGame_Message"));
    pump(30); // faded in
    EXPECT_GT(screenshot("online-your-turn-prompt"), 50);
    // A second event while the prompt is open is dropped.
    manager->onPushNotification("data", payload("game_id: 44 event: YOUR_TURN"), 0);
    EXPECT_EQ(MessageBoxController::shownMessageBoxes().size(), 1u);
    close(MessageBoxController::OK);
    // Game 44 must be absent here: its event was dropped while the box was open, not queued until
    // the box closed.
    EXPECT_EQ(manager->resumes, (std::vector<std::int64_t>{42}));
    EXPECT_FALSE(manager->promptShown);

    // State 2 has bit 0 clear, so the resume is recorded within the call itself and can be checked
    // without pumping.
    manager->onPushNotification("data", payload("game_id: 43 event: YOUR_TURN"), 2);
    EXPECT_EQ(manager->resumes, (std::vector<std::int64_t>{42, 43}));
    EXPECT_TRUE(MessageBoxController::shownMessageBoxes().empty()) << "no box for a push delivered in the background";

    // Bit 0 of the state defers the event to the next frame, without a box.
    manager->onPushNotification("data", payload("game_id: 45 event: YOUR_TURN_INVITE"), 1);
    // Still two resumes straight after the call shows that the event was put off; the third
    // appears once frames are pumped.
    EXPECT_EQ(manager->resumes.size(), 2u);
    ASSERT_TRUE(pumpUntil([&] { return manager->resumes.size() == 3; }));
    EXPECT_EQ(manager->resumes.back(), 45);
    EXPECT_TRUE(MessageBoxController::shownMessageBoxes().empty());
}

// Installed, the manager is the listener of the pushes under "data": a push
// handed to that key's listeners prompts; once reset it hears none.
TEST_F(PromptsUITest, TheInstalledManagerHearsThePushesOfItsKey)
{
    auto& push = VRN::PushNotificationManager::getInstance();
    // Fetches the listeners anew on each call, so it sees the effect of installing and resetting.
    // Counting, rather than searching, also catches a manager registered twice.
    auto listensFor = [&](const std::string& key) {
        const auto& listeners = push.getListeners(key);
        return std::count(listeners.begin(), listeners.end(), manager.get());
    };
    OnlineGamesManager::setInstance(manager.get());
    EXPECT_EQ(OnlineGamesManager::getInstance(), manager.get());
    EXPECT_EQ(listensFor("data"), 1);
    EXPECT_EQ(listensFor("other"), 0);
    // Plain auto makes a copy, so the loop does not depend on the manager's own list staying
    // unchanged while the listeners run.
    const auto listeners = push.getListeners("data");
    for (auto* listener : listeners)
        listener->onPushNotification("data", payload("game_id: 42 event: YOUR_TURN"), 0);
    ASSERT_NE(newestBox(), nullptr) << "the push reached the installed manager";
    close(MessageBoxController::CANCEL);
    // Resetting both clears the instance and takes the manager off the listeners of "data", as the
    // two checks below show.
    OnlineGamesManager::resetInstance();
    EXPECT_EQ(OnlineGamesManager::getInstance(), nullptr);
    EXPECT_EQ(listensFor("data"), 0);
}

TEST_F(PromptsUITest, PushesThatMustChangeNothing)
{
    // Game 42 is on screen for the whole table. Most rows name game 41 instead, so that they are
    // dropped for their own reason and not because the game is already showing.
    manager->currentGameId = 42;
    const struct {
        const char* name;
        std::string key;
        std::string payload;
    } cases[] = {
        {"another key", "other", payload("game_id: 41 event: YOUR_TURN")},
        {"not base64", "data", "***"},
        {"not a notification", "data", "aGVsbG8gd29ybGQ="},
        {"the game on screen", "data", payload("game_id: 42 event: YOUR_TURN")},
        {"a robot's turn", "data", payload("game_id: 41 event: YOUR_TURN_ROBOT")},
        {"game over while a game is on screen", "data", payload("game_id: 41 event: GAME_OVER")},
    };
    for (const auto& c : cases) {
        manager->onPushNotification(c.key, c.payload, 0);
        // An event can be deferred to a later frame, so a few frames pass before the absence of a
        // box and of a resume is checked.
        pump(2);
        EXPECT_TRUE(MessageBoxController::shownMessageBoxes().empty()) << c.name;
        EXPECT_TRUE(manager->resumes.empty()) << c.name;
    }
    // The same GAME_OVER event as in the last row now prompts, which shows that the game on screen
    // was what held it back.
    manager->currentGameId = 0;
    manager->onPushNotification("data", payload("game_id: 41 event: GAME_OVER"), 0);
    ASSERT_NE(newestBox(), nullptr);
    EXPECT_EQ(promptLabelText(newestBox()->getTitleLabel()), text("AsyncGame_GameOver_Title"));
}

TEST_F(PromptsUITest, TurnPromptsCanBeSwitchedOffAndNameTheGameOnScreen)
{
    // With the switch off, the turn event for game 7 is dropped although no game is on screen.
    manager->yourTurnPromptsEnabled = false;
    manager->handleGameNotification(7, OnlineGamesManager::YOUR_TURN, true);
    EXPECT_TRUE(MessageBoxController::shownMessageBoxes().empty());
    manager->yourTurnPromptsEnabled = true;
    manager->currentGameId = 7;
    // Called directly, the prompt opens even for the game on screen, whereas a pushed YOUR_TURN
    // for that game is dropped before it gets this far.
    manager->_showYourTurnPrompt(7, true);
    ASSERT_NE(newestBox(), nullptr);
    EXPECT_EQ(promptLabelText(newestBox()->getTitleLabel()), text("AsyncGame_YourTurnInvite_Title"));
    EXPECT_EQ(promptLabelText(newestBox()->getMessageLabel()), text("AsyncGame_YourTurnInvite_Message"));
    close(MessageBoxController::CANCEL);
    EXPECT_TRUE(manager->resumes.empty()) << "cancel resumes nothing";
}

TEST_F(PromptsUITest, ResumingWithoutASessionReportsTheSignInFailure)
{
    // Makes the recording override go on to the base class's resumeGame, whose handling of a null
    // session is under test.
    manager->runBaseResume = true;
    int switching = 0;
    // The lambda holds a reference to the local counter, so the observer has to be removed before
    // this test returns.
    VRN::NotificationCenter::getInstance().addObserver(this, "OnlineGamesManagerWillSwitchToNewGame",
                                                       [&](void*, const VRN::Notification&) { ++switching; });
    std::error_code got;
    manager->resumeGame(
        5, nullptr, true, [&](const std::error_code& e) { got = e; }, nullptr);
    pump(2);
    VRN::NotificationCenter::getInstance().removeObserver(this);
    // The switch is announced once even though the resume then fails. The error comes through the
    // completion callback, and _resumeGame is not reached, so gameSideResumes stays empty.
    EXPECT_EQ(switching, 1);
    EXPECT_TRUE(gx::extension::isAsyncError(got, 5)) << got.message();
    EXPECT_TRUE(manager->gameSideResumes.empty());

    manager->_showCannotResumeMessage(got, nullptr);
    ASSERT_NE(newestBox(), nullptr);
    EXPECT_EQ(promptLabelText(newestBox()->getTitleLabel()), text("OnlinePlay_CannotResumeTitle"));
    // The error's own text is looked for inside the message, since the box may put other words
    // around it.
    EXPECT_NE(promptLabelText(newestBox()->getMessageLabel()).find(got.message()), std::string::npos);
    std::error_code closedWith;
    close(MessageBoxController::CANCEL);
    manager->_showCannotResumeMessage(std::error_code(), [&](const std::error_code& e) { closedWith = e; });
    EXPECT_TRUE(MessageBoxController::shownMessageBoxes().empty()) << "no box without an error";
}

} // namespace

namespace {

// A live (single-session) game waiting in the list: the prompt offers it
// once; declined, it is not offered again until the program went to the
// background.
TEST_F(PromptsUITest, TheSingleSessionPromptIsNotOfferedAgainOnceDeclined)
{
    ASSERT_TRUE(sessionCertificates().ok());
    // The server gives the same answer to each request 511: games 61 and 62, both synchronous and
    // in progress. Every refresh therefore sees the same two candidates, and what changes between
    // refreshes comes from the manager's own state.
    TestTlsServer server(
        sessionCertificates().serverCert(), sessionCertificates().serverKey(),
        std::string(asyncclient::test::kSignInRule) +
            R"(rule { request_number: 511 answer { request_number: 512 [com.vornhale.async.GameStatusReportRequest.game_status_report_request] {
reports { game_id: 61 status: IN_PROGRESS turn_id: 2 players { name: "me" id: 1 w_w_w_id: 42 } players { name: "b" id: 2 w_w_w_id: 8 } configuration { data: "o" game_mode: SYNCHRONOUS } }
reports { game_id: 62 status: IN_PROGRESS turn_id: 2 players { name: "me" id: 1 w_w_w_id: 42 } players { name: "b" id: 2 w_w_w_id: 8 } configuration { data: "o" game_mode: SYNCHRONOUS } } } } })");
    auto session = connectSession(makeAsyncSession(server.port(), sessionSettings()));
    ASSERT_TRUE(session);
    OnlineGamesManager::setInstance(manager.get()); // it hears the background
    // Requests the list and waits for its callback. The flag is a local captured by reference, so
    // the wait must end before the lambda returns.
    auto refresh = [&] {
        bool done = false;
        manager->retrieveGamesInfo([&](const std::shared_ptr<const OnlineGamesManager::GamesInfo>&) { done = true; },
                                   session);
        ASSERT_TRUE(pumpUntil([&] { return done; }));
    };
    refresh();
    ASSERT_NE(newestBox(), nullptr) << "no single-session prompt";
    EXPECT_EQ(promptLabelText(newestBox()->getTitleLabel()), text("Resume_SingleSessionGame_Title"));
    EXPECT_TRUE(manager->promptShown);
    close(MessageBoxController::CANCEL);
    // Declining records game 61 alone. Game 62 is still undeclined, yet the next refresh does not
    // move on to offer it.
    EXPECT_EQ(manager->declinedGameIds, (std::set<std::int64_t>{61}));
    refresh();
    EXPECT_TRUE(MessageBoxController::shownMessageBoxes().empty()) << "the first game was declined: no prompt at all";
    // The notification is handled within the call: the declined set is already empty on the next
    // line, with no frame pumped. This relies on the manager having been installed above.
    VRN::NotificationCenter::getInstance().postNotification("ApplicationDidEnterBackground");
    EXPECT_TRUE(manager->declinedGameIds.empty());
    refresh();
    ASSERT_NE(newestBox(), nullptr) << "offered again after the background";
    close(MessageBoxController::OK);
    EXPECT_EQ(manager->resumes, (std::vector<std::int64_t>{61}));
    // The recorded resume opens no game, so the game on screen has to be set by hand before the
    // last refresh.
    manager->currentGameId = 61;
    refresh();
    EXPECT_TRUE(MessageBoxController::shownMessageBoxes().empty()) << "no prompt while a game is on screen";
    OnlineGamesManager::resetInstance();
    closeSession(session);
}

TEST_F(PromptsUITest, AnInvitationConfirmationLeadsToTheResumeScreen)
{
    // Both events end in _showResumeOnlineGamesScreen, which the recording manager turns into an
    // entry in screens. State 0 gives ask true and state 2 gives ask false; neither is marked as
    // the player's turn.
    manager->onPushNotification("data", payload("game_id: 12 event: CONFIRM_INVITATION"), 0);
    manager->onPushNotification("data", payload("game_id: 13 event: CONFIRM_INVITATION"), 2);
    // Must be fatal, because the checks below index both entries.
    ASSERT_EQ(manager->screens.size(), 2u);
    EXPECT_EQ(manager->screens[0].gameId, 12);
    EXPECT_TRUE(manager->screens[0].ask) << "in the foreground the player is asked";
    EXPECT_FALSE(manager->screens[1].ask);
    EXPECT_FALSE(manager->screens[0].yourTurn);
}

} // namespace
