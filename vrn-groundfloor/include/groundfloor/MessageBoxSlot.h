#pragma once
// The place of one question's message box: it remembers the box last shown
// through it without owning it (the box's life stays its own), so a
// question whose box still waits for a choice opens no second box over it.
//
// Contract:
// - isAwaitingChoice: the box last shown through the slot still exists and
//   waits for its choice (see MessageBoxController::isAwaitingChoice).
// - showInRunningScene shows the box over the running scene and remembers
//   it; while the remembered box waits, it shows nothing and answers false.
// - Main thread only.
#include "groundfloor/MessageBoxController.h"

namespace gx {
namespace extension {

class MessageBoxSlot {
public:
    bool isAwaitingChoice() const;
    bool showInRunningScene(MessageBoxController& box, MessageBoxController::Callback callback = nullptr);

private:
    GXEnableSentinel<NodeController>::WeakSentinel _box;
};

} // namespace extension
} // namespace gx
