// The local-network set-up screen over its real layout, fed by a service
// without a network: the joinable games are every game the service reports,
// in its order, without those in state 3, the selection following its host;
// a join that finds no host shows the error box with the code and its text,
// and after it the same report lists the game again.
#include "../../app/tests/ProgramWindowTest.h"

#include "FakeLocalService.h"

#include "kvoffline/LocalGameSetupScreen.h"

#include "groundfloor/MessageBoxController.h"
#include "gx/GXDirector.h"

#include <vrnlocal/LocalError.h>

#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using gftest::firstNamed;
using gx::extension::MessageBoxController;
using kvapp::LocalGameSetupScreen;

namespace {

// Keeps what the screen registers and counts what it asks for.
struct ListingLocalService : localengine_test::FakeLocalService {
    ListingLocalService() : FakeLocalService({}, -1, false) {}
    void setAvailableServersListener(const AvailableServersListener& listener) override { servers = listener; }
    void setSeatAssignmentListener(const SeatAssignmentListener& listener) override { seats = listener; }
    void startBrowsing() override { ++browsings; }
    void resetService() override { ++resets; }
    void connectToServer(const std::shared_ptr<const VRN::LocalServerInfo>& server) override { joined = server; }

    AvailableServersListener servers;
    SeatAssignmentListener seats;
    std::shared_ptr<const VRN::LocalServerInfo> joined;
    int browsings = 0;
    int resets = 0;
};

// (host identifier, advertised state) in the service's order.
using ListedAdverts = std::vector<std::pair<std::string, int>>;

VRN::LocalServerList listedGames(const ListedAdverts& adverts)
{
    VRN::LocalServerList games;
    for (const auto& [uuid, status] : adverts) {
        VRN::LocalVRNClient::AdvertizedInfo info;
        info.uuid = uuid;
        info.name = "Host " + uuid;
        info.version = "0.0.1";
        info.status = status;
        games.push_back(std::make_shared<VRN::LocalServerInfoImpl>(info, 1));
    }
    return games;
}

std::vector<std::string> listedIds(const LocalGameSetupScreen& screen)
{
    std::vector<std::string> ids;
    for (const auto& game : screen.getJoinableGames())
        ids.push_back(game->getUuid());
    return ids;
}

class LocalSetupListUITest : public apptest::ProgramWindowTest {
protected:
    void SetUp() override
    {
        startEnglishWindow();
        if (HasFatalFailure())
            return;
        startApplicationWithLocalService(service);
        gx::GXOperationPool::createInstance();
        showScene();
        // The application makes its service when it is first asked for it.
        ASSERT_NE(app->getLocalService(), nullptr);
        ASSERT_NE(service, nullptr);
        screen = LocalGameSetupScreen::create();
        ASSERT_TRUE(screen);
        director->replaceScene(screen.get());
        ASSERT_TRUE(pumpUntil([&] { return service->servers && service->seats && service->browsings > 0; }))
            << "the screen never listened to the service";
    }
    void TearDown() override
    {
        cancelShownBoxes();
        director->replaceScene(gx::GXScene::create());
        pump(3);
        screen = nullptr;
        stopWindowAndApplication();
    }
    // Runs the call as the service does, on a thread of its own, and waits
    // until the main thread has done what the screen handed it.
    void fromServiceThread(const std::function<void()>& call)
    {
        std::thread(call).join();
        bool done = false;
        gx::GXOperationPool::instance()->executeInMainThreadLater([&done] { done = true; });
        ASSERT_TRUE(pumpUntil([&] { return done; }));
    }
    void report(const ListedAdverts& adverts)
    {
        fromServiceThread([&] { service->servers(listedGames(adverts), {}); });
    }
    bool shown(const std::string& name)
    {
        gx::GXNode* node = firstNamed(screen->getRootNode(), name);
        return node && node->isVisible();
    }

    ListingLocalService* service = nullptr;
    gx::GXObjectPtr<LocalGameSetupScreen> screen;
};

} // namespace

// Report after report: the games in the service's order without those in
// state 3; the selected host stays selected wherever it moved, else the
// first listed is; an empty list says so and offers no Join.
TEST_F(LocalSetupListUITest, TheListIsEveryReportedGameInItsOrderWithoutThoseInState3)
{
    struct Step {
        const char* what;
        ListedAdverts reported;
        std::vector<std::string> listed;
        std::string selected; // empty: not checked
    };
    const Step steps[] = {
        {"a mixed report", {{"a", 1}, {"b", 2}, {"c", 3}, {"d", 1}}, {"a", "b", "d"}, "a"},
        {"the same hosts in another order", {{"d", 1}, {"b", 5}, {"a", 1}}, {"d", "b", "a"}, "a"},
        {"the selected host's game in state 3", {{"a", 3}, {"d", 1}}, {"d"}, "d"},
        {"only games in state 3", {{"c", 3}, {"d", 3}}, {}, ""},
        {"nothing", {}, {}, ""},
        {"a game again", {{"e", 2}}, {"e"}, "e"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        report(step.reported);
        EXPECT_EQ(listedIds(*screen), step.listed);
        if (!step.selected.empty()) {
            ASSERT_TRUE(screen->getSelectedGame());
            EXPECT_EQ(screen->getSelectedGame()->getUuid(), step.selected);
        }
        EXPECT_EQ(shown("openGamesPanel"), !step.listed.empty());
        EXPECT_EQ(shown("noOpenGamesMessage"), step.listed.empty());
        EXPECT_EQ(shown("joinButton"), !step.listed.empty());
    }
}

// "Not Connected" while joining is told like every other failure, and the
// screen keeps no list of its own: the next report lists the game again.
TEST_F(LocalSetupListUITest, AJoinThatFindsNoHostShowsTheErrorBoxAndTheGameIsListedAgain)
{
    report({{"a", 1}, {"b", 1}});
    screen->onJoinGameClicked(nullptr, 0);
    ASSERT_TRUE(service->joined);
    EXPECT_EQ(service->joined->getUuid(), "a");
    EXPECT_EQ(screen->getState(), LocalGameSetupScreen::JoiningNewGame);
    const int resets = service->resets;
    fromServiceThread([&] { service->seats({}, -1, VRN::make_local_error_code(VRN::kLocalNotConnected)); });
    ASSERT_EQ(MessageBoxController::shownMessageBoxes().size(), 1u);
    MessageBoxController* box = MessageBoxController::shownMessageBoxes().front();
    EXPECT_EQ(apptest::shownText(box->getTitleLabel()), "Local network game");
    EXPECT_EQ(apptest::shownText(box->getMessageLabel()), "Error 9: Not Connected");
    EXPECT_EQ(service->resets, resets + 1) << "the service is reset after the failure";

    const int browsings = service->browsings;
    box->_onCenterClicked();
    ASSERT_TRUE(pumpUntil([&] { return MessageBoxController::shownMessageBoxes().empty(); }));
    EXPECT_EQ(screen->getState(), LocalGameSetupScreen::Idle);
    EXPECT_GT(service->browsings, browsings) << "the screen browses again";
    report({{"a", 1}, {"b", 1}});
    EXPECT_EQ(listedIds(*screen), (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(shown("joinButton"));
}
