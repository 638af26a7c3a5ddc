/*
 * Plays online games between real client engines and a small TLS server inside the test process,
 * and checks what the engines send, refuse and recover from. Network messages reach an engine on
 * its session's IO thread, while the test thread takes queued events out of the game with
 * processNextEvent and plays the seats' actions. An action leads to a commit at the server, which
 * hands the turn to the next seat's client, and multicast data carries events to the other
 * clients. Tests that call message handlers directly do so through onIoThread, and state written
 * by one thread and read by another is atomic or held under a mutex. The server takes the order of
 * connection as the seat number, so tests that play through it create their clients in seat order.
 */
#include "OnlineGameServer.h"

#include "kvasyncengine/AsyncGameEngine.h"

#include "testsupport/Waiting.h"

#include <asyncclient/Interfaces.h>
#include <kvdm/DataModelLib.h>
#include <kvdm/ErrorCodes.h>
#include <kvdm/Game.h>
#include <kvdm/GameEngineFactory.h>
#include <kvdm/GameOptions.h>
#include <kvdm/GameState.h>
#include <kvdm/Notifications.h>
#include <testsupport/KeepEngineProvider.h>
#include <testsupport/Processes.h>
#include <testsupport/RandomPlayDriver.h>
#include <testsupport/Waiting.h>

#include <VRN/Exception.h>
#include <VRN/RandomGenerator.h>

#include <gtest/gtest.h>

#include <fstream>
#include <future>
#include <thread>

#include "gameEvent.pb.h"

using namespace asyncengine_test;
using namespace std::chrono_literals;

namespace {

// makeClient and the replaying viewer both pass seed 77, so their games start from equal options
// and their exported states can be compared.
std::shared_ptr<kvdm::GameOptions> options(int players, int seed)
{
    kvdm::KVDataModelLib::getInstance();
    auto o = kvdm::GameOptions::create(kvdm::gameFamilyId());
    o->nbrPlayers = players;
    o->seed = seed;
    o->playMode = static_cast<int32_t>(kvdm::PlayMode::Online);
    return o;
}

// One client: a signed-in session, a game object, its online engine and a
// seeded random player for its seat, driven from the test thread.
struct Client {
    // Zero-based, and -1 until makeClient sets it. On the wire a seat appears as player id seat +
    // 1 and as account 100 + seat.
    int seat = -1;
    std::shared_ptr<async::AsyncSession> session;
    std::shared_ptr<kvdm::Game> game;
    std::shared_ptr<kvdm::AsyncGameEngine> engine;
    std::unique_ptr<VRN::LCGRandomGenerator> random;
    // Raised by the notification handler when the game waits for this seat, and lowered by
    // playToEnd just before it plays.
    std::atomic<bool> myTurn{false};
    // Guards errors, which the game's error handler appends to while the test thread reads it
    // through errorList.
    std::mutex mutex;
    std::vector<std::error_code> errors;

    std::vector<std::error_code> errorList()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return errors;
    }
    // Both parts must hold: a game that has reached its end state but has no outcome object yet
    // still counts as running.
    bool ended()
    {
        return game->getGameState().playerState() == kvdm::EPlayerState::AfterEnd &&
               game->getGameState().endOfGameOutcome() != nullptr;
    }
};

class AsyncGameEngineTest : public ::testing::Test {
protected:
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test tries a TLS
    // connection without certificates.
    void SetUp() override { ASSERT_TRUE(certificates().ok()); }

    // Blocks until the server has answered the sign-in, so clients made one after the other also
    // connect in that order. The checks are EXPECT because ASSERT macros need a function that
    // returns void.
    std::shared_ptr<async::AsyncSession> signIn(OnlineGameServer& server)
    {
        async::SessionSettings settings;
        // The server's certificate comes from the same test set, and this CA file is what lets the
        // client verify it.
        settings.client.tls.caFile = certificates().caFile();
        settings.client.answerTimeout = 10s;
        auto session =
            async::AsyncSession::create("localhost:" + std::to_string(server.port()), "KV", true, false, settings);
        std::promise<int> done;
        session->authInterface->connect("p", "", "pw", 0, nullptr,
                                        [&done](long long, const std::error_code& e) { done.set_value(e.value()); },
                                        {"kv", "kv"});
        auto f = done.get_future();
        EXPECT_EQ(f.wait_for(30s), std::future_status::ready);
        EXPECT_EQ(f.get(), 0);
        return session;
    }

