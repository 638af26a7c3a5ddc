/*
 * Replaces files so that a crash is meant to leave either the old or the new content, and reads
 * files of limited size after checking what they are. A write goes to a temporary beside the
 * target, which is flushed, closed and renamed over it. A read opens the file first and judges the
 * open descriptor, so the file checked is the file read. Files refused for what they are can be
 * renamed to numbered ".unreadable" names, from which the first name can be worked out again.
 */
#include "VRN/DurableFiles.h"

#include <boost/log/trivial.hpp>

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

// The text ends with the message for the current errno, so this has to run before another call
// overwrites errno. The result is false in every case, which lets a caller report and return in
// one statement.
bool fail(std::string* error, const std::string& what)
{
    if (error)
        *error = what + ": " + std::strerror(errno);
    return false;
}

// Makes the folder's entries (a new or renamed name) durable.
bool syncFolder(const std::string& path)
{
    // A bare name has no parent part: "d/a.txt" flushes "d", while "a.txt" flushes ".".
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
    // write may take less than it was offered: if 4 of 10 bytes go out, the next round offers the
    // other 6. A size of 0 succeeds without a call, so an empty file is a valid result.
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        // A return of 0 with bytes still left counts as failure, or the loop could spin without
        // progress.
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
    // The umask can still take bits away from the mode.
    int fd = ::open(temporary.c_str(), flags, static_cast<mode_t>(mode));
    // There is one retry only. If the name is taken again between the unlink and the second open,
    // the caller gets -1 with errno EEXIST.
    if (fd < 0 && errno == EEXIST && ::unlink(temporary.c_str()) == 0)
        fd = ::open(temporary.c_str(), flags, static_cast<mode_t>(mode));
    return fd;
}

// Renames without replacing anything; false with errno EEXIST when target is taken.
bool renameNoReplace(const std::string& from, const std::string& target)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    // These two errors say that the flag is not supported. Any other error is the answer itself,
    // and errno is left as it is for the caller.
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // File systems without the flag: check, then rename.
    struct stat st;
    // lstat does not follow links, so a link whose target is gone still counts as a taken name.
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
    // Signal 0 delivers nothing and only tests whether the process exists. EPERM means that it
    // exists but belongs to another user, so it counts as running.
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

} // namespace

bool writeFileDurably(const std::string& path, const void* data, std::size_t size, std::string* error)
{
    return writeFileDurablyWithMode(path, data, size, 0644, error);
}

bool writePrivateFileDurably(const std::string& path, const void* data, std::size_t size, std::string* error)
{
    // The mode applies from the creation of the temporary, so the content is not open to other
    // users even while it is being written.
    return writeFileDurablyWithMode(path, data, size, 0600, error);
}

// The target ends up with this mode even if the old file had another, because a new file takes its
// place. A failure up to and including the rename leaves the old file as it was.
bool writeFileDurablyWithMode(const std::string& path, const void* data, std::size_t size, unsigned mode,
                              std::string* error)
{
    // Every write takes away what writers killed half-way left: a temporary
    // may hold a secret, and nothing else would ever remove it.
    removeStaleTemporariesOf(path);
    // The temporary shares the target's folder because rename cannot cross file systems. For
    // "a/b.cfg" in process 42 it is "a/b.cfg.tmp42", the form that isStaleTemporary recognises.
    const std::string temporary = path + ".tmp" + std::to_string(::getpid());
    const int fd = createTemporary(temporary, mode);
    if (fd < 0)
        return fail(error, "cannot create " + temporary);
    const bool written = writeAll(fd, static_cast<const char*>(data), size) && ::fsync(fd) == 0;
    // close may overwrite errno, so the error of the write or flush is saved and put back below.
    // When only close fails, its own errno is reported.
    const int savedErrno = errno;
    // close stands first in the condition so that it runs on both outcomes. Its result matters
    // because some file systems report a delayed write error only there.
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
    // The new content is already in place here. False means that the rename may not survive a
    // crash, not that the old file is back.
    if (!syncFolder(path))
        return fail(error, "cannot flush the folder of " + path);
    return true;
}

