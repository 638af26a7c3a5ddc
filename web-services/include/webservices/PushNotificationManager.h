#pragma once
// The seam between the platform's push-notification service and the parts
// that want pushes: listener registrations per notification key, the device
// record by which the online server addresses this device, and its token.
// On this platform no push is ever delivered; the store variant's device
// token is the store identity of the signed-in player.
//
// Contract:
// - One process-wide manager (getInstance), the store variant, made on
//   first use; main thread only, no locks.
// - Listeners are not owned; a listener added twice is held twice and
//   removeListener takes out the first occurrence only.
// - The device record is replaced, never edited in place.
#include <push.pb.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace VRN {

class PushNotificationListener {
public:
    virtual ~PushNotificationListener() = default;
    // deliveryState: how the platform delivered the push (0: while the
    // program runs in front; bit 0: it launched or woke the program).
    virtual void onPushNotification(const std::string& key, const std::string& payload, int deliveryState) = 0;
};

class PushNotificationManager {
public:
    using Device = com::vornhale::game::push::DeviceType;

    static PushNotificationManager& getInstance();

    PushNotificationManager() = default;
    virtual ~PushNotificationManager() = default;
    PushNotificationManager(const PushNotificationManager&) = delete;
    PushNotificationManager& operator=(const PushNotificationManager&) = delete;

    // No caller uses it; nothing to do on this platform.
    virtual void registerForNotifications(bool) {}
    virtual std::string getDeviceToken() const { return std::string(); }
    // The number of games waiting for the player (0 clears it).
    virtual void setCount(int32_t count) = 0;

    void addListener(PushNotificationListener* listener, const std::string& key);
    void removeListener(PushNotificationListener* listener, const std::string& key);
    const std::vector<PushNotificationListener*>& getListeners(const std::string& key) const;
    // The device record or null; the manager keeps it.
    const Device* getDevice() const { return _device.get(); }

protected:
    void _setDevice(std::unique_ptr<Device> device) { _device = std::move(device); }

private:
    std::unique_ptr<Device> _device;
    std::map<std::string, std::vector<PushNotificationListener*>> _listeners;
};

// The store build's manager: the device is the player's store identity.
class PushNotificationManagerSteam : public PushNotificationManager {
public:
    std::string getDeviceToken() const override;
    void setCount(int32_t) override {}
    // Replaces the device record: token = the id in decimal, type STEAM.
    void registerSteamDevice(uint64_t steamId);
    // Forgets the device record (no store identity any more).
    void unregisterDevice() { _setDevice(nullptr); }
};

} // namespace VRN
