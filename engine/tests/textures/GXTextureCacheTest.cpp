// The texture cache: file and fake textures, removal, reports and
// background loading that completes on the main thread.

#include "GXTextureTestSupport.h"

#include "gx/GXImage.h"
#include "gx/GXOperationPool.h"
#include "gx/GXTextureCache.h"
#include "gx/GXThread.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>

#include <unistd.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif

using namespace gx;

namespace {

class GXTextureCacheTest : public gxtest::GLTest {
protected:
    void SetUp() override
    {
        GLTest::SetUp();
        setMainThreadId();
        GXOperationPool::createInstance();
        png("sheet.png", 64, 32);
    }
    void TearDown() override
    {
        GXTextureCache::purgeSharedTextureCache();
        GXOperationPool::destroyInstance();
        GLTest::TearDown();
    }
    void png(const std::string& name, int w, int h)
    {
        std::string out;
        std::string file = m_resources + name;
        std::filesystem::create_directories(std::filesystem::path(file).parent_path());
        ASSERT_EQ(gxtest::run("convert -size " + std::to_string(w) + "x" + std::to_string(h) +
                                  " plasma:fractal PNG32:" + file,
                              &out),
                  0)
            << out;
    }
    // Drains the main-thread queue until done() or a time limit.
    template <class F>
    bool pumpUntil(F done, int ms = 5000)
    {
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end) {
            GXOperationPool::instance()->drain();
            if (done())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }
    GXTextureCache* cache() { return GXTextureCache::sharedTextureCache(); }
};

TEST_F(GXTextureCacheTest, AddImageLoadsOnceByFullPath)
{
    GXTexture2D* t = cache()->addImage("sheet.png");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->retainCount(), 1u);
    EXPECT_EQ(cache()->addImage("sheet.png"), t);
    EXPECT_EQ(cache()->addImage((m_resources + "sheet.png").c_str()), t);
    EXPECT_EQ(cache()->textureForKey("sheet.png"), t);
    EXPECT_EQ(cache()->keyForTexture(t), m_resources + "sheet.png");
    EXPECT_EQ(t->getContentSize(), GXSize(64, 32));
    EXPECT_EQ(cache()->addImage("missing.png"), nullptr);
    // Upper-case extension: found by the lower-cased test.
    png("Sprites.PNG", 8, 8);
    EXPECT_NE(cache()->addImage("Sprites.PNG"), nullptr);
    // A PNG under an unknown extension is recognised from its bytes; other data is not.
    std::filesystem::copy_file(m_resources + "sheet.png", m_resources + "photo.bmp");
    EXPECT_NE(cache()->addImage("photo.bmp"), nullptr);
    gxtest::writeFile(m_resources + "junk.bmp", "BM not an image");
    EXPECT_EQ(cache()->addImage("junk.bmp"), nullptr);
    EXPECT_EQ(cache()->addImage("x.pkm"), nullptr);
}

TEST_F(GXTextureCacheTest, FullHDAssetsGetDensityTwo)
{
    png("ui-hd/big.png", 512, 256);
    GXTexture2D* t = cache()->addImage("ui-hd/big.png");
    ASSERT_NE(t, nullptr);
    GXDirector::sharedDirector()->setContentScaleFactor(1.5f);
    EXPECT_EQ(t->getContentSize(), GXSize(256, 128));
    EXPECT_EQ(cache()->addImage("sheet.png")->getContentSize(), GXSize(64, 32));
    GXDirector::sharedDirector()->setContentScaleFactor(1.0f);
}

TEST_F(GXTextureCacheTest, RemovalAndUnusedTextures)
{
    GXTexture2D* a = cache()->addImage("sheet.png");
    png("b.png", 4, 4);
    GXTexture2D* b = cache()->addImage("b.png");
    ASSERT_TRUE(a && b);
    b->retain(); // a sprite holds it
    cache()->removeUnusedTextures();
    EXPECT_EQ(cache()->textureForKey("sheet.png"), nullptr);
    EXPECT_EQ(cache()->textureForKey("b.png"), b);
    b->release();
    cache()->removeUnusedTextures();
    EXPECT_EQ(cache()->textureForKey("b.png"), nullptr);

    unsigned char white[16];
    std::memset(white, 255, sizeof white);
    GXImage image;
    ASSERT_TRUE(image.initWithImageData(white, 16, GXImage::kFmtRawData, 2, 2, 8));
    GXTexture2D* fake = cache()->addUIImage(&image, "gx_2x2_white_image", true);
    ASSERT_NE(fake, nullptr);
    EXPECT_EQ(cache()->textureForKey("gx_2x2_white_image"), fake);
    EXPECT_EQ(cache()->addUIImage(&image, "gx_2x2_white_image", true), fake);
    cache()->addImage("sheet.png");
    std::string info = cache()->getCachedTextureInfo();
    EXPECT_LT(info.find("sheet.png"), info.find("\"gx_2x2_white_image\" rc=1"));
    EXPECT_NE(info.find("TextureCache dumpDebugInfo: 2 textures"), std::string::npos);
    EXPECT_EQ(cache()->description(), "<GXTextureCache | Number of textures = 1> | Number of fake textures = 1");
    cache()->removeTexture(fake);
    EXPECT_EQ(cache()->textureForKey("gx_2x2_white_image"), nullptr);
    cache()->removeTextureForKey("sheet.png");
    EXPECT_EQ(cache()->textureForKey("sheet.png"), nullptr);
}

