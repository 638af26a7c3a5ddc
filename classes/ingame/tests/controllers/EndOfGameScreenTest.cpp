// The end-of-game screen over a finished game played to its end by random
// legal moves: a resumed finished game opens it and never asks for a high
// score, a local winner is asked only when the leaderboard would take the
// score, and "Yes" stores the name and score the box shows and brings the
// way to the leaderboards.
#include "GroundfloorTestSupport.h"
#include "LayoutBindingsCheck.h"

#include "FinishedGame.h"

#include "kvingame/endofgame/EndOfGameScreen.h"
#include "kvingame/endofgame/EndOfGameScreenLayout.h"
#include "kvingame/core/GameScreen.h"
#include "kvingame/screens/GameScreenFlow.h"
#include "kvingame/endofgame/HighscoreMessageBoxController.h"
#include "kvingame/controllers/SavedGamesManager.h"
#include "kvingame/controllers/SingleDeviceInGameController.h"

#include "kvapp/ProgramNodeLoaders.h"
#include "kvdm/EndOfGameOutcome.h"
#include "kvdm/GameEngineFactory.h"
#include "kvdm/GameOptions.h"
#include "kvdm/GameState.h"
#include "kvdm/Player.h"
#include "testsupport/NewGame.h"
#include "testsupport/Files.h"
#include "testsupport/Processes.h"
#include "testsupport/RandomPlayDriver.h"
#include "webservices/Leaderboard.h"

#include "kvapp/KV2Application.h"
#include "onlineui/games/OnlineGamesManager.h"

#include "FakeLocalService.h"

#include "gx/GXStringPool.h"
#include "groundfloor/GXUITestMap.h"
#include "gxext/controls/GXControlButton.h"
#include "gxmanagers/AvatarManager.h"

#include <VRN/PlayerColor.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace {

using namespace kvapp;

// Each test gets its own finished two-player game from the same seed, so winner and scores repeat
// from run to run. The usual order is to create a screen, pass it to showToTheEnd, then look at
// the high-score box or answer it; the helpers work on the screen kept in the fixture.
class EndOfGameScreenTest : public gftest::WindowFrameworkTest {
protected:
    void SetUp() override
    {
        WindowFrameworkTest::SetUp();
        // A fatal failure in the base class only returns from its own SetUp, so this one has to
        // stop by itself.
        if (HasFatalFailure())
            return;
        // The colours are installed as the shared set before a game or screen is made; the
        // players' avatars need at least two different ones.
        auto colours = std::make_unique<VRN::PlayerColors>("test");
        for (const char* name : {"Green", "Red", "Yellow", "Blue", "Purple"})
            colours->addColor(std::make_unique<VRN::PlayerColor>(name));
        VRN::PlayerColors::setInstance(std::move(colours));
        game = ingametest::finishedGame(11, 2);
        // winner() and tied() use the outcome without checking it, so a game without one must stop
        // the test here.
        ASSERT_TRUE(game && game->getGameState().endOfGameOutcome());
        view->show();
    }
    void TearDown() override
    {
        // Boxes still open from a test are hidden and given a few frames while the screen is still
        // held.
        for (auto* box : gx::extension::MessageBoxController::shownMessageBoxes())
            box->_hide(1);
        pump(5);
        // Members are destroyed only after TearDown, so the screen is released by hand while the
        // base class's window framework is still up.
        screen = nullptr;
        gx::GXStringPool::flushSharedInstance();
        WindowFrameworkTest::TearDown();
    }
    // Shows the screen, skips the rain and waits for the final scores.
    void showToTheEnd(gx::GXObjectPtr<EndOfGameScreen> shown)
    {
        // The fixture takes its own reference: the helpers read this member, and it keeps the
        // screen alive after the director has moved on to another scene.
        screen = shown;
        ASSERT_TRUE(screen);
        // Tests that loop come here several times; only the first scene can be started with
        // runWithScene, later ones replace the running one.
        if (director->getRunningScene())
            director->replaceScene(screen.get());
        else
            director->runWithScene(screen.get());
        // The layout is not there right after creation, so frames run until it is, and only then
        // is the skip pressed.
        ASSERT_TRUE(pumpUntil([&] { return screen->getLayout() != nullptr; }));
        screen->_onSkipPressed();
        ASSERT_TRUE(pumpUntil([&] { return screen->areScoresShown(); }));
        // The extra frames give a high-score box time to appear, so a test that finds none can
        // take it that nobody was asked.
        pump(10);
    }
    const kvdm::PlayerOutcome& winner() const { return *game->getGameState().endOfGameOutcome()->results()[0]; }
    bool tied() const
    {
        // A lone result counts as tied, which also guards the look at results[1]. Rankings 1 and 1
        // are a tie, 1 and 2 are not.
        const auto& results = game->getGameState().endOfGameOutcome()->results();
        return results.size() < 2 || results[1]->ranking == results[0]->ranking;
    }
    // Searches the shown boxes by type and gives null when there is none, so it also serves as a
    // condition to wait on.
    static HighscoreMessageBoxController* highscoreBox()
    {
        for (auto* box : gx::extension::MessageBoxController::shownMessageBoxes())
            if (auto* highscore = dynamic_cast<HighscoreMessageBoxController*>(box))
                return highscore;
        return nullptr;
    }

