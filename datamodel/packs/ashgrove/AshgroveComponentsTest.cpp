// The Ashgrove and Tamsvel races and powers, each shown changing an outcome.
#include "ExpansionFixture.h"

using namespace kvtest;

namespace {
int raceTokensIn(XFixture& f, int seat, RacePowerCombo* c)
{
    return f.state->player(seat)->handTokens().countTokensOfRace(*f.state, c->race());
}

Tokens tokensOn(XFixture& f, const char* region)
{
    return f.state->regionTokens(f.region(region));
}
} // namespace

// ---------------------------------------------------------------- Ashgrove

TEST(AshgroveTest, GoblinsPayOneLessAgainstLostTribesAndDeclinedRaces)
{
    XFixture f;
    RacePowerCombo* goblins = f.give(0, "Goblin", "Alchemist");
    RacePowerCombo* enemy = f.give(1, "Ratmen", "Hill");
    RacePowerCombo* old = f.give(2, "Dwarf", "Swamp");
    f.put("LostTribeToken", f.region("farm1"));
    f.place(enemy, f.region("forest1"), 1);
    f.place(old, f.region("swamp1"), 1);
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
    f.handSize(kobolds, 1);
    EXPECT_EQ(f.cost(kobolds, f.region("farm1")), -1);

    f.place(kobolds, f.region("farm1"), 3);
    f.activate(0, kobolds, EPlayerState::ConquerOrDeclineOrAbandon);
    const Token* one = tokensOn(f, "farm1")[0];
    one->moveTo(*f.state, Location::makePlayerHand(kobolds->player()));
    EXPECT_EQ(tokensOn(f, "farm1").size(), 0u);
    EXPECT_EQ(raceTokensIn(f, 0, kobolds), 4);

    f.place(kobolds, f.region("farm1"), 3);
    f.state->setPlayerState(EPlayerState::Redeploy);
    tokensOn(f, "farm1")[0]->moveTo(*f.state, Location::makePlayerHand(kobolds->player()));
    EXPECT_EQ(tokensOn(f, "farm1").size(), 2u);
}

TEST(AshgroveTest, AshgrovePowerAddsNoTokensAndCostsThreeToSkip)
{
    XFixture f;
    f.state->setActivePlayer(*f.state->player(0));
    RacePowerCombo* goblins = f.give(0, "Goblin", "Ashgrove");
    EXPECT_EQ(raceTokensIn(f, 0, goblins), 6);

    f.state->addComboToPile(RacePowerComboID(f.race("Ratmen"), f.power("Ashgrove")));
    f.state->addComboToPile(RacePowerComboID(f.race("Dwarf"), f.power("Hill")));
    f.state->addComboToPile(RacePowerComboID(f.race("Elf"), f.power("Swamp")));
    EXPECT_EQ(f.state->netPickCost(*f.state->pile()[1]), 3);
    EXPECT_EQ(f.state->netPickCost(*f.state->pile()[2]), 4);
}

TEST(AshgroveTest, HordesTokensAreRaceTokensOfThePairedRace)
{
    XFixture f;
    RacePowerCombo* goblins = f.give(0, "Goblin", "HordesOf");
    EXPECT_EQ(f.inHand(0, "HordesOfToken"), 2);
    EXPECT_EQ(raceTokensIn(f, 0, goblins), 6 + 5 + 2);
    const Token* horde = f.state->player(0)->handTokens().firstOfType("HordesOfToken");
    f.state->moveToken(horde, Location::makeRegion(f.region("farm1")));
    EXPECT_EQ(f.state->occupyingCombo(f.region("farm1")), goblins);
    EXPECT_EQ(f.state->raceTokensOnBoard(goblins->race()), 1);
    // A Goblin-held region defended by a horde alone still counts it.
    EXPECT_EQ(f.state->regionDefence(f.region("farm1")), 3);

    goblins->decline();
    EXPECT_FALSE(horde->isInDecline(*f.state));
    goblins->removeTokensOnDecline(*f.state);
    EXPECT_EQ(f.inBox("HordesOfToken"), 2);
    EXPECT_EQ(f.state->raceTokensOnBoard(goblins->race()), 0);

    // Once the Goblins are gone the power may come back with another race.
    f.state->discardCombo(goblins);
    RacePowerCombo* kobolds = f.give(1, "Kobold", "HordesOf");
    EXPECT_EQ(f.inHand(1, "HordesOfToken"), 2);
    EXPECT_EQ(raceTokensIn(f, 1, kobolds), 11 + 5 + 2);
    EXPECT_EQ(static_cast<const RaceToken*>(horde)->race(*f.state), kobolds->race());
}

