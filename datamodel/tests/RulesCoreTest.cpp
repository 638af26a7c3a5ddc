// The rules core's turn machine and conquest on small hand-made states.
#include "testsupport/RulesFixture.h"

#include "kvdm/Notifications.h"
#include "kvdm/RulesCore.h"

#include <vector>

using namespace kvtest;

namespace {

// Wraps a RulesCore around the state a fixture built and records each notification the core posts,
// so that tests can check both the state and what was told.
struct Core {
    // Must stay declared before core, whose constructor takes f.box.
    Fixture f;
    RulesCore core;
    std::vector<std::unique_ptr<VRN::Notification>> posted;

    explicit Core(int players = 3) : f(players), core(f.box)
    {
        core.replaceState(std::move(f.state));
        // The sink captures this, so a Core has to stay at the address where it was built.
        core.notificationSink = [this](std::unique_ptr<VRN::Notification> n) { posted.push_back(std::move(n)); };
        f.state.reset();
    }
    GameState& g() { return core.state(); }
    // The fixture's helpers work on whichever state it holds.
    template <class F> auto with(F&& fn)
    {
        // Lends the core's state to the fixture while fn runs; the core remains the owner. fn must
        // not replace f.state or call with() again, as either would delete the state the core
        // still uses.
        f.state.reset(&core.state());
        auto release = [this] { f.state.release(); };
        struct Guard {
            std::function<void()> r;
            // Runs on return and on an exception alike. Without the release the fixture and the
            // core would both delete the state.
            ~Guard() { r(); }
        } guard{release};
        return fn(f);
    }
    int count(const std::string& name) const
    {
        int n = 0;
        for (const auto& p : posted)
            n += p->getName() == name;
        return n;
    }
};

} // namespace

TEST(RulesCoreTest, RedeployRequestLeavesMustAbandonInPlace)
{
    Core c;
    c.g().setActivePlayer(*c.g().player(0));
    // Set on the state itself, past the core's transition rules; only the request made through
    // core below is under test.
    c.g().setPlayerState(EPlayerState::MustAbandon);
    // Drops whatever the setup posted, so the count covers the request alone.
    c.posted.clear();
    c.core.setPlayerState(EPlayerState::Redeploy);
    EXPECT_EQ(c.g().playerState(), EPlayerState::MustAbandon);
    EXPECT_EQ(c.count(NotificationNames::PlayerStateChanged), 0);
}

TEST(RulesCoreTest, LeavingConquestResetsTheDieExceptIntoTheMercenaryOffer)
{
    const struct {
        EPlayerState to;
        int die;
    } cases[] = {{EPlayerState::Conquer, 2},
                 {EPlayerState::ExtraConquer, 2},
                 {EPlayerState::MercenaryAfterFailedReinforcement, 2},
                 {EPlayerState::Redeploy, 4},
                 {EPlayerState::Scoring, 4},
                 {EPlayerState::PickCombo, 4}};
    // A die of 2 survives while the conquest goes on or the mercenary offer follows; every other
    // target in the table puts it back to 4. Each case needs a fresh Core, since the transition
    // changes the state.
    for (const auto& k : cases) {
        Core c;
        c.g().setActivePlayer(*c.g().player(0));
        c.g().setPlayerState(EPlayerState::Conquer);
        c.g().setDieValue(2);
        c.core.setPlayerState(k.to);
        EXPECT_EQ(c.g().dieValue(), k.die) << static_cast<int>(k.to);
    }
}

TEST(RulesCoreTest, TurnCountsWhenTheFirstSeatPlaysAgain)
{
    Core c(2);
    c.core.startGame(1);
    EXPECT_EQ(c.g().turn(), 1);
    EXPECT_EQ(c.g().activePlayer()->seat(), 1);
    EXPECT_EQ(c.g().playerState(), EPlayerState::PickCombo);
    EXPECT_EQ(c.g().pile().size(), 6u);
    // Seat 1 opened the game, so seat 0 still plays in turn 1; the count goes to 2 only when seat
    // 1 starts again.
    c.core.startTurn(*c.g().player(0));
    EXPECT_EQ(c.g().turn(), 1);
    c.core.startTurn(*c.g().player(1));
    EXPECT_EQ(c.g().turn(), 2);
    EXPECT_EQ(c.g().playerState(), EPlayerState::PickCombo);
}

