/*
 * Moves gamepad focus through scroll views, tables and table cells. The scroll view manager
 * searches the nodes under the view's container, while the table manager steps through cell
 * indices and keeps its place in _focusedIndex, where -1 stands for no cell. The cell manager
 * first puts focus on the cell as a whole and moves among its children while _insideCell is set.
 * In each case the chosen node ends in setFocus, and content that is mostly out of view is
 * scrolled in. A false result from moveFocus or handleButtonEvent means that the focus was left as
 * it was.
 */
#include "gxext/scroll/ScrollFocusManagers.h"

#include "gxext/focus/FocusEngine.h"
#include "gxext/scroll/GXScrollView.h"
#include "gxext/scroll/GXTableView.h"

#include "gx/GXDirector.h"
#include "gx/GXLog.h"

#include <algorithm>

namespace gx {
namespace extension {

namespace {
// The node's own rectangle in the space of `space`.
GXRect rectIn(GXNode* node, GXNode* space)
{
    // All four corners are converted because a rotated or flipped node can have any of them as its
    // extreme. The result is the axis-aligned box around them, and corner 0 seeds the minima and
    // maxima so that the zeros above never count.
    const GXSize& s = node->getContentSize();
    const GXPoint corners[] = {GXPoint(0, 0), GXPoint(s.width, 0), GXPoint(0, s.height), GXPoint(s.width, s.height)};
    float minX = 0, minY = 0, maxX = 0, maxY = 0;
    for (int i = 0; i < 4; ++i) {
        GXPoint p = space->convertToNodeSpace(node->convertToWorldSpace(corners[i]));
        minX = i ? std::min(minX, p.x) : p.x;
        maxX = i ? std::max(maxX, p.x) : p.x;
        minY = i ? std::min(minY, p.y) : p.y;
        maxY = i ? std::max(maxY, p.y) : p.y;
    }
    return GXRect(minX, minY, maxX - minX, maxY - minY);
}

float overlap(float a0, float a1, float b0, float b1) { return std::max(0.0f, std::min(a1, b1) - std::max(a0, b0)); }

// How far the container moves on one axis to bring [r0, r0 + len] inside [0, view].
float shiftInto(float r0, float len, float view)
{
    // With r0 = 80, len = 40 and view = 100 the result is -20; with r0 = -15 and the same sizes it
    // is 15. The far edge is tested first, so a rectangle longer than the view is aligned by that
    // edge if it sticks out there.
    if (r0 + len > view)
        return -(r0 + len - view);
    if (r0 < 0)
        return -r0;
    return 0;
}

// The callers pass __LINE__, so the number in the message shifts whenever lines are added above
// the call.
void reportFalse(int line, const char* expression)
{
    log(LogSeverity::error, "",
        std::string("tableviewcellfocusmanager:") + std::to_string(line) + " - this expression: [" + expression +
            "] should be TRUE");
}
} // namespace

// --- scroll view ----------------------------------------------------------

ScrollViewFocusManager::ScrollViewFocusManager(FocusEngineInterface* owner) : FocusManager(owner) {}

// Null when the container is missing or of another type, which is why the callers test the result
// before using it.
GXScrollView* ScrollViewFocusManager::scrollView() const { return dynamic_cast<GXScrollView*>(getContainer()); }

GXNode* ScrollViewFocusManager::findFirstFocusable()
{
    GXScrollView* view = scrollView();
    if (!view || !view->getContainer())
        return nullptr;
    FocusSearch search(getOwner());
    search.setRoot(view->getContainer());
    return search.findFirst(SearchingStrategy::firstFocusableChild());
}

// Runs the same search as enterFocus, so a view with nothing focusable inside refuses the focus up
// front.
bool ScrollViewFocusManager::canTakeFocus() { return findFirstFocusable() != nullptr; }

void ScrollViewFocusManager::enterFocus(const Direction&, GXNode* from)
{
    GXNode* target = findFirstFocusable();
    setFocus(target, from, true, Direction::none());
    scrollToFocusedObject(target);
}

bool ScrollViewFocusManager::moveFocus(const Direction& input, GXNode* from)
{
    GXScrollView* view = scrollView();
    auto* focused = FocusableObject::fromNode(getFocused());
    if (!view || !view->getContainer() || !focused)
        return false;
    // The focused object may hold a focused object of its own. Searching from the innermost one
    // measures the direction from where the focus really sits, not from its outer holder.
    FocusableObject* innermost = focused->getInnermostFocusedObject();
    GXNode* start = innermost ? innermost->asNode() : getFocused();
    FocusSearch search(getOwner());
    search.setRoot(view->getContainer());
    GXNode* next = search.findNext(start, input.getDirectionCode());
    // A null result is ignored by the scroll, so calling it ahead of the test below is harmless.
    scrollToFocusedObject(next);
    if (!next)
        return false;
    setFocus(next, from, true, Direction::none());
    return true;
}

void ScrollViewFocusManager::scrollToFocusedObject(GXNode* object)
{
    GXScrollView* view = scrollView();
    if (!object || !view || !view->getContainer() || !view->isAncestor(object))
        return;
    const GXRect r = rectIn(object, view);
    const GXSize v = view->getViewSize();
    const float area = r.size.width * r.size.height;
    const float seen = overlap(r.origin.x, r.origin.x + r.size.width, 0, v.width) *
                       overlap(r.origin.y, r.origin.y + r.size.height, 0, v.height);
    // An object of zero area has no visible share to compare, and one that shows at least
    // kVisibleShare of its area stays put, so small moves among visible objects do not make the
    // view jump.
    if (area <= 0 || seen >= kVisibleShare * area)
        return;
    // Both shifts add to the same point. When both axes need one, the second call carries the new
    // x as well as the new y and does not undo the first.
    GXPoint p = view->getContainer()->getPosition();
    if (float dx = shiftInto(r.origin.x, r.size.width, v.width)) {
        p.x += dx;
        view->setContentOffset(p, false, 0.15f);
    }
    if (float dy = shiftInto(r.origin.y, r.size.height, v.height)) {
        p.y += dy;
        view->setContentOffset(p, false, 0.15f);
    }
}

// --- table view -----------------------------------------------------------

TableViewFocusManager::TableViewFocusManager(FocusEngineInterface* owner) : ScrollViewFocusManager(owner) {}

GXTableView* TableViewFocusManager::table() const { return dynamic_cast<GXTableView*>(getContainer()); }

// Asks the data source and not the cells, so a table can accept focus before any cell node exists.
bool TableViewFocusManager::canTakeFocus()
{
    GXTableView* t = table();
    return t && t->getDataSource() && t->getDataSource()->numberOfCellsInTableView(t) > 0;
}

void TableViewFocusManager::enterFocus(const Direction&, GXNode* from)
{
    GXTableView* t = table();
    if (!t)
        return;
    // Returns to the cell that had focus before, and falls back to the first visible one when
    // _focusedIndex is -1. A negative index from the table as well leaves the focus unset.
    const int index = _focusedIndex >= 0 ? _focusedIndex : t->firstVisibleIndex();
    if (index >= 0)
        focusCellAtIndex(static_cast<unsigned int>(index), from);
}

void TableViewFocusManager::focusCellAtIndex(unsigned int idx, GXNode* from)
{
    GXTableView* t = table();
    if (!t || !t->getDataSource() || idx >= t->getDataSource()->numberOfCellsInTableView(t))
        return;
    // The scroll comes before the lookup because the cell is fetched for the new position. If
    // cellAtIndex still returns null, the focus and _focusedIndex keep their old values together.
    t->scrollToCellIndex(idx);
    if (GXTableViewCell* cell = t->cellAtIndex(idx)) {
        setFocus(cell, from, true, Direction::none());
        _focusedIndex = static_cast<int>(idx);
    }
}

bool TableViewFocusManager::moveFocus(const Direction& input, GXNode* from)
{
    GXTableView* t = table();
    const Direction::Code code = input.getDirectionCode();
    if (!t || (code != Direction::Down && code != Direction::Up))
        return false;
    // The step follows the picture on screen, not the index order. From index 3, Down leads to 4
    // in a table filled from the top, but to 2 with FillBottomUp.
    int step = code == Direction::Down ? 1 : -1;
    if (t->getVerticalFillOrder() == FillBottomUp)
        step = -step;
    const int idx = _focusedIndex + step;
    const int count = t->getDataSource() ? static_cast<int>(t->getDataSource()->numberOfCellsInTableView(t)) : 0;
    // There is no wrap-around: a step past either end is refused. An absent data source counts as
    // zero cells, so each step is refused then too.
    if (idx < 0 || idx >= count)
        return false;
    focusCellAtIndex(static_cast<unsigned int>(idx), from);
    scrollToFocusedObject(getFocused());
    return true;
}

bool TableViewFocusManager::selectFocusedCell()
{
    GXTableView* t = table();
    // An already selected cell returns false and its delegate is not called again. The press then
    // stays unhandled here, and TableViewCellFocusManager reacts to A just when its cell is
    // selected.
    if (!t || _focusedIndex < 0 || _focusedIndex == t->getSelectedIndex())
        return false;
    t->selectCellAtIndex(_focusedIndex, false);
    if (GXTableViewDelegate* delegate = t->getDelegate())
        delegate->tableCellSelected(t, t->cellAtIndex(static_cast<unsigned int>(_focusedIndex)),
                                    static_cast<unsigned int>(_focusedIndex));
    return true;
}

bool TableViewFocusManager::handleButtonEvent(const FocusButtonEvent& event)
{
    if (event.button == static_cast<std::uint16_t>(GamepadButton::A))
        return selectFocusedCell();
    return false;
}

void TableViewFocusManager::clearFocus()
{
    // Forgetting the index makes the next enterFocus start from the first visible cell.
    _focusedIndex = -1;
    FocusManager::clearFocus();
}

// --- table cell -----------------------------------------------------------

TableViewCellFocusManager::TableViewCellFocusManager(FocusEngineInterface* owner) : FocusManager(owner) {}

GXTableViewCell* TableViewCellFocusManager::cell() const { return dynamic_cast<GXTableViewCell*>(getContainer()); }

void TableViewCellFocusManager::enterFocus(const Direction&, GXNode* from)
{
    setFocus(getContainer(), from, true, Direction::none());
}

bool TableViewCellFocusManager::moveFocus(const Direction& input, GXNode* from)
{
    GXTableViewCell* c = cell();
    // While the focus is on the cell itself, directions are refused here; they have a meaning for
    // this manager only after A has stepped inside.
    if (!_insideCell || !c)
        return false;
    FocusSearch search(getOwner());
    search.setRoot(c);
    GXNode* next = search.findNext(getFocused(), input.getDirectionCode());
    if (!next)
        return false;
    setFocus(next, from, true, Direction::none());
    return true;
}

bool TableViewCellFocusManager::handleButtonEvent(const FocusButtonEvent& event)
{
    GXTableViewCell* c = cell();
    if (!c)
        return false;
    switch (static_cast<GamepadButton>(event.button)) {
    case GamepadButton::A: {
        // Stepping in needs a selected cell and works once; a further A inside the cell is left
        // unhandled.
        if (_insideCell || !c->isSelected())
            return false;
        FocusSearch search(getOwner());
        search.setRoot(c);
        GXNode* found = search.findFirst(SearchingStrategy::closestPosition(GXPoint(0, 0)));
        if (!found)
            return false;
        if (!GXDirector::hasSharedInstance()) {
            reportFalse(__LINE__, "director != nullptr");
            return false;
        }
        GXNode* scene = GXDirector::sharedDirector()->getRunningScene();
        if (!scene) {
            reportFalse(__LINE__, "scene != nullptr");
            return false;
        }
        // Set only after the target, director and scene have all been found, so a failed attempt
        // leaves the manager outside the cell.
        _insideCell = true;
        setFocus(found, scene, true, Direction::none());
        return true;
    }
    case GamepadButton::B:
        if (!_insideCell)
            return false;
        _insideCell = false;
        // Stepping out puts the focus back on the cell.
        if (GXDirector::hasSharedInstance())
            setFocus(c, GXDirector::sharedDirector()->getRunningScene(), true, Direction::none());
        return true;
    case GamepadButton::Y:
        // Works both on the cell and inside it, since _insideCell is not consulted; selection is
        // the one condition.
        if (!c->isSelected())
            return false;
        c->performSecondaryAction();
        return true;
    default:
        return false;
    }
}

} // namespace extension
} // namespace gx
