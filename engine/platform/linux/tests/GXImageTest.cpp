// Image decoding and encoding against ImageMagick and libjpeg's own tools,
// and text rasterisation against ImageMagick's label renderer.

#include "TestSupport.h"

#include "gx/GXImage.h"

#include <zlib.h>

#include <cerrno>
#include <cstring>

using namespace gx;

namespace {

// Pins down how GXImage decodes, encodes and draws text by setting its pixels against those of
// command-line tools. A decoding test has a tool write a picture into the resource directory,
// loads it through the fixture's helpers and compares raw bytes with the tool's own reading of
// that same file, so a lossy or random source picture does not matter. ImageMagick writes straight
// alpha, so its output goes through a premultiplying helper first. Text tests compare ink boxes
// with ImageMagick's, where renderers may differ by a pixel or two, or compare two GXImage
// drawings with each other exactly. Later tests also use free helpers that patch picture headers
// and measure ink.
class GXImageTest : public gxtest::EngineTest {
protected:
    // Plain concatenation, so m_resources has to end with a separator for the file to land inside
    // it.
    std::string path(const std::string& name) { return m_resources + name; }

    // Runs ImageMagick or another tool; fails the test when it fails.
    void tool(const std::string& command)
    {
        // ASSERT_EQ needs a void function and returns from this helper alone: after a failed
        // command the failure is recorded but the calling test runs on, usually into its own check
        // of the decoded image.
        std::string out;
        ASSERT_EQ(gxtest::run(command, &out), 0) << command << "\n" << out;
    }

    // Returns standard output as raw bytes, zeros included, since callers compare it with pixels.
    // Stderr is dropped so that a warning cannot get among them. With a value to return it has to
    // use EXPECT_EQ, so a failed command still hands back whatever was printed.
    std::string toolOutput(const std::string& command)
    {
        std::string out;
        EXPECT_EQ(gxtest::run(command + " 2>/dev/null", &out), 0) << command;
        return out;
    }

    // Gives an empty pointer when the data is refused, which callers test with ASSERT_TRUE before
    // touching the image. The file is read here and passed on as memory, so the extension of its
    // name plays no part; with the default format the decoder has to find the type from the bytes.
    GXObjectPtr<GXImage> decode(const std::string& file, GXImage::EImageFormat format = GXImage::kFmtUnKnown)
    {
        auto image = GXObjectPtr<GXImage>::adopt(new GXImage());
        std::string data = gxtest::readFile(file);
        if (!image->initWithImageData(data.data(), static_cast<int>(data.size()), format))
            return {};
        return image;
    }

    static std::string pixels(GXImage* image)
    {
        // getDataLen counts pixels, not bytes: a 40 x 30 picture reports 1200, which four bytes
        // per pixel turn into 4800. The length is given explicitly because pixel data may contain
        // zero bytes.
        return std::string(reinterpret_cast<const char*>(image->getData()),
                           static_cast<std::size_t>(image->getDataLen()) * image->bytesPerPixel());
    }

    // Scales each colour by (alpha + 1) / 256, rounded down, and leaves alpha as it is. Alpha 255
    // gives the factor 256, so opaque colours stay exact; alpha 0 gives the factor 1, and any
    // colour shifted right by 8 becomes 0. The rounding must match the decoder's bit for bit, as
    // the tests compare for equality.
    static std::string premultiplied(const std::string& rgba)
    {
        std::string out = rgba;
        for (std::size_t i = 0; i + 3 < out.size(); i += 4) {
            // The cast to unsigned char matters where char is signed: alpha 200 would otherwise be
            // read as -56.
            unsigned a = static_cast<unsigned char>(out[i + 3]) + 1u;
            for (int c = 0; c < 3; ++c)
                out[i + c] = static_cast<char>((static_cast<unsigned char>(out[i + c]) * a) >> 8);
        }
        return out;
    }
};

TEST_F(GXImageTest, RgbaPngDecodesToPremultipliedPixelsOfImageMagick)
{
    // The gradient becomes the alpha channel, from opaque at the top to transparent at the bottom,
    // so the comparison covers many alpha values and not just the two ends.
    std::string file = path("alpha.png");
    tool("convert -size 40x30 plasma:fractal \\( -size 40x30 gradient: \\) -alpha off -compose CopyOpacity "
         "-composite PNG32:" +
         file);
    auto image = decode(file);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->getWidth(), 40);
    EXPECT_EQ(image->getHeight(), 30);
    EXPECT_TRUE(image->hasAlpha());
    EXPECT_TRUE(image->isPremultipliedAlpha());
    EXPECT_EQ(image->getBitsPerComponent(), 8);
    EXPECT_EQ(image->getDataLen(), 40 * 30);
    std::string expected = premultiplied(toolOutput("convert " + file + " -depth 8 rgba:-"));
    // Checked before the pixels so that a tool that printed nothing or another depth shows up as a
    // wrong size rather than as a colour mismatch.
    ASSERT_EQ(expected.size(), 40u * 30u * 4u);
    EXPECT_TRUE(pixels(image.get()) == expected);
}

