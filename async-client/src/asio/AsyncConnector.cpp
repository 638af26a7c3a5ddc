/*
 * Keeps one TLS connection to the server and carries length-prefixed packets over it in both
 * directions. Connecting runs as a chain of callbacks: resolve, TCP connect, handshake, then one
 * common finish that reports the result and releases waiting frames. After the handshake a read
 * loop alternates between header and body and hands packets to the listener, while outgoing frames
 * leave one at a time from a queue. The queue and buffers have no lock of their own: send and
 * shutdown post their work to the IO context, where the other callbacks run too. Pending
 * operations hold a shared pointer to the connector and so keep it alive.
 */
#include "asyncclient/AsyncConnector.h"

#include "../Loggers.h"
#include "asyncclient/Error.h"

#include <async.pb.h>

#include <VRN/Logging.h>
#include <boost/log/sources/record_ostream.hpp>

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cerrno>
#include <cstdio>

namespace async {
namespace {

using Severity = boost::log::trivial::severity_level;

VRN::ChannelLogger& logger() { return detail::connectorLog(); }

// Returns null for a code not listed; verify_certificate() then logs the bare number.
const char* verifyErrorText(int code)
{
    switch (code) {
    case X509_V_OK:
        return "Error = X509_V_OK";
    case X509_V_ERR_CERT_NOT_YET_VALID:
        return "Error = X509_V_ERR_CERT_NOT_YET_VALID";
    case X509_V_ERR_CERT_HAS_EXPIRED:
        return "Error = X509_V_ERR_CERT_HAS_EXPIRED";
    case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
        return "Error = X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN";
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
        return "Error = X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY";
    case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
        return "Error = X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE";
    case X509_V_ERR_CERT_UNTRUSTED:
        return "Error = X509_V_ERR_CERT_UNTRUSTED";
    default:
        return nullptr;
    }
}

// For log lines only; the host name is checked by OpenSSL through the parameters set in the
// constructor. A missing certificate, name or entry gives the placeholder text.
std::string commonName(X509_NAME* name)
{
    int index = name ? X509_NAME_get_index_by_NID(name, NID_commonName, -1) : -1;
    if (index < 0)
        return "<not available>";
    unsigned char* utf8 = nullptr;
    // OpenSSL allocates the UTF-8 copy, so it has to be released with OPENSSL_free. On failure the
    // length is negative and the pointer stays null, which OPENSSL_free accepts.
    int length = ASN1_STRING_to_UTF8(&utf8, X509_NAME_ENTRY_get_data(X509_NAME_get_entry(name, index)));
    std::string text = length > 0 ? std::string(reinterpret_cast<char*>(utf8), length) : "<not available>";
    OPENSSL_free(utf8);
    return text;
}

} // namespace

// The verify callback is set here and not in the constructor because no weak pointer to the object
// can be had before a shared pointer owns it.
std::shared_ptr<AsyncConnector> AsyncConnector::create(std::shared_ptr<asio::io_context> io, const std::string& host,
                                                       std::uint16_t port, bool verifyPublicKey,
                                                       PacketListener listener, const TlsSettings& settings)
{
    std::shared_ptr<AsyncConnector> connector(
        new AsyncConnector(std::move(io), host, port, verifyPublicKey, std::move(listener), settings));
    // The stream belongs to the connector and holds this callback, so a shared pointer in it would
    // form a cycle and the connector would never be destroyed.
    std::weak_ptr<AsyncConnector> weak = connector;
    connector->_tlsStream->set_verify_callback([weak](bool preverified, asio::ssl::verify_context& context) {
        auto self = weak.lock();
        // With the connector gone the lock fails and the certificate is refused.
        return self && self->verify_certificate(preverified, context);
    });
    return connector;
}

AsyncConnector::AsyncConnector(std::shared_ptr<asio::io_context> io, const std::string& host, std::uint16_t port,
                               bool verifyPublicKey, PacketListener listener, const TlsSettings& settings)
    : _io(std::move(io)), _tlsContext(asio::ssl::context::tls_client), _resolver(*_io), _connectTimer(*_io),
      _packetListener(std::move(listener)), _host(host), _port(port), _verifyPublicKey(verifyPublicKey),
      _settings(settings)
{
    // Must run before the stream is made: a new SSL object takes over the context's settings at
    // that moment, and later changes to the context, such as the verify mode, would not reach it.
    // A failure is only stored here; connect() reports it.
    _setupError = _configureTls();
    _tlsStream = std::make_unique<asio::ssl::stream<asio::ip::tcp::socket>>(*_io, _tlsContext);
    SSL* ssl = _tlsStream->native_handle();
    // SNI and the host-name check go together: the server picks the
    // certificate by the name and we check that name in subjectAltName.
    // Without the subject flag OpenSSL would take the common name of a
    // certificate that has no DNS entry in subjectAltName.
    SSL_set_tlsext_host_name(ssl, _host.c_str());
    X509_VERIFY_PARAM* param = SSL_get0_param(ssl);
    X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS | X509_CHECK_FLAG_NEVER_CHECK_SUBJECT);
    // The host is tried as an IP address first, because addresses and DNS names are matched
    // against different kinds of entries in the certificate. Only when it does not parse as an
    // address is it set as a name.
    if (X509_VERIFY_PARAM_set1_ip_asc(param, _host.c_str()) != 1)
        X509_VERIFY_PARAM_set1_host(param, _host.c_str(), _host.size());
    BOOST_LOG_SEV(logger(), Severity::debug) << "socket created: " << _socketId();
}

