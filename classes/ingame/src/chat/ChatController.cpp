/*
 * Runs the chat input bar: a text box, send and cancel buttons and a row of emoticons, placed and
 * shown as the delegate decides for a numbered state. setState stores the state, attaches the root
 * node if needed, applies position, visibility, layout and focus, and tells the delegate last.
 * Button presses, typed keywords and the clearing after a send all go through _selectEmoticon,
 * which toggles, so passing the current number clears it. _focused mirrors whether the text box
 * has the focus and keeps _updateFocus from asking twice. A trailing newline in the text acts as
 * the send key.
 */
#include "kvingame/chat/ChatController.h"

#include "VRN/StringUtils.h"

#include "gxext/controls/GXControl.h"

#include "gx/GXActionEase.h"
#include "gx/GXActionInstant.h"
#include "gx/GXActionInterval.h"
#include "gx/GXLambdaActions.h"
#include "gx/GXLog.h"
#include "gx/GXPropertyActions.h"
#include "gx/GXRGBAProtocol.h"

#include <VRN/Exception.h>

#include <boost/log/trivial.hpp>

#include <algorithm>
#include <cctype>

using namespace gx;
using namespace gx::extension;

namespace kvapp {

namespace {

constexpr int kPoneyEmoticon = 7;
constexpr int kLicorneEmoticon = 8;
constexpr float kMoveSeconds = 0.3f;
constexpr float kFadeSeconds = 0.15f;

// Works byte by byte, which is enough for finding plain ASCII keywords. The unsigned char
// parameter matters: std::tolower is undefined for negative values, and bytes of accented letters
// are negative where char is signed.
std::string lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

// A node without opacity support counts as fully opaque.
unsigned char opacityOf(GXNode* node)
{
    auto* rgba = dynamic_cast<GXRGBAProtocol*>(node);
    return rgba ? rgba->getOpacity() : 255;
}

void setOpacity(GXNode* node, unsigned char value)
{
    if (auto* rgba = dynamic_cast<GXRGBAProtocol*>(node))
        rgba->setOpacity(value);
}

} // namespace

// Accepts 0 for the small and 1 for the large layout; another size gives an empty pointer, which
// the caller has to check. The delegate is stored before load, so it is in place when _didLoad
// lays out the bar.
GXObjectPtr<ChatController> ChatController::create(int size, ChatControllerDelegate* delegate)
{
    if (size != 0 && size != 1)
        return {};
    auto chat = GXObjectPtr<ChatController>::adopt(new ChatController());
    chat->_delegate = delegate;
    chat->load(size == 0 ? "ChatController_Small" : "ChatController_Large");
    return chat;
}

ChatController::~ChatController()
{
    // Comes first so that the text box, which may live on in the node tree, no longer calls back
    // into this object.
    detachTextBox();
    for (GXNode* node : {_chatTextBoxContainer, _chatTextBoxNode, _sendChatButton, _cancelChatButton, _editorBackground,
                         _emoticonSupport, _emoticon, _bgFull, _textBoxFull, _sendButtonFull, _bgReduced,
                         _textBoxReduced, _sendButtonReduced})
        if (node)
            node->release();
}

void ChatController::_fillBindings(GXBBindings& bindings)
{
    SelectorResolver* selectors = bindings.getSelectorResolver();
    selectors->addSelector("_onSendChat", gxcontrol_selector(ChatController::_onSendChat));
    selectors->addSelector("_onCancelChat", gxcontrol_selector(ChatController::_onCancelChat));
    selectors->addSelector("_onSelectEmoticon", gxcontrol_selector(ChatController::_onSelectEmoticon));
    MemberVariableAssigner* members = bindings.getMemberVariableAssigner();
    members->addMember("chatTextBoxContainer", &_chatTextBoxContainer);
    members->addMember("chatTextBox", &_chatTextBoxNode);
    members->addMember("sendChatButton", &_sendChatButton);
    members->addMember("cancelChatButton", &_cancelChatButton);
    members->addMember("editorBackgournd", &_editorBackground); // spelled so in the layouts
    members->addMember("emoticonSupport", &_emoticonSupport);
    members->addArrayMember("emoticons", &_emoticons);
    members->addMember("emoticon", &_emoticon);
    members->addMember("bgFullPlaceholder", &_bgFull);
    members->addMember("textBoxFullPlaceholder", &_textBoxFull);
    members->addMember("sendButtonFullPlaceholder", &_sendButtonFull);
    members->addMember("bgReducedPlaceholder", &_bgReduced);
    members->addMember("textBoxReducedPlaceholder", &_textBoxReduced);
    members->addMember("sendButtonReducedPlaceholder", &_sendButtonReduced);
}

// Ends with _chatTextBox either null or holding a reference of its own, apart from the one on
// _chatTextBoxNode. That holds even when both point to the same node, so detachTextBox and the
// destructor each release their own.
void ChatController::_placeTextBox()
{
    _chatTextBox = dynamic_cast<GXMultilineTextBox*>(_chatTextBoxNode);
    if (_chatTextBox) {
        _chatTextBox->retain();
        return;
    }
    if (!_chatTextBoxNode)
        return;
    _chatTextBox = GXMultilineTextBox::create();
    if (!_chatTextBox)
        return;
    _chatTextBox->retain();
    // Layouts may give a plain node as placeholder. The new box takes over its anchor, position,
    // size and z-order, and the placeholder is hidden but stays in the tree.
    _chatTextBox->setAnchorPoint(_chatTextBoxNode->getAnchorPoint());
    _chatTextBox->ignoreAnchorPointForPosition(_chatTextBoxNode->isIgnoreAnchorPointForPosition());
    _chatTextBox->setPosition(_chatTextBoxNode->getPosition());
    _chatTextBox->setContentSize(_chatTextBoxNode->getContentSize());
    _chatTextBox->setFont("DejaVuSans.ttf,20");
    if (GXNode* parent = _chatTextBoxNode->getParent()) {
        parent->addChild(_chatTextBox, _chatTextBoxNode->getZOrder());
        _chatTextBoxNode->setVisible(false);
    }
}

void ChatController::_didLoad()
{
    _placeTextBox();
    if (_chatTextBox)
        _chatTextBox->delegate = this;
    // With a container, the text box stays out of sight until the container is touched or
    // _updateFocus asks for it; without one it remains visible throughout.
    if (auto* container = dynamic_cast<GXSmartLayer*>(_chatTextBoxContainer)) {
        if (_chatTextBox)
            _chatTextBox->setVisible(false);
        auto self = sharedSentinel();
        container->setTouchCallback(
            [self](GXSmartLayer* l, GXSmartLayer::TouchSequence phase, GXTouch* touch, GXEvent*) {
                if (phase != GXSmartLayer::TouchSequence::Began || !self || !self->object)
                    return false;
                const GXPoint p = l->convertTouchToNodeSpace(touch);
                const GXSize s = l->getContentSize();
                if (p.x < 0 || p.y < 0 || p.x > s.width || p.y > s.height)
                    return false;
                auto* chat = static_cast<ChatController*>(self->object);
                // detachTextBox may have cleared the pointer since the callback was set.
                if (!chat->_chatTextBox)
                    return false;
                chat->_chatTextBox->setVisible(true);
                chat->_chatTextBox->retainFocus();
                // Recorded here so that the next _updateFocus does not ask for the focus a second
                // time.
                chat->_focused = true;
                return true;
            });
    }
    _rootNode->ignoreAnchorPointForPosition(false);
    // For -1 both branches of the toggle give -1, so this clears the selection whatever it was and
    // lays the bar out at once, without animation.
    _selectEmoticon(-1);
}

// The delegate is cleared before the release, because the box can outlive this reference. A second
// call finds null and does nothing.
void ChatController::detachTextBox()
{
    if (!_chatTextBox)
        return;
    _chatTextBox->delegate = nullptr;
    _chatTextBox->release();
    _chatTextBox = nullptr;
}

// The same state again, or no delegate, changes nothing. The new state is stored before the
// delegate is asked for anything, and the delegate hears of the change only when layout and focus
// are done.
void ChatController::setState(int state, bool animated)
{
    if (state == _state || !_delegate)
        return;
    _state = state;
    // The root joins the scene on a state change and not in create(), as the parent comes from the
    // delegate. If none is given, the next change asks again.
    if (!_rootNode->getParent())
        if (GXNode* parent = _delegate->chatControllerParentNode(this))
            parent->addChild(_rootNode);
    _applyState(animated);
    _delegate->chatControllerDidChangeState(this, state);
}

void ChatController::_applyState(bool animated)
{
    const GXPoint at = _delegate->chatControllerPosition(this, _state);
    const bool visible = _delegate->isChatControllerVisible(this, _state);
    // Has to come before _layout, which runs its animation on the same root node and would be
    // stopped too.
    _rootNode->stopAllActions();
    if (animated) {
        _rootNode->runAction(GXEaseInOut::create(GXMoveTo::create(kMoveSeconds, at), 2));
        // Shown even when the bar is about to disappear, or the fade could not be seen; the
        // callback at the end sets the final visibility.
        _rootNode->setVisible(true);
        // Starts from the present opacity, so a fade that was interrupted goes on without a jump.
        // From 255 to 0, t = 0.5 gives 127.
        const float from = opacityOf(_rootNode);
        const float to = visible ? 255.0f : 0.0f;
        GXNode* root = _rootNode;
        _rootNode->runAction(GXSequence::createWithTwoActions(
            GXLambdaAction::create(
                kFadeSeconds, [root, from, to](float t) { setOpacity(root, (unsigned char)(from + (to - from) * t)); }),
            GXCallLambda::create([root, visible] { root->setVisible(visible); })));
    } else {
        _rootNode->setPosition(at);
        setOpacity(_rootNode, visible ? 255 : 0);
        _rootNode->setVisible(visible);
    }
    const bool emoticons = _delegate->areEmoticonsEnabled(this, _state);
    if (_emoticonSupport)
        _emoticonSupport->setVisible(emoticons);
    if (!emoticons && _selectedEmoticon != -1)
        _selectEmoticon(_selectedEmoticon); // selecting the current one clears it
    _layout(animated);
    _updateFocus();
    if (_cancelChatButton)
        _cancelChatButton->setVisible(_delegate->isCancelButtonVisible(this, _state));
}

// Moves background, input box and send button to the full or reduced placeholders. A part whose
// placeholder is absent stays where it is.
void ChatController::_layout(bool animated)
{
    const bool reduced = _delegate && _state != -1 && _delegate->isChatControllerReduced(this, _state);
    GXNode* bgPlace = reduced ? _bgReduced : _bgFull;
    GXNode* boxPlace = reduced ? _textBoxReduced : _textBoxFull;
    GXNode* sendPlace = reduced ? _sendButtonReduced : _sendButtonFull;
    // The container, if present, is what gets moved, and the text box inside only follows its
    // size.
    GXNode* box = _chatTextBoxContainer ? _chatTextBoxContainer : _chatTextBox;
    GXPoint boxAt = boxPlace ? boxPlace->getPosition() : (box ? box->getPosition() : GXPoint(0, 0));
    GXSize boxSize = boxPlace ? boxPlace->getContentSize() : (box ? box->getContentSize() : GXSize(0, 0));
    if (_selectedEmoticon > 0 && _emoticon && box) {
        // The preview takes its width from the left of the box while the right edge stays put.
        // With w = 40, a box 300 wide and anchored at 0 moves right by 40 and becomes 260 wide;
        // anchored at 1 it keeps its x and only narrows.
        const float w = _emoticon->getContentSize().width * _emoticon->getScale();
        boxAt.x += (1 - box->getAnchorPoint().x) * w;
        boxSize.width = std::max(0.0f, boxSize.width - w);
    }
    const bool preview = _selectedEmoticon > 0;
    // Each call covers the fraction t of the way still left, not of the whole way. From 0 to 100,
    // t = 0.5 gives 50 and t = 0.75 then gives 87.5; t = 1 lands on the target, so place(1.0f)
    // serves as the unanimated case.
    auto place = [=](float t) {
        if (_editorBackground && bgPlace) {
            const GXPoint p0 = _editorBackground->getPosition();
            _editorBackground->setPosition(p0 + (bgPlace->getPosition() - p0) * t);
            _editorBackground->setScaleX(_editorBackground->getScaleX() +
                                         (bgPlace->getScaleX() - _editorBackground->getScaleX()) * t);
            _editorBackground->setScaleY(_editorBackground->getScaleY() +
                                         (bgPlace->getScaleY() - _editorBackground->getScaleY()) * t);
        }
        if (box) {
            const GXPoint p0 = box->getPosition();
            const GXSize s0 = box->getContentSize();
            box->setPosition(p0 + (boxAt - p0) * t);
            const GXSize s(s0.width + (boxSize.width - s0.width) * t, s0.height + (boxSize.height - s0.height) * t);
            box->setContentSize(s);
            if (_chatTextBoxContainer && _chatTextBox)
                _chatTextBox->setContentSize(s);
        }
        if (_sendChatButton && sendPlace) {
            const GXPoint p0 = _sendChatButton->getPosition();
            _sendChatButton->setPosition(p0 + (sendPlace->getPosition() - p0) * t);
        }
    };
    if (!animated) {
        place(1.0f);
        if (_emoticon)
            _emoticon->setVisible(preview);
        return;
    }
    // Hidden while the box slides and shown again at the end, if an emoticon is selected.
    if (_emoticon)
        _emoticon->setVisible(false);
    GXNode* emoticon = _emoticon;
    _rootNode->runAction(GXSequence::createWithTwoActions(GXLambdaAction::create(kFadeSeconds, place),
                                                          GXCallLambda::create([emoticon, preview] {
                                                              if (emoticon)
                                                                  emoticon->setVisible(preview);
                                                          })));
}

// Acts only when the delegate's wish differs from _focused. The box is made visible before it
// takes the focus, and on losing it is hidden only if a container is there to bring it back.
void ChatController::_updateFocus()
{
    if (!_chatTextBox || !_delegate)
        return;
    const bool keep = _delegate->shouldChatControllerKeepFocus(this, _state);
    if (keep && !_focused) {
        _chatTextBox->setVisible(true);
        _chatTextBox->retainFocus();
        _focused = true;
    } else if (!keep && _focused) {
        _chatTextBox->releaseFocus();
        _focused = false;
        if (_chatTextBoxContainer)
            _chatTextBox->setVisible(false);
    }
}

// Toggles: with 7 selected, passing 7 gives -1 (none) and passing 8 gives 8. Buttons are matched
// to emoticons by their tag.
void ChatController::_selectEmoticon(int number)
{
    _selectedEmoticon = number == _selectedEmoticon ? -1 : number;
    for (auto& button : _emoticons)
        if (auto* control = dynamic_cast<GXControl*>(button.get()))
            control->setSelected(control->getTag() == _selectedEmoticon);
    if (_selectedEmoticon > 0 && _emoticon) {
        // The previous preview goes first, or the pictures would pile up.
        _emoticon->removeAllChildrenWithCleanup(true);
        try {
            auto preview = NodeController::createWithLayout(gx::format("Emoticon_%d_L", _selectedEmoticon));
            GXNode* node = preview ? preview->getRootNode() : nullptr;
            if (node) {
                _emoticon->setContentSize(node->getContentSize());
                node->ignoreAnchorPointForPosition(false);
                node->setAnchorPoint(GXPoint(0.5f, 0.5f));
                node->setPosition(GXPoint(node->getContentSize().width / 2, node->getContentSize().height / 2));
                _emoticon->addChild(node);
            }
        } catch (const VRN::Exception& e) {
            // An emoticon without a picture shows none.
            BOOST_LOG_TRIVIAL(warning) << "ChatController - no emoticon " << _selectedEmoticon << ": " << e.message();
            // Back to none, so _sendChat adds no marker for an emoticon that could not be loaded.
            _selectedEmoticon = -1;
        }
    }
    // Needed on clearing as well as on selecting, since the width of the input box depends on the
    // preview.
    _layout(false);
}

void ChatController::_onSelectEmoticon(GXObject* sender, unsigned int)
{
    auto* node = dynamic_cast<GXNode*>(sender);
    if (!node)
        return;
    _selectEmoticon(node->getTag());
    _updateFocus();
}

// Empties the text but leaves a selected emoticon as it is; hiding the bar is up to the delegate.
void ChatController::_onCancelChat(GXObject*, unsigned int)
{
    if (_chatTextBox)
        _chatTextBox->setText("");
    if (_delegate)
        _delegate->chatControllerDidCancel(this);
}

void ChatController::_onSendChat(GXObject*, unsigned int) { _sendChat(); }

std::string ChatController::validUtf8(const std::string& text) { return VRN::StringUtils::validUtf8(text); }

// Sends the text without line breaks, followed by a marker for the emoticon: "hi" and a newline
// with 7 selected becomes "hi<emoticon_7>". An emoticon alone is enough, even without a text box.
void ChatController::_sendChat()
{
    const std::string typed = _chatTextBox ? _chatTextBox->getText() : std::string();
    if (typed.empty() && _selectedEmoticon <= 0)
        return;
    std::string text;
    // Going through single bytes is fine here: in UTF-8 the values of the line breaks do not occur
    // inside longer characters.
    for (char c : validUtf8(typed))
        if (c != '\n' && c != '\r')
            text += c;
    if (_selectedEmoticon > 0)
        text += gx::format("<emoticon_%d>", _selectedEmoticon);
    // Text made of spaces only is not sent, yet selection and box are cleared below as after a
    // real send.
    const bool blank = text.find_first_not_of(' ') == std::string::npos;
    if (!blank && _delegate)
        _delegate->chatControllerDidSend(this, text);
    _selectEmoticon(_selectedEmoticon); // clears the selection
    if (_chatTextBox)
        _chatTextBox->setText("");
}

// The box has already lost the focus, so only the flag is reset. Without that, _updateFocus would
// take the box for focused and not ask again.
void ChatController::textBoxDidEndEditing(GXMultilineTextBox*)
{
    _focused = false;
    if (_chatTextBoxContainer && _chatTextBox)
        _chatTextBox->setVisible(false);
}

void ChatController::textBoxTextChanged(GXMultilineTextBox*, const std::string& text)
{
    // The empty text set after a send or cancel must not touch the selection.
    if (text.empty())
        return;
    const std::string words = lower(text);
    // Selects when the word is in the text and its emoticon is not selected, and clears when the
    // word is gone but the emoticon still is; otherwise nothing is toggled. With both words
    // present the later entry wins, so "poney licorne" ends on 8.
    for (auto [keyword, number] :
         {std::pair<const char*, int>{"poney", kPoneyEmoticon}, {"licorne", kLicorneEmoticon}}) {
        const bool typed = words.find(keyword) != std::string::npos;
        if (typed != (_selectedEmoticon == number) && (typed || _selectedEmoticon == number))
            _selectEmoticon(number);
    }
    // Checked after the keywords, so a word completed just before the newline still adds its
    // emoticon.
    if (text.back() == '\n')
        _sendChat();
}

} // namespace kvapp
