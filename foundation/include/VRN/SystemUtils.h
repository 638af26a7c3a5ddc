#pragma once
// File, time, device and connectivity helpers: the few things the rest of
// the system needs from the operating system.
#include <functional>
#include <string>

namespace VRN {

class URL;

// Files
bool fileExists(const std::string& path); // a file or a directory
void removeFile(const std::string& path); // failures are ignored

} // namespace VRN
