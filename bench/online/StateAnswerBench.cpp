// A recorded five-player game at turn 8 resumed two ways, in a real window
// (a private Xvfb when no display is set), from the call to the game screen
// running with its game's event queue applied, in milliseconds and in
// frames (unpaced: as many as the machine draws):
// - online: the game's online games manager asks the loopback test game
//   server for the game's state, builds the game over the online engine on
//   the client's thread and opens the game screen (the program's path);
// - offline, the peer: the same state as a solo saved game, resumed by the
//   saved games manager (its screen shown in place of the running scene,
//   without the page turn, as the online screen is).
// The game is played at run time by the seeded random legal driver up to
// turn 8; its state becomes the server's committed state of the game.
// "ratio" is how many times the online resume costs.
#include "kvonline/lobby/KV2OnlineGamesManager.h"
#include "kvonline/lobby/OnlineScreens.h"

#include "kvingame/controllers/SavedGamesManager.h"
#include "kvingame/core/GameScreen.h"
#include "kvingame/screens/GameScreenFlow.h"

#include "kvapp/KV2Application.h"
#include "kvapp/ProgramNodeLoaders.h"

#include "onlineui/session/UISession.h"

#include "asyncclient/AsyncSession.h"

#include "kvdm/DataModelLib.h"
#include "kvdm/Game.h"
#include "kvdm/GameOptions.h"

#include "groundfloor/GXFrameworkLoaders.h"
#include "gxext/loaders/GXLabelTTFLoader.h"
#include "gxext/loaders/GXNodeLoaderLibrary.h"

#include "gx/GXConfiguration.h"
#include "gx/GXDirector.h"
#include "gx/GXFileUtils.h"
#include "gx/GXLog.h"
#include "gx/GXOperationPool.h"
#include "gx/GXScene.h"
#include "gx/GXStringPool.h"
#include "gx/GXThread.h"
#include "gxplatform/GXEGLView.h"

#include "VRN/SystemUtils.h"

#include "FakeGameServer.h"
#include "testsupport/PrivateXServer.h"
#include "testsupport/RandomPlayDriver.h"
#include "testsupport/TestCertificates.h"
#include <tests/support/testserver.pb.h>

#include "gameEvent.pb.h"
#include "gameObjects.pb.h"

#include <SDL.h>
#include <benchmark/benchmark.h>
#include <boost/log/core.hpp>
#include <boost/log/expressions.hpp>
#include <boost/log/trivial.hpp>
#include <google/protobuf/text_format.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <vector>

namespace {

namespace cva = com::vornhale::async;

// The player count is shared by the recording, the online options, the committed state and the
// server's world; these describe one game and have to agree.
constexpr int kPlayers = 5;
constexpr int kTurn = 8;
constexpr std::uint32_t kSeed = 11;
constexpr std::int64_t kGameId = 42;
// Accounts are numbered from here: 101 is the one that signs in, 102 to 105 are the other four.
constexpr int kFirstAccount = 101;

std::map<std::string, std::pair<double, double>> g_medians; // name -> (ms, frames)

// The window, the director and the program's screens, made once.
struct Program {
    // The first member, so the display is up before the other members are built and before start()
    // asks for a window.
    testsupport::PrivateXServer x{"1280x720x24"};
    gx::GXEGLView* view = nullptr;
    gx::GXDirector* director = nullptr;
    std::unique_ptr<kvapp::KV2Application> app;
    gx::GXObjectPtr<kvapp::KV2OnlineGamesManager> manager;
    std::string folder;

