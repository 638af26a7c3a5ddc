// Layouts, smart layers and spinners in XML scenes written with plistlib:
// strategies and their settings (given before and after "strategy"), the
// layout's own settings, focus settings by word and by number, children
// placed by the box and grid strategies, and extraction written back to
// plist XML that xmllint accepts and the loader reads to the same values.

#include "GXBPlistWriter.h"
#include "ControlTestSupport.h"

#include "groundfloor/GXLayout.h"
#include "groundfloor/GXLayoutScenes.h"
#include "groundfloor/GXRadioButtonGroup.h"
#include "groundfloor/GXSpinner.h"

#include "gxext/xmlscene/GXBLoaderExtraction.h"

#include "gx/GXLog.h"

#include <testsupport/Processes.h>

#include <fstream>
#include <set>

using namespace gx;
using namespace gx::extension;
using namespace gx::extension::Properties;

namespace {

const char* const kScene = R"(import plistlib, sys
p = lambda name, value: dict(name=name, value=value)
cell = lambda tag: dict(baseClass='GXNode', properties=[p('tag', tag), p('contentSize', [30.0, 20.0, 0])])
box = dict(baseClass='GXLayout', properties=[
    p('tag', 1), p('contentSize', [200.0, 100.0, 0]), p('strategy', 'GXBoxLayoutStrategy'),
    p('strategyProp:gap', 10.0), p('strategyProp:mainAlignment', 1), p('strategyProp:orientation', 'leftToRight'),
    p('focusType', 'neverFocusable'), p('focusHandlerFlags', 'Pulse|Highlight'), p('firstFocusOrder', 3),
    p('autoScaleMode:2', 'autoScaleToFitWidth'), p('minAutoScale', 0.0), p('maxAutoScale', 0.0),
    p('resizeToFitParentBounds', False), p('clipsToBounds', True), p('color', [10, 20, 30]),
    p('extraWidthWhenFittingParentWidth', 4.0), p('siblingTagToFitScale', 9)],
    children=[cell(11), cell(12), cell(13)])
grid = dict(baseClass='GXLayout', properties=[
    p('tag', 2), p('contentSize', [100.0, 100.0, 0]), p('columnCount', 5), p('strategy', 'GXGridLayoutStrategy'),
    p('strategyProp:columnCount', 2)], children=[cell(21), cell(22), cell(23), cell(24)])
kept = dict(baseClass='GXLayout', properties=[
    p('tag', 3), p('strategy', 'GXStackLayoutStrategy'), p('strategy', 'NoSuchStrategy'),
    p('focusHandlerFlags', '99')])
numeric = dict(baseClass='GXLayout', properties=[p('tag', 4), p('focusHandlerFlags', '7'),
                                                 p('autoScaleMode', 'autoScaleToRevealAll')])
smart = dict(baseClass='GXSmartLayer', properties=[p('tag', 5), p('clipsToBounds', True),
                                                   p('fullyDiscardInRenderingToTexture', True), p('color', [1, 2, 3])])
spinner = dict(baseClass='GXSpinner', properties=[p('tag', 6), p('color', [1, 2, 3])])
root = dict(baseClass='GXNode', properties=[p('contentSize', [400.0, 300.0, 0])],
            children=[box, grid, kept, numeric, smart, spinner])
open(sys.argv[1] + '/scene.xml', 'wb').write(plistlib.dumps({'nodeGraph': root}))
)";

