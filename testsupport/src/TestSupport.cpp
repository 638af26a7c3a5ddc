// Shared helpers of tests, tools and benchmarks; see include/testsupport/.
