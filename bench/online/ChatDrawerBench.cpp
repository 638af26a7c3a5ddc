// The chat drawer's history reload as a player opening it sees it: 75
// rows, each with its sender's avatar profile (the name in the seat's
// colour), a time and a message of one to three lines, reloaded and drawn
// in one frame on a GL window (a private Xvfb when no display is set). The
// peer is a plain table of 75 rows of one label each, reloaded and drawn
// the same way: "ratio" is how many times the drawer costs. The opening,
// which measures every row, is shown apart ("opening_ms").
#include "kvingame/chat/ChatSupportController.h"
#include "kvingame/core/InGameController.h"

#include "kvapp/ProgramNodeLoaders.h"

#include "gxmanagers/AvatarManager.h"

#include "groundfloor/GXFrameworkLoaders.h"
#include "gxext/loaders/GXNodeLoaderLibrary.h"
#include "gxext/scroll/GXTableView.h"
#include "testsupport/PrivateXServer.h"

#include "gx/GXConfiguration.h"
#include "gx/GXDirector.h"
#include "gx/GXFileUtils.h"
#include "gx/GXLabelTTF.h"
#include "gx/GXScene.h"
#include "gxplatform/GXEGLView.h"

#include <benchmark/benchmark.h>
#include <boost/log/core.hpp>
#include <boost/log/expressions.hpp>
#include <boost/log/trivial.hpp>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <vector>

