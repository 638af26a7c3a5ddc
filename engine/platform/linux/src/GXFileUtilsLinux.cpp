/*
 * Creates the shared file utilities on first use and looks up relative paths under the working
 * directory. That directory is read once and kept in a function static, so a later init() after a
 * change of directory still gets the same root.
 */
#include "gxplatform/GXFileUtilsLinux.h"

#include <sys/stat.h>
#include <unistd.h>

#include <regex>

namespace gx {

namespace {
std::string& currentDirectory() {
    static std::string dir;
    return dir;
}
} // namespace

GXFileUtils* GXFileUtils::sharedFileUtils() {
    if (!s_sharedFileUtils) {
        s_sharedFileUtils = new GXFileUtilsLinux();
        s_sharedFileUtils->init();
    }
    return s_sharedFileUtils;
}

bool GXFileUtilsLinux::init() {
    std::string& dir = currentDirectory();
    if (dir.empty()) {
        char buf[4096];
        if (::getcwd(buf, sizeof buf)) dir = std::string(buf) + "/";
    }
    m_strDefaultResRootPath = dir;
    return GXFileUtils::init();
}

std::string GXFileUtilsLinux::getWritablePath() { return m_virtualFilesManager.getWritablePath(); }

bool GXFileUtilsLinux::isFileExist(const std::string& path) {
    if (path.empty()) return false;
    if (m_virtualFilesManager.exists(path)) return true;
    // A path marked as removed is reported missing even if a file of that name is still on disk,
    // so this test must come before stat().
    if (m_virtualFilesManager.isRemoved(path)) return false;
    std::string full = (!path.empty() && path[0] == '/') ? path : m_strDefaultResRootPath + path;
    struct stat st;
    return ::stat(full.c_str(), &st) == 0;
}

bool GXFileUtilsLinux::isFullHDAsset(const std::string& path) { return GXFileUtils::isFullHDAsset(path); }

} // namespace gx
