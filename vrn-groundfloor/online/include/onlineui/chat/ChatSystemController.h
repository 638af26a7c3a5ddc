#pragma once
// The base of the chat panels that show one chat room (the arena chat, the
// in-game and end-of-game chats): it connects a panel to its chat engine,
// turns any number of engine changes into one reload per period (first
// after 2.0 s, then every 1.5 s), cuts outgoing texts, and serves the
// stored messages to chat views (entry 0 is the newest).
//
// Contract:
// - Subclasses supply the engine, the message hook, the reload and the
//   player of a seat; the base never names them.
// - sendChatMessage sends at most kMaxTextBytes bytes, cut at the last
//   whole UTF-8 character.
// - Views are served the newest kShownEntries messages at most (the engine
//   keeps more).
// - Between connectToChatEngine and disconnectFromChatEngine the engine's
//   callbacks keep the controller alive; disconnecting clears them on the
//   engine it connected to, even when getChatEngine no longer returns it.
// - Main thread only.
#include "onlineui/chat/ChatEngine.h"

#include "asyncclient/ValueTypes.h"

#include "gx/GXGeometry.h"
#include "gx/GXObject.h"

#include <memory>
#include <string>

namespace gx {
class GXNode;

namespace extension {

class ChatHistoryDataSource {
public:
    virtual ~ChatHistoryDataSource() = default;
    virtual unsigned numberOfChatEntries() = 0;
    virtual void getChatEntry(unsigned index, std::string& text, int& emoticon, std::string& senderName,
                              std::shared_ptr<const async::OnlinePlayer>& player, bool& fromHistory,
                              std::int64_t& timestamp) = 0;
};

class ChatSystemController : public GXObject, public ChatHistoryDataSource {
public:
    static constexpr std::size_t kMaxTextBytes = 512;
    static constexpr unsigned kShownEntries = 75;
    static constexpr float kFirstRefreshDelay = 2.0f;
    static constexpr float kRefreshInterval = 1.5f;

    virtual void disconnectFromChatEngine();
    virtual void createChatControllers() = 0;
    virtual void connectToChatEngine();
    virtual bool layoutChatControllers() { return false; }
    virtual std::shared_ptr<VRN::ChatEngine> getChatEngine() = 0;
    virtual void onChatMessage(unsigned sender, const std::string& text, int emoticon) = 0;
    virtual void reloadChat() = 0;
    virtual void chatWillReload() {}
    virtual std::shared_ptr<const async::OnlinePlayer> getPlayerForIndex(int) { return nullptr; }

    void sendChatMessage(const std::string& text);
    // 50 % of the node's width, 70 % of its height, in the other node's space.
    static GXPoint anchorPointForNode(GXNode* node, GXNode* other);

    unsigned numberOfChatEntries() override;
    void getChatEntry(unsigned index, std::string& text, int& emoticon, std::string& senderName,
                      std::shared_ptr<const async::OnlinePlayer>& player, bool& fromHistory,
                      std::int64_t& timestamp) override;

    void refresh(float dt = 0);
    bool isDirty() const { return _dirty; }

protected:
    bool _dirty = false;

private:
    std::weak_ptr<VRN::ChatEngine> _connectedEngine;
};

} // namespace extension
} // namespace gx
