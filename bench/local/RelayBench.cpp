// A host and four joined players on loopback TCP, each device with its own
// service thread: one player sends actions of 256 bytes paced at a fixed
// rate (2,000 and 10,000 a second, not one burst) and the host relays each
// to the three other players and to its own player. Prints the delivered
// rate and the 50th, 99th and 99.9th percentile latency from the send to the
// receipt at each other participant.
#include "vrnlocal/LocalClient.h"
#include "vrnlocal/LocalServer.h"
#include "vrnlocal/LocalVRNClient.h"
#include "vrnlocal/LocalVRNServer.h"
#include "vrnlocal/mdns/MdnsManager.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <future>
#include <mutex>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;
// The first eight bytes of an action carry its send time, so the size must not fall below that.
constexpr std::size_t kActionSize = 256;
constexpr int kRemotes = 4;
// Index into the table's clients. It must lie in 1 to kRemotes for the actions to come in over
// TCP; 0 is the host's own player.
constexpr int kSender = 1;
constexpr double kSendSeconds = 3.0;

// Publication and browsing without any network: the bench hands the host's
// publication to the players' browsers itself.
class SilentMdns : public mdns::MdnsManager {
public:
    void setMode(int) override {}
    // Runs on the host's thread while open() polls the stored copy from the benchmark's thread,
    // hence the lock.
    void setPublication(const mdns::MdnsPublishInfo& p, mdns::MdnsErrorHandler) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        publication = p;
    }
    // Keeps just the added handler, which open() calls by hand to announce the host; removals and
    // errors are never reported here.
    void setBrowseHandlers(mdns::MdnsAddedHandler a, mdns::MdnsRemovedHandler, mdns::MdnsErrorHandler) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        onAdded = std::move(a);
    }
    std::mutex mutex;
    mdns::MdnsPublishInfo publication;
    mdns::MdnsAddedHandler onAdded;
};

// The members' order matters: the thread runs io as soon as it is constructed, so io and the guard
// must exist before it. The guard keeps run() from returning while there is no work. The
// destructor joins the thread before io is destroyed.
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
    // Runs f on the device's thread and blocks until it is done, which is why the posted lambda
    // and the callers' lambdas can capture locals by reference. An exception from f reaches the
    // caller through the future. Calling this from the device's own thread would wait for itself
    // for ever.
    template <typename F>
    void run(F&& f)
    {
        std::packaged_task<void()> task(std::forward<F>(f));
        auto done = task.get_future();
        asio::post(io, [&task] { task(); });
        done.get();
    }
};

// Receipt times of one participant; the sender waits on `changed`.
struct Receiver {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<int64_t> latencies;
    int count = 0;
};

// Returns false if the limit passes first. The count is checked before waiting, so actions that
// arrived earlier are not missed.
bool waitForCount(Receiver& r, int count, std::chrono::seconds limit)
{
    std::unique_lock<std::mutex> lock(r.mutex);
    return r.changed.wait_for(lock, limit, [&] { return r.count >= count; });
}

// Clients and receivers are indexed by player, 0 to 4. Devices and mdnses exist only for the
// remote players, so player i has entry i - 1 there.
struct Table {
    Device hostDevice;
    std::shared_ptr<SilentMdns> hostMdns = std::make_shared<SilentMdns>();
    std::shared_ptr<VRN::LocalServerImpl> transport;
    std::shared_ptr<VRN::LocalVRNServerImpl> host;
    std::vector<std::unique_ptr<Device>> devices;
    std::vector<std::shared_ptr<VRN::LocalVRNClientImpl>> clients;
    std::vector<std::shared_ptr<SilentMdns>> mdnses;
    std::vector<std::unique_ptr<Receiver>> receivers;

    bool open(int expectedActions);
    void close();
    void listen(int i);
};

// Each receipt registers the handler again as its last step, so the chain goes on until the client
// stops delivering.
void Table::listen(int i)
{
    Receiver* r = receivers[i].get();
    clients[i]->receiveOpaqueData([this, i, r](const std::vector<uint8_t>& data, uint32_t) {
        int64_t sent = 0;
        // The sender's steady clock reading, copied out because the bytes need not be aligned for
        // an int64_t. Both ends share one process and so one clock, which makes the difference a
        // latency.
        std::memcpy(&sent, data.data(), sizeof sent);
        const int64_t now = Clock::now().time_since_epoch().count();
        {
            std::lock_guard<std::mutex> lock(r->mutex);
            r->latencies.push_back(now - sent);
            ++r->count;
        }
        r->changed.notify_all();
        listen(i);
    });
}

