/*
 * Runs a TLS server on an asio io_context driven by one background thread. Once started,
 * accepting, reading, writing and the lists of connections and held answers belong to that thread,
 * and calls from tests reach them through asio::post. A mutex guards what tests touch directly:
 * received packets, withheld numbers and the handler. After its handshake a connection loops over
 * a four-byte header and a body; each packet is recorded, then answered by a rule or passed to the
 * handler.
 */
#include "TestTlsServer.h"

#include "asyncclient/Framing.h"

#include <google/protobuf/text_format.h>

#include <fcntl.h>

#include <deque>
#include <functional>
#include <future>
#include <stdexcept>

namespace asyncclient::test {

// Shared by the handlers in flight, so header, body and queued bytes outlive the asynchronous
// operations that point into them. The front of outgoing is the frame being written.
struct TestTlsServer::Connection {
    explicit Connection(asio::ip::tcp::socket socket, asio::ssl::context& tls) : stream(std::move(socket), tls) {}
    asio::ssl::stream<asio::ip::tcp::socket> stream;
    unsigned char header[4];
    std::vector<char> body;
    std::deque<std::string> outgoing;
};

TestTlsServer::TestTlsServer(const std::string& certFile, const std::string& keyFile, const std::string& rulesText,
                             unsigned short port)
    : _tls(asio::ssl::context::tls_server), _acceptor(_io)
{
    if (!google::protobuf::TextFormat::ParseFromString(rulesText, &_rules))
        throw std::invalid_argument("test server rules do not parse");
    _tls.use_certificate_chain_file(certFile);
    _tls.use_private_key_file(keyFile, asio::ssl::context::pem);
    asio::ip::tcp::endpoint endpoint(asio::ip::make_address("127.0.0.1"), port);
    _acceptor.open(endpoint.protocol());
    // Programs a test starts must not inherit the port: it would stay taken after the server stops.
    ::fcntl(_acceptor.native_handle(), F_SETFD, FD_CLOEXEC);
    // The connections a stopped server closed wait out TIME_WAIT on its port.
    _acceptor.set_option(asio::ip::tcp::acceptor::reuse_address(true));
    _acceptor.bind(endpoint);
    _acceptor.listen();
    // With port 0 the system chooses at bind, so the real number has to be read back.
    _port = _acceptor.local_endpoint().port();
    // An accept must be pending before run() starts, since run() returns as soon as the context
    // has no work.
    _accept();
    _thread = std::thread([this]() { _io.run(); });
}

TestTlsServer::~TestTlsServer()
{
    // Closed on the server's thread before it stops: the port is free once the server is gone.
    std::promise<void> closed;
    // Closing the sockets makes their pending operations finish with an error, and the handlers
    // then return without starting another.
    asio::post(_io, [this, &closed]() {
        std::error_code ignored;
        _acceptor.close(ignored);
        for (auto& connection : _connections)
            connection->stream.lowest_layer().close(ignored);
        _connections.clear();
        closed.set_value();
    });
    closed.get_future().wait_for(std::chrono::seconds(10));
    _io.stop();
    _thread.join();
}

void TestTlsServer::_accept()
{
    _acceptor.async_accept([this](const std::error_code& error, asio::ip::tcp::socket socket) {
        if (error)
            return;
        ::fcntl(socket.native_handle(), F_SETFD, FD_CLOEXEC);
        auto connection = std::make_shared<Connection>(std::move(socket), _tls);
        connection->stream.async_handshake(asio::ssl::stream_base::server,
                                           [this, connection](const std::error_code& e) {
                                               if (e)
                                                   return;
                                               // Listed only after the handshake succeeded, so
                                               // push() and connectionCount() do not see a client
                                               // still negotiating. The position in this list is
                                               // the index that sendTo() and the handler use.
                                               _connections.push_back(connection);
                                               _read(connection);
                                           });
        _accept();
    });
}

// Reads one frame and calls itself for the next, so a connection has one read outstanding at a
// time. An error ends the loop but leaves the connection listed, which keeps the indices of the
// others unchanged.
void TestTlsServer::_read(std::shared_ptr<Connection> connection)
{
    asio::async_read(connection->stream, asio::buffer(connection->header, 4),
                     [this, connection](const std::error_code& error, std::size_t) {
                         if (error)
                             return;
                         connection->body.resize(async::frameLength(connection->header));
                         asio::async_read(connection->stream, asio::buffer(connection->body),
                                          [this, connection](const std::error_code& bodyError, std::size_t) {
                                              if (bodyError)
                                                  return;
                                              Packet packet;
                                              packet.ParsePartialFromArray(connection->body.data(),
                                                                           static_cast<int>(connection->body.size()));
                                              _onPacket(connection, packet);
                                              _read(connection);
                                          });
                     });
}

// Records first, then decides: a withheld number ends it, then the first rule with that number,
// then the handler. Withheld requests therefore still count for waitForPackets(), which may return
// before an answer has been sent.
void TestTlsServer::_onPacket(const std::shared_ptr<Connection>& connection, const Packet& packet)
{
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _received.push_back(packet);
    }
    _arrived.notify_all();
    const int number = packet.payload().request_number();
    {
        std::lock_guard<std::mutex> lock(_mutex);
        if (_withheld.count(number) != 0)
            return;
    }
    for (const auto& rule : _rules.rule()) {
        if (rule.request_number() != number)
            continue;
        if (rule.withhold())
            return;
        std::vector<com::vornhale::mm::Message> envelopes(rule.answer().begin(), rule.answer().end());
        if (rule.echo())
            envelopes.push_back(packet.payload());
        // Each envelope goes out as its own packet under the request's id: a rule with two answers
        // and echo set sends three packets, the request's own payload last.
        for (const auto& envelope : envelopes) {
            Packet answer;
            answer.set_id(packet.id());
            *answer.mutable_payload() = envelope;
            auto frame = async::encodeFrame(answer);
            std::string bytes(frame.begin(), frame.end());
            if (rule.hold())
                _held.emplace_back(connection, std::move(bytes));
            else
                _write(connection, std::move(bytes));
        }
        return;
    }
    Handler handler;
    {
        // Copied so that the handler runs with the mutex free and may itself call setHandler(),
        // setWithheld() or received().
        std::lock_guard<std::mutex> lock(_mutex);
        handler = _handler;
    }
    if (!handler)
        return;
    std::size_t index = 0;
    while (index < _connections.size() && _connections[index] != connection)
        ++index;
    // The reply may be kept and called later from another thread: it posts the bytes to the server
    // thread, and the weak pointer drops them when the connection is gone.
    std::weak_ptr<Connection> weak = connection;
    handler(packet, index, [this, weak](const Packet& reply) {
        auto frame = async::encodeFrame(reply);
        asio::post(_io, [this, weak, bytes = std::string(frame.begin(), frame.end())]() {
            if (auto c = weak.lock())
                _write(c, bytes);
        });
    });
}

