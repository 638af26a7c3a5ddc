/*
 * Sorts the errors of a creation that got no answer: disconnections count as handled without a
 * word, a client time-out opens a message box that drop can close later, and other errors return
 * false for the caller to handle.
 */
#include "kvonline/setup/UnansweredCreation.h"

#include "onlineui/session/UISession.h"

#include "groundfloor/MessageBoxController.h"

#include "gx/GXStringPool.h"

namespace kvapp {

using gx::extension::isAsyncError;
using gx::extension::MessageBoxController;

namespace {
constexpr int kClientDisconnected = 1;
constexpr int kServerDisconnected = 3;
constexpr int kClientTimeout = 4;

std::string text(const std::string& key) { return gx::GXStringPool::sharedInstance()->stdStringForKey(key); }
} // namespace

bool UnansweredCreation::tell(const std::error_code& error)
{
    if (isAsyncError(error, kClientDisconnected) || isAsyncError(error, kServerDisconnected))
        return true;
    if (!isAsyncError(error, kClientTimeout))
        return false;
    auto box = MessageBoxController::create(text("OnlineServerDidNotRespond_Title"),
                                            text("OnlineServerDidNotRespond_Message"), text("MessageBox_OK"));
    if (box) {
        // Only the sentinel is kept, so drop can tell whether the box still exists.
        _box = box->sharedSentinel();
        box->showInRunningScene(nullptr, false);
    }
    return true;
}

void UnansweredCreation::drop()
{
    auto* box = _box ? static_cast<MessageBoxController*>(_box->object) : nullptr;
    // A box whose choice is already made is left alone; one still waiting is closed as if OK were
    // chosen.
    if (box && box->isAwaitingChoice())
        box->_hide(MessageBoxController::OK);
}

} // namespace kvapp
