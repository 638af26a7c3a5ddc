// Decoding of an OAuth token answer and of an account details answer by the
// token web service and the details endpoint (response processor, hooks,
// records), against Boost.PropertyTree reading the same JSON text alone;
// and the OAuth gate handing a cached token to waiting callers.
#include "webservices/AccountEndpoints.h"
#include "webservices/OAuthGate.h"
#include "webservices/OAuthTokenWebService.h"

#include <benchmark/benchmark.h>
#include <boost/log/core.hpp>
#include <boost/log/expressions.hpp>
#include <boost/log/trivial.hpp>
#include <boost/property_tree/json_parser.hpp>
#include <boost/property_tree/ptree.hpp>

#include <cstdio>
#include <memory>
#include <sstream>
#include <vector>

namespace {

// Feeds prepared JSON answers straight into the response processors, so no network is involved,
// and times the decoding beside a plain property tree parse of the same text. A third benchmark
// requests a token from a gate that was given one beforehand. The console reporter stores the
// times of the two decoders in file-level variables, and main prints their ratio once the run is
// over.
const std::string kTokenAnswer = R"({"status":200,"access_token":"0123456789abcdef0123456789abcdef",)"
                                 R"("token_type":"bearer","expires_in":3600,"scope":"public private",)"
                                 R"("refresh_token":"fedcba9876543210fedcba9876543210"})";

// Builds one user with twenty game records. The comma goes in front of a record and only when the
// list already has text, so the first gets none and there is no trailing one.
std::string detailsAnswer()
{
    std::string games;
    for (int i = 0; i < 20; ++i)
        games += std::string(games.empty() ? "" : ",") + R"({"game":"kv","variant":"v)" + std::to_string(i) +
                 R"(","nbgames":12,"karma":3,"rankscore":1500,"rank":40})";
    return R"({"status":200,"data":{"user":{"user_id":7,"login_name":"alice","country":"FR","language":"fr",)"
           R"("email":"a@x.org","avatar":"https://x.org/a.png","onlinegames":[)" +
           games + "]}}}";
}

// Zero means that the benchmark has not reported, for instance because a command-line filter left
// it out.
double s_ours = 0, s_peer = 0;

std::shared_ptr<std::vector<char>> bytes(const std::string& text)
{
    return std::make_shared<std::vector<char>>(text.begin(), text.end());
}

// The byte buffers are made once and reused, while the service and the endpoint are built anew in
// each iteration, so their construction and destruction count in the time.
void BM_OursDecodeTokenAndDetails(benchmark::State& state)
{
    auto token = bytes(kTokenAnswer);
    auto details = bytes(detailsAnswer());
    for (auto _ : state) {
        auto service = VRN::OAuthTokenWebService::createWithClientCredentials("kv-win", "s");
        service->processResponse(token);
        auto endpoint = VRN::UserDetailsEndpoint::createForMe(nullptr, VRN::OAuthGate::Silent, 0);
        endpoint->processResponse(details);
        benchmark::DoNotOptimize(endpoint->getUsers().size());
    }
}

void BM_PropertyTreeReadsTheSameText(benchmark::State& state)
{
    const std::string details = detailsAnswer();
    for (auto _ : state) {
        boost::property_tree::ptree a, b;
        // The streams are set up inside the loop, so copying the text into them is part of the
        // peer's time.
        std::istringstream ta(kTokenAnswer), tb(details);
        boost::property_tree::read_json(ta, a);
        boost::property_tree::read_json(tb, b);
        benchmark::DoNotOptimize(b.size());
    }
}

void BM_GateServesTenWaitingCallersFromItsCache(benchmark::State& state)
{
    auto gate = std::make_shared<VRN::OAuthGate>(nullptr);
    gate->credentialsProvider = [](std::string& id, std::string& secret) { id = secret = "x"; };
    // Stored before the loop under the Public scope, the same scope the requests ask for.
    gate->addToken(std::make_shared<VRN::OAuthToken>(std::vector<VRN::OAuthToken::Scope>{VRN::OAuthToken::Public}, "A",
                                                     VRN::OAuthToken::Bearer, 1e9, "", 0),
                   true);
    int served = 0;
    // One iteration makes ten requests, so the reported time is for ten callers, not one.
    for (auto _ : state)
        for (int i = 0; i < 10; ++i)
            gate->retrieveTokenForScope(VRN::OAuthToken::Public, VRN::OAuthGate::Silent,
                                        [&served](std::shared_ptr<VRN::OAuthToken>) { ++served; });
    benchmark::DoNotOptimize(served);
}

BENCHMARK(BM_OursDecodeTokenAndDetails);
BENCHMARK(BM_PropertyTreeReadsTheSameText);
BENCHMARK(BM_GateServesTenWaitingCallersFromItsCache);

// Keeps the per-iteration times of the two decoders for the ratio line.
class Ratio : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const auto& run : runs) {
            // Names are matched as text, so renaming a benchmark function means changing it here
            // too. Both keep the default time unit, which lets the two times be divided directly.
            if (run.benchmark_name() == "BM_OursDecodeTokenAndDetails")
                s_ours = run.GetAdjustedRealTime();
            else if (run.benchmark_name() == "BM_PropertyTreeReadsTheSameText")
                s_peer = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

} // namespace

int main(int argc, char** argv)
{
    // The debug lines of every request would be measured otherwise.
    boost::log::core::get()->set_filter(boost::log::trivial::severity >= boost::log::trivial::warning);
    benchmark::Initialize(&argc, argv);
    Ratio reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Needs both times. For example, 30 against 20 prints 1.50, meaning the records and hooks take
    // half as long again.
    if (s_ours > 0 && s_peer > 0)
        std::printf("decoding time, ours (records and hooks) / property tree alone: %.2f\n", s_ours / s_peer);
    return 0;
}
