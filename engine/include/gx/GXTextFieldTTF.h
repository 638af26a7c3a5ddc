/*
 * Routes keyboard events to one attached delegate and lets a label act as that delegate. The
 * platform side calls the dispatcher's dispatch operations; the dispatcher passes each event to
 * the protected hooks of the attached GXIMEDelegate. GXTextFieldTTF implements those hooks,
 * consults its own GXTextFieldDelegate, and changes the typed text and the text shown. Attaching
 * comes first: a field that is not attached gets no typed input.
 */
#pragma once
// Typed text: the keyboard dispatcher with its delegates (one attached at a
// time) and the editable TTF label.

#include "gx/GXLabelTTF.h"

#include <memory>
#include <string>

namespace gx {

struct GXIMEKeyboardNotificationInfo {
    GXRect begin;
    GXRect end;
    float duration = 0;
};

// The constructor is protected, so this serves only as a base class. The hooks are protected too,
// and the dispatcher reaches them as a friend.
class GXIMEDelegate {
public:
    virtual ~GXIMEDelegate();
    virtual bool attachWithIME();
    virtual bool detachWithIME();

protected:
    friend class GXIMEDispatcher;
    GXIMEDelegate();
    // The base answers no both here and in canDetachWithIME, so a class that wants keyboard input
    // must override the two.
    virtual bool canAttachWithIME() { return false; }
    virtual void didAttachWithIME() {}
    virtual bool canDetachWithIME() { return false; }
    virtual void didDetachWithIME() {}
    virtual void insertText(const char*, int) {}
    virtual void deleteBackward() {}
    virtual const char* getContentText() { return nullptr; }
    virtual void keyboardWillShow(GXIMEKeyboardNotificationInfo&) {}
    virtual void keyboardDidShow(GXIMEKeyboardNotificationInfo&) {}
    virtual void keyboardWillHide(GXIMEKeyboardNotificationInfo&) {}
    virtual void keyboardDidHide(GXIMEKeyboardNotificationInfo&) {}
};

class GXIMEDispatcher {
public:
    static GXIMEDispatcher* sharedDispatcher();
    // Declared here and defined where Impl is complete, because unique_ptr cannot delete an
    // incomplete type.
    ~GXIMEDispatcher();

    void dispatchInsertText(const char* text, int len);
    void dispatchDeleteBackward();
    const char* getContentText();
    void dispatchKeyboardWillShow(GXIMEKeyboardNotificationInfo& info);
    void dispatchKeyboardDidShow(GXIMEKeyboardNotificationInfo& info);
    void dispatchKeyboardWillHide(GXIMEKeyboardNotificationInfo& info);
    void dispatchKeyboardDidHide(GXIMEKeyboardNotificationInfo& info);
    GXIMEDelegate* attachedDelegate() const;

protected:
    friend class GXIMEDelegate;
    // Only GXIMEDelegate, as a friend, can call these four, so registration and attachment go
    // through the delegate's own operations.
    void addDelegate(GXIMEDelegate* delegate);
    bool attachDelegateWithIME(GXIMEDelegate* delegate);
    bool detachDelegateWithIME(GXIMEDelegate* delegate);
    void removeDelegate(GXIMEDelegate* delegate);

private:
    GXIMEDispatcher();
    class Impl;
    std::unique_ptr<Impl> m_pImpl;
};

class GXTextFieldTTF;

// A hook that is not overridden answers false, so false has to stand for a delegate with no
// interest in the event.
class GXTextFieldDelegate {
public:
    virtual ~GXTextFieldDelegate() = default;
    virtual bool onTextFieldAttachWithIME(GXTextFieldTTF*) { return false; }
    virtual bool onTextFieldDetachWithIME(GXTextFieldTTF*) { return false; }
    virtual bool onTextFieldInsertText(GXTextFieldTTF*, const char*, int) { return false; }
    virtual bool onTextFieldDeleteBackward(GXTextFieldTTF*, const char*, int) { return false; }
    virtual bool onDraw(GXTextFieldTTF*) { return false; }
};

class GXTextFieldTTF : public GXLabelTTF, public GXIMEDelegate {
public:
    GXTextFieldTTF();
    ~GXTextFieldTTF() override;

    static GXTextFieldTTF* textFieldWithPlaceHolder(const char* placeholder, const char* fontName, float fontSize);
    static GXTextFieldTTF* textFieldWithPlaceHolder(const char* placeholder, const GXSize& dimensions,
                                                    GXTextAlignment alignment, const char* fontName, float fontSize);
    bool initWithPlaceHolder(const char* placeholder, const char* fontName, float fontSize);
    bool initWithPlaceHolder(const char* placeholder, const GXSize& dimensions, GXTextAlignment alignment,
                             const char* fontName, float fontSize);

    void draw() override;
    bool drawsInsideContentBox() const override { return false; }
    virtual GXTextFieldDelegate* getDelegate() { return m_pDelegate; }
    // The pointer is kept without a retain: the delegate must outlive the field or be reset to
    // null first.
    virtual void setDelegate(GXTextFieldDelegate* d) { m_pDelegate = d; }
    virtual int getCharCount() { return m_nCharCount; }
    virtual const gxColor3B& getColorSpaceHolder() { return m_ColorSpaceHolder; }
    virtual void setColorSpaceHolder(const gxColor3B& c) { m_ColorSpaceHolder = c; }
    // The typed text (the label's own text may be the placeholder or bullets).
    virtual const char* getInputText() { return m_pInputText.c_str(); }
    virtual void setPlaceHolder(const char* text);
    virtual const char* getPlaceHolder() { return m_pPlaceHolder.c_str(); }
    // Changes only what the label shows; m_pInputText keeps the typed characters, so the shown
    // text has to be rebuilt from it on each switch.
    virtual void setSecureTextEntry(bool value);
    virtual bool isSecureTextEntry() { return m_bSecureTextEntry; }
    // Takes typed text. To show the placeholder or bullets, the label's own setString must be
    // called, otherwise they would be stored as input.
    void setString(const char* text) override;
    std::string getType() const override { return "GXTextFieldTTF"; }

    bool attachWithIME() override;
    bool detachWithIME() override;

protected:
    bool canAttachWithIME() override;
    bool canDetachWithIME() override;
    void insertText(const char* text, int len) override;
    // A character may take several bytes in UTF-8: é is C3 A9, and both bytes must go together or
    // the text is no longer valid.
    void deleteBackward() override;
    const char* getContentText() override { return m_pInputText.c_str(); }

    GXTextFieldDelegate* m_pDelegate = nullptr;
    // Counts characters, which differs from the length of the string in bytes: é counts as one but
    // takes two.
    int m_nCharCount = 0;
    // getInputText and getContentText return pointers into this string, so they hold only until
    // the text next changes.
    std::string m_pInputText;
    std::string m_pPlaceHolder;
    gxColor3B m_ColorSpaceHolder{127, 127, 127};
    bool m_bSecureTextEntry = false;
};

} // namespace gx
