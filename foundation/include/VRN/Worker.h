#pragma once
// A named thread with a queue of tasks: the one way the program keeps work
// off the calling thread (the rules worker of single-device games, the
// computer players' thread, the local-network engine's task thread, ...).
//
// Contract:
// - The thread starts in the constructor, which returns once it exists and
//   carries its name (at most 15 characters show; an empty name leaves the
//   name the system gives a new thread, that of the thread starting it),
//   without waiting for it to be scheduled.
// - Tasks run on that thread alone, one at a time, in the order posted, and
//   without any lock held: a task may post further tasks.
// - stop() (and the destructor) is prompt: it waits only for the task that
//   is running. What is still queued runs first (RunQueued, tasks posted
//   meanwhile included) or is destroyed unrun (DropQueued), as the owner
//   chose. Once stopped, or once the worker has ended after a failure, post()
//   refuses tasks and destroys them unrun; a dropped task is always destroyed
//   outside the lock, so a promise it holds tells its waiter it never ran.
// - An exception escaping a task: EndWorker logs it at fatal severity, ends
//   the thread and drops the queue; LogAndContinue logs it and carries on;
//   Terminate lets it end the program, as from any other thread.
// - Stopping from the worker's own thread cannot join: the thread finishes
//   on its own after the running task.
#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <string>

namespace VRN {

class Worker {
public:
    using Task = std::function<void()>;

    enum class AtStop { RunQueued, DropQueued };
    enum class OnError { EndWorker, LogAndContinue, Terminate };

    struct Options {
        AtStop atStop = AtStop::DropQueued;
        OnError onError = OnError::EndWorker;
        // With EndWorker: reports the failure (on the worker's thread) in
        // place of the built-in log lines, for owners whose logs are fixed.
        std::function<void(std::exception_ptr)> reportFailure;
    };

    // Drops what is queued at stop; a failing task ends the worker.
    explicit Worker(std::string name);
    Worker(std::string name, Options options);
    // Stops the worker (see stop()).
    ~Worker();
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

    // Queues the task; false, and the task is destroyed unrun, when the
    // worker no longer takes tasks.
    bool post(Task task);
    // Runs the task on the worker and waits for it; on the worker itself it
    // runs at once. What the task throws is rethrown here. False when the
    // worker refused the task (it did not run); std::future_error
    // (broken_promise) when the worker ended before reaching it.
    bool runAndWait(const Task& task);
    // Requests the stop and, unless called on the worker, joins the thread.
    // Safe to call more than once and from any thread.
    void stop();

    // Waits up to the given time unless a stop is requested meanwhile; false
    // when it was. Meant for a task that must pause without holding up stop().
    bool pauseFor(std::chrono::milliseconds duration);
    // Waits until nothing is queued or running, at most the given time.
    bool waitUntilIdle(std::chrono::milliseconds limit);

    bool isCurrentThread() const;
    bool isIdle() const;
    bool stopRequested() const;
    // True once the thread has finished: after stop(), or after a failure
    // under EndWorker.
    bool hasEnded() const;
    const std::string& name() const { return _name; }

private:
    struct State;

    const std::string _name;
    std::shared_ptr<State> _state;
};

} // namespace VRN
