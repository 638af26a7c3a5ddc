#pragma once
// Focus managers of scroll views, table views and table cells: a scroll view
// moves the focus among the focusable nodes of its container and scrolls the
// focused one into view; a table view moves it from cell to cell by index
// (scrolling as needed) and selects the focused cell with A; a cell lets the
// player step into its own buttons with A on a selected cell and out with B.
//
// Contract:
// - Every setFocus these managers make passes notify true and the neutral
//   direction.
// - A container that is gone or of the wrong class makes every operation
//   answer false or do nothing.
// - An object at least 65 % visible in the view does not make the view move;
//   otherwise the view moves just far enough to show it against the edge it
//   crossed.
// - Main thread only.
#include "gxext/focus/FocusManager.h"

namespace gx {
class GXObject;
namespace extension {

class GXScrollView;
class GXTableView;
class GXTableViewCell;

class ScrollViewFocusManager : public FocusManager {
public:
    explicit ScrollViewFocusManager(FocusEngineInterface* owner = FocusEngineInterface::getInstance());

    void enterFocus(const Direction& direction, GXNode* from) override;
    bool moveFocus(const Direction& input, GXNode* from) override;
    bool canTakeFocus() override;

    GXNode* findFirstFocusable();
    void scrollToFocusedObject(GXNode* object);

    // Share of an object's area that must be in view for the view to stay.
    static constexpr float kVisibleShare = 0.65f;

protected:
    GXScrollView* scrollView() const;
};

class TableViewFocusManager : public ScrollViewFocusManager {
public:
    explicit TableViewFocusManager(FocusEngineInterface* owner = FocusEngineInterface::getInstance());

    void enterFocus(const Direction& direction, GXNode* from) override;
    bool moveFocus(const Direction& input, GXNode* from) override;
    bool canTakeFocus() override;
    bool handleButtonEvent(const FocusButtonEvent& event) override;
    void clearFocus() override;

    void focusCellAtIndex(unsigned int idx, GXNode* from);
    bool selectFocusedCell();
    int getFocusedIndex() const { return _focusedIndex; }

private:
    GXTableView* table() const;
    int _focusedIndex = -1;
};

class TableViewCellFocusManager : public FocusManager {
public:
    explicit TableViewCellFocusManager(FocusEngineInterface* owner = FocusEngineInterface::getInstance());

    void enterFocus(const Direction& direction, GXNode* from) override;
    bool moveFocus(const Direction& input, GXNode* from) override;
    bool canTakeFocus() override { return true; }
    bool handleButtonEvent(const FocusButtonEvent& event) override;

    bool isInsideCell() const { return _insideCell; }

private:
    GXTableViewCell* cell() const;
    bool _insideCell = false;
};

} // namespace extension
} // namespace gx
