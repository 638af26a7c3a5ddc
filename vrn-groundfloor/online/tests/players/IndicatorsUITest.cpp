/*
 * Loads the player panel and its indicators from layouts into a test window and checks what they
 * show for given players, relations and presences. Data enters through setPlayer or an indicator's
 * own setter, and the tests read back visibility, label text or the texture a sprite draws.
 * Presence changes reach the panel through a manager it listens to, and a buddy request goes
 * through a local TLS server whose answer changes the relation.
 */
#include "OnlineTestSupport.h"
#include "OnlineWindowSupport.h"

#include "onlineui/players/PlayerInLobbyInfoController.h"
#include "onlineui/players/PresenceManagers.h"

#include "gx/GXSprite.h"
#include "gx/GXSpriteFrame.h"
#include "gx/GXTextureCache.h"

using namespace onlinetest;
using gx::extension::PlayerInLobbyInfoController;

namespace {

class IndicatorsUITest : public OnlineWindowTest {
protected:
    void SetUp() override
    {
        OnlineWindowTest::SetUp();
        // A fatal failure in the base SetUp returns from that function alone, so without this
        // check the panel would be loaded into a scene that may not exist.
        if (HasFatalFailure())
            return;
        PlayerInLobbyInfoController::create(panel);
        panel->load("PlayerInfoProbe");
        scene->addChild(panel->getRootNode());
    }
    void TearDown() override
    {
        // The panel is let go before the base class takes the window down.
        panel = nullptr;
        OnlineWindowTest::TearDown();
    }
    // The rank is cut to an int, so the default of 2.5 is stored as 2; a fractional rank has to be
    // set on the indicator directly. Id 31 is the one that the presence and buddy tests below
    // refer to.
    static std::shared_ptr<async::OnlinePlayer> player(int games, int karma = 50, double rank = 2.5,
                                                       double rankScore = 1234.4, int language = 1)
    {
        auto p = std::make_shared<async::OnlinePlayer>();
        p->id = 31;
        p->name = "Ysolde";
        p->gamesPlayed = games;
        p->karma = karma;
        p->rank = static_cast<int>(rank);
        p->rankScore = rankScore;
        p->language = language;
        return p;
    }
    // The sprite draws the picture's texture (pictures are files of their own).
    static bool shows(gx::GXNode* node, const std::string& picture)
    {
        auto* sprite = dynamic_cast<gx::GXSprite*>(node);
        // The textures are compared by address, which relies on the shared cache giving the same
        // object for the same picture. A node that is not a sprite, or a picture that fails to
        // load, counts as not shown.
        gx::GXTexture2D* texture = gx::GXTextureCache::sharedTextureCache()->addImage(picture.c_str());
        return sprite && texture && sprite->getTexture() == texture;
    }

