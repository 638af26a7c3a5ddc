/*
 * Tests the online invitation panel end to end: a local TLS server pushes protobuf requests to a
 * signed-in session, the games manager reacts with panels, boxes or screens, and the tests read
 * what came back to the server by request number. Invitation answers are found under 540 and
 * questions about a game's state under 511. Nothing moves unless the test pumps frames, so each
 * push or click is followed by a wait for its effect. The panel shown is shared static state, and
 * one still open or fading keeps the next invitation from showing its own. Tests that check the
 * fade stop it by setting the scheduler's time scale to zero, and set it back before any assertion
 * can leave the test.
 */
#include "OnlineTestSupport.h"
#include "OnlineWindowSupport.h"
#include "RecordingGamesManager.h"

#include "onlineui/games/OnlineGameInvitationController.h"

#include "groundfloor/MessageBoxController.h"

#include "gx/GXLabelTTF.h"
#include "gx/GXTransitionFade.h"

using namespace onlinetest;
using gx::extension::OnlineGameInvitationController;

namespace {

// Fixture that owns the server, the authentication services and the recording manager for one
// test. Signing in is left to each test, because some tests build a panel by hand and need no
// session.
class InvitationUITest : public OnlineWindowTest {
protected:
    void SetUp() override
    {
        OnlineWindowTest::SetUp();
        // A fatal assertion in the base SetUp returns only from that function, so the failure has
        // to be looked for here before anything is built on the window.
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(sessionCertificates().ok());
        // The server must exist before the authentication services are installed, as they are
        // given its port.
        server = std::make_unique<TestTlsServer>(sessionCertificates().serverCert(), sessionCertificates().serverKey(),
                                                 asyncclient::test::kSignInRule);
        services = installTestAuthentication(server->port(), root);
        manager = RecordingGamesManager::make();
        // The manager is registered as a raw pointer while the fixture keeps its own reference. It
        // has to be in place before signIn, since it takes the player's account at the session
        // change.
        gx::extension::OnlineGamesManager::setInstance(manager.get());
    }
    void TearDown() override
    {
        // A panel left open by a failed test is closed through its own decline handler, so it ends
        // the way it would for a player. It goes first, while the manager and the session are
        // still there to take its answer.
        if (auto* panel = OnlineGameInvitationController::current())
            panel->_onDeclineClicked();
        for (auto* box : gx::extension::MessageBoxController::shownMessageBoxes())
            box->_hide(gx::extension::MessageBoxController::CANCEL);
        // Gives the panel's 0.25 s fade and the closing boxes frames to finish before the objects
        // they report to are taken down.
        pump(30);
        // The instance is reset before the fixture drops its reference below, so the pointer given
        // to setInstance is withdrawn while the object still lives. The server goes after the
        // authentication manager, so the client side is shut down first.
        gx::extension::OnlineGamesManager::resetInstance();
        authentication::AuthenticationManager::destroyInstance();
        pump(5);
        manager = nullptr;
        server.reset();
        OnlineWindowTest::TearDown();
    }
    // Signs in once, so that the manager's handlers are on the session.
    void signIn()
    {
        bool done = false;
        authentication::AuthenticationManager::authenticate(true, "InvitationUITest::signIn",
                                                            [&](std::shared_ptr<authentication::OnlineSession> s) {
                                                                // Set before the assertion, because a failed
                                                                // assertion leaves the lambda at once. The wait
                                                                // below then ends in either case, and a refused
                                                                // session is reported as such and not as a timeout.
                                                                done = true;
                                                                ASSERT_TRUE(s && s->isAuthenticated());
                                                            });
        ASSERT_TRUE(pumpUntil([&] { return done; })) << "signing in to the test server failed";
    }
    // The server creates a game of alice's (seat 1) for the player (seat 2).
    void pushInvitation(std::int64_t gameId = 77)
    {
        // Seat ids and account ids are different numbers here: alice is seat 1 with account 8, the
        // player is seat 2 with account 42. Since invited_by differs from local_player_id, this is
        // an invitation from someone else. The two players, the 86400 timeout and the asynchronous
        // mode turn up again in the panel's message and in the match record test.
        cva::GameCreatedRequest created;
        created.set_local_player_id(2);
        created.set_invited_by(1);
        auto* details = created.mutable_details();
        details->set_game_id(gameId);
        auto* alice = details->add_players();
        alice->set_name("alice");
        alice->set_id(1);
        alice->set_w_w_w_id(8);
        auto* me = details->add_players();
        me->set_name("me");
        me->set_id(2);
        me->set_w_w_w_id(42);
        details->mutable_configuration()->set_timeout(86400);
        details->mutable_configuration()->set_game_mode(cva::GameConfiguration::ASYNCHRONOUS);
        server->push(pushed(cva::GameCreatedRequest::game_created_request, created));
    }

