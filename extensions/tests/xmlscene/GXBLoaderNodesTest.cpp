// The XML scene loader building real nodes under a private Xvfb: a colour
// layer with a sprite drawn and read back, skeleton nodes from scenes,
// resource errors, kept descriptions, and extraction with the loaded list as
// reference, written back to plist XML that xmllint accepts and the loader
// reads again.

#include "GXBPlistWriter.h"
#include "GXTextureTestSupport.h"

#include "gxext/xmlscene/GXBLoader.h"
#include "gxext/xmlscene/GXBLoaderExtraction.h"
#include "gxext/xmlscene/GXBLoaderNodeFactory.h"
#include "gxext/scroll/GXScrollView.h"

#include "gxspine/SkeletonRenderer.h"

#include "gx/GXArray.h"
#include "gx/GXLayerColor.h"
#include "gx/GXSprite.h"
#include "gx/GXSpriteFrame.h"
#include "gx/GXTextureCache.h"
#include "gx/kazmath.h"

#include <tinyxml2.h>

#include <algorithm>
#include <set>
#include <sstream>

using namespace gx;
using namespace gx::extension;
using namespace gx::extension::Properties;
using namespace gx::extension::Properties::Extraction;
using namespace gxbplist;

namespace {

// Tests write a scene with python(), build it with load() and, where the picture matters, read it
// back with drawAlone(). The parameters point at the shared texture and frame caches, which
// TearDown purges.
class NodesTest : public gxtest::GLTest {
protected:
    void SetUp() override
    {
        GLTest::SetUp();
        parameters.fileLoader = fileUtils();
        parameters.textureCache = GXTextureCache::sharedTextureCache();
        parameters.spriteFrameCache = GXSpriteFrameCache::sharedSpriteFrameCache();
        parameters.creationTable = &NodeFactory::defaultNodeCreators();
        std::string out;
        // Lime is full green, 0,255,0. The CSS colour named green is 0,128,0 and would miss
        // colourAt's threshold of more than 200.
        ASSERT_EQ(gxtest::run("convert -size 8x8 xc:lime -depth 8 PNG32:" + m_resources + "green.png", &out), 0) << out;
    }
    void TearDown() override
    {
        // Frames go before the textures they refer to, and both go before the base class tears
        // down, so nothing cached by one test is found by the next.
        GXSpriteFrameCache::purgeSharedSpriteFrameCache();
        GXTextureCache::purgeSharedTextureCache();
        GLTest::TearDown();
    }
    // The resource directory reaches the script as argv[1] and ends in a slash. ASSERT_EQ returns
    // from this helper alone: after a failed script the calling test still goes on to its load.
    void python(const std::string& script)
    {
        gxtest::writeFile(m_resources + "make.py", script);
        std::string out;
        ASSERT_EQ(gxtest::run("/usr/bin/python3 " + m_resources + "make.py " + m_resources, &out), 0) << out;
    }
    GXNode* load(const std::string& name)
    {
        // A null cache per call means the document is read from disk again each time, which the
        // tests that write again.xml and then load it rely on.
        std::shared_ptr<NodeFactory::GXBLoadingCache> cache;
        return GXBLoading::loadNodeGraph(name, parameters, cache, nullptr, GXBLoading::Ids());
    }
    // Draws one node by itself into a buffer cleared to black and returns all 320 by 240 pixels as
    // RGBA bytes. glReadPixels starts at the bottom row, so y grows upwards as in the scene.
    std::vector<unsigned char> drawAlone(GXNode* node)
    {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        // Push and pop undo whatever the visit leaves on the current matrix, so one call cannot
        // shift what the next one draws.
        kmGLPushMatrix();
        node->visit();
        kmGLPopMatrix();
        glFinish();
        std::vector<unsigned char> px(320 * 240 * 4);
        // Packs the rows without padding, which the index arithmetic in colourAt depends on. At
        // this width a row is 1280 bytes.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, 320, 240, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
        return px;
    }
    // Names a pixel by loose thresholds and ignores alpha; a mixed colour such as yellow is
    // "other". Pixel 32,32 starts at byte (32 * 320 + 32) * 4 = 41088. There is no bounds check,
    // so x must stay below 320 and y below 240.
    static std::string colourAt(const std::vector<unsigned char>& px, int x, int y)
    {
        const unsigned char* p = &px[(y * 320 + x) * 4];
        if (p[0] > 200 && p[1] < 40 && p[2] < 40)
            return "red";
        if (p[1] > 200 && p[0] < 40 && p[2] < 40)
            return "green";
        if (p[0] < 40 && p[1] < 40 && p[2] < 40)
            return "black";
        return "other";
    }
    NodeFactory::NodeFactoryParameters parameters;
};

// A 64 by 64 red layer with an 8 by 8 green sprite at its middle. The sprite's opacity, skew and
// rotation are given explicitly although they equal the defaults, and the extraction test expects
// exactly these three to be left out again.
const char* kLayerScene = R"(import plistlib, sys
prop = lambda name, value, **kw: dict(name=name, value=value, **kw)
sprite = dict(baseClass='GXSprite', displayName='dot', properties=[
    prop('position', [32.0, 32.0, 0]), prop('displayFrame', ['', 'green.png']), prop('flip', [True, False]),
    prop('tag', 7), prop('rotation', 0.0, type='Degrees'), prop('zOrder', 4), prop('opacity', 255),
    prop('skew', [0.0, 0.0])])
layer = dict(baseClass='GXLayerColor', properties=[
    prop('contentSize', [64.0, 64.0, 0]), prop('color', [255, 0, 0]), prop('opacity', 255),
    prop('isTouchEnabled', True), prop('blendFunc', [770, 1]), prop('anchorPoint', [0.0, 0.0])],
    children=[sprite])
open(sys.argv[1] + '/layer.xml', 'wb').write(plistlib.dumps({'nodeGraph': layer}))
)";