    // Returns false when the temporary folder or the window can't be made; program() then gives up
    // for good. The order matters: environment and working folder first, then the window, then the
    // loaders, the application and the games manager, and last a running scene for the frames to
    // draw.
    bool start()
    {
        boost::log::core::get()->set_filter(boost::log::trivial::severity >= boost::log::trivial::warning);
        gx::setLogSink([](gx::LogSeverity severity, const std::string&, const std::string& message) {
            if (severity >= gx::LogSeverity::warning)
                std::fprintf(stderr, "%s\n", message.c_str());
        });
        ::setenv("SDL_AUDIODRIVER", "dummy", 0);
        // mkdtemp() writes the folder's name over the X's, so this has to be a writable array and
        // not a pointer to a literal.
        char made[] = "/tmp/kv-state-answer-bench.XXXXXX";
        if (!::mkdtemp(made))
            return false;
        // The folder also holds the recorded game. XDG_DATA_HOME is pointed into it, replacing a
        // value already set, before the application is made, so data kept under that variable
        // stays apart from the user's own.
        folder = made;
        ::setenv("XDG_DATA_HOME", (folder + "/data").c_str(), 1);
        if (::chdir(KV_GENERATED_RESOURCES_DIR) != 0)
            std::perror(KV_GENERATED_RESOURCES_DIR);
        director = gx::GXDirector::sharedDirector();
        view = gx::GXEGLView::create("state answer bench", 1280, 720);
        if (!view)
            return false;
        director->setOpenGLView(view);
        view->setDesignResolutionSize(1280, 720, gx::kResolutionShowAll);
        director->setProjection(gx::kGXDirectorProjection2D);
        gx::GXConfiguration::sharedConfiguration()->gatherGPUInfo();
        gx::setMainThreadId();
        gx::GXFileUtils::sharedFileUtils()->setSearchPaths({std::string(KV_GENERATED_RESOURCES_DIR) + "/en.lproj/",
                                                            std::string(KV_GENERATED_RESOURCES_DIR) + "/",
                                                            std::string(KV_RESOURCES_DIR) + "/"});
        auto* library = gx::extension::GXNodeLoaderLibrary::sharedGXNodeLoaderLibrary();
        gx::extension::registerFrameworkNodeLoaders(library);
        kvapp::registerProgramNodeLoaders(library);
        library->registerGXNodeLoader("GXEnhancedLabelTTF", gx::extension::GXEnhancedLabelTTFLoader::create());
        gx::GXStringPool::flushSharedInstance();
        kvapp::KV2Application::LaunchOptions options;
        // The view was already made above, so the application is created without a window of its
        // own.
        options.window = false;
        app = std::make_unique<kvapp::KV2Application>(options);
        // The pool has to exist before it can be attached. Once it is attached to the director,
        // drawing frames is enough for the waits below; nothing here drains the pool by hand.
        gx::GXOperationPool::createInstance();
        gx::GXOperationPool::attachToDirector();
        // The server is on this machine, so the answer is fixed at yes and the run doesn't depend
        // on a real connection.
        VRN::setInternetConnectionProbe([] { return true; });
        kvapp::installOnlineScreens();
        manager = kvapp::KV2OnlineGamesManager::create();
        // The shared instance is set from a pointer that this object keeps, so the manager lasts
        // as long as the Program does.
        gx::extension::OnlineGamesManager::setInstance(manager.get());
        director->runWithScene(gx::GXScene::create());
        frames(3);
        return true;
    }
    void frame()
    {
        // The whole SDL queue is emptied before the one frame is drawn, so window events don't
        // pile up while a benchmark waits.
        SDL_Event e;
        while (SDL_PollEvent(&e))
            view->handleEvent(e);
        director->mainLoop();
    }
    void frames(int n)
    {
        for (int i = 0; i < n; ++i)
            frame();
    }
    // Frames until the condition holds; the number drawn, or -1 past the limit.
    int framesUntil(const std::function<bool()>& done, std::chrono::seconds limit = std::chrono::seconds(60))
    {
        // The condition is tested before the first frame, so one that already holds gives 0. The
        // limit is looked at between frames: a single long frame can run past it, and if the
        // condition holds after that frame the count is still returned.
        const auto end = std::chrono::steady_clock::now() + limit;
        int n = 0;
        while (!done()) {
            if (std::chrono::steady_clock::now() > end)
                return -1;
            frame();
            ++n;
        }
        return n;
    }
    // Back to a plain scene, the previous game screen gone.
    void leave()
    {
        // Without this step gameShown() could still be true for the old screen, and the next
        // resume would end at once with 0 frames. The five frames give the old screen time to go
        // before timing starts again.
        gx::GXObjectPtr<gx::GXScene> plain(gx::GXScene::create());
        plain->setContentSize(director->getWinSize());
        director->replaceScene(plain.get());
        frames(5);
    }
    // The game screen runs and its game has no event left to apply.
    bool gameShown() const
    {
        // The cast gives null for the plain scenes of start() and leave(), so they never count as
        // a game. The queue is looked at last because a screen may run before its game's events
        // are applied.
        auto* screen = dynamic_cast<kvapp::GameScreen*>(director->getRunningScene());
        return screen && screen->getGame() && screen->getGame()->queuedEventCount() == 0;
    }
};

Program* program()
{
    // The result of the first call is kept, failure included: after a failed start each later call
    // returns null and doesn't try again. A Program that started is never deleted, so pointers to
    // it stay good until the process ends.
    static Program* made = [] {
        auto* p = new Program;
        if (!p->start()) {
            delete p;
            return static_cast<Program*>(nullptr);
        }
        return p;
    }();
    return made;
}

// The game played to turn 8 and saved as the solo saved game, once.
struct Recording {
    pb::Game saved;
    std::string path;
    // True when the driver saved, the file parsed and a game state was in it. Both benchmarks test
    // it before they use the other two fields.
    bool ok = false;
};

const Recording& recording(const std::string& folder)
{
    // The game is played during the first call, and both benchmarks then share the result, so they
    // resume the same state. A folder passed to a later call has no effect.
    static Recording made = [&folder] {
        Recording r;
        // The offline benchmark tells the saved games manager the folder and the type Solo, never
        // this path, so the file's name has to be the one the manager looks for.
        r.path = folder + "/Solo_SavedGame.pbbin";
        kvdm::RandomPlayOptions options;
        options.players = kPlayers;
        options.seed = kSeed;
        options.saveAtTurn = kTurn;
        options.savePath = r.path;
        // Play ends with the save at turn 8; the rest of the game would add time and change
        // nothing in the file.
        options.stopAfterSave = true;
        options.secondReplica = false;
        const kvdm::RandomPlayResult result = kvdm::RandomPlayDriver(options).playNewGame();
        std::ifstream in(r.path, std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        // The tests run from left to right: without a save nothing is parsed, and the game state
        // is looked for in a message that parsed.
        r.ok = result.saved && r.saved.ParseFromString(bytes.str()) && r.saved.has_game_state();
        return r;
    }();
    return made;
}

// The recorded game's options as an online game has them.
std::shared_ptr<kvdm::GameOptions> onlineOptions()
{
    // The data model library is brought up before options are created from it. The two callers,
    // committedState() and worldText(), each get a fresh object with the same values, so the
    // options in the commit and in the game's configuration agree.
    kvdm::KVDataModelLib::getInstance();
    auto options = kvdm::GameOptions::create(kvdm::gameFamilyId());
    options->nbrPlayers = kPlayers;
    options->seed = static_cast<int32_t>(kSeed);
    options->playMode = 2;
    options->automaticDefeatedRedeploy = true;
    return options;
}

// The state the online engine commits, holding the recorded state.
std::string committedState(const pb::Game& saved)
{
    pb::AsyncCommitData commit;
    // The commit holds a state and no actions to replay on top of it, so the reaction index, each
    // player's last action index and the state's own action index are all 0.
    commit.set_next_reaction_index(0);
    pb::ClientReplay* replay = commit.mutable_client_replay();
    *replay->mutable_game_state() = saved.game_state();
    replay->set_seed(kSeed);
    // One entry per player, even though each is 0: the list is read by position, and five players
    // need five entries.
    for (int i = 0; i < kPlayers; ++i)
        replay->add_player_last_action_index(0);
    replay->set_game_state_action_index(0);
    onlineOptions()->toMessage(*commit.mutable_game_options());
    // The id is signed in the saved game and unsigned here. A value of -1, cast as it is, would
    // become 4294967295; max() turns it into 0 first.
    commit.set_current_player_id(static_cast<std::uint32_t>(std::max(saved.game_state().current_player_id(), 0)));
    commit.set_current_turn(static_cast<std::uint32_t>(saved.game_state().turn()));
    std::string bytes;
    commit.SerializeToString(&bytes);
    return bytes;
}

// Five accounts; the one signing in ("tok-me") sits at the seat to play.
std::string worldText(const pb::Game& saved)
{
    // Kept within 0 to 4, as the value picks a seat below. Seats count from 0 here and players
    // from 1 in the world, so seat 2 gives an active player of 3.
    const int seatToPlay = std::clamp(saved.game_state().current_player_id(), 0, kPlayers - 1);
    asyncclient::test::World world;
    cva::StatusReport* game = world.add_game();
    game->set_game_id(kGameId);
    game->set_status(cva::IN_PROGRESS);
    game->set_turn_id(seatToPlay + 1);
    game->set_active_player(seatToPlay + 1);
    game->set_game_created_at(1700000000000);
    const char* names[] = {"Me", "Bob", "Carol", "Dan", "Eve"};
    for (int seat = 0; seat < kPlayers; ++seat) {
        // Me at the seat to play, the others in order around.
        const int who = (seat - seatToPlay + kPlayers) % kPlayers;
        // Example with seat 2 to play: seat 2 gets who = 0, "Me" with account 101; seat 3 gets 1,
        // "Bob"; seat 0 gets (0 - 2 + 5) % 5 = 3, "Dan" with account 104. Adding kPlayers keeps
        // the left side from going negative, where % would give a negative index.
        auto* player = game->add_players();
        player->set_name(names[who]);
        player->set_id(seat + 1);
        player->set_w_w_w_id(kFirstAccount + who);
        // Accounts don't follow the turned order: here the loop counter is the account's own
        // number, so names[0] goes with 101 and "tok-me" whichever seat is to play.
        auto* account = world.add_account();
        account->set_id(kFirstAccount + seat);
        account->set_token(seat == 0 ? "tok-me" : "tok-" + std::to_string(seat));
        account->set_login(names[seat]);
        account->set_name(names[seat]);
    }
    auto* config = game->mutable_configuration();
    config->set_min_players(kPlayers);
    config->set_max_players(kPlayers);
    config->set_game_mode(cva::GameConfiguration::ASYNCHRONOUS);
    config->set_timeout(86400);
    config->set_rated(true);
    // Two different blobs: the configuration carries the game's options, the game itself carries
    // the committed state.
    const std::vector<uint8_t> options = onlineOptions()->serialize();
    config->set_data(std::string(options.begin(), options.end()));
    game->set_data(committedState(saved));
    std::string text;
    google::protobuf::TextFormat::PrintToString(world, &text);
    return text;
}

void record(benchmark::State& state, const std::string& name, std::vector<double>& ms, std::vector<double>& frames)
{
    if (ms.empty())
        return;
    // The two lists are sorted apart, so the median time and the median frame count may come from
    // different resumes. With 15 samples both are at index 7.
    std::sort(ms.begin(), ms.end());
    std::sort(frames.begin(), frames.end());
    g_medians[name] = {ms[ms.size() / 2], frames[frames.size() / 2]};
    state.counters["median_ms"] = ms[ms.size() / 2];
    state.counters["max_ms"] = ms.back();
    state.counters["median_frames"] = frames[frames.size() / 2];
    const auto online = g_medians.find("online"), offline = g_medians.find("offline");
    // Ratios need both medians and a divisor above 0, so they show with the second benchmark to
    // finish. The frame median can be 0, when the screen is up before a frame is drawn; the frame
    // ratio is then left out.
    if (online != g_medians.end() && offline != g_medians.end() && offline->second.first > 0) {
        state.counters["ratio"] = online->second.first / offline->second.first;
        if (offline->second.second > 0)
            state.counters["frames_ratio"] = online->second.second / offline->second.second;
    }
}

// Times one resume per iteration: start() begins it, the game screen ends it.
bool timeResumes(benchmark::State& state, Program& p, const std::function<void()>& start, const std::string& name)
{
    // Samples are kept by hand next to the library's own timing, because the medians and the frame
    // counts come from single resumes.
    std::vector<double> ms, frames;
    for (auto _ : state) {
        const auto begin = std::chrono::steady_clock::now();
        start();
        const int drawn = p.framesUntil([&] { return p.gameShown(); });
        const double took = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
        // On a timeout the function returns before record(), so a broken run leaves no median
        // behind for the ratio.
        if (drawn < 0) {
            state.SkipWithError("the game screen never showed with its queue applied");
            return false;
        }
        ms.push_back(took);
        frames.push_back(drawn);
        // Going back to the plain scene is the price of repeating the test and not part of a
        // resume, so the library's clock is stopped for it; the sample above was already taken.
        state.PauseTiming();
        p.leave();
        state.ResumeTiming();
    }
    record(state, name, ms, frames);
    return true;
}

void BM_OnlineStateAnswerToGameScreen(benchmark::State& state)
{
    Program* p = program();
    if (!p) {
        state.SkipWithError("no GL window");
        return;
    }
    const Recording& game = recording(p->folder);
    testsupport::TestCertificates certificates;
    if (!game.ok || !certificates.ok()) {
        // When the game is fine it must be the certificates that failed, as one of the two did.
        state.SkipWithError(game.ok ? "no test certificates" : "the game did not reach turn 8");
        return;
    }
    // Declared before the session, so that it is destroyed after it and the client has its server
    // to the end. The world is built from the recording, which is why the recording comes first.
    asyncclient::test::FakeGameServer server(certificates.serverCert(), certificates.serverKey(),
                                             worldText(game.saved));
    async::SessionSettings settings;
    // The server shows a certificate made for the test, so the client is given the matching
    // authority file to check it against.
    settings.client.tls.caFile = certificates.caFile();
    auto online =
        async::AsyncSession::create("localhost:" + std::to_string(server.port()), "KV", true, false, settings);
    std::shared_ptr<gx::extension::UISession> session;
    bool signedIn = false;
    gx::extension::UISession::create(online, "me", "tok-me", 0, nullptr,
                                     [&](const std::error_code&, const std::shared_ptr<gx::extension::UISession>& s) {
                                         session = s;
                                         signedIn = true;
                                     },
                                     {"kv", "kv bench"});
    // The callback runs while frames are drawn. It also sets signedIn when signing in fails, so
    // the session pointer has to be tested as well.
    if (p->framesUntil([&] { return signedIn; }) < 0 || !session) {
        state.SkipWithError("no session to the test game server");
        return;
    }
    // One session, signed in before the timing, serves the 15 resumes, so signing in isn't part of
    // the figure. The handlers are taken off again before the disconnect.
    p->manager->registerSessionHandlers(*session);
    timeResumes(
        state, *p, [&] { p->manager->resumeGame(kGameId, session, false, nullptr, nullptr); }, "online");
    p->manager->unregisterSessionHandlers(*session);
    bool closed = false;
    session->disconnect(async::StatusCompletion([&](const std::error_code&) { closed = true; }));
    // The completion writes to a local of this function; waiting here, for up to 10 s, lets it run
    // while that local exists.
    p->framesUntil([&] { return closed; }, std::chrono::seconds(10));
}
BENCHMARK(BM_OnlineStateAnswerToGameScreen)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(15);

void BM_OfflineSavedGameToGameScreen(benchmark::State& state)
{
    Program* p = program();
    if (!p) {
        state.SkipWithError("no GL window");
        return;
    }
    const Recording& game = recording(p->folder);
    if (!game.ok) {
        state.SkipWithError("the game did not reach turn 8");
        return;
    }
    auto& saved = kvapp::SavedGamesManager::getInstance();
    // The slash belongs to the folder's name here: the recording was written to the same folder as
    // folder + "/" + file name.
    saved.setFolder(p->folder + "/");
    // The presenter puts the new screen straight in place of the running scene, which is what
    // gameShown() looks for. Fast forward is set before the scene is replaced, as it acts when the
    // screen appears.
    saved.setScreenPresenter([p](const std::shared_ptr<kvdm::Game>& resumed, kvapp::SavedGamesManager::EGameType type) {
        auto screen = kvapp::GameScreenFlow::createForGame(resumed, std::make_shared<kvapp::GameModeData>(type));
        if (auto* gameScreen = dynamic_cast<kvapp::GameScreen*>(screen.get()))
            gameScreen->setFastForwardOnAppear(true);
        if (screen)
            p->director->replaceScene(screen.get());
    });
    bool failed = false;
    timeResumes(
        state, *p,
        [&] {
            saved.resumeGame(kvapp::SavedGamesManager::Solo,
                             [&](kvapp::SavedGamesManager*, kvapp::SavedGamesManager::EGameType, bool, bool bad) {
                                 // One bad resume marks the whole run, as later good ones don't
                                 // clear the flag. It is reported after the loop.
                                 failed = failed || bad;
                             });
        },
        "offline");
    // The manager is a shared instance, so the presenter and the folder set for this benchmark are
    // taken back before it ends.
    saved.setScreenPresenter(nullptr);
    saved.setFolder("");
    if (failed)
        state.SkipWithError("the saved game could not be resumed");
}
BENCHMARK(BM_OfflineSavedGameToGameScreen)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(15);

} // namespace

BENCHMARK_MAIN();
