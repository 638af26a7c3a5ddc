// The game state's look-ups by race and by region holder answer from
// indexes; these follow every pick, decline, discard, move, rollback and
// restore, and always agree with a scan of the lists.
#include "testsupport/RandomPlayDriver.h"
#include "testsupport/RulesFixture.h"

#include <system_error>

using namespace kvtest;

namespace {

// checkStateIndexes gives text and not a bool, so a failure prints what it found.
void expectIndexesAgree(GameState& state) { EXPECT_EQ(checkStateIndexes(state), ""); }

// The combo that the state's index names as the occupier of the region with this name, or null
// when there is none.
RacePowerCombo* holder(Fixture& f, const char* region) { return f.state->occupyingCombo(f.region(region)); }

} // namespace

TEST(StateIndexTest, CombosFoundByRaceFollowPicksDeclinesAndDiscards)
{
    Fixture f;
    const Race* ratmen = f.race("Ratmen");
    const Race* dwarf = f.race("Dwarf");
    const Race* elf = f.race("Elf");
    EXPECT_EQ(f.state->comboWithRace(ratmen), nullptr);

    RacePowerCombo* first = f.give(0, "Ratmen", "Alchemist");
    RacePowerCombo* second = f.give(1, "Dwarf", "Hill");
    EXPECT_EQ(f.state->comboWithRace(ratmen), first);
    EXPECT_EQ(f.state->comboWithRace(dwarf), second);
    EXPECT_EQ(f.state->comboWithRace(elf), nullptr);
    expectIndexesAgree(*f.state);

    // A declined combo is still live; a discarded one is gone.
    f.state->moveComboToDecline(first);
    // Seat 0 now has two live combos, the declined one and this one, and both must be found.
    RacePowerCombo* next = f.give(0, "Elf", "Swamp");
    EXPECT_EQ(f.state->comboWithRace(ratmen), first);
    EXPECT_EQ(f.state->comboWithRace(elf), next);
    expectIndexesAgree(*f.state);
    // Discarding the declined combo must drop its race from the index and leave the same player's
    // other combo alone.
    f.state->discardCombo(first);
    EXPECT_EQ(f.state->comboWithRace(ratmen), nullptr);
    EXPECT_EQ(f.state->comboWithRace(elf), next);
    expectIndexesAgree(*f.state);

    // The race back in play with another seat.
    RacePowerCombo* again = f.give(2, "Ratmen", "Hill");
    // The look-up must give the new combo, paired with another power, and not an entry left from
    // the discarded one.
    EXPECT_EQ(f.state->comboWithRace(ratmen), again);
    EXPECT_EQ(again->player(), f.state->player(2));
    expectIndexesAgree(*f.state);
}

TEST(StateIndexTest, RegionHolderIsTheFirstRaceTokenThroughEveryMove)
{
    Fixture f;
    RacePowerCombo* ratmen = f.give(0, "Ratmen", "Alchemist");
    RacePowerCombo* dwarves = f.give(1, "Dwarf", "Hill");
    const Region* farm = f.region("farm1");
    // Both tokens are taken once and moved by pointer throughout, so the test knows which one
    // arrived first.
    const Token* rat = f.handToken(ratmen);
    const Token* dwarf = f.handToken(dwarves);
    EXPECT_EQ(holder(f, "farm1"), nullptr);

    f.put("MountainToken", farm); // not a race token: holds nothing
    EXPECT_EQ(holder(f, "farm1"), nullptr);
    // The order of these two moves decides the holder: the region's list keeps the order of
    // arrival, and its first race token names the combo.
    f.state->moveToken(rat, Location::makeRegion(farm));
    f.state->moveToken(dwarf, Location::makeRegion(farm));
    EXPECT_EQ(holder(f, "farm1"), ratmen);
    expectIndexesAgree(*f.state);

    // The first race token leaves: the next one in the list holds the region.
    f.state->moveToken(rat, Location::makeRegion(f.region("forest1")));
    EXPECT_EQ(holder(f, "farm1"), dwarves);
    // One move changes two regions, so the one left and the one reached are both checked.
    EXPECT_EQ(holder(f, "forest1"), ratmen);
    expectIndexesAgree(*f.state);

    // Coming back puts it last, behind the dwarf.
    f.state->moveToken(rat, Location::makeRegion(farm));
    EXPECT_EQ(holder(f, "farm1"), dwarves);
    EXPECT_EQ(holder(f, "forest1"), nullptr);
    // With the dwarf gone, the rat that had come back behind it is first again.
    f.state->moveToken(dwarf, Location::makePlayerHand(dwarves->player()));
    EXPECT_EQ(holder(f, "farm1"), ratmen);
    f.state->moveToken(rat, Location::makeNone());
    EXPECT_EQ(holder(f, "farm1"), nullptr);
    expectIndexesAgree(*f.state);

    // The holder follows its combo's fate.
    f.state->moveToken(dwarf, Location::makeRegion(farm));
    // The test moves no token here: discarding the combo has to clear its region by itself.
    f.state->discardCombo(dwarves);
    EXPECT_EQ(holder(f, "farm1"), nullptr);
    expectIndexesAgree(*f.state);
}

