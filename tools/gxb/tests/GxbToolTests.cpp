/*
 * Checks the binary codes, the decoder, the YAML reader and writer and the name listing. Number
 * codes are compared with fixed bytes, refusals by their messages, and the two formats against
 * each other by going from one to the other and back. Several tests start from Showcase.yaml, so
 * an edit to that layout reaches the truncation, mutation, round-trip, name and style tests at
 * once. Random input comes from fixed seeds, which makes a failing round repeatable.
 */
#include "gxbtool/Codec.h"
#include "gxbtool/Document.h"
#include "gxbtool/Format.h"
#include "gxbtool/YamlSource.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <sstream>

using namespace gxbtool;

namespace {

// Takes hex bytes split by whitespace; an empty text gives no bytes. stoul throws on a token such
// as zz, and a token above ff would keep only its low 8 bits.
Bytes fromHex(const std::string& hex)
{
    Bytes out;
    std::istringstream in(hex);
    std::string byte;
    while (in >> byte)
        out.push_back(uint8_t(std::stoul(byte, nullptr, 16)));
    return out;
}

std::string toHex(const Bytes& bytes)
{
    std::string out;
    char buf[4];
    for (uint8_t b : bytes) {
        std::snprintf(buf, sizeof buf, "%s%02x", out.empty() ? "" : " ", b);
        out += buf;
    }
    return out;
}

// Comparing bits tells -0.0f from 0.0f, which == takes as equal; memcpy reads them without
// breaking the aliasing rules.
uint32_t bitsOf(float f)
{
    uint32_t b;
    std::memcpy(&b, &f, 4);
    return b;
}

const std::string kLayouts = std::string(KV_TEST_SOURCE_DIR) + "/tests/layouts/";

// The bytes with one to `most` random bits flipped.
Bytes withBitsFlipped(Bytes bytes, std::mt19937& random, int most)
{
    // The count must be positive and the bytes not empty, as both serve as divisors here and
    // below.
    int flips = 1 + int(random() % unsigned(most));
    // The same bit can be drawn twice and flip back, so the result may equal the input. From C++17
    // on the right side of ^= is evaluated first, which fixes the order of the two draws for a
    // given seed.
    for (int i = 0; i < flips; ++i)
        bytes[random() % bytes.size()] ^= uint8_t(1u << (random() % 8));
    return bytes;
}

// The decoder refuses the bytes with a message holding `message`.
void expectRefused(const Bytes& bytes, const char* message)
{
    // Only DecodeError counts as a refusal; another exception leaves the function and fails the
    // test.
    try {
        decodeLayout(bytes);
        ADD_FAILURE() << "decoded";
    } catch (const DecodeError& e) {
        EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
    }
}

} // namespace

