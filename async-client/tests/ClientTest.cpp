/*
 * Checks the order in which the client sends queries, how each one completes, and what the packet
 * log shows. Tests issue queries with labelled completions, wait for the server or the recorder,
 * then compare the entries and the request numbers received. Queries that expect an answer go out
 * one at a time while the rest queue. An entry such as "forfeit:4:empty" holds the label, the
 * error code and the lack of an answer: 4 is a time-out, 3 a lost connection, 1 a client that is
 * not connected.
 */
#include "ClientFixture.h"

#include "asyncclient/Printer.h"

#include <testsupport/LogCapture.h>
#include <testsupport/Waiting.h>

using namespace asyncclient::test;
namespace cva = com::vornhale::async;
using Packet = com::vornhale::async::Packet;

namespace {

// Every query type used below answers at once, except the lobby entry,
// whose answer waits until the test releases it.
const char* kRules = R"(
rule { request_number: 600 hold: true answer { request_number: 601 [com.vornhale.async.LobbyEnteredRequest.lobby_entered_request] {} } }
rule { request_number: 602 answer { request_number: 603 [com.vornhale.async.LobbyExitedRequest.lobby_exited_request] {} } }
rule { request_number: 501 answer { request_number: 523 [com.vornhale.async.ActionCommitedRequest.action_commited_request] { game_id: 7 } } }
rule { request_number: 518 answer { request_number: 519 [com.vornhale.async.AsyncBuddyAddedRequest.async_buddy_added_request] {} } }
rule { request_number: 515 answer { request_number: 516 [com.vornhale.async.AsyncBuddyListContentRequest.async_buddy_list_content_request] {} } }
rule { request_number: 546 answer { request_number: 547 [com.vornhale.async.ClocksStatusRequest.clocks_status_request] {} } }
rule { request_number: 513 withhold: true }
rule { request_number: 529 answer { request_number: 505 [com.vornhale.async.ErrorRequest.error_request] { code: UNKNOWN_PLAYER msg: "no" } } }
)";

template <typename T>
std::shared_ptr<const T> make()
{
    return std::make_shared<const T>();
}

Packet pushed(int id, int number)
{
    Packet packet;
    // An id of 0 leaves the field unset, which makes the packet one without an id.
    if (id)
        packet.set_id(id);
    packet.mutable_payload()->set_request_number(number);
    return packet;
}

} // namespace

TEST_F(ClientFixture, QueuedQueriesLeaveByPriorityOnceTheAnswerComes)
{
    start(kRules);
    client->enterLobby(make<cva::EnterLobbyRequest>(), recorder.completion<cva::LobbyEnteredRequest>("enter"));
    // The lobby entry must be on the wire before the others are issued. Its held answer then keeps
    // them all in the queue, and the order in which they leave shows their priority and not the
    // timing of the calls.
    ASSERT_TRUE(server->waitForPackets(1));
    client->getBuddyList(make<cva::AsyncBuddyListRequest>(),
                         recorder.completion<cva::AsyncBuddyListContentRequest>("buddies"));
    auto buddy = std::make_shared<cva::AsyncBuddy>();
    buddy->set_player_id(42);
    client->addBuddy(buddy, recorder.completion<cva::AsyncBuddyAddedRequest>("add"));
    client->commitAction(make<cva::CommitActionRequest>(), recorder.completion<cva::ActionCommitedRequest>("commit"));
    client->getClocks(make<cva::GetClocksRequest>(), recorder.completion<cva::ClocksStatusRequest>("clocks"));
    client->exitLobby(make<cva::ExitLobbyRequest>(), recorder.completion<cva::LobbyExitedRequest>("exit"));
    // A one-way request does not wait behind them.
    client->askServerStatistics(make<cva::AskServerStatisticsRequest>());
    // Only the one-way request 408 passes the waiting entry; the five queries issued before it are
    // still queued.
    ASSERT_TRUE(server->waitForPackets(2));
    EXPECT_EQ(receivedNumbers(), (std::vector<int>{600, 408}));

    server->releaseHeld();
    ASSERT_TRUE(recorder.waitFor(6));
    // The calls came as buddies, add, commit, clocks, exit, but after the entry they leave as
    // commit, exit, add, buddies, clocks.
    EXPECT_EQ(recorder.entries(),
              (std::vector<std::string>{"enter:0", "commit:0", "exit:0", "add:0", "buddies:0", "clocks:0"}));
    EXPECT_EQ(receivedNumbers(), (std::vector<int>{600, 408, 501, 602, 518, 515, 546}));
    std::vector<long> ids;
    for (const auto& packet : server->received())
        ids.push_back(packet.id());
    // Ids are given when a packet is sent, not when the query is issued: the buddy list was asked
    // for second but leaves sixth, so it has id 6.
    EXPECT_EQ(ids, (std::vector<long>{1, 2, 3, 4, 5, 6, 7}));
    // Index 4 is the 518 in the list above. The caller passed only a buddy, and the client wrapped
    // it in a management request with the operation ADD.
    const auto management =
        server->received()[4].payload().GetExtension(cva::AsyncBuddyManagementRequest::async_buddy_management_request);
    EXPECT_EQ(management.operation(), cva::AsyncBuddyManagementRequest::ADD);
    EXPECT_EQ(management.buddy().player_id(), 42);
}

