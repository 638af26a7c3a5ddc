/*
 * Setting a file path stores it and then calls restore().
 */
#include "VRN/TrackerCacheFileManager.h"

namespace VRN {

void TrackerCacheFileManager::setFilePath(const std::string& path)
{
    _filePath = path;
    restore();
}

} // namespace VRN
