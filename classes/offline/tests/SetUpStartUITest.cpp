// What the set-ups start, in a window over their real layouts: the match
// each one describes to analytics when its game screen comes in (solo with
// computer players, face to face, pass and play, a local-network host and
// a player who joins it, a resumed save), every time after an online game
// left its flags behind; and a local host's Start with fewer than two
// connected players, which closes the panel and starts nothing.
#include "../../app/tests/ProgramWindowTest.h"

#include "FakeLocalService.h"
#include "LocalGameDriver.h"

#include "kvoffline/LocalGameSetupScreen.h"
#include "kvoffline/PlayScreen.h"
#include "kvoffline/SingleDeviceGameSetupScreen.h"

#include "kvapp/ApplicationBase.h"
#include "kvingame/controllers/SavedGamesManager.h"
#include "kvingame/core/GameScreen.h"

#include "analytics/Tracker.h"
#include "groundfloor/MessageBoxController.h"
#include "gx/GXDirector.h"
#include "gxext/controls/GXControl.h"

#include "testsupport/Files.h"
#include "testsupport/MatchEvents.h"
#include "testsupport/Processes.h"

#include <VRN/PlayerColor.h>
#include <VRN/PlayerColorRGB.h>
#include <VRN/VRNObject.h>

#include <algorithm>
#include <functional>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "gameObjects.pb.h"

using gftest::firstNamed;
using gx::extension::MessageBoxController;
using kvapp::LocalGameSetupScreen;
using kvapp::SavedGamesManager;
namespace M = Tracking::Match;

namespace setupstart {
namespace {

using Bytes = std::vector<uint8_t>;
using localengine_test::FakePlayer;

using testsupport::MatchStarts;

// The application's local service: a host or a joining player as the test
// says, keeping what the screen registers and counting what it asks for.
struct SetUpLocalService : localengine_test::FakeLocalService {
    // Gives the base an empty list of names, because the seats the screen asks for come from the
    // seats field, which a test fills.
    SetUpLocalService() : FakeLocalService({}, -1, true) {}
    // This listener and the next two are only stored. They are empty functions until a screen
    // registers, so showLocalSetUp waits for all three before a test calls them.
    void setAvailableServersListener(const AvailableServersListener& listener) override { servers = listener; }
    void setSeatAssignmentListener(const SeatAssignmentListener& listener) override { seatsListener = listener; }
    void setSetupCommitedListener(const SetupCommitedListener& listener) override { committed = listener; }
    // No server is opened. The options are kept so that getOpaqueOptions can hand them back to the
    // hosting screen, and the remaining arguments are ignored.
    void startServer(const Bytes& options, const Bytes&, const VRN::PlayerColor*, int32_t) override
    {
        hostedOptions = options;
        ++hosted;
    }
    // The host's start reaches every device, this one included.
    void commitSetup() override
    {
        // Counted even when nobody listens. The listener then runs at once, on the thread that
        // pressed Start, with whatever seats holds at that moment.
        ++commits;
        if (committed)
            committed(seats);
    }
    void connectToServer(const std::shared_ptr<const VRN::LocalServerInfo>& server) override { joined = server; }
    // Counts and nothing more: seats, options and listeners stay as they were. The count grows
    // over the whole test, so a check compares it with a value taken beforehand.
    void resetService() override { ++resets; }
    bool isServer() override { return host; }
    Bytes getOpaqueOptions() override { return host ? hostedOptions : joinedOptions; }
    VRN::LocalSeatList getSeatPlayers() override { return seats; }

