/*
 * Routes keyboard input to one text field at a time and implements that field on top of a text
 * label. Each GXIMEDelegate registers with the shared dispatcher when constructed and leaves it
 * when destroyed; attaching picks the one that receives inserted text and deletions, while
 * keyboard show and hide notices go to all registered delegates. GXTextFieldTTF keeps the typed
 * text in m_pInputText apart from what the label displays, which may be the placeholder or a
 * masked form. Its own delegate can refuse attaching, detaching, inserting and deleting by
 * returning true.
 */
#include "gx/GXTextFieldTTF.h"

#include "gx/GXDirector.h"
#include "gx/GXEGLViewProtocol.h"

#include <algorithm>
#include <vector>

namespace gx {

// ---- dispatcher ----

class GXIMEDispatcher::Impl {
public:
    // Plain pointers without ownership, each listed once; a delegate's destructor takes it out
    // again.
    std::vector<GXIMEDelegate*> delegates;
    // Null or a member of delegates: attaching demands registration, and removal clears it.
    GXIMEDelegate* attached = nullptr;
    bool has(GXIMEDelegate* d) const { return std::find(delegates.begin(), delegates.end(), d) != delegates.end(); }
};

GXIMEDispatcher::GXIMEDispatcher() : m_pImpl(new Impl()) {}
GXIMEDispatcher::~GXIMEDispatcher() = default;

GXIMEDispatcher* GXIMEDispatcher::sharedDispatcher() {
    static GXIMEDispatcher instance;
    return &instance;
}

GXIMEDelegate* GXIMEDispatcher::attachedDelegate() const { return m_pImpl ? m_pImpl->attached : nullptr; }

void GXIMEDispatcher::addDelegate(GXIMEDelegate* d) {
    if (!d || !m_pImpl || m_pImpl->has(d)) return;
    m_pImpl->delegates.push_back(d);
}

void GXIMEDispatcher::removeDelegate(GXIMEDelegate* d) {
    if (!d || !m_pImpl || !m_pImpl->has(d)) return;
    // Cleared without asking canDetachWithIME() or calling didDetachWithIME(). This also runs from
    // ~GXIMEDelegate(), where the overrides of the derived class can no longer be reached.
    if (m_pImpl->attached == d) m_pImpl->attached = nullptr;
    m_pImpl->delegates.erase(std::find(m_pImpl->delegates.begin(), m_pImpl->delegates.end(), d));
}

// Moves the input focus to d. Fails for an unregistered delegate or when either side refuses.
bool GXIMEDispatcher::attachDelegateWithIME(GXIMEDelegate* d) {
    if (!m_pImpl || !d || !m_pImpl->has(d)) return false;
    if (GXIMEDelegate* current = m_pImpl->attached) {
        // Both sides are asked before anything changes, so a refusal leaves the current delegate
        // attached.
        if (!current->canDetachWithIME() || !d->canAttachWithIME()) return false;
        // Cleared before the callback, so that code run from didDetachWithIME() does not still see
        // the old delegate as attached.
        m_pImpl->attached = nullptr;
        current->didDetachWithIME();
        m_pImpl->attached = d;
        d->didAttachWithIME();
        return true;
    }
    if (!d->canAttachWithIME()) return false;
    m_pImpl->attached = d;
    d->didAttachWithIME();
    return true;
}

bool GXIMEDispatcher::detachDelegateWithIME(GXIMEDelegate* d) {
    // A delegate can detach only itself; a call for one that is not attached changes nothing and
    // returns false.
    if (!m_pImpl || !d || m_pImpl->attached != d || !d->canDetachWithIME()) return false;
    m_pImpl->attached = nullptr;
    d->didDetachWithIME();
    return true;
}

void GXIMEDispatcher::dispatchInsertText(const char* text, int len) {
    if (!m_pImpl || !text || len <= 0) return;
    if (m_pImpl->attached) m_pImpl->attached->insertText(text, len);
}

void GXIMEDispatcher::dispatchDeleteBackward() {
    if (m_pImpl && m_pImpl->attached) m_pImpl->attached->deleteBackward();
}

// Gives an empty string, not null, when nothing is attached or the delegate has no text.
const char* GXIMEDispatcher::getContentText() {
    const char* text = m_pImpl && m_pImpl->attached ? m_pImpl->attached->getContentText() : nullptr;
    return text ? text : "";
}

void GXIMEDispatcher::dispatchKeyboardWillShow(GXIMEKeyboardNotificationInfo& info) {
    if (!m_pImpl) return;
    // Works on a copy, since a callback may create a delegate and so grow the list, which would
    // invalidate the iteration. A delegate added meanwhile is first told at the next notice. The
    // three methods below do the same.
    std::vector<GXIMEDelegate*> copy = m_pImpl->delegates;
    for (GXIMEDelegate* d : copy) d->keyboardWillShow(info);
}
void GXIMEDispatcher::dispatchKeyboardDidShow(GXIMEKeyboardNotificationInfo& info) {
    if (!m_pImpl) return;
    std::vector<GXIMEDelegate*> copy = m_pImpl->delegates;
    for (GXIMEDelegate* d : copy) d->keyboardDidShow(info);
}
void GXIMEDispatcher::dispatchKeyboardWillHide(GXIMEKeyboardNotificationInfo& info) {
    if (!m_pImpl) return;
    std::vector<GXIMEDelegate*> copy = m_pImpl->delegates;
    for (GXIMEDelegate* d : copy) d->keyboardWillHide(info);
}
void GXIMEDispatcher::dispatchKeyboardDidHide(GXIMEKeyboardNotificationInfo& info) {
    if (!m_pImpl) return;
    std::vector<GXIMEDelegate*> copy = m_pImpl->delegates;
    for (GXIMEDelegate* d : copy) d->keyboardDidHide(info);
}

// ---- delegate ----

GXIMEDelegate::GXIMEDelegate() { GXIMEDispatcher::sharedDispatcher()->addDelegate(this); }
GXIMEDelegate::~GXIMEDelegate() { GXIMEDispatcher::sharedDispatcher()->removeDelegate(this); }
bool GXIMEDelegate::attachWithIME() { return GXIMEDispatcher::sharedDispatcher()->attachDelegateWithIME(this); }
bool GXIMEDelegate::detachWithIME() { return GXIMEDispatcher::sharedDispatcher()->detachDelegateWithIME(this); }

// ---- text field ----

namespace {
// Counts characters by skipping continuation bytes, those of the form 10xxxxxx. The bytes 61 C3 A9
// give 2, because A9 continues C3.
int utf8Chars(const char* text, int len) {
    int n = 0;
    for (int i = 0; i < len; ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) ++n;
    return n;
}

// Does nothing without a director or a view. The director is tested first so that sharedDirector()
// is not called when none exists.
void setKeyboard(bool open) {
    if (GXDirector::hasSharedInstance())
        if (GXEGLViewProtocol* view = GXDirector::sharedDirector()->getOpenGLView()) view->setIMEKeyboardState(open);
}
} // namespace

GXTextFieldTTF::GXTextFieldTTF() = default;
GXTextFieldTTF::~GXTextFieldTTF() = default;

GXTextFieldTTF* GXTextFieldTTF::textFieldWithPlaceHolder(const char* placeholder, const char* font, float size) {
    auto* f = new GXTextFieldTTF();
    // The label starts empty and the placeholder follows through setPlaceHolder(), which displays
    // it because no text has been typed yet.
    if (!f->initWithString("", font, size)) {
        f->release();
        return nullptr;
    }
    // Comes after the init check, since the failure path releases the object itself.
    f->autorelease();
    if (placeholder) f->setPlaceHolder(placeholder);
    return f;
}

GXTextFieldTTF* GXTextFieldTTF::textFieldWithPlaceHolder(const char* placeholder, const GXSize& dim,
                                                         GXTextAlignment alignment, const char* font, float size) {
    auto* f = new GXTextFieldTTF();
    if (!f->initWithPlaceHolder("", dim, alignment, font, size)) {
        f->release();
        return nullptr;
    }
    f->autorelease();
    if (placeholder) f->setPlaceHolder(placeholder);
    return f;
}

bool GXTextFieldTTF::initWithPlaceHolder(const char* placeholder, const char* font, float size) {
    if (placeholder) m_pPlaceHolder = placeholder;
    return initWithString(m_pPlaceHolder.c_str(), font, size);
}

bool GXTextFieldTTF::initWithPlaceHolder(const char* placeholder, const GXSize& dim, GXTextAlignment alignment,
                                         const char* font, float size) {
    if (placeholder) m_pPlaceHolder = placeholder;
    return initWithString(m_pPlaceHolder.c_str(), font, size, dim, alignment);
}

// Stores the real text, then picks what the label shows: the placeholder for empty text, bullets
// in secure mode, otherwise the text itself. Null counts as empty.
void GXTextFieldTTF::setString(const char* text) {
    m_pInputText = text ? text : "";
    std::string display = m_pInputText;
    if (m_bSecureTextEntry) {
        display.clear();
        for (std::size_t i = 0; i < m_pInputText.size(); ++i) display += "\xE2\x80\xA2";
    }
    GXLabelTTF::setString(m_pInputText.empty() ? m_pPlaceHolder.c_str() : display.c_str());
    // Counted from the real text, so neither the placeholder nor the bullets affect it.
    m_nCharCount = utf8Chars(m_pInputText.c_str(), static_cast<int>(m_pInputText.size()));
}

void GXTextFieldTTF::setPlaceHolder(const char* text) {
    m_pPlaceHolder = text ? text : "";
    // While there is typed text the new placeholder is just stored; it appears once the text is
    // empty again.
    if (m_pInputText.empty()) GXLabelTTF::setString(m_pPlaceHolder.c_str());
}

void GXTextFieldTTF::setSecureTextEntry(bool value) {
    if (value == m_bSecureTextEntry) return;
    m_bSecureTextEntry = value;
    // The flag has to change first, because setString() chooses the display by it. The copy keeps
    // the argument apart from m_pInputText, which setString() assigns to.
    std::string text = m_pInputText;
    setString(text.c_str());
}

bool GXTextFieldTTF::attachWithIME() {
    bool ok = GXIMEDelegate::attachWithIME();
    // The keyboard opens only after the dispatcher has accepted the field, so a refused attach
    // leaves it as it was.
    if (ok) setKeyboard(true);
    return ok;
}

bool GXTextFieldTTF::detachWithIME() {
    bool ok = GXIMEDelegate::detachWithIME();
    if (ok) setKeyboard(false);
    return ok;
}

// The delegate's answer is inverted: true from it means that it forbids the step. Without a
// delegate both steps are allowed.
bool GXTextFieldTTF::canAttachWithIME() { return !m_pDelegate || !m_pDelegate->onTextFieldAttachWithIME(this); }
bool GXTextFieldTTF::canDetachWithIME() { return !m_pDelegate || !m_pDelegate->onTextFieldDetachWithIME(this); }

// Takes text up to the first line feed and treats the line feed as the end of input. For "ab\ncd"
// it appends ab, handles the line feed and drops cd.
void GXTextFieldTTF::insertText(const char* text, int len) {
    if (!text || len <= 0) return;
    std::string copy(text, static_cast<std::size_t>(len));
    std::size_t nl = copy.find('\n');
    bool hadLineFeed = nl != std::string::npos;
    if (hadLineFeed) copy.erase(nl);
    int inserted = static_cast<int>(copy.size());
    if (inserted > 0) {
        // Asked before the text changes, so the delegate still sees the old content. If it returns
        // true, nothing is inserted and a line feed in the same input is not handled either.
        if (m_pDelegate && m_pDelegate->onTextFieldInsertText(this, copy.c_str(), inserted)) return;
        std::string next = m_pInputText + copy;
        setString(next.c_str());
    }
    if (!hadLineFeed) return;
    // True from the delegate keeps the field attached after a line feed; otherwise the field
    // detaches and the keyboard closes.
    if (m_pDelegate && m_pDelegate->onTextFieldInsertText(this, "\n", 1)) return;
    detachWithIME();
}

// Removes one whole UTF-8 character. With the bytes 61 C3 A9, n grows from 1 to 2 because A9 is a
// continuation byte, so C3 A9 goes and 61 stays.
void GXTextFieldTTF::deleteBackward() {
    std::size_t len = m_pInputText.size();
    if (len == 0) return;
    // Step back over continuation bytes to the start of the last character (never past the text).
    std::size_t n = 1;
    while (n < len && (static_cast<unsigned char>(m_pInputText[len - n]) & 0xC0) == 0x80) ++n;
    // The pointer leads into m_pInputText, so the delegate has to read the bytes before it changes
    // the field's text.
    if (m_pDelegate && m_pDelegate->onTextFieldDeleteBackward(this, m_pInputText.c_str() + len - n, static_cast<int>(n)))
        return;
    if (len > n) {
        std::string next = m_pInputText.substr(0, len - n);
        setString(next.c_str());
    } else {
        m_pInputText.clear();
        // This branch does not go through setString(), so the count and the label are reset by
        // hand.
        m_nCharCount = 0;
        GXLabelTTF::setString(m_pPlaceHolder.c_str());
    }
}

void GXTextFieldTTF::draw() {
    if (m_pDelegate && m_pDelegate->onDraw(this)) return;
    if (!m_pInputText.empty()) {
        GXLabelTTF::draw();
        return;
    }
    // The placeholder is drawn in its own colour by swapping the label colour for this one draw.
    // Putting it back keeps getColor() reporting the text colour.
    gxColor3B color = getColor();
    setColor(m_ColorSpaceHolder);
    GXLabelTTF::draw();
    setColor(color);
}

} // namespace gx
