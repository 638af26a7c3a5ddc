#include "kvingame/docks/PlayerController.h"

#include "kvdm/Game.h"
#include "kvdm/Player.h"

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
    if (_chatBubble && _chatBubble.get() != bubble.get())
        _chatBubble->remove();
    _chatBubble = std::move(bubble);
}

} // namespace kvapp
