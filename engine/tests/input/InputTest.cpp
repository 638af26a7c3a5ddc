#include "TestSupport.h"

#include "gx/GXDirector.h"
#include "gx/GXLayer.h"
#include "gx/GXScene.h"
#include "gx/GXSceneGraphTouchDispatcher.h"
#include "gx/GXSet.h"

using namespace gx;

namespace {
struct Pad : GXLayer {
    explicit Pad(std::string n) : name(std::move(n)) {}
    std::string name;
    std::vector<std::string> log;
    bool hover = false;
    // Run when the layer takes a touch, inside the dispatch.
    std::function<void()> onBegan;
    bool containsGL(const GXPoint& p)
    {
        GXPoint local = __GXPointApplyAffineTransform(p, worldToNodeTransform());
        return GXRect(0, 0, getContentSize().width, getContentSize().height).containsPoint(local);
    }
    bool gxTouchBegan(GXTouch* t, GXEvent*) override
    {
        if (!containsGL(t->getLocation()))
            return false;
        log.push_back("began");
        if (onBegan)
            onBegan();
        return true;
    }
    void gxTouchMoved(GXTouch*, GXEvent*) override { log.push_back("moved"); }
    void gxTouchEnded(GXTouch*, GXEvent*) override { log.push_back("ended"); }
    void gxTouchCancelled(GXTouch*, GXEvent*) override { log.push_back("cancelled"); }
    bool keyPressed(GXKeyCode code) override
    {
        log.push_back("key" + std::to_string(code));
        return true;
    }
    bool canHandleMouseOver() override { return hover; }
    bool isMouseOver(const GXPoint& p) override { return containsGL(p); }
    void onMouseEnter(const GXPoint&) override { log.push_back("enter"); }
    void onMouseExit(const GXPoint&) override { log.push_back("exit"); }
    static Pad* make(const std::string& name, GXRect r)
    {
        auto* p = new Pad(name);
        p->init();
        p->setContentSize(r.size);
        p->setPosition(r.origin);
        p->setTouchMode(kGXTouchesOneByOne);
        p->setTouchEnabled(true);
        p->setKeypadEnabled(true);
        p->autorelease();
        return p;
    }
};

class InputTest : public gxtest::EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        director = GXDirector::sharedDirector();
        director->setWinSizeInPoints(GXSize(400, 300));
        director->setProjection(kGXDirectorProjection2D);
        director->setTouchDispatcher(GXSceneGraphTouchDispatcher::create());
        dispatcher = static_cast<GXSceneGraphTouchDispatcher*>(director->getTouchDispatcher());
    }
    void TearDown() override
    {
        if (GXDirector::hasSharedInstance()) {
            director->end();
            director->mainLoop();
        }
        EngineTest::TearDown();
    }
    // A touch at a view point (y down) through the dispatcher.
    void touch(int phase, GXTouch* t, float x, float y)
    {
        t->setTouchInfo(0, x, y);
        GXSet* set = GXSet::create();
        set->addObject(t);
        switch (phase) {
        case 0:
            dispatcher->touchesBegan(set, nullptr);
            break;
        case 1:
            dispatcher->touchesMoved(set, nullptr);
            break;
        default:
            dispatcher->touchesEnded(set, nullptr);
            break;
        }
    }
    GXDirector* director = nullptr;
    GXSceneGraphTouchDispatcher* dispatcher = nullptr;
};
} // namespace

TEST_F(InputTest, OverlapGoesToTheFrontLayerOnlyAndStaysCaptured)
{
    GXScene* scene = GXScene::create();
    Pad* bottom = Pad::make("bottom", GXRect(0, 0, 200, 150));
    Pad* top = Pad::make("top", GXRect(150, 100, 100, 100));
    scene->addChild(bottom);
    scene->addChild(top);
    director->runWithScene(scene);
    director->mainLoop();

    auto* t = new GXTouch();
    touch(0, t, 170, 170); // scene (170, 130): both layers
    touch(1, t, 10, 290);  // far outside: still the captured layer
    touch(2, t, 10, 290);
    EXPECT_EQ(top->log, std::vector<std::string>({"began", "moved", "ended"}));
    EXPECT_TRUE(bottom->log.empty());
    EXPECT_EQ(dispatcher->getCapturedHandler(), nullptr);
    t->release();

    auto* u = new GXTouch();
    touch(0, u, 20, 280); // scene (20, 20): bottom only
    touch(2, u, 20, 280);
    EXPECT_EQ(bottom->log, std::vector<std::string>({"began", "ended"}));
    u->release();

    EXPECT_TRUE(director->getKeypadDispatcher()->dispatchKeypadMSG(6));
    EXPECT_EQ(top->log.back(), "key6"); // the newest delegate answers first
    EXPECT_EQ(bottom->log.back(), "ended");
}

