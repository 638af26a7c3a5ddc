#pragma once
// The automation server as the application holds it: the interface of the
// Cucumber wire-protocol server that the debug tools start. The server
// itself and the steps it runs live in the automation library, which hands
// the application a factory at start-up.
//
// Contract:
// - listen(port) binds 127.0.0.1 only and listens; a failing step throws
//   std::system_error whose text starts with the step's name ("open",
//   "set_option", "bind", "listen").
// - start() runs the accept loop on a thread of its own, once; further
//   calls do nothing.
// - acceptOnce() serves one runner connection until it closes.
// - Destroying the server closes its sockets, wakes any waiting step and
//   joins the thread.
#include <cstdint>
#include <functional>
#include <memory>

namespace cucumber {

class CucumberServer {
public:
    virtual ~CucumberServer() = default;
    virtual void listen(std::uint16_t port) = 0;
    virtual void acceptOnce() = 0;
    virtual void start() = 0;
};

// What the automation library hands the application: making a server and
// keeping every step definition in the program.
struct CucumberAutomation {
    std::function<std::unique_ptr<CucumberServer>()> createServer;
    std::function<void()> linkStepDefinitions;
};

} // namespace cucumber
