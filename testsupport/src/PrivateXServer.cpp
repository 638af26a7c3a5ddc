#include "testsupport/PrivateXServer.h"

#include "NetworkOrigin.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace testsupport {

namespace {

// A server that exits while starting is retried; more than a few failures in
// a row means Xvfb cannot start at all here.
constexpr int kStartAttempts = 5;
// Under a parallel build Xvfb can take seconds to come up.
constexpr auto kStartLimit = std::chrono::seconds(30);
// The descriptor the child hands Xvfb for -displayfd, as a number and as text.
constexpr int kDisplayFd = 100;
constexpr const char* kDisplayFdText = "100";

std::string readAll(int fd)
{
    std::string text;
    char buf[4096];
    off_t at = 0;
    ssize_t n;
    while ((n = ::pread(fd, buf, sizeof buf, at)) > 0) {
        text.append(buf, static_cast<std::size_t>(n));
        at += n;
    }
    return text;
}

} // namespace

// Asks the kernel (SO_PEERCRED) rather than trusting a file: Xvfb started with
// -displayfd writes no lock file.
pid_t PrivateXServer::serverPid(int display)
{
    std::string path = "/tmp/.X11-unix/X" + std::to_string(display);
    // The abstract socket first, as Xlib tries it, then the socket file.
    for (bool abstract : {true, false}) {
        int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return -1;
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::size_t offset = abstract ? 1 : 0;
        std::memcpy(address.sun_path + offset, path.data(), path.size());
        auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + path.size());
        ucred peer{};
        socklen_t size = sizeof peer;
        bool known = ::connect(fd, reinterpret_cast<sockaddr*>(&address), length) == 0 &&
                     ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0;
        ::close(fd);
        if (known)
            return peer.pid;
    }
    return -1;
}

namespace {

// Whether a client in this process's network namespace reaches the local
// display: through its socket file, as a program in another namespace does,
// or (when `abstractToo`) its abstract socket. Why not, otherwise.
bool answers(int display, bool abstractToo, std::string& why)
{
    const std::string path = "/tmp/.X11-unix/X" + std::to_string(display);
    std::string tried;
    for (bool abstract : {false, true}) {
        if (abstract && !abstractToo)
            break;
        int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) {
            why = std::string("socket: ") + std::strerror(errno);
            return false;
        }
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::size_t offset = abstract ? 1 : 0;
        std::memcpy(address.sun_path + offset, path.data(), path.size());
        const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + path.size());
        const bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), length) == 0;
        const int error = errno;
        ::close(fd);
        if (connected)
            return true;
        tried += std::string(tried.empty() ? "" : "; ") + (abstract ? "@" : "") + path + ": " + std::strerror(error);
    }
    why = tried;
    return false;
}

// Xvfb that takes the signal just before it sleeps for its clients sleeps on: one that has not
// ended a while after asking is killed, so that the test never waits on it for good.
void reap(pid_t pid)
{
    const int exited = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    ::kill(pid, SIGTERM);
    if (exited >= 0) {
        pollfd ended{exited, POLLIN, 0};
        int ready;
        while ((ready = ::poll(&ended, 1, 10000)) < 0 && errno == EINTR) {}
        if (ready == 0)
            ::kill(pid, SIGKILL);
        ::close(exited);
    }
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {}
}

} // namespace

PrivateXServer::PrivateXServer(const std::string& screen)
{
    const char* inherited = std::getenv("DISPLAY");
    if (inherited && *inherited) {
        // A local display nobody answers on fails here, saying so, rather than in every tool run against it.
        const int number = displayNumber(inherited);
        const std::string name = inherited;
        const std::string host = name.substr(0, name.rfind(':'));
        std::string why;
        if (number >= 0 && (host.empty() || host == "unix") && !answers(number, true, why)) {
            _error = "DISPLAY=" + name + " is set, but no X server answers on it (" + why + ")";
            std::fprintf(stderr, "PrivateXServer: %s\n", _error.c_str());
            return;
        }
        _display = inherited;
        return;
    }
    for (int attempt = 0; attempt < kStartAttempts; ++attempt)
        if (startOnce(screen)) {
            ::setenv("DISPLAY", _display.c_str(), 1);
            return;
        }
    std::fprintf(stderr, "PrivateXServer: no X server: %s\n", _error.c_str());
}

PrivateXServer::~PrivateXServer() { stop(); }

