// The end-of-game screen over a finished game played to its end by random
// legal moves: a resumed finished game opens it and never asks for a high
// score, a local winner is asked only when the leaderboard would take the
// score, and "Yes" stores the name and score the box shows.
#include "GroundfloorTestSupport.h"
#include "LayoutBindingsCheck.h"

#include "kvingame/EndOfGameScreen.h"
#include "kvingame/EndOfGameScreenLayout.h"
#include "kvingame/GameScreen.h"
#include "kvingame/HighscoreMessageBoxController.h"

#include "kvdm/EndOfGameOutcome.h"
#include "kvdm/GameOptions.h"
#include "kvdm/GameState.h"
#include "kvdm/Player.h"
#include "testsupport/RandomPlayDriver.h"
#include "webservices/Leaderboard.h"

#include "gx/GXStringPool.h"
#include "gxext/AvatarManager.h"

#include <VRN/PlayerColor.h>

#include <gtest/gtest.h>

namespace {

using namespace kvapp;

// A two-player game between local people, played to its outcome.
std::shared_ptr<kvdm::Game> finishedGame(uint32_t seed)
{
    // One seed feeds the options, the engine and the choice of moves, so a given seed is meant to
    // replay the same game.
    kvdm::RandomPlayOptions o;
    o.players = 2;
    o.seed = seed;
    auto options = kvdm::RandomPlayDriver::makeOptions(o);
    options->setMaxNbrTurns(2);
    auto game = kvdm::Game::create();
    auto engine = std::make_shared<kvdm::SingleDeviceGameEngine>(game);
    // The engine is attached before setup and seeded before start, so no part of the running game
    // draws from an unseeded engine.
    game->setEngine(engine);
    game->setup(options);
    engine->setRandomSeed(int(seed));
    game->start();
    VRN::LCGRandomGenerator random(seed);
    // The limit counts passes, not moves: a pass that only waits for the engine or finds new
    // events uses one up too.
    for (int i = 0; i < 20000; ++i) {
        while (game->processNextEvent()) {}
        // A move is played only when the engine is idle and no event is queued. The engine may
        // have queued more since the loop above ran dry, so both are looked at again.
        if (!engine->isIdle() || game->queuedEventCount() > 0) {
            // Waiting makes sense only with an empty queue; otherwise the next pass handles the
            // events first. An engine still busy after 30 seconds counts as stalled and gives
            // null.
            if (game->queuedEventCount() == 0 && !engine->waitUntilIdle(std::chrono::seconds(30)))
                return nullptr;
            continue;
        }
        // The outcome is read once everything has settled, and before a move is asked for, since a
        // finished game has none to play.
        if (game->getGameState().endOfGameOutcome())
            return game;
        if (!kvdm::RandomPlayDriver::playOneAction(*game, random))
            return nullptr;
    }
    return nullptr;
}

class EndOfGameScreenTest : public gftest::WindowFrameworkTest {
protected:
    void SetUp() override
    {
        WindowFrameworkTest::SetUp();
        // A fatal assertion leaves only the function it stands in, so a failure in the base set-up
        // has to be checked for here.
        if (HasFatalFailure())
            return;
        auto colours = std::make_unique<VRN::PlayerColors>("test");
        for (const char* name : {"Green", "Red", "Yellow", "Blue", "Purple"})
            colours->addColor(std::make_unique<VRN::PlayerColor>(name));
        // The shared colours are in place before the game and any screen are made.
        VRN::PlayerColors::setInstance(std::move(colours));
        game = finishedGame(11);
        // A fatal failure here makes the test framework skip the test body, so the helpers below
        // may read the outcome without checking it.
        ASSERT_TRUE(game && game->getGameState().endOfGameOutcome());
        view->show();
    }
    void TearDown() override
    {
        // Boxes a test left open are hidden and given a few pumps to go before the screen is
        // released and the framework shut down.
        for (auto* box : gx::extension::MessageBoxController::shownMessageBoxes())
            box->_hide(1);
        pump(5);
        screen = nullptr;
        gx::GXStringPool::flushSharedInstance();
        WindowFrameworkTest::TearDown();
    }
    // Shows the screen, skips the rain and waits for the final scores.
    void showToTheEnd(gx::GXObjectPtr<EndOfGameScreen> shown)
    {
        // The member keeps the screen alive after the caller's pointer is gone; the next call or
        // TearDown lets go of it.
        screen = shown;
        ASSERT_TRUE(screen);
        // The director is started with the first screen only; tests that show several replace the
        // running scene.
        if (director->getRunningScene())
            director->replaceScene(screen.get());
        else
            director->runWithScene(screen.get());
        // The layout is not there at once, and the skip is pressed only after it exists.
        ASSERT_TRUE(pumpUntil([&] { return screen->getLayout() != nullptr; }));
        screen->_onSkipPressed();
        ASSERT_TRUE(pumpUntil([&] { return screen->areScoresShown(); }));
        // Callers look for the high score box as soon as this returns, so the screen gets some
        // more pumps to open it.
        pump(10);
    }
    const kvdm::PlayerOutcome& winner() const { return *game->getGameState().endOfGameOutcome()->results()[0]; }
    bool tied() const
    {
        const auto& results = game->getGameState().endOfGameOutcome()->results();
        // Fewer than two results count as a tie, which also keeps results[1] from being read when
        // it does not exist. Two results both ranked 1 are a tie; ranks 1 and 2 are not.
        return results.size() < 2 || results[1]->ranking == results[0]->ranking;
    }
    static HighscoreMessageBoxController* highscoreBox()
    {
        // Other kinds of message box are passed over; null means that no high score box is open.
        for (auto* box : gx::extension::MessageBoxController::shownMessageBoxes())
            if (auto* highscore = dynamic_cast<HighscoreMessageBoxController*>(box))
                return highscore;
        return nullptr;
    }

