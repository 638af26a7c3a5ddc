// The registry of engines by play mode.
#include "kvdm/GameEngineFactory.h"

#include "kvdm/SingleDeviceGameEngine.h"

#include <map>
#include <mutex>
#include <vector>

namespace kvdm {

namespace {

struct Registry {
    // The rules library's own engine is there before anyone asks.
    Registry() { providers[PlayMode::SingleDevice] = singleDeviceEngineProvider(); }

    std::mutex mutex;
    std::map<PlayMode, GameEngineProvider> providers;
};

// Built on first use, with the single-device provider already in place.
Registry& registry()
{
    static Registry instance;
    return instance;
}

} // namespace

// Replaces a provider already registered for the mode, including the built-in one.
void GameEngineFactory::registerProvider(PlayMode mode, GameEngineProvider provider)
{
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.providers[mode] = std::move(provider);
}

void GameEngineFactory::unregisterProvider(PlayMode mode)
{
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.providers.erase(mode);
}

// Returns a copy, which stays usable after the lock is released and even if the mode is
// unregistered meanwhile.
std::optional<GameEngineProvider> GameEngineFactory::provider(PlayMode mode)
{
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    auto it = r.providers.find(mode);
    if (it == r.providers.end())
        return std::nullopt;
    return it->second;
}

std::shared_ptr<GameEngine> GameEngineFactory::createEngine(PlayMode mode, const std::shared_ptr<Game>& game)
{
    // Called outside the lock: an engine may look the registry up while it is made.
    auto found = provider(mode);
    if (!found || !found->create)
        return nullptr;
    return found->create(game);
}

// Offers the engine to each provider in play mode order until one reports that it saved the state;
// false means that none did. The providers are copied first and called without the lock, so a save
// function may use the registry itself without deadlock.
bool GameEngineFactory::saveEngineState(GameEngine& engine, pb::Game& saved)
{
    std::vector<GameEngineProvider> providers;
    {
        Registry& r = registry();
        std::lock_guard<std::mutex> lock(r.mutex);
        for (const auto& entry : r.providers)
            providers.push_back(entry.second);
    }
    for (const auto& p : providers)
        if (p.save && p.save(engine, saved))
            return true;
    return false;
}

} // namespace kvdm
