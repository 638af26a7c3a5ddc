// The online arena's lists. The join panel holds 1,000 open games in a
// real GL window (a private Xvfb with Mesa's software renderer): 600 wheel
// frames give the median and 99th-percentile frame time, and replacing the
// whole list as the lobby pushes a new one is timed. The lobby's player
// filter runs over 5,000 players, one call per keystroke of a growing name,
// against a plain copy of the list (the peer).

#include "kvonline/arena/OnlineArenaJoinPanel.h"

#include "kvapp/ProgramNodeLoaders.h"

#include "../WindowBenchMain.h"

#include "gx/GXConfiguration.h"
#include "gx/GXDirector.h"
#include "gx/GXFileUtils.h"
#include "gx/GXOperationPool.h"
#include "gx/GXScene.h"
#include "gx/GXStringPool.h"
#include "gx/GXThread.h"
#include "gx/GXTouchDispatcher.h"
#include "gxext/loaders/GXNodeLoaderLibrary.h"
#include "gxplatform/GXEGLView.h"

#include "kvdm/DataModelLib.h"
#include "kvdm/GameOptions.h"

#include <async.pb.h>

#include <benchmark/benchmark.h>
#include <boost/log/core.hpp>
#include <boost/log/expressions.hpp>
#include <boost/log/trivial.hpp>

#include <algorithm>
#include <chrono>
#include <set>
#include <string>
#include <vector>

