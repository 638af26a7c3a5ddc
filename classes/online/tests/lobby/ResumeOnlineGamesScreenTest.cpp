// The resume screen over the test game server: what a row offers for each
// state of an invitation, the combo a row names, the withdrawal with its
// question, the list that follows the server's pushed invitation answers,
// and a resume the server's bytes cannot serve (options naming an expansion
// this program lacks too).
#include "OnlineScreensTestSupport.h"

#include "kvonline/lobby/KV2OnlineGamesManager.h"
#include "kvonline/lobby/ResumeOnlineGamesScreen.h"
#include "kvonline/setup/GameDetailsController.h"

#include "analytics/Tracker.h"

#include "gxext/controls/GXControl.h"

#include "gx/GXTransitionGrid.h"

#include "kvingame/pieces/RacePowerComboLayer.h"
#include "kvdm/RacePowerCombo.h"

#include "gameEvent.pb.h"
#include "gameObjects.pb.h"

namespace onlinescreens {
namespace {

using kvapp::ResumeOnlineGamesScreen;

cva::StatusReport invitation(std::int64_t id, const std::vector<int>& accounts, int inviterSeat,
                             const std::vector<std::pair<int, bool>>& answers, bool withDetails = true)
{
    cva::StatusReport game = worldGame(id, accounts, inviterSeat);
    game.set_status(cva::WAITING_INVITATION);
    if (!withDetails)
        return game;
    auto* details = game.mutable_invitation();
    details->set_invited_by(inviterSeat);
    details->set_timeout(86400);
    for (const auto& [seat, accepted] : answers) {
        auto* confirmation = details->add_confirmation();
        confirmation->set_player_id(seat);
        confirmation->set_accepted(accepted);
    }
    return game;
}

class ResumeOnlineGamesScreenTest : public OnlineScreensTest {
protected:
    // Clicks the middle of a node through the X server and, as soon as the window event that makes `taken`
    // hold has been handled and before the next frame, runs `then`; false when it never held.
    bool clickThen(gx::GXNode* node, const std::function<bool()>& taken, const std::function<void()>& then)
    {
        const gx::GXRect r = gx::GXUITestMap::windowRect(node);
        std::atomic<bool> sent{false};
        std::thread clicker([&] {
            testsupport::runCommand("DISPLAY=" + gftest::xserver().display() +
                                    " timeout 20 xdotool search --sync --name '" + title + "' mousemove --window %1 " +
                                    std::to_string(int(r.origin.x + r.size.width / 2)) + " " +
                                    std::to_string(int(r.origin.y + r.size.height / 2)) + " click 1 2>&1");
            sent = true;
        });
        bool held = false;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!held && !(sent && std::chrono::steady_clock::now() > deadline)) {
            SDL_Event e;
            while (!held && SDL_PollEvent(&e)) {
                view->handleEvent(e);
                held = taken();
            }
            if (held)
                then();
            director->mainLoop();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        clicker.join();
        return held;
    }
    // Whether the game's details come to show, with the resume button.
    bool detailsShown(ResumeOnlineGamesScreen* screen, std::int64_t game)
    {
        return pumpUntil([&] {
            auto shown = screen->getGameDetailsController()->getGameDetails();
            return shown && shown->gameId == game && screen->getNode("resumeButton")->isVisible();
        });
    }
    // Resume on a game the program cannot open: the cannot-resume box, the
    // button given back, and no game screen.
    void expectResumeRefused(ResumeOnlineGamesScreen* screen)
    {
        click(screen->getNode("resumeButton"));
        gx::GXNode* box = waitForNamed("messageLabel");
        ASSERT_NE(box, nullptr) << "no cannot-resume box";
        EXPECT_NE(textOf(box).find("cannot be resumed"), std::string::npos) << textOf(box);
        EXPECT_TRUE(screen->getNode("resumeButton")->isVisible()) << "the resume button is given back";
        EXPECT_EQ(running<ResumeOnlineGamesScreen>(), screen) << "no game screen";
        EXPECT_FALSE(screen->getPreparedGame());
    }
};

TEST_F(ResumeOnlineGamesScreenTest, AnInvitationOffersOnlyTheAnswersTheLocalSeatStillOwes)
{
    const struct {
        const char* name;
        cva::StatusReport game;
        bool answerButtons, cancelButton;
    } cases[] = {
        {"sent by me", invitation(61, {kMe, kBob}, 1, {{1, true}}), false, true},
        {"to me, unanswered", invitation(62, {kBob, kMe}, 1, {{1, true}}), true, false},
        {"to me, answered", invitation(63, {kBob, kMe, kCarol}, 1, {{1, true}, {2, true}}), false, false},
        {"to me, without details", invitation(64, {kBob, kMe}, 1, {}, false), true, false},
    };
    std::vector<cva::StatusReport> games;
    for (const auto& c : cases)
        games.push_back(c.game);
    startServer(world(games));
    ResumeOnlineGamesScreen* screen = openResumeScreen(0, 4);
    ASSERT_EQ(screen->getGames().size(), 4u);
    for (const auto& c : cases) {
        screen->setInitialGameId(c.game.game_id());
        screen->_refreshGames();
        ASSERT_TRUE(pumpUntil([&] {
            auto shown = screen->getGameDetailsController()->getGameDetails();
            return shown && shown->gameId == c.game.game_id() && !screen->getNode("openGamesSpinner")->isVisible();
        })) << c.name;
        EXPECT_EQ(screen->getNode("acceptButton")->isVisible(), c.answerButtons) << c.name;
        EXPECT_EQ(screen->getNode("declineInvitationButton")->isVisible(), c.answerButtons) << c.name;
        EXPECT_EQ(screen->getNode("cancelInvitationButton")->isVisible(), c.cancelButton) << c.name;
        EXPECT_FALSE(screen->getNode("resumeButton")->isVisible()) << c.name;
        EXPECT_TRUE(screen->getNode("pendingIndicator")->isVisible()) << c.name;
    }
}

TEST_F(ResumeOnlineGamesScreenTest, WithdrawAsksFirstThenForfeitsAndListsTheGamesAgain)
{
    startServer(world({worldGame(42, {kMe, kBob}, 2)}));
    ResumeOnlineGamesScreen* screen = openResumeScreen(42);
    const std::size_t listed = requests(511).size();
    auto& match = Tracking::Tracker::getInstance().events;

    // Cancel sends nothing and leaves the match's fields filled.
    click(screen->getNode("withdrawButton"));
    click(waitForNamed("leftButton"));
    ASSERT_TRUE(pumpUntil([&] { return !findNamed("leftButton"); }));
    pump(20);
    EXPECT_TRUE(requests(513).empty()) << "cancelled: no forfeit";
    EXPECT_EQ(match.get<Tracking::Match::match_session_id_field>(), "42");
    EXPECT_EQ(match.get<Tracking::Match::end_reason_field>(), Tracking::EndReason::resign);

    click(screen->getNode("withdrawButton"));
    click(waitForNamed("rightButton"));
    ASSERT_TRUE(pumpUntil([&] { return requests(513).size() == 1; })) << "no forfeit sent";
    ASSERT_TRUE(pumpUntil([&] { return requests(511).size() >= listed + 1; })) << "the list was not asked again";
    cva::StatusReport held;
    ASSERT_TRUE(server->game(42, held));
    EXPECT_EQ(held.forfeiters_size(), 1) << "the server recorded the forfeit";
    ASSERT_TRUE(pumpUntil([&] { return screen->getGames().empty(); })) << "a forfeited game is no longer listed";
    EXPECT_TRUE(screen->getNode("noOpenGamesMessage")->isVisible());
}

// The player withdraws and leaves the games screen before the server answers the forfeit, the screen still
// kept a while (as a request under way keeps it): the answer asks nothing more of the server for the screen
// that left, and the match's stop is still sent.
TEST_F(ResumeOnlineGamesScreenTest, AForfeitAnsweredAfterTheScreenLeftAsksNothingMore)
{
    startServer(world({worldGame(42, {kMe, kBob}, 2)}));
    asyncclient::test::Behaviour forfeits;
    forfeits.set_request_number(513);
    forfeits.set_hold(true);
    server->setBehaviour(forfeits);
    gx::GXObjectPtr<ResumeOnlineGamesScreen> kept(openResumeScreen(42));
    ASSERT_TRUE(kept);
    std::shared_ptr<gx::extension::UISession> signedIn = kept->getGameInterface();
    ASSERT_TRUE(signedIn);
    click(kept->getNode("withdrawButton"));
    click(waitForNamed("rightButton"));
    ASSERT_TRUE(pumpUntil([&] { return requests(513).size() == 1; })) << "no forfeit sent";
    show(gx::GXScene::create());
    ASSERT_FALSE(kept->isRunning());
    const std::size_t listed = requests(511).size();
    auto& active = Tracking::Tracker::getInstance().events.get<Tracking::Match::time_active_sec_field>();
    active = 12345.f;
    server->releaseHeld();
    ASSERT_TRUE(pumpUntil([&] { return active != 12345.f; })) << "the match's stop was not sent";
    // An answer on the same connection: whatever the screen asked before has reached the server.
    bool answered = false;
    signedIn->getClocks(42, [&](const std::error_code&, const auto&) { answered = true; });
    ASSERT_TRUE(pumpUntil([&] { return answered; }));
    EXPECT_EQ(requests(511).size(), listed) << "the screen that left asked for the list";
}

TEST_F(ResumeOnlineGamesScreenTest, APushedInvitationAnswerSelectsItsGame)
{
    startServer(world({worldGame(42, {kMe, kBob}, 1), invitation(51, {kMe, kBob}, 1, {{1, true}})}));
    ResumeOnlineGamesScreen* screen = openResumeScreen(42, 2);
    ASSERT_TRUE(pumpUntil([&] {
        auto shown = screen->getGameDetailsController()->getGameDetails();
        return shown && shown->gameId == 42;
    }));
    // Bob answers from his own client; the server tells the inviter.
    auto bob = onlinetest::connectSession(onlinetest::makeAsyncSession(server->port(), onlinetest::sessionSettings()),
                                          "tok-bob");
    ASSERT_TRUE(bob);
    bob->answerInvitation(51, true);
    EXPECT_TRUE(pumpUntil([&] {
        auto shown = screen->getGameDetailsController()->getGameDetails();
        return shown && shown->gameId == 51;
    })) << "the answered game was not selected";
    onlinetest::closeSession(bob);
}

// A row's combo line names the active combo of the game's summary, and nothing else: not the game's name,
// not its other players; without a combo (or a summary that does not read) it is empty.
TEST_F(ResumeOnlineGamesScreenTest, ARowsComboLineShowsTheActiveCombosNameOnly)
{
    pb::AsyncSummaryData withCombo;
    withCombo.set_current_turn(2);
    withCombo.mutable_current_combo_id()->set_race_class_id(3);
    withCombo.mutable_current_combo_id()->set_power_class_id(3);
    const std::string combo =
        kvapp::RacePowerComboLayer::getComboIdName(kvdm::RacePowerComboID(withCombo.current_combo_id()));
    ASSERT_FALSE(combo.empty());
    pb::AsyncSummaryData noCombo;
    noCombo.set_current_turn(1);
    const struct {
        const char* what;
        std::string summary;
        std::string shown;
    } cases[] = {
        {"a combo in play", withCombo.SerializeAsString(), combo},
        {"no combo yet", noCombo.SerializeAsString(), ""},
        {"no summary", "", ""},
        {"a summary that does not read", "\xff\xff not a summary", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        cva::StatusReport game = worldGame(7, {kMe, kBob, kCarol}, 2);
        game.mutable_configuration()->set_name("Evening game");
        game.set_summary_data(c.summary);
        gx::GXObjectPtr<kvapp::ResumableGameViewCell> cell(
            kvapp::ResumableGameViewCell::create(std::make_shared<async::StatusReport>(game, kMe)));
        ASSERT_NE(cell->getNode("activeComboNameLabel"), nullptr);
        EXPECT_EQ(textOf(cell->getNode("activeComboNameLabel")), c.shown);
        EXPECT_EQ(textOf(cell->getNode("playerNameLabel")), "Bob");
    }
}

TEST_F(ResumeOnlineGamesScreenTest, StateThatDoesNotReadGivesTheBoxAndTheResumeButtonBack)
{
    cva::StatusReport game = worldGame(42, {kMe, kBob}, 1);
    game.set_data("these bytes are no commit");
    startServer(world({game}));
    expectResumeRefused(openResumeScreen(42));
}

// Seats beyond the five the screens show: the row and its details show, and
// Resume gives the box instead of a game screen, whatever the options say.
TEST_F(ResumeOnlineGamesScreenTest, AGameOfMoreThanFiveSeatsListsButDoesNotResume)
{
    const struct {
        std::int64_t game;
        int optionsPlayers;
    } cases[] = {{42, 6}, {43, 5}};
    std::vector<cva::StatusReport> games;
    for (const auto& c : cases) {
        games.push_back(worldGame(c.game, {kMe, kBob, kCarol, kDan, 105, 106}, 1));
        games.back().mutable_configuration()->set_data(onlineOptions(c.optionsPlayers));
    }
    startServer(world(games));
    for (const auto& c : cases) {
        SCOPED_TRACE("six seats, options for " + std::to_string(c.optionsPlayers));
        ResumeOnlineGamesScreen* screen = openResumeScreen(c.game, 2);
        ASSERT_NE(screen, nullptr);
        ASSERT_TRUE(detailsShown(screen, c.game)) << "the game's details are not shown";
        expectResumeRefused(screen);
    }
}

// Options naming an expansion this program lacks (a newer program's game, a
// name that is not UTF-8): the game is listed, its row has no turn counter
// and its details no options, and Resume gives the cannot-resume box
// instead of a game screen. The program goes on.
TEST_F(ResumeOnlineGamesScreenTest, AGameNamingAnUnknownExpansionListsWithoutItsOptionsAndDoesNotResume)
{
    const struct {
        std::int64_t game;
        const char* pack;
    } cases[] = {{42, "kvdm::NoSuchComponentPack"}, {43, "kvdm::Bad\xFF\xC0Pack"}};
    std::vector<cva::StatusReport> games;
    for (const auto& c : cases) {
        games.push_back(worldGame(c.game, {kMe, kBob}, 1));
        pb::GameOptions options;
        ASSERT_TRUE(options.ParseFromString(onlineOptions(2)));
        options.add_optional_component_pack_ids(c.pack);
        games.back().mutable_configuration()->set_data(options.SerializeAsString());
    }
    startServer(world(games));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pack);
        ResumeOnlineGamesScreen* screen = openResumeScreen(c.game, 2);
        ASSERT_NE(screen, nullptr);
        ASSERT_TRUE(detailsShown(screen, c.game)) << "the game's details are not shown";
        for (const auto& row : screen->getGames())
            EXPECT_EQ(kvapp::turnCounterText(*row), "") << "game " << row->gameId;
        expectResumeRefused(screen);
    }
}

} // namespace
} // namespace onlinescreens

