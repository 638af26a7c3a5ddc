// The Dunmarrow races and powers, each shown changing an outcome.
#include "testsupport/ExpansionFixture.h"

#include "dunmarrow/DunmarrowComponents.h"
#include "dunmarrow/DunmarrowTokens.h"

using namespace kvtest;

// Builds a small game for each scenario with XFixture, hands combos to players and calls the race
// and power hooks directly, then compares coins, attack costs and token locations. activate() has
// to come before checks that depend on the turn, since the rules read the active combo and the
// player state from the game state. The hooks are called by hand, so a region passed to
// onRegionConquered or onRegionLost does not change hands by itself. Where a combo declines and
// gives up tokens, decline() comes first and removeTokensOnDecline() then clears them.
TEST(DunmarrowTest, BarbariansAndPixiesStayPutWhileRedeploying)
{
    for (const char* name : {"Barbarian", "Pixy", "Ratmen"}) {
        SCOPED_TRACE(name);
        // Ratmen are the control: they have no such restriction, so a refusal for the other two
        // comes from the race and not from the phase or the map.
        const bool plain = std::string(name) == "Ratmen";
        XFixture f;
        RacePowerCombo* c = f.give(0, name, "Hill");
        f.place(c, f.region("farm1"), 2);
        f.place(c, f.region("forest1"), 2);
        const Token* onRegion = f.state->regionTokens(f.region("farm1"))[0];
        // The same tokens are asked in both phases, because the ban covers redeployment and must
        // not stop the races from attacking.
        for (EPlayerState ps : {EPlayerState::Redeploy, EPlayerState::Conquer}) {
            f.activate(0, c, ps);
            const bool redeploy = ps == EPlayerState::Redeploy;
            // True for Ratmen in Redeploy alone. In Conquer no hand token may simply be put on an
            // own region, whatever the race.
            EXPECT_EQ(f.handToken(c)->canBePlacedAt(*f.state, Location::makeRegion(f.region("forest1"))),
                      plain && redeploy);
            EXPECT_EQ(onRegion->canBeTaken(*f.state), plain && redeploy);
            // Differs from the region check above: in Conquer a hand token must be free to attack,
            // so Barbarians give false || true = true there and false || false = false in
            // Redeploy.
            EXPECT_EQ(f.handToken(c)->canBeTaken(*f.state), plain || !redeploy);
        }
    }
}

TEST(DunmarrowTest, PixiesEndEveryConquestOnePerRegion)
{
    XFixture f;
    RacePowerCombo* pixies = f.give(0, "Pixy", "Hill");
    // Emptying the hand first makes the final count exact: whatever is in it at the end came back
    // from the regions.
    f.handSize(pixies, 0);
    f.place(pixies, f.region("farm1"), 3);
    f.place(pixies, f.region("forest1"), 1);
    f.activate(0, pixies);
    // Leaves one token on each region and takes the surplus back: farm1 gives up 3 - 1 = 2,
    // forest1 gives up 1 - 1 = 0, so the hand ends at 2.
    pixies->onConquestEnd(*f.state);
    EXPECT_EQ(raceOn(f, pixies, "farm1"), 1);
    EXPECT_EQ(raceOn(f, pixies, "forest1"), 1);
    EXPECT_EQ(raceInHand(f, pixies), 2);
}

TEST(DunmarrowTest, HomunculiCollectTheTokensLeftOnTheirComboInTheRow)
{
    XFixture f;
    // The new combo goes to the end of the pile, which is why back() finds it on the next line.
    f.state->addComboToPile(RacePowerComboID(f.race("Homunculi"), f.power("Hill")));
    RacePowerCombo* lying = f.state->pile().back().get();
    // One token is due per skip; the loop below lays three by hand, as three skips would.
    EXPECT_EQ(lying->getTokensAddedWhenSkipped(), 1);
    for (int i = 0; i < 3; ++i)
        f.state->moveToken(f.fromBox("HomunculiToken"), Location::makeCombo(lying));
    EXPECT_EQ(f.state->comboTokens(*lying).size(), 3u);
    f.state->giveComboToPlayer(lying, *f.state->player(0));
    RacePowerCombo* picked = f.state->player(0)->liveCombos().front().get();
    // The 3 tokens lying on the combo come on top of the 9 it brings by itself, so 12 reach the
    // hand.
    EXPECT_EQ(raceInHand(f, picked), 5 + 4 + 3);
}

