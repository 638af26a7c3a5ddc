#pragma once
// The chat of an online game's end-of-game screen: the editor stays open
// under the final scores, the drawer's arrow opens the history above it,
// and what the others write shows on their falling banners while the
// history is closed. Unlike the game screens' chats it opens its own chat
// engine on the game's room.
//
// States: 0 history closed, 1 history open; the editor shows (without
// focus until touched) in both, the screen's chat button in neither.
//
// Contract:
// - Made with makeChatSystem<ChatSystemController_EndOfGame>(screen) for a
//   game whose options have play mode 2 (online), never for another game.
// - screenDidLoad puts both panels in state 0, makes the engine, connects
//   to it and asks the authentication manager for a session ("ChatSystem
//   Controller_EndOfGame::screenDidLoad"); with a session, and a current
//   game id of the online games manager above 0, the engine joins that
//   game's room and asks for its history. Without either the panels still
//   show and nothing is sent.
// - disconnectFromChatEngine releases the panels and detaches and drops the
//   engine; a session that arrives afterwards is ignored.
// - Main thread only; the screen owns the system.
#include "kvingame/chat/KV2ChatSystemController.h"

namespace authentication {
class OnlineSession;
}

namespace kvapp {

class EndOfGameScreen;

class ChatSystemController_EndOfGame : public KV2ChatSystemController {
public:
    static constexpr const char* kAuthenticationReason = "ChatSystemController_EndOfGame::screenDidLoad";
    static constexpr float kOpenHistoryInset = 50;

    void screenDidLoad() override;
    bool openChat() override;
    void disconnectFromChatEngine() override;
    std::shared_ptr<VRN::ChatEngine> getChatEngine() override { return _chatEngine; }
    void showMessageForPlayer(int index, const std::string& text, int emoticon) override;
    void dismissChatBubbles() override;

    gx::GXNode* chatSupportParentNode(ChatSupportController*) override;
    gx::GXPoint chatSupportPosition(ChatSupportController*, int state) override;
    gx::GXPoint chatSupportBackgroundPosition(ChatSupportController*, int state) override;
    bool isChatSupportArrowDown(ChatSupportController*, int state) override { return state == 0; }
    bool isChatSupportTabLong(ChatSupportController*, int state) override { return state == 0; }
    bool isChatButtonVisible(ChatSupportController*, int) override { return false; }
    gx::GXRect historyInsets(ChatSupportController*, int state) override;
    gx::GXNode* externalChatButton(ChatSupportController*) override;
    void chatSupportDidPressArrow(ChatSupportController*) override;

    gx::GXNode* chatControllerParentNode(ChatController*) override;
    bool isChatControllerVisible(ChatController*, int) override { return true; }
    gx::GXPoint chatControllerPosition(ChatController*, int) override;
    bool areEmoticonsEnabled(ChatController*, int) override { return true; }
    bool isCancelButtonVisible(ChatController*, int) override { return false; }
    void chatControllerDidSend(ChatController*, const std::string& text) override { sendChatMessage(text); }

protected:
    template <class S, class... A>
    friend std::shared_ptr<S> makeChatSystem(A&&... args);
    explicit ChatSystemController_EndOfGame(EndOfGameScreen* screen) : _screen(screen) {}
    bool _bubblesShown() const override { return _state == 0; }
    bool _historyShown() const override { return _state == 1; }
    void _joinRoom(const std::shared_ptr<authentication::OnlineSession>& session);

    EndOfGameScreen* _screen; // owns this system
    std::shared_ptr<VRN::ChatEngine> _chatEngine;
};

} // namespace kvapp
