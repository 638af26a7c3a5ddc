// A controller loads its layout, gets its button and handler bound by name,
// and a real click on the window (xdotool) runs the handler once; a tap on a
// table row drawn by a loaded layout selects that row.
#include "ControlTestSupport.h"
#include "LayoutBindingsCheck.h"

#include "groundfloor/GXFrameworkLoaders.h"
#include "groundfloor/GXLoadableTableViewCell.h"
#include "groundfloor/NodeController.h"

#include "gxext/controls/GXControlButton.h"
#include "gxext/loaders/GXNodeLoaderLibrary.h"

using namespace gx;
using namespace gx::extension;

namespace {

// Binds one member and one handler of a layout and counts the two touch events apart. The event
// value passed to the handler tells them apart, so one bound name serves both counters.
struct PanelController : NodeController {
    GXNode* playButton = nullptr;
    int touchUps = 0;
    int touchDowns = 0;
    void onPlay(GXObject*, unsigned int event)
    {
        if (event == static_cast<unsigned int>(GXControlEvent::TouchUpInside))
            ++touchUps;
        if (event == static_cast<unsigned int>(GXControlEvent::TouchDown))
            ++touchDowns;
    }
    ~PanelController() override
    {
        // The member is a raw pointer that holds a reference of its own once a layout has filled
        // it, so it is given back here. It is still null in a controller that was only asked for
        // its binding names and loaded nothing.
        if (playButton)
            playButton->release();
    }

protected:
    void _fillBindings(GXBBindings& b) override
    {
        b.getMemberVariableAssigner()->addMember("playButton", &playButton);
        b.getSelectorResolver()->addSelector("onPlay", gxcontrol_selector(PanelController::onPlay));
    }
};

class NodeControllerClickTest : public gxctest::ControlTest {
protected:
    void SetUp() override
    {
        gxctest::ControlTest::SetUp();
        // The test's own directory comes first in the list, and the pictures made below are
        // written there. Each entry ends in a slash.
        GXFileUtils::sharedFileUtils()->setSearchPaths(
            {root + "/", std::string(GXEXT_CONTROL_LAYOUTS) + "/", std::string(GROUNDFLOOR_TEST_LAYOUTS) + "/"});
        // All five pictures are the same plain red 30 x 30 square; only the file names differ,
        // since these tests check no colours.
        for (const char* picture : {"red", "green", "blocks", "wide", "track"})
            testsupport::runTool("convert -size 30x30 xc:'#ff0000' PNG32:" + root + "/" + picture + ".png");
    }
    void TearDown() override
    {
        // The loader library is shared by the whole process. Purging it keeps the loaders one test
        // registers from reaching the next.
        GXNodeLoaderLibrary::purgeSharedGXNodeLoaderLibrary();
        gxctest::ControlTest::TearDown();
    }
};

TEST_F(NodeControllerClickTest, AClickOnTheBoundButtonRunsItsHandlerOnce)
{
    // adopt takes over the reference that new created, so the controller dies with this variable
    // without a release call.
    auto controller = GXObjectPtr<PanelController>::adopt(new PanelController());
    controller->load("ControlsPanel");
    ASSERT_NE(controller->getRootNode(), nullptr);
    // The member is declared as a plain GXNode, so the cast is what proves that the name was bound
    // to the button itself.
    ASSERT_NE(dynamic_cast<GXControlButton*>(controller->playButton), nullptr);
    scene->addChild(controller->getRootNode());
    frame();
    // The wait ends at one or more runs, not at exactly one, so a handler that ran twice still
    // reaches the exact counts below and fails there.
    const std::string out = xdotool("mousemove --window %1 160 120 click 1", [&] { return controller->touchUps >= 1; });
    EXPECT_EQ(controller->touchDowns, 1) << out;
    EXPECT_EQ(controller->touchUps, 1) << out;
    // A click beside the button runs nothing.
    xdotool("mousemove --window %1 10 230 click 1");
    EXPECT_EQ(controller->touchUps, 1);
}

} // namespace

namespace {

// Adds the remaining names of ControlsPanel, so that class and layout know the same set. Both
// array names share one vector, which does no harm here because the check compares names and not
// targets.
struct FullPanelController : PanelController {
    GXNode* offButton = nullptr;
    std::vector<GXObjectPtr<GXNode>> others;
    void onMissing(GXObject*, unsigned int) {}
    ~FullPanelController() override
    {
        if (offButton)
            offButton->release();
    }

protected:
    void _fillBindings(GXBBindings& b) override
    {
        // The base call keeps playButton and onPlay registered. Without it the check would list
        // both as known to the layout only.
        PanelController::_fillBindings(b);
        b.getMemberVariableAssigner()->addMember("offButton", &offButton);
        b.getMemberVariableAssigner()->addArrayMember("panel", &others);
        b.getMemberVariableAssigner()->addArrayMember("volume", &others);
    }
};

struct OverboundPanelController : FullPanelController {
protected:
    // Adds one callback on top of the full set, which gives the check its single name that the
    // class knows and the layout does not.
    void _fillBindings(GXBBindings& b) override
    {
        FullPanelController::_fillBindings(b);
        b.getSelectorResolver()->addSelector("onMissing", gxcontrol_selector(OverboundPanelController::onMissing));
    }
};

} // namespace

