// The application object in process: the engine set-up step, the settings
// and their effects, the debug console's engine options, and the managers
// it installs working against a standard-library HTTP server on loopback.
#include "kvapp/EngineCommand.h"
#include "kvapp/KV2Application.h"
#include "kvapp/KV2AvatarManager.h"
#include "kvapp/SettingsCommand.h"
#include "kvapp/WebAccessCurl.h"

#include "AppTestSupport.h"
#include "LoopbackHosts.h"
#include "VRN/NotificationCenter.h"
#include "VRN/PlayerColorRGB.h"
#include "VRN/SystemUtils.h"
#include "VRN/VRNObject.h"
#include "VRN/Version.h"
#include "gx/GXDirector.h"
#include "gx/GXFileUtils.h"
#include "gx/GXScene.h"
#include "gx/GXLabelTTF.h"
#include "gx/GXObject.h"
#include "gx/GXOperationPool.h"
#include "gx/GXSpriteFrame.h"
#include "gx/GXThread.h"
#include "gx/GXUserDefault.h"
#include "gx/UserDefaultDocument.h"
#include "gxext/loaders/GXNodeLoaderLibrary.h"
#include "gxmanagers/RssFeedManager.h"
#include "kvdm/GameOptions.h"
#include "testsupport/GLTestWindow.h"
#include "testsupport/PrivateXServer.h"
#include "testsupport/Processes.h"
#include "webservices/WebService.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <regex>
#include <thread>

namespace {

using namespace std::chrono_literals;

// One server for the whole program: the window system stays connected to the first one it used.
testsupport::PrivateXServer& xserver()
{
    // The initializer of this function static runs once, on the first call from a test that needs
    // a display. DISPLAY is removed before the server object is built, so a display inherited from
    // the caller's environment is no longer set by then.
    static testsupport::PrivateXServer& server = *[] {
        unsetenv("DISPLAY");
        // Static so that it outlives the lambda: the returned pointer and the reference made from
        // it stay valid for the later tests of the run.
        static testsupport::PrivateXServer s;
        return &s;
    }();
    return server;
}

// Fixture for tests that use the application object. gtest builds a new fixture for each test, so
// each gets its own data folder, while the engine's singletons belong to the process and have to
// be dropped by hand in TearDown. The application is not made here but in app(), so a test can
// also check the state before it exists.
class AppTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Set before any application or user default exists, so that what looks up the data folder
        // later finds the temporary one and not the home folder of whoever runs the tests.
        setenv("XDG_DATA_HOME", _home.path().c_str(), 1);
        // SDL's dummy driver plays into nothing, so the tests need no sound device.
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        // Opened before the test body, so objects made through the engine's create() functions
        // have a pool to go to. TearDown purges the pool manager after the application and the
        // other engine singletons.
        gx::GXPoolManager::sharedPoolManager()->push();
    }
    void TearDown() override
    {
        // The application goes first, while the user defaults, the file utilities and the pool it
        // may still use on its way out exist. Tests that have already reset it lose nothing, since
        // resetting an empty pointer does nothing.
        _app.reset();
        // The user defaults and the load status of their document are process-wide. Without these
        // three calls, values stored by one test could still be seen by the next, whose data
        // folder is another one.
        gx::GXUserDefault::purgeSharedUserDefault();
        gx::GXUserDefault::invalidateUserDefault();
        gx::UserDefaultDocument::instance().clearLoadStatus();
        gx::GXFileUtils::purgeFileUtils();
        gx::GXPoolManager::purgePoolManager();
        unsetenv("XDG_DATA_HOME");
    }
    // The application, with loopback or empty hosts where the test set none.
    kvapp::KV2Application& app(std::vector<std::string> args = {})
    {
        // Runs without a window of its own; the avatar and web view tests open a 64 by 64 one
        // through openGLTestWindow before they need it.
        kvapp::KV2Application::LaunchOptions options;
        options.window = false;
        // The new application is complete before the assignment destroys an earlier one. A test
        // that calls app() more than once therefore resets _app in between, as the pin test does,
        // or goes through TearDown, as the transfer diagnostics test does.
        _app = std::make_unique<kvapp::KV2Application>(options);
        _app->setCommandLineArguments(args);
        // Done before the caller gets the application, hence before launch. A test that wants
        // other hosts writes its own settings between app() and applicationDidFinishLaunching().
        apptest::useLoopbackHosts(*_app->getSettings());
        return *_app;
    }
    // Runs the main thread's queue until the condition holds.
    static bool pump(const std::function<bool()>& done, std::chrono::milliseconds limit = 60s)
    {
        // Polls until done() is true or the limit passes; the result is false on a timeout, so
        // callers have to check it where the outcome matters.
        return testsupport::waitFor(
            [&] {
                // The queue is drained before the condition is tested, so work posted by IO
                // threads runs here, on the test's thread, and its effect counts in the same
                // round. The pool can be absent, and then this only waits.
                if (auto pool = gx::GXOperationPool::instance())
                    pool->drain();
                return done();
            },
            limit);
    }

    // Declared before _app, so the folder is still there when the application is destroyed, even
    // if that happens with the fixture.
    testsupport::TempDir _home;
    // Tests reset this themselves to see what the end of the program does: which services are
    // unregistered and which files are written.
    std::unique_ptr<kvapp::KV2Application> _app;
};

TEST_F(AppTest, SetUpStepRunsOnceAndReadsTheConsoleFlag)
{
    // The bare word "console" sets the flag at any place in the list, here after another option.
    // "consoles" and "--console" do not count, as WithoutTheArgumentTheConsoleFlagStaysClear
    // shows.
    auto& a = app({"--frames", "console"});
    EXPECT_FALSE(a.isEngineSetUp());
    a.setupEngine();
    EXPECT_TRUE(a.isEngineSetUp());
    EXPECT_TRUE(a.isConsoleRequested());
    const std::string id = a.getSettings()->getDeviceIdentifier();
    EXPECT_EQ(a.getSettings()->getProductIdentifier(), "com.vornhale.kestrevale");
    // Alters the stored value behind the identifier already read. If the second setupEngine() read
    // the settings again, the identifier would become "changed" and the comparison with id would
    // fail.
    a.getSettings()->setStringForKey("deviceUUID", "changed");
    a.setupEngine(); // returns at once: nothing is read again
    EXPECT_EQ(a.getSettings()->getDeviceIdentifier(), id);
    // The class registry and the operation pool are filled by the set-up step alone; no launch is
    // needed for them.
    EXPECT_NE(VRN::DynObjectClass::findByName("NodeController"), nullptr);
    EXPECT_NE(gx::GXOperationPool::instance(), nullptr);
}

// A function handed over from a worker thread has nowhere to go once the application is destroyed.
// It must then be left undone and not run on the calling thread, because such work expects to be
// alone on the main thread.
TEST_F(AppTest, OnceTheApplicationIsGoneWorkForTheMainThreadNeverRunsOnAnotherThread)
{
    app();
    _app.reset();
    bool ranOnWorker = false;
    // Joined before ranOnWorker is read, so the check sees the final value and there is no race on
    // the flag.
    std::thread([&] { gx::runInMainThread([&] { ranOnWorker = true; }); }).join();
    EXPECT_FALSE(ranOnWorker) << "a late ping failure would post its notification on the IO thread";
    bool ranOnMain = false;
    // Called on the main thread itself, the function has to run before runInMainThread returns:
    // nothing is pumped between this call and the check.
    gx::runInMainThread([&] { ranOnMain = true; });
    EXPECT_TRUE(ranOnMain) << "the main thread's own work still runs at once";
}

TEST_F(AppTest, WithoutTheArgumentTheConsoleFlagStaysClear)
{
    auto& a = app({"consoles", "--console"});
    a.setupEngine();
    EXPECT_FALSE(a.isConsoleRequested());
}

TEST_F(AppTest, UserAgentNamesTheProductVersionAndKernel)
{
    auto& a = app();
    const std::string agent = a.buildUserAgent();
    EXPECT_EQ(agent, "Kestrevale/" + VRN::getApplicationVersion().toString() + " linux/" + VRN::getOSVersion());
    // regex_match takes the whole string, so the product version must have exactly three numbers
    // and the kernel exactly two: "Kestrevale/3.1.4 linux/5.15" passes, while "linux/5.15.0" would
    // not.
    EXPECT_TRUE(std::regex_match(agent, std::regex("Kestrevale/[0-9]+\\.[0-9]+\\.[0-9]+ linux/[0-9]+\\.[0-9]+")))
        << agent;
}

