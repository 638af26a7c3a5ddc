// Requests per second of the download manager with JSON decoding, and the
// share of the time spent in our own code (URL building and start, parsing,
// hooks and dispatch) against libcurl's transfer and the hand-over. The peer
// is libcurl's easy interface fetching the same addresses one by one.
#include "TestServer.h"

#include "webservices/Download.h"
#include "webservices/WebService.h"
#include "webservices/WebServiceSettings.h"

#include "VRN/SystemUtils.h"
#include "gx/GXOperationPool.h"
#include "gx/GXThread.h"

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;
// Sends a thousand requests to a local test server, once through the download manager and once
// through a libcurl multi handle, with the same limit on open requests. The first benchmark also
// adds up the time spent inside the service's own execute and processResponse calls. Completions
// only advance while its loop drains the operation pool. Each benchmark leaves its request rate in
// a file-level variable, from which main prints the ratio.
constexpr int kRequests = 1000;
// Both loops top up to this limit: with 20 started and 12 finished nothing new begins, and the
// next completion makes room for one more.
constexpr int kInFlight = 8;

double s_ours = 0, s_raw = 0;

// One total shared by the services of a pass. They hold it by reference, so it has to outlive
// them.
struct Timing {
    Clock::duration own{};
};

// Wraps the base class calls in a clock. Only what happens before such a call returns is counted,
// so waiting between the two calls is left out.
class JsonService : public VRN::WebService {
public:
    JsonService(std::string host, Timing& timing) : _host(std::move(host)), _timing(timing) {}
    const std::string& getHost() const override { return _host; }
    const std::string& getPath() const override
    {
        // Static because the method returns a reference, which must stay valid after the call.
        static const std::string path = "json";
        return path;
    }
    int getResponseFormat() const override { return JSON; }
    void execute(Completion completion, int* handle = nullptr) override
    {
        auto start = Clock::now();
        WebService::execute(std::move(completion), handle);
        _timing.own += Clock::now() - start;
    }
    void processResponse(const std::shared_ptr<std::vector<char>>& body) override
    {
        auto start = Clock::now();
        WebService::processResponse(body);
        _timing.own += Clock::now() - start;
    }
    // The comparison is with the text "1". If the key never arrives, ok stays false and the
    // request counts as a failure.
    void endDecodingKey(const std::string& key, const std::string&, const std::string& value) override
    {
        if (key == "ok")
            ok = value == "1";
    }
    bool ok = false;

private:
    std::string _host;
    Timing& _timing;
};

// Has to run before the first request: it creates the pool, makes the connection probe answer yes
// without looking, and routes the manager's dispatching through the pool that the benchmark
// drains.
void setUp()
{
    gx::setMainThreadId();
    gx::GXOperationPool::createInstance();
    VRN::WebServiceSettings::setVerboseTransfers(false);
    VRN::setInternetConnectionProbe([] { return true; });
    VRN::DownloadManagerCurl::getInstance().setDispatcher(VRN::DownloadManager::operationPoolDispatcher());
}

void BM_DownloadManager1000Json(benchmark::State& state)
{
    setUp();
    wstest::TestServer server(false);
    for (auto _ : state) {
        Timing timing;
        int started = 0, finished = 0, failures = 0;
        // Keeps the services alive until the pass ends, since the completion callbacks use plain
        // pointers to them.
        std::vector<std::unique_ptr<JsonService>> services;
        auto begin = Clock::now();
        auto pool = gx::GXOperationPool::instance();
        while (finished < kRequests) {
            while (started < kRequests && started - finished < kInFlight) {
                services.push_back(std::make_unique<JsonService>(server.host(), timing));
                auto* service = services.back().get();
                // Captures the counters by reference. That holds because the outer loop does not
                // end until as many completions have arrived as there are requests.
                services.back()->execute([&, service](VRN::WebService*, const boost::system::error_code& e) {
                    ++finished;
                    if (e || !service->ok)
                        ++failures;
                });
                ++started;
            }
            pool->drain();
            // This pause is part of the measured time and so lowers the rate a little.
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        double seconds = std::chrono::duration<double>(Clock::now() - begin).count();
        double own = std::chrono::duration<double>(timing.own).count();
        s_ours = kRequests / seconds;
        state.counters["requests_per_s"] = s_ours;
        // With 0.05 s of own time in a pass of 0.5 s, the share is 10 percent, the cost 50
        // microseconds per request and the rate 2000 per second.
        state.counters["own_code_share_pct"] = 100.0 * own / seconds;
        state.counters["own_us_per_request"] = 1e6 * own / kRequests;
        state.counters["failures"] = failures;
    }
}
// One iteration is already a thousand requests. Real time is used because waiting for the server
// consumes hardly any CPU time.
BENCHMARK(BM_DownloadManager1000Json)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Returning the full size tells libcurl that the data was taken; a smaller number would make it
// abort the transfer. Without a callback the bodies would go to standard output.
size_t discard(char*, size_t size, size_t count, void*) { return size * count; }

void BM_RawLibcurl1000Json(benchmark::State& state)
{
    wstest::TestServer server(false);
    std::string url = server.url("json");
    for (auto _ : state) {
        auto begin = Clock::now();
        int failures = 0;
        CURLM* multi = curl_multi_init();
        int started = 0, finished = 0;
        while (finished < kRequests) {
            while (started < kRequests && started - finished < kInFlight) {
                CURL* easy = curl_easy_init();
                curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
                curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &discard);
                curl_multi_add_handle(multi, easy);
                ++started;
            }
            int running = 0;
            curl_multi_perform(multi, &running);
            int left = 0;
            while (CURLMsg* m = curl_multi_info_read(multi, &left)) {
                if (m->msg != CURLMSG_DONE)
                    continue;
                if (m->data.result != CURLE_OK)
                    ++failures;
                curl_multi_remove_handle(multi, m->easy_handle);
                curl_easy_cleanup(m->easy_handle);
                ++finished;
            }
            // Sleeps until a socket is active, for at most 20 ms, instead of spinning.
            curl_multi_poll(multi, nullptr, 0, 20, nullptr);
        }
        curl_multi_cleanup(multi);
        double seconds = std::chrono::duration<double>(Clock::now() - begin).count();
        s_raw = kRequests / seconds;
        state.counters["requests_per_s"] = s_raw;
        state.counters["failures"] = failures;
    }
}
BENCHMARK(BM_RawLibcurl1000Json)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // These are rates, so a result above 1 means the download manager was the faster one.
    if (s_ours > 0 && s_raw > 0)
        std::printf("download manager / raw libcurl requests per second: %.2f\n", s_ours / s_raw);
    benchmark::Shutdown();
    return 0;
}
