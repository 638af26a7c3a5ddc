/*
 * Runs real client sessions against an in-process game server loaded with a small text world, and
 * checks that lobby, game, chat, presence and invitation requests change the server's state and
 * reach the other players. The fixture owns the server and the signed-in clients; handlers turn
 * pushes into text lines in a client's log, and the tests wait for a line count or a certain line
 * before they compare. The server's own view is then read directly through its accessors. The last
 * test does a sign-in against the standalone program instead.
 */
#include "FakeGameServer.h"
#include "GameServerProcess.h"
#include "SessionFixture.h"

#include <testsupport/Processes.h>

#include <testsupport/Waiting.h>

using namespace asyncclient::test;
namespace cva = com::vornhale::async;

namespace {

// The tests rely on these numbers. Account ids are 7, 8 and 9; seats are counted separately from
// 1, so in game 90 account 7 has seat 1 and account 8 has seat 2. Cleo has no seat there and is
// not on Alice's buddy list.
const char* kWorld = R"(
account { token: "tok-alice" login: "alice" id: 7 name: "alice" karma: 60 buddy: 8 }
account { token: "tok-bob" login: "bob" id: 8 name: "bob" karma: 40 }
account { token: "tok-cleo" login: "cleo" id: 9 name: "cleo" }
game { game_id: 90 status: IN_PROGRESS turn_id: 1 players { name: "alice" id: 1 w_w_w_id: 7 } players { name: "bob" id: 2 w_w_w_id: 8 } configuration { data: "opts" } clock { player_id: 1 clock { remaining: 5000 } } }
turn_timeout_ms: 0
)";

// One signed-in client of the fake server and what it was pushed.
struct Client {
    std::shared_ptr<async::AsyncSession> session;
    // Handlers hold raw pointers to this log, so a Client must stay at its address and its session
    // must be disconnected before it is destroyed.
    Log log;
};

class FakeGameServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(sessionCertificates().ok());
        server = std::make_unique<FakeGameServer>(sessionCertificates().serverCert(), sessionCertificates().serverKey(),
                                                  kWorld);
    }
    void TearDown() override
    {
        // Clients are disconnected while server and logs still exist, then dropped, and the server
        // goes last. The wait is limited to ten seconds, so a client whose goodbye is not
        // completed cannot block the teardown; the shared promise stays valid for a late
        // completion.
        for (auto& client : clients) {
            auto closed = std::make_shared<std::promise<void>>();
            client->session->authInterface->disconnect([closed](const std::error_code&) { closed->set_value(); });
            closed->get_future().wait_for(std::chrono::seconds(10));
        }
        clients.clear();
        server.reset();
    }
    // Signs a client in with a token; answers the completion's code.
    Client& signIn(const std::string& token, int* code = nullptr)
    {
        auto client = std::make_unique<Client>();
        async::SessionSettings settings;
        // Longer than the 300 ms for which AnswersCanBeRefusedHeldOrDropped holds an answer back,
        // so that request is still waiting when the answer is released.
        settings.client.answerTimeout = std::chrono::seconds(5);
        settings.client.tls.caFile = sessionCertificates().caFile();
        client->session =
            async::AsyncSession::create("localhost:" + std::to_string(server->port()), "KV", true, false, settings);
        auto done = std::make_shared<std::promise<int>>();
        client->session->authInterface->connect(
            "", token, "", 0, nullptr, [done](long long, const std::error_code& e) { done->set_value(e.value()); },
            {"kv", "kv"});
        auto future = done->get_future();
        // -1 stands for no completion within 20 seconds, which no successful sign-in can be
        // mistaken for. With a code pointer the caller judges the result; without one anything but
        // 0 fails the test.
        const int result = future.wait_for(std::chrono::seconds(20)) == std::future_status::ready ? future.get() : -1;
        if (code)
            *code = result;
        else
            EXPECT_EQ(result, 0) << token;
        // A refused client is kept as well, so the returned reference is valid in both cases and
        // TearDown treats it like the others.
        clients.push_back(std::move(client));
        return *clients.back();
    }

    // The client creates an open lobby game of that many seats: its id (-1: refused or no answer).
    static std::int64_t createOpenGame(Client& client, int seats)
    {
        async::AsyncGameConfig config;
        config.maxPlayers = seats;
        config.data = {'o'};
        auto made = std::make_shared<std::promise<std::int64_t>>();
        client.session->lobbyInterface->lobbyCreateGame(
            config, [made](const std::error_code& e, const std::shared_ptr<const async::CreateGameResult>& r) {
                // An error and a missing result both become -1, so callers need just the one check
                // that the id is above 0.
                made->set_value(e || !r ? -1 : r->gameId);
            });
        auto madeFuture = made->get_future();
        return madeFuture.wait_for(std::chrono::seconds(20)) == std::future_status::ready ? madeFuture.get() : -1;
    }

    std::unique_ptr<FakeGameServer> server;
    // Held by pointer so that growing the vector moves no Client: the references signIn returned
    // and the log pointers inside handlers stay valid.
    std::vector<std::unique_ptr<Client>> clients;
};

