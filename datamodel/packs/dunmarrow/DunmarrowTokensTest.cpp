// The Dunmarrow pack's special tokens: what they plan, where they go, and
// what they do when their region falls.
#include "testsupport/ExpansionFixture.h"

#include "dunmarrow/DunmarrowTokens.h"

using namespace kvtest;

// ---------------------------------------------------------------- pots of gold

TEST(ExpansionTokensTest, PotsOfGoldGoOneARegionWhileRedeployingAndPayTheirConqueror)
{
    XFixture f;
    RacePowerCombo* lep = f.give(1, "Leprechaun", "Hill");
    RacePowerCombo* ratmen = f.give(0, "Ratmen", "Alchemist");
    f.place(lep, f.region("farm1"), 1);
    f.place(lep, f.region("forest1"), 1);
    // Both pots are picked out while still in the hand, so the indices stay fixed when one of them
    // moves.
    Tokens pots = f.state->player(1)->handTokens().ofType("PotOfGoldToken");
    f.activate(1, lep, EPlayerState::Redeploy);
    EXPECT_TRUE(pots[0]->canBeTaken(*f.state));
    EXPECT_TRUE(pots[0]->canBePlacedAt(*f.state, Location::makeRegion(f.region("farm1"))));
    // mount1 is not held by the Leprechauns, so the pot is refused there.
    EXPECT_FALSE(pots[0]->canBePlacedAt(*f.state, Location::makeRegion(f.region("mount1"))));
    f.state->moveToken(pots[0], Location::makeRegion(f.region("farm1")));
    // The first pot already lies on farm1, and a region takes one pot at most.
    EXPECT_FALSE(pots[1]->canBePlacedAt(*f.state, Location::makeRegion(f.region("farm1"))));
    EXPECT_TRUE(pots[1]->canBePlacedAt(*f.state, Location::makePlayerHand(f.state->player(1))));
    // Leaving Redeploy closes both rules at once, even for forest1, which is held and has no pot.
    f.state->setPlayerState(EPlayerState::Conquer);
    EXPECT_FALSE(pots[1]->canBeTaken(*f.state));
    EXPECT_FALSE(pots[1]->canBePlacedAt(*f.state, Location::makeRegion(f.region("forest1"))));
    // A pot adds nothing to the defence.
    EXPECT_EQ(f.state->regionDefence(f.region("farm1")), 3);

    // The attacker has to be activated before the core is built on this state, since the pot pays
    // the active combo's player.
    f.activate(0, ratmen);
    Core c(f, 0);
    auto result =
        c.core.attackRegion(c.g().player(0)->handTokenOfCombo(*ratmen), c.g().board().regionByName("farm1"), nullptr);
    EXPECT_TRUE(result.second);
    // The conqueror's 5 starting coins rise by the one coin of the single pot on farm1.
    EXPECT_EQ(c.g().player(0)->getCoins(), 6);
    EXPECT_EQ(c.seen(NotificationNames::Bonus), 1);
    // Location::None is the box: a pot that has paid is out of play.
    EXPECT_EQ(c.g().tokenLocation(pots[0]).kind(), Location::None);
}

// ---------------------------------------------------------------- sword

TEST(ExpansionTokensTest, SwordPlansLastAttacksPaidWithACoin)
{
    struct Case {
        int defenders;
        int die; // 4: none rolled
        int coins;
        int expectedCost; // -1: no plan
        int expectedMissing;
    };
    // With two race tokens in hand and farm1 costing 2 plus its defenders, two defenders leave 4 -
    // 2 = 2 missing. Four defenders and a die of 1 leave 6 - 2 - 1 = 3 missing, from which the
    // sword takes the die to reach 2.
    const Case cases[] = {
        {2, 4, 5, 1, 2},  // short by 2: one coin
        {3, 4, 5, -1, 0}, // short by 3: refused
        {2, 4, 0, -1, 0}, // no coin: refused
        {1, 4, 5, 1, 1},  // short by 1: one coin
        {0, 4, 5, 0, 0},  // nothing missing: free
        {5, 1, 5, -1, 0}, // short by 3 once the die is taken off again
        {4, 1, 5, 1, 3},  // short by 2 after the die: one coin
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.defenders << " defenders, die " << c.die << ", " << c.coins << " coins");
        XFixture f;
        RacePowerCombo* merc = f.give(0, "Ratmen", "Mercenary");
        RacePowerCombo* enemy = f.give(1, "Dwarf", "Hill");
        // The shortfalls in the table hold only for a hand of exactly two.
        f.handSize(merc, 2);
        if (c.defenders)
            f.place(enemy, f.region("farm1"), c.defenders);
        f.state->player(0)->setCoins(c.coins);
        f.activate(0, merc);
        f.state->setDieValue(c.die);
        const Token* sword = f.state->player(0)->handTokens().firstOfType("SwordToken");
        // Asks the state for the plan instead of the token, so the route used in play is covered
        // as well.
        AttackPlan plan = f.state->attackPlan(sword, f.region("farm1"));
        if (c.expectedCost < 0) {
            EXPECT_FALSE(plan);
            // A refused plan is null, so the checks below must not touch it.
            continue;
        }
        ASSERT_TRUE(plan);
        EXPECT_EQ(plan->tokens[0], sword);
        // The sword and the two Ratmen from the hand.
        EXPECT_EQ(plan->tokens.size(), 3u);
        EXPECT_EQ(plan->costValue, c.expectedCost);
        EXPECT_EQ(plan->costFlag, 1);
        // The unreduced shortfall: in the last case 3, although the price was worked out from 2.
        EXPECT_EQ(plan->missing, c.expectedMissing);
    }
}

TEST(ExpansionTokensTest, SwordMayBeTakenInAConquestWithCoinsAndEnoughTroops)
{
    XFixture f;
    RacePowerCombo* merc = f.give(0, "Ratmen", "Mercenary");
    const Token* sword = f.state->player(0)->handTokens().firstOfType("SwordToken");
    f.activate(0, merc);
    // The starting point, with all conditions met. Below, one condition fails at a time.
    EXPECT_TRUE(sword->canBeTaken(*f.state));
    f.state->player(0)->setCoins(0);
    EXPECT_FALSE(sword->canBeTaken(*f.state));
    // Coins are restored before the hand is emptied, so the next refusal can only come from the
    // missing troops.
    f.state->player(0)->setCoins(1);
    f.handSize(merc, 0);
    EXPECT_FALSE(sword->canBeTaken(*f.state));
    // One token in hand is enough again, which leaves the phase as the sole reason for the last
    // refusal.
    f.handSize(merc, 1);
    f.state->setPlayerState(EPlayerState::Redeploy);
    EXPECT_FALSE(sword->canBeTaken(*f.state));
}
