#pragma once
// What the local-network in-game controller needs of a waiting room: the
// seats of the service, one presence light per seat, and closing. The
// offline screens library provides the panel and installs its factory, so
// the in-game library does not depend on the set-up screens.
//
// Contract:
// - Main thread only. Seat indexes outside the shown seats are ignored.
// - close() fades the room out and forgets its owner; the finish callback
//   given to the factory runs at most once, never after close().
#include "gx/GXObject.h"

#include <functional>
#include <memory>
#include <vector>

namespace gx {
class GXNode;
}

namespace VRN {
class LocalGamePlayer;
}

namespace kvapp {

class LocalWaitingRoom {
public:
    using Seats = std::vector<std::shared_ptr<const VRN::LocalGamePlayer>>;
    using Factory = std::function<gx::GXObjectPtr<gx::GXObject>(gx::GXNode* parent, std::function<void()> finished)>;

    virtual ~LocalWaitingRoom() = default;
    virtual void setSeats(const Seats& seats, bool showEmptySeats) = 0;
    virtual void setAllPresences(bool connected) = 0;
    virtual void setPresence(unsigned int seat, bool connected) = 0;
    virtual void close() = 0;

    static void setFactory(Factory factory);
    static const Factory& factory();
};

} // namespace kvapp
