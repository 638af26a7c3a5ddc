// The named task thread.
#include "VRN/Worker.h"

#include "VRN/Exception.h"

#include <boost/log/trivial.hpp>
#include <boost/system/system_error.hpp>

#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <system_error>
#include <thread>

#include <pthread.h>

namespace VRN {

// Shared by the object and its thread, so that a worker released on its own
// thread can still finish the task in hand.
struct Worker::State {
    State(std::string n, Options o) : name(std::move(n)), options(o) {}

    const std::string name;
    const Options options;
    mutable std::mutex mutex;
    std::condition_variable wake;    // a task arrived or a stop was requested
    std::condition_variable stopped; // a stop was requested (pauses wait on it)
    std::condition_variable idle;    // the queue ran dry or the thread ended
    std::deque<Task> tasks;
    bool stopRequested = false;
    bool running = false;
    bool ended = false;
    std::thread::id id;

    std::mutex joinMutex;
    std::thread thread;

    bool accepts() const { return !ended && !(stopRequested && options.atStop == AtStop::DropQueued); }
    bool isIdle() const { return tasks.empty() && !running; }

    void body();
    bool runTask(Task& task); // false when the worker must end
};

bool Worker::State::runTask(Task& task)
{
    switch (options.onError) {
    case OnError::Terminate:
        task();
        return true;
    case OnError::LogAndContinue:
        try {
            task();
        } catch (const std::exception& e) {
            BOOST_LOG_TRIVIAL(error) << name << " worker - a task failed: " << e.what();
        } catch (const VRN::Exception& e) {
            BOOST_LOG_TRIVIAL(error) << name << " worker - a task failed: " << e.message();
        } catch (...) {
            BOOST_LOG_TRIVIAL(error) << name << " worker - a task failed";
        }
        return true;
    case OnError::EndWorker:
        break;
    }
    if (options.reportFailure) {
        try {
            task();
            return true;
        } catch (...) {
            options.reportFailure(std::current_exception());
            return false;
        }
    }
    try {
        task();
        return true;
    } catch (const std::system_error& e) {
        BOOST_LOG_TRIVIAL(fatal) << "Caught system_error with code " << e.code() << " meaning " << e.what() << "\n";
    } catch (const boost::system::system_error& e) {
        BOOST_LOG_TRIVIAL(fatal) << "Caught boost system_error with code " << e.code() << " meaning " << e.what()
                                 << "\n";
    } catch (const std::exception& e) {
        BOOST_LOG_TRIVIAL(fatal) << "Unhandled exception in " << name << " thread: " << e.what();
    } catch (const VRN::Exception& e) {
        BOOST_LOG_TRIVIAL(fatal) << "Unhandled exception in " << name << " thread: " << e.message();
    } catch (...) {
        BOOST_LOG_TRIVIAL(fatal) << "Unhandled exception in " << name << " thread!";
    }
    return false;
}

void Worker::State::body()
{
    for (;;) {
        Task task;
        {
            std::unique_lock<std::mutex> lock(mutex);
            // The previous task is over (and destroyed): one lock per task.
            running = false;
            if (tasks.empty())
                idle.notify_all();
            wake.wait(lock, [this] { return !tasks.empty() || stopRequested; });
            if (stopRequested && (tasks.empty() || options.atStop == AtStop::DropQueued))
                break;
            task = std::move(tasks.front());
            tasks.pop_front();
            running = true;
        }
        const bool carryOn = runTask(task);
        task = nullptr; // whatever it holds goes before the worker reports idle
        if (!carryOn)
            break;
    }
    std::deque<Task> dropped;
    {
        std::lock_guard<std::mutex> lock(mutex);
        running = false;
        ended = true;
        dropped.swap(tasks);
    }
    idle.notify_all();
    // Destroyed unrun, outside the lock: whoever waits on one learns it will never run.
    dropped.clear();
}

Worker::Worker(std::string name) : Worker(std::move(name), Options()) {}

Worker::Worker(std::string name, Options options)
    : _name(std::move(name)), _state(std::make_shared<State>(_name, options))
{
    // Named and known from here, without waiting for the thread to be
    // scheduled (on a busy machine that wait was a scheduler round trip per
    // worker); its body takes the lock first, so it sees both.
    std::lock_guard<std::mutex> lock(_state->mutex);
    _state->thread = std::thread([state = _state] { state->body(); });
    _state->id = _state->thread.get_id();
    if (!_state->name.empty())
        pthread_setname_np(_state->thread.native_handle(), _state->name.substr(0, 15).c_str());
}

Worker::~Worker() { stop(); }

bool Worker::post(Task task)
{
    bool accepted = false;
    {
        std::lock_guard<std::mutex> lock(_state->mutex);
        if (_state->accepts()) {
            _state->tasks.push_back(std::move(task));
            accepted = true;
        }
    }
    if (!accepted)
        return false; // the task is destroyed on return, outside the lock
    _state->wake.notify_one();
    return true;
}

bool Worker::runAndWait(const Task& task)
{
    if (isCurrentThread()) {
        task();
        return true;
    }
    // Only the task holds the promise, so dropping the task breaks it.
    auto done = std::make_shared<std::promise<void>>();
    auto finished = done->get_future();
    const bool posted = post([&task, done = std::move(done)] {
        try {
            task();
            done->set_value();
        } catch (...) {
            done->set_exception(std::current_exception());
        }
    });
    if (!posted)
        return false;
    finished.get();
    return true;
}

void Worker::stop()
{
    {
        std::lock_guard<std::mutex> lock(_state->mutex);
        _state->stopRequested = true;
    }
    _state->wake.notify_all();
    _state->stopped.notify_all();
    std::lock_guard<std::mutex> lock(_state->joinMutex);
    if (!_state->thread.joinable())
        return;
    if (isCurrentThread())
        _state->thread.detach(); // the thread holds the state and ends after this task
    else
        _state->thread.join();
}

bool Worker::pauseFor(std::chrono::milliseconds duration)
{
    std::unique_lock<std::mutex> lock(_state->mutex);
    return !_state->stopped.wait_for(lock, duration, [this] { return _state->stopRequested; });
}

bool Worker::waitUntilIdle(std::chrono::milliseconds limit)
{
    std::unique_lock<std::mutex> lock(_state->mutex);
    return _state->idle.wait_for(lock, limit, [this] { return _state->isIdle(); });
}

bool Worker::isCurrentThread() const { return std::this_thread::get_id() == _state->id; }

bool Worker::isIdle() const
{
    std::lock_guard<std::mutex> lock(_state->mutex);
    return _state->isIdle();
}

bool Worker::stopRequested() const
{
    std::lock_guard<std::mutex> lock(_state->mutex);
    return _state->stopRequested;
}

bool Worker::hasEnded() const
{
    std::lock_guard<std::mutex> lock(_state->mutex);
    return _state->ended;
}

} // namespace VRN
