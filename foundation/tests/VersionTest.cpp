/*
 * Checks how version texts become three numbers and how these compare, print and sort, with sort
 * -V as an independent judge of the order. It also pins the build identity and the counting of
 * IdGenerator. The identity is compared with literal values, so that test has to change together
 * with the version, build number or commit.
 */
#include <testsupport/Files.h>
#include <testsupport/Processes.h>
#include "VRN/StringUtils.h"
#include "VRN/Version.h"

#include <algorithm>
#include <gtest/gtest.h>

using namespace testsupport;

namespace {

TEST(Version, ParsesTexts)
{
    struct Case {
        const char* text;
        uint32_t major, minor, patch;
    };
    // Empty pieces are skipped, so "1..2" is 1.2.0. A piece without leading digits keeps its place
    // as 0, so "4.x.2" is 4.0.2. Digits count up to the first other character, so "5beta" is 5,
    // and a fourth piece is ignored.
    const Case cases[] = {
        {"3.0.6", 3, 0, 6}, {"3.1", 3, 1, 0},         {"", 0, 0, 0},          {"4.x.2", 4, 0, 2},
        {"1..2", 1, 2, 0},  {"3.0.6.9", 3, 0, 6},     {" 3.0.6", 3, 0, 6},    {"abc", 0, 0, 0},
        {"..7", 7, 0, 0},   {"10.20.30", 10, 20, 30}, {"2.5beta.1", 2, 5, 1}, {"-1.0.0", 0xFFFFFFFFu, 0, 0},
    };
    for (const Case& c : cases) {
        const VRN::Version v{std::string(c.text)};
        EXPECT_EQ(v, VRN::Version(c.major, c.minor, c.patch)) << c.text;
    }
}

TEST(Version, ComparesNumerically)
{
    // Compared as text, "3.0.10" would come first, because "1" sorts before "6".
    EXPECT_LT(VRN::Version("3.0.6"), VRN::Version("3.0.10"));
    EXPECT_LT(VRN::Version("3.0.10"), VRN::Version("3.1.0"));
    EXPECT_LE(VRN::Version("3.0.6"), VRN::Version("3.0.6"));
    EXPECT_FALSE(VRN::Version("3.0.6") < VRN::Version("3.0.6"));
    EXPECT_LT(VRN::Version("99.0.0"), VRN::Version("-1.0.0")); // negative numbers wrap to the top
    EXPECT_EQ(VRN::Version().toString(), "0.0.0");
    EXPECT_EQ(VRN::Version(3, 0, 10).toString(), "3.0.10");
    // 4000000000 does not fit a signed 32-bit number, so a signed conversion would print a
    // negative value.
    EXPECT_EQ(VRN::Version(4000000000u, 1, 2).toString(), "4000000000.1.2");
}

TEST(Version, IsAtLeastAcceptsEqualAndNewer)
{
    EXPECT_TRUE(VRN::Version("3.0.6").isAtLeast(VRN::Version("3.0.6")));
    EXPECT_TRUE(VRN::Version("3.1.0").isAtLeast(VRN::Version("3.0.6")));
    EXPECT_FALSE(VRN::Version("3.0.5").isAtLeast(VRN::Version("3.0.6")));
}

// Version texts sort the way coreutils' sort -V orders them.
TEST(Version, SortsLikeSortDashV)
{
    // No version occurs twice, so there is exactly one right order and ties cannot blur the
    // comparison.
    const std::vector<std::string> texts = {
        "3.0.6", "3.0.10", "3.1.0",   "10.0.0", "2.99.99", "3.0.9",   "0.0.1",  "1.10.1", "1.9.12",
        "1.2.3", "0.10.0", "0.9.100", "20.1.1", "3.0.60",  "100.0.0", "9.9.9",  "1.0.0",  "2.0.1",
        "0.0.0", "3.10.2", "3.2.10",  "7.70.7", "7.7.70",  "12.0.0",  "1.11.0",
    };
    TempDir dir;
    std::string all;
    for (const std::string& text : texts)
        all += text + "\n";
    writeFile(dir.file("versions"), all);
    std::vector<std::string> expected = StringUtils::split(runTool("sort -V '" + dir.file("versions") + "'"), "\n");
    // Must stop the test here, because pop_back on an empty vector is undefined.
    ASSERT_FALSE(expected.empty());
    expected.pop_back(); // after the final line break
    ASSERT_EQ(expected.size(), texts.size());

    std::vector<std::string> ours = texts;
    std::stable_sort(ours.begin(), ours.end(),
                     [](const std::string& a, const std::string& b) { return VRN::Version(a) < VRN::Version(b); });
    EXPECT_EQ(ours, expected);
}

TEST(Version, BuildIdentity)
{
    EXPECT_EQ(VRN::getApplicationVersion(), VRN::Version(3, 0, 6));
    EXPECT_EQ(VRN::getBuildNumber(), "2456");
    EXPECT_EQ(VRN::getCommitId(), "1afe5fe5");
    EXPECT_EQ(VRN::getVersionString(), "3.0.6-2456-1afe5fe5");
    EXPECT_EQ(VRN::getPlatformDebugInfo(), "");
}

TEST(IdGenerator, CountsFromOne)
{
    VRN::IdGenerator generator, other;
    EXPECT_EQ(generator.nextId(), 1);
    EXPECT_EQ(generator.nextId(), 2);
    EXPECT_EQ(generator.nextId(), 3);
    // Counters are separate: three numbers drawn from the first generator do not move this one.
    EXPECT_EQ(other.nextId(), 1);
}

} // namespace
