// The control loaders: layouts compiled by gxbc are read through the shared
// loader library, members and handlers bound by name, and every property
// read back through the nodes' getters.
#include "ControlTestSupport.h"

#include "gxext/layout/GXBReader.h"
#include "gxext/loaders/GXNodeLoaderLibrary.h"
#include "gxext/controls/GXControlButton.h"
#include "gxext/loaders/GXControlLoader.h"
#include "gxext/controls/GXControlSlider.h"
#include "gxext/controls/GXScale9Sprite.h"

#include "gxext/loaders/GXLabelTTFLoader.h"

#include "gx/GXEnhancedLabelTTF.h"
#include "gx/GXLayerColor.h"
#include "gx/GXLog.h"
#include "gx/GXMenu.h"
#include "gx/GXMenuItem.h"
#include "gx/GXParticleSystemQuad.h"
#include "gx/GXSprite.h"

#include <map>
#include <mutex>

using namespace gx;
using namespace gx::extension;

namespace {

using E = GXControlEvent;
using S = GXControlState;

// The owner of a layout: binds named nodes and resolves handler names.
class PanelOwner : public GXObject, public GXBMemberVariableAssigner, public GXBSelectorResolver {
public:
    // Records the node under its name and returns true whatever the name is. The map keeps raw
    // pointers, so a node can be used through it only while something else, here the scene, keeps
    // the graph alive. A second node with the same name would replace the first one in the map.
    bool assignMemberVariable(GXObject*, const char* name, GXNode* node) override
    {
        members[name] = node;
        return true;
    }
    SEL_MenuHandler resolveMenuItemSelector(GXObject*, const char*) override { return nullptr; }
    // Knows one name, "onPlay", and answers null for any other. This is how a handler written as
    // text in a layout becomes a member function of this object.
    SEL_GXControlHandler resolveControlSelector(GXObject*, const char* name) override
    {
        return std::string(name) == "onPlay" ? gxcontrol_selector(PanelOwner::onPlay) : nullptr;
    }
    // Appends the sender and the event in the order they arrive, so a test can check both the
    // number of events and their sequence. The event comes as an unsigned int and is cast back to
    // the enum, to be compared with E values directly.
    void onPlay(GXObject* sender, unsigned int event) { calls.push_back({sender, static_cast<E>(event)}); }
    template <class T>
    T* member(const std::string& name)
    {
        // Gives null in two cases: the name was not bound, since operator[] then inserts a null
        // entry, or the node is of another class, since the cast fails. A test's null check after
        // this call therefore covers the binding and the class together.
        return dynamic_cast<T*>(members[name]);
    }
    std::map<std::string, GXNode*> members;
    std::vector<std::pair<GXObject*, E>> calls;
};

// Every log line of the run.
struct LogLines {
    LogLines()
    {
        // The sink captures this, so it must not outlive the object. It is installed in the
        // constructor, before the fixture's SetUp runs, and so also receives what is logged while
        // the test is being set up.
        setLogSink([this](LogSeverity, const std::string&, const std::string& m) {
            std::lock_guard<std::mutex> lock(mutex);
            lines.push_back(m);
        });
    }
    // A destructor's body runs before the members are destroyed, so the sink is taken away while
    // the vector and the mutex it writes to still exist.
    ~LogLines() { setLogSink(nullptr); }
    // Counts lines that contain the text, not occurrences: a line with two matches adds one. Zero
    // proves that a message was not logged, and an expected 1 also catches a message logged twice.
    int count(const std::string& needle)
    {
        std::lock_guard<std::mutex> lock(mutex);
        int n = 0;
        for (const auto& l : lines)
            n += l.find(needle) != std::string::npos;
        return n;
    }
    std::vector<std::string> lines;
    // Held by both the sink and count, so a line logged from another thread cannot change the
    // vector in the middle of a search.
    std::mutex mutex;
};

// Loads a compiled layout into the scene of the control test fixture. The owner serves as variable
// assigner, selector resolver and layout owner at once, so a test finds the nodes and the received
// events in one place.
class ControlLoaderTest : public gxctest::ControlTest {
protected:
    void SetUp() override
    {
        gxctest::ControlTest::SetUp();
        // The first directory receives the images generated below, the second holds the compiled
        // layouts. With both on the search path a test can load a layout by its bare name.
        GXFileUtils::sharedFileUtils()->setSearchPaths({root + "/", std::string(GXEXT_CONTROL_LAYOUTS) + "/"});
        // The sizes serve as identification: a getter that reports 90x60 can only come from
        // blocks.png, and 80x40 only from wide.png. Red and green are both 30x30, so a size cannot
        // tell those two apart.
        tool("convert -size 30x30 xc:'#ff0000' PNG32:" + root + "/red.png");
        tool("convert -size 30x30 xc:'#00ff00' PNG32:" + root + "/green.png");
        tool("convert -size 90x60 xc:'#336699' PNG32:" + root + "/blocks.png");
        tool("convert -size 80x40 xc:'#ffffff' PNG32:" + root + "/wide.png");
        tool("convert -size 200x20 xc:'#404040' PNG32:" + root + "/track.png");
    }
    void TearDown() override
    {
        // The library is shared by the whole process, and a test may register further loaders in
        // it. Purging it here keeps such a registration from reaching the next test.
        GXNodeLoaderLibrary::purgeSharedGXNodeLoaderLibrary();
        gxctest::ControlTest::TearDown();
    }
    // Reads the graph, attaches it to the scene and returns its root, or null when the reader
    // gives none. The owner's map is filled during the read, so member() is of use only after this
    // call.
    GXNode* load(const char* name)
    {
        auto reader = GXObjectPtr<GXBReader>::adopt(
            new GXBReader(GXNodeLoaderLibrary::sharedGXNodeLoaderLibrary(), &owner, &owner));
        GXNode* node = reader->readNodeGraphFromFile(name, &owner, GXSize(kWidth, kHeight));
        // Attaching the root hands the graph to the scene, which keeps it alive after the reader
        // has gone. Without it the raw pointers in the owner's map would have nothing to rely on.
        if (node)
            scene->addChild(node);
        return node;
    }
    PanelOwner owner;
    LogLines log;
};

} // namespace

