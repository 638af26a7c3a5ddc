#pragma once
// Three-part version numbers, the build's identity and increasing ids.
#include <cstdint>
#include <string>

namespace VRN {

class Version {
public:
    Version() = default;
    Version(uint32_t major, uint32_t minor, uint32_t patch) : _major(major), _minor(minor), _patch(patch) {}
    // "3.0.6" -> 3.0.6, "3.1" -> 3.1.0, "4.x.2" -> 4.0.2, "1..2" -> 1.2.0.
    explicit Version(const std::string& text);

    bool operator==(const Version& other) const
    {
        return _major == other._major && _minor == other._minor && _patch == other._patch;
    }
    bool operator!=(const Version& other) const { return !(*this == other); }
    bool operator<(const Version& other) const;
    bool operator<=(const Version& other) const { return *this < other || *this == other; }
    bool operator>(const Version& other) const { return other < *this; }
    bool operator>=(const Version& other) const { return other <= *this; }
    // This version is equal to or newer than the other.
    bool isAtLeast(const Version& other) const { return *this >= other; }

    std::string toString() const; // "%d.%d.%d"

    uint32_t getMajor() const { return _major; }
    uint32_t getMinor() const { return _minor; }
    uint32_t getPatch() const { return _patch; }

private:
    uint32_t _major = 0;
    uint32_t _minor = 0;
    uint32_t _patch = 0;
};

Version getApplicationVersion();  // 3.0.6
std::string getBuildNumber();     // "2456"
std::string getCommitId();        // "1afe5fe5"
std::string getVersionString();   // "3.0.6-2456-1afe5fe5"
std::string getPlatformDebugInfo(); // empty on this platform

// Hands out 1, 2, 3, ... ; each owner keeps its own.
class IdGenerator {
public:
    int nextId() { return ++_counter; }

private:
    int _counter = 0;
};

} // namespace VRN