TEST_F(GXTextureCacheTest, AsyncLoadsDecodeOnceAndCompleteInOrder)
{
    std::vector<std::string> calls;
    GXTexture2D* first = nullptr;
    cache()->addImageAsync("sheet.png", [&](GXTexture2D* t) {
        calls.push_back("one");
        first = t;
    });
    cache()->addImageAsync("sheet.png",
                           [&](GXTexture2D* t) { calls.push_back(t == first ? "two-same" : "two-other"); });
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(cache()->isLoading(m_resources + "sheet.png"));
    ASSERT_TRUE(pumpUntil([&] { return calls.size() == 2; }));
    EXPECT_EQ(calls, (std::vector<std::string>{"one", "two-same"}));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(cache()->addImage("sheet.png"), first);
    EXPECT_FALSE(cache()->isLoading(m_resources + "sheet.png"));
    // Already cached: called before returning.
    bool now = false;
    cache()->addImageAsync("sheet.png", [&](GXTexture2D* t) { now = t == first; });
    EXPECT_TRUE(now);
}

TEST_F(GXTextureCacheTest, AsyncFailuresCompleteWithNoTexture)
{
    std::filesystem::copy_file(m_resources + "sheet.png", m_resources + "photo.bmp");
    png("Sprites.Png", 4, 4);
    int done = 0, nulls = 0;
    for (const char* name : {"photo.bmp", "Sprites.Png", "missing.png"})
        cache()->addImageAsync(name, [&](GXTexture2D* t) {
            ++done;
            nulls += t == nullptr;
        });
    ASSERT_TRUE(pumpUntil([&] { return done == 3; }));
    EXPECT_EQ(nulls, 3);
}

TEST_F(GXTextureCacheTest, LatencyDelaysTheBackgroundLoad)
{
    cache()->setAsyncTextureLoadingLatency(300);
    auto start = std::chrono::steady_clock::now();
    bool done = false;
    cache()->addImageAsync("sheet.png", [&](GXTexture2D* t) { done = t != nullptr; });
    ASSERT_TRUE(pumpUntil([&] { return done; }));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));
}

TEST_F(GXTextureCacheTest, FileNameIsTriedFirst)
{
    png("art/icons/star.png", 4, 4);
    png("star.png", 8, 8);
    GXTexture2D* t = loadTextureTryingFileNameFirst("art/icons/star.png", cache(), fileUtils());
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->getPixelsWide(), 8u);
    std::filesystem::remove(m_resources + "star.png");
    fileUtils()->purgeCachedEntries();
    GXTexture2D* u = loadTextureTryingFileNameFirst("art/icons/star.png", cache(), fileUtils());
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(u->getPixelsWide(), 4u);
    EXPECT_EQ(loadTextureTryingFileNameFirst("art/none.png", cache(), fileUtils()), nullptr);
}

} // namespace

