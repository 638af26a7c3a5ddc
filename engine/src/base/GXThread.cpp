/*
 * Lets code on other threads hand work to the main thread. The main thread names itself through
 * setMainThreadId, and runInMainThread gives its work to the installed dispatcher or, without one,
 * runs it at once on the calling thread.
 */
#include "gx/GXThread.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

namespace gx {

namespace {
std::atomic<bool> s_hasMainThread{false};
std::thread::id s_mainThreadId;
std::mutex s_dispatcherMutex;
std::shared_ptr<const std::function<void(std::function<void()>)>> s_dispatcher;
} // namespace

void setMainThreadId() {
    s_mainThreadId = std::this_thread::get_id();
    // Stored after the id: a thread that reads true with acquire also sees s_mainThreadId.
    s_hasMainThread.store(true, std::memory_order_release);
}

bool isMainThread() {
    return s_hasMainThread.load(std::memory_order_acquire) && std::this_thread::get_id() == s_mainThreadId;
}

bool isMainThreadKnown() { return s_hasMainThread.load(std::memory_order_acquire); }

void setMainThreadDispatcher(std::function<void(std::function<void()>)> dispatcher) {
    auto d = dispatcher ? std::make_shared<const std::function<void(std::function<void()>)>>(std::move(dispatcher))
                        : nullptr;
    std::lock_guard<std::mutex> lock(s_dispatcherMutex);
    s_dispatcher = std::move(d);
}

void runInMainThread(std::function<void()> work) {
    if (!work) return;
    std::shared_ptr<const std::function<void(std::function<void()>)>> d;
    {
        std::lock_guard<std::mutex> lock(s_dispatcherMutex);
        // The copy keeps the dispatcher alive if it is replaced meanwhile, and lets it run
        // unlocked, so it may call back into these functions.
        d = s_dispatcher;
    }
    if (d) (*d)(std::move(work));
    else work();
}

} // namespace gx