namespace onlinescreens {
namespace {

// The manager's switch to the games screen, as an invitation's Accept asks it.
class SwitchingManager : public kvapp::KV2OnlineGamesManager {
public:
    static gx::GXObjectPtr<SwitchingManager> make()
    {
        return gx::GXObjectPtr<SwitchingManager>::adopt(new SwitchingManager());
    }
    void switchTo(std::int64_t gameId) { _showResumeOnlineGamesScreen(gameId, false, false, false); }
    // The box that asks the player first (an invitation from a notification).
    void askToSee(std::int64_t gameId) { _showResumeOnlineGamesScreen(gameId, true, false, false); }
};

// The running games screen other than the one before (which may be gone), with its rows and that game shown.
ResumeOnlineGamesScreen* newScreenShowing(gx::GXScene* runningScene, const gx::GXNode::WeakSentinel& before,
                                          std::size_t rows, std::int64_t gameId)
{
    auto* shown = dynamic_cast<ResumeOnlineGamesScreen*>(runningScene);
    if (!shown || (before->object && before->object == shown) || shown->getGames().size() != rows)
        return nullptr;
    auto details = shown->getGameDetailsController()->getGameDetails();
    return details && details->gameId == gameId ? shown : nullptr;
}

// Two switches to the games screen while it shows (an invitation's Accept and a second switch before the
// first has taken place): one after the other, the last one shows with its game selected.
TEST_F(ResumeOnlineGamesScreenTest, TwoSwitchesToTheGamesScreenInOneFrameShowTheLastOne)
{
    startServer(world({invitation(71, {kBob, kMe, 0}, 1, {{1, true}}), invitation(72, {kBob, kMe}, 1, {{1, true}})}));
    ResumeOnlineGamesScreen* first = openResumeScreen(0, 2);
    ASSERT_NE(first, nullptr);
    // A first switch under way when the manager's comes.
    auto pending = ResumeOnlineGamesScreen::create();
    pending->setInitialGameId(71);
    pending->setContentSize(director->getWinSize());
    director->replaceScene(pending.get());
    ASSERT_TRUE(director->isSwitchingScenes());
    auto manager = SwitchingManager::make();
    manager->switchTo(72);
    ASSERT_TRUE(pumpUntil([&] {
        auto* shown = running<ResumeOnlineGamesScreen>();
        return shown && shown->getGames().size() == 2 && shown->getGameDetailsController() &&
               shown->getGameDetailsController()->getGameDetails() &&
               shown->getGameDetailsController()->getGameDetails()->gameId == 72;
    }));
    pump(10);
}

// Long after the last sign-in (the sign-in's own hold of the session is over), the games screen replaced by a
// new one, as a push or an invitation's See does it, hands its session on: no second sign-in, and the server's
// pushes reach the new screen on the same connection.
TEST_F(ResumeOnlineGamesScreenTest, TheGamesScreenReplacedByANewOneKeepsTheSession)
{
    startServer(world({worldGame(42, {kMe, kBob}, 1), invitation(51, {kMe, kBob}, 1, {{1, true}})}));
    services = onlinetest::installTestAuthentication(server->port(), root, std::chrono::milliseconds(1));
    ResumeOnlineGamesScreen* first = openResumeScreen(42, 2);
    ASSERT_NE(first, nullptr);
    std::weak_ptr<gx::extension::UISession> signedIn = first->getGameInterface();
    ASSERT_FALSE(signedIn.expired());
    auto* held = authentication::AuthenticationManager::getSessionHolder();
    ASSERT_TRUE(pumpUntil([&] { return !held->isRunning(); })) << "the sign-in keeps holding the session";
    const int made = services->sessionsMade;
    const auto before = first->sharedSentinel();
    auto switching = SwitchingManager::make();
    switching->switchTo(42);
    ResumeOnlineGamesScreen* second = nullptr;
    ASSERT_TRUE(pumpUntil([&] { return (second = newScreenShowing(director->getRunningScene(), before, 2, 42)); }))
        << "the new games screen does not show the game";
    EXPECT_EQ(services->sessionsMade, made) << "signed in again";
    EXPECT_FALSE(signedIn.expired()) << "the session went with the first screen";
    EXPECT_EQ(second->getGameInterface(), signedIn.lock());

    // Bob answers from his own client; the server tells the inviter on the connection kept.
    auto bob = onlinetest::connectSession(onlinetest::makeAsyncSession(server->port(), onlinetest::sessionSettings()),
                                          "tok-bob");
    ASSERT_TRUE(bob);
    bob->answerInvitation(51, true);
    EXPECT_TRUE(pumpUntil([&] { return newScreenShowing(director->getRunningScene(), before, 2, 51) == second; }))
        << "the new screen did not hear the answer";
    EXPECT_EQ(services->sessionsMade, made);
    onlinetest::closeSession(bob);
}

// The player chooses See in the invitation box just before another scene comes in through a page turn (his
// game starting): the games screen opens once that scene shows, through a page turn of its own, with the
// invited game selected.
TEST_F(ResumeOnlineGamesScreenTest, SeeChosenAsAnotherSceneComesInOpensTheGamesScreenAfterIt)
{
    startServer(world({worldGame(42, {kMe, kBob}, 1), invitation(51, {kBob, kMe}, 1, {{1, true}})}));
    ResumeOnlineGamesScreen* first = openResumeScreen(42, 2);
    ASSERT_NE(first, nullptr);
    const auto before = first->sharedSentinel();
    auto switching = SwitchingManager::make();
    switching->askToSee(51);
    // Kept: on a busy machine one long frame can end the box's fade and free it before the check below.
    gx::GXObjectPtr<gx::extension::GXControl> see(dynamic_cast<gx::extension::GXControl*>(waitForNamed("rightButton")));
    ASSERT_NE(see.get(), nullptr) << "no box";
    gx::GXObjectPtr<gx::GXScene> other(gx::GXScene::create());
    other->setContentSize(director->getWinSize());
    // The page turn starts in the very event that takes See, before a frame can run the box's fade.
    ASSERT_TRUE(clickThen(
        see.get(), [&] { return !see->isEnabled(); },
        [&] { director->replaceScene(gx::GXTransitionPageTurn::create(0.5f, other.get(), false)); }))
        << "See was not taken";

    bool otherShown = false, pageTurnToGames = false;
    EXPECT_TRUE(pumpUntil([&] {
        gx::GXScene* runningScene = director->getRunningScene();
        otherShown = otherShown || runningScene == other.get();
        if (auto* transition = dynamic_cast<gx::GXTransitionScene*>(runningScene))
            pageTurnToGames =
                pageTurnToGames || dynamic_cast<ResumeOnlineGamesScreen*>(transition->inScene()) != nullptr;
        return newScreenShowing(runningScene, before, 2, 51) != nullptr;
    })) << "the games screen does not show the invited game";
    EXPECT_TRUE(otherShown) << "the scene coming in was dropped";
    EXPECT_TRUE(pageTurnToGames) << "the games screen replaced a scene without its page turn";
}

} // namespace
} // namespace onlinescreens
