// Keyboard and gamepad focus inside scroll views, table views and cells: an
// object 65 % in view keeps the view still, one 60 % in view is brought in
// just far enough; Down in a table moves cell by cell by the fill order,
// scrolling just enough, and stops at the ends; A selects the focused cell;
// A on a selected cell steps into its buttons and B steps out.
#include "ControlTestSupport.h"

#include "gxext/focus/FocusEngine.h"
#include "gxext/scroll/GXScrollView.h"
#include "gxext/scroll/GXTableView.h"
#include "gxext/scroll/ScrollFocusManagers.h"

#include "gx/GXLayerColor.h"

using namespace gx;
using namespace gx::extension;

namespace {

// The row height fixes the numbers in the table tests: a view 100 high shows two and a half rows,
// so the third cell starts out half hidden.
constexpr float kFocusRow = 40;

// A plain coloured layer that also inherits the focusable interface, so a focus manager can pick
// it. It is what the tests put in a scroll view's content and in a cell.
class Block : public GXLayerColor, public FocusableObject {
public:
    static Block* create(float w, float h)
    {
        auto* b = new Block();
        b->initWithColor(gxColor4B{90, 90, 90, 255}, w, h);
        // The pointer comes back without ownership, so a test must add the block to a parent
        // before the autorelease pool drains.
        b->autorelease();
        return b;
    }
};

// A row with one button-like block at its right end.
class ButtonCell : public GXTableViewCell {
public:
    static ButtonCell* create()
    {
        auto* cell = new ButtonCell();
        cell->init();
        cell->setContentSize(GXSize(200, kFocusRow));
        cell->button = Block::create(30, 20);
        // In a cell 200 x 40 this centres the block vertically (10 + 20 + 10) and leaves 10 to its
        // right.
        cell->button->setPosition(GXPoint(160, 10));
        cell->addChild(cell->button);
        cell->autorelease();
        return cell;
    }
    // Counts the calls, so that a test can tell whether a button press got as far as the cell.
    void performSecondaryAction() override { ++secondary; }
    Block* button = nullptr;
    int secondary = 0;
};

// Data source and delegate in one object. The table gets its address for both roles, so one
// instance supplies the rows and records what was selected.
class Rows : public GXTableViewDataSource, public GXTableViewDelegate {
public:
    explicit Rows(unsigned int n) : rows(n) {}
    GXSize cellSizeForTable(GXTableView*) override { return GXSize(200, kFocusRow); }
    unsigned int numberOfCellsInTableView(GXTableView*) override { return rows; }
    GXTableViewCell* tableCellAtIndex(GXTableView* table, unsigned int) override
    {
        // The cast holds because this source hands out nothing but ButtonCells. No content depends
        // on the index, so a reused cell needs no refilling; a null from the queue means that a
        // new cell has to be made.
        auto* cell = static_cast<ButtonCell*>(table->dequeueCell());
        return cell ? cell : ButtonCell::create();
    }
    // Indices are kept in the order of the calls, duplicates included, so a second notification
    // for the same cell would show up in the size.
    void tableCellSelected(GXTableView*, GXTableViewCell*, unsigned int idx) override { selected.push_back(idx); }
    unsigned int rows;
    std::vector<unsigned int> selected;
};

// The y axis points up, so down is negative y.
const Direction kDown(0, -1, 0), kUp(0, 1, 0), kLeft(-1, 0, 0);

// Drives the focus managers directly: a test builds a view, fetches its manager with managerOf,
// calls it, and reads back the focus and the container's position. The engine exists for the whole
// test, from after the base's SetUp until before its TearDown.
class ScrollFocusTest : public gxctest::ControlTest {
protected:
    void SetUp() override
    {
        ControlTest::SetUp();
        engine = std::make_unique<FocusEngine>();
        frame(); // the keypad registration's autoreleased handler goes before the engine does
    }
    void TearDown() override
    {
        // Reverse order of SetUp: the engine goes while everything that the base class set up is
        // still there.
        engine.reset();
        ControlTest::TearDown();
    }
    // A 200 x 100 view over a 200 x 400 container, container at (0, 0).
    GXScrollView* makeScrollView()
    {
        container = GXLayer::create();
        // The content is 300 higher than the view, so the container can lie anywhere from y = -300
        // (top of the content in view) to y = 0 (bottom in view).
        container->setContentSize(GXSize(200, 400));
        GXScrollView* view = GXScrollView::create(GXSize(200, 100), container);
        view->setPosition(GXPoint(60, 70));
        scene->addChild(view);
        // Pins the starting position, because the expected values are computed from it.
        view->setContentOffset(GXPoint(0, 0));
        return view;
    }
    GXTableView* makeTable(Rows& rows, int fillOrder)
    {
        GXTableView* table = GXTableView::create(&rows, GXSize(200, 100));
        table->setDelegate(&rows);
        // The fill order has to be set before the reload, so that the cells are laid out by it.
        table->setVerticalFillOrder(fillOrder);
        table->setPosition(GXPoint(60, 70));
        scene->addChild(table);
        table->reloadData(false);
        frame();
        return table;
    }
    // Gives null when the manager is of another type, so a null check in a test covers the kind of
    // manager as well as its presence. The node must be focusable, since the result of fromNode is
    // used unchecked. The node's own pointer keeps the ownership.
    template <class M>
    M* managerOf(GXNode* node)
    {
        return dynamic_cast<M*>(FocusableObject::fromNode(node)->getFocusManager().get());
    }
    // The cell's rectangle in the table's space (y up).
    static GXRect inView(GXTableView* table, GXNode* cell)
    {
        // The cell lies in the container, which moves when the table scrolls. Going through world
        // space takes that movement in, so y = 0 is the bottom edge of the view and y = 100 its
        // top edge.
        GXPoint p = table->convertToNodeSpace(cell->convertToWorldSpace(GXPoint(0, 0)));
        return GXRect(p.x, p.y, cell->getContentSize().width, cell->getContentSize().height);
    }
    std::unique_ptr<FocusEngine> engine;
    GXLayer* container = nullptr;
};

} // namespace

