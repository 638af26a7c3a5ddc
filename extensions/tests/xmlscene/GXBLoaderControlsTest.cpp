// Control buttons and nine-slice sprites from XML scenes written with
// plistlib: per-state titles, fonts, colours and backgrounds (a PNG made by
// ImageMagick), insets and preferred sizes; a missing background image is
// logged and changes nothing; extraction written back to plist XML that
// xmllint accepts gives the same values when read again.

#include "GXBPlistWriter.h"
#include "GXTextureTestSupport.h"

#include "gxext/xmlscene/GXBLoaderExtraction.h"
#include "gxext/xmlscene/GXBLoaderNodeFactory.h"
#include "gxext/controls/GXControlButton.h"
#include "gxext/controls/GXScale9Sprite.h"

#include "gx/GXTextureCache.h"

using namespace gx;
using namespace gx::extension;
using namespace gx::extension::Properties;

namespace {

// Writes the same scene for every test, a button with tag 1 and a nine-slice sprite with tag 2
// under a plain root, and loads it with the factory's default creators. Tests find the two nodes
// by their tags.
class ControlsSceneTest : public gxtest::GLTest {
protected:
    void SetUp() override
    {
        GLTest::SetUp();
        parameters.fileLoader = fileUtils();
        parameters.textureCache = GXTextureCache::sharedTextureCache();
        parameters.creationTable = &NodeFactory::defaultNodeCreators();
        std::string out;
        // The scene refers to this image, so it must exist before a load. Its sides differ, 12 and
        // 10, so swapped width and height would be noticed.
        ASSERT_EQ(gxtest::run("convert -size 12x10 xc:blue -depth 8 PNG32:" + m_resources + "back.png", &out), 0)
            << out;
        writeScene();
    }
    void TearDown() override
    {
        // The cached textures have to go while the GL context is still there.
        GXTextureCache::purgeSharedTextureCache();
        GLTest::TearDown();
    }
    void writeScene()
    {
        // The number after the bar picks the button state: 1 is normal, 2 highlighted and 3
        // disabled, whose state values are 1, 2 and 4. Just the left inset is given for the
        // sprite, and just one background file exists, so that defaults and the failing case are
        // covered too.
        gxtest::writeFile(m_resources + "make.py", R"(import plistlib, sys
p = lambda name, value: dict(name=name, value=value)
button = dict(baseClass='GXControlButton', properties=[
    p('tag', 1), p('title|1', 'Play'), p('title|3', 'Wait'), p('titleTTF|2', 'DejaVuSans'),
    p('titleColor|3', [255, 0, 0]), p('backgroundSpriteFrame|1', ['', 'back.png']),
    p('backgroundSpriteFrame|2', ['', 'missing.png']), p('preferedSize', [80.0, 30.0, 0])])
nine = dict(baseClass='GXScale9Sprite', properties=[
    p('tag', 2), p('spriteFrame', ['', 'back.png']), p('insetLeft', 3.0), p('preferedSize', [40.0, 20.0, 0])])
root = dict(baseClass='GXNode', children=[button, nine])
open(sys.argv[1] + '/scene.xml', 'wb').write(plistlib.dumps({'nodeGraph': root}))
)");
        std::string out;
        ASSERT_EQ(gxtest::run("/usr/bin/python3 " + m_resources + "make.py " + m_resources, &out), 0) << out;
    }
    GXNode* load(const std::string& name)
    {
        // The cache starts out null and is local, so no parsed document is carried over from one
        // load to the next.
        std::shared_ptr<NodeFactory::GXBLoadingCache> cache;
        return GXBLoading::loadNodeGraph(name, parameters, cache, nullptr, GXBLoading::Ids());
    }
    static std::string title(GXControlButton* b, GXControlState s)
    {
        GXString* t = b->getTitleForState(s);
        // A state without a title gives an empty string, so a comparison fails cleanly where a
        // null would crash.
        return t ? t->getCString() : "";
    }
    NodeFactory::NodeFactoryParameters parameters;
};

// Each property is written for one state and read back for that state. The highlighted state gets
// a font but no usable background, which shows both the setting of a single state and the fallback
// to the normal one.
TEST_F(ControlsSceneTest, AButtonTakesItsTitlesFontsColoursAndBackgroundsPerState)
{
    // Must exist before the load, since the message about the missing image is written during it.
    gxtest::LogCapture log;
    GXNode* root = load("scene.xml");
    ASSERT_NE(root, nullptr);
    auto* button = dynamic_cast<GXControlButton*>(root->getChildByTag(1));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(title(button, GXControlState::Normal), "Play");
    EXPECT_EQ(title(button, GXControlState::Disabled), "Wait") << "|3 is the disabled state (4)";
    EXPECT_EQ(button->getTitleTTFForState(GXControlState::Highlighted), "DejaVuSans");
    const gxColor3B disabled = button->getTitleColorForState(GXControlState::Disabled);
    EXPECT_EQ((std::vector<int>{disabled.r, disabled.g, disabled.b}), (std::vector<int>{255, 0, 0}));
    EXPECT_EQ(button->getPreferredSize().width, 80.f);
    EXPECT_EQ(button->getPreferredSize().height, 30.f);
    GXScale9Sprite* normal = button->getBackgroundSpriteForState(GXControlState::Normal);
    ASSERT_NE(normal, nullptr);
    EXPECT_EQ(normal->getOriginalSize().width, 12.f);
    EXPECT_EQ(normal->getOriginalSize().height, 10.f);
    // The missing image is reported and the highlighted state keeps falling back to the normal background.
    EXPECT_EQ(log.count("Frame missing.png cannot be loaded in  GXBLoaderPropertyVisitor 329"), 1);
    // Compares pointers: the very same sprite must come back, not a second one that looks like it.
    EXPECT_EQ(button->getBackgroundSpriteForState(GXControlState::Highlighted), normal);
}

// The original size stays that of the image, 12 x 10, while the preferred size of 40 x 20 comes
// from the scene.
TEST_F(ControlsSceneTest, ANineSliceSpriteGetsItsFrameMissingInsetsAsZeroAndItsPreferredSize)
{
    GXNode* root = load("scene.xml");
    ASSERT_NE(root, nullptr);
    auto* nine = dynamic_cast<GXScale9Sprite*>(root->getChildByTag(2));
    ASSERT_NE(nine, nullptr);
    EXPECT_EQ(nine->getOriginalSize().width, 12.f);
    EXPECT_EQ(nine->getInsetLeft(), 3.f);
    EXPECT_EQ(nine->getInsetTop(), 0.f);
    EXPECT_EQ(nine->getInsetRight(), 0.f);
    EXPECT_EQ(nine->getInsetBottom(), 0.f);
    EXPECT_EQ(nine->getPreferredSize().width, 40.f);
    EXPECT_EQ(nine->getPreferredSize().height, 20.f);
}

// Calls the creator straight from the table with empty parameters. It must return null and log
// where the element stands, so that the author of a scene can find it.
TEST_F(ControlsSceneTest, WithoutFileUtilitiesNoNineSliceSpriteIsMade)
{
    gxtest::LogCapture log;
    std::shared_ptr<NodeFactory::GXBLoadingCache> cache;
    GXNode* root = load("scene.xml");
    ASSERT_NE(root, nullptr);
    GXBNodeElement element;
    element.baseClass.text = "GXScale9Sprite";
    // The file name and line are filled in by hand because the message quotes them.
    element.fileName = "x.xml";
    element.line = 7;
    NodeFactory::NodeFactoryParameters none;
    // The creator takes this and the child callback by reference, to fill in if it wants them.
    std::function<void(GXNode&)> built;
    NodeFactory::NodeCallback child;
    EXPECT_EQ(NodeFactory::defaultNodeCreators().at("GXScale9Sprite")(element, none, cache, built, nullptr, child),
              nullptr);
    EXPECT_EQ(log.count("You need a fileLoader defined to work in spawnScale9 204. The scale9 node trying to load "
                        "is located in : x.xml (line 7)"),
              1);
}

// A round trip: load, extract the properties from the live nodes, write them to a new document,
// load that and extract again. Both extractions must agree in names, values and order.
TEST_F(ControlsSceneTest, ExtractedButtonsAndNineSliceSpritesLoadBackTheSame)
{
    GXNode* root = load("scene.xml");
    ASSERT_NE(root, nullptr);
    const auto& functions = Extraction::extractionFunctions();
    Extraction::NodePropertiesParameters params;
    // Starts from an empty element on every call, so nothing is left over from another node. An
    // unknown class name makes at() throw, which fails the test.
    auto extract = [&](GXNode* node, const std::string& cls) {
        GXBNodeElement e;
        functions.at(cls)(*node, e, params);
        return e;
    };
    GXBNodeElement button = extract(root->getChildByTag(1), "GXControlButton");
    GXBNodeElement nine = extract(root->getChildByTag(2), "GXScale9Sprite");
    std::string names;
    // The names are joined in the order of extraction, so the expected string checks the order
    // too. No background appears among them, so the button's backgrounds take no part in the round
    // trip.
    for (const auto& r : button.properties)
        names += nameOf(r) + " ";
    // Slot order: colours of states 4, 2, 1, the size, titles 1, 2, 4, fonts 2, 4, 1; white colours and absent
    // titles are left out, states without a font of their own answer the normal state's.
    EXPECT_EQ(names, "contentSize anchorPoint setFocusable tag titleColor|3 preferedSize title|1 title|3 titleTTF|2 "
                     "titleTTF|3 titleTTF|1 ");

    // The root is written without properties. The tags are among the extracted properties of the
    // children, which is how they can be found by tag again after the second load.
    gxbplist::Node doc{"GXNode",
                       {},
                       {},
                       {{"GXControlButton", button.properties, {}, {}}, {"GXScale9Sprite", nine.properties, {}, {}}}};
    gxtest::writeFile(m_resources + "again.xml", gxbplist::documentText(doc));
    std::string out;
    // Checks that the text is well-formed XML independently of the loader, which might accept
    // more.
    ASSERT_EQ(gxtest::run("xmllint --noout " + m_resources + "again.xml", &out), 0) << out;
    GXNode* again = load("again.xml");
    ASSERT_NE(again, nullptr);
    // One line of name and value per property, so a mismatch shows in the test output which one
    // differs.
    auto text = [](const GXBNodeElement& e) {
        std::string s;
        for (const auto& r : e.properties)
            s += nameOf(r) + "=" + gxbplist::valueText(r) + "\n";
        return s;
    };
    EXPECT_EQ(text(extract(again->getChildByTag(1), "GXControlButton")), text(button));
    EXPECT_EQ(text(extract(again->getChildByTag(2), "GXScale9Sprite")), text(nine));
}

} // namespace
