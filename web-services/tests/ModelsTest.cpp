#include "webservices/ChatLine.h"
#include "webservices/Leaderboard.h"
#include "webservices/VRNUser.h"

#include "testsupport/LogCapture.h"

#include <gtest/gtest.h>
#include <leaderboard.pb.h>

using namespace VRN;

namespace {

std::vector<int32_t> scores(const Leaderboard& board)
{
    std::vector<int32_t> out;
    for (const auto& e : board.getEntries())
        out.push_back(e->score);
    return out;
}

TEST(Leaderboard, InsertionOrderTiesAndLimit)
{
    struct Case {
        std::vector<int32_t> held;
        uint32_t max;
        int32_t added;
        int position;
        std::vector<int32_t> after;
    };
    const Case cases[] = {
        {{100, 90, 80}, 3, 95, 1, {100, 95, 90}},
        {{100, 90, 80}, 3, 85, 2, {100, 90, 85}},
        {{100, 90, 80}, 3, 80, -1, {100, 90, 80}},
        {{100, 90}, 3, 90, 2, {100, 90, 90}},
        {{}, 0, 5, -1, {}},
    };
    for (const Case& c : cases) {
        Leaderboard board("local", c.max);
        for (int32_t s : c.held)
            board.addHighscore(Highscore("p", s, ""));
        EXPECT_EQ(c.position, board.addHighscore(Highscore("new", c.added, ""))) << c.added;
        EXPECT_EQ(c.after, scores(board));
    }
    Leaderboard board("local", 3);
    for (int32_t s : {100, 90, 80})
        board.addHighscore(Highscore("p", s, ""));
    EXPECT_FALSE(board.isHighscore(Highscore("x", 80, "")));
    EXPECT_TRUE(board.isHighscore(Highscore("x", 81, "")));
}

TEST(Leaderboard, OnlineEntriesAreStoredPlain)
{
    Leaderboard board("local", 5);
    WorldwideHighscore online;
    online.playerName = "ann";
    online.score = 7;
    online.variant = "v";
    online.rank = 3;
    board.addHighscore(online);
    const Highscore& stored = *board.getEntries()[0];
    EXPECT_EQ(typeid(Highscore), typeid(stored));
    EXPECT_EQ("ann", stored.playerName);
    EXPECT_EQ("v", stored.variant);
}

TEST(Leaderboard, MessageConversion)
{
    com::vornhale::Highscore message;
    Highscore("bob", 12, "").toMessage(message);
    EXPECT_FALSE(message.has_variant());
    EXPECT_EQ("bob", message.player_name());
    Highscore("bob", 12, "v2").toMessage(message);
    auto back = Highscore::fromMessage(message);
    EXPECT_EQ("v2", back->variant);
    EXPECT_EQ(12, back->score);
}

TEST(Leaderboard, WorldwideDecoding)
{
    WorldwideLeaderboard board;
    auto member = [&](const std::string& k, const std::string& p, const std::string& v) {
        board.beginDecodingKey(k, p);
        board.endDecodingKey(k, p, v);
    };
    member("id", "leaderboard", "kv-week");
    member("period", "leaderboard", "week");
    member("total", "leaderboard", "250");
    auto player = [&](const std::string& rank, const std::string& when) {
        board.beginDecodingKey("", "players");
        board.beginDecodingKey("rank", "");
        board.endDecodingKey("rank", "", rank);
        board.endDecodingKey("name", "", "p" + rank);
        if (!when.empty())
            board.endDecodingKey("when", "", when);
        board.endDecodingKey("", "players", "");
    };
    player("22", "2026-01-01");
    player("21", ""); // dropped, but its rank counts
    player("23", "2026-01-02");
    EXPECT_EQ("kv-week", board.getId());
    EXPECT_EQ(PeriodWeek, board.period);
    EXPECT_EQ(250, board.getHighscoreCount());
    EXPECT_EQ(20, board.getOwnEntryIndex());
    ASSERT_EQ(2u, board.getEntries().size());
    EXPECT_EQ("p22", board.getEntries()[0]->playerName);
    EXPECT_EQ("p23", board.getEntries()[1]->playerName);
    OnlineLeaderboard none;
    EXPECT_EQ(0, none.getOwnEntryIndex());
}

TEST(VRNUser, DecodingRules)
{
    VRNUser user(0, "");
    std::shared_ptr<VRNUser::PublicInformation> pub;
    std::shared_ptr<VRNUser::PrivateInformation> priv;
    testsupport::LogCapture log;
    for (std::string bad : {"example.com/a.png", "x#http://y", "", "file:///etc/passwd"}) {
        EXPECT_FALSE(VRNUser::applyAvatar(bad, pub));
        EXPECT_TRUE(log.has("Invalid Avatar URL: " + bad));
    }
    EXPECT_FALSE(pub);
    EXPECT_TRUE(VRNUser::applyAvatar("https://cdn/a.png#frag", pub));
    ASSERT_TRUE(pub);
    EXPECT_EQ("frag", pub->avatar.getFragment());

    EXPECT_TRUE(user.decodeKey("email_valid", "True", pub, priv));
    EXPECT_FALSE(pub->emailValid);
    user.decodeKey("email_valid", "true", pub, priv);
    EXPECT_TRUE(pub->emailValid);
    EXPECT_FALSE(priv);
    user.decodeKey("coppa", "true", pub, priv);
    ASSERT_TRUE(priv);
    EXPECT_TRUE(priv->coppa);
    user.decodeUserKey("user_id", "12ab");
    EXPECT_EQ(12, user.id);
    user.decodeUserKey("user_id", "ab");
    EXPECT_EQ(0, user.id);
    EXPECT_FALSE(user.decodeUserKey("whatever", "1"));

    auto partner = VRNUser::createPartner();
    VRNUser::decodePartnerKey(*partner, "partner_id", "steam");
    EXPECT_EQ(-1, partner->id);
}

TEST(VRNUser, OnlineGameLookupIsExact)
{
    VRNUser user(1, "bob");
    auto game = VRNUser::createOnlineGame();
    game->game = "kv";
    user.addOnlineGame(game);
    EXPECT_FALSE(user.getOnlineGame("kv", "x"));
    EXPECT_EQ(game, user.getOnlineGame("kv", ""));
}

TEST(ChatLine, SenderBecomesAPlayerIndexInsideAGame)
{
    EXPECT_EQ(2, ChatLine(7, 3, "a", "t", true, 0, 0).getSender());
    EXPECT_EQ(5123, ChatLine(0, 5123, "a", "t", true, 0, 0).getSender());
    EXPECT_EQ(4, ChatLine(-1, 4, "a", "t", true, 0, 0).getSender());
    EXPECT_EQ(0, ChatLine(int64_t(1) << 32, 1, "a", "t", true, 0, 0).getSender());
    ChatLine line(9, 1, "a", "t", false, 3, 1234);
    ChatLine copy = line;
    EXPECT_EQ(0, copy.getSender());
    EXPECT_EQ(1234, copy.getTime());
    EXPECT_FALSE(copy.isLive());
}

} // namespace
