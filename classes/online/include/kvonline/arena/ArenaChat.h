#pragma once
// The arena's lobby chat: the history drawer and the editor of the game's
// chat system placed in the arena's chat layers, both kept in their one
// state (0): the drawer open with its history and no tabs or chat button,
// the editor in its full layout without cancel or emoticons.
//
// Contract:
// - Made with makeChatSystem<ChatSystemController_OnlineArena>(screen);
//   connectToChatEngine puts both panels in state 0 and follows the
//   screen's lobby engine.
// - Sending a text sends it (cut to 512 bytes at a whole letter) and moves
//   nothing; received messages show only in the history, at the next
//   refresh, which keeps the history's scroll place.
// - The screen owns the system; main thread only.
#include "kvingame/chat/KV2ChatSystemController.h"

namespace kvapp {

class OnlineArenaScreen;

class ChatSystemController_OnlineArena : public KV2ChatSystemController {
public:
    explicit ChatSystemController_OnlineArena(OnlineArenaScreen* screen) : _screen(screen) {}

    void connectToChatEngine() override;
    std::shared_ptr<VRN::ChatEngine> getChatEngine() override;
    void onChatMessage(unsigned, const std::string&, int) override {}
    void reloadChat() override;

    gx::GXNode* chatSupportParentNode(ChatSupportController*) override;
    gx::GXPoint chatSupportPosition(ChatSupportController*, int) override;
    gx::GXPoint chatSupportBackgroundPosition(ChatSupportController* drawer, int) override;
    bool areChatSupportTabsVisible(ChatSupportController*, int) override { return false; }
    bool isChatButtonVisible(ChatSupportController*, int) override { return false; }
    bool isHistoryVisible(ChatSupportController*, int) override { return true; }
    gx::GXRect historyInsets(ChatSupportController*, int) override { return gx::GXRect(0, 10, 0, 0); }

    gx::GXNode* chatControllerParentNode(ChatController*) override;
    bool isChatControllerVisible(ChatController*, int) override { return true; }
    gx::GXPoint chatControllerPosition(ChatController*, int) override;
    bool isCancelButtonVisible(ChatController*, int) override { return false; }
    void chatControllerDidSend(ChatController*, const std::string& text) override { sendChatMessage(text); }

private:
    OnlineArenaScreen* _screen; // owns this system
};

} // namespace kvapp