// The documented integer and float codes, both ways; `canonical` false marks
// bytes the decoder accepts but the encoder never writes.
TEST(GxbCodes, IntegerAndFloatExamplesBothWays)
{
    enum Kind { U, S, F };
    struct Case {
        Kind kind;
        double value;
        const char* hex;
        bool canonical;
    } cases[] = {
        {U, 0, "01", true},
        {U, 1, "02", true},
        {U, 2, "06", true},
        {U, 3, "04", true},
        {U, 4, "14", true},
        {U, 7, "08", true},
        {U, 8, "48", true},
        {U, 100, "c0 14", true},
        {U, 1000, "00 be 04", true},
        {S, 0, "01", true},
        {S, 1, "06", true},
        {S, -1, "02", true},
        {S, 2, "14", true},
        {S, -2, "04", true},
        {S, 100, "80 49", true},
        {S, -100, "80 09", true},
        {F, 0.0, "00", true},
        {F, 1.0, "01", true},
        {F, -1.0, "02", true},
        {F, 0.5, "03", true},
        {F, 2.0, "04 14", true},
        {F, 0.1f, "05 cd cc cc 3d", true},
        {F, 1.0, "05 00 00 80 3f", false},
        {F, -2.5, "ff 00 00 20 c0", false},
        {F, 2.0, "04 14", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hex);
        Bytes bytes = fromHex(c.hex);
        // Reading is checked for every row, writing only for canonical ones: 1.0 is written as 01,
        // while the row 05 00 00 80 3f also reads as 1.0 but is not what the encoder produces.
        if (c.canonical) {
            ByteWriter w;
            if (c.kind == U) {
                w.unsignedCode(uint32_t(c.value));
            } else if (c.kind == S) {
                w.signedCode(int32_t(c.value));
            } else {
                w.floatValue(float(c.value));
            }
            EXPECT_EQ(toHex(w.bytes()), c.hex);
        }
        ByteReader r(bytes.data(), bytes.size());
        if (c.kind == U) {
            EXPECT_EQ(r.unsignedCode(), uint32_t(c.value));
        } else if (c.kind == S) {
            EXPECT_EQ(r.signedCode(), int32_t(c.value));
        } else {
            EXPECT_EQ(bitsOf(r.floatValue()), bitsOf(float(c.value)));
        }
        EXPECT_TRUE(r.atEnd());
    }
}

// After the integer 0 in the first byte, the next read must start at a whole byte and give 7f, not
// continue with bits left over from 01.
TEST(GxbCodes, IntegerEndsOnByteBoundary)
{
    Bytes bytes = fromHex("01 7f");
    ByteReader r(bytes.data(), bytes.size());
    EXPECT_EQ(r.unsignedCode(), 0u);
    EXPECT_EQ(r.byte(), 0x7f);
}

// Writes the values into one buffer and reads them in the same order, so a code that is too long
// or too short also upsets the values after it.
TEST(GxbCodes, ExtremeIntegersAndFloatsRoundTrip)
{
    ByteWriter w;
    w.unsignedCode(UINT32_MAX);
    w.signedCode(INT32_MIN);
    w.signedCode(INT32_MAX);
    std::mt19937 random(7);
    std::vector<float> floats{-0.0f, 1023.0f, -1023.0f, 1024.0f, 3.4028235e38f, 1e-45f, INFINITY};
    for (int i = 0; i < 2000; ++i) {
        uint32_t bits = random();
        float f;
        std::memcpy(&f, &bits, 4);
        // NaN patterns are left out; decodeLayout refuses NaN, as a case further down shows.
        if (!std::isnan(f))
            floats.push_back(f);
    }
    for (float f : floats)
        w.floatValue(f);
    ByteReader r(w.bytes().data(), w.bytes().size());
    EXPECT_EQ(r.unsignedCode(), UINT32_MAX);
    EXPECT_EQ(r.signedCode(), INT32_MIN);
    EXPECT_EQ(r.signedCode(), INT32_MAX);
    for (float f : floats)
        EXPECT_EQ(bitsOf(r.floatValue()), bitsOf(f));
    EXPECT_TRUE(r.atEnd());
}

