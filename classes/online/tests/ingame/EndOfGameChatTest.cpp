// The chat of an online game's end-of-game screen over the test game
// server: it joins the room of the online games manager's current game and
// shows its history, the other player's message lands on his falling
// banner, the arrow opens the history and a text sent from the editor
// reaches the room. Leaving the screen drops the chat and the game stops
// being the current one, so another game's game-over shows its box again.
#include "OnlineScreensTestSupport.h"
#include "../../../ingame/tests/FinishedGame.h"

#include "kvingame/chat/ChatSupportController.h"
#include "kvingame/endofgame/EndOfGameChat.h"
#include "kvingame/endofgame/EndOfGameScreen.h"
#include "kvingame/endofgame/EndOfGameScreenFallingBanner.h"
#include "kvingame/endofgame/EndOfGameScreenLayout.h"
#include "kvingame/endofgame/EndOfGameScreenPlayerAnimController.h"

#include "onlineui/chat/ChatEngine.h"

#include "groundfloor/MessageBoxController.h"
#include "gxext/scroll/GXTableView.h"

namespace onlinescreens {
namespace {

using kvapp::ChatSystemController_EndOfGame;
using kvapp::EndOfGameScreen;

// Both tests start the server, then let showEnd build a finished two-player game and bring its end
// screen to the point where the scores are up. From there they compare three views of one chat:
// the chat engine's messages, the nodes on the screen and what the server has stored or received.
// showEnd fills game and screen, so bannerOf can be used after it and not before. The current game
// id passed to showEnd decides whether a room is joined.
class EndOfGameChatTest : public OnlineScreensTest {
protected:
    void TearDown() override
    {
        // The first test ends with a game-over box still up, so boxes are hidden and a few frames
        // run before the screen and the base fixture go.
        for (auto* box : gx::extension::MessageBoxController::shownMessageBoxes())
            box->_hide(1);
        pump(3);
        screen = nullptr;
        OnlineScreensTest::TearDown();
    }
    // The end of a two-player game played as game 42's would be, its scores shown.
    void showEnd(std::int64_t currentGameId)
    {
        game = ingametest::finishedGame(11, 2);
        ASSERT_TRUE(game);
        game->getGameOptions()->playMode = 2;
        // Set before the screen is created, so the id is in place whenever the chat reads it: 42
        // leads to room 42, 0 to no room.
        manager->currentGameId = currentGameId;
        screen = EndOfGameScreen::create(game, 1, -1, {}, nullptr);
        show(screen.get());
        // The layout is not there at once after show, and bannerOf follows the pointer unchecked,
        // so the wait must come first.
        ASSERT_TRUE(pumpUntil([&] { return screen->getLayout() != nullptr; }));
        screen->_onSkipPressed();
        ASSERT_TRUE(pumpUntil([&] { return screen->areScoresShown(); }));
    }
    std::shared_ptr<gx::extension::UISession> signInBob()
    {
        return onlinetest::connectSession(onlinetest::makeAsyncSession(server->port(), onlinetest::sessionSettings()),
                                          "tok-bob");
    }
    // Columns, banners and players may each be missing and are skipped. Null means no banner
    // carries that seat. Seats count from 0 in the order of the world's player list, so Bob is
    // seat 1.
    kvapp::EndOfGameScreenFallingBanner* bannerOf(int seat) const
    {
        for (const auto& column : screen->getLayout()->getColumns())
            if (auto* banner = column ? column->getBanner() : nullptr)
                if (banner->getPlayer() && banner->getPlayer()->seat() == seat)
                    return banner;
        return nullptr;
    }
    // Counts on the server's side, from the packets it holds, so the result does not depend on
    // what the client's chat engine reports.
    std::size_t historyRequests() const
    {
        std::size_t count = 0;
        for (const auto& packet : server->tls().received())
            count += packet.payload().request_number() == 535 ? 1 : 0;
        return count;
    }