    bool leaderboardButtonShown() const
    {
        // A missing button and a hidden one both count as not shown.
        gx::GXNode* button = gftest::firstNamed(screen.get(), "leaderboardButton");
        return button && button->isVisible();
    }
    // Answers the high-score box that the final scores brought.
    void answerHighscore(bool yes)
    {
        // The right button is "Yes" and the left one "No". The assertions here only leave this
        // helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE to stop as well.
        HighscoreMessageBoxController* box = highscoreBox();
        ASSERT_NE(nullptr, box);
        if (yes)
            box->_onRightClicked();
        else
            box->_onLeftClicked();
        // Waits for the box to leave the list of shown boxes, then runs a few more frames for what
        // the answer brings, such as the leaderboards' button.
        ASSERT_TRUE(pumpUntil([&] { return highscoreBox() == nullptr; }));
        pump(5);
    }

    // The shown button of that title below the node.
    static gx::GXNode* titled(gx::GXNode* node, const std::string& title)
    {
        // A hidden node ends the search for its whole branch, so a visible button under a hidden
        // parent is not found.
        if (!node || !node->isVisible())
            return nullptr;
        // A button may have no title, hence the null check. Comparing with a std::string compares
        // the characters, not the pointers.
        if (auto* button = dynamic_cast<gx::extension::GXControlButton*>(node))
            if (button->getCurrentTitle() && button->getCurrentTitle()->getCString() == title)
                return button;
        if (gx::GXArray* children = node->getChildren())
            for (gx::GXObject* child : *children)
                if (gx::GXNode* found = titled(static_cast<gx::GXNode*>(child), title))
                    return found;
        return nullptr;
    }

    std::shared_ptr<kvdm::Game> game;
    gx::GXObjectPtr<EndOfGameScreen> screen;
};

TEST_F(EndOfGameScreenTest, AResumedFinishedGameOpensTheScreenAndNeverAsksForAHighScore)
{
    auto made = GameScreenFlow::createForGame(game, std::make_shared<GameModeData>(2));
    auto* end = dynamic_cast<EndOfGameScreen*>(made.get());
    // The factory returns a general scene, so the cast is what proves which screen it chose.
    ASSERT_NE(nullptr, end) << "a finished game got another screen";
    showToTheEnd(end);
    EXPECT_EQ(nullptr, highscoreBox());
    // Its own profiles: one per player, coloured from the set's default on.
    const auto& players = game->getGameState().players();
    ASSERT_EQ(2u, players.size());
    ASSERT_TRUE(end->getAvatar(players[0]->seat()));
    ASSERT_TRUE(end->getAvatar(players[1]->seat()));
    // No profiles were passed in, so the two colours come from the screen's own choice and must
    // differ.
    EXPECT_NE(end->getAvatar(players[0]->seat())->color, end->getAvatar(players[1]->seat())->color);
}

