#pragma once
// For targets whose parser reads a path: one scratch file per process,
// rewritten with each input and removed at exit. Not thread-safe; a fuzz
// target runs one input at a time.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>

namespace kvfuzz {

class ScratchFile {
public:
    explicit ScratchFile(const std::string& suffix)
        : _path("/tmp/kvfuzz-" + std::to_string(::getpid()) + "-" + std::to_string(counter()++) + suffix)
    {}
    ~ScratchFile() { std::remove(_path.c_str()); }
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;

    // Returns the path, or an empty string when the file cannot be written.
    const std::string& write(const uint8_t* data, std::size_t size)
    {
        std::ofstream out(_path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        out.close();
        static const std::string none;
        return out ? _path : none;
    }
    const std::string& path() const { return _path; }

private:
    static int& counter()
    {
        static int n = 0;
        return n;
    }
    std::string _path;
};

} // namespace kvfuzz
