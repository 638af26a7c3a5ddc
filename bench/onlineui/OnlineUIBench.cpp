// Presence: batches of buddy presence updates pushed by the loopback test
// server reach 200 indicators through the UI session's main-thread relay
// and the out-of-game presence manager; "updates/s" counts player updates
// delivered, and the peer is the manager alone (setPresence on the main
// thread, no network, no relay): "ratio" is how many times the whole path
// costs.
// Chat: 10,000 lines into one chat engine, pushed by the server through
// the relay and handed to the engine directly; the reload of the 75 rows a
// chat view shows; the resident memory the room takes past its bound of
// 1,000 messages (it should not grow).
#include "onlineui/chat/ChatSystemController.h"
#include "onlineui/players/PresenceManagers.h"
#include "onlineui/session/UISession.h"

#include "asyncclient/AsyncSession.h"

#include "gx/GXOperationPool.h"
#include "gx/GXThread.h"

#include <testsupport/TestCertificates.h>
#include "TestTlsServer.h"

#include <benchmark/benchmark.h>
#include <boost/log/core.hpp>

#include <chrono>
#include <fstream>
#include <future>
#include <thread>

namespace cva = com::vornhale::async;
using asyncclient::test::TestTlsServer;
using gx::extension::UISession;

namespace {

constexpr int kIndicators = 200;
constexpr int kChatLines = 10000;
constexpr int kShownRows = 75;

// The server's script, in protobuf text form. Request 400 is answered with 406, which carries the
// session and the player "me", the name start() signs in with; request 777 is sent back as it
// came.
const char* kSignIn = R"(
rule { request_number: 400 answer { request_number: 406 [com.vornhale.async.AsyncConnectedRequest.async_connected_request] { session { id: 777 } player { name: "me" id: 1 w_w_w_id: 42 } } } }
rule { request_number: 777 echo: true }
)";

struct Loopback {
    // Members are destroyed from the last to the first: the session is let go before the server it
    // talks to.
    testsupport::TestCertificates certificates;
    std::unique_ptr<TestTlsServer> server;
    std::shared_ptr<UISession> session;

    // setUp() has to run first, because drain() uses the operation pool that it creates. Returns
    // false without certificates, after 60 s without an answer, or when sign-in ends without a
    // session.
    bool start()
    {
        if (!certificates.ok())
            return false;
        server = std::make_unique<TestTlsServer>(certificates.serverCert(), certificates.serverKey(), kSignIn);
        async::SessionSettings settings;
        settings.client.tls.caFile = certificates.caFile();
        auto online =
            async::AsyncSession::create("localhost:" + std::to_string(server->port()), "KV", true, false, settings);
        bool done = false;
        UISession::create(online, "me", "tok", 0, nullptr,
                          [&](const std::error_code&, const std::shared_ptr<UISession>& s) {
                              session = s;
                              done = true;
                          },
                          {"kv", "kv"});
        // The callback sets done on failure too, with a null session, so both are tested.
        return drain([&] { return done; }) && session;
    }
    static bool drain(const std::function<bool()>& until)
    {
        // Stands in for the frames of a window: the pool is emptied over and over on this thread
        // until the condition holds. There is no sleep between rounds, so a waiting event is
        // picked up at once. False means that 60 s went by.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!until()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            gx::GXOperationPool::instance()->drain();
        }
        return true;
    }
    ~Loopback()
    {
        // The session is null if start() failed. Otherwise the close is waited for, since its
        // completion writes to a local of this block and is delivered by draining.
        if (session) {
            bool closed = false;
            session->disconnect(async::StatusCompletion([&](const std::error_code&) { closed = true; }));
            drain([&] { return closed; });
        }
    }
};

struct CountingIndicator : gx::extension::PresenceIndicator {
    using PresenceIndicator::PresenceIndicator;
    void presenceChanged(int playerId, int state) override
    {
        // The base class does its own work first, so an update is counted once the indicator has
        // dealt with it.
        PresenceIndicator::presenceChanged(playerId, state);
        ++seen;
    }
    long seen = 0;
};

void setUp()
{
    // Called at the head of each benchmark, so each step has to bear repeating: the pool is made
    // only when there is none. Logging is off, as thousands of lines would be timed along with the
    // updates.
    boost::log::core::get()->set_logging_enabled(false);
    gx::setMainThreadId();
    if (!gx::GXOperationPool::instance())
        gx::GXOperationPool::createInstance();
}

