#include "VRN/RandomGenerator.h"

#include <ctime>

namespace VRN {

// Low 32 bits of the calendar time in seconds.
LCGRandomGenerator::LCGRandomGenerator() : _state(static_cast<uint32_t>(std::time(nullptr))) {}

} // namespace VRN
