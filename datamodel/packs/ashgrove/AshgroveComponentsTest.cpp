// The Ashgrove races and powers, each shown changing an outcome.
#include "testsupport/ExpansionFixture.h"

#include "ashgrove/AshgroveComponents.h"
#include "ashgrove/AshgroveTokens.h"

using namespace kvtest;

TEST(AshgroveTest, GoblinsPayOneLessAgainstLostTribesAndDeclinedRaces)
{
    XFixture f;
    RacePowerCombo* goblins = f.give(0, "Goblin", "Alchemist");
    RacePowerCombo* enemy = f.give(1, "Ratmen", "Hill");
    RacePowerCombo* old = f.give(2, "Dwarf", "Swamp");
    f.put("LostTribeToken", f.region("farm1"));
    f.place(enemy, f.region("forest1"), 1);
    f.place(old, f.region("swamp1"), 1);
    // Only the Dwarfs decline. swamp1 and forest1 each hold one enemy token, so the difference
    // between their prices comes from the decline alone.
    old->decline();
    f.activate(0, goblins);
    EXPECT_EQ(f.cost(goblins, f.region("farm1")), 2);   // 3 - 1
    EXPECT_EQ(f.cost(goblins, f.region("forest1")), 3); // an active race: plain cost
    EXPECT_EQ(f.cost(goblins, f.region("swamp1")), 2);  // a race in decline
    EXPECT_EQ(f.cost(goblins, f.region("mount1")), 2);  // empty region: plain cost
}

TEST(AshgroveTest, WereCombosAttackCheaplyOnEvenTurnsOnly)
{
    XFixture f;
    RacePowerCombo* were = f.give(0, "Ratmen", "Were");
    f.activate(0, were);
    const Region* target = f.region("farm1");
    // farm1 is empty and plainly costs 2. On even turns the reduction of 2 would bring it to 0,
    // but the expected price is 1, so this also checks that a conquest costs at least one token.
    const int expected[] = {2, 1, 2, 1};
    for (int turn = 1; turn <= 4; ++turn) {
        f.state->setTurn(turn);
        EXPECT_EQ(f.cost(were, target), expected[turn - 1]) << "turn " << turn;
    }
}

TEST(AshgroveTest, KoboldsConquerInPairsAndAbandonAsOneStack)
{
    XFixture f;
    RacePowerCombo* kobolds = f.give(0, "Kobold", "Commando");
    EXPECT_EQ(kobolds->minAttackTokens(), 2);
    f.activate(0, kobolds);
    // Commando would make an empty region cost 1; Kobolds still need 2.
    EXPECT_EQ(f.cost(kobolds, f.region("farm1")), 2);
    // One Kobold in hand is below the minimum of 2, and the cost comes back as -1 rather than as a
    // number of tokens.
    f.handSize(kobolds, 1);
    EXPECT_EQ(f.cost(kobolds, f.region("farm1")), -1);

    f.place(kobolds, f.region("farm1"), 3);
    f.activate(0, kobolds, EPlayerState::ConquerOrDeclineOrAbandon);
    const Token* one = tokensOn(f, "farm1")[0];
    // Moving one token through the ordinary moveTo must take the other two along, because this
    // player state allows abandoning.
    one->moveTo(*f.state, Location::makePlayerHand(kobolds->player()));
    EXPECT_EQ(tokensOn(f, "farm1").size(), 0u);
    // The hand was set to 1 token and receives the stack of 3: 1 + 3 = 4.
    EXPECT_EQ(raceTokensIn(f, 0, kobolds), 4);

    f.place(kobolds, f.region("farm1"), 3);
    // The same move in Redeploy is an ordinary one: one token leaves and two stay.
    f.state->setPlayerState(EPlayerState::Redeploy);
    tokensOn(f, "farm1")[0]->moveTo(*f.state, Location::makePlayerHand(kobolds->player()));
    EXPECT_EQ(tokensOn(f, "farm1").size(), 2u);
}