std::error_code AsyncConnector::_configureTls()
{
    _tlsContext.set_options(asio::ssl::context::default_workarounds | asio::ssl::context::no_sslv2 |
                            asio::ssl::context::no_sslv3 | asio::ssl::context::no_compression);
    // The options above switch off the SSL versions only; this line also rules out TLS 1.0 and
    // 1.1.
    SSL_CTX_set_min_proto_version(_tlsContext.native_handle(), TLS1_2_VERSION);
    _tlsContext.set_verify_mode(asio::ssl::verify_peer);
    // No throwing here: the connector is often made on the IO thread, where
    // an exception would be lost and the connect would never complete.
    std::error_code error;
    // A configured file replaces the system's trust store rather than adding to it.
    if (_settings.caFile.empty())
        _tlsContext.set_default_verify_paths(error);
    else
        _tlsContext.load_verify_file(_settings.caFile, error);
    if (!error)
        return error;
    BOOST_LOG_SEV(logger(), Severity::error)
        << "cannot load the trust anchors " << (_settings.caFile.empty() ? "of the system" : _settings.caFile) << ": "
        << error.message();
    // Whatever layer reported it (OpenSSL or the file system), the secure connection cannot be made.
    return make_error_code(60);
}

namespace {
// A peer that closed the stream during the handshake: not a certificate problem.
bool isClosedStream(const std::error_code& error)
{
    // By the categories' names: the error categories of the TLS layer are not one object in every unit.
    const std::string category = error.category().name();
    if (category == "asio.ssl.stream")
        return error.value() == 1; // stream truncated
    // OpenSSL packs library and reason into one number, so the reason has to be taken out before
    // it can be compared.
    if (category == "asio.ssl")
        return ERR_GET_REASON(static_cast<unsigned long>(error.value())) == SSL_R_UNEXPECTED_EOF_WHILE_READING;
    if (category == "asio.misc")
        return error.value() == 2; // end of file
    // The system's errors come in asio's own category or the standard ones alike.
    const int value = error.value();
    // Error numbers mean something only within their category, so the category is tested along
    // with the value.
    return (category == "asio.system" || category == "system" || category == "generic") &&
           (value == ECONNRESET || value == EPIPE || value == ECONNABORTED);
}
} // namespace

// Pending handlers own the connector, so this runs only after the last of them is gone. The close
// takes an error code because a destructor must not throw.
AsyncConnector::~AsyncConnector()
{
    BOOST_LOG_SEV(logger(), Severity::debug) << "socket deleted: " << _socketId();
    std::error_code ignored;
    _tlsStream->lowest_layer().close(ignored);
}

