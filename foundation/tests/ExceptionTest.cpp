/*
 * Checks that building a VRN::Exception writes one error record, that copying it writes none, and
 * that the record and message() carry the same text. The tests open a LogCapture before the first
 * exception is built, because the capture sees only what is logged during its life, and then
 * compare its records with the exception's message. Exceptions are also thrown and copied inside a
 * handler, so the count covers the whole path from throw to catch.
 */
#include <testsupport/LogCapture.h>
#include "VRN/Exception.h"
#include "VRN/MessageLoader.h"

#include <gtest/gtest.h>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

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
    // The first field is empty because the record carries no channel, and the line break belongs
    // to the logged message, not to message().
    EXPECT_EQ(records[0], "|error|[Exception]: Could not find race Foo in game box\n");

    try {
        throw VRN::Exception("No standard map available for %d players", 7);
    } catch (const VRN::Exception& caught) {
        VRN::Exception copy = caught; // as a by-value handler would
        EXPECT_EQ(copy.message(), "No standard map available for 7 players");
    }
    // The same capture is still open and returns everything since its start, so the second
    // exception is record 1.
    records = capture.records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1], "|error|[Exception]: No standard map available for 7 players\n");
}

TEST(Exception, FormatsItsArgumentsAndSurvivesBadFormats)
{
    LogCapture capture;
    // An integer passed for %s comes out as "12": the formatter goes by the argument's type,
    // unlike printf.
    VRN::Exception formatted("Region UI State for region %s is missing", 12);
    EXPECT_EQ(formatted.message(), "Region UI State for region 12 is missing");
    // Two placeholders with one argument cannot be formatted, so the message falls back to the raw
    // format text.
    VRN::Exception bad("%d and %d", 1);
    EXPECT_EQ(bad.message(), "%d and %d");
    VRN::Exception percent("100% sure"); // a plain message is not a format
    EXPECT_EQ(percent.message(), "100% sure");
    auto records = capture.records();
    ASSERT_EQ(records.size(), 4u); // the format error, then three exceptions
    // The failure is logged while the message of "bad" is still being made, so it sits at index 1,
    // between the records of "formatted" and "bad".
    EXPECT_EQ(records[1].find("|error|StrinUtils::format - error "), 0u);
    EXPECT_EQ(records[2], "|error|[Exception]: %d and %d\n");
}

// However it is built, it is caught by a VRN::Exception handler (a parser's
// refusal too), never by a std::exception handler placed before it, and it
// logs exactly once: a copy adds nothing.
TEST(Exception, IsCaughtByItsOwnHandlerNotAStandardOneAndLogsOnce)
{
    struct Case {
        const char* name;
        std::function<void()> raise;
        std::string message;
    };
    const Case cases[] = {
        {"a message", [] { throw VRN::Exception(std::string("Could not find race Foo in game box")); },
         "Could not find race Foo in game box"},
        {"a format and a C string", [] { throw VRN::Exception("Could not find race %s in game box", "Foo"); },
         "Could not find race Foo in game box"},
        {"a format and an integer", [] { throw VRN::Exception("Region UI State for region %s is missing", 12); },
         "Region UI State for region 12 is missing"},
        {"a parser's refusal",
         [] { throw VRN::ProtobufParser::NoSuitableParserFoundException("Could not find resource board.protoxml"); },
         "Could not find resource board.protoxml"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh capture per case keeps the expected list at exactly one record.
        LogCapture capture;
        std::string caughtBy;
        try {
            c.raise();
        } catch (const std::exception&) {
            // This handler comes first on purpose: if VRN::Exception derived from std::exception,
            // it would win here and the comparison below would fail.
            caughtBy = "std::exception";
        } catch (const VRN::Exception& e) {
            const VRN::Exception copy = e; // as a by-value handler would
            caughtBy = "VRN::Exception: " + copy.message();
        } catch (...) {
            caughtBy = "catch-all";
        }
        EXPECT_EQ(caughtBy, "VRN::Exception: " + c.message);
        EXPECT_EQ(capture.records(), std::vector<std::string>{"|error|[Exception]: " + c.message + "\n"});
    }
}

} // namespace
