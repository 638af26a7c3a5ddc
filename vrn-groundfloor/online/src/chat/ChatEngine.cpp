/*
 * Keeps the chat of one game as a bounded list of lines, newest in front, fed by session handlers
 * for live messages and block notices and by a history request. These sources are filtered by game
 * id, have names and text cleaned, and end in the same store, after which the change callback
 * fires. The session is held weakly and its handlers hold the engine weakly, so neither keeps the
 * other alive. Attach with setChatInterface before asking for history or sending; without a live
 * session no request goes out.
 */
#include "onlineui/chat/ChatEngine.h"

#include "onlineui/session/UISession.h"

#include "VRN/PeerName.h"

#include <utf8.h>

#include <chrono>
#include <cstdlib>

namespace VRN {

namespace {
std::int64_t nowMilliseconds()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}
} // namespace

std::shared_ptr<ChatEngine> ChatEngine::create() { return std::shared_ptr<ChatEngine>(new ChatEngine()); }

void ChatEngine::setChatInterface(const std::weak_ptr<gx::extension::UISession>& session, std::int64_t gameId)
{
    // Has to run before _session and _gameId change, since it uses them to find the old
    // registration.
    _removeHandlers();
    _session = session;
    _gameId = gameId;
    if (auto attached = _session.lock())
        _installHandlers(*attached);
}

void ChatEngine::_installHandlers(gx::extension::UISession& session)
{
    std::weak_ptr<ChatEngine> self = shared_from_this();
    session.setClientChatHandler(_gameId, [self](std::shared_ptr<const com::vornhale::async::ClientChatRequest> m) {
        if (auto engine = self.lock(); engine && m)
            engine->onChat(*m);
    });
    session.setClientChatBlockedHandler(
        _gameId, [self](std::shared_ptr<const com::vornhale::async::ClientChatBlockedRequest> m) {
            if (auto engine = self.lock(); engine && m)
                engine->onChatBlocked(*m);
        });
}

void ChatEngine::_removeHandlers()
{
    if (auto attached = _session.lock()) {
        attached->setClientChatHandler(_gameId, nullptr);
        attached->setClientChatBlockedHandler(_gameId, nullptr);
    }
}

void ChatEngine::detach() { _removeHandlers(); }

void ChatEngine::requestHistory()
{
    // Old lines go at once, and _historyLoaded stays false until a usable answer arrives; an error
    // leaves it so.
    _messages.clear();
    _historyLoaded = false;
    auto attached = _session.lock();
    if (!attached)
        return;
    std::weak_ptr<ChatEngine> self = shared_from_this();
    attached->getChatHistory(_gameId,
                             [self](const std::error_code& error,
                                    std::shared_ptr<const com::vornhale::async::ClientChatHistoryRequest> answer) {
                                 auto engine = self.lock();
                                 if (engine && !error && answer)
                                     engine->onHistory(*answer);
                             });
}

void ChatEngine::send(const std::string& text)
{
    if (auto attached = _session.lock())
        attached->multicastChat(_gameId, text);
}

// A message without a game id is accepted. One that carries an id must match, and while _gameId is
// 0 it is refused even if its own id is 0.
bool ChatEngine::_accepts(bool hasGameId, std::int64_t gameId) const
{
    return !hasGameId || (_gameId != 0 && gameId == _gameId);
}

void ChatEngine::_store(ChatLine line)
{
    _messages.push_front(std::move(line));
    while (_messages.size() > kMaxMessages)
        _messages.pop_back();
}

void ChatEngine::_receive(const com::vornhale::Player& sender, std::int64_t gameId, std::string text, int emoticon)
{
    const std::int32_t number = _gameId > 0 ? sender.id() : sender.w_w_w_id();
    ChatLine line(gameId, number, VRN::sanitizePeerName(sender.name()), std::move(text), true, emoticon,
                  nowMilliseconds());
    // The callback gets its values from a copy, since the line itself is moved into the list and a
    // callback may change that list, for instance through requestHistory.
    const ChatLine copy = line;
    _store(std::move(line));
    if (_onMessage)
        _onMessage(copy.getSenderName(), static_cast<unsigned>(copy.getSender()), copy.getText(), copy.getEmoticon());
    if (_onChange)
        _onChange();
}

