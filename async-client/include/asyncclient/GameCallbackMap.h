#pragma once
// Routing of a pushed message type that concerns one game: handlers by
// game id, 0 holding the catch-all. Contract: setCallback may run on any
// thread (the map has its own lock) and returns the dispatcher for the
// multiplexer's handler slot; the dispatcher hands a message to its game's
// handler, else to the catch-all, else to nobody, and does nothing once
// the owning client is gone. A game put on hold (its report has come, its
// handler is still being made) keeps what comes for it, at most kHeld
// messages, and its handler gets them first, in order, on the thread that
// sets it; setting or clearing its handler ends the hold.
#include <VRN/Logging.h>
#include <boost/log/sources/record_ostream.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace async {

template <typename T>
class GameCallbackMap {
public:
    using Handler = std::function<void(std::shared_ptr<const T>)>;
    using Dispatcher = std::function<void(std::shared_ptr<const T>, int)>;

    template <typename Owner>
    Dispatcher setCallback(std::weak_ptr<Owner> owner, std::int64_t gameId, Handler handler)
    {
        std::vector<std::shared_ptr<const T>> held;
        Handler first;
        {
            std::lock_guard<std::mutex> lock(_mutex);
            auto hold = _held.find(gameId);
            if (hold != _held.end()) {
                held = std::move(hold->second);
                _held.erase(hold);
            }
            if (handler) {
                if (_handlers.count(gameId) != 0)
                    BOOST_LOG_TRIVIAL(error)
                        << "GameCallbackMap::setCallback callback already present for game : GameID|" << gameId << "\n";
                _handlers[gameId] = handler;
                first = std::move(handler);
            } else {
                _handlers.erase(gameId);
            }
        }
        for (const auto& message : held)
            if (first)
                first(message);
        return dispatcher(std::move(owner));
    }

    // Keeps what comes for this game until its handler is set; the
    // dispatcher as setCallback returns it.
    template <typename Owner>
    Dispatcher hold(std::weak_ptr<Owner> owner, std::int64_t gameId)
    {
        {
            std::lock_guard<std::mutex> lock(_mutex);
            if (gameId != 0 && _handlers.count(gameId) == 0)
                _held[gameId];
        }
        return dispatcher(std::move(owner));
    }

    static constexpr std::size_t kHeld = 64;

private:
    template <typename Owner>
    Dispatcher dispatcher(std::weak_ptr<Owner> owner)
    {
        return [owner, this](std::shared_ptr<const T> message, int) {
            if (owner.expired() || !message)
                return;
            Handler found = _findOrHold(message);
            if (found)
                found(message);
        };
    }

    Handler _findOrHold(const std::shared_ptr<const T>& message)
    {
        std::lock_guard<std::mutex> lock(_mutex);
        auto it = _handlers.find(message->game_id());
        if (it != _handlers.end())
            return it->second;
        auto hold = _held.find(message->game_id());
        if (hold != _held.end()) {
            if (hold->second.size() < kHeld)
                hold->second.push_back(message);
            else
                BOOST_LOG_TRIVIAL(error) << "GameCallbackMap: too much held for game " << message->game_id();
            return Handler();
        }
        it = _handlers.find(0);
        return it == _handlers.end() ? Handler() : it->second;
    }

    std::mutex _mutex;
    std::map<std::int64_t, Handler> _handlers;
    std::map<std::int64_t, std::vector<std::shared_ptr<const T>>> _held;
};

} // namespace async