    gx::GXObjectPtr<PlayerInLobbyInfoController> panel;
};

TEST_F(IndicatorsUITest, LoadedThePanelIsHiddenAndDropsIndicatorsWithoutMembers)
{
    EXPECT_FALSE(panel->getRootNode()->isVisible());
    EXPECT_NE(panel->getKarma(), nullptr);
    EXPECT_NE(panel->getRank(), nullptr);
    EXPECT_NE(panel->getRankScore(), nullptr);
    EXPECT_NE(panel->getNbGames(), nullptr);
    EXPECT_EQ(panel->getLanguage(), nullptr) << "the layout has no flag: its indicator goes";
    EXPECT_FALSE(panel->getMember("manageBuddyButton")->isVisible());
}

// The dots are karma / 20 + 1, held at 5: 39 gives 1 + 1 = 2, and 100 would give 6 but stays at 5.
// A negative karma hides the indicator, while 0 still shows one dot.
TEST_F(IndicatorsUITest, KarmaShowsOneDotPerFifthOfTheScale)
{
    panel->setPlayer(player(5), 3, nullptr, nullptr, nullptr);
    auto* karma = panel->getKarma();
    const struct {
        int karma;
        int dots; // 0: hidden
    } cases[] = {{0, 1}, {19, 1}, {20, 2}, {39, 2}, {40, 3}, {80, 5}, {100, 5}, {-1, 0}};
    for (const auto& c : cases) {
        karma->setKarma(c.karma);
        EXPECT_EQ(karma->isShown(), c.dots > 0) << "karma " << c.karma;
        if (c.dots) {
            EXPECT_TRUE(shows(karma->getElement(), "karma-" + std::to_string(c.dots) + "dots.png"))
                << "karma " << c.karma;
        }
    }
}

TEST_F(IndicatorsUITest, RanksNeedTwentyGames)
{
    // With 19 games both rank and score are hidden, and with 20 both appear, the score rounded
    // from 1500.5 to 1501. The last row shows that a score of 0 stays hidden even with enough
    // games.
    const struct {
        int games;
        double rank;
        double score;
        bool rankShown;
        std::string rankText;
        bool scoreShown;
        std::string scoreText;
    } cases[] = {
        {19, 2, 1500, false, "", false, ""},
        {20, 2, 1500.5, true, "2", true, "1501"},
        {40, 3, 0, true, "3", false, ""},
    };
    for (const auto& c : cases) {
        // The same panel is reused for each row, so the indicators must also come back after
        // having been hidden.
        panel->setPlayer(player(c.games, 50, c.rank, c.score), 3, nullptr, nullptr, nullptr);
        EXPECT_EQ(panel->getRank()->isShown(), c.rankShown) << c.games << " games";
        EXPECT_EQ(panel->getRankScore()->isShown(), c.scoreShown) << c.games << " games";
        if (c.rankShown) {
            EXPECT_EQ(panel->getRank()->getText(), c.rankText);
        }
        if (c.scoreShown) {
            EXPECT_EQ(panel->getRankScore()->getText(), c.scoreText);
        }
        EXPECT_EQ(panel->getNbGames()->getText(), std::to_string(c.games));
    }
    panel->getRank()->setRank(2.5f);
    EXPECT_EQ(panel->getRank()->getText(), "3") << "ranks are rounded";
    panel->getRank()->setRank(0);
    EXPECT_FALSE(panel->getRank()->isShown());
    // Rank 0 means no rank and normally hides the indicator. With this flag set, repeating
    // setRank(0) shows the "not available" text instead.
    panel->getRank()->setShowNotAvailable(true);
    panel->getRank()->setRank(0);
    EXPECT_TRUE(panel->getRank()->isShown());
    EXPECT_EQ(panel->getRank()->getText(), text("Rank_NA"));
    // Unlike a rank, a count of 0 is a real value and is shown; a negative count hides it.
    panel->getNbGames()->setNbGames(0);
    EXPECT_TRUE(panel->getNbGames()->isShown()) << "no game played yet still shows 0";
    panel->getNbGames()->setNbGames(-1);
    EXPECT_FALSE(panel->getNbGames()->isShown());
}

TEST_F(IndicatorsUITest, RelationsAndPresenceFollowThePlayer)
{
    auto presence = gx::GXObjectPtr<gx::extension::PresenceManager>::adopt(new gx::extension::PresenceManager());
    // Set before the panel follows the player, so setPlayer has to pick up the presence already
    // stored and not just later changes.
    presence->setPresence(31, 2);
    panel->setPlayer(player(25), 1, nullptr, presence.get(), nullptr);
    EXPECT_TRUE(panel->getRootNode()->isVisible());
    EXPECT_TRUE(panel->getMember("buddyStateIndicator")->isVisible());
    EXPECT_FALSE(panel->getMember("manageBuddyButton")->isVisible());
    EXPECT_EQ(dynamic_cast<gx::GXLabelProtocol*>(panel->getMember("playerName"))->getString(), std::string("Ysolde"));
    auto* dot = panel->getPresenceIndicator().getNode();
    EXPECT_TRUE(dot->isVisible());
    EXPECT_TRUE(shows(dot, "presence-indicator-online.png"));
    EXPECT_GT(screenshot("online-player-panel"), 2);
    // No setPlayer call follows this change: the dot is updated because the panel listens to the
    // manager.
    presence->setPresence(31, 3);
    EXPECT_TRUE(shows(dot, "presence-indicator-on.png"));
    presence->setPresence(31, 0);
    EXPECT_FALSE(dot->isVisible()) << "an unknown presence hides the dot";
    // Hiding the dot does not end the listening, and the changes so far have not added a second
    // listener.
    EXPECT_EQ(presence->listenerCount(31), 1u);

    // Relation 3 shows the "other" state and offers the buddy button, which relation 1 hid.
    panel->setPlayer(player(25), 3, nullptr, presence.get(), nullptr);
    EXPECT_TRUE(panel->getMember("otherStateIndicator")->isVisible());
    EXPECT_TRUE(panel->getMember("manageBuddyButton")->isVisible());
    panel->setPlayer(player(25), 0, nullptr, presence.get(), nullptr);
    EXPECT_FALSE(dot->isVisible()) << "relation 0: no presence";
    // With relation 0 the panel stops listening as well as hiding the dot.
    EXPECT_EQ(presence->listenerCount(31), 0u);
    // A relation with no indicator of its own hides all three state indicators and the button.
    panel->setRelation(7);
    for (const char* name :
         {"buddyStateIndicator", "ignoredStateIndicator", "otherStateIndicator", "manageBuddyButton"})
        EXPECT_FALSE(panel->getMember(name)->isVisible()) << name;
    panel->setPlayer(nullptr, 1, nullptr, presence.get(), nullptr);
    EXPECT_FALSE(panel->getRootNode()->isVisible());
    EXPECT_EQ(panel->getPlayerId(), 0);
}

TEST_F(IndicatorsUITest, LanguagesShowTheirFlag)
{
    gx::GXObjectPtr<gx::extension::LanguageIndicatorController> language;
    gx::extension::LanguageIndicatorController::create(language);
    language->load("LanguageProbe");
    ASSERT_TRUE(language->isLoaded());
    EXPECT_FALSE(language->isShown()) << "hidden once loaded";
    // The rows with flags come first, so the two without one must hide a flag that is already on
    // show.
    const struct {
        int language;
        const char* flag; // null: hidden
    } cases[] = {{1, "online_arena-playerInfo-flagFR.png"},
                 {2, "online_arena-playerInfo-flagDE.png"},
                 {0, nullptr},
                 {3, nullptr}};
    for (const auto& c : cases) {
        language->setLanguage(c.language);
        EXPECT_EQ(language->isShown(), c.flag != nullptr) << c.language;
        if (c.flag) {
            EXPECT_TRUE(shows(language->getElement(), c.flag)) << c.language;
        }
    }
}

} // namespace

