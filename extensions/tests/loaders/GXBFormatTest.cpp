// The byte rules of layout files: integer and float codes, the worked files,
// bounds on damaged data.
#include "GXBTestSupport.h"

#include <limits>

#include "gx/GXNode.h"

#include <cmath>

using namespace gx;
using namespace gx::extension;
using namespace gxbtest;

namespace {

// Gives access to the primitive reads only, so no loader library is needed. The local data
// reference ends on return, which means later reads depend on the reader holding its own.
GXObjectPtr<GXBReader> readerOver(const Bytes& bytes)
{
    auto reader = GXObjectPtr<GXBReader>::adopt(new GXBReader(static_cast<GXNodeLoaderLibrary*>(nullptr)));
    auto data = GXObjectPtr<GXData>::adopt(new GXData(bytes.data(), bytes.size()));
    reader->initWithData(data.get(), nullptr);
    return reader;
}

struct IntCase {
    bool isSigned;
    int value;
    const char* hex;
};

// Bits are taken from the lowest of each byte up: n zeros, then an n+1 bit number, highest bit
// first. Unsigned values are stored plus one: 2 becomes 3, bits 0 1 1, byte 06. Signed values are
// first folded into positive ones, v > 0 to 2v + 1 and v < 0 to -2v, with 0 as 1: so 2 is stored
// as 5 and -2 as 4.
const IntCase kIntCases[] = {
    {false, 0, "01"},          {false, 1, "02"}, {false, 2, "06"},     {false, 3, "04"},
    {false, 4, "14"},          {false, 7, "08"}, {false, 8, "48"},     {false, 100, "c0 14"},
    {false, 1000, "00 be 04"}, {true, 0, "01"},  {true, 1, "06"},      {true, -1, "02"},
    {true, 2, "14"},           {true, -2, "04"}, {true, 100, "80 49"}, {true, -100, "80 09"},
};

} // namespace

class GXBFormatTest : public LayoutTest {};

TEST_F(GXBFormatTest, IntegerCodesDecodeAndEncodeAsTheTableSays)
{
    for (const auto& c : kIntCases) {
        SCOPED_TRACE(c.hex);
        Bytes expected = hex(c.hex);
        ByteWriter w;
        if (c.isSigned)
            w.s(c.value);
        else
            w.u(c.value);
        EXPECT_EQ(w.bytes, expected);
        // Followed by a marker byte: the next value starts on the next byte.
        Bytes withMarker = expected;
        withMarker.push_back(0xab);
        auto reader = readerOver(withMarker);
        EXPECT_EQ(reader->readInt(c.isSigned), c.value);
        EXPECT_EQ(reader->readByte(), 0xab);
    }
}

TEST_F(GXBFormatTest, SignedCodesAtThe32BitLimitsReadBack)
{
    // The lowest int folds to 2 to the power 32, which needs 33 bits, so the code has to be
    // handled in a wider type than int on both sides. The highest int folds to one less and just
    // fits 32 bits.
    for (int value : {std::numeric_limits<int>::min(), std::numeric_limits<int>::min() + 1, -1,
                      std::numeric_limits<int>::max()}) {
        ByteWriter w;
        w.s(value);
        EXPECT_EQ(readerOver(w.bytes)->readInt(true), value);
    }
}

TEST_F(GXBFormatTest, FloatTagsGiveTheirValuesAndConsumeTheirBytes)
{
    // Tags 00 to 03 are complete values. Tag 04 is followed by a signed integer code, so 80 09 is
    // -100 as in the table above. Tag 05 is followed by the four bytes of a little-endian float,
    // and the ff row shows a tag beyond the listed ones read the same way.
    struct {
        const char* hex;
        float value;
    } cases[] = {{"00", 0.0f},
                 {"01", 1.0f},
                 {"02", -1.0f},
                 {"03", 0.5f},
                 {"04 14", 2.0f},
                 {"04 80 09", -100.0f},
                 {"05 00 00 c0 3f", 1.5f},
                 {"ff 00 00 80 bf", -1.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hex);
        Bytes bytes = hex(c.hex);
        // The marker proves that exactly the bytes of the value were consumed, neither fewer nor
        // more.
        bytes.push_back(0x7e);
        auto reader = readerOver(bytes);
        EXPECT_EQ(reader->readFloat(), c.value);
        EXPECT_EQ(reader->readByte(), 0x7e);
    }
}

