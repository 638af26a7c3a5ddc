#pragma once
// Process-wide one-to-many event channel, used on the main thread only (no
// lock). Observers registered for the poster's own sender are called first,
// then those for any sender; within one list lower priorities come first,
// equal priorities in registration order. Removing during a delivery is
// deferred until the outermost delivery on that list has finished.
#include "VRN/VRNObject.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace VRN {

class Notification : public VRNObject {
public:
    explicit Notification(std::string name, void* sender = nullptr) : _name(std::move(name)), _sender(sender) {}
    ~Notification() override = default;

    const std::string& getName() const { return _name; }
    void* getSender() const { return _sender; }

    // For handing a notification to a queued callback that posts it later.
    static std::unique_ptr<Notification> create(const std::string& name, void* sender = nullptr);

private:
    std::string _name;
    void* _sender;
};

using NotificationCallback = std::function<void(void* observer, const Notification& notification)>;

class NotificationEntry;

// One registration.
class NotificationInvoker {
public:
    using Method = std::function<void(void* observer, const Notification& notification)>;

    std::shared_ptr<NotificationEntry> entry;
    int32_t priority = 0;
    void* sender = nullptr;
    void* observer = nullptr;
    Method method;                 // a member function bound to its class
    NotificationCallback callback; // or a plain callback
    std::shared_ptr<NotificationInvoker> previous;
    std::shared_ptr<NotificationInvoker> next;
    // Cleared when the registration is removed during a delivery: it then
    // stays linked but silent, and its callable is released only once it is
    // unlinked, so a callback may safely remove itself while it runs.
    bool active = true;

    bool isActive() const { return active; }
};

// The registrations of one notification name, per sender (null: any sender).
class NotificationEntry {
public:
    struct SenderList {
        std::shared_ptr<NotificationInvoker> first;
        std::shared_ptr<NotificationInvoker> last;
        uint16_t depth = 0;
        uint16_t pendingRemovals = 0;
    };

    explicit NotificationEntry(std::string entryName) : name(std::move(entryName)) {}

    std::string name;
    std::unordered_map<void*, std::shared_ptr<SenderList>> senders;
};

class NotificationCenter {
public:
    static NotificationCenter& getInstance();

    NotificationCenter();
    ~NotificationCenter();
    NotificationCenter(const NotificationCenter&) = delete;
    NotificationCenter& operator=(const NotificationCenter&) = delete;

    void addObserver(void* observer, const std::string& name, NotificationCallback callback, void* sender = nullptr,
                     int priority = 0);

    template <typename T>
    void addObserver(T* observer, const std::string& name, void (T::*method)(const Notification&),
                     void* sender = nullptr, int priority = 0)
    {
        _add(observer, name,
             [method](void* target, const Notification& notification) {
                 (static_cast<T*>(target)->*method)(notification);
             },
             nullptr, sender, priority);
    }

    // Exactly this name and exactly this sender (null matches only null).
    bool isObserving(void* observer, const std::string& name, void* sender = nullptr) const;
    void removeObserver(void* observer);
    void removeObserver(void* observer, const std::string& name, void* sender = nullptr);
    void postNotification(const std::string& name, void* sender = nullptr);
    void postNotification(const Notification& notification);
    void removeAllObservers();

private:
    struct State;
    void _add(void* observer, const std::string& name, NotificationInvoker::Method method,
              NotificationCallback callback, void* sender, int priority);
    std::unique_ptr<State> _state;
};

} // namespace VRN
