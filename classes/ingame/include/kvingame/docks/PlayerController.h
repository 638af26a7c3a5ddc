#pragma once
// The base of every panel that stands for one player on a game screen (the
// docks, the end-of-game banners): a layout bound to one player of one game
// on one screen, and the chat bubble shown beside the player.
//
// Contract:
// - setPlayer stores game, screen and player (none owned); panels extend it.
//   A panel that outlives its screen sees none (getScreen() is null).
// - showChatMessage removes the bubble shown (if any) and asks the panel
//   kind for a new one through showChatBubble; dismissChatBubble removes the
//   bubble at once and does nothing without one.
// - The online presence dot ("presenceIndicator", hidden once loaded)
//   follows the seat's user once a presence manager is given
//   (setPresenceManager, online games only); a layout without the dot, and
//   every offline game, goes without.
// - The bubble is released with the panel. Main thread only.
#include "kvingame/chat/ChatBubbleController.h"
#include "kvingame/core/WeakScreen.h"

#include "groundfloor/NodeController.h"
#include "groundfloor/PresenceIndicator.h"

#include "gx/GXObject.h"

#include <string>

namespace kvdm {
class Game;
class Player;
} // namespace kvdm

namespace kvapp {

class GameScreen;

class PlayerController : public gx::extension::NodeController {
public:
    ~PlayerController() override;

    virtual void setPlayer(kvdm::Game* game, GameScreen* screen, kvdm::Player* player);
    kvdm::Game* getGame() const { return _game; }
    GameScreen* getScreen() const { return _screen.get(); }
    kvdm::Player* getPlayer() const { return _player; }
    // The seat of the player, kept so the panel can find its player again in a replaced game state.
    int getSeat() const { return _seat; }
    bool isLocalPlayer() const;

    // The online game's presence manager; the dot follows the seat's user.
    void setPresenceManager(gx::extension::PresenceManager* manager);
    gx::extension::PresenceIndicator& getPresenceIndicator() { return _presenceIndicator; }

    void showChatMessage(const std::string& text, int emoticon);
    void dismissChatBubble();
    ChatBubbleController* getChatBubble() const { return _chatBubble.get(); }

protected:
    PlayerController() = default;
    void _fillBindings(gx::extension::GXBBindings& bindings) override;
    void _didLoad() override;
    // Each panel kind makes its bubble with its own layout and target.
    virtual void showChatBubble(const std::string& text, int emoticon) = 0;
    void setChatBubble(gx::GXObjectPtr<ChatBubbleController> bubble);

    kvdm::Game* _game = nullptr;
    // A finishing animation may keep the panel beyond its screen.
    WeakScreen _screen;
    kvdm::Player* _player = nullptr;
    int _seat = -1;

private:
    gx::extension::PresenceIndicator _presenceIndicator;
    gx::GXObjectPtr<ChatBubbleController> _chatBubble;
};

} // namespace kvapp