// Damaged data: a clear error naming the byte, never a read past the end.
TEST(GxbDecode, DamagedFilesAreRefused)
{
    // A start shared by several rows, which continue it with their damage. The space at the end
    // matters: without it the last 02 and a row's first byte would run into one token.
    const std::string plain = "69 62 67 78 0c 00 02 00 06 47 58 4e 6f 64 65 01 02 ";
    struct Case {
        const char* what;
        std::string hex;
        const char* message;
    } cases[] = {
        {"wrong magic", "69 62 67 79 0c 00 02 00 06 47 58 4e 6f 64 65 01 02 01 01 01 01 01 01", "wrong magic"},
        {"version 4", "69 62 67 78 14 00 01 01 02 01 01 01 01 01 01", "incompatible version 4"},
        {"string ref beyond table", plain + "02 01 01 01 01 01", "string ref 1 beyond the string table"},
        {"child count beyond data", plain + "01 01 01 01 01 c0 14", "count 100 exceeds the data left"},
        {"64-bit overflowing code", plain + "00 00 00 00 00 00 00 00 00 01", "longer than 64 bits"},
        {"unsigned beyond 32 bits", "69 62 67 78 0c 00 00 00 00 00 fe ff ff ff 07", "unsigned integer beyond 32 bits"},
        {"unknown property type", plain + "01 01 01 02 01 70 01 02 00 00 01", "unknown property type 28"},
        {"bytes after the root", plain + "01 01 01 01 01 01 00", "bytes after the root node"},
        {"string past the end", "69 62 67 78 0c 00 02 00 09 47 58", "string longer than the data left"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        expectRefused(fromHex(c.hex), c.message);
    }
}

// Each proper prefix, the empty one included, has to throw DecodeError, so no cut may pass for a
// shorter valid file.
TEST(GxbDecode, EveryTruncationOfARichLayoutIsRefused)
{
    Bytes whole = encodeLayout(readLayoutYamlFile(kLayouts + "Showcase.yaml"));
    // Keeps the test from turning trivial if the sample shrinks.
    ASSERT_GT(whole.size(), 500u);
    for (size_t length = 0; length < whole.size(); ++length) {
        // A copy of exactly `length` bytes, so that a read past it is caught
        // by the sanitizers as well as by the decoder.
        Bytes cut(whole.begin(), whole.begin() + long(length));
        EXPECT_THROW(decodeLayout(cut.data(), cut.size()), DecodeError) << "length " << length;
    }
    // Without this, a decoder that refused everything would pass.
    EXPECT_NO_THROW(decodeLayout(whole));
}

// Flipped bytes may decode or may be refused, but only with DecodeError; another exception from
// decoding or encoding again fails the test.
TEST(GxbDecode, MutatedFilesDecodeOrFailCleanly)
{
    Bytes whole = encodeLayout(readLayoutYamlFile(kLayouts + "Showcase.yaml"));
    std::mt19937 random(25);
    int refused = 0;
    for (int round = 0; round < 3000; ++round) {
        Bytes bytes = withBitsFlipped(whole, random, 4);
        try {
            // What decodes must encode again: every value stayed in range.
            Layout layout = decodeLayout(bytes);
            encodeLayout(layout);
        } catch (const DecodeError&) {
            ++refused;
        }
    }
    EXPECT_GT(refused, 0);
}

namespace {

// A small valid layout for the decoder's refusals: one timeline, a node with
// one property; each case spoils one thing.
Layout smallLayout()
{
    // The cases below reach into this layout by index, such as callbacks[1] or
    // animated[0].properties[0].keyframes[1], so a change of its shape has to be carried over to
    // them.
    Layout layout;
    // The id keeps its default, which the cases take to be 0: the animated entry refers to
    // timeline 0, and the doubled timeline is reported as id 0.
    Sequence s;
    s.name = "A";
    s.duration = 1;
    s.callbacks = {{0, "a", 1}, {0.5f, "b", 1}};
    layout.sequences.push_back(s);
    Property visible;
    visible.type = Check;
    visible.name = "visible";
    visible.value = {Atom{0, 1, ""}};
    layout.root.className = "GXNode";
    layout.root.properties.push_back(visible);
    AnimatedProperty position;
    position.name = "position";
    position.type = Position;
    position.keyframes = {{0, 1, 0, {Atom{1, 0, {}}, Atom{2, 0, {}}}}, {1, 1, 0, {Atom{3, 0, {}}, Atom{4, 0, {}}}}};
    layout.root.animated.push_back({0, {position}});
    return layout;
}

// The cases pass default atoms, three for Size and two for Animation, as encoding has to get
// through the value before the decoder can refuse it.
Property property(int type, const std::string& name, std::vector<Atom> value)
{
    Property p;
    p.type = type;
    p.name = name;
    p.value = std::move(value);
    return p;
}

} // namespace

// gxbdump refuses what gxbc would refuse of its output: unknown classes and
// properties, wrong types, booleans other than 0 and 1, undeclared or doubled
// timeline ids, keyframes out of order, texts that are not UTF-8, NaN.
TEST(GxbDecode, LayoutsTheSourceCannotSayAreRefused)
{
    // The unspoiled layout has to decode, or the refusals below would prove nothing about the one
    // thing each case changes.
    ASSERT_NO_THROW(decodeLayout(encodeLayout(smallLayout())));
    struct Case {
        const char* what;
        std::function<void(Layout&)> spoil;
        const char* message; // nullptr: accepted
    } cases[] = {
        {"unknown class", [](Layout& l) { l.root.className = "GXNodes"; }, "unknown node class \"GXNodes\""},
        {"unknown property",
         [](Layout& l) {
             l.root.properties.push_back(property(Animation, "a", {{}, {}}));
         },
         "unknown property \"a\" of class GXNode"},
        {"wrong type",
         [](Layout& l) {
             l.root.properties[0] = property(Size, "visible", {{}, {}, {}});
         },
         "property \"visible\" of class GXNode is Check, not Size"},
        {"custom property", [](Layout& l) { l.root.properties[0] = property(Float, "visible", {{}}); }, nullptr},
        {"extra of another class", [](Layout& l) { l.root.extra.push_back(property(Text, "string", {{}})); },
         "unknown property \"string\" of class GXNode"},
        {"extra of an embedded layout",
         [](Layout& l) {
             // The same extra property is refused for a GXNode in the case above; for a GXBFile it
             // may belong to whichever class the embedded layout has.
             l.root.className = "GXBFile";
             l.root.extra.push_back(property(Text, "string", {{}}));
         },
         nullptr},
        {"boolean 2", [](Layout& l) { l.root.properties[0].value[0].i = 2; }, "boolean 2 is neither 0 nor 1"},
        {"timeline id twice", [](Layout& l) { l.sequences.push_back(l.sequences[0]); }, "timeline id 0 is used twice"},
        {"chained to nothing", [](Layout& l) { l.sequences[0].chained = 4; }, "chained timeline id 4 is not declared"},
        {"auto-play of nothing", [](Layout& l) { l.autoPlay = 3; }, "auto-play timeline id 3 is not declared"},
        {"animated in nothing", [](Layout& l) { l.root.animated[0].sequenceId = 5; },
         "animated timeline id 5 is not declared"},
        {"animated with a wrong type",
         [](Layout& l) {
             AnimatedProperty& p = l.root.animated[0].properties[0];
             p.type = Degrees;
             // Position keyframes hold two atoms and Degrees takes one; cutting them leaves the
             // type as the only fault.
             for (Keyframe& k : p.keyframes)
                 k.value.resize(1);
         },
         "class GXNode has no Degrees property \"position\""},
        {"keyframes out of order", [](Layout& l) { l.root.animated[0].properties[0].keyframes[1].time = -1; },
         "keyframe out of time order"},
        {"callbacks out of order", [](Layout& l) { l.sequences[0].callbacks[1].time = -0.5f; },
         "keyframe out of time order"},
        {"text not UTF-8", [](Layout& l) { l.sequences[0].name = "caf\xe9"; }, "is not valid UTF-8"},
        {"overlong UTF-8", [](Layout& l) { l.sequences[0].name = "\xc0\xaf"; }, "is not valid UTF-8"},
        {"NaN", [](Layout& l) { l.sequences[0].duration = NAN; }, "float is not a number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Layout layout = smallLayout();
        c.spoil(layout);
        // The encoder has to take the spoiled layout as it is; refusing is the decoder's part, and
        // an exception here fails the test.
        Bytes bytes = encodeLayout(layout);
        if (c.message)
            expectRefused(bytes, c.message);
        else
            EXPECT_NO_THROW(decodeLayout(bytes));
    }
}

// One direction of the round trip: whatever binary layout the dumper takes,
// the compiler takes its dump back, to a file that dumps the same.
TEST(GxbRoundTrip, EveryLayoutTheDumperWritesCompilesBack)
{
    Bytes whole = encodeLayout(readLayoutYamlFile(kLayouts + "Showcase.yaml"));
    std::mt19937 random(51);
    int dumped = 0;
    for (int round = 0; round < 3000; ++round) {
        Bytes bytes = withBitsFlipped(whole, random, 3);
        std::string yaml;
        // Only DecodeError skips the round. The runtime_error that scalar throws for bad UTF-8 is
        // not caught, so a text the decoder lets through but YAML cannot carry fails the test.
        try {
            yaml = writeLayoutYaml(decodeLayout(bytes));
        } catch (const DecodeError&) {
            continue;
        }
        ++dumped;
        try {
            // Compares dumps, not bytes: a flip can leave a code the encoder never writes, such as
            // the longer form of 1.0, and then the bytes differ while the layout is the same.
            EXPECT_EQ(writeLayoutYaml(decodeLayout(encodeLayout(readLayoutYaml(yaml, "dump.yaml")))), yaml);
        } catch (const std::exception& e) {
            ADD_FAILURE() << "round " << round << ": " << e.what() << "\n" << yaml;
            break;
        }
    }
    // Of 3000 rounds more than 100 must get past the decoder, or the loop would have tested next
    // to nothing.
    EXPECT_GT(dumped, 100);
}

// The other direction: whatever the compiler takes, the dumper writes back
// to the same bytes; texts that YAML cannot carry are refused by both.
TEST(GxbRoundTrip, EveryTextTheCompilerTakesDumpsBack)
{
    // A literal is split where a hex digit follows an escape: in \xa8b the b would be taken into
    // the escape. The doubled backslashes of the control case leave \x01 for YAML to resolve, not
    // C++.
    struct Case {
        const char* what;
        std::string text; // written in double quotes
        bool valid;
    } cases[] = {
        {"plain", "Hello", true},
        {"accents and symbols", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xb2", true},
        {"escaped controls", "tab\\there\\x01\\x7f", true},
        {"line and paragraph separators",
         "a\xe2\x80\xa8"
         "b\xe2\x80\xa9"
         "c\xc2\x85"
         "d",
         true},
        {"byte order mark inside",
         "a\xef\xbb\xbf"
         "b",
         true},
        {"lone Latin-1 byte", "caf\xe9", false},
        {"overlong slash", "\xc0\xaf", false},
        {"surrogate", "\xed\xa0\x80", false},
        {"cut sequence", "\xe2\x82", false},
        {"beyond U+10FFFF", "\xf4\x90\x80\x80", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string source = "root:\n  class: GXLabelTTF\n  properties:\n    - string: \"" + c.text + "\"\n";
        Layout layout;
        try {
            layout = readLayoutYaml(source, "t.yaml");
        } catch (const SourceError& e) {
            EXPECT_FALSE(c.valid) << e.what();
            EXPECT_EQ(std::string(e.what()), "t.yaml:4:15: text is not valid UTF-8");
            continue;
        }
        ASSERT_TRUE(c.valid) << "compiled";
        Bytes bytes = encodeLayout(layout);
        std::string dump = writeLayoutYaml(decodeLayout(bytes));
        // Bytes can be compared here, unlike in the test above, because both sides come from the
        // encoder.
        EXPECT_EQ(toHex(encodeLayout(readLayoutYaml(dump, "dump.yaml"))), toHex(bytes)) << dump;
    }
}

// The spelling survives where the field is text, so 0x10, yes, null and 007 stay as written, while
// the same 1e3 that is text for string becomes 1000 for minimumFontSize.
TEST(GxbYaml, ScalarsAreTextConvertedByTheirField)
{
    Layout layout = readLayoutYaml("root:\n"
                                   "  class: GXLabelTTF\n"
                                   "  properties:\n"
                                   "    - string: 0x10\n"
                                   "    - string: yes\n"
                                   "    - string: null\n"
                                   "    - string: ~\n"
                                   "    - string: 1e3\n"
                                   "    - string: 007\n"
                                   "    - {name: string, value: NULL}\n"
                                   "    - fontName: true\n"
                                   "    - minimumFontSize: 1e3\n"
                                   "    - {name: x, type: String, value: }\n",
                                   "t.yaml");
    std::vector<std::string> texts;
    for (const Property& p : layout.root.properties)
        texts.push_back(p.value[0].s);
    std::vector<std::string> expected{"0x10", "yes", "null", "~", "1e3", "007", "NULL", "true", "", ""};
    // Entry 8 is minimumFontSize, a number; blanking it on both sides takes its text out of the
    // comparison, and its float is checked below.
    expected[8] = "";
    texts[8] = "";
    EXPECT_EQ(texts, expected);
    EXPECT_EQ(layout.root.properties[8].value[0].f, 1000.0f);
}

// Bad sources stop with file:line:column and a message saying what is wrong.
TEST(GxbYaml, ErrorsNamePlaceAndReason)
{
    const std::string tl = "timelines:\n  - {name: A, id: 0, duration: 1}\n";
    // Lines and columns count from 1 and point at the faulty part: in "    - visible: yes" 15
    // characters stand before yes, hence 4:16.
    struct Case {
        std::string source;
        // The start of the message, not necessarily all of it; for "root: [" only the place is
        // fixed and the wording is left open.
        const char* expected;
    } cases[] = {
        {"root:\n  class: GXNodes\n", "t.yaml:2:10: unknown node class \"GXNodes\""},
        {"root:\n  class: GXNode\n  properties:\n    - visible: yes\n", "t.yaml:4:16: expected true or false"},
        {"root:\n  class: GXSprite\n  properties:\n    - opacity: 256\n", "t.yaml:4:16: 256 is out of range"},
        {"root:\n  class: GXNode\n  properties:\n    - {name: visible, type: Size, value: [1, 2]}\n",
         "t.yaml:4:29: property \"visible\" of class GXNode is Check, not Size"},
        {"root:\n  class: GXNode\n  properties:\n    - {name: a, type: Animation, value: [x, y]}\n",
         "t.yaml:4:14: unknown property \"a\" of class GXNode"},
        {"root:\n  class: GXNode\n  properties:\n    - position: [1, 2, Middle]\n",
         "t.yaml:4:24: unknown position type \"Middle\""},
        {"root:\n  class: GXNode\n  properties:\n    - position: [1, 2, 3, 4]\n",
         "t.yaml:4:17: the value of \"position\" does not fit"},
        {"root:\n  class: GXNode\n  properties:\n    - rotation: nan\n", "t.yaml:4:17: expected a number, not \"nan\""},
        {"root:\n  class: GXNode\n  controller: C\n", "t.yaml:3:15: \"controller\" is only written in script"},
        {"root:\n  class: GXNode\n  member: [None, x]\n", "t.yaml:3:12: a member needs a target type"},
        {"root:\n  class: GXNode\n  colour: red\n", "t.yaml:3:3: unknown key \"colour\""},
        {"root:\n  class: GXNode\n  properties: []\n  properties: []\n", "t.yaml:4:3: key \"properties\" given twice"},
        {"root: [\n", "t.yaml:2:1: "},
        {"autoPlay: 0\nroot:\n  class: GXNode\n", "t.yaml:1:11: auto-play timeline id 0 is not declared"},
        {"timelines:\n  - {name: A, id: 0, duration: 1, chained: 4}\nroot: {class: GXNode}\n",
         "t.yaml:2:44: chained timeline id 4 is not declared"},
        {"timelines:\n  - {name: A, id: 0, duration: 1}\n  - {name: B, id: 0, duration: 1}\nroot: {class: GXNode}\n",
         "t.yaml:3:19: timeline id 0 is used twice"},
        {"timelines:\n  - name: A\n    id: 0\n    duration: 1\n    callbacks:\n      - [1, a, Owner]\n"
         "      - [0, b, Owner]\nroot: {class: GXNode}\n",
         "t.yaml:7:9: keyframe at 0 s comes after one at 1 s"},
        {tl + "root:\n  class: GXNode\n  animated:\n    - timeline: 0\n      properties:\n"
              "        - name: position\n          keyframes:\n            - [0, Wobble, 1, 2]\n",
         "t.yaml:10:19: unknown easing type \"Wobble\""},
        {tl + "root:\n  class: GXNode\n  animated:\n    - timeline: 0\n      properties:\n"
              "        - name: position\n          keyframes:\n            - [0, CubicIn, 1, 2]\n",
         "t.yaml:10:15: a keyframe of \"position\" (Position) carries 2 value items"},
        {"root:\n  class: GXLabelTTF\n  properties:\n    - string: \"" + std::string(65536, 'a') + "\"\n",
         "t.yaml:4:15: text of 65536 bytes; at most 65535"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        try {
            readLayoutYaml(c.source, "t.yaml");
            ADD_FAILURE() << "accepted";
        } catch (const SourceError& e) {
            // rfind with position 0 looks at the start only, so this tests for a prefix.
            EXPECT_EQ(std::string(e.what()).rfind(c.expected, 0), 0u) << e.what();
        }
    }
}

// The other side of the limit above: 65535 bytes pass where 65536 are refused, and the length also
// survives the binary form.
TEST(GxbYaml, LongestStringFits)
{
    std::string source = "root:\n  class: GXLabelTTF\n  properties:\n    - string: " + std::string(65535, 'a') + "\n";
    Layout layout = readLayoutYaml(source, "t.yaml");
    Layout back = decodeLayout(encodeLayout(layout));
    EXPECT_EQ(back.root.properties[0].value[0].s.size(), 65535u);
}

TEST(GxbNames, ListsMembersCallbacksAndTimelines)
{
    Layout layout = readLayoutYamlFile(kLayouts + "Showcase.yaml");
    std::string names = bindingNames(layout);
    // The line break in each entry keeps a name from matching the start of a longer one; order is
    // not checked. Idle loop appears without quotes, since bindingNames writes plain lines, not
    // YAML.
    for (const char* line :
         {"member Owner:rootLayout\n", "member DocumentRoot:logo\n", "member Owner:okButton\n", "callback Owner:onOk\n",
          "callback DocumentRoot:onMenu\n", "callback Owner:onGenericClick\n", "callback Owner:onIntroHalf\n",
          "callback DocumentRoot:onIntroDone\n", "timeline Intro\n", "timeline Idle loop\n"}) {
        EXPECT_NE(names.find(line), std::string::npos) << line << " missing from\n" << names;
    }
}

TEST(GxbYaml, AnchoredStylesAreSplicedIn)
{
    Layout layout = readLayoutYamlFile(kLayouts + "Showcase.yaml");
    // The checks go by position, so putting a child before this label or a property before its
    // first three in Showcase.yaml breaks them. The call to at throws if the child is missing.
    const Node& label = layout.root.children.at(1);
    ASSERT_EQ(label.className, "GXLabelTTF");
    ASSERT_GE(label.properties.size(), 3u);
    EXPECT_EQ(label.properties[0].name, "fontName");
    EXPECT_EQ(label.properties[1].type, FloatScale);
    EXPECT_EQ(label.properties[1].value[1].i, 1);
    EXPECT_EQ(label.properties[2].name, "color");
}
