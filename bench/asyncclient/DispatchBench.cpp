// Frame, parse and dispatch of 100,000 pushed packets over loopback TLS
// with the packet log at info and at debug, against protobuf parsing the
// same frame bodies alone; "ratio" is how many times the full path costs.
#include "asyncclient/AsyncClient.h"

#include <testsupport/TestCertificates.h>
#include "TestTlsServer.h"

#include <VRN/Logging.h>

#include <benchmark/benchmark.h>
#include <boost/log/core.hpp>
#include <boost/log/expressions.hpp>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <thread>

namespace cva = com::vornhale::async;
using testsupport::TestCertificates;
using asyncclient::test::TestTlsServer;

namespace {

constexpr int kPackets = 100000;

// The index drives the game id and the fill letter, so neighbouring packets differ while their
// size stays nearly the same: i = 27 gives game id 1027 and 64 letters 'b', since 27 % 26 is 1.
cva::Packet samplePacket(int i)
{
    cva::Packet packet;
    packet.set_id(0);
    auto* envelope = packet.mutable_payload();
    envelope->set_request_number(503);
    auto* data = envelope->MutableExtension(cva::ClientDataRequest::client_data_request);
    data->set_game_id(1000 + i);
    data->set_data(std::string(64, static_cast<char>('a' + i % 26)));
    return packet;
}

// Joins the frames into one string, so that a round is a single push and parseOnlySeconds can walk
// exactly the bytes the client received.
std::string allFrames()
{
    std::string frames;
    for (int i = 0; i < kPackets; ++i) {
        auto frame = async::encodeFrame(samplePacket(i));
        frames.append(frame.begin(), frame.end());
    }
    return frames;
}

// Walks the frames without copying: four header bytes give the body length, the body is parsed in
// place, and a 90-byte body moves the position on by 94. The input must end on a whole frame, as
// allFrames builds it, because the loop condition only covers the header.
double parseOnlySeconds(const std::string& frames)
{
    const auto begin = std::chrono::steady_clock::now();
    std::size_t at = 0;
    cva::Packet packet;
    while (at + 4 <= frames.size()) {
        const auto length = async::frameLength(reinterpret_cast<const unsigned char*>(frames.data() + at));
        packet.ParseFromArray(frames.data() + at + 4, static_cast<int>(length));
        benchmark::DoNotOptimize(packet);
        at += 4 + length;
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
}

void dispatchOverTls(benchmark::State& state, boost::log::trivial::severity_level level)
{
    // Static, so both benchmarks share one set of certificates and the log directory beneath it.
    static TestCertificates certificates;
    if (!certificates.ok()) {
        state.SkipWithError("openssl could not make certificates");
        return;
    }
    const std::string logDir = certificates.dir() + "/logs";
    std::filesystem::create_directories(logDir);
    // Paired with remove_all_sinks at the end, so that sinks from the info run do not also take
    // records in the debug run.
    VRN::addNetworkLogSink(logDir);
    boost::log::core::get()->set_filter(boost::log::trivial::severity >= level);

    TestTlsServer server(certificates.serverCert(), certificates.serverKey());
    auto io = std::make_shared<asio::io_context>();
    // Without the guard, run() would return as soon as it found no work, and the thread could end
    // before connect has queued any.
    auto guard = asio::make_work_guard(*io);
    std::thread thread([io]() { io->run(); });
    async::impl::AsyncClientImpl::Settings settings;
    settings.tls.caFile = certificates.caFile();
    auto client = async::impl::AsyncClientImpl::create(io, settings);
    std::atomic<int> delivered{0};
    client->setPushHandler<cva::ClientDataRequest>(
        cva::ClientDataRequest::client_data_request,
        [&delivered](std::shared_ptr<const cva::ClientDataRequest>, int) { ++delivered; });
    std::promise<std::error_code> connected;
    client->connect("localhost", server.port(), false, [&](const std::error_code& e) { connected.set_value(e); });
    // The get() blocks until the callback has fired, which keeps the promise it refers to alive
    // long enough. An error_code tests true when it holds an error, so this is the failure branch.
    if (connected.get_future().get()) {
        state.SkipWithError("connect failed");
    } else {
        const std::string frames = allFrames();
        double fullSeconds = 0;
        for (auto _ : state) {
            // Must be cleared before the push; a count left from the last round would end the wait
            // at once.
            delivered = 0;
            const auto begin = std::chrono::steady_clock::now();
            server.pushRaw(frames);
            // The count is polled, so the measured time can run over by about one sleep.
            while (delivered.load() < kPackets)
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            fullSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        }
        double parseSeconds = 0;
        // Parses as many rounds as the full path ran, so both totals cover the same packets. Three
        // rounds taking 1.5 s in full and 0.5 s parsing give 200,000 and 600,000 packets/s, and a
        // ratio of 3.
        for (std::int64_t i = 0; i < state.iterations(); ++i)
            parseSeconds += parseOnlySeconds(frames);
        state.counters["packets/s"] = kPackets * state.iterations() / fullSeconds;
        state.counters["parse_only_packets/s"] = kPackets * state.iterations() / parseSeconds;
        state.counters["ratio"] = fullSeconds / parseSeconds;
    }
    // The IO thread has to be stopped and joined before the locals its handlers refer to go away.
    // stop() makes run() return even with work pending; joining first could wait for ever.
    client.reset();
    guard.reset();
    io->stop();
    thread.join();
    boost::log::core::get()->remove_all_sinks();
}

void BM_DispatchOverTlsLogInfo(benchmark::State& state) { dispatchOverTls(state, boost::log::trivial::info); }
void BM_DispatchOverTlsLogDebug(benchmark::State& state) { dispatchOverTls(state, boost::log::trivial::debug); }

} // namespace

BENCHMARK(BM_DispatchOverTlsLogInfo)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_DispatchOverTlsLogDebug)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK_MAIN();
