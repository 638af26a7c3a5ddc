#include "VRN/SystemUtils.h"

#include <cstdio>
#include <sys/stat.h>

namespace VRN {

bool fileExists(const std::string& path)
{
    struct stat info;
    return ::stat(path.c_str(), &info) == 0;
}

void removeFile(const std::string& path) { std::remove(path.c_str()); }

} // namespace VRN
