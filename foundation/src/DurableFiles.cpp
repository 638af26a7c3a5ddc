#include "VRN/DurableFiles.h"

#include <cerrno>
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
    const std::string temporary = path + ".tmp" + std::to_string(::getpid());
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, static_cast<mode_t>(mode));
    if (fd < 0)
        return fail(error, "cannot create " + temporary);
    // A temporary left over from an earlier run keeps its own mode through
    // O_CREAT; the mode asked for must hold before any byte is written.
    if ((mode & 077) == 0 && ::fchmod(fd, static_cast<mode_t>(mode)) != 0) {
        ::close(fd);
        ::unlink(temporary.c_str());
        return fail(error, "cannot set the mode of " + temporary);
    }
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

} // namespace VRN