// Sets up the host, then the five clients, hands the host's publication to the remote browsers,
// connects everyone and polls until all five seats are taken and connected. Gives up with false
// when the seats are not filled within ten seconds of connecting.
bool Table::open(int expectedActions)
{
    hostDevice.run([&] {
        auto factory = VRN::LocalFactory::create(1, hostMdns);
        transport = VRN::LocalServerImpl::create(hostDevice.io, factory);
        transport->setPeerID(factory->createPeerID("Host"));
    });
    host = VRN::LocalVRNServerImpl::create(hostDevice.io);
    host->setLocalServer(transport);
    host->setNbrSeats(kRemotes + 1);
    host->setServerUuid("bench-game");
    host->startLoopback();
    host->startServer([](const std::error_code&) {});
    // Player 0 is the host's own; 1..4 join over TCP, each on a device of its own.
    for (int i = 0; i <= kRemotes; ++i) {
        receivers.push_back(std::make_unique<Receiver>());
        // Reserved up front so that no receipt has to wait for the vector to grow and copy.
        receivers.back()->latencies.reserve(expectedActions);
        // Player 0 keeps these two, the host's io and the loopback link; the remote players
        // replace both below.
        asio::io_context* io = &hostDevice.io;
        std::shared_ptr<VRN::LocalClient> link = transport->getLoopbackClient();
        if (i > 0) {
            devices.push_back(std::make_unique<Device>());
            auto* dev = devices.back().get();
            io = &dev->io;
            mdnses.push_back(std::make_shared<SilentMdns>());
            std::shared_ptr<VRN::LocalClientImpl> t;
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
        clients.push_back(client);
        listen(i);
        client->startBrowsing();
    }
    // The publication is made on the host's thread once the server started.
    mdns::MdnsAddedInfo info;
    // Port 0 means nothing is published yet. The empty task returns after the work queued before
    // it on the host's thread, so each pass looks again once the host has made progress instead of
    // spinning.
    for (auto end = Clock::now() + std::chrono::seconds(10); info.port == 0 && Clock::now() < end;) {
        hostDevice.run([] {});
        std::lock_guard<std::mutex> lock(hostMdns->mutex);
        info.name = hostMdns->publication.name;
        info.port = hostMdns->publication.port;
        info.displayName = hostMdns->publication.displayName;
        info.txt = hostMdns->publication.txt;
    }
    info.addresses = {asio::ip::make_address_v4("127.0.0.1")};
    for (int i = 1; i <= kRemotes; ++i) {
        // Called on the player's own thread, where its client does its work.
        devices[i - 1]->run([&] {
            std::lock_guard<std::mutex> lock(mdnses[i - 1]->mutex);
            if (mdnses[i - 1]->onAdded)
                mdnses[i - 1]->onAdded(info);
        });
    }
    for (auto& c : clients)
        c->connect("bench-game", [](const std::error_code&) {});
    const auto end = Clock::now() + std::chrono::seconds(10);
    while (Clock::now() < end) {
        int seated = 0;
        // The seats are read on the host's thread, since joining players change them there.
        hostDevice.run([&] {
            for (const auto& s : host->seats())
                seated += s.taken && s.connected ? 1 : 0;
        });
        if (seated == kRemotes + 1)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

// Disconnects while everything still exists, then stops the server. Each client is released on the
// thread of its own device, and player 0 with the host and the transport on the host's thread, so
// none is torn down beside its own running handlers.
void Table::close()
{
    for (auto& c : clients)
        c->disconnect();
    hostDevice.run([&] { host->stopServer(); });
    for (std::size_t i = 0; i < devices.size(); ++i)
        devices[i]->run([&] { clients[i + 1].reset(); });
    hostDevice.run([&] {
        clients[0].reset();
        host.reset();
        transport.reset();
    });
}

// Needs a sorted, non-empty vector of nanoseconds and returns milliseconds. With 24,000 entries p
// = 0.50 picks index 12,000; the min keeps p = 1 on the last entry.
double percentile(const std::vector<int64_t>& sorted, double p)
{
    const auto index = std::min(sorted.size() - 1, static_cast<std::size_t>(sorted.size() * p));
    return static_cast<double>(sorted[index]) / 1e6;
}

// Arg: actions per second. The sender keeps to its schedule: a late action
// is sent at once, never skipped, so a stall shows in the latencies.
void BM_RelayPaced(benchmark::State& state)
{
    const int rate = static_cast<int>(state.range(0));
    // 6,000 actions at 2,000 a second, 30,000 at 10,000.
    const int actions = static_cast<int>(rate * kSendSeconds);
    for (auto _ : state) {
        Table table;
        if (!table.open(actions)) {
            state.SkipWithError("players did not join");
            return;
        }
        std::vector<uint8_t> action(kActionSize, 0x5A);
        const auto start = Clock::now();
        const auto interval = std::chrono::nanoseconds(1000000000 / rate);
        for (int n = 0; n < actions; ++n) {
            // Each deadline is counted from the start, not from the previous send, so small delays
            // do not add up. At 2,000 a second the interval is 500,000 ns.
            std::this_thread::sleep_until(start + n * interval);
            // Stamped after waking, just before the send, so the latency leaves out how late the
            // sender itself woke.
            const int64_t now = Clock::now().time_since_epoch().count();
            std::memcpy(action.data(), &now, sizeof now);
            table.clients[kSender]->sendOpaqueData(action);
        }
        bool all = true;
        // The sender is skipped, as its actions go to the others. The wait stands to the left of
        // && so that the remaining receivers are still waited for after one has failed.
        for (int i = 0; i <= kRemotes; ++i)
            if (i != kSender)
                all = waitForCount(*table.receivers[i], actions, std::chrono::seconds(60)) && all;
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        if (!all) {
            state.SkipWithError("not every action was relayed");
            return;
        }
        std::vector<int64_t> latencies;
        for (int i = 0; i <= kRemotes; ++i)
            if (i != kSender)
                latencies.insert(latencies.end(), table.receivers[i]->latencies.begin(),
                                 table.receivers[i]->latencies.end());
        std::sort(latencies.begin(), latencies.end());
        state.counters["offered_per_s"] = rate;
        // Counted per receiver and not summed over the four. The time runs from the first send to
        // the last receipt, so 6,000 actions in 3.1 s give about 1,935.
        state.counters["delivered_per_s"] = actions / seconds;
        state.counters["p50_ms"] = percentile(latencies, 0.50);
        state.counters["p99_ms"] = percentile(latencies, 0.99);
        state.counters["p999_ms"] = percentile(latencies, 0.999);
        table.close();
    }
}
// One iteration is already a run of three seconds or more. Real time is used because the relaying
// happens on other threads while this one mostly sleeps.
BENCHMARK(BM_RelayPaced)->Arg(2000)->Arg(10000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