// With the final scores, every way out shows and works: back to the play
// screen, to the main screen, and, once a high score is stored, the
// leaderboards (on their menu when the table is not one of the game's own).
TEST_F(EndOfGameScreenTest, TheFinalScoresOfferTheLeaderboardsAndTheWayBack)
{
    // The factories below count their calls and put an empty scene in opened; holding it there
    // lets the test compare it with the director's running scene.
    std::vector<std::pair<int, int>> leaderboardsOpened;
    int playScreens = 0, mainScreens = 0;
    gx::GXObjectPtr<gx::GXScene> opened;
    EndOfGameScreen::setLeaderboardSceneFactory([&](int mode, int players, bool) {
        leaderboardsOpened.emplace_back(mode, players);
        opened = gx::GXObjectPtr<gx::GXScene>(gx::GXScene::create());
        return opened;
    });
    EndOfGameScreen::setPlaySceneFactory([&] {
        ++playScreens;
        opened = gx::GXObjectPtr<gx::GXScene>(gx::GXScene::create());
        return opened;
    });
    EndOfGameScreen::setMainSceneFactory([&] {
        ++mainScreens;
        opened = gx::GXObjectPtr<gx::GXScene>(gx::GXScene::create());
        return opened;
    });
    // The leaderboards' button by its name, the others by their titles.
    for (const std::string way : {"", "Play again", "Main menu"}) {
        SCOPED_TRACE(way.empty() ? "leaderboards" : way);
        const bool toLeaderboards = way.empty();
        // Only the leaderboards' round gets a table. It is empty, so any score fits, the winner is
        // asked, and "Yes" brings up the button; the other rounds pass null and have nothing to
        // store.
        showToTheEnd(EndOfGameScreen::create(
            game, 0, 2, {}, toLeaderboards ? std::make_shared<VRN::Leaderboard>("test", 100) : nullptr));
        int x = 0, y = 0;
        if (toLeaderboards) {
            ASSERT_NO_FATAL_FAILURE(answerHighscore(true));
            // The button appears only after the answer, so its place is waited for rather than
            // read at once.
            gftest::UIRect leaderboards;
            ASSERT_TRUE(waitForRect("leaderboardButton", &leaderboards)) << "no way to the leaderboards";
            x = int(leaderboards.cx());
            y = int(leaderboards.cy());
        } else {
            EXPECT_FALSE(leaderboardButtonShown()) << "no high score stored, no way to the leaderboards";
            gx::GXNode* button = titled(screen.get(), way);
            ASSERT_NE(nullptr, button) << "no way out titled " << way;
            ASSERT_TRUE(button->isVisible());
            // The click below is aimed in window coordinates, so the node's rectangle is taken in
            // those as well.
            const gx::GXRect rect = gx::GXUITestMap::windowRect(button);
            x = int(rect.getMidX());
            y = int(rect.getMidY());
        }
        // A real mouse click goes through the window system, so a button that is covered or out of
        // reach fails here, which calling its handler would not show.
        xdotool("mousemove --window %1 " + std::to_string(x) + " " + std::to_string(y) + " click 1");
        ASSERT_TRUE(pumpUntil([&] { return opened && director->getRunningScene() == opened.get(); }))
            << "the click led nowhere";
        // Cleared so that the next round's wait cannot be met by the scene this round opened.
        opened = nullptr;
    }
    // The factories are static and their lambdas refer to locals of this test, so they must be
    // gone before it returns.
    EndOfGameScreen::setLeaderboardSceneFactory(nullptr);
    EndOfGameScreen::setPlaySceneFactory(nullptr);
    EndOfGameScreen::setMainSceneFactory(nullptr);
    ASSERT_EQ(1u, leaderboardsOpened.size());
    EXPECT_EQ(std::make_pair(-1, 0), leaderboardsOpened[0]) << "without a table of its own: the menu";
    EXPECT_EQ(1, playScreens);
    EXPECT_EQ(1, mainScreens);
}

TEST_F(EndOfGameScreenTest, TheLocalWinnerIsAskedOnlyWhenTheLeaderboardWouldTakeTheScore)
{
    // A tie has no single winner to ask, which would make the expectations below meaningless.
    ASSERT_FALSE(tied()) << "pick a seed without a tie";
    struct Case {
        const char* name;
        int entries;
        int entryScore;
        bool asked;
    };
    // The entries are set one point to either side of the winner's score. With a score of 50, a
    // table of a hundred 51s does not ask, while a table of a hundred 49s does.
    const int score = winner().score;
    for (const Case& c : {Case{"empty table", 0, 0, true}, Case{"full of better scores", 100, score + 1, false},
                          Case{"full of worse scores", 100, score - 1, true}}) {
        SCOPED_TRACE(c.name);
        auto board = std::make_shared<VRN::Leaderboard>("test", 100);
        for (int i = 0; i < c.entries; ++i)
            board->addHighscore(VRN::Highscore("someone", c.entryScore, ""));
        showToTheEnd(EndOfGameScreen::create(game, 0, 2, {}, board));
        EXPECT_EQ(c.asked, highscoreBox() != nullptr);
        EXPECT_FALSE(leaderboardButtonShown()) << "shown before a score is stored";
        // An unanswered box would still be in the shown list in the next round and be taken for
        // that round's own.
        if (auto* box = highscoreBox())
            box->_hide(1);
        pump(5);
    }
}