TEST_F(InputTest, HiddenOrExitedLayersGetNothing)
{
    GXScene* scene = GXScene::create();
    Pad* bottom = Pad::make("bottom", GXRect(0, 0, 200, 150));
    Pad* top = Pad::make("top", GXRect(0, 0, 200, 150));
    scene->addChild(bottom);
    scene->addChild(top);
    director->runWithScene(scene);
    director->mainLoop();
    top->setVisible(false);
    auto* t = new GXTouch();
    touch(0, t, 50, 250);
    touch(2, t, 50, 250);
    EXPECT_TRUE(top->log.empty());
    EXPECT_EQ(bottom->log.size(), 2u);
    top->removeFromParent(); // unregisters from both dispatchers on exit
    EXPECT_EQ(dispatcher->findHandler(top), nullptr);
    t->release();
}

TEST_F(InputTest, HoverEntersAndExits)
{
    GXScene* scene = GXScene::create();
    Pad* pad = Pad::make("pad", GXRect(0, 0, 100, 100));
    pad->hover = true;
    scene->addChild(pad);
    director->runWithScene(scene);
    director->mainLoop();
    dispatcher->mouseMoved(GXPoint(50, 50));
    dispatcher->mouseMoved(GXPoint(60, 50));
    dispatcher->mouseMoved(GXPoint(250, 250));
    EXPECT_EQ(pad->log, std::vector<std::string>({"enter", "exit"}));
    EXPECT_EQ(dispatcher->getHoveredDelegate(), nullptr);
}

namespace {
struct Tilt : GXLayer {
    std::vector<GXAcceleration> readings;
    void didAccelerate(GXAcceleration* a) override { readings.push_back(*a); }
};
} // namespace

TEST_F(InputTest, AccelerometerLayerAndKeySimulation)
{
    GXScene* scene = GXScene::create();
    auto* tilt = new Tilt();
    tilt->init();
    tilt->setAccelerometerEnabled(true);
    scene->addChild(tilt);
    tilt->release();
    director->runWithScene(scene);
    director->mainLoop();
    GXAccelerometer* acc = director->getAccelerometer();
    EXPECT_EQ(acc->getDelegate(), static_cast<GXAccelerometerDelegate*>(tilt));
    EXPECT_TRUE(acc->simulateKey(0x4000004F, true)); // Right
    EXPECT_TRUE(acc->simulateKey(0x4000004F, true));
    ASSERT_EQ(tilt->readings.size(), 2u);
    EXPECT_DOUBLE_EQ(tilt->readings[1].x, 2 * static_cast<double>(0.2f));
    EXPECT_TRUE(acc->simulateKey(0x4000004F, false));
    EXPECT_DOUBLE_EQ(tilt->readings.back().x, 0);
    EXPECT_FALSE(acc->simulateKey('a', true));
    tilt->removeFromParent();
    EXPECT_EQ(acc->getDelegate(), nullptr);
}

namespace {
// A pad that lets touches through itself, as a click-through overlay does.
struct ThroughPad : Pad, HitTestProtocol {
    ThroughPad() : Pad("through") {}
    bool isEnabled() override { return true; }
    void setEnabled(bool) override {}
    bool isClickThrough() override { return true; }
    bool hitTest(const GXPoint& p) override { return containsGL(p); }
};
} // namespace

