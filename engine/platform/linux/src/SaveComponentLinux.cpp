#include "gxplatform/SaveComponentLinux.h"
#include "gx/GXLog.h"
#include "gx/GXUserDefault.h"
#include "gx/GXWrittenFiles.h"

#include <VRN/DurableFiles.h>
#include <VRN/Logging.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace gx {

namespace {
const char* kChannel = "SaveComponent";

// Read once: a binary replaced while it runs (an update) keeps the save folder it started with.
std::string programPath()
{
    static const std::string path = [] {
        std::error_code ec;
        fs::path p = fs::read_symlink("/proc/self/exe", ec);
        return ec ? std::string() : p.string();
    }();
    return path;
}

bool hasDotDot(const std::string& path)
{
    for (const auto& part : fs::path(path))
        if (part == "..")
            return true;
    return false;
}

bool isInside(const std::string& path, const std::string& folder)
{
    return !folder.empty() && path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0;
}
} // namespace

std::unique_ptr<SaveComponent> createPlatformSaveComponent() { return std::make_unique<SaveComponentLinux>(); }

bool SaveComponentLinux::isAbsolutePath(const std::string& path) const { return !path.empty() && path[0] == '/'; }

std::string SaveComponentLinux::getFullPath(const std::string& path)
{
    return isAbsolutePath(path) ? path : getSaveFolder() + path;
}

std::string SaveComponentLinux::programName(const std::string& exePath) { return VRN::programNameOf(exePath); }

std::string SaveComponentLinux::getSaveFolder()
{
    std::string exe = programPath();
    std::string base;
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && xdg[0] == '/') {
        base = xdg;
    } else if (const char* home = std::getenv("HOME"); home && home[0] == '/') {
        base = std::string(home) + "/.local/share";
    }
    std::string folder;
    std::size_t slash = exe.rfind('/');
    if (slash != std::string::npos && !base.empty()) {
        folder = base + "/Vornhale/" + programName(exe) + "/";
    } else {
        folder = (slash == std::string::npos ? std::string() : exe.substr(0, slash + 1)) + "SaveData/";
    }
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec)
        log(LogSeverity::error, kChannel, "SaveComponent::getSaveFolder cannot create " + folder + ": " + ec.message());
    return folder;
}

namespace {
// The file at path holds exactly these bytes.
bool diskCopyHolds(const std::string& path, const std::vector<char>& data)
{
    std::error_code ec;
    if (fs::file_size(path, ec) != data.size() || ec)
        return false;
    std::ifstream in(path, std::ios::binary);
    std::vector<char> disk(data.size());
    return in.read(disk.data(), static_cast<std::streamsize>(disk.size())) && disk == data;
}
} // namespace

// A restored file is held in memory whole; none of the program's comes near this.
constexpr std::size_t kMaxRestoredBytes = 64u * 1024 * 1024;

VirtualFile* SaveComponentLinux::restoreFile(VirtualFileTable& files, const std::string& path)
{
    return restoreFile(files, path, kMaxRestoredBytes);
}

namespace {
VirtualFile* holdRestored(VirtualFileTable& files, const std::string& full, const std::string& bytes)
{
    VirtualFile f;
    f.data.assign(bytes.begin(), bytes.end());
    f.open = false;
    f.removed = false;
    f.mode = VirtualFilesManager::kRead;
    f.name = full;
    files.erase(full);
    return &files.emplace(full, std::move(f)).first->second;
}
} // namespace

VirtualFile* SaveComponentLinux::restoreFile(VirtualFileTable& files, const std::string& path, std::size_t maxBytes)
{
    std::string full = getFullPath(path);
    std::string bytes, why;
    const VRN::OwnFileRead read = VRN::readOwnFile(full, maxBytes, false, bytes, &why);
    if (read != VRN::OwnFileRead::Read && read != VRN::OwnFileRead::Missing) {
        log(LogSeverity::warning, kChannel, "SaveComponent::restoreFile leaves out " + full + ": " + why);
        return nullptr;
    }
    return holdRestored(files, full, bytes);
}

