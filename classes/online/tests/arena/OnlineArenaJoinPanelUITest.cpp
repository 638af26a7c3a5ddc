// The arena's join panel under a private X server, fed with lobby game
// lists as the server sends them: the empty list, a selection kept or
// dropped by the next list, the seated players side by side, the cells'
// marks and tooltips, games without configuration and bad names, the
// password prompt of a private game, a join that cannot sign in, and no
// join offered of a game that seats the local player.
#include "../../../app/tests/ProgramWindowTest.h"

#include "kvonline/arena/OnlineArenaJoinPanel.h"

#include "kvapp/ProgramNodeLoaders.h"

#include "groundfloor/GXSmartLayer.h"
#include "groundfloor/MessageBoxController.h"
#include "gx/GXOperationPool.h"
#include "gx/GXScene.h"
#include "gx/GXStringPool.h"
#include "gx/GXThread.h"
#include "gxext/controls/GXControlButton.h"

#include "analytics/Tracker.h"
#include "gx/GXSprite.h"
#include "gx/GXSpriteFrame.h"
#include "kvdm/DataModelLib.h"
#include "kvdm/GameOptions.h"

#include <async.pb.h>

#include "testsupport/Processes.h"

#include <utf8.h>

#include <cstdlib>

using namespace gftest;
using gx::extension::MessageBoxController;
namespace cva = com::vornhale::async;

namespace {

// Builds lobby games as protobuf messages, hands them to the join panel through setOpenGames, and
// reads back what the panel shows. Arena plays the panel's delegate: it tells the panel who the
// local player is and notes which games the panel wants prepared. The fixture puts a fresh panel
// into the scene for each test and connects it to its arena; the tests then choose games by touch
// or by id and check the button, the cells or the notes. The delegate is passed by address, so the
// arena has to outlive the panel's use of it.
class Arena : public kvapp::OnlineArenaPanelDelegate {
public:
    std::shared_ptr<VRN::GUIPlayer> getLocalPlayer() override { return local; }
    // A call without details is noted as -1, so it still shows up when a test compares the list.
    void prepareGame(Details details) override { prepared.push_back(details ? details->gameId : -1); }
    std::vector<std::int64_t> prepared;
    // Null until a test sets it, which stands for a local player not known yet.
    std::shared_ptr<VRN::GUIPlayer> local;
};

// With configured false the message has no configuration at all, and name, isPrivate and packs are
// ignored; the players are still added.
std::shared_ptr<const async::GameDetails> game(std::int64_t id, const std::string& name, bool isPrivate = false,
                                               int players = 0, bool configured = true,
                                               const std::vector<std::string>& packs = {})
{
    cva::GameDetails message;
    message.set_game_id(id);
    if (configured) {
        cva::GameConfiguration* config = message.mutable_configuration();
        config->set_name(name);
        config->set_private_(isPrivate);
        // Three seats, so the games made here with up to two players still have one free. The
        // serialized options below carry the same number.
        config->set_max_players(3);
        config->set_min_players(3);
        config->set_game_mode(cva::GameConfiguration::ASYNCHRONOUS);
        config->set_timeout(1800);
        config->set_rated(true);
        auto options = kvdm::GameOptions::create(kvdm::gameFamilyId());
        options->nbrPlayers = 3;
        options->automaticDefeatedRedeploy = true;
        // Packs are added in the caller's order, which the expansions test later expects from the
        // icons and from the tracker.
        for (const std::string& pack : packs)
            options->addOptionalComponentPack(VRN::DynObjectClass::findByName(kvdm::optionalPackClassName(pack)));
        const std::vector<uint8_t> bytes = options->serialize();
        // Built from an iterator range, so zero bytes in the serialized options do not cut the
        // string short.
        config->set_data(std::string(bytes.begin(), bytes.end()));
    }
    for (int i = 0; i < players; ++i) {
        auto* player = message.add_players();
        player->set_name("player " + std::to_string(i + 1));
        player->set_id(i + 1);
        // The account number differs from the id above: two players get ids 1 and 2 but accounts
        // 100 and 101.
        player->set_w_w_w_id(100 + i);
        player->set_karma(60);
        player->set_nb_games(12);
    }
    return std::make_shared<const async::GameDetails>(message);
}

} // namespace

