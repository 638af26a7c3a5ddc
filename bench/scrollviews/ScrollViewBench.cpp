// A table view of 1,000 label rows scrolled by the mouse wheel for 600
// frames on a real GL window (a private Xvfb with Mesa's software renderer):
// median and 99th-percentile frame time, cells created per second and draw
// calls per frame. The peer is a plain scroll view holding all 1,000 labels
// as nodes; "vs_all_rows" is the table's median over the peer's.

#include "../WindowBenchMain.h"

#include "gxext/scroll/GXTableView.h"

#include "gx/GXDirector.h"
#include "gx/GXLabelTTF.h"
#include "gx/GXScene.h"
#include "gx/GXTextureAtlas.h"
#include "gx/GXTouchDispatcher.h"
#include "gx/kazmath.h"
#include "gxplatform/GXEGLView.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

namespace {

using namespace gx;
using namespace gx::extension;

// A view 600 high shows 25 rows of height 24, out of 1000.
constexpr int kWidth = 1280, kHeight = 720, kRows = 1000, kFrames = 600;
constexpr float kRow = 24;

// Creates the window on the first call that finds none and otherwise just returns the shared
// director. If creation fails, the director comes back without a view and the next call tries
// again.
GXDirector* director()
{
    GXDirector* d = GXDirector::sharedDirector();
    if (!d->getOpenGLView()) {
        if (GXEGLView* view = GXEGLView::create("gx scroll view bench", kWidth, kHeight)) {
            d->setOpenGLView(view);
            view->setDesignResolutionSize(kWidth, kHeight, kResolutionShowAll);
            d->setProjection(kGXDirectorProjection2D);
        }
    }
    return d;
}

GXLabelTTF* rowLabel(unsigned int idx)
{
    return GXLabelTTF::create(("Player " + std::to_string(idx)).c_str(), "Arial", 16);
}

// Keeps a typed pointer to its label so that the data source can change the text of a recycled
// cell without searching its children.
class LabelCell : public GXTableViewCell {
public:
    static LabelCell* create()
    {
        auto* cell = new LabelCell();
        cell->init();
        // The text is a placeholder, which tableCellAtIndex replaces before it returns the cell.
        cell->label = rowLabel(0);
        cell->label->setAnchorPoint(GXPoint(0, 0));
        cell->addChild(cell->label);
        cell->autorelease();
        return cell;
    }
    GXLabelTTF* label = nullptr;
};

class Rows : public GXTableViewDataSource {
public:
    GXSize cellSizeForTable(GXTableView*) override { return GXSize(400, kRow); }
    unsigned int numberOfCellsInTableView(GXTableView*) override { return kRows; }
    GXTableViewCell* tableCellAtIndex(GXTableView* table, unsigned int idx) override
    {
        // The table offers a used cell if it has one, and a new one is made and counted only when
        // it returns null. The cast relies on this table's cells all coming from this method,
        // which creates nothing but LabelCell objects.
        auto* cell = static_cast<LabelCell*>(table->dequeueCell());
        if (!cell) {
            cell = LabelCell::create();
            ++created;
        }
        // Needed for recycled cells too, as they still show the row they had before. The cost of
        // changing the text is thus part of the table's frame time.
        cell->label->setString(("Player " + std::to_string(idx)).c_str());
        return cell;
    }
    long created = 0;
};

struct Figures {
    double median = 0, p99 = 0, seconds = 0, draws = 0;
};

// Wheel events on the view's centre, one per frame; frame times of whole main-loop turns.
Figures scroll(GXScrollView* view)
{
    GXScene* scene = GXScene::create();
    scene->addChild(view);
    // The director needs runWithScene for its first scene and replaceScene for later ones. Which
    // case applies depends on whether another benchmark ran earlier, so both are handled.
    if (director()->getRunningScene())
        director()->replaceScene(scene);
    else
        director()->runWithScene(scene);
    // Two turns before the clock starts keep the scene change and the first drawing out of the
    // measured frames.
    director()->mainLoop();
    director()->mainLoop();
    // (200, 300) is the middle of the 400 by 600 view in its own coordinates. It goes through
    // world space to the UI coordinates given to the dispatcher, so that the wheel events land on
    // the view.
    const GXPoint centre = director()->convertToUI(view->convertToWorldSpace(GXPoint(200, 300)));
    std::vector<double> times;
    double draws = 0;
    // This clock spans the entire loop, including the extra counting pass of each frame, so the
    // total is longer than the sum of the frame times.
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kFrames; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        director()->getTouchDispatcher()->wheel(centre, 0, -10, 0);
        director()->mainLoop();
        times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        // The frame's statistics reset the draw counter: count one extra pass.
        g_uNumberOfDraws = 0;
        // The push and pop keep matrix changes made by this pass from reaching the next frame. The
        // pass comes after the frame's time is stored, so it does not affect the median or the
        // percentile.
        kmGLPushMatrix();
        scene->visit();
        kmGLPopMatrix();
        draws += g_uNumberOfDraws;
    }
    Figures f;
    f.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::sort(times.begin(), times.end());
    // With 600 sorted times this is index 300, and the percentile below is index 594, which leaves
    // five slower frames above it.
    f.median = times[times.size() / 2];
    f.p99 = times[std::min(times.size() - 1, times.size() * 99 / 100)];
    f.draws = draws / kFrames;
    return f;
}