namespace {

// The add-buddy button asks the server; the answer sets the relation and
// tells the owner.
TEST_F(IndicatorsUITest, AddingABuddyAsksTheServer)
{
    ASSERT_TRUE(sessionCertificates().ok());
    // The scripted answer to request 518 names the added buddy by w_w_w_id 31, the id of the
    // player on the panel.
    TestTlsServer server(
        sessionCertificates().serverCert(), sessionCertificates().serverKey(),
        std::string(asyncclient::test::kSignInRule) +
            R"(rule { request_number: 518 answer { request_number: 519 [com.vornhale.async.AsyncBuddyAddedRequest.async_buddy_added_request] { added_buddy { name: "Ysolde" id: 0 w_w_w_id: 31 } } } })");
    // Must come before the button's action, which has no session passed to it and so depends on
    // this authentication to reach the server.
    installTestAuthentication(server.port(), root);
    std::vector<int> changed;
    panel->setPlayer(
        player(25), 3, [&](int id) { changed.push_back(id); }, nullptr, nullptr);
    panel->_addBuddy();
    ASSERT_TRUE(pumpUntil([&] { return !changed.empty(); })) << "the buddy answer never came";
    EXPECT_EQ(changed, (std::vector<int>{31}));
    // The answer alone turned relation 3 into that of a buddy; setPlayer was not called again.
    EXPECT_TRUE(panel->getMember("buddyStateIndicator")->isVisible());
    EXPECT_FALSE(panel->getMember("manageBuddyButton")->isVisible());
    const auto asked = requestsOf(server, 518);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0]
                  .payload()
                  .GetExtension(cva::AsyncBuddyManagementRequest::async_buddy_management_request)
                  .buddy()
                  .player_id(),
              31);
    // The authentication is global while the server is local to this test, so it is destroyed
    // first and a few frames are pumped while the server still exists.
    authentication::AuthenticationManager::destroyInstance();
    pump(5);
}

} // namespace