TEST_F(FakeGameServerTest, ConnectionsBecomeTheirTokensAccount)
{
    Client& alice = signIn("tok-alice");
    EXPECT_EQ(alice.session->authInterface->getLocalPlayerId(), 7);
    EXPECT_EQ(alice.session->authInterface->getLocalPlayerName(), "alice");
    // Passing the pointer keeps signIn from failing the test over the refusal it is meant to get.
    int refused = 0;
    signIn("tok-nobody", &refused);
    EXPECT_NE(refused, 0) << "an unknown token is refused";
}

TEST_F(FakeGameServerTest, LobbyGamesStartWhenFullAndEverySeatHearsOfIt)
{
    Client& alice = signIn("tok-alice");
    Client& bob = signIn("tok-bob");
    for (Client* c : {&alice, &bob}) {
        // The handlers are set before the lobby is entered, so no push caused by it can come too
        // early. They capture a pointer to the log, not the loop variable c.
        auto* log = &c->log;
        c->session->gameInterface->setGameCreatedHandler([log](std::shared_ptr<const cva::GameCreatedRequest> m) {
            log->add("created " + std::to_string(m->details().game_id()) + " seat " +
                     std::to_string(m->local_player_id()));
        });
        c->session->lobbyInterface->enterLobby(
            [log](const std::error_code& e) { log->add("entered " + std::to_string(e.value())); });
    }
    // Both players must be in before the game is made; the line that says so is then the first in
    // both logs.
    ASSERT_TRUE(alice.log.waitFor(1));
    ASSERT_TRUE(bob.log.waitFor(1));
    const std::int64_t created = createOpenGame(alice, 2);
    ASSERT_GT(created, 0);
    bob.session->lobbyInterface->lobbyJoinGame(
        created,
        [&bob](const std::error_code& e, const std::shared_ptr<const async::JoinGameResult>&) {
            bob.log.add("joined " + std::to_string(e.value()));
        },
        "");
    ASSERT_TRUE(alice.log.waitFor(2)) << "alice never heard the game start";
    // Bob's three lines are entered, joined and created. The answer to his join and the push of
    // the game's start may come in either order, so the checks below search his log, while Alice's
    // start is at index 1.
    ASSERT_TRUE(bob.log.waitFor(3)) << "bob never heard the game start";
    const auto a = alice.log.entries(), b = bob.log.entries();
    // Creator and joiner hear of the same game with their own seat: local_player_id is 1 for Alice
    // and 2 for Bob.
    EXPECT_EQ(a[1], "created " + std::to_string(created) + " seat 1");
    EXPECT_NE(std::find(b.begin(), b.end(), "created " + std::to_string(created) + " seat 2"), b.end());
    EXPECT_NE(std::find(b.begin(), b.end(), "joined 0"), b.end());
    cva::StatusReport game;
    ASSERT_TRUE(server->game(created, game));
    EXPECT_EQ(game.status(), cva::IN_PROGRESS);
}