    // Another seat of the game answered its invitation.
    void pushSeatAnswer(std::int64_t gameId, bool accept)
    {
        cva::InvitationAnsweredRequest answered;
        answered.set_game_id(gameId);
        answered.set_accept(accept);
        // Carol is seat 3, neither the inviter nor the local player, so the answer is never taken
        // for one the player gave.
        auto* carol = answered.mutable_invitee();
        carol->set_name("carol");
        carol->set_id(3);
        carol->set_w_w_w_id(9);
        server->push(pushed(cva::InvitationAnsweredRequest::invitation_answered_request, answered));
    }
    void pushAborted(std::int64_t gameId)
    {
        cva::GameAbortedRequest aborted;
        aborted.set_game_id(gameId);
        server->push(pushed(cva::GameAbortedRequest::game_aborted_request, aborted));
    }
    // The state the server gives of any game asked for (the check after an answer).
    void answerDetailsWith(cva::GameStatus status)
    {
        // The status is captured by value because the handler runs long after this function has
        // returned. Requests other than 511 get no reply from it.
        server->setHandler([status](const cva::Packet& request, std::size_t, const TestTlsServer::Reply& reply) {
            if (request.payload().request_number() != 511)
                return;
            const auto& ask = request.payload().GetExtension(cva::WhatsNewRovuvuveRequest::whats_new_rovuvuve_request);
            cva::Packet answer;
            // The reply carries the id of the request it answers, and below the game id that was
            // asked for, so one handler serves whichever game a test is at.
            answer.set_id(request.id());
            answer.mutable_payload()->set_request_number(512);
            auto* report = answer.mutable_payload()
                               ->MutableExtension(cva::GameStatusReportRequest::game_status_report_request)
                               ->add_reports();
            report->set_game_id(ask.game_id());
            report->set_status(status);
            for (int seat : {1, 2}) {
                auto* player = report->add_players();
                player->set_name(seat == 1 ? "alice" : "me");
                player->set_id(seat);
                player->set_w_w_w_id(seat == 1 ? 8 : 42);
            }
            reply(answer);
        });
    }
    static std::vector<std::string> shownMessages()
    {
        std::vector<std::string> messages;
        // A box whose message label is not a label of this protocol is skipped, so the list can be
        // shorter than the number of boxes shown.
        for (auto* box : gx::extension::MessageBoxController::shownMessageBoxes())
            if (auto* label = dynamic_cast<gx::GXLabelProtocol*>(box->getMessageLabel()))
                messages.push_back(label->getString());
        return messages;
    }
    static bool saysTheGameIsGone()
    {
        for (const std::string& message : shownMessages())
            if (message == text("InvitationDialog_GameGone_Message"))
                return true;
        return false;
    }

