// The avatar manager's bookkeeping against hand-answered services: one
// look-up and one download per user, answers in order, cancellation, the
// fallbacks, the memory warning, and inline pictures that do not add up.
#include "gxmanagers/AvatarManager.h"

#include "ManagerTestSupport.h"
#include "VRN/NotificationCenter.h"
#include "VRN/PlayerColorRGB.h"
#include "VRN/StringUtils.h"
#include "gx/GXImage.h"
#include "gx/GXSpriteFrame.h"

#include <zlib.h>

namespace {

using gx::extension::AvatarManager;
using gx::extension::AvatarProfile;
using gx::extension::AvatarRequestHandle;
using managertest::FakeFetcher;
using managertest::FakeUserService;

// Hands out one known frame, so that a callback's frame can be recognised by its address, and
// notes the profile name it was asked for, or an empty one for a null profile.
class TestAvatars : public AvatarManager {
public:
    gx::GXSpriteFrame* getDefaultAvatarFrame(const std::shared_ptr<const AvatarProfile>& profile) override
    {
        defaults.push_back(profile ? profile->name : "");
        return defaultFrame;
    }
    gx::GXSpriteFrame* defaultFrame = nullptr;
    std::vector<std::string> defaults;
};

// Puts a manager between two fake services whose answers the test gives by hand. The services are
// registered before the manager is created, and calls collects the callbacks in the order they
// come, which is what most tests compare.
class AvatarTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        gx::GXPoolManager::sharedPoolManager()->push();
        colors = VRN::createUSPlayerColors();
        gx::extension::UserDetailsService::registerService(users);
        gx::extension::RemoteFetcher::registerFetcher(fetcher);
        manager = new TestAvatars();
        // No texture is needed, because the tests look only at the frame's address. The retain
        // keeps it alive until TearDown.
        manager->defaultFrame = gx::GXSpriteFrame::createWithTexture(nullptr, gx::GXRect(0, 0, 4, 4));
        manager->defaultFrame->retain();
        AvatarManager::setInstance(manager);
    }
    void TearDown() override
    {
        // Reached through manager, so it comes before setInstance(nullptr), after which the
        // pointer is no longer used.
        manager->defaultFrame->release();
        AvatarManager::setInstance(nullptr);
        gx::extension::UserDetailsService::registerService(nullptr);
        gx::extension::RemoteFetcher::registerFetcher(nullptr);
        gx::GXPoolManager::purgePoolManager();
    }
    // Logs one callback as tag, kind of frame and name, such as "a:default:ann". "none" stands for
    // a null frame and "picture" for any frame other than the default one. The callback keeps a
    // pointer to the fixture and must not run after it.
    AvatarProfile::Callback record(const std::string& tag)
    {
        return [this, tag](std::shared_ptr<const AvatarProfile>, gx::GXSpriteFrame* frame, const std::string& name) {
            calls.push_back(tag + ":" + (frame == manager->defaultFrame ? "default" : (frame ? "picture" : "none")) +
                            ":" + name);
        };
    }
    // The login name is "ann" while the tests create profiles as "Ann", so the logged name shows
    // whether it came from the look-up or from the profile.
    gx::extension::UserDetailsResult found(const std::string& picture)
    {
        gx::extension::UserDetailsResult r;
        r.ok = true;
        r.user.loginName = "ann";
        r.user.picture.parse(picture);
        return r;
    }
    std::unique_ptr<VRN::PlayerColors> colors;
    std::shared_ptr<FakeUserService> users = std::make_shared<FakeUserService>();
    std::shared_ptr<FakeFetcher> fetcher = std::make_shared<FakeFetcher>();
    TestAvatars* manager = nullptr;
    std::vector<std::string> calls;
};