TEST_F(FakeGameServerTest, TheLobbyListsReachTheClientAndTheLastPlayerOutClosesAnOpenGame)
{
    Client& alice = signIn("tok-alice");
    auto* log = &alice.log;
    alice.session->lobbyInterface->setLobbyPlayerListHandler([log](const std::vector<async::SmallPlayer>& players) {
        std::string names;
        for (const auto& player : players)
            names += " " + player.name;
        log->add("players" + names);
    });
    alice.session->lobbyInterface->setLobbyGameListHandler(
        [log](const std::vector<std::shared_ptr<const async::GameDetails>>& games) {
            std::string ids;
            for (const auto& game : games)
                ids += " " + std::to_string(game->gameId);
            log->add("games" + ids);
        });
    alice.session->lobbyInterface->enterLobby([log](const std::error_code&) { log->add("entered"); });
    // The answer and the two lists may come in any order, so the first three lines are searched. A
    // bare "games" is an empty list: game 90 is in progress and not offered in the lobby.
    ASSERT_TRUE(log->waitFor(3));
    auto entries = log->entries();
    EXPECT_NE(std::find(entries.begin(), entries.end(), "players alice"), entries.end()) << "the list decodes";
    EXPECT_NE(std::find(entries.begin(), entries.end(), "games"), entries.end());
    const std::int64_t created = createOpenGame(alice, 3);
    ASSERT_GT(created, 0);
    // From here on the order is fixed: one new game list for the creation at index 3 and one for
    // the leaving at index 4.
    ASSERT_TRUE(log->waitFor(4));
    EXPECT_EQ("games " + std::to_string(created), log->entries()[3]) << "the open game is listed";
    alice.session->gameInterface->lobbyLeaveGame(created, [](const std::error_code&) {});
    ASSERT_TRUE(log->waitFor(5));
    EXPECT_EQ("games", log->entries()[4]) << "its last player left: the game is gone";
    cva::StatusReport gone;
    EXPECT_FALSE(server->game(created, gone));
}

// The players still seated in an open game hear who left it, with the game as it stands: the seats after the
// leaver's moved up, as the clients number seats by the players' places; a player who comes back takes the last.
TEST_F(FakeGameServerTest, APlayerLeavingAnOpenGameIsToldToThoseStillSeated)
{
    Client& alice = signIn("tok-alice");
    Client& bob = signIn("tok-bob");
    Client& cleo = signIn("tok-cleo");
    for (Client* seated : {&alice, &cleo}) {
        auto* log = &seated->log;
        seated->session->lobbyInterface->setLobbyPlayerLeftGameHandler(
            [log](const std::shared_ptr<const async::GameDetails>& game,
                  const std::shared_ptr<async::OnlinePlayer>& who) {
                log->add("left " + std::to_string(game->gameId) + " by " + (who ? who->name : std::string("nobody")) +
                         ", seats " + std::to_string(game->players.size()));
            });
    }
    // Four seats for three players keep the game open; a full game would start, and this test is
    // about leaving one that has not.
    const std::int64_t created = createOpenGame(alice, 4);
    ASSERT_GT(created, 0);
    // Joins and waits, giving the completion's code or -1 when there is none in 20 seconds.
    // Waiting for one join before the next fixes the seats: Alice 1, Bob 2, Cleo 3.
    auto join = [&](Client& client) {
        auto joined = std::make_shared<std::promise<int>>();
        client.session->lobbyInterface->lobbyJoinGame(
            created,
            [joined](const std::error_code& e, const std::shared_ptr<const async::JoinGameResult>&) {
                joined->set_value(e.value());
            },
            "");
        auto answer = joined->get_future();
        return answer.wait_for(std::chrono::seconds(20)) == std::future_status::ready ? answer.get() : -1;
    };
    ASSERT_EQ(join(bob), 0);
    ASSERT_EQ(join(cleo), 0);
    bob.session->gameInterface->lobbyLeaveGame(created, [](const std::error_code&) {});
    for (Client* seated : {&alice, &cleo}) {
        ASSERT_TRUE(seated->log.waitFor(1)) << "a seated player never heard Bob leave";
        // Two seats, not three: the game sent along already lacks Bob.
        EXPECT_EQ(seated->log.entries()[0], "left " + std::to_string(created) + " by bob, seats 2");
    }
    EXPECT_EQ(bob.log.entries().size(), 0u) << "the leaver is not told";
    ASSERT_EQ(join(bob), 0) << "Bob cannot come back";
    cva::StatusReport game;
    ASSERT_TRUE(server->game(created, game));
    std::vector<std::pair<int, int>> seats; // account, seat
    for (const auto& player : game.players())
        seats.emplace_back(player.w_w_w_id(), player.id());
    // Cleo moved from seat 3 to 2 when Bob left, and Bob came back to seat 3. The pairs follow the
    // order of the server's player list, so that order is checked too.
    EXPECT_EQ(seats, (std::vector<std::pair<int, int>>{{7, 1}, {9, 2}, {8, 3}}));
}

