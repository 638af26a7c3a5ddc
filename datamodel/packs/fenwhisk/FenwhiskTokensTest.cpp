// The Fenwhisk pack's special tokens: what they plan, where they go, and
// what they do when their region falls, alone and through the attack rules.
#include "testsupport/ExpansionFixture.h"

#include "fenwhisk/FenwhiskTokens.h"

using namespace kvtest;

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
    EXPECT_TRUE(winter->canBePlacedAt(*f.state, Location::makeRegion(f.region("mount1"))));   // next to farm1
    EXPECT_FALSE(winter->canBePlacedAt(*f.state, Location::makeRegion(f.region("forest1")))); // two steps
    // swamp1 gets a different winter token, so the refusal below comes from the region being taken
    // and not from the token's own place.
    f.put("WinterToken", f.region("swamp1"));
    EXPECT_FALSE(winter->canBePlacedAt(*f.state, Location::makeRegion(f.region("swamp1")))); // wintry already
    f.state->setPlayerState(EPlayerState::Conquer);
    EXPECT_FALSE(winter->canBeTaken(*f.state));
    // farm1 was accepted a few lines above. Only the player state has changed, so the state alone
    // must be enough to refuse it.
    EXPECT_FALSE(winter->canBePlacedAt(*f.state, Location::makeRegion(f.region("farm1"))));

    Tokens onSwamp = f.state->regionTokensOfType(f.region("swamp1"), "WinterToken");
    // The hook is called directly on the token, with a race token of the witches as the attacker,
    // so no attack rules take part.
    onSwamp[0]->onRegionConquered(*f.state, f.region("swamp1"), f.handToken(witches));
    EXPECT_EQ(f.on("swamp1", "WinterToken"), 1);
}

// ---------------------------------------------------------------- loot

TEST(ExpansionTokensTest, HiddenTrapStopsOtherRacesButNotTheSkags)
{
    // The trap is tried twice: -1 is the run without a die, while 3 is a last attack made with a
    // die roll.
    for (int die : {-1, 3}) {
        SCOPED_TRACE(die);
        XFixture f;
        RacePowerCombo* ratmen = f.give(0, "Ratmen", "Alchemist");
        RacePowerCombo* skags = f.give(1, "Skags", "Hill");
        const Token* trap = f.state->tokensInBox("LootToken", 10)[7];
        // Index 7 has to be a trap for the test to mean anything, so this is checked before the
        // token is used.
        ASSERT_TRUE(dynamic_cast<const LootToken*>(trap)->isAttack());
        f.state->moveToken(trap, Location::makeRegion(f.region("farm1")));
        f.place(skags, f.region("farm1"), 1);
        if (die >= 0)
            f.handSize(ratmen, 2); // a last attack: the die decides, then the trap
        // The hand is counted after handSize has changed it, so the loss is measured from the real
        // starting number.
        const int hand = raceInHand(f, ratmen);
        f.activate(0, ratmen);
        Core c(f, die);
        GameState& g = c.g();
        // From here on the game is read through the core's state, and regions are looked up by
        // name on that state's board.
        const Region* farm1 = g.board().regionByName("farm1");
        auto result = c.core.attackRegion(g.player(0)->handTokenOfCombo(*ratmen), farm1, nullptr);
        EXPECT_FALSE(result.second);
        EXPECT_EQ(result.first, die); // the replicas need the die that was rolled
        // Exactly one race token is lost, and the rest of the attackers are back in hand.
        EXPECT_EQ(g.player(0)->handTokens().countTokensOfRace(g, ratmen->race()), hand - 1);
        // The hidden trap has left the region and a shown attack token lies there instead. That
        // token is what makes the region protected below.
        EXPECT_EQ(g.regionTokensOfType(farm1, "LootAttackToken").size(), 1u);
        EXPECT_EQ(g.tokenLocation(trap).kind(), Location::None);
        EXPECT_EQ(c.seen(NotificationNames::LootAttack), 1);
        EXPECT_TRUE(g.isRegionProtected(farm1));
        EXPECT_EQ(g.occupyingCombo(farm1), g.player(1)->liveCombos().front().get());
    }

    XFixture f;
    RacePowerCombo* skags = f.give(0, "Skags", "Hill");
    // This trap is taken from index 8 and lies on farm1 with no defenders, so only the trap could
    // stop the attack.
    const Token* trap = f.state->tokensInBox("LootToken", 10)[8];
    f.state->moveToken(trap, Location::makeRegion(f.region("farm1")));
    f.activate(0, skags);
    Core c(f, 0);
    auto result =
        c.core.attackRegion(c.g().player(0)->handTokenOfCombo(*skags), c.g().board().regionByName("farm1"), nullptr);
    EXPECT_TRUE(result.second);
    // The trap is neither used up nor picked up when its own race conquers the region.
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
    // The faces at indexes 6, 0 and 2 are worth 3, 0 and 1, which covers the loot that pays
    // nothing.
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
        // The pick is announced even for the loot worth 0, so the count is 1 in each case.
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
    // The tokens come from the box definition rather than the hand, which lets the test place two
    // different ones by index.
    Tokens flows = f.box->tokensOfType("LavaToken");
    f.state->moveToken(flows[0], Location::makePlayerHand(f.state->player(0)));
    EXPECT_TRUE(flows[0]->canBeTaken(*f.state));
    EXPECT_TRUE(f.state->attackPlan(flows[0], f.region("forest1")));        // beside mount1
    EXPECT_FALSE(f.state->attackPlan(flows[0], f.region("farm2")));         // not beside it
    f.state->moveToken(flows[1], Location::makeRegion(f.region("swamp3"))); // fed by mount1 alone
    // mount1 is the only Mountain held and swamp3 already needs it, so nothing is left to feed
    // forest1, though it was allowed a moment ago.
    EXPECT_FALSE(f.state->attackPlan(flows[0], f.region("forest1")));
    // Holding a second Mountain helps forest1 without touching it: swamp3 can move over to mount3,
    // which frees mount1.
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
    // The enemy's hand is emptied first, so the two tokens counted there later can only be the two
    // defenders driven back, none of them lost.
    f.handSize(enemy, 0);
    f.place(enemy, f.region("farm1"), 2);
    const Token* flow = f.toHand("LavaToken", 0);
    f.activate(0, lava, EPlayerState::BeforeEndConquer);
    Core c(f, 0);
    GameState& g = c.g();
    const Region* farm1 = g.board().regionByName("farm1");
    auto result = c.core.attackRegion(flow, farm1, nullptr);
    // A single lava token is enough against two defenders, since its plan does not depend on their
    // number.
    EXPECT_TRUE(result.second);
    EXPECT_EQ(g.tokenLocation(flow).region(), farm1);
    EXPECT_EQ(g.player(1)->handTokens().size(), 2u);
    EXPECT_TRUE(g.isRegionProtected(farm1));
    // Lava protects the region but does not occupy it, so the region belongs to no combo
    // afterwards.
    EXPECT_EQ(g.occupyingCombo(farm1), nullptr);
}
