// XML scene loading measured in its steps against tinyxml2 parsing of the
// same bytes, and the markdown view's glyph renderer drawing 5,000 glyphs
// per frame (a private Xvfb when no display is set), raw and as a markdown
// view's page, with cmark parsing alone as the peer of the view's layout.

#include "gxext/xmlscene/GXBLoader.h"
#include "gxext/xmlscene/GXBLoaderExtraction.h"
#include "gxext/xmlscene/GXBLoaderNodeFactory.h"
#include "gxext/text/GXGlyphText.h"
#include "gxext/text/GXMarkdownView.h"

#include "testsupport/PrivateXServer.h"

#include "gx/GXArray.h"
#include "gx/GXDirector.h"
#include "gx/GXFileUtils.h"
#include "gx/GXLog.h"
#include "gx/GXNode.h"
#include "gx/GXTextureAtlas.h"
#include "gxplatform/GXEGLView.h"

#include <GL/gl.h>
#include <benchmark/benchmark.h>
#include <cmark.h>
#include <tinyxml2.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <unistd.h>

using namespace gx::extension;

namespace {

// Splits scene loading into parsing, element building, node building and property extraction, and
// times each step with the earlier ones done beforehand. The scene is a property list that this
// Python script writes once: a root with 1999 direct children. The text half draws glyphs on a
// lazily created window, first directly and then through a markdown view, and times the layout
// beside a bare cmark parse. The scene bytes, the glyph page and the view are kept between
// benchmarks, since the library calls a benchmark function several times. A reporter gathers the
// times and prints two ratios at the end.
const char* kScript = R"(import plistlib, sys
def node(i):
    p = lambda name, value, **kw: dict(name=name, value=value, **kw)
    return dict(baseClass='GXNodeRGBA' if i % 2 else 'GXNode', displayName='n%d' % i, properties=[
        p('position', [float(i % 97), float(i % 89), 0]), p('contentSize', [10.0, 20.0, 0]),
        p('anchorPoint', [0.5, 0.5]), p('scale', [1.5, 0.5]), p('skew', [1.0, 2.0]),
        p('rotation', 0.5, type='Radians'), p('tag', i), p('zOrder', i % 7), p('isVisible', True),
        p('ignoreAnchorPointForPosition', False), p('color', [i % 256, 10, 20]), p('opacity', 200),
        p('cascadedColor', True), p('cascadedOpacity', True), p('EXTRA_speed', i)])
root = node(0)
root['children'] = [node(i) for i in range(1, 2000)]
open(sys.argv[1], 'wb').write(plistlib.dumps({'nodeGraph': root}))
)";

// The folder stays until main removes it; an empty name means that no benchmark needed the scene.
std::string g_folder, g_bytes;

// Generates the scene on first use and then returns the stored text, so the Python run falls
// outside the timed loops.
const std::string& sceneBytes()
{
    if (!g_bytes.empty())
        return g_bytes;
    // An array, not a pointer to a literal, because mkdtemp writes the final name over the X
    // characters.
    char tmpl[] = "/tmp/xmlscene-bench.XXXXXX";
    g_folder = mkdtemp(tmpl);
    // The temporary stream closes at the end of this statement, so the script is completely on
    // disk before Python starts.
    std::ofstream(g_folder + "/make.py") << kScript;
    if (std::system(("/usr/bin/python3 " + g_folder + "/make.py " + g_folder + "/scene.xml").c_str()) != 0)
        std::fprintf(stderr, "python3 plistlib failed\n");
    std::stringstream in;
    in << std::ifstream(g_folder + "/scene.xml").rdbuf();
    g_bytes = in.str();
    return g_bytes;
}

// In a property list a value follows its key as the next sibling, so the dictionary is the element
// after the key. The result belongs to the document and is valid only as long as that lives.
tinyxml2::XMLElement* rootDict(tinyxml2::XMLDocument& doc)
{
    tinyxml2::XMLElement* key = GXBLoading::findKey(doc.FirstChildElement(), "nodeGraph", true);
    return key->NextSiblingElement();
}