void PrivateXServer::stop()
{
    if (_pid <= 0)
        return;
    reap(_pid);
    _pid = -1;
    // A later server may get the same number: nothing must keep using ours.
    if (const char* current = std::getenv("DISPLAY"); current && _display == current)
        ::unsetenv("DISPLAY");
    _display.clear();
}

bool PrivateXServer::startOnce(const std::string& screen)
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        _error = std::string("pipe: ") + std::strerror(errno);
        return false;
    }
    // The server's own output, kept to explain a failed start.
    char logPath[] = "/tmp/private-xvfb.XXXXXX";
    int log = ::mkostemp(logPath, O_CLOEXEC);
    if (log >= 0)
        ::unlink(logPath);

    pid_t parent = ::getpid();
    const int origin = originalNetwork();
    pid_t pid = ::fork();
    if (pid == 0) {
        // Only async-signal-safe calls between fork and exec.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM); // no server outlives a crashed test
        if (::getppid() != parent)
            ::_exit(126);
        // Servers pick their number by their abstract socket, which each
        // network namespace has its own of: all of them share the first one.
        if (origin >= 0 && ::setns(origin, CLONE_NEWNET) != 0)
            ::_exit(125);
        if (fds[1] == kDisplayFd)
            ::fcntl(kDisplayFd, F_SETFD, 0);
        else
            ::dup2(fds[1], kDisplayFd);
        int null = ::open("/dev/null", O_RDONLY);
        if (null >= 0)
            ::dup2(null, 0);
        if (log >= 0) {
            ::dup2(log, 1);
            ::dup2(log, 2);
        }
        // -noreset: by default the server resets when its last client leaves (our own check below
        // is one), and a reset drops every connection it has just accepted, so a window
        // opening at that moment lands on no display.
        ::execlp("Xvfb", "Xvfb", "-displayfd", kDisplayFdText, "-noreset", "-screen", "0", screen.c_str(), "-nolisten",
                 "tcp", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(fds[1]);
    if (pid < 0) {
        _error = std::string("fork: ") + std::strerror(errno);
        ::close(fds[0]);
        if (log >= 0)
            ::close(log);
        return false;
    }

    // The server writes its display number and a line feed once it accepts connections;
    // end of file means it exited.
    std::string reported;
    auto deadline = std::chrono::steady_clock::now() + kStartLimit;
    while (reported.find('\n') == std::string::npos) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        pollfd p{fds[0], POLLIN, 0};
        int ready = ::poll(&p, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            break;
        char buf[32];
        ssize_t n = ::read(fds[0], buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        reported.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fds[0]);

    int number =
        reported.find('\n') == std::string::npos ? -1 : displayNumber(":" + reported.substr(0, reported.find('\n')));
    std::string problem, why;
    if (number < 0)
        problem = "Xvfb exited or did not report a display in time";
    else if (pid_t owner = serverPid(number); owner != pid)
        problem = "display :" + std::to_string(number) + " is served by pid " + std::to_string(owner) +
                  ", not by our Xvfb " + std::to_string(pid);
    else if (!answers(number, false, why))
        // Programs in a network namespace of their own reach it through its socket file only.
        problem = "display :" + std::to_string(number) + " does not answer through its socket file (" + why + ")";
    if (!problem.empty()) {
        reap(pid);
        _error = problem + (log >= 0 ? ": " + readAll(log) : std::string());
        if (log >= 0)
            ::close(log);
        return false;
    }
    if (log >= 0)
        ::close(log);
    _pid = pid;
    _display = ":" + std::to_string(number);
    _error.clear();
    return true;
}

int PrivateXServer::displayNumber(const std::string& displayName)
{
    std::size_t colon = displayName.rfind(':');
    if (colon == std::string::npos || colon + 1 >= displayName.size())
        return -1;
    std::size_t end = displayName.find('.', colon + 1);
    std::string digits = displayName.substr(colon + 1, end == std::string::npos ? std::string::npos : end - colon - 1);
    if (digits.empty() || digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos)
        return -1;
    return std::atoi(digits.c_str());
}

bool PrivateXServer::isOwnDisplay(const std::string& displayName) const
{
    if (_display.empty())
        return false;
    std::size_t colon = displayName.rfind(':');
    std::string host = colon == std::string::npos ? std::string() : displayName.substr(0, colon);
    // Our server listens on local sockets only.
    if (started() && !host.empty() && host != "unix")
        return false;
    return displayNumber(displayName) == displayNumber(_display);
}

} // namespace testsupport