// Fixes the rounding by hand, without the helper. Alpha 0.50196 * 255 is 128, so the factor is
// 129: 200 * 129 >> 8 = 100, 100 * 129 >> 8 = 50 and 50 * 129 >> 8 = 25.
TEST_F(GXImageTest, OnePixelPremultipliesAsExpected)
{
    std::string file = path("one.png");
    tool("convert -size 1x1 'xc:rgba(200,100,50,0.50196)' PNG32:" + file);
    auto image = decode(file, GXImage::kFmtPng);
    ASSERT_TRUE(image);
    const unsigned char* p = image->getData();
    EXPECT_EQ(p[3], 128);
    EXPECT_EQ(p[0], 100);
    EXPECT_EQ(p[1], 50);
    EXPECT_EQ(p[2], 25);
}

// At 33 pixels a row takes 99 bytes, not a multiple of four, so any padding left at the end of
// rows would break the byte comparison.
TEST_F(GXImageTest, ThreeChannelPngStaysThreeBytesPerPixel)
{
    std::string file = path("rgb.png");
    tool("convert -size 33x7 plasma:fractal PNG24:" + file);
    auto image = decode(file);
    ASSERT_TRUE(image);
    EXPECT_FALSE(image->hasAlpha());
    EXPECT_FALSE(image->isPremultipliedAlpha());
    EXPECT_EQ(image->bytesPerPixel(), 3);
    std::string expected = toolOutput("convert " + file + " -depth 8 rgb:-");
    ASSERT_EQ(expected.size(), 33u * 7u * 3u);
    EXPECT_TRUE(pixels(image.get()) == expected);
}

// The flag follows from the file having an alpha channel, not from the alpha values. With alpha
// 255 throughout, premultiplying changes nothing, so the tool's output is compared as it comes.
TEST_F(GXImageTest, OpaqueRgbaPngStillReportsPremultipliedAlpha)
{
    std::string file = path("opaque.png");
    tool("convert -size 16x16 plasma:fractal -alpha opaque PNG32:" + file);
    auto image = decode(file);
    ASSERT_TRUE(image);
    EXPECT_TRUE(image->isPremultipliedAlpha());
    EXPECT_TRUE(pixels(image.get()) == toolOutput("convert " + file + " -depth 8 rgba:-"));
}

TEST_F(GXImageTest, GrayAlphaAndPalettedWithTransparencyDecodeToRgba)
{
    // Each command ends in a format prefix, to which the file name is appended. The prefix decides
    // what is written: gray with alpha in the first case, a palette with a transparent entry in
    // the second. Both must come out as four bytes per pixel.
    struct Case {
        const char* name;
        const char* command;
    } cases[] = {
        {"gray.png", "convert -size 20x10 gradient: \\( -size 20x10 gradient:black-white \\) -alpha off "
                     "-compose CopyOpacity -composite -type GrayscaleAlpha -depth 8 PNG:"},
        {"pal.png", "convert -size 20x10 xc:red -fill blue -draw 'rectangle 0,0 9,9' -fill none "
                    "-draw 'color 15,5 floodfill' -transparent red -type PaletteAlpha PNG8:"},
    };
    for (const Case& c : cases) {
        std::string file = path(c.name);
        tool(std::string(c.command) + file);
        auto image = decode(file);
        ASSERT_TRUE(image) << c.name;
        EXPECT_TRUE(image->hasAlpha()) << c.name;
        EXPECT_TRUE(pixels(image.get()) == premultiplied(toolOutput("convert " + file + " -depth 8 rgba:-"))) << c.name;
    }
}

TEST_F(GXImageTest, JpegDecodesToTheRgbOfDjpeg)
{
    std::string file = path("photo.jpg");
    tool("convert -size 48x24 plasma:fractal -quality 90 " + file);
    auto image = decode(file);
    ASSERT_TRUE(image);
    EXPECT_FALSE(image->hasAlpha());
    EXPECT_EQ(image->getBitsPerComponent(), 8);
    std::string ppm = toolOutput("djpeg -ppm " + file);
    // A binary PPM is this short text header followed directly by packed RGB rows. Matching it in
    // full confirms the size and the 8-bit range, and its length tells where the pixels start.
    std::string header = "P6\n48 24\n255\n";
    ASSERT_EQ(ppm.compare(0, header.size(), header), 0);
    EXPECT_TRUE(pixels(image.get()) == ppm.substr(header.size()));

    // A one-channel JPEG is expanded to RGB, so callers meet three bytes per pixel for gray
    // pictures too.
    std::string gray = path("gray.jpg");
    tool("convert -size 8x8 gradient: -colorspace Gray " + gray);
    auto g = decode(gray, GXImage::kFmtJpg);
    ASSERT_TRUE(g);
    EXPECT_EQ(g->bytesPerPixel(), 3);
}

