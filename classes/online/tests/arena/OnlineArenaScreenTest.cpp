// The online arena against the test game server, as a player meets it: the
// lobby's players in their groups and filtered by name, the selection and
// the player's card, the first game list choosing the panel, a lobby game
// refused, a line said in the lobby, and two players meeting in a game the
// local player created (the second one a plain client of the server).
#include "OnlineScreensTestSupport.h"

#include "kvonline/arena/ArenaChat.h"
#include "kvonline/arena/OnlineArenaCreatePanel.h"
#include "kvonline/arena/OnlineArenaJoinPanel.h"
#include "kvonline/arena/OnlineArenaScreen.h"
#include "kvonline/setup/GameDetailsController.h"

#include "kvoffline/ExpansionsPanelController.h"

#include "kvingame/chat/ChatSupportController.h"

#include "onlineui/players/PlayerInLobbyInfoController.h"
#include "onlineui/session/UISession.h"

#include "groundfloor/FrameworkConstants.h"
#include "groundfloor/GXUITestMap.h"
#include "groundfloor/MessageBoxController.h"
#include "gxext/controls/GXControlButton.h"
#include "gxext/controls/GXEditBox.h"

#include "gx/GXTransition.h"

#include "VRN/NotificationCenter.h"

#include "asyncclient/Error.h"

#include <utf8.h>

#include <algorithm>
#include <regex>

namespace onlinescreens {
namespace {

using gx::extension::MessageBoxController;
using kvapp::OnlineArenaScreen;

async::SmallPlayer lobbyPlayer(int id, const std::string& name)
{
    cva::SmallPlayer message;
    message.set_w_w_w_id(id);
    message.set_name(name);
    return async::SmallPlayer(message);
}

// The create panel when the arena shows it, else nullptr.
kvapp::OnlineArenaCreatePanel* createPanelOf(const OnlineArenaScreen& arena)
{
    return dynamic_cast<kvapp::OnlineArenaCreatePanel*>(arena.getCurrentPanel());
}

std::vector<int> idsOf(const OnlineArenaScreen& arena)
{
    std::vector<int> ids;
    if (arena.getDisplayedPlayers())
        for (const auto& entry : arena.getDisplayedPlayers()->getPlayers())
            ids.push_back(entry->id);
    return ids;
}

class OnlineArenaScreenTest : public OnlineScreensTest {
protected:
    void TearDown() override
    {
        for (auto* shown : MessageBoxController::shownMessageBoxes())
            shown->_hide(MessageBoxController::CANCEL);
        onlinetest::closeSession(bob);
        OnlineScreensTest::TearDown();
    }
    // Opens the arena and waits until the server's own lists have arrived.
    OnlineArenaScreen* openArena()
    {
        auto made = OnlineArenaScreen::create();
        show(made.get());
        OnlineArenaScreen* arena = made.get();
        EXPECT_TRUE(pumpUntil([&] { return arena->getDisplayedPlayers() && arena->getCurrentPanel(); }))
            << "the lobby's lists did not arrive";
        return arena;
    }
    // The arena of a server with no game: the lobby has no open game, so the create panel shows.
    OnlineArenaScreen* openEmptyArena()
    {
        startServer(world({}));
        return openArena();
    }
    // A server whose lobby holds Bob's open game 700 of that many seats, Bob seated alone.
    void startServerWithBobsOpenGame(int seats)
    {
        cva::StatusReport open = worldGame(700, {kBob}, 1);
        open.set_status(cva::NOT_STARTED);
        open.mutable_configuration()->set_max_players(seats);
        open.mutable_configuration()->set_name("Bob's game");
        open.mutable_configuration()->set_data(onlineOptions(seats));
        auto made = world({open});
        made.add_open_lobby_game(700);
        startServer(made);
    }
    // The join panel's Join pressed on Bob's open game 700: the game shown as the player's pending game.
    ::testing::AssertionResult joinBobsGame(OnlineArenaScreen& arena)
    {
        auto* join = dynamic_cast<kvapp::OnlineArenaJoinPanel*>(arena.getCurrentPanel());
        if (!join || !pumpUntil([&] { return join->getOpenGames().size() == 1; }))
            return ::testing::AssertionFailure() << "Bob's game is not listed to join";
        join->selectGame(700);
        if (!pumpUntil([&] { return join->getJoinButton()->isEnabled(); }))
            return ::testing::AssertionFailure() << "Join is not offered";
        click(join->getJoinButton());
        if (!pumpUntil([&] { return arena.isPendingGameShown() && !arena.getNode("frontFace")->isVisible(); }))
            return ::testing::AssertionFailure() << "the joined game is not shown as the player's";
        return ::testing::AssertionSuccess();
    }
    // Creates a game from the empty lobby's create panel: its id once the card shows it pending (0: it did not).
    std::int64_t createPendingGame(OnlineArenaScreen& arena)
    {
        auto* create = createPanelOf(arena);
        if (!create) {
            ADD_FAILURE() << "no open game: the create panel";
            return 0;
        }
        pump(3);
        click(create->getCreateButton());
        if (!pumpUntil([&] { return arena.isPendingGameShown(); })) {
            ADD_FAILURE() << "the card turns to the pending game";
            return 0;
        }
        auto* details = arena.getPendingGameController();
        return details && details->getGameDetails() ? details->getGameDetails()->gameId : 0;
    }
    // Bob, a plain client of the server, asks to join the game; bobJoined once the answer came without error.
    void bobJoins(std::int64_t gameId)
    {
        bob = onlinetest::connectSession(onlinetest::makeAsyncSession(server->port(), onlinetest::sessionSettings()),
                                         "tok-bob");
        ASSERT_NE(bob, nullptr);
        bob->lobbyJoinGame(
            gameId,
            [this](const std::error_code& error, const std::shared_ptr<const async::JoinGameResult>&) {
                bobJoined = !error;
            },
            "");
    }
    gx::GXNode* cellNode(OnlineArenaScreen& arena, unsigned index, const std::string& member)
    {
        auto* table = arena.getTableView();
        auto* cell = table ? dynamic_cast<kvapp::PlayerInLobbyCell*>(table->cellAtIndex(index)) : nullptr;
        return cell ? cell->getNode(member) : nullptr;
    }

