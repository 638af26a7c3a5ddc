// The rule events of a game between computer players, played on the real
// game screen: each batch of scoring bonuses shows one coin per bonus with
// its value and, at the end of a turn, the total of the batch; the attacked
// region shows the rules' stack when its animation ends; paid coins fly and
// clear themselves.
#include "InGameTestSupport.h"

#include "kvingame/pieces/CoinLayer.h"
#include "kvingame/animations/CoinsTransferredAnimation.h"
#include "kvingame/animations/EndOfTurnScoringAnimation.h"
#include "kvingame/core/GameScreen.h"
#include "kvingame/docks/PlayerDockController.h"
#include "kvingame/screens/GameScreenFlow.h"
#include "kvingame/animations/RegionAttackedAnimation.h"
#include "kvingame/screens/StandardGameScreen.h"

#include "kvdm/Board.h"
#include "kvdm/Game.h"
#include "kvdm/GameState.h"
#include "kvdm/Notifications.h"
#include "kvdm/RacePowerCombo.h"

#include "gx/GXDamage.h"
#include "gx/GXDirector.h"

#include "testsupport/NewGame.h"
#include "testsupport/Screenshots.h"

#include <VRN/NotificationCenter.h>

#include <set>

namespace {

using kvapp::EndOfTurnScoringAnimation;

class RuleEventAnimationsTest : public ingametest::SceneTest {
protected:
    void TearDown() override
    {
        VRN::NotificationCenter::getInstance().removeObserver(this);
        if (screen) {
            screen->setGame(nullptr);
            screen = nullptr;
        }
        ingametest::SceneTest::TearDown();
    }
    // A new game between computer players, shown on its screen.
    void showGame(int players)
    {
        std::vector<int> types;
        for (int i = 0; i < players; ++i)
            types.push_back(i % 2 ? 1 : 2);
        game = testsupport::newGame(types, 7);
        auto made = kvapp::GameScreenFlow::createForGame(game, std::make_shared<kvapp::GameModeData>(0));
        ASSERT_TRUE(made) << kvapp::StandardGameScreen::lastError();
        screen = gx::GXObjectPtr<kvapp::StandardGameScreen>(dynamic_cast<kvapp::StandardGameScreen*>(made.get()));
        ASSERT_TRUE(screen);
        director->replaceScene(screen.get());
    }
    void observe(const std::string& name, std::function<void(const VRN::Notification&)> reaction)
    {
        VRN::NotificationCenter::getInstance().addObserver(
            this, name, [reaction](void*, const VRN::Notification& n) { reaction(n); });
    }
    // The animation the screen's queue runs now, looking inside sequences.
    template <class T>
    T* running()
    {
        gx::AnimationPtr current = screen->getAnimationQueue()->getCurrentAnimation();
        while (current) {
            if (auto* found = dynamic_cast<T*>(current.get()))
                return found;
            auto* sequence = dynamic_cast<gx::SequenceAnimation*>(current.get());
            current = sequence ? sequence->getQueue()->getCurrentAnimation() : gx::AnimationPtr();
        }
        return nullptr;
    }

