/*
 * Drives the session's interfaces against a scripted TLS server and checks both directions: the
 * fields of the packets the client sends, and what its callbacks and push handlers receive. A test
 * starts the session, with the text rules in kAnswers or with a handler function where the answer
 * depends on the request, and then makes its calls. Callbacks write lines into log; the test waits
 * for a number of lines before it compares them, and reads sent packets back through request().
 * Seats count from 0 in the client and from 1 in the packets, so many expected values differ by
 * one.
 */
#include "SessionFixture.h"

#include <asyncclient/AsyncMuxDemux.h>

#include <google/protobuf/io/gzip_stream.h>
#include <google/protobuf/io/zero_copy_stream_impl_lite.h>
#include <testsupport/LogCapture.h>

#include <algorithm>

using namespace asyncclient::test;
namespace cva = com::vornhale::async;

namespace {

// Each rule pairs a request number with the packet that answers it. Some answers are chosen to be
// refused or rearranged: resuming a clock is answered for game 6 instead of 5, clocks and buddies
// list player 2 before player 1, and forfeiting, adding a buddy and starting to observe get error
// codes.
const char* kAnswers = R"(
rule { request_number: 501 answer { request_number: 523 [com.vornhale.async.ActionCommitedRequest.action_commited_request] {} } }
rule { request_number: 566 answer { request_number: 567 [com.vornhale.async.UserDataUpdatedRequest.user_data_updated_request] {} } }
rule { request_number: 542 answer { request_number: 543 [com.vornhale.async.ClockPausedRequest.clock_paused_request] { game_id: 5 error: NOT_YOUR_TURN } } }
rule { request_number: 544 answer { request_number: 545 [com.vornhale.async.ClockResumedRequest.clock_resumed_request] { game_id: 6 } } }
rule { request_number: 546 answer { request_number: 547 [com.vornhale.async.ClocksStatusRequest.clocks_status_request] { game_id: 5 clock { player_id: 2 clock { remaining: 7000 } } clock { player_id: 1 clock { remaining: 3000 } } } } }
rule { request_number: 405 answer { request_number: 404 [com.vornhale.async.GameCreatedRequest.game_created_request] { details { game_id: 31 players { name: "a" id: 1 w_w_w_id: 42 } } } } }
rule { request_number: 513 answer { request_number: 505 [com.vornhale.async.ErrorRequest.error_request] { code: WRONG_STATE } } }
rule { request_number: 515 answer { request_number: 516 [com.vornhale.async.AsyncBuddyListContentRequest.async_buddy_list_content_request] { buddies { player { name: "b" id: 2 w_w_w_id: 8 } player { name: "a" id: 1 w_w_w_id: 7 } } } } }
rule { request_number: 560 answer { request_number: 561 [com.vornhale.async.AsyncIgnoreListContentRequest.async_ignore_list_content_request] {} } }
rule { request_number: 518 answer { request_number: 505 [com.vornhale.async.ErrorRequest.error_request] { code: UNKNOWN_PLAYER } } }
rule { request_number: 650 answer { request_number: 652 [com.vornhale.async.GameObservedRequest.game_observed_request] { game_id: 3 status: GAME_OVER } } }
rule { request_number: 651 answer { request_number: 652 [com.vornhale.async.GameObservedRequest.game_observed_request] { game_id: 3 status: OK } } }
rule { request_number: 610 answer { request_number: 612 [com.vornhale.async.LobbyJoinDeniedRequest.lobby_join_denied_request] { cause: GAME_FULL } } }
rule { request_number: 607 answer { request_number: 608 [com.vornhale.async.LobbyGameCreatedRequest.lobby_game_created_request] { game { game_id: 12 players { name: "a" id: 1 w_w_w_id: 42 } } } } }
rule { request_number: 600 answer { request_number: 601 [com.vornhale.async.LobbyEnteredRequest.lobby_entered_request] {} } }
)";

