#pragma once
// A named thread that runs posted tasks one after the other, in order.
// Networked engines run their rules on one, so that every change of the
// rules happens on a single thread.
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace kvdm {

class ThreadManager {
public:
    // Starts the thread; it carries the given name (at most 15 characters show).
    static std::shared_ptr<ThreadManager> start(const std::string& name);
    // Runs the tasks still queued, then joins the thread.
    ~ThreadManager();
    ThreadManager(const ThreadManager&) = delete;
    ThreadManager& operator=(const ThreadManager&) = delete;

    // Queues the task; false (and the task is dropped) once the thread has
    // ended, because then nothing would ever run it.
    bool post(std::function<void()> task);
    bool isCurrentThread() const;
    bool hasEnded() const { return _ended.load(); }

private:
    explicit ThreadManager(std::string name);
    void _body();
    void _run();

    std::string _name;
    std::deque<std::function<void()>> _tasks;
    std::mutex _mutex;
    std::condition_variable _condition;
    std::thread _thread;
    std::atomic<bool> _stop{false};
    std::atomic<bool> _ended{false};
};

} // namespace kvdm
