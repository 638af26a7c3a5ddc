#include "webservices/GUIPlayers.h"
#include "webservices/SSOPartner.h"

#include <gtest/gtest.h>

using namespace VRN;

namespace {

std::shared_ptr<GUIPlayers> named(const std::vector<std::pair<int, std::string>>& players)
{
    auto list = GUIPlayers::create();
    for (const auto& p : players) {
        auto entry = std::make_shared<GUIPlayer>();
        entry->id = p.first;
        entry->name = p.second;
        list->addPlayer(entry);
    }
    return list;
}

std::vector<int> ids(const GUIPlayers& list)
{
    std::vector<int> out;
    for (const auto& p : list.getPlayers())
        out.push_back(p->id);
    return out;
}

TEST(GUIPlayersTest, FilterPutsTheLocalPlayerAndBuddiesFirst)
{
    auto list = named({{1, "Anna"}, {2, "bob"}, {3, "Annabel"}, {4, "me"}, {5, "Hanna"}});
    EXPECT_EQ(list, list->filter("", nullptr, nullptr));
    auto local = list->findByPlayer(4);
    std::set<int32_t> buddies = {3, 2};
    EXPECT_EQ((std::vector<int>{4, 3, 1, 5}), ids(*list->filter("ANN", &buddies, local)));
    std::set<int32_t> strangers = {99};
    EXPECT_EQ((std::vector<int>{4, 1, 2, 3, 5}), ids(*list->filter("", &strangers, local)));
    EXPECT_EQ((std::vector<int>{3}), ids(*list->filter("bel", &strangers, nullptr)));
}

TEST(GUIPlayersTest, LookupRemovalAndSorting)
{
    auto list = named({{1, "x"}, {2, "y"}, {1, "z"}});
    EXPECT_EQ("x", list->findByPlayer(1)->name);
    EXPECT_EQ(1, list->indexOfPlayer(2));
    EXPECT_EQ(-1, list->indexOfPlayer(7));
    EXPECT_FALSE(list->findByPlayer(7));
    auto shared = list->findByPlayer(2);
    list->addPlayer(shared);
    list->removePlayer(shared);
    EXPECT_EQ((std::vector<int>{1, 1}), ids(*list));

    auto names = named({{1, "dave"}, {2, "Carl"}, {3, "bob"}});
    names->sort();
    EXPECT_EQ((std::vector<int>{3, 2, 1}), ids(*names));
}

TEST(GUIPlayersTest, MovingKeepsTheDestinationSorted)
{
    auto dest = named({{1, "bob"}, {2, "Carl"}, {3, "dave"}});
    auto source = named({{10, "Cathy"}, {11, "carl"}, {12, "zed"}});
    EXPECT_TRUE(source->movePlayerTo(10, *dest, true));
    EXPECT_TRUE(source->movePlayerTo(11, *dest, true));
    EXPECT_EQ((std::vector<int>{1, 2, 11, 10, 3}), ids(*dest));
    EXPECT_TRUE(source->movePlayerTo(12, *dest, false));
    EXPECT_EQ(12, dest->getPlayers().back()->id);
    EXPECT_FALSE(source->movePlayerTo(12, *dest, false));
    EXPECT_EQ(0u, source->size());
}

TEST(GUIPlayersTest, FactoriesCopyWhatTheScreensNeed)
{
    OnlinePlayerInfo player;
    player.id = 8;
    player.name = "p";
    player.karma = 3;
    player.rankScore = 1510.5;
    player.bot = true;
    player.rankingVariants = {"kv_classic"};
    player.partnerId = "12";
    player.partnerUserId = "765";
    player.partnerDisplayName = "Steam";
    auto plain = GUIPlayer::fromOnlinePlayer(player);
    EXPECT_EQ(8, plain->id);
    EXPECT_EQ(1510.5, plain->rankScore);
    EXPECT_FALSE(plain->computerPlayer);
    EXPECT_EQ("", plain->partnerId); // no partner registered with that code

    SSOPartner::registerPartner(std::make_unique<SteamSSOPartner>(480));
    auto full = GUIPlayer::fromOnlinePlayerAndVariants(player, {"kv_other", "kv_classic"});
    EXPECT_TRUE(full->computerPlayer);
    EXPECT_TRUE(full->hasTheGame);
    EXPECT_EQ("12", full->partnerId);
    EXPECT_EQ("765", full->partnerUserId);
    EXPECT_FALSE(GUIPlayer::fromOnlinePlayerAndVariants(player, {"kv"})->hasTheGame);
    SSOPartner::clearRegisteredPartners();

    auto bot = GUIPlayer::fromIdAndName(-1, "Bot");
    EXPECT_TRUE(bot->computerPlayer && bot->hasTheGame);
    EXPECT_TRUE(GUIPlayer::fromAccount(5, "a", {"x", "y"}, {"y"})->hasTheGame);
    EXPECT_FALSE(GUIPlayer::fromAccount(5, "a", {}, {"y"})->hasTheGame);

    auto fromShared = GUIPlayers::create(
        std::vector<std::shared_ptr<OnlinePlayerInfo>>{std::make_shared<OnlinePlayerInfo>(player), nullptr});
    ASSERT_EQ(1u, fromShared->size());
    EXPECT_EQ(0, fromShared->getPlayers()[0]->karma);
    EXPECT_EQ(3, GUIPlayers::create(std::vector<OnlinePlayerInfo>{player})->getPlayers()[0]->karma);
}

} // namespace
