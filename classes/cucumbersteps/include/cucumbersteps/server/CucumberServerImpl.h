#pragma once
// The Cucumber wire-protocol server: a loopback TCP port served one runner
// connection at a time on the thread "CucumberServerImpl"; every request
// line goes to the wire-protocol handler and its answer goes back as one line.
//
// Contract:
// - Binds 127.0.0.1 only, address reuse on, backlog 1. listen(0) takes a
//   port from the system (port() tells which). A failed step throws a
//   std::system_error named after it; listen on a server already listening
//   throws Asio's "Already open" (category "asio.misc") as "open".
// - A request and its answer, step body included, are done before the next
//   line is read; two requests in one packet get two answers in order; a last
//   line without its newline is still answered when the runner closes. A line
//   longer than kMaxLineBytes is answered ["fail"] and the connection closed.
// - A line that looks like HTTP (a request line or a header, as the debug
//   console tells them) closes the connection unanswered: neither it nor any
//   later line of that connection runs.
// - After a runner disconnects the next one is accepted. An accept failure
//   ends the thread after two lines on standard output.
// - The destructor interrupts a sleeping or waiting step (StepClock), closes
//   both sockets and joins the thread.
#include "kvapp/CucumberServer.h"

#include "cucumbersteps/kit/CukeEngine.h"
#include "cucumbersteps/kit/WireProtocol.h"

#include <atomic>
#include <cstddef>
#include <memory>
#include <thread>

namespace cucumber {

class CucumberServerImpl : public CucumberServer {
public:
    // A server over the process-wide step registry.
    static std::unique_ptr<CucumberServerImpl> create();
    explicit CucumberServerImpl(internal::StepManager& steps);
    ~CucumberServerImpl() override;

    void listen(std::uint16_t port) override;
    void acceptOnce() override;
    void start() override;
    std::uint16_t port() const { return _port; }

    static constexpr std::size_t kMaxLineBytes = 1 << 20;

private:
    void run();
    void processStream(int socket);
    // Answers every complete line of the buffer; false when the connection must close.
    bool answerLines(int socket, std::string& buffer);
    bool writeLine(int socket, const std::string& line);
    // True (and logged) when the line is HTTP and the connection must close.
    static bool refusesHttp(const std::string& line);
    // Waits until the socket can be read or the server stops; false on stop.
    bool waitReadable(int socket);

    internal::CukeEngine _engine;
    internal::RapidJsonWireMessageCodec _codec;
    internal::WireProtocolHandler _handler;
    int _acceptor = -1;
    int _wakeRead = -1;
    int _wakeWrite = -1;
    std::uint16_t _port = 0;
    std::atomic<bool> _stopping{false};
    std::thread _thread;
};

} // namespace cucumber