// A block's bottom in the view is the container's y plus its own y. With {0, 70} it spans 70 to
// 120, so 30 of 50 are in view and the container drops by 20 to bring the top to 100. With {-100,
// 80} it spans -20 to 30, again 60 %, and the container rises by 20. With {0, 67.5} 32.5 of 50 are
// in view, and nothing moves.
TEST_F(ScrollFocusTest, AnObjectMostlyInViewKeepsTheViewStillAndOneLessInViewComesInJustEnough)
{
    GXScrollView* view = makeScrollView();
    auto* manager = managerOf<ScrollViewFocusManager>(view);
    ASSERT_NE(manager, nullptr) << "a scroll view makes its own focus manager";
    struct Case {
        float start;     // container position before
        float y;         // block's bottom in the container (height 50)
        float expectedY; // container position afterwards
    } cases[] = {
        {0, 67.5f, 0},     // 65 % in view: stays
        {0, 70, -20},      // 60 % in view above: its top comes to the view's top edge
        {-100, 80, -80},   // 60 % in view below: its bottom comes to the bottom edge
        {-100, 115, -100}, // wholly in view
        {0, 300, -250},    // out of view
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.y);
        view->setContentOffset(GXPoint(0, c.start));
        // Confirms that the view accepted the starting offset unchanged; otherwise the expected
        // position would be measured from the wrong place.
        ASSERT_FLOAT_EQ(container->getPosition().y, c.start);
        Block* block = Block::create(100, 50);
        block->setPosition(GXPoint(10, c.y));
        container->addChild(block);
        // The position is read straight afterwards with no frame in between, so the scroll has to
        // take effect at once and not as an animation.
        manager->scrollToFocusedObject(block);
        EXPECT_FLOAT_EQ(container->getPosition().y, c.expectedY);
        EXPECT_FLOAT_EQ(container->getPosition().x, 0);
        // The next case needs a container without the old block.
        block->removeFromParentAndCleanup(true);
    }
}