TEST_F(AppTest, TargetPlatformIsLinuxAndLayoutsTestTheDesktopQualifiers)
{
    auto& a = app();
    a.setupEngine();
    EXPECT_EQ(a.getTargetPlatform(), gx::kTargetLinux);
    EXPECT_EQ(a.getGameCode(), "KV");
    // The default display mode is 2, so storing 0 shows that the qualifier state follows the
    // setting and not the default.
    a.getSettings()->setDisplayMode(0);
    // Drops the shared library after the mode was changed, so the state below comes from one made
    // under the new setting.
    gx::extension::GXNodeLoaderLibrary::purgeSharedGXNodeLoaderLibrary();
    auto state = gx::extension::GXNodeLoaderLibrary::sharedGXNodeLoaderLibrary()->getQualifierState();
    EXPECT_EQ(state.targetPlatform, 1);
    EXPECT_EQ(state.displayMode, 0);
}

TEST_F(AppTest, SettingsKeepEveryKeyWithItsDefault)
{
    auto& a = app();
    // The colour set must be installed before the first getPlayerColor(): the setting holds an
    // integer, and turning it into a colour needs a set to look in.
    VRN::PlayerColors::setInstance(VRN::createUSPlayerColors());
    VRN::ApplicationBaseSettings* s = a.getSettings();
    EXPECT_EQ(s->getDisplayMode(), 2);
    EXPECT_EQ(s->getVrnId(), 0);
    EXPECT_EQ(s->getMusicVolume(), 1.0f);
    EXPECT_EQ(s->getSoundEffectsVolume(), 1.0f);
    EXPECT_EQ(s->getAntiAliasing(), 0);
    EXPECT_FALSE(s->isDirectWriteEnabled());
    EXPECT_EQ(s->getTextSuperSamplingRatio(), 1.0f);
    EXPECT_EQ(s->getConsolePort(), 8888);
    EXPECT_EQ(s->getPlayerColor()->getName(), "Green");
    s->setPlayerColor(VRN::PlayerColors::getInstance()->findColorByName("Blue"));
    s->setVrnId(1234);
    // 1LL << 40 is 1099511627776, more than 32 bits hold, so a value cut to an int on its way to
    // the store or back would show.
    s->setLongLongForKey("big", 1LL << 40);
    // 0.25 is exact in binary floating point, which makes the plain equality check below valid.
    s->setMusicVolume(0.25f);
    EXPECT_EQ(s->getPlayerColor()->getName(), "Blue");
    EXPECT_EQ(s->getVrnId(), 1234);
    EXPECT_EQ(s->getLongLongForKey("big", 0), 1LL << 40);
    EXPECT_EQ(s->getMusicVolume(), 0.25f);
    // Written through the generic setter, since setPlayerColor() takes a colour object and could
    // not store an index that has no colour.
    s->setIntegerForKey("playerColor", 99);
    EXPECT_EQ(s->getPlayerColor()->getName(), "Green"); // out of range: the default colour
    // 70000 is above 65535, the highest TCP port, so the getter answers with the default of 8888
    // instead of a cut-down number.
    s->setIntegerForKey("consolePort", 70000);
    EXPECT_EQ(s->getConsolePort(), 8888);
}

// The console's "settings": trust anchors, service hosts and paths cannot be
// written from it; the other settings can.
TEST_F(AppTest, SettingsCommandRefusesSettingsThatDecideTrust)
{
    auto& a = app();
    VRN::ApplicationBaseSettings* s = a.getSettings();
    // Gives one of the refused keys a value beforehand. The check after the loop then proves that
    // a refused write leaves the old value in place, not merely that it stores nothing new.
    s->setStringForKey("newsFeedAddress", "https://news.example/");
    // Besides the exact setting names, the list holds "CAFILE" in capitals, so a check that
    // compared only the exact spelling "caFilePath" would let it through and fail here.
    for (const char* key : {"caFilePath", "newsFeedAddress", "asyncServerName", "customAsyncServerName", "hostname",
                            "CounterTrackingTSVOutputPath", "publicKeyPins", "CAFILE", "analyticsHost", "siteApiBase",
                            "statusPageHost", "statusTestHost", "accountApiHost", "tutorialVideoHost"}) {
        EXPECT_EQ(kvapp::SettingsCommand::run(std::string("set ") + key + " evil.pem"),
                  std::string("Not writable from the console: '") + key + "'\n");
        // Reads the store directly, because the refusal message alone would not show whether the
        // value was written all the same.
        EXPECT_NE(s->getStringForKey(key, ""), "evil.pem") << key;
    }
    // A refused write must not even create the key, which is why reading it from the console still
    // gives "(unset)".
    EXPECT_FALSE(s->hasKey("caFilePath"));
    EXPECT_EQ(s->getStringForKey("newsFeedAddress", ""), "https://news.example/");
    EXPECT_EQ(kvapp::SettingsCommand::run("get caFilePath"), "caFilePath = (unset)\n");
    EXPECT_EQ(kvapp::SettingsCommand::run("set musicVolume 0.5"), "musicVolume = 0.5\n");
    EXPECT_EQ(kvapp::SettingsCommand::run("set overriddenLanguageKey fr"), "overriddenLanguageKey = fr\n");
    // All text after the key is the value, spaces included: "set localPlayerName Ann Lee" stores
    // "Ann Lee", not "Ann".
    EXPECT_EQ(kvapp::SettingsCommand::run("set localPlayerName Ann Lee"), "localPlayerName = Ann Lee\n");
}

