// The Quillspire races and powers, each shown changing an outcome.
#include "testsupport/ExpansionFixture.h"

#include "quillspire/QuillspireComponents.h"
#include "quillspire/QuillspireTokens.h"

using namespace kvtest;

// Drives the pack's race and power hooks one at a time on a small fixture board and checks what
// they change. A test gives combos to seats, places their tokens, calls hooks such as
// onConquestEnd or onRegionConquered directly, then counts tokens in hand, box and regions or
// reads the posted notifications. Because no turn is played, the test itself has to set up what a
// hook reads, such as region marks, the active combo and the player state. Steps inside a test
// build on each other, so later totals include the effect of earlier calls.
TEST(QuillspireTest, FaunsAndTheirVictimsGetTokensBackForEveryActiveRegionTaken)
{
    XFixture f;
    RacePowerCombo* faun = f.give(0, "Faun", "Hill");
    RacePowerCombo* a = f.give(1, "Ratmen", "Alchemist");
    RacePowerCombo* b = f.give(2, "Dwarf", "Swamp");
    f.handSize(a, 2);
    f.handSize(b, 2);
    f.activate(0, faun);
    f.place(a, f.region("farm1"), 1);
    f.markConquered(f.region("farm1"), f.state->regionTokens(f.region("farm1")));
    f.place(b, f.region("forest1"), 1);
    f.markConquered(f.region("forest1"), f.state->regionTokens(f.region("forest1")));
    // The Lost Tribe belongs to no active race, so this third conquered region earns nothing: the
    // Faun gains 2 tokens, not 3.
    f.put("LostTribeToken", f.region("mount1"));
    f.markConquered(f.region("mount1"), f.state->regionTokens(f.region("mount1")));

    faun->onConquestEnd(*f.state);
    EXPECT_EQ(raceInHand(f, faun), 9 + 2);
    EXPECT_EQ(raceInHand(f, a), 2 + 1);
    EXPECT_EQ(raceInHand(f, b), 2 + 1);
    // Two regions count, and each gives one token to the Faun and one to the loser: 2 * 2 = 4.
    EXPECT_EQ(f.all<RedeployingTokenNotification>().size(), 4u);
    auto moved = f.all<TokenRedeployedNotification>();
    ASSERT_EQ(moved.size(), 4u);
    EXPECT_EQ(moved[1]->player(), f.state->player(2)); // forest1 comes first in region order
    EXPECT_EQ(moved[1]->to.kind(), Location::PlayerHand);

    // Without Faun tokens left in the box only the losers get theirs.
    f.handSize(faun, 18);
    // The conquest marks are still in place, so a second call pays the losers again, from 3 to 4.
    // The Faun stays at 18 because all its tokens are already in hand.
    faun->onConquestEnd(*f.state);
    EXPECT_EQ(raceInHand(f, faun), 18);
    EXPECT_EQ(raceInHand(f, a), 4);
    EXPECT_EQ(raceInHand(f, b), 4);
}

TEST(QuillspireTest, ShrubmenForestsCannotBeAttackedEvenInDecline)
{
    XFixture f;
    RacePowerCombo* shrubs = f.give(0, "Shrubmen", "Hill");
    RacePowerCombo* other = f.give(1, "Ratmen", "Alchemist");
    f.place(shrubs, f.region("forest1"), 1);
    f.place(shrubs, f.region("farm1"), 1);
    f.activate(1, other);
    // A cost of -1 means the region cannot be attacked at all. Farm1, held by the same race with
    // one token as well, has an ordinary cost of 3, so the immunity comes from the forest.
    EXPECT_EQ(f.cost(other, f.region("forest1")), -1);
    EXPECT_EQ(f.cost(other, f.region("farm1")), 3);
    shrubs->decline();
    // The combo is now in decline and the forest is still closed, so the immunity does not depend
    // on the race being active.
    EXPECT_EQ(f.cost(other, f.region("forest1")), -1);
}

