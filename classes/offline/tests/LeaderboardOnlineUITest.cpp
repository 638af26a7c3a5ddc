// The leaderboards' online side under a private X server: the menu's online
// entry says when there is no connection and otherwise opens the rating
// ranking; the worldwide and rating panels against the loopback account
// service: the page asked for per filter, paging, the jump to the player's
// own page, the banner, and no request for a mode without an online table.
#include "GroundfloorTestSupport.h"
#include "LoopbackAccount.h"

#include "kvapp/KV2AvatarManager.h"
#include "kvapp/ProgramNodeLoaders.h"
#include "kvoffline/LeaderboardRanksPanelOnline.h"
#include "kvoffline/LeaderboardScreen.h"
#include "kvoffline/OfflineSupport.h"
#include "kvoffline/OnlineLeaderboardCell.h"

#include "onlineui/players/PlayerIndicators.h"

#include "groundfloor/GXRadioButtonGroup.h"
#include "gx/GXArray.h"
#include "gx/GXLabelTTF.h"
#include "gx/GXOperationPool.h"
#include "gx/GXScene.h"
#include "gx/GXThread.h"
#include "gxext/controls/GXControlButton.h"

#include <VRN/SystemUtils.h>

#include "testsupport/Processes.h"
#include "testsupport/Screenshots.h"

#include <algorithm>
#include <cstdlib>

using namespace gftest;

namespace {

// Drives the leaderboard menu and its online panels through a real window and checks them by what
// they display and by the requests a loopback server has recorded. A test registers canned JSON
// answers, puts a panel into a running scene, then pumps the main loop until the expected state
// appears, since answers arrive while the loop runs. Signing in comes before the panel is created,
// and the fixture undoes the process-wide settings afterwards. The small lookup helpers find nodes
// by their assigned name.
gx::GXNode* nodeNamed(gx::GXNode* node, const std::string& name)
{
    if (!node)
        return nullptr;
    if (node->hasAssignedName() && node->getAssignedName() == name)
        return node;
    // Depth first, a node before its children: with duplicate names the earliest in tree order
    // wins, so callers narrow the search by passing a subtree, such as a single row.
    if (gx::GXArray* children = node->getChildren())
        for (gx::GXObject* child : *children)
            if (gx::GXNode* found = nodeNamed(static_cast<gx::GXNode*>(child), name))
                return found;
    return nullptr;
}

std::string labelNamed(gx::GXNode* node, const std::string& name)
{
    // A missing node, a node that is no label and a label without text all give the empty string,
    // so a caller can compare the result without checking for null first.
    auto* label = dynamic_cast<gx::GXLabelProtocol*>(nodeNamed(node, name));
    return label && label->getString() ? label->getString() : "";
}

// The signed-in player as the manager's session reports it.
class SignedInSession : public authentication::OnlineSession {
public:
    bool isAuthenticated() const override { return true; }
    std::string getLocalPlayerName() const override { return "alice"; }
    int32_t getLocalPlayerId() const override { return 7; }
    int64_t getSessionId() const override { return 1; }
    bool getLocalPlayer(LocalPlayer& player) const override
    {
        // The id agrees with getLocalPlayerId and with the 7 in the canned paths and entries; that
        // match is what lets a panel recognise the player's own row. The other fields of the
        // player stay as the caller passed them.
        player.id = 7;
        return true;
    }
    void setNetworkErrorHandler(std::function<void(const std::error_code&)>) override {}
    void setHeartbeatHandler(std::function<void(bool)>) override {}
    void disconnect(std::function<void()> done) override
    {
        // Completes at once, inside the call, so nothing waits for a network answer.
        if (done)
            done();
    }
    void unlinkDevice(const VRN::PushNotificationManager::Device&,
                      std::function<void(const std::error_code&)> completion) override
    {
        // A default error code means success.
        if (completion)
            completion({});
    }
};

// Both the canned answers and the expected request paths are built from this id, so the worldwide
// test fails if the panel asks for another board.
const std::string kBoard = "com.vornhale.kv-solo-2-Players";

// Builds the entries of a JSON array without its brackets. players(1, 6) gives ranks 1 to 6, ids
// 101 to 106 and scores 999 down to 994; none of these ids is the signed-in player's 7. A count of
// 0 gives an empty string, which still makes a valid empty array.
std::string players(int first, int count)
{
    std::string out;
    for (int i = 0; i < count; ++i)
        out += std::string(i ? "," : "") + R"({"rank":)" + std::to_string(first + i) + R"(,"id":)" +
               std::to_string(100 + first + i) + R"(,"score":)" + std::to_string(1000 - first - i) +
               R"(,"name":"player )" + std::to_string(first + i) + R"(","when":"2026-12-01"})";
    return out;
}

} // namespace

