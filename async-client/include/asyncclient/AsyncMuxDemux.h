#pragma once
// The packet multiplexer of the online client: owns the connector, writes
// request packets (logging each, secrets masked) and hands each received
// message to the two slots of its type: the handler slot (pushed messages)
// and the answer slot (answers to queries).
// Contract: slots are touched only on the IO thread. A received packet
// without payload, without request_number, with a number the client does
// not receive, without its extension or missing required fields is logged
// and refused: no slot is called. Every packet, sent or received, is logged
// before any check, as a bounded prefix of its text. A dropped connection is reported once to
// the connection listener.
#include "asyncclient/TlsSettings.h"

#include <async.pb.h>
#include <asio/ts/netfwd.hpp>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <system_error>

namespace async {

class AsyncConnector;

class AsyncMuxDemux : public std::enable_shared_from_this<AsyncMuxDemux> {
public:
    using Envelope = com::vornhale::mm::Message;
    using Packet = com::vornhale::async::Packet;
    using Completion = std::function<void(const std::error_code&)>;
    // Untyped slot: the envelope carrying the message and its senderIndex.
    using Slot = std::function<void(const Envelope&, int)>;
    using Printer = std::function<std::string(const Envelope&)>;

    explicit AsyncMuxDemux(std::shared_ptr<asio::io_context> io);
    ~AsyncMuxDemux();

    std::shared_ptr<asio::io_context> ioContext() const { return _io; }

    // Replaces the connector by a new one and connects it. Events of the
    // replaced connector are no longer reported; neither are those after close.
    void connect(const std::string& host, std::uint16_t port, bool verifyPublicKey, const TlsSettings& settings,
                 Completion completion);
    void close(Completion completion);
    // Called on the IO thread with the error when an open connection breaks.
    void setConnectionListener(std::function<void(const std::error_code&)> listener);

    void sendPacket(std::shared_ptr<Packet> packet, Completion completion);

    template <typename T, typename Extension>
    void sendRequest(std::shared_ptr<const T> request, const Extension& extension, int senderIndex,
                     const Completion& completion)
    {
        auto packet = std::make_shared<Packet>();
        packet->set_id(senderIndex);
        auto* envelope = packet->mutable_payload();
        envelope->set_request_number(extension.number());
        envelope->MutableExtension(extension)->CopyFrom(*request);
        sendPacket(std::move(packet), completion);
    }

    // Typed slot for the message class T carried under extension.
    template <typename T, typename Extension>
    static Slot typedSlot(const Extension& extension, std::function<void(std::shared_ptr<const T>, int)> fn)
    {
        if (!fn)
            return Slot();
        return [extension, fn](const Envelope& envelope, int senderIndex) {
            fn(std::make_shared<const T>(envelope.GetExtension(extension)), senderIndex);
        };
    }

    // Slot setters: run on the IO thread (inline when already there).
    void setHandlerSlot(int number, Slot slot);
    void setAnswerSlot(int number, Slot slot);
    void setPrinter(Printer printer);

    // Entry of received packets (the connector's listener); IO thread.
    void receivePacket(const Packet& packet);

    // The numbers of the message types the client receives.
    static bool isReceivable(int number);
    // What the packet log keeps of one packet: a hostile server's megabytes
    // would otherwise be copied into the log in full.
    static constexpr std::size_t kLoggedPacketBytes = 4096;
    // Text of an envelope for the packet log: every secret replaced, cut to
    // kLoggedPacketBytes (at a character's start) with a note of the
    // packet's size when the packet does not fit.
    static std::string maskedText(const Envelope& envelope, const Printer& printer);

private:
    void _onConnectorEvent(const std::error_code& error, std::shared_ptr<Packet> packet);
    void _onIoThread(std::function<void()> step);
    void _log(bool sending, const Envelope& envelope);

    std::shared_ptr<asio::io_context> _io;
    std::shared_ptr<AsyncConnector> _connector;
    std::map<int, std::pair<Slot, Slot>> _slots;
    Printer _printer;
    std::function<void(const std::error_code&)> _connectionListener;
    unsigned _connection = 0;
};

} // namespace async
