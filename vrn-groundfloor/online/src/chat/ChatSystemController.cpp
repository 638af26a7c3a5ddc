/*
 * Feeds a chat view from a chat engine that it remembers only through a weak pointer. Connecting
 * puts two callbacks on the engine and starts a timer; the change callback just raises a dirty
 * flag, and the timer turns however many changes came in between into one reload. The view's rows
 * are then read through the entry count and the entry getter. The callbacks hold counted
 * references to the controller, so each connect needs a disconnect to let it go.
 */
#include "onlineui/chat/ChatSystemController.h"

#include <algorithm>

#include "common/Scheduler.h"

#include "gx/GXNode.h"

namespace gx {
namespace extension {

void ChatSystemController::connectToChatEngine()
{
    if (auto engine = getChatEngine()) {
        _connectedEngine = engine;
        GXObjectPtr<ChatSystemController> self(this);
        engine->setMessageCallback([self](const std::string&, unsigned sender, const std::string& text, int emoticon) {
            self->onChatMessage(sender, text, emoticon);
        });
        engine->setChangeCallback([self] { self->_dirty = true; });
    }
    if (GXScheduler* s = onlineScheduler())
        s->scheduleSelector(gxschedule_selector(ChatSystemController::refresh), this, kRefreshInterval,
                            kGXRepeatForever, kFirstRefreshDelay, false);
}

void ChatSystemController::disconnectFromChatEngine()
{
    if (GXScheduler* s = onlineScheduler())
        s->unscheduleSelector(gxschedule_selector(ChatSystemController::refresh), this);
    // The owner may have dropped its engine already: the callbacks' references
    // to this controller live in the engine that was connected.
    for (auto engine : {_connectedEngine.lock(), getChatEngine()})
        if (engine) {
            engine->setMessageCallback(nullptr);
            engine->setChangeCallback(nullptr);
        }
    _connectedEngine.reset();
}

void ChatSystemController::refresh(float)
{
    if (!_dirty)
        return;
    // Cleared before the reload: a change reported while reloadChat runs raises the flag again and
    // is met by the next tick.
    _dirty = false;
    reloadChat();
}

void ChatSystemController::sendChatMessage(const std::string& text)
{
    if (auto engine = getChatEngine())
        engine->send(VRN::ChatEngine::cutUtf8(text, kMaxTextBytes));
}

GXPoint ChatSystemController::anchorPointForNode(GXNode* node, GXNode* other)
{
    if (!node || !other)
        return GXPoint();
    const GXSize size = node->getContentSize();
    // Halfway across and at 70% of the height: a node of 100 by 50 gives (50, 35).
    const GXPoint local(size.width * 0.5f, size.height * 0.7f);
    return other->convertToNodeSpace(node->convertToWorldSpace(local));
}

unsigned ChatSystemController::numberOfChatEntries()
{
    auto engine = getChatEngine();
    return engine ? static_cast<unsigned>(std::min<std::size_t>(engine->getMessages().size(), kShownEntries)) : 0;
}

void ChatSystemController::getChatEntry(unsigned index, std::string& text, int& emoticon, std::string& senderName,
                                        std::shared_ptr<const async::OnlinePlayer>& player, bool& fromHistory,
                                        std::int64_t& timestamp)
{
    auto engine = getChatEngine();
    // Without an engine or with an index out of range, the output arguments keep what the caller
    // put in them.
    if (!engine || index >= kShownEntries || index >= engine->getMessages().size())
        return;
    const VRN::ChatLine& line = engine->getMessages()[index];
    text = line.getText();
    emoticon = line.getEmoticon();
    senderName = line.getSenderName();
    timestamp = line.getTime();
    // A line without a positive game id has no seat to look up, and is history unless it came in
    // live. In a game the sender serves as the player index.
    if (line.getGameId() <= 0) {
        player = nullptr;
        fromHistory = !line.isLive();
    } else {
        player = getPlayerForIndex(line.getSender());
        fromHistory = false;
    }
}

} // namespace extension
} // namespace gx