// Status answers by the game id asked for: 1 none, 2 two, 3 a bad seat, 4 fine.
void answerStatus(const cva::Packet& request, std::size_t, const TestTlsServer::Reply& reply)
{
    // Other requests get no reply from here. The rules given to start() still answer them, as 501
    // and 566 in the first test show.
    if (request.payload().request_number() != 511)
        return;
    const auto& ask = request.payload().GetExtension(cva::WhatsNewRovuvuveRequest::whats_new_rovuvuve_request);
    cva::Packet answer;
    answer.set_id(request.id());
    answer.mutable_payload()->set_request_number(512);
    auto* reports =
        answer.mutable_payload()->MutableExtension(cva::GameStatusReportRequest::game_status_report_request);
    // Games 3 and 4 both get one report; they differ in the seat set below.
    const int count = ask.game_id() == 1 ? 0 : ask.game_id() == 2 ? 2 : 1;
    for (int i = 0; i < count; ++i) {
        auto* report = reports->add_reports();
        report->set_game_id(ask.game_id());
        auto* player = report->add_players();
        player->set_name("me");
        player->set_w_w_w_id(42);
        // Id 9 fits no seat in a game of one player. Id 1 becomes seat 0, and w_w_w_id 42 makes
        // this player the local one.
        player->set_id(ask.game_id() == 3 ? 9 : 1);
        report->set_data("state of " + std::to_string(ask.game_id()));
    }
    reply(answer);
}

} // namespace

class InterfacesTest : public SessionFixture {
protected:
    // Fetches a packet the server got under this number; skip passes over earlier ones, so skip 1
    // gives the second. The check is an EXPECT because gtest's ASSERT macros need a function that
    // returns void, so a test goes on after a missing packet and its field checks fail as well.
    template <typename T, typename Ext>
    T request(int number, const Ext& ext, std::size_t skip = 0)
    {
        cva::Packet packet;
        EXPECT_TRUE(waitForRequest(number, packet, skip)) << number;
        return packet.payload().GetExtension(ext);
    }
    // Makes a callback that logs the label and the error value, so success reads "commit:0".
    std::function<void(const std::error_code&)> status(const std::string& label)
    {
        return [this, label](const std::error_code& e) { log.add(label + ":" + std::to_string(e.value())); };
    }
};

TEST_F(InterfacesTest, InGameRequestsCarrySeatsPlusOne)
{
    start(kAnswers);
    server->setHandler(answerStatus);
    auto inGame = session->inGameInterface;
    // Seat 0 commits and names seats 2 and 0 as next. The packet must carry player 1 and {3, 1},
    // in the order given. The summary is empty but must still be present as a field.
    inGame->commitAction(7, 0, "state", "", {2, 0}, status("commit"));
    inGame->updateUserData(7, "ud", 1, status("more"), true);
    inGame->updateUserData(7, "ud2", 1, status("last"), false);
    // This call and gameOver take no callback, so waitFor(3) does not cover them; request() waits
    // for their packets further down.
    inGame->multicastData(7, {'x', 'y'}, {});
    // The pairs are score and rank, in seat order: {7, 2} at index 1 must arrive as player 2 with
    // score 7 and rank 2.
    inGame->gameOver(7, async::GameOverInfo{true, "end", {{12, 1}, {7, 2}}, {"v"}});
    ASSERT_TRUE(log.waitFor(3));
    EXPECT_EQ(log.entries(), (std::vector<std::string>{"commit:0", "more:0", "last:0"}));

    auto commit = request<cva::CommitActionRequest>(501, cva::CommitActionRequest::commit_action_request);
    EXPECT_EQ(commit.player_id(), 1);
    EXPECT_EQ(std::vector<int>(commit.next_player_ids().begin(), commit.next_player_ids().end()),
              (std::vector<int>{3, 1}));
    EXPECT_TRUE(commit.has_next_summary_data());
    auto more = request<cva::UpdateUserDataRequest>(566, cva::UpdateUserDataRequest::update_user_data_request);
    // Both updates use number 566, and skip 1 picks the second. Only the flag tells the server
    // whether another part follows.
    auto last = request<cva::UpdateUserDataRequest>(566, cva::UpdateUserDataRequest::update_user_data_request, 1);
    EXPECT_TRUE(more.expect_more_data());
    EXPECT_FALSE(last.expect_more_data());
    EXPECT_EQ(last.player_id(), 2);
    auto multicast = request<cva::MulticastDataRequest>(502, cva::MulticastDataRequest::multicast_data_request);
    EXPECT_EQ(multicast.data(), "xy");
    EXPECT_EQ(multicast.recipient_ids_size(), 0);
    auto over = request<cva::GameOverRequest>(507, cva::GameOverRequest::game_over_request);
    ASSERT_EQ(over.finalscores_size(), 2);
    EXPECT_EQ(over.finalscores(1).player_id(), 2);
    EXPECT_EQ(over.finalscores(1).game_rank(), 2);
    EXPECT_FLOAT_EQ(over.finalscores(1).game_score(), 7.0f);
    EXPECT_TRUE(over.is_ranked());
}