TEST_F(NodesTest, RedLayerHoldsTheGreenSpriteItsSceneDescribes)
{
    python(kLayerScene);
    GXNode* root = load("layer.xml");
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(root->getChildrenCount(), 1u);
    // Finding the child by tag 7 also shows that the scene's tag was applied to the sprite.
    auto* sprite = dynamic_cast<GXSprite*>(root->getChildByTag(7));
    ASSERT_NE(sprite, nullptr);
    // The scene's flip list is [True, False], horizontal first.
    EXPECT_TRUE(sprite->isFlipX());
    EXPECT_FALSE(sprite->isFlipY());
    // Normal blending for the picture: the scene's additive blend would mix green into red.
    static_cast<GXLayerColor*>(root)->setBlendFunc({1, 0x0303});
    std::vector<unsigned char> px = drawAlone(root);
    EXPECT_EQ(colourAt(px, 32, 32), "green");
    // The points at 1 and 62 lie one pixel inside the layer's edges, well away from the sprite,
    // which covers roughly 28 to 36 on both axes.
    for (auto corner : {std::make_pair(1, 1), std::make_pair(62, 1), std::make_pair(1, 62), std::make_pair(62, 62)})
        EXPECT_EQ(colourAt(px, corner.first, corner.second), "red") << corner.first << "," << corner.second;
    // This point lies outside the 64 by 64 layer, so the clear colour must still be there: the
    // layer kept to its content size.
    EXPECT_EQ(colourAt(px, 100, 100), "black");
}