    // Builds a client ready to receive a turn. With several clients on one server, call it for
    // seat 0 first, then 1 and so on, because the server addresses a seat by its connection
    // number.
    std::unique_ptr<Client> makeClient(OnlineGameServer& server, int seat, int seats)
    {
        auto c = std::make_unique<Client>();
        c->seat = seat;
        c->session = signIn(server);
        // Called when the server reports another player's time-out; it looks up the engine by game
        // id and has it host a computer player for that seat.
        c->session->setPlayerTimeoutHandler(kvapp::HotSwapBot());
        // Seats 0, 1 and 2 get seeds 1234, 1235 and 1236, so they draw from different random
        // sequences.
        c->random = std::make_unique<VRN::LCGRandomGenerator>(1234 + seat);
        c->game = kvdm::Game::create();
        // The handlers keep a plain pointer because c is moved out on return. The Client itself
        // stays at the same heap address, so the pointer remains good as long as the caller keeps
        // the client.
        Client* raw = c.get();
        c->game->setNotificationHandler([raw](std::unique_ptr<VRN::Notification> n) {
            if (n->getName() != kvdm::NotificationNames::WaitingForPlayer)
                return;
            auto* wait = dynamic_cast<kvdm::PlayerNotification*>(n.get());
            // A wait for another seat is ignored; without the seat check this client would try to
            // play out of turn.
            if (wait && wait->player() && wait->player()->seat() == raw->seat)
                raw->myTurn = true;
        });
        c->game->setErrorHandler([raw](std::error_code code) {
            std::lock_guard<std::mutex> lock(raw->mutex);
            raw->errors.push_back(code);
        });
        c->game->setup(options(seats, 77));
        // Used just as a holder for the player list and not sent; the seats get the same names and
        // ids the server puts in its own messages.
        cva::ActionRequiredRequest names;
        server.addPlayers(*names.mutable_players());
        c->engine = kvdm::AsyncGameEngine::create(c->session, c->game, c->game->getGameBoxShared(), seat,
                                                  async::OnlinePlayer::createList(names.players()), nullptr);
        c->engine->setGameId(OnlineGameServer::kGameId);
        c->engine->registerSessionHandlers();
        // Five attempts in total, 20 ms apart. The tests with refused commits count on exactly
        // this number, so changing it changes the commit counts they expect.
        c->engine->setCommitRetry(20ms, 5);
        c->game->setEngine(c->engine);
        return c;
    }

