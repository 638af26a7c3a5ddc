// The buddy management panels under a private X server against the
// loopback account service: finding players by login (what is asked, the
// rows, the pick, nobody found, a search replaced by the next), the recent
// opponents filtered as the field is typed, the rows opening and closing,
// and the title a row's banner takes.
#include "AccountTestSupport.h"
#include "../../../app/tests/ProgramWindowTest.h"
#include "TestServer.h"

#include "kvonline/buddies/BuddyManagementController.h"
#include "kvonline/buddies/BuddyViewCell.h"

#include "kvapp/ProgramNodeLoaders.h"

#include "groundfloor/MessageBoxController.h"
#include "gx/GXLabelTTF.h"
#include "gx/GXOperationPool.h"
#include "gx/GXScene.h"
#include "gx/GXStringPool.h"
#include "gx/GXThread.h"
#include "gxext/controls/GXControlButton.h"

#include "webservices/Download.h"
#include "webservices/WebServiceSettings.h"

#include "testsupport/Processes.h"

#include <cstdlib>

using namespace gftest;
using gx::extension::MessageBoxController;

namespace {

// The tests count on these ids and names. Id 7, alice, is the account that signs in, and 8, 9 and
// 10 are found by search or listed as opponents. Hannah's is the one login that contains "an", so
// that filter leaves exactly one row.
const char* kUsers = R"([{"id": 7, "login": "alice", "password": "pw"}, {"id": 8, "login": "bob"},
                         {"id": 9, "login": "Hannah"}, {"id": 10, "login": "carol"}])";

// Filled by the pick callback given in attach(). The count is kept apart from the player, so a
// repeated call or a call with a null player would show up in a test.
struct Picked {
    int calls = 0;
    std::shared_ptr<VRN::GUIPlayer> player;
};

} // namespace

// A test calls signIn() first, then attach() with the panel it wants, and then drives that panel
// through type(), row() and the panel's own handlers. Nothing arrives by itself: answers are
// waited for with pumpUntil().
class BuddyPanelsUITest : public apptest::ProgramWindowTest {
protected:
    void TearDown() override
    {
        // Tests that end with a box still open leave it to this loop to close.
        for (auto* shown : MessageBoxController::shownMessageBoxes())
            shown->_hide(MessageBoxController::CANCEL);
        // The panel is null when a test never attached one or has already detached it and cleared
        // the pointer, so detach() is not called twice.
        if (panel)
            panel->detach();
        panel = nullptr;
        // Downloads are drained while the server and the installed account support still exist;
        // the resets below take away what a running request or its answer may still use.
        pumpUntil([] { return VRN::DownloadManagerCurl::getInstance().liveCount() == 0; });
        pump(3);
        installed.reset();
        // signIn() stored the host of this test's server in these settings, and that server is
        // destroyed next.
        VRN::WebServiceSettings::reset();
        server.reset();
        ProgramWindowTest::TearDown();
    }
    // The account service with its accounts, and alice signed in there.
    void signIn(const std::string& opponents = "{}")
    {
        server = std::make_unique<wstest::TestServer>();
        // The opponents text is pasted in as raw JSON, so it must be a complete object. It maps a
        // user id to a list of opponent ids: {"7": [8, 9, 10]} gives alice three opponents, and
        // the default {} gives her none.
        server->addFile("state.json",
                        std::string("{\"users\": ") + kUsers + ", \"tickets\": {}, \"opponents\": " + opponents + "}");
        VRN::WebServiceSettings::reset();
        VRN::WebServiceSettings::setVerboseTransfers(false);
        // The server has to exist by now, since its own host is what the settings receive.
        VRN::WebServiceSettings::setApiHost(server->host());
        auto& downloads = VRN::DownloadManagerCurl::getInstance();
        downloads.setDispatcher(VRN::DownloadManager::operationPoolDispatcher());
        downloads.setCAFilePath(wstest::certificates().caFile());
        installed = std::make_unique<accounttest::Installed>();
        bool signedIn = false;
        // The callback writes to a local variable, so this function must not return before it has
        // run; the wait below sees to that. A null token leaves signedIn false.
        authentication::AuthenticationManager::getOAuthGate()->retrieveTokenForScope(
            VRN::OAuthToken::Private, VRN::OAuthGate::Interactive,
            [&](std::shared_ptr<VRN::OAuthToken> token) { signedIn = token != nullptr; });
        // A failed ASSERT leaves just this function. Callers therefore wrap signIn() in
        // ASSERT_NO_FATAL_FAILURE, which ends the test as well.
        ASSERT_TRUE(pumpUntil([&] { return signedIn; }));
    }
    // Puts the panel under a fresh host node in the scene and records its picks. Each call
    // overwrites panel, host and profiles, so a test that attaches twice must detach the earlier
    // panel first.
    void attach(gx::GXObjectPtr<kvapp::BuddyManagementController> made)
    {
        panel = made;
        host = gx::GXNode::create();
        host->setContentSize(gx::GXSize(480, 520));
        host->setPosition(gx::GXPoint(272, 124));
        scene->addChild(host);
        // Held in a member because the panel is handed a plain pointer to it.
        profiles = gx::extension::OnlineProfileManager::create();
        panel->attach(
            host,
            [this](kvapp::BuddyManagementController*, std::shared_ptr<VRN::GUIPlayer> player) {
                ++picked.calls;
                picked.player = std::move(player);
            },
            nullptr, profiles.get());
        pump(3);
    }
    // Returns the paths of the requests the server has recorded, in its order, that begin with the
    // prefix. rfind(prefix, 0) == 0 is a starts-with test, and the query is part of the path:
    // "/main/v1/users" finds "/main/v1/users?login=bob" but not
    // "/main/v1/user/me/lastopponents/KV".
    std::vector<std::string> asked(const std::string& prefix) const
    {
        std::vector<std::string> paths;
        for (const auto& request : server->requests())
            if (request.path.rfind(prefix, 0) == 0)
                paths.push_back(request.path);
        return paths;
    }
    // Replaces the whole text, then calls the change handler by hand, as an edit would, so that a
    // panel filtering on each change sees the new text.
    void type(const std::string& text)
    {
        auto& box = panel->getEditBox();
        box.setText(text);
        box.editBoxTextChanged(box.getEditBox(), text);
    }
    // Gives null when there is no table, no cell at that index or a cell of another type, so
    // callers check the result before using it.
    kvapp::BuddyViewCell* row(unsigned index)
    {
        auto* table = panel->getTableView();
        return table ? dynamic_cast<kvapp::BuddyViewCell*>(table->cellAtIndex(index)) : nullptr;
    }
    // A null node counts as not visible, so an EXPECT_FALSE on this also holds when the node does
    // not exist.
    bool visible(gx::GXNode* node) const { return node && node->isVisible(); }