    // Switches this one service between the two roles: isServer answers with it, and
    // getOpaqueOptions picks the hosted or the joined options by it.
    bool host = true;
    VRN::LocalSeatList seats;
    Bytes hostedOptions, joinedOptions;
    AvailableServersListener servers;
    SeatAssignmentListener seatsListener;
    SetupCommitedListener committed;
    std::shared_ptr<const VRN::LocalServerInfo> joined;
    int hosted = 0;
    int commits = 0;
    int resets = 0;
};

// Expected expansion lists are compared as vectors, so order counts: a case that chooses packs in
// the panel, such as Ashgrove and Quillspire, lists them in this order.
const char* const kPanelOrder[] = {"Ashgrove", "Tamsvel", "Dunmarrow", "Quillspire", "Fenwhisk"};

VRN::ApplicationBaseSettings* settings() { return VRN::ApplicationBaseSettings::sharedSettings(); }

// The expansions panel's choice, as a player left it.
void chooseExpansions(const std::vector<std::string>& chosen)
{
    // Writes each pack, chosen or not, so nothing stays on from an earlier choice. With only
    // Tamsvel chosen, Tamsvel_IAPEnabled becomes true and the other four false; an empty list
    // turns all five off.
    for (const char* pack : kPanelOrder)
        settings()->setBoolForKey(std::string(pack) + "_IAPEnabled",
                                  std::find(chosen.begin(), chosen.end(), pack) != chosen.end());
}

// A set-up screen's seats, as a player left them (0 empty, 1 person, 2 computer).
void seatPlayers(const std::string& prefix, const std::vector<int>& states)
{
    // Keys count seats from 1, so states[0] goes to _PlayerState_1. Seats past the end of the list
    // keep their old setting: {1, 1} writes the first two and touches no third.
    for (std::size_t i = 0; i < states.size(); ++i)
        settings()->setIntegerForKey(prefix + "_PlayerState_" + std::to_string(i + 1), states[i]);
}

// What an online game leaves in the match record.
void leaveOnlineMatch()
{
    // Mode, launch method, the four flags, the expansions and the human count get values that no
    // case below expects. A set-up that forgets to write one of them therefore fails its check
    // instead of passing on a leftover; ranked, for example, is FlagNo here and must end as
    // FlagNotApplicable.
    auto& match = Tracking::Tracker::getInstance().events;
    match.get<M::mode_field>() = Tracking::Mode::online;
    match.get<M::is_online_field>() = Tracking::FlagYes;
    match.get<M::is_asynchronous_field>() = Tracking::FlagYes;
    match.get<M::is_private_field>() = Tracking::FlagYes;
    match.get<M::is_ranked_field>() = Tracking::FlagNo;
    match.get<M::launch_method_field>() = Tracking::LobbyAction::join_invite;
    match.get<M::activated_dlc_field>() = {"Quillspire", "Fenwhisk"};
    match.get<M::player_count_human_field>() = 4;
    match.get<M::player_count_ai_field>() = 1;
}

// A list with a single host in it, in the form the servers listener takes; "bob" is advertised as
// "Host bob".
VRN::LocalServerList advertOf(const std::string& uuid)
{
    VRN::LocalVRNClient::AdvertizedInfo info;
    info.uuid = uuid;
    info.name = "Host " + uuid;
    info.version = "0.0.1";
    info.status = 1;
    return {std::make_shared<VRN::LocalServerInfoImpl>(info, 1)};
}

// Options for a two-player game with a fixed seed. joinLocal gives the same ones to the host's
// game and to the joining screen, so the stored state and the options agree.
std::shared_ptr<kvdm::GameOptions> localOptions(const std::vector<std::string>& packs)
{
    // Called for its effect alone, ahead of creating the options and looking up the pack classes
    // by name.
    kvdm::KVDataModelLib::getInstance();
    auto options = kvdm::GameOptions::create(kvdm::gameFamilyId());
    options->nbrPlayers = 2;
    options->seed = 11;
    options->playMode = 3;
    // The class name is built from the pack's name: Ashgrove gives kvdm::AshgroveComponentPack.
    for (const std::string& pack : packs)
        options->addOptionalComponentPack(VRN::DynObjectClass::findByName("kvdm::" + pack + "ComponentPack"));
    return options;
}

// Runs the real set-up screens over a SetUpLocalService. The helpers play the player's part on the
// main thread (show, press) and the service's part from another thread (fromServiceThread,
// seatsChanged); hostLocal, joinLocal, resumeSolo and playSingleDevice combine them into whole
// starts.
class SetUpStartUITest : public apptest::ProgramWindowTest {
protected:
    void SetUp() override
    {
        startEnglishWindow();
        // A failed ASSERT leaves only the function it stands in, so a window that did not start
        // has to be noticed here before the application is built on it.
        if (HasFatalFailure())
            return;
        // Fills in service, which is null until this call; the assertions further down check it.
        startApplicationWithLocalService(service);
        // The seats' colours, as the running program has them.
        if (!VRN::PlayerColors::getInstance())
            VRN::PlayerColors::setInstance(VRN::createUSPlayerColors());
        // fromServiceThread hands work to the main thread through this pool, so it must exist
        // before a test runs.
        gx::GXOperationPool::createInstance();
        showScene();
        ASSERT_NE(app->getLocalService(), nullptr);
        ASSERT_NE(service, nullptr);
        // Saves go below this test's own folder; resumeSolo asks the manager for its path and
        // writes the file there.
        SavedGamesManager::getInstance().setFolder(root + "/");
        // The recorder is shared by the whole process, so starts recorded by an earlier test would
        // otherwise count in this one.
        MatchStarts::get().events.clear();
    }
    void TearDown() override
    {
        // Boxes and the scene go while the window and application still run, since closing them
        // needs frames to be pumped.
        cancelShownBoxes();
        leaveForPlainScene();
        SavedGamesManager::getInstance().setFolder("");
        stopWindowAndApplication();
    }
    void leaveForPlainScene()
    {
        // TearDown runs even after a SetUp that failed early, when there may be no director yet.
        if (!director)
            return;
        gx::GXScene* plain = gx::GXScene::create();
        director->replaceScene(plain);
        // The new scene does not take over inside replaceScene itself, so frames are run until it
        // has, and three more after that.
        pumpUntil([&] { return director->getRunningScene() == plain; });
        pump(3);
    }
    // A failed assertion here returns to the caller, which carries on; the test's loop looks at
    // HasFatalFailure after each start.
    template <class S>
    void show(const gx::GXObjectPtr<S>& screen)
    {
        ASSERT_TRUE(screen);
        director->replaceScene(screen.get());
        ASSERT_TRUE(pumpUntil([&] { return director->getRunningScene() == screen.get(); }));
    }
    void press(gx::GXNode* node)
    {
        // A button that was not found arrives as null, and the cast keeps it null, so a missing
        // node and one that is no control both fail at the next line.
        auto* control = dynamic_cast<gx::extension::GXControl*>(node);
        ASSERT_NE(control, nullptr);
        ASSERT_TRUE(pumpUntil([&] { return control->isEnabled(); }, std::chrono::seconds(10)))
            << node->getAssignedName() << " stays disabled";
        control->sendActions(gx::extension::GXControlEvent::TouchUpInside);
    }
    // Runs the call as the service does, on a thread of its own, and waits
    // until the main thread has done what the screen handed it.
    void fromServiceThread(const std::function<void()>& call)
    {
        // The main thread stands still in join, so the call must not itself wait for the main
        // thread. What it hands over runs in the frames pumped afterwards.
        std::thread(call).join();
        bool done = false;
        // A marker queued behind whatever the call queued: once it has run, the earlier work is
        // taken as done. This relies on the pool keeping its order.
        gx::GXOperationPool::instance()->executeInMainThreadLater([&done] { done = true; });
        ASSERT_TRUE(pumpUntil([&done] { return done; }));
    }
    void seatsChanged(const VRN::LocalSeatList& seats)
    {
        // Stored before the listener is told, so that getSeatPlayers and a later commitSetup give
        // the same list the listener received.
        service->seats = seats;
        fromServiceThread([&] { service->seatsListener(seats, -1, {}); });
    }
    gx::GXObjectPtr<LocalGameSetupScreen> showLocalSetUp()
    {
        auto screen = LocalGameSetupScreen::create();
        show(screen);
        // EXPECT rather than ASSERT, because a function that returns a value cannot use gtest's
        // ASSERT.
        EXPECT_TRUE(pumpUntil([&] { return service->servers && service->seatsListener && service->committed; }))
            << "the screen never listened to the service";
        return screen;
    }

