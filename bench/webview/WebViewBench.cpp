// Milliseconds from loadURL to the page-loaded report for a local page of
// the kind the program shows (rules text: headings, paragraphs, a list and
// a table), at two lengths.
#include <gxplatform/WebViewHost.h>
#include <testsupport/Files.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

namespace {

// Writes a generated rules page to a temporary file and times how long a web view host takes to
// load it. Each section repeats the same heading, paragraph, list and table, so the page grows
// evenly with the section count. The benchmark relies on the page-loaded callback firing before
// loadURL returns: it stops the clock right after the call and gives up with an error if the
// report has not come.
std::string rulesPage(int sections)
{
    std::string html = "<html><head><style>h2{color:#402000} td{border:1px solid #888}</style></head><body>";
    for (int s = 0; s < sections; ++s) {
        html += "<h2>Section " + std::to_string(s) + "</h2>";
        html += "<p>Each turn a player conquers regions with the tokens of the active race, then redeploys them. "
                "A region held at the end of the turn scores one coin; <b>special</b> regions score more.</p>";
        html += "<ul><li>Pick a combo</li><li>Conquer</li><li>Redeploy</li></ul>";
        html += "<table><tr><th>Region</th><th>Cost</th></tr><tr><td>Mountain</td><td>3</td></tr>"
                "<tr><td>Forest</td><td>2</td></tr></table>";
    }
    return html + "</body></html>";
}

void BM_WebViewLoadLocalPage(benchmark::State& state)
{
    testsupport::TempDir dir;
    const std::string path = dir.file("rules.html");
    testsupport::writeFile(path, rulesPage(static_cast<int>(state.range(0))));
    auto host = std::make_shared<gx::extension::WebViewHost>(false);
    host->init();
    host->move(0, 0, 800, 600);
    bool finished = false;
    host->setPageLoadedCallback([&] { finished = true; });
    host->setLoadFailedCallback([&](const std::string& why) { state.SkipWithError(why.c_str()); });
    for (auto _ : state) {
        // Cleared before each load, or the report from the previous one would hide a load that
        // never finished.
        finished = false;
        const auto start = std::chrono::steady_clock::now();
        host->loadURL("file://" + path);
        const auto end = std::chrono::steady_clock::now();
        if (!finished) {
            state.SkipWithError("no page-loaded report");
            break;
        }
        // The benchmark is registered with manual time, so each iteration has to hand in its own
        // figure, in seconds. Only the loadURL call is counted.
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
    // Read back while the temporary directory still exists.
    state.counters["bytes"] = static_cast<double>(testsupport::readFile(path).size());
}
// The two lengths differ tenfold, which shows how much of the time grows with the page and how
// much is fixed.
BENCHMARK(BM_WebViewLoadLocalPage)
    ->Arg(4)
    ->Arg(40)
    ->ArgName("sections")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