namespace {

// Times scrolling and list replacement in the join panel, then compares the player filter with a
// plain copy of the same list. The panel benchmark drives the director frame by frame, takes its
// own clock readings and reports them as counters, so setup inside its single iteration does not
// affect them. director() prepares the window and resources on its first call. The two list
// benchmarks need no window: they build equal player lists and go through the same keystrokes,
// which makes their per-keystroke counters comparable.
constexpr int kWidth = 1280, kHeight = 720, kGames = 1000, kFrames = 600, kPlayers = 5000;

// The presence of a GL view marks the setup as done, so later calls return the director at once.
// Loaders, search paths and strings have to be in place before a panel is created from its layout.
gx::GXDirector* director()
{
    gx::GXDirector* d = gx::GXDirector::sharedDirector();
    if (!d->getOpenGLView()) {
        boost::log::core::get()->set_filter(boost::log::trivial::severity >= boost::log::trivial::warning);
        ::setenv("SDL_AUDIODRIVER", "dummy", 0);
        if (gx::GXEGLView* view = gx::GXEGLView::create("lobby bench", kWidth, kHeight)) {
            d->setOpenGLView(view);
            view->setDesignResolutionSize(kWidth, kHeight, gx::kResolutionShowAll);
            d->setProjection(gx::kGXDirectorProjection2D);
            gx::GXConfiguration::sharedConfiguration()->gatherGPUInfo();
        }
        gx::setMainThreadId();
        gx::GXFileUtils::sharedFileUtils()->setSearchPaths({std::string(KV_GENERATED_RESOURCES_DIR) + "/en.lproj/",
                                                            std::string(KV_GENERATED_RESOURCES_DIR) + "/",
                                                            std::string(KV_RESOURCES_DIR) + "/"});
        kvapp::registerProgramNodeLoaders(gx::extension::GXNodeLoaderLibrary::sharedGXNodeLoaderLibrary());
        gx::GXStringPool::sharedInstance()->loadFromFile(std::string(KV_GENERATED_RESOURCES_DIR) +
                                                         "/en.lproj/localizedStrings.xml");
        gx::GXOperationPool::createInstance();
        // An empty scene is started here so that the benchmark can replace a running scene.
        d->runWithScene(gx::GXScene::create());
    }
    return d;
}

// The salt keeps the ids of different lists apart: salt 0 gives 1 to 1000 and salt 3 gives 300001
// to 301000. This holds while count is at most 100000. A replacement therefore shares no game with
// the list before it. The other fields vary with the index to mix the rows: the first game is
// private, rated, synchronous and for two players.
kvapp::OnlineArenaJoinPanel::Games openGames(int count, int salt)
{
    auto options = kvdm::GameOptions::create(kvdm::gameFamilyId());
    options->nbrPlayers = 3;
    // Serialized once, since every game carries the same options.
    const std::vector<uint8_t> bytes = options->serialize();
    kvapp::OnlineArenaJoinPanel::Games games;
    for (int i = 0; i < count; ++i) {
        com::vornhale::async::GameDetails message;
        message.set_game_id(salt * 100000 + i + 1);
        auto* config = message.mutable_configuration();
        config->set_name("Open game " + std::to_string(i + 1));
        config->set_private_(i % 7 == 0);
        config->set_max_players(2 + i % 4);
        config->set_game_mode(i % 2 ? com::vornhale::async::GameConfiguration::ASYNCHRONOUS
                                    : com::vornhale::async::GameConfiguration::SYNCHRONOUS);
        config->set_timeout(600 + i);
        config->set_rated(i % 3 == 0);
        config->set_data(std::string(bytes.begin(), bytes.end()));
        games.push_back(std::make_shared<const async::GameDetails>(message));
    }
    return games;
}

// Takes a copy because sorting would otherwise reorder the caller's times. The list must not be
// empty. The index is clamped to the last entry: of 600 frames a share of 0.99 picks index 594,
// and of 20 replacements a share of 1.0 gives 20, clamped to 19, the maximum.
double percentile(std::vector<double> times, double share)
{
    std::sort(times.begin(), times.end());
    return times[std::min(times.size() - 1, static_cast<std::size_t>(times.size() * share))];
}

void BM_JoinPanelWheelAndListReplacement(benchmark::State& state)
{
    for (auto _ : state) {
        gx::GXDirector* d = director();
        auto panel = kvapp::OnlineArenaJoinPanel::create();
        gx::GXScene* scene = gx::GXScene::create();
        panel->getRootNode()->setPosition(gx::GXPoint(360, 60));
        scene->addChild(panel->getRootNode());
        d->replaceScene(scene);
        panel->setOpenGames(openGames(kGames, 0));
        // A few frames run before timing starts, so the first display of the new scene is not
        // counted as scrolling.
        for (int i = 0; i < 5; ++i)
            d->mainLoop();
        gx::extension::GXTableView* table = panel->getTableView();
        // The wheel event needs a point over the table to reach it, so a point inside the table is
        // converted from its own space to UI coordinates.
        const gx::GXPoint centre = d->convertToUI(table->convertToWorldSpace(gx::GXPoint(250, 170)));
        std::vector<double> frames;
        for (int i = 0; i < kFrames; ++i) {
            // A sample covers the wheel event together with the frame that shows its effect.
            const auto t0 = std::chrono::steady_clock::now();
            d->getTouchDispatcher()->wheel(centre, 0, -10, 0);
            d->mainLoop();
            frames.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        }
        std::vector<double> replacements;
        // Starts at 1 because the panel was first filled with salt 0.
        for (int i = 1; i <= 20; ++i) {
            // The new list is built before the clock starts, so only handing it over and drawing
            // the next frame are timed.
            auto next = openGames(kGames, i);
            const auto t0 = std::chrono::steady_clock::now();
            panel->setOpenGames(std::move(next));
            d->mainLoop();
            replacements.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        }
        state.counters["scroll_median_ms"] = percentile(frames, 0.5) * 1e3;
        state.counters["scroll_p99_ms"] = percentile(frames, 0.99) * 1e3;
        state.counters["replace_median_ms"] = percentile(replacements, 0.5) * 1e3;
        state.counters["replace_max_ms"] = percentile(replacements, 1.0) * 1e3;
        // The panel is detached while its nodes are still in the scene; only then are they
        // removed.
        panel->detach();
        d->getRunningScene()->removeAllChildrenWithCleanup(true);
    }
}
BENCHMARK(BM_JoinPanelWheelAndListReplacement)->Iterations(1)->Unit(benchmark::kMillisecond);

// Names join three syllables chosen by the last three digits of the index, lowest digit first, and
// end in the index, which makes them unique. Index 17 becomes "hoboan17" and index 210
// "anboca210".
std::shared_ptr<VRN::GUIPlayers> lobbyPlayers()
{
    static const char* const syllables[] = {"an", "bo", "ca", "de", "el", "fi", "ga", "ho", "ir", "ju"};
    std::vector<VRN::OnlinePlayerInfo> players;
    for (int i = 0; i < kPlayers; ++i) {
        VRN::OnlinePlayerInfo info;
        info.id = i + 1;
        info.name =
            std::string(syllables[i % 10]) + syllables[(i / 10) % 10] + syllables[(i / 100) % 10] + std::to_string(i);
        players.push_back(info);
    }
    return VRN::GUIPlayers::create(players);
}

// Each text extends the one before, as when typing. Of the 5,000 generated names 500 begin with
// "a" or "an", 50 with "anb" or "anbo", and 5 with "anboc" or "anboca", so later keystrokes have
// fewer matching names.
const std::vector<std::string> kKeystrokes = {"a", "an", "anb", "anbo", "anboc", "anboca"};

void BM_LobbyListCopy(benchmark::State& state)
{
    auto players = lobbyPlayers();
    for (auto _ : state)
        for (std::size_t k = 0; k < kKeystrokes.size(); ++k) {
            auto copy = VRN::GUIPlayers::create();
            for (const auto& entry : players->getPlayers())
                copy->addPlayer(entry);
            benchmark::DoNotOptimize(copy->size());
        }
    // One iteration covers all six keystrokes, so 100 iterations count as 600. The rate flag
    // divides that by the elapsed time and the invert flag turns it into time per keystroke.
    state.counters["per_keystroke_us"] =
        benchmark::Counter(static_cast<double>(state.iterations() * kKeystrokes.size()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_LobbyListCopy)->Unit(benchmark::kMicrosecond);

void BM_LobbyFilterPerKeystroke(benchmark::State& state)
{
    auto players = lobbyPlayers();
    // Every fiftieth player is a buddy: ids 1, 51, 101 and so on to 4951, 100 in all. They give
    // the filter a buddy set to consult on each call.
    std::set<int32_t> buddies;
    for (int i = 0; i < kPlayers; i += 50)
        buddies.insert(i + 1);
    auto local = players->getPlayers()[17];
    std::size_t shown = 0;
    for (auto _ : state)
        for (const std::string& text : kKeystrokes) {
            auto filtered = players->filter(text, &buddies, local);
            shown = filtered->size();
            benchmark::DoNotOptimize(shown);
        }
    state.counters["per_keystroke_us"] =
        benchmark::Counter(static_cast<double>(state.iterations() * kKeystrokes.size()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    // Holds the result size of the last keystroke, the longest text, as a check that the filter
    // did its work.
    state.counters["last_shown"] = static_cast<double>(shown);
}
BENCHMARK(BM_LobbyFilterPerKeystroke)->Unit(benchmark::kMicrosecond);

} // namespace

// The display has the same size as the window opened in director().
int main(int argc, char** argv) { return windowbench::runOnPrivateDisplay(argc, argv, "1280x720x24"); }
