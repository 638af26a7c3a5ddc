#pragma once
// The multi-line text entry (chat input, account text panels): a native
// smart layer whose platform half, a text-area page drawn in the GL window
// over the node (see gxext/TextInputPage.h), stays over the node while it is
// visible on screen.
//
// Contract:
// - getText reads the page (what the player typed, line breaks included);
//   setText, setFont, setBackgroundColor and setTextColor store their value
//   and write it into the page; the stored values are applied again when the
//   page is (re)loaded.
// - setFont("name,size"): name before the first ","; the size read with
//   "%f" from the second piece (0 when it is no number), 10 without one.
// - The delegate hears textBoxDidBeginEditing on focus, textBoxDidEndEditing
//   on blur and textBoxTextChanged (whole text) on every key-up.
// - retainFocus shows the page and gives it the keyboard; releaseFocus hides
//   it; leaving the stage releases the focus.
// - Main thread only.
#include "groundfloor/GXNativeSmartLayer.h"

#include "gxext/controls/TextInputPage.h"

#include "gx/GXTypes.h"

#include <memory>
#include <string>

namespace gx {
namespace extension {

class GXMultilineTextBox;

class GXMultilineTextBoxDelegate {
public:
    virtual ~GXMultilineTextBoxDelegate() = default;
    virtual void textBoxDidBeginEditing(GXMultilineTextBox*) {}
    virtual void textBoxDidEndEditing(GXMultilineTextBox*) {}
    virtual void textBoxTextChanged(GXMultilineTextBox*, const std::string&) {}
};

class GXMultilineTextBoxImpl {
public:
    virtual ~GXMultilineTextBoxImpl() = default;
    virtual std::string getText() = 0;
    virtual void setText(const std::string& text) = 0;
    virtual void setFont(const std::string& name, float size) = 0;
    virtual void setBackgroundColor(const gxColor4B& color) = 0;
    virtual void setTextColor(const gxColor4B& color) = 0;
    virtual void retainFocus() = 0;
    virtual void releaseFocus() = 0;
};

class GXMultilineTextBoxImplLinux : public GXNativeViewImpl, public GXMultilineTextBoxImpl {
public:
    GXMultilineTextBoxImplLinux();
    ~GXMultilineTextBoxImplLinux() override;

    bool init(GXNativeSmartLayer* node) override;
    void onExitTransitionDidStart() override;

    std::string getText() override;
    void setText(const std::string& text) override;
    void setFont(const std::string& name, float size) override;
    void setBackgroundColor(const gxColor4B& color) override;
    void setTextColor(const gxColor4B& color) override;
    void retainFocus() override;
    void releaseFocus() override;

    TextInputPage* getPage() const { return _page; }
    const std::string& getFontName() const { return _fontName; }
    float getFontSize() const { return _fontSize; }

    static std::string cssColor(const gxColor4B& color);

private:
    void applyStoredValues();
    void showPage();

    std::string _text;
    std::string _fontName;
    float _fontSize = 14;
    gxColor4B _backgroundColor{255, 255, 255, 255};
    gxColor4B _textColor{0, 0, 0, 255};
    GXMultilineTextBox* _textBox = nullptr;
    TextInputPage* _page = nullptr; // retained
};

class GXMultilineTextBox : public GXNativeSmartLayer {
public:
    static GXMultilineTextBox* create();

    std::shared_ptr<GXNativeView> createNativeView() override;
    std::shared_ptr<GXMultilineTextBoxImpl> getImpl() const;

    std::string getText() const;
    void setText(const std::string& text);
    void retainFocus();
    void releaseFocus();
    void setFont(const std::string& fontText);

    GXMultilineTextBoxDelegate* delegate = nullptr;
};

} // namespace extension
} // namespace gx
