/*
 * Sends and receives protobuf packets over one connector at a time and hands each accepted
 * envelope to the slots registered for its request number. Calls that change state wrap their work
 * in a step that keeps the object alive and goes through _onIoThread, so the connector, slots and
 * printer are handled there without a lock. Incoming packets pass from _onConnectorEvent to
 * receivePacket, which logs, checks and then dispatches them. Both directions are logged through
 * maskedText, which works on a masked copy cut to a size limit.
 */
#include "asyncclient/AsyncMuxDemux.h"

#include "asyncclient/AsyncConnector.h"

#include "Loggers.h"

#include <boost/log/attributes/value_extraction.hpp>
#include <boost/log/attributes/attribute_value_impl.hpp>
#include <google/protobuf/io/zero_copy_stream.h>
#include <google/protobuf/text_format.h>

#include <algorithm>
#include <cctype>
#include <set>

namespace async {
namespace pb = google::protobuf;

namespace {

// Compares without regard to case. "pass" must be the whole name, so "passenger" stays readable,
// while "password" and "token" match anywhere, as in "sessiontoken".
bool isSecretName(std::string name)
{
    // The unsigned char parameter matters: std::tolower is undefined for the negative values that
    // a plain char may hold.
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    return name == "pass" || name.find("password") != std::string::npos || name.find("token") != std::string::npos;
}

// Replaces every secret string of the message, its extensions included.
void maskSecrets(pb::Message& message)
{
    // ListFields returns only fields that are present, so masking never adds a field to the logged
    // text.
    const pb::Reflection* reflection = message.GetReflection();
    std::vector<const pb::FieldDescriptor*> fields;
    reflection->ListFields(message, &fields);
    for (const auto* field : fields) {
        // Messages are entered whatever their name, since only strings are overwritten: a message
        // named partner_token keeps its shape and the sessiontoken inside it is masked.
        if (field->cpp_type() == pb::FieldDescriptor::CPPTYPE_MESSAGE) {
            if (field->is_repeated())
                for (int i = 0; i < reflection->FieldSize(message, field); ++i)
                    maskSecrets(*reflection->MutableRepeatedMessage(&message, field, i));
            else
                maskSecrets(*reflection->MutableMessage(&message, field));
        } else if (field->cpp_type() == pb::FieldDescriptor::CPPTYPE_STRING && isSecretName(field->name())) {
            if (field->is_repeated())
                for (int i = 0; i < reflection->FieldSize(message, field); ++i)
                    reflection->SetRepeatedString(&message, field, i, "...");
            else
                reflection->SetString(&message, field, "...");
        }
    }
}

// The text format written into a string of at most `limit` bytes: the
// printer stops once it is full, so a huge packet is never formatted whole.
class BoundedText : public pb::io::ZeroCopyOutputStream {
public:
    BoundedText(std::string& out, std::size_t limit) : _out(out), _limit(limit) {}
    bool Next(void** data, int* size) override
    {
        // Returning false is how a ZeroCopyOutputStream tells the printer to stop. With a limit of
        // 10000, filled blocks are 4096, 4096 and 1808 bytes long, and the fourth call fails.
        if (_out.size() >= _limit)
            return false;
        const std::size_t used = _out.size();
        _out.resize(std::min(_limit, used + 4096));
        *data = &_out[used];
        *size = static_cast<int>(_out.size() - used);
        return true;
    }
    // The printer hands back the unused tail of its last block. Without this shrink the text would
    // end in the zero bytes that resize put there.
    void BackUp(int count) override { _out.resize(_out.size() - static_cast<std::size_t>(count)); }
    int64_t ByteCount() const override { return static_cast<int64_t>(_out.size()); }

private:
    std::string& _out;
    std::size_t _limit;
};

// Cuts a text too long for the log to its prefix, at the start of a UTF-8
// sequence, and says how big the packet was.
std::string prefixForLog(std::string text, std::size_t wholeSize)
{
    if (text.size() <= AsyncMuxDemux::kLoggedPacketBytes)
        return text;
    // The text is longer than the limit here, so text[cut] is a valid index.
    std::size_t cut = AsyncMuxDemux::kLoggedPacketBytes;
    // Bytes of the form 10xxxxxx continue a character. If the cut falls on the second byte of C3
    // A9, it moves back one, and the whole character is dropped instead of half of it.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut;
    text.resize(cut);
    return text + "... (" + std::to_string(wholeSize) + " bytes in the packet, the rest not logged)";
}

} // namespace

AsyncMuxDemux::AsyncMuxDemux(std::shared_ptr<asio::io_context> io) : _io(std::move(io)) {}

// Queued steps hold a shared pointer to this object, so none of them can still be waiting when the
// destructor runs.
AsyncMuxDemux::~AsyncMuxDemux()
{
    if (_connector)
        _connector->shutdown([](const std::error_code&) {});
}

// A number absent from this list is refused by receivePacket even when a slot is registered for
// it, so a new incoming type needs an entry here as well as a slot.
bool AsyncMuxDemux::isReceivable(int number)
{
    static const std::set<int> numbers = {403, 404, 406, 407, 409, 411, 413, 415, 500, 503, 504, 505, 506,
                                          508, 512, 514, 516, 517, 519, 520, 523, 525, 526, 530, 536, 537,
                                          541, 543, 545, 547, 561, 563, 564, 565, 567, 601, 603, 604, 606,
                                          608, 609, 611, 612, 614, 621, 622, 631, 652, 777};
    return numbers.count(number) != 0;
}

// Masks a copy, because the envelope itself is still to be sent or dispatched. A given printer
// formats the whole copy, which is cut afterwards; the built-in text format is bounded while it is
// being written.
std::string AsyncMuxDemux::maskedText(const Envelope& envelope, const Printer& printer)
{
    Envelope copy(envelope);
    maskSecrets(copy);
    // Measured on the original, since replacing secrets changes the size.
    const std::size_t wholeSize = envelope.ByteSizeLong();
    if (printer)
        return prefixForLog(printer(copy), wholeSize);
    std::string text;
    {
        // One byte more than may be logged: a text that reaches it is over the limit, which lets
        // prefixForLog see that something was cut off.
        BoundedText out(text, kLoggedPacketBytes + 1);
        pb::TextFormat::Print(copy, &out);
    }
    return prefixForLog(std::move(text), wholeSize);
}

// Runs the step at once when already on the IO thread, otherwise queues it. A caller on that
// thread may therefore see its completion run before its own call returns.
void AsyncMuxDemux::_onIoThread(std::function<void()> step)
{
    if (_io->get_executor().running_in_this_thread())
        step();
    else
        asio::post(*_io, std::move(step));
}

// Replaces the present connector, if there is one, and shuts the old one down without reporting
// how that went. The completion belongs to the new connector's attempt.
void AsyncMuxDemux::connect(const std::string& host, std::uint16_t port, bool verifyPublicKey,
                            const TlsSettings& settings, Completion completion)
{
    auto self = shared_from_this();
    _onIoThread([self, host, port, verifyPublicKey, settings, completion]() {
        if (self->_connector)
            self->_connector->shutdown([](const std::error_code&) {});
        // The connector keeps this callback and the mux keeps the connector, so a shared pointer
        // here would let neither be freed.
        std::weak_ptr<AsyncMuxDemux> weak = self;
        // Events of a replaced or closed connector concern nobody any more.
        const unsigned connection = ++self->_connection;
        auto connector = AsyncConnector::create(
            self->_io, host, port, verifyPublicKey,
            [weak, connection](const std::error_code& error, std::shared_ptr<Packet> packet) {
                auto mux = weak.lock();
                if (mux && mux->_connection == connection)
                    mux->_onConnectorEvent(error, std::move(packet));
            },
            settings);
        self->_connector = connector;
        connector->connect(completion);
    });
}

void AsyncMuxDemux::close(Completion completion)
{
    auto self = shared_from_this();
    _onIoThread([self, completion]() {
        // Counting up here makes events still on their way from the closed connector fail the
        // comparison made in connect, so closing on purpose is not reported as a lost connection.
        ++self->_connection;
        auto connector = std::move(self->_connector);
        self->_connector.reset();
        if (connector)
            connector->shutdown(completion);
        else
            completion(std::make_error_code(std::errc::not_connected));
    });
}

void AsyncMuxDemux::setConnectionListener(std::function<void(const std::error_code&)> listener)
{
    auto self = shared_from_this();
    _onIoThread([self, listener]() { self->_connectionListener = listener; });
}

// A packet decides the case: when there is one the error is not looked at, and an event without
// one counts as the loss of the connection.
void AsyncMuxDemux::_onConnectorEvent(const std::error_code& error, std::shared_ptr<Packet> packet)
{
    if (packet) {
        receivePacket(*packet);
        return;
    }
    BOOST_LOG_SEV(detail::clientLog(), detail::Severity::info) << "AsyncMuxDemux: connection lost: " << error.message();
    if (_connectionListener)
        _connectionListener(error);
}

// Only the pointer is captured, so the packet must not be changed after the call. Without a
// connector the completion gets not_connected.
void AsyncMuxDemux::sendPacket(std::shared_ptr<Packet> packet, Completion completion)
{
    auto self = shared_from_this();
    _onIoThread([self, packet, completion]() {
        // Logged before the connector is checked, so the send log also holds packets that never
        // left.
        self->_log(true, packet->payload());
        if (!self->_connector) {
            if (completion)
                completion(std::make_error_code(std::errc::not_connected));
            return;
        }
        self->_connector->send(
            packet, completion ? completion : [](const std::error_code&) {});
    });
}

// Each number has a pair of slots, the handler here and the answer in setAnswerSlot. Setting one
// leaves the other alone, a later call replaces the earlier slot, and an empty slot removes it.
void AsyncMuxDemux::setHandlerSlot(int number, Slot slot)
{
    auto self = shared_from_this();
    _onIoThread([self, number, slot]() { self->_slots[number].first = slot; });
}

void AsyncMuxDemux::setAnswerSlot(int number, Slot slot)
{
    auto self = shared_from_this();
    _onIoThread([self, number, slot]() { self->_slots[number].second = slot; });
}

void AsyncMuxDemux::setPrinter(Printer printer)
{
    auto self = shared_from_this();
    _onIoThread([self, printer]() { self->_printer = printer; });
}

void AsyncMuxDemux::_log(bool sending, const Envelope& envelope)
{
    auto& log = sending ? detail::sendLog() : detail::receiveLog();
    const auto severity = envelope.request_number() == 777 ? detail::Severity::trace : detail::Severity::debug;
    // Formatting costs more than the packet itself; skip it when filtered out.
    auto record = log.open_record(boost::log::keywords::severity = severity);
    if (!record)
        return;
    // The extension's name travels with the record itself, so records
    // written at once from two threads never swap names.
    const pb::FieldDescriptor* field = envelope.GetReflection()->FindKnownExtensionByNumber(envelope.request_number());
    // The value is an empty string when no extension is known for the number.
    record.attribute_values().insert(
        "Request", boost::log::attributes::make_attribute_value(field ? field->name() : std::string()));
    boost::log::record_ostream stream(record);
    stream << maskedText(envelope, _printer);
    stream.flush();
    log.push_record(std::move(record));
}

// Accepts a packet only if its number is receivable and the extension with that same number is
// present, so a slot can rely on finding its message. Refused packets are logged and dropped. It
// reads the slots without a lock and so belongs on the IO thread.
void AsyncMuxDemux::receivePacket(const Packet& packet)
{
    if (!packet.has_payload()) {
        BOOST_LOG_SEV(detail::receiveLog(), detail::Severity::error) << "packet received with no payload";
        return;
    }
    const Envelope& envelope = packet.payload();
    _log(false, envelope);
    if (!envelope.has_request_number()) {
        BOOST_LOG_SEV(detail::receiveLog(), detail::Severity::error)
            << "Packet received but has no number: " << maskedText(envelope, Printer());
        return;
    }
    const int number = envelope.request_number();
    const pb::FieldDescriptor* field =
        isReceivable(number) ? envelope.GetReflection()->FindKnownExtensionByNumber(number) : nullptr;
    // The order matters: HasField needs a field that is not null. IsInitialized covers the
    // required fields of nested messages too.
    if (!field || !envelope.GetReflection()->HasField(envelope, field) || !packet.IsInitialized()) {
        BOOST_LOG_SEV(detail::receiveLog(), detail::Severity::error)
            << "received packet refused (unknown type, missing extension or required fields): " << number;
        return;
    }
    if (!packet.has_id())
        BOOST_LOG_SEV(detail::receiveLog(), detail::Severity::debug)
            << "AsyncMuxDemux::_onPacketReceived no id! request number: " << number;
    // Without an id this is the field's default value, and the packet is still dispatched.
    const int senderIndex = static_cast<int>(packet.id());
    auto found = _slots.find(number);
    if (found == _slots.end())
        return;
    // Copies: a slot may replace slots while it runs.
    auto [handler, answer] = found->second;
    if (handler)
        handler(envelope, senderIndex);
    if (answer)
        answer(envelope, senderIndex);
}

} // namespace async