TEST(DunmarrowTest, LeprechaunsCashThePotsStillStandingAtTheirNextTurn)
{
    XFixture f;
    RacePowerCombo* lep = f.give(0, "Leprechaun", "Hill");
    EXPECT_EQ(f.inHand(0, "PotOfGoldToken"), 16);
    f.place(lep, f.region("farm1"), 1);
    f.place(lep, f.region("forest1"), 1);
    // The list is taken before any pot moves, so pots[0] and pots[1] keep naming the same two
    // tokens.
    Tokens pots = f.state->player(0)->handTokens().ofType("PotOfGoldToken");
    f.state->moveToken(pots[0], Location::makeRegion(f.region("farm1")));
    f.state->moveToken(pots[1], Location::makeRegion(f.region("forest1")));
    f.activate(0, lep, EPlayerState::ConquerOrDeclineOrAbandon);
    // Pays one coin for each pot still on a region: the 5 starting coins become 7.
    lep->collectTokens(*f.state);
    EXPECT_EQ(f.coins(0), 5 + 2);
    auto bonus = f.all<BonusNotification>();
    // Each pot posts its own notification, and the region in it tells the two apart.
    ASSERT_EQ(bonus.size(), 2u);
    EXPECT_EQ(bonus[0]->bonuses[0]->region, f.region("farm1"));
    EXPECT_EQ(bonus[1]->bonuses[0]->region, f.region("forest1"));
    EXPECT_EQ(f.on("farm1", "PotOfGoldToken"), 0);
    // A cashed pot does not return to the hand: 16 less the 2 that were placed leaves 14.
    EXPECT_EQ(f.inHand(0, "PotOfGoldToken"), 14);

    lep->decline();
    lep->removeTokensOnDecline(*f.state);
    // The 14 pots from the hand join the 2 already cashed, so the box holds the full 16 again.
    EXPECT_EQ(f.inBox("PotOfGoldToken"), 16);
}

TEST(DunmarrowTest, PygmiesRollForLostRegionsUnlessTakenByTheWandOrInDecline)
{
    XFixture f;
    RacePowerCombo* pygmies = f.give(0, "Pygmy", "Hill");
    // This combo is here to supply a foreign race token as the attacker; its power plays no part.
    RacePowerCombo* sorcerers = f.give(1, "Sorcerer", "Alchemist");
    const Token* sword = f.fromBox("SwordToken");
    EXPECT_TRUE(pygmies->checkAttackTokenType(*f.state, f.handToken(sorcerers)));
    EXPECT_TRUE(pygmies->checkAttackTokenType(*f.state, sword));
    // The wand is the one attacking token here that yields no roll while the Pygmies are active.
    EXPECT_FALSE(pygmies->checkAttackTokenType(*f.state, f.box->tokensOfType("MagicWandToken")[0]));
    pygmies->decline();
    // The same Sorcerer token that gave true above now gives false, so the decline alone makes the
    // difference.
    EXPECT_FALSE(pygmies->checkAttackTokenType(*f.state, f.handToken(sorcerers)));
}

TEST(DunmarrowTest, BarricadeAndImperialRewardFewOrManyRegions)
{
    struct Case {
        const char* power;
        int regions;
        int extra;
    };
    // The loop below indexes this array with the region count, so a case with more than six
    // regions needs more names.
    const char* names[] = {"farm1", "forest1", "mount1", "swamp1", "forest2", "swamp2"};
    // Barricade pays 3 up to four regions, zero included, and nothing from five on. Imperial pays
    // one for each region beyond three: 4 - 3 = 1 and 6 - 3 = 3.
    for (const Case c : {Case{"Barricade", 4, 3}, Case{"Barricade", 5, 0}, Case{"Barricade", 0, 3},
                         Case{"Imperial", 3, 0}, Case{"Imperial", 4, 1}, Case{"Imperial", 6, 3}}) {
        XFixture f;
        RacePowerCombo* combo = f.give(0, "Ratmen", c.power);
        for (int i = 0; i < c.regions; ++i)
            f.place(combo, f.region(names[i]), 1);
        // One coin per region plus the extra: Barricade with 4 regions totals 7, with 5 it drops
        // to 5.
        EXPECT_EQ(f.awardsTotal(combo), c.regions + c.extra) << c.power << " " << c.regions;
        combo->decline();
        // A declined combo keeps its coin per region and loses the power's extra.
        EXPECT_EQ(f.awardsTotal(combo), c.regions) << c.power << " in decline";
    }
}