TEST_F(FakeGameServerTest, ChatRoomsKeepTheirHistory)
{
    Client& alice = signIn("tok-alice");
    Client& bob = signIn("tok-bob");
    auto* log = &bob.log;
    bob.session->chatInterface->setClientChatHandler(90, [log](std::shared_ptr<const cva::ClientChatRequest> m) {
        log->add(m->sender().name() + ": " + m->text());
    });
    const auto msNow = [] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::system_clock::now().time_since_epoch())
            .count();
    };
    // Taken before the line is sent, and the second time after Bob has heard it. The server runs
    // in this process on the same clock, so the time it stamps on the line must lie between the
    // two.
    const std::int64_t before = msNow();
    alice.session->chatInterface->multicastChat(90, "good luck");
    ASSERT_TRUE(bob.log.waitFor(1));
    const std::int64_t after = msNow();
    EXPECT_EQ(bob.log.entries()[0], "alice: good luck");
    auto history = std::make_shared<std::promise<int>>();
    bob.session->chatInterface->getChatHistory(
        90, [history](const std::error_code& e, std::shared_ptr<const cva::ClientChatHistoryRequest> h) {
            // An error is passed on as a negative number, so it cannot look like a count of
            // entries and the failure shows the code.
            history->set_value(e ? -e.value() : h->entry_size());
        });
    auto got = history->get_future();
    ASSERT_EQ(got.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    EXPECT_EQ(got.get(), 1);
    ASSERT_EQ(server->chatHistory(90).size(), 1u);
    // The history names the speaker by seat: Alice is player 1 here although her account is 7.
    EXPECT_EQ(server->chatHistory(90)[0].player_id(), 1) << "seat 1 said it";
    // The line keeps the time it was said: players read it beside the line.
    EXPECT_GE(server->chatHistory(90)[0].timestamp(), before);
    EXPECT_LE(server->chatHistory(90)[0].timestamp(), after);
}

TEST_F(FakeGameServerTest, PresenceFollowsRegisteredAccounts)
{
    Client& alice = signIn("tok-alice");
    auto* log = &alice.log;
    alice.session->presenceInterface->setBuddyPresencePartialUpdateHandler([log](const std::map<int, bool>& update) {
        for (const auto& [id, connected] : update)
            log->add(std::to_string(id) + (connected ? " on" : " off"));
    });
    alice.session->presenceInterface->subscribePresenceService();
    // Registering brings the present state at once, hence "9 off" before Cleo has signed in. Later
    // changes follow as updates.
    alice.session->presenceInterface->registerPresence({9});
    ASSERT_TRUE(alice.log.waitFor(1));
    EXPECT_EQ(alice.log.entries()[0], "9 off");
    signIn("tok-cleo");
    ASSERT_TRUE(alice.log.waitFor(2)) << "cleo's sign-in was not reported";
    EXPECT_EQ(alice.log.entries()[1], "9 on");
    // The server files the registration under the account id.
    EXPECT_EQ(server->registeredBy(7), (std::set<int>{9}));
}