// Links the two benchmarks: the one with all rows writes it and the table reads it. The library
// runs them in order of registration, so the peer has to stay registered first. If it is filtered
// out the value stays 0 and vs_all_rows is left out.
double peerMedian = 0;

void BM_AllRowsAsNodes(benchmark::State& state)
{
    for (auto _ : state) {
        director();
        GXLayer* content = GXLayer::create();
        content->setContentSize(GXSize(400, kRow * kRows));
        for (int i = 0; i < kRows; ++i) {
            GXLabelTTF* label = rowLabel(static_cast<unsigned int>(i));
            label->setAnchorPoint(GXPoint(0, 0));
            // The y axis points up, so the rows are placed from the top down: row 0 at 24 * 999 =
            // 23976 and the last row at 0.
            label->setPosition(GXPoint(0, kRow * (kRows - 1 - i)));
            content->addChild(label);
        }
        GXScrollView* view = GXScrollView::create(GXSize(400, 600), content);
        view->setDirection(Vertical);
        view->setPosition(GXPoint(440, 60));
        // Row 0 lies at the upper end of the content, so the view starts at its minimum offset to
        // begin the list there, as the top-down table does.
        view->setContentOffset(view->minContainerOffset());
        const Figures f = scroll(view);
        peerMedian = f.median;
        state.counters["median_ms"] = f.median * 1e3;
        state.counters["p99_ms"] = f.p99 * 1e3;
        state.counters["draws_per_frame"] = f.draws;
    }
}
// One iteration already covers all 600 frames. The useful results are the counters, since the
// reported time also includes building the nodes.
BENCHMARK(BM_AllRowsAsNodes)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_TableViewWheel(benchmark::State& state)
{
    for (auto _ : state) {
        director();
        Rows rows;
        GXTableView* table = GXTableView::create(&rows, GXSize(400, 600));
        table->setVerticalFillOrder(FillTopDown);
        table->setPosition(GXPoint(440, 60));
        table->reloadData(false);
        // Cells made by reloadData are subtracted from the rate, while cells_created below reports
        // the full total.
        const long before = rows.created;
        const Figures f = scroll(table);
        state.counters["median_ms"] = f.median * 1e3;
        state.counters["p99_ms"] = f.p99 * 1e3;
        state.counters["cells_created_per_s"] = static_cast<double>(rows.created - before) / f.seconds;
        state.counters["cells_created"] = static_cast<double>(rows.created);
        state.counters["draws_per_frame"] = f.draws;
        if (peerMedian > 0)
            state.counters["vs_all_rows"] = f.median / peerMedian;
        // The data source is a local that dies at the end of this iteration, whereas the table may
        // live on in the running scene. Detaching it and then emptying the scene keeps the table
        // from calling a destroyed object.
        table->setDataSource(nullptr);
        director()->getRunningScene()->removeAllChildrenWithCleanup(true);
    }
}
BENCHMARK(BM_TableViewWheel)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

// The display size repeats kWidth and kHeight as text, so a change to those constants has to be
// made here as well.
int main(int argc, char** argv) { return windowbench::runOnPrivateDisplay(argc, argv, "1280x720x24"); }