void TestTlsServer::setWithheld(int requestNumber, bool withheld)
{
    std::lock_guard<std::mutex> lock(_mutex);
    if (withheld)
        _withheld.insert(requestNumber);
    else
        _withheld.erase(requestNumber);
}

void TestTlsServer::setHandler(Handler handler)
{
    std::lock_guard<std::mutex> lock(_mutex);
    _handler = std::move(handler);
}

void TestTlsServer::sendTo(std::size_t connection, const Packet& packet)
{
    auto frame = async::encodeFrame(packet);
    std::string bytes(frame.begin(), frame.end());
    asio::post(_io, [this, connection, bytes]() {
        if (connection < _connections.size())
            _write(_connections[connection], bytes);
    });
}

// Must run on the server thread. The first frame starts a chain of writes and later ones only join
// the queue: with A being written, B and C wait, and A's completion starts B. Overlapping
// async_write calls on one stream are not allowed.
void TestTlsServer::_write(const std::shared_ptr<Connection>& connection, std::string bytes)
{
    connection->outgoing.push_back(std::move(bytes));
    if (connection->outgoing.size() > 1)
        return;
    auto writeNext = std::make_shared<std::function<void()>>();
    *writeNext = [connection, writeNext]() {
        // The buffer points into the front string, which stays in place while others are appended
        // to the deque and is popped only after the write.
        asio::async_write(connection->stream, asio::buffer(connection->outgoing.front()),
                          [connection, writeNext](const std::error_code& error, std::size_t) {
                              connection->outgoing.pop_front();
                              // The function holds a pointer to itself; clearing it at the end of
                              // the chain breaks that cycle and lets the connection go.
                              if (!error && !connection->outgoing.empty())
                                  (*writeNext)();
                              else
                                  *writeNext = nullptr;
                          });
    };
    (*writeNext)();
}

std::vector<TestTlsServer::Packet> TestTlsServer::received() const
{
    std::lock_guard<std::mutex> lock(_mutex);
    return _received;
}

bool TestTlsServer::waitForPackets(std::size_t n, std::chrono::milliseconds limit) const
{
    std::unique_lock<std::mutex> lock(_mutex);
    return _arrived.wait_for(lock, limit, [&]() { return _received.size() >= n; });
}

void TestTlsServer::releaseHeld()
{
    asio::post(_io, [this]() {
        auto held = std::move(_held);
        _held.clear();
        for (auto& [weak, bytes] : held)
            if (auto connection = weak.lock())
                _write(connection, std::move(bytes));
    });
}

void TestTlsServer::push(const Packet& packet)
{
    auto frame = async::encodeFrame(packet);
    pushRaw(std::string(frame.begin(), frame.end()));
}

void TestTlsServer::pushRaw(const std::string& bytes)
{
    asio::post(_io, [this, bytes]() {
        for (auto& connection : _connections)
            _write(connection, bytes);
    });
}

void TestTlsServer::runAfter(std::chrono::milliseconds delay, std::function<void()> work)
{
    // The handler owns the timer: destroying it on return from here would cancel the wait.
    auto timer = std::make_shared<asio::steady_timer>(_io, delay);
    timer->async_wait([timer, work = std::move(work)](const std::error_code& error) {
        if (!error && work)
            work();
    });
}

// Must not be called on the server thread, which would then wait for a task queued behind itself.
// The acceptor stays open, so clients can connect again, with indices starting from 0.
void TestTlsServer::dropConnections()
{
    // Shared: the task may outlive a wait that gave up.
    auto done = std::make_shared<std::promise<void>>();
    asio::post(_io, [this, done]() {
        std::error_code ignored;
        for (auto& connection : _connections)
            connection->stream.lowest_layer().close(ignored);
        _connections.clear();
        done->set_value();
    });
    done->get_future().wait_for(std::chrono::seconds(10));
}

std::size_t TestTlsServer::connectionCount() const
{
    // The list belongs to the server thread, so its size is read there; 0 also stands for no reply
    // within ten seconds.
    auto count = std::make_shared<std::promise<std::size_t>>();
    auto result = count->get_future();
    asio::post(const_cast<asio::io_context&>(_io), [this, count]() { count->set_value(_connections.size()); });
    return result.wait_for(std::chrono::seconds(10)) == std::future_status::ready ? result.get() : 0;
}

} // namespace asyncclient::test
