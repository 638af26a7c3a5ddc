// The expansions' special tokens: what they plan, where they go, and what
// they do when their region falls, alone and through the attack rules.
#include "ExpansionFixture.h"


using namespace kvtest;

namespace {
int raceInHand(XFixture& f, RacePowerCombo* c)
{
    return c->player()->handTokens().countTokensOfRace(*f.state, c->race());
}

} // namespace

// ---------------------------------------------------------------- pots of gold

TEST(ExpansionTokensTest, PotsOfGoldGoOneARegionWhileRedeployingAndPayTheirConqueror)
{
    XFixture f;
    RacePowerCombo* lep = f.give(1, "Leprechaun", "Hill");
    RacePowerCombo* ratmen = f.give(0, "Ratmen", "Alchemist");
    f.place(lep, f.region("farm1"), 1);
    f.place(lep, f.region("forest1"), 1);
    Tokens pots = f.state->player(1)->handTokens().ofType("PotOfGoldToken");
    f.activate(1, lep, EPlayerState::Redeploy);
    EXPECT_TRUE(pots[0]->canBeTaken(*f.state));
    EXPECT_TRUE(pots[0]->canBePlacedAt(*f.state, Location::makeRegion(f.region("farm1"))));
    EXPECT_FALSE(pots[0]->canBePlacedAt(*f.state, Location::makeRegion(f.region("mount1"))));
    f.state->moveToken(pots[0], Location::makeRegion(f.region("farm1")));
    EXPECT_FALSE(pots[1]->canBePlacedAt(*f.state, Location::makeRegion(f.region("farm1"))));
    EXPECT_TRUE(pots[1]->canBePlacedAt(*f.state, Location::makePlayerHand(f.state->player(1))));
    f.state->setPlayerState(EPlayerState::Conquer);
    EXPECT_FALSE(pots[1]->canBeTaken(*f.state));
    EXPECT_FALSE(pots[1]->canBePlacedAt(*f.state, Location::makeRegion(f.region("forest1"))));
    // A pot adds nothing to the defence.
    EXPECT_EQ(f.state->regionDefence(f.region("farm1")), 3);

    f.activate(0, ratmen);
    Core c(f, 0);
    auto result = c.core.attackRegion(c.g().player(0)->handTokenOfCombo(*ratmen), c.g().board().regionByName("farm1"),
                                      nullptr);
    EXPECT_TRUE(result.second);
    EXPECT_EQ(c.g().player(0)->getCoins(), 6);
    EXPECT_EQ(c.seen(NotificationNames::Bonus), 1);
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
    const Case cases[] = {
        {2, 4, 5, 1, 2},   // short by 2: one coin
        {3, 4, 5, -1, 0},  // short by 3: refused
        {2, 4, 0, -1, 0},  // no coin: refused
        {1, 4, 5, 1, 1},   // short by 1: one coin
        {0, 4, 5, 0, 0},   // nothing missing: free
        {5, 1, 5, -1, 0},  // short by 3 once the die is taken off again
        {4, 1, 5, 1, 3},   // short by 2 after the die: one coin
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.defenders << " defenders, die " << c.die << ", " << c.coins << " coins");
        XFixture f;
        RacePowerCombo* merc = f.give(0, "Ratmen", "Mercenary");
        RacePowerCombo* enemy = f.give(1, "Dwarf", "Hill");
        f.handSize(merc, 2);
        if (c.defenders)
            f.place(enemy, f.region("farm1"), c.defenders);
        f.state->player(0)->setCoins(c.coins);
        f.activate(0, merc);
        f.state->setDieValue(c.die);
        const Token* sword = f.state->player(0)->handTokens().firstOfType("SwordToken");
        AttackPlan plan = f.state->attackPlan(sword, f.region("farm1"));
        if (c.expectedCost < 0) {
            EXPECT_FALSE(plan);
            continue;
        }
        ASSERT_TRUE(plan);
        EXPECT_EQ(plan->tokens[0], sword);
        EXPECT_EQ(plan->tokens.size(), 3u);
        EXPECT_EQ(plan->costValue, c.expectedCost);
        EXPECT_EQ(plan->costFlag, 1);
        EXPECT_EQ(plan->missing, c.expectedMissing);
    }
}