// A player signed in again on a new connection stays signed in when his old one says goodbye: his lobby,
// presence subscription, game screen and the others' view of him are the new connection's.
TEST_F(FakeGameServerTest, AnOldConnectionSigningOutLeavesTheNewerOneOfItsAccountAlone)
{
    // Two sessions with one token: old is the connection that will sign out, alice the newer one
    // whose state must survive it.
    Client& old = signIn("tok-alice");
    Client& alice = signIn("tok-alice");
    Client& bob = signIn("tok-bob");
    for (Client* c : {&alice, &bob}) {
        auto* log = &c->log;
        // Chat room 0 carries the lobby's chat, so a line heard there shows that the listener
        // still counts as being in the lobby.
        c->session->presenceInterface->setBuddyPresencePartialUpdateHandler([log](const std::map<int, bool>& update) {
            for (const auto& [id, connected] : update)
                log->add(std::to_string(id) + (connected ? " on" : " off"));
        });
        c->session->chatInterface->setClientChatHandler(0, [log](std::shared_ptr<const cva::ClientChatRequest> m) {
            log->add(m->sender().name() + ": " + m->text());
        });
        c->session->lobbyInterface->enterLobby(
            [log](const std::error_code& e) { log->add("entered " + std::to_string(e.value())); });
    }
    // Bob's session outlives this body: its handler keeps what it writes to.
    auto bobSeesGame90 = std::make_shared<Log>(); // "in game" seats of each update, by index
    bob.session->presenceInterface->setPlayerPresenceUpdateHandler(
        90, [bobSeesGame90](const std::vector<unsigned int>&, const std::vector<unsigned int>&,
                            const std::vector<unsigned int>& inGame) {
            std::string seats = "in game";
            for (unsigned int seat : inGame)
                seats += " " + std::to_string(seat);
            bobSeesGame90->add(seats);
        });
    alice.session->gameInterface->switchedToGame(90);
    alice.session->presenceInterface->subscribePresenceService();
    alice.session->presenceInterface->registerPresence({9});
    bob.session->presenceInterface->subscribePresenceService();
    // Bob watches Alice's account as well as Cleo's, so he would be told "7 off" if the old
    // connection's goodbye signed the account out.
    bob.session->presenceInterface->registerPresence({7, 9});
    // Each connection's requests are served in order: their last answers say the earlier ones are done.
    const auto has = [](Client& c, const std::string& entry) {
        return testsupport::waitFor(
            [&] {
                const auto e = c.log.entries();
                return std::find(e.begin(), e.end(), entry) != e.end();
            },
            std::chrono::seconds(20));
    };
    // Registering was the last request on both connections, so these answers show that the lobby,
    // game screen and subscription requests before it are done too.
    ASSERT_TRUE(has(alice, "9 off"));
    ASSERT_TRUE(has(bob, "9 off"));
    ASSERT_TRUE(has(bob, "7 on"));

    // Counts the disconnect requests the server has received, from whichever connection.
    const auto goodbyes = [this] {
        const auto received = server->tls().received();
        return std::count_if(received.begin(), received.end(), [](const cva::Packet& p) {
            return p.payload().request_number() == cva::AsyncDisconnectRequest::async_disconnect_request.number();
        });
    };
    auto closed = std::make_shared<std::promise<void>>();
    old.session->authInterface->disconnect([closed](const std::error_code&) { closed->set_value(); });
    ASSERT_EQ(closed->get_future().wait_for(std::chrono::seconds(20)), std::future_status::ready);
    // The client's own completion does not show that the server has the goodbye, so the test waits
    // until it is among the received packets.
    ASSERT_TRUE(testsupport::waitFor([&] { return goodbyes() == 1; }, std::chrono::seconds(20)));
    // The server serves one request at a time: what follows comes after the goodbye.
    signIn("tok-cleo");
    bob.session->chatInterface->multicastChat(0, "hello");
    bob.session->gameInterface->switchedToGame(90);

    EXPECT_TRUE(has(alice, "9 on")) << "alice's presence subscription went with the old connection";
    EXPECT_TRUE(has(alice, "bob: hello")) << "alice left the lobby with the old connection";
    // The members are account ids: Alice's 7 is still there beside Bob's 8.
    EXPECT_EQ(server->lobbyMembers(), (std::set<int>{7, 8}));
    // Cleo signed in after the goodbye, so a "7 off" caused by it would stand before "9 on" in
    // Bob's log. Waiting for "9 on" first is what makes the missing line below conclusive.
    ASSERT_TRUE(has(bob, "9 on"));
    const auto bobHeard = bob.log.entries();
    EXPECT_EQ(std::find(bobHeard.begin(), bobHeard.end(), "7 off"), bobHeard.end()) << "bob was told alice left";
    // Seats are reported by zero-based index: 0 is Alice, 1 is Bob. Earlier updates may show Alice
    // alone, so the test waits until the latest one contains Bob's index and then expects both.
    ASSERT_TRUE(testsupport::waitFor(
        [&] {
            const auto e = bobSeesGame90->entries();
            return !e.empty() && e.back().find(" 1") != std::string::npos;
        },
        std::chrono::seconds(20)))
        << "bob's own switch to the game was never told";
    EXPECT_EQ(bobSeesGame90->entries().back(), "in game 0 1") << "alice's game screen went with the old connection";
}

