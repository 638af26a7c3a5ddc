#pragma once
// Routing of a pushed message type that concerns one game: handlers by
// game id, 0 holding the catch-all. Contract: setCallback may run on any
// thread (the map has its own lock) and returns the dispatcher for the
// multiplexer's handler slot; the dispatcher hands a message to its game's
// handler, else to the catch-all, else to nobody, and does nothing once
// the owning client is gone.
#include <VRN/Logging.h>
#include <boost/log/sources/record_ostream.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

namespace async {

template <typename T>
class GameCallbackMap {
public:
    using Handler = std::function<void(std::shared_ptr<const T>)>;
    using Dispatcher = std::function<void(std::shared_ptr<const T>, int)>;

    template <typename Owner>
    Dispatcher setCallback(std::weak_ptr<Owner> owner, std::int64_t gameId, Handler handler)
    {
        {
            std::lock_guard<std::mutex> lock(_mutex);
            if (handler) {
                if (_handlers.count(gameId) != 0)
                    BOOST_LOG_TRIVIAL(error)
                        << "GameCallbackMap::setCallback callback already present for game : GameID|" << gameId << "\n";
                _handlers[gameId] = std::move(handler);
            } else {
                _handlers.erase(gameId);
            }
        }
        return [owner, this](std::shared_ptr<const T> message, int) {
            if (owner.expired() || !message)
                return;
            Handler found = _find(message->game_id());
            if (found)
                found(message);
        };
    }

private:
    Handler _find(std::int64_t gameId)
    {
        std::lock_guard<std::mutex> lock(_mutex);
        auto it = _handlers.find(gameId);
        if (it == _handlers.end())
            it = _handlers.find(0);
        return it == _handlers.end() ? Handler() : it->second;
    }

    std::mutex _mutex;
    std::map<std::int64_t, Handler> _handlers;
};

} // namespace async