namespace {

constexpr unsigned kRows = 75;
// Filled by record() under "drawer" and "plain". It lives beyond a single benchmark, so that the
// second one to finish can be set against the first.
std::map<std::string, double> g_medianMs;

gx::GXDirector* benchDirector()
{
    // The display has to exist before the director is given its window below. As a function-local
    // static the server starts on the first call and stays up until the program ends, so the
    // second benchmark shares it.
    static testsupport::PrivateXServer x("1280x720x24");
    gx::GXDirector* director = gx::GXDirector::sharedDirector();
    // The window marks the set-up as done: a second call finds it and skips the block. If the
    // window can't be made, the director comes back without one, and both benchmarks test for that
    // before they build a scene.
    if (!director->getOpenGLView()) {
        boost::log::core::get()->set_filter(boost::log::trivial::severity >= boost::log::trivial::warning);
        if (::chdir(KV_GENERATED_RESOURCES_DIR) != 0)
            std::perror(KV_GENERATED_RESOURCES_DIR);
        ::setenv("SDL_AUDIODRIVER", "dummy", 0);
        if (gx::GXEGLView* view = gx::GXEGLView::create("chat drawer bench", 1280, 720)) {
            director->setOpenGLView(view);
            view->setDesignResolutionSize(1280, 720, gx::kResolutionShowAll);
            director->setProjection(gx::kGXDirectorProjection2D);
            gx::GXConfiguration::sharedConfiguration()->gatherGPUInfo();
        }
        gx::GXFileUtils::sharedFileUtils()->setSearchPaths({std::string(KV_GENERATED_RESOURCES_DIR) + "/en.lproj/",
                                                            std::string(KV_GENERATED_RESOURCES_DIR) + "/",
                                                            std::string(KV_RESOURCES_DIR) + "/"});
        // The loaders go in here, ahead of the first ChatSupportController::create(), and once per
        // window, as the library is shared by the whole process.
        auto* library = gx::extension::GXNodeLoaderLibrary::sharedGXNodeLoaderLibrary();
        gx::extension::registerFrameworkNodeLoaders(library);
        kvapp::registerProgramNodeLoaders(library);
    }
    return director;
}

gx::GXScene* benchScene(gx::GXDirector* director)
{
    // The local pointer drops its hold on return, so the scene handed back lives by the director's
    // hold. Callers may use it until another scene replaces it.
    gx::GXObjectPtr<gx::GXScene> scene(gx::GXScene::create());
    scene->setContentSize(director->getWinSize());
    // The first benchmark to run finds no scene and has to start the director; a later one takes
    // the place of the scene the earlier one left.
    if (director->getRunningScene())
        director->replaceScene(scene.get());
    else
        director->runWithScene(scene.get());
    // Three untimed frames let the change of scene take effect before a table is added.
    for (int i = 0; i < 3; ++i)
        director->mainLoop();
    return scene.get();
}

std::string message(unsigned i)
{
    std::string text = "Message " + std::to_string(i) + ": ";
    // The length goes round with i: 4, 16 and 28 words for a remainder of 0, 1 and 2. Message 4,
    // for example, has remainder 1 and so 4 + 12 = 16 words. The mix gives neighbouring rows
    // different heights.
    for (unsigned words = 0; words < 4 + (i % 3) * 12; ++words)
        text += "attack ";
    return text;
}

// The drawer open over the whole height, as the larger screens show it.
class Drawer : public kvapp::ChatSupportControllerDelegate {
public:
    explicit Drawer(gx::GXNode* parent) : _parent(parent)
    {
        // The entries are built once, so a timed reload copies them and doesn't pay for making
        // strings and profiles. Five seats take turns: entries 0, 5 and 10 are all "Player 1" with
        // profile id 1000.
        for (unsigned i = 0; i < kRows; ++i) {
            const int seat = static_cast<int>(i % 5);
            kvapp::ChatHistoryEntry entry;
            entry.senderName = "Player " + std::to_string(seat + 1);
            entry.text = message(i);
            entry.profile = gx::extension::AvatarProfile::create(1000 + seat, kvapp::playerColorForSeat(seat), true,
                                                                 entry.senderName);
            // Entries are 60000 ms, one minute, apart and rise with i, so the last entry is the
            // newest.
            entry.timestamp = 1700000000000 + 60000 * static_cast<std::int64_t>(i);
            _entries.push_back(entry);
        }
    }
    gx::GXNode* chatSupportParentNode(kvapp::ChatSupportController*) override { return _parent; }
    gx::GXPoint chatSupportPosition(kvapp::ChatSupportController*, int) override { return gx::GXPoint(900, 40); }
    gx::GXPoint chatSupportBackgroundPosition(kvapp::ChatSupportController* drawer, int) override
    {
        // The result is the rectangle's y less 600. A layout without that node counts as y 0 and
        // gives -600.
        gx::GXNode* collapsed = drawer->getNode("collapsedRect");
        return gx::GXPoint(0, (collapsed ? collapsed->getPositionY() : 0) - 600);
    }
    unsigned numberOfHistoryEntries(kvapp::ChatSupportController*) override { return kRows; }
    void historyEntryAtIndex(kvapp::ChatSupportController*, unsigned idx, kvapp::ChatHistoryEntry& entry) override
    {
        // The order is turned round: index 0 gets entry 74, the newest, and index 74 gets entry 0.
        // The subtraction is unsigned, so an idx of kRows or more would wrap;
        // numberOfHistoryEntries() sets the limit.
        entry = _entries[kRows - 1 - idx];
    }

private:
    gx::GXNode* _parent;
    std::vector<kvapp::ChatHistoryEntry> _entries;
};

// The peer: the same number of rows, one label each, fixed height.
class PlainTable : public gx::extension::GXTableViewDataSource {
public:
    // One constant size for all rows, so the peer never measures text.
    gx::GXSize tableCellSizeForIndex(gx::extension::GXTableView*, unsigned) override { return gx::GXSize(360, 24); }
    gx::extension::GXTableViewCell* tableCellAtIndex(gx::extension::GXTableView* table, unsigned idx) override
    {
        // A spare cell is used again with the label it already has, found by tag 1. The text is
        // set after both branches because a reused cell still shows its former row.
        auto* cell = table->dequeueCell();
        gx::GXLabelTTF* label = nullptr;
        if (!cell) {
            cell = gx::extension::GXTableViewCell::create();
            label = gx::GXLabelTTF::create("", "DejaVuSans.ttf", 14);
            label->setAnchorPoint(gx::GXPoint(0, 0));
            label->setTag(1);
            cell->addChild(label);
        } else {
            label = static_cast<gx::GXLabelTTF*>(cell->getChildByTag(1));
        }
        // Cutting the message to 40 characters keeps even the 28-word ones short enough for a row
        // of fixed height.
        label->setString(("Player " + std::to_string(idx % 5 + 1) + ": " + message(idx).substr(0, 40)).c_str());
        return cell;
    }
    unsigned numberOfCellsInTableView(gx::extension::GXTableView*) override { return kRows; }
};

void record(benchmark::State& state, const std::string& name, std::vector<double>& ms)
{
    // With no samples there is no median to store, and the index below would fall outside the
    // vector.
    if (ms.empty())
        return;
    std::sort(ms.begin(), ms.end());
    // For 200 samples this is the one at index 100, and the 99th percentile is the one at index
    // 198. Both need the sort above, which reorders the caller's vector.
    const double median = ms[ms.size() / 2];
    g_medianMs[name] = median;
    state.counters["median_ms"] = median;
    state.counters["p99_ms"] = ms[std::min(ms.size() - 1, size_t(double(ms.size()) * 0.99))];
    const auto drawer = g_medianMs.find("drawer"), plain = g_medianMs.find("plain");
    // The ratio needs both medians, so it appears with the second benchmark to finish. When one is
    // run alone there is none.
    if (drawer != g_medianMs.end() && plain != g_medianMs.end() && plain->second > 0)
        state.counters["ratio"] = drawer->second / plain->second;
}

template <typename Reload>
void timeReloads(benchmark::State& state, gx::GXDirector* director, Reload reload, const std::string& name)
{
    std::vector<double> ms;
    for (auto _ : state) {
        // A sample covers the reload and the frame after it, so work that a reload leaves for
        // drawing is counted too.
        const auto start = std::chrono::steady_clock::now();
        reload();
        director->mainLoop();
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    record(state, name, ms);
}

void BM_ChatDrawerReloadOf75Rows(benchmark::State& state)
{
    gx::GXDirector* director = benchDirector();
    if (!director->getOpenGLView()) {
        state.SkipWithError("no GL window");
        return;
    }
    gx::GXScene* scene = benchScene(director);
    // Declared before the drawer, which is given its address: locals are destroyed in reverse
    // order, so the delegate is still there when the drawer pointer lets go.
    Drawer delegate(scene);
    auto drawer = kvapp::ChatSupportController::create(&delegate);
    if (!drawer || !drawer->getHistoryTable()) {
        state.SkipWithError("no chat drawer");
        return;
    }
    // Opening measures every row; later reloads find their sizes.
    const auto start = std::chrono::steady_clock::now();
    drawer->setState(1, false);
    director->mainLoop();
    const double opening = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    // Two more untimed frames, so that what is left over from opening doesn't fall on the first
    // timed reload.
    for (int i = 0; i < 2; ++i)
        director->mainLoop();
    // Reloads of a hidden table would give a figure without the drawing that it is meant to
    // include.
    if (!drawer->getHistoryTable()->isVisible()) {
        state.SkipWithError("the history is not shown");
        return;
    }
    timeReloads(
        state, director, [&] { drawer->reloadHistory(); }, "drawer");
    state.counters["rows"] = drawer->numberOfCellsInTableView(nullptr);
    state.counters["opening_ms"] = opening;
}
BENCHMARK(BM_ChatDrawerReloadOf75Rows)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(200);

void BM_PlainTableReloadOf75Rows(benchmark::State& state)
{
    gx::GXDirector* director = benchDirector();
    if (!director->getOpenGLView()) {
        state.SkipWithError("no GL window");
        return;
    }
    gx::GXScene* scene = benchScene(director);
    PlainTable source;
    gx::extension::GXTableView* table = gx::extension::GXTableView::create(&source, gx::GXSize(360, 600));
    table->setPosition(gx::GXPoint(900, 60));
    scene->addChild(table);
    // The first fill and its frame stay outside the timing, as the drawer's opening does, so both
    // loops time a table that has been shown before.
    table->reloadData(false);
    director->mainLoop();
    timeReloads(
        state, director, [&] { table->reloadData(true); }, "plain");
}
BENCHMARK(BM_PlainTableReloadOf75Rows)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(200);

} // namespace

BENCHMARK_MAIN();
