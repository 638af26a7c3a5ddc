/*
 * Connects the end-of-game screen to the online game's chat and answers the chat panels' questions
 * about where they belong. Loading creates the engine at once, but the room is joined later, when
 * authentication delivers a session. Messages and bubbles are passed on to the screen, and most
 * answers fall back to null or an empty position when there is no screen. State 1 is the open
 * drawer; the other values count as closed.
 */
#include "kvingame/endofgame/EndOfGameChat.h"

#include "kvingame/endofgame/EndOfGameScreen.h"

#include "kvdm/Game.h"
#include "kvdm/GameState.h"
#include "kvdm/Player.h"

#include "onlineui/games/OnlineGamesManager.h"
#include "onlineui/session/UISession.h"
#include "webservices/Authentication.h"

namespace kvapp {

void ChatSystemController_EndOfGame::screenDidLoad()
{
    _setState(0, false);
    _chatEngine = VRN::ChatEngine::create();
    connectToChatEngine();
    // The callback holds a weak pointer, so a slow sign-in neither keeps the chat alive nor
    // reaches one that has been destroyed. weak_from_this needs the object to be owned by a
    // shared_ptr already, so this cannot run from the constructor.
    std::weak_ptr<KV2ChatSystemController> weak = weak_from_this();
    authentication::AuthenticationManager::authenticate(
        false, kAuthenticationReason, [weak](std::shared_ptr<authentication::OnlineSession> session) {
            if (auto self = std::static_pointer_cast<ChatSystemController_EndOfGame>(weak.lock()))
                self->_joinRoom(session);
        });
}

void ChatSystemController_EndOfGame::_joinRoom(const std::shared_ptr<authentication::OnlineSession>& session)
{
    auto ui = std::dynamic_pointer_cast<gx::extension::UISession>(session);
    gx::extension::OnlineGamesManager* manager = gx::extension::OnlineGamesManager::getInstance();
    // The screen may have gone (no engine) while the session was coming.
    if (!ui || !_chatEngine || !manager || manager->currentGameId <= 0)
        return;
    // The engine is given its session and game before the history is requested, as the request
    // needs to know whose room it is for.
    _chatEngine->setChatInterface(ui, manager->currentGameId);
    _chatEngine->requestHistory();
}

bool ChatSystemController_EndOfGame::openChat()
{
    _reapplyEditor();
    return true;
}

void ChatSystemController_EndOfGame::disconnectFromChatEngine()
{
    KV2ChatSystemController::disconnectFromChatEngine();
    if (_chatEngine)
        _chatEngine->detach();
    // Dropping the engine is also the signal to _joinRoom that a session arriving from now on is
    // too late. The test above lets this method run twice.
    _chatEngine.reset();
}

void ChatSystemController_EndOfGame::showMessageForPlayer(int index, const std::string& text, int emoticon)
{
    kvdm::Game* game = _screen && _screen->getGame() ? _screen->getGame().get() : nullptr;
    if (!game || index < 0)
        return;
    // The index is a place in the state's player list, not a seat. With three players, index 3 is
    // ignored, as is an empty entry.
    const auto& players = game->getGameState().players();
    if (static_cast<std::size_t>(index) < players.size() && players[static_cast<std::size_t>(index)])
        _screen->showChatMessageForPlayer(players[static_cast<std::size_t>(index)].get(), text, emoticon);
}

void ChatSystemController_EndOfGame::dismissChatBubbles()
{
    if (_screen)
        _screen->dismissChatBubbles();
}

gx::GXNode* ChatSystemController_EndOfGame::chatSupportParentNode(ChatSupportController*)
{
    return _screen ? _screen->getChatSupportLayer() : nullptr;
}

gx::GXPoint ChatSystemController_EndOfGame::chatSupportPosition(ChatSupportController*, int state)
{
    if (!_screen)
        return gx::GXPoint();
    return state == 1 ? _screen->getChatSupportOpenedPosition() : _screen->getChatSupportClosedPosition();
}

gx::GXPoint ChatSystemController_EndOfGame::chatSupportBackgroundPosition(ChatSupportController*, int state)
{
    // The position comes from a named rectangle of the drawer, unlike chatSupportPosition, which
    // asks the screen for its anchors.
    return _drawerPosition(state == 1 ? "expandedRect" : "collapsedRect");
}

gx::GXRect ChatSystemController_EndOfGame::historyInsets(ChatSupportController*, int state)
{
    // Only the open history is inset; the closed one gets an empty rectangle.
    return state == 1 ? gx::GXRect(0, kOpenHistoryInset, 0, 0) : gx::GXRect();
}

gx::GXNode* ChatSystemController_EndOfGame::externalChatButton(ChatSupportController*)
{
    return _screen ? _screen->getChatButton() : nullptr;
}

void ChatSystemController_EndOfGame::chatSupportDidPressArrow(ChatSupportController*)
{
    // Bubbles are dismissed on opening only, before the drawer starts to move; closing leaves them
    // alone.
    if (_state == 0) {
        dismissChatBubbles();
        _setState(1, true);
    } else {
        _setState(0, true);
    }
}

// Both panels live in the screen's chat layer.
gx::GXNode* ChatSystemController_EndOfGame::chatControllerParentNode(ChatController*)
{
    return _screen ? _screen->getChatSupportLayer() : nullptr;
}

gx::GXPoint ChatSystemController_EndOfGame::chatControllerPosition(ChatController*, int)
{
    return _screen ? _screen->getChatOpenedPosition() : gx::GXPoint();
}

} // namespace kvapp