    std::shared_ptr<gx::extension::UISession> bob;
    bool bobJoined = false;
};

TEST_F(OnlineArenaScreenTest, TheLocalPlayerLeadsThenBuddiesThenOthersAndTheFilterKeepsMatchingNames)
{
    auto made = world({});
    made.mutable_account(0)->add_buddy(kDan);
    startServer(made);
    OnlineArenaScreen* arena = openArena();
    ASSERT_NE(arena, nullptr);
    ASSERT_TRUE(pumpUntil([&] { return arena->getBuddies().count(kDan) == 1; })) << "the server's buddy list";
    arena->_onPlayerListReceived(
        {lobbyPlayer(kBob, "Bob"), lobbyPlayer(110, "Hannah"), lobbyPlayer(kMe, "Me"), lobbyPlayer(kDan, "Dan")});
    EXPECT_EQ((std::vector<int>{kMe, kDan, kBob, 110}), idsOf(*arena));
    pump(2);
    gx::GXNode* mark = cellNode(*arena, 1, "buddyStateIndicator");
    ASSERT_NE(mark, nullptr);
    EXPECT_TRUE(mark->isVisible()) << "the buddy's row carries the mark";
    EXPECT_FALSE(cellNode(*arena, 2, "buddyStateIndicator")->isVisible());

    const struct {
        const char* text;
        std::vector<int> shown;
    } cases[] = {{"AN", {kMe, kDan, 110}}, {"bo", {kMe, kBob}}, {"zz", {kMe}}, {"", {kMe, kDan, kBob, 110}}};
    for (const auto& c : cases) {
        // What a keystroke in the field reports.
        arena->getSearchField().setText(c.text);
        arena->getSearchField().editBoxTextChanged(arena->getSearchField().getEditBox(), c.text);
        EXPECT_EQ(c.shown, idsOf(*arena)) << "filter \"" << c.text << "\"";
    }

    // A new buddy set reorders the rows: the others keep the lobby's order.
    arena->_setBuddies({kBob});
    EXPECT_EQ((std::vector<int>{kMe, kBob, 110, kDan}), idsOf(*arena));
}

TEST_F(OnlineArenaScreenTest, AnEmptyListChangesNothingAndAPlayerWhoLeavesTakesTheSelectionAlong)
{
    OnlineArenaScreen* arena = openEmptyArena();
    ASSERT_NE(arena, nullptr);
    arena->_onPlayerListReceived({lobbyPlayer(kMe, "Me"), lobbyPlayer(kBob, "Bob"), lobbyPlayer(kCarol, "Carol")});
    pump(2);
    auto* table = arena->getTableView();
    ASSERT_NE(table, nullptr);
    click(table->cellAtIndex(1));
    ASSERT_TRUE(pumpUntil([&] { return arena->getSelectedPlayerId() == static_cast<unsigned>(kBob); }));
    auto* card = arena->getPlayerInfo();
    ASSERT_TRUE(card && card->getRootNode());
    EXPECT_TRUE(card->getRootNode()->isVisible());
    EXPECT_EQ(kBob, card->getPlayerId());
    EXPECT_TRUE(card->getMember("manageBuddyButton")->isVisible()) << "another player may become a buddy";

    arena->_onPlayerListReceived({});
    EXPECT_EQ((std::vector<int>{kMe, kBob, kCarol}), idsOf(*arena)) << "an empty list changes nothing";
    EXPECT_EQ(static_cast<unsigned>(kBob), arena->getSelectedPlayerId());

    arena->_onPlayerListReceived({lobbyPlayer(kMe, "Me"), lobbyPlayer(kCarol, "Carol")});
    EXPECT_EQ(0u, arena->getSelectedPlayerId());
    EXPECT_FALSE(card->getRootNode()->isVisible()) << "no player: the card hides";
}

// What the server sends is bounded: a flood of players fills the table up to
// its cap, and a name that is not UTF-8 is shown repaired.
TEST_F(OnlineArenaScreenTest, AFloodOfPlayersIsCutAtTheTablesCapAndBadNamesAreRepaired)
{
    OnlineArenaScreen* arena = openEmptyArena();
    ASSERT_NE(arena, nullptr);
    std::vector<async::SmallPlayer> flood{lobbyPlayer(kMe, "Me"), lobbyPlayer(kBob, "B\xffob")};
    for (int i = 0; i < 10005; ++i)
        flood.push_back(lobbyPlayer(1000 + i, "p" + std::to_string(i)));
    arena->_onPlayerListReceived(flood);
    ASSERT_NE(arena->getDisplayedPlayers(), nullptr);
    EXPECT_EQ(arena->getDisplayedPlayers()->size(), 10000u);
    EXPECT_EQ(arena->numberOfCellsInTableView(arena->getTableView()), 10000u);
    const auto& rows = arena->getDisplayedPlayers()->getPlayers();
    ASSERT_GE(rows.size(), 2u);
    EXPECT_EQ(rows[1]->id, kBob);
    EXPECT_NE(rows[1]->name, "B\xffob");
    EXPECT_TRUE(utf8::is_valid(rows[1]->name.begin(), rows[1]->name.end())) << rows[1]->name;
    pump(2);
}

TEST_F(OnlineArenaScreenTest, TheFirstGameListChoosesThePanelLaterListsOnlyRefreshTheJoinPanel)
{
    startServerWithBobsOpenGame(2);
    OnlineArenaScreen* arena = openArena();
    ASSERT_NE(arena, nullptr);
    auto* join = dynamic_cast<kvapp::OnlineArenaJoinPanel*>(arena->getCurrentPanel());
    ASSERT_NE(join, nullptr) << "an open game: the join panel first";
    ASSERT_TRUE(pumpUntil([&] { return join->getOpenGames().size() == 1; }));

    arena->_onGameListReceived({});
    EXPECT_EQ(join, arena->getCurrentPanel()) << "a later list keeps the panel";
    EXPECT_TRUE(join->getOpenGames().empty()) << "and refreshes its games";

    arena->switchPanel(join);
    ASSERT_TRUE(pumpUntil([&] { return createPanelOf(*arena); }));
    arena->_onGameListReceived(arena->getOpenGames());
    EXPECT_NE(createPanelOf(*arena), nullptr);
}

// A game the player joined that waits for more players is his pending game, as one he created is: no second
// game to create beside it, and its leave button takes him out of it.
TEST_F(OnlineArenaScreenTest, AJoinedGameThatWaitsForMorePlayersIsThePendingGame)
{
    startServerWithBobsOpenGame(3);
    OnlineArenaScreen* arena = openArena();
    ASSERT_NE(arena, nullptr);
    ASSERT_TRUE(joinBobsGame(*arena));
    EXPECT_EQ(arena->getPendingGameController()->getGameDetails()->gameId, 700);
    click(arena->getNode("leaveGameButton"));
    cva::StatusReport left;
    EXPECT_TRUE(pumpUntil([&] { return server->game(700, left) && left.players_size() == 1; }))
        << "the server did not hear the player leave";
}

// The lists the server sent before it heard the player leave still seat him: the game he left does not come back
// as his pending game, and once a list shows his seat freed he may join it again.
TEST_F(OnlineArenaScreenTest, AGameJustLeftIsNotPendingAgainWhileTheListsStillSeatThePlayer)
{
    startServerWithBobsOpenGame(3);
    OnlineArenaScreen* arena = openArena();
    ASSERT_NE(arena, nullptr);
    ASSERT_TRUE(joinBobsGame(*arena));
    auto* join = dynamic_cast<kvapp::OnlineArenaJoinPanel*>(arena->getCurrentPanel());
    const OnlineArenaScreen::OpenGames seated = arena->getOpenGames();
    ASSERT_EQ(seated.size(), 1u);
    ASSERT_EQ(seated[0]->players.size(), 2u);
    // The server reads the leave only once the stale list is in.
    asyncclient::test::Behaviour later;
    later.set_request_number(cva::LobbyLeaveGameRequest::lobby_leave_game_request.number());
    later.set_defer(true);
    server->setBehaviour(later);
    click(arena->getNode("leaveGameButton"));
    ASSERT_TRUE(pumpUntil([&] { return !requests(later.request_number()).empty(); }));
    ASSERT_FALSE(arena->isPendingGameShown());
    arena->_onGameListReceived(seated);
    pump(3);
    EXPECT_FALSE(arena->isPendingGameShown()) << "a list from before the leave brought the game back";
    server->releaseHeld();
    ASSERT_TRUE(pumpUntil([&] {
        return join->getOpenGames().size() == 1 && join->getOpenGames()[0]->players.size() == 1 &&
               join->getJoinButton()->isEnabled();
    })) << "the seat freed is not offered to join";
    EXPECT_FALSE(arena->isPendingGameShown());
}

// Left while the arena has no session, the game cannot be left on the server, which still seats the player: once
// a session is back, the list that seats him shows it as his pending game again, with its leave button and no
// Create beside it.
TEST_F(OnlineArenaScreenTest, AGameLeftWithoutASessionIsThePendingGameAgainOnceAListSeatsThePlayer)
{
    startServerWithBobsOpenGame(3);
    OnlineArenaScreen* arena = openArena();
    ASSERT_NE(arena, nullptr);
    ASSERT_TRUE(joinBobsGame(*arena));
    const OnlineArenaScreen::OpenGames seated = arena->getOpenGames();
    ASSERT_EQ(seated.size(), 1u);
    ASSERT_EQ(seated[0]->players.size(), 2u);
    // The player's session is signed out, and the arena, back in the foreground, waits for the next one: the
    // server holds back its answer to the sign-in.
    asyncclient::test::Behaviour signIn;
    signIn.set_request_number(cva::AsyncAuthRequest::async_auth_request.number());
    signIn.set_hold(true);
    server->setBehaviour(signIn);
    const std::size_t signIns = requests(signIn.request_number()).size();
    authentication::AuthenticationManager::signOut();
    VRN::NotificationCenter::getInstance().postNotification(
        VRN::Notification(gx::extension::constants::ApplicationWillEnterForeground));
    ASSERT_TRUE(pumpUntil([&] { return requests(signIn.request_number()).size() > signIns; })) << "no sign-in asked";
    ASSERT_EQ(arena->getGameInterface(), nullptr);
    ASSERT_TRUE(arena->isPendingGameShown());
    click(arena->getNode("leaveGameButton"));
    ASSERT_TRUE(pumpUntil([&] { return !arena->isPendingGameShown() && arena->getNode("frontFace")->isVisible(); }))
        << "the leave button did not turn the card back";
    cva::StatusReport game;
    ASSERT_TRUE(server->game(700, game));
    EXPECT_EQ(game.players_size(), 2) << "the server heard a leave without a session";

    server->releaseHeld();
    ASSERT_TRUE(pumpUntil([&] { return arena->getGameInterface() != nullptr; })) << "no session came back";
    arena->_onGameListReceived(seated);
    ASSERT_TRUE(pumpUntil([&] { return arena->isPendingGameShown() && !arena->getNode("frontFace")->isVisible(); }))
        << "the game seating the player is not his pending game again";
    auto shown = arena->getPendingGameController()->getGameDetails();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->gameId, 700);
    EXPECT_NE(findNamed("leaveGameButton"), nullptr) << "the pending game cannot be left";
    EXPECT_EQ(findNamed("createButton"), nullptr) << "Create stands beside the pending game";
}

// A game the player left and joined again in the same visit is his pending game again, whether he joins it
// again at once or from a join panel opened anew: no Create or Join beside it, one seat of his on the server.
class ArenaRejoinTest : public OnlineArenaScreenTest, public ::testing::WithParamInterface<bool> {};

TEST_P(ArenaRejoinTest, AGameLeftAndJoinedAgainIsThePendingGameAgain)
{
    const bool switchTwice = GetParam();
    startServerWithBobsOpenGame(3);
    OnlineArenaScreen* arena = openArena();
    ASSERT_NE(arena, nullptr);
    auto joinPanel = [&] { return dynamic_cast<kvapp::OnlineArenaJoinPanel*>(arena->getCurrentPanel()); };
    ASSERT_TRUE(joinBobsGame(*arena));
    click(arena->getNode("leaveGameButton"));
    cva::StatusReport game;
    ASSERT_TRUE(pumpUntil([&] { return server->game(700, game) && game.players_size() == 1; }))
        << "the server did not hear the player leave";
    ASSERT_TRUE(pumpUntil([&] {
        auto* join = joinPanel();
        return !arena->isPendingGameShown() && !arena->getNode("backFace")->isVisible() && join &&
               join->getOpenGames().size() == 1 && join->getOpenGames()[0]->players.size() == 1;
    })) << "the card did not turn back to the list showing the seat freed";
    if (switchTwice) {
        for (int i = 0; i < 2; ++i) {
            auto* shown = arena->getCurrentPanel();
            arena->switchPanel(shown);
            ASSERT_TRUE(pumpUntil([&] { return arena->getCurrentPanel() != shown; }));
        }
    }
    ASSERT_TRUE(joinBobsGame(*arena)) << "joined again";
    EXPECT_EQ(arena->getPendingGameController()->getGameDetails()->gameId, 700);
    ASSERT_TRUE(server->game(700, game));
    EXPECT_EQ(game.players_size(), 2);
    EXPECT_EQ(server->openLobbyGames(), std::set<std::int64_t>{700}) << "a second game seats the player";
}

INSTANTIATE_TEST_SUITE_P(Ways, ArenaRejoinTest, ::testing::Bool(), [](const ::testing::TestParamInfo<bool>& info) {
    return std::string(info.param ? "AfterSwitchingThePanelTwice" : "AtOnce");
});

// The server may list the game seating the player before it answers his join: once the answer comes, however it
// reads, with no list after it, the game is his pending game, with no Create or Join beside it.
class ArenaJoinAnsweredAfterTheListTest : public OnlineArenaScreenTest, public ::testing::WithParamInterface<bool> {};

TEST_P(ArenaJoinAnsweredAfterTheListTest, TheListedGameSeatingThePlayerIsThePendingGameOnceTheAnswerComes)
{
    const bool refused = GetParam();
    startServerWithBobsOpenGame(3);
    OnlineArenaScreen* arena = openArena();
    ASSERT_NE(arena, nullptr);
    auto* join = dynamic_cast<kvapp::OnlineArenaJoinPanel*>(arena->getCurrentPanel());
    ASSERT_TRUE(join && pumpUntil([&] { return join->getOpenGames().size() == 1; }));
    asyncclient::test::Behaviour held;
    held.set_request_number(cva::LobbyJoinGameRequest::lobby_join_game_request.number());
    held.set_hold(true);
    held.set_refuse(refused);
    server->setBehaviour(held);
    join->selectGame(700);
    ASSERT_TRUE(pumpUntil([&] { return join->getJoinButton()->isEnabled(); }));
    click(join->getJoinButton());
    ASSERT_TRUE(pumpUntil([&] {
        return !join->getOpenGames().empty() && join->getOpenGames()[0]->players.size() == 2;
    })) << "the list seating the player came";
    pump(5);
    ASSERT_TRUE(join->isJoining());
    EXPECT_FALSE(arena->isPendingGameShown()) << "pending while the join is under way";
    server->releaseHeld();
    EXPECT_TRUE(pumpUntil([&] { return arena->isPendingGameShown() && !arena->getNode("frontFace")->isVisible(); },
                          std::chrono::seconds(10)))
        << "the game seating the player is not his pending game";
    ASSERT_NE(arena->getPendingGameController()->getGameDetails(), nullptr);
    EXPECT_EQ(arena->getPendingGameController()->getGameDetails()->gameId, 700);
    EXPECT_NE(findNamed("leaveGameButton"), nullptr);
    EXPECT_EQ(findNamed("createButton"), nullptr) << "Create stands beside the pending game";
    cva::StatusReport game;
    ASSERT_TRUE(server->game(700, game));
    EXPECT_EQ(game.players_size(), 2);
    EXPECT_EQ(server->openLobbyGames(), std::set<std::int64_t>{700}) << "a second game seats the player";
}

INSTANTIATE_TEST_SUITE_P(Answers, ArenaJoinAnsweredAfterTheListTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "Refused" : "Accepted");
                         });

