#pragma once
// Main-thread identity and hand-over of work to the main thread.

#include <functional>

namespace gx {

void setMainThreadId();
bool isMainThread();
// Whether setMainThreadId has been called.
bool isMainThreadKnown();
void setMainThreadDispatcher(std::function<void(std::function<void()>)> dispatcher);
// Runs at once when no dispatcher is installed; empty work does nothing.
void runInMainThread(std::function<void()> work);

} // namespace gx
