// The statistics panel of the end-of-game screen over a game played to its
// end by random legal moves: the statistics button slides the panel in (a
// screenshot of its place changes), its columns follow the ranking and its
// rows show the combos of the finished game's save as protoc decodes them;
// the parts a column hides or lights follow the statistics.
#include "InGameTestSupport.h"

#include "FinishedGame.h"

#include "kvingame/endofgame/EndOfGameScreen.h"
#include "kvingame/endofgame/GameStatsPanelController.h"
#include "kvingame/pieces/RacePowerComboLayer.h"

#include "kvdm/EndOfGameOutcome.h"
#include "kvdm/Game.h"
#include "kvdm/GameOptions.h"
#include "kvdm/GameState.h"
#include "kvdm/GameStatistics.h"
#include "kvdm/Player.h"
#include "kvdm/SingleDeviceGameEngine.h"

#include "gx/GXLabelTTF.h"
#include "groundfloor/GXUITestMap.h"
#include "gxmanagers/AvatarManager.h"
#include "gxext/scroll/GXTableView.h"

#include "testsupport/Files.h"
#include "testsupport/Processes.h"
#include "testsupport/RandomPlayDriver.h"

#include <VRN/PlayerColor.h>
#include <VRN/RandomGenerator.h>

#include <regex>
#include <set>
#include <sstream>

