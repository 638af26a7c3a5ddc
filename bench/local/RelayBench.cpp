// A host and four joined players on loopback TCP, each device with its own
// service thread: one player sends 10,000 actions of 256 bytes and the host
// relays each to the three other players and to its own player. Prints the
// actions relayed per second and the 99th-percentile latency from the send
// to the receipt at each other participant.
#include "vrnlocal/LocalClient.h"
#include "vrnlocal/LocalServer.h"
#include "vrnlocal/LocalVRNClient.h"
#include "vrnlocal/LocalVRNServer.h"
#include "vrnlocal/mdns/MdnsManager.h"

#include <benchmark/benchmark.h>
#include <boost/log/core.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kActions = 10000;
constexpr std::size_t kActionSize = 256;
constexpr int kRemotes = 4;

// Publication and browsing without any network: the bench hands the host's
// publication to the players' browsers itself.
class SilentMdns : public mdns::MdnsManager {
public:
    void setMode(int) override {}
    void setPublication(const mdns::MdnsPublishInfo& p, mdns::MdnsErrorHandler) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        publication = p;
    }
    void setBrowseHandlers(mdns::MdnsAddedHandler a, mdns::MdnsRemovedHandler, mdns::MdnsErrorHandler) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        onAdded = std::move(a);
    }
    std::mutex mutex;
    mdns::MdnsPublishInfo publication;
    mdns::MdnsAddedHandler onAdded;
};