TEST_F(InterfacesTest, StatusAnswersBecomeOneReportOrAnError)
{
    start(kAnswers);
    server->setHandler(answerStatus);
    // Game 1: no report; 2: two reports; 3: a seat the players cannot hold; 4: one report.
    for (std::int64_t game : {1, 2, 3, 4})
        session->inGameInterface->whatsNewRovuvuve(
            game, [this, game](const std::error_code& e, const std::shared_ptr<async::StatusReport>& r) {
                // Casting a null report gives null again, so a failed request logs just its game
                // and error value. A report without state would lack the last part of the line.
                auto withState = std::dynamic_pointer_cast<async::StatusReportWithState>(r);
                log.add(std::to_string(game) + ":" + std::to_string(e.value()) +
                        (r ? "/local " + std::to_string(r->getPlayerIndex(r->localPlayerId)) : "") +
                        (withState ? "/" + withState->state : ""));
            });
    // An empty answer gives 46, while two reports and an impossible seat both give 34. Only game 4
    // yields a report, in which the local player's id 1 has become seat 0.
    ASSERT_TRUE(log.waitFor(4));
    // The one report carries the game's committed state.
    EXPECT_EQ(log.entries(), (std::vector<std::string>{"1:46", "2:34", "3:34", "4:0/local 0/state of 4"}));
    // The same empty answer for game 1 must give getGameDetails the same 46.
    session->gameInterface->getGameDetails(
        1, [this](const std::error_code& e, const std::shared_ptr<async::StatusReport>&) {
            log.add("details:" + std::to_string(e.value()));
        });
    ASSERT_TRUE(log.waitFor(5));
    EXPECT_EQ(log.entries().back(), "details:46");
}

TEST_F(InterfacesTest, ClockAnswersAreCheckedBeforeConversion)
{
    start(kAnswers);
    auto clocks = session->clockInterface;
    // Logs the error value and then seat=remaining for the clocks in the order received, so the
    // text also checks their order.
    auto record = [this](const std::string& label) {
        return [this, label](const std::error_code& e, const async::PlayerClocks& list) {
            std::string text = label + ":" + std::to_string(e.value());
            for (const auto& clock : list)
                text += " " + std::to_string(clock->playerIndex) + "=" + std::to_string(clock->remaining);
            log.add(text);
        };
    };
    clocks->pauseClock(5, record("pause"));
    clocks->resumeClock(5, record("resume")); // answered for game 6
    clocks->getClocks(5, record("get"));
    ASSERT_TRUE(log.waitFor(3));
    // The server's NOT_YOUR_TURN comes through as 11. The answer for game 6 is refused with 34
    // because game 5 was asked for, and its clocks are not passed on. The third rule lists player
    // 2 with 7000 first; the client delivers by seat, so player 1's 3000 leads as seat 0.
    EXPECT_EQ(log.entries(), (std::vector<std::string>{"pause:11", "resume:34", "get:0 0=3000 1=7000"}));
    auto pause = request<cva::PauseClockRequest>(542, cva::PauseClockRequest::pause_clock_request);
    // Pausing must ask for the clocks, since its callback takes a list of them.
    EXPECT_TRUE(pause.need_game_clocks());
}

