// Layouts: the box, grid and stack strategies as one table of expected child
// positions, strategy properties read from layout files, and the dirty rule.
#include "GroundfloorTestSupport.h"

#include "groundfloor/GXLayout.h"
#include "groundfloor/NodeController.h"

#include "gx/GXArray.h"
#include "gx/GXScene.h"

using namespace gx;
using namespace gx::extension;
using namespace gftest;

namespace {

struct StrategyCase {
    const char* what;
    const char* strategy;
    GXSize layoutSize;
    std::vector<GXSize> children;
    std::function<void(GXLayoutStrategy*)> configure;
    std::vector<GXPoint> expected;
};

GXLayout* layoutFor(const StrategyCase& c)
{
    GXLayout* layout = GXLayout::create();
    layout->setContentSize(c.layoutSize);
    auto* strategy = dynamic_cast<GXLayoutStrategy*>(VRN::DynObjectClass::findByName(c.strategy)->createInstance());
    c.configure(strategy);
    layout->setStrategy(strategy);
    for (const GXSize& s : c.children) {
        GXNode* child = GXNode::create();
        child->setContentSize(s);
        layout->addChild(child);
    }
    return layout;
}

std::vector<GXSize> sizes(int n, GXSize s) { return std::vector<GXSize>(n, s); }

} // namespace

class GXLayoutTest : public WindowFrameworkTest {};

TEST_F(GXLayoutTest, StrategiesPlaceChildrenAsTheTableSays)
{
    auto box = [](std::function<void(GXLayoutStrategy*)> more) { return more; };
    const StrategyCase cases[] = {
        {"no gap before a zero-width child",
         "GXBoxLayoutStrategy",
         GXSize(100, 50),
         {GXSize(20, 10), GXSize(0, 10), GXSize(30, 10)},
         box([](GXLayoutStrategy* s) { s->setFloatProperty("gap", 10); }),
         {GXPoint(0, 0), GXPoint(20, 0), GXPoint(30, 0)}},
        {"right to left with near alignment ends at the right edge",
         "GXBoxLayoutStrategy",
         GXSize(100, 50),
         sizes(3, GXSize(20, 10)),
         box([](GXLayoutStrategy* s) { s->setStringProperty("orientation", "rightToLeft"); }),
         // Near and far swap on both axes for right-to-left: the row also sits at the top.
         {GXPoint(80, 40), GXPoint(60, 40), GXPoint(40, 40)}},
        {"threshold 3: two children keep the gap",
         "GXBoxLayoutStrategy",
         GXSize(200, 50),
         sizes(2, GXSize(10, 10)),
         box([](GXLayoutStrategy* s) {
             s->setFloatProperty("gap", 12);
             s->setIntProperty("childCountThresholdForDividingGap", 3);
         }),
         {GXPoint(0, 0), GXPoint(22, 0)}},
        {"threshold 3: three children get half the gap",
         "GXBoxLayoutStrategy",
         GXSize(200, 50),
         sizes(3, GXSize(10, 10)),
         box([](GXLayoutStrategy* s) {
             s->setFloatProperty("gap", 12);
             s->setIntProperty("childCountThresholdForDividingGap", 3);
         }),
         {GXPoint(0, 0), GXPoint(16, 0), GXPoint(32, 0)}},
        {"threshold 3: four children get a third",
         "GXBoxLayoutStrategy",
         GXSize(200, 50),
         sizes(4, GXSize(10, 10)),
         box([](GXLayoutStrategy* s) {
             s->setFloatProperty("gap", 12);
             s->setIntProperty("childCountThresholdForDividingGap", 3);
         }),
         {GXPoint(0, 0), GXPoint(14, 0), GXPoint(28, 0), GXPoint(42, 0)}},
        {"gap 2.6, four children fitted to the equal share",
         "GXBoxLayoutStrategy",
         GXSize(100, 40),
         sizes(4, GXSize(10, 10)),
         box([](GXLayoutStrategy* s) {
             s->setFloatProperty("gap", 2.6f);
             s->setBoolProperty("fillSecondaryAlignment", true);
             s->setBoolProperty("makeChildrenFits", true);
         }),
         {GXPoint(0, 0), GXPoint(26.6f, 0), GXPoint(53.2f, 0), GXPoint(79.8f, 0)}},
        {"centred column",
         "GXBoxLayoutStrategy",
         GXSize(100, 100),
         sizes(2, GXSize(20, 10)),
         box([](GXLayoutStrategy* s) {
             s->setStringProperty("orientation", "bottomToTop");
             s->setIntProperty("mainAlignment", 0);
             s->setIntProperty("secondaryAlignment", 0);
         }),
         {GXPoint(40, 40), GXPoint(40, 50)}},
        {"7 children in 3 columns, last line centred",
         "GXGridLayoutStrategy",
         GXSize(300, 300),
         sizes(7, GXSize(50, 50)),
         box([](GXLayoutStrategy* s) {
             s->setIntProperty("columnCount", 3);
             s->setBoolProperty("centerLastLine", true);
         }),
         {GXPoint(0, 200), GXPoint(100, 200), GXPoint(200, 200), GXPoint(0, 100), GXPoint(100, 100), GXPoint(200, 100),
          GXPoint(100, 0)}},
        {"stack of three 50 wide in 100: step 25",
         "GXStackLayoutStrategy",
         GXSize(100, 50),
         sizes(3, GXSize(50, 50)),
         box([](GXLayoutStrategy*) {}),
         {GXPoint(100, 0), GXPoint(75, 0), GXPoint(50, 0)}},
        {"stack of three 50 wide in 300: step 50",
         "GXStackLayoutStrategy",
         GXSize(300, 50),
         sizes(3, GXSize(50, 50)),
         box([](GXLayoutStrategy*) {}),
         {GXPoint(300, 0), GXPoint(250, 0), GXPoint(200, 0)}},
    };
    registerLayoutStrategyClasses();
    for (const StrategyCase& c : cases) {
        SCOPED_TRACE(c.what);
        GXLayout* layout = layoutFor(c);
        layout->relayout();
        ASSERT_EQ(layout->getChildrenCount(), c.expected.size());
        for (size_t i = 0; i < c.expected.size(); ++i) {
            auto* child = static_cast<GXNode*>(layout->getChildren()->objectAtIndex(static_cast<unsigned int>(i)));
            EXPECT_NEAR(child->getPosition().x, c.expected[i].x, 1e-3) << "child " << i;
            EXPECT_NEAR(child->getPosition().y, c.expected[i].y, 1e-3) << "child " << i;
        }
    }
}

