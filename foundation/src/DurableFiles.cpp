#include "VRN/DurableFiles.h"

#include <cerrno>
#include <cstdio>
#include <climits>
#include <csignal>
#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace VRN {

namespace {

bool fail(std::string* error, const std::string& what)
{
    if (error)
        *error = what + ": " + std::strerror(errno);
    return false;
}

// Makes the folder's entries (a new or renamed name) durable.
bool syncFolder(const std::string& path)
{
    std::string folder = fs::path(path).parent_path().string();
    if (folder.empty())
        folder = ".";
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

bool writeAll(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// A new file at the mode asked for, never an earlier one of that name (the
// leftover of a process that had this pid, or a planted link) with its own
// mode or target.
int createTemporary(const std::string& temporary, unsigned mode)
{
    const int flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
    int fd = ::open(temporary.c_str(), flags, static_cast<mode_t>(mode));
    if (fd < 0 && errno == EEXIST && ::unlink(temporary.c_str()) == 0)
        fd = ::open(temporary.c_str(), flags, static_cast<mode_t>(mode));
    return fd;
}

// Renames without replacing anything; false with errno EEXIST when target is taken.
bool renameNoReplace(const std::string& from, const std::string& target)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // File systems without the flag: check, then rename.
    struct stat st;
    if (::lstat(target.c_str(), &st) == 0) {
        errno = EEXIST;
        return false;
    }
    return ::rename(from.c_str(), target.c_str()) == 0;
}

bool processRuns(long pid)
{
    if (pid == static_cast<long>(::getpid()))
        return true;
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

} // namespace

bool writeFileDurably(const std::string& path, const void* data, std::size_t size, std::string* error)
{
    return writeFileDurablyWithMode(path, data, size, 0644, error);
}

bool writePrivateFileDurably(const std::string& path, const void* data, std::size_t size, std::string* error)
{
    return writeFileDurablyWithMode(path, data, size, 0600, error);
}

bool writeFileDurablyWithMode(const std::string& path, const void* data, std::size_t size, unsigned mode,
                              std::string* error)
{
    // Every write takes away what writers killed half-way left: a temporary
    // may hold a secret, and nothing else would ever remove it.
    removeStaleTemporariesOf(path);
    const std::string temporary = path + ".tmp" + std::to_string(::getpid());
    const int fd = createTemporary(temporary, mode);
    if (fd < 0)
        return fail(error, "cannot create " + temporary);
    const bool written = writeAll(fd, static_cast<const char*>(data), size) && ::fsync(fd) == 0;
    const int savedErrno = errno;
    if (::close(fd) != 0 || !written) {
        if (!written)
            errno = savedErrno;
        fail(error, "cannot write " + temporary);
        ::unlink(temporary.c_str());
        return false;
    }
    // The new content and its name are on disk before the old file goes, and
    // the rename is on disk before we report success.
    if (!syncFolder(temporary) || ::rename(temporary.c_str(), path.c_str()) != 0) {
        fail(error, "cannot replace " + path);
        ::unlink(temporary.c_str());
        return false;
    }
    if (!syncFolder(path))
        return fail(error, "cannot flush the folder of " + path);
    return true;
}

bool isStaleTemporary(const std::string& fileName)
{
    const std::size_t at = fileName.rfind(".tmp");
    if (at == std::string::npos || at == 0 || fileName.find('/') != std::string::npos)
        return false;
    const std::string digits = fileName.substr(at + 4);
    if (digits.empty() || digits.size() > 10 || digits.find_first_not_of("0123456789") != std::string::npos)
        return false;
    const long long pid = std::stoll(digits);
    if (pid <= 0 || pid > INT_MAX)
        return false;
    return !processRuns(static_cast<long>(pid));
}

std::size_t removeStaleTemporariesOf(const std::string& path)
{
    const fs::path target(path);
    const std::string prefix = target.filename().string() + ".tmp";
    fs::path folder = target.parent_path();
    if (folder.empty())
        folder = ".";
    std::size_t removed = 0;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        std::error_code fileError;
        if (name.compare(0, prefix.size(), prefix) != 0 || !it->is_regular_file(fileError) ||
            name.find_first_not_of("0123456789", prefix.size()) != std::string::npos || !isStaleTemporary(name))
            continue;
        if (fs::remove(it->path(), fileError))
            ++removed;
    }
    return removed;
}

std::string keepUnreadableAside(const std::string& path, std::string* error)
{
    constexpr int kMaxCopies = 1000;
    for (int n = 1; n <= kMaxCopies; ++n) {
        const std::string aside = path + ".unreadable" + (n == 1 ? std::string() : "-" + std::to_string(n));
        if (renameNoReplace(path, aside)) {
            syncFolder(aside);
            return aside;
        }
        if (errno != EEXIST) {
            fail(error, "cannot keep " + path + " aside");
            return std::string();
        }
    }
    errno = EEXIST;
    fail(error, "cannot keep " + path + " aside: " + std::to_string(kMaxCopies) + " copies already");
    return std::string();
}

} // namespace VRN
