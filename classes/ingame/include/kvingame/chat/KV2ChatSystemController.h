#pragma once
// The game's chat system base: it owns the two panels of an online chat,
// the drawer with the history (ChatSupportController) and the editor
// (ChatController, its small layout), answers their questions through the
// two delegate interfaces and serves the history from the chat engine of
// its subclass (the game screens', the end-of-game screen's and the
// lobby's).
//
// Contract:
// - Held by a std::shared_ptr (made with makeChatSystem, which builds the
//   panels). disconnectFromChatEngine stops the refresh, drops the engine
//   callbacks and releases both panels.
// - The history shows at most the 75 newest messages, newest first; a
//   sender who is a player of the game gets that player's profile (its
//   colour names the row).
// - Main thread only.
#include "kvingame/chat/ChatController.h"
#include "kvingame/chat/ChatSupportController.h"

#include "onlineui/chat/ChatSystemController.h"

#include <memory>

namespace kvapp {

class KV2ChatSystemController : public gx::extension::ChatSystemController,
                                public ChatSupportControllerDelegate,
                                public ChatControllerDelegate,
                                public std::enable_shared_from_this<KV2ChatSystemController> {
public:
    static constexpr unsigned kMaxHistoryRows = 75;

    ~KV2ChatSystemController() override;

    // Builds the panels (again: the previous ones are released).
    void createChatControllers() override;
    void disconnectFromChatEngine() override;
    // The profile of the game's player of that index; none outside the game.
    virtual std::shared_ptr<gx::extension::AvatarProfile> avatarProfileForPlayer(int) { return nullptr; }

    ChatSupportController* getChatSupport() const { return _chatSupport.get(); }
    ChatController* getChat() const { return _chat.get(); }
    // Sets the same state on both panels, the drawer first.
    void setStates(int state, bool animated);

    // History rows.
    unsigned numberOfHistoryEntries(ChatSupportController*) override;
    void historyEntryAtIndex(ChatSupportController*, unsigned index, ChatHistoryEntry& entry) override;

    // Editor defaults (the subclasses answer per state).
    gx::GXNode* chatControllerParentNode(ChatController*) override { return nullptr; }
    void chatControllerDidChangeState(ChatController*, int) override {}
    bool isChatControllerVisible(ChatController*, int) override { return false; }
    gx::GXPoint chatControllerPosition(ChatController*, int) override { return gx::GXPoint(); }
    bool areEmoticonsEnabled(ChatController*, int) override { return false; }
    bool isChatControllerReduced(ChatController*, int) override { return false; }
    bool shouldChatControllerKeepFocus(ChatController*, int) override { return false; }
    bool isCancelButtonVisible(ChatController*, int) override { return true; }
    void chatControllerDidCancel(ChatController*) override {}
    void chatControllerDidSend(ChatController*, const std::string&) override {}

protected:
    KV2ChatSystemController() = default;

    gx::GXObjectPtr<ChatSupportController> _chatSupport;
    gx::GXObjectPtr<ChatController> _chat;
};

// Makes a chat system owned by a shared pointer and builds its panels.
template <class System, class... Args>
std::shared_ptr<System> makeChatSystem(Args&&... args)
{
    // The shared pointer owns the object: its engine reference is not counted.
    std::shared_ptr<System> made(new System(std::forward<Args>(args)...));
    made->createChatControllers();
    return made;
}

} // namespace kvapp