TEST_F(GXLayoutTest, EqualShareTruncatesTheGapsAndFillFitsEveryChild)
{
    EXPECT_FLOAT_EQ(GXBoxLayoutStrategy::equalShare(100, 2.6f, 4), (100 - 7) / 4.0f);
    registerLayoutStrategyClasses();
    StrategyCase c{"fit",
                   "GXBoxLayoutStrategy",
                   GXSize(100, 40),
                   sizes(4, GXSize(10, 10)),
                   [](GXLayoutStrategy* s) {
                       s->setFloatProperty("gap", 2.6f);
                       s->setBoolProperty("fillSecondaryAlignment", true);
                       s->setBoolProperty("makeChildrenFits", true);
                   },
                   {}};
    GXLayout* layout = layoutFor(c);
    layout->relayout();
    for (GXObject* o : *layout->getChildren()) {
        EXPECT_EQ(static_cast<GXNode*>(o)->getContentSize().width, 24); // ceil(23.25)
        EXPECT_EQ(static_cast<GXNode*>(o)->getContentSize().height, 40);
    }
}

TEST_F(GXLayoutTest, WeightsAndTheirBoundsShareTheFreeSpace)
{
    registerLayoutStrategyClasses();
    StrategyCase c{"weights",
                   "GXBoxLayoutStrategy",
                   GXSize(100, 20),
                   {},
                   [](GXLayoutStrategy* s) {
                       s->setFloatProperty("childWeight:1", 1);
                       s->setFloatProperty("childWeight:2", 0); // no record weight
                       s->setFloatProperty("minWeightedChildSize:2", 5);
                       s->setFloatProperty("childWeight:3", 3);
                       s->setFloatProperty("maxWeightedChildSize:3", 50);
                   },
                   {}};
    GXLayout* layout = layoutFor(c);
    for (int tag : {1, 2, 3}) {
        GXNode* child = GXNode::create();
        child->setContentSize(GXSize(10, 10));
        layout->addChild(child, 0, tag);
    }
    layout->relayout();
    // Free 90: tag 1 gets 90/4 = 22.5; tag 3's 67.5 is capped at 50; tag 2 is fixed (weight 0).
    EXPECT_FLOAT_EQ(layout->getChildByTag(1)->getContentSize().width, 22.5f);
    EXPECT_FLOAT_EQ(layout->getChildByTag(2)->getContentSize().width, 10);
    EXPECT_FLOAT_EQ(layout->getChildByTag(3)->getContentSize().width, 50);
    EXPECT_TRUE(layout->getStrategy()->controlsWidthOf(layout, layout->getChildByTag(1)));
    EXPECT_FALSE(layout->getStrategy()->controlsWidthOf(layout, layout->getChildByTag(2)));
}

