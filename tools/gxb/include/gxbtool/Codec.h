// Byte rules of the binary layout file: the bit-wise integer code, the
// tagged float, and the whole-file encoder and decoder over a Layout.
// The encoder writes the canonical form (string table in order of first
// use, shortest float tag); the decoder accepts any valid file, never reads
// past the end of its data and throws DecodeError naming the byte offset.
// A valid file holds what the YAML source may say (known classes, property
// names and types, declared and unique timeline ids, keyframes in time
// order, UTF-8 texts, booleans 0 or 1, no NaN), so that gxbdump refuses
// exactly what gxbc would refuse of its output.
#pragma once

#include "gxbtool/Document.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace gxbtool {

using Bytes = std::vector<uint8_t>;

struct DecodeError : std::runtime_error {
    DecodeError(size_t offset, const std::string& what);
    size_t offset;
};

// Appends whole values; integers may leave no partial byte behind.
class ByteWriter {
public:
    void byte(uint8_t b) { _bytes.push_back(b); }
    void unsignedCode(uint32_t value);
    void signedCode(int32_t value);
    void floatValue(float value);
    void string(const std::string& text); // two-byte length, then the text
    const Bytes& bytes() const { return _bytes; }

private:
    void gamma(uint64_t v);
    Bytes _bytes;
};

class ByteReader {
public:
    ByteReader(const uint8_t* data, size_t size) : _data(data), _size(size) {}
    uint8_t byte();
    uint32_t unsignedCode();
    int32_t signedCode();
    float floatValue();
    std::string string();
    size_t offset() const { return _pos; }
    size_t left() const { return _size - _pos; }
    bool atEnd() const { return _pos == _size; }

private:
    uint64_t gamma();
    const uint8_t* _data;
    size_t _size;
    size_t _pos = 0;
};

Bytes encodeLayout(const Layout& layout);
// Throws DecodeError; trailing bytes after the root node are refused too.
Layout decodeLayout(const uint8_t* data, size_t size);
inline Layout decodeLayout(const Bytes& bytes) { return decodeLayout(bytes.data(), bytes.size()); }

} // namespace gxbtool
