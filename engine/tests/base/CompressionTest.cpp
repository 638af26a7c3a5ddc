/*
 * Checks inflation from memory, from gzip files and from GXZ containers against data generated
 * from fixed seeds. The fixture compresses that data with zlib, one test uses the gzip tool
 * instead, and results are compared byte for byte. A failed memory call gives 0 and a failed file
 * call -1, both with a null buffer. Ownership differs too: buffers from the memory calls are
 * released with delete[], those from the file calls with free. Tests about oversized length claims
 * run in a child process with little memory and report through its return code.
 */
#include "TestSupport.h"

#include "gx/ZipUtils.h"

#include <zlib.h>

#include <cerrno>
#include <cstring>
#include <random>

using namespace gx;

namespace {
class CompressionTest : public gxtest::EngineTest {
protected:
    // Blocks of 4096 bytes alternate, a random one first, then one cycling through seven letters.
    // The same seed gives the same bytes on every run, so a failure can be repeated.
    static std::string pseudoRandom(std::size_t n, unsigned seed)
    {
        std::mt19937 gen(seed);
        std::string s(n, '\0');
        // Half random, half repetitive: compressible but not trivially.
        for (std::size_t i = 0; i < n; ++i)
            s[i] = (i / 4096) % 2 ? static_cast<char>('a' + i % 7) : static_cast<char>(gen());
        return s;
    }
    static std::string zlibCompress(const std::string& in)
    {
        // compressBound is the worst case. compress replaces len with the real size, and without
        // the resize the stream would carry trailing zero bytes.
        uLongf len = compressBound(in.size());
        std::string out(len, '\0');
        compress(reinterpret_cast<Bytef*>(&out[0]), &len, reinterpret_cast<const Bytef*>(in.data()), in.size());
        out.resize(len);
        return out;
    }
    static std::string gzipCompress(const std::string& in)
    {
        z_stream s{};
        // Window bits of 15 plus 16 make zlib write a gzip header and trailer instead of its own.
        deflateInit2(&s, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
        // A single deflate call with Z_FINISH completes the stream only if all the output fits, so
        // the buffer must hold the worst case.
        std::string out(deflateBound(&s, in.size()) + 32, '\0');
        s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
        s.avail_in = static_cast<uInt>(in.size());
        s.next_out = reinterpret_cast<Bytef*>(&out[0]);
        s.avail_out = static_cast<uInt>(out.size());
        deflate(&s, Z_FINISH);
        out.resize(s.total_out);
        deflateEnd(&s);
        return out;
    }
    // Takes the input by value because gxInflateMemory wants a pointer to non-const bytes. A null
    // output becomes an empty result, so no stale text from an earlier call is left to compare.
    static int inflate(std::string compressed, std::string* result)
    {
        unsigned char* out = nullptr;
        int n = ZipUtils::gxInflateMemory(reinterpret_cast<unsigned char*>(&compressed[0]),
                                          static_cast<unsigned int>(compressed.size()), &out);
        result->assign(out ? reinterpret_cast<char*>(out) : "", out ? static_cast<std::size_t>(n) : 0);
        delete[] out;
        return n;
    }
};
} // namespace

TEST_F(CompressionTest, InflatesZlibAndGzipBeyondTheHint)
{
    std::string data = pseudoRandom(300 * 1024, 1);
    std::string result;
    // No output size is passed, so the length has to come from the stream itself. The same call
    // must recognise both wrappers.
    EXPECT_EQ(inflate(zlibCompress(data), &result), static_cast<int>(data.size()));
    EXPECT_EQ(result, data);
    EXPECT_EQ(inflate(gzipCompress(data), &result), static_cast<int>(data.size()));
    EXPECT_EQ(result, data);
}

TEST_F(CompressionTest, TruncatedOrCorruptMemoryIsAnError)
{
    std::string data = pseudoRandom(700 * 1024, 2);
    std::string z = zlibCompress(data);
    std::string result;
    // One byte short is the subtle cut: it only damages the checksum that ends a zlib stream, so
    // all the data could be inflated and the call must still fail. Three bytes hold little more
    // than the two-byte header.
    for (std::size_t cut : {z.size() / 2, z.size() - 1, std::size_t(3)}) {
        unsigned char* out = nullptr;
        std::string part = z.substr(0, cut);
        int n = ZipUtils::gxInflateMemory(reinterpret_cast<unsigned char*>(&part[0]),
                                          static_cast<unsigned int>(part.size()), &out);
        EXPECT_EQ(n, 0) << cut;
        EXPECT_EQ(out, nullptr) << cut;
    }
    std::string corrupt = z;
    // Starting at 10 keeps the zlib header intact, so the error has to be found in the compressed
    // data. Inverting all bits makes sure that each byte changes.
    for (std::size_t i = 10; i < 200; ++i)
        corrupt[i] = static_cast<char>(~corrupt[i]);
    unsigned char* out = nullptr;
    EXPECT_EQ(ZipUtils::gxInflateMemory(reinterpret_cast<unsigned char*>(&corrupt[0]),
                                        static_cast<unsigned int>(corrupt.size()), &out),
              0);
    EXPECT_EQ(out, nullptr);
}

TEST_F(CompressionTest, GzipToolFileReadsBackByteForByte)
{
    std::string data = pseudoRandom(600 * 1024, 3);
    std::string path = m_root + "/big.bin";
    gxtest::writeFile(path, data);
    std::string out;
    // With -k the tool keeps the source and writes its output beside it with .gz added.
    ASSERT_EQ(gxtest::run("gzip -k " + path, &out), 0) << out;
    unsigned char* buf = nullptr;
    int n = ZipUtils::gxInflateGZipFile((path + ".gz").c_str(), &buf);
    // Must stop the test on a mismatch, as memcmp below reads data.size() bytes from buf.
    ASSERT_EQ(n, static_cast<int>(data.size()));
    EXPECT_EQ(std::memcmp(buf, data.data(), data.size()), 0);
    std::free(buf);
}

TEST_F(CompressionTest, GzipFileOfExactlyFirstChunk)
{
    std::string data = pseudoRandom(512 * 1024, 4);
    std::string path = m_root + "/chunk.gz";
    gxtest::writeFile(path, gzipCompress(data));
    unsigned char* buf = nullptr;
    // 512 * 1024 is 524288: data that ends exactly on the chunk boundary must come back whole,
    // neither short nor taken for truncated.
    EXPECT_EQ(ZipUtils::gxInflateGZipFile(path.c_str(), &buf), 524288);
    std::free(buf);
}

TEST_F(CompressionTest, TruncatedGzipFileIsAnError)
{
    std::string data = pseudoRandom(600 * 1024, 5);
    std::string gz = gzipCompress(data);
    std::string path = m_root + "/cut.gz";
    gxtest::writeFile(path, gz.substr(0, gz.size() * 2 / 3));
    // Starts as a non-null value, so the null check shows that the call itself clears the pointer
    // on failure.
    unsigned char* buf = reinterpret_cast<unsigned char*>(1);
    EXPECT_EQ(ZipUtils::gxInflateGZipFile(path.c_str(), &buf), -1);
    EXPECT_EQ(buf, nullptr);
    EXPECT_EQ(ZipUtils::gxInflateGZipFile((m_root + "/none.gz").c_str(), &buf), -1);
}

TEST_F(CompressionTest, GXZContainer)
{
    std::string data = pseudoRandom(50000, 6);
    std::string z = zlibCompress(data);
    // Builds the 16-byte header: four signature bytes, two of type, two of version, four zeros and
    // four of inflated length, numbers with the high byte first.
    auto header = [](const char* sig, int type, int version, std::size_t len) {
        std::string h(sig, 4);
        h += static_cast<char>(type >> 8);
        h += static_cast<char>(type);
        h += static_cast<char>(version >> 8);
        h += static_cast<char>(version);
        h += std::string(4, '\0');
        for (int s = 24; s >= 0; s -= 8)
            h += static_cast<char>(len >> s);
        return h;
    };
    gxtest::writeFile(m_root + "/ok.gxz", header("GXZ!", 0, 2, data.size()) + z);
    gxtest::writeFile(m_root + "/v3.gxz", header("GXZ!", 0, 3, data.size()) + z);
    gxtest::writeFile(m_root + "/t1.gxz", header("GXZ!", 1, 0, data.size()) + z);
    // The header is valid here, so only the missing half of the stream can cause the refusal.
    gxtest::writeFile(m_root + "/cut.gxz", header("GXZ!", 0, 0, data.size()) + z.substr(0, z.size() / 2));
    unsigned char* out = nullptr;
    ASSERT_EQ(ZipUtils::gxInflateGXZFile((m_root + "/ok.gxz").c_str(), &out), static_cast<int>(data.size()));
    EXPECT_EQ(std::memcmp(out, data.data(), data.size()), 0);
    std::free(out);
    // A length beyond what the data can inflate to is refused before any
    // allocation; the most compressible data (zeros) still fits the bound.
    const std::string zeros(8 * 1024 * 1024, '\0');
    std::string packed(compressBound(zeros.size()), '\0');
    // Goes in as the room available and comes back as the bytes written, which the resize below
    // relies on.
    uLongf packedLen = packed.size();
    ASSERT_EQ(compress2(reinterpret_cast<Bytef*>(&packed[0]), &packedLen, reinterpret_cast<const Bytef*>(zeros.data()),
                        zeros.size(), 9),
              Z_OK);
    packed.resize(packedLen);
    gxtest::writeFile(m_root + "/zeros.gxz", header("GXZ!", 0, 2, zeros.size()) + packed);
    ASSERT_EQ(ZipUtils::gxInflateGXZFile((m_root + "/zeros.gxz").c_str(), &out), static_cast<int>(zeros.size()));
    std::free(out);
    gxtest::writeFile(m_root + "/huge.gxz", header("GXZ!", 0, 2, 0x7F000000u) + z.substr(0, 8));
    for (const char* bad : {"/v3.gxz", "/t1.gxz", "/cut.gxz", "/missing.gxz", "/huge.gxz"}) {
        // out still holds an old address when the loop starts, so null proves that the refusal
        // cleared it.
        EXPECT_EQ(ZipUtils::gxInflateGXZFile((m_root + bad).c_str(), &out), -1) << bad;
        EXPECT_EQ(out, nullptr) << bad;
    }
}

namespace {
std::string gxzFile(unsigned int declaredLength, const std::string& stream)
{
    // The explicit 12 is needed because the text contains zero bytes, at which a plain C string
    // would end. It covers the signature, type, version and four zeros; the length follows.
    std::string f("GXZ!\0\0\0\0\0\0\0\0", 12);
    for (int s = 24; s >= 0; s -= 8)
        f += static_cast<char>(declaredLength >> s);
    return f + stream;
}
} // namespace

TEST_F(CompressionTest, GXZDeclaringMoreThanItsDataHoldsIsRefusedBeforeAllocating)
{
    const std::string abc = zlibCompress("abc");
    // The cases build on this size: 16 header bytes + 11 = 27, and 11 * 1032 + 1 = 11353 is one
    // byte more than deflate's highest ratio, about 1032 to 1, allows.
    ASSERT_EQ(abc.size(), 11u);
    const std::string data = pseudoRandom(40000, 7);
    const std::string z = zlibCompress(data);
    // Each refused case claims too much in its own way. The texture case pads its stream with
    // 600000 zeros, so the ratio alone would allow over 619 million bytes; its claim of
    // 0x20000001, one byte above 512 MiB, has to fail on a fixed limit instead. The last case
    // declares its true size and must still load.
    const struct {
        const char* name;
        std::string file;
        int result;
    } cases[] = {
        {"/lie.gxz", gxzFile(0x7FFFFFFFu, abc), -1}, // the 27-byte file
        {"/largest.gxz", gxzFile(0xFFFFFFFFu, abc), -1},
        {"/beyond-the-stream.gxz", gxzFile(11 * 1032 + 1, abc), -1},
        {"/beyond-any-texture.gxz", gxzFile(0x20000001u, z + std::string(600000, '\0')), -1},
        {"/honest.gxz", gxzFile(static_cast<unsigned int>(data.size()), z), static_cast<int>(data.size())},
    };
    ASSERT_EQ(cases[0].file.size(), 27u);
    for (const auto& c : cases)
        gxtest::writeFile(m_root + c.name, c.file);
    // In a child whose address space has 256 MiB to spare: an allocation
    // of the declared size would fail there and leave ENOMEM behind.
    const int code = gxtest::runWithMemoryToSpare(256ull << 20, [&] {
        for (std::size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
            unsigned char* out = reinterpret_cast<unsigned char*>(1);
            // Cleared for each case, so that ENOMEM can only come from this call.
            errno = 0;
            const int n = ZipUtils::gxInflateGXZFile((m_root + cases[i].name).c_str(), &out);
            // Tested before the result, because a failed allocation could also return -1 and pass
            // for a proper refusal.
            if (errno == ENOMEM)
                return 10 + static_cast<int>(i);
            // The buffer must be null exactly when the call failed.
            if (n != cases[i].result || (n < 0) != (out == nullptr))
                return 20 + static_cast<int>(i);
            if (n > 0 && std::memcmp(out, data.data(), data.size()) != 0)
                return 30 + static_cast<int>(i);
            std::free(out);
        }
        return 0;
    });
    // 1x: an allocation was tried, 2x: wrong result, 3x: wrong bytes (x: the case).
    EXPECT_EQ(code, 0);
}

TEST_F(CompressionTest, SizeHintFromAFileNeverAllocatesMoreThanTheDataCanHold)
{
    const std::string data = pseudoRandom(5000, 8);
    std::string z = zlibCompress(data);
    // The hint is close to 4 GiB while the child has only 256 MiB to spare, so reserving the
    // hinted size would fail. A hint far above the real 5000 bytes is not an error: the data must
    // still come back complete.
    const int code = gxtest::runWithMemoryToSpare(256ull << 20, [&] {
        unsigned char* out = nullptr;
        errno = 0;
        // A tile map claiming 0xFFFF x 0x3FFF tiles for these few bytes.
        const int n = ZipUtils::gxInflateMemoryWithHint(reinterpret_cast<unsigned char*>(&z[0]),
                                                        static_cast<unsigned int>(z.size()), &out, 0xFFFBFFFCu);
        if (errno == ENOMEM)
            return 1;
        if (n != static_cast<int>(data.size()) || std::memcmp(out, data.data(), data.size()) != 0)
            return 2;
        delete[] out;
        return 0;
    });
    EXPECT_EQ(code, 0);
}
