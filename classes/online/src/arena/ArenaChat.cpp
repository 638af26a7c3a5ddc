/*
 * Ties the arena's chat controller to the screen that hosts it: the engine, the parent layers and
 * the anchor positions are asked of _screen on each call, so nothing here keeps a copy. Without a
 * screen the getters answer null or a default point.
 */
#include "kvonline/arena/ArenaChat.h"

#include "kvonline/arena/OnlineArenaScreen.h"

namespace kvapp {

void ChatSystemController_OnlineArena::connectToChatEngine()
{
    setStates(0, false);
    KV2ChatSystemController::connectToChatEngine();
}

std::shared_ptr<VRN::ChatEngine> ChatSystemController_OnlineArena::getChatEngine()
{
    return _screen ? _screen->getChatEngine() : nullptr;
}

void ChatSystemController_OnlineArena::reloadChat()
{
    // Before a chat support exists there is no history to reload, and the call does nothing.
    if (_chatSupport)
        _chatSupport->reloadHistory();
}

gx::GXNode* ChatSystemController_OnlineArena::chatSupportParentNode(ChatSupportController*)
{
    return _screen ? _screen->getChatSupportLayer() : nullptr;
}

gx::GXPoint ChatSystemController_OnlineArena::chatSupportPosition(ChatSupportController*, int)
{
    return _screen ? _screen->getChatSupportAnchorPosition() : gx::GXPoint();
}

// The drawer's body stands open, where its own layout puts it open.
gx::GXPoint ChatSystemController_OnlineArena::chatSupportBackgroundPosition(ChatSupportController* drawer, int)
{
    // A drawer without an "expandedRect" node gets the default point.
    gx::GXNode* open = drawer ? drawer->getNode("expandedRect") : nullptr;
    return open ? open->getPosition() : gx::GXPoint();
}

gx::GXNode* ChatSystemController_OnlineArena::chatControllerParentNode(ChatController*)
{
    return _screen ? _screen->getChatLayer() : nullptr;
}

gx::GXPoint ChatSystemController_OnlineArena::chatControllerPosition(ChatController*, int)
{
    return _screen ? _screen->getChatAnchorPosition() : gx::GXPoint();
}

} // namespace kvapp
