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
// - The screens' systems keep one state for both panels (_setState): a
//   received message goes to showMessageForPlayer while their state shows
//   bubbles, and the history reloads while it shows the history.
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

    // The screens' systems: both panels to their first state once the screen
    // has loaded; the chat shortcut opens the editor (answers true).
    virtual void screenDidLoad() {}
    virtual bool openChat() { return false; }
    // A received message shown beside the panel of the player of that index.
    virtual void showMessageForPlayer(int, const std::string&, int) {}
    virtual void dismissChatBubbles() {}
    void onChatMessage(unsigned sender, const std::string& text, int emoticon) override;
    void reloadChat() override;
    int getState() const { return _state; }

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
    virtual bool _bubblesShown() const { return false; }
    virtual bool _historyShown() const { return true; }
    void _setState(int state, bool animated);
    // Sets the editor's own state aside and back, to re-apply its look.
    void _reapplyEditor();
    // Where a member of the drawer's own layout stands ("collapsedRect", "expandedRect").
    gx::GXPoint _drawerPosition(const char* member) const;
    // The height of the editor's background, which the open history leaves free.
    float _editorHeight() const;

    int _state = 0;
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