TEST(AshgroveTest, MaraudersGetAnExtraConquestPhase)
{
    XFixture f;
    RacePowerCombo* m = f.give(0, "Ratmen", "Marauding");
    EXPECT_TRUE(m->hasExtraConquestPhase());
    f.activate(0, m, EPlayerState::Conquer);
    EXPECT_EQ(m->getExtraPhaseName(*f.state), "MaraudingPhase");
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
    for (const Case c : {Case{2, false, 1}, Case{0, false, 0}, Case{2, true, 0}}) {
        XFixture f;
        RacePowerCombo* ransack = f.give(0, "Ratmen", "Ransacking");
        RacePowerCombo* victim = f.give(1, "Dwarf", "Hill");
        f.state->player(1)->setCoins(c.victimCoins);
        f.place(victim, f.region("farm1"), 1);
        if (c.victimInDecline)
            victim->decline();
        f.activate(0, ransack);
        f.markConquered(f.region("farm1"), tokensOn(f, "farm1"));
        ransack->onRegionConquered(*f.state, f.region("farm1"));
        EXPECT_EQ(f.coins(0), 5 + c.gained);
        EXPECT_EQ(f.coins(1), c.victimCoins - c.gained);
        auto notes = f.all<CoinsTransferredNotification>();
        ASSERT_EQ(notes.size(), static_cast<size_t>(c.gained));
        if (c.gained) {
            EXPECT_EQ(notes[0]->player(), f.state->player(0));
            EXPECT_EQ(notes[0]->payer, f.state->player(1));
            EXPECT_EQ(notes[0]->region, f.region("farm1"));
        }
    }
}

// ---------------------------------------------------------------- Tamsvel

TEST(TamsvelTest, GypsiesScoreTheRegionsTheyLeftThatTurnOnly)
{
    XFixture f;
    RacePowerCombo* gypsies = f.give(0, "Gypsy", "Hill");
    f.place(gypsies, f.region("farm1"), 1);
    f.activate(0, gypsies, EPlayerState::Redeploy);
    const int before = f.awardsTotal(gypsies);
    for (const char* r : {"forest1", "mount1", "swamp1"})
        gypsies->onRegionAbandoned(*f.state, f.region(r));
    EXPECT_EQ(f.on("forest1", "GypsyCoinToken"), 1);
    EXPECT_EQ(f.awardsTotal(gypsies), before + 3);
    // A coin keeps its region safe while it lies there.
    RacePowerCombo* other = f.give(1, "Ratmen", "Alchemist");
    f.activate(1, other);
    EXPECT_EQ(f.cost(other, f.region("forest1")), -1);

    f.activate(0, gypsies, EPlayerState::Redeploy);
    gypsies->onTurnEnding(*f.state);
    EXPECT_EQ(f.on("forest1", "GypsyCoinToken"), 0);
    EXPECT_EQ(f.inBox("GypsyCoinToken"), 100);
    EXPECT_EQ(f.awardsTotal(gypsies), before);

    gypsies->decline();
    gypsies->onRegionAbandoned(*f.state, f.region("forest1"));
    EXPECT_EQ(f.inBox("GypsyCoinToken"), 100);
}

TEST(TamsvelTest, PriestessesDeclineAroundTheirTowerAndScorePerToken)
{
    XFixture f;
    RacePowerCombo* priestess = f.give(0, "Priestess", "Hill");
    RacePowerCombo* enemy = f.give(1, "Ratmen", "Alchemist");
    EXPECT_FALSE(priestess->checkDeclineCondition(*f.state));
    f.place(priestess, f.region("farm1"), 5);
    f.place(priestess, f.region("forest1"), 1);
    f.place(priestess, f.region("mount1"), 2);
    f.place(enemy, f.region("swamp1"), 1);
    f.put("WinterToken", f.region("mount1"));
    EXPECT_TRUE(priestess->checkDeclineCondition(*f.state));

    f.activate(0, priestess, EPlayerState::BeforeDecline);
    priestess->onPlayerStateChanged(*f.state);
    const Token* tower = f.state->player(0)->handTokens().firstOfType("IvoryTowerToken");
    ASSERT_NE(tower, nullptr);
    EXPECT_TRUE(tower->canBeTaken(*f.state));
    EXPECT_TRUE(tower->canBePlacedAt(*f.state, Location::makeRegion(f.region("farm1"))));
    EXPECT_FALSE(tower->canBePlacedAt(*f.state, Location::makeRegion(f.region("swamp1"))));
    EXPECT_FALSE(tower->canBePlacedAt(*f.state, Location::makeRegion(f.region("hill1"))));
    f.state->setPlayerState(EPlayerState::Redeploy);
    EXPECT_FALSE(tower->canBeTaken(*f.state));
    EXPECT_FALSE(tower->canBePlacedAt(*f.state, Location::makeRegion(f.region("farm1"))));

    // Active: one coin a region (winter makes mount1 worth nothing).
    EXPECT_EQ(f.awardsTotal(priestess), 2);
    priestess->decline();
    Awards awards = priestess->turnAwards(*f.state);
    ASSERT_EQ(awards.size(), 3u); // region order: forest1, mount1, farm1
    EXPECT_EQ(awards[0]->value, 1);
    EXPECT_EQ(awards[1]->value, 2);
    EXPECT_EQ(awards[1]->region, f.region("mount1"));
    EXPECT_EQ(awards[2]->value, 5);
    EXPECT_EQ(awards[2]->component, priestess->race());
}

