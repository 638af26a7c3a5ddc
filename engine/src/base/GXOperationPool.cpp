/*
 * Runs tasks on background threads and carries function calls and object releases back to the main
 * thread. Background tasks wait in a queue under taskMutex for workerLoop, while main-thread work
 * waits in separate queues under mainMutex until drain empties them, normally through the
 * scheduler's update. Workers start with the first task, not with the pool. The shared instance
 * has a mutex of its own, which is not held while workers are being joined.
 */
#include "gx/GXOperationPool.h"
#include "gx/GXDirector.h"
#include "gx/GXLog.h"
#include "gx/GXScheduler.h"
#include "gx/GXThread.h"

#include <pthread.h>

#include <atomic>
#include <cstdlib>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace gx {

namespace {
std::shared_ptr<GXOperationPool>& sharedPool() {
    static std::shared_ptr<GXOperationPool> pool;
    return pool;
}
std::mutex& sharedPoolMutex() {
    static std::mutex m;
    return m;
}
} // namespace

class GXOperationPool::Impl : public GXObject {
public:
    ~Impl() override { stop(); }

    // Without a running scene the queued work simply waits. Calling the pool's drain directly
    // skips this condition.
    void update(float) override {
        if (GXDirector::hasSharedInstance() && GXDirector::sharedDirector()->getRunningScene()) drain();
    }

    void drain() {
        std::unique_ptr<std::deque<std::function<void()>>> functions;
        std::unique_ptr<std::deque<GXObject*>> objects;
        {
            std::lock_guard<std::mutex> lock(mainMutex);
            // Both queues are moved out under the lock and worked through without it. A function
            // may therefore queue more work without deadlocking; that work lands in a new queue
            // and runs at the next drain.
            functions = std::move(mainFunctions);
            objects = std::move(toRelease);
        }
        if (functions)
            for (auto& f : *functions) f();
        // Releases come after the functions, so an object queued for release is still held while
        // functions of the same batch run.
        if (objects)
            for (GXObject* o : *objects) o->release();
    }

    void queueMain(std::function<void()> f) {
        std::lock_guard<std::mutex> lock(mainMutex);
        if (!mainFunctions) mainFunctions = std::make_unique<std::deque<std::function<void()>>>();
        mainFunctions->push_back(std::move(f));
    }

    void queueRelease(GXObject* o) {
        std::lock_guard<std::mutex> lock(mainMutex);
        if (!toRelease) toRelease = std::make_unique<std::deque<GXObject*>>();
        toRelease->push_back(o);
    }

    // Called with taskMutex held, so new workers block until the first task is queued. The flag
    // must be set before they look at it, or they would leave their loop at once.
    void start() {
        running = true;
        unsigned int n = workerCountFor(std::thread::hardware_concurrency());
        for (unsigned int i = 0; i < n; ++i) workers.emplace_back([this] { workerLoop(); });
    }

    void stop() {
        {
            // Changing the flag under the mutex keeps a worker from missing the wake-up between
            // testing its condition and going to sleep.
            std::lock_guard<std::mutex> lock(taskMutex);
            running = false;
        }
        taskCondition.notify_all();
        // The last reference may go inside a task, on a worker, which cannot
        // join itself: it leaves its loop on its own, and the state it reads stays.
        const std::thread::id self = std::this_thread::get_id();
        for (auto& w : workers) {
            if (!w.joinable()) continue;
            if (w.get_id() == self) {
                w.detach();
                stoppedOnAWorker = true;
            } else {
                w.join();
            }
        }
        // With the list empty, a repeated stop has nothing left to join, which matters because
        // destroyInstance and both destructors call it.
        workers.clear();
    }

    // Tells the pool's destructor not to release the Impl, because the detached worker still uses
    // its mutex and flag after the task returns.
    bool stoppedOnAWorker = false;

    void workerLoop() {
        pthread_setname_np(pthread_self(), "GXOperationPool");
        for (;;) {
            std::function<void()> task;
            {
                std::unique_lock<std::mutex> lock(taskMutex);
                taskCondition.wait(lock, [this] { return !running || !tasks.empty(); });
                // Stopping takes precedence over a filled queue: the worker leaves even if tasks
                // are still waiting.
                if (!running) return;
                // The task is moved out so that it runs unlocked, leaving the queue free for other
                // workers and for tasks that add tasks.
                task = std::move(tasks.front());
                tasks.pop_front();
            }
            // A failing task must not take the worker, or the process, down with it.
            try {
                task();
            } catch (const std::exception& e) {
                log(LogSeverity::error, "", std::string("GXOperationPool - background task failed: ") + e.what());
            } catch (...) {
                log(LogSeverity::error, "", "GXOperationPool - background task failed with an unknown exception");
            }
        }
    }

