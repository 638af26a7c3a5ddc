// The markdown view under a private Xvfb: what documents lay out into
// (checked against cmark's own XML), wrapping, pixels read back in the text,
// link and hover colours, a click that opens the linked file, images, a long
// document in a scroll view, refused targets and unreadable files, and the
// view built from an XML scene.

#include "GXTextureTestSupport.h"

#include "gxext/xmlscene/GXBLoader.h"
#include "gxext/xmlscene/GXBLoaderNodeFactory.h"
#include "gxext/text/GXMarkdownView.h"
#include "gxext/scroll/GXScrollView.h"

#include "gx/kazmath.h"

#include <algorithm>
#include <filesystem>

using namespace gx;
using namespace gx::extension;

namespace {

// Turns markdown text into a loaded view and checks it at three levels: the laid-out document, the
// pixels it draws and its answers to touches. Tests write files under m_resources, the first
// search path, and load them by relative name. A draw also updates the view's measured size and
// link positions, so tests that aim at a link or read the height draw first. Loading another file
// replaces the document, and references into the old one must not be used afterwards.
class MarkdownViewTest : public gxtest::GLTest {
protected:
    void SetUp() override
    {
        GLTest::SetUp();
        fileUtils()->setSearchPaths(
            {m_resources, std::string(KV_GENERATED_RESOURCES_DIR) + "/", std::string(KV_SOURCE_ROOT) + "/resources/"});
    }
    void write(const std::string& name, const std::string& text)
    {
        // Makes the folder for names such as "docs/a.md". For "doc.md" the parent is the resource
        // folder itself, and an existing folder is no error.
        std::filesystem::create_directories(std::filesystem::path(m_resources + name).parent_path());
        gxtest::writeFile(m_resources + name, text);
    }
    // A view of the given width showing text from "doc.md".
    GXMarkdownView* show(const std::string& markdown, float width = 4000)
    {
        // Each call reuses the same name, so a later openLink("doc.md") reloads the text of the
        // latest call.
        write("doc.md", markdown);
        GXMarkdownView* view = GXMarkdownView::create();
        view->setAnchorPoint(GXPoint(0, 0));
        // The width has to be set before the file is loaded, because loading wraps the lines to
        // it. The default of 4000 leaves the short test texts unwrapped.
        view->setContentSize(GXSize(width, 300));
        // EXPECT and not ASSERT: a fatal assertion returns without a value, which does not compile
        // in a function that returns a pointer.
        EXPECT_TRUE(view->initWithFile("doc.md"));
        return view;
    }
    std::vector<unsigned char> drawAlone(GXNode* node)
    {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        // The push and pop keep the node's transform from leaking into the next draw.
        kmGLPushMatrix();
        node->visit();
        kmGLPopMatrix();
        glFinish();
        std::vector<unsigned char> px(320 * 240 * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        // Rows come back bottom first, so pixel (x, y) starts at byte (y * 320 + x) * 4 with y
        // counted upwards, as in the scene.
        glReadPixels(0, 0, 320, 240, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
        return px;
    }
    // Pixels whose strongest channel is the given one (0 red, 1 green, 2 blue).
    static int lit(const std::vector<unsigned char>& px, int channel)
    {
        int n = 0;
        for (std::size_t i = 0; i < px.size(); i += 4) {
            const unsigned char* p = &px[i];
            // The modulo wraps to the other two channels: for blue (2) they are 0 and 1. Mixed
            // colours such as white or yellow count for no channel, and neither do dim glyph
            // edges.
            if (p[channel] > 100 && p[(channel + 1) % 3] < 40 && p[(channel + 2) % 3] < 40)
                ++n;
        }
        return n;
    }
    GXTouch* touchAt(const GXPoint& scene)
    {
        auto* touch = new GXTouch();
        touch->autorelease();
        // Touch positions count y from the top of the 240-high screen. Scene y 110 is stored as
        // 130, and getLocation must turn it back into 110, which the two checks confirm.
        touch->setTouchInfo(0, scene.x, 240 - scene.y);
        EXPECT_NEAR(touch->getLocation().x, scene.x, 0.5f);
        EXPECT_NEAR(touch->getLocation().y, scene.y, 0.5f);
        return touch;
    }
    // A link's centre in scene coordinates.
    static GXPoint centreOf(GXMarkdownView* view, const LinkButton& link)
    {
        const GXPoint origin = view->convertToWorldSpace(GXPoint(0, 0));
        // The link's box is unscaled, so its centre is scaled before the origin is added. With
        // origin x 10, scale 0.25, link x 40 and width 200, the result is 10 + 140 * 0.25 = 45.
        return GXPoint(origin.x + (link.x + link.width / 2) * view->getScaleX(),
                       origin.y + (link.y + link.height / 2) * view->getScaleY());
    }
};

// Blocks joined by " | ", lines by " / ", words by " "; an indentation word shows as "_".
std::string shown(const GXMarkdownView& view)
{
    std::string out;
    for (const TextBlock& block : view.getDocument().blocks) {
        // Compares addresses, not contents, so two blocks with equal text still get a separator.
        if (&block != &view.getDocument().blocks.front())
            out += " | ";
        for (const TextLine& line : block.lines) {
            if (&line != &block.lines.front())
                out += " / ";
            std::string words;
            for (const Span& span : line.spans)
                for (const TextWord& word : span.words) {
                    // An empty word without width shows nothing and is skipped. An empty word with
                    // a width is indentation and becomes "_" below.
                    if (word.text.empty() && !word.width)
                        continue;
                    words += (words.empty() ? "" : " ") + (word.text.empty() ? std::string("_") : word.text);
                }
            out += words;
        }
    }
    return out;
}

TEST_F(MarkdownViewTest, DocumentsLayOutIntoTheBlocksLinesAndWordsTheyShow)
{
    // Lines and blocks without words still get their separators. A list opens with an empty line,
    // hence the leading " / ". The code fence and the rule are two blocks that show no words,
    // which gives "" + " | " + "" + " | " + "end".
    struct Case {
        const char* markdown;
        const char* expected;
    } cases[] = {
        {"Hello world", "Hello world"},
        {"# Title\n\nBody text", "Title | Body text"},
        {"soft\nbreak", "soft break"},
        {"hard  \nbreak", "hard / break"},
        {"a *b* **c** [d](e.md)", "a b c d"},
        {"- one\n- two", " / one / two"},
        {"- a\n  - b", " / a / _ b _"},
        {"```\ncode\n```\n\n---\n\nend", " |  | end"},
        {"> quoted", "quoted"},
    };
    for (const Case& c : cases) {
        GXMarkdownView* view = show(c.markdown);
        EXPECT_EQ(shown(*view), c.expected) << c.markdown;
    }
}

TEST_F(MarkdownViewTest, BlockCountMatchesCmarksOwnXmlAndHeadingsUseTheBoldFont)
{
    const std::string doc = "# One\n\nTwo *and* three.\n\n- four\n- five\n\n> six\n\n    seven\n\n***\n\n## Eight\n";
    GXMarkdownView* view = show(doc);
    std::string out;
    ASSERT_EQ(gxtest::run("cmark -t xml " + m_resources + "doc.md | xmllint --xpath 'count(/*/*)' -", &out), 0) << out;
    EXPECT_EQ(std::to_string(view->getDocument().blocks.size()) + "\n", out);
    EXPECT_EQ(view->getDocument().blockSpacing, 100);

    const auto& caches = view->getGlyphCaches();
    ASSERT_EQ(caches.size(), 4u);
    const TextWord& heading = view->getDocument().blocks[0].lines[0].spans[0].words[0];
    int bold = 0;
    // A word is as wide as the sum of its glyph advances, so a match with the bold cache's
    // advances shows which font measured the heading.
    for (char ch : std::string("One"))
        bold += caches.at("Bold").at(ch).advance;
    EXPECT_EQ(static_cast<int>(heading.width), bold);
    EXPECT_EQ(view->getDocument().blocks[0].lines[0].spans[0].height, 70);
}

TEST_F(MarkdownViewTest, LongParagraphsWrapAtTheViewsWidthAndKeepEveryWord)
{
    std::string text;
    for (int i = 0; i < 40; ++i)
        text += "word" + std::to_string(i) + " ";
    GXMarkdownView* view = show(text, 900);
    const TextBlock& block = view->getDocument().blocks.at(0);
    EXPECT_GT(block.lines.size(), 3u);
    std::string joined;
    for (const TextLine& line : block.lines) {
        // widthFor counts one space per word, but a line has one gap fewer than it has words.
        // Starting at minus one space corrects this: three words of 100 with a space of 20 give 3
        // * 120 - 20 = 340.
        int width = -line.spaceWidth;
        for (const Span& span : line.spans)
            width += span.widthFor(line.spaceWidth);
        EXPECT_LT(width, 900);
    }
    for (int i = 0; i < 40; ++i)
        joined += (i ? " " : "") + ("word" + std::to_string(i));
    std::string all = shown(*view);
    // Removing the slash from "word5 / word6" leaves two spaces, which the loop below reduces to
    // one. The source text has no slashes of its own, so nothing else is lost.
    all.erase(std::remove(all.begin(), all.end(), '/'), all.end());
    std::string squeezed;
    for (char ch : all)
        if (!(ch == ' ' && !squeezed.empty() && squeezed.back() == ' '))
            squeezed += ch;
    EXPECT_EQ(squeezed, joined);

    // Wrapping keeps to the width the view was given, not the narrower one a draw measured.
    drawAlone(view);
    // Taken before openLink, since block refers to the document that the reload replaces. The
    // check after it fetches the block again.
    const std::size_t lineCount = block.lines.size();
    EXPECT_TRUE(view->openLink("doc.md"));
    EXPECT_EQ(view->getDocument().blocks.at(0).lines.size(), lineCount);

    // Styled words are spans of their own: their spaces count on the line too, once each.
    std::string styled;
    for (int i = 0; i < 40; ++i)
        styled += (i % 2 ? "*styled*" : "**word**") + std::string(" ");
    GXMarkdownView* spans = show(styled, 900);
    EXPECT_GT(spans->getDocument().blocks.at(0).lines.size(), 3u);
    for (const TextLine& line : spans->getDocument().blocks.at(0).lines) {
        int width = -line.spaceWidth, words = 0;
        for (const Span& span : line.spans) {
            width += span.widthFor(line.spaceWidth);
            words += static_cast<int>(span.words.size());
        }
        EXPECT_LT(width, 900);
        int glyphs = 0;
        for (const Span& span : line.spans)
            for (const TextWord& word : span.words)
                glyphs += static_cast<int>(word.width);
        // Ties the measured width to the glyphs alone: a space dropped or counted twice where two
        // spans meet would break the equality even if the line still fitted.
        EXPECT_EQ(width, glyphs + (words - 1) * line.spaceWidth) << "one space between words";
    }
}

TEST_F(MarkdownViewTest, AWrappedLinkStaysClickableOnBothLines)
{
    GXMarkdownView* view = show("[a link long enough to wrap](next.md)", 700);
    const auto& lines = view->getDocument().blocks.at(0).lines;
    ASSERT_GE(lines.size(), 2u);
    const auto& links = view->getDocument().links;
    ASSERT_GE(links.size(), 2u);
    for (const auto& link : links)
        EXPECT_EQ(link->url, "next.md");
    // The paragraph holds nothing but the link, so each span with words must carry one. A part
    // that lost its link in the wrap would show up here.
    for (const TextLine& line : lines)
        for (const Span& span : line.spans)
            if (!span.words.empty()) {
                EXPECT_TRUE(span.link) << span.words[0].text;
                EXPECT_EQ(span.currentColor.r, 0.f) << "drawn in the link colour, not the text colour";
            }
    EXPECT_NE(links[0], links[1]) << "each part has its own area";
}

TEST_F(MarkdownViewTest, GlyphsAbove255AreRenderedOnceAndKept)
{
    GXMarkdownView* view = show("\xE2\x82\xAC one\n\n\xE2\x82\xAC two");
    const std::size_t size = view->getGlyphCaches().at("Regular").size();
    // 256 entries for the codes 0 to 255 plus one for U+20AC, although the sign occurs in two
    // paragraphs.
    EXPECT_EQ(size, 257u) << "the euro sign joined the view's own cache once";
    const unsigned int texture = view->getGlyphCaches().at("Regular").at(0x20AC).texture;
    EXPECT_NE(texture, 0u);
    // Reloads the same file in the same view, so the size and texture compared below show whether
    // the cache outlives a document.
    ASSERT_TRUE(view->openLink("doc.md"));
    EXPECT_EQ(view->getGlyphCaches().at("Regular").size(), size);
    EXPECT_EQ(view->getGlyphCaches().at("Regular").at(0x20AC).texture, texture) << "not rendered again";
}

TEST_F(MarkdownViewTest, NarrowViewsNestedListsAndOverlongWordsStillFinish)
{
    // At this width the long word cannot fit on a line even by itself. Layout has to place it
    // anyway and move on, or it would never reach "dd".
    GXMarkdownView* view = show("- a\n  - b\n    - cccccccccccccccccccccccccccccc dd\n", 60);
    const std::string text = shown(*view);
    EXPECT_NE(text.find("cccccccccccccccccccccccccccccc"), std::string::npos) << text;
    EXPECT_NE(text.find("dd"), std::string::npos) << text;
    // With a width of zero no word fits, the extreme case of the same rule.
    view = show("plain words here", 0);
    EXPECT_NE(shown(*view).find("here"), std::string::npos);
}

TEST_F(MarkdownViewTest, TextAndLinksAreDrawnInTheirColoursAndALinkTurnsOnHoverAndPress)
{
    write("next.md", "Next page");
    GXMarkdownView* view = GXMarkdownView::create();
    view->setAnchorPoint(GXPoint(0, 0));
    view->setContentSize(GXSize(1000, 300));
    view->setScale(0.25f);
    view->setPosition(GXPoint(10, 100));
    view->setTextColor(255, 0, 0, 255);
    view->setLinkColor(0, 255, 0, 255);
    view->setLinkHoverColor(0, 0, 255, 255);
    view->setLinkActiveColor(255, 255, 0, 255);
    // Written by hand instead of through show(), so that scale, position and colours are in place
    // before the file is loaded.
    write("doc.md", "Red [green](next.md)");
    ASSERT_TRUE(view->initWithFile("doc.md"));

    // This draw also gives the link the position that centreOf relies on below.
    std::vector<unsigned char> px = drawAlone(view);
    EXPECT_GT(lit(px, 0), 30) << "plain text in the text colour";
    EXPECT_GT(lit(px, 1), 30) << "the link in its colour at rest";
    EXPECT_EQ(lit(px, 2), 0);
    ASSERT_EQ(view->getDocument().links.size(), 1u);
    // A reference into the current document, valid until the touch ends and the linked file
    // replaces it.
    const LinkButton& link = *view->getDocument().links[0];
    EXPECT_GT(link.width, 0);
    EXPECT_EQ(link.height, 70);

    const GXPoint over = centreOf(view, link);
    view->onMouseOver(over);
    EXPECT_TRUE(link.hovered);
    px = drawAlone(view);
    EXPECT_GT(lit(px, 2), 30) << "hover colour";
    EXPECT_EQ(lit(px, 1), 0);
    // Just inside the view's corner at (10, 100) but off the link, so the hover has to end
    // although the pointer is still over the view.
    view->onMouseOver(GXPoint(12, 101));
    EXPECT_FALSE(link.hovered);
    px = drawAlone(view);
    EXPECT_GT(lit(px, 1), 30) << "back to the rest colour";

    EXPECT_FALSE(view->gxTouchBegan(touchAt(GXPoint(12, 110)), nullptr)) << "plain text is not claimed";
    const GXPoint press = centreOf(view, link); // where the last draw put it
    ASSERT_TRUE(view->gxTouchBegan(touchAt(press), nullptr));
    px = drawAlone(view);
    int yellow = 0;
    // The pressed colour lights red and green together, which lit() counts for neither channel, so
    // these pixels need a count of their own.
    for (std::size_t i = 0; i < px.size(); i += 4)
        yellow += px[i] > 100 && px[i + 1] > 100 && px[i + 2] < 40;
    EXPECT_GT(yellow, 30) << "pressed colour";
    // The file opens when the touch ends on the link, not when it begins: the draw in between
    // still shows the old page in its pressed colour.
    view->gxTouchEnded(touchAt(press), nullptr);
    EXPECT_EQ(shown(*view), "Next page") << "the click opened the linked file";
    EXPECT_TRUE(view->getDocument().links.empty());
}

TEST_F(MarkdownViewTest, ImagesAreChildrenAndLeaveWithTheirDocument)
{
    std::string out;
    std::filesystem::create_directories(m_resources + "pics");
    ASSERT_EQ(gxtest::run("convert -size 40x20 xc:lime -depth 8 PNG32:" + m_resources + "pics/dot.png", &out), 0)
        << out;
    write("pics/page.md", "![dot](dot.png) after");
    write("pics/other.md", "no picture");
    GXMarkdownView* view = GXMarkdownView::create();
    view->setContentSize(GXSize(2000, 300));
    ASSERT_TRUE(view->initWithFile("pics/page.md"));
    EXPECT_EQ(view->getBaseDirectory(), "pics/");
    ASSERT_EQ(view->getChildrenCount(), 1u);
    // Refers into the document and is last read before loadFile replaces it.
    const Span& image = view->getDocument().blocks.at(0).lines.at(0).spans.at(0);
    ASSERT_TRUE(image.image);
    EXPECT_EQ(image.height, 20);
    // An image span is as wide as its picture and ignores the space width passed in, 50 here.
    EXPECT_EQ(image.widthFor(50), 40);
    // Anchored at its top left corner, so the sprite hangs down from the point where it is placed.
    EXPECT_EQ(image.image->sprite->getAnchorPoint(), GXPoint(0, 1));
    // The bare name is found because targets are resolved against the folder of the current
    // document, "pics/".
    ASSERT_TRUE(view->loadFile("other.md"));
    EXPECT_EQ(view->getChildrenCount(), 0u) << "the replaced document's image left the view";

    write("pics/wrap.md", "before ![dot](dot.png)");
    // The 40-wide image fits into 60 by itself but not behind the word "before". The new width
    // takes effect with the load that follows.
    view->setContentSize(GXSize(60, 300));
    ASSERT_TRUE(view->loadFile("wrap.md"));
    const auto& lines = view->getDocument().blocks.at(0).lines;
    ASSERT_EQ(lines.size(), 2u) << "an image that does not fit moves whole to the next line";
    EXPECT_TRUE(lines[0].spans.at(0).words.at(0).text == "before");
    // Searches the whole line, as the image need not be its first span.
    EXPECT_TRUE(std::any_of(lines[1].spans.begin(), lines[1].spans.end(), [](const Span& sp) { return !!sp.image; }));
    EXPECT_EQ(lines[1].height, 20) << "a line as high as its image";
}

TEST_F(MarkdownViewTest, TargetsOutsideTheResourceFoldersAndUnreadableFilesAreRefused)
{
    write("top.md", "top");
    // From "docs/" the first target climbs one level and stays inside at "top.md". The second
    // climbs two levels from a depth of one and so leaves the resource root.
    write("docs/a.md", "[up](../top.md) ![x](../../secret.png)");
    // Must exist before the view loads, because the refusal of the image is logged during layout.
    gxtest::LogCapture logs;
    GXMarkdownView* view = GXMarkdownView::create();
    view->setContentSize(GXSize(2000, 300));
    ASSERT_TRUE(view->initWithFile("docs/a.md"));
    EXPECT_EQ(logs.count("GXMarkdownView: the target '../../secret.png' leaves the resource folders"), 1);
    EXPECT_EQ(view->getChildrenCount(), 0u);
    const std::string before = shown(*view);
    for (const char* target :
         {"../../etc/passwd", "/etc/passwd", "http://example.com/a.md", "file:///etc/passwd", "..", ""}) {
        // A refused target must change nothing: the base directory and the shown text are compared
        // after each one, so that later relative links still resolve from "docs/".
        EXPECT_FALSE(view->openLink(target)) << target;
        EXPECT_EQ(view->getBaseDirectory(), "docs/") << target;
        EXPECT_EQ(shown(*view), before) << target;
    }
    // This name stays inside the folders and fails only when it is read, so it takes the other
    // error path. The message names the joined path, and the old document stays.
    EXPECT_FALSE(view->loadFile("missing.md"));
    EXPECT_EQ(logs.count("GXMarkdownView: cannot read the markdown file 'docs/missing.md'"), 1);
    EXPECT_EQ(view->getBaseDirectory(), "docs/");
    EXPECT_EQ(shown(*view), before);

    ASSERT_TRUE(view->openLink("../top.md"));
    EXPECT_EQ(view->getBaseDirectory(), "") << "a file without a folder stays relative to the resource roots";
    EXPECT_EQ(shown(*view), "top");
    write("docs/b.md", "b");
    // Resolves only because the base directory is now empty. From "docs/" the same target would
    // mean "docs/docs/b.md".
    EXPECT_TRUE(view->openLink("docs/b.md"));
}

TEST_F(MarkdownViewTest, ALongDocumentInAScrollViewStartsAtItsTopAndScrolls)
{
    std::string text;
    for (int i = 0; i < 12; ++i)
        text += "Paragraph " + std::to_string(i) + "\n\n";
    write("doc.md", text);
    GXMarkdownView* view = GXMarkdownView::create();
    view->setAnchorPoint(GXPoint(0, 0));
    view->setContentSize(GXSize(1000, 100));
    view->setScale(0.25f);
    ASSERT_TRUE(view->initWithFile("doc.md"));
    GXScrollView* scroll = GXScrollView::create(GXSize(300, 200), view);
    ASSERT_NE(scroll, nullptr);
    EXPECT_TRUE(view->needsScrollToTop());
    drawAlone(scroll);
    EXPECT_FALSE(view->needsScrollToTop());
    // Read after the draw, which replaces the height of 100 given above with the measured one. The
    // scroll view works in scaled units, hence the factor.
    const float height = view->getContentSize().height * view->getScaleY();
    EXPECT_GT(height, 200) << "the document is taller than the view";
    // The container's top meets the view's top whatever the view's anchor point (0.5 here).
    ASSERT_EQ(scroll->getAnchorPoint().y, 0.5f);
    // The offset is the container's bottom edge relative to the view's. For a height of 500 it is
    // 200 - 500 = -300, which puts the container's top edge at 200, level with the top of the
    // view.
    const float top = 200 - height;
    EXPECT_NEAR(scroll->getContentOffset().y, top, 0.5f) << "scrolled to its top";
    EXPECT_LT(scroll->minContainerOffset().y, scroll->maxContainerOffset().y);
    // The largest offset pushes the container up as far as it goes and shows the end of the
    // document.
    scroll->setContentOffset(GXPoint(0, scroll->maxContainerOffset().y));
    EXPECT_NEAR(scroll->getContentOffset().y, scroll->maxContainerOffset().y, 0.5f);
    EXPECT_NE(scroll->getContentOffset().y, top);
    // At its top the view shows the first paragraph in its upper band; scrolled, it shows something else.
    auto whiteInTopBand = [&](const std::vector<unsigned char>& px) {
        int n = 0;
        // Rows count from the bottom, so 150 to 199 are the top quarter of the 200-high view.
        for (int y = 150; y < 200; ++y)
            for (int x = 0; x < 300; ++x) {
                const unsigned char* p = &px[(y * 320 + x) * 4];
                n += p[0] > 100 && p[1] > 100 && p[2] > 100;
            }
        return n;
    };
    const std::vector<unsigned char> scrolled = drawAlone(scroll);
    scroll->setContentOffset(GXPoint(0, top));
    const std::vector<unsigned char> atTop = drawAlone(scroll);
    EXPECT_GT(whiteInTopBand(atTop), 20);
    EXPECT_NE(atTop, scrolled);
}

TEST_F(MarkdownViewTest, AnXmlSceneBuildsTheViewWithItsFontsColoursAndFile)
{
    write("docs/page.md", "# Help\n\nSee [more](more.md).");
    // The file comes first in the property list, ahead of colours, bold font and size, so the
    // checks below also show that those still reach the view when they are listed after it.
    gxtest::writeFile(m_resources + "make.py", R"(import plistlib, sys
p = lambda name, value: dict(name=name, value=value)
view = dict(baseClass='GXMarkdownView', displayName='help', properties=[
    p('markdownView', 'docs/page.md'), p('markdownViewTextColor', [10, 20, 30]),
    p('markdownViewLinkDefaultColor', [0, 255, 0]), p('markdownViewLinkHoverColor', [1, 2, 3]),
    p('markdownViewLinkActiveColor', [4, 5, 6]), p('markdownViewBoldFont', 'fonts/arialmt.ttf'),
    p('contentSize', [1500.0, 300.0, 0]), p('anchorPoint', [0.0, 0.0]), p('tag', 5)])
open(sys.argv[1] + 'help.xml', 'wb').write(plistlib.dumps({'nodeGraph': view}))
)");
    std::string out;
    ASSERT_EQ(gxtest::run("/usr/bin/python3 " + m_resources + "make.py " + m_resources, &out), 0) << out;
    NodeFactory::NodeFactoryParameters parameters;
    parameters.fileLoader = fileUtils();
    parameters.creationTable = &NodeFactory::defaultNodeCreators();
    std::shared_ptr<NodeFactory::GXBLoadingCache> cache;
    auto* view = dynamic_cast<GXMarkdownView*>(GXBLoading::loadNodeGraph("help.xml", parameters, cache, nullptr, {}));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->getAssignedName(), "help");
    EXPECT_EQ(view->getTag(), 5);
    EXPECT_TRUE(view->isTouchEnabled());
    EXPECT_FLOAT_EQ(view->getColors().text.g, 20 / 255.f);
    // The scene gives three colour components, and the missing alpha has to come out as opaque.
    EXPECT_FLOAT_EQ(view->getColors().text.a, 1.f);
    EXPECT_FLOAT_EQ(view->getColors().link.g, 1.f);
    EXPECT_FLOAT_EQ(view->getColors().hover.b, 3 / 255.f);
    EXPECT_FLOAT_EQ(view->getColors().active.r, 4 / 255.f);
    EXPECT_EQ(view->getFonts().at("Bold").path, "fonts/arialmt.ttf");
    EXPECT_EQ(view->getBaseDirectory(), "docs/");
    // The full stop follows the link as a word of its own, and shown() puts a space between words,
    // hence "more .".
    EXPECT_EQ(shown(*view), "Help | See more .");
    ASSERT_EQ(view->getDocument().links.size(), 1u);
    EXPECT_EQ(view->getDocument().links[0]->url, "more.md");
}

} // namespace