TEST_F(GXImageTest, BadDataIsRefused)
{
    // The comma operator runs the tool first and then yields the path, so the file exists by the
    // time readFile opens it.
    std::string png = gxtest::readFile((tool("convert -size 8x8 xc:red PNG32:" + path("r.png")), path("r.png")));
    GXImage image;
    // Just the signature, a truncated body, a garbage blob and a truncated JPEG.
    EXPECT_FALSE(image.initWithImageData(png.data(), 8, GXImage::kFmtUnKnown));
    EXPECT_FALSE(image.initWithImageData(png.data(), static_cast<int>(png.size() / 2), GXImage::kFmtUnKnown));
    EXPECT_FALSE(image.initWithImageData("hello world", 11, GXImage::kFmtUnKnown));
    EXPECT_FALSE(image.initWithImageData(nullptr, 10, GXImage::kFmtPng));
    tool("convert -size 32x32 plasma:fractal " + path("t.jpg"));
    std::string jpg = gxtest::readFile(path("t.jpg"));
    EXPECT_FALSE(image.initWithImageData(jpg.data(), 40, GXImage::kFmtJpg));
    // Format 5 with a whole PNG decodes.
    EXPECT_TRUE(image.initWithImageData(png.data(), static_cast<int>(png.size()), GXImage::kFmtUnKnown));
    // Raw pixels must be as many as they claim.
    unsigned char raw[16] = {};
    // At four bytes per pixel 4 x 4 would take 64 bytes and 16 are given, so it is refused; 2 x 2
    // takes exactly 16. The same object has been through several refusals by now and still has to
    // load.
    EXPECT_FALSE(image.initWithImageData(raw, 16, GXImage::kFmtRawData, 4, 4, 8));
    EXPECT_TRUE(image.initWithImageData(raw, 16, GXImage::kFmtRawData, 2, 2, 8));
    // The object held an RGBA PNG just before, for which the flag is true, so a load has to set it
    // anew and not keep the last value.
    EXPECT_FALSE(image.isPremultipliedAlpha());
}

namespace {

// The picture with the size in its frame header (JPEG SOF) or IHDR (PNG) replaced.
std::string withJpegSize(std::string jpg, unsigned width, unsigned height)
{
    // Starts behind the two-byte start marker and steps from segment to segment until the frame
    // header. There the length is at +2, the sample precision at +4, then the height at +5 and the
    // width at +7, both big-endian: 63468 is stored as F7 EC. The bound keeps the last byte
    // written, at + 8, inside the string.
    for (std::size_t at = 2; at + 9 < jpg.size();) {
        auto marker = static_cast<unsigned char>(jpg[at + 1]);
        if (marker >= 0xC0 && marker <= 0xC2) {
            jpg[at + 5] = static_cast<char>(height >> 8);
            jpg[at + 6] = static_cast<char>(height);
            jpg[at + 7] = static_cast<char>(width >> 8);
            jpg[at + 8] = static_cast<char>(width);
            return jpg;
        }
        // A segment's length counts its own two bytes but not the two of the marker: a length of
        // 16 moves on by 18.
        at += 2 + (static_cast<unsigned char>(jpg[at + 2]) << 8 | static_cast<unsigned char>(jpg[at + 3]));
    }
    // Marks the running test as failed but still returns the picture, unchanged.
    ADD_FAILURE() << "no frame header";
    return jpg;
}

// Relies on IHDR being the first chunk: the signature takes bytes 0 to 7, the chunk length 8 to
// 11, the type 12 to 15, then width and height as big-endian 32-bit numbers. 65535 becomes 00 00
// FF FF.
std::string withPngSize(std::string png, unsigned width, unsigned height)
{
    for (int i = 0; i < 4; ++i) {
        png[16 + i] = static_cast<char>(width >> (24 - 8 * i));
        png[20 + i] = static_cast<char>(height >> (24 - 8 * i));
    }
    // The checksum covers the chunk's type and its 13 data bytes, 17 in all from offset 12, and is
    // stored right behind them at 29. Left stale, it could get the file refused as corrupt, and
    // the size limit would not be what is tested.
    uLong crc = crc32(0, reinterpret_cast<const Bytef*>(png.data() + 12), 17);
    for (int i = 0; i < 4; ++i)
        png[29 + i] = static_cast<char>(crc >> (24 - 8 * i));
    return png;
}

} // namespace