// Loads one layout and compares a table of getters with the expected texts. The log is checked as
// well, because a property that no loader knows would otherwise go unnoticed.
TEST_F(ControlLoaderTest, EveryPropertyOfTheLayoutReachesItsGetter)
{
    ASSERT_NE(load("ControlsPanel"), nullptr);
    auto* play = owner.member<GXControlButton>("playButton");
    auto* off = owner.member<GXControlButton>("offButton");
    auto* panel = owner.member<GXScale9Sprite>("panel");
    auto* volume = owner.member<GXControlSlider>("volume");
    ASSERT_NE(play, nullptr);
    ASSERT_NE(off, nullptr);
    ASSERT_NE(panel, nullptr);
    ASSERT_NE(volume, nullptr);
    // A null string becomes "(null)", so a title that was not set shows up as a readable mismatch
    // instead of a crash inside the getter.
    auto text = [](GXString* s) { return std::string(s ? s->getCString() : "(null)"); };
    auto colour = [](gxColor3B c) {
        return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b);
    };
    // The cast to int drops fractions, so 30.4 by 30 would also read as "30x30". That is enough
    // here, as the expected sizes are whole numbers.
    auto size = [](GXSize s) { return std::to_string(int(s.width)) + "x" + std::to_string(int(s.height)); };
    // Turning each value into text lets strings, colours, sizes and flags share one table. The
    // getters are stored and run later, in the loop below. std::to_string prints six decimals, so
    // an anchor of 0.25 gives "0.250000" and is cut to its first four characters.
    struct Row {
        const char* cls;
        const char* property;
        std::string expected;
        std::function<std::string()> getter;
    } rows[] = {
        {"GXControlButton", "title|1", "Play", [&] { return text(play->getTitleForState(S::Normal)); }},
        {"GXControlButton", "title|2", "Pressed", [&] { return text(play->getTitleForState(S::Highlighted)); }},
        {"GXControlButton", "title|3", "Off", [&] { return text(play->getTitleForState(S::Disabled)); }},
        {"GXControlButton", "titleColor|1", "10,20,30", [&] { return colour(play->getTitleColorForState(S::Normal)); }},
        {"GXControlButton", "titleColor|2", "40,50,60",
         [&] { return colour(play->getTitleColorForState(S::Highlighted)); }},
        {"GXControlButton", "titleTTF|1", "Helvetica", [&] { return play->getTitleTTFForState(S::Normal); }},
        {"GXControlButton", "titleTTFSize|1", "20",
         [&] { return std::to_string(int(play->getTitleTTFSizeForState(S::Normal))); }},
        {"GXControlButton", "backgroundSpriteFrame|1", "30x30",
         [&] { return size(play->getBackgroundSpriteForState(S::Normal)->getOriginalSize()); }},
        {"GXControlButton", "backgroundSpriteFrame|2 (own)", "yes",
         [&] {
             // Compares the sprite objects, not their sizes: with two generated images of 30x30,
             // equal sizes would not show whether the highlighted state has a background of its
             // own.
             return play->getBackgroundSpriteForState(S::Highlighted) != play->getBackgroundSpriteForState(S::Normal)
                        ? "yes"
                        : "no";
         }},
        {"GXControlButton", "backgroundSpriteFrame|3 (missing: Normal's)", "yes",
         [&] {
             // The frame named for the disabled state cannot be found, and the getter then answers
             // with the very sprite of the normal state, hence the comparison of pointers. The
             // matching log line is counted at the end of the test.
             return play->getBackgroundSpriteForState(S::Disabled) == play->getBackgroundSpriteForState(S::Normal)
                        ? "yes"
                        : "no";
         }},
        {"GXControlButton", "preferedSize", "100x40", [&] { return size(play->getPreferredSize()); }},
        {"GXControlButton", "labelAnchorPoint", "0.25",
         [&] { return std::to_string(play->getLabelAnchorPoint().y).substr(0, 4); }},
        {"GXControlButton", "zoomOnTouchDown", "0", [&] { return std::to_string(play->getZoomOnTouchDown()); }},
        {"GXControl", "tooltipText", "Starts a game",
         [&] { return static_cast<GXTextTooltip*>(play->getTooltip())->getText(); }},
        {"GXControl", "focusType", "1", [&] { return std::to_string(play->getFocusType()); }},
        {"GXControl", "firstFocusOrder", "3", [&] { return std::to_string(play->getFirstFocusOrder()); }},
        {"GXControl", "enabled", "0", [&] { return std::to_string(off->isEnabled()); }},
        {"GXControl", "selected", "1", [&] { return std::to_string(off->isSelected()); }},
        {"GXControl", "tooltipLocalizedStringKey (no text)", "none",
         [&] { return volume->getTooltip() ? "some" : "none"; }},
        {"GXScale9Sprite", "spriteFrame", "90x60", [&] { return size(panel->getOriginalSize()); }},
        {"GXScale9Sprite", "insets", "10,5,20,15",
         [&] {
             // The order is left, top, right, bottom, so four different numbers reveal any two
             // sides that were swapped.
             return std::to_string(int(panel->getInsetLeft())) + "," + std::to_string(int(panel->getInsetTop())) + "," +
                    std::to_string(int(panel->getInsetRight())) + "," + std::to_string(int(panel->getInsetBottom()));
         }},
        {"GXScale9Sprite", "cap insets from the insets", "10,5,60,40",
         [&] {
             // The rectangle follows from the 90x60 image and the insets 10, 5, 20, 15: the origin
             // is left and top, the width is 90 - 10 - 20 = 60 and the height 60 - 5 - 15 = 40.
             const GXRect r = panel->getCapInsets();
             return std::to_string(int(r.origin.x)) + "," + std::to_string(int(r.origin.y)) + "," +
                    std::to_string(int(r.size.width)) + "," + std::to_string(int(r.size.height));
         }},
        {"GXScale9Sprite", "preferedSize (contentSize ignored)", "150x60",
         [&] { return size(panel->getContentSize()); }},
        {"GXScale9Sprite", "color", "200,100,50", [&] { return colour(panel->getColor()); }},
        {"GXScale9Sprite", "opacity", "128", [&] { return std::to_string(panel->getOpacity()); }},
        {"GXControlSlider", "minimumValue", "10", [&] { return std::to_string(int(volume->getMinimumValue())); }},
        {"GXControlSlider", "maximumValue", "30", [&] { return std::to_string(int(volume->getMaximumValue())); }},
        {"GXControlSlider", "adjustSlideInsetsToFitThumbInsideBounds", "1",
         [&] { return std::to_string(volume->getAdjustSlideInsetsToFitThumbInsideBounds()); }},
        {"GXControlSlider", "isVertical", "0", [&] { return std::to_string(volume->isVertical()); }},
    };
    // EXPECT instead of ASSERT lets the loop go on after a mismatch, so one run reports all the
    // wrong properties, with class and property named.
    for (const auto& r : rows)
        EXPECT_EQ(r.getter(), r.expected) << r.cls << " " << r.property;
    EXPECT_EQ(log.count("Unexpected property"), 0);
    // Exactly one line: the frame that could not be found is reported, and reported once, although
    // the button still shows a background through the fallback.
    EXPECT_EQ(log.count("Missing sprite frame for 'backgroundSpriteFrame|3'"), 1);
}