// Each loaded record is looked up among the extracted ones and struck off. What is left at the end
// has to be exactly the case's extractedOnly set, so both a lost and an unexpected property fail.
TEST_F(NodesTest, ExtractionGivesBackEveryLoadedValueWithItsLine)
{
    python(kLayerScene);
    // Has to be set before the load, since the loop below takes each node's kept element as its
    // reference and stops if there is none.
    parameters.keepElementDescriptions = true;
    GXNode* root = load("layer.xml");
    ASSERT_NE(root, nullptr);
    GXNode* sprite = root->getChildByTag(7);
    ExtractionResources resources{GXSpriteFrameCache::sharedSpriteFrameCache(), GXTextureCache::sharedTextureCache(),
                                  GXShaderCache::sharedShaderCache(), nullptr};
    struct Case {
        GXNode* node;
        const char* cls;
        std::set<std::string> notExtracted;  // loaded, but equal to the default or never written
        std::set<std::string> extractedOnly; // written although the scene did not give them
    } cases[] = {
        // The node group compares with a plain GXNode: a layer's ignore-anchor switch and a
        // sprite's size from its frame differ from it although the scene did not set them.
        {root, "GXLayerColor", {}, {"ignoreAnchorPointForPosition"}},
        {sprite,
         "GXSprite",
         {"opacity", "skew", "rotation"},
         {"anchorPoint", "contentSize", "textureRepeat", "shaderName"}},
    };
    for (const Case& c : cases) {
        const GXBNodeElement* loaded = NodeFactory::keptElementDescription(*c.node);
        ASSERT_NE(loaded, nullptr) << c.cls;
        GXBNodeElement out;
        // The reference is a pointer to the kept list, so the extraction can carry over the source
        // lines that are compared below.
        NodePropertiesParameters params{&loaded->properties, nullptr, true, &resources};
        Extraction::extractionFunctions().at(c.cls)(*c.node, out, params);
        // The map points into out.properties, so that list must not change while the map is in
        // use.
        std::map<std::string, const PropertyVariant*> extracted;
        for (const auto& r : out.properties)
            extracted[nameOf(r)] = &r;
        for (const auto& r : loaded->properties) {
            // A default value has to be absent from the output. The continue skips the lookup
            // below, which asserts that the record is there.
            if (c.notExtracted.count(nameOf(r))) {
                EXPECT_FALSE(extracted.count(nameOf(r))) << c.cls << " " << nameOf(r);
                continue;
            }
            // This must come before the index operator below, which would insert a null pointer
            // for an absent name and then have it dereferenced.
            ASSERT_TRUE(extracted.count(nameOf(r))) << c.cls << " " << nameOf(r);
            EXPECT_EQ(valueText(*extracted[nameOf(r)]), valueText(r)) << c.cls << " " << nameOf(r);
            // "flip" is appended without reference bookkeeping.
            EXPECT_EQ(lineOf(*extracted[nameOf(r)]), nameOf(r) == "flip" ? 0 : lineOf(r)) << c.cls << " " << nameOf(r);
            extracted.erase(nameOf(r));
        }
        // The scene never gave gxbFile; the extraction adds it to name the source document. It is
        // taken out here so that it does not count as a leftover, and is checked on its own below.
        extracted.erase("gxbFile");
        std::set<std::string> rest;
        for (const auto& e : extracted)
            rest.insert(e.first);
        EXPECT_EQ(rest, c.extractedOnly) << c.cls;
        auto file = findPropertyOfKind<OneStringProperty>("gxbFile", out.properties);
        ASSERT_TRUE(file.has_value());
        EXPECT_EQ(file->value.text, "layer.xml");
    }
}