class LeaderboardOnlineUITest : public WindowFrameworkTest {
protected:
    void SetUp() override
    {
        WindowFrameworkTest::SetUp();
        // A failed ASSERT in the base only returns from the base's SetUp, so it has to be looked
        // up here before the director is used.
        if (HasFatalFailure())
            return;
        gx::setMainThreadId();
        gx::GXOperationPool::createInstance();
        kvapp::registerProgramNodeLoaders(gx::extension::GXNodeLoaderLibrary::sharedGXNodeLoaderLibrary());
        // Shortened so that a changed probe is noticed quickly; TearDown puts two seconds back.
        VRN::setInternetConnectionPollInterval(std::chrono::milliseconds(50));
        // The director feeds the operation pool only while a scene runs.
        director->runWithScene(gx::GXScene::create());
        pump(2);
    }
    void TearDown() override
    {
        // Released first, while the director and the operation pool still exist.
        panel = nullptr;
        gx::extension::AvatarManager::setInstance(nullptr);
        // Transfers finish only while the loop is pumped, so they are drained before the account
        // they talk to is destroyed. The account is null when a test never signed in.
        if (account)
            pumpUntil(accounttest::LoopbackAccount::transfersDone);
        account.reset();
        // Probe and poll interval belong to the process, not to the fixture, and would otherwise
        // leak into the next test.
        VRN::setInternetConnectionProbe({});
        VRN::setInternetConnectionPollInterval(std::chrono::seconds(2));
        WindowFrameworkTest::TearDown();
        gx::GXOperationPool::destroyInstance();
    }
    void signIn()
    {
        // The account gets the fixture's pump so that it can keep the main loop running while it
        // waits for its sign-in.
        account = std::make_unique<accounttest::LoopbackAccount>(
            [this](const std::function<bool()>& done) { return pumpUntil(done); });
        // An ASSERT here leaves only this helper, which is why the tests wrap the call in
        // ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(account->signedIn);
        // Replaced after the sign-in has succeeded, so that panels created from now on see player
        // 7.
        account->installed->services->session = std::make_shared<SignedInSession>();
    }
    void answer(const std::string& path, const std::string& data)
    {
        std::string file = path;
        // The answer is stored under a flat name: main/v1/user/7/rank/KV becomes
        // main_v1_user_7_rank_KV. Callers pass the path without a leading slash or query, whereas
        // the recorded requests have both. The data is inserted as it stands and must itself be
        // valid JSON.
        std::replace(file.begin(), file.end(), '/', '_');
        account->server.addFile(file, R"({"status":200,"data":)" + data + "}");
    }
    // Requests whose path starts with the prefix, in order.
    std::vector<std::string> asked(const std::string& prefix) const
    {
        std::vector<std::string> paths;
        for (const auto& request : account->server.requests())
            if (request.path.rfind(prefix, 0) == 0)
                paths.push_back(request.path);
        return paths;
    }
    bool waitForAsked(const std::string& path, std::size_t times = 1)
    {
        return pumpUntil([&] {
            const auto all = asked(path);
            // Counts whole paths, query included: a prefix ending in offset=1 would also match
            // offset=10. The count runs from the start of the test, so a repeated request is
            // awaited by its total, not by how many are new.
            return static_cast<std::size_t>(std::count(all.begin(), all.end(), path)) >= times;
        });
    }
    void show(gx::extension::NodeController* shown)
    {
        auto* scene = gx::GXScene::create();
        // The panel is placed by its root node; the caller keeps the controller itself alive
        // through the panel member.
        shown->getRootNode()->setPosition(gx::GXPoint(62, 64));
        scene->addChild(shown->getRootNode());
        director->replaceScene(scene);
        view->show();
        pump(3);
    }
    // Kept in KV_KEEP_SCREENSHOTS when set, for a look at the panel.
    void screenshot(const std::string& name)
    {
        pump(3);
        const char* keep = std::getenv("KV_KEEP_SCREENSHOTS");
        if (!keep)
            return;
        testsupport::runCommand("export DISPLAY=" + xserver().display() + "; timeout 30 " + testsupport::kImport +
                                " -window \"$(xdotool search --name '" + title + "' | head -1)\" " + std::string(keep) +
                                "/" + name + ".png");
    }
    void selectFilter(int tag)
    {
        auto* group = panel->getFilterGroup();
        ASSERT_NE(group, nullptr);
        // Calls the group's click handler directly, so no mouse position or running animation can
        // interfere. Tag 0 is the tab a panel opens with, tag 1 the next.
        group->onMemberClicked(group->getButtonByTag(tag), 0);
    }

