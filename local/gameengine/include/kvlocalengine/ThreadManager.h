#pragma once
// The local-network engine's task thread: the rules work of the seat acting
// on this device runs here, one task at a time, in the order posted.
//
// Contract: built on the foundation's worker. The thread carries the given
// name. At destruction what is still queued runs before the thread is
// joined. A task that throws is logged at fatal severity and ends the
// thread: nothing queued or posted later runs, and post() answers false.
#include <VRN/Worker.h>

#include <functional>
#include <memory>
#include <string>

namespace kvdm {

class ThreadManager {
public:
    static std::shared_ptr<ThreadManager> start(const std::string& name);
    ~ThreadManager();
    ThreadManager(const ThreadManager&) = delete;
    ThreadManager& operator=(const ThreadManager&) = delete;

    // False, and the task is dropped, once the thread has ended.
    bool post(std::function<void()> task);
    // Runs the task on the thread and waits for it (at once on the thread
    // itself); false when the thread no longer takes tasks.
    bool runAndWait(const std::function<void()>& task);
    bool isCurrentThread() const { return _worker.isCurrentThread(); }
    bool hasEnded() const { return _worker.hasEnded(); }

private:
    explicit ThreadManager(const std::string& name);

    VRN::Worker _worker;
};

} // namespace kvdm
