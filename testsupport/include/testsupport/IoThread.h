#pragma once
// An Asio I/O context run by a thread of its own, for tests of network code.
// The thread may first enter a network namespace (see NetNamespace.h), so
// that every socket made on it lives there. Header-only: it needs the
// standalone Asio that the local-network library already brings.
#include <asio.hpp>

#include <chrono>
#include <future>
#include <stdexcept>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

namespace testsupport {

class IoThread {
public:
    explicit IoThread(const std::string& netns = std::string()) : _guard(asio::make_work_guard(_io))
    {
        std::promise<bool> entered;
        auto done = entered.get_future();
        _thread = std::thread([this, netns, &entered]() {
            bool ok = true;
            if (!netns.empty()) {
                int fd = ::open(("/var/run/netns/" + netns).c_str(), O_RDONLY | O_CLOEXEC);
                ok = fd >= 0 && ::setns(fd, CLONE_NEWNET) == 0;
                if (fd >= 0)
                    ::close(fd);
            }
            entered.set_value(ok);
            if (ok)
                _io.run();
        });
        _entered = done.get();
    }
    ~IoThread() { stop(); }
    IoThread(const IoThread&) = delete;
    IoThread& operator=(const IoThread&) = delete;

    bool entered() const { return _entered; }
    asio::io_context& io() { return _io; }

    // Runs fn on the I/O thread and waits for it, at most 10 seconds (then
    // std::runtime_error).
    template <typename F>
    auto run(F&& fn) -> decltype(fn())
    {
        std::packaged_task<decltype(fn())()> task(std::forward<F>(fn));
        auto result = task.get_future();
        asio::post(_io, [&task]() { task(); });
        if (result.wait_for(std::chrono::seconds(10)) != std::future_status::ready)
            throw std::runtime_error("I/O thread did not run the task in time");
        return result.get();
    }

    void stop()
    {
        if (!_thread.joinable())
            return;
        _guard.reset();
        _io.stop();
        _thread.join();
    }

private:
    asio::io_context _io;
    asio::executor_work_guard<asio::io_context::executor_type> _guard;
    std::thread _thread;
    bool _entered = false;
};

} // namespace testsupport
