#pragma once
// Child processes for the application's tests: the program itself and a
// standard-library HTTP server on loopback.
#include "testsupport/Files.h"
#include "testsupport/Processes.h"
#include "testsupport/Waiting.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace apptest {

using namespace std::chrono_literals;

// A process, stopped (SIGTERM, then SIGKILL) when the object goes.
class ChildProcess {
public:
    explicit ChildProcess(std::vector<std::string> argv)
    {
        std::vector<char*> args;
        for (auto& a : argv)
            args.push_back(a.data());
        args.push_back(nullptr);
        if (posix_spawnp(&_pid, args[0], nullptr, nullptr, args.data(), environ) != 0)
            _pid = -1;
    }
    ~ChildProcess() { stop(); }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    bool started() const { return _pid > 0; }
    pid_t pid() const { return _pid; }

    // The exit code; -1 when it did not exit in time (it is then killed) or crashed.
    int wait(std::chrono::seconds limit)
    {
        const int code = waitUpTo(limit);
        if (_pid > 0) {
            kill(_pid, SIGKILL);
            waitpid(_pid, nullptr, 0);
            _pid = -1;
        }
        return code;
    }
    // The exit code; -1 while it still runs after the limit (it keeps running) or when it crashed.
    int waitUpTo(std::chrono::seconds limit)
    {
        if (_pid <= 0)
            return _status;
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            int status = 0;
            if (waitpid(_pid, &status, WNOHANG) == _pid) {
                _pid = -1;
                _status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
                return _status;
            }
            std::this_thread::sleep_for(20ms);
        }
        return -1;
    }
    int stop()
    {
        if (_pid > 0)
            kill(_pid, SIGTERM);
        return wait(60s);
    }

private:
    pid_t _pid = -1;
    int _status = -1;
};

// Serves a folder on 127.0.0.1; port() is 0 when the server did not start.
class FolderServer {
public:
    explicit FolderServer(const std::string& folder)
        : _portFile(_dir.file("port")), _log(_dir.file("requests.log")),
          _process(
              {testsupport::python(), std::string(KV_TEST_SOURCE_DIR) + "/tests/serve_dir.py", folder, _portFile, _log})
    {
        if (testsupport::waitFor([&] { return std::filesystem::exists(_portFile); }, 60s))
            _port = std::stoi(testsupport::readFile(_portFile));
    }
    int port() const { return _port; }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(_port) + "/" + path; }
    // Requests served so far, "<method> <path>" a line.
    std::string requests() const { return std::filesystem::exists(_log) ? testsupport::readFile(_log) : ""; }

private:
    testsupport::TempDir _dir;
    std::string _portFile, _log;
    ChildProcess _process;
    int _port = 0;
};

} // namespace apptest
