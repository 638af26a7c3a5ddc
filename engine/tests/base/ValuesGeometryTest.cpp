/*
 * Checks fixed inputs against literal results for the value classes, their printed form, UTF-16
 * conversion, and the parsing and arithmetic of points, sizes, rectangles, colors and transforms.
 * The tests that make objects through create() run on a fixture that empties the pool manager
 * after each of them; the geometry tests use plain values and need none. The expected values also
 * pin down edge cases, such as which malformed texts read as zero and which throw.
 */
#include "TestSupport.h"

#include "gx/GXArray.h"
#include "gx/GXDictionary.h"
#include "gx/GXGeometry.h"
#include "gx/GXSet.h"
#include "gx/GXString.h"

#include <cmath>

using namespace gx;

namespace {
class ValuesTest : public ::testing::Test {
protected:
    // The tests release what copy() returns but not what create() returns, so the pool is emptied
    // here and nothing in it carries over to the next test.
    void TearDown() override { GXPoolManager::purgePoolManager(); }
};
} // namespace

TEST_F(ValuesTest, StringReadings) {
    struct Case {
        const char* text;
        bool b;
        // Only "", "0" and "false" in exactly this spelling read as false, so "00" and "False" are
        // true. Integers skip leading blanks and stop at the first non-digit: " 42abc" gives 42.
        int i;
    } cases[] = {{"False", true, 0}, {"no", true, 0}, {"00", true, 0}, {"0", false, 0},
                 {"false", false, 0}, {"", false, 0}, {" 42abc", true, 42}, {"abc", true, 0}};
    for (const Case& c : cases) {
        GXString s(c.text);
        EXPECT_EQ(s.boolValue(), c.b) << c.text;
        EXPECT_EQ(s.intValue(), c.i) << c.text;
    }
    EXPECT_FLOAT_EQ(GXString("1e3").floatValue(), 1000.f);
    const unsigned char bytes[] = {'a', 'b', 0, 'c', 'd'};
    EXPECT_STREQ(GXString::createWithData(bytes, 5)->getCString(), "ab");
    GXString s("x");
    GXInteger i(1);
    EXPECT_FALSE(s.isEqual(&i));
    EXPECT_TRUE(s.isEqual(GXString::create("x")));
    EXPECT_STREQ(GXString::createWithFormat("%d-%s", 7, "z")->getCString(), "7-z");
}

TEST_F(ValuesTest, PrettyPrinterLayout) {
    GXDictionary* d = GXDictionary::create();
    d->setObject(GXInteger::create(1), "a");
    // The nullptr ends the variable argument list.
    d->setObject(GXArray::create(GXString::create("x"), GXBool::create(true), nullptr), "b");
    GXPrettyPrinter p(0);
    d->acceptVisitor(p);
    // A nested container starts on its own line, one tab deeper than its key, which leaves "b: "
    // with nothing after it. Array indices have two digits.
    EXPECT_EQ(p.getResult(), "\n<dict>\n\ta: 1\n\tb: \n\t<array>\n\t\t00: x\n\t\t01: true\n\t</array>\n</dict>");

    GXPrettyPrinter empty(0);
    GXArray::create()->acceptVisitor(empty);
    EXPECT_EQ(empty.getResult(), "\n<array>\n\n</array>");
}

TEST_F(ValuesTest, PrettyPrinterSetHasTrailingNewline) {
    GXSet* set = GXSet::create();
    auto* one = GXInteger::create(1);
    auto* two = GXInteger::create(2);
    set->addObject(one);
    set->addObject(two);
    // The set prints in order of the objects' addresses, which differ between runs, so the
    // expected text is chosen by comparing the pointers.
    bool oneFirst = one < two;
    GXPrettyPrinter p(0);
    set->acceptVisitor(p);
    EXPECT_EQ(p.getResult(), oneFirst ? "\n<set>\n\t1\n\t2\n</set>\n" : "\n<set>\n\t2\n\t1\n</set>\n");
}