    // Plays until every live client shows the outcome; "" when it did.
    std::string playToEnd(std::vector<Client*> clients, OnlineGameServer& server, int dropSeat)
    {
        const auto end = std::chrono::steady_clock::now() + 240s;
        int total = 0;
        while (std::chrono::steady_clock::now() < end) {
            bool progressed = false;
            // Rebuilt in every round because the server drops the seat in the middle of the game.
            // Until then the client plays like the others; afterwards it gets no more messages and
            // would hold up the end check for good.
            std::vector<Client*> live;
            for (Client* c : clients)
                if (c->seat != dropSeat || !server.dropped(dropSeat))
                    live.push_back(c);
            // Queues are emptied before anything is judged, so the error, end and turn checks
            // below see the newest state this client has received.
            for (Client* c : live)
                while (c->game->processNextEvent())
                    progressed = true;
            for (Client* c : live)
                if (!c->errorList().empty())
                    return "seat " + std::to_string(c->seat) + ": " + c->errorList().front().message();
            bool allEnded = true;
            for (Client* c : live)
                allEnded = allEnded && c->ended();
            if (allEnded)
                return {};
            for (Client* c : live) {
                if (!c->myTurn || c->ended())
                    continue;
                // Lowered before the action, not after it: if the action leads to another wait for
                // the same seat, the handler raises the flag again, and a later reset would lose
                // that turn.
                c->myTurn = false;
                try {
                    if (!kvdm::RandomPlayDriver::playOneAction(*c->game, *c->random))
                        return "seat " + std::to_string(c->seat) + " has no legal action";
                } catch (const VRN::Exception& e) {
                    return "seat " + std::to_string(c->seat) + " refused: " + e.message();
                }
                progressed = true;
                // Counts the actions of all clients together, so a game that goes on without an
                // outcome stops at action 5001 and not at the time limit.
                if (++total > 5000)
                    return "no outcome after 5000 actions";
            }
            // With nothing to process or play, the next step depends on the network threads, so
            // the loop yields for a moment and does not spin.
            if (!progressed)
                std::this_thread::sleep_for(1ms);
        }
        // Every client's reaction index goes into the message, the dropped one included, so that a
        // client that fell behind shows up by its lower number.
        std::string indexes;
        for (Client* c : clients)
            indexes += " " + std::to_string(c->engine->reactionIndex());
        return "time limit after " + std::to_string(total) + " actions, " + std::to_string(server.commits()) +
               " commits; relayed" + server.relayed() + "; counts" + indexes;
    }
};

// Runs a function on the session's IO thread and waits for it.
void onIoThread(const std::shared_ptr<async::AsyncSession>& session, std::function<void()> work)
{
    // Locals can be captured by reference because the caller waits here until the work has run. Do
    // not call this from the IO thread, which would wait for itself, and let the work catch its
    // own exceptions, since done is set after it returns.
    std::promise<void> done;
    session->post([&](const std::error_code&) {
        work();
        done.set_value();
    });
    done.get_future().wait();
}

// The service's answer to a commit: refused (the game is in the wrong state) or committed.
cva::Packet commitAnswer(const cva::Packet& request, bool refused)
{
    cva::Packet answer;
    // The answer carries the id of the request, which ties it to the commit it belongs to.
    answer.set_id(request.id());
    if (refused) {
        answer.mutable_payload()->set_request_number(505);
        answer.mutable_payload()->MutableExtension(cva::ErrorRequest::error_request)->set_code(cva::WRONG_STATE);
    } else {
        answer.mutable_payload()->set_request_number(523);
        // Calling MutableExtension is enough to mark the extension as present, so an empty commit
        // confirmation is still sent.
        answer.mutable_payload()->MutableExtension(cva::ActionCommitedRequest::action_commited_request);
    }
    return answer;
}

// The next states of the commits the service received, in order.
std::vector<std::string> committedStates(OnlineGameServer& server)
{
    // Retries are listed as separate entries, so the size is the number of attempts and equal
    // entries mean the same commit was sent again. Sign-in and other packets are skipped by their
    // request number.
    std::vector<std::string> states;
    for (const auto& packet : server.tls().received())
        if (packet.payload().request_number() == 501)
            states.push_back(
                packet.payload().GetExtension(cva::CommitActionRequest::commit_action_request).next_state());
    return states;
}

// What the engine tells its ready and error listeners, in order: "busy",
// "ready", "error N".
class EngineSignals {
public:
    // Create this before sending the message that starts the engine, or the first "busy" can be
    // missed. The listeners keep a pointer to this object.
    explicit EngineSignals(kvdm::AsyncGameEngine& engine)
    {
        engine.setReadyListener([this](bool r) { add(r ? "ready" : "busy"); });
        engine.addErrorListener([this](std::error_code e) { add("error " + std::to_string(e.value())); });
    }
    // Returns a copy made under the lock, so a test can poll and compare it while further signals
    // arrive.
    std::vector<std::string> soFar()
    {
        std::lock_guard<std::mutex> lock(_mutex);
        return _seen;
    }

private:
    void add(const std::string& signal)
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _seen.push_back(signal);
    }
    std::mutex _mutex;
    std::vector<std::string> _seen;
};

} // namespace