    // The tests read the server's recorded requests through this pointer. The record grows over
    // the whole test, so tests that loop over cases compare counts from before and after.
    std::unique_ptr<TestTlsServer> server;
    std::shared_ptr<TestAuthServices> services;
    // Holds the reference that keeps the registered manager alive. Its invitations list also gets
    // the invitations that show no panel, which makes it the sign that a push has been handled.
    gx::GXObjectPtr<RecordingGamesManager> manager;
};

// The server's invitation shows the panel; xdotool clicks Accept twice (the
// second click during the fade-out): the server records one acceptance.
TEST_F(InvitationUITest, AcceptingSendsOneAnswer)
{
    signIn();
    pushInvitation();
    ASSERT_TRUE(pumpUntil([] { return OnlineGameInvitationController::isShown(); })) << "no invitation panel";
    auto* panel = OnlineGameInvitationController::current();
    auto* message = dynamic_cast<gx::GXLabelProtocol*>(panel->getMessageLabel());
    ASSERT_NE(message, nullptr);
    const std::string shown = message->getString();
    EXPECT_NE(shown.find("alice"), std::string::npos) << shown;
    // The message also gives the number of players, which is two in the pushed game.
    EXPECT_NE(shown.find('2'), std::string::npos) << shown;
    EXPECT_TRUE(panel->getSeeInviteButton()->isVisible());
    gftest::UIRect accept;
    // The width condition waits until the button has a real extent on the UI map, since its centre
    // is about to be clicked.
    ASSERT_TRUE(waitForRect("acceptInviteButton", &accept, [](const gftest::UIRect& r) { return r.w > 10; }))
        << "the accept button is not on the UI map";
    pump(30); // faded in
    EXPECT_GT(screenshot("online-invitation-panel"), 50);
    // Window coordinates of the button's centre, cut to whole pixels: a centre of (412.5, 300.9)
    // becomes "412 300".
    const std::string at = std::to_string(int(accept.cx())) + " " + std::to_string(int(accept.cy()));
    // Real mouse input through the window, not a call of the handler. The second click comes 0.08
    // s after the first, well inside the 0.25 s fade, so the panel is still on screen to receive
    // it.
    xdotool("mousemove --window %1 " + at + " click 1 sleep 0.08 click 1");
    ASSERT_TRUE(pumpUntil([&] { return !requestsOf(*server, 540).empty(); })) << "no answer reached the server";
    ASSERT_TRUE(pumpUntil([] { return !OnlineGameInvitationController::isShown(); }));
    // Frames for a second answer to arrive, if there were one.
    const auto start = std::chrono::steady_clock::now();
    // Used as a timed wait: the condition turns true after 600 ms of real time, and frames keep
    // running meanwhile so that a second answer would be sent and recorded.
    pumpUntil([&] { return std::chrono::steady_clock::now() - start > std::chrono::milliseconds(600); });
    const auto answers = requestsOf(*server, 540);
    ASSERT_EQ(answers.size(), 1u);
    const auto& answer = answers[0].payload().GetExtension(cva::AnswerInvitationRequest::answer_invitation_request);
    EXPECT_EQ(answer.game_id(), 77);
    EXPECT_TRUE(answer.accept());
    EXPECT_FALSE(answer.has_user_data());
    // Accepting also opens the games screen for that game, once, and without asking the player
    // again whether to join.
    ASSERT_EQ(manager->screens.size(), 1u);
    EXPECT_EQ(manager->screens[0].gameId, 77);
    EXPECT_FALSE(manager->screens[0].ask);
}

// An invitation shown while a transition runs stays over the scene that comes
// in; one whose scene the player left unanswered lets the next invitation show
// its own panel. Either way the panel over the running scene answers the server.
TEST_F(InvitationUITest, ThePanelFollowsTheSceneThatStays)
{
    const struct {
        const char* name;
        bool transition;
        int answered; // the invitation (1 or 2) whose panel shows over the new scene
    } cases[] = {{"invitation during a transition", true, 1}, {"scene replaced unanswered", false, 2}};
    signIn();
    // Ids go up across the cases, 81 and 82 for the first and 83 and 84 for the second, so a panel
    // or a record left from one case cannot satisfy a wait of the next.
    std::int64_t last = 80;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        gx::GXObjectPtr<gx::GXScene> next(gx::GXScene::create());
        if (c.transition) {
            director->replaceScene(gx::GXTransitionFade::create(1.0f, next.get()));
            // Lets the director start the transition, so that the invitation arrives while the
            // fade is under way and not before it.
            pump(3);
        }
        const std::int64_t first = ++last;
        pushInvitation(first);
        ASSERT_TRUE(pumpUntil([&] {
            auto* panel = OnlineGameInvitationController::current();
            return panel && panel->getGame()->gameId == first;
        })) << "no panel for the first invitation";
        // Here the panel is already up over the old scene when that scene is replaced, and nobody
        // has answered it.
        if (!c.transition)
            director->replaceScene(next.get());
        // With a transition this holds only once the fade is over and the new scene itself runs.
        ASSERT_TRUE(pumpUntil([&] { return director->getRunningScene() == next.get(); }));
        pump(3);
        const std::int64_t second = ++last;
        pushInvitation(second);
        // Answered only once the second invitation has come: one arriving during the fade would show no panel.
        ASSERT_TRUE(pumpUntil([&] { return !manager->invitations.empty() && manager->invitations.back() == second; }));
        const std::int64_t expected = c.answered == 1 ? first : second;
        // Being the current panel is not enough: its root node must also be running and lie below
        // the new scene, or the player could neither see nor click it. The expected game is 81 in
        // the first case and 84 in the second.
        ASSERT_TRUE(pumpUntil([&] {
            auto* panel = OnlineGameInvitationController::current();
            return panel && panel->getGame()->gameId == expected && panel->getRootNode()->isRunning() &&
                   next->isAncestor(panel->getRootNode());
        })) << "no panel over the running scene";
        // Counted just before the click, because answers of earlier cases are still in the
        // server's record.
        const std::size_t answers = requestsOf(*server, 540).size();
        OnlineGameInvitationController::current()->_onDeclineClicked();
        ASSERT_TRUE(pumpUntil([&] { return requestsOf(*server, 540).size() == answers + 1; }))
            << "the panel's answer did not reach the server";
        // Taken as a copy, so the message does not depend on the list of requests it was read
        // from.
        const auto answer = requestsOf(*server, 540)
                                .back()
                                .payload()
                                .GetExtension(cva::AnswerInvitationRequest::answer_invitation_request);
        EXPECT_EQ(answer.game_id(), expected);
        // The panel must be gone before the next case, as an invitation that arrives while it
        // fades shows no panel.
        ASSERT_TRUE(pumpUntil([] { return !OnlineGameInvitationController::isShown(); }));
    }
}