TEST_F(ValuesTest, Utf16ToUtf8) {
    // A surrogate pair: 0x3D << 10 plus 0x200 plus 0x10000 is U+1F600, four bytes in UTF-8. The
    // length -1 means up to the zero, which the written count leaves out.
    const unsigned short pair[] = {0xD83D, 0xDE00, 0};
    long written = 0;
    char* s = gx_utf16_to_utf8(pair, -1, nullptr, &written);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(written, 4);
    EXPECT_EQ(std::string(s), "\xF0\x9F\x98\x80");
    // The converted text is an array the caller owns.
    delete[] s;

    // A low surrogate with no high one before it fails the whole conversion; read then holds the
    // index where it stopped.
    const unsigned short lone[] = {0xDC00, 0};
    long read = -1;
    EXPECT_EQ(gx_utf16_to_utf8(lone, -1, &read, nullptr), nullptr);
    EXPECT_EQ(read, 0);

    const unsigned short text[] = {'h', 0xE9, 0x20AC, 0};
    s = gx_utf16_to_utf8(text, -1, nullptr, nullptr);
    EXPECT_EQ(std::string(s), "h\xC3\xA9\xE2\x82\xAC");
    delete[] s;
    EXPECT_STREQ(gxVersion(), "2.1.5");
}

TEST(Geometry, BraceForms) {
    struct Case {
        const char* text;
        // Braces must enclose exactly two numbers, or the point is zero without an exception. Text
        // outside the braces is ignored.
        float x, y;
    } cases[] = {{"{3,4}", 3, 4},   {"{3,4,5}", 0, 0}, {"{3,}", 0, 0},     {"3,4", 0, 0},
                 {"}3,4{", 0, 0},   {"{{3,4}", 0, 0},  {"{a,b}", 0, 0},    {"p{1.5, 2}q", 1.5f, 2}};
    for (const Case& c : cases) {
        GXPoint p = GXPointFromString(c.text);
        EXPECT_EQ(p, GXPoint(c.x, c.y)) << c.text;
    }
    EXPECT_EQ(GXPointFromString(nullptr), GXPointZero);
    EXPECT_EQ(GXRectFromString("{{1,2},{3,4}}"), GXRect(1, 2, 3, 4));
    EXPECT_EQ(GXRectFromString("{{1,2}}"), GXRectZero);
    EXPECT_EQ(GXSizeFromString("{5,6}"), GXSize(5, 6));
}

TEST(Geometry, CommaFormsAndErrors) {
    try {
        GXPoint::decode("1,2,3");
        FAIL() << "no exception";
    } catch (const GXException& e) {
        EXPECT_STREQ(e.what(), "Wrong format for point: 1,2,3");
    }
    EXPECT_EQ(GXPoint::decode(" 1 , 2 "), GXPoint(1, 2));
    // Six decimals are written, so only values that fit in them, like 2.5, read back equal.
    EXPECT_EQ(GXSize::toString(GXSize(1, 2.5f)), "1.000000, 2.500000");
    EXPECT_EQ(GXSize::decode(GXSize::toString(GXSize(1, 2.5f))), GXSize(1, 2.5f));
    EXPECT_EQ(GXRect::decode(GXRect::toString(GXRect(1, 2, 3, 4))), GXRect(1, 2, 3, 4));
    EXPECT_THROW(GXRect::decode("1,2,3"), GXException);
    EXPECT_THROW(GXSize::decode("1"), GXException);

    gxColor4B c4 = decodeColor4B("255, 128, 0, 255");
    EXPECT_TRUE((c4 == gxColor4B{255, 128, 0, 255}));
    try {
        decodeColor4B("255,128,0");
        FAIL() << "no exception";
    } catch (const GXException& e) {
        EXPECT_STREQ(e.what(), "Wrong format for color 4B: 255,128,0");
    }
    // Components are cut to integers, then wrap to a byte: 256 becomes 0, -1 becomes 255 and 7.9
    // becomes 7.
    gxColor3B c3 = decodeColor3B("256,-1,7.9");
    EXPECT_TRUE((c3 == gxColor3B{0, 255, 7}));
    EXPECT_EQ(gxc4BToString({1, 2, 3, 4}), "1, 2, 3, 4");
}

TEST(Geometry, RectangleRules) {
    // An empty rectangle adds nothing to a union; counted, it would give (0, 0, 3, 5).
    EXPECT_EQ(GXRect::Union(GXRect(0, 0, 0, 5), GXRect(1, 1, 2, 2)), GXRect(1, 1, 2, 2));
    GXRect inter = GXRect::intersection(GXRect(0, 0, 1, 1), GXRect(5, 5, 1, 1));
    EXPECT_EQ(inter.size.width, 0.f);
    EXPECT_EQ(inter.size.height, 0.f);
    GXRect r(0, 0, 10, 10);
    // Edges count as inside, so rectangles that merely touch intersect.
    EXPECT_TRUE(r.containsPoint(GXPoint(10, 10)));
    EXPECT_TRUE(r.intersectsRect(GXRect(10, 10, 5, 5)));
    EXPECT_FALSE(r.intersectsRect(GXRect(10.5f, 0, 5, 5)));
    // Rectangles compare with a small tolerance, points exactly.
    EXPECT_TRUE(GXRect(0, 0, 1, 1) == GXRect(1e-8f, 0, 1, 1));
    EXPECT_FALSE(GXPoint(0, 0) == GXPoint(1e-8f, 0));
    // The rectangle is moved, not resized: x rises to 0 and y drops to 10 - 4 = 6.
    EXPECT_EQ(GXRect(-5, 20, 4, 4).constrainBoundsInRect(GXRect(0, 0, 10, 10)), GXRect(0, 6, 4, 4));
}