// Preloaded pictures are decoded off the calling thread: addImage then finds
// them without decoding, with the same pixels as a picture it decodes itself.
TEST_F(GXTextureCacheTest, PreloadedPicturesNeedNoDecodeAndKeepTheirPixels)
{
    png("board.png", 48, 40);
    png("token.png", 16, 16);
    gxtest::writeFile(m_resources + "junk.png", "not a picture");
    cache()->preloadImages({"sheet.png", "board.png", "token.png", "missing.png", "junk.png", "board.png"});
    cache()->finishPreloads();
    EXPECT_FALSE(cache()->isPreloading());
    const unsigned long before = cache()->mainThreadDecodeCount();
    GXTexture2D* sheet = cache()->addImage("sheet.png");
    GXTexture2D* board = cache()->addImage("board.png");
    ASSERT_NE(sheet, nullptr);
    ASSERT_NE(board, nullptr);
    EXPECT_NE(cache()->addImage("token.png"), nullptr);
    EXPECT_EQ(cache()->mainThreadDecodeCount(), before);
    EXPECT_EQ(board->getContentSize(), GXSize(48, 40));
    // What could not be read is asked for again, and fails as before.
    EXPECT_EQ(cache()->addImage("junk.png"), nullptr);
    EXPECT_EQ(cache()->mainThreadDecodeCount(), before + 1);

    const std::string preloaded = texturePixels(board->getName(), 48, 40);
    cache()->removeAllTextures();
    GXTexture2D* decoded = cache()->addImage("board.png");
    ASSERT_NE(decoded, nullptr);
    EXPECT_EQ(cache()->mainThreadDecodeCount(), before + 2);
    EXPECT_EQ(texturePixels(decoded->getName(), 48, 40), preloaded);
}

// The thread decoding ahead gives way to the threads drawing the frame: it
// runs at a lower priority (a higher nice value) than the thread that drew.
TEST_F(GXTextureCacheTest, PicturesAreDecodedAheadAtALowerPriorityThanTheDrawing)
{
    png("board.png", 24, 24);
    cache()->preloadImages({"board.png"});
    cache()->finishPreloads();
    // Field 19 of a thread's stat, counted after the name's closing bracket.
    const auto niceOf = [](const std::string& task) {
        std::ifstream in(task + "/stat");
        std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::istringstream fields(stat.substr(stat.rfind(')') + 2));
        std::string field;
        for (int i = 3; i <= 19 && fields >> field; ++i) {}
        return std::stoi(field);
    };
    int decoder = 100;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        std::getline(comm, name);
        if (name == "TextureDecoder")
            decoder = niceOf(task.path());
    }
    ASSERT_NE(decoder, 100) << "no thread decoded ahead";
    const int drawing = niceOf("/proc/self/task/" + std::to_string(::getpid()));
    EXPECT_GT(decoder, std::min(18, drawing)) << "the decoder runs as the drawing does";
}

// Without a wait, the textures are made on the main thread's next turns.
TEST_F(GXTextureCacheTest, PreloadsArriveThroughTheMainThreadQueue)
{
    png("board.png", 24, 24);
    cache()->preloadImages({"board.png", "sheet.png"});
    EXPECT_TRUE(cache()->isPreloading());
    ASSERT_TRUE(pumpUntil([&] { return !cache()->isPreloading(); }));
    const unsigned long before = cache()->mainThreadDecodeCount();
    EXPECT_NE(cache()->addImage("board.png"), nullptr);
    EXPECT_NE(cache()->addImage("sheet.png"), nullptr);
    EXPECT_EQ(cache()->mainThreadDecodeCount(), before);
    // Already cached: nothing more is queued.
    cache()->preloadImages({"board.png"});
    EXPECT_FALSE(cache()->isPreloading());
}

// Decoding ahead stops at the budget, nearest first: a picture becomes a
// texture only when asked for, which lets the next one be decoded; a picture
// named earlier that comes back takes the place of one named later; what the
// screen no longer names goes.
TEST_F(GXTextureCacheTest, PicturesDecodedAheadStayWithinTheBudgetNearestFirst)
{
    const std::vector<std::string> names = {"a.png", "b.png", "c.png"};
    for (const std::string& name : names)
        png(name, 32, 32);
    constexpr std::size_t picture = 32 * 32 * 4;
    cache()->setPreloadBudget(picture);
    const unsigned int set = cache()->preloadImages(names);
    cache()->finishPreloads();
    EXPECT_EQ(cache()->decodedAheadBytes(), picture) << "one picture fits the budget";
    EXPECT_EQ(cache()->textureForKey("a.png"), nullptr) << "a picture decoded ahead is no texture yet";
    const unsigned long before = cache()->mainThreadDecodeCount();
    GXTexture2D* a = cache()->addImage("a.png");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(cache()->textureForKey("a.png"), a);
    cache()->finishPreloads();
    GXTexture2D* b = cache()->addImage("b.png");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(cache()->mainThreadDecodeCount(), before) << "the first two were decoded ahead, in order";
    cache()->finishPreloads();
    EXPECT_EQ(cache()->decodedAheadBytes(), picture) << "the third waits";
    // The first, unused, is dropped and comes back ahead of the third.
    b->retain();
    cache()->removeUnusedTextures();
    EXPECT_EQ(cache()->textureForKey("a.png"), nullptr);
    cache()->finishPreloads();
    EXPECT_NE(cache()->addImage("a.png"), nullptr);
    EXPECT_EQ(cache()->mainThreadDecodeCount(), before);
    b->release();
    // Named by nobody any more: nothing waits.
    cache()->forgetPreloads(set + 1);
    cache()->finishPreloads();
    EXPECT_GT(cache()->decodedAheadBytes(), 0u) << "forgotten by a caller whose pictures were replaced";
    cache()->forgetPreloads(set);
    EXPECT_EQ(cache()->decodedAheadBytes(), 0u);
    EXPECT_NE(cache()->addImage("c.png"), nullptr);
    EXPECT_EQ(cache()->mainThreadDecodeCount(), before + 1);
}