    std::shared_ptr<kvdm::Game> game;
    gx::GXObjectPtr<EndOfGameScreen> screen;
};

TEST_F(EndOfGameScreenTest, AResumedFinishedGameOpensTheScreenAndNeverAsksForAHighScore)
{
    auto made = GameScreen::createForGame(game, std::make_shared<GameModeData>(2));
    auto* end = dynamic_cast<EndOfGameScreen*>(made.get());
    ASSERT_NE(nullptr, end) << "a finished game got another screen";
    showToTheEnd(end);
    EXPECT_EQ(nullptr, highscoreBox());
    // Its own profiles: one per player, coloured from the set's default on.
    const auto& players = game->getGameState().players();
    ASSERT_EQ(2u, players.size());
    ASSERT_TRUE(end->getAvatar(players[0]->seat()));
    ASSERT_TRUE(end->getAvatar(players[1]->seat()));
    // Only a difference is required, not particular colours.
    EXPECT_NE(end->getAvatar(players[0]->seat())->color, end->getAvatar(players[1]->seat())->color);
}

TEST_F(EndOfGameScreenTest, TheLocalWinnerIsAskedOnlyWhenTheLeaderboardWouldTakeTheScore)
{
    ASSERT_FALSE(tied()) << "pick a seed without a tie";
    struct Case {
        const char* name;
        int entries;
        int entryScore;
        bool asked;
    };
    // The entries lie one point either side of the winner's score: for a score of 40 the full
    // tables hold 41s, which keep it out, or 39s, which it beats.
    const int score = winner().score;
    for (const Case& c : {Case{"empty table", 0, 0, true}, Case{"full of better scores", 100, score + 1, false},
                          Case{"full of worse scores", 100, score - 1, true}}) {
        SCOPED_TRACE(c.name);
        // Each case has its own board, so no entries carry over. The 100 entries of the full cases
        // match the size given here.
        auto board = std::make_shared<VRN::Leaderboard>("test", 100);
        for (int i = 0; i < c.entries; ++i)
            board->addHighscore(VRN::Highscore("someone", c.entryScore, ""));
        showToTheEnd(EndOfGameScreen::create(game, 0, 2, {}, board));
        EXPECT_EQ(c.asked, highscoreBox() != nullptr);
        // The box must be gone before the next case, or highscoreBox() would find this one and
        // answer for the wrong screen.
        if (auto* box = highscoreBox())
            box->_hide(1);
        pump(5);
    }
}

TEST_F(EndOfGameScreenTest, YesStoresTheNameOfTheBoxWithTheScoreAndNoStoresNothing)
{
    ASSERT_FALSE(tied());
    // Both answers go through the same renaming, so the button pressed is the only difference
    // between the rounds.
    for (const bool yes : {false, true}) {
        SCOPED_TRACE(yes ? "Yes" : "No");
        auto board = std::make_shared<VRN::Leaderboard>("test", 100);
        showToTheEnd(EndOfGameScreen::create(game, 0, 2, {}, board));
        HighscoreMessageBoxController* box = highscoreBox();
        ASSERT_NE(nullptr, box);
        EXPECT_EQ(winner().player->name(), box->getPlayerName());
        ASSERT_NE(nullptr, box->getEditBox());
        box->getEditBox()->setText("Renamed");
        // The test reports the end of editing itself, since the text was set from code and not
        // typed.
        box->editBoxDidEndEditing(box->getEditBox());
        if (yes)
            box->_onRightClicked();
        else
            box->_onLeftClicked();
        // The box takes a while to close, and its pointer is not used again after this.
        ASSERT_TRUE(pumpUntil([&] { return highscoreBox() == nullptr; }));
        pump(5);
        if (!yes) {
            EXPECT_TRUE(board->getEntries().empty());
            continue;
        }
        ASSERT_EQ(1u, board->getEntries().size());
        // The edited name must be stored, not the winner's own name that the box opened with.
        EXPECT_EQ("Renamed", board->getEntries()[0]->playerName);
        EXPECT_EQ(winner().score, board->getEntries()[0]->score);
    }
}

TEST_F(EndOfGameScreenTest, LayoutBindsWhatTheScreenBinds)
{
    // The screen is only created, not shown, so it needs no leaderboard. Keeping it in the member
    // leaves its release to TearDown.
    screen = EndOfGameScreen::create(game, 0, 2, {}, nullptr);
    EXPECT_EQ(groundfloortest::bindingMismatches(*screen,
                                                 std::string(KV_GENERATED_RESOURCES_DIR) + "/EndOfGameScreen.gxbi",
                                                 GXBDUMP, {"callback back"}),
              "");
}

} // namespace
