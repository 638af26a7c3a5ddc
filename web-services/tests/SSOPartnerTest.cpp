#include "AccountFixture.h"

#include "webservices/PushNotificationManager.h"
#include "webservices/SSOPartner.h"

#include "testsupport/LogCapture.h"

using namespace VRN;
using wstest::pump;

namespace {

// The store client of the tests: says what the script says.
class ScriptedStore : public StoreClient {
public:
    bool isRunning() const override { return running; }
    bool hasUserInterface() const override { return userInterface; }
    bool hasFriendsInterface() const override { return friends; }
    uint64_t getSteamId() const override { return steamId; }
    uint32_t getAuthSessionTicket(std::vector<uint8_t>& out) override
    {
        ++ticketRequests;
        if (ticketRequests <= failingTickets)
            return 0;
        out = ticket;
        return 77;
    }
    bool running = true;
    bool userInterface = true;
    bool friends = true;
    uint64_t steamId = 0;
    std::vector<uint8_t> ticket = {0x0a, 0xff, 0x00};
    int failingTickets = 0;
    int ticketRequests = 0;
};

constexpr uint64_t kAlice = (1ull << 56) + (1ull << 52) + (1ull << 32) + 5;

class SSOPartnerTest : public wstest::AccountTest {
protected:
    void TearDown() override
    {
        SSOPartner::clearRegisteredPartners();
        AccountTest::TearDown();
    }
    std::shared_ptr<ScriptedStore> store = std::make_shared<ScriptedStore>();
};

TEST_F(SSOPartnerTest, WithoutAStoreClientThePartnerReportsNotRunning)
{
    testsupport::LogCapture log;
    SteamSSOPartner partner(480);
    EXPECT_TRUE(log.has("Steam app ID 480"));
    bool reported = true;
    partner.authenticate([&](SSOPartner* p, bool ok) {
        EXPECT_EQ(&partner, p);
        reported = ok;
    });
    EXPECT_FALSE(reported);
    EXPECT_FALSE(partner.isAuthenticated());
    int calls = 0;
    partner.runLoginWebService("kv-win", "test-secret", [&](std::shared_ptr<WebService>) { ++calls; });
    EXPECT_EQ(0, calls);
    EXPECT_TRUE(log.has("Steam API is NOT available"));
    EXPECT_FALSE(partner.getLoginWebService());
}

TEST_F(SSOPartnerTest, ValidStoreIdSignsInAndRegistersThePushDevice)
{
    store->steamId = kAlice;
    SteamSSOPartner partner(480, store);
    bool reported = false;
    partner.authenticate([&](SSOPartner*, bool ok) { reported = ok; });
    EXPECT_TRUE(reported);
    EXPECT_EQ("76561197960265733", partner.getPartnerUserId());
    EXPECT_EQ("steam:76561197960265733", partner.getPartnerLinkId());
    auto& push = PushNotificationManager::getInstance();
    EXPECT_EQ("76561197960265733", push.getDeviceToken());
    ASSERT_TRUE(push.getDevice());
    EXPECT_EQ(com::vornhale::game::push::Devices::STEAM, push.getDevice()->type());

    // An individual id with instance 0 is refused and the device stays.
    store->steamId = kAlice - (1ull << 32);
    partner.authenticate([&](SSOPartner*, bool ok) { reported = ok; });
    EXPECT_FALSE(reported);
    EXPECT_EQ("", partner.getPartnerUserId());
    EXPECT_EQ("76561197960265733", push.getDeviceToken());
}

TEST_F(SSOPartnerTest, StoreIdValidityRule)
{
    auto id = [](uint64_t universe, uint64_t type, uint64_t instance, uint64_t account) {
        return (universe << 56) | (type << 52) | (instance << 32) | account;
    };
    struct Case {
        uint64_t id;
        bool valid;
    };
    const Case cases[] = {
        {id(1, 1, 1, 5), true},  {id(1, 1, 0, 5), false}, {id(1, 1, 1, 0), false},  {id(0, 1, 1, 5), false},
        {id(5, 1, 1, 5), false}, {id(1, 0, 1, 5), false}, {id(1, 11, 1, 5), false}, {id(1, 7, 0, 9), true},
        {id(1, 7, 1, 9), false}, {id(1, 3, 4, 9), true},  {id(1, 3, 4, 0), false},  {id(4, 4, 0, 0), true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.valid, isValidSteamId(c.id)) << c.id;
}

TEST_F(SSOPartnerTest, LoginExchangesTheTicketOnceForAToken)
{
    testsupport::LogCapture log;
    store->steamId = kAlice;
    store->failingTickets = 2;
    SteamSSOPartner partner(480, store);
    std::vector<std::shared_ptr<WebService>> got;
    partner.runLoginWebService("kv-win", "test-secret", [&](std::shared_ptr<WebService> s) { got.push_back(s); });
    partner.runLoginWebService("kv-win", "test-secret", [&](std::shared_ptr<WebService> s) { got.push_back(s); });
    ASSERT_EQ(2u, got.size());
    EXPECT_EQ(got[0], got[1]);
    EXPECT_EQ(3, store->ticketRequests);
    EXPECT_TRUE(log.has("Create login web service - a service is already running"));
    ASSERT_TRUE(pump([&] { return !partner.getLoginWebService(); }));
    auto service = std::static_pointer_cast<OAuthTokenWebService>(got[0]);
    ASSERT_TRUE(service->getToken());
    EXPECT_TRUE(service->getToken()->hasScope(OAuthToken::Private));
    auto body = server.requests().at(0).body;
    EXPECT_NE(std::string::npos, body.find("session_ticket=0aff00"));
    EXPECT_NE(std::string::npos, body.find("app_id=480"));
    EXPECT_FALSE(log.has("0aff00"));
}

TEST_F(SSOPartnerTest, NoTicketAfterTheBoundedAttemptsMakesNoService)
{
    store->failingTickets = 100;
    SteamSSOPartner partner(480, store);
    int calls = 0;
    partner.runLoginWebService("kv-win", "s", [&](std::shared_ptr<WebService>) { ++calls; });
    EXPECT_EQ(0, calls);
    EXPECT_EQ(SteamSSOPartner::kTicketAttempts, store->ticketRequests);
    store->friends = false;
    testsupport::LogCapture log;
    partner.runLoginWebService("kv-win", "s", [&](std::shared_ptr<WebService>) { ++calls; });
    EXPECT_TRUE(log.has("SteamFriends API is NOT available"));
    EXPECT_EQ(0, calls);
}

TEST_F(SSOPartnerTest, RegistryFindsPartnersByCode)
{
    EXPECT_FALSE(SSOPartner::hasPartnerWithCode("12"));
    SSOPartner::registerPartner(std::make_unique<SteamSSOPartner>(480, store));
    EXPECT_TRUE(SSOPartner::hasPartnerWithCode("12"));
    EXPECT_FALSE(SSOPartner::hasPartnerWithCode(""));
    EXPECT_EQ(1u, SSOPartner::getRegisteredPartners().size());
    SSOPartner::clearRegisteredPartners();
    EXPECT_FALSE(SSOPartner::hasPartnerWithCode("12"));
}

class CountingListener : public PushNotificationListener {
public:
    void onPushNotification(const std::string&, const std::string&, int) override {}
};

TEST(PushNotificationManagerTest, ListenersAreKeptPerKeyInOrder)
{
    PushNotificationManagerSteam manager;
    EXPECT_EQ("", manager.getDeviceToken());
    EXPECT_EQ(nullptr, manager.getDevice());
    CountingListener a, b;
    manager.addListener(&a, "data");
    manager.addListener(&b, "data");
    manager.addListener(&a, "data");
    manager.removeListener(&a, "data");
    EXPECT_EQ((std::vector<PushNotificationListener*>{&b, &a}), manager.getListeners("data"));
    manager.removeListener(&b, "other");
    manager.removeListener(&a, "missing");
    EXPECT_EQ(2u, manager.getListeners("data").size());
    manager.registerSteamDevice(5);
    EXPECT_EQ("5", manager.getDeviceToken());
}

} // namespace