// An invitation that no longer stands takes its panel away without an answer; another game's leaves it, and
// the next invitation shows its own panel.
TEST_F(InvitationUITest, AWithdrawnInvitationTakesItsPanelAwayAndTheNextShowsItsOwn)
{
    signIn();
    pushInvitation(77);
    ASSERT_TRUE(pumpUntil([] { return OnlineGameInvitationController::isShown(); })) << "no invitation panel";
    OnlineGameInvitationController::withdraw(78);
    EXPECT_TRUE(OnlineGameInvitationController::isShown()) << "another game's invitation took it away";
    OnlineGameInvitationController::withdraw(77);
    // Checked without pumping a frame: withdrawing lets go of the panel at once, with no fade to
    // wait for.
    EXPECT_FALSE(OnlineGameInvitationController::isShown());
    // Game 78 was named in a withdraw call above while 77 was shown. Its invitation still has to
    // get a panel when it comes later.
    pushInvitation(78);
    ASSERT_TRUE(pumpUntil([] {
        auto* panel = OnlineGameInvitationController::current();
        return panel && panel->getGame()->gameId == 78 && panel->getRootNode()->isRunning();
    })) << "the next invitation shows no panel";
    // Leaves frames for an answer to 77 to reach the server, so that the empty record below means
    // something.
    pump(30);
    EXPECT_TRUE(requestsOf(*server, 540).empty()) << "the withdrawn panel answered";
}

// With no screen listening for these pushes (as over the arena or a game), a cancelled game or a seat's
// refusal takes the invitation's panel away; another seat's acceptance leaves it. The next invitation then
// shows its own panel, and its Accept reaches the server.
TEST_F(InvitationUITest, AnInvitationThatNoLongerStandsLosesItsPanelWhateverTheScreen)
{
    const struct {
        const char* name;
        bool cancelled; // else refused by a seat
    } cases[] = {{"the game cancelled", true}, {"a seat refusing", false}};
    signIn();
    // The cases use games 91 and 92. Adding 100 gives the unrelated games 191 and 192, and adding
    // 200 the marker invitations 291 and 292, so no id is used twice.
    std::int64_t last = 90;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::int64_t gameId = ++last;
        pushInvitation(gameId);
        ASSERT_TRUE(pumpUntil([&] {
            auto* panel = OnlineGameInvitationController::current();
            return panel && panel->getGame()->gameId == gameId;
        })) << "no invitation panel";
        // Three pushes that must leave the panel alone: an acceptance for this very game, then an
        // abort and a refusal for another one.
        pushSeatAnswer(gameId, true);
        pushAborted(gameId + 100);
        pushSeatAnswer(gameId + 100, false);
        pump(20);
        // Answered or not, the pushes above have come once this marker invitation is told of.
        pushInvitation(gameId + 200);
        ASSERT_TRUE(
            pumpUntil([&] { return !manager->invitations.empty() && manager->invitations.back() == gameId + 200; }));
        ASSERT_TRUE(OnlineGameInvitationController::isShown())
            << "an acceptance or another game's end took the panel away";
        // The marker invitation came while the panel was up, so the panel must still be for the
        // first game and not have been replaced.
        EXPECT_EQ(OnlineGameInvitationController::current()->getGame()->gameId, gameId);
        if (c.cancelled)
            pushAborted(gameId);
        else
            pushSeatAnswer(gameId, false);
        EXPECT_TRUE(pumpUntil([] { return !OnlineGameInvitationController::isShown(); }))
            << "the panel of a game that is gone stays";
    }
    // Covers both cases at once: a panel that is taken away sends neither an acceptance nor a
    // refusal in the player's name.
    EXPECT_TRUE(requestsOf(*server, 540).empty()) << "a panel that went answered the server";
    pushInvitation(99);
    ASSERT_TRUE(pumpUntil([] {
        auto* panel = OnlineGameInvitationController::current();
        return panel && panel->getGame()->gameId == 99 && panel->getRootNode()->isRunning();
    })) << "the next invitation shows no panel";
    pump(20);
    // Shows that the panels taken away left nothing behind that blocks a later answer. The record
    // was empty until now, so the single answer found below must be the one for game 99.
    OnlineGameInvitationController::current()->_onAcceptClicked();
    ASSERT_TRUE(pumpUntil([&] { return !requestsOf(*server, 540).empty(); })) << "the next Accept sent nothing";
    const auto answers = requestsOf(*server, 540);
    ASSERT_EQ(answers.size(), 1u);
    const auto& answer = answers[0].payload().GetExtension(cva::AnswerInvitationRequest::answer_invitation_request);
    EXPECT_EQ(answer.game_id(), 99);
    EXPECT_TRUE(answer.accept());
}

