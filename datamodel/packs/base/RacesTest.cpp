// Each base race's own rule, shown changing an outcome.
#include "testsupport/RulesFixture.h"

#include "base/BaseComponents.h"

using namespace kvtest;

TEST(RacesTest, AmazonTakesBackUntilFourInHandAndStops)
{
    Fixture f;
    RacePowerCombo* a = f.give(0, "Amazon", "Alchemist");
    f.handSize(a, 2);
    f.place(a, f.region("farm1"), 3);
    f.place(a, f.region("forest1"), 1);
    f.place(a, f.region("hill1"), 2);
    f.activate(0, a, EPlayerState::Conquer);
    a->onConquestEnd(*f.state);
    EXPECT_EQ(raceInHand(f, a), 4);
    EXPECT_EQ(raceOn(f, a, "farm1"), 1);
    EXPECT_EQ(raceOn(f, a, "hill1"), 2);
    EXPECT_EQ(f.state->playerState(), EPlayerState::Conquer);
}

TEST(RacesTest, AmazonMustAbandonUntilFourAreBack)
{
    Fixture f;
    RacePowerCombo* a = f.give(0, "Amazon", "Alchemist");
    f.handSize(a, 1);
    for (const char* r : {"farm1", "forest1", "hill1"})
        f.place(a, f.region(r), 1);
    f.activate(0, a, EPlayerState::Conquer);
    a->onConquestEnd(*f.state);
    ASSERT_EQ(f.state->playerState(), EPlayerState::MustAbandon);
    const Token* onFarm = f.state->regionTokens(f.region("farm1"))[0];
    EXPECT_FALSE(onFarm->canBePlacedAt(*f.state, Location::makeRegion(f.region("hill1"))));
    EXPECT_FALSE(onFarm->canBePlacedAt(*f.state, Location::makePlayerHand(f.state->player(1))));
    for (const char* r : {"farm1", "forest1", "hill1"}) {
        const Token* t = f.state->regionTokens(f.region(r))[0];
        EXPECT_TRUE(t->canBeTaken(*f.state)) << r;
        EXPECT_TRUE(t->canBePlacedAt(*f.state, Location::makePlayerHand(a->player())));
        t->moveTo(*f.state, Location::makePlayerHand(a->player()));
    }
    EXPECT_EQ(f.state->playerState(), EPlayerState::Redeploy);
    // With four in hand none may leave it during redeployment.
    EXPECT_FALSE(f.handToken(a)->canBeTaken(*f.state));
    EXPECT_FALSE(a->checkFinishState(*f.state) == false);
}

TEST(RacesTest, DwarfMinesPayEvenInDeclineHumanFarmsDoNot)
{
    Fixture f;
    RacePowerCombo* d = f.give(0, "Dwarf", "Swamp");
    RacePowerCombo* h = f.give(1, "Human", "Hill");
    f.place(d, f.region("forest1"), 1); // mine
    f.place(h, f.region("farm1"), 1);
    EXPECT_EQ(f.awardsTotal(d), 2);
    EXPECT_EQ(f.awardsTotal(h), 2);
    d->decline();
    h->decline();
    EXPECT_EQ(f.awardsTotal(d), 2);
    EXPECT_EQ(f.awardsTotal(h), 1);
}

TEST(RacesTest, WizardMagicSources)
{
    Fixture f;
    RacePowerCombo* w = f.give(0, "Wizard", "Forest");
    f.place(w, f.region("farm2"), 1); // magic
    f.place(w, f.region("farm1"), 1);
    EXPECT_EQ(f.awardsTotal(w), 3);
    w->decline();
    EXPECT_EQ(f.awardsTotal(w), 2);
}

TEST(RacesTest, OrcAndPillagingPayForOccupiedConquests)
{
    Fixture f;
    RacePowerCombo* o = f.give(0, "Orc", "Pillaging");
    f.place(o, f.region("farm1"), 2);
    f.place(o, f.region("forest1"), 2);
    f.activate(0, o);
    f.markConquered(f.region("farm1"), Tokens{f.box->tokensOfType("LostTribeToken")[0]});
    f.markConquered(f.region("forest1"), Tokens{});
    // 2 regions + 1 (Orc) + 1 (Pillaging) for the one conquest that held tokens.
    EXPECT_EQ(f.awardsTotal(o), 4);
}

