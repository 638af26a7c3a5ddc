/*
 * Shows a run of cells in a scroll view while building just those that overlap the view, and
 * reuses those that scroll away. reloadData recycles the shown cells, sums cell lengths into start
 * positions, sizes the container and calls scrollViewDidScroll. That turns the container offset
 * into an index range, moves cells outside it from the used array to the freed one, and asks the
 * data source for missing ones. The used array is sorted by object ID and paired with a set of
 * indices, so both must change together. Touch handlers map a touch to a cell and drive highlight,
 * selection and double taps.
 */
#include "gxext/scroll/GXTableView.h"
#include "gxext/scroll/ScrollFocusManagers.h"

#include "gxext/scroll/GXScrollBar.h"

#include <algorithm>

namespace gx {
namespace extension {

// --- sorted arrays ---

GXArrayForObjectSorting* GXArrayForObjectSorting::create()
{
    auto* array = new GXArrayForObjectSorting();
    array->init();
    array->autorelease();
    return array;
}

GXSortableObject* GXArrayForObjectSorting::sortableAtIndex(unsigned int index) const
{
    return dynamic_cast<GXSortableObject*>(objectAtIndex(index));
}

// Scans for the first element with this ID, or else the place where it would keep the order. With
// IDs 2, 5, 9, key 5 gives 1, key 6 gives 2 and key 12 gives 3, which is count(). A result below
// count() is therefore no proof of a match, and callers compare the ID again.
unsigned int GXArrayForObjectSorting::indexOfSortedObject(GXSortableObject* object) const
{
    if (!object)
        return kInvalidIndex;
    const unsigned int key = object->getObjectID();
    unsigned int previous = 0, i = 0;
    for (; i < count(); ++i) {
        GXSortableObject* element = sortableAtIndex(i);
        const unsigned int id = element ? element->getObjectID() : 0;
        if (id == key || (id > key && previous <= key))
            break;
        previous = id;
    }
    return i;
}

// An object whose ID is already present goes in front of the existing one; duplicates are not
// rejected.
void GXArrayForObjectSorting::insertSortedObject(GXSortableObject* object)
{
    auto* asObject = dynamic_cast<GXObject*>(object);
    if (asObject)
        insertObject(asObject, indexOfSortedObject(object));
}

// Matches by ID and not by pointer, so the object passed in must still carry the ID it was
// inserted under.
void GXArrayForObjectSorting::removeSortedObject(GXSortableObject* object)
{
    if (count() == 0 || !object)
        return;
    const unsigned int i = indexOfSortedObject(object);
    if (i < count() && i != kInvalidIndex) {
        GXSortableObject* found = sortableAtIndex(i);
        if (found && found->getObjectID() == object->getObjectID())
            removeObjectAtIndex(i);
    }
}

GXSortableObject* GXArrayForObjectSorting::objectWithObjectID(unsigned int id) const
{
    if (count() == 0)
        return nullptr;
    // A temporary object carries the ID, because the search compares sortable objects rather than
    // plain numbers.
    GXSortedObject key;
    key.setObjectID(id);
    const unsigned int i = indexOfSortedObject(&key);
    if (i >= count())
        return nullptr;
    GXSortableObject* found = sortableAtIndex(i);
    return found && found->getObjectID() == id ? found : nullptr;
}

// --- cells ---

GXTableViewCell::GXTableViewCell() : FocusableObject(alwaysFocusable)
{
    setFocusHandlerFlags(AllHandlers);
    setFocusManagerFactory([this] { setFocusManager(std::make_shared<TableViewCellFocusManager>()); });
}

GXTableViewCell* GXTableViewCell::create()
{
    auto* cell = new GXTableViewCell();
    if (!cell->init()) {
        cell->release();
        return nullptr;
    }
    cell->autorelease();
    return cell;
}

// Setting the state it already has does nothing, so onSelectionChanged runs on real changes and
// can be called for a whole set of cells.
void GXTableViewCell::setSelected(bool value, bool animated)
{
    if (value == _selected)
        return;
    _selected = value;
    onSelectionChanged(animated);
}

void GXTableViewCell::activate()
{
    _selected = !_selected;
    onSelectionChanged(true);
}

// --- table ---

GXTableView::GXTableView() { gettimeofday(&_lastTouchEndTime, nullptr); }

// The null checks matter because create() releases a table whose base initialisation failed before
// the arrays were made.
GXTableView::~GXTableView()
{
    if (_touchedCell)
        _touchedCell->release();
    if (_cellsUsed)
        _cellsUsed->release();
    if (_cellsFreed)
        _cellsFreed->release();
}

GXTableView* GXTableView::create(GXTableViewDataSource* dataSource, GXSize size, GXNode* container)
{
    auto* table = new GXTableView();
    if (!table->initWithViewSize(size, container)) {
        table->release();
        return nullptr;
    }
    table->autorelease();
    // The source must be set before the reload, since without one the cell count is 0 and nothing
    // would be laid out.
    table->setDataSource(dataSource);
    table->reloadData(false);
    return table;
}

bool GXTableView::initWithViewSize(GXSize size, GXNode* container)
{
    if (!GXScrollView::initWithViewSize(size, container))
        return false;
    // create() hands back an autoreleased array, so the retain is what keeps it alive until the
    // destructor releases it.
    _cellsUsed = GXArrayForObjectSorting::create();
    _cellsUsed->retain();
    _cellsFreed = GXArrayForObjectSorting::create();
    _cellsFreed->retain();
    _indices.clear();
    _tableViewDelegate = nullptr;
    _verticalFillOrder = FillBottomUp;
    _bottomAligned = false;
    setDirection(Vertical);
    setScrollBarFlags(fVerticalScrollBar);
    // The table is its own scroll delegate, which is how scrolling reaches scrollViewDidScroll;
    // outside listeners are held in _tableViewDelegate and called from there.
    GXScrollView::setDelegate(this);
    setFocusHandlerFlags(NoHandler);
    setFocusManagerFactory([this] { setFocusManager(std::make_shared<TableViewFocusManager>()); });
    return true;
}

unsigned int GXTableView::cellCount() { return _dataSource ? _dataSource->numberOfCellsInTableView(this) : 0; }

// Needs a data source. updateCellPositions meets this because its loop does not run when the count
// is 0.
float GXTableView::cellLength(unsigned int idx)
{
    const GXSize s = _dataSource->tableCellSizeForIndex(this, idx);
    return getDirection() == Horizontal ? s.width : s.height;
}

// Builds running sums with one entry more than there are cells. Lengths 40, 60, 50 give 0, 40,
// 100, 150: cell i spans entries i to i + 1, and the last entry is the total length.
void GXTableView::updateCellPositions()
{
    const unsigned int n = cellCount();
    _cellsPositions.assign(n + 1, 0.0f);
    float p = 0;
    for (unsigned int i = 0; i < n; ++i) {
        _cellsPositions[i] = p;
        p += cellLength(i);
    }
    _cellsPositions[n] = p;
}

// Relies on updateCellPositions having run for the current count. With no cells the container gets
// a default-constructed size.
void GXTableView::updateContentSize()
{
    const unsigned int n = cellCount();
    GXSize size;
    if (n > 0 && _cellsPositions.size() > n) {
        const float total = _cellsPositions[n];
        size = getDirection() == Horizontal ? GXSize(total, getViewSize().height) : GXSize(getViewSize().width, total);
    }
    if (_container)
        _container->setContentSize(size);
    updateInset();
    updateScrollBars();
    // The offset is reset here just when the direction differs from the one last laid out, so an
    // ordinary reload keeps its position at this stage.
    if (getDirection() != _oldDirection) {
        if (getDirection() == Horizontal)
            setContentOffset(GXPoint(0, 0), false, 0.15f);
        else
            setContentOffset(GXPoint(0, minContainerOffset().y), false, 0.15f);
        _oldDirection = getDirection();
    }
}

// Gives the cell's lower corner in container space. Top-down order mirrors the vertical position:
// with lengths 40, 60, 50 and content height 150, cell 0 lands at 150 - 0 - 40 = 110 and cell 2 at
// 0. The content size must be current before cells are placed.
GXPoint GXTableView::offsetFromIndex(unsigned int idx)
{
    const float at = idx < _cellsPositions.size() ? _cellsPositions[idx] : 0.0f;
    GXPoint offset = getDirection() == Horizontal ? GXPoint(at, 0) : GXPoint(0, at);
    if (_verticalFillOrder == FillTopDown && _dataSource && _container) {
        const float h = _dataSource->tableCellSizeForIndex(this, idx).height;
        offset.y = _container->getContentSize().height - offset.y - h;
    }
    return offset;
}

// Binary search over the start positions. With 0, 40, 100, 150, an offset of 70 gives 1, -5 gives
// 0 and 151 gives -1. Callers that want a visible range read -1 as the last cell, while a touch
// reads it as no cell.
int GXTableView::indexFromOffset(GXPoint offset)
{
    if (_cellsPositions.empty() || !_container)
        return -1;
    // Turns a height measured from the bottom into a distance from the top, the direction in which
    // top-down positions grow.
    if (_verticalFillOrder == FillTopDown)
        offset.y = _container->getContentSize().height - offset.y;
    const bool horizontal = getDirection() == Horizontal;
    const float extent = horizontal ? _container->getContentSize().width : _container->getContentSize().height;
    if (extent <= 0)
        return -1;
    const float search = horizontal ? offset.x : offset.y;
    const int n = static_cast<int>(_cellsPositions.size()) - 1;
    int low = 0, high = n - 1;
    while (high >= low) {
        const int mid = low + (high - low) / 2;
        const float start = _cellsPositions[mid], end = _cellsPositions[mid + 1];
        // Both ends count as inside, so a value on a shared edge goes to whichever neighbour the
        // search reaches first.
        if (search >= start && search <= end)
            return std::max(0, mid) > n - 1 ? -1 : std::max(0, mid);
        if (search < start)
            high = mid - 1;
        else
            low = mid + 1;
    }
    return low <= 0 ? 0 : -1;
}

void GXTableView::setIndexForCell(unsigned int idx, GXTableViewCell* cell)
{
    cell->setAnchorPoint(GXPoint(0, 0));
    cell->setPosition(offsetFromIndex(idx));
    cell->setIdx(idx);
}

void GXTableView::moveCellOutOfSight(GXTableViewCell* cell)
{
    // Holds the cell while the arrays and the container let go of it, as one of them may own the
    // last reference.
    cell->retain();
    if (_tableViewDelegate)
        _tableViewDelegate->tableCellWillRecycle(this, cell);
    _cellsFreed->addObject(cell);
    // Removal from the sorted array and the index set has to come before the index is cleared
    // below, because both look the cell up by its current index.
    _cellsUsed->removeSortedObject(cell);
    _indices.erase(cell->getIdx());
    cell->setIdx(GXTableViewCell::kNoIndex);
    cell->reset();
    if (_container && cell->getParent() == _container)
        _container->removeChild(cell, true);
    cell->release();
}

// The cell must already have its new index, which decides its place in the sorted array.
void GXTableView::addCellIfNecessary(GXTableViewCell* cell)
{
    if (_container && cell->getParent() != _container)
        _container->addChild(cell);
    _cellsUsed->insertSortedObject(cell);
    _indices.insert(cell->getIdx());
}

// Returns null for a cell that is not in use, even if the index is valid. The set is asked first
// to avoid the linear array scan for absent cells.
GXTableViewCell* GXTableView::cellAtIndex(unsigned int idx)
{
    if (!_indices.count(idx))
        return nullptr;
    return dynamic_cast<GXTableViewCell*>(_cellsUsed->objectWithObjectID(idx));
}

GXTableViewCell* GXTableView::dequeueCell()
{
    if (_cellsFreed->count() == 0)
        return nullptr;
    auto* cell = static_cast<GXTableViewCell*>(_cellsFreed->objectAtIndex(0));
    // The retain and later autorelease carry the cell past its removal from the array, so the
    // caller receives it alive without owning it.
    cell->retain();
    _cellsFreed->removeObjectAtIndex(0);
    cell->autorelease();
    return cell;
}

// Builds or rebuilds one cell. Indices without a stored position are ignored, so a count that grew
// needs reloadData first.
void GXTableView::updateCellAtIndex(unsigned int idx)
{
    if (idx == GXTableViewCell::kNoIndex || !_dataSource)
        return;
    const unsigned int n = cellCount();
    if (n == 0 || idx >= n || idx + 1 >= _cellsPositions.size())
        return;
    // The old cell is freed before the source is asked, which lets the source dequeue that same
    // cell for its replacement.
    if (GXTableViewCell* old = cellAtIndex(idx))
        moveCellOutOfSight(old);
    GXTableViewCell* cell = _dataSource->tableCellAtIndex(this, idx);
    if (!cell)
        return;
    // The source may return a freed cell without having dequeued it; left there, it could be
    // handed out again while on show.
    if (_cellsFreed->containsObject(cell))
        _cellsFreed->removeObject(cell);
    // A cell the source still uses elsewhere in the table moves here.
    if (cell->getIdx() != GXTableViewCell::kNoIndex && cellAtIndex(cell->getIdx()) == cell) {
        // Done before setIndexForCell, since the old index is still the key under which the array
        // and the set know the cell.
        _cellsUsed->removeSortedObject(cell);
        _indices.erase(cell->getIdx());
    }
    setIndexForCell(idx, cell);
    addCellIfNecessary(cell);
}

void GXTableView::recycleAllCells()
{
    while (_cellsUsed->count() > 0) {
        auto* cell = static_cast<GXTableViewCell*>(_cellsUsed->lastObject());
        const unsigned int before = _cellsUsed->count();
        moveCellOutOfSight(cell);
        // Removal goes by ID and can miss; dropping the last element directly makes sure the loop
        // ends.
        if (_cellsUsed->count() == before)
            _cellsUsed->removeLastObject();
    }
    _selectedIndex = -1;
    _indices.clear();
    _cellsUsed->release();
    _cellsUsed = GXArrayForObjectSorting::create();
    _cellsUsed->retain();
}

// Rebuilds everything from the data source. Without keepPosition the table returns to its starting
// end: the bottom if bottom-aligned, otherwise the minimum offset.
void GXTableView::reloadData(bool keepPosition)
{
    setTouchedCell(nullptr);
    float kept = 0;
    // Read before the content size changes. Unless bottom-aligned, it is the distance scrolled
    // from the top: content 500, view 200 and position -250 give 50. If the content grows to 600,
    // the target below becomes 200 + 50 - 600 = -350, again 50 from the top.
    if (keepPosition && _container)
        kept = _bottomAligned ? -_container->getPositionY()
                              : _container->getContentSize().height - getViewSize().height + _container->getPositionY();
    // Recycling comes first because it relies on the old indices; the positions and then the
    // content size follow, as placing new cells needs both.
    recycleAllCells();
    updateCellPositions();
    updateContentSize();
    if (cellCount() > 0)
        scrollViewDidScroll(this);
    if (!_container)
        return;
    GXPoint target;
    if (keepPosition) {
        updateInset();
        target = GXPoint(_container->getPositionX(),
                         _bottomAligned ? -kept : getViewSize().height + kept - _container->getContentSize().height);
    } else {
        target = _bottomAligned ? maxContainerOffset() : minContainerOffset();
        updateInset();
    }
    setContentOffset(target, false, 0.15f);
    relocateContainer(false);
}

// The index is recorded even if its cell is not in use. In that case, or with -1, the cells in use
// are all deselected.
void GXTableView::selectCellAtIndex(int idx, bool animated)
{
    if (idx == _selectedIndex)
        return;
    _selectedIndex = idx;
    GXTableViewCell* target = idx >= 0 ? cellAtIndex(static_cast<unsigned int>(idx)) : nullptr;
    for (GXObject* o : *_cellsUsed)
        if (auto* cell = dynamic_cast<GXTableViewCell*>(o))
            cell->setSelected(cell == target, animated);
}

void GXTableView::setVerticalFillOrder(int order)
{
    if (order == _verticalFillOrder)
        return;
    _verticalFillOrder = order;
    // With no cells on show there is nothing to rearrange, and the next reload picks up the new
    // order.
    if (_cellsUsed->count() > 0)
        reloadData(false);
}

void GXTableView::setBottomAligned(bool aligned)
{
    if (aligned == _bottomAligned)
        return;
    _bottomAligned = aligned;
    if (_cellsUsed->count() > 0)
        reloadData(false);
}

GXPoint GXTableView::minContainerOffset()
{
    GXPoint p = GXScrollView::minContainerOffset();
    // Content shorter than the view is held at 0 so it rests on the bottom edge: view 200 and
    // content 120 give min(0, 80) = 0, while content 500 gives -300.
    if (_bottomAligned && _container)
        p.y = std::min(0.0f, getViewSize().height - _container->getContentSize().height * _container->getScaleY());
    return p;
}

GXPoint GXTableView::maxContainerOffset()
{
    GXPoint p = GXScrollView::maxContainerOffset();
    if (_bottomAligned)
        p.y = 0;
    return p;
}

// Starts from the view's top edge in top-down order and from its lower corner otherwise. An offset
// past the last cell yields the last index; -1 means there is nothing to show.
int GXTableView::firstVisibleIndex()
{
    if (!_dataSource || !_container || cellCount() == 0)
        return -1;
    GXPoint offset(-_container->getPositionX(), -_container->getPositionY());
    if (_verticalFillOrder == FillTopDown)
        offset.y += getViewSize().height / _container->getScaleY();
    const int idx = indexFromOffset(offset);
    return idx == -1 ? static_cast<int>(cellCount()) - 1 : idx;
}

void GXTableView::scrollViewDidScroll(GXScrollView*)
{
    // If the source's count no longer matches the stored positions, nothing is touched until
    // reloadData recomputes them.
    const unsigned int n = cellCount();
    if (n == 0 || !_container || _cellsPositions.size() != n + 1)
        return;
    if (_tableViewDelegate)
        _tableViewDelegate->scrollViewDidScroll(this);
    const float sx = _container->getScaleX(), sy = _container->getScaleY();
    // The container moves opposite to the scroll, so its negated position is the view's corner in
    // content space. View sizes are divided by the scale to get content units: a view of 200 at
    // scale 2 covers 100.
    GXPoint offset(-_container->getPositionX(), -_container->getPositionY());
    if (_verticalFillOrder == FillTopDown)
        offset.y += getViewSize().height / sy;
    int start = indexFromOffset(offset);
    if (start == -1)
        start = static_cast<int>(n) - 1;
    // Moves from the edge where the range starts to the opposite one: down from the top in
    // top-down order, up from the bottom otherwise.
    if (_verticalFillOrder == FillTopDown)
        offset.y -= getViewSize().height / sy;
    else
        offset.y += getViewSize().height / sy;
    offset.x += getViewSize().width / sx;
    int end = indexFromOffset(offset);
    if (end == -1)
        end = static_cast<int>(n) - 1;
    if (start > end)
        std::swap(start, end);
    // The array is sorted, so cells out of range sit at its two ends. Going from 3..7 to 5..9
    // frees 3 and 4 here, then builds 8 and 9 below, when the freed cells are ready for reuse.
    while (_cellsUsed->count() > 0) {
        auto* cell = static_cast<GXTableViewCell*>(_cellsUsed->objectAtIndex(0));
        if (static_cast<int>(cell->getIdx()) >= start)
            break;
        moveCellOutOfSight(cell);
    }
    while (_cellsUsed->count() > 0) {
        auto* cell = static_cast<GXTableViewCell*>(_cellsUsed->lastObject());
        const unsigned int idx = cell->getIdx();
        if (static_cast<int>(idx) <= end)
            break;
        moveCellOutOfSight(cell);
    }
    for (int i = start; i <= end; ++i)
        if (!_indices.count(static_cast<unsigned int>(i)))
            updateCellAtIndex(static_cast<unsigned int>(i));
}

// --- touches ---

void GXTableView::setTouchedCell(GXTableViewCell* cell)
{
    // Retaining before releasing keeps the cell alive when the same one is set again.
    if (cell)
        cell->retain();
    if (_touchedCell)
        _touchedCell->release();
    _touchedCell = cell;
}

void GXTableView::unhighlightTouchedCell()
{
    if (_touchedCell && _tableViewDelegate)
        _tableViewDelegate->tableCellUnhighlight(this, _touchedCell);
    setTouchedCell(nullptr);
}

bool GXTableView::gxTouchBegan(GXTouch* touch, GXEvent* event)
{
    if (!isVisible())
        return false;
    const bool taken = GXScrollView::gxTouchBegan(touch, event);
    if (!taken)
        return false;
    // A lone touch picks a cell by its position in the container, so scroll and scale are already
    // accounted for. A further touch ends the highlight, and lifting the fingers then does not
    // count as a tap.
    if (trackedTouchCount() == 1 && _container) {
        const int idx = indexFromOffset(_container->convertTouchToNodeSpace(touch));
        setTouchedCell(idx == -1 ? nullptr : cellAtIndex(static_cast<unsigned int>(idx)));
        if (_touchedCell && _tableViewDelegate)
            _tableViewDelegate->tableCellHighlight(this, _touchedCell);
    } else if (_touchedCell) {
        unhighlightTouchedCell();
    }
    return taken;
}

void GXTableView::gxTouchMoved(GXTouch* touch, GXEvent* event)
{
    GXScrollView::gxTouchMoved(touch, event);
    // Once the touch counts as a drag the cell is dropped, so gxTouchEnded finds none and selects
    // nothing.
    if (_touchedCell && isTouchMoved())
        unhighlightTouchedCell();
}

// Completes a tap, real or from touchCellAtIndex. The delegate hears unhighlight, then touched,
// then is asked whether to select; selected and double-tapped follow if it agrees.
void GXTableView::endTouchOnCell(GXTableViewCell* cell, GXTouch* touch, bool testBounds)
{
    gx_timeval now;
    gettimeofday(&now, nullptr);
    // Seconds and microseconds are combined into milliseconds, and the second part may be
    // negative: from 12.9 s to 13.1 s gives 1000 - 800 = 200.
    const long elapsed =
        (now.tv_sec - _lastTouchEndTime.tv_sec) * 1000L + (now.tv_usec - _lastTouchEndTime.tv_usec) / 1000;
    bool inside = !testBounds;
    if (testBounds && touch) {
        // The test uses the table's own box in world space, not the cell's, so a finger lifted
        // outside the table does not tap.
        GXRect box = boundingBox();
        if (getParent())
            box = GXRectApplyAffineTransform(box, getParent()->nodeToWorldTransform());
        inside = box.containsPoint(touch->getLocation());
    }
    if (cell && inside && _tableViewDelegate) {
        // Delegate calls may reload the table, which recycles the cell and clears its index. The
        // retain and the copied index keep both usable for the remaining calls.
        cell->retain();
        const unsigned int idx = cell->getIdx();
        _tableViewDelegate->tableCellUnhighlight(this, cell);
        _tableViewDelegate->tableCellTouched(this, cell);
        if (_tableViewDelegate->tableCellShouldSelect(this, cell, idx)) {
            selectCellAtIndex(static_cast<int>(idx), true);
            _tableViewDelegate->tableCellSelected(this, cell, idx);
            // Both taps must hit the same cell.
            const bool sameCell = _lastTappedCell && _lastTappedCell->object == cell && _lastTappedIndex == idx;
            if (elapsed < kDoubleTapMilliseconds && sameCell)
                _tableViewDelegate->tableCellDoubleTapped(this, cell, idx);
        }
        // The index is stored along with the cell because a recycled cell can stand for another
        // row by the next tap. The memory is not cleared after a double tap, so three quick taps
        // on one cell can report two.
        _lastTappedCell = cell->sharedSentinel();
        _lastTappedIndex = idx;
        cell->release();
    } else {
        _lastTappedCell = nullptr;
        _lastTappedIndex = GXTableViewCell::kNoIndex;
    }
    setTouchedCell(nullptr);
    _lastTouchEndTime = now;
}

void GXTableView::gxTouchEnded(GXTouch* touch, GXEvent* event)
{
    if (!isVisible()) {
        // No cell hears of it, but the touch is forgotten and gives its lock back.
        setTouchedCell(nullptr);
        GXScrollView::gxTouchEnded(touch, event);
        return;
    }
    if (_touchedCell) {
        GXTableViewCell* cell = _touchedCell;
        cell->retain();
        endTouchOnCell(cell, touch, true);
        cell->release();
    } else {
        gx_timeval now;
        gettimeofday(&now, nullptr);
        _lastTouchEndTime = now;
        // A touch that ended on no cell breaks the sequence, so taps before and after it do not
        // pair up.
        _lastTappedCell = nullptr;
    }
    GXScrollView::gxTouchEnded(touch, event);
}

void GXTableView::gxTouchCancelled(GXTouch* touch, GXEvent* event)
{
    GXScrollView::gxTouchCancelled(touch, event);
    unhighlightTouchedCell();
}

// Acts as a tap from code, without a position test. If the cell is not in use, the selection is
// recorded without animation and the delegate is not called.
void GXTableView::touchCellAtIndex(int idx)
{
    if (!isVisible())
        return;
    GXTableViewCell* cell = idx >= 0 ? cellAtIndex(static_cast<unsigned int>(idx)) : nullptr;
    if (!cell) {
        selectCellAtIndex(idx, false);
        return;
    }
    cell->retain();
    endTouchOnCell(cell, nullptr, false);
    cell->release();
}

void GXTableView::scrollToCellIndex(unsigned int idx)
{
    if (!_dataSource || !_container || idx >= cellCount() || idx + 1 >= _cellsPositions.size())
        return;
    // Just enough movement to show the whole cell, measured on the cell itself.
    const bool horizontal = getDirection() == Horizontal;
    const float scale = horizontal ? _container->getScaleX() : _container->getScaleY();
    const float start = horizontal ? offsetFromIndex(idx).x : offsetFromIndex(idx).y;
    const float end = start + cellLength(idx);
    const float view = horizontal ? getViewSize().width : getViewSize().height;
    GXPoint p = _container->getPosition();
    // A reference into p, so the assignments below change one axis and leave the other as it was.
    float& at = horizontal ? p.x : p.y;
    // With view 200 and scale 1, a cell at 300 to 350 under position -100 ends at 250, so the
    // position becomes 200 - 350 = -150. A start before the near edge is handled first, and a cell
    // already fully shown causes no movement.
    if (start * scale + at < 0)
        at = -start * scale;
    else if (end * scale + at > view)
        at = view - end * scale;
    else
        return;
    setContentOffset(p, false, 0.15f);
}

} // namespace extension
} // namespace gx