// "settings get" masks secrets as the logs do; other keys show their value.
TEST_F(AppTest, SettingsGetMasksSecrets)
{
    VRN::ApplicationBaseSettings* s = app().getSettings();
    // The same value is stored under each key, so only the key's name can decide between stars and
    // text. "oauthClientId" is shown although it belongs to the same credentials as the masked
    // "oauthClientSecret".
    const struct {
        const char* key;
        const char* shown;
    } cases[] = {
        {"oauthClientSecret", "***"}, {"passwordStrengthApiKey", "***"}, {"refreshToken", "***"},
        {"accountPassword", "***"},   {"oauthClientId", "kv-win"},       {"localPlayerName", "kv-win"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        s->setStringForKey(c.key, "kv-win");
        EXPECT_EQ(kvapp::SettingsCommand::run(std::string("get ") + c.key),
                  std::string(c.key) + " = " + c.shown + "\n");
    }
    // An absent secret reads as "(unset)" and not as stars, so a maintainer can tell a missing
    // value from a hidden one.
    EXPECT_EQ(kvapp::SettingsCommand::run("get unsetSecret"), "unsetSecret = (unset)\n");
}

TEST_F(AppTest, TextRenderingSettingsReachTheLabelRendererWithASaneRatio)
{
    auto& a = app();
    VRN::ApplicationBaseSettings* s = a.getSettings();
    // Finite positive ratios are used up to a ceiling of 4: 2 stays 2 and 1e9 becomes 4. Zero,
    // negative numbers, NaN and infinity are not ratios at all and give 1, so infinity ends at 1
    // and not at the ceiling.
    struct Case {
        float stored, applied;
    } cases[] = {{2.0f, 2.0f},
                 {0.0f, 1.0f},
                 {-3.0f, 1.0f},
                 {1e9f, 4.0f},
                 {std::numeric_limits<float>::quiet_NaN(), 1.0f},
                 {std::numeric_limits<float>::infinity(), 1.0f}};
    for (const Case& c : cases) {
        // Goes round the typed setter on purpose. The value in the store stays bad; the correction
        // has to happen when it is applied.
        s->setFloatForKey("textSuperSamplingRatio", c.stored); // as a damaged settings file holds it
        s->applyTextRenderingSettings();
        EXPECT_EQ(gx::GXLabelTTF::superSamplingRatio(), c.applied) << c.stored;
    }
    // Unlike the raw writes above, setAntiAliasing() takes effect without a call of
    // applyTextRenderingSettings().
    s->setAntiAliasing(1);
    EXPECT_EQ(gx::GXLabelTTF::defaultRenderingMethod(), gx::GXLabelTTF::MipMap);
    s->setAntiAliasing(2);
    EXPECT_EQ(gx::GXLabelTTF::defaultRenderingMethod(), gx::GXLabelTTF::ScreenSpace);
    // Mode 0 comes last, so the renderer's static state is left as LocalSpace; the last ratio
    // applied above was 1. Later tests in the process start from these.
    s->setAntiAliasing(0);
    EXPECT_EQ(gx::GXLabelTTF::defaultRenderingMethod(), gx::GXLabelTTF::LocalSpace);
}

// The console's engine options live in static state: run() stores them, applyMaxTurn() copies the
// turn limit into the options of a game, and clear() forgets them. The test therefore clears at
// both ends.
TEST(EngineCommandTest, MaxTurnAndSeedReachTheNextGames)
{
    kvapp::EngineCommand::clear();
    auto options = kvdm::GameOptions::create("test");
    const int before = options->maxNbrTurns;
    // With no limit stored this must leave the options alone; writing a zero or a fixed default
    // here would change ordinary games.
    kvapp::EngineCommand::applyMaxTurn(options);
    EXPECT_EQ(options->maxNbrTurns, before);
    // The limit has to be positive. A refused argument is quoted back with the usage text and
    // stores nothing.
    EXPECT_EQ(kvapp::EngineCommand::run("maxTurn 0"),
              "Unsupported argument: 'maxTurn 0'. Usage: " + std::string(kvapp::EngineCommand::kHelp) + "\n");
    EXPECT_EQ(kvapp::EngineCommand::run("maxTurn 9"), "maxTurn: 9\n");
    EXPECT_EQ(kvapp::EngineCommand::run("seed -5"), "seed: -5\n");
    // 99999999999 does not fit in 32 bits, where the highest value is 2147483647. It is refused as
    // a whole and not wrapped to some other seed.
    EXPECT_EQ(kvapp::EngineCommand::run("seed 99999999999"),
              "Unsupported argument: 'seed 99999999999'. Usage: " + std::string(kvapp::EngineCommand::kHelp) + "\n");
    // An empty command prints both options. It also proves that the refused seed left the earlier
    // -5 untouched.
    EXPECT_EQ(kvapp::EngineCommand::run(""), "maxTurn: 9, seed: -5\n");
    kvapp::EngineCommand::applyMaxTurn(options);
    EXPECT_EQ(options->maxNbrTurns, 9);
    EXPECT_EQ(kvapp::EngineCommand::getSeed(), -5);
    kvapp::EngineCommand::clear();
    EXPECT_FALSE(kvapp::EngineCommand::getMaxTurn());
}

// The portrait's file name is put together from the kind of player and the colour's name. The
// colours at index 1 and 3 of the US set are Red and Blue, as the expected names show.
TEST(KV2AvatarNames, StockPortraitByColourAndKind)
{
    auto colors = VRN::createUSPlayerColors();
    using gx::extension::AvatarProfile;
    EXPECT_EQ(kvapp::KV2AvatarManager::portraitName(AvatarProfile::create(1, colors->getColorAt(1), true, "a")),
              "avatars-human-Red.png");
    EXPECT_EQ(kvapp::KV2AvatarManager::portraitName(AvatarProfile::create(0, colors->getColorAt(3), false, "b")),
              "avatars-bot-Blue.png");
    // With a non-null pointer as the first argument the profile counts as a bot, even though its
    // flag is true like that of the human above.
    EXPECT_EQ(kvapp::KV2AvatarManager::portraitName(
                  AvatarProfile::create(std::make_shared<int>(0), 1, colors->getColorAt(1), true, "c")),
              "avatars-bot-Red.png");
    // Without a colour, or without a profile at all, the name is empty, and callers must be ready
    // for that.
    EXPECT_EQ(kvapp::KV2AvatarManager::portraitName(AvatarProfile::create(1, nullptr, true, "d")), "");
    EXPECT_EQ(kvapp::KV2AvatarManager::portraitName(nullptr), "");
    kvapp::KV2AvatarManager manager;
    // This profile does have a portrait name, yet the frame is null here, where the test has
    // loaded no sprite frames.
    EXPECT_EQ(manager.getLocalSpriteFrame(AvatarProfile::create(1, colors->getColorAt(1), true, "a")), nullptr);
}

// --- Against a loopback HTTP server ------------------------------------------

class ServedTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        // These tests do not create the application, so the fixture sets up what they need from
        // it: the main thread's identity, the operation pool that pump() drains and the fetcher
        // that does the HTTP transfers. The thread id comes first, because work is handed over
        // with reference to it.
        gx::setMainThreadId();
        gx::GXOperationPool::createInstance();
        gx::extension::RemoteFetcher::registerFetcher(std::make_shared<kvapp::WebAccessCurl>());
    }
    void TearDown() override
    {
        // The reverse of SetUp: the fetcher goes before the pool, so no new transfer can start
        // that would want to deliver its answer into a pool already destroyed.
        gx::extension::RemoteFetcher::registerFetcher(nullptr);
        gx::GXOperationPool::destroyInstance();
        AppTest::TearDown();
    }
    // The folder whose files the loopback server hands out; a test fills it with the pages and
    // pictures it needs.
    testsupport::TempDir _site;
};

TEST_F(ServedTest, NewsFromAnRss2FeedArriveEscapedWithTheirDates)
{
    // Keeps the result free of the machine's time zone. The date carries +0200, so 09:41:01 there
    // is 07:41:01 UTC, or 1055230861 in seconds since 1970; code that dropped the offset would be
    // 7200 seconds out.
    setenv("TZ", "UTC", 1);
    const std::string pubDate = "Tue, 10 Jun 2003 09:41:01 +0200";
    testsupport::writeFile(
        _site.file("feed-en"),
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<rss version=\"2.0\" xmlns:content=\"http://purl.org/rss/1.0/modules/content/\"><channel>"
        "<title>Kestrevale news</title><link>https://example.org/</link><description>News</description>"
        "<item><title>New &lt;script&gt;alert(1)&lt;/script&gt; race</title><pubDate>" +
            pubDate +
            "</pubDate><content:encoded><![CDATA[<p>Hello</p>]]></content:encoded></item>"
            "</channel></rss>\n");
    // Checks the test's own data first: a feed that is not well-formed would otherwise look like
    // an error of the reader.
    ASSERT_EQ(testsupport::runCommand("xmllint --noout " + _site.file("feed-en")), 0);
    apptest::FolderServer server(_site.path());
    ASSERT_GT(server.port(), 0);
    // The setting is only the front part of the address. The language is appended, so "feed-" is
    // asked for as "/feed-en", which is the name of the file written above.
    gx::GXUserDefault::sharedUserDefault()->setStringForKey("newsFeedAddress", server.url("feed-"));
    gx::GXFileUtils::sharedFileUtils()->setSearchPaths({std::string(KV_SOURCE_ROOT) + "/resources"});

    std::vector<std::string> posted;
    // Observers are added before init(), which starts the load, so neither notification can be
    // missed. The address of posted serves as the observer's identity for the removal below.
    for (const char* name : {"RSSFeedItemsLoaded", "NewRSSFeedItemFound"})
        VRN::NotificationCenter::getInstance().addObserver(
            &posted, name, [&posted](void*, const VRN::Notification& n) { posted.push_back(n.getName()); });
    gx::RssFeedManager news;
    news.init();
    const bool arrived = pump([&] { return posted.size() >= 2; });
    // Removed before the assertion, which may leave the test early; the observer holds a reference
    // to the local vector and must not outlast it.
    VRN::NotificationCenter::getInstance().removeObserver(&posted);
    ASSERT_TRUE(arrived) << server.requests();
    // Compares the whole list, so the order matters and a notification posted twice would fail as
    // well.
    EXPECT_EQ(posted, (std::vector<std::string>{"RSSFeedItemsLoaded", "NewRSSFeedItemFound"}));
    EXPECT_EQ(server.requests(), "GET /feed-en\n");
    ASSERT_NE(news.getItem(true), nullptr);
    std::string expected;
    testsupport::runCommand("date -u -d '" + pubDate + "' +%s", &expected);
    // The date command ends its output with a newline, so one is added to the number before the
    // two are compared.
    EXPECT_EQ(std::to_string(news.getItem(true)->pubDate) + "\n", expected);
    const std::string page = news.getItem(true)->makeHTML();
    // The XML reader turns the title's &lt;script&gt; into a real tag, so the page builder has to
    // escape it again. Both checks are needed: the first rules out a live tag, the second rules
    // out that the title was simply dropped.
    EXPECT_EQ(page.find("<script>"), std::string::npos) << page;
    EXPECT_NE(page.find("New &lt;script&gt;alert(1)&lt;/script&gt; race"), std::string::npos) << page;
}

TEST_F(ServedTest, AMissingFeedLeavesTheNewsUnloaded)
{
    apptest::FolderServer server(_site.path());
    ASSERT_GT(server.port(), 0);
    gx::GXUserDefault::sharedUserDefault()->setStringForKey("newsFeedAddress", server.url("nothing-"));
    gx::RssFeedManager news;
    news.init();
    // Waits for the request to reach the server, so the check below cannot pass merely because
    // nothing has been tried yet.
    ASSERT_TRUE(pump([&] { return !server.requests().empty(); }));
    // The condition is never true, so this simply drains the queue for 300 ms and gives the failed
    // answer time to arrive. Its false result is expected and ignored.
    pump([] { return false; }, 300ms);
    EXPECT_FALSE(news.loaded());
}