cva::Packet presenceBatch(bool connected)
{
    cva::AsyncBuddyPresencePartialUpdateRequest update;
    for (int id = 1; id <= kIndicators; ++id)
        connected ? update.add_present(id) : update.add_absent(id);
    cva::Packet packet;
    packet.mutable_payload()->set_request_number(
        cva::AsyncBuddyPresencePartialUpdateRequest::async_buddy_presence_partial_update_request.number());
    *packet.mutable_payload()->MutableExtension(
        cva::AsyncBuddyPresencePartialUpdateRequest::async_buddy_presence_partial_update_request) = update;
    return packet;
}

void BM_PresenceThroughRelayManagerAndIndicators(benchmark::State& state)
{
    setUp();
    Loopback loop;
    if (!loop.start()) {
        state.SkipWithError("no session to the loopback server");
        return;
    }
    gx::GXObjectPtr<gx::extension::OutOfGamePresenceManager> manager;
    gx::extension::OutOfGamePresenceManager::create(manager, loop.session);
    // Declared after the manager, whose address each indicator is given, so the indicators are
    // destroyed first.
    std::vector<std::unique_ptr<CountingIndicator>> indicators;
    for (int id = 1; id <= kIndicators; ++id) {
        indicators.push_back(std::make_unique<CountingIndicator>(manager.get()));
        indicators.back()->setPlayerId(id);
    }
    const int batches = static_cast<int>(state.range(0));
    double wholeSeconds = 0, managerSeconds = 0;
    for (auto _ : state) {
        long before = 0;
        // The count is read anew in each iteration because the manager-only loop below raises it
        // as well. With 100 batches the wait ends at before + 100 * 200, that is 20,000 updates
        // later.
        for (const auto& i : indicators)
            before += i->seen;
        const auto start = std::chrono::steady_clock::now();
        // Batches alternate between present and absent, so each one changes the state of every
        // player. An even number of batches ends on absent, and the next loop, which starts with
        // present, again begins with a change.
        for (int b = 0; b < batches; ++b)
            loop.server->push(presenceBatch(b % 2 == 0));
        const long expected = before + static_cast<long>(batches) * kIndicators;
        Loopback::drain([&] {
            long seen = 0;
            for (const auto& i : indicators)
                seen += i->seen;
            return seen >= expected;
        });
        wholeSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // The same 20,000 updates in the same pattern, as direct calls: no packets, no thread to
        // wait for and no draining. As the amounts are equal, the ratio can be taken from the
        // seconds alone.
        const auto alone = std::chrono::steady_clock::now();
        for (int b = 0; b < batches; ++b)
            for (int id = 1; id <= kIndicators; ++id)
                manager->setPresence(id, b % 2 == 0 ? 2 : 1);
        managerSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - alone).count();
    }
    const double updates = static_cast<double>(state.iterations()) * batches * kIndicators;
    state.counters["updates/s"] = updates / wholeSeconds;
    state.counters["manager updates/s"] = updates / managerSeconds;
    state.counters["ratio"] = wholeSeconds / managerSeconds;
    // Ids start at 1, so 0 takes each indicator off the player it watched before the manager is
    // stopped.
    for (auto& i : indicators)
        i->setPlayerId(0);
    manager->stop();
}
BENCHMARK(BM_PresenceThroughRelayManagerAndIndicators)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime();

cva::ClientChatRequest line(int i)
{
    cva::ClientChatRequest chat;
    chat.set_text("line " + std::to_string(i) + " <emoticon_" + std::to_string(i % 8) + "> of the lobby chat");
    chat.mutable_sender()->set_name("bree");
    chat.mutable_sender()->set_id(0);
    chat.mutable_sender()->set_w_w_w_id(8);
    return chat;
}

long residentKilobytes()
{
    // Linux lists the process's figures here as words; the number after "VmRSS:" is in kB. Without
    // the file or the entry the result is 0.
    std::ifstream status("/proc/self/status");
    std::string word;
    while (status >> word)
        if (word == "VmRSS:") {
            long kb = 0;
            status >> kb;
            return kb;
        }
    return 0;
}

