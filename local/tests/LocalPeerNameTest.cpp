// Names from other machines made fit to keep and show, checked against
// Python's own UTF-8 decoder and Unicode tables.
#include "vrnlocal/LocalPeerName.h"

#include <testsupport/Files.h>
#include <testsupport/Processes.h>

#include <gtest/gtest.h>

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
    testsupport::runCommand("python3 -c \"import sys, unicodedata as u\n"
                            "t = open(sys.argv[1], 'rb').read().decode('utf-8')\n"
                            "bad = [c for c in t if u.category(c) in ('Cc', 'Cf', 'Zl', 'Zp') and c != '\\u200d']\n"
                            "print('ok', len(t)) if not bad else print('bad', [hex(ord(c)) for c in bad])\" " +
                                path + " 2>&1",
                            &out);
    return out.substr(0, out.find('\n'));
}

} // namespace

TEST(LocalPeerNameTest, NamesAreCutCleanedAndMadeValid)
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
         "ab"},                                                  // separators, byte-order mark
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

TEST(LocalPeerNameTest, AnEightMebibyteHostileNameComesOutValidAndShort)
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