TEST_F(EndOfGameScreenTest, YesStoresTheNameOfTheBoxWithTheScoreAndNoStoresNothing)
{
    ASSERT_FALSE(tied());
    for (const bool yes : {false, true}) {
        SCOPED_TRACE(yes ? "Yes" : "No");
        // Each answer gets a new table, so an entry can only come from its own round.
        auto board = std::make_shared<VRN::Leaderboard>("test", 100);
        showToTheEnd(EndOfGameScreen::create(game, 0, 2, {}, board));
        HighscoreMessageBoxController* box = highscoreBox();
        ASSERT_NE(nullptr, box);
        // Before any editing the box offers the winner's own name.
        EXPECT_EQ(winner().player->name(), box->getPlayerName());
        ASSERT_NE(nullptr, box->getEditBox());
        box->getEditBox()->setText("Renamed");
        // Setting the text does not go through the keyboard, so the end of editing is reported by
        // hand, and before the answer, since the stored name must be the edited one.
        box->editBoxDidEndEditing(box->getEditBox());
        ASSERT_NO_FATAL_FAILURE(answerHighscore(yes));
        // The way to the leaderboards comes with the stored score alone.
        EXPECT_EQ(leaderboardButtonShown(), yes);
        if (!yes) {
            // The name was edited in this round too, so editing alone must not store anything.
            EXPECT_TRUE(board->getEntries().empty());
            continue;
        }
        ASSERT_EQ(1u, board->getEntries().size());
        EXPECT_EQ("Renamed", board->getEntries()[0]->playerName);
        EXPECT_EQ(winner().score, board->getEntries()[0]->score);
    }
}