TEST_F(GXBFormatTest, AnIntegerCodeOverflowingSixtyFourBitsFails)
{
    // Nine zero bytes are 72 leading zeros, which announce a 73-bit number, more than 64 bits can
    // hold.
    Bytes bytes(9, 0x00);
    bytes.push_back(0xff);
    auto reader = readerOver(bytes);
    EXPECT_THROW(reader->readInt(false), GXBReadError);
    // Sixty-three zeros still fit.
    ByteWriter w;
    // 63 zeros announce a 64-bit number, the longest that fits. Only the absence of an exception
    // is checked, since the value is far outside the range of int.
    w.gamma(std::uint64_t(1) << 63);
    auto ok = readerOver(w.bytes);
    EXPECT_NO_THROW(ok->readInt(false));
}

TEST_F(GXBFormatTest, ReadsStopAtTheEndOfTheData)
{
    // The three kinds of short data: an integer code whose first one bit never comes, a float tag
    // with two of its four bytes, and no data at all.
    EXPECT_THROW(readerOver(hex("00 00"))->readInt(false), GXBReadError);
    EXPECT_THROW(readerOver(hex("05 00 00"))->readFloat(), GXBReadError);
    EXPECT_THROW(readerOver(Bytes())->readByte(), GXBReadError);
    // A count of 100 items with two bytes left.
    EXPECT_THROW(readerOver(hex("c0 14 01 01"))->readCount(1), GXBReadError);
}

// Written out by hand so that the reader is checked against fixed bytes and not only against
// ByteWriter, which could share a mistake with it. The sizes asserted below catch a byte lost
// while editing.
const char* const kPlainNode = "69 62 67 78 0c 00 02 00 06 47 58 4e 6f 64 65 01 02 01 01 01 01 01 01";
const char* const kHiddenNode = "69 62 67 78 0c 00 06 00 06 47 58 4e 6f 64 65 00 07 76 69 73 69 62 6c 65 01 02"
                                " 01 01 01 02 01 28 02 00 00 01";

TEST_F(GXBFormatTest, TheWorkedFilesReadIntoTheirNodes)
{
    Bytes plain = hex(kPlainNode);
    ASSERT_EQ(plain.size(), 23u);
    GXNode* node = load(plain);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->getChildrenCount(), 0u);
    EXPECT_TRUE(node->isVisible());
    // The root carries its animation manager as its user object, where the caller can pick it up
    // after loading.
    EXPECT_NE(dynamic_cast<GXBAnimationManager*>(node->getUserObject()), nullptr);

    Bytes hidden = hex(kHiddenNode);
    ASSERT_EQ(hidden.size(), 36u);
    GXNode* hiddenNode = load(hidden);
    ASSERT_NE(hiddenNode, nullptr);
    EXPECT_FALSE(hiddenNode->isVisible());
}

TEST_F(GXBFormatTest, TheTestWriterMakesTheWorkedFileBytes)
{
    // The order of these calls matters: GXNode becomes string 0 and visible string 1, and the node
    // bytes below refer to them by number.
    Layout layout;
    layout.ref("GXNode");
    layout.ref("visible");
    ByteWriter node;
    // In order: class 0, no member name, no timelines, one property, no extra ones. Then the
    // property: type 9, name 1, a zero byte and the value 0 for not visible. The last 0 says there
    // are no children.
    node.u(0).u(0).u(0).u(1).u(0).u(9).u(1).byte(0).byte(0).u(0);
    EXPECT_EQ(layout.file(node.bytes), hex(kHiddenNode));
}

TEST_F(GXBFormatTest, WrongMagicOrVersionGivesNoNode)
{
    LogLines log;
    Bytes bytes = hex(kPlainNode);
    bytes[0] = 0x68;
    EXPECT_EQ(load(bytes), nullptr);
    Bytes version = hex(kPlainNode);
    // The version follows the four magic bytes, and 0x14 is the code for 4 in the integer table.
    version[4] = 0x14; // 4
    EXPECT_EQ(load(version), nullptr);
    EXPECT_EQ(log.count("WARNING! Incompatible gxbi file version (file: 4 reader: 5)"), 1);
}