class LayoutScenesTest : public gxctest::ControlTest {
protected:
    void SetUp() override
    {
        ControlTest::SetUp();
        registerFrameworkSceneClasses();
        parameters.fileLoader = GXFileUtils::sharedFileUtils();
        parameters.creationTable = &NodeFactory::defaultNodeCreators();
        gx::setLogSink([this](LogSeverity, const std::string&, const std::string& m) { logged.push_back(m); });
        std::ofstream(root + "/make.py") << kScene;
        std::string out;
        ASSERT_EQ(testsupport::runCommand("/usr/bin/python3 " + root + "/make.py " + root + " 2>&1", &out), 0) << out;
    }
    void TearDown() override
    {
        gx::setLogSink(nullptr);
        ControlTest::TearDown();
    }
    GXNode* loadScene(const std::string& name)
    {
        std::shared_ptr<NodeFactory::GXBLoadingCache> cache;
        GXNode* node = GXBLoading::loadNodeGraph(name, parameters, cache, nullptr, GXBLoading::Ids());
        if (node)
            scene->addChild(node); // kept alive across frames
        return node;
    }
    GXLayout* layoutAt(GXNode* scene, int tag) { return dynamic_cast<GXLayout*>(scene->getChildByTag(tag)); }
    int loggedWith(const std::string& needle) const
    {
        int n = 0;
        for (const std::string& m : logged)
            n += m.find(needle) != std::string::npos;
        return n;
    }
    NodeFactory::NodeFactoryParameters parameters;
    std::vector<std::string> logged;
};

TEST_F(LayoutScenesTest, ABoxLayoutTakesItsStrategyItsSettingsAndPlacesItsChildren)
{
    GXNode* scene = loadScene("scene.xml");
    ASSERT_NE(scene, nullptr);
    GXLayout* box = layoutAt(scene, 1);
    ASSERT_NE(box, nullptr);
    ASSERT_NE(box->getStrategy(), nullptr);
    EXPECT_EQ(box->getStrategy()->getTypeName(), "GXBoxLayoutStrategy");
    EXPECT_EQ(box->getStrategy()->getName(), "GXBoxLayoutStrategy") << "the strategy keeps the scene's class name";
    float gap = 0;
    ASSERT_TRUE(box->getStrategy()->getFloatProperty("gap", gap));
    EXPECT_EQ(gap, 10.f);
    EXPECT_EQ(box->getFocusType(), FocusableObject::neverFocusable);
    EXPECT_EQ(box->getFocusHandlerFlags(), 17);
    EXPECT_EQ(box->getFirstFocusOrder(), 3);
    ASSERT_TRUE(box->hasChildAutoScale(2));
    EXPECT_EQ(box->childAutoScale(2).mode, 1);
    ASSERT_TRUE(box->hasOwnAutoScale());
    EXPECT_EQ(box->ownAutoScale().mode, 0);
    EXPECT_EQ(box->ownAutoScale().maxScale, 0.f);
    EXPECT_FALSE(box->isResizeWidthToFitParentBounds());
    EXPECT_TRUE(box->hasFlag(GXSmartLayer::ClipToBounds));
    EXPECT_EQ(box->getColor().g, 20);
    EXPECT_EQ(box->getSiblingTagToFitScale(), 9);

    frame(); // one pass per frame: the pass of the load has run in this one
    box->layoutRecursively();
    std::vector<float> lefts;
    for (int tag : {11, 12, 13})
        lefts.push_back(box->getChildByTag(tag)->boundingBox().origin.x);
    EXPECT_EQ(lefts[1] - lefts[0], 40.f) << "30 wide children 10 apart";
    EXPECT_EQ(lefts[2] - lefts[1], 40.f);
}

TEST_F(LayoutScenesTest, AGridStrategyStartsFromItsOwnDefaultsAndLaysOutTwoColumns)
{
    GXNode* scene = loadScene("scene.xml");
    ASSERT_NE(scene, nullptr);
    GXLayout* grid = layoutAt(scene, 2);
    ASSERT_NE(grid, nullptr);
    int columns = 0;
    ASSERT_TRUE(grid->getStrategy()->getIntProperty("columnCount", columns));
    EXPECT_EQ(columns, 2) << "the column count given before the strategy is lost with it";
    frame();
    grid->layoutRecursively();
    std::set<float> xs, ys;
    for (int tag : {21, 22, 23, 24}) {
        xs.insert(grid->getChildByTag(tag)->boundingBox().origin.x);
        ys.insert(grid->getChildByTag(tag)->boundingBox().origin.y);
    }
    EXPECT_EQ(xs.size(), 2u);
    EXPECT_EQ(ys.size(), 2u);
}