// Follows one game from the first turn through a lost client to the stored report, then uses that
// report in two more ways: to replay the game and to decode it with an outside tool.
TEST_F(AsyncGameEngineTest, ThreeClientsPlayAWholeGameWithADroppedSeatHandedToAComputerPlayer)
{
    OnlineGameServer server(3);
    std::vector<std::unique_ptr<Client>> clients;
    for (int seat = 0; seat < 3; ++seat)
        clients.push_back(makeClient(server, seat, 3));
    // Set before the start so that the count covers the whole game. Seat 2's first commit that
    // passes the turn lowers the counter from 2 to 1, the second to 0, and the seat is dropped.
    // When its turn comes round again, (2 + 1) % 3 picks seat 0 as host.
    server.dropSeatAfterCommits(2, 2);
    server.startGame();
    std::vector<Client*> raw;
    for (auto& c : clients)
        raw.push_back(c.get());
    const std::string failure = playToEnd(raw, server, 2);
    ASSERT_EQ(failure, "");
    // These two checks make sure the drop really took place; a game that ended before it would
    // also pass playToEnd.
    EXPECT_TRUE(server.dropped(2));
    EXPECT_GT(server.hotSwaps(), 0);
    // The live clients saw the same end.
    EXPECT_EQ(kvdm::comparableExport(clients[0]->game->getGameState()),
              kvdm::comparableExport(clients[1]->game->getGameState()));
    // The game-over report reaches the server a little after the clients saw the end.
    ASSERT_TRUE(testsupport::waitFor(
        [&] {
            // playToEnd has returned and no longer empties the event queues, so the wait has to do
            // it until the report arrives.
            for (int seat : {0, 1})
                while (clients[seat]->game->processNextEvent()) {}
            return !server.gameOvers().empty();
        },
        30s));
    const auto reports = server.gameOvers();

    // A client opening the finished game from its report replays it to the same end.
    cva::StatusReport message;
    message.set_game_id(OnlineGameServer::kGameId);
    message.set_status(cva::OVER);
    message.set_data(reports.back());
    message.set_turn_id(1);
    // This is a player id, seat + 1, so 1 names seat 0. The viewer opens the report with account
    // 101, which is seat 1, and so is not the one to act.
    message.set_active_player(1);
    server.addPlayers(*message.mutable_players());
    auto report = async::StatusReportWithState::create(message, 101);
    auto viewer = kvdm::Game::create();
    // The replay is compared with the played game, so the viewer needs the same player count and
    // seed as the clients.
    viewer->setup(options(3, 77));
    auto engine = kvdm::AsyncGameEngine::create(clients[1]->session, viewer, viewer->getGameBoxShared(), 1,
                                                report->players, report);
    viewer->setEngine(engine);
    engine->resumeFromReport(*report);
    // The replayed events are queued in the game; they must be taken out before the state is
    // compared.
    while (viewer->processNextEvent()) {}
    EXPECT_FALSE(engine->hasRules()); // the viewer is not the acting seat
    EXPECT_EQ(kvdm::comparableExport(viewer->getGameState()), kvdm::comparableExport(clients[1]->game->getGameState()));

    // The committed data is what protoc reads as the commit record.
    const std::string path = ::testing::TempDir() + "async-commit.bin";
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before protoc reads it. Binary mode keeps the bytes unchanged.
    std::ofstream(path, std::ios::binary) << reports.back();
    std::string decoded;
    ASSERT_EQ(testsupport::runCommand(std::string("protoc --decode=pb.AsyncCommitData -I ") + KV_DATAMODEL_PROTO_DIR +
                                          " " + KV_DATAMODEL_PROTO_DIR + "/gameEvent.proto < " + path,
                                      &decoded),
              0);
    // protoc prints the names of fields that are set, so finding a name in the text shows that the
    // commit carries that field.
    EXPECT_NE(decoded.find("client_replay"), std::string::npos);
    EXPECT_NE(decoded.find("next_reaction_index"), std::string::npos);
}

