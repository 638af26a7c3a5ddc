#pragma once
// Save component writing the virtual files under the user's data folder: what
// the core's createPlatformSaveComponent() returns. Files are written to a
// temporary name and renamed into place; paths that climb out of the save
// folder ("..") are refused. A file whose disk copy already holds exactly
// its content is not written again (no temporary, no flush to disk). Only
// regular files of the folder of at most 64 MiB are restored: a link, a
// FIFO, a device or a larger file is left out, never followed or waited on.
// The program's own files (the settings and every file of gx::WrittenFiles,
// in the folder itself) are read first, each within the bound its writer
// declared: one past it is no file the program wrote, and is kept aside as a
// damaged one is ("<name>.unreadable", ...; told in a warning) and left out,
// or, when its kind salvages, what it still held of the program's is written
// in its place and restored. A copy kept aside of one of the program's files
// (as damaged, or past its bound) is never read again. A restore holds at
// most kMaxRestoredFiles files and kMaxRestoredTotalBytes bytes: the
// program's own count first, whatever their sum, and the rest is read only
// while both bounds allow; what is past them stays on disk unread, told in
// one warning.

#include "gx/GXFileUtils.h"
#include "gx/GXWrittenFiles.h"
#include "gx/VirtualFilesManager.h"

#include <cstddef>
#include <filesystem>
#include <mutex>
#include <set>
#include <string>

namespace gx {

class SaveComponentLinux : public SaveComponent {
public:
    static constexpr std::size_t kMaxRestoredFiles = 2048;
    static constexpr std::size_t kMaxRestoredTotalBytes = 16u * 1024 * 1024;

    void configure(const SaveConfiguration&) override {}
    bool saveAll(VirtualFileTable& files, const std::string& folder) override;
    bool restoreAll(VirtualFileTable& files, const std::string& folder) override;
    // $XDG_DATA_HOME (or ~/.local/share) + "/Vornhale/<program>/", created on demand;
    // "<program folder>/SaveData/" when that cannot be used.
    std::string getSaveFolder() override;
    bool isAbsolutePath(const std::string& path) const override;
    VirtualFile* restoreFile(VirtualFileTable& files, const std::string& path) override;
    std::string getFullPath(const std::string& path) override;
    // The folder name a program path gives: its file name without extension, and without the
    // " (deleted)" the kernel appends once the running binary was replaced (an update).
    static std::string programName(const std::string& exePath);

private:
    // What a restore may still take in.
    struct RestoreBudget {
        std::size_t bytes;
        std::size_t files;
        void take(std::size_t size);
    };
    VirtualFile* restoreFile(VirtualFileTable& files, const std::string& path, std::size_t maxBytes);
    // One of the program's files, within its bound or kept aside; null when none is restored.
    VirtualFile* restoreOwnFile(VirtualFileTable& files, const std::string& path, const WrittenFiles::File& own);
    // Reads the program's own files of base; returns their full paths.
    std::set<std::string> restoreOwnFiles(VirtualFileTable& files, const std::string& base, RestoreBudget& budget);
    // Restores the entry when the budget allows it; false when it is left out for the bound.
    bool restoreWithin(VirtualFileTable& files, const std::filesystem::directory_entry& entry, RestoreBudget& budget);

    std::mutex _mutex;
};

} // namespace gx