TEST(AshgroveTest, AshgrovePowerAddsNoTokensAndCostsThreeToSkip)
{
    XFixture f;
    f.state->setActivePlayer(*f.state->player(0));
    RacePowerCombo* goblins = f.give(0, "Goblin", "Ashgrove");
    // The Goblins bring 6 tokens and the power brings 0.
    EXPECT_EQ(raceTokensIn(f, 0, goblins), 6);

    f.state->addComboToPile(RacePowerComboID(f.race("Ratmen"), f.power("Ashgrove")));
    f.state->addComboToPile(RacePowerComboID(f.race("Dwarf"), f.power("Hill")));
    f.state->addComboToPile(RacePowerComboID(f.race("Elf"), f.power("Swamp")));
    // Reaching the second combo means skipping the Ashgrove one: the usual 1 coin plus its extra 2
    // makes 3.
    EXPECT_EQ(f.state->netPickCost(*f.state->pile()[1]), 3);
    // The third combo also skips Dwarf and Hill, which adds only the plain 1: 3 + 1 = 4.
    EXPECT_EQ(f.state->netPickCost(*f.state->pile()[2]), 4);
}

TEST(AshgroveTest, HordesTokensAreRaceTokensOfThePairedRace)
{
    XFixture f;
    RacePowerCombo* goblins = f.give(0, "Goblin", "HordesOf");
    EXPECT_EQ(f.inHand(0, "HordesOfToken"), 2);
    // 6 from the race, 5 from the power and the 2 special tokens, which count as race tokens too.
    EXPECT_EQ(raceTokensIn(f, 0, goblins), 6 + 5 + 2);
    const Token* horde = f.state->player(0)->handTokens().firstOfType("HordesOfToken");
    f.state->moveToken(horde, Location::makeRegion(f.region("farm1")));
    // The horde stands alone here, so the region can be credited to the Goblins only through the
    // race the token reports.
    EXPECT_EQ(f.state->occupyingCombo(f.region("farm1")), goblins);
    EXPECT_EQ(f.state->raceTokensOnBoard(goblins->race()), 1);
    // A Goblin-held region defended by a horde alone still counts it.
    EXPECT_EQ(f.state->regionDefence(f.region("farm1")), 3);

    goblins->decline();
    // The token reports itself as active even after its combo has declined; it leaves play instead
    // of declining with the others.
    EXPECT_FALSE(horde->isInDecline(*f.state));
    goblins->removeTokensOnDecline(*f.state);
    // One horde was on the board and one in hand, and both must come back.
    EXPECT_EQ(f.inBox("HordesOfToken"), 2);
    EXPECT_EQ(f.state->raceTokensOnBoard(goblins->race()), 0);

    // Once the Goblins are gone the power may come back with another race.
    f.state->discardCombo(goblins);
    // A different race and a different player now receive the same two tokens from the box.
    RacePowerCombo* kobolds = f.give(1, "Kobold", "HordesOf");
    EXPECT_EQ(f.inHand(1, "HordesOfToken"), 2);
    EXPECT_EQ(raceTokensIn(f, 1, kobolds), 11 + 5 + 2);
    // horde still points to the token the Goblins used. Its old binding was cleared at decline, so
    // it must now name the Kobolds.
    EXPECT_EQ(static_cast<const RaceToken*>(horde)->race(*f.state), kobolds->race());
}

TEST(AshgroveTest, MaraudersGetAnExtraConquestPhase)
{
    XFixture f;
    RacePowerCombo* m = f.give(0, "Ratmen", "Marauding");
    EXPECT_TRUE(m->hasExtraConquestPhase());
    f.activate(0, m, EPlayerState::Conquer);
    EXPECT_EQ(m->getExtraPhaseName(*f.state), "MaraudingPhase");
    // The extra phase is offered only in Conquer; any other state must give the empty name.
    f.state->setPlayerState(EPlayerState::Redeploy);
    EXPECT_EQ(m->getExtraPhaseName(*f.state), "");
}

