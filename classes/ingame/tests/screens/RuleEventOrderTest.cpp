// Computer players' turns played on the real game screen, stepped through
// event by event: the rules apply an event only once the screen has shown
// every one before it, and whenever the screen has shown all it has, the
// board's stacks, the turn counter and the dock it stands in are the rules'
// state of that moment.
#include "InGameTestSupport.h"

#include "kvingame/core/GameScreen.h"
#include "kvingame/core/TurnCounterController.h"
#include "kvingame/screens/GameScreenFlow.h"
#include "kvingame/screens/StandardGameScreen.h"

#include "kvdm/Board.h"
#include "kvdm/Game.h"
#include "kvdm/GameState.h"
#include "kvdm/Notifications.h"
#include "kvdm/Player.h"

#include "gx/GXDirector.h"
#include "gx/GXLabelTTF.h"

#include "testsupport/NewGame.h"

#include <VRN/NotificationCenter.h>

#include <sstream>

namespace {

class RuleEventOrderTest : public ingametest::SceneTest {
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
    void showBots(int players, int seed)
    {
        std::vector<int> types;
        for (int i = 0; i < players; ++i)
            types.push_back(i % 2 ? 1 : 2);
        game = testsupport::newGame(types, seed);
        auto made = kvapp::GameScreenFlow::createForGame(game, std::make_shared<kvapp::GameModeData>(0));
        ASSERT_TRUE(made) << kvapp::StandardGameScreen::lastError();
        screen = gx::GXObjectPtr<kvapp::StandardGameScreen>(dynamic_cast<kvapp::StandardGameScreen*>(made.get()));
        ASSERT_TRUE(screen);
        director->replaceScene(screen.get());
    }
    bool queueIdle() const
    {
        const gx::AnimationQueue* queue = screen->getAnimationQueue();
        return queue && !queue->getCurrentAnimation() && queue->pendingCount() == 0 && queue->getPauseCount() == 0;
    }
    // Where the board and the rules part, region by region; empty when they agree.
    std::string boardAgainstRules() const
    {
        std::ostringstream out;
        const kvdm::GameState& state = game->getGameState();
        for (const kvdm::Region* region : state.board().regions()) {
            const int rules = int(state.regionTokens(region).size());
            const int shown = screen->shownTokenCount(region->index());
            if (rules != shown)
                out << " region " << region->index() << ": rules " << rules << ", board " << shown << ";";
        }
        return out.str();
    }
    std::string counterText() const
    {
        kvapp::TurnCounterController* counter = screen->getTurnCounter();
        auto* label = counter ? dynamic_cast<gx::GXLabelTTF*>(counter->getTurnLabel()) : nullptr;
        return label ? label->getString() : std::string();
    }

    std::shared_ptr<kvdm::Game> game;
    gx::GXObjectPtr<kvapp::StandardGameScreen> screen;
};

TEST_F(RuleEventOrderTest, ABotRoundIsShownEventByEventAndTheBoardIsTheRulesStateWheneverAllIsShown)
{
    namespace N = kvdm::NotificationNames;
    showBots(3, 7);
    // Each notification of the rules on its way to the screen's observers (the screen's own handler only
    // posts it): the first one of an event tells that the rules apply that event.
    size_t lastEvent = size_t(-1), events = 0, attacks = 0, turns = 0;
    std::vector<std::string> early;
    game->setNotificationHandler([&](std::unique_ptr<VRN::Notification> n) {
        if (!n)
            return;
        attacks += n->getName() == N::RegionAttacked;
        turns += n->getName() == N::NewTurnStarted;
        const size_t event = screen->getAppliedEventCount();
        if (event != lastEvent) {
            lastEvent = event;
            ++events;
            if (!queueIdle() && early.size() < 5)
                early.push_back("event " + std::to_string(event + 1) + " (" + n->getName() +
                                ") was applied while the screen still showed earlier ones");
        }
        VRN::NotificationCenter::getInstance().postNotification(*n);
    });
    size_t idleChecks = 0;
    std::vector<std::string> apart;
    // Two rounds of three computer players and a turn, checked frame by frame.
    ASSERT_TRUE(pumpUntil(
        [&] {
            if (queueIdle() && game->getGameState().hasActivePlayer() && apart.size() < 5) {
                ++idleChecks;
                const kvdm::GameState& state = game->getGameState();
                std::string fault = boardAgainstRules();
                const kvdm::Player* active = state.activePlayer();
                if (!state.explicitCurrentPlayer() && screen->getShownPlayerSeat() != active->seat())
                    fault += " the counter stands in seat " + std::to_string(screen->getShownPlayerSeat()) +
                             "'s dock, the rules play seat " + std::to_string(active->seat());
                const std::string turn = std::to_string(state.turn()) + "/" + std::to_string(state.maxNbrTurns());
                if (counterText() != turn)
                    fault += " the counter shows " + counterText() + ", the rules are at " + turn;
                if (!fault.empty())
                    apart.push_back("after event " + std::to_string(screen->getAppliedEventCount()) + ":" + fault);
            }
            // A round as it plays, then one hurried through by Skip: neither runs ahead of the rules.
            if (turns >= 4 && !screen->isHurrying())
                screen->skipAnimations();
            return turns >= 7;
        },
        std::chrono::seconds(300)))
        << turns << " turns started, " << events << " events";
    EXPECT_GT(attacks, 3u) << "the bots conquered nothing to check";
    EXPECT_GT(idleChecks, 20u);
    for (const std::string& fault : early)
        ADD_FAILURE() << fault;
    for (const std::string& fault : apart)
        ADD_FAILURE() << fault;
}

} // namespace
