// Smart layers and the other framework nodes: render-mode registration,
// bounded render textures and blur samples, touches, the opacity rule,
// nested layouts' one pass per frame, screens clearing their controls'
// targets, native views following their nodes, double-sided faces, the
// spinner, and the screen layouts' required parts.
#include "GroundfloorTestSupport.h"

#include "groundfloor/GXDoubleSidedLayer.h"
#include "groundfloor/GXLayout.h"
#include "groundfloor/GXNativeSmartLayer.h"
#include "groundfloor/GXScreen.h"
#include "groundfloor/GXSmartLayer.h"
#include "groundfloor/GXSpinner.h"

#include "gxext/controls/GXControl.h"

#include "gx/GXDamage.h"
#include "gx/GXLayerColor.h"
#include "gx/GXScene.h"

#include <cmath>

using namespace gx;
using namespace gx::extension;
using namespace gftest;

// Puts an empty running scene in the window. Layers added to it enter at once, which the tests of
// registration, touches and drawing rely on.
class SmartLayerTest : public WindowFrameworkTest {
protected:
    void SetUp() override
    {
        WindowFrameworkTest::SetUp();
        scene = GXScene::create();
        director->runWithScene(scene);
        view->show();
        pump(2);
    }
    // The red child fills the layer and is its first child; the opacity test fetches it by index
    // 0.
    GXSmartLayer* layerWithRed(float w, float h)
    {
        GXSmartLayer* layer = GXSmartLayer::create();
        layer->setContentSize(GXSize(w, h));
        layer->addChild(GXLayerColor::create(gxColor4B{255, 0, 0, 255}, w, h));
        return layer;
    }
    GXScene* scene = nullptr;
};

TEST_F(SmartLayerTest, BlurSampleCountsAreBoundedWhateverTheSigma)
{
    // The count is sigma rounded to the nearest whole number and held between 2 and 32: 2.6 gives
    // 3, 31.4 gives 31, 1e9 gives 32, and 0 and -4 give 2. Values that are not finite fall to the
    // lower bound, so infinity gives 2 and not 32.
    struct Case {
        float sigma;
        int samples;
    } cases[] = {{2.6f, 3}, {1, 2}, {10, 10}, {0, 2}, {31.4f, 31}, {1e9f, 32}, {-4, 2}, {NAN, 2}, {INFINITY, 2}};
    for (const Case& c : cases)
        EXPECT_EQ(GXSmartLayer::blurSampleCount(c.sigma), c.samples) << c.sigma;
}

TEST_F(SmartLayerTest, OnlyTranslucentLayersAreRegisteredAndTheLastOneTakesTheManager)
{
    GXSmartLayer* layer = layerWithRed(100, 100);
    // Asking for a render texture is not enough by itself; the layer is registered once its
    // opacity also drops below 255.
    layer->setUseRenderTexture(true);
    scene->addChild(layer);
    EXPECT_EQ(GXSmartLayer::RenderTextureManager::instance(), nullptr) << "opacity 255 draws normally";
    layer->setOpacity(128);
    ASSERT_NE(GXSmartLayer::RenderTextureManager::instance(), nullptr);
    EXPECT_TRUE(GXSmartLayer::RenderTextureManager::instance()->contains(layer));
    // The sprite is looked for only after frames have run, whereas registration is checked
    // straight after the setter.
    pump(2);
    EXPECT_NE(layer->getRenderSprite(), nullptr);
    // Takes effect without a frame: the sprite goes, and with the last registered layer the
    // manager goes too, so instance() is null again.
    layer->setUseRenderTexture(false);
    EXPECT_EQ(GXSmartLayer::RenderTextureManager::instance(), nullptr);
    EXPECT_EQ(layer->getRenderSprite(), nullptr);
    // The blur registers the layer although the render texture was switched off just above.
    layer->setBlurRadius(2.6f);
    EXPECT_NE(GXSmartLayer::RenderTextureManager::instance(), nullptr) << "a blurred layer renders through a texture";
    pump(2);
    EXPECT_NE(layer->getRenderSprite(), nullptr);
    // The layer leaves while still registered, and one more frame is run to show that drawing
    // copes with its absence.
    layer->removeFromParentAndCleanup(true);
    pump(1);
}

