/*
 * Checks that local error codes give the expected message text and compare by both value and
 * category.
 */
#include "vrnlocal/LocalError.h"

#include <gtest/gtest.h>

TEST(LocalError, MessagesOfTheCategory)
{
    // Codes outside the known range, on either side, share one fallback text, while 0 gives an
    // empty message.
    const struct {
        int code;
        const char* text;
    } cases[] = {
        {0, ""},
        {1, "Client disconnected"},
        {5, "Cannot Decode Peer Header"},
        {6, "Cannot Demultiplex"},
        {9, "Not Connected"},
        {12, "Timed Out"},
        {20, "Recent rules engine version"},
        {21, "Unknow Error code"},
        {-1, "Unknow Error code"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VRN::make_local_error_code(c.code).message(), c.text) << c.code;
    EXPECT_STREQ(VRN::local_category().name(), "local_category");
}

TEST(LocalError, CodesShareOneCategory)
{
    EXPECT_EQ(VRN::make_local_error_code(4), VRN::make_local_error_code(4));
    EXPECT_NE(VRN::make_local_error_code(4), VRN::make_local_error_code(5));
    // The value is equal, so the category alone makes these differ.
    EXPECT_NE(VRN::make_local_error_code(4), std::error_code(4, std::system_category()));
    EXPECT_TRUE(VRN::make_local_error_code(12) == VRN::make_local_error_code(12).default_error_condition());
}