// A picture let go to make room for a nearer one is not decoded again while
// it would not fit beside what waits (it would only be let go once more),
// and is once the room is there.
TEST_F(GXTextureCacheTest, APictureLetGoForANearerOneWaitsUntilItFits)
{
    png("near.png", 16, 16);
    png("far.png", 64, 64);
    constexpr std::size_t nearBytes = 16 * 16 * 4, farBytes = 64 * 64 * 4;
    cache()->setPreloadBudget(farBytes / 2);
    cache()->preloadImages({"near.png", "far.png"});
    cache()->finishPreloads();
    // Its size unknown, the far one was decoded while there was room left.
    EXPECT_EQ(cache()->decodedAheadBytes(), nearBytes + farBytes);
    const unsigned long before = cache()->mainThreadDecodeCount();
    ASSERT_NE(cache()->addImage("near.png"), nullptr);
    // Unused, the near one goes and is named again: the far one makes room for it.
    cache()->removeUnusedTextures();
    cache()->finishPreloads();
    EXPECT_EQ(cache()->decodedAheadBytes(), nearBytes) << "the far one decoded again beside the near one";
    EXPECT_TRUE(cache()->isAtHand("near.png"));
    EXPECT_FALSE(cache()->isAtHand("far.png"));
    // Nothing else waiting: it is decoded, however large.
    ASSERT_NE(cache()->addImage("near.png"), nullptr);
    cache()->finishPreloads();
    EXPECT_TRUE(cache()->isAtHand("far.png"));
    EXPECT_NE(cache()->addImage("far.png"), nullptr);
    EXPECT_EQ(cache()->mainThreadDecodeCount(), before);
}

// A cache that goes away with preloads under way neither crashes nor leaks
// into the next one.
TEST_F(GXTextureCacheTest, PurgingTheCacheDropsPreloadsUnderWay)
{
    for (int i = 0; i < 8; ++i)
        png("p" + std::to_string(i) + ".png", 64, 64);
    std::vector<std::string> names;
    for (int i = 0; i < 8; ++i)
        names.push_back("p" + std::to_string(i) + ".png");
    cache()->preloadImages(names);
    GXTextureCache::purgeSharedTextureCache();
    GXOperationPool::instance()->drain();
    EXPECT_FALSE(cache()->isPreloading());
    EXPECT_EQ(cache()->textureForKey("p0.png"), nullptr);
}

#ifdef __GLIBC__
// A decoded picture let go gives its memory back to the system, also after
// a larger one was let go before it (which would otherwise keep the later,
// smaller ones in the heap, resident once freed). The heap's thresholds belong
// to the process, set by its first cache and by every window opened since:
// the pictures are weighed in a test program of their own, this test its
// first, with its window opened and then its cache made.
TEST_F(GXTextureCacheTest, APictureLetGoLeavesNoFreeHeapBehind)
{
    png("large.png", 1024, 1024);
    png("small.png", 512, 512);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            cache();
            std::string kept;
            for (const char* name : {"large.png", "small.png"}) {
                const std::size_t heldBefore = mallinfo2().fordblks;
                auto* image = new GXImage();
                if (!image->initWithImageFile((m_resources + name).c_str(), GXImage::kFmtPng))
                    kept += std::string(name) + " not decoded; ";
                image->release();
                const std::size_t heldAfter = mallinfo2().fordblks;
                if (heldAfter >= heldBefore + (256u << 10))
                    kept += std::string(name) + ": " + std::to_string(heldAfter - heldBefore) + " freed bytes kept; ";
            }
            std::fprintf(stderr, "heap: %s\n", kept.empty() ? "given back" : kept.c_str());
            // The child made a folder of its own in SetUp, and exit() skips TearDown.
            std::error_code ec;
            std::filesystem::remove_all(m_root, ec);
            std::exit(kept.empty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "heap: given back");
}
#endif
