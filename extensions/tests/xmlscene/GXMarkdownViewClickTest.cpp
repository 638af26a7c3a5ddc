// A markdown view from an XML scene on a running director: the real pointer
// (xdotool) over a link turns it to the hover colour, and a real click opens
// the linked file in the same view.

#include "ControlTestSupport.h"

#include "gxext/xmlscene/GXBLoader.h"
#include "gxext/xmlscene/GXBLoaderNodeFactory.h"
#include "gxext/text/GXMarkdownView.h"

#include <fstream>

using namespace gx;
using namespace gx::extension;

namespace {

// Writes two markdown pages and an XML scene into root, loads the scene into the running one and
// drives it with pointer events. SetUp has to produce the files first, because the test body loads
// page.xml by bare name through the search paths, with root searched first.
class MarkdownClickTest : public gxctest::ControlTest {
protected:
    void SetUp() override
    {
        ControlTest::SetUp();
        GXFileUtils::sharedFileUtils()->setSearchPaths(
            {root + "/", std::string(KV_GENERATED_RESOURCES_DIR) + "/", std::string(KV_SOURCE_ROOT) + "/resources/"});
        // Each stream is a temporary that closes at the end of its statement, so the script is
        // complete on disk before python3 runs it below.
        std::ofstream(root + "/page.md") << "Go: [the next page](next.md)\n";
        std::ofstream(root + "/next.md") << "Arrived\n";
        std::ofstream(root + "/make.py") << R"(import plistlib, sys
p = lambda name, value: dict(name=name, value=value)
view = dict(baseClass='GXMarkdownView', properties=[
    p('position', [10.0, 100.0, 0]), p('contentSize', [1200.0, 300.0, 0]), p('anchorPoint', [0.0, 0.0]),
    p('scale', [0.25]), p('markdownViewLinkDefaultColor', [0, 255, 0]), p('markdownViewLinkHoverColor', [0, 0, 255]),
    p('markdownView', 'page.md')])
open(sys.argv[1] + '/page.xml', 'wb').write(plistlib.dumps({'nodeGraph': view}))
)";
        tool("/usr/bin/python3 " + root + "/make.py " + root);
    }
    static std::string firstWord(const GXMarkdownView& view)
    {
        // An empty string stands for a missing block, line, span or word, so the check after the
        // click can call this on a document of any shape.
        const auto& blocks = view.getDocument().blocks;
        if (blocks.empty() || blocks[0].lines.empty() || blocks[0].lines[0].spans.empty() ||
            blocks[0].lines[0].spans[0].words.empty())
            return "";
        return blocks[0].lines[0].spans[0].words[0].text;
    }
};

TEST_F(MarkdownClickTest, TheRealPointerHighlightsALinkAndAClickOpensItsFile)
{
    NodeFactory::NodeFactoryParameters parameters;
    parameters.fileLoader = GXFileUtils::sharedFileUtils();
    parameters.creationTable = &NodeFactory::defaultNodeCreators();
    parameters.parent = scene;
    std::shared_ptr<NodeFactory::GXBLoadingCache> cache;
    auto* view = dynamic_cast<GXMarkdownView*>(GXBLoading::loadNodeGraph("page.xml", parameters, cache, nullptr, {}));
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(firstWord(*view), "Go:");
    ASSERT_EQ(view->getDocument().links.size(), 1u);
    const auto link = view->getDocument().links[0];
    // Two frames: the first one measures the document, the second draws the links where they stay.
    frame();
    frame();
    const GXPoint origin = view->convertToWorldSpace(GXPoint(0, 0));
    const int x = static_cast<int>(origin.x + (link->x + link->width / 2) * view->getScaleX());
    // The link's box is in the view's unscaled units and scene y grows upwards, while window y
    // grows downwards. With the view at (10, 100) and scale 0.25, a link centre at (400, 40) lands
    // at scene (110, 110), so window y is kHeight - 110.
    const int y = kHeight - static_cast<int>(origin.y + (link->y + link->height / 2) * view->getScaleY());

    // Points into the current document, so it is read only before the click replaces that
    // document.
    const Span* linkSpan = nullptr;
    for (const Span& span : view->getDocument().blocks[0].lines[0].spans)
        if (span.link == link)
            linkSpan = &span;
    ASSERT_NE(linkSpan, nullptr);
    EXPECT_EQ(linkSpan->currentColor.g, 1.f);
    std::string out =
        xdotool("mousemove --window %1 " + std::to_string(x) + " " + std::to_string(y), [&] { return link->hovered; });
    ASSERT_TRUE(link->hovered) << out;
    EXPECT_EQ(linkSpan->currentColor.b, 1.f) << "the hover colour";

    // The click carries no position: it lands where the mousemove above left the pointer.
    out = xdotool("click 1", [&] { return firstWord(*view) == "Arrived"; });
    EXPECT_EQ(firstWord(*view), "Arrived") << out;
    EXPECT_TRUE(view->getDocument().links.empty());
}

} // namespace