TEST_F(FakeGameServerTest, InvitationsStartTheGameOnceEveryoneAccepts)
{
    Client& alice = signIn("tok-alice");
    Client& bob = signIn("tok-bob");
    auto* bobLog = &bob.log;
    bob.session->gameInterface->setGameCreatedHandler([bobLog](std::shared_ptr<const cva::GameCreatedRequest> m) {
        // invited_by is a seat, not an account: Alice as the creator is 1.
        bobLog->add("invited " + std::to_string(m->details().game_id()) + " by " + std::to_string(m->invited_by()));
    });
    auto* aliceLog = &alice.log;
    alice.session->gameInterface->setInvitationAnsweredHandler(
        [aliceLog](std::shared_ptr<const cva::InvitationAnsweredRequest> m) {
            aliceLog->add(std::string("answered ") + (m->accept() ? "yes" : "no"));
        });
    async::AsyncGameConfig config;
    config.data = {'o'};
    // Friends are named by account id, so {8} invites Bob, and his is the one answer the game
    // waits for.
    alice.session->gameInterface->engageGameWithFriends(
        {8},
        [aliceLog](const std::error_code& e, const std::shared_ptr<async::WithFriendResult>& r) {
            aliceLog->add("made " + std::to_string(e ? -1 : r->gameId));
        },
        config);
    ASSERT_TRUE(bob.log.waitFor(1));
    ASSERT_TRUE(alice.log.waitFor(1));
    const std::string made = alice.log.entries()[0];
    // Skips the five characters of "made " to get the id: "made 17" gives 17. A failed creation
    // logged -1, which would not match the id Bob was told.
    const std::int64_t id = std::stoll(made.substr(5));
    EXPECT_EQ(bob.log.entries()[0], "invited " + std::to_string(id) + " by 1");
    bob.session->gameInterface->answerInvitation(id, true);
    // Alice's second line is the news of Bob's answer; by then the server has the game in
    // progress.
    ASSERT_TRUE(alice.log.waitFor(2));
    EXPECT_EQ(alice.log.entries()[1], "answered yes");
    cva::StatusReport game;
    ASSERT_TRUE(server->game(id, game));
    EXPECT_EQ(game.status(), cva::IN_PROGRESS);
    ASSERT_EQ(server->invitationAnswers().size(), 1u);
}

