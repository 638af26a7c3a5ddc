/*
 * Parses dotted version text into three numbers, compares and prints them, and supplies the
 * application's own version strings. Parsing is lenient: odd text yields a number instead of an
 * error.
 */
#include "VRN/Version.h"

#include "VRN/StringUtils.h"

#include <climits>
#include <cstdlib>
#include <tuple>

namespace VRN {

namespace {
// atoi's reading (white space, sign, digits up to the first other
// character) without its undefined behaviour on overflow.
uint32_t numberOf(const std::string& token)
{
    // "12abc" gives 12 and "abc" gives 0. Input too long for long long is held at that type's
    // limits, then narrowed below.
    long long value = std::strtoll(token.c_str(), nullptr, 10);
    if (value > INT_MAX)
        value = INT_MAX;
    if (value < INT_MIN)
        value = INT_MIN;
    // A negative value wraps: "-1" is stored as 4294967295 and therefore compares as very large.
    return static_cast<uint32_t>(static_cast<int32_t>(value));
}
} // namespace

Version::Version(const std::string& text)
{
    uint32_t* fields[] = {&_major, &_minor, &_patch};
    std::size_t field = 0;
    // Tokens between runs of '.', empty ones skipped.
    std::size_t pos = 0;
    while (field < 3 && pos < text.size()) {
        const std::size_t start = text.find_first_not_of('.', pos);
        if (start == std::string::npos)
            break;
        const std::size_t end = text.find('.', start);
        *fields[field++] = numberOf(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        pos = end == std::string::npos ? text.size() : end;
    }
}

bool Version::operator<(const Version& other) const
{
    // Major decides first, then minor, then patch, as numbers: 1.9.9 is less than 1.10.0.
    return std::tie(_major, _minor, _patch) < std::tie(other._major, other._minor, other._patch);
}

std::string Version::toString() const { return StringUtils::format("%d.%d.%d", _major, _minor, _patch); }

Version getApplicationVersion() { return Version(3, 0, 6); }

std::string getBuildNumber() { return "2456"; }

std::string getCommitId() { return "1afe5fe5"; }

std::string getVersionString()
{
    return getApplicationVersion().toString() + "-" + getBuildNumber() + "-" + getCommitId();
}

std::string getPlatformDebugInfo() { return std::string(); }

} // namespace VRN
