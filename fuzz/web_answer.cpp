// Answers of the web services as they arrive from the network: the first
// byte picks the service whose decoder reads the rest (JSON or XML), as its
// request's completion would, then the decoded values are read back. The
// last two choices feed the JSON and XML readers alone.
#include "FuzzTarget.h"

#include "webservices/AccountEndpoints.h"
#include "webservices/Achievements.h"
#include "webservices/InfraStatus.h"
#include "webservices/LeaderboardEndpoints.h"
#include "webservices/OAuthTokenWebService.h"
#include "webservices/ResponseProcessor.h"
#include "webservices/SearchEndpoints.h"
#include "webservices/VRNWebService.h"

#include <boost/log/core.hpp>

#include <functional>
#include <memory>
#include <vector>

namespace {

using namespace VRN;
using Body = std::shared_ptr<std::vector<char>>;

// Each service: made, given the answer, and read back.
const std::vector<std::function<void(const Body&)>>& services()
{
    // The table is built on the first call and lives until the process ends. Its order gives the
    // first input byte its meaning, so adding or moving an entry makes stored inputs reach another
    // decoder.
    static const std::vector<std::function<void(const Body&)>> all = {
        [](const Body& b) {
            auto e = UserDetailsEndpoint::createForMe(
                nullptr, OAuthGate::Silent, UserExtrasPartners | UserExtrasBoardGames | UserExtrasOnlineGames);
            // This code starts no request: the answer goes straight to processResponse(), and the
            // getter afterwards reads whatever the decoder stored.
            e->processResponse(b);
            (void)e->getUser();
        },
        [](const Body& b) {
            auto e = UserSearchEndpoint::createForEmail(nullptr, "a@example.org", UserSearchEndpoint::ExtrasAvatar);
            e->processResponse(b);
            (void)e->getUser();
        },
        [](const Body& b) { LastOpponentsEndpoint::create(nullptr, OAuthGate::Silent, "kv", 2)->processResponse(b); },
        [](const Body& b) {
            GetELORankingEndpoint::createForGame(nullptr, "kv", GetELORankingEndpoint::Established, 0, 10, "")
                ->processResponse(b);
        },
        [](const Body& b) { GetELORankingEndpoint::createForUser(nullptr, "kv", 42, "v")->processResponse(b); },
        [](const Body& b) {
            GetLeaderboardEndpoint::createForGame(nullptr, "kv", "best", 0, 0, 10)->processResponse(b);
        },
        [](const Body& b) {
            auto e = PublishScoreLeaderboardEndpoint::create(nullptr, OAuthGate::Silent, "kv", "best", 5);
            e->processResponse(b);
            // Decoded updates come out through a callback rather than a getter, so they are walked
            // here; the lambda looks at none of the values.
            e->forEachUpdate([](LeaderboardPeriod, int32_t, int32_t, bool) { return false; });
        },
        [](const Body& b) { GetAchievementsEndpoint::create(nullptr, OAuthGate::Silent, "kv")->processResponse(b); },
        [](const Body& b) { UserSignUpEndpoint::create(nullptr, "a@example.org", "pw")->processResponse(b); },
        [](const Body& b) {
            UserPartnerEndpoint::createAddLink(nullptr, OAuthGate::Silent, "partner", "u", "t", "1")
                ->processResponse(b);
        },
        [](const Body& b) { PasswordStrengthEndpoint::create("pw")->processResponse(b); },
        [](const Body& b) { InfraStatusEndpoint::create()->processResponse(b); },
        [](const Body& b) {
            auto e = OAuthTokenWebService::createWithPassword("id", "secret", "login", "pw");
            e->processResponse(b);
            (void)e->getToken();
        },
        [](const Body& b) {
            GetAppLatestVersionWebService::create("app", Version(3, 0, 6), "linux", "stable")->processResponse(b);
        },
        [](const Body& b) {
            // The processor is handed the owner's address, so the owner is declared first and
            // stays alive in this block until process() has returned.
            ResponseProcessorOwner owner;
            ResponseProcessor::create(WebService::JSON, &owner, b)->process();
        },
        [](const Body& b) {
            ResponseProcessorOwner owner;
            ResponseProcessor::create(WebService::XML, &owner, b)->process();
        },
    };
    return all;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    // The comma expression turns Boost.Log off and yields true. As a static initialiser it runs
    // once per process, on the first input, before a decoder is reached.
    static const bool quiet = (boost::log::core::get()->set_logging_enabled(false), true);
    (void)quiet;
    // An empty input has no selector byte, and data[0] below would read past its end.
    if (size == 0)
        return 0;
    // The selector byte is left out of the body, so a one-byte input gives an empty but non-null
    // body, which is still decoded.
    auto body = std::make_shared<std::vector<char>>(data + 1, data + size);
    // The remainder keeps the index in range for a byte up to 255. With the 16 entries above, byte
    // 3 picks the ranking by game, byte 16 wraps round to the first entry and byte 31 picks the
    // plain XML reader. No exception is caught here, so one that leaves a decoder ends the run.
    services()[data[0] % services().size()](body);
    return 0;
}