TEST(QuillspireTest, IgorsTurnEveryGroupOfLostTokensIntoANewIgor)
{
    XFixture f;
    RacePowerCombo* igor = f.give(0, "Igor", "Hill");
    EXPECT_TRUE(igor->hasIgorRule());
    // Lost tokens wait at the player location, which is separate from the player's hand;
    // assignedTokens reads them from there.
    const Location assigned = Location::makePlayer(f.state->player(0));
    for (int i = 0; i < 5; ++i)
        f.state->moveToken(f.fromBox("RatmenToken"), assigned);
    for (int i = 0; i < 2; ++i)
        f.state->moveToken(f.fromBox("LostTribeToken"), assigned);
    // The exchange depends on the player state. It happens in this one and is refused in
    // ExtraConquer further down.
    f.activate(0, igor, EPlayerState::ConquerOrDeclineOrAbandon);
    // With three players an Igor costs three lost tokens, and Ratmen and Lost Tribes count alike:
    // 5 + 2 = 7 gives two Igors, uses six tokens and leaves one.
    igor->collectTokens(*f.state);
    EXPECT_EQ(f.state->player(0)->assignedTokens().size(), 1u);
    EXPECT_EQ(raceInHand(f, igor), 8 + 2);
    auto notes = f.all<LostTokensTransformedInIgorNotification>();
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0]->transformed.size(), 6u);
    EXPECT_EQ(notes[0]->igorTokens.size(), 2u);
    EXPECT_EQ(notes[0]->combo(), igor);

    // Two lost tokens in a three-player game are not enough.
    f.state->moveToken(f.fromBox("RatmenToken"), assigned);
    igor->collectTokens(*f.state);
    EXPECT_EQ(f.state->player(0)->assignedTokens().size(), 2u);
    EXPECT_EQ(f.all<LostTokensTransformedInIgorNotification>().size(), 1u);

    // With the fix, nothing happens while the conquest goes on.
    f.state->moveToken(f.fromBox("RatmenToken"), assigned);
    f.state->setPlayerState(EPlayerState::ExtraConquer);
    igor->collectTokens(*f.state);
    // Three tokens would now be a full group, so only the player state keeps them from being
    // exchanged.
    EXPECT_EQ(f.state->player(0)->assignedTokens().size(), 3u);
}

TEST(QuillspireTest, FireballsAreEarnedOnMagicSourcesAndSpentInTheConquest)
{
    XFixture f;
    RacePowerCombo* fire = f.give(0, "Ratmen", "Fireball");
    EXPECT_EQ(f.inHand(0, "FireballToken"), 0);
    f.place(fire, f.region("farm2"), 1); // magic
    f.place(fire, f.region("hill1"), 1); // magic
    f.place(fire, f.region("farm1"), 1);
    f.activate(0, fire);
    // Two of the three regions held are magic, so this pays two fireballs; farm1 adds none.
    fire->onConquestEnd(*f.state);
    EXPECT_EQ(f.inHand(0, "FireballToken"), 2);
    fire->onConquestEnd(*f.state);
    EXPECT_EQ(f.inHand(0, "FireballToken"), 4);
    fire->onConquestEnd(*f.state); // the box is empty
    EXPECT_EQ(f.inHand(0, "FireballToken"), 4);

    const Token* thrown = f.state->player(0)->handTokens().firstOfType("FireballToken");
    // Puts the fireball where an attack would leave it, so that onRegionConquered has something to
    // take off the region and return to the box.
    f.state->moveToken(thrown, Location::makeRegion(f.region("mount1")));
    fire->onRegionConquered(*f.state, f.region("mount1"));
    EXPECT_EQ(f.on("mount1", "FireballToken"), 0);
    EXPECT_EQ(f.inBox("FireballToken"), 1);

    fire->decline();
    // One fireball is in the box and both magic regions are still held, yet the hand stays at 3: a
    // declined combo earns no more.
    fire->onConquestEnd(*f.state);
    EXPECT_EQ(f.inHand(0, "FireballToken"), 3);
    // Declining left the three fireballs in hand; it takes this separate call to return them, and
    // 3 + 1 makes all four.
    fire->removeTokensOnDecline(*f.state);
    EXPECT_EQ(f.inBox("FireballToken"), 4);
}