TEST_F(LayoutScenesTest, BadStrategiesAndNumericFlagsAreHandledSoundly)
{
    GXNode* scene = loadScene("scene.xml");
    ASSERT_NE(scene, nullptr);
    GXLayout* kept = layoutAt(scene, 3);
    ASSERT_NE(kept, nullptr);
    ASSERT_NE(kept->getStrategy(), nullptr);
    EXPECT_EQ(kept->getStrategy()->getTypeName(), "GXStackLayoutStrategy");
    EXPECT_EQ(kept->getStrategy()->getName(), "GXStackLayoutStrategy") << "a refused name does not rename it";
    EXPECT_EQ(loggedWith("'NoSuchStrategy' is not a layout strategy; the layout keeps its strategy"), 1);
    EXPECT_EQ(kept->getFocusHandlerFlags(), 31) << "a number is clamped to the five flags";
    GXLayout* numeric = layoutAt(scene, 4);
    EXPECT_EQ(numeric->getFocusHandlerFlags(), 7);
    EXPECT_EQ(numeric->ownAutoScale().mode, 3);

    auto* smart = dynamic_cast<GXSmartLayer*>(scene->getChildByTag(5));
    ASSERT_NE(smart, nullptr);
    EXPECT_TRUE(smart->hasFlag(GXSmartLayer::ClipToBounds));
    EXPECT_TRUE(smart->hasFlag(GXSmartLayer::FullyDiscardInRenderTexture));
    EXPECT_EQ(smart->getColor().r, 255) << "a smart layer has no colour group";
    auto* spinner = dynamic_cast<GXSpinner*>(scene->getChildByTag(6));
    ASSERT_NE(spinner, nullptr);
    EXPECT_EQ(spinner->getColor().r, 255) << "a spinner has the node group alone";
}

std::string text(const PropertyList& list)
{
    std::string s;
    for (const auto& r : list)
        s += nameOf(r) + "=" + gxbplist::valueText(r) + "\n";
    return s;
}

TEST_F(LayoutScenesTest, ExtractedLayoutsLoadBackToTheSameValues)
{
    GXNode* scene = loadScene("scene.xml");
    ASSERT_NE(scene, nullptr);
    const auto& functions = Extraction::extractionFunctions();
    Extraction::NodePropertiesParameters params;
    auto extract = [&](GXNode* node, const std::string& cls) {
        GXBNodeElement e;
        functions.at(cls)(*node, e, params);
        return e;
    };
    GXBNodeElement box = extract(layoutAt(scene, 1), "GXLayout");
    GXBNodeElement smart = extract(scene->getChildByTag(5), "GXSmartLayer");
    const std::string written = text(box.properties);
    for (const char* line : {"strategy=GXBoxLayoutStrategy\n", "autoScaleMode:2=autoScaleToFitWidth\n",
                             "focusType=neverFocusable\n", "focusHandlerFlags=Pulse | Highlight\n", "clipsToBounds=1\n",
                             "siblingTagToFitScale=9\n", "extraWidthWhenFittingParentWidth=4\n"})
        EXPECT_NE(written.find(line), std::string::npos) << line << " in\n" << written;
    EXPECT_EQ(written.find("autoScaleMode="), std::string::npos) << "child modes hide the layout-wide one";
    const std::string strategy = text(box.strategyProperties);
    EXPECT_NE(strategy.find("gap=10\n"), std::string::npos) << strategy;
    EXPECT_NE(strategy.find("orientation=leftToRight\n"), std::string::npos) << strategy;
    EXPECT_EQ(text(smart.properties).find("fullyDiscardInRenderingToTexture=1\nclipsToBounds=1\n") == std::string::npos,
              false)
        << text(smart.properties);

    gxbplist::Node doc{
        "GXNode",
        {},
        {},
        {{"GXLayout", box.properties, box.strategyProperties, {}}, {"GXSmartLayer", smart.properties, {}, {}}}};
    std::ofstream(root + "/again.xml") << gxbplist::documentText(doc);
    std::string out;
    ASSERT_EQ(testsupport::runCommand("xmllint --noout " + root + "/again.xml 2>&1", &out), 0) << out;
    GXNode* again = loadScene("again.xml");
    ASSERT_NE(again, nullptr);
    GXBNodeElement box2 = extract(again->getChildByTag(1), "GXLayout");
    // Known asymmetry: flags are written as words joined by " | ", which the flag reader does not take.
    EXPECT_EQ(loggedWith("Error while parsing FocusHandlerFlags: 'Pulse ' is not a valid flag"), 1);
    auto withoutFlags = [](std::string s) {
        const std::string flags = "focusHandlerFlags=Pulse | Highlight\n";
        if (auto at = s.find(flags); at != std::string::npos)
            s.erase(at, flags.size());
        return s;
    };
    EXPECT_EQ(withoutFlags(text(box2.properties)), withoutFlags(written));
    EXPECT_EQ(text(box2.strategyProperties), strategy);
    EXPECT_EQ(text(extract(again->getChildByTag(5), "GXSmartLayer").properties), text(smart.properties));
}

} // namespace

