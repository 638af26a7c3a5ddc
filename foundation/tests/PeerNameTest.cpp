// Names from other machines made fit to keep and show, checked against
// Python's own UTF-8 decoder and Unicode tables.
#include "VRN/PeerName.h"

#include <testsupport/Files.h>
#include <testsupport/Processes.h>

#include <gtest/gtest.h>

#include <set>
#include <sstream>

using namespace VRN;

namespace {

// What Python says of the bytes: "ok <characters>" when they are valid UTF-8
// holding no control, format-control or separator character but U+200D.
std::string pythonVerdict(const std::string& bytes)
{
    testsupport::TempDir dir;
    const std::string path = dir.path() + "/name";
    testsupport::writeFile(path, bytes);
    std::string out;
    testsupport::runCommand(testsupport::python() +
                                " -c \"import sys, unicodedata as u\n"
                                "t = open(sys.argv[1], 'rb').read().decode('utf-8')\n"
                                "bad = [c for c in t if u.category(c) in ('Cc', 'Cf', 'Zl', 'Zp') and c != '\\u200d']\n"
                                "print('ok', len(t)) if not bad else print('bad', [hex(ord(c)) for c in bad])\" " +
                                path + " 2>&1",
                            &out);
    return out.substr(0, out.find('\n'));
}

// The code points of the Basic Multilingual Plane that Python's Unicode
// tables call control, format or separator characters, U+200D left out.
std::set<char32_t> pythonInvisibleCharacters()
{
    std::string out;
    testsupport::runCommand(testsupport::python() + " -c \"import unicodedata as u\n"
                                                    "print(' '.join(str(c) for c in range(0x10000) if c != 0x200d and "
                                                    "u.category(chr(c)) in ('Cc', 'Cf', 'Zl', 'Zp')))\" 2>&1",
                            &out);
    std::set<char32_t> found;
    std::istringstream in(out);
    for (unsigned long c = 0; in >> c;)
        found.insert(static_cast<char32_t>(c));
    return found;
}

std::string utf8(char32_t c)
{
    std::string out;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

} // namespace

TEST(PeerNameTest, NamesAreCutCleanedAndMadeValid)
{
    const std::string bad = "\xEF\xBF\xBD";
    const struct {
        std::string name, shown;
    } cases[] = {
        {"Ann", "Ann"},
        {"Zo\xC3\xAB \xE4\xB8\x8A", "Zo\xC3\xAB \xE4\xB8\x8A"}, // accents and CJK kept
        {"\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x92\xBB",
         "\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x92\xBB"}, // joined emoji
        {"Eve\xE2\x80\xAE"
         "cod.exe",
         "Evecod.exe"}, // right-to-left override
        {"a\xE2\x80\xAA\xE2\x80\xAB\xE2\x80\xAC\xE2\x80\xAD"
         "b",
         "ab"}, // embeddings, pop
        {"a\xE2\x81\xA6\xE2\x81\xA7\xE2\x81\xA8\xE2\x81\xA9"
         "b",
         "ab"}, // isolates
        {"a\xE2\x80\x8E\xE2\x80\x8F\xD8\x9C"
         "b",
         "ab"}, // marks
        {"a\xE2\x80\xA8\xE2\x80\xA9\xEF\xBB\xBF"
         "b",
         "ab"}, // separators, byte-order mark
        {"A\xE2\x80\x8B"
         "d\xE2\x80\x8C"
         "m\xE2\x81\xA0"
         "i\xC2\xAD"
         "n",
         "Admin"}, // zero-width space and non-joiner, word joiner, soft hyphen
        {std::string("x\n\r\t\0y\x7F", 7) + "\xC2\x85z", "xyz"}, // C0, DEL, C1
        {"a\xFF"
         "b",
         "a" + bad + "b"},                           // not UTF-8
        {"\xC0\xAF", bad + bad},                     // overlong "/"
        {"\xED\xA0\x80", bad + bad + bad},           // a surrogate
        {"\xF4\x90\x80\x80", bad + bad + bad + bad}, // past U+10FFFF
        {"ab\xE2\x82", "ab" + bad + bad},            // cut short
        {std::string(100, 'n'), std::string(64, 'n')},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sanitizePeerName(c.name), c.shown) << c.name;
        EXPECT_EQ(sanitizePeerName(c.shown), c.shown) << c.name; // cleaning twice changes nothing
    }
    std::string accents;
    for (int i = 0; i < 100; ++i)
        accents += "\xC3\xA9";
    EXPECT_EQ(sanitizePeerName(accents), accents.substr(0, 128)); // 64 characters, not 64 bytes
    EXPECT_EQ(sanitizePeerName("abcdef", 3), "abc");
    EXPECT_EQ(sanitizePeerName(""), "");
}

TEST(PeerNameTest, AnEightMebibyteHostileNameComesOutValidAndShort)
{
    std::string name = "Eve\xE2\x80\xAE\n";
    const std::string piece("\xE2\x80\xAE\0\n\r\xFF\xE2\x81\xA6\xC3\xA9\xED\xA0\x80x", 16);
    while (name.size() < 8u * 1024 * 1024)
        name += piece;
    EXPECT_NE(pythonVerdict(name).substr(0, 3), "ok "); // the raw name is refused by Python too
    const std::string shown = sanitizePeerName(name);
    EXPECT_EQ(pythonVerdict(shown), "ok 64");
    EXPECT_EQ(shown.substr(0, 3), "Eve");
}

TEST(PeerNameTest, EveryInvisibleCharacterOfPythonsTablesIsDropped)
{
    const std::set<char32_t> invisible = pythonInvisibleCharacters();
    ASSERT_GT(invisible.size(), 40u);
    for (char32_t c = 0; c < 0x10000; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF)
            continue; // surrogates are no characters
        const std::string alone = utf8(c);
        EXPECT_EQ(sanitizePeerName(alone).empty(), invisible.count(c) != 0) << std::hex << unsigned(c);
    }
}