// A few bytes may declare any size: pictures beyond 8192 x 8192 pixels are
// refused from their header, before libjpeg or we allocate for them.
TEST_F(GXImageTest, HugeDeclaredSizesAreRefusedBeforeAllocating)
{
    tool("convert -size 16x16 xc:gray ppm:- | cjpeg -progressive > " + path("p.jpg"));
    tool("convert -size 16x16 xc:gray ppm:- | cjpeg > " + path("b.jpg"));
    tool("convert -size 16x16 xc:red PNG24:" + path("s.png"));
    const std::string progressive = gxtest::readFile(path("p.jpg"));
    const std::string baseline = gxtest::readFile(path("b.jpg"));
    const std::string png = gxtest::readFile(path("s.png"));
    ASSERT_EQ(png.compare(12, 4, "IHDR"), 0);
    // The limit is 67,108,864 pixels. 65000 x 1100 makes 71.5 million and 9000 x 8000 makes 72
    // million, just above it although one side of each is below 8192. 65535 x 65535 no longer fits
    // a signed 32-bit count. The two unpatched pictures show that the limit does not catch
    // ordinary files.
    struct Case {
        const char* what;
        std::string bytes;
        bool loads;
    } cases[] = {
        {"progressive JPEG of 63468 x 11578", withJpegSize(progressive, 63468, 11578), false},
        {"JPEG of 20000 x 20000", withJpegSize(baseline, 20000, 20000), false},
        {"JPEG of 65000 x 1100", withJpegSize(baseline, 65000, 1100), false},
        {"PNG of 65535 x 65535", withPngSize(png, 65535, 65535), false},
        {"PNG of 9000 x 8000", withPngSize(png, 9000, 8000), false},
        {"progressive JPEG", progressive, true},
        {"PNG", png, true},
    };
    // In a child with 256 MiB to spare: an allocation for the declared size
    // fails there and leaves ENOMEM behind.
    const int code = gxtest::runWithMemoryToSpare(256ull << 20, [&] {
        // The outcome travels back as a number: 24, say, is a wrong result for the PNG of 9000 x
        // 8000. The tens stay apart for up to ten cases; with more, the codes would overlap.
        for (std::size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
            // A fresh capture for each case, so that the count of one below belongs to this
            // picture alone.
            gxtest::LogCapture logs;
            GXImage image;
            // Successful calls do not reset errno, so a value left from earlier would be taken for
            // this load's. It is tested before the result because a load that failed for lack of
            // memory also returns false and would pass for a proper refusal.
            errno = 0;
            const bool loaded = image.initWithImageData(cases[i].bytes.data(), static_cast<int>(cases[i].bytes.size()));
            if (errno == ENOMEM)
                return 10 + static_cast<int>(i);
            if (loaded != cases[i].loads)
                return 20 + static_cast<int>(i);
            if (!loaded && logs.count("pixels refused") != 1)
                return 30 + static_cast<int>(i);
        }
        return 0;
    });
    // 1x: an allocation was tried, 2x: wrong result, 3x: no log saying why (x: the case).
    EXPECT_EQ(code, 0);
}

TEST_F(GXImageTest, MissingFileLogs)
{
    gxtest::LogCapture logs;
    GXImage image;
    EXPECT_FALSE(image.initWithImageFile("nothing-here.png"));
    EXPECT_EQ(logs.count("Could not load file nothing-here.png"), 1);
}

TEST_F(GXImageTest, SavingChoosesTheFormatFromTheName)
{
    std::string src = path("src.png");
    tool("convert -size 12x10 plasma:fractal \\( -size 12x10 gradient: \\) -alpha off -compose CopyOpacity "
         "-composite PNG32:" +
         src);
    auto image = decode(src);
    ASSERT_TRUE(image);
    // The last extension decides, in either case of letters: x.jpg.png is a PNG and out.PNG is
    // accepted, while .jpeg is not. The digit ending the type is the bytes per pixel expected on
    // reading back, which for a JPEG is 3 even without toRGB.
    struct Case {
        const char* name;
        bool toRGB;
        bool saved;
        const char* type; // what identify says, when saved
    } cases[] = {
        {"out.PNG", false, true, "PNG 4"}, {"out.png", true, true, "PNG 3"},    {"out.jpg", false, true, "JPEG 3"},
        {"out.jpeg", false, false, ""},    {"x.jpg.png", false, true, "PNG 4"}, {".png", false, false, ""},
    };
    for (const Case& c : cases) {
        // The bare extension is passed without the directory, so that it is the whole name the
        // saver sees.
        std::string file = c.name[0] == '.' ? std::string(c.name) : path(c.name);
        EXPECT_EQ(image->saveToFile(file.c_str(), c.toRGB), c.saved) << c.name;
        if (!c.saved)
            continue;
        std::string info = toolOutput("identify -format '%m %[channels]' " + file);
        std::string expectedType = c.type;
        // Cuts the blank and the digit off before comparing: "JPEG 3" leaves "JPEG", which
        // identify's answer must start with; the channel text behind it is ignored.
        EXPECT_EQ(info.substr(0, expectedType.size() - 2), expectedType.substr(0, expectedType.size() - 2)) << c.name;
        auto back = decode(file);
        ASSERT_TRUE(back) << c.name;
        EXPECT_EQ(back->bytesPerPixel(), expectedType.back() - '0') << c.name;
    }
    // RGB save keeps the premultiplied colours unchanged.
    auto rgb = decode(path("out.png"));
    ASSERT_TRUE(rgb);
    const unsigned char* a = image->getData();
    const unsigned char* b = rgb->getData();
    // Steps four bytes in the source and three in the copy. The saved file has no alpha, so
    // decoding does not premultiply it a second time and the colours can be compared directly.
    for (int i = 0; i < image->getDataLen(); ++i)
        ASSERT_TRUE(a[i * 4] == b[i * 3] && a[i * 4 + 1] == b[i * 3 + 1] && a[i * 4 + 2] == b[i * 3 + 2]);
}