// The stream's address serves as an id in the log; it can turn up again for a later connector once
// this one is gone.
std::uint64_t AsyncConnector::_socketId() const { return reinterpret_cast<std::uintptr_t>(_tlsStream.get()); }

std::string AsyncConnector::toHexString(const unsigned char* bytes, std::size_t count)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (std::size_t i = 0; i < count; ++i) {
        // High half first, then the low half: byte 60 is 3 * 16 + 12 and gives "3c".
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 15];
    }
    return text;
}

// Hashes the DER form of the whole public key structure, algorithm included, and not the
// certificate. A renewed certificate with the same key therefore keeps its digest. Returns false
// without a certificate or when encoding or hashing fails.
bool AsyncConnector::publicKeyDigest(X509* certificate, PublicKeyDigest& digest)
{
    X509_PUBKEY* key = certificate ? X509_get_X509_PUBKEY(certificate) : nullptr;
    // A first call with a null target only measures the length; the second one writes.
    int length = key ? i2d_X509_PUBKEY(key, nullptr) : 0;
    if (length <= 0)
        return false;
    std::vector<unsigned char> der(length);
    // i2d_X509_PUBKEY moves the pointer it is given past the written bytes, so it gets a copy and
    // the vector's start stays known.
    unsigned char* out = der.data();
    if (i2d_X509_PUBKEY(key, &out) != length)
        return false;
    unsigned int size = 0;
    return EVP_Digest(der.data(), der.size(), digest.data(), &size, EVP_sha256(), nullptr) == 1 &&
           size == digest.size();
}

// One matching pin is enough, so old and new keys can be configured side by side. With no pins
// configured nothing matches and the result is false.
bool AsyncConnector::_pinMatches(X509* certificate) const
{
    PublicKeyDigest digest{};
    if (!publicKeyDigest(certificate, digest)) {
        BOOST_LOG_SEV(logger(), Severity::error) << "verify_publickey_pin: cannot digest the public key";
        return false;
    }
    BOOST_LOG_SEV(logger(), Severity::trace) << "Incoming cert pubkey fingerprint " << toHexString(digest.data(), 32);
    for (const auto& pin : _settings.publicKeyPins)
        if (pin == digest)
            return true;
    BOOST_LOG_SEV(logger(), Severity::error) << "verify_publickey_pin: no configured pin matches";
    return false;
}

// OpenSSL calls this while it walks the chain, with depth 0 for the server's own certificate and
// higher numbers for its issuers. Returning false ends the handshake, which handshakeHandler()
// then sees as an error. Pins come on top of the normal checks and cannot rescue a certificate
// that OpenSSL refused.
bool AsyncConnector::verify_certificate(bool preverified, asio::ssl::verify_context& context)
{
    X509_STORE_CTX* store = context.native_handle();
    const int depth = X509_STORE_CTX_get_error_depth(store);
    const int code = X509_STORE_CTX_get_error(store);
    X509* certificate = X509_STORE_CTX_get_current_cert(store);
    BOOST_LOG_SEV(logger(), Severity::trace) << "verify_certificate (depth=" << depth << ")(preverify=" << preverified;
    BOOST_LOG_SEV(logger(), Severity::trace)
        << "  Subject (cn): " << commonName(certificate ? X509_get_subject_name(certificate) : nullptr);
    if (!preverified) {
        // OpenSSL's verdict (chain, validity, host name) is final.
        const char* text = verifyErrorText(code);
        BOOST_LOG_SEV(logger(), Severity::error)
            << (text ? std::string(text) : "Error = " + std::to_string(code)) << " (depth " << depth << ")";
        return false;
    }
    // Pins that are configured are checked whatever the connection asked.
    if (depth > 0 || (!_verifyPublicKey && _settings.publicKeyPins.empty()))
        return true;
    return _pinMatches(certificate);
}

