/*
 * Drives the client's ping path through a ClientFixture, which supplies a client, a server and a
 * recorder that callbacks add strings to. Pongs are pushed by the server or echoed back to it from
 * the client's own pings, and each test waits on the recorder before it compares anything. The
 * tests cover the sequence check on incoming pongs, the numbering and logging of outgoing pings,
 * and the failure of a ping on a client that has no connection.
 */
#include "ClientFixture.h"

#include <boost/log/attributes/value_extraction.hpp>
#include <boost/log/core.hpp>
#include <boost/log/sinks/basic_sink_backend.hpp>
#include <boost/log/sinks/sync_frontend.hpp>
#include <testsupport/LogCapture.h>
#include <testsupport/Waiting.h>

#include <atomic>

using namespace asyncclient::test;
namespace cva = com::vornhale::async;
using com::vornhale::mm::PingRequest;

namespace {

// The packet id carries the place in the pong sequence, while the timestamp is the value the ping
// handler sees, so a test can tell which pong arrived.
cva::Packet pong(int id, std::int64_t timestamp)
{
    cva::Packet packet;
    packet.set_id(id);
    packet.mutable_payload()->set_request_number(777);
    packet.mutable_payload()->MutableExtension(PingRequest::ping_request)->set_timestamp(timestamp);
    return packet;
}

// Keeps the "Request" value of every packet-log record.
class RequestNames : public boost::log::sinks::basic_sink_backend<boost::log::sinks::synchronized_feeding> {
public:
    void consume(const boost::log::record_view& record)
    {
        auto channel = boost::log::extract<std::string>("Channel", record);
        auto name = boost::log::extract<std::string>("Request", record);
        // A record lacking either attribute is skipped; the others are kept as channel and name
        // joined by a colon, for example "SendRequest:ping_request".
        if (channel && name) {
            // The sink frontend already feeds records one at a time; this lock is for the test
            // thread, which reads the names directly.
            std::lock_guard<std::mutex> lock(mutex);
            names.push_back(*channel + ":" + *name);
        }
    }
    std::mutex mutex;
    std::vector<std::string> names;
};

} // namespace

// The pong count runs over the whole process: a first pong sets where it
// stands, whatever earlier tests left it at.
TEST_F(ClientFixture, PongsAreCheckedAgainstTheirSequenceAndStillDelivered)
{
    start("");
    // The server must have taken the connection before it can push on it.
    ASSERT_TRUE(testsupport::waitFor([this]() { return server->connectionCount() == 1; }, std::chrono::seconds(20)));
    client->setPingHandler([this](const std::error_code& error, std::shared_ptr<const PingRequest> message) {
        recorder.add(std::to_string(error.value()) + "/" + std::to_string(message->timestamp()));
    });
    const int base = 1000;
    server->push(pong(base, 0));
    // The base pong must be handled before the capture starts, so that anything logged while the
    // sequence is being set stays out of the count below.
    ASSERT_TRUE(recorder.waitFor(1));
    testsupport::LogCapture capture;
    // Id 1003 is left out. 1001 and 1002 follow on, 1004 arrives where 1003 was expected, and 1005
    // fits again because the count goes on from the id received. That makes one complaint rather
    // than two.
    for (int step : {1, 2, 4, 5})
        server->push(pong(base + step, step * 10));
    ASSERT_TRUE(recorder.waitFor(5));
    // The pong with the unexpected id still reaches the handler with error 0: its entry is "0/40".
    EXPECT_EQ(recorder.entries(), (std::vector<std::string>{"0/0", "0/10", "0/20", "0/40", "0/50"}));
    EXPECT_EQ(capture.count("Pong was received with incorrect senderIndex"), 1);
    EXPECT_TRUE(capture.has("Pong was received with incorrect senderIndex: 1004 was received but 1003 was expected"));
}

TEST_F(ClientFixture, PingsAreNumberedApartFromRequestsAndLoggedWithTheirName)
{
    auto names = boost::make_shared<RequestNames>();
    auto sink = boost::make_shared<boost::log::sinks::synchronous_sink<RequestNames>>(names);
    boost::log::core::get()->add_sink(sink);
    // The rule has the server send each ping back, and the client then takes the echo as a pong.
    start("rule { request_number: 777 echo: true }");
    client->setPingHandler([this](const std::error_code&, std::shared_ptr<const PingRequest> message) {
        recorder.add("pong " + std::to_string(message->timestamp()));
    });
    client->askServerStatistics(std::make_shared<cva::AskServerStatisticsRequest>());
    for (int i = 0; i < 2; ++i) {
        auto ping = std::make_shared<PingRequest>();
        ping->set_timestamp(100 + i);
        client->ping(
            ping, [this](const std::error_code& error) { recorder.add("written " + std::to_string(error.value())); });
    }
    // Two write completions and two pongs make four entries. Their order is left unchecked, since
    // an echo and a completion may interleave.
    ASSERT_TRUE(recorder.waitFor(4));
    ASSERT_TRUE(server->waitForPackets(3));
    // Pings count on from wherever the process-wide count stands.
    const auto received = server->received();
    ASSERT_EQ(received.size(), 3u);
    // The statistics request was sent first, so the pings are at indexes 1 and 2.
    const long firstPing = received[1].id();
    EXPECT_GE(firstPing, 1);
    std::vector<std::pair<int, long>> sent;
    for (const auto& packet : received)
        sent.emplace_back(packet.payload().request_number(), packet.id());
    // The ordinary request has id 1 whatever the ping count is, and the second ping is one above
    // the first: the two kinds draw on separate counters.
    EXPECT_EQ(sent, (std::vector<std::pair<int, long>>{{408, 1}, {777, firstPing}, {777, firstPing + 1}}));
    // The logging core is shared by the process, so the sink is taken out before the names are
    // read and does not collect records from later tests.
    boost::log::core::get()->remove_sink(sink);
    std::lock_guard<std::mutex> lock(names->mutex);
    EXPECT_NE(std::find(names->names.begin(), names->names.end(), "SendRequest:ping_request"), names->names.end());
    EXPECT_NE(std::find(names->names.begin(), names->names.end(), "ReceiveRequest:ping_request"), names->names.end());
    EXPECT_NE(std::find(names->names.begin(), names->names.end(), "SendRequest:ask_server_statistics_request"),
              names->names.end());
}

TEST_F(ClientFixture, APingThatCannotBeWrittenIsAnnouncedAndFailsWithCode3)
{
    start("");
    std::atomic<int> notified{0};
    int observer = 0;
    VRN::NotificationCenter::getInstance().addObserver(&observer, async::kAsyncPingErrorNotification,
                                                       [&notified](void*, const VRN::Notification&) { ++notified; });
    // This client is created on the fixture's io context but is not connected, so the write has
    // nowhere to go.
    auto unconnected = async::impl::AsyncClientImpl::create(io);
    auto ping = std::make_shared<PingRequest>();
    ping->set_timestamp(1);
    unconnected->ping(ping, [this](const std::error_code& error) { recorder.add(std::to_string(error.value())); });
    ASSERT_TRUE(recorder.waitFor(1));
    EXPECT_EQ(recorder.entries(), (std::vector<std::string>{"3"}));
    // Read straight after the completion arrives, so the notification has to be posted before the
    // completion is called.
    EXPECT_EQ(notified.load(), 1);
    // The observer is keyed by the address of a local and its callback refers to another local, so
    // it must be removed before both go out of scope.
    VRN::NotificationCenter::getInstance().removeObserver(&observer);
}
