#pragma once
// Boolean checks of step bodies whose googletest report quotes the
// expression exactly as written: googletest's own EXPECT_TRUE expands macros
// inside its argument first, so that "node != NULL" would be reported as
// "node != __null".
//
// Contract: KV_EXPECT_TRUE(condition) and KV_EXPECT_FALSE(condition) are
// EXPECT_TRUE and EXPECT_FALSE (non-fatal, thrown as every failed check of a
// step is), with the unexpanded text of the condition in the report; a
// message may be streamed after them.
#include <gtest/gtest.h>

#define KV_EXPECT_TRUE(condition) GTEST_TEST_BOOLEAN_(condition, #condition, false, true, GTEST_NONFATAL_FAILURE_)
#define KV_EXPECT_FALSE(condition) GTEST_TEST_BOOLEAN_(!(condition), #condition, true, false, GTEST_NONFATAL_FAILURE_)