TEST_F(InterfacesTest, GameRequestsFillTheirFields)
{
    start(kAnswers);
    auto games = session->gameInterface;
    async::AsyncGameConfig config;
    // The packet is still expected to say ASYNCHRONOUS, whatever is chosen here.
    config.gameMode = async::AsyncGameConfig::RealTime;
    config.initialState = "s0";
    config.initialSummary = "m0";
    config.watchable = true;
    // Together with watchable, 2 is sent as BUDDIES. The lobby test uses the same 2 with watchable
    // false and expects no observable_by at all.
    config.observers = 2;
    games->engageGameWithFriends(
        {42, 7},
        [this](const std::error_code& e, const std::shared_ptr<async::WithFriendResult>& r) {
            // The -1 marks a null result, so "engage:0/31" proves both the success and the game id
            // taken from the rule.
            log.add("engage:" + std::to_string(e.value()) + "/" + std::to_string(r ? r->gameId : -1));
        },
        config);
    games->forfeitGame(3, status("forfeit"));
    // This call and the two after it have no callback; waitFor(2) counts engage and forfeit only.
    games->answerInvitation(3, false);
    games->confirmGameOutcome(3, 2);
    games->switchedToGame(0);
    ASSERT_TRUE(log.waitFor(2));
    EXPECT_EQ(log.entries(), (std::vector<std::string>{"engage:0/31", "forfeit:24"}));
    auto engage = request<cva::EngageGameWithFriendsRequest>(
        405, cva::EngageGameWithFriendsRequest::engage_game_with_friends_request);
    EXPECT_EQ(std::vector<int>(engage.friends().begin(), engage.friends().end()), (std::vector<int>{42, 7}));
    EXPECT_EQ(engage.configuration().game_mode(), cva::GameConfiguration::ASYNCHRONOUS);
    EXPECT_EQ(engage.initial_state(), "s0");
    EXPECT_EQ(engage.initial_summary_data(), "m0");
    // The config sets neither a name nor data. The name must then be left out, while the data
    // field must be present all the same.
    EXPECT_FALSE(engage.configuration().has_name());
    EXPECT_TRUE(engage.configuration().has_data());
    EXPECT_EQ(engage.configuration().observable_by(), cva::GameConfiguration::BUDDIES);
    auto answer = request<cva::AnswerInvitationRequest>(540, cva::AnswerInvitationRequest::answer_invitation_request);
    EXPECT_FALSE(answer.accept());
    // The call passes no user data, yet the field must be present in the packet.
    EXPECT_TRUE(answer.has_user_data());
    // Seat 2 goes out as player 3.
    EXPECT_EQ(request<cva::GameOutcomeConfirmationRequest>(
                  522, cva::GameOutcomeConfirmationRequest::game_outcome_confirmation_request)
                  .player_id(),
              3);
    // Game 0 means no game, so the field is left out instead of being sent as 0.
    EXPECT_FALSE(
        request<cva::SwitchedToGameRequest>(534, cva::SwitchedToGameRequest::switched_to_game_request).has_game_id());
}

TEST_F(InterfacesTest, ResumableGamesSkipUnreadableReportsAndOfferRobotSeats)
{
    start();
    // Builds the four reports afresh for whatever request arrives and sends them under that
    // request's id.
    server->setHandler([](const cva::Packet& request, std::size_t, const TestTlsServer::Reply& reply) {
        cva::Packet answer;
        answer.set_id(request.id());
        answer.mutable_payload()->set_request_number(512);
        auto* reports =
            answer.mutable_payload()->MutableExtension(cva::GameStatusReportRequest::game_status_report_request);
        // Adds a game with seat ids 1 to 3, which are seats 0 to 2 in the client. The local
        // player, 42, holds seat 1, and seat 2 is a bot only in the first user data round, which
        // is game 4 here.
        auto add = [reports](std::int64_t game, cva::GameStatus status, int turn, int active) {
            auto* r = reports->add_reports();
            r->set_game_id(game);
            r->set_status(status);
            r->set_turn_id(turn);
            r->set_active_player(active);
            r->set_data("state" + std::to_string(game));
            for (int seat : {1, 2, 3}) {
                auto* p = r->add_players();
                p->set_name("p");
                p->set_id(seat);
                p->set_w_w_w_id(seat == 2 ? 42 : seat);
                p->set_is_bot(seat == 3 && status == cva::FIRST_USER_DATA_ROUND);
            }
            return r;
        };
        add(1, cva::IN_PROGRESS, 3, 2)->add_timed_out_players(3); // local seat 1 acts, seat 2 timed out
        // Apart from game id and data, this differs from game 1 only in turn_id. There it is 3,
        // the timed-out player, so seat 2 is offered; here it is 2, the local player, so nothing
        // is offered although player 3 has timed out as well.
        add(2, cva::IN_PROGRESS, 2, 2)->add_timed_out_players(3); // the local player's own turn
        auto* unreadable = add(3, cva::IN_PROGRESS, 1, 2);
        unreadable->add_user_data()->set_player_id(8); // no such seat
        // Replaces the short data from add with a megabyte, to show that the log does not repeat
        // it in full.
        unreadable->set_data(std::string(1024 * 1024, 'z'));
        auto* first = add(4, cva::FIRST_USER_DATA_ROUND, 0, 0);
        // Player 1 both forfeits and, just below, has its data in the report, so there is nothing
        // left to play for that seat.
        first->add_forfeiters(1);
        auto* sentData = first->add_user_data();
        sentData->set_player_id(1);
        sentData->set_data("d");
        reply(answer);
    });
    // Must exist before the request goes out, or the line about the unreadable report could be
    // missed.
    testsupport::LogCapture capture;
    // Logs game, seat and state, so "hotswap 1/2/state1" is seat 2 of game 1 offered with that
    // game's committed state.
    session->setPlayerTimeoutHandler(
        [this](std::int64_t game, std::uint16_t seat, std::shared_ptr<async::AsyncSession>, const std::string& state) {
            log.add("hotswap " + std::to_string(game) + "/" + std::to_string(seat) + "/" + state);
        });
    session->gameInterface->getResumableGames(
        [this](const std::error_code& e, const std::vector<std::shared_ptr<async::StatusReport>>& list) {
            std::string ids;
            for (const auto& r : list)
                ids += " " + std::to_string(r->gameId);
            log.add("list:" + std::to_string(e.value()) + ids);
        });
    // Two offers and one list. The offers are expected before the list callback, and the list
    // leaves out game 3 with the error value still 0: one unreadable report does not fail the
    // others.
    ASSERT_TRUE(log.waitFor(3));
    // Game 4: seat 0 forfeited but already sent its data, so seat 2 (a bot) is offered.
    EXPECT_EQ(log.entries(), (std::vector<std::string>{"hotswap 1/2/state1", "hotswap 4/2/state4", "list:0 1 2 4"}));
    EXPECT_EQ(capture.count("Game data is could not be read. It might be corrupted.", "AsyncSession"), 1);
    // Its megabyte of data is logged as a prefix.
    for (const auto& line : capture.lines())
        if (line.text.rfind("Game data is could not be read", 0) == 0) {
            // The text around the logged prefix has as much room again as the prefix itself, still
            // far below the megabyte.
            EXPECT_LT(line.text.size(), 2 * async::AsyncMuxDemux::kLoggedPacketBytes);
            EXPECT_NE(line.text.find("bytes in the report)"), std::string::npos);
        }
}