// Answers every look-up at once with a picture on the test's server.
class PictureUsers : public gx::extension::UserDetailsService {
public:
    // Calls the completion before it returns, so the caller's callback runs inside its own call.
    // The null result means there is no request left to cancel.
    std::shared_ptr<gx::extension::RemoteRequest> requestUser(int32_t userId, const std::vector<std::string>&,
                                                              Completion completion) override
    {
        gx::extension::UserDetailsResult r;
        r.ok = true;
        r.user.userId = userId;
        r.user.loginName = "user" + std::to_string(userId);
        // at() throws for a user without a picture, so a look-up that the test did not plan for
        // cannot go unnoticed.
        r.user.picture.parse(pictures.at(userId));
        completion(r);
        return nullptr;
    }
    std::map<int32_t, std::string> pictures;
};

TEST_F(ServedTest, AvatarsAreDownloadedOnceAndKeepTheirSize)
{
    ASSERT_FALSE(xserver().display().empty()) << xserver().error();
    std::unique_ptr<gx::GXEGLViewProtocol> window(testsupport::openGLTestWindow("avatars", 64, 64));
    ASSERT_NE(window, nullptr);
    // The two pictures differ in size and format and neither is square, so swapped sides, mixed-up
    // users or a picture scaled on loading all change the compared numbers.
    ASSERT_EQ(testsupport::runCommand("convert -size 37x23 xc:red " + _site.file("a.png")), 0);
    ASSERT_EQ(testsupport::runCommand("convert -size 41x19 gradient:blue-yellow " + _site.file("b.jpg")), 0);
    apptest::FolderServer server(_site.path());
    ASSERT_GT(server.port(), 0);
    auto users = std::make_shared<PictureUsers>();
    users->pictures = {{1, server.url("a.png")}, {2, server.url("b.jpg")}};
    gx::extension::UserDetailsService::registerService(users);
    gx::extension::AvatarManager::setInstance(new kvapp::KV2AvatarManager());
    auto colors = VRN::createUSPlayerColors();

    struct Answer {
        int request;
        std::string name;
        float width = 0, height = 0;
    };
    std::vector<Answer> answers;
    int request = 0;
    // User 1 is asked for twice before anything is pumped, so the second request meets a download
    // that has not been delivered yet and has to share it.
    for (int32_t user : {1, 1, 2}) {
        // The request number is copied into the lambda as it is made: 0 and 1 for user 1, then 2
        // for user 2. Captured by reference, each answer would report the final count.
        auto record = [&answers, n = request++](std::shared_ptr<const gx::extension::AvatarProfile>,
                                                gx::GXSpriteFrame* f, const std::string& name) {
            // A null frame is recorded as 0 by 0, so a failed download still counts as an answer
            // and is then caught by the size comparison.
            answers.push_back(
                {n, name, f ? f->getOriginalSizeInPixels().width : 0, f ? f->getOriginalSizeInPixels().height : 0});
        };
        gx::extension::AvatarProfile::create(user, colors->getColorAt(0), true, "p")
            ->requestAvatar(record, nullptr, true);
    }
    const bool done = pump([&] { return answers.size() == 3; });
    // Both are taken out before the assertion, so a test that ends early does not leave its
    // manager and its service behind for the next one.
    gx::extension::AvatarManager::setInstance(nullptr);
    gx::extension::UserDetailsService::registerService(nullptr);
    ASSERT_TRUE(done) << server.requests();

    // The expected sizes are measured by ImageMagick and not typed in again. The format '%w %h'
    // gives "37 23", the same form as the strings built below.
    std::string pngSize, jpgSize;
    testsupport::runCommand("identify -format '%w %h' " + _site.file("a.png"), &pngSize);
    testsupport::runCommand("identify -format '%w %h' " + _site.file("b.jpg"), &jpgSize);
    std::map<std::string, std::string> sizes;
    for (const Answer& a : answers)
        sizes[a.name] = std::to_string(static_cast<int>(a.width)) + " " + std::to_string(static_cast<int>(a.height));
    EXPECT_EQ(sizes["user1"], pngSize);
    EXPECT_EQ(sizes["user2"], jpgSize);
    // The two requests for one user are answered in the order they were made.
    std::vector<int> user1;
    for (const Answer& a : answers)
        if (a.name == "user1")
            user1.push_back(a.request);
    EXPECT_EQ(user1, (std::vector<int>{0, 1}));
    const std::string log = server.requests();
    // The server writes one line per request, so three avatar requests must leave two lines: one
    // for a.png and one for b.jpg.
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 2) << log; // one download per user
    EXPECT_NE(log.find("GET /a.png\n"), std::string::npos) << log;
}

} // namespace

#include "groundfloor/GXLayout.h"
#include "groundfloor/GXSpinner.h"
#include "gx/GXArray.h"
#include "gx/GXEnhancedLabelTTF.h"
#include "gxext/layout/GXBReader.h"
#include "gxext/controls/GXControlButton.h"
#include "kvapp/GXWebView.h"

namespace {

// After launch the shared loader library knows the standard controls and the
// engine fork's node classes: a layout holding them loads whole.
TEST_F(AppTest, LaunchRegistersTheEngineNodeLoaders)
{
    ASSERT_FALSE(xserver().display().empty()) << xserver().error();
    auto& a = app();
    ASSERT_TRUE(a.applicationDidFinishLaunching());
    auto* files = gx::GXFileUtils::sharedFileUtils();
    // The test's folder is added behind the paths set at launch, so the application's own files
    // are still found, and found first.
    auto paths = files->getSearchPaths();
    paths.push_back(std::string(KVAPP_TEST_LAYOUTS) + "/");
    files->setSearchPaths(paths);
    auto* library = gx::extension::GXNodeLoaderLibrary::sharedGXNodeLoaderLibrary();
    // Asked for by name before the layout is read, so a missing registration is reported with the
    // class it concerns and not only as a layout that fails to load.
    for (const char* name : {"GXControlButton", "GXSmartLayer", "GXLayout", "GXSpinner", "GXEnhancedLabelTTF",
                             "GXDoubleSidedLayer", "GXMultiPassSprite"})
        EXPECT_NE(library->getGXNodeLoader(name), nullptr) << name;

    // adopt() takes over the reference that new created, without adding one, so the reader is
    // released when the pointer goes out of scope.
    auto reader = gx::GXObjectPtr<gx::extension::GXBReader>::adopt(new gx::extension::GXBReader(library));
    gx::GXNode* root = reader->readNodeGraphFromFile("EngineNodes.gxbi", nullptr, gx::GXSize(320, 240));
    ASSERT_NE(root, nullptr);
    // An assertion and not an expectation, since the checks below index children 0 to 6 in the
    // order the layout file lists them.
    ASSERT_EQ(root->getChildrenCount(), 7u);
    auto child = [root](unsigned i) { return root->getChildren()->objectAtIndex(i); };
    // The casts test the actual class of each node; a loader that put a plain node in its place
    // would pass the count above but fail here.
    auto* button = dynamic_cast<gx::extension::GXControlButton*>(child(0));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->getTouchDownSound(), "ButtonClick") << "controls made after launch click";
    EXPECT_NE(dynamic_cast<gx::GXSmartLayer*>(child(1)), nullptr);
    EXPECT_NE(dynamic_cast<gx::GXLayout*>(child(2)), nullptr);
    EXPECT_NE(dynamic_cast<gx::extension::GXSpinner*>(child(3)), nullptr);
    auto* label = dynamic_cast<gx::GXEnhancedLabelTTF*>(child(4));
    ASSERT_NE(label, nullptr);
    EXPECT_STREQ(label->getString(), "Hello");
    EXPECT_NE(dynamic_cast<gx::extension::GXWebView*>(child(5)), nullptr);
    EXPECT_NE(dynamic_cast<gx::extension::GXYoutubeView*>(child(6)), nullptr);
}

} // namespace

#include "analytics/StatsTrackerGeneric.h"
#include "analytics/Tracker.h"
#include "gxmanagers/UserActivityTracking.h"

