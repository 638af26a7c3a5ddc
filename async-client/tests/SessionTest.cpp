#include "asyncclient/AsyncSession.h"

#include "ClientFixture.h"

#include <gtest/gtest.h>

#include <future>

namespace cva = com::vornhale::async;
using asyncclient::test::Recorder;

namespace {

com::vornhale::async::Packet timeoutPacket(bool withOffender, int localId)
{
    com::vornhale::async::Packet packet;
    auto* envelope = packet.mutable_payload();
    envelope->set_request_number(504);
    auto* m = envelope->MutableExtension(cva::PlayerTimeoutRequest::player_timeout_request);
    m->set_game_id(77);
    m->set_state("st");
    if (withOffender)
        m->set_offender_id(3);
    for (int id : {5, localId}) {
        auto* player = m->add_players();
        player->set_name("p");
        player->set_id(1);
        player->set_w_w_w_id(id);
    }
    return packet;
}

} // namespace

TEST(AsyncSession, PlayerTimeoutReachesTheHandlerOnlyForTheLocalPlayer)
{
    auto session = async::AsyncSession::create("localhost", "KV", true, false);
    session->setLocalPlayerId([]() { return 42; });
    Recorder recorder;
    session->setPlayerTimeoutHandler([&recorder](std::int64_t game, std::uint16_t offender,
                                                 std::shared_ptr<async::AsyncSession>, const std::string& state) {
        recorder.add(std::to_string(game) + "/" + std::to_string(offender) + "/" + state);
    });
    auto mux = session->client()->multiplexer();
    auto io = mux->ioContext();
    asio::post(*io, [mux]() {
        mux->receivePacket(timeoutPacket(true, 42));
        mux->receivePacket(timeoutPacket(true, 9)); // local player absent
        mux->receivePacket(timeoutPacket(false, 42));
    });
    ASSERT_TRUE(recorder.waitFor(2));
    std::promise<void> drained;
    asio::post(*io, [&drained]() { drained.set_value(); });
    drained.get_future().wait();
    EXPECT_EQ(recorder.entries(), (std::vector<std::string>{"77/2/st", "77/65535/st"}));
}

TEST(AsyncSession, PostAndRetryRunOnTheIoThread)
{
    auto session = async::AsyncSession::create("localhost", "KV", true, false);
    Recorder recorder;
    session->post([&recorder](const std::error_code& error) { recorder.add("post:" + std::to_string(error.value())); });
    ASSERT_TRUE(recorder.waitFor(1));
    int runs = 0;
    session->retry(
        [&](const std::function<async::AsyncSession::DidRetry()>& retry) {
            ++runs;
            recorder.add("run:" + std::to_string(retry()));
        },
        10, 3);
    ASSERT_TRUE(recorder.waitFor(4));
    EXPECT_EQ(recorder.entries(), (std::vector<std::string>{"post:0", "run:1", "run:1", "run:0"}));
}
