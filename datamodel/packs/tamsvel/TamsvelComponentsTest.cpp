// The Tamsvel races and powers, each shown changing an outcome.
#include "testsupport/ExpansionFixture.h"

#include "tamsvel/TamsvelComponents.h"
#include "tamsvel/TamsvelTokens.h"

using namespace kvtest;

// Checks single race and power hooks against small boards built by hand. A test opens an XFixture,
// gives seats their combos, places tokens, sets the active player and player state, calls the
// hook, and then reads token counts, coins, awards or conquest cost. State carries over from step
// to step inside a test, so later expectations rest on earlier ones and the steps can't be
// reordered freely. A cost of -1 stands for a region that can't be attacked.
TEST(TamsvelTest, GypsiesScoreTheRegionsTheyLeftThatTurnOnly)
{
    XFixture f;
    RacePowerCombo* gypsies = f.give(0, "Gypsy", "Hill");
    f.place(gypsies, f.region("farm1"), 1);
    f.activate(0, gypsies, EPlayerState::Redeploy);
    const int before = f.awardsTotal(gypsies);
    // The hook is called directly, with no Gypsies placed on these three regions first; it lays
    // one coin on a region, and the three coins add 3 to the turn's awards.
    for (const char* r : {"forest1", "mount1", "swamp1"})
        gypsies->onRegionAbandoned(*f.state, f.region(r));
    EXPECT_EQ(f.on("forest1", "GypsyCoinToken"), 1);
    EXPECT_EQ(f.awardsTotal(gypsies), before + 3);
    // A coin keeps its region safe while it lies there.
    RacePowerCombo* other = f.give(1, "Ratmen", "Alchemist");
    f.activate(1, other);
    EXPECT_EQ(f.cost(other, f.region("forest1")), -1);

    // The cost check handed the turn to seat 1, so seat 0 gets it back before its turn end runs.
    f.activate(0, gypsies, EPlayerState::Redeploy);
    gypsies->onTurnEnding(*f.state);
    EXPECT_EQ(f.on("forest1", "GypsyCoinToken"), 0);
    EXPECT_EQ(f.inBox("GypsyCoinToken"), 100);
    EXPECT_EQ(f.awardsTotal(gypsies), before);

    // In decline the Gypsies lay no coin: the box still holds 100.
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

    // The tower reaches the hand through this hook, and both of its own checks look at the player
    // state, so BeforeDecline has to be set first.
    f.activate(0, priestess, EPlayerState::BeforeDecline);
    priestess->onPlayerStateChanged(*f.state);
    const Token* tower = f.state->player(0)->handTokens().firstOfType("IvoryTowerToken");
    ASSERT_NE(tower, nullptr);
    EXPECT_TRUE(tower->canBeTaken(*f.state));
    EXPECT_TRUE(tower->canBePlacedAt(*f.state, Location::makeRegion(f.region("farm1"))));
    // swamp1 belongs to the enemy and hill1 is empty; the owner must occupy the target.
    EXPECT_FALSE(tower->canBePlacedAt(*f.state, Location::makeRegion(f.region("swamp1"))));
    EXPECT_FALSE(tower->canBePlacedAt(*f.state, Location::makeRegion(f.region("hill1"))));
    f.state->setPlayerState(EPlayerState::Redeploy);
    EXPECT_FALSE(tower->canBeTaken(*f.state));
    EXPECT_FALSE(tower->canBePlacedAt(*f.state, Location::makeRegion(f.region("farm1"))));

    // Active: one coin a region (winter makes mount1 worth nothing).
    EXPECT_EQ(f.awardsTotal(priestess), 2);
    priestess->decline();
    Awards awards = priestess->turnAwards(*f.state);
    // The size is asserted first because the indexing below needs three entries. The awards follow
    // the tokens, 1 + 2 + 5 = 8 coins, and winter takes nothing from mount1.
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
    // The decline alone turns the same region from a cost of 3 into -1.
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

    // Seat 0 must be active before the pick, or the bonus isn't paid; g below shows that case.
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
    // After the decline the same visit pays nothing, so the purse stays at 8 + 1 = 9.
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
    // The Dwarfs decline before their region is marked conquered, so the beaten tokens count as no
    // active race and the 3 coins stay.
    old->decline();
    f.markConquered(f.region("mount1"), tokensOn(f, "mount1"));
    EXPECT_EQ(f.awardsTotal(peace), 1 + 3);

    f.place(live, f.region("swamp1"), 1);
    f.markConquered(f.region("swamp1"), tokensOn(f, "swamp1"));
    EXPECT_EQ(f.awardsTotal(peace), 1);
}