// Scene, nodes, extraction, XML, nodes and extraction again: the two extractions have to agree.
// Comparing them with each other, and not with the scene, lets the extraction add or drop default
// values without failing the test.
TEST_F(NodesTest, ExtractedElementsRoundTripThroughPlistXml)
{
    python(kLayerScene);
    GXNode* root = load("layer.xml");
    ASSERT_NE(root, nullptr);
    GXNode* sprite = root->getChildByTag(7);
    ExtractionResources resources{nullptr, GXTextureCache::sharedTextureCache(), nullptr, nullptr};
    // No reference list this time: the values come from the nodes alone, and
    // keepElementDescriptions is left at its default.
    NodePropertiesParameters params{nullptr, nullptr, false, &resources};
    GXBNodeElement layerOut, spriteOut;
    Extraction::extractionFunctions().at("GXLayerColor")(*root, layerOut, params);
    Extraction::extractionFunctions().at("GXSprite")(*sprite, spriteOut, params);

    tinyxml2::XMLPrinter printer;
    // tinyxml2 takes two switches here: no byte order mark, but an XML declaration.
    printer.PushHeader(false, true);
    printer.OpenElement("plist");
    printer.PushAttribute("version", "1.0");
    printer.OpenElement("dict");
    // A plist dict is a run of key and value elements, so the node written by the next call has to
    // follow this key directly to become its value.
    printer.OpenElement("key"), printer.PushText("nodeGraph"), printer.CloseElement();
    // The sprite's records go in as a child of the layer, which rebuilds the original nesting and
    // lets the tag lookup below find it again.
    writeNode(printer, "GXLayerColor", layerOut.properties, {{"GXSprite", spriteOut.properties}});
    printer.CloseElement();
    printer.CloseElement();
    gxtest::writeFile(m_resources + "again.xml", printer.CStr());
    std::string out;
    // xmllint checks the written text independently of tinyxml2, which both writes and reads it
    // here.
    ASSERT_EQ(gxtest::run("xmllint --noout " + m_resources + "again.xml", &out), 0) << out;

    GXNode* again = load("again.xml");
    ASSERT_NE(again, nullptr);
    GXNode* spriteAgain = again->getChildByTag(7);
    ASSERT_NE(spriteAgain, nullptr);
    GXBNodeElement layer2, sprite2;
    Extraction::extractionFunctions().at("GXLayerColor")(*again, layer2, params);
    Extraction::extractionFunctions().at("GXSprite")(*spriteAgain, sprite2, params);
    // Joins the records as name=value lines. Source lines are left out, but the order of the
    // records counts, so a reordered extraction fails as well.
    auto text = [](const GXBNodeElement& e) {
        std::string out;
        for (const auto& r : e.properties)
            out += nameOf(r) + "=" + valueText(r) + "\n";
        return out;
    };
    EXPECT_EQ(text(layer2), text(layerOut));
    EXPECT_EQ(text(sprite2), text(spriteOut));
}

TEST_F(NodesTest, DisplayFrameProblemsAreLoggedAndChangeNothing)
{
    // Keyword arguments become further properties after displayFrame. The files frames.xml and
    // timed.xml differ in animationDuration alone, so a difference in running actions has to come
    // from it.
    python(R"(import plistlib, sys
prop = lambda name, value: dict(name=name, value=value)
def scene(name, frame, **extra):
    node = dict(baseClass='GXSprite', properties=[prop('displayFrame', frame)] + [prop(k, v) for k, v in extra.items()])
    open(sys.argv[1] + '/' + name, 'wb').write(plistlib.dumps({'nodeGraph': node}))
scene('missing.xml', ['', 'nothere.png'])
scene('atlas.xml', ['sheet.plist', 'cell'])
scene('frames.xml', ['', 'green.png'], animationFrames=['green.png', 'green.png'])
scene('timed.xml', ['', 'green.png'], animationFrames=['green.png', 'green.png'], animationDuration=1000)
)");
    gxtest::LogCapture logs;
    GXNode* missing = load("missing.xml");
    ASSERT_NE(missing, nullptr);
    // The expected text stops right after "(line ", so the count does not depend on where plistlib
    // puts the property.
    EXPECT_EQ(logs.count("Frame nothere.png cannot be loaded in  GXBLoaderPropertyVisitor 329(line "), 1);
    // Removed after the first load and left null for the rest. atlas.xml names a sheet and
    // therefore reports the absent cache, yet still yields a node; the two scenes after it name
    // plain image files and load without it.
    parameters.spriteFrameCache = nullptr;
    ASSERT_NE(load("atlas.xml"), nullptr);
    EXPECT_EQ(logs.count("Trying to load the sprite 'cell' from atlas 'sheet.plist' but sprite frame cache is not "
                         "set(line "),
              1);
    GXNode* untimed = load("frames.xml");
    ASSERT_NE(untimed, nullptr);
    EXPECT_EQ(untimed->numberOfRunningActions(), 0u) << "no duration: no looping animation";
    // With a duration the two frames run as one action on the node.
    GXNode* timed = load("timed.xml");
    ASSERT_NE(timed, nullptr);
    EXPECT_EQ(timed->numberOfRunningActions(), 1u);
}