TEST_F(InputTest, AClickThroughLayerPassesTouchesToItsChildrenAndClaimsNone)
{
    GXScene* scene = GXScene::create();
    Pad* below = Pad::make("below", GXRect(0, 0, 400, 300));
    auto* overlay = new ThroughPad();
    overlay->init();
    overlay->setContentSize(GXSize(400, 300));
    overlay->setTouchMode(kGXTouchesOneByOne);
    overlay->setTouchEnabled(true);
    overlay->autorelease();
    Pad* panel = Pad::make("panel", GXRect(100, 100, 100, 100));
    overlay->addChild(panel);
    scene->addChild(below);
    scene->addChild(overlay);
    director->runWithScene(scene);
    director->mainLoop();

    auto* t = new GXTouch();
    touch(0, t, 150, 150); // scene (150, 150): the panel in the overlay
    touch(2, t, 150, 150);
    EXPECT_EQ(panel->log, std::vector<std::string>({"began", "ended"}));
    auto* u = new GXTouch();
    touch(0, u, 20, 280); // beside the panel: through the overlay to the layer below
    touch(2, u, 20, 280);
    EXPECT_EQ(below->log, std::vector<std::string>({"began", "ended"}));
    EXPECT_TRUE(overlay->log.empty()) << "the click-through layer never claims a touch";
    t->release();
    u->release();
}

// The director's purge drops every handler while a touch may still be held; the layers that leave after it
// then take themselves off without reading the captured handler that went (AddressSanitizer sees the read).
TEST_F(InputTest, ALayerLeavingAfterAllHandlersWentWhileItHeldATouchIsTakenOff)
{
    GXScene* scene = GXScene::create();
    Pad* pad = Pad::make("pad", GXRect(0, 0, 200, 150));
    scene->addChild(pad);
    director->runWithScene(scene);
    director->mainLoop();
    auto* t = new GXTouch();
    touch(0, t, 20, 280);
    ASSERT_NE(dispatcher->getCapturedHandler(), nullptr);
    dispatcher->removeAllDelegates();
    pad->retain();
    pad->removeFromParentAndCleanup(true);
    EXPECT_EQ(dispatcher->getCapturedHandler(), nullptr);
    touch(2, t, 20, 280);
    EXPECT_EQ(pad->log, std::vector<std::string>({"began"})) << "a touch went to a layer that had left";
    t->release();
    pad->release();
}

namespace {
// A container that holds a touch beginning on it and hands it, once moved, to
// the layer inside it, as a scroll view does with a press on one of its rows;
// it clips: touches outside it do not reach what it holds.
struct HandingPad : Pad, HitTestProtocol {
    HandingPad() : Pad("container") {}
    Pad* inside = nullptr;
    bool handing = true; // the first touch only
    bool isEnabled() override { return true; }
    void setEnabled(bool) override {}
    bool hitTest(const GXPoint& p) override { return containsGL(p); }
    bool hitTestChildren(const GXPoint& p) override { return containsGL(p); }
    bool interceptTouchBegan(GXTouch* t, GXEvent*) override { return handing && containsGL(t->getLocation()); }
    GXTouchDelegate* interceptTouchMoved(GXTouch*, GXEvent*) override
    {
        handing = false;
        return inside;
    }
};

// The layer that holds a touch, and another one beside it.
struct Stage {
    Pad* holder = nullptr;
    Pad* other = nullptr;
};

// One way a held touch goes without its end reaching the holder through the
// dispatcher: what is set up before the touch begins on the holder, what
// happens while it is held, whether its end is sent on the holder, and what
// the holder hears of it all.
struct LostTouch {
    std::string name;
    std::function<void(Stage&)> before, meanwhile;
    bool ends;
    std::vector<std::string> holderHears;
};
} // namespace

