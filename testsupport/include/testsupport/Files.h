#pragma once
// Files for tests: a private folder removed with its content when the test
// ends, whole-file reads and writes, and per-process scratch paths.
#include <string>

namespace testsupport {

// A fresh folder under the system's temporary folder; removed with
// everything in it by the destructor.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return _path; }
    std::string file(const std::string& name) const;

private:
    std::string _path;
};

// The bytes of the file; empty when it cannot be read.
std::string readFile(const std::string& path);
// Replaces the file's content with the bytes, making its folder first.
void writeFile(const std::string& path, const std::string& bytes);
// A path in /tmp that names this process and the stem; nothing is created.
std::string tempPath(const std::string& stem);

} // namespace testsupport
