#pragma once
// Background work on worker threads, and work handed back to the main thread
// once per frame.

#include "gx/GXObject.h"

#include <functional>
#include <memory>

namespace gx {

class GXOperationPool {
public:
    class Impl;

    static void createInstance();
    static void destroyInstance();
    static std::shared_ptr<GXOperationPool> instance();
    // Hooks the pool into the shared director's frames; a director made after
    // the pool calls it, so work handed to the main thread is never stranded.
    static void attachToDirector();
    // Worker count for a reported number of hardware threads.
    static unsigned int workerCountFor(unsigned int hardwareThreads);

    ~GXOperationPool();
    // A task that throws is logged; the worker and the process carry on.
    void executeInBackground(std::function<void()> task);
    void executeInMainThread(std::function<void()> function);
    void executeInMainThreadLater(std::function<void()> function);
    void releaseInMainThread(GXObject* object);
    unsigned int workerCount() const;
    // Runs the queued main-thread work now (the frame's update does this).
    void drain();

private:
    GXOperationPool();
    Impl* m_pImpl;
};

} // namespace gx
