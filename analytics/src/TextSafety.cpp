/*
 * Returns text that is already valid unchanged; otherwise copies it through utfcpp, which puts
 * U+FFFD in place of invalid sequences.
 */
#include "TextSafety.h"

#include <utf8.h>

#include <iterator>

namespace VRN {
namespace analytics_detail {

std::string validUTF8(const std::string& text)
{
    if (utf8::is_valid(text.begin(), text.end()))
        return text;
    std::string out;
    utf8::replace_invalid(text.begin(), text.end(), std::back_inserter(out));
    return out;
}

} // namespace analytics_detail
} // namespace VRN
