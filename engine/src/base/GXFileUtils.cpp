#include "gx/GXFileUtils.h"
#include "gx/GXArray.h"
#include "gx/GXDictionary.h"
#include "gx/GXLog.h"
#include "gx/GXString.h"

#include <VRN/DurableFiles.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unzip.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <regex>
#include <typeinfo>

namespace gx {

GXFileUtils* GXFileUtils::s_sharedFileUtils = nullptr;
bool GXFileUtils::s_popupNotify = true;

namespace {
const std::regex& fullHDPattern()
{
    static const std::regex re(".+\\-hd/.*\\..*", std::regex::ECMAScript);
    return re;
}
const std::regex& s_fullHDInit = fullHDPattern(); // compiled at start-up
} // namespace

bool writeFileAtomically(const std::string& path, const char* data, std::size_t size, std::string* error)
{
    return VRN::writeFileDurably(path, data, size, error);
}

GXFileUtils::GXFileUtils() = default;

GXFileUtils::~GXFileUtils()
{
    if (m_pFilenameLookupDict)
        m_pFilenameLookupDict->release();
}

void GXFileUtils::purgeFileUtils()
{
    delete s_sharedFileUtils;
    s_sharedFileUtils = nullptr;
}

long GXFileUtils::getClassTypeInfo()
{
    static const long id = [] {
        std::uint32_t h = 0;
        for (const char* p = typeid(GXFileUtils).name(); *p; ++p)
            h = (h * 16777619u) ^ (static_cast<std::uint32_t>(std::toupper(static_cast<unsigned char>(*p))) & 0xFF);
        return static_cast<long>(h);
    }();
    return id;
}

void GXFileUtils::purgeCachedEntries() {}

bool GXFileUtils::init()
{
    m_searchPathArray.push_back(m_strDefaultResRootPath);
    m_searchResolutionsOrderArray.push_back("");
    return true;
}

bool GXFileUtils::isAbsolutePath(const std::string& path) { return m_virtualFilesManager.isAbsolutePath(path); }

void GXFileUtils::removeFile(const std::string& path) { m_virtualFilesManager.removeFile(path); }

bool GXFileUtils::flushVFS() { return m_virtualFilesManager.flush(""); }

std::string GXFileUtils::keepDamagedFileAside(const std::string& path, std::string* error)
{
    const VirtualFilesManager& files = m_virtualFilesManager;
    const std::string full = files.isAbsolutePath(path) ? path : files.getWritablePath() + path;
    const std::string aside = VRN::keepUnreadableAside(full, error);
    if (!aside.empty())
        m_virtualFilesManager.removeFile(full);
    return aside;
}

bool GXFileUtils::isFullHDAsset(const std::string& path) { return std::regex_match(path, fullHDPattern()); }

std::string GXFileUtils::normalisedSearchPath(const std::string& path)
{
    std::string p = isAbsolutePath(path) ? path : m_strDefaultResRootPath + path;
    if (!p.empty() && p.back() != '/')
        p += '/';
    return p;
}

void GXFileUtils::setSearchPaths(const std::vector<std::string>& paths)
{
    m_fullPathCache.clear();
    m_searchPathArray.clear();
    bool rootFound = false;
    for (const std::string& path : paths) {
        std::string p = normalisedSearchPath(path);
        if (!rootFound && p == m_strDefaultResRootPath)
            rootFound = true;
        m_searchPathArray.push_back(p);
    }
    if (!rootFound)
        m_searchPathArray.push_back(m_strDefaultResRootPath);
}

void GXFileUtils::setSearchPathsFallback(const std::vector<std::string>& paths)
{
    m_searchPathsFallback.clear();
    for (const std::string& path : paths)
        m_searchPathsFallback.push_back(normalisedSearchPath(path));
}

void GXFileUtils::setSearchResolutionsOrder(const std::vector<std::string>& order)
{
    m_fullPathCache.clear();
    m_searchResolutionsOrderArray.clear();
    bool emptyFound = false;
    for (std::string dir : order) {
        if (dir.empty())
            emptyFound = true;
        else if (dir.back() != '/')
            dir += '/';
        m_searchResolutionsOrderArray.push_back(dir);
    }
    if (!emptyFound)
        m_searchResolutionsOrderArray.push_back("");
}

void GXFileUtils::addSearchResolutionsOrder(const char* order)
{
    m_searchResolutionsOrderArray.push_back(order ? order : "");
}

void GXFileUtils::setFilenameLookupDictionary(GXDictionary* dict)
{
    m_fullPathCache.clear();
    if (dict)
        dict->retain();
    if (m_pFilenameLookupDict)
        m_pFilenameLookupDict->release();
    m_pFilenameLookupDict = dict;
}

void GXFileUtils::loadFilenameLookupDictionaryFromFile(const char* filename)
{
    std::string full = fullPathForFilename(filename);
    if (full.empty())
        return;
    GXDictionary* dict = GXDictionary::createWithContentsOfFile(full.c_str());
    if (!dict)
        return;
    auto* metadata = dynamic_cast<GXDictionary*>(dict->objectForKey("metadata"));
    if (!metadata)
        return;
    auto* version = dynamic_cast<GXString*>(metadata->objectForKey("version"));
    if (!version || version->intValue() != 1)
        return;
    setFilenameLookupDictionary(dynamic_cast<GXDictionary*>(dict->objectForKey("filenames")));
}

std::string GXFileUtils::getNewFilename(const char* filename)
{
    std::string name = filename ? filename : "";
    if (m_pFilenameLookupDict) {
        auto* mapped = dynamic_cast<GXString*>(m_pFilenameLookupDict->objectForKey(name));
        if (mapped && mapped->length() > 0)
            return mapped->getString();
    }
    return name;
}

std::string GXFileUtils::getPathForFilename(const std::string& filename, const std::string& resolutionDirectory,
                                            const std::string& searchPath)
{
    std::string file = filename;
    std::string path;
    std::size_t slash = filename.rfind('/');
    if (slash != std::string::npos) {
        path = filename.substr(0, slash + 1);
        file = filename.substr(slash + 1);
    }
    return getFullPathForDirectoryAndFilename(searchPath + path + resolutionDirectory, file);
}

std::string GXFileUtils::getFullPathForDirectoryAndFilename(const std::string& directory, const std::string& filename)
{
    std::string ret = directory + filename;
    if (!isAbsolutePath(ret))
        ret = m_strDefaultResRootPath + ret;
    return isFileExist(ret) ? ret : std::string();
}

std::string GXFileUtils::fullPathForFilename(const char* filename)
{
    if (!filename)
        return std::string();
    std::string name(filename);
    if (isAbsolutePath(name))
        return name;
    auto cached = m_fullPathCache.find(name);
    if (cached != m_fullPathCache.end())
        return cached->second;
    std::string newName = getNewFilename(filename);
    for (const std::string& searchPath : m_searchPathArray) {
        for (const std::string& resolution : m_searchResolutionsOrderArray) {
            std::string full = getPathForFilename(newName, resolution, searchPath);
            if (!full.empty()) {
                m_fullPathCache.emplace(name, full);
                return full;
            }
        }
    }
    return name;
}

const char* GXFileUtils::fullPathFromRelativeFile(const char* filename, const char* relativeFile)
{
    std::string rel = relativeFile ? relativeFile : "";
    std::size_t slash = rel.rfind('/');
    std::string result =
        (slash == std::string::npos ? std::string() : rel.substr(0, slash + 1)) + getNewFilename(filename);
    return GXString::create(result)->getCString();
}

std::string GXFileUtils::getRelativeFileNameAndPathFromDefaultPath(const std::string& path)
{
    if (path.find(m_strDefaultResRootPath) != std::string::npos)
        return path.substr(m_strDefaultResRootPath.size());
    log(LogSeverity::error, "",
        "The file '" + path + "' doesn't seems to be inside the common ressource folder" + "which is " +
            m_strDefaultResRootPath);
    return path;
}

unsigned char* GXFileUtils::getFileData(const char* filename, const char* mode, unsigned long* size)
{
    if (size)
        *size = 0;
    if (!filename || !mode)
        return nullptr;
    std::string full = fullPathForFilename(filename);
    if (!isFileExist(full))
        return nullptr;
    // fopen succeeds on a folder, and ftell then reports a nonsense length.
    struct stat info {};
    if (::stat(full.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return nullptr;
    FILE* f = fOpen(full.c_str(), mode);
    if (!f)
        return nullptr;
    unsigned char* buffer = nullptr;
    if (std::fseek(f, 0, SEEK_END) == 0) {
        long length = std::ftell(f);
        if (length >= 0 && std::fseek(f, 0, SEEK_SET) == 0) {
            buffer = new unsigned char[length > 0 ? length : 1];
            std::size_t n = std::fread(buffer, 1, static_cast<std::size_t>(length), f);
            if (size)
                *size = n;
        }
    }
    fClose(f);
    return buffer;
}

unsigned char* GXFileUtils::getFileDataFromZip(const char* zipFilePath, const char* filename, unsigned long* size)
{
    if (size)
        *size = 0;
    if (!zipFilePath || !filename || !*zipFilePath)
        return nullptr;
    unzFile zip = unzOpen(zipFilePath);
    if (!zip)
        return nullptr;
    unsigned char* buffer = nullptr;
    do {
        if (unzLocateFile(zip, filename, 1) != UNZ_OK)
            break;
        char name[260];
        unz_file_info info;
        if (unzGetCurrentFileInfo(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK)
            break;
        if (unzOpenCurrentFile(zip) != UNZ_OK)
            break;
        buffer = new unsigned char[info.uncompressed_size ? info.uncompressed_size : 1];
        int read = unzReadCurrentFile(zip, buffer, static_cast<unsigned>(info.uncompressed_size));
        // A short or failed read (or a bad CRC) is not a member we can hand out.
        int closed = unzCloseCurrentFile(zip);
        if (read < 0 || static_cast<uLong>(read) != info.uncompressed_size || closed != UNZ_OK) {
            delete[] buffer;
            buffer = nullptr;
            break;
        }
        if (size)
            *size = info.uncompressed_size;
    } while (false);
    unzClose(zip);
    return buffer;
}

} // namespace gx
