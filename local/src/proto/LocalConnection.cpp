/*
 * Frames messages over one TCP socket: a big-endian type and length, then the payload. Reads form
 * a chain on the socket's executor (header, body in steps, dispatch, header again), while sends
 * are posted into a queue with one write in flight at a time. Large messages travel as fragments,
 * which the receiver joins by message id. Bytes buffered for unfinished input count against the
 * connection and a process-wide total. A repeating timer sends keep-alives and ends silent
 * connections. Callers hold a handle separate from the references in pending handlers, so dropping
 * the last handle closes the socket.
 */
#include "vrnlocal/LocalConnection.h"

#include "LocalLog.h"
#include "vrnlocal/LocalError.h"

#include <localGame.pb.h>

namespace VRN {

namespace {

// The timing values and the no-delay flag are read once, when a connection is made, so a change
// reaches later connections.
std::atomic<int64_t> gKeepAliveMs{3000};
std::atomic<int64_t> gTimeoutMs{20000};
std::atomic<bool> gNoDelay{true};
// Sum of fHeld over the live connections, which may run on different threads; _hold raises it by
// compare-and-swap so that two of them cannot both take the last free bytes.
std::atomic<uint64_t> gHeldByAll{0};
// Read at each _hold, so new bounds also apply to connections that already exist.
std::atomic<uint64_t> gBoundPerConnection{LocalConnection::kMaxHeldPerConnection};
std::atomic<uint64_t> gBoundByAll{LocalConnection::kMaxHeldByAll};

void putU32(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}

uint32_t getU32(const uint8_t* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

} // namespace

void LocalConnection::setTimingForTesting(std::chrono::milliseconds keepAlive, std::chrono::milliseconds timeout)
{
    gKeepAliveMs = keepAlive.count();
    gTimeoutMs = timeout.count();
}

void LocalConnection::resetTiming()
{
    gKeepAliveMs = 3000;
    gTimeoutMs = 20000;
}

void LocalConnection::setNoDelayForTesting(bool noDelay) { gNoDelay = noDelay; }

uint64_t LocalConnection::heldByAll() { return gHeldByAll.load(); }

void LocalConnection::setMemoryBoundsForTesting(uint64_t perConnection, uint64_t byAll)
{
    gBoundPerConnection = perConnection;
    gBoundByAll = byAll;
}

void LocalConnection::resetMemoryBounds() { setMemoryBoundsForTesting(kMaxHeldPerConnection, kMaxHeldByAll); }

// What owners share: its end closes the connection.
struct LocalConnection::Owners {
    std::shared_ptr<LocalConnection> fConnection;
    ~Owners() { fConnection->_ownersLeft(); }
};

LocalConnection::LocalConnection(asio::ip::tcp::socket&& socket)
    : fTimer(socket.get_executor()), fSocket(std::move(socket)), fIncoming(std::make_shared<LocalPacketGeneric>()),
      fLastReceived(now()), fLastSent(now()), fKeepAlive(gKeepAliveMs.load()), fTimeout(gTimeoutMs.load())
{
    fIncoming->fBuffer.reserve(kIncomingReserve);
    fIncoming->fBuffer.resize(kHeaderSize);
}

LocalConnection::~LocalConnection()
{
    // What is still charged, such as half-joined messages of a released connection, goes back to
    // the shared total here.
    gHeldByAll -= fHeld;
    std::error_code ignored;
    fSocket.close(ignored);
}

// The returned pointer shares ownership of the Owners block, not of the connection's own count.
// Handlers capture shared_from_this, so a pending read keeps the object alive without counting as
// an owner.
std::shared_ptr<LocalConnection> LocalConnection::create(asio::ip::tcp::socket&& socket)
{
    std::shared_ptr<LocalConnection> c(new LocalConnection(std::move(socket)));
    // Small frames (actions, answers) must not wait for the peer's delayed
    // acknowledgement; a socket that has no such option (tests) keeps going.
    std::error_code ignored;
    c->fSocket.set_option(asio::ip::tcp::no_delay(gNoDelay.load()), ignored);
    // Reading starts behind the listeners that the creator sets right away:
    // a peer that is already gone must not fail the connection unheard (its
    // owner would then keep it for ever).
    asio::post(c->fSocket.get_executor(), [c]() {
        if (!c->fReleased)
            c->_readHeader();
    });
    c->_onTimeout();
    auto owners = std::make_shared<Owners>();
    owners->fConnection = c;
    std::shared_ptr<LocalConnection> handle(owners, c.get());
    c->fOwners = handle;
    return handle;
}

// fReleased is set at once, so handlers already queued drop their work; closing is posted because
// the last handle may be let go inside a listener that is still running.
void LocalConnection::_ownersLeft()
{
    fReleased = true;
    asio::post(fSocket.get_executor(), [self = shared_from_this()]() { self->_release(); });
}

void LocalConnection::_release()
{
    // Moved out first: a listener may hold the last reference to what it captured.
    auto receive = std::move(fReceiveListener);
    auto connect = std::move(fConnectListener);
    auto error = std::move(fErrorListener);
    fReceiveListener = nullptr;
    fConnectListener = nullptr;
    fErrorListener = nullptr;
    std::error_code ignored;
    fTimer.cancel();
    fSocket.cancel(ignored);
    fSocket.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
    fSocket.close(ignored);
}

void LocalConnection::_readHeader()
{
    // The idle clock restarts here and at each body step, so a long frame is judged step by step
    // rather than as a whole.
    fLastReceived = now();
    fIncoming->fBuffer.resize(kHeaderSize);
    asio::async_read(fSocket, asio::buffer(fIncoming->fBuffer.data(), kHeaderSize),
                     [self = shared_from_this()](const std::error_code& ec, std::size_t) {
                         // Tested before ec: a release cancels the read, and that error must not
                         // be reported as a failure.
                         if (self->fReleased)
                             return;
                         if (ec) {
                             LOCAL_PEER_LOG(error) << "cannot read peer header: " << ec.message();
                             self->_fail(ec);
                             return;
                         }
                         auto& buffer = self->fIncoming->fBuffer;
                         self->fIncoming->fType = getU32(buffer.data());
                         // Held in 64 bits so that adding kHeaderSize cannot wrap: 4294967295
                         // stays too large instead of becoming a small number.
                         const uint64_t length = getU32(buffer.data() + 4);
                         // A length no frame of ours can have is refused before anything is allocated.
                         if (length + kHeaderSize > 2147483647ull || length > kMaxMessageSize + kHeaderSize) {
                             LOCAL_PEER_LOG(error) << "cannot decode peer header";
                             self->_fail(make_local_error_code(kLocalCannotDecodePeerHeader));
                             return;
                         }
                         self->_readBody(static_cast<std::size_t>(length));
                     });
}

// Reads the body in steps by calling itself from its own completion until length bytes are there.
// A length of 0, as in a keep-alive, gives a step of 0 and reaches _dispatch with an empty
// payload.
void LocalConnection::_readBody(std::size_t length)
{
    fLastReceived = now();
    // The buffer grows with what arrives, at most doubling it: a header alone
    // must not make us allocate and clear the whole announced length.
    auto& buffer = fIncoming->fBuffer;
    const std::size_t have = buffer.size() - kHeaderSize;
    const std::size_t ahead = std::min(std::max(have, kFirstBodyStep), kIncomingReserve);
    // Cut to what is missing, since reading more would swallow the next frame's header: if ahead
    // comes to 4096 and 100 bytes are missing, 100 are read.
    const std::size_t step = std::min(length - have, ahead);
    if (!_hold(step)) {
        _endFrame();
        return;
    }
    // Charged before the resize, so that _endFrame gives the step back when the allocation throws.
    fFrameHeld += step;
    try {
        buffer.resize(kHeaderSize + have + step);
    } catch (const std::bad_alloc&) {
        _endFrame();
        LOCAL_PEER_LOG(error) << "cannot decode peer header";
        _fail(make_local_error_code(kLocalCannotDecodePeerHeader));
        return;
    }
    // The pointer is taken after the resize, which may have moved the buffer, and nothing resizes
    // it until this read completes.
    asio::async_read(fSocket, asio::buffer(buffer.data() + kHeaderSize + have, step),
                     [self = shared_from_this(), length](const std::error_code& ec, std::size_t) {
                         if (self->fReleased)
                             return;
                         if (ec) {
                             self->_endFrame();
                             self->_fail(ec);
                             return;
                         }
                         if (self->fIncoming->fBuffer.size() - kHeaderSize < length) {
                             self->_readBody(length);
                             return;
                         }
                         self->_dispatch();
                         // After _dispatch, since the payload handed around there points into this
                         // buffer.
                         self->_endFrame();
                         // A listener may have let the connection go.
                         if (!self->fReleased)
                             self->_readHeader();
                     });
}

void LocalConnection::_endFrame()
{
    _letGo(fFrameHeld);
    fFrameHeld = 0;
    auto& buffer = fIncoming->fBuffer;
    // A large frame's memory goes with it; the usual reserve stays.
    if (buffer.capacity() > kIncomingReserve) {
        std::vector<uint8_t> fresh;
        fresh.reserve(kIncomingReserve);
        buffer.swap(fresh);
    }
    buffer.resize(kHeaderSize);
}

// Charges bytes before they are allocated. On refusal nothing is added, the connection has already
// failed through _fail, and its fragment sets are erased, so callers have to stop at once.
bool LocalConnection::_hold(uint64_t bytes)
{
    const char* refused = nullptr;
    // Reaching a bound exactly is allowed: with a bound of 100 and 90 held, 10 more pass and 11
    // fail the connection.
    if (fHeld + bytes > gBoundPerConnection.load()) {
        refused = "the peer holds too much in unfinished frames";
    } else {
        uint64_t all = gHeldByAll.load();
        do {
            if (all + bytes > gBoundByAll.load()) {
                refused = "all peers together hold too much in unfinished frames";
                break;
            }
        } while (!gHeldByAll.compare_exchange_weak(all, all + bytes));
    }
    if (refused) {
        LOCAL_PEER_LOG(error) << "cannot decode peer header: " << refused;
        _fail(make_local_error_code(kLocalCannotDecodePeerHeader));
        return false;
    }
    fHeld += bytes;
    return true;
}

void LocalConnection::_letGo(uint64_t bytes)
{
    fHeld -= bytes;
    gHeldByAll -= bytes;
}

void LocalConnection::_dispatch()
{
    const auto& buffer = fIncoming->fBuffer;
    const uint8_t* payload = buffer.data() + kHeaderSize;
    const std::size_t size = buffer.size() - kHeaderSize;
    switch (fIncoming->fType) {
    case kData:
        if (fReceiveListener)
            fReceiveListener(std::vector<uint8_t>(payload, payload + size));
        break;
    case kKeepAlive:
        fLastReceived = now();
        break;
    case kConnect: {
        if (!fConnectListener)
            break;
        com::vornhale::local::LocalGameGenericConnect record;
        if (!record.ParseFromArray(payload, static_cast<int>(size)))
            break;
        fRemotePeer = LocalPeerIDGeneric::fromValue(record.display_name(), record.peer_id());
        // Copy: the listener may replace itself.
        auto listener = fConnectListener;
        listener(fRemotePeer, record.context());
        break;
    }
    case kFragment:
        _onFragment(payload, size);
        break;
    default:
        _fail(make_local_error_code(kLocalCannotDemultiplex));
        break;
    }
}

// Chunks carry no offset: they are appended in the order they arrive, which TCP keeps as sent. The
// message is delivered when the announced total is reached, as with a total of 10 sent as 6 and 4.
void LocalConnection::_onFragment(const uint8_t* payload, std::size_t size)
{
    auto inconsistent = [this](const char* what) {
        LOCAL_PEER_LOG(error) << "cannot decode peer fragment: " << what;
        _fail(make_local_error_code(kLocalCannotDecodePeerHeader));
    };
    if (size < 8)
        return inconsistent("shorter than its header");
    const uint32_t id = getU32(payload);
    const uint64_t total = getU32(payload + 4);
    const std::size_t chunk = size - 8;

    auto it = fFragments.find(id);
    if (it == fFragments.end()) {
        if (total > kMaxMessageSize)
            return inconsistent("message too large");
        if (fFragments.size() >= kMaxPendingFragmentSets) {
            // Sets that never complete must not pile up: drop the oldest.
            auto oldest = fFragments.begin();
            // The map has no order, and ids are the peer's choice, so age comes from fSequence,
            // our own count.
            for (auto f = fFragments.begin(); f != fFragments.end(); ++f)
                if (f->second->fSequence < oldest->second->fSequence)
                    oldest = f;
            LOCAL_PEER_LOG(warning) << "dropping incomplete fragmented message " << oldest->first;
            _eraseFragments(oldest);
        }
        auto entry = std::make_shared<LocalFragPacketGeneric>();
        entry->fTotalSize = total;
        entry->fSequence = ++fFragmentSequence;
        it = fFragments.emplace(id, entry).first;
    } else if (it->second->fTotalSize != total) {
        _eraseFragments(it);
        return inconsistent("total differs between fragments");
    }
    // This copy keeps the set alive after _eraseFragments, and after a _fail inside _appendChunk
    // that empties the map.
    auto entry = it->second;
    if (entry->fData.size() + chunk > entry->fTotalSize) {
        _eraseFragments(it);
        return inconsistent("more bytes than announced");
    }
    if (!_appendChunk(*entry, payload + 8, chunk))
        return;
    if (entry->fData.size() == entry->fTotalSize) {
        // Erased before the move: the charge is given back by capacity, which a moved-from vector
        // no longer has.
        _eraseFragments(it);
        if (fReceiveListener)
            fReceiveListener(std::move(entry->fData));
    }
}

// Charges follow the vector's capacity, not its size, since capacity is what _eraseFragments gives
// back.
bool LocalConnection::_appendChunk(LocalFragPacketGeneric& entry, const uint8_t* chunk, std::size_t size)
{
    auto& data = entry.fData;
    const std::size_t needed = data.size() + size;
    if (needed > data.capacity()) {
        // Room grows with what arrives (doubling), never past the announced total.
        const std::size_t capacity = static_cast<std::size_t>(
            std::min<uint64_t>(entry.fTotalSize, std::max<uint64_t>(needed, 2 * data.capacity())));
        // With a total of 100, a capacity and size of 40 and a chunk of 10, needed is 50 and the
        // new capacity 80, so 40 more are charged; a later need of 90 gets 100, not 160.
        const std::size_t more = capacity - data.capacity();
        if (!_hold(more))
            return false;
        try {
            data.reserve(capacity);
        } catch (const std::bad_alloc&) {
            // The failed reserve left the capacity as it was, so this charge has no memory behind
            // it and must go before _fail erases the sets.
            _letGo(more);
            LOCAL_PEER_LOG(error) << "cannot decode peer header";
            _fail(make_local_error_code(kLocalCannotDecodePeerHeader));
            return false;
        }
        // What the allocator gave beyond the request counts as well.
        fHeld += data.capacity() - capacity;
        gHeldByAll += data.capacity() - capacity;
    }
    data.insert(data.end(), chunk, chunk + size);
    return true;
}

void LocalConnection::_eraseFragments(
    std::unordered_map<uint32_t, std::shared_ptr<LocalFragPacketGeneric>>::iterator it)
{
    _letGo(it->second->fData.capacity());
    fFragments.erase(it);
}

// Messages below kFragmentThreshold go as one kData frame, an empty one included. From the
// threshold on they are split: twice the threshold plus 1 byte gives three fragments, the last
// with 1 byte.
void LocalConnection::sendData(const std::vector<uint8_t>& message)
{
    if (message.size() < kFragmentThreshold) {
        _sendPacket(message.data(), message.size(), kData);
        return;
    }
    const uint32_t id = ++fMessageCounter;
    const uint32_t total = static_cast<uint32_t>(message.size());
    std::vector<uint8_t> payload;
    payload.reserve(8 + kFragmentThreshold);
    for (std::size_t offset = 0; offset < message.size(); offset += kFragmentThreshold) {
        const std::size_t chunk = std::min(kFragmentThreshold, message.size() - offset);
        payload.resize(8);
        putU32(payload.data(), id);
        putU32(payload.data() + 4, total);
        payload.insert(payload.end(), message.begin() + offset, message.begin() + offset + chunk);
        _sendPacket(payload.data(), payload.size(), kFragment);
    }
}

void LocalConnection::sendConnectRecord(const std::shared_ptr<LocalPeerID>& localPeer, const std::string& context)
{
    com::vornhale::local::LocalGameGenericConnect record;
    record.set_display_name(localPeer->getDisplayName());
    auto generic = std::dynamic_pointer_cast<LocalPeerIDGeneric>(localPeer);
    record.set_peer_id(generic ? generic->getValue() : 0);
    record.set_context(context);
    std::vector<uint8_t> bytes(record.ByteSizeLong());
    record.SerializeToArray(bytes.data(), static_cast<int>(bytes.size()));
    _sendPacket(bytes.data(), bytes.size(), kConnect);
}

// Builds the frame on the caller's thread, then queues it on the socket's executor, where
// fWriteQueue is used. The packet is shared so that it outlives the asynchronous write.
void LocalConnection::_sendPacket(const uint8_t* payload, std::size_t size, uint32_t type)
{
    auto packet = std::make_shared<LocalPacketGeneric>();
    packet->fType = type;
    packet->fBuffer.resize(kHeaderSize + size);
    putU32(packet->fBuffer.data(), type);
    putU32(packet->fBuffer.data() + 4, static_cast<uint32_t>(size));
    // A keep-alive passes a null payload, which memcpy must not get even for 0 bytes.
    if (size)
        std::memcpy(packet->fBuffer.data() + kHeaderSize, payload, size);
    fLastSent = now();
    asio::post(fSocket.get_executor(), [self = shared_from_this(), packet]() {
        if (self->fReleased)
            return;
        // Packets stay queued while they are written, so an empty queue means no write is running;
        // two async_write calls at once could mix their bytes.
        const bool idle = self->fWriteQueue.empty();
        self->fWriteQueue.push_back(packet);
        if (idle)
            self->_writeNext();
    });
}

void LocalConnection::_writeNext()
{
    // Everything queued goes in one write: one system call for a burst of
    // small frames instead of one each.
    fWriting = fWriteQueue.size();
    fWriteBuffers.clear();
    for (const auto& packet : fWriteQueue)
        fWriteBuffers.push_back(asio::buffer(packet->fBuffer));
    asio::async_write(fSocket, fWriteBuffers, [self = shared_from_this()](const std::error_code& ec, std::size_t) {
        if (self->fReleased)
            return;
        if (ec) {
            // The queue stays as it is: nothing more is written.
            self->_fail(ec);
            return;
        }
        // Removes what this write covered: with 3 packets written and 2 queued meanwhile, the
        // first 3 go and the next write takes the 2. Packets must not be removed earlier, as the
        // buffers point into them.
        self->fWriteQueue.erase(self->fWriteQueue.begin(), self->fWriteQueue.begin() + self->fWriting);
        self->fWriting = 0;
        if (!self->fWriteQueue.empty())
            self->_writeNext();
    });
}

// One run checks for silence, sends a keep-alive if nothing went out lately and arms the timer
// again for fKeepAlive. With the default 3 and 20 seconds, a silent peer is noticed roughly 20 to
// 23 seconds after its last sign of life.
void LocalConnection::_onTimeout()
{
    if (!fSocket.is_open())
        return;
    const auto current = now();
    const auto timeout = std::chrono::duration_cast<Clock::duration>(fTimeout).count();
    const auto keepAlive = std::chrono::duration_cast<Clock::duration>(fKeepAlive).count();
    if (current - fLastReceived > timeout) {
        BOOST_LOG_TRIVIAL(error) << " LocalConnection::_onTimeout - timeout error";
        _fail(make_local_error_code(kLocalTimedOut));
    }
    if (current - fLastSent.load() > keepAlive)
        _sendPacket(nullptr, 0, kKeepAlive);
    fTimer.expires_after(fKeepAlive);
    fTimer.async_wait([self = shared_from_this()](const std::error_code& ec) {
        if (ec == asio::error::operation_aborted || self->fReleased)
            return;
        self->_onTimeout();
    });
}

// Closes first and tells the listener last, so the listener finds the socket closed and the
// fragment memory given back. An empty ec, as close() passes it, reports a requested end.
void LocalConnection::_fail(const std::error_code& ec)
{
    // Outstanding reads and writes are cancelled before the socket goes.
    std::error_code ignored;
    fTimer.cancel();
    fSocket.cancel(ignored);
    fSocket.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
    std::error_code closeError;
    fSocket.close(closeError);
    if (closeError)
        throw std::system_error(closeError, "close");
    // Nothing completes on a closed socket: what the messages held goes now.
    while (!fFragments.empty())
        _eraseFragments(fFragments.begin());
    if (fErrorListener) {
        auto listener = fErrorListener;
        listener(ec);
    }
}

void LocalConnection::close()
{
    // The step holds an owner's reference: the close is reported, to
    // listeners that still find their connection, even when the caller lets
    // go right after this call.
    asio::post(fSocket.get_executor(),
               [owner = fOwners.lock(), self = shared_from_this()]() { self->_fail(std::error_code()); });
}

// The change is posted, so it may take effect after the call returns, on the executor where
// _dispatch uses the listener.
void LocalConnection::setReceiveListener(ReceiveListener listener)
{
    // Once released, a listener is dropped: it may hold an owner's reference.
    asio::post(fSocket.get_executor(), [self = shared_from_this(), listener = std::move(listener)]() mutable {
        if (!self->fReleased)
            self->fReceiveListener = std::move(listener);
    });
}

void LocalConnection::setConnectListener(ConnectListener listener)
{
    // Once released, a listener is dropped: it may hold an owner's reference.
    asio::post(fSocket.get_executor(), [self = shared_from_this(), listener = std::move(listener)]() mutable {
        if (!self->fReleased)
            self->fConnectListener = std::move(listener);
    });
}

void LocalConnection::setErrorListener(ErrorListener listener)
{
    // Once released, a listener is dropped: it may hold an owner's reference.
    asio::post(fSocket.get_executor(), [self = shared_from_this(), listener = std::move(listener)]() mutable {
        if (!self->fReleased)
            self->fErrorListener = std::move(listener);
    });
}

} // namespace VRN