namespace {

// Launch installs the stats tracker; a heartbeat reaches it, and at exit its
// lifetime counters land in "TrackerCache.json" as JSON that jq reads.
TEST_F(AppTest, LaunchStartsTheTrackerWithItsCacheFile)
{
    auto& a = app();
    testsupport::TempDir tsv;
    // Set before launch, which is when the tracker and its output are installed.
    a.getSettings()->setStringForKey("CounterTrackingTSVOutputPath", tsv.path());
    ASSERT_TRUE(a.applicationDidFinishLaunching());
    auto* tracker = dynamic_cast<VRN::StatsTrackerGeneric*>(VRN::StatsTracker::getInstance());
    ASSERT_NE(tracker, nullptr);
    EXPECT_GE(Tracking::Tracker::getInstance().packerCount(), 1u);
    EXPECT_EQ(Tracking::Tracker::getInstance().header.get<Tracking::Header::device_id_field>(),
              a.getSettings()->getDeviceIdentifier());
    // Taken after launch and compared as a difference, because launch may already have counted
    // events of its own.
    const std::int32_t before = tracker->getEventCount();
    // Called directly, so the test does not have to wait for the scheduler's interval.
    a.getHeartBeatScheduler()->heartBeat(0);
    EXPECT_EQ(tracker->getEventCount(), before + 1);
    // The tracking record of the beat reaches the local store, with the header.
    const std::string heartbeats = tsv.file("HEARTBEAT.tsv");
    // The record is written some time after the beat, so the file is searched again in each round.
    // While it is absent or has no match grep returns non-zero; the count "1\n" then demands
    // exactly one row carrying this device's identifier.
    EXPECT_TRUE(pump([&] {
        std::string rows;
        return testsupport::runCommand("grep -c " + a.getSettings()->getDeviceIdentifier() + " " + heartbeats, &rows) ==
                   0 &&
               rows == "1\n";
    })) << testsupport::readFile(heartbeats);
    // The path is fetched while the application still runs, since the file is read only after it
    // has been destroyed.
    const std::string cacheFile = gx::GXFileUtils::sharedFileUtils()->getWritablePath() + "TrackerCache.json";
    // Destroying the application stands for the end of the program: it has to write the cache file
    // and remove the tracker instance.
    _app.reset();
    EXPECT_EQ(VRN::StatsTracker::getInstance(), nullptr);
    std::string out;
    // With -e, jq fails when the result is false or null, so this covers a missing counter, a
    // negative one and a file that is not JSON. tonumber accepts the counter as text or as a
    // number.
    ASSERT_EQ(testsupport::runCommand("jq -e '.time_ltd | tonumber >= 0' " + cacheFile, &out), 0) << out;
}

} // namespace

#include "gxplatform/WebViewHost.h"
#include "testsupport/Files.h"

namespace {

// Keeps what a web view tells its delegate, so a test can wait for a count or a list to change.
// With allow set to false it refuses each load it is asked about.
struct RecordingDelegate : gx::extension::GXWebViewDelegate {
    int finished = 0;
    std::vector<std::string> failures;
    std::vector<std::string> asked;
    bool allow = true;
    bool webViewShouldStartLoad(gx::extension::GXWebView*, const VRN::URL& url, int) override
    {
        // Recorded before the answer is given, so refused addresses appear in the list as well.
        asked.push_back(url.toString());
        return allow;
    }
    void webViewDidFinishLoad(gx::extension::GXWebView*) override { ++finished; }
    void webViewDidFailLoad(gx::extension::GXWebView*, const std::string& error) override { failures.push_back(error); }
};

// A local page reports finished; a missing one reports failed and keeps the
// page shown before; a delegate that refuses keeps the view where it is.
TEST_F(AppTest, WebViewReportsFinishedAndFailedLoadsToItsDelegate)
{
    ASSERT_FALSE(xserver().display().empty()) << xserver().error();
    std::unique_ptr<gx::GXEGLViewProtocol> window(testsupport::openGLTestWindow("webview", 64, 64));
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(app().applicationDidFinishLaunching());
    testsupport::TempDir site;
    testsupport::writeFile(site.file("page.html"), "<html><body><p>Rules of the hills</p></body></html>");
    gx::extension::GXWebView* view = gx::extension::GXWebView::create();
    ASSERT_NE(view, nullptr);
    view->setContentSize(gx::GXSize(200, 100));
    RecordingDelegate delegate;
    // The view keeps a plain pointer to this local, so the test sets it back to null before the
    // delegate goes out of scope.
    view->delegate = &delegate;
    // Before any page is loaded there is nothing to run the script in, and the answer is an empty
    // string.
    EXPECT_EQ(view->evaluateJavaScript("1+1"), "");

    VRN::URL page;
    ASSERT_TRUE(page.parse("file://" + site.file("page.html")));
    view->loadURL(page);
    EXPECT_TRUE(pump([&] { return delegate.finished == 1; })) << delegate.finished;
    EXPECT_TRUE(delegate.failures.empty());
    // Reaches the platform side of the view, because two addresses have to be told apart: the
    // host's is that of the page on show, the view's is that of the last load asked for.
    auto* impl = dynamic_cast<gx::extension::WebViewWebkit*>(view->getImpl());
    ASSERT_NE(impl, nullptr);
    EXPECT_EQ(impl->host()->currentURL(), page.toString());

    VRN::URL missing;
    ASSERT_TRUE(missing.parse("file://" + site.file("missing.html")));
    view->loadURL(missing);
    EXPECT_TRUE(pump([&] { return delegate.failures.size() == 1; }));
    EXPECT_EQ(delegate.finished, 1);
    EXPECT_EQ(impl->host()->currentURL(), page.toString()); // the page before stays
    // After the failed load the two differ: the host still shows page.html while the view reports
    // missing.html.
    EXPECT_EQ(view->getURL().toString(), missing.toString());

    delegate.allow = false;
    view->loadURL(page);
    // The count is still 1 from the first load, so the refused one did not report a finish.
    EXPECT_EQ(delegate.finished, 1);
    EXPECT_FALSE(delegate.asked.empty());
    view->loadHTMLString("<p>news</p>");
    // The view's address is page.html again and no longer missing.html; the HTML string brings no
    // address of its own.
    EXPECT_EQ(view->getURL().toString(), page.toString());
    view->delegate = nullptr;
}

} // namespace

#include "kvapp/KV2UserDetailsService.h"
#include "webservices/Authentication.h"

namespace {

// Launch registers the user-details service; without an account gate it
// answers at once that the user could not be had.
TEST_F(AppTest, LaunchRegistersTheUserDetailsService)
{
    auto& a = app();
    ASSERT_TRUE(a.applicationDidFinishLaunching());
    authentication::AuthenticationManager::destroyInstance(); // no account gate
    auto service = std::dynamic_pointer_cast<kvapp::KV2UserDetailsService>(gx::extension::UserDetailsService::get());
    ASSERT_NE(service, nullptr);
    int answers = 0;
    gx::extension::UserDetailsResult last;
    // The answer is expected before requestUser returns, which is why the count is checked without
    // pumping. The null request tells the caller that nothing is pending.
    auto request = service->requestUser(7, {"onlinegames"}, [&](const gx::extension::UserDetailsResult& r) {
        ++answers;
        last = r;
    });
    EXPECT_EQ(request, nullptr);
    EXPECT_EQ(answers, 1);
    EXPECT_FALSE(last.ok);
    // The end of the application has to take its service out again; otherwise later look-ups would
    // reach an object tied to an application that is gone.
    _app.reset();
    EXPECT_EQ(gx::extension::UserDetailsService::get(), nullptr);
}

} // namespace

