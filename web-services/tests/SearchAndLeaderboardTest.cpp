#include "AccountFixture.h"

#include "webservices/LeaderboardEndpoints.h"
#include "webservices/SearchEndpoints.h"

#include "testsupport/LogCapture.h"

#include <climits>

using namespace VRN;

namespace {

class SearchAndLeaderboardTest : public wstest::AccountTest {};

TEST_F(SearchAndLeaderboardTest, SearchByEmailEscapesTheQueryAndDecodesAccounts)
{
    testsupport::LogCapture log;
    answer("main/v1/users",
           R"({"status":200,"data":{"users":[{"user_id":3,"login_name":"a","avatar":"https://x.org/a.png"},)"
           R"({"user_id":"4","login_name":"b","avatar":"nope"}]}})");
    auto search = UserSearchEndpoint::createForEmail(gate, "a+b@x.org", UserSearchEndpoint::ExtrasAvatar);
    EXPECT_FALSE(run(search));
    auto request = apiRequests().at(0);
    EXPECT_EQ("/main/v1/users?email=a%2Bb%40x.org&extras=avatar", request.path);
    EXPECT_TRUE(request.header("Authorization").rfind("Bearer pub-", 0) == 0);
    EXPECT_FALSE(search->getUser());
    ASSERT_EQ(2u, search->getUsers().size());
    EXPECT_EQ(3, search->getUsers()[0]->id);
    ASSERT_TRUE(search->getUsers()[0]->publicInformation);
    EXPECT_EQ("https://x.org/a.png", search->getUsers()[0]->publicInformation->avatar.toString());
    EXPECT_EQ(4, search->getUsers()[1]->id);
    EXPECT_FALSE(search->getUsers()[1]->publicInformation);
    EXPECT_TRUE(log.has("Invalid Avatar URL: nope"));

    answer("main/v1/users", R"({"status":200,"data":{"users":[]}})");
    auto none = UserSearchEndpoint::createForLogin(gate, "zed", UserSearchEndpoint::ExtrasNone);
    EXPECT_FALSE(run(none));
    EXPECT_EQ("/main/v1/users?login=zed", apiRequests().back().path);
    EXPECT_TRUE(none->getUsers().empty());
    EXPECT_FALSE(none->getUser());
}

TEST_F(SearchAndLeaderboardTest, LastOpponentsPathsAndAnswer)
{
    struct Case {
        std::string suffix;
        int state;
        std::string path;
    };
    const Case cases[] = {
        {"", 0, "main/v1/user/me/lastopponents"},
        {"kv", 2, "main/v1/user/me/lastopponents/kv"},
        {"", 6, "main/v1/user/me/lastopponents"},
    };
    for (const auto& c : cases) {
        auto e = LastOpponentsEndpoint::create(gate, OAuthGate::Interactive, c.suffix, c.state);
        EXPECT_EQ(c.path, e->getPath());
        EXPECT_EQ(c.state == 2 ? 1u : 0u, e->getParameters().size());
    }
    testsupport::LogCapture log;
    answer(
        "main/v1/user/me/lastopponents/kv",
        R"({"status":200,"data":{"opponents":[{"id":5,"login_name":"x","avatar":""},{"id":6,"login_name":"y","avatar":"bad"}]}})");
    auto e = LastOpponentsEndpoint::create(gate, OAuthGate::Interactive, "kv", 2);
    EXPECT_FALSE(run(e));
    EXPECT_EQ("/main/v1/user/me/lastopponents/kv?status=ended", apiRequests().back().path);
    ASSERT_EQ(2u, e->getOpponents().size());
    EXPECT_EQ("y", e->getOpponents()[1]->loginName);
    EXPECT_EQ(1, log.count("Invalid Avatar URL: "));
}

TEST_F(SearchAndLeaderboardTest, RankingPathsAndTotals)
{
    auto mine = GetELORankingEndpoint::createForUser(gate, "g", 42, "");
    EXPECT_EQ("main/v1/user/42/rank/g", mine->getPath());
    EXPECT_TRUE(mine->getParameters().empty());
    auto page = GetELORankingEndpoint::createForGame(gate, "g", 2, 20, 10, "v");
    EXPECT_EQ("main/v1/game/g_v/rank/established", page->getPath());
    EXPECT_EQ((std::map<std::string, std::string>{{"limit", "10"}, {"offset", "20"}}), page->getParameters());
    EXPECT_EQ("main/v1/game/g/rank/", GetELORankingEndpoint::createForGame(gate, "g", 9, 0, 1, "")->getPath());

    std::string ranks;
    for (int r = 30; r >= 21; --r)
        ranks += std::string(ranks.empty() ? "" : ",") + R"({"id":)" + std::to_string(r) + R"(,"name":"p","rank":)" +
                 std::to_string(r) + "}";
    answer("main/v1/game/g_v/rank/established", R"({"status":200,"data":{"ranks":[)" + ranks + "]}}");
    EXPECT_FALSE(run(page));
    ASSERT_TRUE(page->getRanking());
    EXPECT_EQ(10u, page->getRanking()->getEntries().size());
    EXPECT_EQ(21, page->getRanking()->firstRank);
    EXPECT_EQ(INT32_MAX, page->getRanking()->total);

    struct Case {
        std::string data;
        int first;
        int total;
    };
    const Case cases[] = {
        {R"({"ranks":[]})", 21, 0},
        {R"({"ranks":[{"rank":25},{"rank":26},{"rank":27}]})", 25, 27},
        {R"({"user":{"id":42,"rank":7,"score":1500}})", 7, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.data);
        answer("main/v1/game/g/rank/provisional", R"({"status":200,"data":)" + c.data + "}");
        auto e = GetELORankingEndpoint::createForGame(gate, "g", 1, 20, 10, "");
        EXPECT_FALSE(run(e));
        EXPECT_EQ(c.first, e->getRanking()->firstRank);
        EXPECT_EQ(c.total, e->getRanking()->total);
    }
    // An answer far longer than a ranking holds is cut at its maximum.
    std::string many;
    for (int r = 1; r <= 150; ++r)
        many += std::string(many.empty() ? "" : ",") + R"({"rank":)" + std::to_string(r) + "}";
    answer("main/v1/game/g/rank/provisional", R"({"status":200,"data":{"ranks":[)" + many + "]}}");
    auto big = GetELORankingEndpoint::createForGame(gate, "g", 1, 0, 200, "");
    EXPECT_FALSE(run(big));
    EXPECT_EQ(100u, big->getRanking()->getEntries().size());
}

TEST_F(SearchAndLeaderboardTest, LeaderboardPathsAndResults)
{
    auto mine = GetLeaderboardEndpoint::createForUser(gate, "g", "b", 7, PeriodWeek, 0, 50);
    EXPECT_EQ("main/v1/user/7/scores/g/b/week", mine->getPath());
    EXPECT_EQ("main/v1/game/g/leaderboards/b/",
              GetLeaderboardEndpoint::createForGame(gate, "g", "b", 0, 0, 5)->getPath());
    answer(
        "main/v1/user/7/scores/g/b/week",
        R"({"status":200,"data":{"leaderboard":{"id":"b","period":"week","total":2,"players":[)"
        R"({"rank":1,"id":3,"score":90,"name":"a","when":"2026-01-01"},{"rank":2,"id":4,"score":80,"name":"c","when":"x"}]},)"
        R"("user":{"rank":9,"id":7,"score":10,"name":"me","when":"y"}}})");
    EXPECT_FALSE(run(mine));
    EXPECT_EQ("/main/v1/user/7/scores/g/b/week?limit=50&offset=0", apiRequests().back().path);
    ASSERT_EQ(2u, mine->getLeaderboards().size());
    EXPECT_EQ(2u, mine->getLeaderboards()[0]->getEntries().size());
    EXPECT_EQ(PeriodWeek, mine->getLeaderboards()[0]->period);
    ASSERT_EQ(1u, mine->getLeaderboards()[1]->getEntries().size());
    EXPECT_EQ(10, mine->getLeaderboards()[1]->getEntries()[0]->score);
}

TEST_F(SearchAndLeaderboardTest, PublishingAScore)
{
    answer("main/v1/user/me/scores/g/b",
           R"({"status":200,"data":{"rank":99,"day":{"rank":1,"score":-5,"isNew":"true"},)"
           R"("week":{"rank":2,"score":7,"isNew":"false"},"ever":{"rank":3,"score":9}}})");
    auto publish = PublishScoreLeaderboardEndpoint::create(gate, OAuthGate::Silent, "g", "b", -5);
    EXPECT_FALSE(run(publish));
    auto request = apiRequests().back();
    EXPECT_EQ("PUT", request.method);
    EXPECT_EQ("application/json", request.header("Content-Type"));
    EXPECT_EQ("{\"score\":\"-5\"}\n", request.body);
    EXPECT_EQ(15u, request.body.size());
    EXPECT_TRUE(request.header("Authorization").rfind("Bearer priv-", 0) == 0);
    std::vector<std::string> seen;
    EXPECT_FALSE(publish->forEachUpdate([&](LeaderboardPeriod p, int32_t rank, int32_t score, bool isNew) {
        seen.push_back(std::to_string(p) + ":" + std::to_string(rank) + ":" + std::to_string(score) + ":" +
                       (isNew ? "new" : "old"));
        return false;
    }));
    EXPECT_EQ((std::vector<std::string>{"3:1:-5:new", "2:2:7:old", "1:3:9:old"}), seen);
    int visits = 0;
    EXPECT_TRUE(publish->forEachUpdate([&](LeaderboardPeriod, int32_t, int32_t, bool) { return ++visits == 2; }));
    EXPECT_EQ(2, visits);
}

} // namespace
