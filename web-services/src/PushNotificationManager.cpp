#include "webservices/PushNotificationManager.h"

#include <algorithm>

namespace VRN {

PushNotificationManager& PushNotificationManager::getInstance()
{
    static PushNotificationManagerSteam manager;
    return manager;
}

void PushNotificationManager::addListener(PushNotificationListener* listener, const std::string& key)
{
    _listeners[key].push_back(listener);
}

void PushNotificationManager::removeListener(PushNotificationListener* listener, const std::string& key)
{
    auto it = _listeners.find(key);
    if (it == _listeners.end())
        return;
    auto found = std::find(it->second.begin(), it->second.end(), listener);
    if (found != it->second.end())
        it->second.erase(found);
}

const std::vector<PushNotificationListener*>& PushNotificationManager::getListeners(const std::string& key) const
{
    static const std::vector<PushNotificationListener*> none;
    auto it = _listeners.find(key);
    return it == _listeners.end() ? none : it->second;
}

std::string PushNotificationManagerSteam::getDeviceToken() const
{
    const Device* device = getDevice();
    return device && device->has_token() ? device->token() : std::string();
}

void PushNotificationManagerSteam::registerSteamDevice(uint64_t steamId)
{
    auto device = std::make_unique<Device>();
    device->set_token(std::to_string(steamId));
    device->set_type(com::vornhale::game::push::Devices::STEAM);
    _setDevice(std::move(device));
}

} // namespace VRN