TEST_F(NodesTest, SpineNodeFromASceneDrawsTheSampleSkeleton)
{
    std::string out;
    // KV_SOURCE_ROOT is joined to its neighbours by literal concatenation, so the build has to
    // define it as a quoted string.
    ASSERT_EQ(
        gxtest::run("/usr/bin/python3 " KV_SOURCE_ROOT "/extensions/spine/tests/make_sample.py " + m_resources, &out),
        0)
        << out;
    // Both files come from one dictionary. Its properties are replaced after spine.xml is written,
    // so the order of the statements decides which animation each file names: wave in the first,
    // dance in the second.
    python(R"(import plistlib, sys
prop = lambda name, value: dict(name=name, value=value)
node = dict(baseClass='SpineNode', displayName='hero', properties=[
    prop('spineJson', 'sample.json'), prop('spineAtlas', 'sample.atlas.json'), prop('spineAnimation', 'wave'),
    prop('position', [160.0, 120.0, 0]), prop('color', [255, 255, 255])])
open(sys.argv[1] + '/spine.xml', 'wb').write(plistlib.dumps({'nodeGraph': node}))
node['properties'] = [prop('spineJson', 'sample.json'), prop('spineAtlas', 'sample.atlas.json'),
                      prop('spineAnimation', 'dance')]
open(sys.argv[1] + '/dance.xml', 'wb').write(plistlib.dumps({'nodeGraph': node}))
)");
    auto* node = dynamic_cast<spine::SkeletonAnimation*>(load("spine.xml"));
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->getAssignedName(), "hero");
    // The scene does not mention this anchor, so the value is what a skeleton node has when
    // nothing sets it.
    EXPECT_EQ(node->getSkeletonAnchor(), GXPoint(0.5f, 0.5f));
    // A current entry on track 0 shows that spineAnimation was started and not just stored; the
    // next check shows that it repeats.
    ASSERT_NE(node->getState()->getCurrent(0), nullptr);
    EXPECT_TRUE(node->getState()->getCurrent(0)->loop);
    // The draw counter is global and keeps counting, so the test takes the difference around the
    // single visit.
    unsigned int before = g_uNumberOfDraws;
    drawAlone(node);
    EXPECT_EQ(g_uNumberOfDraws - before, 2u);

    gxtest::LogCapture logs;
    // An animation the skeleton does not have is logged, and the node is still built.
    EXPECT_NE(load("dance.xml"), nullptr);
    EXPECT_EQ(logs.count("Spine: Animation not found: dance"), 1);
    // Without a file loader even spine.xml, which loaded above, gives null.
    parameters.fileLoader = nullptr;
    // Dereferencing the temporary gives an lvalue null cache that lives until the end of the full
    // expression, and so through the whole call.
    EXPECT_EQ(GXBLoading::loadNodeGraph("spine.xml", parameters,
                                        *std::make_unique<std::shared_ptr<NodeFactory::GXBLoadingCache>>(), nullptr,
                                        GXBLoading::Ids()),
              nullptr);
}

} // namespace