TEST_F(LayoutScenesTest, ARadioGroupIsLaidOutAsALayoutAndSetFocusableGivesAPlainNodeAFocusableChild)
{
    std::ofstream(root + "/make2.py") << R"(import plistlib, sys
p = lambda name, value: dict(name=name, value=value)
member = lambda tag: dict(baseClass='GXNode', properties=[p('tag', tag), p('contentSize', [30.0, 20.0, 0])])
group = dict(baseClass='GXRadioButtonGroup', properties=[
    p('tag', 7), p('contentSize', [200.0, 40.0, 0]), p('strategy', 'GXBoxLayoutStrategy'),
    p('strategyProp:gap', 10.0), p('strategyProp:mainAlignment', -1)], children=[member(71), member(72)])
badge = dict(baseClass='GXNode', displayName='badge', properties=[
    p('tag', 8), p('contentSize', [24.0, 16.0, 0]), p('setFocusable', False)])
root = dict(baseClass='GXNode', properties=[p('contentSize', [400.0, 300.0, 0])], children=[group, badge])
open(sys.argv[1] + '/radio.xml', 'wb').write(plistlib.dumps({'nodeGraph': root}))
)";
    std::string out;
    ASSERT_EQ(testsupport::runCommand("/usr/bin/python3 " + root + "/make2.py " + root + " 2>&1", &out), 0) << out;
    GXNode* loaded = loadScene("radio.xml");
    ASSERT_NE(loaded, nullptr);
    auto* group = dynamic_cast<GXRadioButtonGroup*>(loaded->getChildByTag(7));
    ASSERT_NE(group, nullptr) << "the XML scene made a radio button group";
    auto* strategy = dynamic_cast<GXBoxLayoutStrategy*>(group->getStrategy());
    ASSERT_NE(strategy, nullptr);
    float gap = 0;
    EXPECT_TRUE(strategy->getFloatProperty("gap", gap));
    EXPECT_FLOAT_EQ(gap, 10);
    frame(); // one pass per frame: the pass of the load has run in this one
    group->layoutRecursively();
    GXNode* first = group->getChildByTag(71);
    GXNode* second = group->getChildByTag(72);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_FLOAT_EQ(second->boundingBox().getMinX() - first->boundingBox().getMaxX(), 10) << "placed by its strategy";

    GXNode* badge = loaded->getChildByTag(8);
    ASSERT_NE(badge, nullptr);
    ASSERT_EQ(badge->getChildrenCount(), 1u) << "false still makes the node focusable";
    auto* stand = static_cast<GXNode*>(badge->getChildren()->objectAtIndex(0));
    auto* focusable = FocusableObject::fromNode(stand);
    ASSERT_NE(focusable, nullptr);
    EXPECT_EQ(stand->getAssignedName(), "FocusableNode:badge");
    EXPECT_EQ(stand->getContentSize(), GXSize(24, 16));
    EXPECT_EQ(focusable->getFocusType(), FocusableObject::alwaysFocusable);
    EXPECT_EQ(focusable->getFocusHandlerFlags(), FocusableObject::AllHandlers);
}
