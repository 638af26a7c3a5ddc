/*
 * Checks small engine helpers: text conversion, point maths, base64, MD5, main-thread dispatch,
 * notifications, profiling timers and configuration. Base64 and MD5 results are compared with the
 * base64 and md5sum command-line tools as well as with fixed values. Dispatcher, notification
 * centre, profiler and configuration are shared across the process, so the tests that use them
 * reset them at the end or in TearDown. Hooks that capture a test's locals must be cleared before
 * that test returns.
 */
#include "TestSupport.h"

#include "gx/GXConfiguration.h"
#include "gx/GXDictionary.h"
#include "gx/GXNotificationCenter.h"
#include "gx/GXPointMath.h"
#include "gx/GXProfiling.h"
#include "gx/GXString.h"
#include "gx/GXTextUtils.h"
#include "gx/GXThread.h"
#include "gx/MD5.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <random>
#include <thread>

using namespace gx;

namespace {
std::string bytesOf(unsigned char* p, unsigned int n) { return std::string(reinterpret_cast<char*>(p), n); }

// Folds the decoder's results into one string so that tests can compare directly: a null buffer
// reads "<null>", which differs from an empty but successful result. The bytes are copied before
// the buffer is freed.
std::string decode(const std::string& text) {
    unsigned char* out = nullptr;
    unsigned int n = base64Decode(reinterpret_cast<const unsigned char*>(text.data()),
                                  static_cast<unsigned int>(text.size()), &out);
    std::string r = out ? bytesOf(out, n) : std::string("<null>");
    delete[] out;
    return r;
}
} // namespace

TEST(TextUtils, Utf8Helpers) {
    // The result counts characters, not bytes: C3 A9 is one. A limit of -1 means up to the
    // terminator.
    EXPECT_EQ(gx_utf8_strlen("\xC3\xA9", -1), 1);
    EXPECT_EQ(gx_utf8_strlen("\xC3\xA9", 2), 1);
    EXPECT_EQ(gx_utf8_strlen("abc", 2), 2);
    // The two-byte limit cuts the second character in half, and the incomplete one is not counted.
    EXPECT_EQ(gx_utf8_strlen("a\xC3\xA9", 2), 1);
    EXPECT_EQ(gx_utf8_strlen(nullptr, -1), 0);

    int count = 0;
    // The literal is split because "b" is a hex digit and would otherwise extend the \x80 escape.
    // The lone 0x80 cannot start a character and becomes 0xFFFF, while E2 82 AC gives 0x2000 +
    // 0x80 + 0x2C = 0x20AC.
    unsigned short* u = gx_utf8_to_utf16("a\x80" "b\xE2\x82\xAC", -1, &count);
    // The count leaves out the terminator at u[4]. This must be an ASSERT, since a shorter result
    // would make the indexing below run past the array.
    ASSERT_EQ(count, 4);
    EXPECT_EQ(u[0], 'a');
    EXPECT_EQ(u[1], 0xFFFF);
    EXPECT_EQ(u[2], 'b');
    EXPECT_EQ(u[3], 0x20AC);
    EXPECT_EQ(u[4], 0);
    EXPECT_EQ(gx_wcslen(u), 4);
    delete[] u;

    std::vector<unsigned short> v{'a', ' ', '\n'};
    gx_utf8_trim_ws(&v);
    EXPECT_EQ(v, std::vector<unsigned short>({'a'}));
    // Trimming works from the end, so a space between letters stays.
    std::vector<unsigned short> w{'a', ' ', 'b'};
    gx_utf8_trim_ws(&w);
    EXPECT_EQ(w.size(), 3u);
    EXPECT_TRUE(isspace_unicode(0xA0));
    EXPECT_TRUE(isspace_unicode(0x3000));
    // Despite its name, the zero width space U+200B does not have the Unicode white space
    // property.
    EXPECT_FALSE(isspace_unicode(0x200B));
    EXPECT_EQ(gx_utf8_find_last_not_char({'x', 'y', 'y'}, 'y'), 0u);
    // With nothing to search, the result is -1 converted to unsigned, so callers must compare with
    // that value and not test for less than zero.
    EXPECT_EQ(gx_utf8_find_last_not_char({}, 'y'), static_cast<unsigned int>(-1));
    // A null source still yields an allocated, terminated string that the caller has to free.
    unsigned short* copy = copyUTF16StringN(nullptr);
    EXPECT_EQ(copy[0], 0);
    delete[] copy;
}

