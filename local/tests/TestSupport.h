/*
 * Gives tests a thread that runs an asio loop, polling waits, small file and shell helpers, and a
 * pair of network namespaces joined by a virtual cable. Work reaches the loop through run(), which
 * blocks the calling thread for the result, while listeners on the loop push into Events and the
 * test thread polls there with waitSize(). A test builds NetnsPair first, checks ready(), and may
 * then pass a() or b() to IoThread to get sockets inside that namespace.
 */
#pragma once
// Helpers of the local-play tests: an I/O thread, bounded waits, shell
// commands with time limits, and network namespaces.
#include <asio.hpp>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <future>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

namespace localtest {

using namespace std::chrono_literals;

// An I/O context run by its own thread; the thread may first enter a
// network namespace, so every socket made on it lives there.
class IoThread {
public:
    // setns changes the namespace of the calling thread alone, so the new thread enters it itself,
    // before it runs the loop. The constructor blocks until the thread has reported, which also
    // keeps the captured promise alive until then.
    explicit IoThread(const std::string& netns = std::string())
        : fGuard(asio::make_work_guard(fIo))
    {
        std::promise<bool> entered;
        auto done = entered.get_future();
        fThread = std::thread([this, netns, &entered]() {
            bool ok = true;
            if (!netns.empty()) {
                int fd = ::open(("/var/run/netns/" + netns).c_str(), O_RDONLY | O_CLOEXEC);
                ok = fd >= 0 && ::setns(fd, CLONE_NEWNET) == 0;
                if (fd >= 0)
                    ::close(fd);
            }
            entered.set_value(ok);
            if (ok)
                fIo.run();
        });
        // False means the thread ended without running the loop; a later run() would then wait its
        // ten seconds and throw, so check entered() first.
        fEntered = done.get();
    }
    ~IoThread() { stop(); }

    bool entered() const { return fEntered; }
    asio::io_context& io() { return fIo; }

    // Runs fn on the I/O thread and waits (bounded) for it.
    template <typename F>
    auto run(F&& fn) -> decltype(fn())
    {
        // The packaged task hands an exception of fn over to result.get(), so it surfaces in the
        // caller. Calling this from the I/O thread itself would block the very thread that has to
        // run the task.
        std::packaged_task<decltype(fn())()> task(std::forward<F>(fn));
        auto result = task.get_future();
        asio::post(fIo, [&task]() { task(); });
        if (result.wait_for(10s) != std::future_status::ready)
            throw std::runtime_error("I/O thread did not run the task in time");
        return result.get();
    }

    void stop()
    {
        // A second call, such as the destructor's after an explicit stop(), finds nothing to join
        // and returns.
        if (!fThread.joinable())
            return;
        fGuard.reset();
        // Handlers still queued are not run after this.
        fIo.stop();
        fThread.join();
    }

private:
    // Declared before the guard, which is built from it and must be destroyed first.
    asio::io_context fIo;
    asio::executor_work_guard<asio::io_context::executor_type> fGuard;
    std::thread fThread;
    bool fEntered = false;
};

// Waits until pred holds, at most `limit`.
inline bool waitFor(const std::function<bool()>& pred, std::chrono::milliseconds limit = 5000ms)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (pred())
            return true;
        std::this_thread::sleep_for(5ms);
    }
    // One last look after the deadline: a change during the final sleep still counts, and a limit
    // of zero still tests once.
    return pred();
}

// A thread-safe list of events seen by listeners.
template <typename T>
class Events {
public:
    void push(T v)
    {
        std::lock_guard<std::mutex> lock(fMutex);
        fItems.push_back(std::move(v));
    }
    // Returns a copy, so the caller can walk it while listeners go on pushing.
    std::vector<T> items()
    {
        std::lock_guard<std::mutex> lock(fMutex);
        return fItems;
    }
    std::size_t size()
    {
        std::lock_guard<std::mutex> lock(fMutex);
        return fItems.size();
    }
    bool waitSize(std::size_t n, std::chrono::milliseconds limit = 5000ms)
    {
        return waitFor([&] { return size() >= n; }, limit);
    }

private:
    std::mutex fMutex;
    std::vector<T> fItems;
};

