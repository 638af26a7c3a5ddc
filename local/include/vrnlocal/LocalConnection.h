#pragma once
// One TCP connection between two peers of a local game, cut into frames:
// 4-byte type and 4-byte payload length (big-endian), then the payload.
//
// Ownership: owners share the pointer create() returns. The connection's own
// reads, writes, timer wait and posted steps hold it as well, each until its
// handler has run, so no handler ever touches a freed connection. When the
// last owner lets go, the connection closes its socket (cancelling what is
// outstanding) without calling any listener, and is freed once the cancelled
// handlers have run; a close() called just before still reports, as if its
// caller still held the connection. All of this runs on the socket's I/O
// context.
//
// Sending: TCP_NODELAY is set, and frames queued while a write is in flight
// leave together in the next write, in order and unchanged.
//
// Receiving is bounded in memory: a frame's buffer grows with the bytes that
// arrive (at most doubling them), and what the frame being read and the
// incomplete fragmented messages hold is counted per connection and for all
// connections of the process. A peer that would take either past its bound
// is closed with "Cannot Decode Peer Header" (code 5).
#include "vrnlocal/LocalPeerID.h"

#include <asio.hpp>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <system_error>
#include <unordered_map>
#include <vector>

namespace VRN {

struct LocalPacketGeneric {
    std::vector<uint8_t> fBuffer; // header followed by payload, as on the wire
    uint32_t fType = 0;
};

struct LocalFragPacketGeneric {
    std::vector<uint8_t> fData;
    uint64_t fTotalSize = 0;
    uint64_t fSequence = 0; // creation order, to drop the oldest incomplete set
};

class LocalConnection : public std::enable_shared_from_this<LocalConnection> {
public:
    enum PacketType : uint32_t { kData = 1, kKeepAlive = 2, kConnect = 3, kFragment = 4 };

    static constexpr std::size_t kHeaderSize = 8;
    static constexpr std::size_t kFragmentThreshold = 100000;
    static constexpr std::size_t kIncomingReserve = 2097152;
    // Largest message (and frame payload) accepted from a peer: protobuf's
    // default parse limit, beyond which the local-play messages could not be read anyway.
    static constexpr uint64_t kMaxMessageSize = 64ull * 1024 * 1024;
    // Incomplete fragmented messages kept at once; older ones are dropped.
    static constexpr std::size_t kMaxPendingFragmentSets = 4;
    // A frame's buffer first grows by this much beyond its header (one
    // fragment frame fits), then by what has arrived, 2 MiB at most.
    static constexpr std::size_t kFirstBodyStep = 128 * 1024;
    // What one connection, and all connections together, may hold in
    // unfinished frames and messages: one largest message each, two in all.
    static constexpr uint64_t kMaxHeldPerConnection = kMaxMessageSize + kIncomingReserve;
    static constexpr uint64_t kMaxHeldByAll = 2 * kMaxHeldPerConnection;

    using ReceiveListener = std::function<void(std::vector<uint8_t>)>;
    using ConnectListener = std::function<void(std::shared_ptr<LocalPeerID>, const std::string&)>;
    using ErrorListener = std::function<void(const std::error_code&)>;

    static std::shared_ptr<LocalConnection> create(asio::ip::tcp::socket&& socket);
    ~LocalConnection();

    void sendData(const std::vector<uint8_t>& message);
    void sendConnectRecord(const std::shared_ptr<LocalPeerID>& localPeer, const std::string& context);
    void close();

    void setReceiveListener(ReceiveListener listener);
    void setConnectListener(ConnectListener listener);
    void setErrorListener(ErrorListener listener);

    std::shared_ptr<LocalPeerID> getRemotePeer() const { return fRemotePeer; }

    // Timing of keep-alives and of the loss of a silent peer (3 s and 20 s);
    // tests shorten them. Applies to connections created afterwards.
    static void setTimingForTesting(std::chrono::milliseconds keepAlive, std::chrono::milliseconds timeout);
    static void resetTiming();
    // Whether connections created afterwards set TCP_NODELAY (default true);
    // tests switch it off to show what Nagle's algorithm costs.
    static void setNoDelayForTesting(bool noDelay);
    // Bytes all connections of the process hold now in unfinished frames and messages.
    static uint64_t heldByAll();
    // Lower bounds than kMaxHeldPerConnection and kMaxHeldByAll, for tests;
    // they apply at once, to every connection.
    static void setMemoryBoundsForTesting(uint64_t perConnection, uint64_t byAll);
    static void resetMemoryBounds();

private:
    using Clock = std::chrono::steady_clock;
    struct Owners;

    explicit LocalConnection(asio::ip::tcp::socket&& socket);
    void _ownersLeft();
    void _release();
    void _readHeader();
    void _readBody(std::size_t length);
    void _dispatch();
    void _onFragment(const uint8_t* payload, std::size_t size);
    bool _appendChunk(LocalFragPacketGeneric& entry, const uint8_t* chunk, std::size_t size);
    void _eraseFragments(std::unordered_map<uint32_t, std::shared_ptr<LocalFragPacketGeneric>>::iterator it);
    bool _hold(uint64_t bytes);
    void _letGo(uint64_t bytes);
    void _endFrame();
    void _sendPacket(const uint8_t* payload, std::size_t size, uint32_t type);
    void _writeNext();
    void _onTimeout();
    void _fail(const std::error_code& ec);
    static Clock::rep now() { return Clock::now().time_since_epoch().count(); }

    asio::steady_timer fTimer;
    asio::ip::tcp::socket fSocket;
    std::shared_ptr<LocalPacketGeneric> fIncoming;
    std::unordered_map<uint32_t, std::shared_ptr<LocalFragPacketGeneric>> fFragments;
    uint64_t fFragmentSequence = 0;
    // Counted against the bounds: the body of fIncoming and the fragments' capacity.
    uint64_t fHeld = 0;
    uint64_t fFrameHeld = 0;
    // The first fWriting frames are in the write in flight (fWriteBuffers).
    std::deque<std::shared_ptr<LocalPacketGeneric>> fWriteQueue;
    std::size_t fWriting = 0;
    std::vector<asio::const_buffer> fWriteBuffers;
    // Set when the last owner let go: handlers then do nothing.
    std::atomic<bool> fReleased{false};
    std::weak_ptr<LocalConnection> fOwners; // what create() handed out
    ReceiveListener fReceiveListener;
    ConnectListener fConnectListener;
    std::shared_ptr<LocalPeerID> fRemotePeer;
    ErrorListener fErrorListener;
    Clock::rep fLastReceived;
    // Written by senders on their own thread, read by the time-out pass.
    std::atomic<Clock::rep> fLastSent;
    std::atomic<uint32_t> fMessageCounter{0};
    std::chrono::milliseconds fKeepAlive;
    std::chrono::milliseconds fTimeout;
};

} // namespace VRN
