#pragma once
// Files for tests: a private folder removed with its content when the test
// ends, whole-file reads and writes, per-process scratch paths, and what may
// take the place of a file a program reads.
#include <functional>
#include <string>
#include <vector>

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

// Something that is not a file to read, made at a path: a FIFO, a link to
// /dev/zero, a folder, a sparse 100 MB file (owner-only), and a link to each
// of the others (their target beside it, at path + ".target"). make() is
// false when it could not be made.
struct InPlaceOfAFile {
    std::string name;
    std::function<bool(const std::string& path)> make;
};
std::vector<InPlaceOfAFile> thingsInPlaceOfAFile();

} // namespace testsupport