TEST_F(AsyncGameEngineTest, ReceivedDataOutOfStepOrNamingUnknownSeatsIsRefused)
{
    OnlineGameServer server(2);
    // Seat 1 connects alone here. That is fine because the messages are handed straight to the
    // engine and the server does not have to route anything.
    auto client = makeClient(server, 1, 2);
    std::vector<std::error_code> errors;
    // Collects reported errors in the same list as the thrown ones, so a refusal that was both
    // thrown and reported would push the size beyond what is asserted below.
    client->engine->addErrorListener([&errors](std::error_code e) { errors.push_back(e); });
    auto data = [](std::uint32_t reaction, int waitingSeat) {
        pb::AsyncMulticastData multicast;
        multicast.set_reaction_index(reaction);
        auto* event = multicast.mutable_action()->add_event();
        event->set_eventid(118);
        auto* wait = event->MutableExtension(pb::WaitingForPlayerEvent::extensionID);
        wait->set_player_id(waitingSeat);
        cva::ClientDataRequest message;
        message.set_game_id(OnlineGameServer::kGameId);
        message.set_data(multicast.SerializeAsString());
        return message;
    };
    auto engine = client->engine;
    onIoThread(client->session, [&]() {
        // The engine starts at reaction index 0. Index 1 is ahead of it and refused, seat 9 does
        // not exist in a game of two, and the last message fits. That one is accepted only if the
        // refusals before it left the index at 0.
        for (const auto& message : {data(1, 0), data(0, 9), data(0, 0)}) {
            try {
                engine->onClientData(message);
                // An accepted message adds an empty code, so the position in the list still tells
                // which message an entry belongs to.
                errors.push_back({});
            } catch (const std::system_error& e) {
                errors.push_back(e.code());
            }
        }
        // Nothing is added if this one is accepted, so a missing refusal shows as a list of three.
        cva::ClientDataRequest garbage;
        garbage.set_game_id(OnlineGameServer::kGameId);
        garbage.set_data("\xff\xff\xff");
        try {
            engine->onClientData(garbage);
        } catch (const std::system_error& e) {
            errors.push_back(e.code());
        }
    });
    ASSERT_EQ(errors.size(), 4u);
    EXPECT_EQ(errors[0].value(), kvdm::kMessageOutOfBand);
    EXPECT_EQ(errors[1].value(), kvdm::kGameDataCorrupted);
    EXPECT_FALSE(errors[2]);
    EXPECT_EQ(errors[3].value(), kvdm::kGameDataCorrupted);
    // Of the four messages just one was accepted, and it moved the index from 0 to 1.
    EXPECT_EQ(engine->reactionIndex(), 1u);

    // A takeover whose state does not parse, names a seat outside the game or
    // is out of step changes nothing.
    onIoThread(client->session, [&]() {
        // Seat 1 is in the game and seat 7 is not, but the state is unreadable for both, so each
        // call must throw and add one entry.
        for (int seat : {1, 7}) {
            try {
                engine->resumeFromState("not a commit", seat);
            } catch (const std::system_error& e) {
                errors.push_back(e.code());
            }
        }
        // The engine already stands at index 1, so a state that continues from 0 is out of step.
        // The replay is marked present to make the old index stand out as the reason for refusal.
        pb::AsyncCommitData stale;
        stale.set_next_reaction_index(0);
        stale.mutable_client_replay();
        try {
            engine->resumeFromState(stale.SerializeAsString(), 1);
        } catch (const std::system_error& e) {
            errors.push_back(e.code());
        }
    });
    // Four entries from the messages, two from the unreadable state and one from the stale one. A
    // takeover that went through would leave the list short.
    ASSERT_EQ(errors.size(), 7u);
    EXPECT_EQ(errors[4].value(), kvdm::kGameDataCorrupted);
    EXPECT_FALSE(engine->hasRules());
    EXPECT_EQ(engine->actingSeat(), -1);
}