// One document holds three scroll views: tag 1 around a loaded container, tag 2 without one, and
// tag 3 whose container document names itself. Loading them together shows that refusing the third
// leaves the other two intact.
TEST_F(NodesTest, AScrollViewTakesItsGroupAndAContainerDocumentThatNeverIncludesItself)
{
    python(R"(import plistlib, sys
p = lambda name, value: dict(name=name, value=value)
content = dict(baseClass='GXNode', displayName='content', properties=[p('contentSize', [300.0, 900.0, 0])])
open(sys.argv[1] + 'content.xml', 'wb').write(plistlib.dumps({'nodeGraph': content}))
view = lambda tag, container, extra: dict(baseClass='GXScrollView', properties=[
    p('tag', tag), p('container', container), p('direction', 1), p('clipsToBounds', True), p('bounces', False),
    p('wheelSpeedFactor', 2.5), p('focusType', 'neverFocusable')] + extra)
root = dict(baseClass='GXNode', properties=[p('contentSize', [400.0, 300.0, 0])], children=[
    view(1, 'content.xml', []), view(2, '', [p('contentSize', [120.0, 80.0, 0])]), view(3, 'loop.xml', [])])
open(sys.argv[1] + 'views.xml', 'wb').write(plistlib.dumps({'nodeGraph': root}))
# A document whose scroll view names that same document as its container.
loop = dict(baseClass='GXScrollView', properties=[p('tag', 9), p('container', 'loop.xml')])
open(sys.argv[1] + 'loop.xml', 'wb').write(plistlib.dumps({'nodeGraph': loop}))
)");
    std::vector<std::string> logged;
    // The sink captures a local vector by reference. It has to be reset before the vector goes out
    // of scope, and before the first ASSERT below, which could leave the test early with the sink
    // still installed.
    gx::setLogSink([&](LogSeverity, const std::string&, const std::string& m) { logged.push_back(m); });
    GXNode* root = load("views.xml");
    gx::setLogSink(nullptr);
    ASSERT_NE(root, nullptr);
    auto* withContainer = dynamic_cast<GXScrollView*>(root->getChildByTag(1));
    ASSERT_NE(withContainer, nullptr);
    ASSERT_NE(withContainer->getContainer(), nullptr);
    EXPECT_EQ(withContainer->getContainer()->getAssignedName(), "content");
    // This view is given no contentSize in the scene, and 200 by 200 is not the container's 300 by
    // 900 either.
    EXPECT_EQ(withContainer->getViewSize(), GXSize(200, 200)) << "a view around a loaded container";
    EXPECT_EQ(withContainer->getDirection(), 1);
    EXPECT_TRUE(withContainer->isClippingToBounds());
    EXPECT_FALSE(withContainer->isBounceable());
    EXPECT_FLOAT_EQ(withContainer->getWheelScrollSpeed(), 2.5f);
    EXPECT_EQ(withContainer->getFocusType(), FocusableObject::neverFocusable) << "the focus group applies";

    auto* plain = dynamic_cast<GXScrollView*>(root->getChildByTag(2));
    ASSERT_NE(plain, nullptr) << "without a container the plain view";
    // With no container document the view takes its size from the contentSize that the scene
    // passes as an extra property.
    EXPECT_EQ(plain->getContentSize(), GXSize(120, 80));
    EXPECT_FLOAT_EQ(plain->getWheelScrollSpeed(), 2.5f);

    // Just the view around the looping document is dropped; its parent was asserted above and its
    // siblings are in place.
    EXPECT_EQ(root->getChildByTag(3), nullptr) << "the looping container was refused";
    EXPECT_TRUE(std::any_of(logged.begin(), logged.end(),
                            [](const std::string& m) { return m.find("includes itself") != std::string::npos; }));
}