// Bounding box of the lit pixels: x, y, w, h.
struct Box {
    int x = 0, y = 0, w = 0, h = 0;
};

// Lit means an alpha other than 0, read at byte 3, so the image must have four bytes per pixel.
// The edges are inclusive, hence the + 1: ink in columns 3 to 7 is 5 wide. With no ink maxX stays
// at -1 and the box comes back all zero.
Box litBox(GXImage* image)
{
    int minX = image->getWidth(), minY = image->getHeight(), maxX = -1, maxY = -1;
    for (int y = 0; y < image->getHeight(); ++y)
        for (int x = 0; x < image->getWidth(); ++x)
            if (image->getData()[(y * image->getWidth() + x) * 4 + 3] != 0) {
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
                minY = std::min(minY, y);
                maxY = std::max(maxY, y);
            }
    if (maxX < 0)
        return {};
    return {minX, minY, maxX - minX + 1, maxY - minY + 1};
}

TEST_F(GXImageTest, LabelLitBoxMatchesImageMagick)
{
    for (const char* text : {"Hello World", "Kestrevale 42", "gjpqy ÅÉ"}) {
        GXImage image;
        ASSERT_TRUE(image.initWithString(text, 0, 0, GXImage::kAlignCenter, "DejaVuSans", 32)) << text;
        Box ours = litBox(&image);
        // The format %@ prints the box left after trimming, as in 180x24+1+4. Just its size is
        // compared, as the offsets depend on how each renderer places text in its canvas.
        // Descenders and accented capitals in the last text stretch the height both ways.
        std::string info = toolOutput(std::string("convert -background none -fill white -font ") +
                                      "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf -pointsize 32 label:'" + text +
                                      "' -format '%@' info:");
        int w = 0, h = 0, x = 0, y = 0;
        ASSERT_EQ(std::sscanf(info.c_str(), "%dx%d+%d+%d", &w, &h, &x, &y), 4) << info;
        EXPECT_NEAR(ours.w, w, 2) << text;
        EXPECT_NEAR(ours.h, h, 2) << text;
        // White, premultiplied: every channel equals the coverage.
        const unsigned char* p = image.getData();
        for (int i = 0; i < image.getDataLen(); ++i)
            ASSERT_TRUE(p[i * 4] == p[i * 4 + 3] && p[i * 4 + 1] == p[i * 4 + 3] && p[i * 4 + 2] == p[i * 4 + 3]);
        EXPECT_TRUE(image.isPremultipliedAlpha());
    }
}