// What leaving the screen takes along, by the game's play mode: the local
// network's service is reset after a local-network game, the engine sends
// again what its server has not taken, and the game's id is no longer the
// online games manager's current one. A game that is not online has no chat.
TEST_F(EndOfGameScreenTest, LeavingEndsWhatTheGameLeftBehind)
{
    // The override only counts and sends nothing. The counter is atomic, so it may be raised on a
    // thread other than the test's.
    struct CountingEngine : kvdm::SingleDeviceGameEngine {
        using kvdm::SingleDeviceGameEngine::SingleDeviceGameEngine;
        void retry() override { ++retries; }
        std::atomic<int> retries{0};
    };
    struct CountingService : localengine_test::FakeLocalService {
        CountingService() : FakeLocalService({"Host", "Guest"}, 0, true) {}
        void resetService() override { ++resets; }
        int resets = 0;
    };
    // The manager is here for its currentGameId alone; the overrides do the least that lets it be
    // created.
    struct Manager : gx::extension::OnlineGamesManager {
        bool isSingleSessionGame(const async::StatusReport&) override { return false; }
        void _resumeGame(std::int64_t, std::shared_ptr<gx::extension::UISession>, bool, ErrorCallback,
                         std::function<void()>) override
        {}
        void _showResumeOnlineGamesScreen(std::int64_t, bool, bool, bool) override {}
    };
    // A look at the service the application owns, valid only until app is reset at the end.
    CountingService* service = nullptr;
    kvapp::KV2Application::LaunchOptions launch;
    // The fixture has already shown a window, so the application starts without one.
    launch.window = false;
    launch.localService = [&service] {
        auto made = std::make_unique<CountingService>();
        service = made.get();
        return std::unique_ptr<VRN::LocalService>(std::move(made));
    };
    auto app = std::make_unique<kvapp::KV2Application>(launch);
    // new already counts one reference; adopt takes that one over instead of adding a second.
    auto manager = gx::GXObjectPtr<Manager>::adopt(new Manager());
    gx::extension::OnlineGamesManager::setInstance(manager.get());
    // Checked before the loop, which uses the pointer the factory lambda filled in.
    ASSERT_NE(app->getLocalService(), nullptr);

    for (const kvdm::PlayMode mode : {kvdm::PlayMode::SingleDevice, kvdm::PlayMode::LocalNetwork}) {
        SCOPED_TRACE(static_cast<int>(mode));
        std::shared_ptr<CountingEngine> engine;
        // The engine is kept here as well, so its counter can be read after the screen has let go
        // of the game.
        auto played = ingametest::finishedGame(11, 2, [&engine](const std::shared_ptr<kvdm::Game>& g) {
            engine = std::make_shared<CountingEngine>(g);
            return engine;
        });
        ASSERT_TRUE(played && engine);
        // The mode is changed only once the game is over, so both rounds play the same way and
        // differ only in what leaving does.
        played->getGameOptions()->playMode = static_cast<int>(mode);
        // The service and the manager live through both rounds, so their values are set anew; the
        // engine is new each time and starts at zero.
        service->resets = 0;
        manager->currentGameId = 42;
        showToTheEnd(EndOfGameScreen::create(played, 0, 2, {}, nullptr));
        EXPECT_EQ(screen->getChatSystem(), nullptr);
        EXPECT_EQ(screen->getChatButton(), nullptr) << "no chat, no chat button";
        // Showing the final scores must not set anything off yet; these three checks make the
        // later changes attributable to leaving.
        EXPECT_EQ(engine->retries, 0);
        EXPECT_EQ(service->resets, 0);
        EXPECT_EQ(manager->currentGameId, 42);

        // The switch of scenes takes effect in later frames. The fixture's reference keeps the old
        // screen alive so that it can still be asked whether it has exited.
        director->replaceScene(gx::GXScene::create());
        ASSERT_TRUE(pumpUntil([&] { return screen->hasExited(); }));
        // Only the local-network round resets the service; the retry and the cleared game id are
        // expected in both.
        EXPECT_EQ(service->resets, mode == kvdm::PlayMode::LocalNetwork ? 1 : 0);
        EXPECT_EQ(engine->retries, 1);
        EXPECT_EQ(manager->currentGameId, 0);
        // The screen goes before the manager and the application are taken down below.
        screen = nullptr;
        pump(3);
    }
    // The shared instance is dropped first, then the test's own reference, and the application
    // with its service last.
    gx::extension::OnlineGamesManager::resetInstance();
    manager = nullptr;
    app.reset();
}

TEST_F(EndOfGameScreenTest, LayoutBindsWhatTheScreenBinds)
{
    // Bindings can be compared without running the scene. Keeping it in the fixture lets TearDown
    // release it in the usual order.
    screen = EndOfGameScreen::create(game, 0, 2, {}, nullptr);
    EXPECT_EQ(groundfloortest::bindingMismatches(*screen,
                                                 std::string(KV_GENERATED_RESOURCES_DIR) + "/EndOfGameScreen.gxbi",
                                                 GXBDUMP, {"callback back"}),
              "");
}

