// The multicast-DNS codec: reading 100,000 received datagrams (our own
// announcements with varying addresses and TXT records), and writing them.
#include "vrnlocal/mdns/DnsMessage.h"
#include "vrnlocal/mdns/MdnsManager.h"

#include <benchmark/benchmark.h>
#include <boost/log/core.hpp>

#include <memory>
#include <vector>

namespace {

constexpr int kDatagrams = 100000;

// Every fourth datagram, starting with the first, is a goodbye and the rest are announcements, so
// the 100,000 split into 25,000 and 75,000.
std::vector<std::shared_ptr<const mdns::BinaryMessage>> makeDatagrams()
{
    std::vector<std::shared_ptr<const mdns::BinaryMessage>> out;
    out.reserve(kDatagrams);
    for (int i = 0; i < kDatagrams; ++i) {
        mdns::MdnsPublishInfo p;
        // Counting from 100000000 keeps the number at nine digits, so the names differ but all
        // have 13 characters.
        p.name = "host" + std::to_string(100000000 + i);
        // The modulo keeps the port within 1024 to 61023, which fits 16 bits; datagram 60000
        // starts again at 1024.
        p.port = static_cast<uint16_t>(1024 + i % 60000);
        p.displayName = "Player " + std::to_string(i % 97);
        p.txt = {{"uuid", "6f1c2a4b-" + std::to_string(i)}, {"version", "3.0.6"}, {"opaque", "0A1B2C3D"},
                 {"gameStatus", "1"}, {"expectedPlayers", "u1;u2;"}, {"platform", "generic"}};
        std::vector<asio::ip::address_v4> addresses{asio::ip::address_v4(0x0A000000u + uint32_t(i))};
        if (i % 4 == 0) {
            out.push_back(mdns::makeGoodbye("kv2vornhale", p).toBinary());
        } else {
            out.push_back(mdns::makeAnnouncement("kv2vornhale", p, addresses).toBinary());
        }
    }
    return out;
}

const std::vector<std::shared_ptr<const mdns::BinaryMessage>>& datagrams()
{
    // Built on the first call and then shared. The benchmark calls this ahead of its timed loop,
    // so building the datagrams is not measured, even when the library runs the function again
    // with more iterations.
    static const auto all = makeDatagrams();
    return all;
}

void BM_ParseDatagrams(benchmark::State& state)
{
    const auto& all = datagrams();
    std::size_t bytes = 0;
    for (auto _ : state) {
        for (const auto& d : all) {
            mdns::Message m = mdns::Message::fromBinary(*d);
            benchmark::DoNotOptimize(m.answerCount);
            bytes += d->size();
        }
    }
    state.SetItemsProcessed(state.iterations() * all.size());
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
    // A rate, inverted, is seconds per datagram: 100,000 datagrams in 50 ms give 5e-7, which the
    // console shows as 500n.
    state.counters["ns_per_datagram"] = benchmark::Counter(
        static_cast<double>(state.iterations() * all.size()),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ParseDatagrams)->Unit(benchmark::kMillisecond);

void BM_WriteAnnouncements(benchmark::State& state)
{
    mdns::MdnsPublishInfo p;
    p.name = "0abcdefghijkl";
    p.port = 4242;
    p.displayName = "Alice";
    p.txt = {{"uuid", "6f1c2a4b"}, {"version", "3.0.6"}, {"platform", "generic"}};
    // Built once outside the loop, so the timing covers the conversion to bytes and not the making
    // of the message.
    const mdns::Message m = mdns::makeAnnouncement("kv2vornhale", p, {asio::ip::address_v4(0x0A000001u)});
    for (auto _ : state)
        benchmark::DoNotOptimize(m.toBinary());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_WriteAnnouncements);

} // namespace

int main(int argc, char** argv)
{
    boost::log::core::get()->set_logging_enabled(false);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
