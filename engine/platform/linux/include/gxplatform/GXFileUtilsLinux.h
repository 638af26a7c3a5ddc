#pragma once
// File utilities of the Linux platform layer: the object the core's
// GXFileUtils::sharedFileUtils() makes on first use. Relative resource paths
// are resolved against the working folder the process started in; written
// files live in the virtual files manager, which wins over the disk.

#include "gx/GXFileUtils.h"

namespace gx {

class GXFileUtilsLinux : public GXFileUtils {
public:
    bool init() override;
    std::string getWritablePath() override;
    bool isFileExist(const std::string& path) override;
    bool isFullHDAsset(const std::string& path) override;

private:
    friend class GXFileUtils;
    GXFileUtilsLinux() = default;
};

} // namespace gx