struct Device {
    asio::io_context io;
    asio::executor_work_guard<asio::io_context::executor_type> guard{asio::make_work_guard(io)};
    std::thread thread{[this] { io.run(); }};
    ~Device()
    {
        guard.reset();
        io.stop();
        thread.join();
    }
    template <typename F>
    void run(F&& f)
    {
        std::atomic<bool> done{false};
        asio::post(io, [&] {
            f();
            done = true;
        });
        while (!done)
            std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
};

struct Receiver {
    std::mutex mutex;
    std::vector<int64_t> latencies;
    std::atomic<int> count{0};
};

bool waitUntil(const std::function<bool()>& pred, std::chrono::seconds limit)
{
    const auto end = Clock::now() + limit;
    while (Clock::now() < end) {
        if (pred())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return pred();
}

void BM_RelayActions(benchmark::State& state)
{
    for (auto _ : state) {
        Device hostDevice;
        auto hostMdns = std::make_shared<SilentMdns>();
        std::shared_ptr<VRN::LocalServerImpl> transport;
        hostDevice.run([&] {
            auto factory = VRN::LocalFactory::create(1, hostMdns);
            transport = VRN::LocalServerImpl::create(hostDevice.io, factory);
            transport->setPeerID(factory->createPeerID("Host"));
        });
        auto host = VRN::LocalVRNServerImpl::create(hostDevice.io);
        host->setLocalServer(transport);
        host->setNbrSeats(kRemotes + 1);
        host->setServerUuid("bench-game");
        host->startLoopback();
        host->startServer([](const std::error_code&) {});

        std::vector<std::unique_ptr<Device>> devices;
        std::vector<std::shared_ptr<VRN::LocalVRNClientImpl>> clients;
        std::vector<std::shared_ptr<SilentMdns>> mdnses;
        std::vector<std::unique_ptr<Receiver>> receivers;
        for (int i = 0; i <= kRemotes; ++i) {
            receivers.push_back(std::make_unique<Receiver>());
            receivers.back()->latencies.reserve(kActions);
        }
        // Player 0 is the host's own; 1..4 join over TCP.
        for (int i = 0; i <= kRemotes; ++i) {
            asio::io_context* io = &hostDevice.io;
            std::shared_ptr<VRN::LocalClient> link = transport->getLoopbackClient();
            if (i > 0) {
                devices.push_back(std::make_unique<Device>());
                io = &devices.back()->io;
                mdnses.push_back(std::make_shared<SilentMdns>());
                std::shared_ptr<VRN::LocalClientImpl> t;
                auto* dev = devices.back().get();
                dev->run([&] {
                    t = VRN::LocalClientImpl::create(dev->io, VRN::LocalFactory::create(1, mdnses.back()), "kv2vornhale",
                                                     "P" + std::to_string(i));
                });
                link = t;
            }
            auto client = VRN::LocalVRNClientImpl::create(*io);
            client->setLocalClient(link);
            client->setMyName("P" + std::to_string(i));
            client->setMyUuid("u" + std::to_string(i));
            Receiver* r = receivers[i].get();
            client->receiveOpaqueData([r](const std::vector<uint8_t>& data, uint32_t) {
                int64_t sent = 0;
                std::memcpy(&sent, data.data(), sizeof sent);
                const int64_t now = Clock::now().time_since_epoch().count();
                std::lock_guard<std::mutex> lock(r->mutex);
                r->latencies.push_back(now - sent);
                ++r->count;
            });
            client->startBrowsing();
            clients.push_back(client);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        mdns::MdnsAddedInfo info;
        {
            std::lock_guard<std::mutex> lock(hostMdns->mutex);
            info.name = hostMdns->publication.name;
            info.port = hostMdns->publication.port;
            info.displayName = hostMdns->publication.displayName;
            info.txt = hostMdns->publication.txt;
        }
        info.addresses = {asio::ip::make_address_v4("127.0.0.1")};
        for (int i = 1; i <= kRemotes; ++i) {
            devices[i - 1]->run([&] {
                std::lock_guard<std::mutex> lock(mdnses[i - 1]->mutex);
                if (mdnses[i - 1]->onAdded)
                    mdnses[i - 1]->onAdded(info);
            });
        }
        for (auto& c : clients)
            c->connect("bench-game", [](const std::error_code&) {});
        if (!waitUntil([&] {
                int seated = 0;
                hostDevice.run([&] {
                    for (const auto& s : host->seats())
                        seated += s.taken && s.connected ? 1 : 0;
                });
                return seated == kRemotes + 1;
            }, std::chrono::seconds(10))) {
            state.SkipWithError("players did not join");
            return;
        }

        std::vector<uint8_t> action(kActionSize, 0x5A);
        const auto start = Clock::now();
        for (int n = 0; n < kActions; ++n) {
            const int64_t now = Clock::now().time_since_epoch().count();
            std::memcpy(action.data(), &now, sizeof now);
            clients[1]->sendOpaqueData(action);
        }
        const bool all = waitUntil([&] {
            for (int i = 0; i <= kRemotes; ++i)
                if (i != 1 && receivers[i]->count < kActions)
                    return false;
            return true;
        }, std::chrono::seconds(60));
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        if (!all) {
            state.SkipWithError("not every action was relayed");
            return;
        }
        std::vector<int64_t> latencies;
        for (int i = 0; i <= kRemotes; ++i)
            if (i != 1)
                latencies.insert(latencies.end(), receivers[i]->latencies.begin(), receivers[i]->latencies.end());
        std::sort(latencies.begin(), latencies.end());
        const double p99 = static_cast<double>(latencies[latencies.size() * 99 / 100]) / 1e6;
        state.counters["actions_per_second"] = kActions / seconds;
        state.counters["p99_latency_ms"] = p99;
        state.counters["median_latency_ms"] = static_cast<double>(latencies[latencies.size() / 2]) / 1e6;

        for (auto& c : clients)
            c->disconnect();
        hostDevice.run([&] { host->stopServer(); });
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        for (std::size_t i = 0; i < devices.size(); ++i)
            devices[i]->run([&] { clients[i + 1].reset(); });
        hostDevice.run([&] {
            clients[0].reset();
            host.reset();
            transport.reset();
        });
    }
}
BENCHMARK(BM_RelayActions)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
