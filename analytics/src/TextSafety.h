#pragma once
// Private helpers of the analytics uploads: texts made valid UTF-8 before
// they go into a JSON body.
#include <string>

namespace VRN {
namespace analytics_detail {

// The text with every invalid UTF-8 sequence replaced by U+FFFD.
std::string validUTF8(const std::string& text);

} // namespace analytics_detail
} // namespace VRN
