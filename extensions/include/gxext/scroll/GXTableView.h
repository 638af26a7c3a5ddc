#pragma once
// The table view: a scroll view whose content is a column (or row) of
// cells supplied by a data source. Only the cells in view exist as nodes;
// a cell that scrolls out is recycled and handed back through dequeueCell.
// Touches highlight, select and double-tap cells through the delegate; a
// reload can keep the scroll position; a bottom-aligned table rests against
// the bottom edge (chat histories).
//
// Contract:
// - The data source and delegate are not retained; without a data source,
//   or with 0 rows, the table shows nothing.
// - A data source that answers a null cell leaves that row empty; indices
//   past the last row are ignored.
// - A double tap is reported only when both taps hit the same cell within
//   250 ms.
// - A cell is either free (no parent, index -1) or used (a child of the
//   container, in the index set).
// - Main thread only.
#include "gxext/scroll/GXScrollView.h"

#include "gx/GXArray.h"
#include "gx/GXProfiling.h"

#include <set>
#include <vector>

namespace gx {
namespace extension {

class GXSortableObject {
public:
    virtual ~GXSortableObject() = default;
    virtual void setObjectID(unsigned int id) = 0;
    virtual unsigned int getObjectID() = 0;
};

// Only an object id: the search key of objectWithObjectID.
class GXSortedObject : public GXObject, public GXSortableObject {
public:
    void setObjectID(unsigned int id) override { _objectID = id; }
    unsigned int getObjectID() override { return _objectID; }

private:
    unsigned int _objectID = 0;
};

// A GXArray of sortable objects kept in ascending object id.
class GXArrayForObjectSorting : public GXArray {
public:
    static constexpr unsigned int kInvalidIndex = static_cast<unsigned int>(-1);
    static GXArrayForObjectSorting* create();
    unsigned int indexOfSortedObject(GXSortableObject* object) const;
    void insertSortedObject(GXSortableObject* object);
    void removeSortedObject(GXSortableObject* object);
    GXSortableObject* objectWithObjectID(unsigned int id) const;
    GXSortableObject* sortableAtIndex(unsigned int index) const;
};

class GXTableViewCell : public GXNode, public GXSortableObject, public FocusableObject {
public:
    static constexpr unsigned int kNoIndex = static_cast<unsigned int>(-1);
    GXTableViewCell();
    static GXTableViewCell* create();
    std::string getType() const override { return "GXTableViewCell"; }

    virtual void performSecondaryAction() {}
    virtual void onSelectionChanged(bool) {}
    virtual void reset() {}

    unsigned int getIdx() const { return _idx; }
    void setIdx(unsigned int idx) { _idx = idx; }
    void setObjectID(unsigned int id) override { _idx = id; }
    unsigned int getObjectID() override { return _idx; }
    bool isSelected() const { return _selected; }
    void setSelected(bool value, bool animated);
    void activate() override;

private:
    unsigned int _idx = kNoIndex;
    bool _selected = false;
};

class GXTableView;

enum GXTableViewVerticalFillOrder { FillTopDown = 0, FillBottomUp = 1 };

class GXTableViewDataSource {
public:
    virtual ~GXTableViewDataSource() = default;
    virtual GXSize tableCellSizeForIndex(GXTableView* table, unsigned int) { return cellSizeForTable(table); }
    virtual GXSize cellSizeForTable(GXTableView*) { return GXSize(); }
    virtual GXTableViewCell* tableCellAtIndex(GXTableView* table, unsigned int idx) = 0;
    virtual unsigned int numberOfCellsInTableView(GXTableView* table) = 0;
};

class GXTableViewDelegate : public GXScrollViewDelegate {
public:
    virtual void tableCellTouched(GXTableView*, GXTableViewCell*) {}
    virtual void tableCellHighlight(GXTableView*, GXTableViewCell*) {}
    virtual void tableCellUnhighlight(GXTableView*, GXTableViewCell*) {}
    virtual void tableCellWillRecycle(GXTableView*, GXTableViewCell*) {}
    virtual bool tableCellShouldSelect(GXTableView*, GXTableViewCell*, unsigned int) { return false; }
    virtual void tableCellSelected(GXTableView*, GXTableViewCell*, unsigned int) {}
    virtual void tableCellDoubleTapped(GXTableView*, GXTableViewCell*, unsigned int) {}
};

class GXTableView : public GXScrollView, public GXScrollViewDelegate {
public:
    static constexpr long kDoubleTapMilliseconds = 250;

