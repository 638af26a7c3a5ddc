// 50 signed-in sessions against the loopback test server, each pinging
// every 100 ms and committing turns one after another: the p99 round trip
// of a commit through the client stack (interface, queue, TLS, answer) and
// the commits per second that the stack, on its one IO thread, gets through.
#include "asyncclient/Interfaces.h"

#include <testsupport/TestCertificates.h>
#include "TestTlsServer.h"

#include <benchmark/benchmark.h>
#include <boost/log/core.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>

using asyncclient::test::TestTlsServer;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kClients = 50;
constexpr int kCommitsPerClient = 40;

// Each rule pairs an incoming request number with its reply: a 501 draws a 523 holding an empty
// ActionCommitedRequest, while a 777 is echoed.
const char* kRules = R"(
rule { request_number: 400 answer { request_number: 406 [com.vornhale.async.AsyncConnectedRequest.async_connected_request] { session { id: 5 } player { name: "b" id: 1 w_w_w_id: 9 } } } }
rule { request_number: 777 echo: true }
rule { request_number: 501 answer { request_number: 523 [com.vornhale.async.ActionCommitedRequest.action_commited_request] {} } }
)";

// Shared by all the chains of one iteration. The mutex guards both the samples and the finished
// count, and the completions hold a plain reference, so the object has to outlive every chain.
struct Load {
    std::mutex mutex;
    std::condition_variable done;
    std::vector<double> roundTripsMs;
    int finished = 0;
};

// Commits one turn, then the next from its completion, until the count is reached.
void commitChain(const std::shared_ptr<async::AsyncSession>& session, int left, Load& load)
{
    const auto sent = Clock::now();
    // The completion owns a copy of the session pointer, which keeps the session alive, and
    // carries its own send time. Since the next commit starts only from here, a session has at
    // most one outstanding.
    session->inGameInterface->commitAction(
        1, 0, std::string(256, 's'), "m", {1, 0}, [session, left, sent, &load](const std::error_code&) {
            const double ms = std::chrono::duration<double, std::milli>(Clock::now() - sent).count();
            // The lock is still held when the next commit is started below. std::mutex is not
            // recursive, so commitAction must not run its completion inside the call itself.
            std::lock_guard<std::mutex> lock(load.mutex);
            load.roundTripsMs.push_back(ms);
            if (left > 1) {
                commitChain(session, left - 1, load);
            } else {
                ++load.finished;
                // Notified under the lock, so the waiter cannot wake, return and destroy the Load
                // while the notification is still being made.
                load.done.notify_all();
            }
        });
}

void BM_FiftySessionsCommitting(benchmark::State& state)
{
    // With logging off, the round trips contain no time spent writing records.
    boost::log::core::get()->set_logging_enabled(false);
    testsupport::TestCertificates certificates;
    if (!certificates.ok()) {
        state.SkipWithError("test certificates could not be made");
        return;
    }
    TestTlsServer server(certificates.serverCert(), certificates.serverKey(), kRules);
    async::SessionSettings settings;
    settings.client.tls.caFile = certificates.caFile();
    settings.pingInterval = std::chrono::milliseconds(100);
    std::vector<std::shared_ptr<async::AsyncSession>> sessions;
    // Each sign-in is awaited before the next begins, and all of them end before the clock starts,
    // so none counts in the measured time.
    for (int i = 0; i < kClients; ++i) {
        auto session =
            async::AsyncSession::create("localhost:" + std::to_string(server.port()), "KV", true, false, settings);
        std::promise<int> signedIn;
        session->authInterface->connect(
            "b", "", "p", 0, nullptr,
            [&signedIn](long long, const std::error_code& e) { signedIn.set_value(e.value()); }, {"bench", "bench"});
        auto f = signedIn.get_future();
        // get() is reached only once the future is ready, so it cannot block past the 30 seconds.
        // A non-zero value is the error code from the sign-in.
        if (f.wait_for(std::chrono::seconds(30)) != std::future_status::ready || f.get() != 0) {
            state.SkipWithError("sign-in failed");
            return;
        }
        sessions.push_back(session);
    }
    for (auto _ : state) {
        Load load;
        const auto start = Clock::now();
        for (auto& session : sessions)
            commitChain(session, kCommitsPerClient, load);
        // The predicate is tested before waiting, so chains that finished earlier are not missed.
        // Declared after the Load, the lock is released before the mutex is destroyed.
        std::unique_lock<std::mutex> lock(load.mutex);
        if (!load.done.wait_for(lock, std::chrono::minutes(2), [&]() { return load.finished == kClients; })) {
            state.SkipWithError("commits did not finish in time");
            return;
        }
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        std::sort(load.roundTripsMs.begin(), load.roundTripsMs.end());
        // A full run gives 50 * 40 = 2000 samples, so this reads index 1980 of the sorted list,
        // the 1981st smallest. The factor is below 1, which keeps the index inside a non-empty
        // list.
        const auto p99 = load.roundTripsMs[static_cast<std::size_t>(load.roundTripsMs.size() * 0.99)];
        // The counters are assigned, not summed, so the reported figures are those of the last
        // iteration.
        state.counters["p99_ms"] = p99;
        state.counters["median_ms"] = load.roundTripsMs[load.roundTripsMs.size() / 2];
        state.counters["actions_per_s"] = static_cast<double>(load.roundTripsMs.size()) / seconds;
    }
    for (auto& session : sessions)
        session->authInterface->disconnect([](const std::error_code&) {});
    boost::log::core::get()->set_logging_enabled(true);
}

} // namespace

// Wall time is used because the benchmark thread mostly sleeps in the wait while other threads do
// the work.
BENCHMARK(BM_FiftySessionsCommitting)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