namespace {

using namespace kvapp;

// Compares the end-of-game screen and its statistics panel with data that does not come from the
// screen: the finished game's save, decoded to text by protoc and parsed by savedStatistics. The
// fixture plays a game to its end, showFinalScores brings up the screen and skips to the scores,
// and the tests press the statistics button through its handler. Since the slide and the scene
// changes take frames, tests wait for a state before they read nodes or take screenshots. Other
// tests measure the drawn texts or feed the panel statistics of their own.
std::string statisticsLabelText(gx::GXNode* node)
{
    auto* label = dynamic_cast<gx::GXLabelProtocol*>(node);
    return label ? label->getString() : "";
}

// One combo row as the save holds it.
struct SavedCombo {
    // One entry for each score line in the save, in the order of the file.
    std::vector<int> scores;
    int firstTurn = 0, lastTurn = 0;
    // An empty list counts as 0, because min_element would return end(), which must not be read;
    // max() guards the same way.
    std::string min() const
    {
        return std::to_string(scores.empty() ? 0 : *std::min_element(scores.begin(), scores.end()));
    }
    std::string max() const
    {
        return std::to_string(scores.empty() ? 0 : *std::max_element(scores.begin(), scores.end()));
    }
    std::string sum() const
    {
        int total = 0;
        for (int s : scores)
            total += s;
        return std::to_string(total);
    }
    // Both ends count: a combo held from turn 3 to turn 5 lasted 3 turns.
    std::string turns() const { return std::to_string(lastTurn - firstTurn + 1); }
};

// The combos of each player's statistics in protoc's text of a saved game
// (the server-side state, game_state, holds them).
std::vector<std::vector<SavedCombo>> savedStatistics(const std::string& text)
{
    std::vector<std::vector<SavedCombo>> players;
    // The names of the messages open at the current line, outermost first. It is what tells the
    // combos under game_state from fields of the same name elsewhere in the save.
    std::vector<std::string> path;
    std::istringstream in(text);
    std::string line;
    // True only if the open messages are exactly these, at the same depth; a message nested
    // further inside does not match.
    auto inside = [&](std::initializer_list<const char*> names) {
        if (path.size() != names.size())
            return false;
        size_t i = 0;
        for (const char* name : names)
            if (path[i++] != name)
                return false;
        return true;
    };
    while (std::getline(in, line)) {
        const auto start = line.find_first_not_of(' ');
        if (start == std::string::npos)
            continue;
        line = line.substr(start);
        // protoc puts a closing brace on a line of its own, so one such line closes one message.
        if (line == "}") {
            path.pop_back();
            continue;
        }
        if (line.back() == '{') {
            // The name is pushed before the tests below, so that they see the message just opened:
            // "player_statistics {" becomes "player_statistics". A player without combos still
            // gets an entry, which keeps the list's index in step with the players.
            path.push_back(line.substr(0, line.find(' ')));
            if (inside({"game_state", "statistics", "player_statistics"}))
                players.emplace_back();
            if (inside({"game_state", "statistics", "player_statistics", "combo_statistics"}))
                players.back().emplace_back();
            continue;
        }
        // Fields outside a combo are skipped before the number is read, since stoi throws on a
        // value that does not start with a number.
        if (!inside({"game_state", "statistics", "player_statistics", "combo_statistics"}))
            continue;
        const std::string key = line.substr(0, line.find(':'));
        // "first_turn: 3" gives 3; stoi skips the space after the colon.
        const int value = std::stoi(line.substr(line.find(':') + 1));
        // Text format writes a repeated field as one line per value, so each line adds one score.
        // A turn field that is not written keeps its 0.
        if (key == "score_per_turn")
            players.back().back().scores.push_back(value);
        else if (key == "first_turn")
            players.back().back().firstTurn = value;
        else if (key == "last_turn")
            players.back().back().lastTurn = value;
    }
    return players;
}

// Keeps one finished game and the screen showing it. Tests may replace both; the temporary
// directory holds the save for protoc.
class StatisticsPanelsTest : public ingametest::SceneTest {
protected:
    void SetUp() override
    {
        ingametest::SceneTest::SetUp();
        if (HasFatalFailure())
            return;
        // The avatars' colours come from this shared instance, so it has to be filled before a
        // screen is built.
        auto colours = std::make_unique<VRN::PlayerColors>("test");
        for (const char* name : {"Green", "Red", "Yellow", "Blue", "Purple"})
            colours->addColor(std::make_unique<VRN::PlayerColor>(name));
        VRN::PlayerColors::setInstance(std::move(colours));
        game = ingametest::finishedGame(17, 3);
        ASSERT_TRUE(game && game->getGameState().endOfGameOutcome());
    }
    void TearDown() override
    {
        // The screen is released before the base class takes the scene support down.
        screen = nullptr;
        ingametest::SceneTest::TearDown();
    }
    // Shows the screen and skips the rain of coins.
    void showFinalScores()
    {
        screen = EndOfGameScreen::create(game, 0, -1, {}, nullptr);
        ASSERT_TRUE(screen);
        director->replaceScene(screen.get());
        // The scene change takes frames and the layout is not there at once; pressing skip needs
        // it, so the wait comes first.
        ASSERT_TRUE(pumpUntil([&] { return screen->getLayout() != nullptr; }));
        screen->_onSkipPressed();
        ASSERT_TRUE(pumpUntil([&] { return screen->areScoresShown(); }));
    }
    // protoc reads the save from standard input with the project's own message definitions, so the
    // expected numbers do not pass through the game's loading code. EXPECT is used because the
    // function returns a value.
    std::string decodedSave()
    {
        const std::string file = files.file("finished.pbbin");
        game->saveToFile(file);
        std::string decoded;
        EXPECT_EQ(0, testsupport::runCommand(std::string(KV_PROTOC) + " --decode=pb.Game -I " + KV_PROTO_DIR +
                                                 " gameObjects.proto < " + file,
                                             &decoded));
        return decoded;
    }

