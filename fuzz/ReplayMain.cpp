// Replays files through a fuzz target built with the normal compiler: every
// argument is a file or a folder of files, each fed once to the entry point.
// A crash fails the run as it would under libFuzzer; a missing folder is an
// error, so that a corpus that was never written cannot pass unnoticed,
// unless it follows --if-present (a target's reproducer folder may not exist).
#include "FuzzTarget.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

bool replayFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::cerr << "replay: cannot read " << path << "\n";
        return false;
    }
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A copy of exactly the input's size, so that reading past it stays visible to sanitizers.
    std::unique_ptr<uint8_t[]> exact(new uint8_t[std::max<std::size_t>(bytes.size(), 1)]);
    std::copy(bytes.begin(), bytes.end(), exact.get());
    LLVMFuzzerTestOneInput(exact.get(), bytes.size());
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    int files = 0;
    for (int i = 1; i < argc; ++i) {
        const bool optional = std::string(argv[i]) == "--if-present" && i + 1 < argc;
        if (optional)
            ++i;
        const std::filesystem::path arg(argv[i]);
        std::error_code ec;
        if (optional && !std::filesystem::exists(arg, ec))
            continue;
        if (std::filesystem::is_regular_file(arg, ec)) {
            if (!replayFile(arg))
                return 1;
            ++files;
            continue;
        }
        if (!std::filesystem::is_directory(arg, ec)) {
            std::cerr << "replay: " << arg << " is neither a file nor a folder\n";
            return 1;
        }
        std::vector<std::filesystem::path> paths;
        for (const auto& entry : std::filesystem::directory_iterator(arg))
            if (entry.is_regular_file())
                paths.push_back(entry.path());
        std::sort(paths.begin(), paths.end());
        for (const auto& p : paths) {
            if (!replayFile(p))
                return 1;
            ++files;
        }
    }
    std::cout << "replay: " << files << " inputs ran\n";
    return 0;
}