TEST_F(AvatarTest, BotsAndLocalPlayersGetTheirDefaultAtOnceWithoutAnyRequest)
{
    auto bot = AvatarProfile::create(0, colors->getColorAt(3), false, "Bot");
    AvatarRequestHandle h = bot->requestAvatar(record("bot"), nullptr, true);
    // The callback has already run when requestAvatar returns, so there is nothing left to cancel
    // and the handle is invalid.
    EXPECT_FALSE(h.isValid());
    auto online = AvatarProfile::create(std::make_shared<int>(1), 12, colors->getColorAt(1), true, "Linked");
    // The last argument is false here and the expected frame is none; the bot passed true and got
    // the default.
    online->requestAvatar(record("linked"), nullptr, false);
    EXPECT_EQ(calls, (std::vector<std::string>{"bot:default:Bot", "linked:none:Linked"}));
    EXPECT_TRUE(users->pending.empty());
    EXPECT_TRUE(fetcher->pending.empty());
}

TEST_F(AvatarTest, TwoRequestsMakeOneLookupAndOneDownloadAndAreAnsweredInOrder)
{
    auto p = AvatarProfile::create(42, colors->getColorAt(0), true, "Ann");
    AvatarRequestHandle h1 = p->requestAvatar(record("a"), nullptr, true);
    AvatarRequestHandle h2 = p->requestAvatar(record("b"), nullptr, true);
    EXPECT_TRUE(h1.isValid());
    EXPECT_EQ(h2.listenerId, 2);
    // The second request joined the look-up of the first instead of starting its own.
    ASSERT_EQ(users->pending.size(), 1u);
    users->answer(found("http://127.0.0.1/pic.png"));
    ASSERT_EQ(fetcher->pending.size(), 1u);
    EXPECT_EQ(fetcher->pending.front().maxBytes, AvatarManager::kMaxPictureBytes); // a picture's bound
    EXPECT_EQ(manager->getEntry(42)->userName, "ann");
    // The download succeeds but its body cannot be decoded, so both listeners get the default
    // frame, with the name the look-up found.
    fetcher->answer(managertest::bodyResponse("not a picture"));
    EXPECT_EQ(calls, (std::vector<std::string>{"a:default:ann", "b:default:ann"}));
    // The failed entry is kept, and it is what answers the third request below without asking the
    // services again.
    EXPECT_EQ(manager->getEntry(42)->available, 0);
    p->requestAvatar(record("c"), nullptr, true); // answered at once, no new request
    EXPECT_EQ(calls.back(), "c:default:ann");
    EXPECT_TRUE(users->pending.empty());
    EXPECT_TRUE(fetcher->pending.empty());
}

TEST_F(AvatarTest, ACancelledRequestIsNotCalledBackAndTheOthersStillAre)
{
    auto p = AvatarProfile::create(5, colors->getColorAt(0), true, "Ann");
    AvatarRequestHandle h1 = p->requestAvatar(record("a"), nullptr, true);
    p->requestAvatar(record("b"), nullptr, true);
    AvatarManager::cancelSharedRequest(h1);
    EXPECT_FALSE(h1.isValid());
    gx::extension::UserDetailsResult failed;
    failed.errorMessage = "gone";
    users->answer(failed);
    // The failed look-up brought no login name, so the last part is empty. The default frame is
    // given all the same.
    EXPECT_EQ(calls, (std::vector<std::string>{"b:default:"}));
}

TEST_F(AvatarTest, SecureSchemeIsForcedOnAskedAddresses)
{
    manager->setForceSecureScheme(true);
    auto p = AvatarProfile::create(6, colors->getColorAt(0), true, "Ann");
    p->requestAvatar(record("a"), nullptr, true);
    // The look-up answers with a plain http address, so the https seen below was put in by the
    // manager.
    users->answer(found("http://127.0.0.1/pic.png"));
    ASSERT_EQ(fetcher->pending.size(), 1u);
    EXPECT_EQ(fetcher->pending.front().url.getScheme(), "https");
}