bool isStaleTemporary(const std::string& fileName)
{
    // The last ".tmp" counts, so "a.tmp1.tmp42" is judged by process 42. A name that begins with
    // its only ".tmp" has no target in front and is refused.
    const std::size_t at = fileName.rfind(".tmp");
    if (at == std::string::npos || at == 0 || fileName.find('/') != std::string::npos)
        return false;
    const std::string digits = fileName.substr(at + 4);
    // Ten digits are enough for INT_MAX, 2147483647, and cannot overflow stoll. A larger value
    // such as 9999999999 passes here and is dropped by the range check below.
    if (digits.empty() || digits.size() > 10 || digits.find_first_not_of("0123456789") != std::string::npos)
        return false;
    const long long pid = std::stoll(digits);
    // kill takes pid 0 as the caller's process group, so 0 must not reach processRuns.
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
    // The error_code forms keep this from throwing into a write. A folder that cannot be listed
    // ends the loop, and a file that cannot be removed is just not counted.
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        std::error_code fileError;
        // For "b.cfg" this takes "b.cfg.tmp42" but not "b.cfg.tmp4x". It also passes over
        // "b.cfg.tmp1.tmp42", which isStaleTemporary alone could accept, because that is a
        // temporary of "b.cfg.tmp1".
        if (name.compare(0, prefix.size(), prefix) != 0 || !it->is_regular_file(fileError) ||
            name.find_first_not_of("0123456789", prefix.size()) != std::string::npos || !isStaleTemporary(name))
            continue;
        if (fs::remove(it->path(), fileError))
            ++removed;
    }
    return removed;
}

namespace {

const char kUnreadable[] = ".unreadable";
constexpr int kMaxCopies = 1000;

std::string unreadableCopyName(const std::string& path, int n)
{
    // The first copy has no number: "a.unreadable", then "a.unreadable-2". keptAsideFrom compares
    // against this form, so the two must change together.
    return path + kUnreadable + (n == 1 ? std::string() : "-" + std::to_string(n));
}

} // namespace

std::string keepUnreadableAside(const std::string& path, std::string* error)
{
    // Names are tried in order by renaming, and a taken name refuses the rename, so earlier copies
    // are kept. The result is the name used, or an empty string with the error filled in.
    for (int n = 1; n <= kMaxCopies; ++n) {
        const std::string aside = unreadableCopyName(path, n);
        if (renameNoReplace(path, aside)) {
            // The outcome of the flush is not passed on, since the file already has its new name.
            syncFolder(aside);
            return aside;
        }
        // An error other than a taken name does not depend on the number, so further names are not
        // tried.
        if (errno != EEXIST) {
            fail(error, "cannot keep " + path + " aside");
            return std::string();
        }
    }
    // fail appends the text of errno, so errno is set to the value that fits having run out of
    // names.
    errno = EEXIST;
    fail(error, "cannot keep " + path + " aside: " + std::to_string(kMaxCopies) + " copies already");
    return std::string();
}

std::string keptAsideFrom(const std::string& fileName)
{
    const std::size_t at = fileName.rfind(kUnreadable);
    if (at == std::string::npos || at == 0 || fileName.find('/') != std::string::npos)
        return std::string();
    const std::string original = fileName.substr(0, at);
    // sizeof also counts the closing zero of the array, hence the minus 1.
    const std::string number = fileName.substr(at + sizeof kUnreadable - 1);
    if (number.empty())
        return original;
    // Only the numbers it gives, "-2" to "-1000", as it writes them.
    if (number.size() < 2 || number.size() > 5 || number[0] != '-' ||
        number.find_first_not_of("0123456789", 1) != std::string::npos)
        return std::string();
    const int n = std::stoi(number.substr(1));
    // Building the name again rejects other spellings of a number: "-002" reads as 2, but it would
    // have been written "-2". The lower bound rejects "-1", since the first copy has no number.
    return n >= 2 && n <= kMaxCopies && unreadableCopyName(original, n) == fileName ? original : std::string();
}