    // Each set-up, up to the game it starts.
    void playSingleDevice(gx::GXObjectPtr<kvapp::SingleDeviceGameSetupScreen> screen)
    {
        show(screen);
        press(firstNamed(screen->getRootNode(), "playButton"));
    }
    void hostLocal()
    {
        // The role is set before the screen is created, so its first questions to the service
        // already get a host's answers, whichever case ran before.
        service->host = true;
        auto screen = showLocalSetUp();
        screen->onCreateGameClicked(nullptr, 0);
        // The hosted and commits counts are never set back, so these checks for exactly 1 allow
        // one hosting case per test.
        ASSERT_EQ(service->hosted, 1);
        ASSERT_NE(screen->getWaitingPanel(), nullptr);
        // Two connected seats are enough for Start; the other test in this file shows what happens
        // with one.
        seatsChanged({std::make_shared<FakePlayer>("Me", true), std::make_shared<FakePlayer>("Bob", false)});
        press(firstNamed(screen->getWaitingPanel()->getRootNode(), "startButton"));
        ASSERT_TRUE(pumpUntil([&] { return service->commits == 1; })) << "the host never started";
    }
    void joinLocal()
    {
        // The host's first commit, as a host that started the game keeps it for those who join.
        const auto options = localOptions({"Ashgrove", "Fenwhisk"});
        // A second service and device play the host's side, apart from the application's own
        // service, just long enough to produce a stored state.
        localengine_test::FakeLocalService hostService({"Bob", "Me"}, 0, true);
        localengine_test::Device hostDevice;
        // The host's game gets its own copy of the options, made by writing them out and reading
        // them back.
        hostDevice.setUp(&hostService, 0, kvdm::GameOptions::createFromSerialized(options->serialize()), 5);
        hostDevice.game->start();
        // The state does not have to be there when start returns, hence the wait.
        ASSERT_TRUE(testsupport::waitFor([&] { return !hostService.state().empty(); }, std::chrono::seconds(60)));
        // Role, options and state are all in place before the screen opens and can ask for them.
        service->host = false;
        service->joinedOptions = options->serialize();
        service->setStoredState(hostService.state());
        auto screen = showLocalSetUp();
        // The host has to be advertised before the join click, or there would be nothing to
        // connect to.
        fromServiceThread([&] { service->servers(advertOf("bob"), {}); });
        screen->onJoinGameClicked(nullptr, 0);
        ASSERT_TRUE(service->joined);
        const VRN::LocalSeatList seats{std::make_shared<FakePlayer>("Bob", false),
                                       std::make_shared<FakePlayer>("Me", true)};
        seatsChanged(seats);
        // The start comes from the host, so the listener is called directly and commits does not
        // rise.
        fromServiceThread([&] { service->committed(seats); });
    }
    // Makes a real save with the kvplay program, reads it into record so the test can compare
    // match ids, then accepts the offer to resume it.
    void resumeSolo(pb::Game& record)
    {
        SavedGamesManager& saves = SavedGamesManager::getInstance();
        const std::string file = saves.getSavedGamePath(SavedGamesManager::Solo);
        std::string out;
        ASSERT_EQ(0, testsupport::runCommand(std::string(KV_KVPLAY) +
                                                 " --players 3 --seed 5 --packs Tamsvel,Ashgrove --save " + file +
                                                 " --save-at-turn 2 --stop-after-save --quiet 2>&1",
                                             &out))
            << out;
        ASSERT_TRUE(record.ParseFromString(testsupport::readFile(file)));
        saves.offerResume(SavedGamesManager::Solo, kvapp::PlayScreen::answerResumeOffer);
        ASSERT_EQ(MessageBoxController::shownMessageBoxes().size(), 1u) << "the save is offered";
        // Answers the box as its OK button would, which leads on to answerResumeOffer.
        MessageBoxController::shownMessageBoxes().front()->_hide(MessageBoxController::OK);
    }