namespace {

// The keyboard's pointer in a web page: it starts at the centre, moves a
// step per direction, lets the focus go at the edge, and the activate
// button follows the link under it.
TEST_F(AppTest, WebViewFocusMovesAPointerAndClicksTheLinkUnderIt)
{
    ASSERT_FALSE(xserver().display().empty()) << xserver().error();
    std::unique_ptr<gx::GXEGLViewProtocol> window(testsupport::openGLTestWindow("webfocus", 64, 64));
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(app().applicationDidFinishLaunching());
    testsupport::TempDir site;
    std::string lines;
    // Twelve rows of long links without a margin fill the small view, so a link lies under the
    // pointer wherever the steps below leave it.
    for (int i = 0; i < 12; ++i)
        lines += "<a href=\"next.html\">" + std::string(60, 'w') + "</a><br>";
    testsupport::writeFile(site.file("page.html"), "<html><body style=\"margin:0\">" + lines + "</body></html>");
    testsupport::writeFile(site.file("next.html"), "<html><body><p>next</p></body></html>");
    gx::extension::GXWebView* view = gx::extension::GXWebView::create();
    ASSERT_NE(view, nullptr);
    view->setContentSize(gx::GXSize(200, 100));
    RecordingDelegate delegate;
    view->delegate = &delegate;
    VRN::URL page;
    ASSERT_TRUE(page.parse("file://" + site.file("page.html")));
    view->loadURL(page);
    ASSERT_TRUE(pump([&] { return delegate.finished == 1; }));

    ASSERT_TRUE(view->isFocusContainer());
    auto manager = std::dynamic_pointer_cast<gx::extension::WebViewFocusManager>(view->getFocusManager());
    ASSERT_NE(manager, nullptr);
    // Entering without a direction puts the pointer at the centre: a view of 200 by 100 gives 100,
    // 50.
    manager->enterFocus(gx::extension::Direction::none(), nullptr);
    EXPECT_EQ(manager->getPointer().x, 100);
    EXPECT_EQ(manager->getPointer().y, 50);
    EXPECT_NE(view->getChildByTag(gx::extension::WebViewFocusManager::kPointerTag), nullptr);
    const gx::extension::Direction right(1, 0, 0), up(0, 1, 0);
    // Up adds to y, since the engine's y axis points upwards, against that of a web page.
    EXPECT_TRUE(manager->moveFocus(up, nullptr));
    EXPECT_EQ(manager->getPointer().y, 50 + gx::extension::WebViewFocusManager::kStep);
    int steps = 0;
    // moveFocus() returns false when the step would leave the view, which lets the focus pass to
    // the next control; the pointer itself stays where it was. Four steps from 100 to 196 are 24
    // each, and a fifth would reach 220 in a view 200 wide.
    while (manager->moveFocus(right, nullptr))
        ++steps;
    EXPECT_EQ(steps, 4); // 100 -> 196, the next step would leave the view
    EXPECT_EQ(manager->getPointer().x, 196);

    // The first page load was recorded too, so the list is emptied to leave only what the buttons
    // cause.
    delegate.asked.clear();
    // A default event is the activate button. Button 1 is not the web view's business: it returns
    // false, so others can handle it, and no link is followed.
    gx::extension::FocusButtonEvent activate, back;
    back.button = 1;
    EXPECT_FALSE(manager->handleButtonEvent(back));
    EXPECT_TRUE(delegate.asked.empty());
    EXPECT_TRUE(manager->handleButtonEvent(activate));
    // The click reaches the page engine, and the question to the delegate comes back later through
    // the queue, so this has to be pumped.
    EXPECT_TRUE(pump([&] { return !delegate.asked.empty(); }));
    ASSERT_FALSE(delegate.asked.empty());
    EXPECT_NE(delegate.asked.back().find("next.html"), std::string::npos) << delegate.asked.back();
    manager->clearFocus();
    EXPECT_EQ(view->getChildByTag(gx::extension::WebViewFocusManager::kPointerTag), nullptr);
    view->delegate = nullptr;
}

// Home, End, Page Up and Page Down on a focused long page: to its end and
// back, a view less a step at a time, the thumb and its track following.
TEST_F(AppTest, PageKeysMoveAFocusedPageToItsEndsAndByAView)
{
    ASSERT_FALSE(xserver().display().empty()) << xserver().error();
    std::unique_ptr<gx::GXEGLViewProtocol> window(testsupport::openGLTestWindow("webpages", 64, 64));
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(app().applicationDidFinishLaunching());
    testsupport::TempDir site;
    std::string lines;
    // Forty lines are several times the view's height of 100, so there is room for two Page Down
    // steps.
    for (int i = 0; i < 40; ++i)
        lines += "<p style=\"margin:0\">line " + std::to_string(i) + "</p>";
    testsupport::writeFile(site.file("page.html"), "<html><body style=\"margin:0\">" + lines + "</body></html>");
    gx::extension::GXWebView* view = gx::extension::GXWebView::create();
    ASSERT_NE(view, nullptr);
    view->setContentSize(gx::GXSize(200, 100));
    RecordingDelegate delegate;
    view->delegate = &delegate;
    VRN::URL page;
    ASSERT_TRUE(page.parse("file://" + site.file("page.html")));
    view->loadURL(page);
    ASSERT_TRUE(pump([&] { return delegate.finished == 1; }));
    auto manager = std::dynamic_pointer_cast<gx::extension::WebViewFocusManager>(view->getFocusManager());
    ASSERT_NE(manager, nullptr);
    manager->enterFocus(gx::extension::Direction::none(), nullptr);
    // Looks through the view's direct children by their assigned name and returns null if there is
    // none, which the assertions below turn into a clear failure.
    auto named = [&](const char* name) -> gx::GXNode* {
        for (unsigned i = 0; i < view->getChildrenCount(); ++i) {
            auto* child = static_cast<gx::GXNode*>(view->getChildren()->objectAtIndex(i));
            if (child->getAssignedName() == name)
                return child;
        }
        return nullptr;
    };
    gx::GXNode* thumb = named("scrollThumb");
    gx::GXNode* track = named("scrollTrack");
    ASSERT_NE(thumb, nullptr);
    ASSERT_NE(track, nullptr);
    EXPECT_FLOAT_EQ(track->getContentSize().height, 100) << "the track runs the view's whole height";
    // Gives the distance from the view's top to the thumb's top. Positions count from the bottom,
    // so a thumb 20 high at y 80 gives 100 - (80 + 20) = 0, the top of the page.
    auto thumbTop = [&] { return 100 - (thumb->getPositionY() + thumb->getContentSize().height); };
    using gx::extension::PageKey;
    EXPECT_FLOAT_EQ(thumbTop(), 0);
    EXPECT_TRUE(manager->handlePageKey(PageKey::End));
    // The thumb rests on the track's bottom at y 0. Half a unit is allowed, because scroll
    // positions are rounded on the way to the thumb.
    EXPECT_NEAR(thumb->getPositionY(), 0, 0.5f) << "End shows the page's end";
    EXPECT_TRUE(manager->handlePageKey(PageKey::End)) << "the key stays with the page at its end";
    EXPECT_TRUE(manager->handlePageKey(PageKey::Home));
    EXPECT_NEAR(thumbTop(), 0, 0.5f) << "Home shows the page's top";
    EXPECT_TRUE(manager->handlePageKey(PageKey::PageDown));
    // The first step serves as the measure for the second: if one Page Down moves the thumb by 12,
    // two have to bring it to 24, within 1. The real distance depends on the font's line height
    // and so is not written down.
    const float afterOne = thumbTop();
    EXPECT_GT(afterOne, 0);
    EXPECT_TRUE(manager->handlePageKey(PageKey::PageDown));
    EXPECT_NEAR(thumbTop(), 2 * afterOne, 1.0f) << "each Page Down moves as far";
    EXPECT_TRUE(manager->handlePageKey(PageKey::PageUp));
    EXPECT_TRUE(manager->handlePageKey(PageKey::PageUp));
    EXPECT_NEAR(thumbTop(), 0, 0.5f);
    // Asked directly, the view says that it could not scroll. The focus manager above still claims
    // the key at the page's end, so the focus does not jump away there.
    EXPECT_FALSE(view->scrollForKey(PageKey::PageUp)) << "nothing above the top";
    manager->clearFocus();
    view->delegate = nullptr;
}
} // namespace

#include "gxext/controls/GXButtonProtocol.h"
#include "gxext/controls/GXControl.h"

namespace {

// The smallest node that is also a button. It differs from a plain GXNode only in the protocol, so
// the protocol is what the hook must go by.
struct ConsoleButton : gx::GXNode, gx::extension::GXButtonProtocol {
    void prepareForSelection() override {}
};

// The console's screen hooks: buttons are told from other nodes, the name
// display of the controls follows "showButtons", and the notch preview needs
// a running screen.
TEST_F(AppTest, ConsoleScreenHooksTellButtonsAndSwitchTheirNames)
{
    // The hooks come from a static function, so the test needs no application object.
    gx::Console::UIHooks hooks = VRN::ApplicationBase::consoleScreenHooks();
    ASSERT_TRUE(hooks.isButton && hooks.setShowControlNames && hooks.showIphoneXLayout);
    ConsoleButton button;
    gx::GXNode plain;
    EXPECT_TRUE(hooks.isButton(&button));
    EXPECT_FALSE(hooks.isButton(&plain));
    // The switch is static and shared by all controls, so the test turns it off again below.
    hooks.setShowControlNames(true);
    EXPECT_TRUE(gx::extension::GXControl::getShowButtonNames());
    hooks.setShowControlNames(false);
    EXPECT_FALSE(gx::extension::GXControl::getShowButtonNames());
    EXPECT_FALSE(hooks.showIphoneXLayout(true)) << "no screen runs";
}

} // namespace

#include "kvapp/KV2Authentication.h"
#include "analytics/AnalyticsSettings.h"
#include "webservices/WebServiceSettings.h"

