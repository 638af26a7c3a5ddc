/*
 * Keeps a single choice among the controls added as children, and can present such a group as a
 * pop-up over a host node or an anchor button. A click arrives in onMemberClicked and goes on to
 * selectButton, which marks the members itself or leaves that to the selection handler. The
 * pop-up's selectButton also redraws the anchor button with the look of the chosen member and
 * hides the group. Showing fades in and then takes the focus; hiding gives the focus back, fades
 * out and detaches the node.
 */
#include "groundfloor/GXRadioButtonGroup.h"

#include "groundfloor/GXScreen.h"

#include "gxext/focus/FocusEngine.h"
#include "gxext/layout/GXBReader.h"
#include "gxext/loaders/GXNodeLoaderLibrary.h"
#include "gxext/controls/GXButtonProtocol.h"
#include "gxext/controls/GXControl.h"
#include "gxext/controls/GXControlButton.h"

#include "gx/GXActionEase.h"
#include "gx/GXActionInstant.h"
#include "gx/GXActionInterval.h"
#include "gx/GXArray.h"
#include "gx/GXColorActions.h"
#include "gx/GXDirector.h"
#include "gx/GXPropertyActions.h"
#include "gx/GXRenderTexture.h"
#include "gx/GXScene.h"
#include "gx/GXSprite.h"
#include "gx/GXSpriteFrame.h"