// One box tells of it: "GameError_Title", the error in the application's words ("OnlineError_<code>" of the
// text table; the category's message for a code the table has no text for) and one button that only closes it.
TEST_F(OnlineArenaScreenTest, ALobbyGameRefusedIsToldInABoxAndNothingElseChanges)
{
    OnlineArenaScreen* arena = openEmptyArena();
    ASSERT_NE(arena, nullptr);
    kvapp::OnlineArenaPanel* panel = arena->getCurrentPanel();
    const struct {
        int code;
        std::string message;
    } cases[] = {
        {7, tableText("OnlineError_7")},
        {27, tableText("OnlineError_27")},
        {2, async::make_error_code(2).message()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        arena->lobbyGameCreated(panel, async::make_error_code(c.code), nullptr);
        ASSERT_TRUE(pumpUntil([] { return !MessageBoxController::shownMessageBoxes().empty(); }));
        pump(5);
        const auto shown = MessageBoxController::shownMessageBoxes();
        ASSERT_EQ(1u, shown.size()) << "one failure, one box";
        const BoxTexts expected{localized("GameError_Title"), c.message, {localized("MessageBox_Cancel")}};
        const BoxTexts texts = textsOf(shown[0]);
        EXPECT_TRUE(texts == expected) << texts.title << " / " << texts.message << " / "
                                       << (texts.buttons.empty() ? "" : texts.buttons[0]);
        shown[0]->_hide(MessageBoxController::CANCEL);
        ASSERT_TRUE(pumpUntil([] { return MessageBoxController::shownMessageBoxes().empty(); }));
        EXPECT_EQ(panel, arena->getCurrentPanel());
        EXPECT_FALSE(arena->isPendingGameShown());
        EXPECT_EQ(arena, running<OnlineArenaScreen>());
    }
    arena->_leavePendingGame();
    EXPECT_FALSE(arena->isPendingGameShown()) << "nothing pending: leaving does nothing";
}

// The game the player created fills, and the server fails the fetch of its state that starts it: one box tells
// the failure in the application's words, and the game screen does not open.
enum class StateFetch { Dropped, RefusedForMaintenance };
const char* const kStateFetchNames[] = {"Dropped", "RefusedForMaintenance"};
void PrintTo(StateFetch fetch, std::ostream* out) { *out << kStateFetchNames[static_cast<int>(fetch)]; }

class ArenaStateFetchFailureTest : public OnlineArenaScreenTest, public ::testing::WithParamInterface<StateFetch> {};

TEST_P(ArenaStateFetchFailureTest, IsToldInTheApplicationsWords)
{
    startServer(world({}));
    // The client gives up on an answer within seconds rather than the program's quarter of a minute.
    services->settings.client.answerTimeout = std::chrono::seconds(2);
    OnlineArenaScreen* arena = openArena();
    ASSERT_NE(arena, nullptr);
    const std::int64_t gameId = createPendingGame(*arena);
    ASSERT_NE(gameId, 0);
    asyncclient::test::Behaviour failing;
    failing.set_request_number(cva::WhatsNewRovuvuveRequest::whats_new_rovuvuve_request.number());
    failing.set_drop(GetParam() == StateFetch::Dropped);
    failing.set_refuse(GetParam() == StateFetch::RefusedForMaintenance);
    failing.set_error(cva::MAINTENANCE_MODE);
    server->setBehaviour(failing);
    bobJoins(gameId);
    ASSERT_TRUE(pumpUntil([&] { return !requests(failing.request_number()).empty(); })) << "no state fetched";
    ASSERT_TRUE(pumpUntil([] { return !MessageBoxController::shownMessageBoxes().empty(); }, std::chrono::seconds(30)))
        << "the failure was not told";
    pump(5);
    const auto shown = MessageBoxController::shownMessageBoxes();
    ASSERT_EQ(1u, shown.size()) << "one failure, one box";
    const BoxTexts expected{localized("GameError_Title"),
                            tableText(GetParam() == StateFetch::Dropped ? "OnlineError_4" : "OnlineError_27"),
                            {localized("MessageBox_Cancel")}};
    const BoxTexts texts = textsOf(shown[0]);
    EXPECT_TRUE(texts == expected) << texts.title << " / " << texts.message;
    EXPECT_EQ(arena, running<OnlineArenaScreen>()) << "no game screen for a game whose state never came";
}

INSTANTIATE_TEST_SUITE_P(Server, ArenaStateFetchFailureTest,
                         ::testing::Values(StateFetch::Dropped, StateFetch::RefusedForMaintenance),
                         [](const ::testing::TestParamInfo<StateFetch>& info) {
                             return std::string(kStateFetchNames[static_cast<int>(info.param)]);
                         });

TEST_F(OnlineArenaScreenTest, ALineSaidInTheLobbyReachesTheServerAndTheHistory)
{
    OnlineArenaScreen* arena = openEmptyArena();
    ASSERT_NE(arena, nullptr);
    auto* chat = arena->getChatSystem();
    ASSERT_TRUE(chat && chat->getChat() && chat->getChatSupport());
    EXPECT_TRUE(chat->getChat()->getRootNode()->isVisible());
    EXPECT_TRUE(chat->getChatSupport()->getRootNode()->isVisible());
    chat->chatControllerDidSend(chat->getChat(), "hello");
    ASSERT_TRUE(pumpUntil([&] {
        auto said = server->chatHistory(0);
        return !said.empty() && said.back().text() == "hello";
    })) << "the line reached the lobby's room";
    auto* history = chat->getChatSupport()->getHistoryTable();
    ASSERT_NE(history, nullptr);
    EXPECT_TRUE(pumpUntil([&] { return chat->numberOfHistoryEntries(chat->getChatSupport()) == 1; }));
    EXPECT_TRUE(pumpUntil([&] { return history->cellAtIndex(0) != nullptr; })) << "the next refresh shows it";
}

TEST_F(OnlineArenaScreenTest, TwoPlayersMeetInTheGameTheLocalPlayerCreated)
{
    OnlineArenaScreen* arena = openEmptyArena();
    ASSERT_NE(arena, nullptr);
    const std::int64_t gameId = createPendingGame(*arena);
    ASSERT_NE(gameId, 0);
    EXPECT_TRUE(pumpUntil([&] { return arena->getNode("backFace")->isVisible(); }));
    EXPECT_TRUE(pumpUntil([&] { return !arena->getNode("frontFace")->isVisible(); }));

    bobJoins(gameId);
    ASSERT_TRUE(pumpUntil([&] { return bobJoined; })) << "Bob joined";
    auto* screen = waitForScene<kvapp::GameScreen>(std::chrono::seconds(60));
    ASSERT_NE(screen, nullptr) << "the full game opens its game screen";
    cva::StatusReport held;
    ASSERT_TRUE(server->game(gameId, held));
    EXPECT_EQ(2, held.players_size());
}

// On a busy machine the answer to the player's own join can arrive after the
// game it joined has started: the game screen still opens.
TEST_F(OnlineArenaScreenTest, AJoinAnswerThatComesOnceTheGameStartsDoesNotKeepItsScreenShut)
{
    OnlineArenaScreen* arena = openEmptyArena();
    ASSERT_NE(arena, nullptr);
    const std::int64_t gameId = createPendingGame(*arena);
    ASSERT_NE(gameId, 0);
    bobJoins(gameId);
    ASSERT_TRUE(pumpUntil([&] { return arena->isWaitingForGameStart(); })) << "the started game is being prepared";
    cva::LobbyNewPlayerRequest late;
    late.mutable_game()->set_game_id(gameId);
    arena->updatePreparedGame(std::make_shared<async::JoinGameResult>(late));
    EXPECT_NE(waitForScene<kvapp::GameScreen>(std::chrono::seconds(60)), nullptr) << "the game screen opens";
    EXPECT_TRUE(pumpUntil([&] { return bobJoined; })) << "Bob joined";
}

TEST_F(OnlineArenaScreenTest, LeavingThePendingGameTurnsTheCardBackAndClosesTheGame)
{
    OnlineArenaScreen* arena = openEmptyArena();
    ASSERT_NE(arena, nullptr);
    const std::int64_t gameId = createPendingGame(*arena);
    ASSERT_NE(gameId, 0);
    ASSERT_TRUE(pumpUntil([&] { return arena->getNode("backFace")->isVisible(); }));
    click(arena->getNode("leaveGameButton"));
    ASSERT_TRUE(pumpUntil([&] { return !arena->isPendingGameShown(); })) << "the leave button turns the card back";
    EXPECT_TRUE(pumpUntil([&] { return arena->getNode("frontFace")->isVisible(); }));
    cva::StatusReport left;
    EXPECT_TRUE(pumpUntil([&] { return !server->game(gameId, left); })) << "the server heard the player leave";
    EXPECT_TRUE(pumpUntil([&] { return arena->getOpenGames().empty(); }));
}

// The create panel's expansions: a row of three over a row of two, centred in their place.
TEST_F(OnlineArenaScreenTest, TheCreatePanelsExpansionsStandInTwoCentredRowsAndTheirNamesRead)
{
    OnlineArenaScreen* arena = openEmptyArena();
    ASSERT_NE(arena, nullptr);
    auto* create = createPanelOf(*arena);
    ASSERT_NE(create, nullptr);
    ASSERT_NE(create->getExpansions(), nullptr);
    pump(3);
    expectExpansionsInTwoCentredRows(*create->getExpansions());
    screenshot("arena-create-expansions");
}

// The pending game's card names the game on a line of its own: no other text of the card crosses it.
TEST_F(OnlineArenaScreenTest, ThePendingCardNamesItsGameApartFromItsOtherTexts)
{
    OnlineArenaScreen* arena = openEmptyArena();
    ASSERT_NE(arena, nullptr);
    auto* create = createPanelOf(*arena);
    ASSERT_NE(create, nullptr);
    const std::string name = create->getGameName();
    ASSERT_FALSE(name.empty());
    ASSERT_NE(createPendingGame(*arena), 0);
    gx::GXNode* card = arena->getNode("pendingGameControllerRoot");
    ASSERT_TRUE(pumpUntil([&] { return arena->getNode("backFace")->isVisible() && card->isVisible(); }));
    pump(3);
    gx::GXNode* shownName = findNamed("gameNameLabel", card);
    ASSERT_NE(shownName, nullptr);
    EXPECT_EQ(textOf(shownName), name);
    const gx::GXRect line = gx::GXUITestMap::windowRect(shownName);
    std::function<void(gx::GXNode*)> visit = [&](gx::GXNode* node) {
        if (!node->isVisible())
            return;
        const std::string text = textOf(node);
        if (node != shownName && dynamic_cast<gx::GXLabelTTF*>(node) && !text.empty() && text != " ") {
            const gx::GXRect other = gx::GXUITestMap::windowRect(node);
            EXPECT_FALSE(line.intersectsRect(other)) << "\"" << text << "\" crosses the game's name";
        }
        if (gx::GXArray* children = node->getChildren())
            for (gx::GXObject* child : *children)
                visit(static_cast<gx::GXNode*>(child));
    };
    visit(card);
}

// A game created before the lobby's list names the local player still goes by its creator's name, on the
// server and on the pending card.
TEST_F(OnlineArenaScreenTest, AGameCreatedBeforeTheLobbyNamesThePlayerStillCarriesHisName)
{
    OnlineArenaScreen* arena = openEmptyArena();
    ASSERT_NE(arena, nullptr);
    arena->_onPlayerListReceived({lobbyPlayer(kBob, "Bob")});
    auto* create = createPanelOf(*arena);
    ASSERT_NE(create, nullptr);
    ASSERT_EQ(create->getGameName(), "") << "no local player listed: no default name yet";
    const std::int64_t gameId = createPendingGame(*arena);
    ASSERT_NE(gameId, 0);
    cva::StatusReport created;
    ASSERT_TRUE(server->game(gameId, created));
    EXPECT_EQ(created.configuration().name(), "Me's game");
    ASSERT_TRUE(pumpUntil([&] { return findNamed("gameNameLabel", arena->getNode("pendingGameControllerRoot")); }));
    EXPECT_EQ(textOf(findNamed("gameNameLabel", arena->getNode("pendingGameControllerRoot"))), "Me's game");
}

// How the server comes to act on a creation it sat on past the client's patience.
enum class Release { WhileTheBoxIsUp, AfterOK, BackInTheArena };

class ArenaCreationStallTest : public OnlineArenaScreenTest {
protected:
    // The box's OK, as the player presses it; it takes him out of the arena.
    void pressOkAndLeave()
    {
        auto shown = MessageBoxController::shownMessageBoxes();
        ASSERT_EQ(shown.size(), 1u);
        gx::GXNode* ok = shown[0]->getCenterButton();
        click(ok ? ok : shown[0]->getRightButton());
        ASSERT_TRUE(pumpUntil([&] {
            return !running<OnlineArenaScreen>() && !dynamic_cast<gx::GXTransitionScene*>(director->getRunningScene());
        })) << "the box's OK left the player in the arena";
    }
    // Back on the play screen the player opens the arena by its button: the arena slides in, and the lobby's
    // lists come before its entrance has ended.
    OnlineArenaScreen* reenterTheArena()
    {
        gx::GXNode* button = waitForNamed("onlineArenaButton");
        if (!button) {
            ADD_FAILURE() << "no play screen";
            return nullptr;
        }
        click(button);
        OnlineArenaScreen* arena = waitForScene<OnlineArenaScreen>();
        EXPECT_TRUE(arena && pumpUntil([&] { return arena->getCurrentPanel() != nullptr; }))
            << "the lobby's lists did not arrive";
        return arena;
    }
    void releaseTheCreation()
    {
        server->releaseHeld();
        ASSERT_TRUE(pumpUntil([&] { return server->openLobbyGames().size() == 1; })) << "the server made no game";
    }
    // The empty lobby's arena, and a creation the server sits on, silent otherwise too (no heartbeat answered)
    // or not; the create panel once the creation has reached the server.
    // Sitting on it: the request kept unread, or (held) made at once but its answer held back.
    kvapp::OnlineArenaCreatePanel* createWhileTheServerSitsOnIt(OnlineArenaScreen*& arena, bool silent,
                                                                bool held = false)
    {
        arena = openArena();
        auto* create = arena ? createPanelOf(*arena) : nullptr;
        if (!create) {
            ADD_FAILURE() << "the empty lobby shows the create panel";
            return nullptr;
        }
        asyncclient::test::Behaviour stall;
        stall.set_request_number(cva::LobbyCreateGameRequest::lobby_create_game_request.number());
        stall.set_defer(!held);
        stall.set_hold(held);
        server->setBehaviour(stall);
        server->tls().setWithheld(ping(), silent);
        pump(3);
        click(create->getCreateButton());
        if (!pumpUntil([&] { return !requests(stall.request_number()).empty(); })) {
            ADD_FAILURE() << "no creation sent";
            return nullptr;
        }
        return create;
    }
    // Bob joins the pending game, the last seat: the game opens its screen.
    void bobJoinsAndTheGameStarts(std::int64_t gameId)
    {
        bobJoins(gameId);
        ASSERT_TRUE(pumpUntil([&] { return bobJoined; })) << "Bob joined";
        EXPECT_NE(waitForScene<kvapp::GameScreen>(std::chrono::seconds(60)), nullptr)
            << "the full game does not bring its creator in";
    }
    // The open games on the server that seat the local player.
    std::vector<std::int64_t> gamesSeatingMe() const
    {
        std::vector<std::int64_t> out;
        for (std::int64_t id : server->openLobbyGames()) {
            cva::StatusReport game;
            if (server->game(id, game))
                for (const auto& player : game.players())
                    if (player.w_w_w_id() == kMe)
                        out.push_back(id);
        }
        return out;
    }
};

class ArenaCreationWithoutAnswerTest : public ArenaCreationStallTest, public ::testing::WithParamInterface<Release> {};

// The server stops answering (its heartbeat too) while it sits on the player's creation: the player is told so
// in one box. Whenever the server then makes the game, the arena the player is in shows it as his pending game,
// with its leave button, and another player joining it brings him into the game.
TEST_P(ArenaCreationWithoutAnswerTest, ShowsAsThePendingGameThatStartsWhenAnotherPlayerJoins)
{
    startServer(world({}));
    // A server that went silent is found out within seconds rather than the program's quarter of a minute.
    services->settings.pingInterval = std::chrono::milliseconds(500);
    services->settings.pongTimeout = std::chrono::milliseconds(1500);
    OnlineArenaScreen* arena = nullptr;
    auto* create = createWhileTheServerSitsOnIt(arena, true);
    ASSERT_NE(create, nullptr);
    const std::string noAnswer = localized("OnlineServerDidNotRespond_Title");
    ASSERT_TRUE(pumpUntil([&] {
        const auto titles = shownTitles();
        return create->getCreateButton()->isEnabled() && std::count(titles.begin(), titles.end(), noAnswer) == 1;
    })) << "the creation never ended or the server's silence was not told";
    EXPECT_EQ(shownTitles(), std::vector<std::string>{noAnswer}) << "one failure, one box";
    server->tls().setWithheld(ping(), false);

    switch (GetParam()) {
    case Release::WhileTheBoxIsUp:
        releaseTheCreation();
        pressOkAndLeave();
        arena = reenterTheArena();
        break;
    case Release::AfterOK:
        pressOkAndLeave();
        releaseTheCreation();
        arena = reenterTheArena();
        break;
    case Release::BackInTheArena:
        pressOkAndLeave();
        arena = reenterTheArena();
        ASSERT_TRUE(arena && createPanelOf(*arena)) << "the lobby has no game yet: the create panel";
        releaseTheCreation();
        break;
    }
    ASSERT_TRUE(!HasFatalFailure() && arena);
    ASSERT_TRUE(pumpUntil([&] { return arena->isPendingGameShown() && arena->getNode("backFace")->isVisible(); }))
        << "the game seating the player is not shown as his pending game";
    const std::int64_t gameId = *server->openLobbyGames().begin();
    auto* pending = arena->getPendingGameController();
    ASSERT_TRUE(pending && pending->getGameDetails());
    EXPECT_EQ(pending->getGameDetails()->gameId, gameId);
    EXPECT_NE(findNamed("leaveGameButton"), nullptr) << "the pending game cannot be left";
    EXPECT_TRUE(MessageBoxController::shownMessageBoxes().empty()) << shownTitles().front();

    bobJoinsAndTheGameStarts(gameId);
}

// A creation the server sat on while answering everything else: once the client gave up waiting, the player is
// told in one box that the server did not answer (not that the game was not made), and stays in the arena; when
// the server makes the game, the arena shows it as his pending game, which starts once another player joins.
TEST_F(ArenaCreationWithoutAnswerTest, ACreationThatTimedOutShowsAsPendingOnceTheServerMadeIt)
{
    startServer(world({}));
    services->settings.client.answerTimeout = std::chrono::seconds(2);
    OnlineArenaScreen* arena = nullptr;
    auto* create = createWhileTheServerSitsOnIt(arena, false);
    ASSERT_NE(create, nullptr);
    ASSERT_TRUE(pumpUntil([&] { return create->getCreateButton()->isEnabled(); })) << "the creation never ended";
    EXPECT_EQ(shownTitles(), std::vector<std::string>{localized("OnlineServerDidNotRespond_Title")});
    releaseTheCreation();
    ASSERT_TRUE(pumpUntil([&] { return arena->isPendingGameShown(); })) << "the game made is not shown pending";
    EXPECT_EQ(arena, running<OnlineArenaScreen>());
    const std::int64_t gameId = *server->openLobbyGames().begin();
    EXPECT_EQ(arena->getPendingGameController()->getGameDetails()->gameId, gameId);
    for (auto* box : MessageBoxController::shownMessageBoxes())
        box->_hide(MessageBoxController::OK);
    bobJoinsAndTheGameStarts(gameId);
}

// The server falls silent while the player reads that his creation got no answer: the screen's box of the
// silence, which takes him back, takes the place of the creation's box; one box still.
TEST_F(ArenaCreationWithoutAnswerTest, TheServersSilenceToldOverANoAnswerBoxTakesItsPlace)
{
    startServer(world({}));
    services->settings.client.answerTimeout = std::chrono::seconds(2);
    services->settings.pingInterval = std::chrono::milliseconds(500);
    services->settings.pongTimeout = std::chrono::milliseconds(1500);
    OnlineArenaScreen* arena = nullptr;
    auto* create = createWhileTheServerSitsOnIt(arena, false);
    ASSERT_NE(create, nullptr);
    ASSERT_TRUE(pumpUntil([&] { return create->getCreateButton()->isEnabled(); })) << "the creation never ended";
    ASSERT_EQ(shownTitles(), std::vector<std::string>{localized("OnlineServerDidNotRespond_Title")});
    server->tls().setWithheld(ping(), true);
    EXPECT_TRUE(pumpUntilTheServersSilenceIsToldAlone()) << "boxes: " << shownTitles().size();
}

// Create pressed again once the first creation timed out, and then the server answers both: one game seats the
// player, shown as his pending game, which starts when another player joins. A server that made the first game
// at once (its answer held) lists it, and the card turns to it before Create can be pressed again; one that read
// the first creation only later makes both games, and the arena leaves the one it does not show.
class ArenaCreateAgainTest : public ArenaCreationStallTest, public ::testing::WithParamInterface<bool> {};

TEST_P(ArenaCreateAgainTest, OneGameSeatsThePlayerAndIsHisPendingGame)
{
    const bool held = GetParam();
    startServer(world({}));
    services->settings.client.answerTimeout = std::chrono::seconds(2);
    OnlineArenaScreen* arena = nullptr;
    auto* create = createWhileTheServerSitsOnIt(arena, false, held);
    ASSERT_NE(create, nullptr);
    ASSERT_TRUE(pumpUntil([&] { return create->getCreateButton()->isEnabled(); }))
        << "the creation that timed out does not give Create back";
    EXPECT_EQ(shownTitles(), std::vector<std::string>{localized("OnlineServerDidNotRespond_Title")});
    for (auto* box : MessageBoxController::shownMessageBoxes())
        box->_hide(MessageBoxController::OK);
    ASSERT_TRUE(pumpUntil([] { return MessageBoxController::shownMessageBoxes().empty(); }));
    pump(3);
    const int number = cva::LobbyCreateGameRequest::lobby_create_game_request.number();
    if (held) {
        ASSERT_TRUE(pumpUntil([&] { return arena->isPendingGameShown() && !arena->getNode("frontFace")->isVisible(); }))
            << "the game made and listed is not his pending game";
        EXPECT_EQ(findNamed("createButton"), nullptr) << "Create stands beside the pending game";
    } else {
        EXPECT_FALSE(arena->isPendingGameShown()) << "no game made yet";
        click(create->getCreateButton());
        ASSERT_TRUE(pumpUntil([&] { return requests(number).size() == 2; })) << "Create again sent nothing";
    }
    server->releaseHeld();
    ASSERT_TRUE(pumpUntil([&] {
        auto shown = arena->getPendingGameController()->getGameDetails();
        return server->openLobbyGames().size() == 1 && gamesSeatingMe().size() == 1 && arena->isPendingGameShown() &&
               shown && shown->gameId == gamesSeatingMe().front();
    })) << gamesSeatingMe().size()
        << " games seat the player";
    pump(10);
    EXPECT_EQ(gamesSeatingMe().size(), 1u);
    EXPECT_EQ(shownTitles(), std::vector<std::string>{});
    bobJoinsAndTheGameStarts(gamesSeatingMe().front());
}

INSTANTIATE_TEST_SUITE_P(Servers, ArenaCreateAgainTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "AnswerHeld" : "RequestReadLater");
                         });

std::string releaseName(const ::testing::TestParamInfo<Release>& info)
{
    switch (info.param) {
    case Release::WhileTheBoxIsUp:
        return "WhileTheBoxIsUp";
    case Release::AfterOK:
        return "AfterOK";
    case Release::BackInTheArena:
        return "BackInTheArena";
    }
    return "Unknown";
}

INSTANTIATE_TEST_SUITE_P(Orders, ArenaCreationWithoutAnswerTest,
                         ::testing::Values(Release::WhileTheBoxIsUp, Release::AfterOK, Release::BackInTheArena),
                         releaseName);

} // namespace
} // namespace onlinescreens
