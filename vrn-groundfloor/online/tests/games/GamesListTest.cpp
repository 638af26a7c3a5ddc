/*
 * Checks how the games manager turns the server's status reports into a list with counts, an order
 * and a badge number, and how the next game is picked from such a list. Reports are written as
 * protobuf text and either placed in a server rule or parsed straight into report objects. In the
 * fixture tests a retrieval asks through the session, and its callback hears back even when there
 * is no list to give. The tests of the next game and of the counts need neither server nor
 * session.
 */
#include "OnlineTestSupport.h"
#include "RecordingGamesManager.h"

#include "testsupport/LogCapture.h"

#include <google/protobuf/text_format.h>

using namespace onlinetest;
using gx::extension::OnlineGamesManager;

namespace {

// The same account id as seat 1 in the reports below, which is how a report knows which seat is
// the player's.
const int kMe = 42;

// A status report of two players (me at seat 1, account 8 at seat 2).
std::string report(std::int64_t id, const std::string& status, const std::string& extra)
{
    // The extra text lands inside the report's braces, so a caller can add a turn, a clock or an
    // invitation to it.
    return "reports { game_id: " + std::to_string(id) + " status: " + status +
           " players { name: \"me\" id: 1 w_w_w_id: 42 } players { name: \"b\" id: 2 w_w_w_id: 8 }"
           " configuration { data: \"opts\" game_mode: ASYNCHRONOUS } " +
           extra + " }";
}

// In A it is the player's turn and in B the opponent's. C is an invitation from seat 2 that seat 1
// has not confirmed, so it still waits for the player.
const std::string kSixGames =
    report(1, "IN_PROGRESS", "turn_id: 1 clock { player_id: 1 clock { remaining: 300000 } }") +                    // A
    report(2, "IN_PROGRESS", "turn_id: 2 clock { player_id: 2 clock { remaining: 60000 } }") +                     // B
    report(3, "WAITING_INVITATION", "invitation { invited_by: 2 confirmation { player_id: 2 accepted: true } }") + // C
    report(4, "NOT_STARTED", "") +                                                                                 // D
    report(5, "ABORTED", "") +                                                                                     // E
    report(6, "OVER", "");                                                                                         // F

std::string listRule(const std::string& reports)
{
    // The reports become the body of the answer to a list request, so a test chooses its games by
    // the text it passes.
    return "rule { request_number: 511 answer { request_number: 512 "
           "[com.vornhale.async.GameStatusReportRequest.game_status_report_request] { " +
           reports + " } } }";
}

class GamesListTest : public OnlineTest {
protected:
    void SetUp() override
    {
        OnlineTest::SetUp();
        manager = RecordingGamesManager::make();
    }
    void TearDown() override
    {
        // The manager goes before the base class takes down the session and the server.
        manager = nullptr;
        OnlineTest::TearDown();
    }
    // retrieveGamesInfo until it answers.
    std::shared_ptr<const OnlineGamesManager::GamesInfo> retrieve(bool* answered = nullptr)
    {
        // Kept apart from the result because a null list is a valid answer and must not look like
        // no answer.
        bool done = false;
        std::shared_ptr<const OnlineGamesManager::GamesInfo> got;
        manager->retrieveGamesInfo(
            [&](const std::shared_ptr<const OnlineGamesManager::GamesInfo>& info) {
                got = info;
                done = true;
            },
            session);
        EXPECT_TRUE(drainUntil([&] { return done; })) << "the games list never answered";
        if (answered)
            *answered = done;
        return got;
    }

    gx::GXObjectPtr<RecordingGamesManager> manager;
};

TEST_F(GamesListTest, ListsFiltersSortsAndCountsTheGames)
{
    startServer(listRule(kSixGames));
    connect();
    auto info = retrieve();
    ASSERT_TRUE(info);
    // F is listed but not counted as active, which is why four games are listed and three are
    // active.
    EXPECT_EQ(info->activeGameCount, 3);        // A, B, C
    EXPECT_EQ(info->yourTurnGameCount, 1);      // A
    EXPECT_EQ(info->pendingInvitationCount, 1); // C
    std::vector<std::int64_t> ids;
    for (const auto& game : info->games)
        ids.push_back(game->gameId);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), 4), 0) << "not started games are not listed";
    EXPECT_EQ(std::count(ids.begin(), ids.end(), 5), 0) << "aborted games are not listed";
    EXPECT_EQ(ids.size(), 4u) << "A, B, C and F";
    auto position = [&](std::int64_t id) { return std::find(ids.begin(), ids.end(), id) - ids.begin(); };
    // The remaining time decides, ahead of whose turn it is: B comes first although A is the one
    // waiting for the player.
    EXPECT_LT(position(2), position(1)) << "B (60 s left) comes before A (300 s)";
    EXPECT_EQ(manager->badgeNumber, 1);
    EXPECT_EQ(manager->gamesInfo.get(), info.get());
    EXPECT_EQ(info->findGame(3)->gameId, 3);
    EXPECT_FALSE(info->findGame(5));
}

TEST_F(GamesListTest, OnlyFinishedGamesGiveNoListAndAZeroBadge)
{
    // F was listed beside active games in the test above; without an active game there is no list
    // at all.
    startServer(listRule(report(5, "ABORTED", "") + report(6, "OVER", "") + report(7, "OUTCOME", "")));
    connect();
    // Starts above zero so that the expected 0 must have been written by the retrieval.
    manager->badgeNumber = 3;
    bool answered = false;
    EXPECT_FALSE(retrieve(&answered));
    EXPECT_TRUE(answered);
    EXPECT_EQ(manager->badgeNumber, 0);
    EXPECT_FALSE(manager->gamesInfo);
}

