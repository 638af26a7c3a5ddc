#pragma once
// This process's memory as the kernel counts it, for tests that prove a
// hostile input cannot make the program grow.
//
// Contract: residentPeakBytes is the peak resident set (VmHWM) since the
// process started or since the last resetResidentPeak, 0 when unknown;
// resetResidentPeak sets the peak back to what is resident now and returns
// false where the kernel does not allow it (then the peak is that of the
// whole run, which only makes a bound harder to pass).
#include <cstddef>

namespace testsupport {

std::size_t residentPeakBytes();
bool resetResidentPeak();

} // namespace testsupport
