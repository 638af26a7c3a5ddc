// Table views over a counting data source: recycling while scrolling end to
// end, fill orders (pixel probes), bottom alignment, keeping the position
// over a reload, selection and double taps through the real touch
// dispatcher, the sorted cell arrays, and the hazards (no rows, null cells,
// a reload while decelerating, rows removed under the view).
#include "ControlTestSupport.h"

#include "gxext/scroll/GXScrollBar.h"
#include "gxext/scroll/GXTableView.h"

#include "gx/GXLayerColor.h"
#include "gx/kazmath.h"

#include <algorithm>
#include <set>

using namespace gx;
using namespace gx::extension;

namespace {

constexpr float kTableFrame = 1.0f / 60.0f;
// Row height shared by the colour blocks, the size the source reports and the expected offsets
// below. The 100-high view therefore holds exactly five rows. The probe coordinates are written
// out for 20 and have to change along with it.
constexpr float kRow = 20;

// A row: a colour block, green for row 0, blue for the others.
class ColourCell : public GXTableViewCell {
public:
    // Returns an autoreleased cell, so whoever wants to keep it must retain it. The raw block
    // pointer stays usable because the block is a child of the cell.
    static ColourCell* create()
    {
        auto* cell = new ColourCell();
        cell->init();
        cell->block = GXLayerColor::create(gxColor4B{0, 0, 255, 255}, 200, kRow);
        cell->addChild(cell->block);
        cell->autorelease();
        return cell;
    }
    // Has to run for dequeued cells as well as new ones: a cell that last showed row 0 is still
    // green and carries the old index until it is repainted here.
    void show(unsigned int idx)
    {
        block->setColor(idx == 0 ? gxColor3B{0, 255, 0} : gxColor3B{0, 0, 255});
        shownIndex = idx;
    }
    void reset() override { ++resets; }
    GXLayerColor* block = nullptr;
    unsigned int shownIndex = 0;
    int resets = 0;
};

// Plays data source and delegate at once and logs what the table asks and reports, so a test can
// compare the calls with the table's own state. The rows, nullRows and selectable members are
// changed in mid-test to alter the answers.
class Source : public GXTableViewDataSource, public GXTableViewDelegate {
public:
    explicit Source(unsigned int n) : rows(n) {}
    GXSize cellSizeForTable(GXTableView*) override { return GXSize(200, kRow); }
    unsigned int numberOfCellsInTableView(GXTableView*) override { return rows; }
    GXTableViewCell* tableCellAtIndex(GXTableView* table, unsigned int idx) override
    {
        // Tested before dequeuing, so a row without a cell takes nothing out of the table's reuse
        // pool and counts as neither created nor reused.
        if (nullRows.count(idx))
            return nullptr;
        // The cast holds because this source hands out nothing but ColourCell objects, so those
        // are what come back for reuse.
        auto* cell = static_cast<ColourCell*>(table->dequeueCell());
        if (!cell) {
            cell = ColourCell::create();
            ++created;
        } else {
            ++reused;
        }
        cell->show(idx);
        return cell;
    }
    // Logs the index stored in the cell rather than a parameter, so the expectations on this list
    // also check that the cell carries the right index.
    void tableCellTouched(GXTableView*, GXTableViewCell* cell) override { touched.push_back(cell->getIdx()); }
    void tableCellHighlight(GXTableView*, GXTableViewCell* cell) override { highlighted.push_back(cell->getIdx()); }
    // Answering false vetoes the selection only; the touch itself is still expected to be reported
    // through tableCellTouched.
    bool tableCellShouldSelect(GXTableView*, GXTableViewCell*, unsigned int) override { return selectable; }
    void tableCellSelected(GXTableView*, GXTableViewCell*, unsigned int idx) override { selected.push_back(idx); }
    void tableCellDoubleTapped(GXTableView*, GXTableViewCell*, unsigned int idx) override
    {
        doubleTapped.push_back(idx);
    }
    void tableCellWillRecycle(GXTableView*, GXTableViewCell*) override { ++recycled; }
    void tableCellUnhighlight(GXTableView*, GXTableViewCell* cell) override { unhighlighted.push_back(cell->getIdx()); }