    SetUpLocalService* service = nullptr;
};

} // namespace

// Each set-up writes its match before its game screen comes in: the mode,
// who plays, the expansions chosen, how it was launched, offline and none of
// the online game's flags left from before.
TEST_F(SetUpStartUITest, EachSetUpStartsTheMatchItDescribes)
{
    struct Case {
        const char* what;
        std::vector<std::string> expansions; // chosen in the panel
        // Only the resumed save fills in the record; the other cases leave it empty.
        std::function<void(pb::Game&)> start;
        std::int32_t mode, launch;
        std::vector<std::string> dlc; // empty for the resumed save: the save's own
        int humans, bots;             // -1: not written by this set-up
    };
    using Solo = kvapp::SoloGameSetupScreen;
    using F2F = kvapp::F2FGameSetupScreen;
    using PnP = kvapp::PnPGameSetupScreen;
    const Case cases[] = {
        {"solo with computer players",
         {"Tamsvel"},
         [&](pb::Game&) {
             // One person and two computer players, hence the 1 and 2 expected below; the zeros
             // are empty seats.
             seatPlayers("SoloGameSetupScreen", {1, 2, 2, 0, 0});
             playSingleDevice(Solo::create());
         },
         Tracking::Mode::solo,
         Tracking::LobbyAction::create,
         {"Tamsvel"},
         1,
         2},
        {"face to face",
         {},
         [&](pb::Game&) {
             seatPlayers("F2FGameSetupScreen", {1, 1});
             playSingleDevice(F2F::create());
         },
         Tracking::Mode::facetoface,
         Tracking::LobbyAction::create,
         {},
         2,
         0},
        {"pass and play",
         {"Ashgrove", "Quillspire"},
         [&](pb::Game&) {
             // Seats 1, 2 and 4 are persons and seat 3 a computer: 3 humans and 1 bot, with the
             // fifth seat empty.
             seatPlayers("PnPGameSetupScreen", {1, 1, 2, 1, 0});
             playSingleDevice(PnP::create());
         },
         Tracking::Mode::passandplay,
         Tracking::LobbyAction::create,
         {"Ashgrove", "Quillspire"},
         3,
         1},
        {"local host",
         {"Dunmarrow"},
         [&](pb::Game&) { hostLocal(); },
         Tracking::Mode::local,
         Tracking::LobbyAction::create,
         {"Dunmarrow"},
         2,
         0},
        // The host's expansions, whatever this player's panel shows.
        {"local join",
         {"Tamsvel"},
         [&](pb::Game&) { joinLocal(); },
         Tracking::Mode::local,
         Tracking::LobbyAction::join,
         {"Ashgrove", "Fenwhisk"},
         2,
         0},
        {"resumed solo save",
         {},
         [&](pb::Game& record) { resumeSolo(record); },
         Tracking::Mode::solo,
         Tracking::LobbyAction::resume,
         {},
         -1,
         -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Takes the previous case's game screen away. The resumed save shows no set-up screen of
        // its own, so an old GameScreen still running would satisfy the wait below at once.
        leaveForPlainScene();
        MatchStarts::get().events.clear();
        chooseExpansions(c.expansions);
        // Comes before the start, so that the set-up has something to overwrite.
        leaveOnlineMatch();
        pb::Game record;
        c.start(record);
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(pumpUntil([] { return !MatchStarts::get().events.empty(); })) << "no match started";
        EXPECT_TRUE(pumpUntil([&] { return dynamic_cast<kvapp::GameScreen*>(director->getRunningScene()); }))
            << "sent for the game screen";
        // Exactly one: a set-up that reported its match twice would fail here.
        ASSERT_EQ(MatchStarts::get().events.size(), 1u);
        const auto& match = MatchStarts::get().events.front().group;
        EXPECT_EQ(match.get<M::mode_field>(), c.mode);
        EXPECT_EQ(match.get<M::launch_method_field>(), c.launch);
        EXPECT_EQ(match.get<M::is_online_field>(), Tracking::FlagNo);
        EXPECT_EQ(match.get<M::is_asynchronous_field>(), Tracking::FlagNotApplicable);
        EXPECT_EQ(match.get<M::is_private_field>(), Tracking::FlagNotApplicable);
        EXPECT_EQ(match.get<M::is_ranked_field>(), Tracking::FlagNotApplicable);
        if (c.humans >= 0) {
            EXPECT_EQ(match.get<M::activated_dlc_field>(), c.dlc);
            EXPECT_EQ(match.get<M::player_count_human_field>(), c.humans);
            EXPECT_EQ(match.get<M::player_count_ai_field>(), c.bots);
        } else {
            // The save's packs in the order given to kvplay, Tamsvel first, although the panel has
            // none chosen in this case.
            EXPECT_EQ(match.get<M::activated_dlc_field>(), (std::vector<std::string>{"Tamsvel", "Ashgrove"}));
            ASSERT_FALSE(record.game_options().match_id().empty());
            // Ties the match to this very save: the id must be the one stored in the file.
            EXPECT_EQ(match.get<M::match_session_id_field>(), record.game_options().match_id());
        }
    }
    // The settings are shared, so the last choice is cleared for whatever runs next.
    chooseExpansions({});
}

// Start while a second seat holds a player who is not connected: the panel
// goes, nothing starts, the screen stays hosting with both buttons hidden
// and the service goes on hosting; Back then leaves and stops hosting.
TEST_F(SetUpStartUITest, AHostsStartWithFewerThanTwoConnectedPlayersClosesThePanelAndStartsNothing)
{
    // One connected player out of two, then out of three: the number of taken seats must not be
    // mistaken for the number connected.
    const std::vector<VRN::LocalSeatList> rooms = {
        {std::make_shared<FakePlayer>("Me", true), std::make_shared<FakePlayer>("Bob", false, false)},
        {std::make_shared<FakePlayer>("Me", true), std::make_shared<FakePlayer>("Bob", false, false),
         std::make_shared<FakePlayer>("Carol", false, false)},
    };
    for (const VRN::LocalSeatList& room : rooms) {
        SCOPED_TRACE(std::to_string(room.size()) + " seats");
        leaveForPlainScene();
        // Both rounds use the same service, and Back in the first one already adds a reset, so
        // each round measures from its own start.
        const int resets = service->resets;
        auto screen = showLocalSetUp();
        screen->onCreateGameClicked(nullptr, 0);
        ASSERT_EQ(screen->getState(), LocalGameSetupScreen::Hosting);
        ASSERT_NE(screen->getWaitingPanel(), nullptr);
        // Holds a reference of its own, because the screen lets go of the panel on Start and the
        // node is still asked for its parent afterwards.
        gx::GXObjectPtr<gx::GXNode> panel(screen->getWaitingPanel()->getRootNode());
        ASSERT_TRUE(panel && panel->getParent());
        seatsChanged(room);
        press(firstNamed(panel.get(), "startButton"));
        ASSERT_TRUE(pumpUntil([&] { return !screen->getWaitingPanel() && !panel->getParent(); })) << "the panel stays";
        // A few more frames, so that a panel or a start arriving late would be caught by the
        // checks that follow.
        pump(5);
        EXPECT_EQ(screen->getWaitingPanel(), nullptr) << "no new panel";
        EXPECT_EQ(screen->getState(), LocalGameSetupScreen::Hosting);
        for (const char* button : {"createButton", "joinButton"}) {
            gx::GXNode* node = firstNamed(screen->getRootNode(), button);
            ASSERT_NE(node, nullptr) << button;
            EXPECT_FALSE(node->isVisible()) << button;
        }
        EXPECT_EQ(service->commits, 0) << "nothing started";
        EXPECT_EQ(service->resets, resets) << "still hosting";
        screenshot("local-host-start-with-one-connected-of-" + std::to_string(room.size()));

        screen->back();
        ASSERT_TRUE(pumpUntil([] {
            return dynamic_cast<kvapp::PlayScreen*>(gx::GXDirector::sharedDirector()->getRunningScene()) != nullptr;
        })) << "Back leads to the play screen";
        EXPECT_EQ(service->resets, resets + 1) << "the game left is no longer hosted";
    }
}

} // namespace setupstart