void ChatEngine::onChat(const com::vornhale::async::ClientChatRequest& message)
{
    if (!_accepts(message.has_game_id(), message.game_id()))
        return;
    int emoticon = 0;
    std::string text = takeEmoticon(repairUtf8(message.text()), emoticon);
    _receive(message.sender(), message.game_id(), std::move(text), emoticon);
}

void ChatEngine::onChatBlocked(const com::vornhale::async::ClientChatBlockedRequest& notice)
{
    if (!_accepts(notice.has_game_id(), notice.game_id()))
        return;
    std::string text = repairUtf8(notice.text());
    // For a muted or blocked sender the notice's own text is replaced by a line that names the
    // sender.
    if (notice.muted() || notice.blocked())
        text = "[" + VRN::sanitizePeerName(notice.sender().name()) +
               " is being muted for a few minutes for using profanity]";
    _receive(notice.sender(), notice.game_id(), std::move(text), 0);
}

void ChatEngine::onHistory(const com::vornhale::async::ClientChatHistoryRequest& answer)
{
    if (!_accepts(answer.has_game_id(), answer.game_id()))
        return;
    // Each entry is pushed to the front, so the last one in the answer ends up first in the list,
    // and beyond kMaxMessages the earliest pushed drop out.
    for (const auto& entry : answer.entry()) {
        int emoticon = 0;
        std::string text = takeEmoticon(repairUtf8(entry.text()), emoticon);
        _store(ChatLine(answer.game_id(), entry.player_id(), VRN::sanitizePeerName(entry.from()), std::move(text),
                        false, emoticon, entry.timestamp()));
    }
    _historyLoaded = true;
    if (_onChange)
        _onChange();
}

// Removes the first emoticon tag and reports its number. If a tag with number 12 stands between
// "hi " and " you", the result is 12 and "hi  you", with both spaces kept. An unclosed tag with
// number 7 yields 7, and everything from the tag onwards is cut. A tag without a number is removed
// and yields 0.
std::string ChatEngine::takeEmoticon(const std::string& text, int& emoticon)
{
    emoticon = 0;
    static const std::string kTag = "<emoticon_";
    const std::size_t start = text.find(kTag);
    if (start == std::string::npos)
        return text;
    const std::size_t digits = start + kTag.size();
    const std::size_t end = text.find('>', digits);
    const std::string number = text.substr(digits, end == std::string::npos ? std::string::npos : end - digits);
    if (!number.empty())
        emoticon = std::atoi(number.c_str());
    std::string out = text;
    out.erase(start, end == std::string::npos ? std::string::npos : end + 1 - start);
    return out;
}

// Shortens to at most maxBytes without splitting a character. "aé" is the three bytes 61 C3 A9:
// with a limit of 2, the byte at index 2 is a continuation, so the cut moves back to 1 and "a"
// remains.
std::string ChatEngine::cutUtf8(const std::string& text, std::size_t maxBytes)
{
    if (text.size() <= maxBytes)
        return text;
    std::size_t cut = maxBytes;
    // The byte after the cut continues a character that started before: leave that character out.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut;
    return text.substr(0, cut);
}

// Valid text is returned unchanged; otherwise invalid sequences become the replacement character
// U+FFFD.
std::string ChatEngine::repairUtf8(const std::string& text)
{
    if (utf8::find_invalid(text.begin(), text.end()) == text.end())
        return text;
    std::string repaired;
    utf8::replace_invalid(text.begin(), text.end(), std::back_inserter(repaired));
    return repaired;
}

} // namespace VRN
