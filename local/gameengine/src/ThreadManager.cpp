#include "kvdm/ThreadManager.h"

#include <boost/log/trivial.hpp>
#include <boost/system/system_error.hpp>

#include <chrono>
#include <system_error>

#include <pthread.h>

namespace kvdm {

std::shared_ptr<ThreadManager> ThreadManager::start(const std::string& name)
{
    std::shared_ptr<ThreadManager> manager(new ThreadManager(name));
    manager->_thread = std::thread([raw = manager.get()] { raw->_body(); });
    return manager;
}

ThreadManager::ThreadManager(std::string name) : _name(std::move(name)) {}

ThreadManager::~ThreadManager()
{
    BOOST_LOG_TRIVIAL(debug) << "ThreadManager destructor";
    if (_thread.joinable()) {
        {
            std::lock_guard<std::mutex> lock(_mutex);
            _stop = true;
        }
        _condition.notify_all();
        if (isCurrentThread()) {
            // Joining itself would throw; the thread is on its way out anyway.
            BOOST_LOG_TRIVIAL(error) << "ThreadManager destroyed from its own thread";
            _thread.detach();
        } else {
            _thread.join();
        }
    }
    _tasks.clear();
}

bool ThreadManager::post(std::function<void()> task)
{
    {
        std::lock_guard<std::mutex> lock(_mutex);
        if (_ended)
            return false;
        _tasks.push_back(std::move(task));
    }
    _condition.notify_one();
    return true;
}

bool ThreadManager::isCurrentThread() const { return std::this_thread::get_id() == _thread.get_id(); }

void ThreadManager::_body()
{
    pthread_setname_np(pthread_self(), _name.substr(0, 15).c_str());
    try {
        _run();
    } catch (const std::system_error& e) {
        BOOST_LOG_TRIVIAL(fatal) << "Caught system_error with code " << e.code() << " meaning " << e.what() << "\n";
    } catch (const boost::system::system_error& e) {
        BOOST_LOG_TRIVIAL(fatal) << "Caught boost system_error with code " << e.code() << " meaning " << e.what()
                                 << "\n";
    } catch (...) {
        BOOST_LOG_TRIVIAL(fatal) << "Unhandled exception in ThreadManager thread!";
    }
    BOOST_LOG_TRIVIAL(debug) << "ThreadManager end";
    std::deque<std::function<void()>> dropped;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _ended = true;
        dropped.swap(_tasks);
    }
    // Destroyed unrun, outside the lock: whoever waits on one learns it will never run.
    dropped.clear();
}

void ThreadManager::_run()
{
    // Tasks run without the lock held, so a task may post further tasks and
    // other threads never wait for a running task just to queue theirs.
    while (!_stop) {
        std::function<void()> task;
        {
            std::unique_lock<std::mutex> lock(_mutex);
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(1000);
            _condition.wait_until(lock, deadline, [this] { return !_tasks.empty() || _stop; });
            if (!_tasks.empty() && !_stop) {
                task = std::move(_tasks.front());
                _tasks.pop_front();
            }
        }
        if (task)
            task();
    }
    for (;;) {
        std::function<void()> task;
        {
            std::lock_guard<std::mutex> lock(_mutex);
            if (_tasks.empty())
                return;
            task = std::move(_tasks.front());
            _tasks.pop_front();
        }
        task();
    }
}

} // namespace kvdm