TEST(StateIndexTest, RollbackGivesEveryRegionItsHolderBack)
{
    Fixture f;
    RacePowerCombo* ratmen = f.give(0, "Ratmen", "Alchemist");
    RacePowerCombo* dwarves = f.give(1, "Dwarf", "Hill");
    // Placed before the transaction begins, so this is the layout the rollback must bring back.
    f.place(dwarves, f.region("hill1"), 2);
    f.place(ratmen, f.region("farm1"), 1);

    f.state->beginMoveTransaction();
    // A copy, since the loop empties the region's list. Its size is compared again after the
    // rollback.
    Tokens defenders = f.state->regionTokens(f.region("hill1"));
    for (const Token* t : defenders)
        f.state->moveToken(t, Location::makePlayerHand(dwarves->player()));
    // One attacker comes from the hand and one from farm1, so the rollback has two kinds of source
    // to put right, and farm1 loses its holder for a while.
    f.state->moveToken(f.handToken(ratmen), Location::makeRegion(f.region("hill1")));
    f.state->moveToken(f.state->regionTokens(f.region("farm1"))[0], Location::makeRegion(f.region("hill1")));
    EXPECT_EQ(holder(f, "hill1"), ratmen);
    EXPECT_EQ(holder(f, "farm1"), nullptr);
    expectIndexesAgree(*f.state);

    f.state->rollbackMoveTransaction();
    EXPECT_EQ(holder(f, "hill1"), dwarves);
    EXPECT_EQ(holder(f, "farm1"), ratmen);
    EXPECT_EQ(f.state->regionTokens(f.region("hill1")).size(), defenders.size());
    expectIndexesAgree(*f.state);
}

TEST(StateIndexTest, RestoreRebuildsTheIndexesAndARefusedOneKeepsThem)
{
    Fixture source;
    RacePowerCombo* ratmen = source.give(0, "Ratmen", "Alchemist");
    source.place(ratmen, source.region("farm1"), 2);
    // Seat 1 stays without a combo, so a mix-up between seats and positions in a list would show.
    source.place(source.give(2, "Dwarf", "Hill"), source.region("hill1"), 1);
    pb::GameState message;
    source.state->exportTo(message);

    // A state holding other combos and other regions takes the message.
    Fixture target;
    RacePowerCombo* elves = target.give(0, "Elf", "Swamp");
    target.place(elves, target.region("forest1"), 1);
    target.state->restore(message, nullptr);
    EXPECT_EQ(target.state->comboWithRace(target.race("Elf")), nullptr);
    RacePowerCombo* restored = target.state->comboWithRace(target.race("Ratmen"));
    // Stops here on null, because the next lines read through the pointer.
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(restored->player(), target.state->player(0));
    EXPECT_EQ(holder(target, "farm1"), restored);
    EXPECT_EQ(holder(target, "forest1"), nullptr);
    ASSERT_NE(holder(target, "hill1"), nullptr);
    EXPECT_EQ(holder(target, "hill1")->player(), target.state->player(2));
    expectIndexesAgree(*target.state);

    pb::GameState bad = message;
    // Spoils one id in seat 2's combo, behind the good one of seat 0, so a restore that changed
    // the state as it read would leave traces.
    bad.mutable_players(2)->mutable_live_combo(0)->mutable_id()->set_race_class_id(99);
    EXPECT_THROW(target.state->restore(bad, nullptr), std::system_error);
    // The same pointer as before, so the combo was kept and not rebuilt.
    EXPECT_EQ(target.state->comboWithRace(target.race("Ratmen")), restored);
    EXPECT_EQ(holder(target, "farm1"), restored);
    expectIndexesAgree(*target.state);
}
