/*
 * Implements a push button whose title, title colour, label and nine-slice background are looked
 * up by control state. Four dictionaries hold the entries, and a state without one falls back to
 * Normal. A setter stores its entry and calls needsLayout if the visible state is affected;
 * needsLayout then picks the entries, sizes the background and the button and shows the result.
 * Touch handlers change the highlight first and then send events to the targets kept by GXControl.
 * The initialisers end in initWithLabelAndBackgroundSprite, and before it has created the
 * dictionaries the per-state setters do nothing.
 */
#include "gxext/controls/GXControlButton.h"

#include "gx/GXDictionary.h"
#include "gx/GXLabelBMFont.h"
#include "gx/GXLabelTTF.h"
#include "gx/GXPropertyActions.h"
#include "gx/GXSpriteFrame.h"

#include <algorithm>

namespace gx {
namespace extension {

namespace {
template <class T>
void replaceRetained(T*& member, T* value)
{
    // The same pointer leaves the count unchanged. Otherwise the new value is retained before the
    // old one is released, because the old object may hold the last reference to the new one.
    // Passing null just clears the member.
    if (member == value)
        return;
    if (value)
        value->retain();
    if (member)
        member->release();
    member = value;
}

GXRect boundsOf(GXNode* node) { return node ? node->boundingBox() : GXRect(0, 0, 0, 0); }
} // namespace

GXColor3bObject* GXColor3bObject::create(const gxColor3B& colour)
{
    // Wraps the plain colour struct in a GXObject, since the dictionary stores objects.
    auto* object = new GXColor3bObject();
    object->value = colour;
    object->autorelease();
    return object;
}

GXControlButton::~GXControlButton()
{
    if (_currentTitle)
        _currentTitle->release();
    if (_titleLabel)
        _titleLabel->release();
    for (GXDictionary* table :
         {_titleDispatchTable, _titleColorDispatchTable, _titleLabelDispatchTable, _backgroundSpriteDispatchTable})
        if (table)
            table->release();
    if (_backgroundSprite)
        _backgroundSprite->release();
}

GXControlButton* GXControlButton::create()
{
    auto* button = new GXControlButton();
    return gxKeepIfInitialised(button, button->init());
}

// ---- initialisers

bool GXControlButton::init()
{
    return initWithLabelAndBackgroundSprite(GXLabelTTF::create("", "Helvetica", 12), GXScale9Sprite::create());
}

bool GXControlButton::initWithBackgroundSprite(GXScale9Sprite* background)
{
    return initWithLabelAndBackgroundSprite(GXLabelTTF::create("", "Arial", 30), background);
}

bool GXControlButton::initWithTitleAndFontNameAndFontSize(const std::string& title, const char* fontName, float size)
{
    return initWithLabelAndBackgroundSprite(GXLabelTTF::create(title.c_str(), fontName, size),
                                            GXScale9Sprite::create());
}

bool GXControlButton::initWithLabelAndBackgroundSprite(GXNode* label, GXScale9Sprite* background)
{
    // The label must offer both text and colour. A null label fails the casts too, so bad
    // arguments are turned away before the button has changed.
    auto* labelText = dynamic_cast<GXLabelProtocol*>(label);
    auto* labelColour = dynamic_cast<GXRGBAProtocol*>(label);
    if (!labelText || !labelColour || !background)
        return false;
    if (!GXControl::init())
        return false;
    // Set after GXControl::init(), whose setEnabled, setSelected and setHighlighted calls reach
    // the overrides below. Until now needsLayout returned at once, so the first layout does not
    // run on a half-built button.
    _layoutReady = true;
    setTitleDispatchTable(GXDictionary::create());
    setTitleColorDispatchTable(GXDictionary::create());
    setTitleLabelDispatchTable(GXDictionary::create());
    setBackgroundSpriteDispatchTable(GXDictionary::create());
    setTouchEnabled(true);
    _pushed = false;
    _zoomOnTouchDown = true;
    replaceRetained<GXString>(_currentTitle, nullptr);
    _adjustBackgroundImage = true;
    needsLayout();
    setPreferredSize(GXSize(0, 0));
    _zoomOnTouchDown = true;
    ignoreAnchorPointForPosition(false);
    setAnchorPoint(GXPoint(0.5f, 0.5f));
    setTitleLabel(label);
    setBackgroundSprite(background);
    setColor(gxColor3B{255, 255, 255});
    setOpacity(255);
    setOpacityModifyRGB(true);
    // This runs a layout while the label and background tables are still empty, which drops the
    // button's own references to both. The caller's references, for instance the autorelease
    // pool's, must keep them alive until they are stored below.
    setTitleForState(GXString::create(labelText->getString() ? labelText->getString() : ""), GXControlState::Normal);
    setTitleColorForState(labelColour->getColor(), GXControlState::Normal);
    setTitleLabelForState(label, GXControlState::Normal);
    setBackgroundSpriteForState(background, GXControlState::Normal);
    setLabelAnchorPoint(GXPoint(0.5f, 0.5f));
    needsLayout();
    return true;
}

// ---- state

void GXControlButton::setEnabled(bool enabled)
{
    // States do not combine. setEnabled, setSelected and setHighlighted each overwrite the state,
    // so the last call decides which table entries are shown: enabling a selected button shows
    // Normal, though its selected flag remains.
    storeEnabled(enabled);
    setState(enabled ? GXControlState::Normal : GXControlState::Disabled);
    needsLayout();
    needsLayout();
}

void GXControlButton::setSelected(bool selected)
{
    storeSelected(selected);
    setState(selected ? GXControlState::Selected : GXControlState::Normal);
    needsLayout();
}

void GXControlButton::setHighlighted(bool highlighted)
{
    if (highlighted)
        setState(GXControlState::Highlighted);
    else
        setState(isSelected() ? GXControlState::Selected : GXControlState::Normal);
    storeHighlighted(highlighted);
    needsLayout();
    // A zoom still running would compete with the new one for the scale, so it is stopped by its
    // tag first.
    if (getActionByTag(kZoomActionTag))
        stopActionByTag(kZoomActionTag);
    needsLayout();
    if (_zoomOnTouchDown)
        runZoom();
}

void GXControlButton::runZoom()
{
    // Grows to 1.1 in 0.05 s while highlighted, and in other cases goes back to 1.0. These are
    // absolute scales, so a scale set on the button from outside is replaced at the next highlight
    // change while zooming is on.
    const float scale = isHighlighted() && isEnabled() && !isSelected() ? 1.1f : 1.0f;
    GXAction* zoom = GXScaleTo::create(0.05f, scale);
    zoom->setTag(kZoomActionTag);
    runAction(zoom);
}

// ---- layout

void GXControlButton::needsLayout()
{
    if (!_layoutReady)
        return;
    // The outgoing label and sprite are hidden before the lookup replaces them; otherwise the old
    // state's label would stay visible under the new one. The chosen pair is shown again at the
    // end.
    if (_titleLabel)
        _titleLabel->setVisible(false);
    if (_backgroundSprite)
        _backgroundSprite->setVisible(false);
    setLabelAnchorPoint(_labelAnchorPoint);
    // The lookups below go by the state, so it has to be set before needsLayout is called, as the
    // setters above do.
    replaceRetained(_currentTitle, getTitleForState(getState()));
    _currentTitleColor = getTitleColorForState(getState());
    setTitleLabel(getTitleLabelForState(getState()));
    if (auto* text = dynamic_cast<GXLabelProtocol*>(_titleLabel); text && _currentTitle) {
        text->setAllowLineBreaks(_titleLineBreakMode == 1);
        text->setString(_currentTitle->getCString());
    }
    if (auto* colour = dynamic_cast<GXRGBAProtocol*>(_titleLabel))
        colour->setColor(_currentTitleColor);
    positionTitleLabel();
    setBackgroundSprite(getBackgroundSpriteForState(getState()));
    const GXSize size = getContentSize();
    if (_backgroundSprite)
        _backgroundSprite->setPosition(GXPoint(size.width / 2, size.height / 2));
    // Measured after the text is set, because the background is fitted to the title as it now
    // reads.
    const GXSize title = _titleLabel ? _titleLabel->boundingBox().size : GXSize(0, 0);
    if (_backgroundSprite) {
        // When fitting, the margins are added on both sides: a 60 by 20 title with margins 8 and 4
        // gives 60 + 16 = 76 by 20 + 8 = 28. Otherwise the preferred size applies, and an axis
        // left at 0 takes the title's size, so (120, 0) becomes 120 by 20.
        if (_adjustBackgroundImage) {
            _backgroundSprite->setContentSize(
                GXSize(title.width + 2 * _horizontalMargin, title.height + 2 * _verticalMargin));
        } else {
            GXSize preferred = _backgroundSprite->getPreferredSize();
            if (preferred.width <= 0)
                preferred.width = title.width;
            if (preferred.height <= 0)
                preferred.height = title.height;
            _backgroundSprite->setContentSize(preferred);
        }
    }
    // The rectangles were placed around the centre of the old content size. Once the new size is
    // set that centre has moved, so label and background are positioned a second time below.
    setContentSize(contentSizeForRects(boundsOf(_titleLabel), boundsOf(_backgroundSprite)));
    const GXSize laidOut = getContentSize();
    if (_titleLabel) {
        positionTitleLabel();
        _titleLabel->setVisible(true);
    }
    if (_backgroundSprite) {
        _backgroundSprite->setPosition(GXPoint(laidOut.width / 2, laidOut.height / 2));
        _backgroundSprite->setVisible(true);
    }
}

// A title from x 10 to 70 and a background from 2 to 78 give a width of 78 - 2 = 76. With a title
// from 30 to 90 and no background, the zero rectangle pulls the left edge to 0, so the width is
// 90.
GXSize GXControlButton::contentSizeForRects(const GXRect& titleRect, const GXRect& backgroundRect)
{
    // The least rectangle holding both; an absent node's zero rectangle counts too.
    const float minX = std::min(titleRect.getMinX(), backgroundRect.getMinX());
    const float minY = std::min(titleRect.getMinY(), backgroundRect.getMinY());
    const float maxX = std::max(titleRect.getMaxX(), backgroundRect.getMaxX());
    const float maxY = std::max(titleRect.getMaxY(), backgroundRect.getMaxY());
    return GXSize(maxX - minX, maxY - minY);
}

void GXControlButton::positionTitleLabel()
{
    if (!_titleLabel)
        return;
    // Depends on the current content size, so it has to be called again whenever that changes.
    const GXSize size = getContentSize();
    _titleLabel->setPosition(GXPoint(size.width / 2, size.height / 2));
}

void GXControlButton::setTitleLabel(GXNode* label) { replaceRetained(_titleLabel, label); }

void GXControlButton::setBackgroundSprite(GXScale9Sprite* sprite)
{
    if (sprite != _backgroundSprite) {
        // Taken out without cleanup, since the sprite may still sit in the table and come back
        // with its state. Unlike the labels, which become children when stored, a background joins
        // the tree when it is the one in use.
        if (_backgroundSprite && _backgroundSprite->getParent() == this)
            _backgroundSprite->removeFromParentAndCleanup(false);
        replaceRetained(_backgroundSprite, sprite);
    }
    if (_backgroundSprite && _backgroundSprite->getParent() != this) {
        _backgroundSprite->setAssignedName("backgroundSprite");
        addChild(_backgroundSprite);
    }
}

void GXControlButton::setPreferredSize(const GXSize& size)
{
    // Zero on both axes means fit to the title; (120, 0) counts as a real size. It is passed to
    // the stored sprites so that a state change keeps the size, and remembered for sprites stored
    // later.
    const bool zero = size.width == 0 && size.height == 0;
    _adjustBackgroundImage = zero;
    if (!zero && _backgroundSpriteDispatchTable) {
        for (auto* element : _backgroundSpriteDispatchTable->elements())
            static_cast<GXScale9Sprite*>(element->getObject())->setPreferredSize(size);
    }
    _preferredSize = size;
    needsLayout();
}

void GXControlButton::setLabelAnchorPoint(const GXPoint& anchor)
{
    _labelAnchorPoint = anchor;
    if (_titleLabel)
        _titleLabel->setAnchorPoint(anchor);
}

void GXControlButton::setMargins(int horizontal, int vertical)
{
    // Margins count once per side, and they matter while the background is fitted to the title.
    _horizontalMargin = horizontal;
    _verticalMargin = vertical;
    needsLayout();
}

void GXControlButton::setDispatchTable(GXDictionary*& member, GXDictionary* table) { replaceRetained(member, table); }
void GXControlButton::setTitleDispatchTable(GXDictionary* t) { setDispatchTable(_titleDispatchTable, t); }
void GXControlButton::setTitleColorDispatchTable(GXDictionary* t) { setDispatchTable(_titleColorDispatchTable, t); }
void GXControlButton::setTitleLabelDispatchTable(GXDictionary* t) { setDispatchTable(_titleLabelDispatchTable, t); }
void GXControlButton::setBackgroundSpriteDispatchTable(GXDictionary* t)
{
    setDispatchTable(_backgroundSpriteDispatchTable, t);
}

// ---- per-state tables

bool GXControlButton::showsEntryOf(GXDictionary* table, GXControlState state)
{
    // Tells whether changing the entry for state can alter what is on screen. With Highlighted
    // shown and no entry of its own, a change to Normal matters and a change to Disabled does not.
    const GXControlState shown = getState();
    return shown == state || (state == GXControlState::Normal && table && !table->objectForKey(key(shown)));
}

GXString* GXControlButton::getTitleForState(GXControlState state)
{
    if (!_titleDispatchTable)
        return GXString::create("");
    auto* title = static_cast<GXString*>(_titleDispatchTable->objectForKey(key(state)));
    if (title)
        return title;
    // Null when Normal has no entry either, so callers have to check the result.
    return static_cast<GXString*>(_titleDispatchTable->objectForKey(key(GXControlState::Normal)));
}

void GXControlButton::setTitleForState(GXString* title, GXControlState state)
{
    if (!_titleDispatchTable)
        return;
    // The title may be the very one in the table, and removing it could drop its last reference
    // before it is stored again.
    GXObjectPtr<GXString> keep(title);
    _titleDispatchTable->removeObjectForKey(key(state));
    // A null title leaves the entry removed, so the state goes back to showing Normal's title.
    if (title)
        _titleDispatchTable->setObject(title, key(state));
    if (showsEntryOf(_titleDispatchTable, state))
        needsLayout();
}

gxColor3B GXControlButton::getTitleColorForState(GXControlState state)
{
    if (!_titleColorDispatchTable)
        return gxColor3B{255, 255, 255};
    auto* colour = static_cast<GXColor3bObject*>(_titleColorDispatchTable->objectForKey(key(state)));
    if (!colour)
        colour = static_cast<GXColor3bObject*>(_titleColorDispatchTable->objectForKey(key(GXControlState::Normal)));
    // White stands in when neither the state nor Normal has a colour.
    return colour ? colour->value : gxColor3B{255, 255, 255};
}

void GXControlButton::setTitleColorForState(const gxColor3B& colour, GXControlState state)
{
    if (!_titleColorDispatchTable)
        return;
    _titleColorDispatchTable->removeObjectForKey(key(state));
    _titleColorDispatchTable->setObject(GXColor3bObject::create(colour), key(state));
    if (showsEntryOf(_titleColorDispatchTable, state))
        needsLayout();
}

GXNode* GXControlButton::getTitleLabelForState(GXControlState state)
{
    if (!_titleLabelDispatchTable)
        return nullptr;
    auto* label = static_cast<GXNode*>(_titleLabelDispatchTable->objectForKey(key(state)));
    if (label)
        return label;
    return static_cast<GXNode*>(_titleLabelDispatchTable->objectForKey(key(GXControlState::Normal)));
}

void GXControlButton::setTitleLabelForState(GXNode* label, GXControlState state)
{
    if (!label || !_titleLabelDispatchTable)
        return;
    // Needed when the label passed is already the stored one: the removal below would otherwise
    // release it before setObject retains it.
    GXObjectPtr<GXNode> keep(label);
    if (auto* old = static_cast<GXNode*>(_titleLabelDispatchTable->objectForKey(key(state)))) {
        // A replaced label leaves the tree for good, with cleanup, unless it is the same object.
        if (old != label && old->getParent() == this)
            removeChild(old, true);
        _titleLabelDispatchTable->removeObjectForKey(key(state));
    }
    _titleLabelDispatchTable->setObject(label, key(state));
    // Labels of other states stay in the tree as hidden children; needsLayout reveals this one
    // when its state is shown.
    label->setVisible(false);
    label->setAnchorPoint(GXPoint(0.5f, 0.5f));
    if (label->getParent() != this)
        addChild(label, 1);
    if (showsEntryOf(_titleLabelDispatchTable, state))
        needsLayout();
}

void GXControlButton::setTitleTTFForState(const char* fontName, GXControlState state)
{
    GXString* title = getTitleForState(state);
    // Builds a new label at size 12, so a size set earlier is lost. Call setTitleTTFSizeForState
    // after this, not before.
    setTitleLabelForState(GXLabelTTF::create(title ? title->getCString() : "", fontName, 12), state);
}

std::string GXControlButton::getTitleTTFForState(GXControlState state)
{
    auto* label = dynamic_cast<GXLabelTTF*>(getTitleLabelForState(state));
    return label ? label->getFontName() : std::string();
}

void GXControlButton::setTitleTTFSizeForState(float size, GXControlState state)
{
    // The lookup may return Normal's label as a fallback, and the new size then applies to the
    // other states sharing it. A label that is not a GXLabelTTF is left alone.
    if (auto* label = dynamic_cast<GXLabelTTF*>(getTitleLabelForState(state)))
        label->setFontSize(size);
}

float GXControlButton::getTitleTTFSizeForState(GXControlState state)
{
    auto* label = dynamic_cast<GXLabelTTF*>(getTitleLabelForState(state));
    // Zero means that the label found is missing or not a GXLabelTTF.
    return label ? label->getFontSize() : 0;
}

void GXControlButton::setTitleBMFontForState(const char* fntFile, GXControlState state)
{
    GXString* title = getTitleForState(state);
    setTitleLabelForState(GXLabelBMFont::create(title ? title->getCString() : "", fntFile), state);
}

std::string GXControlButton::getTitleBMFontForState(GXControlState state)
{
    auto* label = dynamic_cast<GXLabelBMFont*>(getTitleLabelForState(state));
    return label ? label->getFntFile() : std::string();
}

GXScale9Sprite* GXControlButton::getBackgroundSpriteForState(GXControlState state)
{
    if (!_backgroundSpriteDispatchTable)
        return nullptr;
    auto* sprite = static_cast<GXScale9Sprite*>(_backgroundSpriteDispatchTable->objectForKey(key(state)));
    if (sprite)
        return sprite;
    return static_cast<GXScale9Sprite*>(_backgroundSpriteDispatchTable->objectForKey(key(GXControlState::Normal)));
}

void GXControlButton::setBackgroundSpriteForState(GXScale9Sprite* sprite, GXControlState state)
{
    if (!sprite || !_backgroundSpriteDispatchTable)
        return;
    // prepareForSelection passes sprites that are already stored, so this reference must hold them
    // across the removal and the new setObject.
    GXObjectPtr<GXScale9Sprite> keep(sprite);
    if (auto* old = static_cast<GXScale9Sprite*>(_backgroundSpriteDispatchTable->objectForKey(key(state)))) {
        if (old != sprite && old->getParent() == this)
            removeChild(old, true);
        _backgroundSpriteDispatchTable->removeObjectForKey(key(state));
    }
    _backgroundSpriteDispatchTable->setObject(sprite, key(state));
    sprite->setVisible(false);
    sprite->setAnchorPoint(GXPoint(0.5f, 0.5f));
    // Sprites stored after setPreferredSize get the remembered size here.
    if (_preferredSize.width != 0 || _preferredSize.height != 0) {
        // Two different sizes force the nine-slice sprite to lay itself out again.
        sprite->setPreferredSize(GXSize(_preferredSize.width + 1, _preferredSize.height + 1));
        sprite->setPreferredSize(_preferredSize);
    }
    if (showsEntryOf(_backgroundSpriteDispatchTable, state))
        needsLayout();
}

void GXControlButton::setBackgroundSpriteFrameForState(GXSpriteFrame* frame, GXControlState state)
{
    if (!frame)
        return;
    // Called once per state by the functions below, so those states get separate sprites made from
    // the same frame.
    setBackgroundSpriteForState(GXScale9Sprite::createWithSpriteFrame(frame), state);
}

void GXControlButton::setTitleForAllStates(const std::string& title)
{
    // One string object is shared by the four entries.
    GXString* text = GXString::create(title);
    for (GXControlState s :
         {GXControlState::Normal, GXControlState::Disabled, GXControlState::Highlighted, GXControlState::Selected})
        setTitleForState(text, s);
}

void GXControlButton::setBackgroundSpriteFrameForAllStates(GXSpriteFrame* frame)
{
    // Selected is left out: it keeps an entry it already has, or falls back to Normal.
    for (GXControlState s : {GXControlState::Normal, GXControlState::Disabled, GXControlState::Highlighted})
        setBackgroundSpriteFrameForState(frame, s);
}

void GXControlButton::setBackgroundSpriteFrameNameForAllStates(const std::string& name)
{
    GXSpriteFrame* frame = GXSpriteFrame::spriteFrameWithName(name);
    // An unknown frame name leaves the present backgrounds in place.
    if (!frame)
        return;
    for (GXControlState s : {GXControlState::Normal, GXControlState::Disabled, GXControlState::Highlighted})
        setBackgroundSpriteFrameForState(frame, s);
}

void GXControlButton::prepareForSelection()
{
    // Gives Selected the look of Highlighted. The references keep the sprites alive while the
    // table is rewritten. Fallbacks turn into real entries: if Highlighted had none, Normal's
    // sprite and colour are stored under Highlighted and Selected, and a later change to Normal's
    // entry no longer reaches them.
    GXObjectPtr<GXScale9Sprite> highlighted = getBackgroundSpriteForState(GXControlState::Highlighted);
    GXObjectPtr<GXScale9Sprite> normal = getBackgroundSpriteForState(GXControlState::Normal);
    GXObjectPtr<GXScale9Sprite> disabled = getBackgroundSpriteForState(GXControlState::Disabled);
    setBackgroundSpriteForState(normal.get(), GXControlState::Normal);
    setBackgroundSpriteForState(highlighted.get(), GXControlState::Highlighted);
    setBackgroundSpriteForState(highlighted.get(), GXControlState::Selected);
    setBackgroundSpriteForState(disabled.get(), GXControlState::Disabled);
    const gxColor3B colourHighlighted = getTitleColorForState(GXControlState::Highlighted);
    const gxColor3B colourNormal = getTitleColorForState(GXControlState::Normal);
    const gxColor3B colourDisabled = getTitleColorForState(GXControlState::Disabled);
    setTitleColorForState(colourNormal, GXControlState::Normal);
    setTitleColorForState(colourHighlighted, GXControlState::Highlighted);
    setTitleColorForState(colourHighlighted, GXControlState::Selected);
    setTitleColorForState(colourDisabled, GXControlState::Disabled);
}

// ---- colour

void GXControlButton::setColor(const gxColor3B& colour)
{
    GXControl::setColor(colour);
    if (!_backgroundSpriteDispatchTable)
        return;
    // Sprites of hidden states get the colour as well, so it holds after a state change. Title
    // colours come from their own table.
    for (auto* element : _backgroundSpriteDispatchTable->elements())
        static_cast<GXScale9Sprite*>(element->getObject())->setColor(colour);
}

void GXControlButton::setOpacity(unsigned char opacity)
{
    GXControl::setOpacity(opacity);
    if (!_backgroundSpriteDispatchTable)
        return;
    // Reaches the backgrounds of hidden states too, as in setColor.
    for (auto* element : _backgroundSpriteDispatchTable->elements())
        static_cast<GXScale9Sprite*>(element->getObject())->setOpacity(opacity);
}

// ---- touches

bool GXControlButton::gxTouchBegan(GXTouch* touch, GXEvent*)
{
    hideTooltips();
    // isVisible covers the button itself and hasVisibleParents its ancestors, so a button inside a
    // hidden panel refuses the touch.
    if (!isTouchInside(touch) || !isEnabled() || !isVisible() || !hasVisibleParents())
        return false;
    _pushed = true;
    // Highlighting comes before the event, so TouchDown handlers already see the highlighted
    // button.
    setHighlighted(true);
    sendActions(GXControlEvent::TouchDown);
    return true;
}

void GXControlButton::gxTouchMoved(GXTouch* touch, GXEvent*)
{
    // A button disabled or selected in the middle of a touch loses its highlight and sends no
    // further drag events.
    if (!isEnabled() || !_pushed || isSelected()) {
        if (isHighlighted())
            setHighlighted(false);
        return;
    }
    // The highlight remembers whether the previous move was inside. Dragging out, further away,
    // back in and on gives TouchDragExit, TouchDragOutside, TouchDragEnter and TouchDragInside.
    const bool inside = isTouchInside(touch);
    if (inside && !isHighlighted()) {
        setHighlighted(true);
        sendActions(GXControlEvent::TouchDragEnter);
    } else if (inside) {
        sendActions(GXControlEvent::TouchDragInside);
    } else if (isHighlighted()) {
        setHighlighted(false);
        sendActions(GXControlEvent::TouchDragExit);
    } else {
        sendActions(GXControlEvent::TouchDragOutside);
    }
}

void GXControlButton::gxTouchEnded(GXTouch* touch, GXEvent*)
{
    // The press and the highlight are cleared before the event goes out, so a state set by a
    // handler, such as disabling the button, is not overwritten here.
    _pushed = false;
    setHighlighted(false);
    sendActions(isTouchInside(touch) ? GXControlEvent::TouchUpInside : GXControlEvent::TouchUpOutside);
}

void GXControlButton::gxTouchCancelled(GXTouch*, GXEvent*)
{
    _pushed = false;
    setHighlighted(false);
    // Neither of the two TouchUp events is sent, so click handlers do not run for a cancelled
    // touch.
    sendActions(GXControlEvent::TouchCancel);
}

} // namespace extension
} // namespace gx