// Starts the chain that ends in _finishConnect(), where the stored handler is called. After a
// shutdown the handler is called right here, before connect() returns; a setup error is posted and
// so arrives later from the IO context.
void AsyncConnector::connect(Completion handler)
{
    if (_closed) {
        handler(std::make_error_code(std::errc::connection_aborted));
        return;
    }
    auto self = shared_from_this();
    if (_setupError) {
        asio::post(*_io, [self, handler = std::move(handler)]() { handler(self->_setupError); });
        return;
    }
    // While this is set _doWrite() sends nothing and _doSend() accepts frames although the socket
    // is not open yet.
    _connecting = true;
    _connectHandler = std::move(handler);
    BOOST_LOG_SEV(logger(), Severity::debug) << "resolve " << _host << " port " << _port;
    // One limit covers name resolution, TCP connect and handshake together; it is not started
    // again between the steps.
    _connectTimer.expires_after(_settings.connectTimeout);
    _connectTimer.async_wait([self](const std::error_code& error) {
        // Cancelling the timer also calls this, with an error. An empty handler means that the
        // attempt ended just before the timer's callback ran.
        if (error || !self->_connectHandler)
            return;
        self->_timedOut = true;
        // The timer does not report the failure itself. It makes the step in progress fail, and
        // that step's callback goes on to _finishConnect(), so the handler is called once.
        self->_resolver.cancel();
        std::error_code ignored;
        self->_tlsStream->lowest_layer().close(ignored);
    });
    _resolver.async_resolve(_host, std::to_string(_port), asio::ip::tcp::resolver::numeric_service,
                            [self](const std::error_code& error, const asio::ip::tcp::resolver::results_type& results) {
                                self->_onResolved(error, results);
                            });
}

void AsyncConnector::_finishConnect(const std::error_code& error)
{
    // The timer must be stopped first and _connecting cleared before _doWrite(), which would
    // otherwise return without sending the frames that waited for the handshake.
    _connectTimer.cancel();
    _connecting = false;
    // A timeout closes the socket, so the pending step ends with "operation aborted"; the caller
    // is told timed_out, the real cause.
    const std::error_code reported = _timedOut && error ? std::make_error_code(std::errc::timed_out) : error;
    if (reported) {
        // Nothing may linger half-open after a failed handshake.
        std::error_code ignored;
        _tlsStream->lowest_layer().close(ignored);
        _failQueued(reported);
    } else {
        _doWrite();
    }
    // Moved out and cleared before the call, so the member no longer holds what the handler
    // captured, and a late timer callback finds it empty.
    auto handler = std::move(_connectHandler);
    _connectHandler = nullptr;
    if (handler)
        handler(reported);
}

void AsyncConnector::_failQueued(const std::error_code& error)
{
    // The queue is emptied before any completion runs, so the loop works on a list that no
    // callback can change. The frame being written is not in it; _onWritten() reports that one.
    auto pending = std::move(_outgoingFrames);
    _outgoingFrames.clear();
    for (auto& frame : pending) {
        if (!frame.completion)
            continue;
        // Caught for each frame, so that one throwing completion does not keep the others from
        // hearing about the error.
        try {
            frame.completion(error);
        } catch (...) {
            BOOST_LOG_SEV(logger(), Severity::error)
                << "exception when executing send message completion, ignore and continue";
        }
    }
}

void AsyncConnector::_onResolved(const std::error_code& error, const asio::ip::tcp::resolver::results_type& results)
{
    // The timer may fire when the resolver has already finished but this callback has not run, so
    // there can be a timeout without an error. Going on would open the socket again after the
    // timer closed it.
    if (error || _timedOut) {
        _finishConnect(error ? error : std::make_error_code(std::errc::timed_out));
        return;
    }
    auto self = shared_from_this();
    asio::async_connect(_tlsStream->lowest_layer(), results,
                        [self](const std::error_code& connectError, const asio::ip::tcp::endpoint&) {
                            self->_onConnected(connectError);
                        });
}

