// The Quillspire pack's special tokens: what they plan, where they go, and
// what they do when their region falls.
#include "testsupport/ExpansionFixture.h"

#include "quillspire/QuillspireTokens.h"

using namespace kvtest;

// ---------------------------------------------------------------- fireballs

TEST(ExpansionTokensTest, AFireballIsWorthTwoTokens)
{
    XFixture f;
    RacePowerCombo* fire = f.give(0, "Ratmen", "Fireball");
    RacePowerCombo* enemy = f.give(1, "Dwarf", "Hill");
    f.toHand("FireballToken", 0);
    f.toHand("FireballToken", 0);
    Tokens balls = f.state->player(0)->handTokens().ofType("FireballToken");
    f.activate(0, fire);
    EXPECT_TRUE(balls[0]->canBeTaken(*f.state));

    // The race plan misses one: the fireball covers it and frees one token.
    f.handSize(fire, 2);
    f.place(enemy, f.region("farm1"), 1);
    {
        // One Dwarf makes farm1 cost 3 and the hand holds 2, so the race plan misses 1. Half of
        // the fireball covers that and the other half replaces a race token.
        AttackPlan plan = f.state->attackPlan(balls[0], f.region("farm1"));
        ASSERT_TRUE(plan);
        EXPECT_EQ(plan->missing, 0);
        EXPECT_EQ(plan->tokens.size(), 2u); // the fireball and one race token
        EXPECT_EQ(plan->extraTokens, std::vector<const Token*>{balls[1]});
    }
    // Nothing to cover on an empty region: never fewer than the minimum.
    {
        AttackPlan plan = f.state->attackPlan(balls[0], f.region("mount1"));
        ASSERT_TRUE(plan);
        EXPECT_EQ(plan->tokens.size(), 2u);
    }
    // Five needed, two fireballs: three race tokens, then one.
    f.handSize(fire, 6);
    // Farm1 now holds three Dwarves and costs 5. Six in hand cover that, so both points of the
    // fireball are spare: 5 - 2 = 3 race tokens, plus the fireball, make 4.
    f.place(enemy, f.region("farm1"), 2);
    AttackPlan plan = f.state->attackPlan(balls[0], f.region("farm1"));
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->tokens.size(), 4u);
    // The plan was drawn up for balls[0], but balls[1] is the one spent. So balls[0] stays in the
    // new plan, and the race tokens drop from 3 to 1.
    AttackPlan second = balls[1]->applyAttack(*f.state, std::move(plan));
    ASSERT_TRUE(second);
    ASSERT_EQ(second->tokens.size(), 2u);
    EXPECT_EQ(second->tokens[0], balls[0]);
    EXPECT_TRUE(second->tokens[1]->isRaceToken());
    EXPECT_EQ(second->missing, 0);
    EXPECT_EQ(f.state->tokenLocation(balls[1]).kind(), Location::None);

    f.handSize(fire, 0);
    EXPECT_FALSE(balls[0]->canBeTaken(*f.state));
}

// ---------------------------------------------------------------- Behemoths

TEST(ExpansionTokensTest, ABehemothCountsAsManyTokensAsItsStack)
{
    XFixture f;
    RacePowerCombo* combo = f.give(0, "Ratmen", "Behemoth");
    RacePowerCombo* enemy = f.give(1, "Dwarf", "Hill");
    for (const char* s : {"swamp1", "forest2", "swamp2"})
        f.place(combo, f.region(s), 1);
    f.activate(0, combo);
    const Token* male = f.box->tokensOfType("MaleBehemothToken")[0];
    // No hook has run since the regions were placed, so no Behemoth has come to hand and there is
    // no stack to attack with.
    EXPECT_FALSE(f.state->attackPlan(male, f.region("farm1")));
    f.place(combo, f.region("swamp3"), 1);
    // The forest does not count: four regions are held, three of them swamps, so the stack is
    // three high.
    combo->onRegionConquered(*f.state, f.region("swamp3"));
    ASSERT_EQ(f.inHand(0, "MaleBehemothToken"), 3);

    f.handSize(combo, 2);
    f.place(enemy, f.region("farm1"), 3); // defence 5: the race alone misses 3
    AttackPlan plan = f.state->attackPlan(male, f.region("farm1"));
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->missing, 0);
    // The stack of 3 makes up the whole gap. Taking 3 from the 2 race tokens would leave none, so
    // the minimum keeps one: 3 + 1 = 4.
    ASSERT_EQ(plan->tokens.size(), 4u);
    EXPECT_EQ(plan->tokens.ofType("MaleBehemothToken").size(), 3u);
    // The stack is added ahead of the race tokens, so the race token is last, at index 3.
    EXPECT_TRUE(plan->tokens[3]->isRaceToken());
}

TEST(ExpansionTokensTest, BehemothsRedeployOnlyOntoTheirRegions)
{
    XFixture f;
    RacePowerCombo* combo = f.give(0, "Ratmen", "Behemoth");
    f.place(combo, f.region("swamp1"), 1);
    f.activate(0, combo);
    combo->onRegionConquered(*f.state, f.region("swamp1"));
    const Token* male = f.state->player(0)->handTokens().firstOfType("MaleBehemothToken");
    ASSERT_NE(male, nullptr);
    // This state brings in the stricter checks: the stack has to be in hand, and that hand has to
    // belong to the current player.
    f.state->setPlayerState(EPlayerState::DefeatedRedeploy);
    EXPECT_TRUE(male->canBeTaken(*f.state));
    f.state->setCurrentPlayer(f.state->player(1));
    EXPECT_FALSE(male->canBeTaken(*f.state)); // another player redeploys
    f.state->setCurrentPlayer(f.state->player(0));
    EXPECT_TRUE(male->canBePlacedAt(*f.state, Location::makeRegion(f.region("swamp1"))));
    // The same move to the hand would be accepted in the Redeploy state.
    EXPECT_FALSE(male->canBePlacedAt(*f.state, Location::makePlayerHand(f.state->player(0))));
    f.state->setPlayerState(EPlayerState::Conquer);
    // The region is still the combo's own; the refusal comes from the state alone, as Behemoths
    // are placed only while redeploying.
    EXPECT_FALSE(male->canBePlacedAt(*f.state, Location::makeRegion(f.region("swamp1"))));
}