TEST_F(FakeGameServerTest, AComputerPlayerInvitedIsABotSeatInFromTheStart)
{
    Client& alice = signIn("tok-alice");
    Client& bob = signIn("tok-bob");
    auto* bobLog = &bob.log;
    bob.session->gameInterface->setGameCreatedHandler([bobLog](std::shared_ptr<const cva::GameCreatedRequest> m) {
        // players() counts from 0, so index 2 is seat 3, after Alice in seat 1 and Bob in seat 2.
        const auto& bot = m->details().players(2);
        bobLog->add(std::to_string(m->details().game_id()) + " seat 3 " + (bot.is_bot() ? "bot " : "human ") +
                    std::to_string(bot.w_w_w_id()));
    });
    auto* aliceLog = &alice.log;
    async::AsyncGameConfig config;
    config.data = {'o'};
    alice.session->gameInterface->engageGameWithFriends(
        {8, 0},
        [aliceLog](const std::error_code& e, const std::shared_ptr<async::WithFriendResult>& r) {
            aliceLog->add(std::to_string(e ? -1 : r->gameId));
        },
        config);
    ASSERT_TRUE(bob.log.waitFor(1));
    ASSERT_TRUE(alice.log.waitFor(1));
    const std::int64_t id = std::stoll(alice.log.entries()[0]);
    EXPECT_EQ(bob.log.entries()[0], std::to_string(id) + " seat 3 bot 0");
    cva::StatusReport game;
    ASSERT_TRUE(server->game(id, game));
    // Three players but two confirmations: the creator has none. Index 0 is Bob's, index 1 the
    // bot's, which is accepted before anyone has answered.
    ASSERT_EQ(game.invitation().confirmation_size(), 2) << game.DebugString();
    EXPECT_EQ(game.invitation().confirmation(1).player_id(), 3);
    EXPECT_TRUE(game.invitation().confirmation(1).accepted());
    // Bob's yes is the last answer wanted: the game starts.
    bob.session->gameInterface->answerInvitation(id, true);
    // Nothing in this test's logs tells of the start, so the server is polled. game is a copy of
    // the state, which is why the condition fetches it again on each try.
    ASSERT_TRUE(testsupport::waitFor([&] { return server->game(id, game) && game.status() == cva::IN_PROGRESS; },
                                     std::chrono::seconds(20)))
        << game.DebugString();
}

// A server stopped with clients connected closes them first: its side of each waits out TIME_WAIT on its
// port, and a server started again right away takes that port all the same.
TEST_F(FakeGameServerTest, AServerStartedAgainTakesItsPortAtOnce)
{
    signIn("tok-alice");
    const unsigned short port = server->port();
    server.reset();
    std::unique_ptr<FakeGameServer> again;
    // The port is given explicitly here, where the fixture leaves it out; a constructor that could
    // not take the port would throw.
    ASSERT_NO_THROW(again = std::make_unique<FakeGameServer>(sessionCertificates().serverCert(),
                                                             sessionCertificates().serverKey(), kWorld, port));
    EXPECT_EQ(again->port(), port);
    // Has to precede the next sign-in, which asks the fixture's server for its port, and leaves
    // the new server for TearDown to destroy after the clients.
    server = std::move(again);
    signIn("tok-bob");
}

TEST_F(FakeGameServerTest, AnswersCanBeRefusedHeldOrDropped)
{
    Client& alice = signIn("tok-alice");
    // A behaviour applies to one request number, so the sign-in and other requests are served as
    // usual.
    Behaviour refuse;
    refuse.set_request_number(cva::GetClocksRequest::get_clocks_request.number());
    refuse.set_refuse(true);
    refuse.set_error(cva::WRONG_STATE);
    server->setBehaviour(refuse);
    auto* log = &alice.log;
    alice.session->clockInterface->getClocks(90, [log](const std::error_code& e, const async::PlayerClocks&) {
        log->add("clocks " + std::to_string(e.value()));
    });
    ASSERT_TRUE(alice.log.waitFor(1));
    EXPECT_NE(alice.log.entries()[0], "clocks 0");

    Behaviour hold;
    hold.set_request_number(cva::WhatsNewRovuvuveRequest::whats_new_rovuvuve_request.number());
    hold.set_hold(true);
    server->setBehaviour(hold);
    alice.session->gameInterface->getResumableGames(
        [log](const std::error_code& e, const std::vector<std::shared_ptr<async::StatusReport>>& games) {
            log->add("games " + std::to_string(e.value()) + " " + std::to_string(games.size()));
        });
    // The 300 ms show that nothing comes by itself; the same request is then completed by the
    // release.
    EXPECT_FALSE(alice.log.waitFor(2, std::chrono::milliseconds(300))) << "a held answer arrived";
    server->releaseHeld();
    ASSERT_TRUE(alice.log.waitFor(2));
    // Code 0 and one game: the world's game 90, in which Alice has a seat.
    EXPECT_EQ(alice.log.entries()[1], "games 0 1");
}