TEST(ExpansionTokensTest, SwordMayBeTakenInAConquestWithCoinsAndEnoughTroops)
{
    XFixture f;
    RacePowerCombo* merc = f.give(0, "Ratmen", "Mercenary");
    const Token* sword = f.state->player(0)->handTokens().firstOfType("SwordToken");
    f.activate(0, merc);
    EXPECT_TRUE(sword->canBeTaken(*f.state));
    f.state->player(0)->setCoins(0);
    EXPECT_FALSE(sword->canBeTaken(*f.state));
    f.state->player(0)->setCoins(1);
    f.handSize(merc, 0);
    EXPECT_FALSE(sword->canBeTaken(*f.state));
    f.handSize(merc, 1);
    f.state->setPlayerState(EPlayerState::Redeploy);
    EXPECT_FALSE(sword->canBeTaken(*f.state));
}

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
    f.place(enemy, f.region("farm1"), 2);
    AttackPlan plan = f.state->attackPlan(balls[0], f.region("farm1"));
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->tokens.size(), 4u);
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
    EXPECT_FALSE(f.state->attackPlan(male, f.region("farm1")));
    f.place(combo, f.region("swamp3"), 1);
    combo->onRegionConquered(*f.state, f.region("swamp3"));
    ASSERT_EQ(f.inHand(0, "MaleBehemothToken"), 3);

    f.handSize(combo, 2);
    f.place(enemy, f.region("farm1"), 3); // defence 5: the race alone misses 3
    AttackPlan plan = f.state->attackPlan(male, f.region("farm1"));
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->missing, 0);
    ASSERT_EQ(plan->tokens.size(), 4u);
    EXPECT_EQ(plan->tokens.ofType("MaleBehemothToken").size(), 3u);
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
    f.state->setPlayerState(EPlayerState::DefeatedRedeploy);
    EXPECT_TRUE(male->canBeTaken(*f.state));
    f.state->setCurrentPlayer(f.state->player(1));
    EXPECT_FALSE(male->canBeTaken(*f.state)); // another player redeploys
    f.state->setCurrentPlayer(f.state->player(0));
    EXPECT_TRUE(male->canBePlacedAt(*f.state, Location::makeRegion(f.region("swamp1"))));
    EXPECT_FALSE(male->canBePlacedAt(*f.state, Location::makePlayerHand(f.state->player(0))));
    f.state->setPlayerState(EPlayerState::Conquer);
    EXPECT_FALSE(male->canBePlacedAt(*f.state, Location::makeRegion(f.region("swamp1"))));
}

// ---------------------------------------------------------------- winter

TEST(ExpansionTokensTest, WinterGoesOnOrBesideTheWitchesAndStaysWhenConquered)
{
    XFixture f;
    RacePowerCombo* witches = f.give(0, "IceWitches", "Hill");
    f.place(witches, f.region("farm1"), 1);
    const Token* winter = f.toHand("WinterToken", 0);
    f.activate(0, witches, EPlayerState::Redeploy);
    EXPECT_TRUE(winter->canBeTaken(*f.state));
    EXPECT_TRUE(winter->canBePlacedAt(*f.state, Location::makeRegion(f.region("farm1"))));
    EXPECT_TRUE(winter->canBePlacedAt(*f.state, Location::makeRegion(f.region("mount1")))); // next to farm1
    EXPECT_FALSE(winter->canBePlacedAt(*f.state, Location::makeRegion(f.region("forest1")))); // two steps
    f.put("WinterToken", f.region("swamp1"));
    EXPECT_FALSE(winter->canBePlacedAt(*f.state, Location::makeRegion(f.region("swamp1")))); // wintry already
    f.state->setPlayerState(EPlayerState::Conquer);
    EXPECT_FALSE(winter->canBeTaken(*f.state));
    EXPECT_FALSE(winter->canBePlacedAt(*f.state, Location::makeRegion(f.region("farm1"))));

    Tokens onSwamp = f.state->regionTokensOfType(f.region("swamp1"), "WinterToken");
    onSwamp[0]->onRegionConquered(*f.state, f.region("swamp1"), f.handToken(witches));
    EXPECT_EQ(f.on("swamp1", "WinterToken"), 1);
}

// ---------------------------------------------------------------- loot

TEST(ExpansionTokensTest, HiddenTrapStopsOtherRacesButNotTheSkags)
{
    for (int die : {-1, 3}) {
        SCOPED_TRACE(die);
        XFixture f;
        RacePowerCombo* ratmen = f.give(0, "Ratmen", "Alchemist");
        RacePowerCombo* skags = f.give(1, "Skags", "Hill");
        const Token* trap = f.state->tokensInBox("LootToken", 10)[7];
        ASSERT_TRUE(dynamic_cast<const LootToken*>(trap)->isAttack());
        f.state->moveToken(trap, Location::makeRegion(f.region("farm1")));
        f.place(skags, f.region("farm1"), 1);
        if (die >= 0)
            f.handSize(ratmen, 2); // a last attack: the die decides, then the trap
        const int hand = raceInHand(f, ratmen);
        f.activate(0, ratmen);
        Core c(f, die);
        GameState& g = c.g();
        const Region* farm1 = g.board().regionByName("farm1");
        auto result = c.core.attackRegion(g.player(0)->handTokenOfCombo(*ratmen), farm1, nullptr);
        EXPECT_FALSE(result.second);
        EXPECT_EQ(result.first, die); // the replicas need the die that was rolled
        EXPECT_EQ(g.player(0)->handTokens().countTokensOfRace(g, ratmen->race()), hand - 1);
        EXPECT_EQ(g.regionTokensOfType(farm1, "LootAttackToken").size(), 1u);
        EXPECT_EQ(g.tokenLocation(trap).kind(), Location::None);
        EXPECT_EQ(c.seen(NotificationNames::LootAttack), 1);
        EXPECT_TRUE(g.isRegionProtected(farm1));
        EXPECT_EQ(g.occupyingCombo(farm1), g.player(1)->liveCombos().front().get());
    }

    XFixture f;
    RacePowerCombo* skags = f.give(0, "Skags", "Hill");
    const Token* trap = f.state->tokensInBox("LootToken", 10)[8];
    f.state->moveToken(trap, Location::makeRegion(f.region("farm1")));
    f.activate(0, skags);
    Core c(f, 0);
    auto result = c.core.attackRegion(c.g().player(0)->handTokenOfCombo(*skags),
                                      c.g().board().regionByName("farm1"), nullptr);
    EXPECT_TRUE(result.second);
    EXPECT_EQ(c.g().tokenLocation(trap).region(), c.g().board().regionByName("farm1"));
    EXPECT_EQ(c.seen(NotificationNames::LootAttack), 0);
    // The Skags hide a second loot where they conquer.
    EXPECT_EQ(c.g().regionTokensOfType(c.g().board().regionByName("farm1"), "LootToken").size(), 2u);
}