TEST_F(ScrollFocusTest, ArrowsMoveAmongTheContentsObjectsAndTheFirstTakesTheFocusOnEntry)
{
    GXScrollView* view = makeScrollView();
    Block* top = Block::create(100, 30);
    // Spans 60 to 90, and the other block 10 to 40: both are wholly in view, so moving between
    // them needs no scrolling.
    top->setPosition(GXPoint(10, 60));
    Block* below = Block::create(100, 30);
    below->setPosition(GXPoint(10, 10));
    container->addChild(top);
    container->addChild(below);
    frame();
    auto* manager = managerOf<ScrollViewFocusManager>(view);
    ASSERT_TRUE(manager->canTakeFocus());
    manager->enterFocus(Direction::none(), scene);
    EXPECT_EQ(manager->getFocused(), top);
    EXPECT_TRUE(manager->moveFocus(kDown, scene));
    EXPECT_EQ(manager->getFocused(), below);
    // False tells the caller that the move was not used up. The focus must stay on the lower block
    // and not be cleared by the failed move.
    EXPECT_FALSE(manager->moveFocus(kDown, scene)) << "nothing further down: the engine may leave the view";
    EXPECT_EQ(manager->getFocused(), below);
    container->removeAllChildrenWithCleanup(true);
    EXPECT_FALSE(manager->canTakeFocus()) << "an empty content cannot take the focus";
}

// With cell 0 at the top, the container starts at 100 - 240 = -140. Cell 0 then spans 60 to 100 in
// the view, cell 1 spans 20 to 60 and cell 2 spans -20 to 20. The first Down therefore scrolls
// nothing, and the second lifts the container by the 20 that cell 2 lacks.
TEST_F(ScrollFocusTest, DownFromTheLastVisibleCellScrollsJustEnoughAndStopsAtTheEnds)
{
    Rows rows(6); // 240 high in a 100 high view: cells 0, 1 and half of 2 in view
    GXTableView* table = makeTable(rows, FillTopDown);
    auto* manager = managerOf<TableViewFocusManager>(table);
    ASSERT_NE(manager, nullptr);
    ASSERT_TRUE(manager->canTakeFocus());
    manager->enterFocus(Direction::none(), scene);
    EXPECT_EQ(manager->getFocusedIndex(), 0);
    EXPECT_FALSE(manager->moveFocus(kUp, scene)) << "up from cell 0";
    EXPECT_FALSE(manager->moveFocus(kLeft, scene));
    // Later positions are compared with this one, so the test checks distances scrolled and does
    // not depend on the absolute start.
    const float before = table->getContainer()->getPosition().y;
    ASSERT_TRUE(manager->moveFocus(kDown, scene));
    EXPECT_FLOAT_EQ(table->getContainer()->getPosition().y, before) << "cell 1 was wholly in view";
    ASSERT_TRUE(manager->moveFocus(kDown, scene));
    EXPECT_EQ(manager->getFocusedIndex(), 2);
    GXRect r = inView(table, manager->getFocused());
    EXPECT_FLOAT_EQ(r.origin.y, 0) << "cell 2 brought in against the bottom edge, no further";
    EXPECT_FLOAT_EQ(table->getContainer()->getPosition().y, before + 20);
    // Three more steps, to cells 3, 4 and 5, each of which must report success.
    for (int i = 3; i < 6; ++i)
        ASSERT_TRUE(manager->moveFocus(kDown, scene)) << i;
    EXPECT_EQ(manager->getFocusedIndex(), 5);
    EXPECT_FALSE(manager->moveFocus(kDown, scene)) << "down from the last cell";
    EXPECT_EQ(manager->getFocusedIndex(), 5);
    r = inView(table, manager->getFocused());
    EXPECT_GE(r.origin.y, 0);
    // The small margin absorbs float rounding from the two coordinate conversions in inView.
    EXPECT_LE(r.origin.y + r.size.height, 100.01f);
}