TEST_F(GXImageTest, WrapsAlignsAndClipsInsideTheBox)
{
    const char* text = "the quick brown fox jumps over the lazy dog";
    GXImage one;
    // A width and height of 0 let the picture take the size of its text, so a one-word label gives
    // the line height used as the unit below.
    ASSERT_TRUE(one.initWithString("the", 0, 0, GXImage::kAlignCenter, "Helvetica", 20));
    int lineHeight = one.getHeight();

    GXImage wrapped;
    ASSERT_TRUE(wrapped.initWithString(text, 100, 0, GXImage::kAlignCenter, "Helvetica", 20));
    EXPECT_EQ(wrapped.getWidth(), 100);
    // More than three lines, and by the next check a whole multiple of the line height, so at
    // least four lines.
    EXPECT_GT(wrapped.getHeight(), lineHeight * 3);
    EXPECT_EQ(wrapped.getHeight() % lineHeight, 0);
    EXPECT_LE(litBox(&wrapped).w, 100);

    // A tall box: bottom alignment puts the text at the bottom, top at the top.
    GXImage top, bottom, centre;
    ASSERT_TRUE(top.initWithString("Hi", 80, 100, GXImage::kAlignTopLeft, "Helvetica", 20));
    ASSERT_TRUE(bottom.initWithString("Hi", 80, 100, GXImage::kAlignBottomRight, "Helvetica", 20));
    ASSERT_TRUE(centre.initWithString("Hi", 80, 100, GXImage::kAlignCenter, "Helvetica", 20));
    EXPECT_EQ(top.getWidth(), 80);
    EXPECT_EQ(top.getHeight(), 100);
    EXPECT_LT(litBox(&top).y, 10);
    EXPECT_LT(litBox(&top).x, 5);
    EXPECT_GT(litBox(&bottom).y, 70);
    EXPECT_GT(litBox(&bottom).x, 50);
    Box c = litBox(&centre);
    EXPECT_NEAR(c.x + c.w / 2.0, 40, 3);
    // The tolerance is wider than across: "Hi" has no descenders, so its ink need not lie in the
    // middle of its line.
    EXPECT_NEAR(c.y + c.h / 2.0, 50, 6);

    // A box lower than the text shows it from the top, whatever the vertical
    // alignment: the lines that fit whole there (at least the first), none
    // half cut under them. A box one line high wraps too.
    GXImage clipped;
    ASSERT_TRUE(clipped.initWithString(text, 100, lineHeight, GXImage::kAlignCenter, "Helvetica", 20));
    EXPECT_EQ(clipped.getHeight(), lineHeight);
    GXImage oneTwo;
    ASSERT_TRUE(oneTwo.initWithString("one two", 0, 0, GXImage::kAlignCenter, "Helvetica", 20));
    // Two pixels more than "one two" needs, so "three" has to wrap, and one and a half lines high,
    // so a second line would fit by half and must be left out.
    const int boxW = oneTwo.getWidth() + 2, boxH = lineHeight * 3 / 2;
    // Each text must give the very pixels of its shortened form drawn from the top left. The box
    // of half a line still shows the first line, cut by the box; the last row, which fits, shows
    // that nothing is dropped without need.
    const struct {
        const char* shown;
        const char* drawn;
        int width, height;
        GXImage::ETextAlign align;
    } cut[] = {
        {"one two three four", "one two", boxW, boxH, GXImage::kAlignTopLeft},
        {"one two three four", "one two", boxW, boxH, GXImage::kAlignLeft},
        {"one two three four", "one two", boxW, boxH, GXImage::kAlignBottomLeft},
        {"one\ntwo\nthree", "one", boxW, boxH, GXImage::kAlignBottomLeft},
        {"one two three four", "one two", boxW, lineHeight / 2, GXImage::kAlignTopLeft},
        {"Player 1mmmmmmmmmmmmmmmm", "Player", 160, lineHeight, GXImage::kAlignTopLeft},
        {"one two", "one two", boxW, boxH, GXImage::kAlignTopLeft},
    };
    for (const auto& c : cut) {
        SCOPED_TRACE(std::string(c.shown) + " in " + std::to_string(c.width) + "x" + std::to_string(c.height));
        GXImage shown, expected;
        ASSERT_TRUE(shown.initWithString(c.shown, c.width, c.height, c.align, "Helvetica", 20));
        ASSERT_TRUE(expected.initWithString(c.drawn, c.width, c.height, GXImage::kAlignTopLeft, "Helvetica", 20));
        EXPECT_EQ(shown.getHeight(), c.height);
        EXPECT_TRUE(pixels(&shown) == pixels(&expected)) << "not drawn as " << c.drawn;
    }

    // A word wider than the box starts at its left edge and is clipped at
    // the right, whatever the alignment: the box shows the word's first
    // columns as they are drawn unboxed.
    const std::string word(40, 'm');
    for (GXImage::ETextAlign align : {GXImage::kAlignLeft, GXImage::kAlignCenter, GXImage::kAlignRight}) {
        SCOPED_TRACE(align);
        GXImage boxed, whole;
        ASSERT_TRUE(boxed.initWithString(word.c_str(), 100, lineHeight, align, "Helvetica", 20));
        ASSERT_TRUE(whole.initWithString(word.c_str(), 0, 0, align, "Helvetica", 20));
        ASSERT_EQ(whole.getHeight(), lineHeight);
        ASSERT_GT(whole.getWidth(), 100);
        ASSERT_EQ(boxed.getWidth(), 100);
        std::string firstColumns;
        const std::string all = pixels(&whole);
        // Takes the first 100 pixels, 400 bytes, of each row of the wide picture and joins them
        // into a picture as wide as the box. This needs both to be one line high, which is
        // asserted above.
        for (int y = 0; y < lineHeight; ++y)
            firstColumns += all.substr(std::size_t(y) * whole.getWidth() * 4, 100 * 4);
        EXPECT_TRUE(pixels(&boxed) == firstColumns) << "not the word's first columns";
        const Box ink = litBox(&boxed);
        EXPECT_LE(ink.x, 2) << "starts at the left edge";
        EXPECT_EQ(ink.x + ink.w, 100) << "runs to the right edge";
    }

    // Empty text, null text and the alignment pair 0 and 3 are refused with false, not drawn as an
    // empty picture.
    EXPECT_FALSE(GXImage().initWithString("", 0, 0, GXImage::kAlignCenter, "Helvetica", 20));
    EXPECT_FALSE(GXImage().initWithString(nullptr, 0, 0, GXImage::kAlignCenter, "Helvetica", 20));
    EXPECT_FALSE(GXImage().initWithStringAndAlignments("x", 0, 0, 0, 3, "Helvetica", 20));
}