TEST(RulesCoreTest, EndOfGameTellsTheStateChangeTwice)
{
    Core c;
    c.core.startGame(0);
    c.posted.clear();
    c.core.setPlayerState(EPlayerState::AfterEnd);
    ASSERT_EQ(c.count(NotificationNames::PlayerStateChanged), 2);
    for (const auto& n : c.posted)
        if (auto* s = dynamic_cast<PlayerStateChangedNotification*>(n.get())) {
            // Both notifications name PickCombo as the previous state, so the second is a repeat
            // and not a step from AfterEnd to itself.
            EXPECT_EQ(s->previous, EPlayerState::PickCombo);
        }
}

TEST(RulesCoreTest, ReinforcementDieDecidesALastAttackTwoTokensShort)
{
    // An empty edge region is one token short for a one-token hand; a lost
    // tribe on it makes that two.
    int target = -1;
    {
        // A throwaway game used only to find a fitting region. The index is kept rather than the
        // pointer, because every Core below has its own state and the probe is gone by then.
        Core probe;
        RacePowerCombo* combo = probe.with([](Fixture& f) { return f.give(0, "Human", "Alchemist"); });
        probe.with([&](Fixture& f) {
            f.activate(0, combo, EPlayerState::Conquer);
            f.handSize(combo, 1);
            return 0;
        });
        for (const Region* r : probe.g().board().regions()) {
            int missing = 0;
            int cost = probe.with([&](Fixture& f) { return f.cost(combo, r, &missing); });
            if (cost > 0 && missing == 1) {
                target = r->index();
                break;
            }
        }
    }
    ASSERT_GE(target, 0);
    // Two tokens short, faces 0 and 1 fail while 2 and 3 conquer, so both sides of the limit are
    // covered.
    for (int face : {0, 1, 2, 3}) {
        Core c;
        RacePowerCombo* combo = c.with([](Fixture& f) { return f.give(0, "Human", "Alchemist"); });
        c.with([&](Fixture& f) {
            f.activate(0, combo, EPlayerState::Conquer);
            f.handSize(combo, 1);
            return 0;
        });
        const Region* region = c.g().board().regionAt(target);
        int missing = 0;
        c.with([&](Fixture& f) {
            f.put(kLostTribeTokenType, region);
            return f.cost(combo, region, &missing);
        });
        ASSERT_EQ(missing, 2);
        int calls = 0;
        // Stands in for the random die: it gives the chosen face and counts the throws, of which
        // an attack may make just one.
        c.core.dieProvider = [&] {
            ++calls;
            return face;
        };
        const Token* token = combo->player()->handTokenOfCombo(*combo);
        auto result = c.core.attackRegion(token, region, nullptr);
        EXPECT_EQ(calls, 1);
        // The result pairs the face thrown with whether the region was taken.
        EXPECT_EQ(result.first, face);
        EXPECT_EQ(result.second, face >= 2) << face;
        EXPECT_EQ(c.g().tokenLocation(token).region() == region, face >= 2) << face;
        // Either way the conquest is over: a die attack is the last one.
        EXPECT_EQ(c.g().playerState(), EPlayerState::Redeploy) << face;
        // Leaving the conquest has already reset the die, so the face can be learned only from the
        // result, not from the state.
        EXPECT_EQ(c.g().dieValue(), 4);
    }
}

TEST(RulesCoreTest, MovingATokenTakesAwayTheDeclineOption)
{
    for (bool ontoRegion : {false, true}) {
        Core c;
        RacePowerCombo* combo = c.with([](Fixture& f) { return f.give(0, "Human", "Alchemist"); });
        const Region* r = c.g().board().regionAt(0);
        c.with([&](Fixture& f) {
            f.activate(0, combo, EPlayerState::ConquerOrDeclineOrAbandon);
            // Two tokens, so that one stays on region 0 when the other moves away.
            f.place(combo, r, 2);
            return 0;
        });
        const Token* token = c.g().regionTokens(r).firstOfType(combo->raceTokenType());
        Location to = ontoRegion ? Location::makeRegion(c.g().board().regionAt(1)) : Location::makePlayerHand(c.g().player(0));
        c.core.moveToken(token, to);
        // Declining is gone after either move. Back to the hand, abandoning is still open; onto
        // another region, only conquering is left.
        EXPECT_EQ(c.g().playerState(), ontoRegion ? EPlayerState::Conquer : EPlayerState::ConquerOrAbandon);
    }
}