TEST_F(GXBFormatTest, TheWorkedFileCutAtEveryLengthGivesNoNode)
{
    Bytes whole = hex(kHiddenNode);
    for (size_t length = 0; length < whole.size(); ++length) {
        Bytes cut(whole.begin(), whole.begin() + static_cast<long>(length));
        EXPECT_EQ(load(cut), nullptr) << "cut at " << length;
    }
    EXPECT_NE(load(whole), nullptr);
}

TEST_F(GXBFormatTest, MutatedBytesGiveANodeOrNoneWithoutCrashing)
{
    Bytes whole = hex(kHiddenNode);
    // A fixed seed makes all 500 rounds below repeatable.
    unsigned int seed = 12345;
    int readable = 0, refused = 0;
    for (size_t at = 0; at < whole.size(); ++at)
        for (int value : {0x00, 0xff, 0x80, 0x01, 0x7f}) {
            Bytes mutated = whole;
            mutated[at] = static_cast<unsigned char>(value);
            (load(mutated) ? readable : refused)++;
        }
    for (int round = 0; round < 500; ++round) {
        Bytes mutated = whole;
        seed = seed * 1103515245u + 12345u;
        // Flips one bit. The position and the bit number come from higher bits of the seed because
        // the lowest bits of such a generator repeat in short cycles.
        mutated[(seed >> 8) % mutated.size()] ^= static_cast<unsigned char>(1u << ((seed >> 4) % 8));
        (load(mutated) ? readable : refused)++;
    }
    EXPECT_GT(readable, 0);
    EXPECT_GT(refused, 0);
}

TEST_F(GXBFormatTest, StringRefsPastTheTableAndUnknownTypesEndTheLoad)
{
    LogLines log;
    Layout layout;
    layout.ref("GXNode");
    layout.ref("visible");
    ByteWriter badRef;
    // The class is string 7, but the table holds only two strings.
    badRef.u(7).u(0).u(0).u(0).u(0).u(0);
    EXPECT_EQ(load(layout.file(badRef.bytes)), nullptr);

    ByteWriter badType;
    // Type 99 stands where the worked file has 9. The length of an unknown value cannot be told,
    // so the reader cannot skip it and must give up the load.
    badType.u(0).u(0).u(0).u(1).u(0).u(99).u(1).byte(0).u(0);
    EXPECT_EQ(load(layout.file(badType.bytes)), nullptr);
    EXPECT_EQ(log.count("Unexpected property type: '99'!"), 1);
}

TEST_F(GXBFormatTest, AClassWithoutLoaderAnywhereGivesNoTree)
{
    LogLines log;
    Layout layout;
    layout.ref("GXNode");
    layout.ref("Unknown");
    ByteWriter root;
    // The first child is valid and the second is not, so this shows that one failing child
    // discards the whole tree, its loaded siblings included.
    root.u(0).u(0).u(0).u(0).u(0).u(2);
    root.u(0).u(0).u(0).u(0).u(0).u(0); // a plain child
    root.u(1).u(0).u(0).u(0).u(0).u(0); // a child nobody loads
    EXPECT_EQ(load(layout.file(root.bytes)), nullptr);
    EXPECT_EQ(log.count("no corresponding node loader for Unknown"), 1);
}

TEST_F(GXBFormatTest, DeepNestingIsRefusedWithoutExhaustingTheStack)
{
    Layout layout;
    layout.ref("GXNode");
    ByteWriter root;
    const int depth = 100000;
    // Each node announces one child and the node after the loop announces none, so the file is
    // complete and well formed. Only its depth is left as a reason to refuse it; a reader that
    // recursed without a limit would need a stack frame for each of the 100000 levels.
    for (int i = 0; i < depth; ++i)
        root.u(0).u(0).u(0).u(0).u(0).u(1);
    root.u(0).u(0).u(0).u(0).u(0).u(0);
    EXPECT_EQ(load(layout.file(root.bytes)), nullptr);
}