    std::mutex mainMutex;
    std::unique_ptr<std::deque<std::function<void()>>> mainFunctions;
    std::unique_ptr<std::deque<GXObject*>> toRelease;
    std::atomic<bool> running{false};
    std::mutex taskMutex;
    std::deque<std::function<void()>> tasks;
    std::condition_variable taskCondition;
    std::vector<std::thread> workers;
};

// Leaves one hardware thread free for the main thread: 8 gives 7 workers. The standard library may
// report 0 when the number is unknown; 0, 1 and 2 all give 1, which also keeps the unsigned
// subtraction from wrapping.
unsigned int GXOperationPool::workerCountFor(unsigned int hw) { return hw <= 2 ? 1 : hw - 1; }

GXOperationPool::GXOperationPool() : m_pImpl(new Impl()) {}

GXOperationPool::~GXOperationPool() {
    m_pImpl->stop();
    if (!m_pImpl->stoppedOnAWorker) m_pImpl->release();
}

void GXOperationPool::createInstance() {
    // The old pool is stopped before a new one is published, so calling this twice replaces the
    // instance.
    destroyInstance();
    // At exit the workers end before the statics they use do.
    static const bool stoppedAtExit = std::atexit([] { destroyInstance(); }) == 0;
    (void)stoppedAtExit;
    std::shared_ptr<GXOperationPool> pool(new GXOperationPool());
    {
        std::lock_guard<std::mutex> lock(sharedPoolMutex());
        sharedPool() = pool;
    }
    attachToDirector();
    // Work for the main thread goes through the pool from now on.
    setMainThreadDispatcher([](std::function<void()> work) {
        // Looks the pool up for each piece of work instead of capturing it, so the dispatcher does
        // not keep a destroyed pool alive. With no instance the work is discarded.
        if (auto p = instance()) p->executeInMainThread(std::move(work));
    });
}

void GXOperationPool::destroyInstance() {
    std::shared_ptr<GXOperationPool> pool;
    {
        std::lock_guard<std::mutex> lock(sharedPoolMutex());
        // Only the swap happens under the lock. A running task may call instance, which needs the
        // same mutex, so joining the workers while holding it could deadlock.
        pool.swap(sharedPool());
    }
    // The workers end here, their tasks done: a task holding the pool never
    // becomes its last owner on a worker while the caller goes on.
    if (pool) pool->m_pImpl->stop();
    if (pool && GXDirector::hasSharedInstance())
        GXDirector::sharedDirector()->getScheduler()->unscheduleUpdateForTarget(pool->m_pImpl);
}

void GXOperationPool::attachToDirector() {
    auto pool = instance();
    // Does nothing without a director, so a pool created before the director needs another call
    // once that exists.
    if (!pool || !GXDirector::hasSharedInstance()) return;
    // Scheduling an attached pool again changes nothing.
    if (GXScheduler* scheduler = GXDirector::sharedDirector()->getScheduler())
        scheduler->scheduleUpdateForTarget(pool->m_pImpl, 0, false);
}

std::shared_ptr<GXOperationPool> GXOperationPool::instance() {
    std::lock_guard<std::mutex> lock(sharedPoolMutex());
    return sharedPool();
}

void GXOperationPool::executeInBackground(std::function<void()> task) {
    if (!task) return;
    {
        std::lock_guard<std::mutex> lock(m_pImpl->taskMutex);
        // Testing and starting under taskMutex keeps two simultaneous first callers from both
        // starting workers.
        if (m_pImpl->workers.empty()) m_pImpl->start();
        m_pImpl->tasks.push_back(std::move(task));
    }
    m_pImpl->taskCondition.notify_one();
}

// On the main thread the function runs before this call returns, ahead of anything already queued.
// executeInMainThreadLater queues even there.
void GXOperationPool::executeInMainThread(std::function<void()> function) {
    if (!function) return;
    if (isMainThread()) function();
    else m_pImpl->queueMain(std::move(function));
}

void GXOperationPool::executeInMainThreadLater(std::function<void()> function) {
    if (function) m_pImpl->queueMain(std::move(function));
}

// The caller hands over one reference. From another thread the object stays alive until drain
// gives that reference up.
void GXOperationPool::releaseInMainThread(GXObject* object) {
    if (!object) return;
    if (isMainThread()) object->release();
    else m_pImpl->queueRelease(object);
}

// Reports 0 until the first background task has started the workers, and again after they are
// stopped.
unsigned int GXOperationPool::workerCount() const {
    std::lock_guard<std::mutex> lock(m_pImpl->taskMutex);
    return static_cast<unsigned int>(m_pImpl->workers.size());
}

void GXOperationPool::drain() { m_pImpl->drain(); }

} // namespace gx