TEST_F(AvatarTest, AMemoryWarningDropsPendingRequestsAndTheNextOneFetchesAgain)
{
    auto p = AvatarProfile::create(7, colors->getColorAt(0), true, "Ann");
    p->requestAvatar(record("a"), nullptr, true);
    users->answer(found("http://127.0.0.1/pic.png"));
    VRN::NotificationCenter::getInstance().postNotification("MemoryWarning");
    EXPECT_EQ(manager->entryCount(), 0u);
    EXPECT_TRUE(fetcher->pending.front().request->cancelled);
    // Calls the completion directly, because answer would skip a cancelled request. This plays a
    // download that ends after its entry was dropped.
    fetcher->pending.front().completion(managertest::bodyResponse("late")); // touches nothing
    EXPECT_TRUE(calls.empty());
    p->requestAvatar(record("b"), nullptr, true);
    // The first look-up left the queue when it was answered, so the one waiting now belongs to the
    // new request.
    EXPECT_EQ(users->pending.size(), 1u);
}

TEST(AvatarFormat, MediaTypeFirstThenTheAddressesExtension)
{
    struct Case {
        const char* type;
        const char* url;
        int format;
    } cases[] = {
        {"image/jpeg", "http://h/a.png", gx::GXImage::kFmtJpg},
        {"image/png", "http://h/a", gx::GXImage::kFmtPng},
        {"image/gif", "http://h/a.png", AvatarManager::kNoKnownFormat},
        {"", "http://h/a/B.PNG", gx::GXImage::kFmtPng},
        {"", "http://h/a.JpEg", gx::GXImage::kFmtJpg},
        {"", "http://h/a.tif", gx::GXImage::kFmtTiff},
        {"", "http://h/a.bmp", AvatarManager::kNoKnownFormat},
    };
    for (const Case& c : cases) {
        VRN::URL url;
        url.parse(c.url);
        EXPECT_EQ(AvatarManager::imageFormatFor(c.type, url), c.format) << c.type << " " << c.url;
    }
}

// Packs bytes as inline pictures carry them: a zlib stream in base64. compressBound gives the
// largest possible size and compress puts the real one into size, so the string is cut to that
// before encoding.
std::string deflated(const std::string& bytes)
{
    uLongf size = compressBound(bytes.size());
    std::string out(size, '\0');
    compress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(bytes.data()), bytes.size());
    out.resize(size);
    return VRN::StringUtils::base64Encode(out.data(), out.size());
}

// A raw picture needs width × height × 4 bytes, which is 16 for 2 × 2. The data unpacks correctly
// in these cases, so the sizes alone must cause the refusal. -2 × -2 also comes to 16, and 4097 ×
// 1 has exactly its 16388 bytes, so comparing lengths would accept both. 65536 × 65536 × 4 is
// 2^34, which wraps to 0 in 32 bits.
TEST(AvatarInline, PicturesThatDoNotAddUpGiveNoPicture)
{
    struct Case {
        int width, height;
        std::size_t pixelBytes;
    } cases[] = {
        {2, 2, 12},          // too short
        {2, 2, 20},          // too long
        {0, 2, 0},           // no width
        {-2, -2, 16},        // negative sizes multiply to a positive count
        {65536, 65536, 16},  // width × height × 4 overflows 32 bits
        {4097, 1, 4097 * 4}, // past the bound
    };
    for (const Case& c : cases) {
        auto p = AvatarProfile::create(0, nullptr, true, "Raw");
        p->picture = std::make_shared<AvatarProfile::InlinePicture>();
        p->picture->format = "RAW";
        p->picture->width = c.width;
        p->picture->height = c.height;
        p->picture->base64 = deflated(std::string(c.pixelBytes, '\x7f'));
        int answered = 0;
        // A non-null value that is never dereferenced. It lets the test tell a null answer from no
        // answer.
        gx::GXSpriteFrame* got = reinterpret_cast<gx::GXSpriteFrame*>(1);
        // Captures locals by reference, which works because the answer is expected before
        // requestAvatar returns.
        p->requestAvatar([&](std::shared_ptr<const AvatarProfile>, gx::GXSpriteFrame* f,
                             const std::string&) { ++answered, got = f; },
                         nullptr, true);
        EXPECT_EQ(answered, 1) << c.width << "x" << c.height;
        EXPECT_EQ(got, nullptr) << c.width << "x" << c.height;
    }
}

} // namespace
