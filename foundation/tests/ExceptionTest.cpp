#include <testsupport/LogCapture.h>
#include "VRN/Exception.h"

#include <gtest/gtest.h>
#include <stdexcept>

using namespace testsupport;

namespace {

TEST(Exception, ConstructionLogsOnceAndCopiesDoNot)
{
    LogCapture capture;
    {
        VRN::Exception e(std::string("Could not find race Foo in game box"));
        VRN::Exception copy(e);
        EXPECT_EQ(copy.message(), "Could not find race Foo in game box");
    }
    auto records = capture.records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0], "|error|[Exception]: Could not find race Foo in game box\n");

    try {
        throw VRN::Exception("No standard map available for %d players", 7);
    } catch (const VRN::Exception& caught) {
        VRN::Exception copy = caught; // as a by-value handler would
        EXPECT_EQ(copy.message(), "No standard map available for 7 players");
    }
    records = capture.records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1], "|error|[Exception]: No standard map available for 7 players\n");
}

TEST(Exception, FormatsItsArgumentsAndSurvivesBadFormats)
{
    LogCapture capture;
    VRN::Exception formatted("Region UI State for region %s is missing", 12);
    EXPECT_EQ(formatted.message(), "Region UI State for region 12 is missing");
    VRN::Exception bad("%d and %d", 1);
    EXPECT_EQ(bad.message(), "%d and %d");
    VRN::Exception percent("100% sure"); // a plain message is not a format
    EXPECT_EQ(percent.message(), "100% sure");
    auto records = capture.records();
    ASSERT_EQ(records.size(), 4u); // the format error, then three exceptions
    EXPECT_EQ(records[1].find("|error|StrinUtils::format - error "), 0u);
    EXPECT_EQ(records[2], "|error|[Exception]: %d and %d\n");
}

// Readers of outside data catch std::exception: the foundation's refusals are caught with the rest,
// their message as what().
TEST(Exception, IsCaughtAsAStandardExceptionWithItsMessage)
{
    std::string caught;
    try {
        throw VRN::Exception("expansion %s", "kvdm::Nowhere");
    } catch (const std::exception& e) {
        caught = e.what();
    }
    EXPECT_EQ(caught, "expansion kvdm::Nowhere");
    const VRN::Exception copy = VRN::Exception(std::string("boom"));
    EXPECT_STREQ(copy.what(), "boom");
}

} // namespace
