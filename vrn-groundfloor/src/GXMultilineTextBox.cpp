/*
 * Offers multi-line text entry by laying a TextInputPage over a node. Calls on the node go to the
 * native view it creates, which passes them on to the page, while the page's hooks report focus
 * and typing to the node's delegate. The page joins the node's children when it is first shown,
 * and tracking of the node's rectangle decides when it appears or goes.
 */
#include "groundfloor/GXMultilineTextBox.h"

#include "gx/GXLog.h"

#include <cstdio>
#include <sstream>

namespace gx {
namespace extension {

// --- platform half --------------------------------------------------------

GXMultilineTextBoxImplLinux::GXMultilineTextBoxImplLinux()
{
    _page = TextInputPage::create("input_vrn_area", true);
    // The page has no parent until showPage runs, so this reference keeps it alive; the destructor
    // gives it back.
    _page->retain();
    _page->setVisible(false);
    _page->onFocus = [this] {
        log(LogSeverity::debug, "", "multiline focus hook");
        if (_textBox && _textBox->delegate)
            _textBox->delegate->textBoxDidBeginEditing(_textBox);
    };
    _page->onBlur = [this] {
        log(LogSeverity::debug, "", "multiline blur hook");
        if (_textBox && _textBox->delegate)
            _textBox->delegate->textBoxDidEndEditing(_textBox);
    };
    _page->onKeyDown = [](const std::string&) { log(LogSeverity::debug, "", "multiline keydown hook"); };
    _page->onKeyPress = [](const std::string&) { log(LogSeverity::debug, "", "multiline keypress hook"); };
    _page->onKeyUp = [this](const std::string&) {
        log(LogSeverity::debug, "", "multiline keyup hook");
        if (_textBox && _textBox->delegate)
            _textBox->delegate->textBoxTextChanged(_textBox, getText());
    };
    _page->onError = [this] { _page->blur(); };
    // The rectangle itself is ignored: the page is a child of the node and takes its size from the
    // node's content size.
    setRectCallback([this](bool shown, const GXRect&) {
        if (!shown) {
            _page->setVisible(false);
            return;
        }
        showPage();
    });
    applyStoredValues();
}

GXMultilineTextBoxImplLinux::~GXMultilineTextBoxImplLinux()
{
    // The rectangle callback and the hooks go first, so that blurring and removing the page cannot
    // call back into an object that is being destroyed.
    setRectCallback(nullptr);
    _page->clearHooks();
    _page->blur();
    _page->removeFromParentAndCleanup(true);
    _page->release();
}

bool GXMultilineTextBoxImplLinux::init(GXNativeSmartLayer* node)
{
    auto* box = dynamic_cast<GXMultilineTextBox*>(node);
    if (!box || !GXNativeViewImpl::init(node))
        return false;
    // Stays unset when either check above fails; the hooks and showPage test it before use.
    _textBox = box; // the page joins the node when it first shows
    return true;
}

void GXMultilineTextBoxImplLinux::onExitTransitionDidStart()
{
    // The page loses focus before the base class stops tracking and reports the view as hidden.
    releaseFocus();
    GXNativeViewImpl::onExitTransitionDidStart();
}

void GXMultilineTextBoxImplLinux::showPage()
{
    if (!_textBox)
        return;
    if (!_page->getParent())
        _textBox->addChild(_page, 10000);
    _page->setContentSize(_textBox->getContentSize());
    _page->setVisible(true);
}

void GXMultilineTextBoxImplLinux::applyStoredValues()
{
    setText(_text);
    setFont(_fontName, _fontSize);
    setBackgroundColor(_backgroundColor);
    setTextColor(_textColor);
}

// Typing changes the page's value but not _text, which holds the last text set from code, so the
// answer must come from the page.
std::string GXMultilineTextBoxImplLinux::getText() { return _page->getValue(); }

void GXMultilineTextBoxImplLinux::setText(const std::string& text)
{
    _text = text;
    _page->setValue(text);
}

void GXMultilineTextBoxImplLinux::setFont(const std::string& name, float size)
{
    _fontName = name;
    _fontSize = size;
    std::ostringstream px;
    px << size << "px";
    _page->setStyleProperty("font-family", name);
    _page->setStyleProperty("font-size", px.str());
}

std::string GXMultilineTextBoxImplLinux::cssColor(const gxColor4B& c)
{
    // Each byte is promoted to int and so prints as a number; alpha is dropped. {255, 128, 0, 64}
    // gives "rgb(255,128,0)".
    return "rgb(" + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + ")";
}

void GXMultilineTextBoxImplLinux::setBackgroundColor(const gxColor4B& color)
{
    _backgroundColor = color;
    _page->setStyleProperty("background-color", cssColor(color));
    _page->setColor(gxColor3B{color.r, color.g, color.b});
}

void GXMultilineTextBoxImplLinux::setTextColor(const gxColor4B& color)
{
    _textColor = color;
    _page->setStyleProperty("color", cssColor(color));
}

void GXMultilineTextBoxImplLinux::retainFocus()
{
    log(LogSeverity::debug, "", "retainFocus before show");
    track();
    // track() stays silent when the rectangle has not changed, as after releaseFocus, which hides
    // the page without telling the tracker. The page is therefore shown here in any case, before
    // it gets focus.
    showPage();
    _page->focus();
    log(LogSeverity::debug, "", "retainFocus after show");
}

void GXMultilineTextBoxImplLinux::releaseFocus()
{
    log(LogSeverity::debug, "", "releaseFocus before hide");
    _page->setVisible(false);
    _page->blur();
    log(LogSeverity::debug, "", "releaseFocus after hide");
}

// --- node -----------------------------------------------------------------

GXMultilineTextBox* GXMultilineTextBox::create()
{
    auto* box = new GXMultilineTextBox();
    if (!box->init()) {
        delete box;
        return nullptr;
    }
    box->autorelease();
    return box;
}

std::shared_ptr<GXNativeView> GXMultilineTextBox::createNativeView()
{
    return std::make_shared<GXMultilineTextBoxImplLinux>();
}

std::shared_ptr<GXMultilineTextBoxImpl> GXMultilineTextBox::getImpl() const
{
    // Gives null when there is no native view or it is of another type; the forwarding methods
    // then do nothing, and getText returns an empty string.
    return std::dynamic_pointer_cast<GXMultilineTextBoxImplLinux>(getNativeView());
}

std::string GXMultilineTextBox::getText() const
{
    auto impl = getImpl();
    return impl ? impl->getText() : std::string();
}

void GXMultilineTextBox::setText(const std::string& text)
{
    if (auto impl = getImpl())
        impl->setText(text);
}

void GXMultilineTextBox::retainFocus()
{
    if (auto impl = getImpl())
        impl->retainFocus();
}

void GXMultilineTextBox::releaseFocus()
{
    if (auto impl = getImpl())
        impl->releaseFocus();
}

// Reads "name,size" and ignores what follows a second comma: "Arial,24,x" gives Arial at 24.
// Without a comma the whole text is the name and the size is 10.
void GXMultilineTextBox::setFont(const std::string& fontText)
{
    const size_t comma = fontText.find(',');
    const std::string name = fontText.substr(0, comma);
    float size = 10;
    if (comma != std::string::npos) {
        const std::string rest = fontText.substr(comma + 1);
        const size_t next = rest.find(',');
        // sscanf leaves size untouched when it finds no number, so "Arial," gives 0 and not the
        // default of 10.
        size = 0;
        std::sscanf(rest.substr(0, next).c_str(), "%f", &size);
    }
    if (auto impl = getImpl())
        impl->setFont(name, size);
}

} // namespace extension
} // namespace gx
