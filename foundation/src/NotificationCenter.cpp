/*
 * Delivers named notifications to observers in order of priority, and lets callbacks add, remove
 * or post while a delivery is running. Each name has an entry with one linked list per sender, and
 * the same registrations are indexed by observer, so both structures have to be kept in step. A
 * post walks the list of its sender and then the list of the null sender, which hears all senders.
 * A removal during a delivery only silences a registration, and the last delivery to leave the
 * list unlinks it. There is no lock, so callers must keep threads apart.
 */
#include "VRN/NotificationCenter.h"

namespace VRN {

using InvokerPtr = std::shared_ptr<NotificationInvoker>;
using EntryPtr = std::shared_ptr<NotificationEntry>;
using SenderList = NotificationEntry::SenderList;

// The shared pointers form rings: an entry holds its lists, a list its registrations, and a
// registration its entry and both neighbours. Dropping the maps alone would free none of them, so
// the links have to be cut, as unlink and removeAllObservers do.
struct NotificationCenter::State {
    std::map<std::string, EntryPtr> names;
    std::unordered_map<void*, std::vector<InvokerPtr>> observers;

    void eraseEntryIfEmpty(const EntryPtr& entry)
    {
        if (!entry || !entry->senders.empty())
            return;
        auto it = names.find(entry->name);
        // The entry is compared as well as the name. A callback may have cleared everything and
        // registered the name again, and that newer entry must stay.
        if (it != names.end() && it->second == entry)
            names.erase(it);
    }
};

namespace {

void unlink(SenderList& list, const InvokerPtr& invoker)
{
    // Both neighbours are copied first, because the invoker's own links are cleared further down.
    const InvokerPtr previous = invoker->previous;
    const InvokerPtr next = invoker->next;
    if (previous)
        previous->next = next;
    else if (list.first == invoker)
        list.first = next;
    if (next)
        next->previous = previous;
    else if (list.last == invoker)
        list.last = previous;
    invoker->previous.reset();
    invoker->next.reset();
    invoker->entry.reset();
    invoker->active = false;
    // Dropping the callables is allowed only because unlink is called at depth 0, when no delivery
    // on this list can be in the middle of one.
    invoker->method = nullptr;
    invoker->callback = nullptr;
}

// Lower numbers are called first. Adding a 5 to a list of 0, 5, 5, 9 walks past both fives and
// links it in front of the 9.
void insertByPriority(SenderList& list, const InvokerPtr& invoker)
{
    if (!list.first) {
        list.first = list.last = invoker;
    } else if (invoker->priority >= list.last->priority) {
        invoker->previous = list.last;
        list.last->next = invoker;
        list.last = invoker;
    } else if (invoker->priority < list.first->priority) {
        invoker->next = list.first;
        list.first->previous = invoker;
        list.first = invoker;
    } else {
        // Equal priorities keep their registration order.
        InvokerPtr current = list.first;
        while (current && current->priority <= invoker->priority)
            current = current->next;
        // current exists and is not first: last's priority is higher and first's is not.
        invoker->previous = current->previous;
        invoker->next = current;
        current->previous->next = invoker;
        current->previous = invoker;
    }
}

// Removes one registration from its entry: at once, or after the running
// delivery on its list when there is one.
void removeFromEntry(const InvokerPtr& invoker)
{
    // The copy keeps the entry alive after unlink has cleared the invoker's own reference. A null
    // entry means that the registration has already been taken out.
    const EntryPtr entry = invoker->entry;
    if (!entry)
        return;
    auto it = entry->senders.find(invoker->sender);
    if (it == entry->senders.end())
        return;
    const std::shared_ptr<SenderList> list = it->second;
    if (list->depth != 0) {
        // A registration removed twice must be counted once. The count has to equal the silenced
        // registrations still linked, because the clean-up stops when it reaches zero.
        if (invoker->active) {
            invoker->active = false;
            ++list->pendingRemovals;
        }
        return;
    }
    unlink(*list, invoker);
    if (!list->first)
        entry->senders.erase(it);
}

// Ends one delivery on a list, also when a callback threw: the depth must
// come down and deferred removals must still happen.
class DeliveryScope {
public:
    DeliveryScope(const EntryPtr& entry, void* sender, const std::shared_ptr<SenderList>& list)
        : _entry(entry), _sender(sender), _list(list)
    {
        // Deliveries nest when a callback posts to the same list. At depth 2 the inner one goes
        // down to 1 and leaves the clean-up to the outer one.
        ++_list->depth;
    }
    ~DeliveryScope()
    {
        if (--_list->depth != 0)
            return;
        if (_list->pendingRemovals != 0) {
            InvokerPtr current = _list->first;
            while (current && _list->pendingRemovals != 0) {
                // The next link is read first, because unlink clears it.
                InvokerPtr next = current->next;
                if (!current->active) {
                    unlink(*_list, current);
                    --_list->pendingRemovals;
                }
                current = next;
            }
        }
        if (!_list->first) {
            // The sender is looked up again because callbacks may have changed the map. The list
            // is compared too, since a new list for the same sender may have replaced this one.
            auto it = _entry->senders.find(_sender);
            if (it != _entry->senders.end() && it->second == _list)
                _entry->senders.erase(it);
        }
    }
    DeliveryScope(const DeliveryScope&) = delete;
    DeliveryScope& operator=(const DeliveryScope&) = delete;

private:
    EntryPtr _entry;
    void* _sender;
    std::shared_ptr<SenderList> _list;
};

void deliver(const EntryPtr& entry, void* sender, const Notification& notification)
{
    auto it = entry->senders.find(sender);
    if (it == entry->senders.end())
        return;
    // The copy keeps the list alive if a callback removes all observers.
    const std::shared_ptr<SenderList> list = it->second;
    DeliveryScope scope(entry, sender, list);
    // Walk in place: the list is not copied, and removals during the walk
    // only silence registrations, so every link stays valid.
    InvokerPtr current = list->first;
    while (current) {
        if (current->active) {
            if (current->method)
                current->method(current->observer, notification);
            else if (current->callback)
                current->callback(current->observer, notification);
        }
        // The link is read after the call, so a registration that the callback placed behind this
        // one is still reached in this delivery. After removeAllObservers the link is null and the
        // walk ends.
        InvokerPtr next = current->next;
        current = std::move(next);
    }
}

} // namespace

std::unique_ptr<Notification> Notification::create(const std::string& name, void* sender)
{
    return std::make_unique<Notification>(name, sender);
}

NotificationCenter& NotificationCenter::getInstance()
{
    static NotificationCenter instance;
    return instance;
}

NotificationCenter::NotificationCenter() : _state(std::make_unique<State>()) {}

// Without this the rings of shared pointers would outlive the center.
NotificationCenter::~NotificationCenter() { removeAllObservers(); }

void NotificationCenter::addObserver(void* observer, const std::string& name, NotificationCallback callback,
                                     void* sender, int priority)
{
    _add(observer, name, nullptr, std::move(callback), sender, priority);
}

void NotificationCenter::_add(void* observer, const std::string& name, NotificationInvoker::Method method,
                              NotificationCallback callback, void* sender, int priority)
{
    EntryPtr& slot = _state->names[name];
    if (!slot)
        slot = std::make_shared<NotificationEntry>(name);
    const EntryPtr entry = slot;

    auto invoker = std::make_shared<NotificationInvoker>();
    invoker->entry = entry;
    invoker->priority = priority;
    invoker->sender = sender;
    invoker->observer = observer;
    invoker->method = std::move(method);
    invoker->callback = std::move(callback);

    std::shared_ptr<SenderList>& list = entry->senders[sender];
    if (!list)
        list = std::make_shared<SenderList>();
    insertByPriority(*list, invoker);
    // Duplicates are not looked for: the same observer added twice for one name and sender is
    // called twice for each post.
    _state->observers[observer].push_back(invoker);
}

bool NotificationCenter::isObserving(void* observer, const std::string& name, void* sender) const
{
    // A removal takes a registration out of this index at once, so the answer is already false
    // while its unlinking waits for a delivery to end.
    auto it = _state->observers.find(observer);
    if (it == _state->observers.end())
        return false;
    // The sender must match exactly. A registration for the null sender does not count as
    // observing a particular one, although it hears its posts.
    for (const InvokerPtr& invoker : it->second)
        if (invoker->sender == sender && invoker->entry && invoker->entry->name == name)
            return true;
    return false;
}

void NotificationCenter::removeObserver(void* observer)
{
    auto it = _state->observers.find(observer);
    if (it == _state->observers.end())
        return;
    // The registrations leave the index before they are unlinked, and the moved list keeps them
    // alive until the loop is done.
    const std::vector<InvokerPtr> registrations = std::move(it->second);
    _state->observers.erase(it);
    for (const InvokerPtr& invoker : registrations) {
        // unlink clears the invoker's entry, so it is copied first for the check on whether the
        // entry is now empty.
        const EntryPtr entry = invoker->entry;
        removeFromEntry(invoker);
        _state->eraseEntryIfEmpty(entry);
    }
}

void NotificationCenter::removeObserver(void* observer, const std::string& name, void* sender)
{
    auto it = _state->observers.find(observer);
    if (it == _state->observers.end())
        return;
    std::vector<InvokerPtr> kept;
    std::vector<InvokerPtr> removed;
    for (InvokerPtr& invoker : it->second) {
        // A null sender matches only registrations made for the null sender. It does not mean
        // every sender.
        if (invoker->sender == sender && invoker->entry && invoker->entry->name == name)
            removed.push_back(std::move(invoker));
        else
            kept.push_back(std::move(invoker));
    }
    if (kept.empty())
        _state->observers.erase(it);
    else
        it->second = std::move(kept);
    for (const InvokerPtr& invoker : removed) {
        const EntryPtr entry = invoker->entry;
        removeFromEntry(invoker);
        _state->eraseEntryIfEmpty(entry);
    }
}

void NotificationCenter::postNotification(const std::string& name, void* sender)
{
    postNotification(Notification(name, sender));
}

void NotificationCenter::postNotification(const Notification& notification)
{
    auto it = _state->names.find(notification.getName());
    if (it == _state->names.end())
        return;
    // The copy keeps the entry alive while callbacks change the map of names.
    const EntryPtr entry = it->second;
    void* const sender = notification.getSender();
    deliver(entry, sender, notification);
    // For a null sender this would run the same list a second time.
    if (sender)
        deliver(entry, nullptr, notification);
    // Removals made by callbacks could not drop the entry while its list was still linked, so an
    // entry left empty is dropped here.
    _state->eraseEntryIfEmpty(entry);
}

void NotificationCenter::removeAllObservers()
{
    // Links and entries are cleared; callables go with the last reference,
    // so one that is running right now stays alive until it returns.
    for (auto& named : _state->names) {
        for (auto& sender : named.second->senders) {
            InvokerPtr current = sender.second->first;
            while (current) {
                // The next link is read before it is cleared, or the loop would stop after one
                // registration.
                InvokerPtr next = current->next;
                current->previous.reset();
                current->next.reset();
                current->entry.reset();
                current->active = false;
                current = next;
            }
            sender.second->first.reset();
            sender.second->last.reset();
        }
        named.second->senders.clear();
    }
    _state->names.clear();
    for (auto& observer : _state->observers) {
        for (const InvokerPtr& invoker : observer.second) {
            invoker->previous.reset();
            invoker->next.reset();
            invoker->entry.reset();
            invoker->active = false;
        }
    }
    _state->observers.clear();
}

} // namespace VRN
