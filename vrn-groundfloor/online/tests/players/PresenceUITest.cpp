/*
 * Runs the presence manager against a local TLS test server and measures, in real time, how long
 * the first registration (request 527) takes to arrive once an indicator carries a player id.
 */
#include "OnlineTestSupport.h"
#include "OnlineWindowSupport.h"

#include "onlineui/players/PresenceManagers.h"

using namespace onlinetest;
using gx::extension::OutOfGamePresenceManager;

namespace {

class PresenceUITest : public OnlineWindowTest {};

// The real period: a registration leaves with the first flush, four seconds
// after the manager started.
TEST_F(PresenceUITest, RegistrationsLeaveEveryFourSeconds)
{
    ASSERT_TRUE(sessionCertificates().ok());
    TestTlsServer server(sessionCertificates().serverCert(), sessionCertificates().serverKey(),
                         asyncclient::test::kSignInRule);
    auto session = connectSession(makeAsyncSession(server.port(), sessionSettings()));
    ASSERT_TRUE(session);
    gx::GXObjectPtr<OutOfGamePresenceManager> manager;
    const auto start = std::chrono::steady_clock::now();
    OutOfGamePresenceManager::create(manager, session);
    gx::extension::PresenceIndicator indicator(manager.get());
    indicator.setPlayerId(7);
    ASSERT_TRUE(pumpUntil([&] { return !requestsOf(server, 527).empty(); }, std::chrono::seconds(30)))
        << "no registration within 30 s";
    const auto waited = std::chrono::steady_clock::now() - start;
    // The bound sits 100 ms under the four-second period. The clock is read before create, so time
    // spent on setting up can lengthen the measured wait but not shorten it.
    EXPECT_GE(waited, std::chrono::milliseconds(3900)) << "registered before the first period ended";
    indicator.setPlayerId(0);
    manager->stop();
    closeSession(session);
}

} // namespace