    std::unique_ptr<accounttest::LoopbackAccount> account;
    gx::GXObjectPtr<kvapp::LeaderboardRanksPanelOnline> panel;
};

TEST_F(LeaderboardOnlineUITest, TheOnlineEntryOpensTheRatingOrSaysThereIsNoConnection)
{
    for (const bool connected : {false, true}) {
        SCOPED_TRACE(connected ? "connected" : "not connected");
        VRN::setInternetConnectionProbe([connected] { return connected; });
        // The connection state is polled, so the new probe takes effect only after a while; the
        // screen must not be created before that.
        ASSERT_TRUE(pumpUntil([&] { return VRN::hasInternetConnection() == connected; }));
        auto screen = kvapp::LeaderboardScreen::create(false);
        director->replaceScene(screen.get());
        view->show();
        const std::string noConnection = kvapp::localized("NoInternetConnection_Message");
        bool reached = false;
        // A click that lands while the menu still slides in is lost: look again and click again.
        for (int attempt = 0; attempt < 5 && !reached; ++attempt) {
            UIRect online;
            ASSERT_TRUE(waitForRect("onlineButton", &online));
            xdotool("mousemove --window %1 " + std::to_string(int(online.cx())) + " " +
                    std::to_string(int(online.cy())) + " click 1");
            // The result is not needed here: the lambda leaves it in reached, which also ends the
            // retry loop. Five attempts of up to eight seconds bound the wait.
            pumpUntil(
                [&] {
                    gx::GXNode* scene = director->getRunningScene();
                    reached = connected ? nodeNamed(scene, "filterGroup") != nullptr
                                        : labelNamed(scene, "messageLabel") == noConnection;
                    return reached;
                },
                std::chrono::seconds(8));
        }
        EXPECT_TRUE(reached);
    }
}

