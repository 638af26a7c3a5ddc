// What the launched application tells of the online service's state: the
// infrastructure status the debug console's "infraStatusTest" fetches from a
// loopback status page and the restriction badges' indicator that follows
// it, the gain and loss of the player's token, and the answer of an
// authentication whose box no scene can show.
#include "kvapp/KV2Application.h"
#include "kvapp/SettingsCommand.h"

#include "AppTestSupport.h"
#include "TestServer.h"

#include "onlineui/boxes/OnlineFeatureRestrictionBadgeController.h"
#include "webservices/Authentication.h"
#include "webservices/OAuthGate.h"
#include "webservices/WebServiceSettings.h"

#include "VRN/NotificationCenter.h"
#include "VRN/SystemUtils.h"
#include "VRN/Version.h"
#include "gx/GXFileUtils.h"
#include "gx/GXOperationPool.h"
#include "gx/GXUserDefault.h"
#include "gx/UserDefaultDocument.h"
#include "testsupport/LogCapture.h"
#include "testsupport/LoopbackPorts.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

class OnlineStateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("XDG_DATA_HOME", _home.path().c_str(), 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        gx::GXPoolManager::sharedPoolManager()->push();
        VRN::WebServiceSettings::reset();
    }
    void TearDown() override
    {
        VRN::NotificationCenter::getInstance().removeObserver(this);
        _app.reset();
        VRN::setInternetConnectionProbe(nullptr);
        VRN::WebServiceSettings::reset();
        gx::GXUserDefault::purgeSharedUserDefault();
        gx::GXUserDefault::invalidateUserDefault();
        gx::UserDefaultDocument::instance().clearLoadStatus();
        gx::GXFileUtils::purgeFileUtils();
        gx::GXPoolManager::purgePoolManager();
        unsetenv("XDG_DATA_HOME");
    }
    // The application launched without a window (no director, no scene), with
    // these user defaults set before.
    kvapp::KV2Application& launched(const std::vector<std::pair<std::string, std::string>>& defaults = {})
    {
        kvapp::KV2Application::LaunchOptions options;
        options.window = false;
        _app = std::make_unique<kvapp::KV2Application>(options);
        for (const auto& [key, value] : defaults)
            gx::GXUserDefault::sharedUserDefault()->setStringForKey(key.c_str(), value);
        EXPECT_TRUE(_app->applicationDidFinishLaunching());
        return *_app;
    }
    static bool pump(const std::function<bool()>& done, std::chrono::milliseconds limit = 30s)
    {
        return testsupport::waitFor(
            [&] {
                if (auto pool = gx::GXOperationPool::instance())
                    pool->drain();
                return done();
            },
            limit);
    }
    // Notes each of these notifications in told, in order.
    void listen(const std::vector<std::string>& names)
    {
        for (const std::string& name : names)
            VRN::NotificationCenter::getInstance().addObserver(
                this, name, [this, name](void*, const VRN::Notification&) { told.push_back(name); });
    }
    static bool infrastructureAvailable()
    {
        const auto& tests = gx::extension::onlineFeatureRestrictionTests();
        auto it = tests.find(gx::extension::OnlineFeatureRestriction::NoInfraConnection);
        return it != tests.end() && it->second();
    }
    static std::size_t requestsTo(const wstest::TestServer& server, const std::string& path)
    {
        std::size_t count = 0;
        for (const auto& request : server.requests())
            count += request.method == "GET" && request.path == path;
        return count;
    }

    testsupport::TempDir _home;
    std::unique_ptr<kvapp::KV2Application> _app;
    std::vector<std::string> told;
};

std::string statusPage(const std::string& indicator, const std::string& description)
{
    return R"({"page":{"id":"kv","url":"http://status.example"},"status":{"indicator":")" + indicator +
           R"(","description":")" + description + R"("}})";
}

// "infraStatusTest" with a level name reads that level's test page, with
// "default" the status page; the level becomes the indicator the
// restriction badges read ("online infrastructure unavailable" while it is
// not 0) and each change is posted once. Nothing is stored.
TEST_F(OnlineStateTest, TheConsolesInfraStatusTestFetchesTheStatusAndTheBadgesIndicatorFollowsIt)
{
    wstest::TestServer server(false);
    server.addFile("tests_status_major_api_v2_status.json", statusPage("major", "Partial System Outage"));
    server.addFile("api_v2_status.json", statusPage("none", "All Systems Operational"));
    auto& a =
        launched({{"statusPageHost", server.host()}, {"statusTestHost", "127.0.0.1:" + std::to_string(server.port())}});
    EXPECT_EQ(a.getInfraStatusIndicator(), 0) << "none until the first fetch";
    EXPECT_TRUE(infrastructureAvailable());
    listen({"InfraStatusChanged"});
    testsupport::LogCapture log;

    EXPECT_EQ(kvapp::SettingsCommand::run("set infraStatusTest major"), "infraStatusTest = major\n");
    ASSERT_TRUE(pump([&] { return a.getInfraStatusIndicator() == 2; })) << "the test page of level 2 was not read";
    EXPECT_TRUE(log.has("infraStatusTest set to major"));
    EXPECT_EQ(requestsTo(server, "/tests/status/major/api/v2/status.json"), 1u);
    EXPECT_EQ(told, std::vector<std::string>({"InfraStatusChanged"}));
    EXPECT_FALSE(infrastructureAvailable()) << "the badges' reason 2 applies";
    EXPECT_EQ(a.getStatusManager().getDescription(), "Partial System Outage");

    EXPECT_EQ(kvapp::SettingsCommand::run("set infraStatusTest default"), "infraStatusTest = default\n");
    ASSERT_TRUE(pump([&] { return a.getInfraStatusIndicator() == 0; })) << "the status page was not read";
    EXPECT_EQ(requestsTo(server, "/api/v2/status.json"), 1u);
    EXPECT_EQ(told.size(), 2u);
    EXPECT_TRUE(infrastructureAvailable());

    kvapp::SettingsCommand::run("set infraStatusTest bogus");
    pump([] { return false; }, 500ms);
    EXPECT_EQ(server.requests().size(), 2u) << "a name outside the levels fetches nothing";
    EXPECT_EQ(kvapp::SettingsCommand::run("get infraStatusTest"), "infraStatusTest = (unset)\n");
}