// The whole road on the stand-in game screen: two people on one machine
// (their moves made through the game as the pickers and docks would), the
// game screen hands over at the end, the winner says "Yes", and protoc
// finds the name and score in the leaderboard file of the game's mode.
TEST_F(EndOfGameScreenTest, ALocalWinnerRecordsTheScoreInTheModesLeaderboardFileAndTheSaveIsGone)
{
    testsupport::TempDir dir;
    // Set before the game screen exists, so that the leaderboard file lands in the temporary
    // folder; the last line of the test takes the variable away again for the tests that follow.
    setenv("XDG_DATA_HOME", dir.path().c_str(), 1);
    SavedGamesManager::getInstance().setFolder(dir.path() + "/");
    // The picker shows each person's pick with its details, whose pages the program's loaders read.
    kvapp::registerProgramNodeLoaders(gx::extension::GXNodeLoaderLibrary::sharedGXNodeLoaderLibrary());
    // This test plays a game of its own from the start; the fixture's finished one is not used, so
    // winner() does not apply here.
    auto live = testsupport::newGame({0, 0}, 11, "Player", 1);
    auto* engine = dynamic_cast<kvdm::SingleDeviceGameEngine*>(live->getEngine());
    ASSERT_NE(nullptr, engine);
    // The seats are known once the engine has set the game up.
    ASSERT_TRUE(engine->waitUntilIdle(std::chrono::seconds(30)));
    auto made = GameScreenFlow::createForGame(live, std::make_shared<GameModeData>(2));
    ASSERT_TRUE(made);
    director->runWithScene(made.get());
    VRN::LCGRandomGenerator random(11);
    // Two people on one machine: the controller keeps the pass-and-play files.
    const std::string save = dir.path() + "/PnP_SavedGame.pbbin";
    auto anySave = [&] { return std::filesystem::exists(save); };
    // The save exists only while the game is under way, so the wait below notes once and for all
    // that it was seen.
    bool saved = false;
    // The condition also plays the game: each call presses one hand-over box, or makes at most one
    // move, or does nothing, and the frames in between let the screen catch up.
    ASSERT_TRUE(pumpUntil(
        [&] {
            saved = saved || anySave();
            // The high-score box is the goal and is checked first, so nothing more is played once
            // it is there.
            if (highscoreBox())
                return true;
            for (auto* box : gx::extension::MessageBoxController::shownMessageBoxes())
                if (auto* handOver = dynamic_cast<YourTurnMessageBoxController*>(box)) {
                    // The box between two people's turns must be confirmed before play goes on.
                    // Returning at once means the list is not walked any further after the click.
                    handOver->_onCenterClicked();
                    return false;
                }
            // A move is made only when the game is not over, no event is waiting, and a local
            // player may act; otherwise this call passes and a later frame tries again.
            if (!live->getGameState().endOfGameOutcome() && live->queuedEventCount() == 0 &&
                live->isLocalPlayerTurn() && live->isReadyForAction())
                kvdm::RandomPlayDriver::playOneAction(*live, random);
            return false;
        },
        std::chrono::seconds(120)))
        << "no high-score box";
    // The running scene is asked for, not made, because the game screen should have replaced
    // itself by now.
    auto* end = dynamic_cast<EndOfGameScreen*>(director->getRunningScene());
    ASSERT_NE(nullptr, end) << "the game screen did not hand over";
    EXPECT_TRUE(saved) << "the game was never saved on the way";
    EXPECT_FALSE(anySave()) << "the finished game's save is still there";
    const kvdm::PlayerOutcome& won = *live->getGameState().endOfGameOutcome()->results()[0];
    // Pressed directly, without waiting for the box to close, as the wait for the file below
    // covers the rest.
    highscoreBox()->_onRightClicked();
    const std::string folder = dir.path() + "/Vornhale/kvingame_tests/";
    std::string file;
    ASSERT_TRUE(pumpUntil([&] {
        // The name carries the mode and the number of players, here pass-and-play with two. An
        // empty file does not count yet, since it may exist before its contents are written.
        const std::string name = folder + "kv-PassAndPlay-2Players.leaderboard";
        if (std::filesystem::exists(name) && std::filesystem::file_size(name) > 0)
            file = name;
        return !file.empty();
    })) <<
        [&] {
            // Runs only when the wait fails, and lists every file that did turn up in the
            // temporary folder.
            std::string found;
            for (const auto& e : std::filesystem::recursive_directory_iterator(dir.path()))
                found += e.path().string() + "\n";
            return found;
        }();
    std::string decoded;
    // Decoding with protoc and the schema checks the file without the game's own reading code, so
    // a matching mistake in writing and reading cannot hide.
    ASSERT_EQ(0, testsupport::runCommand(std::string(KV_PROTOC) + " --decode=com.vornhale.Leaderboard -I " +
                                             KV_VRNPROTO_DIR + " " + KV_VRNPROTO_DIR + "/leaderboard.proto < '" + file +
                                             "'",
                                         &decoded));
    EXPECT_NE(std::string::npos, decoded.find("player_name: \"" + won.player->name() + "\"")) << decoded;
    // The line end is part of the search, so a score of 12 is not found inside 123.
    EXPECT_NE(std::string::npos, decoded.find("score: " + std::to_string(won.score) + "\n")) << decoded;
    unsetenv("XDG_DATA_HOME");
}

} // namespace