TEST_F(LeaderboardOnlineUITest, WorldwidePagesFiltersAndTheJumpToTheOwnRank)
{
    ASSERT_NO_FATAL_FAILURE(signIn());
    const std::string boards = "main/v1/game/KV/leaderboards/" + kBoard;
    const std::string mine = "main/v1/user/7/scores/KV/" + kBoard;
    // Both periods get a ranking, but only the week gets a score of the player's own below; the
    // day is thus the case without a rank.
    for (const std::string period : {"day", "week"})
        answer(boards + "/" + period, R"({"leaderboard":{"id":")" + kBoard + R"(","period":")" + period +
                                          R"(","total":40,"players":[)" + players(1, 6) + "]}}");
    answer(
        mine + "/week",
        R"({"leaderboard":{"id":")" + kBoard +
            R"(","period":"week","total":40,"players":[{"rank":23,"id":7,"score":410,"name":"alice","when":"2026-12-02"}]}})");
    panel = kvapp::LeaderboardRanksPanelWorldwide::create(0, 2).get();
    show(panel.get());
    const unsigned rows = panel->rowsPerPage();
    ASSERT_GE(rows, 2u);
    // The page size follows from the panel's layout, so the expected queries are computed from it
    // instead of being fixed.
    const std::string limit = "?limit=" + std::to_string(rows);
    // The first tab (today): asked once at creation, once more after the sign-in.
    ASSERT_TRUE(waitForAsked("/" + boards + "/day" + limit + "&offset=0", 2));
    EXPECT_TRUE(waitForAsked("/" + mine + "/day?limit=50&offset=0"));
    ASSERT_TRUE(pumpUntil([&] { return panel->getPlayerScoreText() == kvapp::localized("NotApplicable"); }))
        << "no score of the day";
    EXPECT_TRUE(panel->isBannerShown());
    EXPECT_EQ("alice", labelNamed(nodeNamed(panel->getRootNode(), "onlinePlayerSupport"), "playerNameLabel"));
    EXPECT_FALSE(panel->getBannerButton()->isEnabled());
    // The jump must add nothing to the total, whatever the path; the twenty frames give a stray
    // request time to show up.
    const auto before = account->server.requests().size();
    panel->_showMeInRanks();
    pump(20);
    EXPECT_EQ(before, account->server.requests().size()) << "no rank: no jump";

    // The week tab.
    ASSERT_NO_FATAL_FAILURE(selectFilter(1));
    const std::string week = "/" + boards + "/week" + limit + "&offset=0";
    ASSERT_TRUE(waitForAsked(week));
    ASSERT_TRUE(pumpUntil([&] { return panel->getPlayerScoreText() == "410"; }));
    EXPECT_EQ("23", panel->getPlayerRankText());
    EXPECT_TRUE(panel->getBannerButton()->isEnabled());
    ASSERT_TRUE(pumpUntil([&] { return panel->getTableView() && panel->getTableView()->isVisible(); }));
    EXPECT_TRUE(panel->isNextShown()) << "40 entries, " << rows << " shown";
    EXPECT_FALSE(panel->isPreviousShown());
    auto* row = dynamic_cast<kvapp::OnlineLeaderboardCell*>(panel->getTableView()->cellAtIndex(0));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ("player 1", row->getPlayerNameText());
    // 100 + rank 1, as players() builds it; not the signed-in 7, hence no highlight.
    EXPECT_EQ(101, row->getUserId());
    EXPECT_FALSE(row->isHighlighted());
    screenshot("leaderboard-worldwide");

    panel->_goPrevious();
    // The second request for the same path shows that going back from the first page reloads it
    // and does not go below zero.
    EXPECT_TRUE(waitForAsked(week, 2)) << "the first page stays at offset 0";
    panel->_goNext();
    EXPECT_TRUE(waitForAsked("/" + boards + "/week" + limit + "&offset=" + std::to_string(rows)));
    panel->_showMeInRanks();
    // Integer division finds the page start: with 5 rows, 22 / 5 is 4 and the offset 20, the page
    // of ranks 21 to 25. Subtracting 1 first keeps a rank that ends a page, such as 25, on that
    // page.
    EXPECT_TRUE(waitForAsked("/" + boards + "/week" + limit + "&offset=" + std::to_string(rows * ((23 - 1) / rows))))
        << "rank 23 with " << rows << " rows a page";
}

TEST_F(LeaderboardOnlineUITest, AModeWithoutAnOnlineTableAsksNothing)
{
    ASSERT_NO_FATAL_FAILURE(signIn());
    panel = kvapp::LeaderboardRanksPanelWorldwide::create(2, 3).get();
    show(panel.get());
    // Waiting for the banner as well as the empty panel lets the sign-in reach the panel first;
    // checking for requests earlier would prove little.
    ASSERT_TRUE(pumpUntil([&] { return panel->isShowingEmptyPanel() && panel->isBannerShown(); }));
    pump(20);
    EXPECT_TRUE(asked("/main/v1/game/").empty());
    EXPECT_TRUE(asked("/main/v1/user/7/scores").empty());
    EXPECT_EQ(kvapp::localized("NotApplicable"), panel->getPlayerScoreText());
}

TEST_F(LeaderboardOnlineUITest, TheRatingPanelAsksTheProvisionalRankingFirst)
{
    ASSERT_NO_FATAL_FAILURE(signIn());
    answer("main/v1/game/KV/rank/provisional",
           R"({"ranks":[{"id":7,"name":"alice","rank":1,"score":1500},{"id":9,"name":"bob","rank":2,"score":0}]})");
    answer("main/v1/user/7/rank/KV", R"({"user":{"id":7,"rank":1,"score":1500}})");
    panel = kvapp::LeaderboardRanksPanelELO::create().get();
    show(panel.get());
    const unsigned rows = panel->rowsPerPage();
    // Two requests again, as on the worldwide panel: the default tab is loaded a second time.
    EXPECT_TRUE(waitForAsked("/main/v1/game/KV/rank/provisional?limit=" + std::to_string(rows) + "&offset=0", 2));
    ASSERT_TRUE(pumpUntil([&] { return panel->getPlayerScoreText() == "1500"; }));
    EXPECT_EQ(1, panel->getOwnRank());
    ASSERT_TRUE(pumpUntil([&] { return panel->getTableView() && panel->getTableView()->isVisible(); }));
    EXPECT_FALSE(panel->isNextShown()) << "two entries: the whole ranking";
    // Rows follow the order of the answer, so index 0 is player 7 and index 1 is the one with the
    // zero rating.
    auto* mine = dynamic_cast<kvapp::ELOLeaderboardCell*>(panel->getTableView()->cellAtIndex(0));
    auto* other = dynamic_cast<kvapp::ELOLeaderboardCell*>(panel->getTableView()->cellAtIndex(1));
    ASSERT_TRUE(mine && other);
    EXPECT_TRUE(mine->isHighlighted()) << "the signed-in player's own row";
    EXPECT_FALSE(other->isHighlighted());
    EXPECT_TRUE(mine->getRankScoreIndicator()->isShown());
    EXPECT_FALSE(other->getRankScoreIndicator()->isShown()) << "a rating of 0 is hidden";
    screenshot("leaderboard-rating");

    ASSERT_NO_FATAL_FAILURE(selectFilter(1));
    EXPECT_TRUE(waitForAsked("/main/v1/game/KV/rank/established?limit=" + std::to_string(rows) + "&offset=0"));
}

