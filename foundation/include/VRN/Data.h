#pragma once
// The foundation's byte buffer, handed around through std::shared_ptr
// (library resources, parsed definitions, HTTP responses).
#include <cstddef>
#include <string>
#include <vector>

namespace VRN {

class Data {
public:
    Data() = default;
    Data(const void* bytes, std::size_t length) { append(bytes, length); }

    // Replaces the content with the whole file; false and empty when it
    // cannot be opened or read.
    bool readFile(const std::string& path);
    void append(const void* bytes, std::size_t length);
    void clear() { _bytes.clear(); }
    void resize(std::size_t length) { _bytes.resize(length); }

    const unsigned char* getBytes() const { return _bytes.data(); }
    unsigned char* getBytes() { return _bytes.data(); }
    std::size_t getSize() const { return _bytes.size(); }
    bool isEmpty() const { return _bytes.empty(); }
    std::string toString() const { return std::string(_bytes.begin(), _bytes.end()); }

private:
    std::vector<unsigned char> _bytes;
};

} // namespace VRN