TEST(QuillspireTest, BehemothsAreStacksAsHighAsTheSwampsHeld)
{
    XFixture f;
    RacePowerCombo* combo = f.give(0, "Ratmen", "Behemoth");
    auto* power = dynamic_cast<const BehemothPower*>(combo->power());
    ASSERT_NE(power, nullptr);
    EXPECT_EQ(power->allowedBehemoths(*f.state), 0);
    for (const char* s : {"swamp1", "swamp2", "swamp3"})
        f.place(combo, f.region(s), 1);
    f.activate(0, combo);
    // One call is enough for three swamps, since the stacks are set from the number held and not
    // raised by one for each conquest.
    combo->onRegionConquered(*f.state, f.region("swamp3"));
    EXPECT_EQ(power->allowedBehemoths(*f.state), 3);
    EXPECT_EQ(f.inHand(0, "MaleBehemothToken"), 3);
    EXPECT_EQ(f.inHand(0, "FemaleBehemothToken"), 3);

    // The male stands on swamp1; a move of one token moves the whole stack.
    f.state->setPlayerState(EPlayerState::Redeploy);
    // Any token of the type can stand for the whole stack, so the first one found will do.
    const Token* male = f.state->player(0)->handTokens().firstOfType("MaleBehemothToken");
    EXPECT_TRUE(male->canBeTaken(*f.state));
    EXPECT_TRUE(male->canBePlacedAt(*f.state, Location::makeRegion(f.region("swamp1"))));
    EXPECT_FALSE(male->canBePlacedAt(*f.state, Location::makeRegion(f.region("farm1"))));
    male->moveTo(*f.state, Location::makeRegion(f.region("swamp1")));
    EXPECT_EQ(f.on("swamp1", "MaleBehemothToken"), 3);

    // Losing swamp3 shrinks both Behemoths at once; the male stays on swamp1.
    f.clear(f.region("swamp3"));
    // The region is cleared before the hook runs, so the recount finds two swamps. Each stack
    // drops from 3 to 2, and the box then holds 6 - 2 = 4 males.
    combo->onRegionLost(*f.state, f.region("swamp3"));
    EXPECT_EQ(f.on("swamp1", "MaleBehemothToken"), 2);
    EXPECT_EQ(f.inHand(0, "FemaleBehemothToken"), 2);
    EXPECT_EQ(f.inBox("MaleBehemothToken"), 4);

    // Losing swamp1 sends the male stack back to the hand.
    f.clear(f.region("swamp2"));
    // Takes away just the race tokens, so the male stack is still standing on swamp1 when
    // onRegionLost runs.
    Tokens onSwamp1 = f.state->regionTokensOfType(f.region("swamp1"), "RatmenToken");
    for (const Token* t : onSwamp1)
        f.state->moveToken(t, Location::makeNone());
    combo->onRegionLost(*f.state, f.region("swamp1"));
    // No swamp is left, so both stacks shrink to nothing and all twelve tokens are back in the
    // box. With an allowance of 0, canBeTaken refuses as well.
    EXPECT_EQ(power->allowedBehemoths(*f.state), 0);
    EXPECT_EQ(f.inBox("MaleBehemothToken"), 6);
    EXPECT_EQ(f.inBox("FemaleBehemothToken"), 6);
    EXPECT_FALSE(male->canBeTaken(*f.state));
}

TEST(QuillspireTest, BehemothsNeverGrowBeyondSix)
{
    XFixture f(4);
    RacePowerCombo* combo = f.give(0, "Ratmen", "Behemoth");
    auto* power = dynamic_cast<const BehemothPower*>(combo->power());
    for (const char* s : {"swamp1", "swamp2", "swamp3", "swamp4", "swamp5", "swamp6", "swamp7"})
        f.place(combo, f.region(s), 1);
    f.activate(0, combo);
    combo->onRegionConquered(*f.state, f.region("swamp7"));
    // Seven swamps are held, one more than the cap, so the result is 6 and not 7.
    EXPECT_EQ(power->allowedBehemoths(*f.state), 6);
    EXPECT_EQ(f.inHand(0, "MaleBehemothToken"), 6);
    combo->decline();
    // The allowance falls to 0 with the decline itself, before removeTokensOnDecline is called.
    EXPECT_EQ(power->allowedBehemoths(*f.state), 0);
    combo->removeTokensOnDecline(*f.state);
    EXPECT_EQ(f.inBox("MaleBehemothToken"), 6);
}

TEST(QuillspireTest, AquaticRegionsPayByTheWaterOnly)
{
    XFixture f;
    RacePowerCombo* aqua = f.give(0, "Ratmen", "Aquatic");
    f.place(aqua, f.region("farm1"), 1); // no water around
    // The power cancels the ordinary coin of a region without water, so farm1 pays 0 and not 1.
    EXPECT_EQ(f.awardsTotal(aqua), 0);
    f.place(aqua, f.region("forest1"), 1); // by the sea
    f.place(aqua, f.region("hill1"), 1);   // by the lake
    EXPECT_EQ(f.awardsTotal(aqua), 4);
    Awards awards = aqua->turnAwards(*f.state);
    // Forest1 and hill1 have two awards each, the base coin and the water coin, and farm1 has a
    // single award of 0. Forest1 comes first in region order, which puts farm1 at index 2.
    ASSERT_EQ(awards.size(), 5u);
    EXPECT_EQ(awards[2]->region, f.region("farm1"));
    EXPECT_EQ(awards[2]->value, 0);
    EXPECT_EQ(awards[2]->component, aqua->power());

    f.put("WinterToken", f.region("forest1"));
    EXPECT_EQ(f.awardsTotal(aqua), 3); // winter takes the base coin, the water one stays
    aqua->decline();
    // In decline the water rule is gone: farm1 and hill1 pay their base coin, and forest1 pays
    // nothing under winter.
    EXPECT_EQ(f.awardsTotal(aqua), 2);
}
