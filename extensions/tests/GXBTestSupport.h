/*
 * Builds layout bytes by hand and feeds them to the real reader. A test writes records with
 * ByteWriter, takes string indexes from Layout::ref, wraps the root record with Layout::file and
 * passes the result to LayoutTest::load. Strings must be registered before file runs, because it
 * writes the string table ahead of the root. The fixture purges the shared loader library, file
 * utilities and pool manager after each test, and LogLines collects log messages while it is
 * alive.
 */
#pragma once
// Test helpers: a tiny writer of the layout byte format (independent of the
// reader) and a fixture that gives each test its own resource folder and
// autorelease pool.
#include "gxext/layout/GXBReader.h"
#include "gxext/loaders/GXNodeLoaderLibrary.h"

#include "gx/GXFileUtils.h"
#include "gx/GXLog.h"
#include "gx/GXObject.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

namespace gxbtest {

using Bytes = std::vector<unsigned char>;

// Writes values the way the format stores them.
class ByteWriter {
public:
    Bytes bytes;

    ByteWriter& raw(std::initializer_list<int> values)
    {
        for (int v : values)
            bytes.push_back(static_cast<unsigned char>(v));
        return *this;
    }
    ByteWriter& byte(int v) { return raw({v}); }
    // Elias-gamma of value + 1, least significant bit first within each byte.
    ByteWriter& gamma(std::uint64_t v)
    {
        // v must be at least 1, which the mappings in u and s see to. n becomes the index of the
        // highest set bit; the output is n zeros, a 1 and the n lower bits, high to low. For u(5),
        // v is 6 (binary 110), n is 2, the bits are 0 0 1 1 0 and the byte is 0x0C.
        int n = 63;
        while (n > 0 && !((v >> n) & 1))
            --n;
        std::vector<int> bits(n, 0);
        bits.push_back(1);
        for (int i = n - 1; i >= 0; --i)
            bits.push_back((v >> i) & 1);
        for (size_t i = 0; i < bits.size(); i += 8) {
            int b = 0;
            for (size_t k = 0; k < 8 && i + k < bits.size(); ++k)
                b |= bits[i + k] << k;
            bytes.push_back(static_cast<unsigned char>(b));
        }
        return *this;
    }
    // Widened to 64 bits before adding 1, so the largest 32-bit value does not wrap to 0.
    ByteWriter& u(std::uint32_t v) { return gamma(std::uint64_t(v) + 1); }
    // Zero and positive values map to odd numbers, negative ones to even: 0 gives 1, -1 gives 2, 1
    // gives 3. The cast to long long keeps the negation of the smallest int from overflowing.
    ByteWriter& s(int v) { return gamma(v >= 0 ? std::uint64_t(v) * 2 + 1 : std::uint64_t(-(long long)v) * 2); }
    // Always the four-byte form (tag 5), so any value round-trips.
    ByteWriter& f(float v)
    {
        std::uint32_t b;
        std::memcpy(&b, &v, 4);
        return raw({5, int(b & 0xff), int((b >> 8) & 0xff), int((b >> 16) & 0xff), int(b >> 24)});
    }
    // The length is two bytes, high byte first, so text must be shorter than 65536 bytes; "abc"
    // gives 00 03 61 62 63.
    ByteWriter& str(const std::string& text)
    {
        raw({int(text.size() >> 8), int(text.size() & 0xff)});
        bytes.insert(bytes.end(), text.begin(), text.end());
        return *this;
    }
    ByteWriter& append(const Bytes& more)
    {
        bytes.insert(bytes.end(), more.begin(), more.end());
        return *this;
    }
};

// A layout file: header, string table, sequences and auto-play id, then the root record bytes.
struct Layout {
    std::vector<std::string> strings;
    ByteWriter sequences; // already written sequence records
    // Must equal the number of records in sequences, as file writes it without checking.
    int sequenceCount = 0;
    int autoPlay = -1;

    // Returns the index of text, adding it only if it is new, so equal strings share one entry.
    unsigned int ref(const std::string& text)
    {
        for (size_t i = 0; i < strings.size(); ++i)
            if (strings[i] == text)
                return static_cast<unsigned int>(i);
        strings.push_back(text);
        return static_cast<unsigned int>(strings.size() - 1);
    }
    Bytes file(const Bytes& root) const
    {
        ByteWriter w;
        w.raw({0x69, 0x62, 0x67, 0x78}).u(5).byte(0).u(static_cast<unsigned int>(strings.size()));
        for (auto& s : strings)
            w.str(s);
        w.u(sequenceCount).append(sequences.bytes).s(autoPlay);
        return w.append(root).bytes;
    }
};

// Skips everything but hex digits, so spaces are fine, and drops an unpaired last digit. A 0x
// prefix must be left out, because its 0 counts as a digit: "0x0a" gives the single byte 00.
inline Bytes hex(const std::string& text)
{
    Bytes out;
    std::string digits;
    for (char c : text)
        if (std::isxdigit(static_cast<unsigned char>(c)))
            digits += c;
    for (size_t i = 0; i + 1 < digits.size(); i += 2)
        out.push_back(static_cast<unsigned char>(std::stoi(digits.substr(i, 2), nullptr, 16)));
    return out;
}

struct LogLines {
    std::vector<std::string> lines;
    std::mutex mutex;
    LogLines()
    {
        // The sink holds this object's address, so the destructor clears it. Keep one LogLines at
        // a time, since the end of any of them removes the sink.
        gx::setLogSink([this](gx::LogSeverity, const std::string&, const std::string& m) {
            std::lock_guard<std::mutex> lock(mutex);
            lines.push_back(m);
        });
    }
    ~LogLines() { gx::setLogSink(nullptr); }
    int count(const std::string& needle)
    {
        std::lock_guard<std::mutex> lock(mutex);
        int n = 0;
        for (auto& l : lines)
            if (l.find(needle) != std::string::npos)
                ++n;
        return n;
    }
};

class LayoutTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/gxext-test.XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        root = tmpl;
        gx::GXPoolManager::sharedPoolManager()->push();
        gx::GXFileUtils::sharedFileUtils()->setSearchPaths({root + "/"});
    }
    void TearDown() override
    {
        gx::extension::GXNodeLoaderLibrary::purgeSharedGXNodeLoaderLibrary();
        gx::GXFileUtils::purgeFileUtils();
        gx::GXPoolManager::purgePoolManager();
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
    void writeFile(const std::string& name, const Bytes& bytes)
    {
        std::ofstream out(root + "/" + name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    gx::extension::GXNodeLoaderLibrary* library()
    {
        return gx::extension::GXNodeLoaderLibrary::sharedGXNodeLoaderLibrary();
    }
    // Reads bytes with a fresh reader over the shared library.
    gx::GXNode* load(const Bytes& bytes, gx::GXObject* owner = nullptr,
                     gx::extension::GXBMemberVariableAssigner* assigner = nullptr,
                     gx::extension::GXBSelectorResolver* resolver = nullptr, gx::GXSize parent = gx::GXSize(200, 100))
    {
        auto reader = gx::GXObjectPtr<gx::extension::GXBReader>::adopt(
            new gx::extension::GXBReader(library(), assigner, resolver));
        auto data =
            gx::GXObjectPtr<gx::extension::GXData>::adopt(new gx::extension::GXData(bytes.data(), bytes.size()));
        return reader->readNodeGraphFromData(data.get(), owner, parent);
    }

    std::string root;
};

} // namespace gxbtest
