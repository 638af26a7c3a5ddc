/*
 * Builds a text field on top of a control button: the button draws the background and takes
 * touches, while the platform object in _impl shows the text and runs the keyboard. Setters keep a
 * value in the box where it has a field for it, then hand it to _impl. The scene and geometry
 * overrides run the button's version first and then tell _impl. Until create has made _impl, such
 * calls reach just the box.
 */
#include "gxext/controls/GXEditBox.h"

#include "gxext/layout/GXBInterfaces.h"
#include "gxext/controls/GXEditBoxImplLinux.h"

namespace gx {
namespace extension {

// Gives null without a normal sprite or when the button refuses it; plain delete fits there
// because autorelease has not been called yet. _impl is made before size and position are set, so
// the forwarding overrides already have a receiver.
GXEditBox* GXEditBox::create(const GXSize& size, GXScale9Sprite* normal, GXScale9Sprite* highlighted,
                             GXScale9Sprite* disabled)
{
    auto* box = new GXEditBox();
    if (!normal || !box->initWithBackgroundSprite(normal)) {
        delete box;
        return nullptr;
    }
    box->_impl = std::make_unique<GXEditBoxImplLinux>(box);
    box->_impl->initWithSize(size);
    box->setZoomOnTouchDown(false);
    box->setPreferredSize(size);
    box->setPosition(GXPoint(0, 0));
    // The box is its own target. The action hangs on TouchUpInside, so the keyboard opens when the
    // finger lifts inside the box, not when it lands.
    box->addTarget(box, gxcontrol_selector(GXEditBox::touchDownAction), GXControlEvent::TouchUpInside);
    if (highlighted)
        box->setBackgroundSpriteForState(highlighted, GXControlState::Highlighted);
    if (disabled)
        box->setBackgroundSpriteForState(disabled, GXControlState::Disabled);
    box->autorelease();
    return box;
}

// _impl points back at the box, so it goes first, while the box's other members and its base still
// exist.
GXEditBox::~GXEditBox() { _impl.reset(); }

void GXEditBox::setText(const char* text)
{
    if (!text)
        return;
    _text = text;
    if (_impl)
        _impl->setText(text);
}

// Reads the platform half and not _text, because typing changes the text there without writing
// back to _text.
std::string GXEditBox::getText() const { return _impl ? _impl->getText() : ""; }

void GXEditBox::setPlaceHolder(const char* text)
{
    if (!text)
        return;
    _placeHolder = text;
    if (_impl)
        _impl->setPlaceHolder(text);
}

void GXEditBox::setFont(const char* fontName, int fontSize)
{
    if (!fontName)
        return;
    _fontName = fontName;
    _fontSize = fontSize;
    if (_impl)
        _impl->setFont(fontName, fontSize);
}

void GXEditBox::setFontColor(const gxColor3B& color)
{
    _fontColor = color;
    if (_impl)
        _impl->setFontColor(color);
}

void GXEditBox::setInputFlag(int flag)
{
    _inputFlag = flag;
    if (_impl)
        _impl->setInputFlag(flag);
}

void GXEditBox::setDelegate(GXEditBoxDelegate* delegate)
{
    _delegate = delegate;
    if (_impl)
        _impl->setDelegate(delegate);
}

void GXEditBox::setAutocorrectionType(int type)
{
    if (_impl)
        _impl->setAutocorrectionType(type);
}

void GXEditBox::setClearButtonMode(int mode)
{
    if (_impl)
        _impl->setClearButtonMode(mode);
}

void GXEditBox::setClearsOnBeginEditing(int value)
{
    if (_impl)
        _impl->setClearsOnBeginEditing(value);
}

void GXEditBox::setTextAreaLayout(const GXRect& layout)
{
    // Stored before the call below, which reads it back through getTextAreaRect.
    _textAreaLayout = layout;
    if (_impl)
        _impl->applyTextAreaLayout();
}

GXRect GXEditBox::getTextAreaRect() const
{
    // The layout's origin is the offset of the area; its size is the total taken off width and
    // height. Layout (5, 4, 10, 8) in a 200 x 40 box gives an area at (5, 4) of 190 x 32.
    const GXSize& size = getContentSize();
    return GXRect(_textAreaLayout.origin.x, _textAreaLayout.origin.y, size.width - _textAreaLayout.size.width,
                  size.height - _textAreaLayout.size.height);
}

void GXEditBox::setTextLabel(GXLabelTTF* label)
{
    if (_impl)
        _impl->setTextLabel(label);
}

void GXEditBox::setMaxLength(int characters)
{
    if (_impl)
        _impl->setMaxLength(characters);
}

int GXEditBox::getMaxLength() const { return _impl ? _impl->getMaxLength() : -1; }

void GXEditBox::touchDownAction(GXObject*, unsigned int)
{
    if (_impl)
        _impl->openKeyboard();
}

void GXEditBox::onEnter()
{
    GXControlButton::onEnter();
    if (_impl)
        _impl->onEnter();
}

void GXEditBox::onExit()
{
    GXControlButton::onExit();
    if (_impl)
        _impl->closeKeyboard();
}

void GXEditBox::visit()
{
    GXControlButton::visit();
    if (_impl)
        _impl->visit();
}

void GXEditBox::setVisible(bool visible)
{
    GXControlButton::setVisible(visible);
    if (_impl)
        _impl->setVisible(visible);
}

void GXEditBox::setAnchorPoint(const GXPoint& point)
{
    GXControlButton::setAnchorPoint(point);
    if (_impl)
        _impl->setAnchorPoint(point);
}

void GXEditBox::setPosition(const GXPoint& position)
{
    GXControlButton::setPosition(position);
    if (_impl)
        _impl->setPosition(position);
}

void GXEditBox::setContentSize(const GXSize& size)
{
    GXControlButton::setContentSize(size);
    if (_impl)
        _impl->setContentSize(size);
}

void GXEditBox::keyboardWillShow(GXIMEKeyboardNotificationInfo& info)
{
    if (!_adjustsForKeyboard)
        return;
    const GXSize& size = getContentSize();
    GXRect rect = GXRectApplyAffineTransform(GXRect(0, 0, size.width, size.height), nodeToWorldTransform());
    // Lowering the box by 4 keeps a small gap above the keyboard, and also counts a box that
    // nearly touches it as covered.
    rect.origin.y -= 4;
    if (!rect.intersectsRect(info.end))
        return;
    // Distance from the lowered bottom edge to the keyboard's top: a box at y = 100 and a keyboard
    // reaching 250 give 250 - 96 = 154. keyboardWillHide passes the same height negated.
    _adjustHeight = info.end.getMaxY() - rect.getMinY();
    if (_impl)
        _impl->moveForKeyboard(info.duration, _adjustHeight);
}

void GXEditBox::keyboardWillHide(GXIMEKeyboardNotificationInfo& info)
{
    if (!_adjustsForKeyboard)
        return;
    if (_impl)
        _impl->moveForKeyboard(info.duration, -_adjustHeight);
}

} // namespace extension
} // namespace gx