TEST(DunmarrowTest, CatapultReachesTwoStepsAwayOverLandOnceATurn)
{
    XFixture f(4);
    RacePowerCombo* combo = f.give(0, "Ratmen", "Catapult");
    const Power* power = combo->power();
    const Token* catapult = CatapultPower::catapultToken(power);
    ASSERT_NE(catapult, nullptr);
    EXPECT_EQ(f.state->tokenLocation(catapult).kind(), Location::PlayerHand);
    // There is no catapult region while the token is in a hand, so callers must expect null.
    EXPECT_EQ(CatapultPower::catapultRegion(power, *f.state), nullptr);
    f.place(combo, f.region("forest1"), 1);
    f.activate(0, combo);
    EXPECT_TRUE(catapult->canBeTaken(*f.state));
    EXPECT_TRUE(catapult->canBePlacedAt(*f.state, Location::makeRegion(f.region("forest1"))));
    // hill1 is not occupied by the combo, and the catapult may go only to a region the active
    // combo holds.
    EXPECT_FALSE(catapult->canBePlacedAt(*f.state, Location::makeRegion(f.region("hill1"))));
    f.state->moveToken(catapult, Location::makeRegion(f.region("forest1")));
    EXPECT_EQ(CatapultPower::catapultRegion(power, *f.state), f.region("forest1"));
    // The catapult shields the region it stands on from attack, as its makesRegionImmune says.
    EXPECT_TRUE(f.state->isRegionProtected(f.region("forest1")));

    EXPECT_TRUE(CatapultPower::canCatapultReach(power, *f.state, f.region("farm3")));  // over farm2 / hill1
    EXPECT_FALSE(CatapultPower::canCatapultReach(power, *f.state, f.region("farm2"))); // next door
    EXPECT_FALSE(CatapultPower::canCatapultReach(power, *f.state, f.region("farm1"))); // only over the sea
    EXPECT_EQ(f.cost(combo, f.region("farm3")), 1); // two steps away and one token cheaper
    EXPECT_EQ(f.cost(combo, f.region("farm2")), 2);
    // A cost of -1 means the region cannot be attacked at all; it is not a discount.
    EXPECT_EQ(f.cost(combo, f.region("farm1")), -1);

    // One conquest uses the catapult up for the turn. farm2 is not placed for the combo, so farm3
    // stays two steps away and the -1 below comes from the spent shot.
    combo->onRegionConquered(*f.state, f.region("farm2"));
    EXPECT_FALSE(CatapultPower::canCatapultReach(power, *f.state, f.region("farm3")));
    EXPECT_EQ(f.cost(combo, f.region("farm3")), -1);

    // On the next turn collectTokens brings the catapult back to the hand and sets its state to 0,
    // ready to fire again.
    f.state->setTurn(2);
    combo->collectTokens(*f.state);
    EXPECT_EQ(f.state->tokenLocation(catapult).kind(), Location::PlayerHand);
    EXPECT_EQ(f.state->tokenState(catapult), 0);
}

TEST(DunmarrowTest, CatapultLeavesAnAbandonedRegionOnlyWithTheFix)
{
    for (bool fix : {true, false}) {
        auto options = expansionOptions(4, expansionPackNames());
        // A default-constructed RulesVersion message selects the rules under which the catapult
        // stays behind on an abandoned region.
        if (!fix)
            options->rulesVersion = RulesVersion::fromPb(pb::RulesVersion());
        XFixture f(4, options);
        RacePowerCombo* combo = f.give(0, "Ratmen", "Catapult");
        const Token* catapult = CatapultPower::catapultToken(combo->power());
        f.state->moveToken(catapult, Location::makeRegion(f.region("forest1")));
        f.activate(0, combo, EPlayerState::ConquerOrAbandon);
        combo->onRegionAbandoned(*f.state, f.region("forest1"));
        // Under the default options of the fixture the abandoned catapult goes back to its owner's
        // hand; under the other rules it remains on forest1.
        EXPECT_EQ(f.state->tokenLocation(catapult).kind(), fix ? Location::PlayerHand : Location::RegionKind);
    }
}