TEST_F(ClientFixture, WithheldAnswerTimesOutAndTheQueueMovesOn)
{
    start(kRules, std::chrono::milliseconds(300));
    // The rule for 513 withholds the answer, so this query can end only by its time-out. The exit
    // queued behind it must then still be sent and answered.
    client->forfeitGame(make<cva::GameForfeitRequest>(), recorder.completion<cva::GameForfeitedRequest>("forfeit"));
    client->exitLobby(make<cva::ExitLobbyRequest>(), recorder.completion<cva::LobbyExitedRequest>("exit"));
    ASSERT_TRUE(recorder.waitFor(2));
    EXPECT_EQ(recorder.entries(), (std::vector<std::string>{"forfeit:4:empty", "exit:0"}));
}

TEST_F(ClientFixture, WithheldAnswerTimesOutAfterFifteenSeconds)
{
    start(kRules, std::chrono::seconds(15));
    const auto begin = std::chrono::steady_clock::now();
    client->forfeitGame(make<cva::GameForfeitRequest>(), recorder.completion<cva::GameForfeitedRequest>("forfeit"));
    ASSERT_TRUE(recorder.waitFor(1, std::chrono::seconds(60)));
    // Only a lower bound is checked, with 100 ms of tolerance, so a slow machine does not fail the
    // test. The 60 seconds above merely limit the wait.
    EXPECT_GE(std::chrono::steady_clock::now() - begin, std::chrono::milliseconds(14900));
    EXPECT_EQ(recorder.entries(), (std::vector<std::string>{"forfeit:4:empty"}));
}

TEST_F(ClientFixture, ServerErrorFailsOnlyTheQueryItNames)
{
    start(kRules);
    client->abortGame(make<cva::GameAbortRequest>(), recorder.completion<cva::GameAbortedRequest>("abort"));
    ASSERT_TRUE(recorder.waitFor(1));
    // The rule answers 529 with an error packet instead of the expected type. UNKNOWN_PLAYER
    // reaches the completion as code 12 with no answer.
    EXPECT_EQ(recorder.entries(), (std::vector<std::string>{"abort:12:empty"}));
}