class OnlineArenaJoinPanelUITest : public apptest::ProgramWindowTest {
protected:
    void SetUp() override
    {
        ProgramWindowTest::SetUp();
        // A fatal failure in the base SetUp returns from that function alone, so it is checked
        // here before the scene is used.
        if (HasFatalFailure())
            return;
        panel = kvapp::OnlineArenaJoinPanel::create();
        ASSERT_TRUE(panel && panel->getRootNode());
        panel->getRootNode()->setPosition(gx::GXPoint(232, 84));
        scene->addChild(panel->getRootNode());
        panel->setDelegate(&arena);
        pump(2);
    }
    void TearDown() override
    {
        // Boxes left open by a test are cancelled first, while the panel that may have opened them
        // still exists.
        for (auto* shown : MessageBoxController::shownMessageBoxes())
            shown->_hide(MessageBoxController::CANCEL);
        // TearDown also runs when SetUp failed, so the panel can be null here.
        if (panel)
            panel->detach();
        // The reference is dropped before the pump, so that what is still pending runs before the
        // base class takes the window down.
        panel = nullptr;
        pump(3);
        ProgramWindowTest::TearDown();
    }
    // The index is the row in the table, counted from 0, not the game's id. Gives null when there
    // is no table, no cell at that row, or a cell of another type.
    kvapp::OnlineOpenGameCell* cell(unsigned index)
    {
        auto* table = panel->getTableView();
        return table ? dynamic_cast<kvapp::OnlineOpenGameCell*>(table->cellAtIndex(index)) : nullptr;
    }
    // Also false when the panel has no join button. Visibility is not looked at.
    bool joinEnabled() const { return panel->getJoinButton() && panel->getJoinButton()->isEnabled(); }

    Arena arena;
    gx::GXObjectPtr<kvapp::OnlineArenaJoinPanel> panel;
};

TEST_F(OnlineArenaJoinPanelUITest, AnEmptyListSaysSoAndHidesTheJoin)
{
    panel->setOpenGames({});
    EXPECT_TRUE(panel->getNoGamesMessage()->isVisible());
    EXPECT_FALSE(panel->getTableView()->isVisible());
    EXPECT_FALSE(panel->getJoinButton()->isVisible());
}

TEST_F(OnlineArenaJoinPanelUITest, TheNextListKeepsOrDropsTheSelection)
{
    // The games seat one, two and no players, so a count of 2 further down can come from game 2
    // alone.
    panel->setOpenGames({game(1, "one", false, 1), game(2, "two", false, 2), game(3, "three")});
    EXPECT_FALSE(joinEnabled()) << "nothing chosen";
    ASSERT_NE(cell(1), nullptr);
    // A tap is imitated in two steps: the table marks the row, then the panel is told of the touch
    // as the table's delegate.
    panel->getTableView()->selectCellAtIndex(1, false);
    panel->tableCellTouched(panel->getTableView(), cell(1));
    EXPECT_EQ(2, panel->getSelectedGameId());
    EXPECT_TRUE(joinEnabled());
    ASSERT_EQ(2u, panel->joinedPlayerCount());
    // Two cards 120 points wide, 8 points apart.
    EXPECT_EQ(gx::GXSize(248, 84), panel->getPlayersContainer()->getContentSize());
    screenshot("arena-join-panel");

    // Game 2 stays in the second row while its neighbours change, so both the chosen id and the
    // row index must hold.
    panel->setOpenGames({game(1, "one"), game(2, "two", false, 2), game(4, "four")});
    EXPECT_EQ(2, panel->getSelectedGameId()) << "still listed: still chosen";
    EXPECT_EQ(1, panel->getTableView()->getSelectedIndex());
    panel->setOpenGames({game(1, "one"), game(3, "three")});
    // Id 0 means that no game is chosen; the player cards go with the selection and their
    // container shrinks to nothing.
    EXPECT_EQ(0, panel->getSelectedGameId());
    EXPECT_FALSE(joinEnabled());
    EXPECT_EQ(0u, panel->joinedPlayerCount());
    EXPECT_EQ(gx::GXSize(0, 0), panel->getPlayersContainer()->getContentSize());
}

