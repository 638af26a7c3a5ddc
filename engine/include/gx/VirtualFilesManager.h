#pragma once
// Writable files kept in memory and written to the save folder on flush.
// A flush writes only the files opened for writing (and deletes only those
// removed) since the last flush: a file merely read back at start is never
// written again, so what the player or another writer puts on disk while the
// program runs stays.

#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace gx {

class SaveComponent;

struct SaveConfiguration {
    std::string productName;
};

struct VirtualFile {
    bool open = false;
    bool removed = false;
    int mode = 0;         // 1 reading, 2 writing
    bool changed = false; // written since the last flush: the disk copy is out of date
    std::string name;
    std::vector<char> data;
};

using VirtualFileTable = std::unordered_map<std::string, VirtualFile>;

struct VirtualDataRange {
    char* begin = nullptr;
    char* end = nullptr;
};

class VirtualFilesManager {
public:
    static constexpr int kRead = 1;
    static constexpr int kWrite = 2;
    static constexpr std::size_t kGrowSize = 8192;

    VirtualFilesManager();
    explicit VirtualFilesManager(std::unique_ptr<SaveComponent> saveComponent);
    ~VirtualFilesManager();
    VirtualFilesManager(const VirtualFilesManager&) = delete;
    VirtualFilesManager& operator=(const VirtualFilesManager&) = delete;

    bool exists(const std::string& key);
    bool isOpen(const std::string& key);
    // In the table but deleted; its disk copy goes at the next flush.
    bool isRemoved(const std::string& key);

    // Throws std::runtime_error when the open would break writer exclusivity
    // or when a write would land outside the save folder.
    VirtualDataRange _open(const std::string& key, int mode);
    VirtualDataRange _grow(const std::string& key);
    VirtualDataRange _getData(const std::string& key);
    void _close(const std::string& key, std::size_t writtenSize);
    void _closeRead(const std::string& key);

    void removeFile(const std::string& key);
    void clear();
    // Both report whether every file could be written or read.
    bool flush(const std::string& folder);
    bool restore(const std::string& folder);
    void configure(const SaveConfiguration& settings);

    bool isAbsolutePath(const std::string& path) const;
    std::string getWritablePath() const;
    void setRootFolder(const std::string& root) { m_rootFolder = root; }
    SaveComponent* getSaveComponent() const { return m_saveComponent.get(); }

    // A key may be written only when it stays inside the save folder.
    bool isWritableKey(const std::string& key) const;

private:
    VirtualDataRange _create(const std::string& key, int mode);
    static VirtualDataRange rangeOf(VirtualFile& f);

    std::string m_rootFolder;
    VirtualFileTable m_files;
    std::mutex m_mutex;
    std::unique_ptr<SaveComponent> m_saveComponent;
};

class SaveComponent {
public:
    virtual ~SaveComponent() = default;
    virtual void configure(const SaveConfiguration& settings) = 0;
    virtual bool saveAll(VirtualFileTable& files, const std::string& folder) = 0;
    virtual bool restoreAll(VirtualFileTable& files, const std::string& folder) = 0;
    virtual std::string getSaveFolder() = 0;
    virtual bool isAbsolutePath(const std::string& path) const = 0;
    virtual VirtualFile* restoreFile(VirtualFileTable& files, const std::string& path) = 0;
    virtual std::string getFullPath(const std::string& path) = 0;
};

// The platform's save component (defined by the platform layer).
std::unique_ptr<SaveComponent> createPlatformSaveComponent();

} // namespace gx
