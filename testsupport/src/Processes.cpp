// Child processes and shell commands of tests.
#include "testsupport/Processes.h"

#include "testsupport/Files.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include <dirent.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

// Runs test code in forked children and command lines in a shell, and hands the ending back as one
// int or as text. The two fork helpers leave the child through _exit, so it runs none of the
// parent's exit handlers, and the parent reaps it before returning. killMidWrite stops its child
// inside a write by means of a file size limit, learns of the stop through a pipe and then kills
// it. runInChild and runCommand give -1 where there is no exit code to report.
int runInChild(const std::function<int()>& body, std::chrono::seconds limit)
{
    // Text still buffered at the fork would be copied into the child and printed twice.
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        int code = 99;
        try {
            code = body();
        } catch (...) {
            // An exception must not unwind past this point: the child would go on running its
            // parent's code.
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

namespace {

int& stoppedWriterPipe()
{
    // A signal handler gets no argument of the caller's, so the descriptor reaches it through this
    // static.
    static int fd = -1;
    return fd;
}

// The write that would pass the file size limit lands here: tell the parent
// and wait for its kill.
void onFileTooLarge(int)
{
    const char stopped = 's';
    if (::write(stoppedWriterPipe(), &stopped, 1) < 0) {}
    for (;;)
        ::pause();
}

} // namespace

int killMidWrite(const std::function<void()>& write, std::size_t limitBytes,
                 const std::function<void(int pid)>& whileStopped, std::chrono::seconds limit)
{
    int fds[2];
    if (::pipe(fds) != 0)
        return -1;
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        // Set before the handler is installed, since the handler writes to it.
        stoppedWriterPipe() = fds[1];
        struct sigaction action = {};
        action.sa_handler = onFileTooLarge;
        ::sigaction(SIGXFSZ, &action, nullptr);
        // The limit holds for the size of files, not for pipes, so the handler can still report
        // through its pipe.
        const rlimit size = {static_cast<rlim_t>(limitBytes), static_cast<rlim_t>(limitBytes)};
        ::setrlimit(RLIMIT_FSIZE, &size);
        write();
        ::_exit(0);
    }
    ::close(fds[1]);
    if (pid < 0) {
        ::close(fds[0]);
        return -1;
    }
    pollfd ready = {fds[0], POLLIN, 0};
    char byte = 0;
    // A child that ends its writing below the limit closes the pipe: poll wakes, read gives 0 and
    // stopped stays false.
    const bool stopped =
        ::poll(&ready, 1, static_cast<int>(limit.count() * 1000)) == 1 && ::read(fds[0], &byte, 1) == 1;
    ::close(fds[0]);
    if (stopped && whileStopped)
        whileStopped(pid);
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return stopped && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL ? pid : -1;
}

int runCommand(const std::string& commandLine, std::string* output)
{
    FILE* pipe = ::popen(commandLine.c_str(), "r");
    if (!pipe)
        return -1;
    std::string text;
    char buffer[4096];
    size_t got;
    // Read to the end before pclose: a command blocked on a full pipe would never exit.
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
    // The exit code is dropped, so a command cut off after 300 seconds just yields the text it had
    // printed.
    runCommand("timeout 300 " + commandLine, &output);
    return output;
}

bool haveCommand(const std::string& name)
{
    return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

const std::string& python()
{
    static const std::string interpreter = ::access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3";
    return interpreter;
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