TEST(PointMath, Helpers) {
    // The bounds may come in either order: 10 and 0 are treated as 0 to 10.
    EXPECT_EQ(clampf(5, 10, 0), 5);
    EXPECT_EQ(clampf(-1, 10, 0), 0);
    EXPECT_EQ(clampf(11, 0, 10), 10);
    // A zero vector has no direction and would mean dividing by zero, so a fixed unit vector comes
    // back.
    EXPECT_EQ(gxpNormalize(GXPoint(0, 0)), GXPoint(1, 0));
    GXPoint n = gxpNormalize(GXPoint(3, 4));
    EXPECT_FLOAT_EQ(n.x, 0.6f);
    EXPECT_FLOAT_EQ(n.y, 0.8f);
    EXPECT_FLOAT_EQ(gxpToAngle(GXPoint(0, 1)), static_cast<float>(M_PI / 2));
    // The offset from the pivot (1, 1) is (1, 0); a quarter turn makes it (0, 1), which lands on
    // (1, 2). The checks allow a tolerance because the float cosine of this angle is not exactly
    // zero.
    GXPoint r = gxpRotateByAngle(GXPoint(2, 1), GXPoint(1, 1), static_cast<float>(M_PI / 2));
    EXPECT_NEAR(r.x, 1, 1e-6);
    EXPECT_NEAR(r.y, 2, 1e-6);

    // The value -7 cannot be mistaken for a computed result, so a later check can tell whether the
    // outputs were written.
    float s = -7, t = -7;
    // The diagonals meet at (1, 1), halfway along both, hence 0.5 twice.
    EXPECT_TRUE(gxpLineIntersect(GXPoint(0, 0), GXPoint(2, 2), GXPoint(0, 2), GXPoint(2, 0), &s, &t));
    EXPECT_FLOAT_EQ(s, 0.5f);
    EXPECT_FLOAT_EQ(t, 0.5f);
    EXPECT_FALSE(gxpLineIntersect(GXPoint(0, 0), GXPoint(1, 0), GXPoint(0, 1), GXPoint(1, 1), &s, &t));
    // Points on one line count as intersecting although the stretches 0 to 1 and 2 to 3 do not
    // touch: the lines are tested, not the segments.
    EXPECT_TRUE(gxpLineIntersect(GXPoint(0, 0), GXPoint(1, 0), GXPoint(2, 0), GXPoint(3, 0), &s, &t));
    s = t = -7;
    // A line whose two ends coincide is rejected before s and t are written.
    EXPECT_FALSE(gxpLineIntersect(GXPoint(1, 1), GXPoint(1, 1), GXPoint(0, 2), GXPoint(2, 0), &s, &t));
    EXPECT_EQ(s, -7);
    EXPECT_EQ(t, -7);
}

TEST(Base64, DecoderRules) {
    EXPECT_EQ(decode("TWFu"), "Man");
    EXPECT_EQ(decode("TWE="), "Ma");
    EXPECT_EQ(decode("TQ=="), "M");
    EXPECT_EQ(decode("TW\nFu"), "Man");
    EXPECT_EQ(decode("TWFuTWE"), "Man");  // an unfinished last group without "=" is dropped
    // Both captures must start before the call, because the error is reported in two parts, one on
    // each stream.
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    // A single character carries 6 bits, 2 short of a byte, so this is an error and not an
    // unfinished group to drop.
    EXPECT_EQ(decode("T="), "<null>");
    EXPECT_NE(testing::internal::GetCapturedStdout().find("Base64Utils: error decoding"), std::string::npos);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("at least 2 bits missing"), std::string::npos);
    unsigned char* out = nullptr;
    // Empty input also returns a count of 0 but with a buffer, so the pointer, not the count,
    // tells success from failure.
    EXPECT_EQ(base64Decode(reinterpret_cast<const unsigned char*>(""), 0, &out), 0u);
    EXPECT_NE(out, nullptr);
    delete[] out;
}