// No window is needed, because the controllers are never loaded: each is only asked for the names
// it registers. The expected lines are in alphabetical order since the check collects names in
// sorted sets, hence offButton, panel, volume.
TEST(LayoutBindingsCheck, NamesOnlyOneSideKnowsAreListed)
{
    const std::string layout = std::string(GXEXT_CONTROL_LAYOUTS) + "/ControlsPanel.gxbi";
    struct Case {
        std::unique_ptr<NodeController> controller;
        std::string expected;
    };
    Case cases[] = {
        {std::make_unique<PanelController>(),
         "layout only: member offButton\nlayout only: member panel\nlayout only: member volume\n"},
        {std::make_unique<FullPanelController>(), ""},
        {std::make_unique<OverboundPanelController>(), "class only: callback onMissing\n"},
    };
    for (auto& c : cases) {
        EXPECT_EQ(groundfloortest::bindingMismatches(*c.controller, layout, GXBDUMP), c.expected);
        // The first release takes the pointer out of the unique_ptr, the second drops the object's
        // own reference. The controller thus ends through its reference count and not through
        // delete.
        c.controller.release()->release();
    }
}

namespace {

struct LayeredCell : GXLoadableTableViewCell {
    static LayeredCell* create()
    {
        auto* cell = new LayeredCell();
        // The new cell goes to the autorelease pool, so whoever wants to keep it beyond that has
        // to retain it.
        cell->autorelease();
        cell->load("LayeredCell", false);
        return cell;
    }
    GXNode* inner = nullptr;
    ~LayeredCell() override
    {
        if (inner)
            inner->release();
    }

protected:
    void _fillBindings(GXBBindings& b) override { b.getMemberVariableAssigner()->addMember("inner", &inner); }
};

// Five rows of height 20 fill the table's height of 100 exactly, so all rows are in view without
// scrolling. Selected indices are recorded in the order they arrive.
struct Rows : GXTableViewDataSource, GXTableViewDelegate {
    GXSize cellSizeForTable(GXTableView*) override { return GXSize(200, 20); }
    unsigned int numberOfCellsInTableView(GXTableView*) override { return 5; }
    GXTableViewCell* tableCellAtIndex(GXTableView* table, unsigned int) override
    {
        // A null answer means there is no cell to reuse, and only then is a new one created with
        // its layout loaded.
        GXTableViewCell* cell = table->dequeueCell();
        return cell ? cell : LayeredCell::create();
    }
    bool tableCellShouldSelect(GXTableView*, GXTableViewCell*, unsigned int) override { return true; }
    void tableCellSelected(GXTableView*, GXTableViewCell*, unsigned int idx) override { selected.push_back(idx); }
    std::vector<unsigned int> selected;
};

} // namespace

TEST_F(NodeControllerClickTest, ATapOnARowDrawnByItsLayoutsSelectsThatRow)
{
    // Registered before the table asks for its first cell, because a cell loads its layout as soon
    // as it is created.
    registerFrameworkNodeLoaders(GXNodeLoaderLibrary::sharedGXNodeLoaderLibrary());
    Rows rows;
    GXTableView* table = GXTableView::create(&rows, GXSize(200, 100));
    table->setDelegate(&rows);
    // Puts row 0 at the top edge, scene y 70 + 100 = 170. The row arithmetic below depends on this
    // order.
    table->setVerticalFillOrder(FillTopDown);
    table->setPosition(GXPoint(60, 70));
    scene->addChild(table);
    table->reloadData(false);
    frame();
    ASSERT_NE(dynamic_cast<LayeredCell*>(table->cellAtIndex(2)), nullptr);
    ASSERT_NE(static_cast<LayeredCell*>(table->cellAtIndex(2))->inner, nullptr);
    // Row r covers scene y (170 - 20 (r + 1), 170 - 20 r); the taps land on the inner layout.
    tap(100, 115);
    // Row 2 covers y 110 to 130, so the tap at 115 falls in it. The later tap at 165 falls in row
    // 0, which covers 150 to 170.
    EXPECT_EQ(rows.selected, (std::vector<unsigned int>{2}));
    EXPECT_EQ(table->getSelectedIndex(), 2);
    tap(100, 165);
    // The list keeps the earlier entry, so this also shows that the second tap added exactly one
    // selection.
    EXPECT_EQ(rows.selected, (std::vector<unsigned int>{2, 0}));
}
