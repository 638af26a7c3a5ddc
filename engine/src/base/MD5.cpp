/*
 * Computes MD5 digests, either of a whole string through md5Hex or piece by piece with MD5Init,
 * any number of MD5Update calls and MD5Final. The context carries the running state, the message
 * length in bits and the bytes that do not yet fill a 64-byte block; each full block goes through
 * transform. MD5Final wipes the context, so it needs MD5Init before its next use.
 */
#include "gx/MD5.h"

#include <cstring>

namespace gx {

namespace {
// c must lie between 1 and 31, as a shift by 32 is undefined; the values in S do.
inline std::uint32_t rotl(std::uint32_t x, int c) { return (x << c) | (x >> (32 - c)); }

const std::uint32_t K[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};
const int S[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 5, 9,  14, 20, 5, 9,
                   14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                   4, 11, 16, 23, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};

void transform(std::uint32_t state[4], const unsigned char block[64]) {
    std::uint32_t M[16];
    // Assembled byte by byte, the words are little-endian on any machine: 01 02 03 04 gives
    // 0x04030201.
    for (int i = 0; i < 16; ++i)
        M[i] = static_cast<std::uint32_t>(block[i * 4]) | (static_cast<std::uint32_t>(block[i * 4 + 1]) << 8) |
               (static_cast<std::uint32_t>(block[i * 4 + 2]) << 16) |
               (static_cast<std::uint32_t>(block[i * 4 + 3]) << 24);
    std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    for (int i = 0; i < 64; ++i) {
        std::uint32_t f;
        int g;
        // g picks the message word of the step; each round of 16 steps uses all 16 words in its
        // own order. Step 17, for example, takes word (5 * 17 + 1) % 16 = 6.
        if (i < 16) { f = (b & c) | (~b & d); g = i; }
        else if (i < 32) { f = (d & b) | (~d & c); g = (5 * i + 1) % 16; }
        else if (i < 48) { f = b ^ c ^ d; g = (3 * i + 5) % 16; }
        else { f = c ^ (b | ~d); g = (7 * i) % 16; }
        std::uint32_t tmp = d;
        d = c;
        c = b;
        // f, a and b still hold the values from before this step, so b may change only after c has
        // taken its old value.
        b = b + rotl(a + f + K[i] + M[g], S[i]);
        a = tmp;
    }
    state[0] += a; state[1] += b; state[2] += c; state[3] += d;
}
} // namespace

void MD5Init(MD5Context* ctx) {
    ctx->state[0] = 0x67452301;
    ctx->state[1] = 0xefcdab89;
    ctx->state[2] = 0x98badcfe;
    ctx->state[3] = 0x10325476;
    ctx->count[0] = ctx->count[1] = 0;
}

void MD5Update(MD5Context* ctx, const void* data, std::size_t length) {
    const unsigned char* input = static_cast<const unsigned char*>(data);
    // The bytes waiting in the buffer: after 70 bytes count is 560 bits, and 560 / 8 modulo 64
    // gives 6.
    std::size_t index = (ctx->count[0] >> 3) & 0x3F;
    std::uint64_t bits = (static_cast<std::uint64_t>(ctx->count[1]) << 32 | ctx->count[0]) +
                         (static_cast<std::uint64_t>(length) << 3);
    ctx->count[0] = static_cast<std::uint32_t>(bits);
    ctx->count[1] = static_cast<std::uint32_t>(bits >> 32);
    std::size_t partLen = 64 - index;
    std::size_t i = 0;
    if (length >= partLen) {
        std::memcpy(&ctx->buffer[index], input, partLen);
        transform(ctx->state, ctx->buffer);
        // Whole blocks are read straight from the input. With 6 bytes waiting and 200 new ones, 58
        // fill the buffer, blocks follow at 58 and 122, and the last 14 bytes are buffered below.
        for (i = partLen; i + 63 < length; i += 64) transform(ctx->state, &input[i]);
        index = 0;
    }
    std::memcpy(&ctx->buffer[index], &input[i], length - i);
}

void MD5Final(unsigned char digest[16], MD5Context* ctx) {
    unsigned char bits[8];
    for (int i = 0; i < 4; ++i) {
        // The length is taken before padding, because MD5Update counts the padding bytes too.
        bits[i] = static_cast<unsigned char>(ctx->count[0] >> (8 * i));
        bits[i + 4] = static_cast<unsigned char>(ctx->count[1] >> (8 * i));
    }
    static const unsigned char padding[64] = {0x80};
    std::size_t index = (ctx->count[0] >> 3) & 0x3F;
    // Pads to 56 bytes modulo 64, leaving 8 for the length, and adds at least one byte: index 3
    // takes 53, index 56 takes a full 64, index 60 takes 60.
    std::size_t padLen = index < 56 ? 56 - index : 120 - index;
    MD5Update(ctx, padding, padLen);
    MD5Update(ctx, bits, 8);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) digest[i * 4 + j] = static_cast<unsigned char>(ctx->state[i] >> (8 * j));
    std::memset(ctx, 0, sizeof(*ctx));
}

std::string md5Hex(const std::string& data) {
    MD5Context ctx;
    MD5Init(&ctx);
    MD5Update(&ctx, data.data(), data.size());
    unsigned char digest[16];
    MD5Final(digest, &ctx);
    static const char hex[] = "0123456789abcdef";
    std::string out;
    for (unsigned char b : digest) {
        // High half first, so 0xd4 becomes "d4" and the result has 32 lowercase digits.
        out += hex[b >> 4];
        out += hex[b & 15];
    }
    return out;
}

} // namespace gx