// Follows the "onPlay" name of the layout from the resolver to real events, first through the
// test's own touch, then through a click on the window, and finally after the targets were
// removed.
TEST_F(ControlLoaderTest, TheButtonsHandlerIsBoundByNameAndAnsweredByATouch)
{
    ASSERT_NE(load("ControlsPanel"), nullptr);
    auto* play = owner.member<GXControlButton>("playButton");
    ASSERT_NE(play, nullptr);
    frame();
    tap(160, 120);
    // ASSERT guards the two index accesses that follow. One tap makes two calls, the press first
    // and the release inside the button second.
    ASSERT_EQ(owner.calls.size(), 2u);
    EXPECT_EQ(owner.calls[0], std::make_pair(static_cast<GXObject*>(play), E::TouchDown));
    EXPECT_EQ(owner.calls[1], std::make_pair(static_cast<GXObject*>(play), E::TouchUpInside));
    // A real click on the window reaches it too.
    owner.calls.clear();
    // The call list was emptied just before, so the condition waits for two new calls. The tool's
    // output is kept to be printed if the count is wrong.
    const std::string out = xdotool("mousemove --window %1 160 120 click 1", [&] { return owner.calls.size() >= 2; });
    EXPECT_EQ(owner.calls.size(), 2u) << out;
    // The controller's teardown leaves nothing to call.
    GXControl::removeAllTargetsInTree(scene);
    // Emptied again so that the last check speaks about the next tap alone. That tap hits the
    // point that reached the button before, so an empty list means the target is gone and not that
    // the touch missed.
    owner.calls.clear();
    tap(160, 120);
    EXPECT_TRUE(owner.calls.empty());
}

