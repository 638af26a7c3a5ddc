#pragma once
// Save component writing the virtual files under the user's data folder: what
// the core's createPlatformSaveComponent() returns. Files are written to a
// temporary name and renamed into place; paths that climb out of the save
// folder ("..") are refused. A file whose disk copy already holds exactly
// its content is not written again (no temporary, no flush to disk). Only
// regular files of the folder of at most 64 MiB are restored: a link, a
// FIFO, a device or a larger file is left out, never followed or waited on.

#include "gx/GXFileUtils.h"
#include "gx/VirtualFilesManager.h"

#include <mutex>

namespace gx {

class SaveComponentLinux : public SaveComponent {
public:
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
    std::mutex _mutex;
};

} // namespace gx
