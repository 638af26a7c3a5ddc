/*
 * Turns touches along a track into a number and moves a thumb and a progress sprite to match. A
 * touch is clamped to the track, converted by valueForLocation and passed to setValue, which
 * limits it again, lays out the sprites through needsLayout and sends ValueChanged. slideRect, the
 * content size less the insets, is the geometry shared by layout and hit testing, so both have to
 * be set before a value is laid out. The sprites and the release invocation are held by counted
 * references.
 */
#include "gxext/controls/GXControlSlider.h"

#include "gxext/controls/SliderFocusManager.h"

#include "gx/GXScene.h"
#include "gx/GXSprite.h"

#include <algorithm>

namespace gx {
namespace extension {

const gxColor3B GXControlSlider::kPressedThumbColor{166, 166, 166};
const gxColor3B GXControlSlider::kRestingThumbColor{255, 255, 255};

namespace {
// Retains the new object before letting go of the old one, so an object kept alive only through
// the old one survives the swap. Null simply empties the slot.
template <class T>
void replaceSliderPart(T*& member, T* value)
{
    if (member == value)
        return;
    if (value)
        value->retain();
    if (member)
        member->release();
    member = value;
}
} // namespace

GXControlSlider::GXControlSlider()
{
    // The slider is a focus container of itself: its own manager adjusts it.
    setFocusManagerFactory([this] { setFocusManager(std::make_shared<SliderFocusManager>()); });
}

GXControlSlider::~GXControlSlider()
{
    endDrag();
    if (_backgroundSprite)
        _backgroundSprite->release();
    if (_progressSprite)
        _progressSprite->release();
    if (_thumbSprite)
        _thumbSprite->release();
    if (_releaseInvocation)
        _releaseInvocation->release();
}

GXControlSlider* GXControlSlider::create()
{
    auto* slider = new GXControlSlider();
    const bool ok = slider->GXControl::init();
    if (ok) {
        slider->ignoreAnchorPointForPosition(false);
        slider->setTouchEnabled(true);
        slider->_minimumValue = slider->_minimumAllowedValue = 0;
        slider->_maximumValue = slider->_maximumAllowedValue = 1;
    }
    return gxKeepIfInitialised(slider, ok);
}

bool GXControlSlider::initWithSprites(GXNode* background, GXSprite* progress, GXSprite* thumb, bool vertical)
{
    if (!GXControl::init())
        return false;
    ignoreAnchorPointForPosition(false);
    setTouchEnabled(true);
    setBackgroundSprite(background);
    setProgressSprite(progress);
    setThumbSprite(thumb);
    for (GXNode* child : {background, static_cast<GXNode*>(progress), static_cast<GXNode*>(thumb)})
        if (child)
            addChild(child);
    _isVertical = vertical;
    if (background) {
        background->ignoreAnchorPointForPosition(false);
        background->setAnchorPoint(GXPoint(0.5f, 0.5f));
    }
    GXRect bounds = background ? background->boundingBox() : GXRect();
    if (thumb)
        bounds = GXRect::Union(bounds, thumb->boundingBox());
    // slideRect derives the track from the content size, so this has to come before layoutSprites.
    setContentSize(bounds.size);
    layoutSprites();
    // Touches are clamped to the allowed range: it must be the value range, not [0, 0].
    _minimumValue = _minimumAllowedValue = 0;
    _maximumValue = _maximumAllowedValue = 1;
    setValue(0);
    return true;
}

// ---- value and range

void GXControlSlider::setValue(float value)
{
    value = std::max(value, _minimumValue);
    value = std::min(value, _maximumValue);
    _value = value;
    needsLayout();
    sendActions(GXControlEvent::ValueChanged);
}

void GXControlSlider::setMinimumValue(float value)
{
    _minimumValue = _minimumAllowedValue = value;
    if (_minimumValue >= _maximumValue)
        _maximumValue = _minimumValue + 1;
    // Clamps the current value to the new limits; listeners get ValueChanged even if the number
    // stays the same.
    setValue(_value);
}

void GXControlSlider::setMaximumValue(float value)
{
    _maximumValue = _maximumAllowedValue = value;
    if (_maximumValue <= _minimumValue)
        _minimumValue = _maximumValue - 1;
    setValue(_value);
}

void GXControlSlider::setReleaseInvocation(GXInvocation* invocation)
{
    replaceSliderPart(_releaseInvocation, invocation);
}
void GXControlSlider::setThumbSprite(GXSprite* sprite) { replaceSliderPart(_thumbSprite, sprite); }
void GXControlSlider::setProgressSprite(GXSprite* sprite) { replaceSliderPart(_progressSprite, sprite); }
void GXControlSlider::setBackgroundSprite(GXNode* sprite) { replaceSliderPart(_backgroundSprite, sprite); }

void GXControlSlider::setEnabled(bool enabled)
{
    GXControl::setEnabled(enabled);
    if (_thumbSprite)
        _thumbSprite->setOpacity(enabled ? 255 : 128);
    if (_progressSprite)
        _progressSprite->setVisible(enabled);
}

// ---- layout

GXRect GXControlSlider::slideRect() const
{
    // The inset rectangle serves as four margins: origin holds those at the low x and y ends, size
    // those at the high ends. With a width of 200 and 10 in both origin.x and size.width, the
    // track starts at 10 and is 180 long.
    const GXSize size = getContentSize();
    const GXRect& in = _slideInsets;
    return GXRect(in.origin.x, in.origin.y, size.width - (in.origin.x + in.size.width),
                  size.height - (in.origin.y + in.size.height));
}

void GXControlSlider::layoutSprites()
{
    const GXRect track = slideRect();
    const GXPoint start = _isVertical ? GXPoint(track.origin.x + track.size.width / 2, track.origin.y)
                                      : GXPoint(track.origin.x, track.origin.y + track.size.height / 2);
    if (_progressSprite) {
        _progressSprite->setAnchorPoint(_isVertical ? GXPoint(0.5f, 0) : GXPoint(0, 0.5f));
        _progressSprite->ignoreAnchorPointForPosition(false);
        _progressSprite->setPosition(start);
    }
    if (!_thumbSprite)
        return;
    _thumbSprite->ignoreAnchorPointForPosition(false);
    _thumbSprite->setAnchorPoint(GXPoint(0.5f, 0.5f));
    _thumbSprite->setPosition(start);
    if (!_adjustSlideInsetsToFitThumbInsideBounds)
        return;
    // Half a thumb of inset at each end keeps the thumb within the control: a 20-wide thumb gives
    // 10 on both sides. The new insets first take effect in the next slideRect call, such as the
    // one in needsLayout.
    const GXSize thumb = _thumbSprite->getContentSize();
    if (_isVertical) {
        _slideInsets.origin.y = _slideInsets.size.height = thumb.height / 2;
    } else {
        _slideInsets.origin.x = _slideInsets.size.width = thumb.width / 2;
    }
}

void GXControlSlider::needsLayout()
{
    if (!_thumbSprite)
        return;
    const float range = _maximumValue - _minimumValue;
    // The thumb is placed by the value's share of the range, an empty range counting as 0. For a
    // range of 0 to 10, a value of 2.5 and a track from 10 to 190, it goes to 10 + 180 * 0.25 =
    // 55.
    const float percent = range != 0 ? (_value - _minimumValue) / range : 0;
    const GXRect track = slideRect();
    GXPoint thumb = _thumbSprite->getPosition();
    if (_isVertical)
        thumb.y = track.origin.y + track.size.height * percent;
    else
        thumb.x = track.origin.x + track.size.width * percent;
    _thumbSprite->setPosition(thumb);
    if (!_progressSprite)
        return;
    // The fill follows the thumb through the length of its texture rect, not through its scale.
    GXRect rect = _progressSprite->getTextureRect();
    if (_isVertical)
        rect.size.height = thumb.y;
    else
        rect.size.width = thumb.x;
    _progressSprite->setTextureRect(rect, _progressSprite->isTextureRectRotated(), rect.size);
}

void GXControlSlider::onNodeLoaded(GXNode*, GXNodeLoader*)
{
    setThumbSprite(dynamic_cast<GXSprite*>(getChildByTag(kThumbTag)));
    setProgressSprite(dynamic_cast<GXSprite*>(getChildByTag(kProgressTag)));
    // The slot accepts a GXNode, but here a background that is not a GXSprite comes out of the
    // cast as null.
    setBackgroundSprite(dynamic_cast<GXSprite*>(getChildByTag(kBackgroundTag)));
    layoutSprites();
}

// ---- touches

bool GXControlSlider::isTouchInside(GXTouch* touch)
{
    if (!_thumbSprite)
        return false;
    const GXPoint p = convertToNodeSpace(touch->getLocation());
    // At either end the thumb reaches half its length past the track, so the hit area grows by
    // that much: a track from 10 to 190 with a 20-wide thumb accepts 0 to 200.
    GXRect area = slideRect();
    const GXSize thumb = _thumbSprite->getContentSize();
    if (_isVertical) {
        area.origin.y -= thumb.height / 2;
        area.size.height += thumb.height;
    } else {
        area.origin.x -= thumb.width / 2;
        area.size.width += thumb.width;
    }
    return area.containsPoint(p);
}

GXPoint GXControlSlider::locationFromTouch(GXTouch* touch)
{
    GXPoint p = convertToNodeSpace(touch->getLocation());
    const GXRect track = slideRect();
    // Insets larger than the control make the track length negative; the inner std::max then lifts
    // the upper bound to the lower one, as std::clamp requires.
    if (_isVertical)
        p.y = std::clamp(p.y, track.getMinY(), std::max(track.getMinY(), track.getMaxY()));
    else
        p.x = std::clamp(p.x, track.getMinX(), std::max(track.getMinX(), track.getMaxX()));
    return p;
}

// Inverse of the placement in needsLayout: on a track from 10 to 190 with a range of 0 to 10, x =
// 55 gives 45 / 180 = 0.25 and so 2.5. A track of zero length counts as 0 percent.
float GXControlSlider::valueForLocation(const GXPoint& location) const
{
    const GXRect track = slideRect();
    const float length = _isVertical ? track.size.height : track.size.width;
    const float origin = _isVertical ? track.origin.y : track.origin.x;
    const float percent = length != 0 ? (along(location) - origin) / length : 0;
    float value = _minimumValue + percent * (_maximumValue - _minimumValue);
    value = std::min(value, _maximumAllowedValue);
    return std::max(value, _minimumAllowedValue);
}

bool GXControlSlider::gxTouchBegan(GXTouch* touch, GXEvent*)
{
    hideTooltips();
    // isTouchInside also fails without a thumb, which is what lets the code below use _thumbSprite
    // unchecked.
    if (!isTouchInside(touch) || !isEnabled() || !isVisible())
        return false;
    if (!_fullSpeedLock)
        _fullSpeedLock = std::make_unique<FullSpeedFPSLock>();
    const GXPoint location = locationFromTouch(touch);
    setSelected(true);
    _thumbSprite->setColor(kPressedThumbColor);
    setValue(valueForLocation(location));
    return true;
}

void GXControlSlider::gxTouchMoved(GXTouch* touch, GXEvent*) { setValue(valueForLocation(locationFromTouch(touch))); }

void GXControlSlider::gxTouchEnded(GXTouch*, GXEvent*)
{
    GXObjectPtr<GXControlSlider> keepAlive(this); // the release handler may remove the slider
    _fullSpeedLock.reset();
    if (isSelected() && _thumbSprite) {
        // Reads the value back from where the thumb stands, not from the touch. The release
        // handler then runs with the final value set and the slider still selected.
        setValue(valueForLocation(_thumbSprite->getPosition()));
        if (_releaseInvocation)
            _releaseInvocation->invoke(this);
    }
    if (_thumbSprite)
        _thumbSprite->setColor(kRestingThumbColor);
    setSelected(false);
}

void GXControlSlider::gxTouchCancelled(GXTouch* touch, GXEvent* event) { gxTouchEnded(touch, event); }

// Gives back the frame-rate lock and leaves value, selection and thumb colour as they are. Exit
// and destruction call it so that a drag cut short doesn't hold the lock.
void GXControlSlider::endDrag() { _fullSpeedLock.reset(); }

void GXControlSlider::onExit()
{
    endDrag();
    GXControl::onExit();
}

} // namespace extension
} // namespace gx