TEST_F(InterfacesTest, ChatPresenceAndObserverConvertWhatComesBack)
{
    start(kAnswers);
    auto chat = session->chatInterface;
    // Game 0 leaves game_id out of the packet, while the empty text must still be sent as a
    // present field.
    chat->multicastChat(0, "");
    // The rule lists b with id 2 before a with id 1. The log must read "ab", so the buddies are
    // put in order before the callback gets them.
    chat->getBuddyList(1, [this](std::error_code e, std::shared_ptr<async::Buddies> b) {
        log.add("buddies:" + std::to_string(e.value()) + " " + b->players[0]->name + b->players[1]->name);
    });
    chat->getIgnoreList([this](std::error_code e, std::shared_ptr<async::Ignored> i) {
        log.add("ignored:" + std::to_string(e.value()) + " " + std::to_string(i->players.size()));
    });
    // The rule answers with a general error packet; its UNKNOWN_PLAYER must reach the callback as
    // 12.
    chat->addBuddy(9, [this](std::error_code e) { log.add("add:" + std::to_string(e.value())); });
    ASSERT_TRUE(log.waitFor(3));
    // Queries leave by priority, so only the set of answers is fixed.
    auto first = log.entries();
    std::sort(first.begin(), first.end());
    EXPECT_EQ(first, (std::vector<std::string>{"add:12", "buddies:0 ab", "ignored:0 0"}));
    auto text = request<cva::MulticastChatRequest>(524, cva::MulticastChatRequest::multicast_chat_request);
    EXPECT_FALSE(text.has_game_id());
    EXPECT_TRUE(text.has_text());
    // The 1 passed to getBuddyList must leave no trace: the request body is empty.
    EXPECT_EQ(
        request<cva::AsyncBuddyListRequest>(515, cva::AsyncBuddyListRequest::async_buddy_list_request).ByteSizeLong(),
        0u);

    auto presence = session->presenceInterface;
    // Puts the numbers together without a separator, which stays readable because the seats used
    // here have one digit: seats 0 and 2 give "02".
    auto join = [](const std::vector<unsigned>& v) {
        std::string s;
        for (auto x : v)
            s += std::to_string(x);
        return s;
    };
    presence->setPlayerPresenceUpdateHandler(7, [&, join](const std::vector<unsigned>& present,
                                                          const std::vector<unsigned>& absent,
                                                          const std::vector<unsigned>& inGame) {
        log.add("presence " + join(present) + "/" + join(absent) + "/" + join(inGame));
    });
    // A std::map is walked in key order, so the text depends on the ids and not on the order in
    // which they were pushed.
    presence->setBuddyPresencePartialUpdateHandler([this](const std::map<int, bool>& map) {
        std::string s = "buddies";
        for (const auto& [id, on] : map)
            s += " " + std::to_string(id) + (on ? "+" : "-");
        log.add(s);
    });
    presence->setPlayerReplacedHandler(
        7, [this](long long game, int seat, bool robot, async::PresenceInterface::PlayerReplacedReason reason) {
            log.add("replaced " + std::to_string(game) + "/" + std::to_string(seat) + "/" + std::to_string(robot) +
                    "/" + std::to_string(reason));
        });
    cva::PlayerPresenceUpdateRequest update;
    update.set_game_id(7);
    // Ids 1 and 3 become seats 0 and 2. Id 0 names no seat and must be dropped: the handler takes
    // unsigned numbers, where 0 - 1 would give 4294967295.
    for (int v : {1, 3, 0})
        update.add_present(v);
    update.add_absent(2);
    server->push(pushed(cva::PlayerPresenceUpdateRequest::player_presence_update_request, update));
    cva::AsyncBuddyPresencePartialUpdateRequest buddies;
    // Player 5 is in both lists and must be reported once, as present.
    buddies.add_absent(5);
    buddies.add_present(5);
    buddies.add_present(9);
    server->push(
        pushed(cva::AsyncBuddyPresencePartialUpdateRequest::async_buddy_presence_partial_update_request, buddies));
    cva::PlayerReplacedRequest noSeat; // refused: names no seat
    noSeat.set_game_id(7);
    server->push(pushed(cva::PlayerReplacedRequest::player_replaced_request, noSeat));
    cva::PlayerReplacedRequest replaced;
    replaced.set_game_id(7);
    replaced.set_player_id(2);
    // LEFT must reach the handler as reason 2. No robot flag is set in the packet, so it is logged
    // as 0.
    replaced.set_status(cva::PlayerTimeoutRequest::LEFT);
    server->push(pushed(cva::PlayerReplacedRequest::player_replaced_request, replaced));

    // The rule answers GAME_OVER, which must give 48 and no report. Stopping is answered with OK
    // and has no report either, so a null report alone does not mean failure.
    session->observerInterface->startObserveGame(
        3, [this](const std::error_code& e, const std::shared_ptr<const async::StatusReport>& r) {
            log.add("watch:" + std::to_string(e.value()) + (r ? "" : " empty"));
        });
    session->observerInterface->stopObserveGame(
        3, [this](const std::error_code& e, const std::shared_ptr<const async::StatusReport>& r) {
            log.add("stop:" + std::to_string(e.value()) + (r ? "" : " empty"));
        });
    // Three lines from the chat calls and five from here: two presence updates, one replacement
    // and two observer answers. The replacement without a seat adds none.
    ASSERT_TRUE(log.waitFor(8));
    auto entries = log.entries();
    // The first three lines were compared above as a sorted set. These five are compared in order,
    // so a line from the refused push would shift them and show.
    EXPECT_EQ(std::vector<std::string>(entries.begin() + 3, entries.end()),
              (std::vector<std::string>{"presence 02/1/", "buddies 5+ 9+", "replaced 7/1/0/2", "watch:48 empty",
                                        "stop:0 empty"}));
}