// Accept or See on a game that is gone: cancelled while the panel faded out after the click (nothing is
// sent), or reported aborted by the server just after the answer. The player is told in a box; a game that
// still stands says nothing.
TEST_F(InvitationUITest, TakingUpAGameThatIsGoneSaysSo)
{
    // In the cancelled cases the server would still report the game as waiting, so the box can
    // come only from the cancel heard during the fade. In the aborted cases it can come only from
    // the server's report. The last case is the counterpart in which no box may appear.
    const struct {
        const char* name;
        bool accept;
        bool cancelledDuringTheFade;
        cva::GameStatus afterwards;
        bool gone;
    } cases[] = {
        {"accept, cancelled during the fade", true, true, cva::WAITING_INVITATION, true},
        {"see, cancelled during the fade", false, true, cva::WAITING_INVITATION, true},
        {"accept, aborted on the server", true, false, cva::ABORTED, true},
        {"see, aborted on the server", false, false, cva::ABORTED, true},
        {"accept, the game stands", true, false, cva::WAITING_INVITATION, false},
    };
    signIn();
    std::int64_t gameId = 110;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ++gameId;
        answerDetailsWith(c.afterwards);
        // Taken per case because the server's and the manager's records run on through the loop.
        // For game 113, for example, the answer must add exactly one to the count found here.
        const std::size_t answersBefore = requestsOf(*server, 540).size();
        const std::size_t checksBefore = requestsOf(*server, 511).size();
        const std::size_t screensBefore = manager->screens.size();
        pushInvitation(gameId);
        ASSERT_TRUE(pumpUntil([&] {
            auto* panel = OnlineGameInvitationController::current();
            return panel && panel->getGame()->gameId == gameId && panel->getRootNode()->isRunning();
        })) << "no invitation panel";
        pump(20);
        auto* scheduler = director->getScheduler();
        if (c.cancelledDuringTheFade)
            scheduler->setTimeScale(0.0f); // the fade lasts until the cancel has come
        auto* panel = OnlineGameInvitationController::current();
        if (c.accept)
            panel->_onAcceptClicked();
        else
            panel->_onSeeClicked();
        if (c.cancelledDuringTheFade) {
            pushAborted(gameId);
            // The result is kept and the time scale restored before it is asserted. A failing
            // assertion returns from the test, and with the scale still at zero the fade could not
            // finish during teardown.
            const bool heard = pumpUntil([&] { return OnlineGameInvitationController::isWithdrawn(gameId); });
            scheduler->setTimeScale(1.0f);
            ASSERT_TRUE(heard) << "the cancel never came";
        }
        if (c.gone) {
            ASSERT_TRUE(pumpUntil([] { return saysTheGameIsGone(); })) << "the player is not told the game is gone";
            // Compares addresses, which works because c is a reference into the array. The picture
            // is therefore taken for the first case only.
            if (&c == &cases[0]) {
                pump(30); // faded in
                EXPECT_GT(screenshot("online-invitation-game-gone"), 50);
            }
        } else {
            // Waits for the state check to be sent before looking for a box. The frames after it
            // let the reply arrive, since a box that is merely late would otherwise go unnoticed.
            ASSERT_TRUE(pumpUntil([&] { return requestsOf(*server, 511).size() > checksBefore; }));
            pump(40);
            EXPECT_FALSE(saysTheGameIsGone()) << "a game that stands is said to be gone";
        }
        if (c.cancelledDuringTheFade) {
            // More frames for an answer or a screen that should not come, before the counts are
            // compared.
            pump(20);
            EXPECT_EQ(requestsOf(*server, 540).size(), answersBefore) << "an answer went to a cancelled game";
            EXPECT_EQ(manager->screens.size(), screensBefore) << "the games screen opened for a cancelled game";
        } else if (c.accept) {
            // An acceptance is sent even when the server then reports the game aborted, because
            // the client learns of that only from the check that follows. The See cases make no
            // claim about the number of answers.
            EXPECT_EQ(requestsOf(*server, 540).size(), answersBefore + 1);
        }
        // A box left open would make saysTheGameIsGone true in the next case, so the loop goes on
        // only when none is shown.
        for (auto* box : gx::extension::MessageBoxController::shownMessageBoxes())
            box->_hide(gx::extension::MessageBoxController::OK);
        ASSERT_TRUE(pumpUntil([] { return gx::extension::MessageBoxController::shownMessageBoxes().empty(); }));
    }
}

// Shown in the frame a switch was asked in, the panel waits for the scene
// switched to and shows over it.
TEST_F(InvitationUITest, APanelShownDuringASwitchShowsOverTheSceneSwitchedTo)
{
    gx::GXObjectPtr<gx::GXScene> next(gx::GXScene::create());
    director->replaceScene(next.get());
    // Built directly with no game, so neither a session nor the server takes part. The local
    // pointer keeps the panel alive for the comparisons below.
    auto panel = OnlineGameInvitationController::create(0, nullptr);
    int answers = 0;
    panel->show([&](OnlineGameInvitationController*, OnlineGameInvitationController::InvitationAnswer) { ++answers; });
    // No frame has run between the switch, the creation and show, so this wait covers both the
    // scene change and the panel's move onto it.
    ASSERT_TRUE(pumpUntil([&] {
        return director->getRunningScene() == next.get() && OnlineGameInvitationController::current() == panel.get() &&
               panel->getRootNode()->isRunning() && next->isAncestor(panel->getRootNode());
    })) << "the panel is not over the scene switched to";
    panel->_onDeclineClicked();
    // The callback comes after the fade and not from the click itself, hence the wait.
    EXPECT_TRUE(pumpUntil([&] { return answers == 1; }));
}

