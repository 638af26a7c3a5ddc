#pragma once
// One line of chat as the online chat widgets keep it. Inside a game
// (game id > 0) the sender is stored as a 0-based player index (the 1-based
// seat minus one, done once, by the constructor); otherwise as given.
#include <cstdint>
#include <string>

namespace VRN {

class ChatLine {
public:
    ChatLine(int64_t gameId, int32_t sender, std::string senderName, std::string text, bool live, int32_t emoticon,
             int64_t time)
        : _senderName(std::move(senderName)), _text(std::move(text)), _emoticon(emoticon), _live(live), _time(time),
          _gameId(gameId), _sender(gameId > 0 ? sender - 1 : sender)
    {}

    const std::string& getSenderName() const { return _senderName; }
    const std::string& getText() const { return _text; }
    int32_t getEmoticon() const { return _emoticon; }
    bool isLive() const { return _live; }
    int64_t getTime() const { return _time; }
    int64_t getGameId() const { return _gameId; }
    int32_t getSender() const { return _sender; }

private:
    std::string _senderName;
    std::string _text;
    int32_t _emoticon;
    bool _live;
    int64_t _time;
    int64_t _gameId;
    int32_t _sender;
};

} // namespace VRN