TEST_F(ClientFixture, PushesAndStrangersCompleteNothing)
{
    start(kRules);
    client->setPushHandler<cva::LobbyEnteredRequest>(
        cva::LobbyEnteredRequest::lobby_entered_request,
        [this](std::shared_ptr<const cva::LobbyEnteredRequest>, int senderIndex) {
            recorder.add("push:" + std::to_string(senderIndex));
        });
    client->enterLobby(make<cva::EnterLobbyRequest>(), recorder.completion<cva::LobbyEnteredRequest>("enter"));
    // This is the first packet of the connection, so the waiting query has id 1. The packets below
    // use that id to come close to completing it.
    ASSERT_TRUE(server->waitForPackets(1));
    // No id, an id nobody waits for, a number the client does not know, a
    // packet without its extension, one without payload, one missing a
    // required field: none completes the query.
    auto withExtension = [](int id) {
        Packet packet = pushed(id, 601);
        packet.mutable_payload()->MutableExtension(cva::LobbyEnteredRequest::lobby_entered_request);
        return packet;
    };
    server->push(withExtension(0));
    server->push(withExtension(99));
    Packet unknown = pushed(1, 9999);
    server->push(unknown);
    // Both the id and the number fit the waiting query, but without the extension there is no
    // answer to hand over.
    server->push(pushed(1, 601));
    Packet noPayload;
    noPayload.set_id(1);
    server->push(noPayload);
    Packet missingRequired = pushed(1, 606);
    missingRequired.mutable_payload()
        ->MutableExtension(cva::LobbyPlayerInfoRequest::lobby_player_info_request)
        ->mutable_player()
        ->set_name("x");
    // The packet lacks required fields, so it is serialized with the partial call and framed by
    // hand. The frame is a four-byte length, highest byte first, then the body; only the last
    // length byte is filled, which suits a body this short.
    server->pushRaw([&]() {
        std::string body = missingRequired.SerializePartialAsString();
        std::string frame = {0, 0, 0, static_cast<char>(body.size())};
        return frame + body;
    }());
    // Only the two packets with the extension reach the push handler, as 0 for the one without an
    // id and 99 for the other.
    ASSERT_TRUE(recorder.waitFor(2));
    server->releaseHeld();
    ASSERT_TRUE(recorder.waitFor(4));
    // The released answer goes to the push handler as well, and before the completion of the
    // query: "push:1" precedes "enter:0".
    EXPECT_EQ(recorder.entries(), (std::vector<std::string>{"push:0", "push:99", "push:1", "enter:0"}));
}

TEST_F(ClientFixture, DroppedConnectionFailsWaitingAndQueuedQueries)
{
    start(kRules);
    client->enterLobby(make<cva::EnterLobbyRequest>(), recorder.completion<cva::LobbyEnteredRequest>("enter"));
    ASSERT_TRUE(server->waitForPackets(1));
    client->commitAction(make<cva::CommitActionRequest>(), recorder.completion<cva::ActionCommitedRequest>("commit"));
    // The commit is queued once the client's IO thread has run the post.
    std::promise<void> posted;
    // One thread runs the io_context and takes posted work in order, so this marker runs after the
    // work posted by commitAction.
    asio::post(*io, [&posted]() { posted.set_value(); });
    posted.get_future().wait();
    server->dropConnections();
    ASSERT_TRUE(recorder.waitFor(2));
    // The query on the wire fails first, then the queued one, both with code 3.
    EXPECT_EQ(recorder.entries(), (std::vector<std::string>{"enter:3:empty", "commit:3:empty"}));
    ASSERT_FALSE(connect());
    client->exitLobby(make<cva::ExitLobbyRequest>(), recorder.completion<cva::LobbyExitedRequest>("exit"));
    ASSERT_TRUE(recorder.waitFor(3));
    // The commit, number 501, is missing: a query that failed in the queue is not sent after the
    // client reconnects.
    EXPECT_EQ(receivedNumbers(), (std::vector<int>{600, 602}));
}

TEST(PacketLog, SecretsAreMasked)
{
    com::vornhale::mm::Message envelope;
    envelope.set_request_number(400);
    auto* auth = envelope.MutableExtension(cva::AsyncAuthRequest::async_auth_request);
    auth->set_name("alice");
    auth->set_pass("hunter2-secret");
    auth->mutable_partner_token()->set_sessiontoken("session-secret");
    const std::string text = async::AsyncMuxDemux::maskedText(envelope, nullptr);
    // Both the password and the session token contain the word "secret", so one search covers the
    // two, while the name must stay readable.
    EXPECT_EQ(text.find("secret"), std::string::npos) << text;
    EXPECT_NE(text.find("alice"), std::string::npos);
    EXPECT_NE(text.find("\"...\""), std::string::npos);
    // The envelope itself is left alone.
    EXPECT_EQ(auth->pass(), "hunter2-secret");
}

