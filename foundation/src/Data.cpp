/*
 * Holds a byte buffer that is either replaced with a whole file's contents or grown from memory. A
 * read empties the buffer first, so a failed read leaves it empty instead of keeping the former
 * bytes.
 */
#include "VRN/Data.h"

#include <cstdio>
#include <sys/stat.h>

namespace VRN {

bool Data::readFile(const std::string& path)
{
    _bytes.clear();
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return false;
    struct stat info;
    // A directory opens on Linux but is not a file to read.
    if (::fstat(fileno(file), &info) != 0 || S_ISDIR(info.st_mode) || std::fseek(file, 0, SEEK_END) != 0) {
        std::fclose(file);
        return false;
    }
    const long size = std::ftell(file);
    if (size < 0 || std::fseek(file, 0, SEEK_SET) != 0) {
        std::fclose(file);
        return false;
    }
    _bytes.resize(static_cast<std::size_t>(size));
    const std::size_t got = size > 0 ? std::fread(_bytes.data(), 1, _bytes.size(), file) : 0;
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) {
        _bytes.clear();
        return false;
    }
    // The file may have shrunk since its size was taken: with a size of 100 and 60 bytes read, the
    // buffer is cut to 60.
    _bytes.resize(got);
    return true;
}

void Data::append(const void* bytes, std::size_t length)
{
    if (!bytes || length == 0)
        return;
    const auto* begin = static_cast<const unsigned char*>(bytes);
    _bytes.insert(_bytes.end(), begin, begin + length);
}

} // namespace VRN
