#include <testsupport/LogCapture.h>
#include <testsupport/Files.h>
#include <testsupport/Processes.h>
#include "VRN/StringUtils.h"

#include <gtest/gtest.h>
#include <random>

using namespace testsupport;

namespace {

TEST(StringUtilsFormat, FormatsArgumentListsInUse)
{
    EXPECT_EQ(StringUtils::format("%d", 42), "42");
    EXPECT_EQ(StringUtils::format("%lld", 9000000000LL), "9000000000");
    EXPECT_EQ(StringUtils::format("BoardUI-%s-%d", "Classic", 3u), "BoardUI-Classic-3");
    EXPECT_EQ(StringUtils::format("main/v1/user/%d/rank/%s", 7u, "weekly"), "main/v1/user/7/rank/weekly");
    EXPECT_EQ(StringUtils::format("%d.%d.%d", 3u, 0u, 6u), "3.0.6");
    // Each argument prints with its own stream output, whatever the letter.
    EXPECT_EQ(StringUtils::format("Region UI State for region %s is missing", 12),
              "Region UI State for region 12 is missing");
}

TEST(StringUtilsFormat, BadFormatLogsAndReturnsTheFormat)
{
    LogCapture capture;
    EXPECT_EQ(StringUtils::format("%d %d", 1), "%d %d");
    EXPECT_EQ(StringUtils::format("%d", 1, 2), "%d");
    EXPECT_EQ(StringUtils::format("%", 1), "%");
    auto records = capture.records();
    ASSERT_EQ(records.size(), 3u);
    const std::string prefix = "|error|StrinUtils::format - error ";
    EXPECT_EQ(records[0].compare(0, prefix.size(), prefix), 0) << records[0];
    const std::string suffix = " for format %d %d";
    ASSERT_GE(records[0].size(), suffix.size());
    EXPECT_EQ(records[0].substr(records[0].size() - suffix.size()), suffix);
}

TEST(StringUtils, Split)
{
    using V = std::vector<std::string>;
    EXPECT_EQ(StringUtils::split("a--b", "-"), (V{"a", "", "b"}));
    EXPECT_EQ(StringUtils::split("", "-"), (V{""}));
    EXPECT_EQ(StringUtils::split("a-", "-"), (V{"a", ""}));
    EXPECT_EQ(StringUtils::split("abc", "-"), (V{"abc"}));
    EXPECT_EQ(StringUtils::split("a::b::", "::"), (V{"a", "b", ""}));
    EXPECT_EQ(StringUtils::split("abc", ""), (V{"abc"}));
}

TEST(StringUtils, TrimAndPrefixes)
{
    EXPECT_EQ(StringUtils::trim(" \t \t"), "");
    EXPECT_EQ(StringUtils::trim("\t a b \t"), "a b");
    EXPECT_EQ(StringUtils::trim("\n a \n"), "\n a \n");
    EXPECT_TRUE(StringUtils::startsWith("abc", ""));
    EXPECT_TRUE(StringUtils::startsWith("abc", "ab"));
    EXPECT_FALSE(StringUtils::startsWith("a", "ab"));
}

TEST(StringUtils, StripPrefixAndSuffix)
{
    struct Case {
        const char* text;
        const char* prefix;
        const char* suffix;
        bool ignoreCase;
        bool ok;
        const char* out;
    };
    const Case cases[] = {
        {"abab", "ab", "ab", false, true, ""},
        {"aba", "ab", "ab", false, false, ""},
        {"abc", "", "c", false, false, ""},
        {"prefix-middle.xml", "prefix-", ".xml", false, true, "middle"},
        {"prefix-middle", "prefix-", "", false, true, "middle"},
        {"PREFIX-middle.XML", "prefix-", ".xml", false, false, ""},
        {"PREFIX-middle.XML", "prefix-", ".xml", true, true, "middle"},
        {"prefix-middle.xm", "prefix-", ".xml", true, false, ""},
    };
    for (const Case& c : cases) {
        std::string out = "junk";
        EXPECT_EQ(StringUtils::stripPrefixAndSuffix(c.text, c.prefix, c.suffix, out, c.ignoreCase), c.ok) << c.text;
        EXPECT_EQ(out, c.out) << c.text;
    }
}

TEST(StringUtils, ReplaceAll)
{
    struct Case {
        const char* text;
        const char* searched;
        const char* replacement;
        const char* result;
    };
    const Case cases[] = {
        {"aab", "ab", "b", "b"}, // new occurrences formed by a replacement are replaced too
        {"a.b.c", ".", "::", "a::b::c"}, {"abc", "x", "y", "abc"},
        {"abc", "", "y", "abc"},    // empty needle: unchanged, and it must finish
        {"a.b", ".", "..", "a..b"}, // replacement holding the needle: each original once
        {"aa", "a", "ba", "baba"},       {"kvdm::AmazonRace", "::", "_", "kvdm_AmazonRace"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StringUtils::replaceAll(c.text, c.searched, c.replacement), c.result) << c.text << " " << c.searched;
    // A cascade through the whole text still ends in the fully rewritten form.
    EXPECT_EQ(StringUtils::replaceAll(std::string(2000, 'a') + "b", "ab", "b"), "b");
    EXPECT_EQ(StringUtils::classNameToKey("Achievement"), "Achievement");
    EXPECT_EQ(StringUtils::classNameToKey("kvdm::AmazonRace"), "kvdm_AmazonRace");
}

TEST(StringUtils, BaseName)
{
    EXPECT_EQ(StringUtils::baseName("dir/"), "dir/");
    EXPECT_EQ(StringUtils::baseName("a\\b"), "b");
    EXPECT_EQ(StringUtils::baseName("a\\b/c\\d"), "c\\d");
    EXPECT_EQ(StringUtils::baseName("name"), "name");
    EXPECT_EQ(StringUtils::baseName("/x/y.png"), "y.png");
}

TEST(StringUtils, CaseInsensitiveCompareAndSearch)
{
    EXPECT_EQ(StringUtils::compareIgnoreCase("Purple", "purple"), 0);
    EXPECT_LT(StringUtils::compareIgnoreCase("apple", "Banana"), 0);
    EXPECT_GT(StringUtils::compareIgnoreCase("b", "A"), 0);
    EXPECT_LT(StringUtils::compareIgnoreCase("ab", "abc"), 0);
    EXPECT_TRUE(StringUtils::containsIgnoreCase("Hello World", "WORLD"));
    EXPECT_FALSE(StringUtils::containsIgnoreCase("Hello World", "planet"));
    EXPECT_FALSE(StringUtils::containsIgnoreCase("Hello", ""));
}

TEST(StringUtils, NumbersAndBooleans)
{
    EXPECT_EQ(StringUtils::toInt("12abc"), 12);
    EXPECT_EQ(StringUtils::toInt("abc"), 0);
    EXPECT_EQ(StringUtils::toInt("  -7"), -7);
    EXPECT_EQ(StringUtils::toInt("99999999999"), 2147483647);
    EXPECT_FLOAT_EQ(StringUtils::toFloat("2.5x"), 2.5f);
    EXPECT_FLOAT_EQ(StringUtils::toFloat("x"), 0.0f);
    EXPECT_TRUE(StringUtils::toBool("true"));
    EXPECT_FALSE(StringUtils::toBool("True"));
    EXPECT_FALSE(StringUtils::toBool("1"));
}

TEST(StringUtils, EmailCheck)
{
    struct Case {
        const char* text;
        bool valid;
    };
    const Case cases[] = {
        {"a@b.c", true},
        {"a@b.", true},
        {"first.last+tag@example.com", true},
        {"a@bc", false},
        {"a.@b.c", false},
        {"@b.c", false},
        {"a@.b.c", false},
        {"a@b..c", false},
        {"ab.c", false},
        {"", false},
        {"a b@c.d", false},
        {"a(b@c.d", false},
        {"a@b.c@d.e", false},
        {"\"a\\ b\"@c.d", true},
        {"\"a b\"@c.d", false},
        {"\"ab\".x@c.d", true},
        {"\"ab\"x@c.d", false},
        {"\"ab@c.d", false},
        {"a\"b@c.d", false},
        {"a@b\xc3\xa9.c", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StringUtils::isValidEmail(c.text), c.valid) << c.text;
}

TEST(StringUtils, AsciiAndLatin1)
{
    EXPECT_TRUE(StringUtils::isAscii(""));
    EXPECT_TRUE(StringUtils::isAscii("plain"));
    EXPECT_FALSE(StringUtils::isAscii("caf\xe9"));
    EXPECT_EQ(StringUtils::latin1ToUtf8("plain"), "plain");
    EXPECT_EQ(StringUtils::latin1ToUtf8("caf\xe9 \xff"), "caf\xc3\xa9 \xc3\xbf");
}

TEST(StringUtilsBase64, DecodeCases)
{
    EXPECT_EQ(StringUtils::base64Decode(std::string("TQ==")), "M");
    EXPECT_EQ(StringUtils::base64Decode(std::string("TQ")), "M");
    EXPECT_EQ(StringUtils::base64Decode(std::string("T Q = =")), "M");
    EXPECT_EQ(StringUtils::base64Decode(std::string("T")), "");
    EXPECT_EQ(StringUtils::base64Decode(std::string("TQ*=")), "");
    EXPECT_EQ(StringUtils::base64Decode(std::string("TWFu\r\nTWE=")), "ManMa");
    EXPECT_EQ(StringUtils::base64Decode(nullptr, 4), "");
    EXPECT_EQ(StringUtils::base64Encode("Ma", 2), "TWE=");
    EXPECT_EQ(StringUtils::base64Encode("M", 1), "TQ==");
    EXPECT_EQ(StringUtils::base64Encode(nullptr, 3), "");
}

// Base64 of random byte strings must match coreutils' base64 and decode back.
TEST(StringUtilsBase64, MatchesTheBase64ToolOnRandomBytes)
{
    TempDir dir;
    std::mt19937 rng(1234);
    std::vector<std::string> inputs;
    for (std::size_t length = 0; length <= 1000; ++length) {
        std::string bytes(length, '\0');
        for (char& b : bytes)
            b = static_cast<char>(rng() & 0xff);
        writeFile(dir.file("in-" + std::to_string(length)), bytes);
        inputs.push_back(bytes);
    }
    // One shell runs the tool on every file, one output line per length.
    const std::vector<std::string> lines = StringUtils::split(
        runTool("sh -c 'cd \"$0\" && i=0; while [ $i -le 1000 ]; do base64 -w0 in-$i; echo; i=$((i+1)); done' '" +
                dir.path() + "'"),
        "\n");
    ASSERT_GE(lines.size(), 1001u);
    for (std::size_t length = 0; length <= 1000; ++length) {
        const std::string& bytes = inputs[length];
        const std::string ours = StringUtils::base64Encode(bytes.data(), bytes.size());
        EXPECT_EQ(ours, lines[length]) << "length " << length;
        EXPECT_EQ(StringUtils::base64Decode(ours), bytes) << "length " << length;
    }
}

TEST(StringUtilsInflate, InflatesPythonZlibOutputAndRefusesBadStreams)
{
    TempDir dir;
    std::mt19937 rng(99);
    std::string original;
    for (int i = 0; i < 20000; ++i)
        original.push_back(static_cast<char>("abcdefgh"[rng() % 8] + (i % 97 == 0 ? rng() % 100 : 0)));
    writeFile(dir.file("plain"), original);
    runTool(testsupport::python() +
            " -c \"import sys,zlib; d=open(sys.argv[1],'rb').read(); "
            "open(sys.argv[2],'wb').write(zlib.compress(d, 9))\" '" +
            dir.file("plain") + "' '" + dir.file("packed") + "'");
    const std::string packed = readFile(dir.file("packed"));
    ASSERT_GT(packed.size(), 2u);
    ASSERT_LT(packed.size(), original.size());

    std::string out(original.size(), '\0');
    ASSERT_EQ(StringUtils::inflateBuffer(packed.data(), packed.size(), &out[0], out.size()),
              static_cast<std::int64_t>(original.size()));
    EXPECT_EQ(out, original);

    // Truncated at several points: never a partial success.
    for (std::size_t cut : {packed.size() - 1, packed.size() - 4, packed.size() / 2, std::size_t(2)}) {
        std::string partial(original.size(), '\0');
        EXPECT_EQ(StringUtils::inflateBuffer(packed.data(), cut, &partial[0], partial.size()), -1) << "cut at " << cut;
    }
    // Corrupt body and bad header.
    std::string corrupt = packed;
    corrupt[corrupt.size() / 2] ^= 0x55;
    corrupt[corrupt.size() / 2 + 1] ^= 0xAA;
    EXPECT_EQ(StringUtils::inflateBuffer(corrupt.data(), corrupt.size(), &out[0], out.size()), -1);
    const std::string notZlib = "this is not a zlib stream";
    EXPECT_EQ(StringUtils::inflateBuffer(notZlib.data(), notZlib.size(), &out[0], out.size()), -1);
    // An output area too small to hold the picture is a failure too.
    std::string small(original.size() - 1, '\0');
    EXPECT_EQ(StringUtils::inflateBuffer(packed.data(), packed.size(), &small[0], small.size()), -1);
}

TEST(Obfuscation, RevealsWhatWasObfuscated)
{
    std::mt19937 rng(7);
    for (std::size_t length : {0, 1, 2, 3, 4, 5, 6, 17, 18, 100}) {
        std::string text(length, '\0');
        for (char& c : text)
            c = static_cast<char>(rng() & 0xff);
        for (int round = 0; round < 5; ++round) {
            const std::string hidden = VRN::obfuscateString(text);
            EXPECT_EQ(VRN::revealObfuscatedString(hidden), text) << "length " << length;
            if (length > 6) {
                EXPECT_EQ(hidden.find(StringUtils::base64Encode(text.data(), text.size())), std::string::npos);
            }
        }
    }
    EXPECT_EQ(VRN::revealObfuscatedString(""), "");
    EXPECT_EQ(VRN::revealObfuscatedString("abc..def"), ""); // empty part
}

} // namespace