TEST_F(AsyncGameEngineTest, AFailedCommitKeepsTheRulesAndTheTurnAndIsRetried)
{
    // How many commits the server refuses, how many it should then receive, and whether the last
    // one is stored.
    struct Case {
        int refusals;
        std::size_t expectedCommits;
        bool stored;
    };
    // Five attempts: two refusals are overcome, refusals without end are not.
    for (const Case& c : {Case{2, 3, true}, Case{100, 5, false}}) {
        OnlineGameServer server(2);
        auto client = makeClient(server, 0, 2);
        // Shared with the handler, which runs on the server's thread and may outlive this scope's
        // own pointer; atomic because of that thread.
        auto refusals = std::make_shared<std::atomic<int>>(c.refusals);
        // Installed after makeClient because sign-in needs the server's usual handler. Commits
        // handled here do not reach the server's own counters, so the test reads them from the
        // received packets. With 2 refusals the counter gives 2, 1 and 0, so the third attempt is
        // confirmed; with 100 all five are refused.
        server.tls().setHandler([refusals](const cva::Packet& request, std::size_t, const TestTlsServer::Reply& reply) {
            if (request.payload().request_number() == 501)
                reply(commitAnswer(request, (*refusals)-- > 0));
        });
        EngineSignals signals(*client->engine);
        // An empty state asks seat 0 to start the game, and that start is the commit being
        // refused.
        server.tls().sendTo(0, server.actionRequired(""));
        ASSERT_TRUE(testsupport::waitFor([&] { return signals.soFar().size() >= 2; }, 30s));
        const auto states = committedStates(server);
        EXPECT_EQ(states.size(), c.expectedCommits);
        for (const std::string& state : states)
            EXPECT_EQ(state, states.front()); // the same commit each time
        EXPECT_EQ(signals.soFar(), (std::vector<std::string>{"busy", c.stored ? "ready" : "error 24"}));
        if (!c.stored) {
            onIoThread(client->session, [&]() {
                EXPECT_TRUE(client->engine->hasRules());
                EXPECT_EQ(client->engine->actingSeat(), 0);
            });
            // The refused commit is still outstanding, so the engine keeps its turn but takes no
            // new action.
            EXPECT_FALSE(client->engine->isReadyForAction());
        }
    }
}

// A commit the service refused on every attempt is sent again, whole, when
// the game is asked to retry (as the end-of-game screen does when it goes).
TEST_F(AsyncGameEngineTest, RetryingSendsTheRefusedCommitAgain)
{
    OnlineGameServer server(2);
    auto client = makeClient(server, 0, 2);
    auto refusing = std::make_shared<std::atomic<bool>>(true);
    server.tls().setHandler([refusing](const cva::Packet& request, std::size_t, const TestTlsServer::Reply& reply) {
        if (request.payload().request_number() == 501)
            reply(commitAnswer(request, *refusing));
    });
    EngineSignals signals(*client->engine);
    client->game->retry(); // nothing refused yet: nothing is sent
    server.tls().sendTo(0, server.actionRequired(""));
    ASSERT_TRUE(testsupport::waitFor([&] { return signals.soFar().size() >= 2; }, 30s));
    ASSERT_EQ(signals.soFar(), (std::vector<std::string>{"busy", "error 24"}));
    // Exactly the five automatic attempts, which also shows that the early retry added nothing.
    ASSERT_EQ(committedStates(server).size(), 5u);

    *refusing = false;
    client->game->retry();
    ASSERT_TRUE(testsupport::waitFor([&] { return signals.soFar().size() >= 3; }, 30s));
    EXPECT_EQ(signals.soFar(), (std::vector<std::string>{"busy", "error 24", "ready"}));
    const auto states = committedStates(server);
    // Five refused attempts plus the one sent by retry, which is confirmed at once and needs no
    // further attempt.
    ASSERT_EQ(states.size(), 6u);
    EXPECT_EQ(states.back(), states.front()) << "the refused commit, unchanged";
    EXPECT_TRUE(client->engine->isReadyForAction());
}