// The server refuses a player a seat he holds already: his own game is listed, but not offered to join.
TEST_F(OnlineArenaJoinPanelUITest, AGameThatSeatsTheLocalPlayerIsNotOfferedToJoin)
{
    struct Case {
        std::int32_t local; // 0: not known yet
        int seated;         // players of the chosen game, accounts 100 on
        bool joinable;
    };
    // Seats are filled from account 100 up. With two seated, account 101 is among them and cannot
    // join; with one seated, only 100 is, so 101 may. An unknown local player blocks nothing. The
    // players' ids, 1 and 2, match no local value here, so the refusal has to come from the
    // account number.
    const Case cases[] = {{101, 2, false}, {100, 1, false}, {101, 1, true}, {0, 2, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.local) + " in a game of " + std::to_string(c.seated));
        // Set before the list and the touch, so the panel finds this case's player whenever it
        // asks.
        arena.local = c.local ? VRN::GUIPlayer::fromIdAndName(c.local, "me") : nullptr;
        panel->setOpenGames({game(7, "chosen", false, c.seated), game(8, "other")});
        ASSERT_NE(cell(0), nullptr);
        panel->getTableView()->selectCellAtIndex(0, false);
        panel->tableCellTouched(panel->getTableView(), cell(0));
        ASSERT_EQ(7, panel->getSelectedGameId());
        EXPECT_EQ(c.joinable, joinEnabled());
        // Every case lists game 7 again, and a game still listed stays chosen. The empty list
        // clears the selection, so each case starts without one.
        panel->setOpenGames({});
    }
}

TEST_F(OnlineArenaJoinPanelUITest, CellsShowTheGamesMarksAndOnlyConfiguredGamesWithValidNames)
{
    // Four games go in and three come out: game 3 is dropped, so the badly named game 4 is found
    // in row 2. The bytes ff and fe never occur in valid UTF-8.
    panel->setOpenGames({game(1, "public"), game(2, "private", true), game(3, "bare", false, 0, false),
                         game(4, std::string("bad \xff\xfe name"))});
    ASSERT_EQ(3u, panel->getOpenGames().size()) << "a game without configuration is not listed";
    kvapp::OnlineOpenGameCell* open = cell(0);
    kvapp::OnlineOpenGameCell* locked = cell(1);
    kvapp::OnlineOpenGameCell* bad = cell(2);
    ASSERT_TRUE(open && locked && bad);
    EXPECT_EQ("public", open->getNameText());
    EXPECT_TRUE(open->showsFrame("privateIndicator", "online_arena-icon-cadenas-off.png"));
    EXPECT_EQ(nullptr, dynamic_cast<gx::GXSmartLayer*>(open->member("privateIndicatorZone"))->getTooltip())
        << "a public game has no tooltip over its padlock";
    EXPECT_TRUE(locked->showsFrame("privateIndicator", "online_arena-icon-cadenas-on.png"));
    EXPECT_NE(nullptr, dynamic_cast<gx::GXSmartLayer*>(locked->member("privateIndicatorZone"))->getTooltip());
    // This mark and those below follow from what game() sets for every configured game:
    // asynchronous mode, rated, three players and automatic redeploy.
    EXPECT_TRUE(open->showsFrame("gameModeIndicator", "online_arena-icon-small-turn.png"));
    EXPECT_TRUE(open->showsFrame("rankedIndicator", "advSettings-podium-on.png"));
    EXPECT_TRUE(open->showsFrame("nbPlayers", "3PlayersButton_On.png"));
    EXPECT_TRUE(open->member("autoRedeployIndicatorZone")->isVisible());
    const std::string shown = bad->getNameText();
    EXPECT_TRUE(utf8::is_valid(shown.begin(), shown.end())) << "names are shown as valid UTF-8";
    // The readable part of the name must survive the repair; an empty string would be valid UTF-8
    // too.
    EXPECT_NE(std::string::npos, shown.find("name"));
}