TEST(Geometry, VectorsAndTransforms) {
    EXPECT_EQ(GXPoint(0, 0).normalize(), GXPoint(1, 0));
    EXPECT_NEAR(GXPoint(1, 0).getAngle(GXPoint(0, 1)), M_PI / 2, 1e-6);
    EXPECT_NEAR(GXPoint(1, 0).getAngle(GXPoint(0, -1)), -M_PI / 2, 1e-6);

    // The determinant is 0, and the inverse is then all zeros.
    GXAffineTransform singular = __GXAffineTransformMake(2, 0, 0, 0, 1, 1);
    EXPECT_TRUE(GXAffineTransformEqualToTransform(GXAffineTransformInvert(singular), {0, 0, 0, 0, 0, 0}));
    GXAffineTransform inv = GXAffineTransformInvert(__GXAffineTransformMake(2, 0, 0, 4, 2, 4));
    EXPECT_TRUE(GXAffineTransformEqualToTransform(inv, {0.5f, 0, 0, 0.25f, -1, -1}));

    GXAffineTransform t = GXAffineTransformTranslate(GXAffineTransformMakeIdentity(), 3, 4);
    // The scale added last acts on the point first: (1, 1) becomes (2, 2), then (5, 6).
    t = GXAffineTransformScale(t, 2, 2);
    EXPECT_EQ(__GXPointApplyAffineTransform(GXPoint(1, 1), t), GXPoint(5, 6));
    GXAffineTransform back = GXAffineTransformConcat(t, GXAffineTransformInvert(t));
    EXPECT_TRUE(GXAffineTransformEqualToTransform(back, GXAffineTransformIdentity));
    EXPECT_EQ(GXRectApplyAffineTransform(GXRect(0, 0, 1, 1), t), GXRect(3, 4, 2, 2));

    GXPoint p = gxpIntersectPoint(GXPoint(0, 0), GXPoint(2, 2), GXPoint(0, 2), GXPoint(2, 0));
    EXPECT_EQ(p, GXPoint(1, 1));
    EXPECT_TRUE(gxpSegmentIntersect(GXPoint(0, 0), GXPoint(2, 2), GXPoint(0, 2), GXPoint(2, 0)));
    EXPECT_FALSE(gxpSegmentIntersect(GXPoint(0, 0), GXPoint(1, 0), GXPoint(0, 1), GXPoint(1, 1)));
    float T = 0;
    // The lines cross at x = 1, a quarter of the way along the first one.
    EXPECT_TRUE(gxVertexLineIntersect(0, 0, 4, 0, 1, -1, 1, 1, &T));
    EXPECT_FLOAT_EQ(T, 0.25f);
    EXPECT_EQ(gxCardinalSplineAt(GXPoint(0, 0), GXPoint(1, 1), GXPoint(2, 2), GXPoint(3, 3), 0, 0), GXPoint(1, 1));
}

TEST_F(ValuesTest, PointArrayIndexing) {
    // The 3 only reserves room; the array is still empty, so reading throws.
    GXPointArray* a = GXPointArray::create(3);
    EXPECT_THROW(a->getControlPointAtIndex(0), std::out_of_range);
    a->addControlPoint(GXPoint(1, 1));
    a->addControlPoint(GXPoint(2, 2));
    a->addControlPoint(GXPoint(3, 3));
    // Once there are points, reading past the end gives the last one, while replacing there
    // throws.
    EXPECT_EQ(a->getControlPointAtIndex(99), GXPoint(3, 3));
    EXPECT_THROW(a->replaceControlPoint(GXPoint(0, 0), 3), std::out_of_range);
    GXPointArray* r = a->reverse();
    EXPECT_EQ(r->getControlPointAtIndex(0), GXPoint(3, 3));
    auto* copy = static_cast<GXPointArray*>(a->copy());
    EXPECT_EQ(copy->count(), 3u);
    copy->release();
}