namespace {

// The installed authentication manager: its gate takes the client
// credentials of the web-service settings, and a request is answered (with
// no session in this build) instead of waiting for ever.
TEST_F(AppTest, InstalledAuthenticationManagerTakesTheSettingsCredentialsAndAlwaysAnswers)
{
    auto& a = app();
    ASSERT_TRUE(a.applicationDidFinishLaunching());
    // Called by hand after launch with the same inputs the application can supply: its settings,
    // the writable folder and its user agent.
    kvapp::installAuthentication(*a.getSettings(), gx::GXFileUtils::sharedFileUtils()->getWritablePath(),
                                 a.buildUserAgent());
    std::shared_ptr<VRN::OAuthGate> gate = authentication::AuthenticationManager::getOAuthGate();
    ASSERT_NE(gate, nullptr);
    std::string id, secret;
    ASSERT_TRUE(gate->getCredentials(id, secret));
    EXPECT_EQ(id, VRN::WebServiceSettings::oauthClientId());
    EXPECT_EQ(id, "kv-win");
    // Counted apart from the session, because a null session is the expected answer and would look
    // the same as no answer at all.
    int answers = 0;
    std::shared_ptr<authentication::OnlineSession> session;
    authentication::AuthenticationManager::authenticate(false, "test",
                                                        [&](std::shared_ptr<authentication::OnlineSession> s) {
                                                            ++answers;
                                                            session = s;
                                                        });
    EXPECT_TRUE(pump([&] {
        // No frame loop runs in a test, so the manager is given its time here, a tenth of a second
        // per round, besides the draining of the queue.
        authentication::AuthenticationManager::update(0.1f);
        return answers == 1;
    }));
    EXPECT_EQ(session, nullptr);
    _app.reset();
    EXPECT_EQ(authentication::AuthenticationManager::getOAuthGate(), nullptr);
}

// Every outside host of the web services is a user default: absent or
// empty, the built-in host stays; set, it replaces it; and an empty one turns
// an optional service (status page, analytics) off.
TEST_F(AppTest, HostSettingsReplaceTheBuiltInHostsAndEmptyOnesTurnOptionalServicesOff)
{
    // One row per host: the settings key, the static getter that reports the value in force, and
    // whether an empty setting switches the service off or leaves the built-in host.
    struct Host {
        const char* key;
        std::string (*read)();
        bool optional;
    };
    const Host hosts[] = {{"accountApiHost", VRN::WebServiceSettings::apiHost, false},
                          {"siteApiBase", VRN::WebServiceSettings::siteApiBase, false},
                          {"passwordStrengthHost", VRN::WebServiceSettings::passwordStrengthHost, false},
                          {"statusPageHost", VRN::WebServiceSettings::statusPageHost, true},
                          {"statusTestHost", VRN::WebServiceSettings::statusTestHost, true},
                          {"analyticsHost", VRN::AnalyticsSettings::host, true}};
    auto& a = app();
    // app() has just put loopback or empty hosts in place, so the keys are removed to reach the
    // state of a fresh installation.
    for (const Host& h : hosts)
        a.getSettings()->removeKey(h.key);
    // The hosts in force are static and may still hold values from an earlier test. Only after
    // both resets do the getters give the built-in hosts that the test takes as its reference.
    VRN::WebServiceSettings::reset();
    VRN::AnalyticsSettings::reset();
    std::map<std::string, std::string> builtIn;
    for (const Host& h : hosts)
        builtIn[h.key] = h.read();
    ASSERT_TRUE(a.applicationDidFinishLaunching());
    for (const Host& h : hosts)
        EXPECT_EQ(h.read(), builtIn[h.key]) << h.key << " unset";
    const std::string writable = gx::GXFileUtils::sharedFileUtils()->getWritablePath();
    for (const Host& h : hosts)
        a.getSettings()->setStringForKey(h.key, "");
    // Applies the settings again without a second launch, so the same application can go through
    // the empty and the filled state in turn.
    kvapp::installAuthentication(*a.getSettings(), writable, a.buildUserAgent());
    for (const Host& h : hosts)
        EXPECT_EQ(h.read(), h.optional ? std::string() : builtIn[h.key]) << h.key << " empty";
    for (const Host& h : hosts)
        a.getSettings()->setStringForKey(h.key, std::string("127.0.0.1:9/") + h.key + "/");
    kvapp::installAuthentication(*a.getSettings(), writable, a.buildUserAgent());
    for (const Host& h : hosts)
        EXPECT_EQ(h.read(), std::string("127.0.0.1:9/") + h.key + "/") << h.key << " set";
    // The static hosts are put back, or later tests in this process would go on with the addresses
    // made up here.
    VRN::WebServiceSettings::reset();
    VRN::AnalyticsSettings::reset();
}

// libcurl's trace is on only when the user default asks for it.
TEST_F(AppTest, TransferDiagnosticsFollowTheirUserDefault)
{
    VRN::WebServiceSettings::reset();
    for (bool asked : {false, true}) {
        SCOPED_TRACE(asked ? "asked" : "not asked");
        // Preset to the opposite of what is expected, so launch has to write the flag in both
        // rounds; leaving it alone would fail either way.
        VRN::WebServiceSettings::setVerboseTransfers(!asked);
        auto& a = app();
        if (asked)
            gx::GXUserDefault::sharedUserDefault()->setBoolForKey("verboseTransfers", true);
        ASSERT_TRUE(a.applicationDidFinishLaunching());
        EXPECT_EQ(asked, VRN::WebServiceSettings::verboseTransfers());
        // Gives the second round a fresh application by running the fixture's steps by hand. The
        // extra SetUp() pairs with the TearDown() that gtest calls at the end. The data folder is
        // the same in both rounds, so the round without the setting goes first.
        TearDown();
        SetUp();
    }
    VRN::WebServiceSettings::reset();
}

// The account settings live in the application's settings under their keys.
TEST_F(AppTest, AccountSettingsKeepLoginIdAndSession)
{
    auto& a = app();
    kvapp::KV2AccountSettings account(*a.getSettings());
    account.setVrnLogin("hill-walker");
    account.setVrnId(42);
    // This is 2^53 + 1, the first whole number a double cannot hold. Passed through a double it
    // would come back as 9007199254740992; it is stored as text and keeps its last digit.
    account.setSessionId(9007199254740993LL);
    EXPECT_EQ(a.getSettings()->getStringForKey("VRNlogin", ""), "hill-walker");
    EXPECT_EQ(a.getSettings()->getIntegerForKey("vrnId", 0), 42);
    EXPECT_EQ(a.getSettings()->getStringForKey("sessionId", "x"), "9007199254740993");
    EXPECT_EQ(account.getSessionId(), 9007199254740993LL);
    // Zero means no session and is stored as an empty string, not as "0"; reading that back gives
    // 0 again.
    account.setSessionId(0);
    EXPECT_EQ(a.getSettings()->getStringForKey("sessionId", "x"), "");
    EXPECT_EQ(account.getSessionId(), 0);
    // The whole text has to be a number. Reading only the leading digits would give session 12,
    // which the server never issued to this user.
    a.getSettings()->setStringForKey("sessionId", "12abc");
    EXPECT_EQ(account.getSessionId(), 0) << "a damaged value reads as no session";
}

} // namespace

#include "kvapp/GXLib.h"
#include "kvapp/KV2Authentication.h"
#include "kvapp/KestrevaleLib.h"

#include "onlineui/session/UISession.h"

#include "groundfloor/GXEnhancedTableView.h"
#include "onlineui/players/TimerIndicatorController.h"

#include "analytics/StatsTrackerGeneric.h"
#include "webservices/VRNWebService.h"

#include "TestTlsServer.h"
#include "testsupport/TestCertificates.h"