TEST_F(GXLayoutTest, InvisibleChildrenAreSkippedUnlessIncluded)
{
    registerLayoutStrategyClasses();
    for (bool include : {false, true}) {
        StrategyCase c{"hidden",
                       "GXBoxLayoutStrategy",
                       GXSize(100, 20),
                       sizes(3, GXSize(10, 10)),
                       [include](GXLayoutStrategy* s) { s->setBoolProperty("ignoreInvisibleChildren", include); },
                       {}};
        GXLayout* layout = layoutFor(c);
        static_cast<GXNode*>(layout->getChildren()->objectAtIndex(1))->setVisible(false);
        layout->relayout();
        auto* third = static_cast<GXNode*>(layout->getChildren()->objectAtIndex(2));
        EXPECT_EQ(third->getPosition().x, include ? 20 : 10);
    }
}

namespace {
struct PropsController : NodeController {
    GXNode *early = nullptr, *late = nullptr, *unknown = nullptr, *notAStrategy = nullptr;
    ~PropsController() override
    {
        for (GXNode* n : {early, late, unknown, notAStrategy})
            if (n)
                n->release();
    }
    void _fillBindings(GXBBindings& b) override
    {
        b.getMemberVariableAssigner()->addMember("early", &early);
        b.getMemberVariableAssigner()->addMember("late", &late);
        b.getMemberVariableAssigner()->addMember("unknown", &unknown);
        b.getMemberVariableAssigner()->addMember("notAStrategy", &notAStrategy);
    }
};
} // namespace

TEST_F(GXLayoutTest, StrategyPropertiesNeedTheStrategyFirstAndBadStrategiesAreLogged)
{
    NodeController::dynClass().registerClass();
    Logs logs;
    auto controller = GXObjectPtr<PropsController>::adopt(new PropsController());
    controller->load("StrategyProps");
    auto gap = [](GXNode* n) {
        float g = -1;
        static_cast<GXLayout*>(n)->getStrategy()->getFloatProperty("gap", g);
        return g;
    };
    ASSERT_NE(controller->late, nullptr);
    EXPECT_EQ(gap(controller->early), 0);
    EXPECT_EQ(gap(controller->late), 7);
    auto* late = static_cast<GXLayout*>(controller->late);
    ASSERT_TRUE(late->hasChildAutoScale(12));
    EXPECT_EQ(late->childAutoScale(12).mode, 0); // nothing scaled until a mode is set
    EXPECT_EQ(late->childAutoScale(12).minScale, 0.5f);
    EXPECT_EQ(static_cast<GXLayout*>(controller->unknown)->getStrategy(), nullptr);
    EXPECT_EQ(static_cast<GXLayout*>(controller->notAStrategy)->getStrategy(), nullptr);
    EXPECT_EQ(logs.count("'NoSuchStrategy' is not a registered layout strategy"), 1);
    EXPECT_EQ(logs.count("'NodeController' is not a registered layout strategy"), 1);
}

TEST_F(GXLayoutTest, AddingAChildOrChangingGeometryMarksTheLayoutDirty)
{
    director->runWithScene(GXScene::create());
    pump(1);
    GXObjectPtr<GXNode> parent(GXNode::create()); // frames drain the autorelease pool
    parent->setContentSize(GXSize(400, 300));
    GXLayout* layout = GXLayout::create();
    parent->addChild(layout);
    layout->setChildRelativeSize(layout, GXSize(50, 50), 1, false); // percent of the parent
    layout->updateLayoutIfNeeded();
    EXPECT_EQ(layout->getContentSize(), GXSize(200, 150));
    unsigned int passes = layout->passCount();
    pump(1);
    layout->updateLayoutIfNeeded();
    EXPECT_EQ(layout->passCount(), passes) << "nothing changed";
    layout->addChild(GXNode::create());
    layout->updateLayoutIfNeeded();
    EXPECT_EQ(layout->passCount(), passes + 1);
    layout->addChild(GXNode::create());
    layout->updateLayoutIfNeeded();
    EXPECT_EQ(layout->passCount(), passes + 1) << "one automatic pass per frame";
    pump(1);
    layout->updateLayoutIfNeeded();
    EXPECT_EQ(layout->passCount(), passes + 2) << "the change waited for the next frame";
    parent->setContentSize(GXSize(800, 600));
    pump(1);
    layout->updateLayoutIfNeeded();
    EXPECT_EQ(layout->getContentSize(), GXSize(400, 300));
    layout->setChildRelativeSize(layout, GXSize(0, 0), 1, false); // ignored
    EXPECT_EQ(layout->findGeometry(layout)->size->value.x, 50);
}