    std::shared_ptr<kvdm::Game> game;
    gx::GXObjectPtr<kvapp::StandardGameScreen> screen;
};

TEST_F(RuleEventAnimationsTest, ScoringShowsACoinPerBonusAndTheTurnTotalThenEnds)
{
    std::vector<kvdm::Awards> posted;
    std::vector<bool> atEnd;
    observe(kvdm::NotificationNames::Bonus, [&](const VRN::Notification& n) {
        if (auto* bonus = dynamic_cast<const kvdm::BonusNotification*>(&n)) {
            posted.push_back(bonus->bonuses);
            atEnd.push_back(bonus->atEndOfTurn);
        }
    });
    showGame(2);
    std::vector<gx::GXObjectPtr<EndOfTurnScoringAnimation>> seen;
    size_t coinsSeenOnOverlay = 0;
    // Three turn ends with coins, each seen through to its end.
    ASSERT_TRUE(pumpUntil(
        [&] {
            if (auto* scoring = running<EndOfTurnScoringAnimation>()) {
                if (seen.empty() || seen.back().get() != scoring)
                    seen.emplace_back(scoring);
                coinsSeenOnOverlay = std::max(coinsSeenOnOverlay, scoring->getTemporaryNodes().size());
            }
            size_t done = 0;
            for (const auto& s : seen)
                done += s->isFinished() && s->isAtEndOfTurn() && !s->getBonuses().empty();
            return done >= 3;
        },
        std::chrono::seconds(240)))
        << seen.size() << " scoring animations seen";
    EXPECT_GT(coinsSeenOnOverlay, 0u) << "no coin was ever on the overlay";
    for (const auto& scoring : seen) {
        if (!scoring->isFinished())
            continue;
        // The batch the rules posted for this animation.
        size_t match = posted.size();
        for (size_t i = 0; i < posted.size(); ++i)
            if (posted[i] == scoring->getBonuses())
                match = i;
        ASSERT_LT(match, posted.size()) << "an animation for bonuses the rules never posted";
        std::vector<int> values;
        int sum = 0;
        for (const auto& bonus : posted[match]) {
            values.push_back(bonus->value);
            sum += bonus->value;
        }
        EXPECT_EQ(values, scoring->getShownCoinValues());
        EXPECT_EQ(atEnd[match] ? sum : -1, scoring->getShownTotal());
        EXPECT_TRUE(scoring->getTemporaryNodes().empty()) << "coins left behind";
        EXPECT_EQ(0u, scoring->landedCoinCount());
    }
}

TEST_F(RuleEventAnimationsTest, AnAttackedRegionEndsShowingTheRulesStack)
{
    showGame(3);
    std::set<std::string> outcomes;
    int checked = 0;
    auto check = [&](const kvdm::Region* region, bool succeeded) {
        const int expected = int(game->getGameState().regionTokens(region).size());
        EXPECT_EQ(expected, screen->shownTokenCount(region->index())) << "region " << region->index();
        outcomes.insert(succeeded ? "conquest" : "failed");
        ++checked;
    };
    std::vector<gx::GXObjectPtr<kvapp::RegionAttackedAnimation>> waiting;
    // Checked as soon as the animation has ended: the rules have not moved on since.
    observe(kvapp::GameScreen::kDidEndAnimation, [&](const VRN::Notification&) {
        for (auto it = waiting.begin(); it != waiting.end();)
            if ((*it)->isFinished()) {
                check((*it)->getRegion(), (*it)->hasSucceeded());
                it = waiting.erase(it);
            } else {
                ++it;
            }
    });
    observe(kvdm::NotificationNames::RegionAttacked, [&](const VRN::Notification& n) {
        auto* attacked = dynamic_cast<const kvdm::RegionAttackedNotification*>(&n);
        if (!attacked || !attacked->region)
            return;
        gx::GXObjectPtr<kvapp::RegionAttackedAnimation> queued;
        screen->getAnimationQueue()->iterateAnimations([&](const gx::AnimationPtr& a) {
            if (auto* attack = dynamic_cast<kvapp::RegionAttackedAnimation*>(a.get()))
                if (attack->getRegion() == attacked->region && !attack->isFinished())
                    queued = gx::GXObjectPtr<kvapp::RegionAttackedAnimation>(attack);
            return false;
        });
        if (queued)
            waiting.push_back(queued);
        else // an idle queue played it at once
            check(attacked->region, attacked->success);
    });
    ASSERT_TRUE(pumpUntil([&] { return checked >= 6; }, std::chrono::seconds(240))) << checked << " attacks checked";
    EXPECT_TRUE(outcomes.count("conquest"));
}

TEST_F(RuleEventAnimationsTest, APaidCoinFliesFromDockToDockAndClearsItself)
{
    showGame(2);
    ASSERT_TRUE(pumpUntil([&] { return screen->getDocks().size() == 2; }));
    auto* payer = game->getGameState().players()[0].get();
    auto* receiver = game->getGameState().players()[1].get();
    const kvdm::Region* region = game->getGameState().board().regions()[3];
    auto paid = kvapp::CoinsTransferredAnimation::create(screen.get(), receiver, payer, 2, region);
    screen->getAnimationQueue()->queueAnimation(paid.get(), true);
    ASSERT_TRUE(pumpUntil([&] { return paid->isFinished(); }));
    ASSERT_NE(nullptr, paid->getCoin()) << "the queue goes on while the coin flies";
    gx::GXObjectPtr<kvapp::CoinLayer> coin(paid->getCoin());
    EXPECT_EQ(screen->getOverlayNode(), coin->getParent());
    ASSERT_TRUE(pumpUntil([&] { return paid->getCoin() == nullptr; }, std::chrono::seconds(10)));
    EXPECT_EQ(nullptr, coin->getParent());
}

TEST_F(RuleEventAnimationsTest, SkippingShowsTheTotalAndTheQueueGoesOnEvenForAComboNoPlayerHolds)
{
    showGame(2);
    ASSERT_TRUE(pumpUntil([&] { return screen->getDocks().size() == 2; }));
    screen->getAnimationQueue()->pause(); // the game holds still
    const kvdm::GameState& state = game->getGameState();
    const kvdm::Player* player = state.players()[0].get();
    const kvdm::Region* region = state.board().regions()[2];
    // A race nobody plays (the combo went back to the pile, a reload): no dock icon to start from.
    const kvdm::Race* stray = nullptr;
    for (const kvdm::Race* race : state.racePile())
        if (race && !state.comboWithComponent(race))
            stray = race;
    ASSERT_NE(nullptr, stray);
    const EndOfTurnScoringAnimation::Bonuses bonuses = {
        std::make_shared<kvdm::Bonus>(nullptr, player, 2, region, stray),
        std::make_shared<kvdm::Bonus>(nullptr, player, 3, nullptr, stray),
        std::make_shared<kvdm::Bonus>(nullptr, player, 1, region, nullptr)};
    struct Case {
        bool skip;
        std::vector<int> shown;
    };
    for (const Case& c : {Case{false, {2, 3, 1}}, Case{true, {2, 3}}}) {
        SCOPED_TRACE(c.skip ? "skipped" : "played");
        auto queue = gx::AnimationQueue::create();
        auto scoring = EndOfTurnScoringAnimation::create(game.get(), screen.get(), bonuses, false);
        int next = 0;
        queue->queueAnimation(scoring, true);
        queue->queueInstant([&](const gx::AnimationPtr&) { ++next; }, false);
        if (c.skip) {
            // Skipped once the first coin has landed, while the second shows.
            ASSERT_TRUE(pumpUntil([&] { return scoring->landedCoinCount() == 1; }));
            queue->skip();
            // The bronze coins vanish at once; only the total's gold coin is there.
            EXPECT_EQ(0u, scoring->landedCoinCount());
            EXPECT_EQ(1u, scoring->getTemporaryNodes().size());
        }
        ASSERT_TRUE(pumpUntil([&] { return next == 1; }, std::chrono::seconds(30)));
        EXPECT_EQ(c.shown, scoring->getShownCoinValues());
        // Skipped, the total shows although the batch was not a turn's end.
        EXPECT_EQ(c.skip ? 6 : -1, scoring->getShownTotal());
        for (int i = 0; i < 5; ++i)
            pump(1);
        EXPECT_EQ(0u, screen->getOverlayNode()->getChildrenCount());
    }
    screen->getAnimationQueue()->resume();
}

TEST_F(RuleEventAnimationsTest, ScoringFramesDrawnOverTheKeptScreenShowWhatAFullRedrawShows)
{
    showGame(5);
    ASSERT_TRUE(pumpUntil([&] { return screen->getDocks().size() == 5; }));
    screen->getAnimationQueue()->pause(); // the game holds still
    // The docks' lights pulse under the coins.
    for (const auto& dock : screen->getDocks())
        if (auto* player = dynamic_cast<kvapp::PlayerDockController*>(dock.get()))
            player->setActive(true);
    const kvdm::GameState& state = game->getGameState();
    EndOfTurnScoringAnimation::Bonuses bonuses;
    for (int i = 0; i < 10; ++i)
        bonuses.push_back(std::make_shared<kvdm::Bonus>(
            nullptr, state.players()[size_t(i) % 5].get(), 1 + i % 3,
            state.board().regions()[size_t(i * 3) % state.board().regions().size()], nullptr));
    auto queue = gx::AnimationQueue::create();
    auto scoring = EndOfTurnScoringAnimation::create(game.get(), screen.get(), bonuses, true);
    queue->queueAnimation(scoring, true);
    unsigned int over = gx::GXDamage::framesOverPicture(), overFrames = 0;
    std::vector<std::string> differing;
    int compared = 0;
    // The window as X shows it now, through ImageMagick.
    auto shot = [&](const std::string& name) {
        const std::string path = root + "/" + name + ".png";
        testsupport::runCommand("DISPLAY=" + gftest::xserver().display() + " timeout 30 " + testsupport::kImport +
                                " -window \"$(xdotool search --name '" + title + "' | head -1)\" " + path + " 2>&1");
        return path;
    };
    ASSERT_TRUE(pumpUntil(
        [&] {
            const bool wasOver = gx::GXDamage::framesOverPicture() != over;
            overFrames += wasOver;
            // Six moments are enough: each costs two photographs, slow on a busy machine.
            if (wasOver && overFrames % 4 == 1 && compared < 6) {
                // The same moment drawn again in full: time stands still meanwhile.
                const std::string drawn = shot("over-" + std::to_string(compared));
                director->pause();
                director->setNeedsRedraw();
                director->mainLoop();
                const std::string full = shot("full-" + std::to_string(compared));
                director->resume();
                std::string pixels;
                // A dock or the board still for a frame is then drawn from its own cached
                // picture, whose translucent edges (a light's halo) round a few levels off
                // the direct drawing.
                testsupport::runCommand("compare -metric AE -fuzz 2% " + drawn + " " + full + " null: 2>&1", &pixels);
                if (pixels != "0")
                    differing.push_back(pixels);
                ++compared;
            }
            over = gx::GXDamage::framesOverPicture();
            return scoring->isFinished();
        },
        std::chrono::seconds(300)));
    EXPECT_GE(compared, 3) << overFrames << " frames drawn over the kept screen";
    EXPECT_TRUE(differing.empty()) << differing.size() << " of " << compared
                                   << " frames differ from a full redraw; pixels: " << differing.front();
    screen->getAnimationQueue()->resume();
}

} // namespace
