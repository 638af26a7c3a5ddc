/*
 * Implements an editable text field, either one line with a movable caret or a text area that is
 * typed into at its end. One page at a time holds the keyboard: focus() takes over the key
 * delegate, text handlers, capture flag and click watch, and blur() gives them back. Typed text
 * and keys change _value and _caretByte, then edited() restarts the blink and refresh() lays out
 * the label and caret. _value is kept as valid UTF-8 and _caretByte on a character boundary, which
 * the editing methods rely on. Hooks are called through runHook(), which keeps the page alive
 * meanwhile.
 */
#include "gxext/controls/TextInputPage.h"

#include "gxext/focus/FocusEngine.h"

#include "gx/GXAmbientChanges.h"
#include "gx/GXDirector.h"
#include "gx/GXImage.h"
#include "gx/GXLog.h"
#include "gxplatform/GXEGLView.h"

#include <SDL.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace gx {
namespace extension {

namespace {
TextInputPage* sFocused = nullptr;

// A byte that begins a character (not one of UTF-8's continuation bytes).
bool beginsCharacter(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) != 0x80; }

// Length of the valid UTF-8 sequence at s[i], 0 when invalid.
size_t sequenceLength(const std::string& s, size_t i)
{
    const auto c = static_cast<unsigned char>(s[i]);
    size_t n;
    unsigned int cp;
    if (c < 0x80)
        return 1;
    // The lead byte gives the length and the top bits of the code point. For C3 A9, n is 2 and cp
    // starts as 3; the loop below makes it (3 << 6) | 0x29 = 0xE9.
    if ((c & 0xE0) == 0xC0)
        n = 2, cp = c & 0x1F;
    else if ((c & 0xF0) == 0xE0)
        n = 3, cp = c & 0x0F;
    else if ((c & 0xF8) == 0xF0)
        n = 4, cp = c & 0x07;
    else
        return 0;
    if (i + n > s.size())
        return 0;
    for (size_t k = 1; k < n; ++k) {
        const auto t = static_cast<unsigned char>(s[i + k]);
        if ((t & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (t & 0x3F);
    }
    // Indexed by sequence length: a code point below its entry was written with more bytes than it
    // needs. C0 80 decodes to 0, which is under 0x80, and is refused, as are surrogates and values
    // above 0x10FFFF.
    const unsigned int minimum[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < minimum[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return n;
}

size_t characterCount(const std::string& s)
{
    size_t count = 0;
    for (char c : s)
        if (beginsCharacter(c))
            ++count;
    return count;
}

// Byte offset of each character of s, and s.size() last.
std::vector<size_t> characterStarts(const std::string& s)
{
    // The result is never empty, and its size less one is the number of characters. "aé" gives 0,
    // 1, 3 and an empty string gives just 0.
    std::vector<size_t> starts;
    for (size_t i = 0; i < s.size(); ++i)
        if (beginsCharacter(s[i]))
            starts.push_back(i);
    starts.push_back(s.size());
    return starts;
}
} // namespace

TextInputPage* TextInputPage::create(const std::string& elementId, bool textArea)
{
    auto* page = new TextInputPage();
    if (!page->initPage(elementId, textArea)) {
        delete page;
        return nullptr;
    }
    page->autorelease();
    return page;
}

bool TextInputPage::initPage(const std::string& elementId, bool textArea)
{
    // White at 60 % under the text, as the field's page background.
    if (!initWithColor(gxColor4B{255, 255, 255, 153}))
        return false;
    _elementId = elementId;
    _textArea = textArea;
    setAssignedName("textInputPage");
    _label = GXLabelTTF::create("", "", 16);
    _label->setAnchorPoint(GXPoint(0, textArea ? 1.0f : 0.5f));
    _label->setColor(gxColor3B{0, 0, 0});
    addChild(_label);
    _caretNode = GXLayerColor::create(gxColor4B{0, 0, 0, 255}, kCaretWidth, 16);
    _caretNode->setVisible(false);
    addChild(_caretNode, 1);
    refresh();
    return true;
}

TextInputPage::~TextInputPage()
{
    // Hooks go first so that blur() finds onBlur empty and runHook() returns before it would
    // retain an object already being destroyed. The blur itself is needed because the event watch
    // and the text handlers hold this pointer.
    clearHooks();
    if (_focused)
        blur();
}

void TextInputPage::clearHooks()
{
    onFocus = nullptr;
    onBlur = nullptr;
    onError = nullptr;
    onKeyDown = nullptr;
    onKeyUp = nullptr;
    onKeyPress = nullptr;
}

TextInputPage* TextInputPage::focusedPage() { return sFocused; }

void TextInputPage::setInputType(const std::string& type)
{
    _type = type == "password" ? "password" : "text";
    refresh();
}

void TextInputPage::setValue(const std::string& utf8)
{
    // Repairing here and in insertText() is what keeps _value valid. The _accept bound is not
    // consulted for a value set from code.
    _value = repairUtf8(utf8);
    _caretByte = _value.size();
    edited();
}

std::size_t TextInputPage::getCaret() const { return characterCount(_value.substr(0, _caretByte)); }

void TextInputPage::setCaret(std::size_t characters)
{
    if (_textArea)
        return;
    // The position counts characters and is capped at the end of the text, so the Right key can
    // ask for one past the last. In "aé", 1 becomes byte 1, while 2 or more becomes byte 3.
    const std::vector<size_t> starts = characterStarts(_value);
    _caretByte = starts[std::min(characters, starts.size() - 1)];
    edited();
}

bool TextInputPage::isCaretShown() const { return _caretNode && _caretNode->isVisible(); }

// After any change of value or caret: the caret shows at once, then blinks.
void TextInputPage::edited()
{
    _blink = 0;
    refresh();
}

void TextInputPage::setStyleProperty(const std::string& name, const std::string& value)
{
    // Every property is stored for getStyleProperty(), but only the two below change the label.
    // The size is read with atof, so "18px" gives 18, while "large" gives 0 and leaves the font
    // size alone.
    _style[name] = value;
    if (name == "font-family")
        _label->setFontName(value.c_str());
    else if (name == "font-size" && std::atof(value.c_str()) > 0)
        _label->setFontSize(static_cast<float>(std::atof(value.c_str())));
    refresh();
}

std::string TextInputPage::getStyleProperty(const std::string& name) const
{
    auto it = _style.find(name);
    return it == _style.end() ? std::string() : it->second;
}

std::string TextInputPage::displayedText() const
{
    // One star per character, not per byte, so that a caret counted in characters in _value points
    // to the same place in the shown text.
    if (_type == "password")
        return std::string(characterCount(_value), '*');
    return _value;
}

void TextInputPage::setContentSize(const GXSize& size)
{
    GXLayerColor::setContentSize(size);
    refresh();
}

void TextInputPage::refresh()
{
    // The size can be set before initPage() has made the children. Testing the label covers the
    // caret node too, as both exist by the time initPage() calls refresh().
    if (!_label)
        return;
    const GXSize& size = getContentSize();
    _label->setPosition(GXPoint(kTextMargin, _textArea ? size.height - kTextMargin : size.height / 2));
    const GXSize room(size.width - 2 * kTextMargin, size.height - 2 * kTextMargin);
    // A text area wraps its lines at the page's width.
    _label->setDimensions(_textArea && room.width > 0 ? GXSize(room.width, 0) : GXSizeZero);
    if (_textArea)
        showEndThatFits(displayedText(), room);
    else
        showAroundCaret(displayedText(), room);
    // The caret is visible for the first 60 % of each period. update() uses the same test, and the
    // two must agree or the caret would flicker.
    _caretNode->setVisible(_focused && !_textArea && std::fmod(_blink, kBlinkPeriod) < 0.6f * kBlinkPeriod);
}

float TextInputPage::textWidth(const std::string& text) const
{
    if (text.empty())
        return 0;
    GXSize size;
    int fitted = 0;
    const int fontSize = std::max(1, static_cast<int>(_label->getFontSize()));
    GXImage::calculateStringSize(text.c_str(), _label->getFontName().c_str(), fontSize, size, fitted, fontSize, 0, 0,
                                 false);
    return size.width;
}

// A single line wider than the page shows the characters around the caret:
// the window of shown characters moves only as far as the caret needs.
void TextInputPage::showAroundCaret(const std::string& text, const GXSize& room)
{
    const std::vector<size_t> starts = characterStarts(text);
    const size_t count = starts.size() - 1;
    const size_t caret = std::min(getCaret(), count);
    auto part = [&](size_t from, size_t to) { return text.substr(starts[from], starts[to] - starts[from]); };
    if (room.width <= 0 || textWidth(text) <= room.width) {
        _firstShown = 0;
        _label->setString(text.c_str());
    } else {
        // Suppose five equally wide characters fit and the text has eight. With the caret at 8 the
        // window starts at 3; moving the caret back to 5 leaves it there, and moving it to 2 pulls
        // the start to 2, showing characters 2 to 6.
        _firstShown = std::min(_firstShown, caret);
        while (_firstShown < caret && textWidth(part(_firstShown, caret)) > room.width)
            ++_firstShown;
        size_t end = caret;
        while (end < count && textWidth(part(_firstShown, end + 1)) <= room.width)
            ++end;
        _label->setString(part(_firstShown, end).c_str());
        // The label's own measure has the last word.
        while (end > caret && !labelFits(room))
            _label->setString(part(_firstShown, --end).c_str());
    }
    // At font size 16 the caret is 19.2 high, unless the page has less room.
    const float height = std::min(room.height, std::max(8.0f, _label->getFontSize() * 1.2f));
    _caretNode->setContentSize(GXSize(kCaretWidth, height));
    // Centred on the gap between two characters.
    const float x = kTextMargin + textWidth(part(_firstShown, std::max(caret, _firstShown))) - kCaretWidth / 2;
    _caretNode->setPosition(
        GXPoint(std::clamp(x, 0.0f, getContentSize().width - kCaretWidth), (getContentSize().height - height) / 2));
}

bool TextInputPage::labelFits(const GXSize& room)
{
    // A text too large to be drawn at all draws nothing: that does not fit either.
    const GXSize& shown = _label->getContentSize();
    const bool drawn = (shown.width > 0 && shown.height > 0) || !_label->getString() || !*_label->getString();
    return drawn && shown.width <= room.width + 0.5f && (!_textArea || shown.height <= room.height + 0.5f);
}

// Text longer than the page shows its end, where the typing goes on: the
// shortest cut of whole characters off its start that lets the rest fit.
void TextInputPage::showEndThatFits(const std::string& text, const GXSize& room)
{
    _label->setString(text.c_str());
    if (room.width <= 0 || room.height <= 0 || labelFits(room))
        return;
    std::vector<size_t> starts;
    for (size_t i = 0; i < text.size(); ++i)
        if (beginsCharacter(text[i]))
            starts.push_back(i);
    starts.push_back(text.size());
    // Binary search between a cut known to be too long and one taken to fit; cutting everything
    // off counts as fitting without a trial. If only the last three of six characters fit, the
    // cuts tried are 3, 1 and 2, and the search ends with fits at 3. It relies on a shorter text
    // never needing more room.
    size_t tooLong = 0, fits = starts.size() - 1;
    while (fits - tooLong > 1) {
        const size_t middle = (tooLong + fits) / 2;
        _label->setString(text.substr(starts[middle]).c_str());
        if (labelFits(room))
            fits = middle;
        else
            tooLong = middle;
    }
    // The last cut tried may have been one that did not fit, so the label is set once more to the
    // chosen one.
    _label->setString(text.substr(starts[fits]).c_str());
}

namespace {
// Sees every window event as SDL queues it (main thread, inside the event pump).
int watchClicks(void* page, SDL_Event* e)
{
    if (e->type == SDL_MOUSEBUTTONDOWN && e->button.button == SDL_BUTTON_LEFT)
        static_cast<TextInputPage*>(page)->noteWindowClick(static_cast<float>(e->button.x),
                                                           static_cast<float>(e->button.y));
    // SDL ignores the result of an event watch, so the click still reaches its other receivers.
    return 0;
}
} // namespace

void TextInputPage::noteWindowClick(float windowX, float windowY)
{
    // Only a flag is set here. update() does the blur later, which keeps the onBlur hook and the
    // removal of the watch out of SDL's event callback.
    if (_focused && !isOnControl(windowX, windowY))
        _clickedElsewhere = true;
}

bool TextInputPage::isOnControl(float windowX, float windowY)
{
    // The parent counts as the control when there is one, so a click beside the page but within
    // its parent keeps the focus.
    GXNode* control = getParent() ? getParent() : this;
    GXEGLViewProtocol* view = GXDirector::hasSharedInstance() ? GXDirector::sharedDirector()->getOpenGLView() : nullptr;
    // Without a view the point cannot be converted; the click then counts as inside and the focus
    // stays.
    if (!view)
        return true;
    const GXRect world =
        GXRectApplyAffineTransform(GXRect(0, 0, control->getContentSize().width, control->getContentSize().height),
                                   control->nodeToWorldTransform());
    const GXRect& vp = view->getViewPortRect();
    const float x = (windowX - vp.origin.x) / view->getScaleX();
    // Window y runs downwards and world y upwards, hence the flip. With a frame height of 720, a
    // viewport origin of 60 and a scale of 2, window y 160 becomes (720 - 160 - 60) / 2 = 250.
    const float y = (view->getFrameSize().height - windowY - vp.origin.y) / view->getScaleY();
    return world.containsPoint(GXPoint(x, y));
}

void TextInputPage::update(float delta)
{
    const bool shown = std::fmod(_blink, kBlinkPeriod) < 0.6f * kBlinkPeriod;
    _blink += delta;
    // The caret node is touched only when the blink changes phase, not on every tick.
    if (shown != (std::fmod(_blink, kBlinkPeriod) < 0.6f * kBlinkPeriod)) {
        // The blink is a decoration: a field left alone is a settled screen.
        AmbientChanges ambient;
        _caretNode->setVisible(_focused && !_textArea && !shown);
    }
    if (!_clickedElsewhere)
        return;
    _clickedElsewhere = false;
    // Kept as the last step, since the onBlur hook may drop the last outside reference to the
    // page.
    blur();
}

void TextInputPage::focus()
{
    if (_focused)
        return;
    // The other page must blur before this one registers: its blur() clears the shared text
    // handlers and the keyboard capture, and would otherwise undo what is set up below.
    if (sFocused && sFocused != this)
        sFocused->blur();
    _focused = true;
    sFocused = this;
    if (GXDirector::hasSharedInstance() && GXDirector::sharedDirector()->getKeypadDispatcher())
        GXDirector::sharedDirector()->getKeypadDispatcher()->addDelegate(this);
    GXEGLView::setTextInputHandlers([this](const std::string& t) { insertText(t); }, [this] { deleteBackward(); });
    FocusEngine::setKeyboardCaptured(true);
    SDL_StartTextInput();
    _clickedElsewhere = false;
    SDL_AddEventWatch(watchClicks, this);
    scheduleUpdate();
    // A key already held now has no entry, so keyReleased() swallows its release without calling
    // onKeyUp.
    _pressed.clear();
    edited();
    // The hook runs after all the state is in place, so it may itself call blur() or change the
    // value.
    runHook(onFocus);
}

void TextInputPage::blur()
{
    if (!_focused)
        return;
    // Cleared before anything else, so a blur() called from the onBlur hook returns at once.
    _focused = false;
    if (sFocused == this)
        sFocused = nullptr;
    if (GXDirector::hasSharedInstance() && GXDirector::sharedDirector()->getKeypadDispatcher())
        GXDirector::sharedDirector()->getKeypadDispatcher()->removeDelegate(this);
    GXEGLView::setTextInputHandlers(nullptr, nullptr);
    FocusEngine::setKeyboardCaptured(false);
    // SDL removes a watch only when both the function and the pointer match those given in
    // focus().
    SDL_DelEventWatch(watchClicks, this);
    unscheduleUpdate();
    _clickedElsewhere = false;
    _caretNode->setVisible(false);
    runHook(onBlur);
}

void TextInputPage::insertText(const std::string& utf8)
{
    std::string text;
    // Control characters are dropped, a tab included, and a line break survives only in a text
    // area. The comparison is unsigned so that the bytes of multi-byte characters, all 0x80 or
    // above, pass.
    for (char c : repairUtf8(utf8)) {
        if (c == '\n') {
            if (_textArea)
                text += c;
        } else if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) {
            text += c;
        }
    }
    // A bound takes as much of the text as keeps it true.
    if (_accept) {
        const std::vector<size_t> starts = characterStarts(text);
        size_t keep = starts.size() - 1;
        // The longest beginning is tried first and loses one whole character per refusal. Each
        // trial shows _accept the complete value that would result. If nothing is accepted, the
        // text ends up empty and neither the value nor the hooks are touched.
        while (keep > 0 && !_accept(std::string(_value).insert(_caretByte, text.substr(0, starts[keep]))))
            --keep;
        text.resize(starts[keep]);
    }
    if (text.empty())
        return;
    if (_textArea)
        _caretByte = _value.size();
    _value.insert(_caretByte, text);
    _caretByte += text.size();
    edited();
    const auto first = static_cast<unsigned char>(text[0]);
    // The character code of the first character typed.
    unsigned int cp = first;
    // The text was repaired above, so n is 2 to 4 here. For "€", the bytes E2 82 AC give 2, then
    // 0x82, then 0x20AC, and the hook receives the decimal string "8364".
    if (first >= 0x80) {
        const size_t n = sequenceLength(text, 0);
        cp = first & (n == 2 ? 0x1F : n == 3 ? 0x0F : 0x07);
        for (size_t k = 1; k < n; ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(text[k]) & 0x3F);
    }
    // Called once per insertion, however many characters it held, and after the value has changed.
    runKeyHook(onKeyPress, std::to_string(cp));
}

void TextInputPage::deleteBackward()
{
    if (_textArea)
        _caretByte = _value.size();
    if (_caretByte == 0)
        return;
    // Steps back over continuation bytes so that a whole character goes. In "aé" with the caret at
    // byte 3, start moves from 2 to 1, two bytes are erased and the caret ends at 1.
    size_t start = _caretByte - 1;
    while (start > 0 && !beginsCharacter(_value[start]))
        --start;
    _value.erase(start, _caretByte - start);
    _caretByte = start;
    edited();
}

void TextInputPage::deleteForward()
{
    if (_textArea || _caretByte >= _value.size())
        return;
    size_t end = _caretByte + 1;
    while (end < _value.size() && !beginsCharacter(_value[end]))
        ++end;
    _value.erase(_caretByte, end - _caretByte);
    edited();
}

bool TextInputPage::keyPressed(GXKeyCode code)
{
    if (!_focused)
        return false;
    _pressed.insert(code);
    if (!_textArea) {
        const size_t caret = getCaret();
        switch (code) {
        case 8: // Left
            setCaret(caret > 0 ? caret - 1 : 0);
            break;
        case 9: // Right
            setCaret(caret + 1);
            break;
        case 107: // Home
            setCaret(0);
            break;
        case 83: // End
            setCaret(characterCount(_value));
            break;
        case 104: // Delete
            deleteForward();
            break;
        default:
            break;
        }
    }
    // The caret or text has already changed when the hook runs. Keys without an action above are
    // reported too.
    runKeyHook(onKeyDown, keyIdentifier(code));
    return true;
}

bool TextInputPage::keyReleased(GXKeyCode code)
{
    if (!_focused)
        return false;
    // A key pressed before the page took the keyboard is not the page's.
    if (!_pressed.erase(code))
        return true;
    runKeyHook(onKeyUp, keyIdentifier(code));
    return true;
}

bool TextInputPage::keyBackClicked()
{
    // Backspace reaches the page as a deletion; it must not go back a screen.
    if (_focused)
        _pressed.insert(5); // its release comes as 5
    return _focused;
}

void TextInputPage::runHook(const Hook& hook)
{
    if (!hook)
        return;
    // The hook may replace or clear the member it was called from, so a copy is run. The retain
    // keeps the page alive if the hook lets go of it, and the release comes after the last use of
    // the page.
    Hook copy = hook;
    retain();
    try {
        copy();
    } catch (const std::exception& e) {
        log(LogSeverity::error, "", std::string("text field hook failed: ") + e.what());
        Hook onErr = onError;
        if (onErr)
            onErr();
    }
    release();
}

void TextInputPage::runKeyHook(const KeyHook& hook, const std::string& argument)
{
    if (!hook)
        return;
    const std::string value = clampIdentifier(argument);
    // The hook is captured by value for the same reason, and a failure in it is logged and
    // reported through onError like that of a plain hook.
    runHook([hook, value] { hook(value); });
}

std::string TextInputPage::repairUtf8(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const size_t n = sequenceLength(text, i);
        if (n == 0) {
            // Each invalid byte becomes one U+FFFD, and reading resumes at the very next byte, so
            // a good character after a broken lead byte is kept. The result can be longer than the
            // input, since one byte turns into three.
            out += "\xEF\xBF\xBD";
            ++i;
        } else {
            out.append(text, i, n);
            i += n;
        }
    }
    return out;
}

std::string TextInputPage::clampIdentifier(const std::string& identifier)
{
    std::string s = repairUtf8(identifier);
    if (s.size() <= kMaxIdentifierBytes)
        return s;
    size_t end = kMaxIdentifierBytes;
    // s[end] is the first byte left out; if it continues a character, the cut would split that
    // character. With a limit of 4, "abcé" is cut back to "abc".
    while (end > 0 && !beginsCharacter(s[end]))
        --end;
    return s.substr(0, end);
}

std::string TextInputPage::keyIdentifier(GXKeyCode code)
{
    auto unicode = [](unsigned int cp) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "U+%04X", cp);
        return std::string(buf);
    };
    // Digits and letters are computed from their place in a run of codes: 19 gives '2' as "U+0032"
    // and 47 gives 'C' as "U+0043".
    if (code >= 17 && code <= 26)
        return unicode('0' + (code - 17));
    if (code >= 45 && code <= 70)
        return unicode('A' + (code - 45));
    switch (code) {
    case 4:
        return "Enter";
    case 5:
        return unicode(0x1B);
    case 6:
        return "Up";
    case 7:
        return "Down";
    case 8:
        return "Left";
    case 9:
        return "Right";
    case 15:
        return unicode(0x20);
    case 16:
        return unicode(0x09);
    case 83:
        return "End";
    case 104:
        return unicode(0x7F);
    case 107:
        return "Home";
    default:
        return "Unidentified";
    }
}

} // namespace extension
} // namespace gx