// Whichever way a layer lost the touch it held (its handler removed or
// replaced, every handler removed, its scene replaced, the touch's end never
// sent or sent where the walk does not reach it), the next touch elsewhere
// reaches the layer under it and nothing stays captured.
TEST_F(InputTest, WhicheverWayAHeldTouchWentTheNextTouchReachesTheLayerUnderIt)
{
    // Scene points: the holder at (0, 0)-(150, 150), the other at (250, 150)-(400, 300).
    auto onHolder = [this](int phase, GXTouch* t) { touch(phase, t, 50, 250); };
    GXObjectPtr<GXTouch> held; // the touch the holder takes
    auto reenter = [](Pad* pad) {
        GXNode* parent = pad->getParent();
        pad->retain();
        pad->removeFromParent();
        parent->addChild(pad);
        pad->release();
    };
    const std::vector<LostTouch> cases = {
        {"its handler removed", nullptr, [&](Stage& s) { dispatcher->removeDelegate(s.holder); }, true, {"began"}},
        {"its handler removed as it takes the touch",
         [&](Stage& s) { s.holder->onBegan = [this, &s] { dispatcher->removeDelegate(s.holder); }; },
         nullptr,
         true,
         {"began"}},
        {"every handler removed, the other layer back",
         nullptr,
         [&](Stage& s) {
             dispatcher->removeAllDelegates();
             reenter(s.other);
         },
         true,
         {"began"}},
        {"every handler removed as it takes the touch, the other layer back",
         [&](Stage& s) { s.holder->onBegan = [this] { dispatcher->removeAllDelegates(); }; },
         [&](Stage& s) { reenter(s.other); },
         true,
         {"began"}},
        {"its scene replaced before the end",
         nullptr,
         [&](Stage& s) {
             GXScene* next = GXScene::create();
             s.other->retain();
             s.other->removeFromParent();
             next->addChild(s.other);
             s.other->release();
             director->replaceScene(next);
             director->mainLoop();
         },
         true,
         {"began"}},
        {"its end never sent", nullptr, nullptr, false, {"began", "cancelled"}},
        {"its handler replaced", nullptr, [&](Stage& s) { s.holder->setTouchPriority(3); }, true, {"began"}},
        {"its handler asked for again and removed as it takes the touch",
         [&](Stage& s) {
             s.holder->onBegan = [this, &s] {
                 dispatcher->addTargetedDelegate(s.holder, 0, true);
                 dispatcher->removeDelegate(s.holder);
             };
         },
         [&](Stage& s) { EXPECT_EQ(dispatcher->findHandler(s.holder), nullptr) << "the layer asked to go stayed"; },
         true,
         {"began"}},
        // The holder in a container of its size: the touch is handed over and ends outside, then one more is
        // taken and ended on the holder.
        {"handed to it by its container and ended outside the container",
         [&](Stage& s) {
             auto* container = new HandingPad();
             container->init();
             container->setContentSize(GXSize(150, 150));
             container->setTouchMode(kGXTouchesOneByOne);
             container->setTouchEnabled(true);
             container->inside = s.holder;
             GXNode* scene = s.holder->getParent();
             s.holder->retain();
             s.holder->removeFromParent();
             container->addChild(s.holder);
             s.holder->release();
             scene->addChild(container);
             container->release();
         },
         [&](Stage&) {
             touch(1, held.get(), 60, 250);
             touch(2, held.get(), 200, 250);
             GXObjectPtr<GXTouch> u = GXObjectPtr<GXTouch>::adopt(new GXTouch());
             onHolder(0, u.get());
             onHolder(2, u.get());
         },
         false,
         {"moved", "cancelled", "began", "ended"}},
    };
    for (const LostTouch& c : cases) {
        SCOPED_TRACE(c.name);
        // A dispatcher of its own for each case: the scene's layers register with it as they enter.
        director->setTouchDispatcher(GXSceneGraphTouchDispatcher::create());
        dispatcher = static_cast<GXSceneGraphTouchDispatcher*>(director->getTouchDispatcher());
        GXScene* scene = GXScene::create();
        Stage stage{Pad::make("holder", GXRect(0, 0, 150, 150)), Pad::make("other", GXRect(250, 150, 150, 150))};
        GXObjectPtr<Pad> holder(stage.holder), other(stage.other);
        scene->addChild(stage.holder);
        scene->addChild(stage.other);
        if (director->getRunningScene())
            director->replaceScene(scene);
        else
            director->runWithScene(scene);
        director->mainLoop();

        if (c.before)
            c.before(stage);
        held = GXObjectPtr<GXTouch>::adopt(new GXTouch());
        onHolder(0, held.get());
        if (c.meanwhile)
            c.meanwhile(stage);
        if (c.ends)
            onHolder(2, held.get());
        GXObjectPtr<GXTouch> next = GXObjectPtr<GXTouch>::adopt(new GXTouch());
        touch(0, next.get(), 300, 100);
        touch(2, next.get(), 300, 100);
        EXPECT_EQ(stage.other->log, std::vector<std::string>({"began", "ended"})) << "the next touch was lost";
        EXPECT_EQ(stage.holder->log, c.holderHears);
        EXPECT_EQ(dispatcher->getCapturedHandler(), nullptr);
        stage.holder->onBegan = nullptr;
    }
}