TEST(DunmarrowTest, CatapultFiredBeforeDeclineIsFreshForItsNextOwner)
{
    XFixture f(4);
    RacePowerCombo* combo = f.give(0, "Ratmen", "Catapult");
    const Token* catapult = CatapultPower::catapultToken(combo->power());
    f.state->moveToken(catapult, Location::makeRegion(f.region("forest1")));
    f.place(combo, f.region("forest1"), 1);
    f.activate(0, combo);
    combo->onRegionConquered(*f.state, f.region("farm2"));
    // State 1 marks the catapult as fired.
    EXPECT_EQ(f.state->tokenState(catapult), 1);
    combo->decline();
    combo->removeTokensOnDecline(*f.state);
    EXPECT_EQ(f.state->tokenLocation(catapult).kind(), Location::None);
    // The state has to be cleared along with the location, or the next owner would receive a
    // catapult that counts as fired.
    EXPECT_EQ(f.state->tokenState(catapult), 0);
}

TEST(DunmarrowTest, CorruptCombosAreAttackedOnlyByPlayersWithCoinsAndTakeOne)
{
    XFixture f;
    RacePowerCombo* corrupt = f.give(0, "Dwarf", "Corrupt");
    RacePowerCombo* attacker = f.give(1, "Ratmen", "Hill");
    f.place(corrupt, f.region("farm1"), 1);
    f.activate(1, attacker);
    f.state->player(1)->setCoins(0);
    // With no coin to hand over the attack is refused outright.
    EXPECT_EQ(f.cost(attacker, f.region("farm1")), -1);
    f.state->player(1)->setCoins(2);
    // The price stays 3, 2 for the region and 1 for the Dwarf; the coin owed is not part of the
    // token cost.
    EXPECT_EQ(f.cost(attacker, f.region("farm1")), 3);

    // The loser's hook takes the coin from the active player, so player 1 must be active here: 2
    // falls to 1 and the owner's 5 rises to 6.
    corrupt->onRegionLost(*f.state, f.region("farm1"));
    EXPECT_EQ(f.coins(0), 6);
    EXPECT_EQ(f.coins(1), 1);
    auto notes = f.all<CoinsTransferredNotification>();
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0]->player(), f.state->player(0));
    EXPECT_EQ(notes[0]->payer, f.state->player(1));

    corrupt->decline();
    f.state->player(1)->setCoins(0);
    EXPECT_EQ(f.cost(attacker, f.region("farm1")), 3); // a declined race: nothing to pay
    corrupt->onRegionLost(*f.state, f.region("farm1"));
    // Still 6: a lost region brings nothing once the Corrupt combo is in decline.
    EXPECT_EQ(f.coins(0), 6);
}

TEST(DunmarrowTest, MercenarySwordReturnsAfterEveryConquest)
{
    XFixture f;
    RacePowerCombo* merc = f.give(0, "Ratmen", "Mercenary");
    EXPECT_TRUE(merc->mayPayForReinforcement());
    const Token* sword = f.state->player(0)->handTokens().firstOfType("SwordToken");
    ASSERT_NE(sword, nullptr);
    f.activate(0, merc);
    f.state->moveToken(sword, Location::makeRegion(f.region("farm1")));
    // The conquest hook sends the sword from the region back to the hand, so it can be used for
    // the next attack.
    merc->onRegionConquered(*f.state, f.region("farm1"));
    EXPECT_EQ(f.inHand(0, "SwordToken"), 1);
    merc->decline();
    merc->removeTokensOnDecline(*f.state);
    EXPECT_EQ(f.inBox("SwordToken"), 1);
}