TEST_F(GXImageTest, InvalidUtf8IsRepairedNotThrown)
{
    // C3 opens a two-byte character but b follows, FF does not occur in UTF-8, and E2 82 is a
    // three-byte character cut off by the end. Spelled as an array because in a string literal the
    // b would be read as one more hex digit of \xC3.
    const char bad[] = {'a', '\xC3', 'b', '\xFF', '\xE2', '\x82', 0};
    GXImage image;
    EXPECT_NO_THROW(EXPECT_TRUE(image.initWithString(bad, 0, 0, GXImage::kAlignCenter, "Helvetica", 16)));
    GXSize size;
    int fitted = 0;
    EXPECT_NO_THROW(GXImage::calculateStringSize(bad, "Helvetica", 16, size, fitted, 10, 0, 0));
    EXPECT_GT(size.width, 0);
}

TEST_F(GXImageTest, MeasuringShrinksToFitDownToTheMinimum)
{
    // The results come back in size and fitted. The numbers after them are the smallest font size
    // allowed, then the greatest width and height, where 0 sets no limit.
    GXSize size;
    int fitted = 0;
    GXImage::calculateStringSize("", "Helvetica", 20, size, fitted, 10, 0, 0);
    EXPECT_EQ(size, GXSize(0, 0));

    GXImage::calculateStringSize("Hello", "Helvetica", 30, size, fitted, 10, 0, 0);
    EXPECT_EQ(fitted, 30);
    GXImage full;
    ASSERT_TRUE(full.initWithString("Hello", 0, 0, GXImage::kAlignCenter, "Helvetica", 30));
    // Measuring must agree with drawing to the pixel, as callers may lay out by one and show the
    // other.
    EXPECT_EQ(size, GXSize(full.getWidth(), full.getHeight()));

    // "Hello" at 30 px is ~75 wide: it fits 50 at a smaller size.
    GXImage::calculateStringSize("Hello", "Helvetica", 30, size, fitted, 10, 50, 0);
    EXPECT_LT(fitted, 30);
    EXPECT_GE(fitted, 10);
    EXPECT_LE(size.width, 50);
    // Starting one above the size just found must also end within the width. fitted is both input
    // and output here: fitted + 1 is worked out before the call overwrites it.
    GXImage::calculateStringSize("Hello", "Helvetica", fitted + 1, size, fitted, 10, 50, 0);
    EXPECT_LE(size.width, 50);

    // Never fits: stops at the minimum.
    GXImage::calculateStringSize("Incomprehensibilities", "Helvetica", 30, size, fitted, 10, 20, 0);
    EXPECT_EQ(fitted, 10);
    // A height limit shrinks too; wrapping is off without line breaks.
    GXSize wrapped, single;
    int f1 = 0, f2 = 0;
    // Starting size and minimum are both 20, so nothing can shrink and the last argument alone
    // makes the difference: with it the text breaks into lines within 60, without it stays one
    // line that runs past 60.
    GXImage::calculateStringSize("one two three four", "Helvetica", 20, wrapped, f1, 20, 60, 0, true);
    GXImage::calculateStringSize("one two three four", "Helvetica", 20, single, f2, 20, 60, 0, false);
    EXPECT_GT(wrapped.height, single.height);
    EXPECT_GT(single.width, 60);
}