TEST(RacesTest, RatmenBringTheMostTokens)
{
    Fixture f;
    EXPECT_EQ(f.give(0, "Ratmen", "Alchemist")->player()->handTokens().size(), 12u);
    EXPECT_EQ(f.give(1, "Dwarf", "Merchant")->player()->handTokens().size(), 5u);
}

TEST(RacesTest, SkeletonGrowsOneTokenPerTwoConquests)
{
    Fixture f;
    RacePowerCombo* s = f.give(0, "Skeleton", "Hill");
    f.activate(0, s);
    for (const char* r : {"farm1", "forest1", "hill1", "swamp1", "farm2"})
        f.markConquered(f.region(r), Tokens{});
    int before = raceInHand(f, s);
    s->onConquestEnd(*f.state);
    EXPECT_EQ(raceInHand(f, s), before + 2);
    // The box holds only what the race has: none left, none gained.
    f.handSize(s, 20);
    s->onConquestEnd(*f.state);
    EXPECT_EQ(raceInHand(f, s), 20);
}

TEST(RacesTest, ElfKeepsItsTokensUnlessAWandConverts)
{
    Fixture f;
    RacePowerCombo* e = f.give(1, "Elf", "Hill");
    RacePowerCombo* r = f.give(0, "Ratmen", "Alchemist");
    f.activate(0, r);
    f.place(e, f.region("farm1"), 3);
    int before = raceInHand(f, e);
    const Token* elf = f.state->regionTokens(f.region("farm1"))[0];
    elf->onRegionConquered(*f.state, f.region("farm1"), f.handToken(r));
    EXPECT_EQ(raceInHand(f, e), before + 3);

    f.place(e, f.region("forest1"), 3);
    f.put("MagicWandToken", f.region("forest1"));
    before = raceInHand(f, e);
    f.state->regionTokens(f.region("forest1"))[0]->onRegionConquered(*f.state, f.region("forest1"), f.handToken(r));
    EXPECT_EQ(raceInHand(f, e), before + 2);
}

TEST(RacesTest, PlainRaceLosesOneTokenAndDeclinedRaceAll)
{
    Fixture f;
    RacePowerCombo* h = f.give(1, "Human", "Hill");
    RacePowerCombo* g = f.give(2, "Ghoul", "Forest");
    RacePowerCombo* r = f.give(0, "Ratmen", "Alchemist");
    f.activate(0, r);
    f.place(h, f.region("farm1"), 3);
    f.place(g, f.region("forest1"), 3);
    h->decline();
    g->decline();
    int humans = raceInHand(f, h), ghouls = raceInHand(f, g);
    f.state->regionTokens(f.region("farm1"))[0]->onRegionConquered(*f.state, f.region("farm1"), f.handToken(r));
    f.state->regionTokens(f.region("forest1"))[0]->onRegionConquered(*f.state, f.region("forest1"), f.handToken(r));
    EXPECT_EQ(raceInHand(f, h), humans);     // a decline race loses all
    EXPECT_EQ(raceInHand(f, g), ghouls + 2); // ghouls still act: one lost, two back
    EXPECT_TRUE(g->isPlaying());
    EXPECT_FALSE(h->isPlaying());
}

TEST(RacesTest, TrollLeavesALairUntilNoneIsLeft)
{
    Fixture f;
    RacePowerCombo* t = f.give(0, "Troll", "Hill");
    f.activate(0, t);
    for (int i = 0; i < 10; ++i)
        t->onRegionConquered(*f.state, f.state->board().regionAt(i));
    EXPECT_TRUE(f.state->regionTokens(f.state->board().regionAt(9)).hasType("TrollLairToken"));
    t->onRegionConquered(*f.state, f.state->board().regionAt(10));
    EXPECT_FALSE(f.state->regionTokens(f.state->board().regionAt(10)).hasType("TrollLairToken"));
    t->onRegionAbandoned(*f.state, f.state->board().regionAt(0));
    EXPECT_FALSE(f.state->regionTokens(f.state->board().regionAt(0)).hasType("TrollLairToken"));
    // The lair raises the region's defence.
    EXPECT_EQ(f.state->regionDefence(f.state->board().regionAt(1)), 3);
}