void BM_Tinyxml2Parse(benchmark::State& state)
{
    const std::string& bytes = sceneBytes();
    for (auto _ : state) {
        // A new document per iteration puts its construction and destruction into the time. The
        // options match those of the other benchmarks, so they all work on the same kind of tree.
        tinyxml2::XMLDocument doc(true, tinyxml2::PRESERVE_WHITESPACE);
        doc.Parse(bytes.data(), bytes.size());
        benchmark::DoNotOptimize(doc.FirstChild());
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_Tinyxml2Parse)->Unit(benchmark::kMillisecond);

// Parsing is done once outside the loop; only turning the finished XML tree into elements is
// timed.
void BM_ElementBuilding(benchmark::State& state)
{
    tinyxml2::XMLDocument doc(true, tinyxml2::PRESERVE_WHITESPACE);
    doc.Parse(sceneBytes().data(), sceneBytes().size());
    for (auto _ : state) {
        GXBNodeElement root(rootDict(doc), {}, "scene.xml");
        benchmark::DoNotOptimize(root.children.size());
    }
}
BENCHMARK(BM_ElementBuilding)->Unit(benchmark::kMillisecond);

// Sets just the file loader and the table of node creators; the other parameters keep their
// defaults.
NodeFactory::NodeFactoryParameters parameters()
{
    NodeFactory::NodeFactoryParameters p;
    p.fileLoader = gx::GXFileUtils::sharedFileUtils();
    p.creationTable = &NodeFactory::defaultNodeCreators();
    return p;
}

void BM_NodeBuilding(benchmark::State& state)
{
    tinyxml2::XMLDocument doc(true, tinyxml2::PRESERVE_WHITESPACE);
    doc.Parse(sceneBytes().data(), sceneBytes().size());
    GXBNodeElement root(rootDict(doc), {}, "scene.xml");
    auto p = parameters();
    std::shared_ptr<NodeFactory::GXBLoadingCache> cache;
    for (auto _ : state) {
        // A pool for each iteration lets autoreleased objects go at the pop instead of piling up
        // over the run. Their release is therefore part of the time.
        gx::GXPoolManager::sharedPoolManager()->push();
        gx::GXNode* node = GXBLoading::buildNodeTree(root, p, cache, nullptr);
        // Counts the root and its direct children, 1 + 1999 = 2000 for the generated scene, or 0
        // if no node was built. It is read before the pop, which may free the node.
        state.counters["nodes"] = node ? 1 + node->getChildrenCount() : 0;
        gx::GXPoolManager::sharedPoolManager()->pop();
    }
}
BENCHMARK(BM_NodeBuilding)->Unit(benchmark::kMillisecond);

// Builds the tree once and times only reading the properties back from its children.
void BM_Extraction(benchmark::State& state)
{
    gx::GXPoolManager::sharedPoolManager()->push();
    tinyxml2::XMLDocument doc(true, tinyxml2::PRESERVE_WHITESPACE);
    doc.Parse(sceneBytes().data(), sceneBytes().size());
    GXBNodeElement root(rootDict(doc), {}, "scene.xml");
    auto p = parameters();
    std::shared_ptr<NodeFactory::GXBLoadingCache> cache;
    gx::GXNode* node = GXBLoading::buildNodeTree(root, p, cache, nullptr);
    // Holds the tree for the whole benchmark; the release after the loop is its counterpart.
    node->retain();
    const auto& table = Properties::Extraction::extractionFunctions();
    Properties::Extraction::NodePropertiesParameters params;
    std::size_t records = 0;
    for (auto _ : state) {
        gx::GXArray* children = node->getChildren();
        for (unsigned int i = 0; i < children->count(); ++i) {
            auto* child = static_cast<gx::GXNode*>(children->objectAtIndex(i));
            GXBNodeElement out;
            // Mirrors the script's choice of class, shifted by one because the root took number 0:
            // child 0 came from node(1), which is odd and therefore a GXNodeRGBA. This relies on
            // the children keeping the script's order.
            table.at(i % 2 ? "GXNode" : "GXNodeRGBA")(*child, out, params);
            records += out.properties.size();
        }
    }
    // The total covers all iterations, so dividing gives the records of one pass over the
    // children.
    state.counters["records"] = static_cast<double>(records) / state.iterations();
    node->release();
    gx::GXPoolManager::sharedPoolManager()->pop();
}
BENCHMARK(BM_Extraction)->Unit(benchmark::kMillisecond);

// ---- glyphs ----

struct GlyphPage {
    // Set only when no display was available; it then stays up for the rest of the process.
    testsupport::PrivateXServer* server = nullptr;
    gx::extension::FontFace face;
    gx::extension::GlyphMap glyphs;
    gx::extension::TextProgram program;
    std::vector<gx::extension::TextWord> words;
    gx::GXNode* node = nullptr;
    // Turned on as the last step of the setup, so a page without a window is never taken for a
    // usable one.
    bool ready = false;
};

// The order matters: a display has to exist before the window, the window before the text program,
// and the glyph map before the words that are split with it.
GlyphPage& page()
{
    static GlyphPage p;
    if (p.ready)
        return p;
    if (!std::getenv("DISPLAY"))
        p.server = new testsupport::PrivateXServer("1024x768x24");
    gx::GXDirector* director = gx::GXDirector::sharedDirector();
    gx::GXEGLView* view = gx::GXEGLView::create("glyph bench", 1024, 768);
    if (!view)
        return p;
    director->setOpenGLView(view);
    view->setDesignResolutionSize(1024, 768, gx::kResolutionShowAll);
    director->setProjection(gx::kGXDirectorProjection2D);
    gx::GXFileUtils::sharedFileUtils()->setSearchPaths(
        {std::string(KV_SOURCE_ROOT) + "/resources/", std::string(KV_GENERATED_RESOURCES_DIR) + "/"});
    p.glyphs =
        gx::extension::buildGlyphMap(p.face, {std::string(KV_GENERATED_RESOURCES_DIR) + "/fonts/arialmt.ttf", 0});
    p.node = gx::GXNode::create();
    // The page outlives this function, so it keeps its own reference to the node.
    p.node->retain();
    gx::extension::setUpTextProgram(p.program, p.node);
    std::string text;
    // Asks for 6000 characters because spaces do not count as glyphs. The sentence has 57
    // characters, 8 of them spaces, so 106 copies give 6042 characters and 5194 visible ones,
    // enough for 5000 glyphs.
    while (text.size() < 5000 * 6 / 5)
        text += "Lorem ipsum dolor sit amet, consectetur adipiscing elit. ";
    p.words = gx::extension::splitWords(text, p.glyphs, p.face);
    p.ready = true;
    return p;
}

void BM_GlyphPageFrame(benchmark::State& state)
{
    GlyphPage& p = page();
    if (!p.ready) {
        state.SkipWithError("no GL window");
        return;
    }
    std::size_t glyphCount = 0;
    unsigned int draws = 0;
    for (auto _ : state) {
        // The engine's draw counter keeps running, so the draws of one frame are the difference
        // across it.
        const unsigned int before = gx::g_uNumberOfDraws;
        glClear(GL_COLOR_BUFFER_BIT);
        // Program, uniforms and colour are set before the glyphs, which are drawn with whatever is
        // current.
        gx::gxGLUseProgram(p.program.program->getProgram());
        p.program.program->setUniformsForBuiltins();
        gx::extension::applyTextColor(p.program, {0.1f, 0.1f, 0.1f, 1});
        float x = 0, y = 740;
        glyphCount = 0;
        for (const auto& word : p.words) {
            // Tested between words, so the last word is finished: at one glyph per letter, 102
            // sentences make 4998 and the next "Lorem" brings the count to 5003.
            if (glyphCount >= 5000)
                break;
            if (x + word.width > 1024)
                x = 0, y -= 20;
            for (const auto& g : word.glyphs) {
                gx::extension::drawGlyph(g, x, y);
                x += g.advance;
                ++glyphCount;
            }
            x += p.glyphs[' '].advance;
        }
        // Waits until GL has done the work; without it the time could cover little more than
        // issuing the commands.
        glFinish();
        draws = gx::g_uNumberOfDraws - before;
    }
    state.counters["glyphs"] = static_cast<double>(glyphCount);
    state.counters["drawCalls"] = draws;
}
BENCHMARK(BM_GlyphPageFrame)->Unit(benchmark::kMillisecond);

// ---- the markdown view ----

// A page of about 5,000 glyphs: paragraphs with emphasis and links, a list, headings.
std::string markdownPage()
{
    std::string text;
    // The limit is on source characters. It is well above 5000 because markup, link targets and
    // spaces add length without visible glyphs.
    for (int i = 0; text.size() < 7400; ++i)
        text += "## Part " + std::to_string(i) +
                "\n\nLorem *ipsum* dolor sit amet, **consectetur** adipiscing elit, see [the rules](rules.md) "
                "for more.\n\n- sed do eiusmod\n- tempor incididunt\n\n";
    return text;
}

// Made once and kept for the frame and layout benchmarks. It returns null while there is no
// window, which the callers check.
GXMarkdownView* markdownView()
{
    static GXMarkdownView* view = nullptr;
    if (view || !page().ready)
        return view;
    const std::string folder = "/tmp/kv-markdown-bench-" + std::to_string(getpid()) + "/";
    std::system(("mkdir -p " + folder).c_str());
    std::ofstream(folder + "page.md") << markdownPage();
    view = GXMarkdownView::create();
    view->retain();
    view->setAnchorPoint(gx::GXPoint(0, 0));
    // Large in its own units but reduced by the scale below: 4000 x 3000 at 0.25 covers 1000 x
    // 750, which fits the 1024 x 768 window.
    view->setContentSize(gx::GXSize(4000, 3000));
    view->setScale(0.25f);
    view->initWithFile(folder + "page.md");
    // The file exists only during initWithFile, so the view must not need it afterwards.
    std::system(("rm -rf " + folder).c_str());
    return view;
}

void BM_MarkdownViewFrame(benchmark::State& state)
{
    GXMarkdownView* view = markdownView();
    if (!view) {
        state.SkipWithError("no GL window");
        return;
    }
    unsigned int draws = 0;
    for (auto _ : state) {
        const unsigned int before = gx::g_uNumberOfDraws;
        glClear(GL_COLOR_BUFFER_BIT);
        // Draws the view directly, without the director's main loop, so no other scene work enters
        // the time.
        view->visit();
        glFinish();
        draws = gx::g_uNumberOfDraws - before;
    }
    std::size_t glyphs = 0;
    // Counts the glyphs in the laid-out document after the timing, not the ones drawn.
    for (const TextBlock& block : view->getDocument().blocks)
        for (const TextLine& line : block.lines)
            for (const Span& span : line.spans)
                for (const TextWord& word : span.words)
                    glyphs += word.glyphs.size();
    state.counters["glyphs"] = static_cast<double>(glyphs);
    state.counters["drawCalls"] = draws;
}
BENCHMARK(BM_MarkdownViewFrame)->Unit(benchmark::kMillisecond);

void BM_CmarkParse(benchmark::State& state)
{
    const std::string text = markdownPage();
    for (auto _ : state) {
        cmark_node* document = cmark_parse_document(text.data(), text.size(), CMARK_OPT_DEFAULT);
        benchmark::DoNotOptimize(document);
        // The caller owns the tree cmark returns, so freeing it is part of each iteration.
        cmark_node_free(document);
    }
}
BENCHMARK(BM_CmarkParse)->Unit(benchmark::kMillisecond);

void BM_MarkdownLayout(benchmark::State& state)
{
    GXMarkdownView* view = markdownView();
    if (!view) {
        state.SkipWithError("no GL window");
        return;
    }
    const std::string text = markdownPage();
    // A copy of the view's caches, so layout starts with the glyphs the view already has and
    // leaves the view's own maps alone.
    std::map<std::string, GlyphMap> caches = view->getGlyphCaches();
    FontFace face;
    MarkdownDocument document;
    // Uses the width given to the view, 4000, and lays out into the same document each time.
    for (auto _ : state)
        document.layout(caches, face, text.data(), text.size(), *view, {"", {}}, view->getColors(), 4000);
}
BENCHMARK(BM_MarkdownLayout)->Unit(benchmark::kMillisecond);

// Results arrive in separate reports, so they are collected by name and compared only when the run
// is complete.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            _ms[run.benchmark_name()] = run.GetAdjustedRealTime();
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        // Presence is checked with count first, because operator[] would add a missing name with
        // time zero. The four benchmarks compared all use milliseconds, so their times divide
        // directly.
        if (_ms.count("BM_Tinyxml2Parse") && _ms.count("BM_ElementBuilding") && _ms["BM_Tinyxml2Parse"] > 0)
            std::printf("element building / tinyxml2 parsing: %.2f\n",
                        _ms["BM_ElementBuilding"] / _ms["BM_Tinyxml2Parse"]);
        if (_ms.count("BM_CmarkParse") && _ms.count("BM_MarkdownLayout") && _ms["BM_CmarkParse"] > 0)
            std::printf("markdown layout (cmark parse included) / cmark parsing alone: %.2f\n",
                        _ms["BM_MarkdownLayout"] / _ms["BM_CmarkParse"]);
    }

private:
    std::map<std::string, double> _ms;
};

} // namespace

int main(int argc, char** argv)
{
    // An empty sink drops the engine's log lines, keeping their output out of the timings and the
    // result table.
    gx::setLogSink([](gx::LogSeverity, const std::string&, const std::string&) {});
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    if (!g_folder.empty())
        std::system(("rm -rf " + g_folder).c_str());
    return 0;
}