// Covers the engine's own node classes. One layout holds both ordinary values and deliberate
// oddities, such as a single blend factor, a missing frame and an unreadable colour.
TEST_F(ControlLoaderTest, StandardEngineNodesTakeTheirProperties)
{
    // The styled label's loader is the engine library's to register; the test does it the same way.
    GXNodeLoaderLibrary::sharedGXNodeLoaderLibrary()->registerGXNodeLoader("GXEnhancedLabelTTF",
                                                                           GXEnhancedLabelTTFLoader::create());
    // The label loader has to be registered before this load, because the reader looks up loaders
    // by class name while it reads.
    ASSERT_NE(load("StandardNodes"), nullptr);
    auto* colourLayer = owner.member<GXLayerColor>("colourLayer");
    auto* gradient = owner.member<GXLayerGradient>("gradient");
    auto* nowSprite = owner.member<GXSprite>("nowSprite");
    auto* lateSprite = owner.member<GXSprite>("lateSprite");
    auto* ignoredSprite = owner.member<GXSprite>("ignoredSprite");
    auto* halfBlendSprite = owner.member<GXSprite>("halfBlendSprite");
    auto* titleLabel = owner.member<GXLabelTTF>("titleLabel");
    auto* emptyLabel = owner.member<GXLabelTTF>("emptyLabel");
    auto* styledLabel = owner.member<GXEnhancedLabelTTF>("styledLabel");
    auto* menu = owner.member<GXMenu>("menu");
    auto* menuItem = owner.member<GXMenuItemImage>("menuItem");
    auto* particles = owner.member<GXParticleSystemQuad>("particles");
    auto* slider = owner.member<GXControlSlider>("loadedSlider");
    // Putting the pointers into a vector of the base type lets one loop check them. The ASSERT
    // ends the test before a getter in the table below could use a null node.
    for (GXNode* n : std::vector<GXNode*>{colourLayer, gradient, nowSprite, lateSprite, ignoredSprite, halfBlendSprite,
                                          titleLabel, emptyLabel, styledLabel, menu, menuItem, particles, slider})
        ASSERT_NE(n, nullptr);
    // std::to_string promotes a byte to int, so an opacity of 40 becomes "40" and not a character,
    // and a bool becomes "1" or "0".
    auto str = [](auto v) { return std::to_string(v); };
    auto colour = [](gxColor3B c) {
        return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b);
    };
    auto blend = [](gxBlendFunc b) { return std::to_string(b.src) + "," + std::to_string(b.dst); };
    // What a sprite showing the same image has by itself.
    const gxBlendFunc defaultBlend = GXSprite::create((root + "/red.png").c_str())->getBlendFunc();
    struct Row {
        const char* cls;
        const char* property;
        std::string expected;
        std::function<std::string()> getter;
    } rows[] = {
        {"GXLayerColor", "color", "1,2,3", [&] { return colour(colourLayer->getColor()); }},
        {"GXLayerColor", "opacity", "40", [&] { return str(colourLayer->getOpacity()); }},
        {"GXLayerColor", "blendFunc", "1,771", [&] { return blend(colourLayer->getBlendFunc()); }},
        {"GXLayer", "isTouchEnabled", "1", [&] { return str(colourLayer->isTouchEnabled()); }},
        {"GXLayerGradient", "startColor", "255,0,0", [&] { return colour(gradient->getStartColor()); }},
        {"GXLayerGradient", "endColor", "0,0,255", [&] { return colour(gradient->getEndColor()); }},
        {"GXLayerGradient", "startOpacity", "200", [&] { return str(gradient->getStartOpacity()); }},
        {"GXLayerGradient", "endOpacity", "100", [&] { return str(gradient->getEndOpacity()); }},
        {"GXLayerGradient", "vector", "1", [&] { return str(int(gradient->getVector().y)); }},
        {"GXSprite", "displayFrame (now)", "30", [&] { return str(int(nowSprite->getContentSize().width)); }},
        {"GXSprite", "color", "9,8,7", [&] { return colour(nowSprite->getColor()); }},
        {"GXSprite", "opacity", "77", [&] { return str(nowSprite->getOpacity()); }},
        {"GXSprite", "flip", "1,0", [&] { return str(nowSprite->isFlipX()) + "," + str(nowSprite->isFlipY()); }},
        {"GXSprite", "blendFunc (both factors)", "770,1", [&] { return blend(nowSprite->getBlendFunc()); }},
        {"GXSprite", "blendFunc (one factor unset)", blend(defaultBlend),
         [&] { return blend(halfBlendSprite->getBlendFunc()); }},
        {"GXSprite", "ignoreSpriteFrame", "0", [&] { return str(int(ignoredSprite->getContentSize().width)); }},
        {"GXSprite", "defaultContentSize before the image", "64x32",
         [&] {
             // Runs in the loop below, before the test pumps any events for the image, so the
             // sprite still has the layout's default size of 64x32. The end of the test sees the
             // same sprite with the image's size.
             return str(int(lateSprite->getContentSize().width)) + "x" + str(int(lateSprite->getContentSize().height));
         }},
        {"GXLabelTTF", "string", "Welcome", [&] { return std::string(titleLabel->getString()); }},
        {"GXLabelTTF", "fontSize", "18", [&] { return str(int(titleLabel->getFontSize())); }},
        {"GXLabelTTF", "horizontalAlignment", "2", [&] { return str(int(titleLabel->getHorizontalAlignment())); }},
        {"GXLabelTTF", "dimensions", "120", [&] { return str(int(titleLabel->getDimensions().width)); }},
        {"GXLabelTTF", "renderingMethod (unknown text)", "4", [&] { return str(int(titleLabel->renderingMethod())); }},
        {"GXLabelTTF", "no string: not the previous label's", "", [&] { return std::string(emptyLabel->getString()); }},
        {"GXEnhancedLabelTTF", "localizedStringKey (no text)", "$NoSuchKey",
         [&] { return std::string(styledLabel->getString()); }},
        {"GXEnhancedLabelTTF", "outlineThickness", "2", [&] { return str(int(styledLabel->getOutlineThickness())); }},
        {"GXEnhancedLabelTTF", "shadowOffset", "3,-3",
         [&] {
             return str(int(styledLabel->getShadowOffset().width)) + "," +
                    str(int(styledLabel->getShadowOffset().height));
         }},
        {"GXEnhancedLabelTTF", "outlineColor", "10,20,30,40",
         [&] {
             // The outline colour has an alpha as fourth value. Four different numbers make a
             // swapped or lost channel visible.
             const gxColor4B c = styledLabel->getOutlineColor();
             return str(c.r) + "," + str(c.g) + "," + str(c.b) + "," + str(c.a);
         }},
        {"GXEnhancedLabelTTF", "allowLineBreaks", "0", [&] { return str(styledLabel->isAllowingLineBreaks()); }},
        {"GXMenuItemImage", "isEnabled", "0", [&] { return str(menuItem->isEnabled()); }},
        {"GXMenuItemImage", "normalSpriteFrame", "set", [&] { return menuItem->getNormalImage() ? "set" : "unset"; }},
        {"GXMenuItemImage", "selectedSpriteFrame (missing)", "unset",
         [&] { return menuItem->getSelectedImage() ? "set" : "unset"; }},
        {"GXParticleSystemQuad", "totalParticles", "25", [&] { return str(particles->getTotalParticles()); }},
        {"GXParticleSystemQuad", "emissionRate", "12", [&] { return str(int(particles->getEmissionRate())); }},
        {"GXParticleSystemQuad", "life", "2/0.5",
         [&] { return str(int(particles->getLife())) + "/" + std::to_string(particles->getLifeVar()).substr(0, 3); }},
        {"GXParticleSystemQuad", "startColor", "1/0.1",
         [&] {
             // Reads the red of the start colour and the green of its variance, so the value and
             // the variance are each seen to arrive. The float prints as "0.100000" and is cut to
             // "0.1".
             return str(int(particles->getStartColor().r)) + "/" +
                    std::to_string(particles->getStartColorVar().g).substr(0, 3);
         }},
        {"GXParticleSystemQuad", "gravity", "-10", [&] { return str(int(particles->getGravity().y)); }},
        {"GXControlSlider", "thumb by tag", "set", [&] { return slider->getThumbSprite() ? "set" : "unset"; }},
        {"GXControlSlider", "progress by tag", "set", [&] { return slider->getProgressSprite() ? "set" : "unset"; }},
        {"GXControlSlider", "maximumValue", "4", [&] { return str(int(slider->getMaximumAllowedValue())); }},
    };
    for (const auto& r : rows)
        EXPECT_EQ(r.getter(), r.expected) << r.cls << " " << r.property;
    EXPECT_EQ(log.count("Unexpected property"), 0);
    // A value that cannot be read is reported differently from a property that is not known, so
    // the same layout can leave the count above at zero and this one at one.
    EXPECT_EQ(log.count("Bad value 'not a colour' for 'shadowColor'"), 1);
    // The asynchronous frame arrives later and replaces the default size.
    EXPECT_TRUE(pumpUntil([&] { return lateSprite->getTexture() != nullptr; }));
    // 80x40 is the size of wide.png. The layout's 64x32 therefore served only until the texture
    // came.
    EXPECT_EQ(lateSprite->getContentSize(), GXSize(80, 40));
}