    GXTableView();
    ~GXTableView() override;
    static GXTableView* create(GXTableViewDataSource* dataSource, GXSize size, GXNode* container = nullptr);
    bool initWithViewSize(GXSize size, GXNode* container) override;

    void setDataSource(GXTableViewDataSource* source) { _dataSource = source; }
    GXTableViewDataSource* getDataSource() const { return _dataSource; }
    void setDelegate(GXTableViewDelegate* delegate) { _tableViewDelegate = delegate; }
    GXTableViewDelegate* getDelegate() const { return _tableViewDelegate; }

    void reloadData(bool keepPosition = false);
    GXTableViewCell* cellAtIndex(unsigned int idx);
    GXTableViewCell* dequeueCell();
    void updateCellAtIndex(unsigned int idx);
    void selectCellAtIndex(int idx, bool animated);
    int getSelectedIndex() const { return _selectedIndex; }
    void touchCellAtIndex(int idx);
    void scrollToCellIndex(unsigned int idx);
    void setVerticalFillOrder(int order);
    int getVerticalFillOrder() const { return _verticalFillOrder; }
    void setBottomAligned(bool aligned);
    bool isBottomAligned() const { return _bottomAligned; }
    int firstVisibleIndex();
    unsigned int usedCellCount() const { return _cellsUsed->count(); }
    unsigned int freeCellCount() const { return _cellsFreed->count(); }
    const std::set<unsigned int>& usedIndices() const { return _indices; }

    GXPoint minContainerOffset() override;
    GXPoint maxContainerOffset() override;
    bool isDragScrollingEnabled() override { return getVerticalScrollBar() == nullptr; }
    void scrollViewDidScroll(GXScrollView* view) override;

    bool gxTouchBegan(GXTouch* touch, GXEvent* event) override;
    void gxTouchMoved(GXTouch* touch, GXEvent* event) override;
    void gxTouchEnded(GXTouch* touch, GXEvent* event) override;
    void gxTouchCancelled(GXTouch* touch, GXEvent* event) override;

private:
    unsigned int cellCount();
    void updateCellPositions();
    void updateContentSize();
    GXPoint offsetFromIndex(unsigned int idx);
    int indexFromOffset(GXPoint offset);
    void setIndexForCell(unsigned int idx, GXTableViewCell* cell);
    void moveCellOutOfSight(GXTableViewCell* cell);
    void addCellIfNecessary(GXTableViewCell* cell);
    void recycleAllCells();
    void endTouchOnCell(GXTableViewCell* cell, GXTouch* touch, bool testBounds);
    void setTouchedCell(GXTableViewCell* cell);
    void unhighlightTouchedCell();
    float cellLength(unsigned int idx);

    gx_timeval _lastTouchEndTime{};
    GXTableViewCell* _touchedCell = nullptr;
    // The cell of the last tap that ended, for double taps.
    GXNode::WeakSentinel _lastTappedCell;
    unsigned int _lastTappedIndex = GXTableViewCell::kNoIndex;
    int _verticalFillOrder = FillBottomUp;
    bool _bottomAligned = false;
    int _selectedIndex = -1;
    std::set<unsigned int> _indices;
    std::vector<float> _cellsPositions;
    GXArrayForObjectSorting* _cellsUsed = nullptr;
    GXArrayForObjectSorting* _cellsFreed = nullptr;
    GXTableViewDataSource* _dataSource = nullptr;
    GXTableViewDelegate* _tableViewDelegate = nullptr;
    int _oldDirection = -1;
};

} // namespace extension
} // namespace gx
