#pragma once
// A private Xvfb for programs that draw: started when there is no DISPLAY,
// on a display number the server picks itself (-displayfd), so parallel test
// processes never race for one; stopped when the object goes away.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace gxtest {

class PrivateXServer {
public:
    explicit PrivateXServer(const char* screen = "640x480x24") {
        if (std::getenv("DISPLAY") && *std::getenv("DISPLAY")) return;
        int fds[2];
        if (pipe(fds) != 0) return;
        m_pid = fork();
        if (m_pid == 0) {
            close(fds[0]);
            std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen, "-nolisten", "tcp",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        char buf[16] = {};
        ssize_t n = m_pid > 0 ? read(fds[0], buf, sizeof buf - 1) : -1;
        close(fds[0]);
        if (n > 0) {
            std::string display = ":" + std::string(buf, static_cast<std::size_t>(n));
            display.erase(display.find_last_not_of("\n") + 1);
            setenv("DISPLAY", display.c_str(), 1);
        }
    }
    ~PrivateXServer() {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
    }
    PrivateXServer(const PrivateXServer&) = delete;
    PrivateXServer& operator=(const PrivateXServer&) = delete;

private:
    pid_t m_pid = -1;
};

} // namespace gxtest