TEST_F(ClientFixture, DisconnectFailsWhatWaitsWithoutNetworkError)
{
    start(kRules);
    // An entry from this handler would show up in the final comparison, which holds only the two
    // failed queries.
    client->setNetworkErrorHandler(
        [this](const std::error_code& e) { recorder.add("network:" + std::to_string(e.value())); });
    client->enterLobby(make<cva::EnterLobbyRequest>(), recorder.completion<cva::LobbyEnteredRequest>("enter"));
    ASSERT_TRUE(server->waitForPackets(1));
    std::promise<void> closed;
    client->disconnect([&closed](const std::error_code&) { closed.set_value(); });
    ASSERT_EQ(closed.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
    ASSERT_TRUE(recorder.waitFor(1));
    // Not connected any more: the next query fails at once, not after a time-out.
    client->exitLobby(make<cva::ExitLobbyRequest>(), recorder.completion<cva::LobbyExitedRequest>("exit"));
    ASSERT_TRUE(recorder.waitFor(2));
    std::promise<void> drained;
    // Lets work already posted on the IO thread finish, so a late network error would be recorded
    // before the entries are compared.
    asio::post(*io, [&drained]() { drained.set_value(); });
    drained.get_future().wait();
    EXPECT_EQ(recorder.entries(), (std::vector<std::string>{"enter:1:empty", "exit:1:empty"}));
    ASSERT_TRUE(server->waitForPackets(2));
    // The server got the entry and the goodbye 401. The exit, 602, failed in the client and was
    // never sent.
    EXPECT_EQ(receivedNumbers(), (std::vector<int>{600, 401}));
}

// One frame of 300,000 chat lines from a hostile server is logged as a short
// prefix, whichever printer the log uses, and nothing after it is lost.
TEST_F(ClientFixture, HugePacketsAreLoggedAsABoundedPrefix)
{
    testsupport::LogCapture capture;
    start(kRules);
    client->setPrinter(async::Printer());
    cva::Packet packet;
    packet.mutable_payload()->set_request_number(536);
    auto* history =
        packet.mutable_payload()->MutableExtension(cva::ClientChatHistoryRequest::client_chat_history_request);
    for (int i = 0; i < 300000; ++i) {
        auto* entry = history->add_entry();
        entry->set_from("eve");
        entry->set_text("line " + std::to_string(i));
    }
    // Makes sure that the packet really is larger than 4 MiB, so that the log limit is put to the
    // test.
    ASSERT_GT(packet.ByteSizeLong(), 4u * 1024 * 1024);
    server->push(packet);
    // The first packet must be logged before the printer is changed, or both might be printed the
    // same way.
    ASSERT_TRUE(
        testsupport::waitFor([&] { return capture.count("", "ReceiveRequest") >= 1; }, std::chrono::seconds(60)));
    client->setPrinter(nullptr);
    server->push(packet);
    // Packets arrive in order on one connection, so once this small one is logged, both huge ones
    // have been handled.
    cva::Packet small;
    small.mutable_payload()->set_request_number(536);
    small.mutable_payload()
        ->MutableExtension(cva::ClientChatHistoryRequest::client_chat_history_request)
        ->add_entry()
        ->set_text("the small one");
    server->push(small);
    ASSERT_TRUE(testsupport::waitFor(
        [&] {
            for (const auto& line : capture.lines())
                if (line.channel == "ReceiveRequest" && line.text.find("the small one") != std::string::npos)
                    return true;
            return false;
        },
        std::chrono::seconds(60)));
    std::vector<std::string> logged;
    for (const auto& line : capture.lines())
        if (line.channel == "ReceiveRequest" && line.text.find("client_chat_history_request") != std::string::npos)
            logged.push_back(line.text);
    // One line for the huge packet under each printer setting and one for the small packet.
    ASSERT_EQ(logged.size(), 3u);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_LE(logged[i].size(), async::AsyncMuxDemux::kLoggedPacketBytes + 100);
        EXPECT_NE(logged[i].find("line 0"), std::string::npos);
        EXPECT_NE(logged[i].find("bytes in the packet, the rest not logged"), std::string::npos);
    }
    EXPECT_NE(logged[2].find("the small one"), std::string::npos);
    // A packet under the limit is logged whole, without the note.
    EXPECT_EQ(logged[2].find("not logged"), std::string::npos);
}