inline bool haveCommand(const std::string& name)
{
    return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

// A file that is absent reads as an empty string, so callers can poll for output that has yet to
// appear.
inline std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void writeFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

inline std::string tempPath(const std::string& stem)
{
    return "/tmp/kvlocal-" + std::to_string(::getpid()) + "-" + stem;
}

// Two network namespaces joined by a veth pair (10.77.N.1/24 and .2/24),
// each with a multicast route, removed again at the end.
class NetnsPair {
public:
    NetnsPair()
    {
        if (::geteuid() != 0 || !haveCommand("ip"))
            return;
        // Example: process 1234567 gives its first pair the tag 345670. The short tag keeps
        // interface names such as kva345670 within Linux's 15 characters.
        const std::string tag = std::to_string(::getpid() % 100000) + std::to_string(sCounter++);
        fA = "kvla" + tag;
        fB = "kvlb" + tag;
        const std::string vethA = "kva" + tag, vethB = "kvb" + tag;
        // Yields 10 to 209, a valid address byte; process 1234567 with the counter now at 1 gets
        // 178.
        const int subnet = 10 + static_cast<int>((::getpid() + sCounter) % 200);
        fAddrA = "10.77." + std::to_string(subnet) + ".1";
        fAddrB = "10.77." + std::to_string(subnet) + ".2";
        std::string script = "set -e\n"
            "ip netns add " + fA + "\n"
            "ip netns add " + fB + "\n"
            "ip link add " + vethA + " type veth peer name " + vethB + "\n"
            "ip link set " + vethA + " netns " + fA + "\n"
            "ip link set " + vethB + " netns " + fB + "\n"
            "ip -n " + fA + " addr add " + fAddrA + "/24 dev " + vethA + "\n"
            "ip -n " + fB + " addr add " + fAddrB + "/24 dev " + vethB + "\n"
            "ip -n " + fA + " link set lo up\n"
            "ip -n " + fB + " link set lo up\n"
            "ip -n " + fA + " link set " + vethA + " up\n"
            "ip -n " + fB + " link set " + vethB + " up\n"
            "ip -n " + fA + " route add 224.0.0.0/4 dev " + vethA + "\n"
            "ip -n " + fB + " route add 224.0.0.0/4 dev " + vethB + "\n";
        fVethA = vethA;
        fVethB = vethB;
        const std::string path = tempPath("netns-" + tag + ".sh");
        writeFile(path, script);
        // The script's set -e and the time limit both turn trouble into a nonzero status.
        fReady = std::system(("timeout 20 sh " + path + " >/dev/null 2>&1").c_str()) == 0;
        std::remove(path.c_str());
        // A script that stopped halfway may have left a namespace behind.
        if (!fReady)
            cleanup();
    }
    ~NetnsPair() { cleanup(); }

    bool ready() const { return fReady; }
    const std::string& a() const { return fA; }
    const std::string& b() const { return fB; }
    const std::string& vethA() const { return fVethA; }
    const std::string& vethB() const { return fVethB; }
    const std::string& addrA() const { return fAddrA; }
    const std::string& addrB() const { return fAddrB; }

private:
    void cleanup()
    {
        if (fA.empty())
            return;
        // Deleting a namespace takes the veth end inside it along. The semicolon lets the second
        // deletion run even if the first fails.
        std::system(("ip netns del " + fA + " >/dev/null 2>&1; ip netns del " + fB + " >/dev/null 2>&1").c_str());
        // Empty names turn the destructor's later call into a no-op.
        fA.clear();
        fB.clear();
    }

    static inline int sCounter = 0;
    std::string fA, fB, fVethA, fVethB, fAddrA, fAddrB;
    bool fReady = false;
};

} // namespace localtest