// A request kept unread is acted on at the release only, for the account that sent it, even once that account
// has signed out: its game then seats it.
TEST_F(FakeGameServerTest, ARequestKeptUnreadIsActedOnAtTheReleaseForItsSender)
{
    Client& alice = signIn("tok-alice");
    Behaviour keep;
    keep.set_request_number(cva::LobbyCreateGameRequest::lobby_create_game_request.number());
    // Unlike hold above, which keeps back the answer, defer keeps the request itself from being
    // carried out until the release.
    keep.set_defer(true);
    server->setBehaviour(keep);
    async::AsyncGameConfig config;
    config.maxPlayers = 2;
    config.data = {'o'};
    alice.session->lobbyInterface->lobbyCreateGame(
        config, [](const std::error_code&, const std::shared_ptr<const async::CreateGameResult>&) {});
    // A kept request gets no answer, so its arrival is looked for among the received packets.
    // Without this wait the empty game list below would prove nothing, as the request might still
    // be on its way.
    ASSERT_TRUE(testsupport::waitFor([&] {
        for (const auto& packet : server->tls().received())
            if (packet.payload().request_number() == keep.request_number())
                return true;
        return false;
    })) << "the creation never reached the server";
    EXPECT_TRUE(server->openLobbyGames().empty()) << "a kept request was acted on";
    auto closed = std::make_shared<std::promise<void>>();
    alice.session->authInterface->disconnect([closed](const std::error_code&) { closed->set_value(); });
    ASSERT_EQ(closed->get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
    // Alice's session is gone before the release, so the game can get its creator just from what
    // the server kept with the request. TearDown then has no client left to disconnect.
    clients.clear();
    server->releaseHeld();
    // Read without a wait: the kept request is expected to have been carried out when
    // releaseHeld() returns.
    const auto games = server->openLobbyGames();
    ASSERT_EQ(games.size(), 1u) << "the release made no game";
    cva::StatusReport made;
    ASSERT_TRUE(server->game(*games.begin(), made));
    ASSERT_EQ(made.players_size(), 1);
    // The account id of the sender, not of a connection that is still open.
    EXPECT_EQ(made.players(0).w_w_w_id(), 7) << "the game does not seat its creator";
}

// The standalone program serves the same world, and ends when its input closes.
TEST(FakeGameServerProgram, PrintsItsPortAndServes)
{
    ASSERT_TRUE(sessionCertificates().ok());
    // The program's path comes from the build as a macro. The world is the fixture's, so tok-bob
    // must again become account 8.
    GameServerProcess program(ASYNCCLIENT_GAMESERVER, sessionCertificates().serverCert(),
                              sessionCertificates().serverKey(), kWorld, sessionCertificates().dir());
    ASSERT_TRUE(program.started()) << program.error();
    async::SessionSettings settings;
    settings.client.tls.caFile = sessionCertificates().caFile();
    auto session =
        async::AsyncSession::create("localhost:" + std::to_string(program.port()), "KV", true, false, settings);
    auto done = std::make_shared<std::promise<int>>();
    session->authInterface->connect("", "tok-bob", "", 0, nullptr,
                                    [done](long long, const std::error_code& e) { done->set_value(e.value()); },
                                    {"kv", "kv"});
    auto future = done->get_future();
    ASSERT_EQ(future.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    EXPECT_EQ(future.get(), 0);
    EXPECT_EQ(session->authInterface->getLocalPlayerId(), 8);
    // The session is still signed in here, so the program has to end with status 0 while a client
    // is connected.
    EXPECT_EQ(program.stop(), 0);
}

} // namespace