    testsupport::TempDir files;
    std::shared_ptr<kvdm::Game> game;
    gx::GXObjectPtr<EndOfGameScreen> screen;
};

TEST_F(StatisticsPanelsTest, TheButtonSlidesThePanelInWithTheRowsOfTheSavedGame)
{
    const auto saved = savedStatistics(decodedSave());
    ASSERT_EQ(2u, saved.size()) << "the save holds no statistics per player";
    showFinalScores();
    const std::string before = screenshot();
    screen->_onStatsPressed();
    // The panel pointer can be null right after the press, so it is tested before its root node;
    // no running action means the slide is over.
    ASSERT_TRUE(pumpUntil([&] {
        auto* panel = screen->getStatsPanel();
        return panel && panel->getRootNode()->numberOfRunningActions() == 0;
    })) << "the panel never came to rest";
    const std::string after = screenshot();
    // The middle of the window, where the panel rests, no longer looks the same.
    std::string differing;
    // compare writes its count of differing pixels to the error stream, hence the redirection. Its
    // exit code also reports a difference, so the result of the command is not checked. The cut of
    // 400 by 300 at (312, 234) is the middle of a 1024 by 768 window.
    testsupport::runCommand(
        "compare -metric AE " + before + "[400x300+312+234] " + after + "[400x300+312+234] null: 2>&1", &differing);
    // At least 30% of the area must have changed: more than 36000 of its 120000 pixels.
    EXPECT_GT(std::atof(differing.c_str()), 400 * 300 * 0.3) << differing;

    const auto& results = game->getGameState().endOfGameOutcome()->results();
    const auto& columns = screen->getStatsPanel()->getColumns();
    ASSERT_EQ(results.size(), columns.size());
    for (size_t c = 0; c < columns.size(); ++c) {
        // Columns follow the ranking while the saved lists follow the seats, so the seat of the
        // ranked player leads from one to the other.
        const int seat = results[c]->player->seat();
        SCOPED_TRACE("column " + std::to_string(c) + ", seat " + std::to_string(seat));
        ASSERT_LT(size_t(seat), saved.size());
        EXPECT_EQ(std::to_string(results[c]->score), statisticsLabelText(columns[c]->getNode("score")));
        gx::extension::GXTableView* table = columns[c]->getTableView();
        ASSERT_NE(nullptr, table);
        ASSERT_EQ(saved[size_t(seat)].size(), columns[c]->numberOfCellsInTableView(table));
        for (size_t row = 0; row < saved[size_t(seat)].size(); ++row) {
            auto* cell = dynamic_cast<ComboStatsCell*>(table->cellAtIndex(unsigned(row)));
            ASSERT_NE(nullptr, cell) << "row " << row;
            const SavedCombo& combo = saved[size_t(seat)][row];
            EXPECT_EQ(combo.min(), cell->getText("min")) << "row " << row;
            EXPECT_EQ(combo.max(), cell->getText("max")) << "row " << row;
            EXPECT_EQ(combo.sum(), cell->getText("score")) << "row " << row;
            EXPECT_EQ(combo.turns(), cell->getText("turns")) << "row " << row;
            // The light is off in the first row only.
            EXPECT_EQ(row != 0, cell->getLightEffect()->isVisible()) << "row " << row;
            EXPECT_NE(nullptr, cell->getComboLayer()) << "row " << row;
        }
    }
    // The second press slides it out again.
    screen->_onStatsPressed();
    // A null panel is the sign that it has slid out and been removed.
    ASSERT_TRUE(pumpUntil([&] { return screen->getStatsPanel() == nullptr; }));
}

// At 720p no text of the end-of-game screen, its statistics panel of five
// players' columns included, is drawn under 12 px (the UI map gives each
// label's drawn size).
TEST_F(StatisticsPanelsTest, NoTextOfTheFinalScoresOrTheirStatisticsIsUnderTwelvePixelsAt720p)
{
    xdotool("windowsize %1 1280 720");
    // The resize goes through the X server and reaches the director some frames later.
    ASSERT_TRUE(pumpUntil([&] {
        const gx::GXSize size = director->getWinSize();
        return int(size.width) == 1280 && int(size.height) == 720;
    }));
    for (int players : {3, 5}) {
        SCOPED_TRACE(std::to_string(players) + " players");
        game = ingametest::finishedGame(17, players);
        ASSERT_TRUE(game && game->getGameState().endOfGameOutcome());
        showFinalScores();
        screen->_onStatsPressed();
        ASSERT_TRUE(pumpUntil([&] {
            auto* panel = screen->getStatsPanel();
            return panel && panel->getRootNode()->numberOfRunningActions() == 0;
        }));
        pump(5);
        const std::string map = gx::GXUITestMap::describeRunningScene();
        // Group 1 is the text, where a backslash takes the next character with it so that an
        // escaped quote does not end the match; group 2 is the drawn size.
        const std::regex label("\\{\"text\":\"((?:[^\"\\\\]|\\\\.)*)\",\"px\":([-0-9.e]+)");
        int count = 0;
        for (auto it = std::sregex_iterator(map.begin(), map.end(), label); it != std::sregex_iterator(); ++it) {
            ++count;
            // The 0.05 allows for rounding: 11.95 passes and 11.9 does not.
            EXPECT_GE(std::stod((*it)[2]) + 0.05, 12.0) << "\"" << (*it)[1] << "\" is drawn at " << (*it)[2] << " px";
        }
        // Without a count, a map with no matching label would pass the loop unnoticed.
        EXPECT_GT(count, 10) << "no text on the screen";
        // The panel is closed before the next game replaces the screen.
        screen->_onStatsPressed();
        ASSERT_TRUE(pumpUntil([&] { return screen->getStatsPanel() == nullptr; }));
    }
}

// Every text of the final scores, and of their statistics panel, is drawn
// at 12 px at least and reads at 4.5:1 against what lies under it (measured
// in a screenshot), in the common and the smallest window, for three and for
// five players (every player colour).
TEST_F(StatisticsPanelsTest, EveryTextOfTheFinalScoresAndTheirStatisticsReadsInEachWindow)
{
    struct Case {
        int width, height, players;
    };
    const Case cases[] = {{1280, 720, 3}, {1280, 720, 5}, {1024, 768, 5}};
    // A text with its drawn size and its box, as read from the UI map.
    struct Label {
        std::string text;
        double px, x, y, w, h;
    };
    const auto labels = [] {
        const std::string map = gx::GXUITestMap::describeRunningScene();
        // The fields must come in this order and the brace must follow the height; a label written
        // otherwise would not be found, which the counts further down would show.
        const std::regex label("\\{\"text\":\"((?:[^\"\\\\]|\\\\.)*)\",\"px\":([-0-9.e]+),\"x\":([-0-9.e]+),"
                               "\"y\":([-0-9.e]+),\"w\":([-0-9.e]+),\"h\":([-0-9.e]+)\\}");
        std::vector<Label> found;
        for (auto it = std::sregex_iterator(map.begin(), map.end(), label); it != std::sregex_iterator(); ++it)
            found.push_back({(*it)[1], std::stod((*it)[2]), std::stod((*it)[3]), std::stod((*it)[4]),
                             std::stod((*it)[5]), std::stod((*it)[6])});
        return found;
    };
    // The labels not seen before, each checked in the screenshot's middle of its box.
    std::set<std::string> seen;
    // Returns how many labels were new. The screenshot must show the scene as it now stands,
    // because the labels' places are read from the live scene and looked up in the picture.
    const auto check = [&](const std::string& shot) {
        int checked = 0;
        for (const Label& l : labels()) {
            // The same text at another place is another label: "12@100,40" and "12@300,40" are
            // both checked. Labels met earlier are skipped, which matters once the panel covers
            // scores that the map may still list.
            const std::string key = l.text + "@" + std::to_string(int(l.x)) + "," + std::to_string(int(l.y));
            if (!seen.insert(key).second)
                continue;
            ++checked;
            EXPECT_GE(l.px + 0.05, 12.0) << "\"" << l.text << "\" is drawn at " << l.px << " px";
            // Leaves out a fifth of the box on each side: a label at x = 50 with width 100 is
            // measured from 70 to 130, clear of its edges.
            const double contrast =
                textContrast(shot, int(l.x + l.w * 0.2), int(l.y + l.h * 0.2), int(l.w * 0.6), int(l.h * 0.6));
            EXPECT_GE(contrast, 4.5) << "\"" << l.text << "\" reads at " << contrast << ":1 at (" << l.x << ", " << l.y
                                     << ")";
        }
        return checked;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + ", " + std::to_string(c.players) +
                     " players");
        xdotool("windowsize %1 " + std::to_string(c.width) + " " + std::to_string(c.height));
        // The window must have its new size before the screen is built and measured.
        ASSERT_TRUE(pumpUntil([&] {
            const gx::GXSize size = view->getFrameSize();
            return int(size.width) == c.width && int(size.height) == c.height;
        }));
        game = ingametest::finishedGame(17, c.players);
        ASSERT_TRUE(game && game->getGameState().endOfGameOutcome());
        showFinalScores();
        ASSERT_TRUE(pumpUntilSettled());
        // Places from the window before mean nothing here, and an equal key would make a label go
        // unchecked.
        seen.clear();
        EXPECT_GT(check(screenshot()), 8) << "no text on the screen";
        screen->_onStatsPressed();
        ASSERT_TRUE(pumpUntil([&] {
            auto* panel = screen->getStatsPanel();
            return panel && panel->getRootNode()->numberOfRunningActions() == 0;
        }));
        // The slide has ended, but the picture must be still as well, since places and pixels are
        // compared. The check that follows counts only new labels and asks for four per player, 20
        // for five players.
        ASSERT_TRUE(pumpUntilSettled());
        // The panel's texts: those the scores under it did not show.
        EXPECT_GE(check(screenshot()), 4 * c.players) << "no text in the panel";
        screen->_onStatsPressed();
        ASSERT_TRUE(pumpUntil([&] { return screen->getStatsPanel() == nullptr; }));
    }
}

