#pragma once
// MD5 message digest with an incremental interface.

#include <cstddef>
#include <cstdint>
#include <string>

namespace gx {

struct MD5Context {
    std::uint32_t state[4];
    std::uint32_t count[2];  // bit count, low then high
    unsigned char buffer[64];
};

void MD5Init(MD5Context* ctx);
void MD5Update(MD5Context* ctx, const void* data, std::size_t length);
void MD5Final(unsigned char digest[16], MD5Context* ctx);
// The digest as 32 lower-case hexadecimal characters.
std::string md5Hex(const std::string& data);

} // namespace gx
