#pragma once
// The Linux platform half of the edit box: two engine labels (text and
// placeholder) on the control, and while editing a NativeEditBoxLinux, the
// page with one input element laid over the control's text area.
//
// Contract:
// - openKeyboard makes a new native field (replacing a previous one); when
//   its page is ready the field is set to password mode for input flag 1,
//   gets the font and the text, is shown and takes the focus; the labels
//   hide while editing. Typing stops at the control's maximum length in
//   characters, when it has one.
// - Finishing (Enter, Tab, blur, or a failing hook) copies the value back,
//   tells the delegate and deletes the field; closeKeyboard only hides it.
// - The key hooks never log what is typed.
// - Main thread only.
#include "gxext/controls/GXEditBox.h"
#include "gxext/controls/TextInputPage.h"

#include <functional>
#include <memory>
#include <string>

namespace gx {
namespace extension {

class GXEditBoxImplLinux;

// The single-line field of one editing run.
class NativeEditBoxLinux {
public:
    NativeEditBoxLinux(GXEditBoxImplLinux* owner, std::function<void()> onReady);
    ~NativeEditBoxLinux();
    NativeEditBoxLinux(const NativeEditBoxLinux&) = delete;
    NativeEditBoxLinux& operator=(const NativeEditBoxLinux&) = delete;

    // Lays the page over the control's text area and runs the ready callback.
    void load();
    void setPassword(bool password);
    void setFont(const std::string& name, float size);
    void setValue(const std::string& utf8);
    std::string getValue() const;
    void show();
    void hide();
    void clearCallbacks();
    TextInputPage* getPage() const { return _page; }

    bool windowShown = false;
    std::function<void()> onBlur, onFocus, onError;
    std::function<void(const std::string&)> onKeyPress, onKeyDown, onKeyUp;

private:
    GXEditBoxImplLinux* _owner;
    std::function<void()> _onReady;
    TextInputPage* _page = nullptr; // retained
};

class GXEditBoxImplLinux : public GXEditBoxImpl {
public:
    explicit GXEditBoxImplLinux(GXEditBox* editBox);
    ~GXEditBoxImplLinux() override;

    bool initWithSize(const GXSize& size) override;
    void setFont(const char* fontName, int fontSize) override;
    void setFontColor(const gxColor3B& color) override;
    void setPlaceholderFont(const char* fontName, int fontSize) override;
    void setPlaceholderFontColor(const gxColor3B& color) override;
    void setInputMode(int mode) override { _inputMode = mode; }
    void setInputFlag(int flag) override { _inputFlag = flag; }
    void setMaxLength(int length) override { _maxLength = length; }
    int getMaxLength() override { return _maxLength; }
    void setReturnType(int type) override { _returnType = type; }
    bool isEditing() override { return _editing; }
    void setText(const char* text) override;
    const char* getText() override { return _text.c_str(); }
    void setPlaceHolder(const char* text) override;
    void moveForKeyboard(float, float) override {}
    void openKeyboard() override;
    void closeKeyboard() override;
    void setPosition(const GXPoint&) override {}
    void setVisible(bool) override {}
    void setContentSize(const GXSize&) override {}
    void setAnchorPoint(const GXPoint&) override {}
    void visit() override {}
    void onEnter() override {}
    void setAutocorrectionType(int) override {}
    void setClearsOnBeginEditing(int) override {}
    void setClearButtonMode(int) override {}
    void applyTextAreaLayout() override;
    GXLabelTTF* getTextLabel() override { return _label; }
    void setTextLabel(GXLabelTTF* label) override;
    void setDelegate(GXEditBoxDelegate* delegate) override { _delegate = delegate; }

    GXEditBox* getEditBox() const { return _editBox; }
    GXLabelTTF* getPlaceholderLabel() const { return _placeholderLabel; }
    NativeEditBoxLinux* getNativeEditBox() const { return _native.get(); }
    // byReturn: the Return key ended the edit (not Tab, a click elsewhere or an error).
    void finishEditing(bool byReturn = false);
    // Whether a value keeps the control's maximum length.
    bool accepts(const std::string& value) const;

private:
    void onReady(const std::string& fontName, const std::string& text, float fontSize);
    void installCallbacks();

    GXEditBoxDelegate* _delegate = nullptr;
    GXEditBox* _editBox;
    GXLabelTTF* _label = nullptr; // retained
    int _inputMode = 6;
    int _inputFlag = 5;
    int _returnType = 0;
    std::string _text;
    gxColor3B _fontColor{255, 255, 255};
    int _maxLength = -1;
    GXSize _editSize;
    std::unique_ptr<NativeEditBoxLinux> _native;
    GXLabelTTF* _placeholderLabel = nullptr; // retained
    bool _editing = false;
};

} // namespace extension
} // namespace gx