// An answered panel stays the one shown through its fade: an invitation arriving meanwhile shows no panel of its
// own, and the answered one still answers once.
TEST_F(InvitationUITest, AnInvitationArrivingDuringTheLastPanelsFadeShowsNoPanel)
{
    signIn();
    pushInvitation(77);
    ASSERT_TRUE(pumpUntil([] { return OnlineGameInvitationController::isShown(); })) << "no invitation panel";
    auto* answered = OnlineGameInvitationController::current();
    // The fade lasts as long as the next invitation takes to arrive, however busy the machine.
    auto* scheduler = director->getScheduler();
    // Stops the fade while frames go on and the network is still heard, so the second invitation
    // is certain to arrive before the fade ends.
    scheduler->setTimeScale(0.0f);
    answered->_onDeclineClicked();
    pushInvitation(78);
    const bool told = pumpUntil([&] { return !manager->invitations.empty() && manager->invitations.back() == 78; });
    // Sampled while time still stands and judged only after the scale is back at one, so that a
    // failure cannot leave the fade stopped.
    const bool stillShown = OnlineGameInvitationController::current() == answered;
    scheduler->setTimeScale(1.0f);
    ASSERT_TRUE(told) << "the second invitation never came";
    EXPECT_TRUE(stillShown) << "the answered panel stopped being the one shown before its fade ended";
    ASSERT_TRUE(pumpUntil([&] { return !requestsOf(*server, 540).empty(); })) << "the answered panel never answered";
    ASSERT_TRUE(pumpUntil([] { return !OnlineGameInvitationController::isShown(); }));
    // Leaves frames in which a belated panel for game 78 could appear, or a second answer be sent.
    pump(30);
    const auto answers = requestsOf(*server, 540);
    ASSERT_EQ(answers.size(), 1u);
    const auto& answer = answers[0].payload().GetExtension(cva::AnswerInvitationRequest::answer_invitation_request);
    EXPECT_EQ(answer.game_id(), 77);
    EXPECT_FALSE(answer.accept());
    EXPECT_FALSE(OnlineGameInvitationController::isShown()) << "the invitation of the fade showed a panel";
}

// Whichever button answers, the panel is the one shown from its click through the 0.25 s fade and during its
// answer, and is let go once it has answered.
TEST_F(InvitationUITest, AnAnsweredPanelStaysShownThroughItsFadeAndItsAnswer)
{
    using Answer = OnlineGameInvitationController::InvitationAnswer;
    // Pairs each button's handler, as a member function pointer, with the one answer it must give,
    // so all three go through the same steps.
    const struct {
        const char* name;
        void (OnlineGameInvitationController::*press)(gx::GXObject*, unsigned int);
        Answer answer;
    } cases[] = {
        {"decline", &OnlineGameInvitationController::_onDeclineClicked, OnlineGameInvitationController::DECLINE},
        {"see", &OnlineGameInvitationController::_onSeeClicked, OnlineGameInvitationController::SEE},
        {"accept", &OnlineGameInvitationController::_onAcceptClicked, OnlineGameInvitationController::ACCEPT},
    };
    auto* scheduler = director->getScheduler();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto panel = OnlineGameInvitationController::create(0, nullptr);
        std::vector<Answer> answers;
        bool shownWhileAnswering = false;
        panel->show([&](OnlineGameInvitationController* answering, Answer a) {
            answers.push_back(a);
            // Looks at the current panel from inside the callback, the only moment that shows
            // whether the panel is let go before or after it answers.
            shownWhileAnswering = OnlineGameInvitationController::current() == answering;
        });
        // The panel counts as shown as soon as show returns, before any frame has run.
        ASSERT_EQ(OnlineGameInvitationController::current(), panel.get());
        pump(30); // faded in
        scheduler->setTimeScale(0.0f);
        (panel.get()->*c.press)(nullptr, 0);
        // Ten frames with time stopped: the click has been handled but the fade cannot end, so
        // there must be no answer yet.
        pump(10);
        const bool shownInTheFade = OnlineGameInvitationController::isShown() &&
                                    OnlineGameInvitationController::current() == panel.get() && answers.empty();
        scheduler->setTimeScale(1.0f);
        EXPECT_TRUE(shownInTheFade) << "the panel stopped being the one shown at the click";
        ASSERT_TRUE(pumpUntil([&] { return !answers.empty(); })) << "no answer after the fade";
        // Comparing the whole list checks both the kind of answer and that it was given once.
        EXPECT_EQ(answers, std::vector<Answer>{c.answer});
        EXPECT_TRUE(shownWhileAnswering) << "the panel was let go before it answered";
        EXPECT_FALSE(OnlineGameInvitationController::isShown()) << "the answered panel is still the one shown";
        EXPECT_FALSE(panel->getRootNode()->isRunning()) << "the answered panel stays on screen";
    }
}

