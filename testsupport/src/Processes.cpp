// Child processes and shell commands of tests.
#include "testsupport/Processes.h"

#include "testsupport/Files.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include <dirent.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

int runInChild(const std::function<int()>& body, std::chrono::seconds limit)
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

int runCommand(const std::string& commandLine, std::string* output)
{
    FILE* pipe = ::popen(commandLine.c_str(), "r");
    if (!pipe)
        return -1;
    std::string text;
    char buffer[4096];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        text.append(buffer, got);
    const int status = ::pclose(pipe);
    if (output)
        *output = std::move(text);
    return status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string runTool(const std::string& commandLine)
{
    std::string output;
    runCommand("timeout 300 " + commandLine, &output);
    return output;
}

bool haveCommand(const std::string& name)
{
    return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

std::vector<std::string> threadNames()
{
    std::vector<std::string> names;
    DIR* dir = ::opendir("/proc/self/task");
    if (!dir)
        return names;
    while (const dirent* item = ::readdir(dir)) {
        if (item->d_name[0] == '.')
            continue;
        std::string name = readFile(std::string("/proc/self/task/") + item->d_name + "/comm");
        if (!name.empty() && name.back() == '\n')
            name.pop_back();
        if (!name.empty())
            names.push_back(name); // empty: the thread ended while listed
    }
    ::closedir(dir);
    return names;
}

} // namespace testsupport
