#include "TestSupport.h"

#include "gx/ZipUtils.h"

#include <zlib.h>

#include <cstring>
#include <random>

using namespace gx;

namespace {
class CompressionTest : public gxtest::EngineTest {
protected:
    static std::string pseudoRandom(std::size_t n, unsigned seed) {
        std::mt19937 gen(seed);
        std::string s(n, '\0');
        // Half random, half repetitive: compressible but not trivially.
        for (std::size_t i = 0; i < n; ++i) s[i] = (i / 4096) % 2 ? static_cast<char>('a' + i % 7) : static_cast<char>(gen());
        return s;
    }
    static std::string zlibCompress(const std::string& in) {
        uLongf len = compressBound(in.size());
        std::string out(len, '\0');
        compress(reinterpret_cast<Bytef*>(&out[0]), &len, reinterpret_cast<const Bytef*>(in.data()), in.size());
        out.resize(len);
        return out;
    }
    static std::string gzipCompress(const std::string& in) {
        z_stream s{};
        deflateInit2(&s, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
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
    static int inflate(std::string compressed, std::string* result) {
        unsigned char* out = nullptr;
        int n = ZipUtils::gxInflateMemory(reinterpret_cast<unsigned char*>(&compressed[0]),
                                          static_cast<unsigned int>(compressed.size()), &out);
        result->assign(out ? reinterpret_cast<char*>(out) : "", out ? static_cast<std::size_t>(n) : 0);
        delete[] out;
        return n;
    }
};
} // namespace

TEST_F(CompressionTest, InflatesZlibAndGzipBeyondTheHint) {
    std::string data = pseudoRandom(300 * 1024, 1);
    std::string result;
    EXPECT_EQ(inflate(zlibCompress(data), &result), static_cast<int>(data.size()));
    EXPECT_EQ(result, data);
    EXPECT_EQ(inflate(gzipCompress(data), &result), static_cast<int>(data.size()));
    EXPECT_EQ(result, data);
}

TEST_F(CompressionTest, TruncatedOrCorruptMemoryIsAnError) {
    std::string data = pseudoRandom(700 * 1024, 2);
    std::string z = zlibCompress(data);
    std::string result;
    for (std::size_t cut : {z.size() / 2, z.size() - 1, std::size_t(3)}) {
        unsigned char* out = nullptr;
        std::string part = z.substr(0, cut);
        int n = ZipUtils::gxInflateMemory(reinterpret_cast<unsigned char*>(&part[0]),
                                          static_cast<unsigned int>(part.size()), &out);
        EXPECT_EQ(n, 0) << cut;
        EXPECT_EQ(out, nullptr) << cut;
    }
    std::string corrupt = z;
    for (std::size_t i = 10; i < 200; ++i) corrupt[i] = static_cast<char>(~corrupt[i]);
    unsigned char* out = nullptr;
    EXPECT_EQ(ZipUtils::gxInflateMemory(reinterpret_cast<unsigned char*>(&corrupt[0]),
                                        static_cast<unsigned int>(corrupt.size()), &out),
              0);
    EXPECT_EQ(out, nullptr);
}

TEST_F(CompressionTest, GzipToolFileReadsBackByteForByte) {
    std::string data = pseudoRandom(600 * 1024, 3);
    std::string path = m_root + "/big.bin";
    gxtest::writeFile(path, data);
    std::string out;
    ASSERT_EQ(gxtest::run("gzip -k " + path, &out), 0) << out;
    unsigned char* buf = nullptr;
    int n = ZipUtils::gxInflateGZipFile((path + ".gz").c_str(), &buf);
    ASSERT_EQ(n, static_cast<int>(data.size()));
    EXPECT_EQ(std::memcmp(buf, data.data(), data.size()), 0);
    std::free(buf);
}

TEST_F(CompressionTest, GzipFileOfExactlyFirstChunk) {
    std::string data = pseudoRandom(512 * 1024, 4);
    std::string path = m_root + "/chunk.gz";
    gxtest::writeFile(path, gzipCompress(data));
    unsigned char* buf = nullptr;
    EXPECT_EQ(ZipUtils::gxInflateGZipFile(path.c_str(), &buf), 524288);
    std::free(buf);
}

TEST_F(CompressionTest, TruncatedGzipFileIsAnError) {
    std::string data = pseudoRandom(600 * 1024, 5);
    std::string gz = gzipCompress(data);
    std::string path = m_root + "/cut.gz";
    gxtest::writeFile(path, gz.substr(0, gz.size() * 2 / 3));
    unsigned char* buf = reinterpret_cast<unsigned char*>(1);
    EXPECT_EQ(ZipUtils::gxInflateGZipFile(path.c_str(), &buf), -1);
    EXPECT_EQ(buf, nullptr);
    EXPECT_EQ(ZipUtils::gxInflateGZipFile((m_root + "/none.gz").c_str(), &buf), -1);
}

TEST_F(CompressionTest, GXZContainer) {
    std::string data = pseudoRandom(50000, 6);
    std::string z = zlibCompress(data);
    auto header = [](const char* sig, int type, int version, std::size_t len) {
        std::string h(sig, 4);
        h += static_cast<char>(type >> 8);
        h += static_cast<char>(type);
        h += static_cast<char>(version >> 8);
        h += static_cast<char>(version);
        h += std::string(4, '\0');
        for (int s = 24; s >= 0; s -= 8) h += static_cast<char>(len >> s);
        return h;
    };
    gxtest::writeFile(m_root + "/ok.gxz", header("GXZ!", 0, 2, data.size()) + z);
    gxtest::writeFile(m_root + "/v3.gxz", header("GXZ!", 0, 3, data.size()) + z);
    gxtest::writeFile(m_root + "/t1.gxz", header("GXZ!", 1, 0, data.size()) + z);
    gxtest::writeFile(m_root + "/cut.gxz", header("GXZ!", 0, 0, data.size()) + z.substr(0, z.size() / 2));
    unsigned char* out = nullptr;
    ASSERT_EQ(ZipUtils::gxInflateGXZFile((m_root + "/ok.gxz").c_str(), &out), static_cast<int>(data.size()));
    EXPECT_EQ(std::memcmp(out, data.data(), data.size()), 0);
    std::free(out);
    // A length beyond what the data can inflate to is refused before any
    // allocation; the most compressible data (zeros) still fits the bound.
    const std::string zeros(8 * 1024 * 1024, '\0');
    std::string packed(compressBound(zeros.size()), '\0');
    uLongf packedLen = packed.size();
    ASSERT_EQ(compress2(reinterpret_cast<Bytef*>(&packed[0]), &packedLen,
                        reinterpret_cast<const Bytef*>(zeros.data()), zeros.size(), 9), Z_OK);
    packed.resize(packedLen);
    gxtest::writeFile(m_root + "/zeros.gxz", header("GXZ!", 0, 2, zeros.size()) + packed);
    ASSERT_EQ(ZipUtils::gxInflateGXZFile((m_root + "/zeros.gxz").c_str(), &out), static_cast<int>(zeros.size()));
    std::free(out);
    gxtest::writeFile(m_root + "/huge.gxz", header("GXZ!", 0, 2, 0x7F000000u) + z.substr(0, 8));
    for (const char* bad : {"/v3.gxz", "/t1.gxz", "/cut.gxz", "/missing.gxz", "/huge.gxz"}) {
        EXPECT_EQ(ZipUtils::gxInflateGXZFile((m_root + bad).c_str(), &out), -1) << bad;
        EXPECT_EQ(out, nullptr) << bad;
    }
}
