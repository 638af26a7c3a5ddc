/*
 * Checks how a number of seconds is cut down to its largest unit and how it is written out in
 * short or long texts. The fixture loads the English texts afresh for each test, since the last
 * two tests overwrite entries in the shared string pool.
 */
#include "onlineui/players/Durations.h"

#include "gx/GXFileUtils.h"
#include "gx/GXStringPool.h"

#include <gtest/gtest.h>

using namespace gx::extension;

namespace {

// Over the program's English texts ("%d days", "%d day", "%dd", ...).
class DurationsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        gx::GXFileUtils::sharedFileUtils()->setSearchPaths({std::string(KV_GENERATED_RESOURCES_DIR) + "/en.lproj/"});
        gx::GXStringPool::flushSharedInstance();
    }
    void TearDown() override
    {
        // Drops any text a test has replaced, so that the next user of the pool does not see it.
        gx::GXStringPool::flushSharedInstance();
        gx::GXFileUtils::purgeFileUtils();
    }
};

TEST_F(DurationsTest, TruncatesToTheLargestUnit)
{
    // Whole units are kept and the rest is cut, not rounded: 3599 is 59 minutes, so 3540, and
    // 86399 is 23 hours, so 82800.
    const std::pair<std::int64_t, std::int64_t> cases[] = {
        {0, 0}, {59, 59}, {61, 60}, {3599, 3540}, {5000, 3600}, {86399, 82800}, {90000, 86400}, {200000, 172800}};
    for (const auto& [seconds, expected] : cases)
        EXPECT_EQ(truncateDurationToLargestUnit(seconds), expected) << seconds;
    EXPECT_EQ(largestDurationUnit(7200), (std::pair<DurationUnit, std::int64_t>{DurationHours, 2}));
}

TEST_F(DurationsTest, FormatsByStyleAndNumberOfUnits)
{
    const std::int64_t all = 86400 + 3600 + 60 + 1;
    // Style 0 gives short texts and style 2 long ones. Style 1 is long for a single unit and short
    // for several: 3600 gives "1 hour", 3605 gives "1h 5s". The latter also shows that a unit of
    // zero is skipped and does not use up the limit of two.
    const struct {
        std::int64_t seconds;
        int style;
        unsigned units;
        const char* expected;
    } cases[] = {
        {all, 1, 2, "1d 1h"},
        {3600, 1, 2, "1 hour"},
        {7200, 1, 2, "2 hours"},
        {0, 1, 2, ""},
        {3605, 1, 2, "1h 5s"},
        {3605, 2, 2, "1 hour 5 seconds"},
        {3605, 0, 1, "1h"},
        {all, 0, 0, "1d"},
        {all, 2, 9, "1 day 1 hour 1 minute 1 second"},
        {2 * all, 2, 9, "2 days 2 hours 2 minutes 2 seconds"},
        {60, 1, 2, "1 minute"},
        {600, 1, 2, "10 minutes"},
        {125, 1, 2, "2min 5s"},
        {45, 1, 2, "45 seconds"},
        {1, 1, 2, "1 second"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatDuration(c.seconds, c.style, c.units), c.expected)
            << c.seconds << " s, style " << c.style << ", " << c.units << " units";
    EXPECT_EQ(formatDurationInLargestUnit(5000, false), "1 hour");
    EXPECT_EQ(formatDurationUnit(DurationDays, 3, true), "3d");
}

TEST_F(DurationsTest, AMissingFormatFallsBackToTheNumber)
{
    gx::GXStringPool::sharedInstance()->setStringForKey("NbHours_Format", "");
    EXPECT_EQ(formatDurationUnit(DurationHours, 4, false), "4");
}

TEST_F(DurationsTest, OneWithoutItsOwnTextTakesThePlainOne)
{
    // Emptying the singular text makes 1 use the plural format, hence "1 minutes".
    gx::GXStringPool::sharedInstance()->setStringForKey("NbMinute_Format", "");
    EXPECT_EQ(formatDurationUnit(DurationMinutes, 1, false), "1 minutes");
    EXPECT_EQ(formatDurationUnit(DurationMinutes, 1, true), "1min") << "the short text is one for every number";
}

} // namespace