TEST(Base64, MatchesTheBase64ToolBothWays) {
    // mkdtemp replaces the X characters in place, so this has to be a writable array.
    char dir[] = "/tmp/gxb64.XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    // A fixed seed gives the same bytes on each run, so a failing length can be reproduced.
    std::mt19937 gen(7);
    // The lengths cover all remainders modulo 3, and 57 bytes encode to exactly one 76-character
    // line (57 / 3 * 4).
    for (std::size_t len : {0u, 1u, 2u, 3u, 4u, 5u, 57u, 100u, 1001u, 4096u}) {
        std::string data(len, '\0');
        for (char& c : data) c = static_cast<char>(gen());
        std::string file = std::string(dir) + "/d" + std::to_string(len);
        gxtest::writeFile(file, data);
        std::string tool;
        // With -w0 the tool adds no line breaks, not even a final one, so the strings can be
        // compared whole.
        ASSERT_EQ(gxtest::run("base64 -w0 " + file, &tool), 0);
        std::string ours = base64Encode(reinterpret_cast<const unsigned char*>(data.data()),
                                        static_cast<unsigned int>(data.size()));
        EXPECT_EQ(ours, tool) << len;
        if (len % 3 == 1) {
            EXPECT_EQ(ours.substr(ours.size() - 2), "==");
        } else if (len % 3 == 2) {
            EXPECT_EQ(ours.substr(ours.size() - 1), "=");
        }
        // The tool's wrapped output (line breaks every 76) decodes to the same bytes.
        std::string wrapped;
        ASSERT_EQ(gxtest::run("base64 " + file, &wrapped), 0);
        EXPECT_EQ(decode(wrapped), data) << len;
        gxtest::writeFile(file + ".b64", ours);
        std::string back;
        // Both md5sum calls read standard input and print the same "-" as file name, so their
        // complete output lines are comparable.
        ASSERT_EQ(gxtest::run("base64 -d " + file + ".b64 | md5sum", &back), 0);
        std::string md5sum;
        gxtest::run("md5sum < " + file, &md5sum);
        EXPECT_EQ(back, md5sum) << len;
    }
    std::filesystem::remove_all(dir);
}

// Two threads decode the same text at once, 40 times each; working state shared between calls
// could corrupt a result and raise the failure count.
TEST(Base64, DecoderIsSafeFromTwoThreads) {
    std::string data(30000, '\0');
    std::mt19937 gen(3);
    for (char& c : data) c = static_cast<char>(gen());
    std::string text = base64Encode(reinterpret_cast<const unsigned char*>(data.data()),
                                    static_cast<unsigned int>(data.size()));
    // Atomic because both threads may increment it.
    std::atomic<int> failures{0};
    auto work = [&] {
        for (int i = 0; i < 40; ++i)
            if (decode(text) != data) ++failures;
    };
    std::thread a(work), b(work);
    a.join();
    b.join();
    EXPECT_EQ(failures.load(), 0);
}

