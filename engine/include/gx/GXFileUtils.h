#pragma once
// Resource lookup through search paths and resolution directories, whole-file
// and zip-member reading, property-list files and the writable virtual files.

#include "gx/VirtualFilesManager.h"

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace gx {

class GXDictionary;
class GXArray;

// Writes data to a temporary file beside path, flushes it and the folder and
// renames it into place (VRN::writeFileDurably); on failure the old file is
// untouched and error (when given) says why.
bool writeFileAtomically(const std::string& path, const char* data, std::size_t size, std::string* error = nullptr);

class TypeInfo {
public:
    virtual long getClassTypeInfo() = 0;
    virtual ~TypeInfo() = default;
};

class GXFileUtils : public TypeInfo {
public:
    static GXFileUtils* sharedFileUtils();
    static void purgeFileUtils();

    long getClassTypeInfo() override;
    ~GXFileUtils() override;

    virtual void purgeCachedEntries();
    // Caller frees the buffer with delete[]; null and size 0 when nothing was read.
    virtual unsigned char* getFileData(const char* filename, const char* mode, unsigned long* size);
    virtual unsigned char* getFileDataFromZip(const char* zipFilePath, const char* filename, unsigned long* size);
    virtual std::string fullPathForFilename(const char* filename);
    virtual void loadFilenameLookupDictionaryFromFile(const char* filename);
    virtual void setFilenameLookupDictionary(GXDictionary* dict);
    virtual const char* fullPathFromRelativeFile(const char* filename, const char* relativeFile);
    virtual void setSearchResolutionsOrder(const std::vector<std::string>& order);
    virtual void addSearchResolutionsOrder(const char* order);
    virtual const std::vector<std::string>& getSearchResolutionsOrder() { return m_searchResolutionsOrderArray; }
    virtual void setSearchPaths(const std::vector<std::string>& paths);
    virtual void setSearchPathsFallback(const std::vector<std::string>& paths);
    virtual const std::vector<std::string>& getSearchPaths() { return m_searchPathArray; }
    virtual std::string getWritablePath() = 0;
    virtual std::string getExternalMediaDir() { return getWritablePath(); }
    virtual bool isFileExist(const std::string& filePath) = 0;
    virtual bool isAbsolutePath(const std::string& path);
    virtual void setPopupNotify(bool notify) { s_popupNotify = notify; }
    virtual bool isPopupNotify() { return s_popupNotify; }
    virtual FILE* fOpen(const char* path, const char* mode) { return std::fopen(path, mode); }
    virtual int fClose(FILE* f) { return std::fclose(f); }
    virtual void removeFile(const std::string& path);
    virtual bool flushVFS();
    // Keeps a damaged file of the virtual files for whoever wants to mend it:
    // renamed aside on disk (VRN::keepUnreadableAside: "<path>.unreadable",
    // "-2", ...) and forgotten in memory, so that nothing reads it again and
    // the next write starts afresh. A relative path is in the writable folder.
    // The name it now has; empty, with error when given, when it could not
    // be moved (the file is then left as it was).
    std::string keepDamagedFileAside(const std::string& path, std::string* error = nullptr);
    virtual bool fUploadToCloud(const std::string&) { return false; }
    virtual bool isFullHDAsset(const std::string& path);
    virtual std::string sanitizeFilePathForPlatform(const std::string& path) { return path; }
    virtual bool init();
    virtual std::string getNewFilename(const char* filename);
    virtual std::string getPathForFilename(const std::string& filename, const std::string& resolutionDirectory,
                                           const std::string& searchPath);
    virtual std::string getFullPathForDirectoryAndFilename(const std::string& directory, const std::string& filename);
    // Returned objects carry one reference owned by the caller; null when nothing was read.
    virtual GXDictionary* createGXDictionaryWithContentsOfFile(const std::string& filename);
    virtual bool writeToFile(GXDictionary* dict, const std::string& fullPath);
    virtual GXArray* createGXArrayWithContentsOfFile(const std::string& filename);

    std::string getRelativeFileNameAndPathFromDefaultPath(const std::string& path);
    const std::map<std::string, std::string>& getFullPathCache() const { return m_fullPathCache; }
    const std::vector<std::string>& getSearchPathsFallback() const { return m_searchPathsFallback; }
    VirtualFilesManager& getVirtualFilesManager() { return m_virtualFilesManager; }
    const std::string& getDefaultResRootPath() const { return m_strDefaultResRootPath; }

protected:
    GXFileUtils();
    std::string normalisedSearchPath(const std::string& path);

    GXDictionary* m_pFilenameLookupDict = nullptr;
    std::vector<std::string> m_searchResolutionsOrderArray;
    std::vector<std::string> m_searchPathArray;
    std::vector<std::string> m_searchPathsFallback;
    std::string m_strDefaultResRootPath;
    std::map<std::string, std::string> m_fullPathCache;
    VirtualFilesManager m_virtualFilesManager;

    static GXFileUtils* s_sharedFileUtils;
    static bool s_popupNotify;
};

} // namespace gx
