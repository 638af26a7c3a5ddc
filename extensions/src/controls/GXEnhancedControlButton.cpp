/*
 * Adds four options to a control button: highlight on mouse-over, wrapped titles, title insets and
 * a hit test that follows the drawn pixels. The options are mostly bits in _enhancedFlags; those
 * that alter the geometry ask for a new layout when their value really changes. The layout hooks
 * fall back to the base button while neither wrapping nor insets are in use. For the pixel test
 * the button is drawn once into an alpha mask, which isTouchInside then looks up.
 */
#include "gxext/controls/GXEnhancedControlButton.h"

#include "gx/GXDictionary.h"
#include "gx/GXDirector.h"
#include "gx/GXEnhancedLabelTTF.h"
#include "gx/GXImage.h"
#include "gx/GXRenderTexture.h"

namespace gx {
namespace extension {

namespace {
// Insets closer than this count as equal, so rounding noise does not cause a new layout.
constexpr float kTolerance = 1.1920929e-07f;

// A centred styled label, as every title of this button is.
GXEnhancedLabelTTF* styledLabel(const char* text, const char* fontName, float size)
{
    GXEnhancedLabelTTF* label = GXEnhancedLabelTTF::create();
    if (!label)
        return nullptr;
    // A null font name becomes Helvetica and a null text becomes empty, so callers may pass on
    // what they have.
    label->setFontName(fontName ? fontName : "Helvetica");
    label->setFontSize(size);
    label->setDimensions(GXSize(0, 0));
    label->setHorizontalAlignment(kGXTextAlignmentCenter);
    label->setVerticalAlignment(kGXVerticalTextAlignmentCenter);
    label->setString(text ? text : "");
    return label;
}
} // namespace

GXEnhancedControlButton::~GXEnhancedControlButton() = default;

GXEnhancedControlButton* GXEnhancedControlButton::create()
{
    auto* button = new GXEnhancedControlButton();
    return gxKeepIfInitialised(button, button->init());
}

bool GXEnhancedControlButton::init()
{
    GXEnhancedLabelTTF* label = styledLabel("", "Helvetica", 12);
    if (!label)
        return false;
    return initWithLabelAndBackgroundSprite(label, GXScale9Sprite::create());
}

// ---- options

bool GXEnhancedControlButton::setHighlightedOnRollover(bool on)
{
    // Sets or clears one bit and leaves the others alone. The result is true for both values of
    // the argument.
    _enhancedFlags = on ? _enhancedFlags | kHighlightOnRollover : _enhancedFlags & ~kHighlightOnRollover;
    return true;
}

void GXEnhancedControlButton::setTitleWrapping(bool on)
{
    const std::uint32_t flags = on ? _enhancedFlags | kTitleWrapping : _enhancedFlags & ~kTitleWrapping;
    // An unchanged flag ends here and saves a layout pass.
    if (flags == _enhancedFlags)
        return;
    _enhancedFlags = flags;
    needsLayout();
}

void GXEnhancedControlButton::setAlphaHitTest(bool on)
{
    _enhancedFlags = on ? _enhancedFlags | kAlphaHitTest : _enhancedFlags & ~kAlphaHitTest;
    // Turning the test off drops the mask. Since isTouchInside builds one just when none exists,
    // switching off and on again makes the next touch take a fresh picture of the button.
    if (!on)
        _alphaMask.reset();
}

void GXEnhancedControlButton::setTitleInsets(const GXRect& insets)
{
    if (insets.equals(_titleInsets, kTolerance))
        return;
    _titleInsets = insets;
    needsLayout();
}

// ---- layout

GXSize GXEnhancedControlButton::contentSizeForRects(const GXRect& titleRect, const GXRect& backgroundRect)
{
    // A wrapped title takes its width from the button, so it must not help to decide the button's
    // size; the background alone does.
    if (isTitleWrapping())
        return backgroundRect.size;
    return GXControlButton::contentSizeForRects(titleRect, backgroundRect);
}

void GXEnhancedControlButton::positionTitleLabel()
{
    if (!isTitleWrapping() && _titleInsets.equals(GXRect(0, 0, 0, 0), kTolerance)) {
        GXControlButton::positionTitleLabel();
        return;
    }
    GXNode* label = getTitleLabel();
    if (!label)
        return;
    const GXSize size = getContentSize();
    // The insets rectangle holds left and bottom in its origin, right and top in its size. Insets
    // (10, 5, 20, 15) in a 200 x 60 button leave an area at (10, 5) of 170 x 40, so the label is
    // centred at (95, 25).
    const GXRect area(_titleInsets.origin.x, _titleInsets.origin.y,
                      size.width - (_titleInsets.origin.x + _titleInsets.size.width),
                      size.height - (_titleInsets.origin.y + _titleInsets.size.height));
    label->setPosition(GXPoint(area.getMidX(), area.getMidY()));
    // A TTF label also gets the area as its dimensions, which makes its text wrap; other title
    // nodes are just centred.
    if (auto* ttf = dynamic_cast<GXLabelTTF*>(label))
        ttf->setDimensions(area.size);
}

void GXEnhancedControlButton::setTitleTTFForState(const char* fontName, GXControlState state)
{
    // Builds a new label from the state's current title, or an empty one if there is none. The
    // size starts again at 12 whatever the old label had.
    GXString* title = getTitleForState(state);
    GXEnhancedLabelTTF* label = styledLabel(title ? title->getCString() : "", fontName, 12);
    if (label)
        setTitleLabelForState(label, state);
}

void GXEnhancedControlButton::setBackgroundSpriteFrameForState(GXSpriteFrame* frame, GXControlState state)
{
    GXControlButton::setBackgroundSpriteFrameForState(frame, state);
    if (state != GXControlState::Normal && state != GXControlState::Highlighted)
        return;
    GXDictionary* table = getBackgroundSpriteDispatchTable();
    if (!table)
        return;
    // A highlighted sprite that differs from the normal one switches roll-over highlighting on.
    // The option is not switched off here when the two become the same.
    GXObject* highlighted = table->objectForKey(static_cast<int>(GXControlState::Highlighted));
    if (highlighted && highlighted != table->objectForKey(static_cast<int>(GXControlState::Normal)))
        setHighlightedOnRollover(true);
}

// ---- title visitors

bool GXEnhancedControlButton::forEachTTFTitle(const std::function<bool(GXLabelTTF*)>& fn)
{
    GXDictionary* table = getTitleLabelDispatchTable();
    if (!table)
        return false;
    // Stops at the first title for which fn returns true and reports that; false means no title
    // matched. Titles of other kinds are skipped. The walk goes by table entry, so a label stored
    // for two states is visited twice.
    for (auto* element : table->elements())
        if (auto* label = dynamic_cast<GXLabelTTF*>(element->getObject()); label && fn(label))
            return true;
    return false;
}

bool GXEnhancedControlButton::forEachStyledTitle(const std::function<bool(GXStylesProtocol*)>& fn)
{
    GXDictionary* table = getTitleLabelDispatchTable();
    if (!table)
        return false;
    for (auto* element : table->elements())
        if (auto* label = dynamic_cast<GXStylesProtocol*>(element->getObject()); label && fn(label))
            return true;
    return false;
}

// ---- alpha hit test

void GXEnhancedControlButton::buildAlphaMask()
{
    // The mask object exists before the drawing is tried, so a failed attempt is not repeated at
    // each touch.
    _alphaMask = std::make_unique<AlphaMask>();
    const GXSize size = getContentSize();
    RenderTexture* texture =
        RenderTexture::create(static_cast<int>(size.width), static_cast<int>(size.height), 0, GXPoint(0, 0));
    if (!texture)
        return;
    // Drawn over a fully transparent ground, so pixels the button does not cover keep alpha 0.
    texture->render(this, gxColor4B{0, 0, 0, 0}, false, 0, 0);
    // newGXImage hands over a reference; the deleter releases it on the early return below as
    // well.
    std::unique_ptr<GXImage, void (*)(GXImage*)> image(texture->newGXImage(true), [](GXImage* i) {
        if (i)
            i->release();
    });
    if (!image || !image->getData())
        return;
    _alphaMask->width = image->getWidth();
    _alphaMask->height = image->getHeight();
    const unsigned char* data = image->getData();
    _alphaMask->alpha.resize(static_cast<size_t>(_alphaMask->width) * _alphaMask->height);
    // Four bytes per pixel with alpha last: pixel 2 has its alpha at byte 11.
    for (size_t i = 0; i < _alphaMask->alpha.size(); ++i)
        _alphaMask->alpha[i] = data[i * 4 + 3];
}

bool GXEnhancedControlButton::isTouchInside(GXTouch* touch)
{
    // The cheap bounds test comes first, so a touch outside the button neither builds nor reads
    // the mask.
    if (!GXControlButton::isTouchInside(touch))
        return false;
    if (!isAlphaHitTest())
        return true;
    if (!_alphaMask)
        buildAlphaMask();
    const GXPoint p = convertToNodeSpace(touch->getLocation());
    const int scale = static_cast<int>(GXDirector::sharedDirector()->getContentScaleFactor());
    // The touch is in points and the mask in pixels, hence the scale.
    const long x = static_cast<long>(p.x * scale);
    // Node space counts upwards while the mask's rows run from the top. With a height of 100,
    // scale 2 and p.y = 10 the row is 100 - 20 - 1 = 79.
    const long y = static_cast<long>(_alphaMask->height - p.y * scale - 1);
    // Keeps the index below inside the mask, as rounding at the edges or an empty mask could lead
    // past it.
    if (x < 0 || x >= static_cast<long>(_alphaMask->width) || y < 0 || y >= static_cast<long>(_alphaMask->height))
        return false;
    // A pixel counts as hit from about half opacity, so soft shadows and faint edges let the touch
    // through.
    return _alphaMask->alpha[static_cast<size_t>(y) * _alphaMask->width + static_cast<size_t>(x)] >= 128;
}

// ---- roll-over

void GXEnhancedControlButton::rolloverHighlight(bool on)
{
    // Mouse movement leaves a disabled or selected button as it is, as well as one without the
    // option.
    if (!isHighlightedOnRollover() || !isEnabled() || isSelected())
        return;
    // Highlight without the press zoom.
    setState(on ? GXControlState::Highlighted : (isSelected() ? GXControlState::Selected : GXControlState::Normal));
    storeHighlighted(on);
    needsLayout();
    // Stops a press zoom that may be under way, so that hovering does not change the size.
    stopActionByTag(kZoomActionTag);
    needsLayout();
}

void GXEnhancedControlButton::onMouseEnter(const GXPoint& point)
{
    GXControlButton::onMouseEnter(point);
    rolloverHighlight(true);
}

void GXEnhancedControlButton::onMouseOver(const GXPoint& point)
{
    GXControlButton::onMouseOver(point);
    rolloverHighlight(true);
}

void GXEnhancedControlButton::onMouseExit(const GXPoint& point)
{
    GXControlButton::onMouseExit(point);
    rolloverHighlight(false);
}

} // namespace extension
} // namespace gx
