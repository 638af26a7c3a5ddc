// A peer's byte stream as a local-network host reads it: the host owns the
// connection until its error listener drops it, answers every message and
// connect record, and the peer closes its side once it has sent the input.
// Runs over loopback TCP, the transport the host uses.
#include "FuzzTarget.h"

#include "vrnlocal/LocalConnection.h"
#include "vrnlocal/LocalPeerID.h"

#include <asio.hpp>
#include <boost/log/core.hpp>

#include <chrono>
#include <memory>

namespace {

struct Loopback {
    asio::io_context io;
    asio::ip::tcp::acceptor acceptor{io, asio::ip::tcp::endpoint(asio::ip::address_v4::loopback(), 0)};
    Loopback() { boost::log::core::get()->set_logging_enabled(false); }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    static Loopback net;
    asio::ip::tcp::socket peer(net.io);
    std::error_code ec;
    peer.connect(net.acceptor.local_endpoint(), ec);
    if (ec)
        return 0;
    asio::ip::tcp::socket accepted(net.io);
    net.acceptor.accept(accepted, ec);
    if (ec)
        return 0;

    auto held =
        std::make_shared<std::shared_ptr<VRN::LocalConnection>>(VRN::LocalConnection::create(std::move(accepted)));
    std::weak_ptr<VRN::LocalConnection> watch = *held;
    const auto self = VRN::LocalPeerIDGeneric::fromValue("host", 1);
    (*held)->setErrorListener([held](const std::error_code&) { held->reset(); });
    (*held)->setReceiveListener([held](std::vector<uint8_t> message) {
        if (*held)
            (*held)->sendData(message);
    });
    (*held)->setConnectListener([held, self](std::shared_ptr<VRN::LocalPeerID>, const std::string& context) {
        if (*held)
            (*held)->sendConnectRecord(self, context);
    });

    // The peer sends everything and goes away without reading the answers;
    // the host runs only when the peer's socket is full, so that most of its
    // answers meet a peer that has gone.
    peer.non_blocking(true);
    std::size_t sent = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (sent < size && std::chrono::steady_clock::now() < deadline) {
        sent += peer.write_some(asio::buffer(data + sent, size - sent), ec);
        if (ec == asio::error::would_block) {
            net.io.restart();
            net.io.run_for(std::chrono::milliseconds(1));
        } else if (ec) {
            break;
        }
    }
    peer.close(ec);

    // Until the host has dropped the connection and every handler has run.
    while (!watch.expired() && std::chrono::steady_clock::now() < deadline) {
        net.io.restart();
        net.io.run_for(std::chrono::milliseconds(5));
    }
    held->reset();
    net.io.restart();
    net.io.run_for(std::chrono::milliseconds(1));
    net.io.restart();
    net.io.poll();
    return 0;
}
