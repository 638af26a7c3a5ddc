#pragma once
// The names of the files the program writes in its writable folder. Each
// part that writes such a file registers its names here at start-up, from
// the one place that makes them, so that the list is the writers' own; what
// must never replace one of them (the console's "upload") asks here.
//
// Contract: names are plain file names (no folder), compared without regard
// to case. Registering under an owner again replaces that owner's names (a
// second application in one process). Safe from any thread.
#include <string>
#include <vector>

namespace gx {

class WrittenFiles {
public:
    static void registerNames(const std::string& owner, std::vector<std::string> names);
    static bool isWritten(const std::string& name);
    // Every registered name, sorted without regard to case.
    static std::vector<std::string> names();
};

} // namespace gx
