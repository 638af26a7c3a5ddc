// Test files.
#include "testsupport/Files.h"

#include <boost/filesystem.hpp>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace testsupport {

TempDir::TempDir()
{
    const auto path =
        boost::filesystem::temp_directory_path() / boost::filesystem::unique_path("vrn-test-%%%%-%%%%-%%%%");
    boost::filesystem::create_directories(path);
    _path = path.string();
}

TempDir::~TempDir()
{
    // With an error code remove_all reports failure instead of throwing, which a destructor must
    // not do.
    boost::system::error_code ignored;
    boost::filesystem::remove_all(_path, ignored);
}

std::string TempDir::file(const std::string& name) const { return (boost::filesystem::path(_path) / name).string(); }

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    // A file that cannot be opened gives an empty string, just as an empty file does.
    out << in.rdbuf();
    return out.str();
}

void writeFile(const std::string& path, const std::string& bytes)
{
    // A bare file name has an empty parent, and then there is no folder to create.
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    if (!parent.empty())
        std::filesystem::create_directories(parent);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// The process id keeps test processes that run at once apart; within one process the same stem
// gives the same path again.
std::string tempPath(const std::string& stem) { return "/tmp/kvlocal-" + std::to_string(::getpid()) + "-" + stem; }

namespace {

bool makeHugeFile(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    // Setting the length writes no data: the file reads as 104,857,600 zero bytes but takes up
    // next to no disk space.
    const bool ok = fd >= 0 && ::ftruncate(fd, 100L * 1024 * 1024) == 0;
    if (fd >= 0)
        ::close(fd);
    return ok;
}

// Wraps a maker: the thing itself is made at the path with ".target" added, and the path becomes a
// link to it. The maker is captured by value because the returned function outlives this call.
std::function<bool(const std::string&)> linkTo(std::function<bool(const std::string&)> makeTarget)
{
    return [makeTarget](const std::string& path) {
        return makeTarget(path + ".target") && ::symlink((path + ".target").c_str(), path.c_str()) == 0;
    };
}

} // namespace

// Nothing is made until an entry's function is called with a path. That path must not exist yet,
// since each of the calls used here fails on an existing one.
std::vector<InPlaceOfAFile> thingsInPlaceOfAFile()
{
    const auto fifo = [](const std::string& path) { return ::mkfifo(path.c_str(), 0600) == 0; };
    const auto folder = [](const std::string& path) { return ::mkdir(path.c_str(), 0700) == 0; };
    return {
        {"a FIFO", fifo},
        {"a link to /dev/zero", [](const std::string& path) { return ::symlink("/dev/zero", path.c_str()) == 0; }},
        {"a folder", folder},
        {"a 100 MB file", makeHugeFile},
        {"a link to a FIFO", linkTo(fifo)},
        {"a link to a folder", linkTo(folder)},
        {"a link to a 100 MB file", linkTo(makeHugeFile)},
    };
}

} // namespace testsupport