// Only a change of the player's own token that counts is told: gaining it,
// losing it; a public token, or the private one taken out to be refreshed
// and put back, tells nothing.
TEST_F(OnlineStateTest, TheLaunchTellsWhenThePlayersTokenIsGainedAndLost)
{
    launched();
    std::shared_ptr<VRN::OAuthGate> gate = authentication::AuthenticationManager::getOAuthGate();
    ASSERT_NE(gate, nullptr);
    listen({"ApplicationDidGainOnlineAuthorizationNotifID", "ApplicationDidLoseOnlineAuthorizationNotifID"});
    auto token = [](std::vector<VRN::OAuthToken::Scope> scopes) {
        return std::make_shared<VRN::OAuthToken>(std::move(scopes), "access", VRN::OAuthToken::Bearer, 3600.0,
                                                 "refresh", 0);
    };
    auto application = token({VRN::OAuthToken::Public});
    auto player = token({VRN::OAuthToken::Public, VRN::OAuthToken::Private});
    const struct {
        const char* step;
        std::function<void()> change;
        std::vector<std::string> told;
    } steps[] = {
        {"a public token", [&] { gate->addToken(application, true); }, {}},
        {"the player's token", [&] { gate->addToken(player, true); }, {"ApplicationDidGainOnlineAuthorizationNotifID"}},
        {"taken out to be refreshed", [&] { gate->removeToken(player, false); }, {}},
        {"refreshed", [&] { gate->addToken(player, true); }, {}},
        {"the public token goes", [&] { gate->removeToken(application, true); }, {}},
        {"the player's token goes",
         [&] { gate->removeToken(player, true); },
         {"ApplicationDidLoseOnlineAuthorizationNotifID"}},
        {"gone again", [&] { gate->removeToken(player, true); }, {}},
    };
    for (const auto& s : steps) {
        told.clear();
        s.change();
        EXPECT_EQ(told, s.told) << s.step;
    }
}

// Without a scene no box can be shown: the version checker's "update the
// application" box and the box of a session that could not be made are
// answered with their one button, so the waiting authentication is answered
// (without a session) instead of waiting for ever.
TEST_F(OnlineStateTest, AnAuthenticationWhoseBoxNoSceneCanShowIsAnswered)
{
    VRN::setInternetConnectionProbe([] { return true; });
    auto& a = launched({{"asyncServerName", "127.0.0.1:" + std::to_string(testsupport::freeLoopbackPort())}});
    (void)a;
    const struct {
        const char* box;
        VRN::Version latest;
        bool signedIn;
    } cases[] = {
        {"OnlinePlay_CheckVersion_Title", VRN::Version(99, 0, 0), false},
        {"ConnectionError_Title", VRN::Version(0, 0, 1), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.box);
        testsupport::LogCapture log;
        authentication::AuthenticationManager::getVersionChecker()->setLatestVersion(c.latest);
        if (c.signedIn)
            authentication::AuthenticationManager::getOAuthGate()->addToken(
                std::make_shared<VRN::OAuthToken>(
                    std::vector<VRN::OAuthToken::Scope>{VRN::OAuthToken::Public, VRN::OAuthToken::Private}, "priv-test",
                    VRN::OAuthToken::Bearer, 3600.0, "", 0),
                true);
        int answers = 0;
        std::shared_ptr<authentication::OnlineSession> session;
        authentication::AuthenticationManager::authenticate(false, "test",
                                                            [&](std::shared_ptr<authentication::OnlineSession> s) {
                                                                ++answers;
                                                                session = s;
                                                            });
        EXPECT_TRUE(pump([&] { return answers > 0; }, 60s)) << "the authentication was never answered";
        EXPECT_EQ(answers, 1);
        EXPECT_EQ(session, nullptr);
        EXPECT_TRUE(log.has(std::string("KV2AuthenticationServices - dialog ") + c.box)) << "the box it met";
    }
}

} // namespace
