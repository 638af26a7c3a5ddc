#pragma once
// The online client's connection to the game server: resolve, TCP connect,
// TLS client handshake, then framed com::vornhale::async::Packet traffic.
// Contract: the server is always verified (chain against the trust anchors,
// host name against subjectAltName only, never the subject, with SNI sent,
// and the public-key pins whenever pins are configured or asked for);
// resolve, connect and handshake share one time limit; a failed connect
// closes the socket at once; a trust-anchor file that cannot be read makes
// connect complete at once with that error. Packets sent while connecting
// wait and go out in order once the handshake is done, or fail with the
// connect's error. Frames above the length bound break the connection.
// Completions, the connect handler and the listener run on the IO context's
// thread, except the immediate refusals after shutdown, which run on the
// caller's thread.
#include <asio.hpp>
#include <asio/ssl.hpp>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "asyncclient/Framing.h"
#include "asyncclient/TlsSettings.h"

namespace com::vornhale::async {
class Packet;
}

namespace async {

class AsyncConnector : public std::enable_shared_from_this<AsyncConnector> {
public:
    using Packet = com::vornhale::async::Packet;
    using PacketListener = std::function<void(const std::error_code&, std::shared_ptr<Packet>)>;
    using Completion = std::function<void(const std::error_code&)>;

    static std::shared_ptr<AsyncConnector> create(std::shared_ptr<asio::io_context> io, const std::string& host,
                                                  std::uint16_t port, bool verifyPublicKey, PacketListener listener,
                                                  const TlsSettings& settings = TlsSettings());
    ~AsyncConnector();

    void connect(Completion handler);
    void send(std::shared_ptr<Packet> packet, Completion completion);
    void shutdown(Completion completion);

    // SHA-256 of the DER SubjectPublicKeyInfo of a certificate (for pins).
    static bool publicKeyDigest(X509* certificate, PublicKeyDigest& digest);
    static std::string toHexString(const unsigned char* bytes, std::size_t count);

private:
    struct OutgoingFrame {
        std::vector<char> frame;
        Completion completion;
    };

    AsyncConnector(std::shared_ptr<asio::io_context> io, const std::string& host, std::uint16_t port,
                   bool verifyPublicKey, PacketListener listener, const TlsSettings& settings);
    std::error_code _configureTls();
    bool verify_certificate(bool preverified, asio::ssl::verify_context& context);
    bool _pinMatches(X509* certificate) const;
    void _finishConnect(const std::error_code& error);
    void _failQueued(const std::error_code& error);
    void _onResolved(const std::error_code& error, const asio::ip::tcp::resolver::results_type& results);
    void _onConnected(const std::error_code& error);
    void handshakeHandler(const std::error_code& error);
    void _doReadHeader();
    void _onHeaderRead(const std::error_code& error);
    void _onBodyRead(const std::error_code& error);
    void _doSend(std::shared_ptr<Packet> packet, Completion completion);
    void _doWrite();
    void _onWritten(const std::error_code& error, Completion completion);
    void handleError(const std::error_code& error);
    void _doShutdown(Completion completion);
    std::uint64_t _socketId() const;

    std::shared_ptr<asio::io_context> _io;
    asio::ssl::context _tlsContext;
    std::unique_ptr<asio::ssl::stream<asio::ip::tcp::socket>> _tlsStream;
    asio::ip::tcp::resolver _resolver;
    asio::steady_timer _connectTimer;
    unsigned char _lengthBuffer[4] = {0, 0, 0, 0};
    std::vector<char> _bodyBuffer;
    std::deque<OutgoingFrame> _outgoingFrames;
    std::vector<char> _writeBuffer;
    PacketListener _packetListener;
    Completion _connectHandler;
    std::string _host;
    std::uint16_t _port;
    bool _verifyPublicKey;
    TlsSettings _settings;
    bool _timedOut = false;
    // Why the trust anchors could not be loaded; connect reports it.
    std::error_code _setupError;
    // From connect() until it completes: sends are queued meanwhile.
    std::atomic<bool> _connecting{false};
    std::atomic<bool> _closed{false};
};

} // namespace async