VirtualFile* SaveComponentLinux::restoreOwnFile(VirtualFileTable& files, const std::string& path,
                                                const WrittenFiles::File& own)
{
    const std::string full = getFullPath(path);
    std::string bytes, why;
    const VRN::OwnFileRead read = VRN::readOwnFile(full, own.maxBytes, false, bytes, &why);
    if (read == VRN::OwnFileRead::Read)
        return holdRestored(files, full, bytes);
    if (read != VRN::OwnFileRead::TooLarge) {
        if (read != VRN::OwnFileRead::Missing)
            log(LogSeverity::warning, kChannel, "SaveComponent::restoreFile leaves out " + full + ": " + why);
        return nullptr;
    }
    // More than the program ever writes of it: no file of the program's, yet kept for a look as a damaged one is.
    std::string error;
    const std::string aside = VRN::keepUnreadableAside(full, &error);
    if (aside.empty()) {
        log(LogSeverity::warning, kChannel,
            "SaveComponent::restoreFile leaves out " + full + ": " + why + "; " + error);
        return nullptr;
    }
    bytes = own.salvage ? own.salvage(aside) : std::string();
    const bool salvaged = !bytes.empty() && bytes.size() <= own.maxBytes;
    log(LogSeverity::warning, kChannel,
        "SaveComponent::restoreAll keeps " + full + " aside as " + aside + ": " + why +
            (salvaged ? "; what it held of the program's takes its place" : ""));
    if (!salvaged)
        return nullptr;
    if (!writeFileAtomically(full, bytes.data(), bytes.size(), &error)) {
        log(LogSeverity::error, kChannel, "SaveComponent::restoreAll cannot write " + full + ": " + error);
        return nullptr;
    }
    return holdRestored(files, full, bytes);
}

namespace {
// A regular file of the folder, not the leftover of an interrupted write (not
// files of ours: those of a writer that no longer runs go).
bool isRestorable(const fs::directory_entry& entry)
{
    std::error_code ec;
    // Never through a link: what it leads to is no file of the folder.
    if (entry.symlink_status(ec).type() != fs::file_type::regular)
        return false;
    const std::string path = entry.path().string();
    if (path.find(".tmp") == std::string::npos || path.rfind(".tmp") < path.rfind('/'))
        return true;
    if (VRN::isStaleTemporary(entry.path().filename().string()))
        fs::remove(entry.path(), ec);
    return false;
}

// The files the program writes in the folder (gx::WrittenFiles) and its settings, each name once.
std::vector<WrittenFiles::File> ownFiles()
{
    std::vector<WrittenFiles::File> own = WrittenFiles::files();
    own.push_back(GXUserDefault::writtenFile());
    const auto byName = [](const WrittenFiles::File& a, const WrittenFiles::File& b) { return a.name < b.name; };
    std::stable_sort(own.begin(), own.end(), byName);
    own.erase(std::unique(own.begin(), own.end(),
                          [](const WrittenFiles::File& a, const WrittenFiles::File& b) { return a.name == b.name; }),
              own.end());
    return own;
}

// A copy kept aside of one of the program's files (a damaged one, or one past its bound): kept for
// whoever wants to look at it, never read again.
bool isKeptAsideOwnFile(const fs::directory_entry& entry, int depth)
{
    const std::string keptFrom = VRN::keptAsideFrom(entry.path().filename().string());
    return depth == 0 && !keptFrom.empty() &&
           (WrittenFiles::isWritten(keptFrom) || keptFrom == GXUserDefault::kFileName);
}
} // namespace

void SaveComponentLinux::RestoreBudget::take(std::size_t size)
{
    bytes = size < bytes ? bytes - size : 0;
    files = files > 0 ? files - 1 : 0;
}

std::set<std::string> SaveComponentLinux::restoreOwnFiles(VirtualFileTable& files, const std::string& base,
                                                          RestoreBudget& budget)
{
    std::set<std::string> read;
    for (const WrittenFiles::File& own : ownFiles()) {
        const fs::path path = fs::path(base) / own.name;
        std::error_code ec;
        if (own.name.find('/') != std::string::npos || fs::symlink_status(path, ec).type() != fs::file_type::regular)
            continue;
        if (VirtualFile* file = restoreOwnFile(files, path.string(), own)) {
            budget.take(file->data.size());
            read.insert(file->name);
        }
    }
    return read;
}