TEST_F(InterfacesTest, LobbyRequestsAndListsFollowTheConfiguration)
{
    start(kAnswers);
    auto lobby = session->lobbyInterface;
    async::AsyncGameConfig config;
    // A minimum of 0 is no minimum, so the field must be left out of the packet.
    config.minRankScore = 0;
    config.watchable = false;
    config.observers = 2;
    lobby->lobbyCreateGame(
        config, [this](const std::error_code& e, const std::shared_ptr<const async::CreateGameResult>& r) {
            // The -9 marks a null result. In "create:0/0" the second 0 is the seat of player 42,
            // whose id in the rule is 1.
            log.add("create:" + std::to_string(e.value()) + "/" + std::to_string(r ? r->getPlayerIndex(42) : -9));
        });
    // The empty password must not be sent, and the denial GAME_FULL must arrive as 39 with no
    // result.
    lobby->lobbyJoinGame(
        12,
        [this](const std::error_code& e, const std::shared_ptr<const async::JoinGameResult>& r) {
            log.add("join:" + std::to_string(e.value()) + (r ? "" : " empty"));
        },
        "");
    // An empty callback is allowed and logs nothing, so waitFor(3) counts create, join and the
    // second enterLobby.
    lobby->enterLobby(nullptr);
    lobby->enterLobby(status("enter"));
    lobby->setLobbyPlayerListHandler([this](const std::vector<async::SmallPlayer>& players) {
        log.add("players " + std::to_string(players.size()) + (players.empty() ? "" : " " + players[0].name));
    });
    ASSERT_TRUE(log.waitFor(3));
    auto answers = log.entries();
    // The order of the three answers is not fixed, so they are sorted before the comparison.
    std::sort(answers.begin(), answers.end());
    EXPECT_EQ(answers, (std::vector<std::string>{"create:0/0", "enter:0", "join:39 empty"}));

    auto create = request<cva::LobbyCreateGameRequest>(607, cva::LobbyCreateGameRequest::lobby_create_game_request);
    EXPECT_FALSE(create.has_password());
    EXPECT_FALSE(create.has_initial_state());
    EXPECT_FALSE(create.configuration().has_name());
    EXPECT_FALSE(create.configuration().has_min_rankscore());
    EXPECT_FALSE(create.configuration().has_observable_by());
    EXPECT_FALSE(create.configuration().lurkable());
    // The config leaves the mode at its default here, and the result is the same as for RealTime
    // in GameRequestsFillTheirFields.
    EXPECT_EQ(create.configuration().game_mode(), cva::GameConfiguration::ASYNCHRONOUS);
    EXPECT_TRUE(create.configuration().has_data());
    EXPECT_FALSE(
        request<cva::LobbyJoinGameRequest>(610, cva::LobbyJoinGameRequest::lobby_join_game_request).has_password());

    cva::LobbyPlayerListRequest_PlayerList list;
    list.add_players()->set_name("zed");
    std::string bytes;
    {
        // The inner block matters: its end destroys zipped first, which writes the rest of the
        // gzip data through raw, and only then is bytes complete and ready to be copied into the
        // push.
        google::protobuf::io::StringOutputStream raw(&bytes);
        google::protobuf::io::GzipOutputStream zipped(&raw);
        list.SerializeToZeroCopyStream(&zipped);
    }
    cva::LobbyPlayerListRequest pushedList;
    pushedList.set_player_list(bytes);
    server->push(pushed(cva::LobbyPlayerListRequest::lobby_player_list_request, pushedList));
    // A push without any list bytes must still call the handler, with an empty list, and not be
    // taken for broken gzip data.
    server->push(pushed(cva::LobbyPlayerListRequest::lobby_player_list_request, cva::LobbyPlayerListRequest()));
    ASSERT_TRUE(log.waitFor(5));
    // Indexes 3 and 4 follow the three answers above, and the two pushes must be handled in the
    // order they were sent.
    auto entries = log.entries();
    EXPECT_EQ(entries[3], "players 1 zed");
    EXPECT_EQ(entries[4], "players 0");
}

