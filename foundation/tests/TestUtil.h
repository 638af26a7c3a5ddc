#pragma once
#include <boost/filesystem.hpp>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// A fresh folder removed with everything in it at the end of the test.
class TempDir {
public:
    TempDir()
    {
        _path = boost::filesystem::temp_directory_path() / boost::filesystem::unique_path("vrn-test-%%%%-%%%%-%%%%");
        boost::filesystem::create_directories(_path);
    }
    ~TempDir()
    {
        boost::system::error_code ignored;
        boost::filesystem::remove_all(_path, ignored);
    }
    std::string path() const { return _path.string(); }
    std::string file(const std::string& name) const { return (_path / name).string(); }

private:
    boost::filesystem::path _path;
};

inline std::string readWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

inline void writeWholeFile(const std::string& path, const std::string& content)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

// Runs body in a forked child so that process-wide state (the logging
// core, the global locale) does not leak into other tests. Returns the
// child's exit code, or -1 when it crashed or took longer than the limit.
inline int runInChild(const std::function<int()>& body, std::chrono::seconds limit = std::chrono::seconds(20))
{
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        int code = 99;
        try {
            code = body();
        } catch (...) {
            code = 98;
        }
        std::fflush(nullptr);
        ::_exit(code);
    }
    if (pid < 0)
        return -1;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Output of a shell command line built by the test itself (never from
// data under test), with a time limit enforced by timeout(1).
inline std::string runTool(const std::string& commandLine)
{
    std::string output;
    FILE* pipe = ::popen(("timeout 30 " + commandLine).c_str(), "r");
    if (!pipe)
        return output;
    char buffer[4096];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, got);
    ::pclose(pipe);
    return output;
}
