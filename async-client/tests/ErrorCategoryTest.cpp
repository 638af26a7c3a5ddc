/*
 * Pins down the client's numeric error codes: the text of their category, how codes compare, and
 * the functions that map server, connection, join, observe and transport errors onto them. The
 * numbers are spelled out, so renumbering a code breaks a test here.
 */
#include "asyncclient/Error.h"

#include <gtest/gtest.h>

#include <algorithm>

TEST(ErrorCategory, NameAndMessages)
{
    EXPECT_STREQ(async::async_category().name(), "async_category2");
    EXPECT_EQ(async::async_category().message(0), "");
    // 60 still has a text of its own; 61 and -1 lie outside and get the fallback.
    EXPECT_EQ(async::async_category().message(61), "Unknow Error code");
    EXPECT_EQ(async::async_category().message(60), "Secure connection failed");
    EXPECT_EQ(async::async_category().message(-1), "Unknow Error code");
    EXPECT_EQ(async::async_category().message(4), "Client timeout");
    EXPECT_EQ(async::async_category().message(56), "Game not joinable");
    const std::string tooMany = async::async_category().message(14);
    EXPECT_EQ(std::count(tooMany.begin(), tooMany.end(), '\n'), 1);
}

TEST(ErrorCategory, ServerTextDoesNotChangeTheMessage)
{
    auto code = async::make_error_code(34, "something the server said");
    EXPECT_EQ(code.value(), 34);
    EXPECT_EQ(code.message(), "Unknown error");
    EXPECT_EQ(&code.category(), &async::async_category());
    // error_code equality looks at value and category, so the server's text plays no part and 34
    // in another category differs.
    EXPECT_EQ(code, async::make_error_code(34));
    EXPECT_NE(code, std::error_code(34, std::generic_category()));
}

TEST(ErrorCategory, Translations)
{
    struct Case {
        int got, expected;
    };
    // Inputs without a mapping fall back: server 99, join 12 and observe 7 give 34, connection 42
    // gives 5. A transport error already in the client's category, such as 55, passes through
    // unchanged, and no error stays 0.
    const Case cases[] = {
        {async::errorCodeFromServer(12), 16},
        {async::errorCodeFromServer(11), 17},
        {async::errorCodeFromServer(99), 34},
        {async::errorCodeFromServer(1), 11},
        {async::errorCodeFromServer(17), 26},
        {async::errorCodeFromConnectionError(0), 5},
        {async::errorCodeFromConnectionError(42), 5},
        {async::errorCodeFromConnectionError(1), 55},
        {async::errorCodeFromConnectionError(7), 35},
        {async::errorCodeFromJoinError(true, 9), 6},
        {async::errorCodeFromJoinError(true, 7), 56},
        {async::errorCodeFromJoinError(false, 0), 34},
        {async::errorCodeFromJoinError(true, 12), 34},
        {async::errorCodeFromObserveStatus(1), 0},
        {async::errorCodeFromObserveStatus(2), 45},
        {async::errorCodeFromObserveStatus(5), 29},
        {async::errorCodeFromObserveStatus(7), 34},
        {async::errorCodeFromTransport(std::make_error_code(std::errc::connection_refused)), 57},
        {async::errorCodeFromTransport(std::make_error_code(std::errc::timed_out)), 58},
        {async::errorCodeFromTransport(std::make_error_code(std::errc::connection_reset)), 59},
        {async::errorCodeFromTransport(async::make_error_code(55)), 55},
        {async::errorCodeFromTransport(std::error_code()), 0},
    };
    // Rows carry no name, so a failure prints the zero-based index.
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(cases[i].got, cases[i].expected) << "case " << i;
}