TEST(RacesTest, HalflingDigsTwoHolesOnlyUntilDecline)
{
    Fixture f;
    RacePowerCombo* h = f.give(0, "Halfling", "Hill");
    f.activate(0, h);
    const Region* r0 = f.region("farm1");
    const Region* r1 = f.region("forest1");
    const Region* r2 = f.region("hill1");
    h->onRegionConquered(*f.state, r0);
    h->onRegionConquered(*f.state, r1);
    h->onRegionConquered(*f.state, r2);
    EXPECT_TRUE(f.state->isRegionProtected(r0));
    EXPECT_TRUE(f.state->isRegionProtected(r1));
    EXPECT_FALSE(f.state->isRegionProtected(r2));
    h->onRegionAbandoned(*f.state, r0);
    h->onRegionConquered(*f.state, r2);
    EXPECT_FALSE(f.state->isRegionProtected(r2)); // a used hole is not dug again
    h->removeTokensOnDecline(*f.state);
    EXPECT_FALSE(f.state->isRegionProtected(r1));
    h->activate(2);
    h->onRegionConquered(*f.state, r2);
    EXPECT_TRUE(f.state->isRegionProtected(r2));
}

TEST(RacesTest, SorcererConvertsOneLoneTokenPerOpponentAndTurn)
{
    Fixture f;
    RacePowerCombo* victim = f.give(1, "Human", "Hill");
    RacePowerCombo* s = f.give(0, "Sorcerer", "Alchemist");
    const Token* wand = s->player()->handTokens().firstOfType("MagicWandToken");
    ASSERT_NE(wand, nullptr);
    f.place(s, f.region("farm1"), 2);
    f.place(victim, f.region("hill1"), 1);  // lone, next to farm1
    f.place(victim, f.region("mount2"), 2); // two tokens: not converted
    f.activate(0, s, EPlayerState::Conquer);
    EXPECT_TRUE(wand->canBeTaken(*f.state));
    {
        AttackPlan plan = f.state->attackPlan(wand, f.region("hill1"));
        ASSERT_TRUE(plan);
        ASSERT_EQ(plan->tokens.size(), 2u);
        EXPECT_EQ(f.state->tokenLocation(plan->tokens[1]).kind(), Location::None); // from the box
    }
    EXPECT_FALSE(f.state->canAttackRegion(wand, f.region("mount2"), nullptr));

    // Conquest done: the wand comes back and remembers the opponent.
    f.markConquered(f.region("hill1"), f.state->regionTokens(f.region("hill1")));
    f.state->moveToken(wand, Location::makeRegion(f.region("hill1")));
    s->onRegionConquered(*f.state, f.region("hill1"));
    EXPECT_EQ(f.state->tokenLocation(wand).kind(), Location::PlayerHand);
    EXPECT_EQ(f.state->tokenState(wand), 1 << 1);
    f.place(victim, f.region("swamp1"), 1); // lone, next to farm1, same opponent
    EXPECT_FALSE(f.state->canAttackRegion(wand, f.region("swamp1"), nullptr));
    s->onTurnEnding(*f.state);
    EXPECT_TRUE(f.state->canAttackRegion(wand, f.region("swamp1"), nullptr));
    // A declined opponent or an encampment is no target.
    victim->decline();
    EXPECT_FALSE(f.state->canAttackRegion(wand, f.region("swamp1"), nullptr));
}

TEST(RacesTest, SorcererWandIsUselessWithNoTokenInTheBox)
{
    Fixture f;
    RacePowerCombo* victim = f.give(1, "Human", "Hill");
    RacePowerCombo* s = f.give(0, "Sorcerer", "Alchemist");
    f.place(s, f.region("farm1"), 2);
    f.place(victim, f.region("hill1"), 1);
    f.activate(0, s, EPlayerState::Conquer);
    f.handSize(s, 16); // every Sorcerer token is now on the board or in hand
    const Token* wand = s->player()->handTokens().firstOfType("MagicWandToken");
    EXPECT_FALSE(wand->canBeTaken(*f.state));
}
