// Won games counted up to the reminder step, one rating request, then nothing.
#include "gxmanagers/RateAppManager.h"

#include "ManagerTestSupport.h"
#include "VRN/PlayerColor.h"
#include "VRN/PlayerColorRGB.h"

namespace {

using managertest::WritableFolderTest;

// The first two wins are counted. The third sets the flag and leaves the count at 2, and the
// fourth and fifth change nothing, which gives the five pairs expected below.
TEST_F(WritableFolderTest, RateAppCountsTwoWinsThenAsksOnceAndStops)
{
    auto rate = gx::extension::RateAppManager::create();
    gx::GXUserDefault* d = gx::GXUserDefault::sharedUserDefault();
    std::vector<std::pair<int, bool>> seen;
    for (int i = 0; i < 5; ++i) {
        rate->gameWon();
        seen.emplace_back(d->getIntegerForKey("WinningGameCount", 0), d->getBoolForKey("AlreadyRatingApp", false));
    }
    EXPECT_EQ(seen, (std::vector<std::pair<int, bool>>{{1, false}, {2, false}, {2, true}, {2, true}, {2, true}}));
}

// With a step of 1 the first win already asks, so the count stays at 0. This fits the default run
// above, where the third win asks with two counted.
TEST_F(WritableFolderTest, RateAppHonoursAStoredReminderStep)
{
    gx::GXUserDefault::sharedUserDefault()->setIntegerForKey("RateReminderStep", 1);
    gx::extension::RateAppManager::create()->gameWon();
    EXPECT_TRUE(gx::GXUserDefault::sharedUserDefault()->getBoolForKey("AlreadyRatingApp", false));
    EXPECT_EQ(gx::GXUserDefault::sharedUserDefault()->getIntegerForKey("WinningGameCount", 0), 0);
}

// The last argument says whether to wrap around: before the first colour comes the last one with
// true, but the first one again with false. A null colour gives the first colour, even with
// wrapping on.
TEST(PlayerColorHelpers, NeighboursOrTheFirstColourOfTheCurrentSet)
{
    VRN::PlayerColors::setInstance(VRN::createUSPlayerColors());
    VRN::PlayerColors* set = VRN::PlayerColors::getInstance();
    VRN::PlayerColor* first = set->getColorAt(0);
    VRN::PlayerColor* last = set->getColorAt(set->getCount() - 1);
    EXPECT_EQ(VRN::PlayerColors::colorOrDefault(nullptr), first);
    EXPECT_EQ(VRN::PlayerColors::colorOrDefault(last), last);
    EXPECT_EQ(VRN::PlayerColor::getNextColorOrFirst(last, false), first);
    EXPECT_EQ(VRN::PlayerColor::getNextColorOrFirst(first, false), set->getColorAt(1));
    EXPECT_EQ(VRN::PlayerColor::getPreviousColorOrFirst(first, true), last);
    EXPECT_EQ(VRN::PlayerColor::getPreviousColorOrFirst(first, false), first);
    EXPECT_EQ(VRN::PlayerColor::getNextColorOrFirst(nullptr, true), first);
}

} // namespace