TEST_F(StatisticsPanelsTest, DefenderAndWinnerMarksFollowTheStatistics)
{
    // The first number counts attacks entered with seat 0 as both players, the second those
    // entered with seat 0 and then seat 1.
    struct Case {
        std::vector<int> attacksBySeat0;
        bool defenderShown;
    };
    // With no attacks the mark is hidden. The last case, two of each, shows that equal counts do
    // not hide it.
    const Case cases[] = {{{0, 0}, false}, {{0, 3}, true}, {{2, 2}, true}};
    auto avatars = EndOfGameScreen::AvatarList{
        gx::extension::AvatarProfile::create(0, VRN::PlayerColors::getInstance()->getColorAt(0), true, ""),
        gx::extension::AvatarProfile::create(0, VRN::PlayerColors::getInstance()->getColorAt(1), false, "")};
    for (const Case& c : cases) {
        // Fresh statistics for every case, so counts do not carry over from the one before.
        auto statistics = kvdm::GameStatistics::create(2, nullptr);
        const auto& players = game->getGameState().players();
        for (int i = 0; i < c.attacksBySeat0[1]; ++i)
            statistics->attackCounted(*players[0], *players[1]);
        for (int i = 0; i < c.attacksBySeat0[0]; ++i)
            statistics->attackCounted(*players[0], *players[0]);
        auto panel = GameStatsPanelController::create(game, statistics, avatars, nullptr);
        ASSERT_TRUE(panel);
        const auto& results = game->getGameState().endOfGameOutcome()->results();
        for (size_t col = 0; col < results.size(); ++col) {
            PlayerStatsPanelController* column = panel->getColumns()[col].get();
            const bool seat0 = results[col]->player->seat() == 0;
            // The mark is expected on the column of seat 0 alone, wherever the ranking has put
            // that column.
            EXPECT_EQ(seat0 && c.defenderShown, column->getNode("defenderContainer")->isVisible());
            // The two marks differ in kind: the defender's node is there and is hidden or shown,
            // while the winner's node is missing from a column not ranked first.
            EXPECT_EQ(results[col]->ranking == 1, column->getNode("winnerSupport") != nullptr);
            // These statistics hold attacks but no combos, so the tables are empty.
            EXPECT_EQ(0u, column->numberOfCellsInTableView(column->getTableView()));
        }
    }
    EXPECT_FALSE(GameStatsPanelController::create(game, nullptr, avatars, nullptr)) << "no statistics, no panel";
}

TEST_F(StatisticsPanelsTest, StatisticsArrivingAfterTheScreenHasGoneAreIgnored)
{
    showFinalScores();
    director->replaceScene(gx::GXScene::create());
    // The director switches scenes on a later frame. The fixture's own reference keeps the old
    // screen alive, so its handler can still be called once it has stopped running.
    ASSERT_TRUE(pumpUntil([&] { return director->getRunningScene() != screen.get() && !screen->isRunning(); }));
    // A press whose statistics come back once the screen has gone.
    screen->_onStatsPressed();
    // Gives statistics that come back late the frames in which they could still open a panel.
    pump(10);
    EXPECT_EQ(nullptr, screen->getStatsPanel());
}

} // namespace