TEST_F(OnlineArenaJoinPanelUITest, APrivateGameAsksItsPasswordAndAFailedSignInGivesTheButtonBack)
{
    panel->setOpenGames({game(5, "locked", true), game(6, "open")});
    panel->selectGame(5);
    panel->_onJoinClicked();
    ASSERT_EQ(1u, MessageBoxController::shownMessageBoxes().size()) << "the password prompt";
    EXPECT_TRUE(arena.prepared.empty()) << "nothing is prepared before the password";
    EXPECT_FALSE(panel->isJoining());
    // Cancelling the prompt ends the attempt on game 5, which is why the list of prepared games
    // later holds 6 alone.
    MessageBoxController::shownMessageBoxes()[0]->_hide(MessageBoxController::CANCEL);
    pump(3);

    // No account service to sign in with: the join is told to fail and the button comes back.
    panel->selectGame(6);
    panel->_onJoinClicked();
    // Checked before any pump: the delegate is asked to prepare the game during the click itself,
    // ahead of the outcome of the sign-in.
    EXPECT_EQ((std::vector<std::int64_t>{6}), arena.prepared);
    ASSERT_TRUE(pumpUntil([&] { return !panel->isJoining(); }));
    EXPECT_TRUE(joinEnabled());
    EXPECT_FALSE(panel->getSpinner()->isVisible());
    EXPECT_FALSE(MessageBoxController::shownMessageBoxes().empty()) << "the failure is told";
}

// A game's expansions show as small icons side by side inside their strip,
// in the options' order, and become the match's activated expansions.
TEST_F(OnlineArenaJoinPanelUITest, ACellShowsItsGamesExpansionsAndRecordsThem)
{
    auto& match = Tracking::Tracker::getInstance().events;
    // The tracker is a singleton shared by the whole process, so packs recorded earlier are wiped.
    // The assignment writes into the same object, and match keeps referring to it.
    match = Tracking::EventRecord();
    const std::vector<std::string> all = kvdm::optionalPackNames();
    ASSERT_GE(all.size(), 5u);
    panel->setOpenGames({game(1, "plain"), game(2, "two packs", false, 0, true, {"Tamsvel", "Ashgrove"}),
                         game(3, "every pack", false, 0, true, all)});
    pump(2);
    kvapp::OnlineOpenGameCell* plain = cell(0);
    kvapp::OnlineOpenGameCell* two = cell(1);
    kvapp::OnlineOpenGameCell* every = cell(2);
    ASSERT_TRUE(plain && two && every);
    EXPECT_TRUE(plain->getExpansions()->getSprites().empty());
    const auto& icons = two->getExpansions()->getSprites();
    ASSERT_EQ(2u, icons.size());
    EXPECT_TRUE(icons[0]->isFrameDisplayed(gx::GXSpriteFrame::spriteFrameWithName("exp-Tamsvel-on.jpg")));
    EXPECT_TRUE(icons[1]->isFrameDisplayed(gx::GXSpriteFrame::spriteFrameWithName("exp-Ashgrove-on.jpg")));
    // The first icon's right edge must lie strictly left of the second's left edge, so icons that
    // overlap or merely touch fail.
    EXPECT_LT(icons[0]->boundingBox().getMaxX(), icons[1]->boundingBox().getMinX()) << "side by side, in order";
    for (kvapp::OnlineOpenGameCell* shown : {two, every}) {
        const auto& sprites = shown->getExpansions()->getSprites();
        ASSERT_FALSE(sprites.empty());
        // The icons' boxes are measured against their parent, from 0 to its width, with half a
        // point allowed for rounding.
        const gx::GXSize strip = sprites.front()->getParent()->getContentSize();
        for (const auto& sprite : sprites) {
            const gx::GXRect box = sprite->boundingBox();
            EXPECT_GE(box.getMinX(), -0.5f);
            EXPECT_LE(box.getMaxX(), strip.width + 0.5f) << "inside the strip";
            EXPECT_LE(box.getMaxY(), strip.height + 0.5f);
            // Keeps a full strip from passing by shrinking its icons to almost nothing.
            EXPECT_GT(box.size.width, 12.0f) << "big enough to tell apart";
        }
    }
    EXPECT_EQ(all.size(), every->getExpansions()->getSprites().size());
    // Setting the same game again makes this cell the last one to record, whatever order the table
    // filled its cells in.
    every->setGame(every->getGame());
    EXPECT_EQ(all, match.get<Tracking::Match::activated_dlc_field>()) << "a cell shown records its packs";
    // The two names must replace the full list recorded just before, not be added to it.
    two->setGame(two->getGame());
    EXPECT_EQ((std::vector<std::string>{"Tamsvel", "Ashgrove"}), match.get<Tracking::Match::activated_dlc_field>());
    screenshot("arena-join-expansions");
}
