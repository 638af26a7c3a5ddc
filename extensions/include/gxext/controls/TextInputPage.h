#pragma once
// The text field the player types into while an edit box or a multi-line
// text box is being edited: a small page of one element (an input or a text
// area with its value, type and style properties) drawn inside the GL window
// over the control, fed by the window's key and text-input events.
//
// Contract:
// - While focused, the page owns the keyboard: typed UTF-8 text goes in at
//   the caret (Return adds a line break only to a text area, control
//   characters are dropped), Backspace removes the character before the
//   caret and Delete the one after it, and the focus engine leaves keys
//   alone. focus() and blur() run the focus and blur hooks; only one page is
//   focused at a time.
// - A single line edits as a desktop field does: a blinking caret, Left and
//   Right move it a character, Home and End to either end; setValue puts it
//   at the end. A text area keeps its caret at the end and draws none.
// - An acceptor, when set, bounds the value: of a typed text only as much
//   goes in as keeps the acceptor's answer true; nothing refused is typed.
// - Each key runs the key-down hook, typed text the key-press hook (with the
//   decimal character code) and each release the key-up hook, with key
//   identifiers such as "Enter", "U+0009", "U+0041", "Left"; identifiers are
//   cut to kMaxIdentifierBytes bytes on a character boundary. The release
//   of a key pressed before the page took the focus (the Return that opened
//   it) runs nothing.
// - Values are kept valid UTF-8: invalid bytes become U+FFFD; any code
//   point, also above U+FFFF, survives setValue and getValue.
// - A hook may destroy the page's owner: the page keeps itself alive and
//   runs a copy of the hook. A hook that throws is caught here, logged
//   without the typed text, and reported through the error hook.
// - A left click in the window outside the control the page lies over (its
//   parent, else the page) ends the edit: the page blurs on the next frame,
//   after the click has gone to whatever it hit.
// - Nothing typed is ever logged.
// - The page shows the text inside itself: a text area wraps it at the
//   page's width and, taller than the page, shows its end; a single line
//   wider than the page shows the part around the caret. Both cut at a
//   character boundary.
// - Main thread only.
#include "gx/GXLabelTTF.h"
#include "gx/GXLayerColor.h"
#include "gx/GXTouchDispatcher.h"

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace gx {
namespace extension {

class TextInputPage : public GXLayerColor {
public:
    using Hook = std::function<void()>;
    using KeyHook = std::function<void(const std::string&)>;
    using Acceptor = std::function<bool(const std::string& value)>;
    static constexpr size_t kMaxIdentifierBytes = 254;

    // elementId: "input" (single line) or "input_vrn_area" (text area).
    static TextInputPage* create(const std::string& elementId, bool textArea);
    ~TextInputPage() override;

    const std::string& getElementId() const { return _elementId; }
    bool isTextArea() const { return _textArea; }
    void setInputType(const std::string& type); // "text" or "password"
    const std::string& getInputType() const { return _type; }
    void setValue(const std::string& utf8);
    const std::string& getValue() const { return _value; }
    void setStyleProperty(const std::string& name, const std::string& value);
    std::string getStyleProperty(const std::string& name) const;

    void focus();
    void blur();
    bool isFocused() const { return _focused; }
    static TextInputPage* focusedPage();

    Hook onFocus, onBlur, onError;
    KeyHook onKeyDown, onKeyUp, onKeyPress;
    void clearHooks();

    // Input, as the window delivers it.
    void insertText(const std::string& utf8);
    void deleteBackward();
    void deleteForward();
    // The caret, in characters from the start of the value.
    std::size_t getCaret() const;
    void setCaret(std::size_t characters);
    void setAcceptor(Acceptor accept) { _accept = std::move(accept); }
    // The caret's bar (a child of the page) and whether it shows right now.
    GXLayerColor* getCaretNode() const { return _caretNode; }
    bool isCaretShown() const;
    bool keyPressed(GXKeyCode code) override;
    bool keyReleased(GXKeyCode code) override;
    bool keyBackClicked() override;
    bool keyEnterClicked() override { return false; }
    void update(float delta) override;
    // A left click at a window point (pixels, origin top-left); the window layer's watch calls it.
    void noteWindowClick(float windowX, float windowY);
    // Whether a window point lies on the control being edited.
    bool isOnControl(float windowX, float windowY);

    static std::string repairUtf8(const std::string& text);
    static std::string clampIdentifier(const std::string& identifier);
    static std::string keyIdentifier(GXKeyCode code);
    // What the page shows for the value (one "*" per character for a password).
    std::string displayedText() const;
    // The label drawing what the page shows of it.
    GXLabelTTF* getTextLabel() const { return _label; }

    void setContentSize(const GXSize& size) override;

private:
    TextInputPage() = default;
    bool initPage(const std::string& elementId, bool textArea);
    void runHook(const Hook& hook);
    void runKeyHook(const KeyHook& hook, const std::string& argument);
    void refresh();
    bool labelFits(const GXSize& room);
    void showEndThatFits(const std::string& text, const GXSize& room);
    void showAroundCaret(const std::string& text, const GXSize& room);
    float textWidth(const std::string& text) const;
    void edited();
    static constexpr float kTextMargin = 2.0f;
    static constexpr float kCaretWidth = 2.0f;
    static constexpr float kBlinkPeriod = 1.0f; // seconds; shown for the first 60 %

    std::string _elementId;
    bool _textArea = false;
    std::string _type = "text";
    std::string _value;
    std::map<std::string, std::string> _style;
    bool _focused = false;
    bool _clickedElsewhere = false;
    GXLabelTTF* _label = nullptr;
    GXLayerColor* _caretNode = nullptr;
    std::size_t _caretByte = 0;  // on a character boundary of _value
    std::size_t _firstShown = 0; // the first character a long single line shows
    float _blink = 0;
    Acceptor _accept;
    std::set<GXKeyCode> _pressed;
};

} // namespace extension
} // namespace gx