namespace {

OwnFileRead found(std::string& why, const std::string& what, OwnFileRead result)
{
    why = what;
    return result;
}

// What the open descriptor is, before a byte of it is read.
OwnFileRead checkOpenFile(int fd, std::size_t maxBytes, bool ownerOnly, std::string& why)
{
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return found(why, std::string("cannot look at it: ") + std::strerror(errno), OwnFileRead::Failed);
    if (!S_ISREG(info.st_mode))
        return found(why, S_ISDIR(info.st_mode) ? "a folder" : "not a regular file", OwnFileRead::NotRegular);
    // A file of exactly maxBytes still passes.
    if (static_cast<unsigned long long>(info.st_size) > maxBytes)
        return found(why, std::to_string(info.st_size) + " bytes, over " + std::to_string(maxBytes),
                     OwnFileRead::TooLarge);
    if (ownerOnly && info.st_uid != ::geteuid())
        return found(why, "not this user's", OwnFileRead::NotOwnerOnly);
    // The mask covers all group and other bits: 0640 leaves 040 and is refused, while 0600 leaves
    // 0. Tightening the mode does not make the file acceptable, because others had access to it
    // until now.
    if (ownerOnly && (info.st_mode & 077) != 0) {
        ::fchmod(fd, 0600);
        return found(why, "open to other users", OwnFileRead::NotOwnerOnly);
    }
    return OwnFileRead::Read;
}

// At most maxBytes + 1 bytes: a file that grew since it was looked at is too large all the same.
OwnFileRead readOpenFile(int fd, std::size_t maxBytes, std::string& bytes, std::string& why)
{
    char buffer[8192];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n == 0)
            return OwnFileRead::Read;
        // The limit is tested before the append. With a limit of 10000, a first block of 8192
        // fits, and a second of 2000 would make 10192 and is refused.
        if (n < 0 || bytes.size() + static_cast<std::size_t>(n) > maxBytes) {
            const std::string what = n < 0 ? std::string("cannot read it: ") + std::strerror(errno)
                                           : "over " + std::to_string(maxBytes) + " bytes";
            // The caller must not mistake the part read so far for the whole file.
            bytes.clear();
            return found(why, what, n < 0 ? OwnFileRead::Failed : OwnFileRead::TooLarge);
        }
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
}

// What open's refusal means.
OwnFileRead refusedOpen(int error, std::string& why)
{
    // An absent file, or a path that leads through something that is not a folder, is an ordinary
    // outcome, so no reason is given.
    if (error == ENOENT || error == ENOTDIR)
        return OwnFileRead::Missing;
    // With O_NOFOLLOW, open gives this error when the last part of the path is a link.
    if (error == ELOOP)
        return found(why, "a link", OwnFileRead::NotRegular);
    if (error == ENXIO)
        return found(why, "not a regular file", OwnFileRead::NotRegular);
    return found(why, std::string("cannot open it: ") + std::strerror(error), OwnFileRead::Failed);
}

} // namespace

OwnFileRead readOwnFile(const std::string& path, std::size_t maxBytes, bool ownerOnly, std::string& bytes,
                        std::string* why)
{
    bytes.clear();
    std::string what;
    // O_NONBLOCK keeps open from waiting for the other end of a pipe before checkOpenFile can
    // refuse it, and O_NOCTTY keeps a terminal from becoming the controlling one. O_NOFOLLOW
    // concerns only the last part of the path, so linked folders on the way still work.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    OwnFileRead result = fd < 0 ? refusedOpen(errno, what) : checkOpenFile(fd, maxBytes, ownerOnly, what);
    if (result == OwnFileRead::Read)
        result = readOpenFile(fd, maxBytes, bytes, what);
    if (fd >= 0)
        ::close(fd);
    // The text is also set on success and for a missing file, where it is empty, so no old reason
    // remains.
    if (why)
        *why = what;
    return result;
}

bool readOwnFileOrKeepAside(const std::string& path, std::size_t maxBytes, bool ownerOnly, std::string& bytes,
                            const std::string& reader)
{
    std::string why;
    const OwnFileRead result = readOwnFile(path, maxBytes, ownerOnly, bytes, &why);
    if (result == OwnFileRead::Read || result == OwnFileRead::Missing)
        return result == OwnFileRead::Read;
    // A failed open or read says nothing about what the file holds, so it stays under its name.
    // The refusals that remain below are about the file itself and move it away.
    if (result == OwnFileRead::Failed) {
        BOOST_LOG_TRIVIAL(warning) << reader << " - " << path << " ignored: " << why;
        return false;
    }
    std::string error;
    const std::string aside = keepUnreadableAside(path, &error);
    BOOST_LOG_TRIVIAL(warning) << reader << " - " << path << " is " << why << ": "
                               << (aside.empty() ? "ignored (" + error + ")" : "kept as " + aside);
    return false;
}

} // namespace VRN