// Goes the full way: load, extract, write as XML and load again. The container itself is not
// written out; what is stored is the name of its document.
TEST_F(NodesTest, AScrollViewIsExtractedWithItsContainerDocumentAndLoadsBackAroundIt)
{
    python(R"(import plistlib, sys
p = lambda name, value: dict(name=name, value=value)
content = dict(baseClass='GXNode', displayName='content', properties=[p('contentSize', [300.0, 900.0, 0])])
open(sys.argv[1] + 'content.xml', 'wb').write(plistlib.dumps({'nodeGraph': content}))
view = lambda tag, container: dict(baseClass='GXScrollView', properties=[
    p('tag', tag), p('container', container), p('direction', 1), p('clipsToBounds', True), p('bounces', False),
    p('wheelSpeedFactor', 2.5), p('focusType', 'neverFocusable')])
root = dict(baseClass='GXNode', children=[view(1, 'content.xml'), view(2, '')])
open(sys.argv[1] + 'views.xml', 'wb').write(plistlib.dumps({'nodeGraph': root}))
)");
    parameters.keepElementDescriptions = true;
    GXNode* root = load("views.xml");
    ASSERT_NE(root, nullptr);
    // The reference is the node's kept element, or null if it has none. The function is looked up
    // with at(), which throws for a class name that has no extraction function.
    auto extract = [](GXNode* node) {
        GXBNodeElement out;
        const GXBNodeElement* loaded = NodeFactory::keptElementDescription(*node);
        NodePropertiesParameters params{loaded ? &loaded->properties : nullptr, nullptr, false, nullptr};
        Extraction::extractionFunctions().at("GXScrollView")(*node, out, params);
        return out;
    };
    // Takes at most the first count records, so the check below fixes the scroll view's own
    // records and leaves those of the groups after them free to change.
    auto lines = [](const GXBNodeElement& e, std::size_t count) {
        std::string out;
        for (std::size_t i = 0; i < count && i < e.properties.size(); ++i)
            out += nameOf(e.properties[i]) + "=" + valueText(e.properties[i]) + "\n";
        return out;
    };
    const GXBNodeElement withContainer = extract(root->getChildByTag(1));
    // Booleans come out as 1 and 0, so bounces False reads bounces=0. containerSize is not in the
    // scene; it matches the 300 by 900 of the content document.
    EXPECT_EQ(lines(withContainer, 6), "clipsToBounds=1\nbounces=0\ndirection=1\ncontainer=content.xml\n"
                                       "containerSize=300,900\nwheelSpeedFactor=2.5\n")
        << "the scroll view's records come first, in slot order";
    auto focus = findPropertyOfKind<OneStringProperty>("focusType", withContainer.properties);
    ASSERT_TRUE(focus.has_value());
    EXPECT_EQ(focus->value.text, "neverFocusable");
    auto container = findPropertyOfKind<OneStringProperty>("container", withContainer.properties);
    ASSERT_TRUE(container.has_value());
    // The extraction itself knows no source line, so one above 0 must come from the kept record.
    EXPECT_GT(container->value.line, 0) << "the loaded record's line is carried over";

    const GXBNodeElement plain = extract(root->getChildByTag(2));
    auto none = findPropertyOfKind<OneStringProperty>("container", plain.properties);
    ASSERT_TRUE(none.has_value()) << "a plain view has its own container";
    EXPECT_EQ(none->value.text, "");

    // Written back as plist XML, the view loads around the same container document again.
    gxtest::writeFile(m_resources + "again.xml",
                      documentText({"GXNode", {}, {}, {{"GXScrollView", withContainer.properties, {}, {}}}}));
    std::string out;
    ASSERT_EQ(gxtest::run("xmllint --noout " + m_resources + "again.xml", &out), 0) << out;
    // again.xml names content.xml but does not contain it, so that file must still be in the
    // resource directory.
    GXNode* again = load("again.xml");
    ASSERT_NE(again, nullptr);
    // The scene is written back with the first view alone, so the new root has one child.
    ASSERT_EQ(again->getChildrenCount(), 1u);
    auto* view = dynamic_cast<GXScrollView*>(again->getChildren()->objectAtIndex(0));
    ASSERT_NE(view, nullptr);
    ASSERT_NE(view->getContainer(), nullptr);
    EXPECT_EQ(view->getContainer()->getAssignedName(), "content");
    EXPECT_EQ(view->getContainer()->getContentSize(), GXSize(300, 900));
    EXPECT_EQ(view->getDirection(), 1);
    EXPECT_FLOAT_EQ(view->getWheelScrollSpeed(), 2.5f);
}