// The counterpart of accepting: the refusal goes to the server with accept false, and no games
// screen is opened for the game.
TEST_F(InvitationUITest, DecliningSendsARefusal)
{
    signIn();
    pushInvitation();
    ASSERT_TRUE(pumpUntil([] { return OnlineGameInvitationController::isShown(); }));
    pump(20);
    OnlineGameInvitationController::current()->_onDeclineClicked();
    ASSERT_TRUE(pumpUntil([&] { return !requestsOf(*server, 540).empty(); }));
    const auto answers = requestsOf(*server, 540);
    const auto& answer = answers[0].payload().GetExtension(cva::AnswerInvitationRequest::answer_invitation_request);
    EXPECT_FALSE(answer.accept());
    EXPECT_TRUE(manager->screens.empty());
}

// Inviters named by the server outside the player list give a message
// without a name; an invitation of the player to themselves shows nothing.
TEST_F(InvitationUITest, ServerSeatsAreBounded)
{
    auto game = std::make_shared<async::GameDetails>(cva::GameDetails());
    // Builds players p1 to pN with seat ids from 1 and account ids from 101, so withPlayers(3)
    // gives p1, p2 and p3.
    auto withPlayers = [](int count) {
        cva::GameDetails details;
        for (int i = 1; i <= count; ++i) {
            auto* p = details.add_players();
            p->set_name("p" + std::to_string(i));
            p->set_id(i);
            p->set_w_w_w_id(100 + i);
        }
        return std::make_shared<async::GameDetails>(details);
    };
    // The seat passed to create is a position counted from zero, unlike the ids in the list: 0
    // names p1 and 2 names p3. With three players, 3 is just past the end and -1 just before the
    // start, and both fall back to the message without a name.
    const struct {
        int seat;
        int players;
        std::string expected;
    } cases[] = {
        {0, 3, "p1 invites you"},
        {2, 3, "p3 invites you"},
        {3, 3, "You are invited to an online game of 3 players"},
        {-1, 3, "You are invited to an online game of 3 players"},
    };
    for (const auto& c : cases) {
        auto panel = OnlineGameInvitationController::create(c.seat, withPlayers(c.players));
        auto* label = dynamic_cast<gx::GXLabelProtocol*>(panel->getMessageLabel());
        ASSERT_NE(label, nullptr);
        EXPECT_NE(std::string(label->getString()).find(c.expected), std::string::npos)
            << "seat " << c.seat << ": " << label->getString();
    }
    auto empty = OnlineGameInvitationController::create(0, game);
    EXPECT_EQ(std::string(dynamic_cast<gx::GXLabelProtocol*>(empty->getMessageLabel())->getString()),
              "You are invited to an online game.")
        << "an empty player list leaves the layout's text";
    auto none = OnlineGameInvitationController::create(0, nullptr);
    // Without a game there is nothing to look at, so the See button is hidden. It is visible for a
    // game pushed by the server.
    EXPECT_FALSE(none->getSeeInviteButton()->isVisible());

    signIn();
    // The inviter and the local player are the same seat, 1, which is what makes this an
    // invitation to oneself.
    cva::GameCreatedRequest self;
    self.set_local_player_id(1);
    self.set_invited_by(1);
    self.mutable_details()->set_game_id(5);
    auto* p = self.mutable_details()->add_players();
    p->set_name("me");
    p->set_id(1);
    p->set_w_w_w_id(42);
    server->push(pushed(cva::GameCreatedRequest::game_created_request, self));
    pushInvitation(); // arrives after the first: shows that the first was handled
    ASSERT_TRUE(pumpUntil([] { return OnlineGameInvitationController::isShown(); }));
    // Had game 5 shown a panel, it would be the current one and the invitation to 77 would not
    // have replaced it, so finding 77 here proves that the first showed nothing.
    EXPECT_EQ(OnlineGameInvitationController::current()->getGame()->gameId, 77);
}

} // namespace

#include "analytics/Tracker.h"

