/*
 * Unpacks zlib and gzip data from memory, gzip files and GXZ containers into buffers the caller
 * then owns. The in-memory functions allocate with new[] while the two file functions use malloc,
 * so the caller must release each kind to match. The GXZp variant of the container is first
 * decoded with a key stream, which is computed on demand and kept in static state; its four key
 * parts must be set before such a file is loaded.
 */
#include "gx/ZipUtils.h"
#include "gx/GXFileUtils.h"

#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <new>

namespace gx {

namespace {
// Deflate expands data at most 1032 times: a size beyond that is a lie.
unsigned long long inflatedLengthBound(unsigned long long compressedLength) { return compressedLength * 1032ull; }
// No texture of ours comes near this.
const unsigned int kMaxGXZLength = 512u << 20;
} // namespace

unsigned int ZipUtils::s_uEncryptedPvrKeyParts[4] = {0, 0, 0, 0};
unsigned int ZipUtils::s_uEncryptionKey[1024];
// False makes the next gxDecodeEncodedPvr call run the key mixing; changing a key part clears it.
bool ZipUtils::s_bEncryptionKeyIsValid = false;

// On an error after the first allocation *out still holds a buffer, which the caller has to
// delete[]. outLength is written once the stream has ended.
int ZipUtils::gxInflateMemoryWithHint(unsigned char* in, unsigned int inLength, unsigned char** out,
                                      unsigned int* outLength, unsigned int outLengthHint) {
    // The hint may come from a file: never start larger than the data can unpack to.
    unsigned int bufferSize = outLengthHint ? outLengthHint : 1;
    // With 10 input bytes the bound is 10320, so a hint of 1000000 is cut to 10321. The + 1 keeps
    // the size above zero for empty input.
    if (bufferSize > inflatedLengthBound(inLength))
        bufferSize = static_cast<unsigned int>(inflatedLengthBound(inLength) + 1);
    *out = new (std::nothrow) unsigned char[bufferSize];
    if (!*out) return Z_MEM_ERROR;

    z_stream d_stream;
    std::memset(&d_stream, 0, sizeof d_stream);
    d_stream.next_in = in;
    d_stream.avail_in = inLength;
    d_stream.next_out = *out;
    d_stream.avail_out = bufferSize;

    // 15 selects the largest window, and + 32 lets zlib detect a zlib or gzip header by itself.
    int err = inflateInit2(&d_stream, 15 + 32);
    if (err != Z_OK) return err;

    for (;;) {
        err = inflate(&d_stream, Z_NO_FLUSH);
        if (err == Z_STREAM_END) break;
        if (err == Z_NEED_DICT) {
            inflateEnd(&d_stream);
            return Z_DATA_ERROR;
        }
        if (err == Z_DATA_ERROR || err == Z_MEM_ERROR) {
            inflateEnd(&d_stream);
            return err;
        }
        // Growing only helps when the output is full; input that ends before the
        // stream does is truncated and must not grow the buffer for ever.
        if (d_stream.avail_out != 0) {
            inflateEnd(&d_stream);
            return Z_DATA_ERROR;
        }
        // Doubling stops past 0x3FFFFFFF, so a grown buffer stays within the range of a signed
        // int.
        if (bufferSize > 0x7FFFFFFFu / 2) {
            inflateEnd(&d_stream);
            return Z_MEM_ERROR;
        }
        unsigned char* bigger = new (std::nothrow) unsigned char[bufferSize * 2];
        if (!bigger) {
            inflateEnd(&d_stream);
            return Z_MEM_ERROR;
        }
        std::memcpy(bigger, *out, bufferSize);
        delete[] *out;
        *out = bigger;
        // Output continues right after the copied half; next_in and avail_in stay as inflate left
        // them.
        d_stream.next_out = bigger + bufferSize;
        d_stream.avail_out = bufferSize;
        bufferSize *= 2;
    }
    *outLength = bufferSize - d_stream.avail_out;
    return inflateEnd(&d_stream);
}

// Folds each failure into a 0 result with *out null, releasing what the other overload left
// behind. A valid but empty stream also returns 0, yet with a buffer to delete[].
int ZipUtils::gxInflateMemoryWithHint(unsigned char* in, unsigned int inLength, unsigned char** out,
                                      unsigned int outLengthHint) {
    unsigned int outLength = 0;
    int err = gxInflateMemoryWithHint(in, inLength, out, &outLength, outLengthHint);
    if (err != Z_OK || !*out) {
        delete[] *out;
        *out = nullptr;
        outLength = 0;
    }
    return static_cast<int>(outLength);
}

int ZipUtils::gxInflateMemory(unsigned char* in, unsigned int inLength, unsigned char** out) {
    return gxInflateMemoryWithHint(in, inLength, out, 256 * 1024);
}

int ZipUtils::gxInflateGZipFile(const char* path, unsigned char** out) {
    *out = nullptr;
    if (!path) return -1;
    gzFile in = gzopen(path, "rb");
    if (!in) return -1;
    unsigned int bufferSize = 512 * 1024;
    unsigned int totalBufferSize = bufferSize;
    *out = static_cast<unsigned char*>(std::malloc(bufferSize));
    if (!*out) {
        gzclose(in);
        return -1;
    }
    unsigned int offset = 0;
    // Each pass has bufferSize free bytes after offset: first 512 KB, then 1 MB at offset 512 KB
    // in a 1.5 MB buffer, then 2 MB in 3.5 MB. A read that fills its part exactly goes round
    // again; a shorter one ends the loop.
    for (;;) {
        int len = gzread(in, *out + offset, bufferSize);
        if (len < 0) {
            std::free(*out);
            *out = nullptr;
            gzclose(in);
            return -1;
        }
        if (len == 0) break;
        offset += static_cast<unsigned int>(len);
        if (static_cast<unsigned int>(len) < bufferSize) break;
        bufferSize *= 2;
        totalBufferSize += bufferSize;
        unsigned char* tmp = static_cast<unsigned char*>(std::realloc(*out, totalBufferSize));
        if (!tmp) {
            std::free(*out);
            *out = nullptr;
            gzclose(in);
            return -1;
        }
        *out = tmp;
    }
    // A cut-off or damaged file reads short without a negative count: ask zlib.
    int errnum = Z_OK;
    // Has to come before gzclose, which frees the state that gzerror reads.
    gzerror(in, &errnum);
    int closeErr = gzclose(in);
    if ((errnum != Z_OK && errnum != Z_STREAM_END) || closeErr != Z_OK) {
        std::free(*out);
        *out = nullptr;
        return -1;
    }
    return static_cast<int>(offset);
}

static unsigned int readBE32(const unsigned char* p) {
    return (static_cast<unsigned int>(p[0]) << 24) | (static_cast<unsigned int>(p[1]) << 16) |
           (static_cast<unsigned int>(p[2]) << 8) | p[3];
}
static unsigned int readBE16(const unsigned char* p) { return (static_cast<unsigned int>(p[0]) << 8) | p[1]; }

int ZipUtils::gxInflateGXZFile(const char* path, unsigned char** out) {
    *out = nullptr;
    unsigned long fileLen = 0;
    unsigned char* data = GXFileUtils::sharedFileUtils()->getFileData(path, "rb", &fileLen);
    if (!data || fileLen == 0) {
        delete[] data;
        return -1;
    }
    // The header takes 16 bytes; the reads at offsets 4, 6 and 12 rely on this check.
    if (fileLen < 16) {
        delete[] data;
        return -1;
    }
    unsigned int type = readBE16(data + 4);
    unsigned int version = readBE16(data + 6);
    if (std::memcmp(data, "GXZ!", 4) == 0) {
        if (type != 0 || version > 2) {
            delete[] data;
            return -1;
        }
    } else if (std::memcmp(data, "GXZp", 4) == 0) {
        if (type != 0 || version != 0) {
            delete[] data;
            return -1;
        }
        // Encoding starts at offset 12, so the length field is readable only after this step.
        // Whole words are processed: a 30-byte file has 18/4 = 4 words, and its last 2 bytes stay
        // as they are.
        int words = static_cast<int>((fileLen - 12) / 4);
        unsigned int* w = new unsigned int[words];
        std::memcpy(w, data + 12, static_cast<std::size_t>(words) * 4);
        gxDecodeEncodedPvr(w, words);
        std::memcpy(data + 12, w, static_cast<std::size_t>(words) * 4);
        delete[] w;
    } else {
        delete[] data;
        return -1;
    }
    unsigned int len = readBE32(data + 12);
    // The header's length is outside input: refuse, before allocating, sizes no
    // texture has or that the compressed bytes cannot unpack to.
    if (len == 0 || len > kMaxGXZLength || len > inflatedLengthBound(fileLen - 16)) {
        delete[] data;
        return -1;
    }
    *out = static_cast<unsigned char*>(std::malloc(len));
    if (!*out) {
        delete[] data;
        return -1;
    }
    uLongf destLen = len;
    int ret = uncompress(*out, &destLen, data + 16, fileLen - 16);
    delete[] data;
    // A stream that unpacks to fewer bytes than the header promised is rejected too.
    if (ret != Z_OK || destLen != len) {
        std::free(*out);
        *out = nullptr;
        return -1;
    }
    return static_cast<int>(len);
}

void ZipUtils::gxSetPvrEncryptionKeyPart(int index, unsigned int value) {
    if (index < 0 || index > 3) return;
    if (s_uEncryptedPvrKeyParts[index] != value) {
        s_uEncryptedPvrKeyParts[index] = value;
        s_bEncryptionKeyIsValid = false;
    }
}

void ZipUtils::gxSetPvrEncryptionKey(unsigned int k1, unsigned int k2, unsigned int k3, unsigned int k4) {
    gxSetPvrEncryptionKeyPart(0, k1);
    gxSetPvrEncryptionKeyPart(1, k2);
    gxSetPvrEncryptionKeyPart(2, k3);
    gxSetPvrEncryptionKeyPart(3, k4);
}

void ZipUtils::gxDecodeEncodedPvr(unsigned int* data, int len) {
    const int enclen = 1024;
    const int securelen = 512;
    const int distance = 64;
    if (!s_bEncryptionKeyIsValid) {
        // XXTEA (corrected block TEA), 6 rounds over the key stream.
        const unsigned int DELTA = 0x9e3779b9;
        unsigned int y, z = s_uEncryptionKey[enclen - 1], sum = 0;
        // XXTEA's 6 + 52/n gives six rounds for n = 1024. The words form a ring in which each is
        // mixed with its neighbours, so z starts out as the last word.
        unsigned int rounds = 6;
        do {
            sum += DELTA;
            unsigned int e = (sum >> 2) & 3;
            int p;
            for (p = 0; p < enclen - 1; p++) {
                y = s_uEncryptionKey[p + 1];
                z = s_uEncryptionKey[p] +=
                    (((z >> 5 ^ y << 2) + (y >> 3 ^ z << 4)) ^ ((sum ^ y) + (s_uEncryptedPvrKeyParts[(p & 3) ^ e] ^ z)));
            }
            // p is 1023 here and still needed for the key index (p & 3) ^ e, which is why it is
            // declared outside the loop. The last word takes word 0 as its successor.
            y = s_uEncryptionKey[0];
            z = s_uEncryptionKey[enclen - 1] +=
                (((z >> 5 ^ y << 2) + (y >> 3 ^ z << 4)) ^ ((sum ^ y) + (s_uEncryptedPvrKeyParts[(p & 3) ^ e] ^ z)));
        } while (--rounds);
        s_bEncryptionKeyIsValid = true;
    }
    int b = 0;
    int i = 0;
    // The first 512 words are all XORed, after that one in 64: for len 1000 these are 512, 576 and
    // so on up to 960, eight more. XOR undoes itself, so a second call with the same key stream
    // would restore the input.
    for (; i < len && i < securelen; i++) {
        data[i] ^= s_uEncryptionKey[b++];
        if (b >= enclen) b = 0;
    }
    for (; i < len; i += distance) {
        data[i] ^= s_uEncryptionKey[b++];
        if (b >= enclen) b = 0;
    }
}

// Folds at most the first 128 words together; a len of zero or less gives 0.
unsigned int ZipUtils::gxChecksumPvr(const unsigned int* data, int len) {
    unsigned int cs = 0;
    const int cslen = 128;
    len = (len < cslen) ? len : cslen;
    for (int i = 0; i < len; i++) cs = cs ^ data[i];
    return cs;
}

} // namespace gx