TEST(MD5, MatchesRfcSuiteAndMd5sum) {
    struct Case {
        const char* in;
        const char* digest;
    } cases[] = {{"", "d41d8cd98f00b204e9800998ecf8427e"},
                 {"a", "0cc175b9c0f1b6a831c399e269772661"},
                 {"abc", "900150983cd24fb0d6963f7d28e17f72"},
                 {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
                 {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
                 {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
                  "d174ab98d277d9f5a5611c2c9f419d9f"},
                 {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
                  "57edf4a22be3c955ac49da2e2107b67a"}};
    for (const Case& c : cases) EXPECT_EQ(md5Hex(c.in), c.digest) << c.in;

    // At 56 bytes the padding no longer fits: the marker byte and 8 length bytes bring it to 65,
    // over the 64-byte block, so a second block is needed. A length of 64 ends exactly on a block
    // boundary.
    std::string data(56, 'q');
    data += std::string(100000, 'z');
    char path[] = "/tmp/gxmd5.XXXXXX";
    // mkstemp creates the file and opens it; just the name is needed here, so the descriptor is
    // closed at once.
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    for (std::size_t len : {std::size_t(56), std::size_t(64), data.size()}) {
        gxtest::writeFile(path, data.substr(0, len));
        std::string tool;
        ASSERT_EQ(gxtest::run(std::string("md5sum ") + path, &tool), 0);
        // The tool prints the 32 hex digits first and the file name after them.
        EXPECT_EQ(md5Hex(data.substr(0, len)), tool.substr(0, 32)) << len;

        MD5Context ctx;
        MD5Init(&ctx);
        // Feeding 13 bytes first makes the second update start in a partly filled block; for
        // length 56 the split is 13 + 43.
        MD5Update(&ctx, data.data(), 13);
        MD5Update(&ctx, data.data() + 13, len - 13);
        unsigned char digest[16];
        MD5Final(digest, &ctx);
        char hex[33];
        // Each call writes two digits and a terminator that the next call overwrites; the last one
        // lands in hex[32].
        for (int i = 0; i < 16; ++i) std::snprintf(hex + 2 * i, 3, "%02x", digest[i]);
        EXPECT_EQ(std::string(hex), tool.substr(0, 32)) << len;
    }
    std::remove(path);
}

TEST(MainThread, DispatchRules) {
    setMainThreadDispatcher(nullptr);
    runInMainThread(nullptr);  // nothing to run
    if (!isMainThreadKnown()) {  // another test of this process may have set it
        EXPECT_FALSE(isMainThread());
    }
    // From here on this thread counts as the main one, and the test does not undo that for later
    // tests.
    setMainThreadId();
    EXPECT_TRUE(isMainThread());
    bool ranOnWorker = false;
    std::thread([&] {
        EXPECT_FALSE(isMainThread());
        // With no dispatcher set, the work runs directly on the calling thread, even if that is a
        // worker.
        runInMainThread([&] { ranOnWorker = !isMainThread(); });
    }).join();
    EXPECT_TRUE(ranOnWorker);

    std::vector<std::function<void()>> queued;
    // Runs work at once on the main thread and parks it otherwise. The queue has no lock: the
    // worker is joined before the test reads it.
    setMainThreadDispatcher([&](std::function<void()> work) {
        if (isMainThread()) work();
        else queued.push_back(std::move(work));
    });
    int count = 0;
    runInMainThread([&] { ++count; });
    EXPECT_EQ(count, 1);
    std::thread([&] { runInMainThread([&] { ++count; }); }).join();
    EXPECT_EQ(count, 1);
    ASSERT_EQ(queued.size(), 1u);
    // Running the parked work by hand plays the part of the main loop, and the count moves only
    // now.
    queued[0]();
    EXPECT_EQ(count, 2);
    runInMainThread(nullptr);
    // The dispatcher refers to the local queue, so it must not stay installed after the test.
    setMainThreadDispatcher(nullptr);
}

namespace {
// Records the objects it is called with, in order. The empty second handler would show up as
// missing entries if a duplicate registration replaced the first one.
struct Listener : GXObject {
    std::vector<GXObject*> got;
    void onEvent(GXObject* o) { got.push_back(o); }
    void other(GXObject*) {}
};
// Unregisters another listener from inside its own callback, that is, while the post is still
// being delivered.
struct Remover : GXObject {
    Listener* victim = nullptr;
    void onEvent(GXObject*) { GXNotificationCenter::sharedNotificationCenter()->removeObserver(victim, "n"); }
};
class NotificationTest : public ::testing::Test {
protected:
    // Purging the shared centre keeps registrations from carrying over into the next test.
    void TearDown() override {
        GXNotificationCenter::purgeNotificationCenter();
        GXPoolManager::purgePoolManager();
    }
};
} // namespace

TEST_F(NotificationTest, MatchingAndDuplicates) {
    GXNotificationCenter* nc = GXNotificationCenter::sharedNotificationCenter();
    Listener forX, any;
    GXString X("x"), Y("y");
    nc->addObserver(&forX, gxcallfuncO_selector(Listener::onEvent), "n", &X);
    // Observer and name alone decide what is a duplicate; the different selector and object do not
    // make this a new registration.
    nc->addObserver(&forX, gxcallfuncO_selector(Listener::other), "n", nullptr);  // duplicate: ignored
    // Registered without an object, this listener receives posts with whatever object they carry,
    // null included.
    nc->addObserver(&any, gxcallfuncO_selector(Listener::onEvent), "n", nullptr);
    nc->postNotification("n", &X);
    nc->postNotification("n", &Y);
    nc->postNotification("n");
    EXPECT_EQ(forX.got, std::vector<GXObject*>({&X, &X}));  // the post without object passes its own
    EXPECT_EQ(any.got, std::vector<GXObject*>({&X, &Y, nullptr}));
    EXPECT_EQ(nc->getObserverHandlerByName(""), -1);
    // A name that has observers but no handler gives 0, while empty and unknown names give -1.
    EXPECT_EQ(nc->getObserverHandlerByName("n"), 0);
    EXPECT_EQ(nc->getObserverHandlerByName("none"), -1);
}

TEST_F(NotificationTest, RemovalDuringPostTakesEffectNextTime) {
    GXNotificationCenter* nc = GXNotificationCenter::sharedNotificationCenter();
    Remover remover;
    Listener later;
    remover.victim = &later;
    // The remover is registered first so that it runs before its victim within the same post.
    nc->addObserver(&remover, gxcallfuncO_selector(Remover::onEvent), "n", nullptr);
    nc->addObserver(&later, gxcallfuncO_selector(Listener::onEvent), "n", nullptr);
    nc->postNotification("n");
    // The victim is still called once in the post that removed it; the second post leaves the
    // count at 1.
    EXPECT_EQ(later.got.size(), 1u);
    nc->postNotification("n");
    EXPECT_EQ(later.got.size(), 1u);

    Listener multi;
    nc->addObserver(&multi, gxcallfuncO_selector(Listener::onEvent), "a", nullptr);
    nc->addObserver(&multi, gxcallfuncO_selector(Listener::onEvent), "b", nullptr);
    nc->addObserver(&multi, gxcallfuncO_selector(Listener::onEvent), "c", nullptr);
    // The return value counts registrations removed across all names, not distinct observers.
    EXPECT_EQ(nc->removeAllObservers(&multi), 3);
}

TEST(Profiling, TimeValuesAndTimers) {
    gx_timeval start{}, end{};
    start.tv_sec = 1;
    start.tv_usec = 500000;
    end.tv_sec = 2;
    // The first argument is the start: 2.0 s - 1.5 s gives 500, so the result is in milliseconds.
    EXPECT_DOUBLE_EQ(GXTime::timersubGX(&start, &end), 500.0);
    EXPECT_EQ(GXTime::timersubGX(nullptr, &end), 0.0);
    start.invalidate();
    EXPECT_FALSE(start.isValid());
    // Validity follows from the stored time, so a single microsecond makes the value valid again.
    start.tv_usec = 1;
    EXPECT_TRUE(start.isValid());

    gxtest::LogCapture logs;
    GXProfiler* profiler = GXProfiler::sharedProfiler();
    profiler->displayTimers();
    EXPECT_TRUE(logs.entries.empty());
    profiler->createAndAddTimerWithName("draw");
    // The same name replaces the earlier timer instead of adding one, so the pointer from the
    // first call is not kept.
    GXProfilingTimer* second = profiler->createAndAddTimerWithName("draw");
    EXPECT_EQ(profiler->getActiveTimers()->count(), 1u);
    EXPECT_EQ(profiler->getActiveTimers()->objectForKey("draw"), second);
    // Setting the average directly makes the logged text independent of real timing.
    second->m_dAverageTime = 2.5;
    profiler->displayTimers();
    EXPECT_EQ(logs.count("draw: avg time, 2.5ms"), 1);
    GXProfiler::purgeSharedProfiler();
    GXPoolManager::purgePoolManager();
}

namespace {
// Drops the shared configuration before the base clean-up, so values loaded in one test do not
// reach the next.
class ConfigurationTest : public gxtest::EngineTest {
protected:
    void TearDown() override {
        GXConfiguration::purgeConfiguration();
        EngineTest::TearDown();
    }
};
} // namespace

TEST_F(ConfigurationTest, DefaultsFileValuesAndGpuFacts) {
    GXConfiguration* c = GXConfiguration::sharedConfiguration();
    // The key is absent so far, so the caller's fallback of 60 is returned.
    EXPECT_DOUBLE_EQ(c->getNumber("gx.fps", 60), 60);
    EXPECT_STREQ(c->getCString("gx.version"), "2.1.5");
    EXPECT_FALSE(c->checkForGLExtension("GL_EXT_discard_framebuffer"));
    // The file supplies two new keys and one, gx.version, that already has a value, to show which
    // side wins.
    gxtest::writeFile(m_root + "/config.plist",
                      "<plist><dict><key>metadata</key><dict><key>format</key><integer>1</integer></dict>"
                      "<key>data</key><dict><key>gx.fps</key><integer>30</integer>"
                      "<key>gx.version</key><string>9.9</string>"
                      "<key>gx.display_fps</key><true/></dict></dict></plist>");
    int hooked = 0;
    GXConfiguration::setConfigLoadedHook([&] { ++hooked; });
    c->loadConfigFile((m_root + "/config.plist").c_str());
    // The hook refers to the local counter, so it is removed as soon as the load is over.
    GXConfiguration::setConfigLoadedHook(nullptr);
    EXPECT_EQ(hooked, 1);
    EXPECT_DOUBLE_EQ(c->getNumber("gx.fps", 60), 30);
    // A value that was already present is not replaced by the file, so 9.9 is ignored.
    EXPECT_STREQ(c->getCString("gx.version"), "2.1.5");
    EXPECT_TRUE(c->getBool("gx.display_fps", false));

    int stringQueries = 0;
    // Stands in for OpenGL: the first function answers string queries, with the extension list for
    // 0x1F03 and "mesa" otherwise, and the second answers integer queries with 4096.
    GXConfiguration::setGLQueries({[&](unsigned int name) -> const char* {
                                       ++stringQueries;
                                       return name == 0x1F03 ? "GL_EXT_discard_framebuffer GL_OES_vertex_array_object"
                                                             : "mesa";
                                   },
                                   [](unsigned int) { return 4096; }});
    c->gatherGPUInfo();
    c->gatherGPUInfo();
    // The total spans both calls above.
    EXPECT_EQ(stringQueries, 4);
    EXPECT_EQ(c->getMaxTextureSize(), 4096);
    EXPECT_TRUE(c->supportsDiscardFramebuffer());
    EXPECT_TRUE(c->supportsShareableVAO());
    // The fake extension list names nothing for this format, so support is reported as absent.
    EXPECT_FALSE(c->supportsPVRTC());
    EXPECT_NE(c->getInfo().find("gl.vendor: mesa"), std::string::npos);
    // The queries above hold this test's locals: later tests ask OpenGL again.
    GXConfiguration::setGLQueries({});
}
