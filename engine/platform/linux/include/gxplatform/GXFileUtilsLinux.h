#pragma once
// File utilities of the Linux platform layer.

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
