/*
 * Shows an edit box's text with two labels at rest and swaps them for a live input page while the
 * user types. openKeyboard creates the field, whose load places the page and calls back into
 * onReady; that fills the page, hides the labels, installs the callbacks and shows it. Blur, an
 * error, Enter or Tab lead to finishEditing, which takes the value, destroys the field and then
 * tells the delegate. Because blurring the page can itself fire a callback, callbacks are cleared
 * before a field is hidden or destroyed.
 */
#include "gxext/controls/GXEditBoxImplLinux.h"

#include "gx/GXDirector.h"
#include "gx/GXEGLViewProtocol.h"
#include "gx/GXTextUtils.h"

#include <algorithm>
#include <sstream>

namespace gx {
namespace extension {

// --- the field ------------------------------------------------------------

NativeEditBoxLinux::NativeEditBoxLinux(GXEditBoxImplLinux* owner, std::function<void()> onReady)
    : _owner(owner), _onReady(std::move(onReady))
{
    // The field holds its own reference, so the page outlives its removal from the box until the
    // destructor releases it. It stays hidden until show.
    _page = TextInputPage::create("input", false);
    _page->retain();
    _page->setVisible(false);
    // Hooks of the page run the field's callbacks in place; the field may go
    // away inside them, so each reads the callback through a copy.
    _page->onFocus = [this] {
        auto cb = onFocus;
        if (cb)
            cb();
    };
    _page->onBlur = [this] {
        auto cb = onBlur;
        if (cb)
            cb();
    };
    _page->onError = [this] {
        auto cb = onError;
        if (cb)
            cb();
    };
    _page->onKeyDown = [this](const std::string& k) {
        auto cb = onKeyDown;
        if (cb)
            cb(k);
    };
    _page->onKeyUp = [this](const std::string& k) {
        auto cb = onKeyUp;
        if (cb)
            cb(k);
    };
    _page->onKeyPress = [this](const std::string& c) {
        auto cb = onKeyPress;
        if (cb)
            cb(c);
    };
}

NativeEditBoxLinux::~NativeEditBoxLinux()
{
    // Callbacks and hooks go before blur, which could otherwise call into an owner that is already
    // finishing or being destroyed.
    clearCallbacks();
    _page->clearHooks();
    _page->blur();
    _page->removeFromParentAndCleanup(true);
    _page->release();
}

void NativeEditBoxLinux::clearCallbacks()
{
    onBlur = nullptr;
    onFocus = nullptr;
    onError = nullptr;
    onKeyPress = nullptr;
    onKeyDown = nullptr;
    onKeyUp = nullptr;
}

void NativeEditBoxLinux::load()
{
    // Kept apart from the constructor because the ready callback uses the owner's _native, which
    // is not assigned until construction has returned.
    GXEditBox* box = _owner->getEditBox();
    const GXRect area = box->getTextAreaRect();
    // The page becomes a child of the box, so the text area is given in the box's own coordinates.
    // The high z-order puts it above the labels.
    _page->setPosition(area.origin);
    _page->setContentSize(area.size);
    if (!_page->getParent())
        box->addChild(_page, 10000);
    auto ready = _onReady;
    if (ready)
        ready();
}

void NativeEditBoxLinux::setPassword(bool password) { _page->setInputType(password ? "password" : "text"); }

void NativeEditBoxLinux::setFont(const std::string& name, float size)
{
    // The stream writes 24.0f as "24", giving "24px" with no trailing zeros.
    std::ostringstream px;
    px << size << "px";
    _page->setStyleProperty("font-family", name);
    _page->setStyleProperty("font-size", px.str());
}

void NativeEditBoxLinux::setValue(const std::string& utf8) { _page->setValue(utf8); }

std::string NativeEditBoxLinux::getValue() const { return _page->getValue(); }

void NativeEditBoxLinux::show()
{
    _page->setVisible(true);
    _page->focus(); // the field is autofocus
}

void NativeEditBoxLinux::hide()
{
    _page->setVisible(false);
    _page->blur();
}

// --- the platform half ----------------------------------------------------

GXEditBoxImplLinux::GXEditBoxImplLinux(GXEditBox* editBox) : _editBox(editBox) {}

GXEditBoxImplLinux::~GXEditBoxImplLinux()
{
    // The field goes before the labels, with its callbacks cleared, so that blurring the page
    // cannot reach finishEditing and touch a label during destruction.
    if (_native)
        _native->clearCallbacks();
    _native.reset();
    if (_label)
        _label->release();
    if (_placeholderLabel)
        _placeholderLabel->release();
}

bool GXEditBoxImplLinux::initWithSize(const GXSize& size)
{
    // The text is 12 less than the box height but at least 1: a height of 40 gives 28, a height of
    // 10 gives 1.
    const float fontSize = std::max(1.0f, size.height - 12);
    for (GXLabelTTF** slot : {&_label, &_placeholderLabel}) {
        GXLabelTTF* l = GXLabelTTF::create("", "", fontSize);
        // One reference is held here besides the parent's, and it is dropped in the destructor or
        // when setTextLabel replaces the label.
        l->retain();
        l->setAnchorPoint(GXPoint(0, 0.5f));
        l->setPosition(GXPoint(5, size.height * 0.5f));
        _editBox->addChild(l);
        *slot = l;
    }
    _label->setColor(_fontColor);
    _placeholderLabel->setColor(gxColor3B{166, 166, 166});
    _editSize = size;
    return true;
}

void GXEditBoxImplLinux::setFont(const char* fontName, int fontSize)
{
    // Both labels change, so a different placeholder font has to be set after this call.
    for (GXLabelTTF* l : {_label, _placeholderLabel}) {
        l->setFontName(fontName);
        l->setFontSize(static_cast<float>(fontSize));
    }
}

void GXEditBoxImplLinux::setFontColor(const gxColor3B& color)
{
    _fontColor = color;
    _label->setColor(color);
}

void GXEditBoxImplLinux::setPlaceholderFont(const char* fontName, int fontSize)
{
    _placeholderLabel->setFontName(fontName);
    _placeholderLabel->setFontSize(static_cast<float>(fontSize));
}

void GXEditBoxImplLinux::setPlaceholderFontColor(const gxColor3B& color) { _placeholderLabel->setColor(color); }

void GXEditBoxImplLinux::setText(const char* text)
{
    if (!text)
        return;
    // Repaired first, so that the label, the character count and later comparisons work on valid
    // UTF-8.
    _text = TextInputPage::repairUtf8(text);
    // A password shows one star per character, not per byte: five letters with one umlaut take six
    // bytes but give five stars. The flag is read here, so changing it later does not redraw text
    // already set.
    if (_inputFlag == GXEditBox::kPasswordFlag)
        _label->setString(std::string(static_cast<size_t>(gx_utf8_strlen(_text.c_str(), -1)), '*').c_str());
    else
        _label->setString(_text.c_str());
    // During an edit the page shows the text and both labels stay hidden; finishEditing brings
    // them back.
    if (!_editing) {
        _label->setVisible(!_text.empty());
        _placeholderLabel->setVisible(_text.empty());
    }
}

void GXEditBoxImplLinux::setPlaceHolder(const char* text)
{
    if (text)
        _placeholderLabel->setString(text);
}

void GXEditBoxImplLinux::applyTextAreaLayout()
{
    const GXRect r = _editBox->getTextAreaRect();
    for (GXLabelTTF* l : {_label, _placeholderLabel}) {
        l->ignoreAnchorPointForPosition(false);
        l->setAnchorPoint(GXPoint(0, 0.5f));
        l->setHorizontalAlignment(kGXTextAlignmentLeft);
        l->setVerticalAlignment(kGXVerticalTextAlignmentCenter);
        // With the anchor at left middle, an area at (5, 4) of 190 x 32 puts the label at (5, 20).
        l->setPosition(GXPoint(r.origin.x, r.origin.y + r.size.height / 2));
        l->setDimensions(r.size);
    }
}

void GXEditBoxImplLinux::setTextLabel(GXLabelTTF* label)
{
    // Passing the current label again must stop here, since the code below would release it before
    // retaining it.
    if (!label || label == _label)
        return;
    _label->removeFromParentAndCleanup(true);
    _label->release();
    _label = label;
    // Retained before it leaves its old parent, whose reference may be the last one.
    _label->retain();
    _label->removeFromParentAndCleanup(false);
    _label->setVisible(false);
    _editBox->addChild(_label, 9999);
    // Copies: setFont and setFontColor write back into the label itself.
    const std::string fontName = _label->getFontName();
    const int fontSize = static_cast<int>(_label->getFontSize());
    const gxColor3B color = _label->getColor();
    // Goes through the box, not straight to the label, so that the box's own font and colour
    // fields follow the new label. A fractional font size has been cut to a whole number.
    _editBox->setFont(fontName.c_str(), fontSize);
    _editBox->setFontColor(color);
}

void GXEditBoxImplLinux::openKeyboard()
{
    // Text, font name and size are copied here and captured by value, so the ready callback does
    // not depend on later changes to the label.
    const std::string text = _text;
    const std::string fontName = _label->getFontName();
    // The page lies in the control's own space, not in a window of its own:
    // at the label's size the text stays as large as at rest at any window size.
    const float fontSize = _label->getFontSize();
    _native.reset(); // a previous field goes first: one page has the keyboard
    _native = std::make_unique<NativeEditBoxLinux>(
        this, [this, fontName, text, fontSize] { onReady(fontName, text, fontSize); });
    _native->load();
}

void GXEditBoxImplLinux::onReady(const std::string& fontName, const std::string& text, float fontSize)
{
    _native->setPassword(_inputFlag == GXEditBox::kPasswordFlag);
    _native->setFont(fontName, fontSize);
    _native->setValue(text);
    if (TextInputPage* page = _native->getPage())
        page->setAcceptor([this](const std::string& value) { return accepts(value); });
    _label->setVisible(false);
    _placeholderLabel->setVisible(false);
    // Set before the page is shown, so that a delegate calling setText on focus does not make the
    // labels visible under the page.
    _editing = true;
    // Must come before show, whose focus call can trigger onFocus at once.
    installCallbacks();
    if (!_native->windowShown) {
        _native->windowShown = true;
        _native->show();
    }
}

void GXEditBoxImplLinux::installCallbacks()
{
    _native->onBlur = [this] { finishEditing(); };
    _native->onError = [this] { finishEditing(); };
    _native->onFocus = [this] {
        if (_delegate)
            _delegate->editBoxDidBeginEditing(_editBox);
    };
    _native->onKeyPress = [](const std::string&) {};
    _native->onKeyDown = [](const std::string&) {};
    _native->onKeyUp = [this](const std::string& key) {
        // Tab arrives as "U+0009". After finishEditing the field is gone, so the handler returns
        // without touching _native again.
        if (key == "Enter" || key == "U+0009") {
            finishEditing(key == "Enter");
            return;
        }
        if (_delegate) {
            const std::string value = _native->getValue();
            // Stored before the delegate hears of it, so a delegate that asks the box sees the new
            // text. finishEditing then finds no difference and does not report the same change
            // twice.
            setText(value.c_str());
            _delegate->editBoxTextChanged(_editBox, value);
        }
    };
}

bool GXEditBoxImplLinux::accepts(const std::string& value) const
{
    // Counts characters, not bytes, and a limit of zero or less means no limit. With a limit of 3,
    // three umlauts pass although they take six bytes.
    return _maxLength <= 0 || gx_utf8_strlen(value.c_str(), -1) <= _maxLength;
}

void GXEditBoxImplLinux::finishEditing(bool byReturn)
{
    // A second ending, such as a blur after Enter, finds no field and does nothing.
    if (!_native)
        return;
    // Set before the delegate runs, because editBoxReturnPressed is sent for other endings too and
    // this flag tells them apart.
    _editBox->setEndedByReturnKey(byReturn);
    // Copied out now, since the page that holds it is destroyed below.
    const std::string value = _native->getValue();
    const bool changed = value != _text;
    if (changed)
        setText(value.c_str());
    // The field goes first, so that a delegate may start a new edit.
    _native->clearCallbacks();
    if (_native->windowShown) {
        _native->windowShown = false;
        _native->hide();
    }
    _label->setVisible(true);
    _placeholderLabel->setVisible(value.empty());
    _editing = false;
    _native.reset();
    if (_delegate) {
        if (changed)
            _delegate->editBoxTextChanged(_editBox, _text);
        _delegate->editBoxReturnPressed(_editBox);
        _delegate->editBoxDidEndEditing(_editBox);
    }
}

void GXEditBoxImplLinux::closeKeyboard()
{
    if (!_native)
        return;
    // Cleared before hiding, so the blur does not run finishEditing: the typed value is not taken
    // over here and the delegate hears nothing.
    _native->clearCallbacks();
    if (_native->windowShown) {
        _native->windowShown = false;
        _native->hide();
    }
    _label->setVisible(true);
}

} // namespace extension
} // namespace gx