bool SaveComponentLinux::restoreWithin(VirtualFileTable& files, const fs::directory_entry& entry, RestoreBudget& budget)
{
    std::error_code ec;
    const std::uintmax_t size = budget.files > 0 ? entry.file_size(ec) : 0;
    if (budget.files == 0 || ec || size > budget.bytes)
        return false;
    // Read within what is left, should the file have grown since.
    if (VirtualFile* file = restoreFile(files, entry.path().string(), std::min(kMaxRestoredBytes, budget.bytes)))
        budget.take(file->data.size());
    return true;
}

bool SaveComponentLinux::restoreAll(VirtualFileTable& files, const std::string& folder)
{
    std::string base = folder.empty() ? getSaveFolder() : folder;
    files.clear();
    files.rehash(8);
    std::error_code ec;
    if (!fs::is_directory(base, ec))
        return true;
    // The program's own files come first: whatever else lies in the folder (uploads, files put
    // there by hand) is read only as far as the bound goes, and the rest stays on disk unread.
    RestoreBudget budget{kMaxRestoredTotalBytes, kMaxRestoredFiles};
    const std::set<std::string> own = restoreOwnFiles(files, base, budget);
    std::size_t left = 0;
    fs::recursive_directory_iterator it(base, ec), end;
    for (; !ec && it != end; it.increment(ec))
        if (isRestorable(*it) && !own.count(it->path().string()) && !isKeptAsideOwnFile(*it, it.depth()) &&
            !restoreWithin(files, *it, budget))
            ++left;
    if (left > 0)
        log(LogSeverity::warning, kChannel,
            "SaveComponent::restoreAll leaves " + std::to_string(left) + " files of " + base +
                " on disk unread: the restored files are held to " + std::to_string(kMaxRestoredFiles) + " files and " +
                std::to_string(kMaxRestoredTotalBytes) + " bytes");
    if (!ec)
        return true;
    log(LogSeverity::error, kChannel,
        "SaveComponent::restoreAll Cannot iterate on directory " + base + " Error: " + ec.category().name() + ":" +
            std::to_string(ec.value()));
    return false;
}

bool SaveComponentLinux::saveAll(VirtualFileTable& files, const std::string& folder)
{
    std::lock_guard<std::mutex> lock(_mutex);
    if (files.empty())
        return true;
    std::string saveFolder = getSaveFolder();
    std::string base = folder.empty() ? saveFolder : folder;
    if (!base.empty() && base.back() != '/')
        base += '/';
    bool ok = true;
    for (auto it = files.begin(); it != files.end();) {
        const std::string& key = it->first;
        VirtualFile& file = it->second;
        // What was only read back stays as it is on disk.
        if (!file.changed && !file.removed) {
            ++it;
            continue;
        }
        std::string full = isAbsolutePath(key) ? key : base + key;
        // Nothing is written or deleted outside the folder we save into.
        if (hasDotDot(key) || !(isInside(full, base) || isInside(full, saveFolder))) {
            log(LogSeverity::error, kChannel, "SaveComponent::saveAll refused path outside the save folder: " + key);
            ok = false;
            ++it;
            continue;
        }
        std::error_code ec;
        if (file.removed) {
            if (fs::exists(full, ec))
                fs::remove(full, ec);
            if (ec) {
                log(LogSeverity::error, kChannel, "SaveComponent::saveAll cannot remove " + full + ": " + ec.message());
                ok = false;
                ++it;
            } else {
                // Gone from disk: a file put back there later is not ours to delete.
                it = files.erase(it);
            }
            continue;
        }
        // A file still open for writing holds unwritten space: keep what is on disk.
        if (file.open && (file.mode & VirtualFilesManager::kWrite)) {
            ++it;
            continue;
        }
        // Saves at exit often write again what was read at start: no write, no disk flush.
        if (diskCopyHolds(full, file.data)) {
            file.changed = false;
            ++it;
            continue;
        }
        fs::create_directories(fs::path(full).parent_path(), ec);
        std::string error;
        if (ec || !writeFileAtomically(full, file.data.data(), file.data.size(), &error)) {
            log(LogSeverity::error, kChannel,
                "SaveComponent::saveAll cannot write " + full + ": " + (ec ? ec.message() : error));
            ok = false;
        } else {
            file.changed = false;
        }
        ++it;
    }
    return ok;
}

} // namespace gx
