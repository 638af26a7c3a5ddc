/*
 * Places the in-game chat on an online game screen and moves it between numbered states, with one
 * system for each kind of screen. A button, the arrow or a sent text picks the next state and
 * passes it to _go; the position methods then say, for a given state, where the drawer, its
 * background and the editor stand. They keep no positions themselves but read the anchors of the
 * dock or layer on each call. screenDidLoad has to come first, as it sets state 0 and connects the
 * engine.
 */
#include "kvonline/ingame/InGameChatSystems.h"

#include "kvonline/ingame/OnlineInGameController.h"

#include "kvingame/docks/LargePlayerDockController.h"
#include "kvingame/docks/PlayerDockController.h"
#include "kvingame/screens/BoardGameScreen.h"
#include "kvingame/screens/StandardGameScreen.h"

#include "kvdm/Game.h"
#include "kvdm/GameState.h"
#include "kvdm/Player.h"

#include <cmath>

namespace kvapp {

namespace {
constexpr int kChatZOrder = 900;

// Searches depth first, testing a node before its children, so of several nodes with the same name
// the first in that order is returned. A null node gives null, which lets callers pass a layer
// that may be missing.
gx::GXNode* childNamed(gx::GXNode* node, const std::string& name)
{
    if (!node)
        return nullptr;
    if (node->getAssignedName() == name)
        return node;
    if (gx::GXArray* children = node->getChildren())
        for (unsigned int i = 0; i < children->count(); ++i)
            if (gx::GXNode* found = childNamed(static_cast<gx::GXNode*>(children->objectAtIndex(i)), name))
                return found;
    return nullptr;
}

} // namespace

// --- common ---

std::shared_ptr<VRN::ChatEngine> InGameChatSystem::getChatEngine()
{
    auto* controller = _screen ? dynamic_cast<OnlineInGameController*>(_screen->getInGameController()) : nullptr;
    return controller ? controller->getChatEngine() : nullptr;
}

void InGameChatSystem::showMessageForPlayer(int index, const std::string& text, int emoticon)
{
    kvdm::Game* game = _screen ? _screen->getGame().get() : nullptr;
    if (!game || index < 0)
        return;
    const auto& players = game->getGameState().players();
    // A seat may hold a null player, so the entry is tested as well as the range. With 3 players
    // index 2 can pass, while 3 is dropped silently.
    if (static_cast<std::size_t>(index) >= players.size() || !players[static_cast<std::size_t>(index)])
        return;
    if (PlayerDockController* dock = PlayerDockController::dockOf(*_screen, *players[static_cast<std::size_t>(index)]))
        dock->showChatMessage(text, emoticon);
}

std::shared_ptr<gx::extension::AvatarProfile> InGameChatSystem::avatarProfileForPlayer(int index)
{
    kvdm::Game* game = _screen ? _screen->getGame().get() : nullptr;
    if (!game || index < 0 || static_cast<std::size_t>(index) >= game->getGameState().players().size())
        return nullptr;
    return _screen->getParticipant(index);
}

void InGameChatSystem::dismissChatBubbles()
{
    if (!_screen)
        return;
    for (auto& node : _screen->getDocks())
        if (auto* dock = dynamic_cast<PlayerController*>(node.get()))
            dock->dismissChatBubble();
}

void InGameChatSystem::_go(int state, bool animated)
{
    // The state is applied first, and the loop then looks at the parents as they stand after it. A
    // panel under another parent, such as the larger screen's chat layer, keeps its z-order.
    _setState(state, animated);
    // Over the screen's panels and pickers, under its message boxes.
    for (gx::extension::NodeController* panel : {static_cast<gx::extension::NodeController*>(_chatSupport.get()),
                                                 static_cast<gx::extension::NodeController*>(_chat.get())})
        if (gx::GXNode* root = panel ? panel->getRootNode() : nullptr)
            if (root->getParent() == _screen && root->getZOrder() != kChatZOrder)
                _screen->reorderChild(root, kChatZOrder);
}

// --- two or three players ---

LargePlayerDockController* ChatSystemController_2Or3Players::_dock() const
{
    auto* screen = dynamic_cast<GameScreen_2Or3Players*>(_screen);
    return screen ? dynamic_cast<LargePlayerDockController*>(screen->getLargePlayerDock()) : nullptr;
}

void ChatSystemController_2Or3Players::screenDidLoad()
{
    _go(0, false);
    connectToChatEngine();
}

// The state is two flags in one number: 1 for the opened history, 2 for the opened editor. Adding
// 2 opens the editor and leaves the history as it is, so 0 becomes 2 and 1 becomes 3. With the
// editor already open it is just applied again.
bool ChatSystemController_2Or3Players::openChat()
{
    if (_state == 0 || _state == 1)
        _go(_state + 2, true);
    else
        _reapplyEditor();
    return true;
}

void ChatSystemController_2Or3Players::chatSupportDidPressArrow(ChatSupportController*)
{
    // Even states have the history closed, so the arrow adds 1 (2 becomes 3); odd ones have it
    // open, so it subtracts 1 (3 becomes 2). The editor's part of the state does not change.
    if (_state == 0 || _state == 2) {
        dismissChatBubbles();
        _go(_state + 1, true);
    } else {
        _go(_state - 1, true);
    }
}

void ChatSystemController_2Or3Players::chatControllerDidSend(ChatController*, const std::string& text)
{
    sendChatMessage(text);
    if (_state == 2)
        _go(0, true);
    else
        _reapplyEditor();
}

// The panels stand over the screen, where touches reach them (outside its
// bounds the dock takes none); the dock's anchors are converted there.
gx::GXNode* ChatSystemController_2Or3Players::chatSupportParentNode(ChatSupportController*) { return _screen; }

gx::GXNode* ChatSystemController_2Or3Players::chatControllerParentNode(ChatController*) { return _screen; }

// Goes through world space because the layer and the screen need not share a parent or a scale. If
// either is missing the point comes back unconverted.
gx::GXPoint ChatSystemController_2Or3Players::_fromDock(const gx::GXPoint& point) const
{
    LargePlayerDockController* dock = _dock();
    gx::GXNode* layer = dock ? dock->getChatSupportLayer() : nullptr;
    if (!layer || !_screen)
        return point;
    return _screen->convertToNodeSpace(layer->convertToWorldSpace(point));
}

gx::GXNode* ChatSystemController_2Or3Players::externalChatButton(ChatSupportController*)
{
    return _dock() ? _dock()->getChatButton() : nullptr;
}

// Finds where the drawer stands when the editor alone is open: the closed anchor, moved toward the
// opened one by the editor's size along that direction. With c (0, 0), o (0, 100) and an editor of
// 300 by 40, u is (0, 1), h is 40, push is 40 and the result is (0, 40).
gx::GXPoint ChatSystemController_2Or3Players::_pushedPosition()
{
    LargePlayerDockController* dock = _dock();
    if (!dock)
        return gx::GXPoint();
    const gx::GXPoint c = _fromDock(dock->getChatSupportClosedPosition());
    const gx::GXPoint o = _fromDock(dock->getChatSupportOpenedPosition());
    const gx::GXPoint d = o - c;
    const float length = std::sqrt(d.x * d.x + d.y * d.y);
    // Coinciding anchors give no direction: no push.
    if (length <= 0)
        return c;
    const gx::GXPoint u(d.x / length, d.y / length);
    gx::GXNode* root = _chat ? _chat->getRootNode() : nullptr;
    const gx::GXSize s = root ? root->boundingBox().size : gx::GXSize();
    const float w = d.x > d.y ? s.width : 0;
    const float h = d.x > d.y ? 0 : s.height;
    const float push = u.x * w + u.y * h;
    return gx::GXPoint(c.x + u.x * push, c.y + u.y * push);
}

gx::GXPoint ChatSystemController_2Or3Players::chatSupportPosition(ChatSupportController*, int state)
{
    LargePlayerDockController* dock = _dock();
    if (!dock)
        return gx::GXPoint();
    if (state == 2)
        return _pushedPosition();
    return _fromDock(state == 0 ? dock->getChatSupportClosedPosition() : dock->getChatSupportOpenedPosition());
}

gx::GXPoint ChatSystemController_2Or3Players::chatSupportBackgroundPosition(ChatSupportController*, int state)
{
    return _drawerPosition(state == 1 || state == 3 ? "expandedRect" : "collapsedRect");
}

gx::GXRect ChatSystemController_2Or3Players::historyInsets(ChatSupportController*, int state)
{
    // History and editor are open together in state 3 alone, so only there does the history give
    // up the editor's height.
    return state == 3 ? gx::GXRect(0, _editorHeight(), 0, 0) : gx::GXRect();
}

gx::GXPoint ChatSystemController_2Or3Players::chatControllerPosition(ChatController*, int state)
{
    LargePlayerDockController* dock = _dock();
    if (!dock)
        return gx::GXPoint();
    return _fromDock(state >= 2 ? dock->getChatOpenedPosition() : dock->getChatClosedPosition());
}

// --- more than three players ---

gx::GXNode* ChatSystemController_MoreThan3Players::_layer() const
{
    auto* screen = dynamic_cast<GameScreen_MoreThan3Players*>(_screen);
    return screen ? screen->getChatSupportLayer() : nullptr;
}

gx::GXPoint ChatSystemController_MoreThan3Players::_anchor(const std::string& name) const
{
    gx::GXNode* layer = _layer();
    gx::GXNode* anchor = childNamed(layer, name);
    // With a null layer childNamed has returned null, so this test also keeps the line below from
    // using it. That line goes through world space, as the anchor's position is relative to its
    // own parent, which may be nested deep in the layer.
    if (!anchor || !anchor->getParent())
        return gx::GXPoint();
    return layer->convertToNodeSpace(anchor->getParent()->convertToWorldSpace(anchor->getPosition()));
}

void ChatSystemController_MoreThan3Players::screenDidLoad()
{
    _go(0, false);
    connectToChatEngine();
}

// States here are a sequence, not flags: 0 is closed, 1 has the editor with the drawer at its
// closed anchor, 2 the editor with the drawer at its opened anchor. Opening the chat from state 2
// therefore leaves the drawer open.
bool ChatSystemController_MoreThan3Players::openChat()
{
    _reapplyEditor();
    if (_state == 0)
        _go(1, true);
    return true;
}

void ChatSystemController_MoreThan3Players::chatSupportDidPressChatButton(ChatSupportController*)
{
    if (_state == 0)
        _go(1, true);
}

void ChatSystemController_MoreThan3Players::chatSupportDidPressArrow(ChatSupportController*)
{
    // From 2 the arrow goes back to 1, not to 0, so the editor stays; from 0 or 1 it goes straight
    // to 2.
    if (_state == 2) {
        _go(1, true);
        return;
    }
    dismissChatBubbles();
    _go(2, true);
}

void ChatSystemController_MoreThan3Players::chatControllerDidSend(ChatController*, const std::string& text)
{
    sendChatMessage(text);
    if (_state == 1)
        _go(0, false);
    else
        _reapplyEditor();
}

gx::GXNode* ChatSystemController_MoreThan3Players::chatSupportParentNode(ChatSupportController*) { return _layer(); }

gx::GXNode* ChatSystemController_MoreThan3Players::chatControllerParentNode(ChatController*) { return _layer(); }

gx::GXNode* ChatSystemController_MoreThan3Players::externalChatButton(ChatSupportController*)
{
    return _screen ? _screen->getChatButton() : nullptr;
}

gx::GXPoint ChatSystemController_MoreThan3Players::chatSupportPosition(ChatSupportController*, int state)
{
    // An anchor at (100, 50) gives (138, 50) in states 1 and 2, and stays (100, 50) in state 0.
    const gx::GXPoint shift(state > 0 ? 38 : 0, 0);
    return _anchor(state == 2 ? "chatSupportOpenedAnchor" : "chatSupportClosedAnchor") + shift;
}

gx::GXPoint ChatSystemController_MoreThan3Players::chatSupportBackgroundPosition(ChatSupportController* drawer,
                                                                                 int state)
{
    if (state == 0)
        return _drawerPosition("collapsedRect");
    const gx::GXPoint inLayer = _anchor(state == 1 ? "chatBannerCollapsedAnchor" : "chatBannerExpandedAnchor");
    gx::GXNode* banner = drawer ? drawer->getNode("banner") : nullptr;
    gx::GXNode* layer = _layer();
    if (!banner || !layer)
        return inLayer;
    return banner->convertToNodeSpace(layer->convertToWorldSpace(inLayer));
}

gx::GXRect ChatSystemController_MoreThan3Players::historyInsets(ChatSupportController*, int state)
{
    return state == 0 ? gx::GXRect(10, 0, 0, 0) : gx::GXRect(0, _editorHeight(), 0, 0);
}

gx::GXPoint ChatSystemController_MoreThan3Players::chatControllerPosition(ChatController*, int state)
{
    const char* names[] = {"chatClosedAnchor", "chatOpenedTopAnchor", "chatOpenedBottomAnchor"};
    return _anchor(names[state < 0 || state > 2 ? 0 : state]);
}

// --- choosing ---

std::shared_ptr<InGameChatSystem> makeInGameChatSystem(GameScreen& screen, int players)
{
    if (players <= 1)
        return nullptr;
    if ((players == 2 || players == 3) && BoardGameScreen::displayMode() != 0 &&
        dynamic_cast<GameScreen_2Or3Players*>(&screen))
        return makeChatSystem<ChatSystemController_2Or3Players>(&screen);
    if (dynamic_cast<GameScreen_MoreThan3Players*>(&screen))
        return makeChatSystem<ChatSystemController_MoreThan3Players>(&screen);
    return nullptr;
}

} // namespace kvapp