TEST_F(AsyncGameEngineTest, HandOverFindsTheEngineAndSeatsOneBotPerSeat)
{
    OnlineGameServer server(2);
    auto client = makeClient(server, 0, 2);
    kvapp::HotSwapBot handOver;
    onIoThread(client->session, [&]() {
        handOver(999, 1, client->session, "");                       // no engine for that game
        handOver(OnlineGameServer::kGameId, 9, client->session, ""); // no such seat
        // Neither of the two calls above may have seated a bot as a side effect.
        EXPECT_FALSE(client->engine->isBotSeat(1));
        EXPECT_TRUE(client->engine->hostBot(1));
        EXPECT_TRUE(client->engine->hostBot(1)); // the first bot stays
        EXPECT_TRUE(client->engine->isBotSeat(1));
        EXPECT_FALSE(client->engine->hostBot(-1));
    });
    EXPECT_EQ(kvdm::AsyncGameEngine::findByGameId(OnlineGameServer::kGameId), client->engine.get());
    EXPECT_EQ(kvdm::AsyncGameEngine::findByGameId(0), nullptr);
    auto* engine = client->engine.get();
    (void)engine;
    // The game and the client both hold the engine, so both must let go before it is destroyed.
    // The lookup by game id must not keep it alive or return it afterwards.
    client->game->setEngine(nullptr);
    client->engine.reset();
    EXPECT_EQ(kvdm::AsyncGameEngine::findByGameId(OnlineGameServer::kGameId), nullptr);
}

// The service names the seats again with every turn it hands over (on the IO
// thread) while the game's screens ask who sits where (on the main thread).
TEST_F(AsyncGameEngineTest, SeatQueriesStayValidWhileTheIoThreadNamesTheSeatsAgain)
{
    OnlineGameServer server(2);
    auto client = makeClient(server, 0, 2);
    auto& engine = *client->engine;
    // A seat's user is handed out as an untyped pointer to its account id, which is 100 for seat
    // 0. The pointer is kept to check it again after the renaming.
    const auto* firstUser = static_cast<const std::int32_t*>(engine.getSeatUser(0));
    ASSERT_EQ(*firstUser, 100);
    const auto seatsNamed = [](std::int32_t firstId, bool secondIsBot) {
        google::protobuf::RepeatedPtrField<com::vornhale::Player> players;
        for (int seat = 0; seat < 2; ++seat) {
            auto* p = players.Add();
            p->set_name("player" + std::to_string(seat));
            p->set_w_w_w_id(firstId + seat);
            p->set_is_bot(seat == 1 && secondIsBot);
        }
        return async::OnlinePlayer::createList(players);
    };
    std::atomic<bool> naming{true};
    // Posted without waiting, unlike onIoThread, so that the renaming overlaps with the queries
    // below.
    client->session->post([&](const std::error_code&) {
        // round % 7 gives first ids 50 to 56, so seat 1 is named 51 to 57. The last round, 1999,
        // is odd and leaves seat 1 a bot, with ids 54 and 55.
        for (int round = 0; round < 2000; ++round)
            kvdm::AsyncGameEngine::assignSeats(&engine, seatsNamed(50 + round % 7, round % 2 == 1));
        naming = false;
    });
    int asked = 0;
    // The second condition guarantees at least one query even if the IO thread finishes first.
    while (naming || asked == 0) {
        const auto* user = static_cast<const std::int32_t*>(engine.getSeatUser(1));
        const std::int32_t id = *user;
        (void)engine.isBotSeat(1);
        ++asked;
        // Seat 1 is 101 before the first renaming and 51 to 57 after it; another value would mean
        // the pointer was read while its target was changing or gone.
        if (id != 101 && (id < 51 || id > 57)) {
            ADD_FAILURE() << "seat 1 named by " << id;
            break;
        }
    }
    // Needed after an early break too: the posted work uses this test's locals by reference and
    // must finish before they are read or go away.
    ASSERT_TRUE(testsupport::waitFor([&] { return !naming; }, 30s));
    EXPECT_EQ(*firstUser, 100) << "a user handed out earlier still names the player it named";
    EXPECT_EQ(engine.getSeatOfUser(engine.getSeatUser(1)), 1);
    // Account 100 held seat 0 until the renaming, so finding no seat for it shows that the lookup
    // follows the current names.
    const std::int32_t gone = 100;
    EXPECT_EQ(engine.getSeatOfUser(&gone), -1);
    EXPECT_TRUE(engine.isBotSeat(1)) << "the last naming made seat 1 a computer player";
    EXPECT_FALSE(engine.isBotSeat(0));
}

