/*
 * Tests AsyncSession at two levels. One test runs a started session against a server and follows
 * pushed timeout messages to the handler; the others create sessions without starting them and
 * look at posting, retrying and the lifetime of the interfaces. Callbacks run on an io thread
 * shared by the sessions, so results are gathered in a log or a promise and waited for before they
 * are checked.
 */
#include "asyncclient/AsyncSession.h"
#include "asyncclient/Interfaces.h"

#include "SessionFixture.h"

#include <gtest/gtest.h>

namespace cva = com::vornhale::async;
using namespace asyncclient::test;

namespace {

// Builds a three-player timeout message with localId in the middle. An empty offender leaves the
// field unset, which is different from sending 0.
cva::PlayerTimeoutRequest timeout(std::int64_t game, std::optional<int> offender, int localId)
{
    cva::PlayerTimeoutRequest m;
    m.set_game_id(game);
    m.set_state("st");
    if (offender)
        m.set_offender_id(*offender);
    for (int id : {5, localId, 6}) {
        auto* player = m.add_players();
        player->set_name("p");
        // Every player gets seat 1, yet an offender of 3 is accepted below, so the offender is
        // judged against the number of players and not against these ids.
        player->set_id(1);
        player->set_w_w_w_id(id);
    }
    return m;
}

} // namespace

TEST_F(SessionFixture, PlayerTimeoutReachesTheHandlerOnlyForTheLocalPlayerAndASeatOfTheGame)
{
    start();
    session->setPlayerTimeoutHandler([this](std::int64_t game, std::uint16_t offender,
                                            std::shared_ptr<async::AsyncSession> s, const std::string& state) {
        log.add(std::to_string(game) + "/" + std::to_string(offender) + "/" + state + (s ? "" : "/nosession"));
    });
    const auto& ext = cva::PlayerTimeoutRequest::player_timeout_request;
    // The handler receives a zero-based index: offender 3 on the wire is reported as 2.
    server->push(pushed(ext, timeout(77, 3, 42)));
    server->push(pushed(ext, timeout(78, 3, 9)));             // local player absent
    server->push(pushed(ext, timeout(79, std::nullopt, 42))); // no seat: refused
    server->push(pushed(ext, timeout(80, 4, 42)));            // seat beyond the players: refused
    server->push(pushed(ext, timeout(81, 1, 42)));
    // The last push is one that is accepted, so once it has arrived the three before it have been
    // passed over without a call.
    ASSERT_TRUE(log.waitFor(2));
    EXPECT_EQ(log.entries(), (std::vector<std::string>{"77/2/st", "81/0/st"}));
}

TEST(AsyncSession, PostRunsLaterOnTheIoThreadAndRetryDoublesItsDelay)
{
    auto session = async::AsyncSession::create("localhost", "KV", true, false);
    Log log;
    std::promise<std::thread::id> ioThread;
    session->post([&](const std::error_code& error) {
        ioThread.set_value(std::this_thread::get_id());
        log.add("post:" + std::to_string(error.value()));
    });
    session->post(nullptr); // an empty completion is simply dropped
    ASSERT_TRUE(log.waitFor(1));
    EXPECT_NE(ioThread.get_future().get(), std::this_thread::get_id());

    const auto started = std::chrono::steady_clock::now();
    std::atomic<std::int64_t> lastRun{0};
    // The first delay is 40 ms and three runs are allowed. Calling retry() yields 1 while another
    // run is to follow and 0 when the third has used up the allowance.
    session->retry(
        [&](const std::function<async::AsyncSession::DidRetry()>& retry) {
            // Stored before the log entry is added, so that once the fourth entry is seen this
            // holds the time of the third run.
            lastRun = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started)
                          .count();
            log.add("run:" + std::to_string(retry()));
        },
        40, 3);
    ASSERT_TRUE(log.waitFor(4));
    EXPECT_EQ(log.entries(), (std::vector<std::string>{"post:0", "run:1", "run:1", "run:0"}));
    // Waits of 40 then 80 ms: the third run cannot come before 120 ms.
    EXPECT_GE(lastRun.load(), 120);
}

TEST(AsyncSession, SessionsShareOneIoThreadAndHoldTheirEightInterfaces)
{
    auto first = async::AsyncSession::create("localhost", "KV", true, false);
    auto second = async::AsyncSession::create("localhost", "KV", true, false);
    EXPECT_EQ(first->getIOService(), second->getIOService());
    for (const auto& s : {first, second}) {
        EXPECT_TRUE(s->presenceInterface && s->observerInterface && s->lobbyInterface && s->inGameInterface &&
                    s->gameInterface && s->clockInterface && s->chatInterface && s->authInterface);
        EXPECT_EQ(s->getAuthInterface(), s->authInterface.get());
        // The local player id is -1 as long as nobody has logged in.
        EXPECT_EQ(s->getAuthInterface()->getLocalPlayerId(), -1);
    }
    // An interface kept by a screen outlives the session and then does nothing.
    auto game = first->gameInterface;
    // Drops the test's reference to the session while game still holds the interface.
    first.reset();
    bool called = false;
    game->forfeitGame(1, [&called](const std::error_code&) { called = true; });
    game->getGameDetails(
        1, [&called](const std::error_code&, const std::shared_ptr<async::StatusReport>&) { called = true; });
    std::promise<void> drained;
    // Both sessions use one io thread, so this completion runs after anything the two calls above
    // might have posted. Only then does an unset flag show that nothing was called.
    second->post([&drained](const std::error_code&) { drained.set_value(); });
    drained.get_future().wait();
    EXPECT_FALSE(called);
}