    std::shared_ptr<kvdm::Game> game;
    gx::GXObjectPtr<EndOfGameScreen> screen;
};

TEST_F(EndOfGameChatTest, TheChatJoinsTheGamesRoomShowsBannersBubblesAndSendsTheEditorsText)
{
    startServer(world({worldGame(42, {kMe, kBob}, 1)}));
    auto bob = signInBob();
    ASSERT_TRUE(bob);
    // Sent before the screen exists, so this text can reach the chat as loaded history and not as
    // a live message. The wait makes sure the server has stored it before the history is asked
    // for.
    bob->multicastChat(42, "well played");
    ASSERT_TRUE(pumpUntil([&] { return server->chatHistory(42).size() == 1; }));

    showEnd(42);
    ChatSystemController_EndOfGame* chat = screen->getChatSystem();
    ASSERT_NE(chat, nullptr) << "an online game's end has a chat";
    // A weak pointer does not keep the engine alive, so its expiry after the screen is left shows
    // that nobody else still holds it.
    std::weak_ptr<VRN::ChatEngine> engine = chat->getChatEngine();
    ASSERT_TRUE(pumpUntil([&] { return chat->getChatEngine()->isHistoryLoaded(); })) << "no history";
    EXPECT_EQ(chat->getChatEngine()->getGameId(), 42);
    ASSERT_EQ(chat->getChatEngine()->getMessages().size(), 1u);
    EXPECT_EQ(chat->getChatEngine()->getMessages().front().getText(), "well played");
    EXPECT_EQ(chat->getState(), 0);
    EXPECT_TRUE(chat->getChat()->getRootNode()->isVisible()) << "the editor shows under the scores";
    EXPECT_TRUE(chat->getChatSupport()->getRootNode()->isVisible());
    EXPECT_FALSE(screen->getChatButton() && screen->getChatButton()->isVisible()) << "no chat button to press";

    // The history is already loaded here, so this one arrives live, which is what raises a bubble.
    bob->multicastChat(42, "rematch?");
    ASSERT_TRUE(pumpUntil([&] {
        return bannerOf(1) && bannerOf(1)->getChatBubble() && bannerOf(1)->getChatBubble()->isShown();
    })) << "no bubble on Bob's banner";
    EXPECT_TRUE(!bannerOf(0)->getChatBubble() || !bannerOf(0)->getChatBubble()->isShown())
        << "only the sender's banner speaks";
    screenshot("end-of-game-chat-bubble");

    gx::GXNode* arrow = chat->getChatSupport()->getNode("arrowDown");
    ASSERT_TRUE(arrow && arrow->isVisible());
    click(arrow);
    ASSERT_TRUE(pumpUntil([&] { return chat->getState() == 1; })) << "the arrow did not open the history";
    EXPECT_FALSE(bannerOf(1)->getChatBubble()->isShown()) << "opening the history puts the bubbles away";
    gx::extension::GXTableView* table = chat->getChatSupport()->getHistoryTable();
    // A row's cell exists once the table has laid it out. Row 0 is the newest entry, so it holds
    // "rematch?" and not "well played".
    ASSERT_TRUE(pumpUntil([&] { return table->isVisible() && table->cellAtIndex(0) != nullptr; }));
    auto* row = dynamic_cast<kvapp::ChatHistoryViewCell*>(table->cellAtIndex(0));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(textOf(row->getMessageLabel()), "rematch?");
    screenshot("end-of-game-chat-history");

    // Calls the chat's own send callback, so no typing is needed. The server then holds three
    // texts: "well played", "rematch?" and "sure".
    chat->chatControllerDidSend(chat->getChat(), "sure");
    ASSERT_TRUE(pumpUntil([&] { return server->chatHistory(42).size() == 3; }));
    EXPECT_EQ(server->chatHistory(42).back().text(), "sure");
    EXPECT_EQ(chat->getState(), 1) << "sending keeps the history open";

    // Leaving: the chat goes with its engine, the game is no longer current.
    show(gx::GXScene::create());
    // The fixture's reference keeps the screen alive after another scene has replaced it, so it
    // can still be asked about its exit and its chat.
    ASSERT_TRUE(pumpUntil([&] { return screen->hasExited(); }));
    EXPECT_EQ(screen->getChatSystem(), nullptr);
    EXPECT_TRUE(engine.expired()) << "the engine is dropped";
    EXPECT_EQ(manager->currentGameId, 0);
    manager->handleGameNotification(77, gx::extension::OnlineGamesManager::GAME_OVER, true);
    EXPECT_FALSE(gx::extension::MessageBoxController::shownMessageBoxes().empty())
        << "another game's game-over shows its box";
    onlinetest::closeSession(bob);
}

TEST_F(EndOfGameChatTest, WithoutACurrentGameThePanelsShowAndNoRoomIsJoined)
{
    startServer(world({worldGame(42, {kMe, kBob}, 1)}));
    showEnd(0);
    ChatSystemController_EndOfGame* chat = screen->getChatSystem();
    ASSERT_NE(chat, nullptr);
    EXPECT_TRUE(chat->getChat()->getRootNode()->isVisible());
    EXPECT_TRUE(chat->getChatSupport()->getRootNode()->isVisible());
    // The session comes (the sign-in's own requests reach the server), no room is joined.
    ASSERT_TRUE(pumpUntil([&] { return !server->tls().received().empty(); }));
    // A request that must not come cannot be waited for, so extra frames give a late one time to
    // arrive before the count is checked.
    pump(20);
    EXPECT_EQ(chat->getChatEngine()->getGameId(), 0);
    EXPECT_EQ(historyRequests(), 0u);
}

} // namespace
} // namespace onlinescreens
