#pragma once
// A small online game server for tests: TLS over TCP on 127.0.0.1 with an
// OS-picked port, speaking the client's framing, answering requests by
// rules written in protobuf text (testserver.proto). Each answer travels in
// a packet carrying the request's id. Runs its own IO thread.
// Contract: every received packet is recorded in arrival order; waits take
// a time limit; the destructor stops the thread and closes every socket.
#include <asio.hpp>
#include <asio/ssl.hpp>

#include <async.pb.h>
#include <tests/support/testserver.pb.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <set>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace asyncclient::test {

class TestTlsServer {
public:
    using Packet = com::vornhale::async::Packet;

    // rulesText: an asyncclient.test.Rules message in protobuf text format;
    // throws std::invalid_argument when it does not parse.
    // port 0: one the system picks; another: that one again (a server started anew where clients expect it).
    TestTlsServer(const std::string& certFile, const std::string& keyFile, const std::string& rulesText = "",
                  unsigned short port = 0);
    ~TestTlsServer();
    TestTlsServer(const TestTlsServer&) = delete;
    TestTlsServer& operator=(const TestTlsServer&) = delete;

    unsigned short port() const { return _port; }

    // Packets received so far (all connections, in arrival order).
    std::vector<Packet> received() const;
    // Waits until at least n packets arrived; false after the limit.
    bool waitForPackets(std::size_t n, std::chrono::milliseconds limit = std::chrono::seconds(10)) const;
    // Sends the answers of held rules, oldest request first.
    void releaseHeld();
    // Sends a packet to every open connection (pushed messages).
    void push(const Packet& packet);
    // Sends raw bytes to every open connection (bad frames).
    void pushRaw(const std::string& bytes);
    // Stops (true) or resumes answering requests of one type at run time.
    void setWithheld(int requestNumber, bool withheld);
    // Called on the server thread for each request a rule does not answer;
    // it may answer through the given sender (a game server in a test).
    using Reply = std::function<void(const Packet&)>;
    using Handler = std::function<void(const Packet& request, std::size_t connection, const Reply& reply)>;
    void setHandler(Handler handler);
    // Sends a packet to one connection (by accept order).
    void sendTo(std::size_t connection, const Packet& packet);
    // Runs the work on the server thread after the delay (timers of a game
    // server built on the handler).
    void runAfter(std::chrono::milliseconds delay, std::function<void()> work);
    // Closes every client connection.
    void dropConnections();
    std::size_t connectionCount() const;

private:
    struct Connection;
    void _accept();
    void _read(std::shared_ptr<Connection> connection);
    void _onPacket(const std::shared_ptr<Connection>& connection, const Packet& packet);
    void _write(const std::shared_ptr<Connection>& connection, std::string bytes);

    asio::io_context _io;
    asio::ssl::context _tls;
    asio::ip::tcp::acceptor _acceptor;
    unsigned short _port = 0;
    Rules _rules;
    std::vector<std::shared_ptr<Connection>> _connections;
    std::vector<std::pair<std::weak_ptr<Connection>, std::string>> _held;
    mutable std::mutex _mutex;
    mutable std::condition_variable _arrived;
    std::vector<Packet> _received;
    std::set<int> _withheld;
    Handler _handler;
    std::thread _thread;
};

} // namespace asyncclient::test