TEST(TamsvelTest, WhiteLadiesCannotBeAttackedOnceInDecline)
{
    XFixture f;
    RacePowerCombo* ladies = f.give(0, "WhiteLady", "Hill");
    RacePowerCombo* other = f.give(1, "Ratmen", "Alchemist");
    f.place(ladies, f.region("farm1"), 1);
    f.activate(1, other);
    EXPECT_EQ(f.cost(other, f.region("farm1")), 3);
    ladies->decline();
    EXPECT_EQ(f.cost(other, f.region("farm1")), -1);
}

TEST(TamsvelTest, HistorianEarnsFromEveryDeclineAndFromDeclinedRacesWhenPicked)
{
    XFixture f;
    RacePowerCombo* d1 = f.give(1, "Dwarf", "Hill");
    RacePowerCombo* d2 = f.give(1, "Elf", "Swamp");
    for (const char* r : {"farm1", "forest1", "mount1", "swamp1", "forest2"})
        f.place(d1, f.region(r), 1);
    f.place(d2, f.region("farm2"), 1);
    d1->decline();
    d2->decline();
    f.put("LostTribeToken", f.region("hill1"));
    f.put("LostTribeToken", f.region("mount2"));

    f.state->setActivePlayer(*f.state->player(0));
    RacePowerCombo* historian = f.give(0, "Ratmen", "Historian");
    EXPECT_EQ(f.coins(0), 5 + 3);
    auto bonus = f.all<BonusNotification>();
    ASSERT_EQ(bonus.size(), 1u);
    EXPECT_EQ(bonus[0]->bonuses.size(), 3u);
    EXPECT_FALSE(bonus[0]->atEndOfTurn);
    EXPECT_EQ(raceTokensIn(f, 0, historian), 8 + 5);

    // Picked by another player than the active one: nothing.
    XFixture g;
    g.state->setActivePlayer(*g.state->player(1));
    g.give(0, "Ratmen", "Historian");
    EXPECT_EQ(g.coins(0), 5);

    // Any decline pays the Historian's player one coin, while it is active.
    historian->onComboVisited(*f.state, *d1);
    EXPECT_EQ(f.coins(0), 9);
    EXPECT_EQ(f.all<BonusNotification>().size(), 2u);
    historian->decline();
    historian->onComboVisited(*f.state, *d1);
    EXPECT_EQ(f.coins(0), 9);
}

TEST(TamsvelTest, PeaceLoversEarnThreeUnlessTheyBeatAnActiveRace)
{
    XFixture f;
    RacePowerCombo* peace = f.give(0, "Ratmen", "PeaceLoving");
    RacePowerCombo* old = f.give(1, "Dwarf", "Hill");
    RacePowerCombo* live = f.give(2, "Elf", "Swamp");
    f.place(peace, f.region("farm1"), 1);
    f.activate(0, peace, EPlayerState::Redeploy);
    EXPECT_EQ(f.awardsTotal(peace), 1 + 3); // no conquest at all

    f.put("LostTribeToken", f.region("forest1"));
    f.markConquered(f.region("forest1"), tokensOn(f, "forest1"));
    f.place(old, f.region("mount1"), 1);
    old->decline();
    f.markConquered(f.region("mount1"), tokensOn(f, "mount1"));
    EXPECT_EQ(f.awardsTotal(peace), 1 + 3);

    f.place(live, f.region("swamp1"), 1);
    f.markConquered(f.region("swamp1"), tokensOn(f, "swamp1"));
    EXPECT_EQ(f.awardsTotal(peace), 1);
}

TEST(AshgroveTest, HordesKeepTheirRaceInEachGameAndWhileOnTheBoard)
{
    // Two games of one box: the shared tokens belong to a different race in each.
    XFixture f;
    auto other = GameState::create(f.box);
    other->addPlayers({PlayerInfo{0, "A"}, PlayerInfo{1, "B"}, PlayerInfo{2, "C"}});
    f.give(0, "Goblin", "HordesOf");
    other->addComboToPile(RacePowerComboID(f.race("Kobold"), f.power("HordesOf")));
    other->giveComboToPlayer(other->pile().back().get(), *other->player(1));
    const auto* horde = static_cast<const RaceToken*>(f.box->tokensOfType("HordesOfToken")[0]);
    EXPECT_EQ(horde->race(*f.state), f.race("Goblin"));
    EXPECT_EQ(horde->race(*other), f.race("Kobold"));

    // A copy of the power elsewhere does not take the tokens already out.
    RacePowerCombo* goblins = f.state->player(0)->liveCombos().front().get();
    f.state->moveToken(horde, Location::makeRegion(f.region("farm1")));
    RacePowerCombo* copier = f.give(1, "Human", "Copycat");
    copier->setCopiedPower(*f.state, f.power("HordesOf"));
    EXPECT_EQ(horde->race(*f.state), goblins->race());
    f.state->moveToken(horde, Location::makeNone());
    EXPECT_EQ(f.state->raceTokensOnBoard(goblins->race()), 0);
    EXPECT_EQ(f.state->raceTokensOnBoard(copier->race()), 0);
}
