#pragma once
// Long scenarios (whole games, many screens) run in ./test at the size that
// proves their behaviour; the same tests registered under the ctest label
// "long" (kv_add_full_length_test) run at full length. fullLength() tells a
// test which of the two it is: true when KV_FULL_LENGTH is "1".
namespace testsupport {

bool fullLength();

} // namespace testsupport
