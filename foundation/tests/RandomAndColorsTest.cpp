#include "VRN/PlayerColorRGB.h"
#include "VRN/RandomGenerator.h"

#include <gtest/gtest.h>

namespace {

TEST(LCGRandomGenerator, FollowsTheRecurrence)
{
    VRN::LCGRandomGenerator generator(0);
    EXPECT_EQ(generator.next(), 1013904223u);
    EXPECT_EQ(generator.getSeed(), 1013904223u);
    EXPECT_EQ(generator.next(), static_cast<uint32_t>(1013904223ull * 1664525ull + 1013904223ull));

    VRN::LCGRandomGenerator big(0xFFFFFFFFu);
    EXPECT_EQ(big.next(), static_cast<uint32_t>(0xFFFFFFFFull * 1664525ull + 1013904223ull));
}

TEST(LCGRandomGenerator, SameSeedSameSequenceAndResumableState)
{
    VRN::LCGRandomGenerator a(12345), b(12345);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(a.next(), b.next());
    const uint32_t saved = a.getSeed();
    std::vector<uint32_t> rest;
    for (int i = 0; i < 5; ++i)
        rest.push_back(a.next());
    VRN::LCGRandomGenerator resumed(1);
    resumed.setSeed(saved);
    for (uint32_t value : rest)
        EXPECT_EQ(resumed.next(), value);
    // Through the interface, as the rules engine draws its die.
    VRN::RandomGenerator& generic = resumed;
    EXPECT_LT(generic.next() % 6, 6u);
}

TEST(LCGRandomGenerator, DefaultSeedIsTheCalendarTime)
{
    const uint32_t before = static_cast<uint32_t>(std::time(nullptr));
    VRN::LCGRandomGenerator generator;
    const uint32_t after = static_cast<uint32_t>(std::time(nullptr));
    EXPECT_GE(generator.getSeed(), before);
    EXPECT_LE(generator.getSeed(), after);
}

class PlayerColorsTest : public ::testing::Test {
protected:
    void SetUp() override { VRN::PlayerColors::setInstance(VRN::createUSPlayerColors()); }
    void TearDown() override { VRN::PlayerColors::setInstance(nullptr); }
    VRN::PlayerColors& set() { return *VRN::PlayerColors::getInstance(); }
};

TEST_F(PlayerColorsTest, USSetHoldsFiveColoursInOrder)
{
    ASSERT_NE(VRN::PlayerColors::getInstance(), nullptr);
    EXPECT_EQ(set().getName(), "US");
    struct Expected { const char* name; int r, g, b; };
    const Expected expected[] = {{"Green", 0, 255, 0}, {"Red", 255, 0, 0}, {"Yellow", 255, 255, 0},
                                 {"Blue", 0, 0, 255}, {"Purple", 255, 0, 255}};
    ASSERT_EQ(set().getCount(), 5u);
    for (unsigned i = 0; i < 5; ++i) {
        auto* color = dynamic_cast<gx::extension::PlayerColorRGB*>(set().getColorAt(i));
        ASSERT_NE(color, nullptr);
        EXPECT_EQ(color->getName(), expected[i].name);
        EXPECT_EQ(color->getIndex(), static_cast<int>(i));
        EXPECT_EQ(color->getSet(), &set());
        EXPECT_EQ(color->getRed(), expected[i].r);
        EXPECT_EQ(color->getGreen(), expected[i].g);
        EXPECT_EQ(color->getBlue(), expected[i].b);
    }
    EXPECT_EQ(set().getDefaultColor()->getName(), "Green");
    EXPECT_EQ(set().getDefaultColorIndex(), 0);
}

TEST_F(PlayerColorsTest, LookupsAndNeighbours)
{
    EXPECT_EQ(set().findColorByName("purple"), set().getColorAt(4));
    EXPECT_EQ(set().findColorByName("Orange"), nullptr);
    EXPECT_EQ(set().getColorAt(5), nullptr);
    EXPECT_EQ(set().getColorAt(static_cast<unsigned>(-1)), nullptr);

    VRN::PlayerColor* purple = set().findColorByName("Purple");
    VRN::PlayerColor* green = set().findColorByName("Green");
    EXPECT_EQ(purple->getNextColor(true), green);
    EXPECT_EQ(purple->getNextColor(false), nullptr);
    EXPECT_EQ(green->getPreviousColor(true), purple);
    EXPECT_EQ(green->getPreviousColor(false), nullptr);
    EXPECT_EQ(green->getNextColor(false)->getName(), "Red");
    EXPECT_EQ(purple->getPreviousColor(false)->getName(), "Blue");
}

TEST(PlayerColor, ColourWithoutSet)
{
    gx::extension::PlayerColorRGB loose("Loose", 1, 2, 3);
    EXPECT_EQ(loose.getIndex(), -1);
    EXPECT_EQ(loose.getSet(), nullptr);
    EXPECT_EQ(loose.getNextColor(true), nullptr);
    EXPECT_EQ(loose.getPreviousColor(true), nullptr);
}

TEST(PlayerColor, ReplacingTheCurrentSetDeletesTheOldOne)
{
    struct Tracked : VRN::PlayerColor {
        explicit Tracked(bool* flag) : VRN::PlayerColor("Tracked"), deleted(flag) {}
        ~Tracked() override { *deleted = true; }
        bool* deleted;
    };
    bool deleted = false;
    auto first = std::make_unique<VRN::PlayerColors>("First");
    first->addColor(std::make_unique<Tracked>(&deleted));
    VRN::PlayerColors::setInstance(std::move(first));
    EXPECT_FALSE(deleted);
    VRN::PlayerColors::setInstance(VRN::createUSPlayerColors());
    EXPECT_TRUE(deleted);
    EXPECT_EQ(VRN::PlayerColors::getInstance()->getName(), "US");
    VRN::PlayerColors::setInstance(nullptr);
    EXPECT_EQ(VRN::PlayerColors::getInstance(), nullptr);
}

} // namespace
