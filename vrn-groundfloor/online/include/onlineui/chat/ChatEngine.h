#pragma once
// One chat room of the online server: the chat of one game, or the lobby
// chat (game id 0). Attached to the UI session's chat interface, it keeps
// the room's messages (live and from the history, newest first), sends the
// player's texts and tells its owner through two callbacks.
//
// Contract:
// - Made by create (owned by a shared pointer); the session is held weakly:
//   once it is gone, send, requestHistory and detach do nothing.
// - A message with a game id is accepted only by an engine of that game
//   (not 0); one without a game id by every engine.
// - The first "<emoticon_N>" tag is taken out of a text and gives the
//   emoticon number (0 without one). A muted or blocked notice reads
//   "[<name> is being muted for a few minutes for using profanity]".
// - Every line is a VRN::ChatLine built from the line's own game id: an
//   engine bound to a game passes the sender's seat, the lobby chat its
//   account id, and the record makes the seat zero-based only for a line
//   that names a game.
// - Received texts are valid UTF-8 (invalid bytes are replaced); senders'
//   names are cleaned as every name from the server is (VRN/PeerName.h); at
//   most kMaxMessages (the newest) are kept.
// - Main thread only; handlers hold the engine weakly.
#include "webservices/ChatLine.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>

namespace gx {
namespace extension {
class UISession;
}
} // namespace gx

namespace com::vornhale {
class Player;
}

namespace com::vornhale::async {
class ClientChatRequest;
class ClientChatBlockedRequest;
class ClientChatHistoryRequest;
} // namespace com::vornhale::async

namespace VRN {

class ChatEngine : public std::enable_shared_from_this<ChatEngine> {
public:
    using MessageCallback =
        std::function<void(const std::string& senderName, unsigned sender, const std::string& text, int emoticon)>;
    using ChangeCallback = std::function<void()>;
    static constexpr std::size_t kMaxMessages = 1000;

    static std::shared_ptr<ChatEngine> create();

    void setChatInterface(const std::weak_ptr<gx::extension::UISession>& session, std::int64_t gameId);
    void requestHistory();
    void send(const std::string& text);
    void detach();

    void setMessageCallback(MessageCallback callback) { _onMessage = std::move(callback); }
    void setChangeCallback(ChangeCallback callback) { _onChange = std::move(callback); }

    std::int64_t getGameId() const { return _gameId; }
    bool isHistoryLoaded() const { return _historyLoaded; }
    const std::deque<ChatLine>& getMessages() const { return _messages; }

    void onChat(const com::vornhale::async::ClientChatRequest& message);
    void onChatBlocked(const com::vornhale::async::ClientChatBlockedRequest& notice);
    void onHistory(const com::vornhale::async::ClientChatHistoryRequest& answer);

    // The text without its first emoticon tag, and the tag's number.
    static std::string takeEmoticon(const std::string& text, int& emoticon);
    // The first bytes of a text, at most maxBytes, ending on a whole UTF-8 character.
    static std::string cutUtf8(const std::string& text, std::size_t maxBytes);
    // The text with every invalid UTF-8 sequence replaced by U+FFFD.
    static std::string repairUtf8(const std::string& text);

private:
    ChatEngine() = default;
    bool _accepts(bool hasGameId, std::int64_t gameId) const;
    void _store(ChatLine line);
    void _receive(const com::vornhale::Player& sender, std::int64_t gameId, std::string text, int emoticon);
    void _installHandlers(gx::extension::UISession& session);
    void _removeHandlers();

    std::int64_t _gameId = 0;
    std::weak_ptr<gx::extension::UISession> _session;
    MessageCallback _onMessage;
    ChangeCallback _onChange;
    std::deque<ChatLine> _messages;
    bool _historyLoaded = false;
};

} // namespace VRN