// Here cell 0 is the lowest on screen, so Down lowers the index (3 to 2) and the two ends change
// places: Down fails at cell 0 and Up fails at cell 5.
TEST_F(ScrollFocusTest, InABottomUpTableDownGoesToTheLowerIndex)
{
    Rows rows(6);
    GXTableView* table = makeTable(rows, FillBottomUp);
    auto* manager = managerOf<TableViewFocusManager>(table);
    // Puts the focus in the middle directly, so the first Down has a neighbour on both sides and
    // the direction of the index change is what gets tested.
    manager->focusCellAtIndex(3, scene);
    ASSERT_EQ(manager->getFocusedIndex(), 3);
    ASSERT_TRUE(manager->moveFocus(kDown, scene));
    EXPECT_EQ(manager->getFocusedIndex(), 2);
    manager->focusCellAtIndex(0, scene);
    EXPECT_FALSE(manager->moveFocus(kDown, scene)) << "down from cell 0";
    manager->focusCellAtIndex(5, scene);
    EXPECT_FALSE(manager->moveFocus(kUp, scene)) << "up from the last cell";
    manager->clearFocus();
    // -1 stands for no focused cell, as 0 is a valid index.
    EXPECT_EQ(manager->getFocusedIndex(), -1);
}

// Two managers share the A button. The table's manager answers it by selecting the focused cell
// and declines once that cell is selected; the cell's manager declines it until the cell is
// selected and then moves the focus to the button inside. A return of false means that the event
// was not used.
TEST_F(ScrollFocusTest, ASelectsTheFocusedCellOnceAndStepsIntoItsButtonsBTakesTheFocusBack)
{
    Rows rows(4);
    GXTableView* table = makeTable(rows, FillTopDown);
    auto* manager = managerOf<TableViewFocusManager>(table);
    manager->focusCellAtIndex(1, scene);
    // Cell 1 spans 20 to 60 in the view, so it is in use and the lookup must find it.
    auto* cell = static_cast<ButtonCell*>(table->cellAtIndex(1));
    ASSERT_NE(cell, nullptr);
    auto* cellManager = managerOf<TableViewCellFocusManager>(cell);
    ASSERT_NE(cellManager, nullptr);
    EXPECT_EQ(cellManager->getFocused(), cell) << "a cell takes the focus itself";

    const FocusButtonEvent a{0}, b{1}, y{3};
    EXPECT_FALSE(cellManager->handleButtonEvent(a)) << "A on an unselected cell";
    EXPECT_FALSE(cellManager->handleButtonEvent(y));
    EXPECT_TRUE(manager->handleButtonEvent(a));
    EXPECT_EQ(rows.selected, std::vector<unsigned int>{1});
    EXPECT_EQ(table->getSelectedIndex(), 1);
    EXPECT_FALSE(manager->handleButtonEvent(a)) << "already selected";
    // The declined press must not have notified the delegate a second time.
    EXPECT_EQ(rows.selected.size(), 1u);

    // Sets the state on the cell itself, which is what its manager goes by when it decides whether
    // A may step inside.
    cell->setSelected(true, false);
    EXPECT_FALSE(cellManager->handleButtonEvent(b)) << "not inside yet";
    ASSERT_TRUE(cellManager->handleButtonEvent(a));
    EXPECT_TRUE(cellManager->isInsideCell());
    EXPECT_EQ(cellManager->getFocused(), cell->button);
    EXPECT_TRUE(cellManager->handleButtonEvent(y));
    // Y was pressed twice: the first press, on the unselected cell, was declined, so a count of 1
    // shows that only the one from inside arrived.
    EXPECT_EQ(cell->secondary, 1);
    ASSERT_TRUE(cellManager->handleButtonEvent(b));
    EXPECT_FALSE(cellManager->isInsideCell());
    // Stepping out gives the focus back to the cell itself, not to nothing, so arrow movement can
    // go on from there.
    EXPECT_EQ(cellManager->getFocused(), cell);
}