TEST_F(SmartLayerTest, RenderTexturesAreNeverMadeEmptyOrOverLarge)
{
    // Both sizes meet the conditions for registration, a request plus an opacity below 255, so the
    // size alone is what must prevent the texture.
    struct Case {
        const char* what;
        GXSize size;
    } cases[] = {{"zero width", GXSize(0, 100)}, {"beyond the texture limit", GXSize(200000, 100)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GXSmartLayer* layer = GXSmartLayer::create();
        layer->setContentSize(c.size);
        GXLayerColor* inner = GXLayerColor::create(gxColor4B{255, 0, 0, 255}, c.size.width, c.size.height);
        layer->addChild(inner);
        layer->setUseRenderTexture(true);
        layer->setOpacity(100);
        scene->addChild(layer);
        // Several frames give the layer every chance to make a texture before the sprite is
        // checked to be null.
        pump(3);
        EXPECT_EQ(layer->getRenderSprite(), nullptr);
        layer->removeFromParentAndCleanup(true);
    }
}

TEST_F(SmartLayerTest, ClickThroughAndDisabledLayersClaimNoTouch)
{
    GXSmartLayer* layer = layerWithRed(1024, 768);
    scene->addChild(layer);
    GXTouch touch;
    // The middle of the 1024 by 768 layer. The touch methods are called directly, so their return
    // values are tested without the dispatcher in between.
    touch.setTouchInfo(0, 512, 384);
    EXPECT_TRUE(layer->gxTouchBegan(&touch, nullptr));
    std::vector<GXSmartLayer::TouchSequence> phases;
    // Once set, the callback's result replaces the layer's own answer: the same touch was claimed
    // a moment ago and is now refused. The end phase still reaches the callback here because the
    // test calls it by hand.
    layer->setTouchCallback([&](GXSmartLayer*, GXSmartLayer::TouchSequence p, GXTouch*, GXEvent*) {
        phases.push_back(p);
        return false;
    });
    EXPECT_FALSE(layer->gxTouchBegan(&touch, nullptr)) << "the callback decides";
    layer->gxTouchEnded(&touch, nullptr);
    EXPECT_EQ(phases, (std::vector<GXSmartLayer::TouchSequence>{GXSmartLayer::TouchSequence::Began,
                                                                GXSmartLayer::TouchSequence::Ended}));
    layer->setClickThrough(true);
    EXPECT_FALSE(layer->gxTouchBegan(&touch, nullptr));
    // A click-through layer refuses touches but stays registered with the dispatcher; switching
    // off user interaction is what takes its handler out, and switching it on puts it back.
    EXPECT_NE(director->getTouchDispatcher()->findHandler(layer), nullptr);
    layer->setUserInteractionEnabled(false);
    EXPECT_EQ(director->getTouchDispatcher()->findHandler(layer), nullptr);
    layer->setUserInteractionEnabled(true);
    EXPECT_NE(director->getTouchDispatcher()->findHandler(layer), nullptr);
}

TEST_F(SmartLayerTest, CoinsFlyingOnALayerAsLargeAsTheWindowThatDrawsNothingItselfAreShownAsTheirBoxes)
{
    // The counters below can only grow where the driver can present part of the window, so the
    // test stops here when it cannot.
    ASSERT_TRUE(view->partialPresentOffered()) << "the driver offers no copy of part of the back buffer";
    scene->addChild(GXLayerColor::create(gxColor4B{20, 40, 60, 255}, 1024, 768));
    GXSmartLayer* overlay = GXSmartLayer::create();
    overlay->setContentSize(GXSize(1024, 768));
    // The overlay covers the whole window but draws nothing itself. If its own box counted as
    // changed, every frame would be a whole one and the counters would stand still.
    overlay->setAnimationLayer(true);
    GXLayerColor* coin = GXLayerColor::create(gxColor4B{250, 200, 30, 255}, 30, 30);
    overlay->addChild(coin);
    scene->addChild(overlay);
    pump(3);
    // Read after the first three frames, so that the whole-window drawing at the start does not
    // enter the comparison.
    const unsigned int partial = view->partialPresents(), inPart = GXDamage::framesPutBackInPart();
    for (int k = 1; k <= 4; ++k) {
        // The coin goes from (110, 105) to (140, 120) in four steps, one per frame. Each step is
        // shorter than its 30 points of width, so the changed area stays a small part of the
        // window.
        coin->setPosition(GXPoint(float(100 + 10 * k), float(100 + 5 * k)));
        pump(1);
    }
    // The first may follow a whole present; the others put back and show the coin's way alone.
    EXPECT_GE(view->partialPresents(), partial + 3) << "frames shown as a box";
    EXPECT_GE(GXDamage::framesPutBackInPart(), inPart + 3) << "frames that put back part of the kept window";
}

TEST_F(SmartLayerTest, OpacityReachesDescendantsScaledByTheirSavedOpacities)
{
    GXSmartLayer* layer = layerWithRed(50, 50);
    GXLayerColor* faint = GXLayerColor::create(gxColor4B{0, 0, 255, 255}, 10, 10);
    // Must come before saveOpacities(), which then records 100 for this child and 255 for the red
    // one.
    faint->setOpacity(100);
    layer->addChild(faint);
    layer->saveOpacities();
    layer->setOpacity(128);
    auto* red = static_cast<GXLayerColor*>(layer->getChildren()->objectAtIndex(0));
    EXPECT_EQ(red->getOpacity(), 128);
    // The layer's opacity scales the saved value in whole numbers: 100 * 128 / 255 is 50, while
    // the red child's 255 becomes 128.
    EXPECT_EQ(faint->getOpacity(), 100 * 128 / 255);
}

TEST_F(SmartLayerTest, NestedLayoutsRunAtMostOnePassEachPerFrame)
{
    registerLayoutStrategyClasses();
    std::vector<GXLayout*> layouts;
    GXNode* parent = scene;
    // Each layout becomes the parent of the next and fits its size to its content, so a change in
    // the innermost one can travel outwards through all three. That is where repeated passes would
    // show.
    for (int depth = 0; depth < 3; ++depth) {
        GXLayout* layout = GXLayout::create();
        auto* box = new GXBoxLayoutStrategy();
        box->setBoolProperty("fitLayoutContentSize", true);
        box->setBoolProperty("layoutDeferredOnChildChange", false); // relayout at once on child changes
        box->setFloatProperty("gap", 3);
        layout->setStrategy(box);
        layout->setChildRelativeSize(layout, GXSize(90, 90), 1, false);
        for (int i = 0; i < 2; ++i)
            layout->addChild(GXLayerColor::create(gxColor4B{0, 0, 0, 255}, 20 + depth, 20));
        parent->addChild(layout);
        layouts.push_back(layout);
        parent = layout;
    }
    for (int frame = 0; frame < 12; ++frame) {
        std::vector<unsigned int> before;
        for (GXLayout* l : layouts)
            before.push_back(l->passCount());
        // Each frame gets two reasons for a new layout, a window resize and a child added to the
        // innermost layout. The sizes run from 1024 by 768 in frame 0 to 947 by 713 in frame 11.
        view->onWindowResized(1024 - frame * 7, 768 - frame * 5);
        layouts.back()->addChild(GXLayerColor::create(gxColor4B{0, 0, 0, 255}, 5, 5));
        pump(1);
        // Counts are compared with those taken before the resize, so passes run at once by the
        // change and passes run in the frame share the limit of one. No pass at all is accepted
        // too.
        for (size_t i = 0; i < layouts.size(); ++i)
            EXPECT_LE(layouts[i]->passCount() - before[i], 1u) << "layout " << i << " frame " << frame;
    }
}

namespace {
// The least a screen needs to be created here. onClick() does nothing; it is there to give the
// control a method to be registered with.
struct TargetScreen : GXScreen {
    TargetScreen() : GXScreen("TargetScreen") {}
    void _performBack(const std::error_code&) override {}
    void onClick(GXObject*, unsigned int) {}
};
} // namespace

TEST_F(SmartLayerTest, AScreensDestructorClearsTheTargetsOfItsControls)
{
    // Held outside the inner block, so the control outlives the screen and its target list can be
    // read afterwards.
    GXObjectPtr<GXControl> control(GXControl::create());
    {
        auto screen = GXObjectPtr<TargetScreen>::adopt(new TargetScreen());
        screen->init();
        GXNode* root = GXNode::create();
        root->addChild(control.get());
        screen->setRootNode(root);
        control->addTarget(screen.get(), gxcontrol_selector(TargetScreen::onClick), GXControlEvent::TouchUpInside);
        EXPECT_EQ(control->countTargets(GXControlEvent::TouchUpInside), 1u);
        // The screen is never put in a scene, so the test makes the enter and exit calls itself,
        // in the order a scene would.
        screen->onEnter();
        EXPECT_FALSE(screen->hasExited());
        screen->onExit();
        EXPECT_TRUE(screen->hasExited()) << "late callbacks can tell";
    }
    pump(2); // screens are released on the main thread's next turn
    EXPECT_EQ(control->countTargets(GXControlEvent::TouchUpInside), 0u);
    // A target left behind would make this call a method on a destroyed screen.
    control->sendActions(GXControlEvent::TouchUpInside); // nobody is called
}

namespace {
// What a native view was told, in order: whether it is shown, and its rectangle. It is shared
// between the test, the layer and the view's callback.
struct Reports {
    std::vector<std::pair<bool, GXRect>> items;
};

class TestNativeLayer : public GXNativeSmartLayer {
public:
    explicit TestNativeLayer(std::shared_ptr<Reports> reports) : _reports(std::move(reports)) {}
    // The callback captures its own copy of the shared pointer and not the layer, so a view that
    // reports after the layer is gone still writes to living memory.
    std::shared_ptr<GXNativeView> createNativeView() override
    {
        auto view = std::make_shared<GXNativeViewImpl>();
        std::shared_ptr<Reports> reports = _reports;
        view->setRectCallback([reports](bool shown, const GXRect& r) { reports->items.push_back({shown, r}); });
        return view;
    }
    // The layer is returned autoreleased, so the caller has to add it to a parent to keep it
    // across frames.
    static TestNativeLayer* make(std::shared_ptr<Reports> reports)
    {
        auto* layer = new TestNativeLayer(reports);
        layer->init();
        layer->autorelease();
        return layer;
    }

private:
    std::shared_ptr<Reports> _reports;
};
} // namespace

TEST_F(SmartLayerTest, NativeViewsFollowTheirNodeAndHideBehindACoveringLayer)
{
    auto outsideReports = std::make_shared<Reports>(), insideReports = std::make_shared<Reports>();
    Reports& outside = *outsideReports;
    Reports& inside = *insideReports;
    TestNativeLayer* web = TestNativeLayer::make(outsideReports);
    web->setContentSize(GXSize(200, 100));
    web->setPosition(GXPoint(10, 20));
    scene->addChild(web);
    // Called by hand, because the scene was already running when the layer was added.
    web->onEnterTransitionDidFinish();
    pump(2);
    ASSERT_EQ(outside.items.size(), 1u);
    EXPECT_TRUE(outside.items[0].first);
    // The node's y counts from the bottom and the view's from the top: the upper edge is at 20 +
    // 100 = 120, so the view starts at 768 - 120 = 648. Points equal pixels, as the design size is
    // the window's size.
    EXPECT_EQ(outside.items[0].second, GXRect(10, 768 - 20 - 100, 200, 100)) << "window pixels from the top-left";
    // As a float this value is exactly 20, so the same position is set again and must not cause a
    // report.
    web->setPosition(GXPoint(10, 20.00000001f));
    pump(2);
    EXPECT_EQ(outside.items.size(), 1u) << "no report without a change";
    web->setVisible(false);
    pump(2);
    ASSERT_EQ(outside.items.size(), 2u);
    EXPECT_FALSE(outside.items[1].first);
    web->setVisible(true);
    pump(2);
    ASSERT_EQ(outside.items.size(), 3u);

    // A dialog-like layer posting the native-view notifications, holding a view of its own.
    GXSmartLayer* box = GXSmartLayer::create();
    box->setFlag(GXSmartLayer::PostNativeViewNotifications, true);
    TestNativeLayer* own = TestNativeLayer::make(insideReports);
    own->setContentSize(GXSize(50, 50));
    box->addChild(own);
    scene->addChild(box);
    // Only the last report for the dialog's own view is checked, so reports before it may vary;
    // the view behind must get exactly one, its fourth.
    own->onEnterTransitionDidFinish();
    pump(2);
    ASSERT_EQ(outside.items.size(), 4u);
    EXPECT_FALSE(outside.items[3].first) << "the view behind the dialog hides";
    ASSERT_FALSE(inside.items.empty());
    EXPECT_TRUE(inside.items.back().first) << "the dialog's own view stays";
    // Hiding the dialog is enough to bring back the view behind it; the dialog need not be
    // removed.
    box->setVisible(false);
    pump(2);
    ASSERT_EQ(outside.items.size(), 5u);
    EXPECT_TRUE(outside.items[4].first);
}

TEST_F(SmartLayerTest, DoubleSidedFacesAreCentredAndTurnedTheRightWay)
{
    GXDoubleSidedLayer* card = GXDoubleSidedLayer::create();
    GXNode* front = GXNode::create();
    front->setContentSize(GXSize(100, 50));
    front->setScaleX(-2);
    GXNode* back = GXNode::create();
    back->setContentSize(GXSize(80, 70));
    card->setFrontNode(front);
    card->setBackNode(back);
    // The card takes the larger of each dimension, width 100 from the front and height 70 from the
    // back, and centres both faces at (50, 35). Scale is left out: the front's -2 does not widen
    // the card.
    EXPECT_EQ(card->getContentSize(), GXSize(100, 70));
    EXPECT_EQ(front->getPosition(), GXPoint(50, 35));
    EXPECT_EQ(back->getPosition(), GXPoint(50, 35));
    // Only the sign is corrected and the size of the scale is kept: the front's -2 becomes 2, and
    // the back's 1 becomes -1, mirrored so that it reads correctly once the card is turned.
    EXPECT_EQ(front->getScaleX(), 2);
    EXPECT_EQ(back->getScaleX(), -1);
    card->setFrontNode(nullptr);
    EXPECT_EQ(front->getParent(), nullptr);
    // With the front gone, the card shrinks to the back's own size.
    EXPECT_EQ(card->getContentSize(), GXSize(80, 70));
}

TEST_F(SmartLayerTest, TheSpinnerShowsBigSpinnerOnlyWhileVisible)
{
    GXSpinner* spinner = GXSpinner::create();
    spinner->setVisible(false);
    scene->addChild(spinner);
    // Stands in for the layout loader's call. The spinner is hidden at this point, so loading must
    // not start it.
    spinner->onNodeLoaded(spinner, nullptr);
    EXPECT_FALSE(spinner->isAnimating()) << "loaded hidden stays idle";
    spinner->setVisible(true);
    ASSERT_TRUE(spinner->isAnimating());
    NodeController* first = spinner->getContent();
    EXPECT_EQ(spinner->getContentSize(), GXSize(96, 96)) << "the BigSpinner root's size";
    // The content's root carries its animation manager as its user object; without one there would
    // be nothing to play the timeline.
    auto* manager = dynamic_cast<GXBAnimationManager*>(first->getRootNode()->getUserObject());
    ASSERT_NE(manager, nullptr);
    // Showing a spinner that is already visible must keep the running content, hence the pointer
    // comparison.
    spinner->setVisible(true);
    EXPECT_EQ(spinner->getContent(), first) << "no second content";
    spinner->setVisible(false);
    EXPECT_FALSE(spinner->isAnimating());
    spinner->setVisible(true);
    EXPECT_TRUE(spinner->isAnimating());
}

// Needs no window: it lists the layout sources, dumps the compiled file of each one and searches
// the text.
TEST(ScreenLayouts, EveryScreenLayoutHasASafeAreaContentAndDefaultTimeline)
{
    int screens = 0;
    for (const auto& entry : std::filesystem::directory_iterator(KV_LAYOUT_SOURCES_DIR)) {
        std::string name = entry.path().stem().string();
        // The length is tested first, because size() - 6 is unsigned and would wrap round for a
        // shorter name.
        if (name.size() < 6 || name.compare(name.size() - 6, 6, "Screen") != 0)
            continue;
        ++screens;
        SCOPED_TRACE(name);
        std::string names;
        ASSERT_EQ(testsupport::runCommand(
                      std::string(GXBDUMP) + " --names " + KV_GENERATED_RESOURCES_DIR + "/" + name + ".gxbi", &names),
                  0);
        // The newline in each search text ties the match to the end of the line, so a longer name
        // such as contentBox does not pass for content.
        EXPECT_NE(names.find("member Owner:safeArea\n"), std::string::npos) << names;
        EXPECT_NE(names.find("member Owner:content\n"), std::string::npos) << names;
        EXPECT_NE(names.find("timeline Default Timeline\n"), std::string::npos) << names;
    }
    // Without this, a wrong folder or a changed name ending would let the loop check nothing and
    // the test still pass.
    EXPECT_GE(screens, 2);
}