void AsyncConnector::_onConnected(const std::error_code& error)
{
    // The same race as after resolving: the TCP connect may have succeeded just before the timer
    // fired.
    if (error || _timedOut) {
        _finishConnect(error ? error : std::make_error_code(std::errc::timed_out));
        return;
    }
    BOOST_LOG_SEV(logger(), Severity::debug) << "start handshake";
    auto self = shared_from_this();
    _tlsStream->async_handshake(asio::ssl::stream_base::client, [self](const std::error_code& handshakeError) {
        self->handshakeHandler(handshakeError);
    });
}

// On success the first header read is started before the caller hears about the connection. A
// closed stream and a timeout keep their own error, so a connection reset stays one, and
// _finishConnect() can still turn a timeout into timed_out.
void AsyncConnector::handshakeHandler(const std::error_code& error)
{
    if (error)
        BOOST_LOG_SEV(logger(), Severity::error) << "handshakeHandler: " << error.message() << " ("
                                                 << error.category().name() << " " << error.value() << ")";
    else
        _doReadHeader();
    // A refused certificate or a failed negotiation is told as the secure connection failing (60).
    _finishConnect(!error || isClosedStream(error) || _timedOut ? error : make_error_code(60));
}

void AsyncConnector::_doReadHeader()
{
    auto self = shared_from_this();
    // async_read completes only with all 4 bytes or an error, so a header that arrives in pieces
    // needs no handling.
    asio::async_read(*_tlsStream, asio::buffer(_lengthBuffer, 4),
                     [self](const std::error_code& error, std::size_t) { self->_onHeaderRead(error); });
}

void AsyncConnector::_onHeaderRead(const std::error_code& error)
{
    if (error) {
        handleError(error);
        return;
    }
    const std::uint32_t length = frameLength(_lengthBuffer);
    // Checked before the resize, because the length comes from the peer and four bytes could
    // otherwise ask for up to 4 GB. After a refusal the stream cannot be picked up again in the
    // middle of a frame, so handleError() closes it.
    if (length > _settings.maxFrameLength) {
        BOOST_LOG_SEV(logger(), Severity::error) << "frame of " << length << " bytes refused";
        handleError(std::make_error_code(std::errc::message_size));
        return;
    }
    _bodyBuffer.resize(length);
    auto self = shared_from_this();
    asio::async_read(*_tlsStream, asio::buffer(_bodyBuffer),
                     [self](const std::error_code& readError, std::size_t) { self->_onBodyRead(readError); });
}

void AsyncConnector::_onBodyRead(const std::error_code& error)
{
    if (error) {
        handleError(error);
        return;
    }
    auto packet = std::make_shared<Packet>();
    // The parse outcome is the multiplexer's business: it checks the fields.
    packet->ParseFromArray(_bodyBuffer.data(), static_cast<int>(_bodyBuffer.size()));
    // The body is parsed by now, so its buffer may be used again. Starting the next read before
    // calling the listener keeps the loop going whatever the listener does, even if it throws.
    _doReadHeader();
    if (!_packetListener)
        return;
    try {
        // The listener gets either an empty error with a packet, as here, or an error with a null
        // packet from handleError().
        _packetListener(std::error_code(), packet);
    } catch (...) {
        BOOST_LOG_SEV(logger(), Severity::error)
            << "exception when executing received message listener, ignore and continue";
    }
}

// Posting moves the work to the IO context, where the queue is used. The completion normally runs
// there too; after a shutdown it runs at once on the caller's thread.
void AsyncConnector::send(std::shared_ptr<Packet> packet, Completion completion)
{
    if (_closed) {
        completion(std::make_error_code(std::errc::connection_aborted));
        return;
    }
    auto self = shared_from_this();
    asio::post(*_io, [self, packet = std::move(packet), completion = std::move(completion)]() mutable {
        self->_doSend(std::move(packet), std::move(completion));
    });
}

void AsyncConnector::_doSend(std::shared_ptr<Packet> packet, Completion completion)
{
    // While connecting the frame waits for the handshake's end: written
    // into the half-open stream it would break the handshake.
    if (!_connecting && !_tlsStream->lowest_layer().is_open()) {
        completion(std::make_error_code(std::errc::not_connected));
        return;
    }
    // The packet is encoded now, so changes made to it later do not reach the queued frame.
    _outgoingFrames.push_back(OutgoingFrame{encodeFrame(*packet), std::move(completion)});
    _doWrite();
}