// Needs no fixture, as the splitting is a static function that works on text alone.
TEST(ControlLoaderNames, StateSuffixesSelectTheControlState)
{
    // The part after the bar selects the state: 1 is Normal, 2 Highlighted, 3 Disabled. Refused
    // are a number beyond these, a name without a bar and a bar with nothing before it.
    struct Case {
        const char* name;
        bool ok;
        const char* base;
        S state;
    } cases[] = {
        {"title|1", true, "title", S::Normal},
        {"title|2", true, "title", S::Highlighted},
        {"title|3", true, "title", S::Disabled},
        {"title|4", false, "", S::Normal},
        {"title", false, "", S::Normal},
        {"|1", false, "", S::Normal},
        {"backgroundSpriteFrame|3", true, "backgroundSpriteFrame", S::Disabled},
    };
    for (const auto& c : cases) {
        // Both outputs start afresh in each round, so a value left by an earlier case cannot make
        // a later one pass.
        std::string base;
        S state = S::Normal;
        EXPECT_EQ(GXControlButtonLoader::splitStateName(c.name, base, state), c.ok) << c.name;
        // For a refused name just the return value counts. The base and state in those rows are
        // fillers and are not compared.
        if (!c.ok)
            continue;
        EXPECT_EQ(base, c.base) << c.name;
        EXPECT_EQ(state, c.state) << c.name;
    }
}