// A refused list is logged and keeps the previous list, but its caller
// still hears back (without a list) so that no spinner waits for ever.
TEST_F(GamesListTest, AFailedListStillAnswersItsCaller)
{
    startServer(listRule(kSixGames));
    connect();
    auto first = retrieve();
    ASSERT_TRUE(first);
    // The same player on a server that refuses the list.
    closeSession(session);
    // This server accepts the sign-in and answers the list request with an error. It is local to
    // the test, so the session to it is closed at the end, before the server is destroyed.
    auto refusing = std::make_unique<TestTlsServer>(
        sessionCertificates().serverCert(), sessionCertificates().serverKey(),
        std::string(asyncclient::test::kSignInRule) +
            R"(rule { request_number: 511 answer { request_number: 505 [com.vornhale.async.ErrorRequest.error_request] { code: WRONG_STATE } } })");
    session = connectSession(makeAsyncSession(refusing->port(), sessionSettings()));
    ASSERT_TRUE(session);
    // Capturing starts after the connection is made, so the log lines checked come from the
    // retrieval.
    testsupport::LogCapture log;
    bool answered = false;
    EXPECT_FALSE(retrieve(&answered));
    EXPECT_TRUE(answered);
    // Compares the pointers, so a rebuilt list with equal content would fail too.
    EXPECT_EQ(manager->gamesInfo.get(), first.get()) << "the previous list stays";
    EXPECT_TRUE(log.has("retrieveGamesInfo ")) << "the failure is logged";
    closeSession(session);
}

TEST_F(GamesListTest, WithoutASessionTheListIsEmpty)
{
    bool answered = false;
    // Having no session resets the badge, so it starts at 2 to make the change visible.
    manager->badgeNumber = 2;
    EXPECT_FALSE(retrieve(&answered)); // no authentication manager: no session
    EXPECT_TRUE(answered);
    EXPECT_EQ(manager->badgeNumber, 0);
}

// getNextGame from a list of reports (ids, whose turn, status).
struct NextCase {
    const char* name;
    std::vector<std::pair<std::int64_t, std::string>> games; // id, extra text of the report
    std::int64_t current;
    std::int64_t expected; // 0: none
};

std::shared_ptr<async::StatusReport> makeReport(std::int64_t id, const std::string& extra)
{
    cva::GameStatusReportRequest message;
    // The status is fixed to IN_PROGRESS here; a test that needs another one sets it on the
    // finished report.
    EXPECT_TRUE(google::protobuf::TextFormat::ParseFromString(report(id, "IN_PROGRESS", extra), &message));
    return std::make_shared<async::StatusReport>(message.reports(0), kMe);
}

TEST(GetNextGame, PicksTheNextGameWaitingForThePlayer)
{
    // A finished game also names seat 1 as next to move, so only its status can rule it out. Its
    // turn index makes the text differ from a waiting game's, and the loop below recognises it by
    // that text.
    const std::string mine = "turn_id: 1", theirs = "turn_id: 2", over = "turn_id: 1 turn_index: 999";
    // The search starts behind the current game and wraps around: from 1 it passes 2, where the
    // opponent is to move, and stops at 3; from 3, the last, it goes back to 1. If no game waits
    // for the player, the first other candidate is taken, so from 1 that is 2.
    const NextCase cases[] = {
        {"after the current one, a game waiting", {{1, mine}, {2, theirs}, {3, mine}}, 1, 3},
        {"wraps around to the start", {{1, mine}, {2, theirs}, {3, theirs}}, 3, 1},
        {"none waiting: the first candidate after", {{1, theirs}, {2, theirs}, {3, theirs}}, 1, 2},
        {"the current game alone is never the answer", {{1, mine}}, 1, 0},
        {"current not listed: from the start", {{1, theirs}, {2, mine}}, 9, 2},
        {"current not listed, none waiting: the first", {{1, theirs}, {2, theirs}}, 9, 1},
        {"finished games are no candidates", {{1, mine}, {2, over}}, 1, 0},
        {"empty list", {}, 1, 0},
    };
    for (const auto& c : cases) {
        OnlineGamesManager::GamesInfo info;
        for (const auto& [id, extra] : c.games) {
            auto r = makeReport(id, extra);
            if (extra == over)
                r->status = async::StatusReport::Over;
            // The games are added directly rather than through fill, so they keep the order
            // written in the case.
            info.games.push_back(r);
        }
        auto next = info.getNextGame(c.current);
        // No game reads as 0, an id that no case uses.
        EXPECT_EQ(next ? next->gameId : 0, c.expected) << c.name;
    }
}

TEST(GamesInfoFill, AnInvitationWaitingForThePlayerCountsAsTheirTurnNotAsPending)
{
    cva::GameStatusReportRequest message;
    // Both texts are parsed as one message with two reports: one in its first data round with no
    // answer from the player, and one invitation that the player sent and has confirmed.
    ASSERT_TRUE(google::protobuf::TextFormat::ParseFromString(
        report(3, "FIRST_USER_DATA_ROUND", "invitation { invited_by: 2 }") +
            report(4, "WAITING_INVITATION",
                   "invitation { invited_by: 1 confirmation { player_id: 1 accepted: true } }"),
        &message));
    std::vector<std::shared_ptr<async::StatusReport>> reports;
    for (const auto& r : message.reports())
        reports.push_back(std::make_shared<async::StatusReport>(r, kMe));
    OnlineGamesManager::GamesInfo info;
    info.fill(reports);
    EXPECT_EQ(info.activeGameCount, 2);
    EXPECT_EQ(info.yourTurnGameCount, 1) << "the first user-data round waits for the player's data";
    EXPECT_EQ(info.pendingInvitationCount, 0) << "the player answered the other invitation";
}

} // namespace
