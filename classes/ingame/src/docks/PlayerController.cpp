/*
 * Keeps what the docks have in common: the game, screen, player and seat they stand for, a
 * presence indicator and the current chat bubble. setPlayer has to run before setPresenceManager,
 * which looks up the user by the stored game and seat. A seat of -1 means there is no player.
 */
#include "kvingame/docks/PlayerController.h"

#include "kvdm/Game.h"
#include "kvdm/Player.h"

#include <cstdint>
#include <stdexcept>

namespace kvapp {

PlayerController::~PlayerController()
{
    if (_chatBubble)
        _chatBubble->remove();
}

void PlayerController::setPlayer(kvdm::Game* game, GameScreen* screen, kvdm::Player* player)
{
    _game = game;
    _screen = screen;
    _player = player;
    _seat = player ? player->seat() : -1;
}

void PlayerController::_fillBindings(gx::extension::GXBBindings& bindings)
{
    gx::extension::NodeController::_fillBindings(bindings);
    _presenceIndicator.bindMemberVariables(bindings);
}

void PlayerController::_didLoad()
{
    gx::extension::NodeController::_didLoad();
    _presenceIndicator.hide();
}

void PlayerController::setPresenceManager(gx::extension::PresenceManager* manager)
{
    _presenceIndicator.setPresenceManager(manager);
    const void* user = nullptr;
    try {
        user = _game && _seat >= 0 ? _game->getSeatUser(_seat) : nullptr;
    } catch (const std::out_of_range&) {
        // A seat the engine holds no user for follows nobody.
    }
    // The engine's user pointer is read as a 32-bit id, so it must point to one. Without a user
    // the indicator gets 0.
    _presenceIndicator.setPlayerId(user ? *static_cast<const std::int32_t*>(user) : 0);
}

bool PlayerController::isLocalPlayer() const { return _game && _player && _game->isLocalPlayer(*_player); }

void PlayerController::showChatMessage(const std::string& text, int emoticon)
{
    dismissChatBubble();
    showChatBubble(text, emoticon);
}

void PlayerController::dismissChatBubble()
{
    if (_chatBubble)
        _chatBubble->remove();
}

void PlayerController::setChatBubble(gx::GXObjectPtr<ChatBubbleController> bubble)
{
    // Comparing the pointers keeps a bubble that is set a second time from being removed.
    if (_chatBubble && _chatBubble.get() != bubble.get())
        _chatBubble->remove();
    _chatBubble = std::move(bubble);
}

} // namespace kvapp