    // A plain pointer: the node is placed under the scene, and attach() points this at a new node
    // each time.
    gx::GXNode* host = nullptr;
    std::unique_ptr<wstest::TestServer> server;
    std::unique_ptr<accounttest::Installed> installed;
    gx::GXObjectPtr<gx::extension::OnlineProfileManager> profiles;
    gx::GXObjectPtr<kvapp::BuddyManagementController> panel;
    Picked picked;
};

TEST(BuddiesEditBoxTest, AnEmptyTextMatchesEveryNameAndCaseNeverMatters)
{
    // "nah" shows that a match may lie anywhere in the name, not just at its start. "Hannahs"
    // shows the direction: the typed text must be contained in the name, not the name in the text.
    struct Case {
        const char* text;
        const char* name;
        bool matches;
    } cases[] = {{"", "Bob", true},    {"AN", "Hannah", true},  {"an", "HANNAH", true},
                 {"an", "Bob", false}, {"nah", "Hannah", true}, {"Hannahs", "Hannah", false}};
    for (const Case& c : cases)
        EXPECT_EQ(c.matches, kvapp::BuddiesEditBox::matches(c.text, c.name)) << c.text << " in " << c.name;
}

// Both panels scroll their list from outside the rows' touch area: the table's
// inset rectangle leaves the cell's margins left and right of that area.
TEST_F(BuddyPanelsUITest, BothPanelsTakeRowTouchesOnlyOverTheRowsTouchArea)
{
    ASSERT_NO_FATAL_FAILURE(signIn());
    const struct {
        const char* panel;
        const char* cell;
        // A function rather than a ready panel, so that each panel is created in its own turn of
        // the loop, after the previous one is gone.
        gx::GXObjectPtr<kvapp::BuddyManagementController> (*make)();
    } cases[] = {
        {"find players", "VRNPlayerViewCell",
         [] {
             return gx::GXObjectPtr<kvapp::BuddyManagementController>(kvapp::FindVRNPlayersController::create().get());
         }},
        {"recent opponents", "RecentOpponentViewCell",
         [] {
             return gx::GXObjectPtr<kvapp::BuddyManagementController>(kvapp::RecentOpponentsController::create().get());
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.panel);
        gx::GXSize cell;
        gx::GXRect touch;
        kvapp::BuddyViewCell::measure(c.cell, cell, &touch);
        // These two checks keep the comparison below meaningful: with no touch area, or one as
        // wide as the cell, it would prove nothing about the margins.
        ASSERT_GT(touch.size.width, 0) << "no touch area in the row";
        ASSERT_LT(touch.size.width, cell.width) << "the touch area leaves no margin to check";
        attach(c.make());
        gx::extension::GXTableView* table = panel->getTableView();
        ASSERT_NE(table, nullptr);
        const gx::GXRect& shown = table->getHitTestInsets();
        // The insets travel in a rectangle whose fields are distances: x is the left margin and
        // width the right one. For a cell 400 wide with a touch area from 50 to 350, the expected
        // values are 50, 0, 50, 0.
        EXPECT_EQ(std::make_tuple(shown.origin.x, shown.origin.y, shown.size.width, shown.size.height),
                  std::make_tuple(touch.origin.x, 0.f, cell.width - touch.getMaxX(), 0.f));
        EXPECT_TRUE(table->isDelayContentTouches());
        EXPECT_EQ(table->getScrollBarFlags(), 10);
        EXPECT_EQ(table->getVerticalScrollBarMargin(), 100);
        panel->detach();
        panel = nullptr;
    }
}

TEST_F(BuddyPanelsUITest, FindingPlayersByLoginOffersThemToThePicker)
{
    ASSERT_NO_FATAL_FAILURE(signIn());
    attach(gx::GXObjectPtr<kvapp::BuddyManagementController>(kvapp::FindVRNPlayersController::create().get()));
    auto* find = static_cast<kvapp::FindVRNPlayersController*>(panel.get());
    EXPECT_TRUE(visible(panel->getMessage()));
    EXPECT_FALSE(visible(panel->getTableView()));
    EXPECT_FALSE(visible(panel->getSpinner()));

    // Searching with nothing typed; the pumps give a request time to reach the server before its
    // absence is checked.
    find->search();
    pump(10);
    EXPECT_TRUE(asked("/main/v1/users").empty()) << "an empty field asks nothing";
    EXPECT_TRUE(visible(panel->getMessage()));

    type("bob");
    find->search();
    ASSERT_TRUE(pumpUntil([&] { return find->getShownPlayers().size() == 1; }));
    // Comparing the whole list also proves that the login was asked for once.
    EXPECT_EQ((std::vector<std::string>{"/main/v1/users?login=bob"}), asked("/main/v1/users"));
    EXPECT_TRUE(visible(panel->getTableView()));
    EXPECT_FALSE(visible(panel->getSpinner()));
    EXPECT_EQ("", panel->getEditBox().getText()) << "the field is emptied after the answer";
    kvapp::BuddyViewCell* bob = row(0);
    ASSERT_NE(bob, nullptr);
    EXPECT_EQ("bob", bob->getBannerTitle());
    EXPECT_EQ(8, bob->getPlayer()->id);
    EXPECT_FALSE(bob->getPlayer()->computerPlayer) << "a found account is a person";

    // The row opens on its banner and closes again.
    bob->_onBannerClicked();
    // The first banner click selects the row, index 0; the second one clears the selection, which
    // reads as -1.
    EXPECT_EQ(0, panel->getTableView()->getSelectedIndex());
    EXPECT_TRUE(bob->isSelected());
    screenshot("find-players-open");
    bob->_onBannerClicked();
    EXPECT_EQ(-1, panel->getTableView()->getSelectedIndex());
    bob->setOperationEnabledTest(0, [](kvapp::BuddyViewCell*) { return false; });
    bob->_onBannerClicked();
    EXPECT_EQ(-1, panel->getTableView()->getSelectedIndex()) << "a disabled operation keeps the row closed";

    // Called on a closed row whose operation test still answers false, so this looks at the
    // handler alone: it must pass the row's player to the callback from attach().
    bob->_onOperationClicked();
    EXPECT_EQ(1, picked.calls);
    ASSERT_TRUE(picked.player);
    EXPECT_EQ(8, picked.player->id);

    // A search replaced by the next: only the second answer fills the list.
    type("Hannah");
    // No pumping between the two searches, so the second starts before the test has let the first
    // one's answer in.
    find->search();
    type("carol");
    find->search();
    // One shown player is not enough as a condition, because bob's result already satisfies it.
    // The id 10 and the finished request tell carol's answer apart from the old list.
    ASSERT_TRUE(pumpUntil([&] {
        return find->getShownPlayers().size() == 1 && find->getShownPlayers()[0]->id == 10 &&
               !panel->isRequestRunning();
    }));
    // Leaves time for a late answer to the Hannah search, which must not replace carol.
    pump(20);
    ASSERT_EQ(1u, find->getShownPlayers().size());
    EXPECT_EQ("carol", find->getShownPlayers()[0]->getDisplayName());

    type("nobody");
    find->search();
    ASSERT_TRUE(pumpUntil([&] { return !MessageBoxController::shownMessageBoxes().empty(); }));
    const std::string expected = gx::GXStringPool::sharedInstance()->stdStringForKey("LoginNotFound_MessageFormat");
    EXPECT_NE(expected.find("%s"), std::string::npos);
    EXPECT_TRUE(visible(panel->getMessage()));
    EXPECT_EQ("", panel->getEditBox().getText());
    screenshot("find-players-nobody");
}

// The account service gone: the search says it could not ask, not that the login is unknown.
TEST_F(BuddyPanelsUITest, ASearchTheServiceCannotAnswerSaysItCannotBeReached)
{
    ASSERT_NO_FATAL_FAILURE(signIn());
    attach(gx::GXObjectPtr<kvapp::BuddyManagementController>(kvapp::FindVRNPlayersController::create().get()));
    auto* find = static_cast<kvapp::FindVRNPlayersController*>(panel.get());
    // Reads the title of the last box in the list. An empty string stands for no box, which lets
    // the waits below use it both for a box appearing and for one going away.
    auto title = [] {
        const auto boxes = MessageBoxController::shownMessageBoxes();
        auto* label = boxes.empty() ? nullptr : dynamic_cast<gx::GXLabelProtocol*>(boxes.back()->getTitleLabel());
        return label ? std::string(label->getString()) : std::string();
    };
    type("nobody");
    find->search();
    ASSERT_TRUE(pumpUntil([&] { return !title().empty(); }));
    EXPECT_EQ(gx::GXStringPool::sharedInstance()->stdStringForKey("LoginNotFound_Title"), title());
    MessageBoxController::shownMessageBoxes().back()->_hide(MessageBoxController::OK);
    // The old box must be gone before the next search, or the later wait for a title would be met
    // by this one at once.
    ASSERT_TRUE(pumpUntil([&] { return title().empty(); }));
    // Stopped after signing in and after one answered search, so what changes is the service and
    // not the account. The next login, carol, does exist, so "not found" would be a false answer.
    server->stop();
    type("carol");
    find->search();
    ASSERT_TRUE(pumpUntil([&] { return !title().empty(); }));
    EXPECT_EQ(gx::GXStringPool::sharedInstance()->stdStringForKey("AccountServiceUnreachable_Title"), title());
    EXPECT_TRUE(visible(panel->getMessage()));
    screenshot("find-players-unreachable");
}

TEST_F(BuddyPanelsUITest, RecentOpponentsAreAskedOnceAndFilteredAsTyped)
{
    ASSERT_NO_FATAL_FAILURE(signIn(R"({"7": [8, 9, 10]})"));
    attach(gx::GXObjectPtr<kvapp::BuddyManagementController>(kvapp::RecentOpponentsController::create().get()));
    auto* recent = static_cast<kvapp::RecentOpponentsController*>(panel.get());
    // The opponents stay null until an answer has come, so a non-null pointer marks the end of the
    // request, even for an empty list.
    ASSERT_TRUE(pumpUntil([&] { return recent->getOpponents() != nullptr; }));
    EXPECT_EQ((std::vector<std::string>{"/main/v1/user/me/lastopponents/KV"}), asked("/main/v1/user/me/lastopponents"));
    EXPECT_EQ(3u, recent->getShownOpponents()->size());
    EXPECT_TRUE(visible(panel->getTableView()));
    EXPECT_TRUE(panel->getEditBox().isVisible());
    screenshot("recent-opponents");

    // Upper case on purpose: it must still find the "an" in Hannah, while bob and carol drop out.
    type("AN");
    ASSERT_EQ(1u, recent->getShownOpponents()->size());
    EXPECT_EQ("Hannah", recent->getShownOpponents()->getPlayers()[0]->getDisplayName());
    EXPECT_EQ(3u, recent->getOpponents()->size()) << "the opponents stay complete";
    type("");
    EXPECT_EQ(3u, recent->getShownOpponents()->size());

    // The pumps after this give a second request time to show up; the count of one then covers the
    // first showing and the refresh together.
    recent->refresh();
    pump(20);
    EXPECT_EQ(1u, asked("/main/v1/user/me/lastopponents").size()) << "known opponents are shown again";
}

// No recent opponent says so; a service that cannot be reached says that, not that there are none, and
// leaves the opponents unknown so that the next showing asks again.
TEST_F(BuddyPanelsUITest, RecentOpponentsSayWhyTheListIsEmpty)
{
    struct Case {
        const char* what;
        bool serviceDown;
        const char* message;
    };
    const Case cases[] = {{"no opponent", false, "RecentOpponents_NoOpponents"},
                          {"the service down", true, "AccountServiceUnreachable_Message"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(signIn());
        // Between signing in, which needs the service, and attaching, which makes the panel ask
        // for the opponents.
        if (c.serviceDown)
            server->stop();
        attach(gx::GXObjectPtr<kvapp::BuddyManagementController>(kvapp::RecentOpponentsController::create().get()));
        auto* recent = static_cast<kvapp::RecentOpponentsController*>(panel.get());
        // Waits for both conditions, so that a message shown while the request is still running
        // does not end the wait early.
        ASSERT_TRUE(pumpUntil([&] { return !panel->isRequestRunning() && visible(panel->getMessage()); }));
        auto* label = dynamic_cast<gx::GXLabelTTF*>(panel->getMessage());
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(std::string(label->getString()), gx::GXStringPool::sharedInstance()->stdStringForKey(c.message));
        // Without opponents the pointer is set and its list is empty; with the service down it
        // stays null.
        EXPECT_EQ(recent->getOpponents() == nullptr, c.serviceDown) << "a failure is not a list of none";
        EXPECT_FALSE(visible(panel->getSpinner()));
        EXPECT_FALSE(visible(panel->getTableView()));
        screenshot(std::string("recent-opponents-") + (c.serviceDown ? "unreachable" : "none"));
        // The same order as in TearDown(), because the next case signs in again with a new server:
        // panel first, then the downloads, then the account support and the server.
        panel->detach();
        panel = nullptr;
        // Takes the first case's host out of the scene, so it is not there beside the one the next
        // attach() adds.
        host->removeFromParentAndCleanup(true);
        pumpUntil([] { return VRN::DownloadManagerCurl::getInstance().liveCount() == 0; });
        installed.reset();
        server.reset();
    }
}

// A row's banner takes the player's name for the normal state only: read
// from a layout that gives the pressed state a title of its own, the
// pressed banner keeps that one.
TEST_F(BuddyPanelsUITest, ARowsBannerTakesThePlayersNameForTheNormalStateOnly)
{
    gx::GXObjectPtr<kvapp::BuddyViewCell> cell;
    // The cell is created inside the callback, where the test layouts apply, but held outside it
    // so that it can be examined afterwards.
    withLayoutsFrom(KVONLINE_TEST_LAYOUTS, [&] { cell = kvapp::BuddyViewCell::create("PressedTitleViewCell", 0); });
    VRN::OnlinePlayerInfo bob;
    bob.id = 8;
    bob.name = "bob";
    // The player is built by hand, so this test needs neither signIn() nor a panel.
    cell->setPlayer(VRN::GUIPlayer::fromOnlinePlayer(bob), nullptr, nullptr, nullptr);
    gx::extension::GXControlButton* banner = cell->getBannerButton();
    ASSERT_NE(banner, nullptr);
    using State = gx::extension::GXControlState;
    EXPECT_STREQ(banner->getTitleForState(State::Normal)->getCString(), "bob");
    EXPECT_STREQ(banner->getTitleForState(State::Highlighted)->getCString(), "Pressed");
    EXPECT_STREQ(banner->getTitleForState(State::Selected)->getCString(), "bob") << "falls back on normal";
    EXPECT_EQ(cell->getBannerTitle(), "bob");
    // The checks above read the stored titles; this one puts the button into the pressed state and
    // reads the title it then shows.
    banner->setHighlighted(true);
    EXPECT_STREQ(banner->getCurrentTitle()->getCString(), "Pressed");
}