// Answers of more entries than their lists may hold, each one past its bound:
// chat history (535), buddies (515), the player's games (511).
void answerOverlongLists(const cva::Packet& request, std::size_t, const TestTlsServer::Reply& reply)
{
    // Only the payload differs between the cases; the id of the request is copied back for all of
    // them.
    cva::Packet answer;
    answer.set_id(request.id());
    auto* payload = answer.mutable_payload();
    switch (request.payload().request_number()) {
    case 535: {
        payload->set_request_number(536);
        auto* history = payload->MutableExtension(cva::ClientChatHistoryRequest::client_chat_history_request);
        // The <= makes one entry more than the bound: with 10000 allowed, i runs from 0 to 10000
        // and adds 10001.
        for (int i = 0; i <= async::kMaxChatHistoryEntries; ++i)
            history->add_entry()->set_from("x");
        break;
    }
    case 515: {
        payload->set_request_number(516);
        auto* buddies = payload->MutableExtension(cva::AsyncBuddyListContentRequest::async_buddy_list_content_request)
                            ->mutable_buddies();
        for (int i = 0; i <= async::kMaxListedPlayers; ++i) {
            auto* player = buddies->add_player();
            player->set_w_w_w_id(i);
            player->set_name("b");
            player->set_id(0);
        }
        break;
    }
    case 511: {
        payload->set_request_number(512);
        auto* reports = payload->MutableExtension(cva::GameStatusReportRequest::game_status_report_request);
        for (int i = 0; i <= async::kMaxListedGames; ++i)
            reports->add_reports()->set_game_id(i);
        break;
    }
    default:
        // Leaves without a reply, so other requests never get an empty packet from here.
        return;
    }
    reply(answer);
}

