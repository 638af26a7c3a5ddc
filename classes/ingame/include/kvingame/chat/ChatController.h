#pragma once
// The chat editor: a text box with send and cancel buttons and a row of
// emoticons. It knows nothing of the game: for each small integer state the
// chat system gives it, it asks its delegate where to stand, what to show
// and what to do with a message.
//
// Contract:
// - create(size, delegate): 0 loads "ChatController_Small", 1
//   "ChatController_Large"; any other size gives none.
// - The layout's "chatTextBox" node marks where the text box goes; the
//   editor puts a GXMultilineTextBox there (layouts cannot hold one yet).
// - A message is sent as valid UTF-8 without line breaks, with
//   "<emoticon_%d>" appended for the chosen emoticon; a message of spaces
//   only with no emoticon is not sent. Emoticon numbers without a layout
//   "Emoticon_%d_L" show no preview.
// - Typing "poney" (any case) selects emoticon 7, "licorne" emoticon 8;
//   removing the word deselects it; a text ending in a line break is sent.
// - Main thread only; detachTextBox before the chat system lets it go.
#include "groundfloor/GXMultilineTextBox.h"
#include "groundfloor/NodeController.h"

#include "gx/GXGeometry.h"
#include "gx/GXObject.h"

#include <string>
#include <vector>

namespace kvapp {

class ChatController;

class ChatControllerDelegate {
public:
    virtual ~ChatControllerDelegate() = default;
    virtual gx::GXNode* chatControllerParentNode(ChatController* controller) = 0;
    virtual void chatControllerDidChangeState(ChatController* controller, int state) = 0;
    virtual bool isChatControllerVisible(ChatController* controller, int state) = 0;
    virtual gx::GXPoint chatControllerPosition(ChatController* controller, int state) = 0;
    virtual bool areEmoticonsEnabled(ChatController* controller, int state) = 0;
    virtual bool isChatControllerReduced(ChatController* controller, int state) = 0;
    virtual bool shouldChatControllerKeepFocus(ChatController* controller, int state) = 0;
    virtual bool isCancelButtonVisible(ChatController* controller, int state) = 0;
    virtual void chatControllerDidCancel(ChatController* controller) = 0;
    virtual void chatControllerDidSend(ChatController* controller, const std::string& text) = 0;
};

class ChatController : public gx::extension::NodeController, public gx::extension::GXMultilineTextBoxDelegate {
public:
    static gx::GXObjectPtr<ChatController> create(int size, ChatControllerDelegate* delegate);
    ~ChatController() override;

    void setState(int state, bool animated);
    int getState() const { return _state; }
    int getSelectedEmoticon() const { return _selectedEmoticon; }
    void detachTextBox();
    gx::extension::GXMultilineTextBox* getTextBox() const { return _chatTextBox; }
    gx::GXNode* getEmoticonPreview() const { return _emoticon; }

    void _onSendChat(gx::GXObject* sender = nullptr, unsigned int event = 0);
    void _onCancelChat(gx::GXObject* sender = nullptr, unsigned int event = 0);
    void _onSelectEmoticon(gx::GXObject* sender = nullptr, unsigned int event = 0);

    // GXMultilineTextBoxDelegate
    void textBoxDidEndEditing(gx::extension::GXMultilineTextBox* box) override;
    void textBoxTextChanged(gx::extension::GXMultilineTextBox* box, const std::string& text) override;

    // The text with invalid UTF-8 sequences dropped.
    static std::string validUtf8(const std::string& text);

protected:
    void _fillBindings(gx::extension::GXBBindings& bindings) override;
    void _didLoad() override;

private:
    ChatController() = default;
    void _applyState(bool animated);
    void _layout(bool animated);
    void _updateFocus();
    void _selectEmoticon(int number);
    void _sendChat();
    void _placeTextBox();

    ChatControllerDelegate* _delegate = nullptr;
    int _state = -1;
    int _selectedEmoticon = -1;
    bool _focused = false;
    gx::GXNode* _chatTextBoxContainer = nullptr;
    gx::GXNode* _chatTextBoxNode = nullptr; // as bound from the layout
    gx::extension::GXMultilineTextBox* _chatTextBox = nullptr;
    gx::GXNode* _sendChatButton = nullptr;
    gx::GXNode* _cancelChatButton = nullptr;
    gx::GXNode* _editorBackground = nullptr;
    gx::GXNode* _emoticonSupport = nullptr;
    std::vector<gx::GXObjectPtr<gx::GXNode>> _emoticons;
    gx::GXNode* _emoticon = nullptr;
    gx::GXNode* _bgFull = nullptr;
    gx::GXNode* _textBoxFull = nullptr;
    gx::GXNode* _sendButtonFull = nullptr;
    gx::GXNode* _bgReduced = nullptr;
    gx::GXNode* _textBoxReduced = nullptr;
    gx::GXNode* _sendButtonReduced = nullptr;
};

} // namespace kvapp