void BM_ChatLinesThroughTheRelay(benchmark::State& state)
{
    setUp();
    Loopback loop;
    if (!loop.start()) {
        state.SkipWithError("no session to the loopback server");
        return;
    }
    auto engine = VRN::ChatEngine::create();
    engine->setChatInterface(loop.session, 0);
    // Raised by the engine's callback for each message, and read by the wait below to learn that
    // the lines have come through.
    long told = 0;
    engine->setMessageCallback([&](const std::string&, unsigned, const std::string&, int) { ++told; });
    // The packets are made before the loop, so building them isn't timed.
    std::vector<cva::Packet> packets;
    for (int i = 0; i < kChatLines; ++i) {
        cva::Packet p;
        p.mutable_payload()->set_request_number(cva::ClientChatRequest::client_chat_request.number());
        *p.mutable_payload()->MutableExtension(cva::ClientChatRequest::client_chat_request) = line(i);
        packets.push_back(p);
    }
    for (auto _ : state) {
        // The count runs on over the iterations, so the goal is set from its present value: 10,000
        // more than now.
        const long expected = told + kChatLines;
        for (const auto& p : packets)
            loop.server->push(p);
        Loopback::drain([&] { return told >= expected; });
    }
    state.counters["lines/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kChatLines, benchmark::Counter::kIsRate);
    // The callback holds a reference to a local counter, so the engine is cut off from the session
    // before the function ends.
    engine->detach();
}
BENCHMARK(BM_ChatLinesThroughTheRelay)->Unit(benchmark::kMillisecond)->UseRealTime();

// A chat view over an engine: the rows it shows.
class Rows : public gx::extension::ChatSystemController {
public:
    explicit Rows(std::shared_ptr<VRN::ChatEngine> engine) : engine(std::move(engine)) {}
    // Nothing is drawn here, so no controllers are made, and new messages are ignored below: rows
    // are read when reloadChat() is called and at no other time.
    void createChatControllers() override {}
    std::shared_ptr<VRN::ChatEngine> getChatEngine() override { return engine; }
    void onChatMessage(unsigned, const std::string&, int) override {}
    void reloadChat() override
    {
        // Reads 75 rows at most, or fewer when the engine holds less. Each text is handed to
        // DoNotOptimize() so that the compiler can't drop the work.
        const unsigned rows = std::min<unsigned>(numberOfChatEntries(), kShownRows);
        for (unsigned i = 0; i < rows; ++i) {
            std::string text, name;
            int emoticon = 0;
            std::shared_ptr<const async::OnlinePlayer> player;
            bool history = false;
            std::int64_t time = 0;
            getChatEntry(i, text, emoticon, name, player, history, time);
            benchmark::DoNotOptimize(text);
        }
    }
    std::shared_ptr<VRN::ChatEngine> engine;
};

void BM_ChatEngineLinesReloadAndMemory(benchmark::State& state)
{
    setUp();
    // Made ahead of the loop, as in the relay benchmark, so the time is the engine's own.
    std::vector<cva::ClientChatRequest> lines;
    for (int i = 0; i < kChatLines; ++i)
        lines.push_back(line(i));
    double intoEngine = 0, reload = 0;
    long boundKb = 0, pastKb = 0;
    std::size_t kept = 0;
    for (auto _ : state) {
        auto engine = VRN::ChatEngine::create();
        auto rows = gx::GXObjectPtr<Rows>::adopt(new Rows(engine));
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kChatLines; ++i) {
            engine->onChat(lines[static_cast<std::size_t>(i)]);
            // The first reading is taken when the engine has just reached its bound, the second
            // after all 10,000 lines. The growth between them is what the lines past the bound
            // cost in memory.
            if (i + 1 == static_cast<int>(VRN::ChatEngine::kMaxMessages))
                boundKb = residentKilobytes();
        }
        intoEngine += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        pastKb = residentKilobytes();
        kept = engine->getMessages().size();
        const auto shown = std::chrono::steady_clock::now();
        rows->reloadChat();
        reload += std::chrono::duration<double>(std::chrono::steady_clock::now() - shown).count();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["lines/s"] = n * kChatLines / intoEngine;
    // Seconds over all iterations, divided by their number and turned into microseconds. The
    // memory figures and the count of kept messages are those of the last iteration.
    state.counters["reload 75 rows us"] = reload / n * 1e6;
    state.counters["messages kept"] = static_cast<double>(kept);
    // The difference is taken between signed numbers, so memory given back in the meantime shows
    // as a negative figure.
    state.counters["KB past the bound"] = static_cast<double>(pastKb - boundKb);
}
BENCHMARK(BM_ChatEngineLinesReloadAndMemory)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
