// The chat of an online game screen over the test game server: the other
// player's message as a bubble beside his dock, the history in the drawer
// opened by its arrow (at most the 75 newest rows), and a long text of
// multi-byte letters sent as its first 512 bytes, cut between letters.
#include "OnlineScreensTestSupport.h"

#include "kvonline/ingame/InGameChatSystems.h"
#include "kvonline/ingame/OnlineInGameController.h"

#include "kvingame/chat/ChatSupportController.h"
#include "kvingame/docks/LargePlayerDockController.h"
#include "kvingame/docks/PlayerDockController.h"
#include "kvingame/screens/StandardGameScreen.h"

#include "onlineui/chat/ChatEngine.h"

#include "gxext/scroll/GXTableView.h"

#include <cmath>

namespace onlinescreens {
namespace {

using kvapp::GameScreen;

// Each test opens game 42 on a real game screen, takes its chat through chatOf and feeds it either
// from Bob's own session or by calling the chat's methods directly. The number of players picks
// the chat class, and the state numbers differ with it: for two players 1 is the open history and
// 2 the open editor, while on the four-player screen the open history is 2. Results are read from
// the chat engine, the drawer's nodes or the server's stored history.
class InGameChatTest : public OnlineScreensTest {
protected:
    // Gives null for a null screen, for a controller that is not the online one and for a game
    // without a chat, so callers check the result first. The pointer is a plain one and does not
    // keep the chat alive.
    kvapp::InGameChatSystem* chatOf(GameScreen* screen)
    {
        auto* controller =
            screen ? dynamic_cast<kvapp::OnlineInGameController*>(screen->getInGameController()) : nullptr;
        return controller ? controller->getChatSystem().get() : nullptr;
    }
    std::shared_ptr<gx::extension::UISession> signInBob()
    {
        return onlinetest::connectSession(onlinetest::makeAsyncSession(server->port(), onlinetest::sessionSettings()),
                                          "tok-bob");
    }
};

TEST_F(InGameChatTest, AMessageShowsBesideItsSendersDockAndInTheHistoryOpenedByTheArrow)
{
    startServer(world({worldGame(42, {kMe, kBob}, 1)}));
    GameScreen* screen = openGameScreen(42);
    kvapp::InGameChatSystem* chat = chatOf(screen);
    ASSERT_NE(chat, nullptr) << "a two-player online game has a chat";
    EXPECT_NE(dynamic_cast<kvapp::ChatSystemController_2Or3Players*>(chat), nullptr);
    EXPECT_EQ(chat->getState(), 0);
    auto bob = signInBob();
    ASSERT_TRUE(bob);
    bob->multicastChat(42, "Hello from Bob");
    // Players stand in the order of the world's list, so index 1 is Bob; index 0 is the local
    // player.
    auto* bobsDock = kvapp::PlayerDockController::dockOf(*screen, *screen->getGame()->getGameState().players().at(1));
    ASSERT_TRUE(pumpUntil([&] { return bobsDock->getChatBubble() != nullptr; })) << "no bubble beside Bob's dock";

    screenshot("chat-closed");
    // The arrow opens the history, newest first.
    gx::GXNode* arrow = chat->getChatSupport()->getNode("arrowUp");
    ASSERT_TRUE(arrow->isVisible());
    // The screen takes touches once the game's animations have played.
    ASSERT_TRUE(pumpUntil([&] { return screen->isUserInteractionEnabled(); }));
    click(arrow);
    ASSERT_TRUE(pumpUntil([&] { return chat->getState() == 1; })) << "the arrow did not open the history";
    gx::extension::GXTableView* table = chat->getChatSupport()->getHistoryTable();
    // Both conditions are needed: the table can be visible before its first cell has been made.
    // The streamed sizes and counts are printed on failure, to tell an unlaid table from an empty
    // one.
    ASSERT_TRUE(pumpUntil([&] { return table->isVisible() && table->cellAtIndex(0) != nullptr; }))
        << "visible " << table->isVisible() << " size " << table->getViewSize().width << "x"
        << table->getViewSize().height << " rows " << chat->numberOfHistoryEntries(nullptr) << " used "
        << table->usedCellCount();
    auto* row = dynamic_cast<kvapp::ChatHistoryViewCell*>(table->cellAtIndex(0));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(textOf(row->getMessageLabel()), "Hello from Bob");
    EXPECT_EQ(textOf(row->getNameLabel()), "Bob");
    screenshot("chat-history-open");
    onlinetest::closeSession(bob);
}

TEST_F(InGameChatTest, OnTheFourPlayerScreenTheClosedTabLiesUnderTheDocksAndItsArrowOpensTheHistory)
{
    startServer(world({worldGame(42, {kMe, kBob, kCarol, kDan}, 1)}));
    GameScreen* screen = openGameScreen(42);
    kvapp::InGameChatSystem* chat = chatOf(screen);
    ASSERT_NE(dynamic_cast<kvapp::ChatSystemController_MoreThan3Players*>(chat), nullptr);
    auto bob = signInBob();
    ASSERT_TRUE(bob);
    bob->multicastChat(42, "Hello from Bob");
    // Waits on the engine rather than on a bubble, so the row is certain to have its text when the
    // history opens.
    ASSERT_TRUE(pumpUntil([&] { return chat->getChatEngine()->getMessages().size() == 1; }));

    // The closed tab is in the window and no other player's dock covers it.
    gx::GXNode* banner = chat->getChatSupport()->getNode("banner");
    ASSERT_NE(banner, nullptr);
    const gx::GXRect tab = gx::GXUITestMap::windowRect(banner);
    const gx::GXRect window = gx::GXUITestMap::windowRect(screen);
    // Half a unit of slack absorbs rounding in the window coordinates. The check is on height
    // alone: the tab must not stick out above or below.
    EXPECT_GE(tab.origin.y, window.origin.y - 0.5f);
    EXPECT_LE(tab.origin.y + tab.size.height, window.origin.y + window.size.height + 0.5f);
    // Starts at 1 because seat 0 is the local player's own dock, which this check leaves out.
    for (std::size_t seat = 1; seat < 4; ++seat) {
        auto* dock =
            kvapp::PlayerDockController::dockOf(*screen, *screen->getGame()->getGameState().players().at(seat));
        ASSERT_NE(dock, nullptr);
        const gx::GXRect box = gx::GXUITestMap::windowRect(dock->getRootNode());
        EXPECT_FALSE(box.intersectsRect(tab)) << "seat " << seat << "'s dock covers the chat tab";
    }
    screenshot("chat-four-closed");

    gx::GXNode* arrow = chat->getChatSupport()->getNode("arrowDown");
    ASSERT_TRUE(arrow->isVisible());
    ASSERT_TRUE(pumpUntil([&] { return screen->isUserInteractionEnabled(); }));
    click(arrow);
    ASSERT_TRUE(pumpUntil([&] { return chat->getState() == 2; })) << "the arrow did not open the history";
    gx::extension::GXTableView* table = chat->getChatSupport()->getHistoryTable();
    ASSERT_TRUE(pumpUntil([&] { return table->isVisible() && table->cellAtIndex(0) != nullptr; }));
    auto* row = dynamic_cast<kvapp::ChatHistoryViewCell*>(table->cellAtIndex(0));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(textOf(row->getMessageLabel()), "Hello from Bob");
    screenshot("chat-four-history");
    onlinetest::closeSession(bob);
}

TEST_F(InGameChatTest, TheHistoryShowsTheSeventyFiveNewestOfEightyMessages)
{
    startServer(world({worldGame(42, {kMe, kBob}, 1)}));
    GameScreen* screen = openGameScreen(42);
    kvapp::InGameChatSystem* chat = chatOf(screen);
    ASSERT_NE(chat, nullptr);
    auto bob = signInBob();
    ASSERT_TRUE(bob);
    for (int i = 1; i <= 80; ++i)
        bob->multicastChat(42, "message " + std::to_string(i));
    // The engine keeps all 80 messages; the limit of 75 applies to the rows the chat offers the
    // table. Row i shows message 80 - i, so row 0 is message 80, row 74 is message 6, and messages
    // 1 to 5 get no row.
    ASSERT_TRUE(pumpUntil([&] { return chat->getChatEngine()->getMessages().size() == 80; }));
    EXPECT_EQ(chat->numberOfHistoryEntries(nullptr), 75u);
    kvapp::ChatHistoryEntry newest;
    chat->historyEntryAtIndex(nullptr, 0, newest);
    EXPECT_EQ(newest.text, "message 80");
    ASSERT_NE(newest.profile, nullptr) << "a player of the game names the row with his colour";
    onlinetest::closeSession(bob);
}

TEST_F(InGameChatTest, SixHundredMultiByteLettersAreSentAsTheirFirstFiveHundredTwelveBytes)
{
    startServer(world({worldGame(42, {kMe, kBob}, 1)}));
    GameScreen* screen = openGameScreen(42);
    kvapp::InGameChatSystem* chat = chatOf(screen);
    ASSERT_NE(chat, nullptr);
    std::string text;
    // Every three letters take 2 + 2 + 3 = 7 bytes, so 600 letters make 1400. Within 512 bytes fit
    // 73 such groups, 511 bytes, and the one byte left cannot hold the next two-byte letter.
    // Mixing the lengths keeps the limit from falling on a letter's edge.
    for (int i = 0; i < 600; ++i)
        text += i % 3 == 2 ? "\xe2\x82\xac" : "\xc3\xa9"; // é é € ...
    chat->openChat();
    chat->chatControllerDidSend(chat->getChat(), text);
    std::vector<cva::ChatHistoryEntry> heard;
    // The predicate copies the server's history into heard, and sent below refers into that copy,
    // so heard must stay unchanged while sent is in use.
    ASSERT_TRUE(pumpUntil([&] { return !(heard = server->chatHistory(42)).empty(); }));
    const std::string& sent = heard.front().text();
    EXPECT_LE(sent.size(), 512u);
    // The longest letter has three bytes, so a cut between letters gives up at most two of the
    // 512.
    EXPECT_GE(sent.size(), 510u);
    EXPECT_EQ(sent, text.substr(0, sent.size())) << "the first bytes, in order";
    // A letter cut in half would still pass the prefix check above; this one fails as soon as
    // repairUtf8 finds something to change.
    EXPECT_EQ(VRN::ChatEngine::repairUtf8(sent), sent) << "cut between letters";
}

// A dock whose chat anchors coincide gives the editor's push no direction:
// the drawer keeps its closed place, as a number, when the editor opens.
TEST_F(InGameChatTest, CoincidingChatAnchorsGiveTheDrawerNoPush)
{
    startServer(world({worldGame(42, {kMe, kBob}, 1)}));
    GameScreen* screen = openGameScreen(42);
    auto* chat = dynamic_cast<kvapp::ChatSystemController_2Or3Players*>(chatOf(screen));
    ASSERT_NE(chat, nullptr);
    auto* standard = dynamic_cast<kvapp::GameScreen_2Or3Players*>(screen);
    auto* dock = standard ? dynamic_cast<kvapp::LargePlayerDockController*>(standard->getLargePlayerDock()) : nullptr;
    ASSERT_NE(dock, nullptr);
    gx::GXNode* layer = dock->getChatSupportLayer();
    ASSERT_NE(layer, nullptr);
    const gx::GXPoint closed = dock->getChatSupportClosedPosition();
    const gx::GXPoint opened = dock->getChatSupportOpenedPosition();
    // If the anchors already coincided, moving one would change nothing and the test would prove
    // nothing.
    ASSERT_FALSE(closed.equals(opened, 0.01f)) << "the layout's anchors differ";
    // The opened anchor moved onto the closed one.
    gx::GXArray* anchors = layer->getChildren();
    ASSERT_NE(anchors, nullptr);
    // The anchor is found by its place, not by a name: any child within 0.01 of the opened
    // position is moved.
    for (unsigned i = 0; i < anchors->count(); ++i) {
        auto* anchor = static_cast<gx::GXNode*>(anchors->objectAtIndex(i));
        if (anchor->getPosition().equals(opened, 0.01f))
            anchor->setPosition(closed);
    }
    // Confirms that the dock reads the position from the moved node and not from a value kept
    // earlier.
    ASSERT_TRUE(dock->getChatSupportOpenedPosition().equals(closed, 0.01f));

    gx::GXNode* drawer = chat->getChatSupport()->getRootNode();
    ASSERT_NE(drawer, nullptr);
    // Taken before the editor opens, as the place the drawer must still have at the end.
    const gx::GXPoint atRest = drawer->getPosition();
    const gx::GXPoint pushed = chat->chatSupportPosition(nullptr, 2);
    // Scaling a zero-length direction to unit length would divide 0 by 0 and give NaN, which
    // isfinite rejects. Position 2 must then equal position 0, the closed place.
    EXPECT_TRUE(std::isfinite(pushed.x) && std::isfinite(pushed.y));
    EXPECT_TRUE(pushed.equals(chat->chatSupportPosition(nullptr, 0), 0.01f));
    ASSERT_TRUE(chat->openChat());
    EXPECT_EQ(chat->getState(), 2);
    // The drawer may still be moving right after openChat, so its place is compared once its
    // actions have ended.
    ASSERT_TRUE(pumpUntil([&] { return drawer->numberOfRunningActions() == 0; })) << "the drawer never stopped";
    EXPECT_TRUE(std::isfinite(drawer->getPositionX()) && std::isfinite(drawer->getPositionY()));
    EXPECT_NEAR(drawer->getPositionX(), atRest.x, 0.5f);
    EXPECT_NEAR(drawer->getPositionY(), atRest.y, 0.5f);
}

} // namespace
} // namespace onlinescreens
