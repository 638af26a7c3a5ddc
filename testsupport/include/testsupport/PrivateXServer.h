#pragma once
// A private Xvfb for tests and benchmarks that open windows. With no DISPLAY
// in the environment it starts Xvfb with -displayfd, so the server picks a
// free display itself and no two processes race for a number; a server that
// exits while starting (a display being taken or released by another server
// at the same moment) is started again. The display counts as started only
// when the process answering on its socket is our own server. The server never resets when
// its last client leaves, so a client arriving as another leaves is always served. While the object lives, DISPLAY
// names that display; the destructor stops the server and unsets DISPLAY.
// With a DISPLAY already set nothing is started and that display is used;
// a local one on which no server answers leaves display() empty and error()
// saying why. Whenever no display is had, the reason is also written to
// standard error, so a test that goes on without one shows it.
// The server runs in the network namespace the process started in, also from
// a process in its private network (ProgramUnderTest.h): servers find a free
// number by their abstract socket, which every namespace has its own of, and
// programs in any namespace reach the server through its socket file.
// Not thread-safe: make it on the main thread before any window opens.

#include <sys/types.h>

#include <string>

namespace testsupport {

class PrivateXServer {
public:
    explicit PrivateXServer(const std::string& screen = "640x480x24");
    ~PrivateXServer();
    PrivateXServer(const PrivateXServer&) = delete;
    PrivateXServer& operator=(const PrivateXServer&) = delete;

    // ":N" of our server, or the inherited DISPLAY; empty when none could be started or the inherited one
    // does not answer.
    const std::string& display() const { return _display; }
    // True when this object started the server (false for an inherited DISPLAY).
    bool started() const { return _pid > 0; }
    // Why the last start failed (the server's own words included); empty after a start.
    const std::string& error() const { return _error; }
    // True when an X display name (":N", ":N.S", "host:N") is this object's display.
    bool isOwnDisplay(const std::string& displayName) const;

    // Display number of an X display name, -1 when it has none.
    static int displayNumber(const std::string& displayName);
    // The pid of the process serving a local display number, -1 when none answers.
    static pid_t serverPid(int display);

private:
    bool startOnce(const std::string& screen);
    void stop();

    pid_t _pid = -1;
    std::string _display;
    std::string _error;
};

} // namespace testsupport
