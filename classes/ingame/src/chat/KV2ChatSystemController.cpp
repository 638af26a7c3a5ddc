/*
 * Connects the chat engine's messages with two panels, the support panel that shows the history
 * and the chat panel that holds the editor. createChatControllers builds both, and every state
 * change is passed on to whichever of them exists. The history panel pulls its rows from here by
 * count and index, while a new message is pushed out as a bubble if bubbles are shown. Either
 * panel may be null before creation or after a disconnect, so the methods test the pointer first.
 * Before _chat is released or replaced, its text box is detached.
 */
#include "kvingame/chat/KV2ChatSystemController.h"

#include "gxmanagers/AvatarManager.h"

#include <algorithm>

namespace kvapp {

KV2ChatSystemController::~KV2ChatSystemController()
{
    if (_chat)
        _chat->detachTextBox();
    _chat = nullptr;
    _chatSupport = nullptr;
}

void KV2ChatSystemController::createChatControllers()
{
    _chatSupport = ChatSupportController::create(this);
    if (_chat)
        _chat->detachTextBox();
    _chat = ChatController::create(0, this);
}

void KV2ChatSystemController::disconnectFromChatEngine()
{
    gx::extension::ChatSystemController::disconnectFromChatEngine();
    // The root nodes leave the scene while the controllers still hold them; once the pointers are
    // null there is no way left to reach those nodes.
    for (gx::extension::NodeController* panel : {static_cast<gx::extension::NodeController*>(_chatSupport.get()),
                                                 static_cast<gx::extension::NodeController*>(_chat.get())})
        if (panel && panel->getRootNode())
            panel->getRootNode()->removeFromParentAndCleanup(true);
    if (_chat)
        _chat->detachTextBox();
    _chat = nullptr;
    _chatSupport = nullptr;
}

void KV2ChatSystemController::setStates(int state, bool animated)
{
    if (_chatSupport)
        _chatSupport->setState(state, animated);
    if (_chat)
        _chat->setState(state, animated);
}

void KV2ChatSystemController::onChatMessage(unsigned sender, const std::string& text, int emoticon)
{
    if (_bubblesShown())
        showMessageForPlayer(static_cast<int>(sender), text, emoticon);
}

void KV2ChatSystemController::reloadChat()
{
    if (_historyShown() && _chatSupport)
        _chatSupport->reloadHistory();
}

void KV2ChatSystemController::_setState(int state, bool animated)
{
    _state = state;
    setStates(state, animated);
}

// Puts the editor through its state again without animation: an editor in state 2 gets -1, then 2.
// The state must be read first, because the detour through -1 replaces it.
void KV2ChatSystemController::_reapplyEditor()
{
    if (!_chat)
        return;
    const int state = _chat->getState();
    _chat->setState(-1, false);
    _chat->setState(state, false);
}

gx::GXPoint KV2ChatSystemController::_drawerPosition(const char* member) const
{
    gx::GXNode* node = _chatSupport ? _chatSupport->getNode(member) : nullptr;
    return node ? node->getPosition() : gx::GXPoint();
}

float KV2ChatSystemController::_editorHeight() const
{
    gx::GXNode* root = _chat ? _chat->getRootNode() : nullptr;
    return root ? root->boundingBox().size.height : 0;
}

unsigned KV2ChatSystemController::numberOfHistoryEntries(ChatSupportController*)
{
    // At most kMaxHistoryRows rows are offered, however long the chat has grown.
    return std::min(numberOfChatEntries(), kMaxHistoryRows);
}

void KV2ChatSystemController::historyEntryAtIndex(ChatSupportController*, unsigned index, ChatHistoryEntry& entry)
{
    std::shared_ptr<const async::OnlinePlayer> player;
    bool fromHistory = false;
    getChatEntry(index, entry.text, entry.emoticon, entry.senderName, player, fromHistory, entry.timestamp);
    entry.grey = fromHistory;
    auto engine = getChatEngine();
    // Entries can outnumber the engine's messages, so the index is checked again here; an entry
    // beyond them keeps the profile it came with.
    if (engine && index < engine->getMessages().size()) {
        const VRN::ChatLine& line = engine->getMessages()[index];
        if (line.getGameId() > 0)
            entry.profile = avatarProfileForPlayer(line.getSender());
    }
}

} // namespace kvapp