TEST_F(InterfacesTest, ListsOverTheirBoundFailTheirRequestsWithALoggedError)
{
    // Created before the session starts, so that it sees the three refusals checked at the end.
    testsupport::LogCapture capture;
    start();
    server->setHandler(answerOverlongLists);
    auto chat = session->chatInterface;
    chat->getChatHistory(0, [this](const std::error_code& e, std::shared_ptr<const cva::ClientChatHistoryRequest> a) {
        log.add("history:" + std::to_string(e.value()) + (a ? "" : " empty"));
    });
    chat->getBuddyList(1, [this](std::error_code e, std::shared_ptr<async::Buddies> b) {
        log.add("buddies:" + std::to_string(e.value()) + (b ? "" : " empty"));
    });
    // This callback takes a list and not a pointer, so its failure shows as size 0 where the other
    // two log "empty".
    session->gameInterface->getResumableGames(
        [this](const std::error_code& e, const std::vector<std::shared_ptr<async::StatusReport>>& list) {
            log.add("games:" + std::to_string(e.value()) + " " + std::to_string(list.size()));
        });
    ASSERT_TRUE(log.waitFor(3));
    auto answers = log.entries();
    std::sort(answers.begin(), answers.end());
    // All three fail with 34, the value that the status tests get for a malformed answer. Nothing
    // of the lists is passed on, not even the first 10000 entries.
    EXPECT_EQ(answers, (std::vector<std::string>{"buddies:34 empty", "games:34 0", "history:34 empty"}));
    // The log must name the kind of list and its bound, since the error value is the same for all
    // three.
    EXPECT_TRUE(capture.has("chat history refused: more than 10000 entries", "ReceiveRequest"));
    EXPECT_TRUE(capture.has("player list refused: more than 10000 entries", "ReceiveRequest"));
    EXPECT_TRUE(capture.has("list of the player's games refused: more than 10000 entries", "ReceiveRequest"));
}

// Pushed lists of one entry too many are refused whole: the handler gets no
// entry of them.
TEST_F(InterfacesTest, PushedListsOverTheirBoundAreRefusedWhole)
{
    testsupport::LogCapture capture;
    start();
    auto lobby = session->lobbyInterface;
    lobby->setLobbyGameListHandler([this](const std::vector<std::shared_ptr<const async::GameDetails>>& games) {
        log.add("games " + std::to_string(games.size()));
    });
    lobby->setLobbyPlayerListHandler([this](const std::vector<async::SmallPlayer>& players) {
        log.add("players " + std::to_string(players.size()));
    });
    // Serializes and compresses a list in the form the lobby pushes carry it.
    auto gzip = [](const google::protobuf::MessageLite& message) {
        std::string bytes;
        google::protobuf::io::StringOutputStream raw(&bytes);
        google::protobuf::io::GzipOutputStream zipped(&raw);
        message.SerializeToZeroCopyStream(&zipped);
        // The return value is made before zipped is destroyed, so without this Close the end of
        // the gzip data could be missing from it.
        zipped.Close();
        return bytes;
    };
    // The first round pushes lists of exactly 10000 entries, which must pass; the second pushes
    // 10001, which must not. Together they fix the bound to the entry.
    for (int extra : {0, 1}) {
        cva::GameList games;
        // The entries are left empty because only their number counts here.
        for (int i = 0; i < async::kMaxListedGames + extra; ++i)
            games.add_games();
        cva::LobbyGameListRequest gameList;
        gameList.set_game_list(gzip(games));
        server->push(pushed(cva::LobbyGameListRequest::lobby_game_list_request, gameList));
        cva::LobbyPlayerListRequest_PlayerList players;
        for (int i = 0; i < async::kMaxListedPlayers + extra; ++i)
            players.add_players();
        cva::LobbyPlayerListRequest playerList;
        playerList.set_player_list(gzip(players));
        server->push(pushed(cva::LobbyPlayerListRequest::lobby_player_list_request, playerList));
    }
    ASSERT_TRUE(log.waitFor(4));
    // A refused list still calls its handler, with an empty list, so there are four lines. The
    // handler cannot tell this from a list that is really empty; only the log does.
    EXPECT_EQ(log.entries(), (std::vector<std::string>{"games 10000", "players 10000", "games 0", "players 0"}));
    // A count of one shows that the list of exactly 10000 games was accepted without a message.
    EXPECT_EQ(capture.count("game list refused: more than 10000 entries", "ReceiveRequest"), 1);
    EXPECT_EQ(capture.count("lobby player list refused: more than 10000 entries", "ReceiveRequest"), 1);
}