// The account service gone: the panels say it cannot be reached, not that there are no ranks.
TEST_F(LeaderboardOnlineUITest, AServiceThatCannotBeReachedIsSaidSo)
{
    ASSERT_NO_FATAL_FAILURE(signIn());
    answer("main/v1/game/KV/rank/provisional", R"({"ranks":[]})");
    panel = kvapp::LeaderboardRanksPanelELO::create().get();
    show(panel.get());
    ASSERT_TRUE(pumpUntil([&] { return panel->isShowingEmptyPanel(); }));
    EXPECT_FALSE(panel->isServiceUnreachable()) << "an empty answer is an empty ranking";
    // Stopped only now, because the sign-in and the first, empty answer need the server.
    account->server.stop();
    ASSERT_NO_FATAL_FAILURE(selectFilter(1));
    // The empty panel may still be up from the first tab, so the unreachable flag is what shows
    // that the new request has failed.
    ASSERT_TRUE(pumpUntil([&] { return panel->isShowingEmptyPanel() && panel->isServiceUnreachable(); }));
    EXPECT_EQ(kvapp::localized("LeaderboardScreen_ServiceUnreachable"), panel->getEmptyText());
    screenshot("leaderboard-unreachable");
}

// Portraits are bigger than a row: each is drawn whole inside its row's round place, not over the rows around.
TEST_F(LeaderboardOnlineUITest, EveryRowsPortraitFitsItsPlace)
{
    // Installed before the rows exist, so that they find a manager when they ask for portraits;
    // TearDown clears it.
    gx::extension::AvatarManager::setInstance(new kvapp::KV2AvatarManager());
    ASSERT_NO_FATAL_FAILURE(signIn());
    answer("main/v1/game/KV/rank/provisional",
           R"({"ranks":[{"id":7,"name":"alice","rank":1,"score":1500},{"id":9,"name":"bob","rank":2,"score":1400}]})");
    panel = kvapp::LeaderboardRanksPanelELO::create().get();
    show(panel.get());
    ASSERT_TRUE(pumpUntil([&] { return panel->getTableView() && panel->getTableView()->isVisible(); }));
    for (unsigned idx : {0u, 1u}) {
        SCOPED_TRACE(idx);
        auto* row = dynamic_cast<kvapp::OnlineLeaderboardCell*>(panel->getTableView()->cellAtIndex(idx));
        ASSERT_NE(row, nullptr);
        // Portraits appear some time after the table does, so each row is awaited before it is
        // measured.
        ASSERT_TRUE(pumpUntil([&] { return row->isAvatarShown(); }));
        gx::GXNode* place = nodeNamed(row, "avatarContainer");
        gx::GXNode* portrait = nodeNamed(row, "avatarPortrait");
        ASSERT_TRUE(place && portrait);
        const gx::GXRect drawn = portrait->boundingBox();
        // Without this, a portrait of zero size would pass the upper limits below. Those allow
        // half a unit for rounding.
        EXPECT_GT(drawn.size.width, 0.0f);
        EXPECT_LE(drawn.size.width, place->getContentSize().width + 0.5f);
        EXPECT_LE(drawn.size.height, place->getContentSize().height + 0.5f);
        EXPECT_GE(drawn.origin.x, -0.5f);
        EXPECT_GE(drawn.origin.y, -0.5f);
    }
    screenshot("leaderboard-rating-portraits");
}
