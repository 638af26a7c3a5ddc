// Next-object focus searches over a 25 x 20 grid of 500 focusable nodes, in
// each direction, against a first-focusable search over the same nodes.
#include "gxext/focus/FocusEngine.h"

#include "gx/GXNode.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <vector>

using namespace gx;
using namespace gx::extension;

namespace {

// All searches run over one static grid of these cells, built on first use and kept until the
// process exits. Each benchmark makes its own search object on the grid's engine and root, then
// repeats a single kind of query. A custom reporter picks the two times out of the results by
// benchmark name and prints their ratio after the usual table.
class Cell : public GXNode, public FocusableObject {
public:
    static Cell* make()
    {
        auto* c = new Cell();
        c->init();
        c->autorelease();
        return c;
    }
};

struct Grid {
    // The root is retained because create hands over no lasting reference. onEnter is called by
    // hand, after all cells are added, since no running scene does it here.
    Grid()
    {
        root = GXNode::create();
        root->retain();
        for (int r = 0; r < 20; ++r)
            for (int c = 0; c < 25; ++c) {
                Cell* cell = Cell::make();
                cell->setContentSize(GXSize(30, 20));
                // Cells of 30 x 20 stand 40 x 30 apart, leaving gaps of 10 both ways. Row 1,
                // column 1 is cells[26], at (40, 30).
                cell->setPosition(GXPoint(c * 40.0f, r * 30.0f));
                root->addChild(cell);
                cells.push_back(cell);
            }
        root->onEnter();
    }
    // Undoes the constructor in reverse: the root leaves before its reference is dropped.
    ~Grid()
    {
        root->onExit();
        root->release();
    }
    std::unique_ptr<FocusEngine> engine = std::make_unique<FocusEngine>();
    GXNode* root;
    // Plain pointers without a retain; the root's child list keeps the cells alive.
    std::vector<Cell*> cells;
};

Grid& grid()
{
    static Grid g;
    return g;
}

void BM_NextInEachDirection(benchmark::State& state)
{
    FocusSearch search(grid().engine.get());
    search.setRoot(grid().root);
    const Direction::Code codes[] = {Direction::Left, Direction::Up, Direction::Right, Direction::Down};
    size_t i = 0;
    for (auto _ : state) {
        // 37 shares no factor with 500, so 500 steps start once from each cell. Step 14 starts
        // from cell 18 (518 % 500) and searches Right; as 500 is a multiple of 4, a cell gets the
        // same direction every time round.
        GXNode* from = grid().cells[(i * 37) % grid().cells.size()];
        benchmark::DoNotOptimize(search.findNext(from, codes[i % 4]));
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_NextInEachDirection)->Unit(benchmark::kMicrosecond);

void BM_FirstFocusable(benchmark::State& state)
{
    FocusSearch search(grid().engine.get());
    search.setRoot(grid().root);
    for (auto _ : state)
        benchmark::DoNotOptimize(search.findFirst(SearchingStrategy::firstFocusableChild()));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FirstFocusable)->Unit(benchmark::kMicrosecond);

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const auto& r : runs) {
            // The match is on the function's name, so renaming a benchmark can break the ratio:
            // any name without "Next" is stored as the first-focusable time.
            if (r.benchmark_name().find("Next") != std::string::npos)
                _next = r.GetAdjustedRealTime();
            else
                _first = r.GetAdjustedRealTime();
        }
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        // Both times are in microseconds because the benchmarks are registered with that unit; 50
        // us gives 1e6 / 50 = 20000 searches a second. If either one did not run, its time is
        // still 0 and nothing is printed.
        if (_first > 0 && _next > 0)
            std::printf("next-object searches per second: %.0f; next / first-focusable time: %.2fx\n", 1e6 / _next,
                        _next / _first);
    }

private:
    double _next = 0, _first = 0;
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