// Starts the next write if none is running. A filled _writeBuffer marks a write in progress: a TLS
// stream allows one at a time, and the buffer must stay unchanged until it ends. Further frames
// wait until _onWritten() clears the buffer and calls this again, so they leave in the order they
// were queued.
void AsyncConnector::_doWrite()
{
    if (_connecting || !_writeBuffer.empty() || _outgoingFrames.empty())
        return;
    _writeBuffer = std::move(_outgoingFrames.front().frame);
    Completion completion = std::move(_outgoingFrames.front().completion);
    _outgoingFrames.pop_front();
    auto self = shared_from_this();
    asio::async_write(*_tlsStream, asio::buffer(_writeBuffer),
                      [self, completion = std::move(completion)](const std::error_code& error, std::size_t) {
                          self->_onWritten(error, completion);
                      });
}

void AsyncConnector::_onWritten(const std::error_code& error, Completion completion)
{
    if (completion) {
        try {
            completion(error);
        } catch (...) {
            BOOST_LOG_SEV(logger(), Severity::error)
                << "exception when executing send message completion, ignore and continue";
        }
    }
    // Until this line a call to _doWrite() would return at once; clearing the buffer is what lets
    // the next frame go.
    _writeBuffer.clear();
    if (error)
        handleError(error);
    else
        _doWrite();
}

// Ends the connection after a failed read or write: the listener hears first, then the senders of
// queued frames, and the socket is closed last. The listener can be told more than once, because
// closing the socket makes a read or write still pending fail as well and come back here.
void AsyncConnector::handleError(const std::error_code& error)
{
    if (error.value() == asio::error::operation_aborted)
        BOOST_LOG_SEV(logger(), Severity::debug)
            << "handleError: operation canceled " << error.message() << "Not an error, we can ignore this.";
    else
        BOOST_LOG_SEV(logger(), Severity::error) << "handleError: " << error.message();
    if (_packetListener) {
        try {
            _packetListener(error, nullptr);
        } catch (...) {
            BOOST_LOG_SEV(logger(), Severity::error)
                << "exception when executing error handler (how ironic) , ignore and continue";
        }
    }
    // Frames still queued can never leave: tell their senders.
    _failQueued(error);
    std::error_code closeError;
    // On a second pass the socket is already closed, and this test skips the close.
    if (_tlsStream->lowest_layer().is_open())
        _tlsStream->lowest_layer().close(closeError);
    if (closeError)
        BOOST_LOG_SEV(logger(), Severity::error) << "handleError: close socket" << closeError.message();
}

void AsyncConnector::shutdown(Completion completion)
{
    BOOST_LOG_SEV(logger(), Severity::debug) << "shutdown socket: " << _socketId();
    // The exchange sets the flag and reads its old value in one step, so of several callers only
    // the first goes on. From here on send() and connect() refuse, even before the posted part has
    // run.
    if (_closed.exchange(true)) {
        completion(std::make_error_code(std::errc::not_connected));
        return;
    }
    auto self = shared_from_this();
    asio::post(*_io,
               [self, completion = std::move(completion)]() mutable { self->_doShutdown(std::move(completion)); });
}

void AsyncConnector::_doShutdown(Completion completion)
{
    BOOST_LOG_SEV(logger(), Severity::debug) << "_doShutdown socket: " << _socketId();
    auto& socket = _tlsStream->lowest_layer();
    if (!socket.is_open()) {
        completion(std::make_error_code(std::errc::not_connected));
        return;
    }
    std::error_code error;
    // Stops both directions, so a pending read ends with an error and the listener hears of it
    // through handleError().
    socket.shutdown(asio::ip::tcp::socket::shutdown_both, error);
    if (error) {
        completion(error);
        return;
    }
    socket.close(error);
    completion(error);
}

} // namespace async
