// Test files.
#include "testsupport/Files.h"

#include <boost/filesystem.hpp>

#include <filesystem>
#include <fstream>
#include <sstream>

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
    boost::system::error_code ignored;
    boost::filesystem::remove_all(_path, ignored);
}

std::string TempDir::file(const std::string& name) const { return (boost::filesystem::path(_path) / name).string(); }

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void writeFile(const std::string& path, const std::string& bytes)
{
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    if (!parent.empty())
        std::filesystem::create_directories(parent);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

std::string tempPath(const std::string& stem) { return "/tmp/kvlocal-" + std::to_string(::getpid()) + "-" + stem; }

} // namespace testsupport
