#pragma once
// The files the program writes in its writable folder. Each part that
// writes such a file registers it here at start-up, from the one place that
// makes its name, with the most its writer ever writes of it: the list and
// its bounds are the writers' own. The restore reads no more of a file than
// its bound (a larger one is no file of the program's, and is kept aside);
// what must never replace one of them (the console's "upload") asks here.
//
// Contract: names are plain file names (no folder), compared without regard
// to case. Registering under an owner again replaces that owner's files (a
// second application in one process). Safe from any thread.
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace gx {

class WrittenFiles {
public:
    struct File {
        std::string name;
        // The most its writer writes of it, in bytes.
        std::size_t maxBytes = 0;
        // Given the path of a copy past the bound, kept aside: the bytes (at
        // most maxBytes, read in bounded memory) of what it still holds of
        // the program's, to stand in its place; empty when nothing. Optional.
        std::function<std::string(const std::string& keptPath)> salvage = {};
    };

    static void registerFiles(const std::string& owner, std::vector<File> files);
    static bool isWritten(const std::string& name);
    // Every registered file, sorted by name without regard to case.
    static std::vector<File> files();
};

} // namespace gx
