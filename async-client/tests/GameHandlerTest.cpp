/*
 * Runs a client on an IO thread of its own and feeds packets straight into its multiplexer, with
 * no server, to check which handler gets a chat or data message. The fixture owns the io_context
 * and the thread; deliver posts a batch there and blocks until it has been handled, so the test
 * may read the recorder next. Handlers write what they get into the recorder, and the tests
 * compare its entries in order.
 */
#include "asyncclient/AsyncClient.h"

#include "ClientFixture.h"

#include <gtest/gtest.h>

#include <future>

namespace cva = com::vornhale::async;
using asyncclient::test::Recorder;

namespace {

// With setGame false the field stays unset and reads as 0, so the message goes to the catch-all
// handler.
cva::Packet chat(std::int64_t gameId, bool setGame)
{
    cva::Packet packet;
    packet.mutable_payload()->set_request_number(525);
    auto* m = packet.mutable_payload()->MutableExtension(cva::ClientChatRequest::client_chat_request);
    if (setGame)
        m->set_game_id(gameId);
    return packet;
}

class GameHandlers : public ::testing::Test {
protected:
    void SetUp() override
    {
        io = std::make_shared<asio::io_context>();
        // Without the guard run() would return once the context had no work left, and later posts
        // would never be executed.
        guard = std::make_unique<asio::executor_work_guard<asio::io_context::executor_type>>(io->get_executor());
        thread = std::thread([this]() { io->run(); });
        client = async::impl::AsyncClientImpl::create(io);
    }
    void TearDown() override
    {
        client.reset();
        // The thread has to be joined before the members are destroyed: it runs inside io, and
        // destroying a joinable std::thread terminates the process.
        guard.reset();
        io->stop();
        thread.join();
    }
    // Delivers the packets on the IO thread, after every slot change.
    void deliver(std::vector<cva::Packet> packets)
    {
        std::promise<void> done;
        auto mux = client->multiplexer();
        asio::post(*io, [mux, packets, &done]() {
            for (const auto& packet : packets)
                mux->receivePacket(packet);
            // Set after the last receivePacket, so the wait below covers the handlers that run
            // inside those calls.
            done.set_value();
        });
        ASSERT_EQ(done.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
    }
    auto handler(const std::string& name)
    {
        return [this, name](std::shared_ptr<const cva::ClientChatRequest> m) {
            recorder.add(name + ":" + std::to_string(m->game_id()));
        };
    }

    std::shared_ptr<asio::io_context> io;
    std::unique_ptr<asio::executor_work_guard<asio::io_context::executor_type>> guard;
    std::thread thread;
    std::shared_ptr<async::impl::AsyncClientImpl> client;
    Recorder recorder;
};

} // namespace

TEST_F(GameHandlers, GameHandlerThenCatchAll)
{
    client->setClientChatHandler(7, handler("seven"));
    deliver({chat(8, true)}); // no catch-all yet: dropped
    // Game id 0 registers the catch-all, which gets the messages of games without a handler of
    // their own.
    client->setClientChatHandler(0, handler("all"));
    deliver({chat(7, true), chat(8, true), chat(0, false)});
    client->setClientChatHandler(7, handler("later")); // replaces
    client->setClientChatHandler(9, nullptr);          // clears nothing
    deliver({chat(7, true)});
    client->setClientChatHandler(7, nullptr);
    deliver({chat(7, true)});
    EXPECT_EQ(recorder.entries(), (std::vector<std::string>{"seven:7", "all:8", "all:0", "later:7", "all:7"}));
}

namespace {
cva::Packet data(std::int64_t gameId, const std::string& bytes)
{
    cva::Packet packet;
    packet.mutable_payload()->set_request_number(503);
    auto* m = packet.mutable_payload()->MutableExtension(cva::ClientDataRequest::client_data_request);
    m->set_game_id(gameId);
    m->set_data(bytes);
    return packet;
}
} // namespace

// A game's engine is made on another thread after its report came: what the
// other clients sent in between is its first data, not to be lost.
TEST_F(GameHandlers, DataThatComesAfterTheReportWaitsForTheGamesHandler)
{
    auto record = [this](const std::string& name) {
        return [this, name](std::shared_ptr<const cva::ClientDataRequest> m) {
            recorder.add(name + ":" + std::to_string(m->game_id()) + ":" + m->data());
        };
    };
    deliver({data(5, "before")}); // no hold: nobody wanted it
    client->holdClientData(5);
    deliver({data(5, "a"), data(6, "other"), data(5, "b")});
    EXPECT_TRUE(recorder.entries().empty());
    // Setting the handler hands over the held a and b, in order and before c. The data of game 6
    // is not kept, because only game 5 was held.
    client->setClientDataHandler(5, record("five"));
    deliver({data(5, "c")});
    client->setClientDataHandler(5, nullptr);
    deliver({data(5, "after")}); // the hold ended with the handler
    client->setClientDataHandler(5, record("again"));
    EXPECT_EQ(recorder.entries(), (std::vector<std::string>{"five:5:a", "five:5:b", "five:5:c"}));

    // Bounded: a game whose handler never comes keeps only the first ones.
    client->holdClientData(8);
    std::vector<cva::Packet> many;
    // Ten more than a hold keeps. Three entries are already recorded for game 5, so entries[3] is
    // the first of game 8, and its 0 shows that the oldest data is kept and the newest dropped.
    for (std::size_t i = 0; i < async::GameCallbackMap<cva::ClientDataRequest>::kHeld + 10; ++i)
        many.push_back(data(8, std::to_string(i)));
    deliver(many);
    client->setClientDataHandler(8, record("eight"));
    const auto entries = recorder.entries();
    ASSERT_EQ(entries.size(), 3 + async::GameCallbackMap<cva::ClientDataRequest>::kHeld);
    EXPECT_EQ(entries[3], "eight:8:0");
}
