#pragma once
// The single-line text field of the GUI. At rest a button with nine-slice
// backgrounds whose label shows the text (one "*" per character for a
// password) or a grey placeholder; a click opens a text field over the text
// area, and Enter, Tab or losing the focus copies the typed value back and
// tells the delegate.
//
// Contract:
// - The control talks to its platform half only through GXEditBoxImpl;
//   create makes the Linux half (GXEditBoxImplLinux) and owns it.
// - Forwarding operations do nothing when the half is missing; getText then
//   answers ""; a null text, placeholder or font name changes nothing.
// - Delegate events: editBoxDidBeginEditing when the field takes the focus;
//   with a delegate, editBoxTextChanged (control, field text) on each key-up
//   other than Enter and Tab; on finishing, editBoxTextChanged when the text
//   changed, then editBoxReturnPressed, then editBoxDidEndEditing;
//   endedByReturnKey tells, during and after these, whether the Return key
//   ended that edit (false for Tab, a click elsewhere and before any edit).
// - The field edits as a desktop field does (caret, arrows, Home, End,
//   Backspace and Delete at the caret; see TextInputPage). Enter or Space
//   on a focused box opens it without typing; Enter or Tab ends the edit.
// - With setMaxLength (characters; 0 or less for none) typing stops at
//   that many characters, as much of a typed text going in as fits; setText
//   is not cut. What does not fit is dropped without a word.
// - Keyboard notices move the control only while adjustsForKeyboard is set.
// - Main thread only.
#include "gxext/controls/GXControlButton.h"
#include "gxext/controls/GXScale9Sprite.h"

#include "gx/GXLabelTTF.h"
#include "gx/GXTextFieldTTF.h"

#include <memory>
#include <string>

namespace gx {
namespace extension {

class GXEditBox;

class GXEditBoxDelegate {
public:
    virtual ~GXEditBoxDelegate() = default;
    virtual void editBoxDidBeginEditing(GXEditBox*) {}
    virtual void editBoxDidEndEditing(GXEditBox*) {}
    virtual void editBoxTextChanged(GXEditBox*, const std::string&) {}
    virtual void editBoxReturnPressed(GXEditBox*) {}
};

class GXEditBoxImpl {
public:
    virtual ~GXEditBoxImpl() = default;
    virtual bool initWithSize(const GXSize& size) = 0;
    virtual void setFont(const char* fontName, int fontSize) = 0;
    virtual void setFontColor(const gxColor3B& color) = 0;
    virtual void setPlaceholderFont(const char* fontName, int fontSize) = 0;
    virtual void setPlaceholderFontColor(const gxColor3B& color) = 0;
    virtual void setInputMode(int mode) = 0;
    virtual void setInputFlag(int flag) = 0;
    virtual void setMaxLength(int length) = 0;
    virtual int getMaxLength() = 0;
    virtual void setReturnType(int type) = 0;
    virtual bool isEditing() = 0;
    virtual void setText(const char* text) = 0;
    virtual const char* getText() = 0;
    virtual void setPlaceHolder(const char* text) = 0;
    virtual void moveForKeyboard(float duration, float distance) = 0;
    virtual void openKeyboard() = 0;
    virtual void closeKeyboard() = 0;
    virtual void setPosition(const GXPoint& position) = 0;
    virtual void setVisible(bool visible) = 0;
    virtual void setContentSize(const GXSize& size) = 0;
    virtual void setAnchorPoint(const GXPoint& anchor) = 0;
    virtual void visit() = 0;
    virtual void onEnter() = 0;
    virtual void setAutocorrectionType(int type) = 0;
    virtual void setClearsOnBeginEditing(int value) = 0;
    virtual void setClearButtonMode(int mode) = 0;
    virtual void applyTextAreaLayout() = 0;
    virtual GXLabelTTF* getTextLabel() = 0;
    virtual void setTextLabel(GXLabelTTF* label) = 0;
    virtual void setDelegate(GXEditBoxDelegate* delegate) = 0;
};

class GXEditBox : public GXControlButton, public GXIMEDelegate {
public:
    static constexpr int kPasswordFlag = 1;

    static GXEditBox* create(const GXSize& size, GXScale9Sprite* normal, GXScale9Sprite* highlighted = nullptr,
                             GXScale9Sprite* disabled = nullptr);
    ~GXEditBox() override;

    void setText(const char* text);
    std::string getText() const;
    void setPlaceHolder(const char* text);
    const std::string& getPlaceHolder() const { return _placeHolder; }
    void setFont(const char* fontName, int fontSize);
    void setFontColor(const gxColor3B& color);
    void setInputFlag(int flag);
    int getInputFlag() const { return _inputFlag; }
    void setDelegate(GXEditBoxDelegate* delegate);
    GXEditBoxDelegate* getDelegate() const { return _delegate; }
    void setAutocorrectionType(int type);
    void setClearButtonMode(int mode);
    void setClearsOnBeginEditing(int value);
    void setTextAreaLayout(const GXRect& layout);
    const GXRect& getTextAreaLayout() const { return _textAreaLayout; }
    GXRect getTextAreaRect() const;
    void setTextLabel(GXLabelTTF* label);
    void setMaxLength(int characters);
    int getMaxLength() const;
    void setAdjustsForKeyboard(bool adjusts) { _adjustsForKeyboard = adjusts; }
    bool getAdjustsForKeyboard() const { return _adjustsForKeyboard; }
    float getAdjustHeight() const { return _adjustHeight; }
    GXEditBoxImpl* getImpl() const { return _impl.get(); }
    bool endedByReturnKey() const { return _endedByReturnKey; }
    void setEndedByReturnKey(bool byReturn) { _endedByReturnKey = byReturn; }

    void touchDownAction(GXObject* sender, unsigned int event);

    void onEnter() override;
    void onExit() override;
    void visit() override;
    void setVisible(bool visible) override;
    void setAnchorPoint(const GXPoint& point) override;
    using GXControlButton::setPosition;
    void setPosition(const GXPoint& position) override;
    void setContentSize(const GXSize& size) override;

    void keyboardWillShow(GXIMEKeyboardNotificationInfo& info) override;
    void keyboardWillHide(GXIMEKeyboardNotificationInfo& info) override;

private:
    GXEditBox() = default;

    std::unique_ptr<GXEditBoxImpl> _impl;
    GXEditBoxDelegate* _delegate = nullptr;
    int _inputFlag = 5;
    std::string _text;
    std::string _placeHolder;
    std::string _fontName;
    int _fontSize = -1;
    gxColor3B _fontColor{255, 255, 255};
    float _adjustHeight = 0;
    bool _adjustsForKeyboard = true;
    GXRect _textAreaLayout;
    bool _endedByReturnKey = false;
};

} // namespace extension
} // namespace gx
