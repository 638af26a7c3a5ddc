// What the first-generation bot's evaluation makes of particular races, powers and regions.
#include "BotTestSupport.h"
#include "../../tests/ExpansionFixture.h"

#include "kvdm/Kv1Bot.h"

namespace kvtest {
namespace {

struct Kv1ComponentsTest : ::testing::Test {
    void SetUp() override { quietLogs(); }

    // Binds the bot to the state as a decision would.
    void bind(Kv1Bot& bot, Fixture& f) { bot.computeAction(*f.state, PlayerActionType::None); }

    const Region* firstOf(Fixture& f, Region::Terrain terrain)
    {
        for (const Region* r : f.state->board().regions())
            if (r->terrain() == terrain)
                return r;
        return nullptr;
    }
};

TEST_F(Kv1ComponentsTest, StoutDeclinesOnlyWhileRedeploying)
{
    Fixture f(3);
    RacePowerCombo* mine = f.give(0, "Orc", "Stout");
    Kv1Bot bot;
    for (auto row : {std::make_pair(EPlayerState::Conquer, -100.0f), std::make_pair(EPlayerState::Redeploy, 0.0f),
                     std::make_pair(EPlayerState::PickCombo, -100.0f)}) {
        f.activate(0, mine, row.first);
        bind(bot, f);
        EXPECT_FLOAT_EQ(bot.components().get(f.power("Stout"))->getDeclineBonus(), row.second)
            << static_cast<int>(row.first);
    }
}

TEST_F(Kv1ComponentsTest, ImperialNeedsThreeRegions)
{
    XFixture f(3);
    f.clearBoard();
    RacePowerCombo* mine = f.give(0, "Orc", "Imperial");
    f.activate(0, mine);
    auto regions = landRegions(f, 3);
    Kv1Bot bot;
    f.place(mine, regions[0], 1);
    f.place(mine, regions[1], 1);
    bind(bot, f);
    EXPECT_FLOAT_EQ(bot.components().get(f.power("Imperial"))->getRegionBonus(*f.state, regions[0], mine), 0.0f);
    f.place(mine, regions[2], 1);
    EXPECT_FLOAT_EQ(bot.components().get(f.power("Imperial"))->getRegionBonus(*f.state, regions[0], mine), 1.0f);
    // Another combo asking gets nothing from it.
    RacePowerCombo* theirs = f.give(1, "Elf", "Flying");
    EXPECT_FLOAT_EQ(bot.components().get(f.power("Imperial"))->getRegionBonus(*f.state, regions[0], theirs), 0.0f);
}

TEST_F(Kv1ComponentsTest, ElvesDefendOnlyWhileActiveAndShrubmenKeepTheirForests)
{
    XFixture f(3);
    f.clearBoard();
    RacePowerCombo* mine = f.give(0, "Orc", "Wealthy");
    RacePowerCombo* elves = f.give(1, "Elf", "Flying");
    RacePowerCombo* shrubs = f.give(2, "Shrubmen", "Hill");
    f.activate(0, mine);
    Kv1Bot bot;
    bind(bot, f);
    EXPECT_FLOAT_EQ(bot.components().sumDefenderBonus(elves), -1.0f);
    elves->decline();
    EXPECT_FLOAT_EQ(bot.components().sumDefenderBonus(elves), 0.0f);

    const Region* forest = firstOf(f, Region::Forest);
    ASSERT_NE(forest, nullptr);
    EXPECT_FLOAT_EQ(bot.components().get(f.race("Shrubmen"))->getRegionBonus(*f.state, forest, shrubs), 2.0f);
    shrubs->decline();
    EXPECT_FLOAT_EQ(bot.components().get(f.race("Shrubmen"))->getRegionBonus(*f.state, forest, shrubs), 2.0f);
    EXPECT_FLOAT_EQ(bot.components().get(f.race("Shrubmen"))->getRegionBonus(*f.state, forest, mine), 0.0f);
}

TEST_F(Kv1ComponentsTest, ComboWorthAddsRaceAndPowerBonuses)
{
    Fixture f(3);
    f.state->addComboToPile(RacePowerComboID(f.race("Dwarf"), f.power("Wealthy")));
    f.state->setActivePlayer(*f.state->player(0));
    Kv1Bot bot;
    bind(bot, f);
    const RacePowerCombo& k = *f.state->pile().front();
    EXPECT_FLOAT_EQ(bot.getComboWorth(k), 0.2f + -3.8f);
    EXPECT_FLOAT_EQ(bot.getCopyWorth(k), -3.8f);
}

TEST_F(Kv1ComponentsTest, SeaAndProtectedRegionsAreNeverTheWeakest)
{
    Fixture f(3);
    RacePowerCombo* mine = f.give(0, "Orc", "Wealthy");
    f.activate(0, mine);
    Kv1Bot bot;
    bind(bot, f);
    const Region* sea = firstOf(f, Region::Sea);
    ASSERT_NE(sea, nullptr);
    EXPECT_FLOAT_EQ(bot.defenceValue(sea, mine), 10000.0f);
    const Region* held = landRegions(f, 1)[0];
    f.place(mine, held, 2);
    EXPECT_LT(bot.defenceValue(held, mine), 10000.0f);
    EXPECT_EQ(bot.findWeakestRegion(mine), held);
    EXPECT_EQ(bot.findRegionWithoutToken(mine, mine->raceTokenType()), nullptr);
}

TEST_F(Kv1ComponentsTest, OwnRegionIsWorthOneLessThanAnEmptyOne)
{
    Fixture f(3);
    RacePowerCombo* mine = f.give(0, "Human", "Wealthy");
    f.activate(0, mine);
    // Two regions of the same kind, one of them held.
    const Region* a = nullptr;
    const Region* b = nullptr;
    for (const Region* r : f.state->board().regions()) {
        if (r->terrain() == Region::Sea || r->terrain() == Region::Lake || r->terrain() == Region::Mountain ||
            r->name() == "forest1")
            continue;
        for (const Region* q : f.state->board().regions())
            if (q != r && q->terrain() == r->terrain() && q->flags() == r->flags() && q->name() != "forest1") {
                a = r;
                b = q;
                break;
            }
        if (a)
            break;
    }
    ASSERT_TRUE(a && b);
    f.place(mine, a, 1);
    Kv1Bot bot;
    bind(bot, f);
    EXPECT_FLOAT_EQ(bot.regionValue(a, mine), bot.regionValue(b, mine) - 1.0f);
}

} // namespace
} // namespace kvtest
