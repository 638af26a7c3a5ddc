#pragma once
// Radio button groups: a layout whose child controls behave as one choice
// (clicking one selects it and deselects its siblings), and the same group
// shown as a pop-up list opened by an anchor button that pictures the
// current choice.
//
// Contract:
// - Members are the group's children that are GXControls, in child order.
// - A group never keeps a disabled member selected while an enabled one can
//   be; removing or disabling the selected member moves the selection to
//   the first enabled member.
// - With a selection handler set, members' selected flags are left alone and
//   the handler is told (group, member, hit) for every member on every
//   selection.
// - An open pop-up claims every touch; a touch outside it closes it. A pop-up
//   shown without a host is moved so that its box lies inside the window.
// - Once faded in while keyboard or gamepad navigation is active, the pop-up
//   takes the focus on its current choice (through the focus manager of the
//   anchor's nearest focus container, else the focus engine) and keeps it
//   among its members; Escape or the back button closes it. A pop-up that
//   closes with the focus inside gives it back to its anchor button.
#include "groundfloor/GXLayout.h"
#include "groundfloor/PanelFocus.h"

#include <functional>
#include <string>

namespace gx {
namespace extension {
class GXControl;
class GXControlButton;

class GXRadioButtonGroup : public GXLayout {
public:
    using ButtonClickedHandler = std::function<void(GXRadioButtonGroup*, GXControl*, bool changed)>;
    using SelectionHandler = std::function<void(GXRadioButtonGroup*, GXControl*, bool selected)>;

    ~GXRadioButtonGroup() override;
    static GXRadioButtonGroup* create();
    std::string getType() const override { return "GXRadioButtonGroup"; }

    void addChild(GXNode* child, int zOrder, int tag) override;
    using GXLayout::addChild;
    void removeChild(GXNode* child, bool cleanup) override;
    using GXLayout::removeChild;

    // Answers whether the control was not selected before.
    virtual bool selectButton(GXControl* control);
    GXControl* getSelectedButton();
    GXControl* getButtonByTag(int tag);
    bool selectButtonByTag(int tag);
    void removeButtonByTag(int tag);
    void setButtonEnabled(GXControl* control, bool enabled);
    bool visitButtons(const std::function<bool(GXControl*)>& visitor);
    void setButtonClickedHandler(ButtonClickedHandler handler) { _buttonClickedHandler = std::move(handler); }
    void setSelectionHandler(SelectionHandler handler);

    // The TouchUpInside action on a member.
    void onMemberClicked(GXObject* sender, unsigned int event);

protected:
    void ensureSelection();
    std::vector<GXControl*> members();

private:
    ButtonClickedHandler _buttonClickedHandler;
    SelectionHandler _selectionHandler;
};

class GXPopupRadioButtonGroup : public GXRadioButtonGroup {
public:
    using AnchorRefreshHandler = std::function<void(GXPopupRadioButtonGroup*)>;
    using VisibilityHandler = std::function<void(GXPopupRadioButtonGroup*, bool shown)>;

    ~GXPopupRadioButtonGroup() override;
    static GXPopupRadioButtonGroup* create();
    // The pop-up read from "<layout>.gxbi", or null when the layout's root is of another class.
    static GXPopupRadioButtonGroup* createFromLayout(const std::string& layout, GXControlButton* anchor, GXNode* host);

    void addChild(GXNode* child, int zOrder, int tag) override;
    using GXLayout::addChild;
    void removeChild(GXNode* child, bool cleanup) override;
    using GXLayout::removeChild;
    bool selectButton(GXControl* control) override;
    bool gxTouchBegan(GXTouch* touch, GXEvent* event) override;

    void show(GXObject* sender = nullptr, unsigned int event = 0);
    void hide();
    bool isOpen() const { return getParent() != nullptr; }
    void refreshAnchorButton();
    void setAnchorRefreshHandler(AnchorRefreshHandler handler);
    void setVisibilityHandler(VisibilityHandler handler) { _visibilityHandler = std::move(handler); }
    GXControlButton* getAnchorButton() const { return _anchorButton; }
    // The anchor gets the pop-up's show as its TouchUpInside action.
    void setAnchorButton(GXControlButton* button);
    void setHostNode(GXNode* host);

private:
    void takeFocus();
    void giveFocusBack();

    GXControlButton* _anchorButton = nullptr;
    GXNode* _hostNode = nullptr;
    AnchorRefreshHandler _anchorRefreshHandler;
    VisibilityHandler _visibilityHandler;
    PanelFocus _keys;
};

} // namespace extension
} // namespace gx