    unsigned int rows;
    std::set<unsigned int> nullRows;
    bool selectable = true;
    int created = 0, reused = 0, recycled = 0;
    std::vector<unsigned int> touched, highlighted, unhighlighted, selected, doubleTapped;
};

class TableViewTest : public gxctest::ControlTest {
protected:
    // A 200 x 100 table at (60, 70): five rows of 20 in view.
    GXTableView* makeTable(Source& source, int fillOrder = FillTopDown, int barFlags = fNoScrollBars)
    {
        // The table works with the caller's Source, which lives on the test's stack. Delegate,
        // fill order and position are all set before the reloadData call below, so the first
        // layout already uses them.
        GXTableView* table = GXTableView::create(&source, GXSize(200, 100));
        table->setScrollBarFlags(barFlags);
        table->setDelegate(&source);
        table->setVerticalFillOrder(fillOrder);
        table->setPosition(GXPoint(60, 70));
        scene->addChild(table);
        table->reloadData(false);
        return table;
    }
    // Advances scheduled work such as deceleration by hand; no real time has to pass.
    void step(int frames = 1)
    {
        for (int i = 0; i < frames; ++i)
            director->getScheduler()->update(kTableFrame);
    }
    unsigned int children(GXTableView* table) { return table->getContainer()->getChildrenCount(); }
    // Draws the running scene into the back buffer and reads one pixel (scene coordinates).
    std::array<unsigned char, 4> probe(int x, int y)
    {
        // Clearing to black makes a spot without a row fail both green() and blue(), which is how
        // the tests recognise empty space.
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        kmGLPushMatrix();
        scene->visit();
        kmGLPopMatrix();
        glFinish();
        // Zero-filled, so a read that delivers nothing looks like the black background and not
        // like a row.
        std::array<unsigned char, 4> px{};
        glReadBuffer(GL_BACK);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
        return px;
    }
    // The thresholds leave room for small rendering differences while still telling the two block
    // colours apart; red is not looked at.
    static bool green(const std::array<unsigned char, 4>& p) { return p[1] > 200 && p[2] < 50; }
    static bool blue(const std::array<unsigned char, 4>& p) { return p[2] > 200 && p[1] < 50; }
};

TEST_F(TableViewTest, ThousandRowsScrolledEndToEndCreateOnlyTheVisibleCells)
{
    Source source(1000);
    GXTableView* table = makeTable(source);
    EXPECT_EQ(table->firstVisibleIndex(), 0);
    EXPECT_LE(children(table), 6u);
    // With rows filled top down, the smallest offset shows the top: 100 - 1000 * 20 = -19900. The
    // largest one, 0, shows the last rows.
    const float top = table->minContainerOffset().y, bottom = table->maxContainerOffset().y;
    EXPECT_FLOAT_EQ(top, 100 - 1000 * kRow);
    int last = -1;
    // A step of 7 does not divide the row height of 20, so the view edges cut rows at changing
    // places. Five full rows fit, and partial or touching rows at the two edges explain the limit
    // of 7.
    for (float y = top; y <= bottom; y += 7) {
        table->setContentOffset(GXPoint(0, y));
        ASSERT_LE(children(table), 7u) << "at " << y;
        ASSERT_EQ(children(table), table->usedCellCount());
        const int first = table->firstVisibleIndex();
        ASSERT_GE(first, last) << "the first visible index only grows";
        last = first;
    }
    // The loop ends at -6, because 2842 steps of 7 make 19894 of the 19900, so the exact end is
    // set separately.
    table->setContentOffset(GXPoint(0, bottom));
    EXPECT_NEAR(table->firstVisibleIndex(), 995, 1) << "the row at the top edge (994 ends where 995 starts)";
    EXPECT_TRUE(table->cellAtIndex(999) != nullptr);
    EXPECT_LE(source.created, 7) << "the visible cells plus one or two";
    // Each of the 1000 rows comes into view at least once and at most 7 cells are created, so well
    // over 900 requests must be met from the reuse pool.
    EXPECT_GT(source.reused, 900);
    // Catches a recycled cell that sits at one row but still shows the content of another.
    for (unsigned int idx : table->usedIndices())
        EXPECT_EQ(static_cast<ColourCell*>(table->cellAtIndex(idx))->shownIndex, idx);
}

TEST_F(TableViewTest, FillOrderPutsRowZeroAtTheTopOrTheBottom)
{
    // The view covers scene y 70..170; rows are 20 high.
    {
        Source source(1000);
        GXTableView* table = makeTable(source, FillTopDown);
        // Row 0 covers scene y 150..170, row 1 130..150 and row 4 70..90, so the three probes hit
        // rows 0, 1 and 4.
        EXPECT_TRUE(green(probe(100, 165))) << "row 0 at the top";
        EXPECT_TRUE(blue(probe(100, 145)));
        EXPECT_TRUE(blue(probe(100, 75)));
        // Takes the table out before the next block adds another at the same place, since probe()
        // draws the whole scene. It also happens while the source is still alive.
        table->removeFromParent();
    }
    {
        Source source(1000);
        GXTableView* table = makeTable(source, FillBottomUp);
        // Filling bottom up puts row 0 at the low end of the content, which is in view at the
        // largest offset. Row 0 then covers scene y 70..90.
        table->setContentOffset(table->maxContainerOffset());
        EXPECT_TRUE(green(probe(100, 75))) << "row 0 at the bottom";
        EXPECT_TRUE(blue(probe(100, 95)));
        EXPECT_TRUE(blue(probe(100, 165)));
        table->removeFromParent();
    }
    {
        // Rows shorter than the view rest against its top, in fill order.
        Source source(3);
        // Three rows are 60 high and occupy scene y 110..170: row 0 covers 110..130 and row 2
        // covers 150..170. The probe at 100 falls into the empty 40 points below them.
        GXTableView* table = makeTable(source, FillBottomUp);
        EXPECT_TRUE(green(probe(100, 115)));
        EXPECT_TRUE(blue(probe(100, 165)));
        EXPECT_FALSE(blue(probe(100, 100)) || green(probe(100, 100))) << "nothing below the rows";
        table->removeFromParent();
    }
}

TEST_F(TableViewTest, ImageMagickSeesRowZeroWhereTheFillOrderPutsIt)
{
    // (green, blue) of a rendered pixel, read by ImageMagick; PNG rows start at the top.
    auto colourAt = [&](const std::string& png, int x, int sceneY) {
        const std::string at = "p{" + std::to_string(x) + "," + std::to_string(kHeight - 1 - sceneY) + "}";
        // ImageMagick's fx channel values run from 0 to 1, hence the factor of 255. The result is
        // text such as "255,0" for pure green, which gives a check that does not depend on
        // glReadPixels.
        return tool("convert " + png + " -format '%[fx:int(255*" + at + ".g)],%[fx:int(255*" + at + ".b)]' info:");
    };
    Source top(1000);
    GXTableView* table = makeTable(top, FillTopDown);
    std::string png = renderScene("topdown.png");
    EXPECT_EQ(colourAt(png, 100, 165), "255,0");
    EXPECT_EQ(colourAt(png, 100, 75), "0,255");
    table->removeFromParent();
    Source bottom(1000);
    table = makeTable(bottom, FillBottomUp);
    table->setContentOffset(table->maxContainerOffset());
    png = renderScene("bottomup.png");
    EXPECT_EQ(colourAt(png, 100, 75), "255,0");
    EXPECT_EQ(colourAt(png, 100, 165), "0,255");
}

TEST_F(TableViewTest, RealWheelClicksScrollAThousandRowsThroughRecycledCells)
{
    Source source(1000);
    GXTableView* table = makeTable(source);
    unsigned int most = 0;
    int first = table->firstVisibleIndex();
    bool grew = true;
    // Samples the table while the clicks arrive, so a brief excess of cells or a jump backwards is
    // noticed even if the final state looks right. It returns true once row 15 is the first
    // visible one, that is after about 300 points of scrolling.
    auto watch = [&] {
        most = std::max(most, children(table));
        const int now = table->firstVisibleIndex();
        // Latches: after one backward step grew stays false, whatever later samples show.
        grew = grew && now >= first;
        first = now;
        return now >= 15;
    };
    // Window (160, 120) is inside the table; button 5 scrolls down.
    const std::string out = xdotool("mousemove --window %1 160 120 click --repeat 40 --delay 15 5", watch);
    EXPECT_GE(table->firstVisibleIndex(), 15) << out;
    EXPECT_TRUE(grew) << "the first visible index only grows";
    EXPECT_LE(most, 7u) << "never more than the visible cells plus two";
    EXPECT_LE(source.created, 8);
}

TEST_F(TableViewTest, ReloadKeepingThePositionKeepsTheDistanceFromTheTopOrBottom)
{
    Source source(50);
    GXTableView* table = makeTable(source);
    // 50 rows are 1000 high, so the smallest offset is -900 and this sets -770.
    table->setContentOffset(GXPoint(0, table->minContainerOffset().y + 130)); // 130 below the top
    // Distance scrolled from the top: content height minus view height plus offset, here 1000 -
    // 100 - 770 = 130.
    const float fromTop = table->getContainer()->getContentSize().height - 100 + table->getContentOffset().y;
    EXPECT_FLOAT_EQ(fromTop, 130);
    source.rows = 80;
    table->reloadData(true);
    EXPECT_FLOAT_EQ(table->getContainer()->getContentSize().height, 80 * kRow);
    // The content is now 1600 high, so keeping 130 from the top means the offset itself had to
    // move from -770 to -1370.
    EXPECT_FLOAT_EQ(table->getContainer()->getContentSize().height - 100 + table->getContentOffset().y, 130);
    // 130 / 20 = 6.5, so the view's top edge cuts through row 6.
    EXPECT_EQ(table->firstVisibleIndex(), 6);

    table->setBottomAligned(true);
    EXPECT_FLOAT_EQ(table->getContentOffset().y, 0) << "bottom aligned: rests at the bottom";
    table->setContentOffset(GXPoint(0, -60));
    source.rows = 120;
    table->reloadData(true);
    // Measured from the bottom, the distance is the negated offset, so it stays the same although
    // the content grows from 1600 to 2400. Keeping the distance from the top would have given
    // -860.
    EXPECT_FLOAT_EQ(table->getContentOffset().y, -60) << "same distance from the bottom";
}

TEST_F(TableViewTest, TapsSelectAndOnlyTwoTapsOnOneCellAreADoubleTap)
{
    Source source(20);
    GXTableView* table = makeTable(source);
    // Rows of the view from the top: row r covers scene y (170 - 20 (r + 1), 170 - 20 r).
    tap(100, 165);
    EXPECT_EQ(source.highlighted, (std::vector<unsigned int>{0}));
    EXPECT_EQ(source.touched, (std::vector<unsigned int>{0}));
    EXPECT_EQ(source.selected, (std::vector<unsigned int>{0}));
    EXPECT_EQ(table->getSelectedIndex(), 0);
    EXPECT_TRUE(table->cellAtIndex(0)->isSelected());
    // Follows the first tap without a pause, so it is the change of cell, not elapsed time, that
    // has to rule out a double tap.
    tap(100, 145); // another cell, at once
    EXPECT_TRUE(source.doubleTapped.empty()) << "two cells: no double tap";
    EXPECT_TRUE(table->cellAtIndex(1)->isSelected());
    EXPECT_FALSE(table->cellAtIndex(0)->isSelected());
    tap(100, 145);
    EXPECT_EQ(source.doubleTapped, (std::vector<unsigned int>{1}));
    // Index -1 means no selection; passing it clears the current one.
    table->selectCellAtIndex(-1, false);
    EXPECT_FALSE(table->cellAtIndex(1)->isSelected());
    EXPECT_EQ(table->getSelectedIndex(), -1);

    source.selectable = false;
    // The earlier taps have filled this list, so it is emptied to make the check below speak for
    // the next tap alone.
    source.selected.clear();
    tap(100, 125);
    EXPECT_EQ(source.touched.back(), 2u);
    EXPECT_TRUE(source.selected.empty()) << "touched but not selected";
    EXPECT_EQ(table->getSelectedIndex(), -1);
}

TEST_F(TableViewTest, ADragUnhighlightsItsCellAndTouchesNothing)
{
    Source source(20);
    makeTable(source);
    // The first argument is the touch phase: 0 begins, 1 moves and 2 ends the touch.
    touch(0, 100, 165);
    EXPECT_EQ(source.highlighted, (std::vector<unsigned int>{0}));
    // Moving 25 points turns the touch into a drag. The highlight must go at this moment, not only
    // when the finger lifts.
    touch(1, 100, 140);
    EXPECT_EQ(source.unhighlighted, (std::vector<unsigned int>{0}));
    touch(2, 100, 140);
    EXPECT_TRUE(source.touched.empty());
    EXPECT_TRUE(source.selected.empty());
}

TEST_F(TableViewTest, ScrollToCellIndexBringsTheCellIntoView)
{
    for (int order : {FillTopDown, FillBottomUp}) {
        SCOPED_TRACE(order);
        Source source(100);
        GXTableView* table = makeTable(source, order);
        const int first = table->firstVisibleIndex();
        const unsigned int target = order == FillTopDown ? 40 : 60;
        // The target must not have a cell yet; otherwise finding one after the scroll would prove
        // nothing.
        EXPECT_EQ(table->cellAtIndex(target), nullptr);
        table->scrollToCellIndex(target);
        ASSERT_NE(table->cellAtIndex(target), nullptr);
        const GXRect box = table->cellAtIndex(target)->boundingBox();
        // The cell's box is in container coordinates, and adding the offset turns it into view
        // coordinates, where 0..100 is visible. Top down, row 40 starts at 2000 - 41 * 20 = 1180,
        // so an offset from -1180 to -1100 shows it whole.
        const float y = box.origin.y + table->getContentOffset().y;
        EXPECT_GE(y, -0.01) << "inside the view";
        EXPECT_LE(y + kRow, 100.01);
        // Going back to the starting row covers scrolling in the opposite direction.
        table->scrollToCellIndex(static_cast<unsigned int>(first));
        EXPECT_NE(table->cellAtIndex(static_cast<unsigned int>(first)), nullptr);
        const float back =
            table->cellAtIndex(static_cast<unsigned int>(first))->boundingBox().origin.y + table->getContentOffset().y;
        EXPECT_GE(back, -0.01);
        EXPECT_LE(back + kRow, 100.01);
        table->removeFromParent();
    }
}

TEST_F(TableViewTest, WithItsDefaultBarATableScrollsByWheelNotByDragging)
{
    // The factory must be installed before makeTable() asks for a vertical bar. The release below
    // gives up the reference from new, leaving the factory to the one the scroll view class holds.
    GXScrollView::setDefaultScrollBarFactory(new GXScrollBarFactory());
    GXScrollView::getDefaultScrollBarFactory()->release();
    Source source(100);
    GXTableView* table = makeTable(source, FillTopDown, fVerticalScrollBar);
    ASSERT_NE(table->getVerticalScrollBar(), nullptr);
    const float start = table->getContentOffset().y;
    // A 40-point drag that would scroll a table without bars; here the offset must not move.
    touch(0, 100, 120);
    touch(1, 100, 140);
    touch(1, 100, 160);
    touch(2, 100, 160);
    EXPECT_FLOAT_EQ(table->getContentOffset().y, start);
    // A vertical delta of -10 raises the offset by 10, towards later rows: from -1900 to -1890.
    dispatcher->wheel(director->convertToUI(GXPoint(100, 120)), 0, -10, 0);
    EXPECT_FLOAT_EQ(table->getContentOffset().y, start + 10);
    step(40);
    // The default factory is shared by all scroll views, so it is cleared to keep it out of later
    // tests.
    GXScrollView::setDefaultScrollBarFactory(nullptr);
}

TEST_F(TableViewTest, HazardsLeaveAConsistentTable)
{
    Source empty(0);
    GXTableView* table = makeTable(empty);
    EXPECT_EQ(children(table), 0u);
    // -1 stands for no visible row. The calls that follow use indices the empty table does not
    // have and must leave it empty.
    EXPECT_EQ(table->firstVisibleIndex(), -1);
    table->updateCellAtIndex(3);
    table->touchCellAtIndex(0);
    table->scrollToCellIndex(5);
    tap(100, 150);
    EXPECT_EQ(children(table), 0u);

    Source holes(40);
    holes.nullRows = {1, 2};
    table->setDataSource(&holes);
    table->setDelegate(&holes);
    table->reloadData(false);
    EXPECT_EQ(table->cellAtIndex(1), nullptr) << "a null cell leaves its row empty";
    // Row 3 lies behind the two null rows, so finding it shows that a null cell does not stop the
    // filling.
    EXPECT_NE(table->cellAtIndex(3), nullptr);

    // A reload while a flick decelerates.
    table->setScrollBarFlags(fNoScrollBars);
    // Moves 40 points and lets go without a pause, so the table is still gliding when the reload
    // comes two frames later.
    touch(0, 100, 100);
    touch(1, 100, 110);
    touch(1, 100, 140);
    touch(2, 100, 140);
    step(2);
    table->reloadData(true);
    // Long enough for the glide to end. After that no frame rate lock may remain, which would show
    // that the reload left the deceleration half finished.
    step(200);
    EXPECT_EQ(table->heldFrameRateLocks(), 0u);
    EXPECT_EQ(children(table), table->usedCellCount());

    // Rows removed under the view: nothing past the end stays.
    table->setContentOffset(GXPoint(0, table->maxContainerOffset().y));
    // At the largest offset the last of the 40 rows are in view, so shrinking to 10 removes every
    // row on display.
    holes.rows = 10;
    table->reloadData(true);
    for (unsigned int idx : table->usedIndices())
        EXPECT_LT(idx, 10u);
    holes.rows = 3;
    // Delivers a scroll notification while the source already reports 3 rows but the table still
    // holds cells from the 10-row layout; the reload comes only afterwards.
    table->scrollViewDidScroll(table);
    table->reloadData(false);
    for (unsigned int idx : table->usedIndices())
        EXPECT_LT(idx, 3u);
    // Index 7 is past the three remaining rows, so the update must not create a cell for it.
    table->updateCellAtIndex(7);
    EXPECT_EQ(table->cellAtIndex(7), nullptr);
}

TEST(SortedCellArrayTest, KeepsAscendingIdsAndFindsThem)
{
    // The array from create() is autoreleased, so a pool of its own ties its lifetime to this
    // test; the pop at the end comes after the last use.
    GXPoolManager::sharedPoolManager()->push();
    GXArrayForObjectSorting* array = GXArrayForObjectSorting::create();
    for (unsigned int id : {5u, 1u, 9u, 3u}) {
        auto* o = new GXSortedObject();
        o->setObjectID(id);
        array->insertSortedObject(o);
        // Balances new, so from here on the array's own reference is what keeps the object alive
        // for the lookups below.
        o->release();
    }
    std::vector<unsigned int> ids;
    for (unsigned int i = 0; i < array->count(); ++i)
        ids.push_back(array->sortableAtIndex(i)->getObjectID());
    EXPECT_EQ(ids, (std::vector<unsigned int>{1, 3, 5, 9}));
    EXPECT_EQ(array->objectWithObjectID(5)->getObjectID(), 5u);
    // 4 falls in the gap between 3 and 5 and 10 lies past the largest ID, so a search that stops
    // at the nearest neighbour would fail here.
    EXPECT_EQ(array->objectWithObjectID(4), nullptr);
    EXPECT_EQ(array->objectWithObjectID(10), nullptr);
    EXPECT_EQ(array->indexOfSortedObject(nullptr), GXArrayForObjectSorting::kInvalidIndex);
    // This key was not inserted; removal has to match by object ID, not by pointer. It takes out
    // the stored 3, while the ID 4 tried afterwards matches nothing and leaves the count at 3.
    GXSortedObject key;
    key.setObjectID(3);
    array->removeSortedObject(&key);
    EXPECT_EQ(array->count(), 3u);
    EXPECT_EQ(array->objectWithObjectID(3), nullptr);
    key.setObjectID(4);
    array->removeSortedObject(&key);
    EXPECT_EQ(array->count(), 3u);
    GXPoolManager::sharedPoolManager()->pop();
}

} // namespace