TEST_F(GXImageTest, FontNamesMapToShippedFonts)
{
    // Words in the name choose the face: Bold, Italic and Times lead to the bold, oblique and
    // serif fonts. A font file that is not found falls back by its name in the same way.
    EXPECT_NE(GXImage::fontFileForName("Arial-Bold").find("DejaVuSans-Bold"), std::string::npos);
    EXPECT_NE(GXImage::fontFileForName("Helvetica").find("DejaVuSans.ttf"), std::string::npos);
    EXPECT_NE(GXImage::fontFileForName("TimesNewRoman").find("DejaVuSerif"), std::string::npos);
    EXPECT_NE(GXImage::fontFileForName("fonts/Missing-Italic.ttf").find("DejaVuSans-Oblique"), std::string::npos);
    // A font file found through the search paths is used as it is.
    std::string copy = m_resources + "fonts/Mine.ttf";
    // A monospaced font is copied so that its use shows in the drawn width; the Helvetica fallback
    // is proportional and would give a narrower "iiii".
    gxtest::writeFile(copy, gxtest::readFile("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"));
    fileUtils()->setSearchPaths({m_resources});
    EXPECT_EQ(GXImage::fontFileForName("fonts/Mine.ttf"), copy);
    GXImage image;
    EXPECT_TRUE(image.initWithString("iiii", 0, 0, GXImage::kAlignCenter, "fonts/Mine.ttf", 20));
    GXImage prop;
    ASSERT_TRUE(prop.initWithString("iiii", 0, 0, GXImage::kAlignCenter, "Helvetica", 20));
    EXPECT_GT(image.getWidth(), prop.getWidth()); // monospaced i is wider
}

// Names in other scripts: a character the label's font lacks is drawn, one
// by one, from the installed font that has it, as ImageMagick draws it with
// that font; the characters the font has stay its own.
TEST_F(GXImageTest, CharactersTheFontLacksAreDrawnFromAFontThatHasThem)
{
    // fc-match names its nearest font even when none has the characters, so the fc-list check
    // below, which lists real matches, is what proves that the reference font can draw them.
    const std::string cjk = toolOutput("fc-match -f '%{file}' ':charset=4e2d 6587'");
    ASSERT_FALSE(toolOutput("fc-list ':charset=4e2d 6587' file").empty()) << "no font with CJK glyphs is installed";
    std::vector<std::string> drawn;
    for (const char* text : {"\u4e2d", "\u6587"}) {
        GXImage image;
        ASSERT_TRUE(image.initWithString(text, 0, 0, GXImage::kAlignCenter, "DejaVuSans", 32)) << text;
        const Box ours = litBox(&image);
        std::string info = toolOutput("convert -background none -fill white -font '" + cjk + "' -pointsize 32 label:'" +
                                      text + "' -format '%@' info:");
        int w = 0, h = 0, x = 0, y = 0;
        ASSERT_EQ(std::sscanf(info.c_str(), "%dx%d+%d+%d", &w, &h, &x, &y), 4) << info;
        // Two empty boxes would pass the size checks, so some ink is required as well.
        EXPECT_GT(ours.w * ours.h, 0) << text;
        EXPECT_NEAR(ours.w, w, 2) << text;
        EXPECT_NEAR(ours.h, h, 2) << text;
        drawn.push_back(pixels(&image));
    }
    // Two distinct glyphs, neither the box of a missing one.
    GXImage missing;
    // A private-use code point, for which ordinary fonts have no glyph, gives the picture that a
    // missing character leaves.
    ASSERT_TRUE(missing.initWithString("\U0010FFFD", 0, 0, GXImage::kAlignCenter, "DejaVuSans", 32));
    EXPECT_NE(drawn[0], drawn[1]);
    EXPECT_NE(drawn[0], pixels(&missing));
    EXPECT_NE(drawn[1], pixels(&missing));

    // Mixed with Latin letters in one label: the letters are DejaVu's, the
    // two characters follow them at their own width.
    GXImage latin, mixed, both;
    ASSERT_TRUE(latin.initWithString("Ann", 0, 0, GXImage::kAlignTopLeft, "DejaVuSans", 32));
    ASSERT_TRUE(both.initWithString("\u4e2d\u6587", 0, 0, GXImage::kAlignTopLeft, "DejaVuSans", 32));
    ASSERT_TRUE(mixed.initWithString("Ann\u4e2d\u6587", 0, 0, GXImage::kAlignTopLeft, "DejaVuSans", 32));
    EXPECT_NEAR(mixed.getWidth(), latin.getWidth() + both.getWidth(), 2);
    const Box letters = litBox(&latin);
    // Counts differing alpha values over the columns of the Latin ink. Each picture is indexed by
    // its own width, and the rows stop at the lower of the two heights, as the mixed label may be
    // taller. A few pixels may differ, but fewer than the ink has columns.
    int differing = 0;
    for (int row = 0; row < std::min(latin.getHeight(), mixed.getHeight()); ++row)
        for (int col = letters.x; col < letters.x + letters.w; ++col)
            differing += latin.getData()[(row * latin.getWidth() + col) * 4 + 3] !=
                         mixed.getData()[(row * mixed.getWidth() + col) * 4 + 3];
    EXPECT_LT(differing, letters.w) << "the Latin letters changed";
}

} // namespace
