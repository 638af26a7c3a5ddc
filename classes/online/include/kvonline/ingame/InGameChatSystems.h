#pragma once
// The chats of the online game screens: one chat system per screen family,
// each moving its drawer and editor between its states when the player
// presses the chat button, the arrows, send or cancel, showing received
// messages as bubbles beside their sender's dock while the history is
// closed, and reloading the history while it is open.
//
// - ChatSystemController_2Or3Players (GameScreen_2Or3Players): the panels
//   stand at the main dock's chat anchors (over the screen, where touches
//   reach them); states 0 closed, 1 history open,
//   2 editor over the closed drawer, 3 editor over the open one.
// - ChatSystemController_MoreThan3Players (the stacked-dock screens): the
//   panels live in the screen's chat layer at its anchors; states 0 closed,
//   1 editor, 2 history open with the editor under it.
//
// Contract:
// - Made with makeChatSystem(screen); screenDidLoad puts both panels in
//   state 0 and connects the system to the chat engine of the screen's
//   online in-game controller (none: nothing happens).
// - A sent text goes out cut to 512 bytes at a whole UTF-8 character.
// - Main thread only.
#include "kvingame/chat/KV2ChatSystemController.h"

namespace kvapp {

class GameScreen;
class GameScreen_2Or3Players;
class GameScreen_MoreThan3Players;
class LargePlayerDockController;

class InGameChatSystem : public KV2ChatSystemController {
public:
    std::shared_ptr<VRN::ChatEngine> getChatEngine() override;
    void showMessageForPlayer(int index, const std::string& text, int emoticon) override;
    std::shared_ptr<gx::extension::AvatarProfile> avatarProfileForPlayer(int index) override;
    void dismissChatBubbles() override;

protected:
    explicit InGameChatSystem(GameScreen* screen) : _screen(screen) {}
    void _go(int state, bool animated);

    GameScreen* _screen; // owns the in-game controller that owns this system
};

class ChatSystemController_2Or3Players : public InGameChatSystem {
public:
    void screenDidLoad() override;
    bool openChat() override;

    gx::GXNode* chatSupportParentNode(ChatSupportController*) override;
    gx::GXPoint chatSupportPosition(ChatSupportController*, int state) override;
    gx::GXPoint chatSupportBackgroundPosition(ChatSupportController*, int state) override;
    bool isChatSupportArrowDown(ChatSupportController*, int state) override { return state == 1 || state == 3; }
    bool isChatSupportTabLong(ChatSupportController*, int state) override { return state == 1 || state == 3; }
    bool isChatButtonVisible(ChatSupportController*, int state) override { return state < 2; }
    gx::GXRect historyInsets(ChatSupportController*, int state) override;
    gx::GXNode* externalChatButton(ChatSupportController*) override;
    void chatSupportDidPressChatButton(ChatSupportController*) override { openChat(); }
    void chatSupportDidPressArrow(ChatSupportController*) override;

    gx::GXNode* chatControllerParentNode(ChatController*) override;
    bool isChatControllerVisible(ChatController*, int state) override { return state >= 2; }
    gx::GXPoint chatControllerPosition(ChatController*, int state) override;
    bool areEmoticonsEnabled(ChatController*, int state) override { return state >= 2; }
    bool shouldChatControllerKeepFocus(ChatController*, int state) override { return state >= 2; }
    void chatControllerDidCancel(ChatController*) override { _go(0, true); }
    void chatControllerDidSend(ChatController*, const std::string& text) override;

protected:
    template <class S, class... A>
    friend std::shared_ptr<S> makeChatSystem(A&&... args);
    explicit ChatSystemController_2Or3Players(GameScreen* screen) : InGameChatSystem(screen) {}
    bool _bubblesShown() const override { return _state == 0 || _state == 2; }
    bool _historyShown() const override { return _state == 1 || _state == 3; }
    LargePlayerDockController* _dock() const;
    gx::GXPoint _fromDock(const gx::GXPoint& point) const;
    gx::GXPoint _pushedPosition();
};

class ChatSystemController_MoreThan3Players : public InGameChatSystem {
public:
    void screenDidLoad() override;
    bool openChat() override;

    gx::GXNode* chatSupportParentNode(ChatSupportController*) override;
    gx::GXPoint chatSupportPosition(ChatSupportController*, int state) override;
    gx::GXPoint chatSupportBackgroundPosition(ChatSupportController*, int state) override;
    bool isChatSupportBackgroundOpaque(ChatSupportController*, int state) override { return state > 0; }
    bool isChatSupportArrowDown(ChatSupportController*, int state) override { return state < 2; }
    bool isChatSupportTabLong(ChatSupportController*, int state) override { return state < 2; }
    bool isChatButtonVisible(ChatSupportController*, int state) override { return state == 0; }
    gx::GXRect historyInsets(ChatSupportController*, int state) override;
    gx::GXNode* externalChatButton(ChatSupportController*) override;
    void chatSupportDidPressChatButton(ChatSupportController*) override;
    void chatSupportDidPressArrow(ChatSupportController*) override;

    gx::GXNode* chatControllerParentNode(ChatController*) override;
    bool isChatControllerVisible(ChatController*, int state) override { return state > 0; }
    gx::GXPoint chatControllerPosition(ChatController*, int state) override;
    bool areEmoticonsEnabled(ChatController*, int) override { return true; }
    bool shouldChatControllerKeepFocus(ChatController*, int state) override { return state > 0; }
    bool isCancelButtonVisible(ChatController*, int state) override { return state > 0; }
    void chatControllerDidCancel(ChatController*) override { _go(0, true); }
    void chatControllerDidSend(ChatController*, const std::string& text) override;

protected:
    template <class S, class... A>
    friend std::shared_ptr<S> makeChatSystem(A&&... args);
    explicit ChatSystemController_MoreThan3Players(GameScreen* screen) : InGameChatSystem(screen) {}
    bool _bubblesShown() const override { return _state < 2; }
    bool _historyShown() const override { return _state == 2; }
    gx::GXNode* _layer() const;
    gx::GXPoint _anchor(const std::string& name) const;
};

// The chat system of an online game's screen: none for one player.
std::shared_ptr<InGameChatSystem> makeInGameChatSystem(GameScreen& screen, int players);

} // namespace kvapp