TEST(AshgroveTest, RansackingTakesACoinFromActiveVictimsOnly)
{
    struct Case {
        int victimCoins;
        bool victimInDecline;
        int gained;
    };
    // A victim with coins pays 1, one with none pays nothing, and one in decline pays nothing
    // although it has 2 coins. Each case builds its own fixture, so coins and notifications do not
    // carry over.
    for (const Case c : {Case{2, false, 1}, Case{0, false, 0}, Case{2, true, 0}}) {
        XFixture f;
        RacePowerCombo* ransack = f.give(0, "Ratmen", "Ransacking");
        RacePowerCombo* victim = f.give(1, "Dwarf", "Hill");
        f.state->player(1)->setCoins(c.victimCoins);
        f.place(victim, f.region("farm1"), 1);
        if (c.victimInDecline)
            victim->decline();
        f.activate(0, ransack);
        // The hook asks the state which combo was defeated, so the conquest and the victim's
        // tokens must be recorded before it is called.
        f.markConquered(f.region("farm1"), tokensOn(f, "farm1"));
        ransack->onRegionConquered(*f.state, f.region("farm1"));
        // The attacker starts with 5 coins, so only the first case ends at 6.
        EXPECT_EQ(f.coins(0), 5 + c.gained);
        EXPECT_EQ(f.coins(1), c.victimCoins - c.gained);
        auto notes = f.all<CoinsTransferredNotification>();
        // A fatal check, because notes[0] is read below and must exist when a coin was gained.
        ASSERT_EQ(notes.size(), static_cast<size_t>(c.gained));
        if (c.gained) {
            EXPECT_EQ(notes[0]->player(), f.state->player(0));
            EXPECT_EQ(notes[0]->payer, f.state->player(1));
            EXPECT_EQ(notes[0]->region, f.region("farm1"));
        }
    }
}

TEST(AshgroveTest, HordesKeepTheirRaceInEachGameAndWhileOnTheBoard)
{
    // Two games of one box: the shared tokens belong to a different race in each.
    XFixture f;
    // The second game shares the box, and so the token objects, but has its own state.
    auto other = GameState::create(f.box);
    other->addPlayers({PlayerInfo{0, "A"}, PlayerInfo{1, "B"}, PlayerInfo{2, "C"}});
    f.give(0, "Goblin", "HordesOf");
    other->addComboToPile(RacePowerComboID(f.race("Kobold"), f.power("HordesOf")));
    other->giveComboToPlayer(other->pile().back().get(), *other->player(1));
    // One token object is asked twice below; only the state passed in can make the answers differ.
    const auto* horde = static_cast<const RaceToken*>(f.box->tokensOfType("HordesOfToken")[0]);
    EXPECT_EQ(horde->race(*f.state), f.race("Goblin"));
    EXPECT_EQ(horde->race(*other), f.race("Kobold"));

    // A copy of the power elsewhere does not take the tokens already out.
    RacePowerCombo* goblins = f.state->player(0)->liveCombos().front().get();
    f.state->moveToken(horde, Location::makeRegion(f.region("farm1")));
    // The copier sits in seat 1, after the Goblins in seat 0. A fresh lookup would take the last
    // match and answer Human, so the check below passes only if the stored binding is used.
    RacePowerCombo* copier = f.give(1, "Human", "Copycat");
    copier->setCopiedPower(*f.state, f.power("HordesOf"));
    EXPECT_EQ(horde->race(*f.state), goblins->race());
    // Taking the horde off the board must lower the Goblins' count from 1 to 0 and leave the
    // copier's at 0. Had the race changed while the token was out, the two counts would no longer
    // match the board.
    f.state->moveToken(horde, Location::makeNone());
    EXPECT_EQ(f.state->raceTokensOnBoard(goblins->race()), 0);
    EXPECT_EQ(f.state->raceTokensOnBoard(copier->race()), 0);
}
