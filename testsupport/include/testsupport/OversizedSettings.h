#pragma once
// Settings files ("UserDefault.xml") past what the program writes of them,
// in the shapes players met: many short entries past the file's bound, the
// device identifier the last entry of a file of 6 MB, one compact line just
// under the bound as read, which the program prints a quarter larger, and
// many entries of the program's own key pattern "*GameSetupScreen_*", past
// the bound or within it as read.
//
// Contract: each text opens with the declaration and the root, then
// `leading` as given (lines of entries, such as the loopback hosts), then
// short entries ("<eN>v</eN>", or "<xGameSetupScreen_N>v</...>" for the
// pattern's) and `identifier` (an entry written on one line) as the last
// entry of all but the compact one, which holds it within. `first` names
// the first short entry.
#include <string>
#include <vector>

namespace testsupport {

struct OversizedSettings {
    const char* shape;
    std::string text;
    const char* first;
};

std::vector<OversizedSettings> oversizedSettings(const std::string& leading, const std::string& identifier);

} // namespace testsupport