TEST(ExpansionTokensTest, ConquerorsPickUpHiddenLoot)
{
    struct Case {
        int hiddenIndex;
        int coins;
    };
    for (const Case k : {Case{6, 3}, Case{0, 0}, Case{2, 1}}) {
        XFixture f;
        RacePowerCombo* ratmen = f.give(0, "Ratmen", "Alchemist");
        RacePowerCombo* skags = f.give(1, "Skags", "Hill");
        const Token* loot = f.state->tokensInBox("LootToken", 10)[static_cast<size_t>(k.hiddenIndex)];
        f.state->moveToken(loot, Location::makeRegion(f.region("farm1")));
        f.place(skags, f.region("farm1"), 1);
        f.activate(0, ratmen);
        Core c(f, 0);
        auto result = c.core.attackRegion(c.g().player(0)->handTokenOfCombo(*ratmen),
                                          c.g().board().regionByName("farm1"), nullptr);
        EXPECT_TRUE(result.second);
        EXPECT_EQ(c.g().player(0)->getCoins(), 5 + k.coins) << k.hiddenIndex;
        EXPECT_EQ(c.seen(NotificationNames::LootPick), 1);
        EXPECT_EQ(c.g().tokenLocation(loot).kind(), Location::None);
        (void)skags;
    }
}

// ---------------------------------------------------------------- lava

TEST(ExpansionTokensTest, LavaFlowsBesideTheCombosMountainsWhileSomeMountainCanFeedIt)
{
    XFixture f;
    RacePowerCombo* lava = f.give(0, "Ratmen", "Lava");
    f.place(lava, f.region("mount1"), 1);
    f.activate(0, lava, EPlayerState::BeforeEndConquer);
    Tokens flows = f.box->tokensOfType("LavaToken");
    f.state->moveToken(flows[0], Location::makePlayerHand(f.state->player(0)));
    EXPECT_TRUE(flows[0]->canBeTaken(*f.state));
    EXPECT_TRUE(f.state->attackPlan(flows[0], f.region("forest1")));    // beside mount1
    EXPECT_FALSE(f.state->attackPlan(flows[0], f.region("farm2")));     // not beside it
    f.state->moveToken(flows[1], Location::makeRegion(f.region("swamp3"))); // fed by mount1 alone
    EXPECT_FALSE(f.state->attackPlan(flows[0], f.region("forest1")));
    f.place(lava, f.region("mount3"), 1); // the lava on swamp3 can draw on mount3
    EXPECT_TRUE(f.state->attackPlan(flows[0], f.region("forest1")));
    f.state->setPlayerState(EPlayerState::Redeploy);
    EXPECT_FALSE(flows[0]->canBeTaken(*f.state));
}

TEST(ExpansionTokensTest, LavaDrivesDefendersBackWithoutLosses)
{
    XFixture f;
    RacePowerCombo* lava = f.give(0, "Ratmen", "Lava");
    RacePowerCombo* enemy = f.give(1, "Dwarf", "Hill");
    f.place(lava, f.region("mount1"), 1);
    f.handSize(enemy, 0);
    f.place(enemy, f.region("farm1"), 2);
    const Token* flow = f.toHand("LavaToken", 0);
    f.activate(0, lava, EPlayerState::BeforeEndConquer);
    Core c(f, 0);
    GameState& g = c.g();
    const Region* farm1 = g.board().regionByName("farm1");
    auto result = c.core.attackRegion(flow, farm1, nullptr);
    EXPECT_TRUE(result.second);
    EXPECT_EQ(g.tokenLocation(flow).region(), farm1);
    EXPECT_EQ(g.player(1)->handTokens().size(), 2u);
    EXPECT_TRUE(g.isRegionProtected(farm1));
    EXPECT_EQ(g.occupyingCombo(farm1), nullptr);
}