namespace {

// The join of an accepted invitation lands in the analytics match record.
TEST_F(InvitationUITest, AnAcceptedInvitationFillsTheMatchRecord)
{
    signIn();
    pushInvitation();
    ASSERT_TRUE(pumpUntil([] { return OnlineGameInvitationController::isShown(); }));
    pump(20);
    OnlineGameInvitationController::current()->_onAcceptClicked();
    // The record is read only after the answer has reached the server, since the panel acts on the
    // click after its fade.
    ASSERT_TRUE(pumpUntil([&] { return !requestsOf(*server, 540).empty(); }));
    auto& match = Tracking::Tracker::getInstance().events;
    // The expected values come from pushInvitation: the game id 77 as text, the timeout of 86400
    // as the player's clock, two players, and the asynchronous mode as a flag.
    EXPECT_EQ(match.get<Tracking::Match::match_session_id_field>(), "77");
    EXPECT_EQ(match.get<Tracking::Match::launch_method_field>(), Tracking::LobbyAction::join_invite);
    EXPECT_EQ(match.get<Tracking::Match::mode_field>(), Tracking::Mode::online);
    EXPECT_EQ(match.get<Tracking::Match::player_clock_sec_field>(), 86400);
    EXPECT_EQ(match.get<Tracking::Match::player_count_human_field>(), 2);
    EXPECT_EQ(match.get<Tracking::Match::is_asynchronous_field>(), Tracking::FlagYes);
}

// The server's action-required message prompts the player whose account
// signed in (the manager took its id at the session change).
TEST_F(InvitationUITest, ActionRequiredPromptsThePlayer)
{
    signIn();
    ASSERT_TRUE(manager->localPlayerRecord);
    EXPECT_EQ(manager->localPlayerRecord->accountId, 42);
    cva::ActionRequiredRequest required;
    required.set_game_id(55);
    required.set_turn_index(4);
    // The player sits in seat 1 here but in seat 2 in pushInvitation. What stays the same is
    // account 42, the one the manager recorded at sign-in.
    auto* me = required.add_players();
    me->set_name("me");
    me->set_id(1);
    me->set_w_w_w_id(42);
    server->push(pushed(cva::ActionRequiredRequest::action_required_request, required));
    ASSERT_TRUE(pumpUntil([] { return !gx::extension::MessageBoxController::shownMessageBoxes().empty(); }))
        << "no your-turn prompt";
    auto* box = gx::extension::MessageBoxController::shownMessageBoxes().back();
    EXPECT_EQ(dynamic_cast<gx::GXLabelProtocol*>(box->getTitleLabel())->getString(), text("AsyncGame_YourTurn_Title"));
    // Closes the prompt for game 55. The check on the first recorded screen below also shows that
    // this button opened no screen for that game.
    box->_onLeftClicked();
    pump(30);

    // The same message is reused with its player list, now with an inviter and turn index 1. This
    // time the games screen opens directly, with both ask and yourTurn set, whereas accepting an
    // invitation opens it with ask off.
    required.set_game_id(56);
    required.set_turn_index(1);
    required.set_invited_by(2);
    server->push(pushed(cva::ActionRequiredRequest::action_required_request, required));
    ASSERT_TRUE(pumpUntil([&] { return !manager->screens.empty(); }));
    EXPECT_EQ(manager->screens[0].gameId, 56);
    EXPECT_TRUE(manager->screens[0].ask);
    EXPECT_TRUE(manager->screens[0].yourTurn);
}

// The program opened for a game: the id is read as decimal digits only.
TEST_F(InvitationUITest, AGameOfTheLaunchParameterIsReadAsDecimal)
{
    signIn();
    server->setHandler([](const cva::Packet& request, std::size_t, const TestTlsServer::Reply& reply) {
        if (request.payload().request_number() != 511)
            return;
        cva::Packet answer;
        answer.set_id(request.id());
        // Every question about a game is answered with an unknown-game error under the id of the
        // request, so both openings below fail in the same way.
        answer.mutable_payload()->set_request_number(505);
        answer.mutable_payload()->MutableExtension(cva::ErrorRequest::error_request)->set_code(cva::UNKNOWN_GAME);
        reply(answer);
    });
    // Two ids that a parser guessing the base would read differently: "010" would be 8 in octal
    // and "0x2A" 42 in hexadecimal. Read as decimal they give 10, and 0 because reading stops at
    // the x.
    for (const char* id : {"010", "0x2A"})
        manager->openGameFromNotification(id, 1);
    ASSERT_TRUE(pumpUntil([&] { return requestsOf(*server, 511).size() == 2; })) << "two details requests";
    std::vector<std::int64_t> asked;
    for (const auto& packet : requestsOf(*server, 511))
        asked.push_back(
            packet.payload().GetExtension(cva::WhatsNewRovuvuveRequest::whats_new_rovuvuve_request).game_id());
    // Sorted so that the check does not depend on the order in which the two requests reached the
    // server. Game 0 is asked for as well, so an id that breaks off after its first digit still
    // leads to a request.
    std::sort(asked.begin(), asked.end());
    EXPECT_EQ(asked, (std::vector<std::int64_t>{0, 10}));
    // The server knows neither game: the cannot-resume box.
    ASSERT_TRUE(pumpUntil([] { return !gx::extension::MessageBoxController::shownMessageBoxes().empty(); }));
    auto* box = gx::extension::MessageBoxController::shownMessageBoxes().back();
    EXPECT_EQ(dynamic_cast<gx::GXLabelProtocol*>(box->getMessageLabel())->getString(),
              text("OnlinePlay_CannotResumeMessage"));
}

} // namespace