TEST_F(AsyncGameEngineTest, TheFactoryMakesOnlineEnginesOnceRegistered)
{
    testsupport::KeepEngineProvider keep(kvdm::PlayMode::Online);
    OnlineGameServer server(2);
    auto session = signIn(server);
    kvdm::registerAsyncGameEngine(session);
    auto game = kvdm::Game::create();
    game->setup(options(2, 1));
    auto engine = kvdm::GameEngineFactory::createEngine(kvdm::PlayMode::Online, game);
    // The factory returns a general engine pointer; the cast proves that the registered online
    // engine was made.
    ASSERT_NE(dynamic_cast<kvdm::AsyncGameEngine*>(engine.get()), nullptr);
    EXPECT_TRUE(engine->getLocalSeats().empty());
}

TEST_F(AsyncGameEngineTest, AGameWithoutStateIsStartedAndCommittedOnlyByTheSeatToPlay)
{
    OnlineGameServer server(2);
    auto first = makeClient(server, 0, 2);
    auto second = makeClient(server, 1, 2);
    // No data is set, which is what makes this a game without state. Player id 1 names seat 0 as
    // the one to play.
    cva::StatusReport message;
    message.set_game_id(OnlineGameServer::kGameId);
    message.set_status(cva::IN_PROGRESS);
    message.set_turn_id(1);
    message.set_active_player(1);
    server.addPlayers(*message.mutable_players());
    // The seat not to play waits: no rules, nothing sent.
    onIoThread(second->session, [&] { second->engine->startFromReport(async::StatusReport(message, 101), 1); });
    EXPECT_FALSE(second->engine->hasRules());
    // Checked before the other seat starts, so that a commit from the waiting client could not be
    // mistaken for the expected one.
    EXPECT_EQ(server.commits(), 0);
    // The seat to play starts the game and commits the start; the other client sees it being played.
    onIoThread(first->session, [&] { first->engine->startFromReport(async::StatusReport(message, 100), 0); });
    EXPECT_TRUE(first->engine->hasRules());
    // The commit travels over the network after startFromReport returns, so its arrival has to be
    // awaited.
    ASSERT_TRUE(testsupport::waitFor([&] { return server.commits() == 1; }, 30s));
    pb::AsyncCommitData commit;
    ASSERT_TRUE(commit.ParseFromString(server.lastState()));
    EXPECT_TRUE(commit.selfy()) << "the start keeps the turn with the seat that started";
    EXPECT_TRUE(commit.has_client_replay());
    ASSERT_TRUE(testsupport::waitFor(
        [&] {
            while (second->game->processNextEvent()) {}
            return second->game->getGameState().hasActivePlayer();
        },
        30s))
        << "the start's events did not reach the other client";
    // Equal indexes show that the waiting client has taken in all the reactions the starting
    // client has counted.
    EXPECT_EQ(second->engine->reactionIndex(), first->engine->reactionIndex());
}