namespace {

// The online client the program makes: the server, CA file and pins of the
// settings; the UI session signs in with the request's token.
class OnlineWiringTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        // Checked before the server is made, since it cannot start without its certificate and
        // key.
        ASSERT_TRUE(certificates().ok());
        // The first rule answers the sign-in with a player whose id is 1 and whose w_w_w_id is 42;
        // the session must later report the 42. The second rule echoes requests numbered 777.
        server = std::make_unique<asyncclient::test::TestTlsServer>(
            certificates().serverCert(), certificates().serverKey(),
            R"(rule { request_number: 400 answer { request_number: 406 [com.vornhale.async.AsyncConnectedRequest.async_connected_request] { session { id: 777 } player { name: "me" id: 1 w_w_w_id: 42 } } } }
rule { request_number: 777 echo: true })");
    }
    void TearDown() override
    {
        // A session is closed while both the server and the application still exist, and the queue
        // is pumped for up to 10 seconds so the closing can complete. Only then are the session,
        // the server and the application dropped, in that order.
        if (session) {
            bool closed = false;
            session->disconnect(async::StatusCompletion([&](const std::error_code&) { closed = true; }));
            pump([&] { return closed; }, 10s);
            session.reset();
        }
        server.reset();
        AppTest::TearDown();
    }
    static testsupport::TestCertificates& certificates()
    {
        // Made once, on first use, and shared by the tests of this class, so the server and the
        // client's CA file belong together.
        static testsupport::TestCertificates made;
        return made;
    }
    // createSession of the application's services; the error's value (-1: no answer).
    int createSession(const std::string& pins)
    {
        auto& a = app();
        a.setupEngine();
        // The server picks its own port, so the address can be put together only now, after
        // SetUp() has started it.
        a.getSettings()->setStringForKey("asyncServerName", "localhost:" + std::to_string(server->port()));
        a.getSettings()->setStringForKey("caFilePath", certificates().caFile());
        a.getSettings()->setStringForKey("asyncServerPins", pins);
        kvapp::KV2AuthenticationServices services;
        authentication::SessionRequest request;
        request.login = "me";
        request.accessToken = "tok-42";
        request.userAgent = "Kestrevale/3";
        request.fullUserAgent = "Kestrevale/3 (Linux)";
        // Marks that no answer has come. Zero means success, so it could not serve as the starting
        // value; if the wait below runs out, -1 is returned and counts as a failure.
        int code = -1;
        services.createSession(request,
                               [&](const std::error_code& e, std::shared_ptr<authentication::OnlineSession> s) {
                                   code = e.value();
                                   // On a failed sign-in there is no session to cast, and the
                                   // member becomes null, which the tests and TearDown() check
                                   // before they disconnect.
                                   session = std::dynamic_pointer_cast<gx::extension::UISession>(s);
                               });
        pump([&] { return code != -1; }, 30s);
        return code;
    }
    // SHA-256 of the server key as openssl computes it, in hex.
    static std::string serverPin()
    {
        std::string out;
        testsupport::runCommand("openssl x509 -in " + certificates().serverCert() +
                                    " -pubkey -noout | openssl pkey -pubin -outform der | sha256sum | cut -c1-64",
                                &out);
        // Cuts off the newline. If a tool fails, the text is shorter than 64 characters, and the
        // caller's size check stops the test.
        return out.substr(0, 64);
    }

    std::unique_ptr<asyncclient::test::TestTlsServer> server;
    std::shared_ptr<gx::extension::UISession> session;
};

TEST_F(OnlineWiringTest, CreateSessionSignsInToTheServerOfTheSettings)
{
    // With no pins set, the CA file alone decides whether the server is accepted.
    ASSERT_EQ(createSession(""), 0);
    ASSERT_TRUE(session);
    EXPECT_TRUE(session->isAuthenticated());
    EXPECT_EQ(session->getLocalPlayerId(), 42);
    ASSERT_TRUE(server->waitForPackets(1));
    const auto signInPacket = server->received()[0];
    const auto& auth = signInPacket.payload().GetExtension(com::vornhale::async::AsyncAuthRequest::async_auth_request);
    EXPECT_EQ(auth.partner_token().sessiontoken(), "tok-42");
    EXPECT_EQ(auth.name(), "me");
    // The short user agent is sent, not the full one with "(Linux)" that the request also carries.
    EXPECT_EQ(auth.user_agent().user_agent(), "Kestrevale/3");
}

// With pins set the server's key must be one of them (openssl's digest of
// the test server's key passes, another is refused); a pin that does not
// read keeps the check on.
TEST_F(OnlineWiringTest, PinsDecideWhichServerKeysAreTrusted)
{
    const std::string pin = serverPin();
    ASSERT_EQ(pin.size(), 64u);
    // The first row is a list whose first pin differs in its leading characters and whose second
    // is right, so one match among several is enough. The second row is well formed but belongs to
    // no key here. The third cannot be read, and must refuse the server instead of counting as an
    // empty list, which would accept it.
    const struct {
        std::string pins;
        bool accepted;
    } cases[] = {
        {"00" + pin.substr(2) + ", " + pin, true},
        {std::string(64, 'a'), false},
        {"not-a-pin", false},
    };
    for (const auto& c : cases) {
        const int code = createSession(c.pins);
        // Only zero is success. The kind of error is left open, and -1 for no answer counts as
        // refused too.
        EXPECT_EQ(code == 0, c.accepted) << c.pins << ": " << code;
        if (session) {
            bool closed = false;
            session->disconnect(async::StatusCompletion([&](const std::error_code&) { closed = true; }));
            pump([&] { return closed; }, 10s);
            session.reset();
        }
        // The next round calls app() again, so the old application is destroyed first and two are
        // not alive at the same time.
        _app.reset();
    }
}

TEST_F(AppTest, TheLatestVersionIsAskedForThisProduct)
{
    // Asked before app() is called: the request is made from the running application, and without
    // one the answer is null and not a failure.
    EXPECT_EQ(kvapp::KV2AuthenticationServices().createLatestVersionRequest(), nullptr) << "no application yet";
    auto& a = app();
    a.setupEngine();
    auto request = kvapp::KV2AuthenticationServices().createLatestVersionRequest();
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(request->getPath(), "version.php");
}

// After launch a scene replacement that asks for statistics sends one
// "screen_display"; one that does not sends nothing.
TEST_F(AppTest, LaunchInstallsTheScreenDisplayTracker)
{
    auto& a = app();
    ASSERT_TRUE(a.applicationDidFinishLaunching());
    auto* tracker = dynamic_cast<VRN::StatsTrackerGeneric*>(VRN::StatsTracker::getInstance());
    ASSERT_NE(tracker, nullptr);
    // Launch may have counted events already, so the two replacements are judged by the change in
    // the count.
    const std::int32_t before = tracker->getEventCount();
    gx::GXDirector* director = gx::GXDirector::sharedDirector();
    auto shown = gx::GXObjectPtr<gx::GXScene>::adopt(new gx::GXScene("screens/ProbeScreen"));
    // Statistics are asked for by default. The count is read straight after the call, so the event
    // is sent during the replacement and not in a later frame.
    director->replaceScene(shown.get());
    EXPECT_EQ(tracker->getEventCount(), before + 1);
    director->replaceScene(gx::GXScene::create(), gx::GXDirector::kNoStats);
    EXPECT_EQ(tracker->getEventCount(), before + 1);
}

// The library objects load their dependencies first, once each.
TEST_F(AppTest, LibrariesLoadTheirDependenciesFirst)
{
    kvapp::KestrevaleLib& game = kvapp::KestrevaleLib::getInstance();
    EXPECT_EQ(game.getName(), "Kestrevale");
    EXPECT_NE(game.getBundlePath().find("Kestrevale.bundle/"), std::string::npos);
    EXPECT_NE(VRN::DynObjectClass::findByName("VRN::DynObject"), nullptr) << "the foundation's classes";
    // A file that is not in the bundle gives an empty string, so callers can test for it without
    // touching the disk themselves.
    EXPECT_EQ(game.getResourcePath("no-such-file.pem"), "");
    // Fetching the instance is enough to load the library; the classes named below can then be
    // found by name.
    gx::GXLib::getInstance();
    for (const char* name : {"GXBoxLayoutStrategy", "GXGridLayoutStrategy", "GXStackLayoutStrategy",
                             "NodeLoadingFacilities", "NodeController", "TimerIndicatorController"})
        EXPECT_NE(VRN::DynObjectClass::findByName(name), nullptr) << name;
    // Made by name alone, which is how layouts come to their controllers. The caller owns the new
    // object and releases it below.
    VRN::DynObject* made = VRN::DynObjectClass::findByName("TimerIndicatorController")->createInstance();
    auto* timer = dynamic_cast<gx::extension::TimerIndicatorController*>(made);
    ASSERT_NE(timer, nullptr);
    timer->release();
}

TEST_F(AppTest, SetUpRegistersTheEnhancedTableAndMarkupViewLoaders)
{
    auto& a = app();
    // Only the set-up step is run, without a launch, so both loaders have to be registered that
    // early.
    a.setupEngine();
    auto* library = gx::extension::GXNodeLoaderLibrary::sharedGXNodeLoaderLibrary();
    // The cast checks the loader's own type: a general loader registered under the name would be
    // found too, but would build the wrong node.
    EXPECT_NE(dynamic_cast<gx::extension::GXEnhancedTableViewLoader*>(library->getGXNodeLoader("GXEnhancedTableView")),
              nullptr);
    EXPECT_NE(dynamic_cast<gx::extension::VRNMLViewLoader*>(library->getGXNodeLoader("VRNMLView")), nullptr);
    auto view = gx::GXObjectPtr<gx::extension::VRNMLView>::adopt(new gx::extension::VRNMLView());
    EXPECT_EQ(view->getLanguage(), "en");
}

} // namespace
