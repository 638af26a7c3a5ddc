#include "groundfloor/MessageBoxSlot.h"

namespace gx {
namespace extension {

bool MessageBoxSlot::isAwaitingChoice() const
{
    // Only message boxes are remembered: the sentinel's object is one.
    auto* box = _box ? static_cast<MessageBoxController*>(_box->object) : nullptr;
    return box && box->isAwaitingChoice();
}

bool MessageBoxSlot::showInRunningScene(MessageBoxController& box, MessageBoxController::Callback callback)
{
    if (isAwaitingChoice())
        return false;
    _box = box.sharedSentinel();
    box.showInRunningScene(std::move(callback), false);
    return true;
}

} // namespace extension
} // namespace gx