namespace gx {

namespace extension {

namespace {
// show() and hide() each stop the action with this tag before starting their own, so a fade-out
// still under way cannot detach a pop-up that has just been shown again.
constexpr int kFadeTag = 10;
constexpr int kPopTag = 11;

template <typename T>
T* created(T* node)
{
    if (!node->init()) {
        node->release();
        return nullptr;
    }
    node->autorelease();
    return node;
}

// The node drawn into a texture of its content size, transparent around it.
GXSpriteFrame* pictureOf(GXNode* node)
{
    GXSize size = node->getContentSize();
    // Sizes are cut to whole pixels, so 100.7 becomes 100, and a side below 1 becomes 0 and yields
    // no picture.
    int w = static_cast<int>(size.width), h = static_cast<int>(size.height);
    RenderTexture* texture = w > 0 && h > 0 ? RenderTexture::create(w, h, 0, GXPoint(0, 0)) : nullptr;
    if (!texture)
        return nullptr;
    texture->render(node, gxColor4B{0, 0, 0, 0}, true, 0, 0);
    return texture->getSprite() ? texture->getSprite()->displayFrame() : nullptr;
}
} // namespace

// --- the group ---

GXRadioButtonGroup::~GXRadioButtonGroup()
{
    // A control may outlive the group if someone else retains it, so it must not keep the group as
    // a target.
    for (GXControl* member : members())
        member->removeTarget(this, gxcontrol_selector(GXRadioButtonGroup::onMemberClicked),
                             GXControlEvent::TouchUpInside);
}

GXRadioButtonGroup* GXRadioButtonGroup::create() { return created(new GXRadioButtonGroup()); }

std::vector<GXControl*> GXRadioButtonGroup::members()
{
    // Collected afresh in child order on each call, so callers loop over a copy while the child
    // list may change. The pointers are not retained.
    std::vector<GXControl*> out;
    if (GXArray* children = getChildren())
        for (GXObject* o : *children)
            if (auto* control = dynamic_cast<GXControl*>(o))
                out.push_back(control);
    return out;
}

void GXRadioButtonGroup::addChild(GXNode* child, int zOrder, int tag)
{
    GXLayout::addChild(child, zOrder, tag);
    auto* control = dynamic_cast<GXControl*>(child);
    if (!control)
        return;
    control->addTarget(this, gxcontrol_selector(GXRadioButtonGroup::onMemberClicked), GXControlEvent::TouchUpInside);
    if (auto* button = dynamic_cast<GXButtonProtocol*>(control))
        button->prepareForSelection();
    GXControl* selected = getSelectedButton();
    // The first enabled control becomes the choice. Adding A, B and C, all enabled, selects A and
    // clears B and C, even if B arrived already selected.
    if (control->isEnabled() && (!selected || selected == control))
        selectButton(control);
    else
        control->setSelected(false);
}

void GXRadioButtonGroup::removeChild(GXNode* child, bool cleanup)
{
    // The target is removed before the base call, which may drop the last reference to the child.
    if (auto* control = dynamic_cast<GXControl*>(child))
        control->removeTarget(this, gxcontrol_selector(GXRadioButtonGroup::onMemberClicked),
                              GXControlEvent::TouchUpInside);
    GXLayout::removeChild(child, cleanup);
    ensureSelection();
}

// Returns true only if the control is a member and was not selected before, so null, a stranger or
// the current choice gives false.
bool GXRadioButtonGroup::selectButton(GXControl* control)
{
    bool result = false;
    if (!control)
        return false;
    for (GXControl* member : members()) {
        bool hit = member == control;
        if (hit)
            result = !member->isSelected();
        // With a handler set, the group marks nothing itself: the handler is called once for each
        // member, with hit telling which one was chosen.
        if (_selectionHandler)
            _selectionHandler(this, member, hit);
        else if (member->isEnabled())
            member->setSelected(hit);
    }
    return result;
}

GXControl* GXRadioButtonGroup::getSelectedButton()
{
    // A selected member that is disabled or hidden does not count as the choice.
    for (GXControl* member : members())
        if (member->isEnabled() && member->isVisible() && member->isSelected())
            return member;
    return nullptr;
}

GXControl* GXRadioButtonGroup::getButtonByTag(int tag)
{
    for (GXControl* member : members())
        if (member->getTag() == tag)
            return member;
    return nullptr;
}

bool GXRadioButtonGroup::selectButtonByTag(int tag)
{
    GXControl* member = getButtonByTag(tag);
    return member ? selectButton(member) : false;
}

void GXRadioButtonGroup::removeButtonByTag(int tag)
{
    if (GXControl* member = getButtonByTag(tag))
        removeChild(member, true);
}

void GXRadioButtonGroup::setButtonEnabled(GXControl* control, bool enabled)
{
    if (control && control->isEnabled() != enabled) {
        // The mark is cleared while the control is still enabled, because selectButton skips
        // disabled members and would leave it set.
        if (!enabled)
            control->setSelected(false);
        control->setEnabled(enabled);
    }
    ensureSelection();
}

void GXRadioButtonGroup::ensureSelection()
{
    if (getSelectedButton())
        return;
    // Falls back to the first enabled member in child order; when all are disabled, the group is
    // left without a choice.
    for (GXControl* member : members())
        if (member->isEnabled()) {
            selectButton(member);
            return;
        }
}

bool GXRadioButtonGroup::visitButtons(const std::function<bool(GXControl*)>& visitor)
{
    // The visitor ends the walk by returning true, and the result tells whether that happened.
    for (GXControl* member : members())
        if (visitor(member))
            return true;
    return false;
}

void GXRadioButtonGroup::setSelectionHandler(SelectionHandler handler)
{
    _selectionHandler = std::move(handler);
    // Runs the current choice through the new handler, so that it can bring the members up to date
    // at once.
    selectButton(getSelectedButton());
}

void GXRadioButtonGroup::onMemberClicked(GXObject* sender, unsigned int)
{
    auto* member = dynamic_cast<GXControl*>(sender);
    if (!member)
        return;
    // A handler may drop the last outside reference to the group, so it is held until both calls
    // are done.
    GXObjectPtr<GXRadioButtonGroup> keep(this);
    bool changed = selectButton(member);
    if (_buttonClickedHandler)
        _buttonClickedHandler(this, member, changed);
}

// --- the pop-up ---

GXPopupRadioButtonGroup::~GXPopupRadioButtonGroup()
{
    // Passing null removes the click target from the button and releases both retained nodes.
    setAnchorButton(nullptr);
    setHostNode(nullptr);
}

GXPopupRadioButtonGroup* GXPopupRadioButtonGroup::create() { return created(new GXPopupRadioButtonGroup()); }

void GXPopupRadioButtonGroup::setAnchorButton(GXControlButton* button)
{
    // Setting the same button again must not register show() twice or release a button still in
    // use.
    if (button == _anchorButton)
        return;
    if (_anchorButton) {
        _anchorButton->removeTarget(this, gxcontrol_selector(GXPopupRadioButtonGroup::show),
                                    GXControlEvent::TouchUpInside);
        _anchorButton->release();
    }
    _anchorButton = button;
    if (button) {
        button->retain();
        button->addTarget(this, gxcontrol_selector(GXPopupRadioButtonGroup::show), GXControlEvent::TouchUpInside);
    }
}

void GXPopupRadioButtonGroup::setHostNode(GXNode* host)
{
    // Retaining before releasing keeps the host alive when the same node is set again and this is
    // its last reference.
    if (host)
        host->retain();
    if (_hostNode)
        _hostNode->release();
    _hostNode = host;
}

GXPopupRadioButtonGroup* GXPopupRadioButtonGroup::createFromLayout(const std::string& layout, GXControlButton* anchor,
                                                                   GXNode* host)
{
    auto reader = GXObjectPtr<GXBReader>::adopt(new GXBReader(GXNodeLoaderLibrary::sharedGXNodeLoaderLibrary()));
    GXSize window = GXDirector::hasSharedInstance() ? GXDirector::sharedDirector()->getWinSize() : GXSize();
    GXNode* root = reader->readNodeGraphFromFile((layout + ".gxbi").c_str(), nullptr, window);
    auto* popup = dynamic_cast<GXPopupRadioButtonGroup*>(root);
    if (!popup)
        return nullptr;
    popup->setAnchorButton(anchor);
    // The members were added while the layout was read, before this anchor was set, so its picture
    // has to be drawn now.
    popup->refreshAnchorButton();
    popup->setHostNode(host);
    return popup;
}

void GXPopupRadioButtonGroup::addChild(GXNode* child, int zOrder, int tag)
{
    // Controls are forced to z-order 1, which puts them above other children added at 0, such as a
    // background.
    GXRadioButtonGroup::addChild(child, dynamic_cast<GXControl*>(child) ? 1 : zOrder, tag);
    refreshAnchorButton();
}

void GXPopupRadioButtonGroup::removeChild(GXNode* child, bool cleanup)
{
    GXRadioButtonGroup::removeChild(child, cleanup);
    refreshAnchorButton();
}

bool GXPopupRadioButtonGroup::selectButton(GXControl* control)
{
    bool changed = GXRadioButtonGroup::selectButton(control);
    refreshAnchorButton();
    // Does nothing while the group has no parent, so choices made before the pop-up is shown, as
    // in addChild, start no fade.
    hide();
    return changed;
}

void GXPopupRadioButtonGroup::setAnchorRefreshHandler(AnchorRefreshHandler handler)
{
    _anchorRefreshHandler = std::move(handler);
    refreshAnchorButton();
}

void GXPopupRadioButtonGroup::refreshAnchorButton()
{
    if (!_anchorButton)
        return;
    // A handler replaces the default drawing altogether.
    if (_anchorRefreshHandler) {
        _anchorRefreshHandler(this);
        return;
    }
    GXControl* selected = getSelectedButton();
    if (!selected)
        return;
    // The member is drawn in both looks: first unselected, for all three states, then selected,
    // which replaces the highlighted picture. The mark has to be set again even if no picture came
    // about, or the choice would be lost.
    selected->setSelected(false);
    if (GXSpriteFrame* normal = pictureOf(selected))
        for (GXControlState state : {GXControlState::Normal, GXControlState::Disabled, GXControlState::Highlighted})
            _anchorButton->setBackgroundSpriteFrameForState(normal, state);
    selected->setSelected(true);
    if (GXSpriteFrame* highlighted = pictureOf(selected))
        _anchorButton->setBackgroundSpriteFrameForState(highlighted, GXControlState::Highlighted);
    _anchorButton->setPreferredSize(selected->getContentSize());
}

void GXPopupRadioButtonGroup::show(GXObject*, unsigned int)
{
    if (!GXDirector::hasSharedInstance())
        return;
    if (_visibilityHandler)
        _visibilityHandler(this, true);
    stopActionByTag(kFadeTag);
    stopActionByTag(kPopTag);
    // Leaving the old parent may drop the last reference, so the pop-up is held until it is added
    // to the new one.
    GXObjectPtr<GXPopupRadioButtonGroup> keep(this);
    if (getParent())
        removeFromParentAndCleanup(false);
    if (_hostNode) {
        ignoreAnchorPointForPosition(false);
        setAnchorPoint(GXPoint(0.5f, 0.5f));
        setPosition(GXPoint(_hostNode->getContentSize().width * 0.5f, _hostNode->getContentSize().height * 0.5f));
        _hostNode->addChild(this, 10000);
    } else if (_anchorButton && _anchorButton->getParent()) {
        GXScene* scene = GXDirector::sharedDirector()->getRunningScene();
        GXPoint centre =
            scene->convertToNodeSpace(_anchorButton->getParent()->convertToWorldSpace(_anchorButton->getPosition()));
        scene->addChild(this, 100000);
        auto* scaled = dynamic_cast<GXOverallScaleProtocol*>(scene);
        setScale(scaled ? scaled->getOverallScale() : 1.0f);
        // The scale is already set, so boundingBox() gives the scaled size, and with the anchor at
        // the corner the box origin can serve as the position. A 200 by 100 box centred on (400,
        // 300) starts at (300, 250) before it is moved to fit the screen.
        setAnchorPoint(GXPoint(0, 0));
        GXRect box = boundingBox();
        box.origin = GXPoint(centre.x - box.size.width / 2, centre.y - box.size.height / 2);
        box = box.constrainBoundsInScreen();
        setPosition(box.origin);
    } else {
        return;
    }
    setUseRenderTexture(true);
    setOpacity(0);
    // The callback holds the sentinel and not the pop-up, so it does nothing if the pop-up is gone
    // when the fade ends.
    WeakSentinel self = sharedSentinel();
    GXAction* fade =
        GXSequence::createWithTwoActions(GXFadeIn::create(0.2f), GXCallLambda::create([self] {
                                             if (self && self->object)
                                                 static_cast<GXPopupRadioButtonGroup*>(self->object)->takeFocus();
                                         }));
    fade->setTag(kFadeTag);
    runAction(fade);
    for (GXControl* member : members()) {
        if (!member->isSelected())
            continue;
        // The chosen member starts at half its scale and springs back: from 0.5 to 1 if s is 1.
        float s = member->getScale();
        member->setScale(s * 0.5f);
        GXAction* pop = GXEaseElasticOut::create(GXScaleTo::create(0.8f, s));
        pop->setTag(kPopTag);
        member->runAction(pop);
    }
}

void GXPopupRadioButtonGroup::hide()
{
    if (!getParent())
        return;
    // Done while the pop-up is still in the tree, so focus inside it can be recognised.
    giveFocusBack();
    if (_visibilityHandler)
        _visibilityHandler(this, false);
    stopActionByTag(kFadeTag);
    for (GXControl* member : members())
        if (GXAction* pop = member->getActionByTag(kPopTag)) {
            // Jumps to the final scale before stopping. A member stopped at 0.8 would otherwise
            // keep that scale, and the next show() would take it as the normal one.
            if (auto* interval = dynamic_cast<GXActionInterval*>(pop))
                interval->update(1.0f);
            member->stopAction(pop);
        }
    WeakSentinel self = sharedSentinel();
    GXAction* fade = GXSequence::createWithTwoActions(GXFadeOut::create(0.2f), GXCallLambda::create([self] {
                                                          if (!self || !self->object)
                                                              return;
                                                          auto* popup =
                                                              static_cast<GXPopupRadioButtonGroup*>(self->object);
                                                          // Removal may drop the last reference while this
                                                          // callback is still running, so the pop-up is held
                                                          // to the end.
                                                          GXObjectPtr<GXPopupRadioButtonGroup> keep(popup);
                                                          popup->refreshAnchorButton();
                                                          popup->removeFromParentAndCleanup(true);
                                                      }));
    fade->setTag(kFadeTag);
    runAction(fade);
}

void GXPopupRadioButtonGroup::takeFocus()
{
    FocusEngine* engine = FocusEngine::getInstance();
    // The fade-in delays this call, so the parent is checked again; without active focus handling
    // nothing is opened.
    if (!engine || !engine->isFocusActive() || !getParent())
        return;
    WeakSentinel self = sharedSentinel();
    _keys.open(
        this,
        [self] {
            if (self && self->object)
                static_cast<GXPopupRadioButtonGroup*>(self->object)->hide();
        },
        false);
    GXControl* choice = getSelectedButton();
    // If the anchor button lies in a focus container, that container's manager focuses the pop-up
    // first, and then the pop-up's own manager focuses the choice. Otherwise the engine focuses
    // the choice directly, or the pop-up itself when there is no choice or it is refused.
    if (FocusableObject* container = FocusableObject::fromNode(FocusEngine::nearestContainer(_anchorButton, nullptr))) {
        GXNode* scene = GXDirector::sharedDirector()->getRunningScene();
        if (auto manager = container->getFocusManager())
            manager->setFocus(this, scene, true, Direction::none());
        if (auto inside = getFocusManager(); inside && choice)
            inside->setFocus(choice, scene, true, Direction::none());
    } else if (!choice || !engine->focusNode(choice)) {
        engine->focusNode(this);
    }
}

void GXPopupRadioButtonGroup::giveFocusBack()
{
    // _keys is opened only in takeFocus, so a pop-up that never took the focus has none to return.
    if (!_keys.isOpen())
        return;
    FocusEngine* engine = FocusEngine::getInstance();
    GXNode* focused = engine ? engine->getFocusedNode() : nullptr;
    // Worked out before _keys is closed. Focus that has already moved outside the pop-up stays
    // where it is.
    const bool inside = focused && (focused == this || isAncestor(focused));
    _keys.closed();
    if (inside && _anchorButton && _anchorButton->isRunning())
        engine->focusNode(_anchorButton);
}

bool GXPopupRadioButtonGroup::gxTouchBegan(GXTouch* touch, GXEvent* event)
{
    GXRadioButtonGroup::gxTouchBegan(touch, event);
    // A touch outside the pop-up closes it. The result is true either way, whatever the base class
    // returned, so the touch is claimed even when it misses.
    if (!hitTest(touch->getLocation()))
        hide();
    return true;
}

} // namespace extension
} // namespace gx
