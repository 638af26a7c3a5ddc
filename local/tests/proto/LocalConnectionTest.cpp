/*
 * Drives LocalConnection with hand-made frames from a plain TCP socket or a socat process, and
 * compares the messages, errors, log lines and bytes that come back. ConnectionHarness accepts one
 * client on its I/O thread, where listeners push into Events lists on which the test thread waits.
 * A client connects first, the test then waits in connection(), and the first frame goes out after
 * that, so the listeners are in place to see it. The first two tests cover the text form and
 * equality of peer IDs instead.
 */
#include "vrnlocal/LocalConnection.h"
#include "FrameBytes.h"
#include "vrnlocal/LocalError.h"
#include "vrnlocal/LocalPeerID.h"

#include <testsupport/Files.h>
#include <testsupport/IoThread.h>
#include <testsupport/LogCapture.h>
#include <testsupport/Processes.h>
#include <testsupport/Waiting.h>

#include <localGame.pb.h>

#include <gtest/gtest.h>

using namespace VRN;
using namespace localtest;
using namespace std::chrono_literals;
using namespace testsupport;

namespace {

// The payload starts with the set's id and the size of the whole message, not of this chunk. The
// frame length covers those 8 bytes too: a chunk of 100000 bytes travels as a payload of 100008.
std::string fragment(uint32_t id, uint32_t total, const std::string& chunk)
{
    return frame(LocalConnection::kFragment, be32(id) + be32(total) + chunk);
}

// The payload is the serialized protobuf record, so its length depends on the values put in.
std::string connectRecord(const std::string& name, uint64_t id, const std::string& context)
{
    com::vornhale::local::LocalGameGenericConnect record;
    record.set_display_name(name);
    record.set_peer_id(id);
    record.set_context(context);
    return frame(LocalConnection::kConnect, record.SerializeAsString());
}

// Byte i is (i * 31 + seed) modulo 256: with seed 0 the bytes run 0, 31, 62 and so on, and byte 9
// is 279 - 256 = 23. The cycle is 256 bytes long and 100000 is no multiple of that, so full-size
// chunks put together in the wrong order show up in a comparison.
std::string pattern(std::size_t n, int seed = 0)
{
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i)
        s[i] = static_cast<char>((i * 31 + seed) & 0xFF);
    return s;
}

// Accepts one TCP connection on 127.0.0.1 and wraps it in a LocalConnection
// whose listeners record what they get.
class ConnectionHarness {
public:
    // Port 0 lets the system pick a free port, which port() reports. One accept is started and not
    // renewed, so a harness serves a single client; tests with several peers build several
    // harnesses.
    ConnectionHarness() : fAcceptor(fIo.io(), asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0))
    {
        fAcceptor.async_accept([this](const std::error_code& ec, asio::ip::tcp::socket socket) {
            if (ec)
                return;
            // Before the connection starts its timers, so that waits measured from here are never short.
            const auto acceptedAt = std::chrono::steady_clock::now();
            auto connection = LocalConnection::create(std::move(socket));
            connection->setErrorListener([this](const std::error_code& e) { errors.push(e); });
            connection->setReceiveListener(
                [this](std::vector<uint8_t> m) { messages.push(std::string(m.begin(), m.end())); });
            // Read when the client is accepted, so a test that wants no connect listener must
            // clear the flag before it connects.
            if (withConnectListener)
                connection->setConnectListener([this](std::shared_ptr<LocalPeerID> peer, const std::string& ctx) {
                    connects.push(peer->getDisplayName() + "|" + ctx);
                });
            // Published last and under the lock: a test thread that sees the pointer also sees the
            // matching time, and the setter calls above have been made.
            std::lock_guard<std::mutex> lock(fMutex);
            fConnection = connection;
            fAcceptedAt = acceptedAt;
        });
    }
    ~ConnectionHarness()
    {
        // The connection and the acceptor are let go on the thread that runs their handlers, so
        // this cannot overlap with one of them. Stopping afterwards joins that thread before the
        // members captured through this are destroyed.
        fIo.run([this] {
            std::lock_guard<std::mutex> lock(fMutex);
            fConnection.reset();
            fAcceptor.close();
            return 0;
        });
        fIo.stop();
    }

    uint16_t port() const { return fAcceptor.local_endpoint().port(); }

    // The accepted connection, once its listeners are in place (they are
    // set through its I/O thread); null when no client came within a minute.
    std::shared_ptr<LocalConnection> connection()
    {
        // The result of the wait is not checked here; on a time-out the null pointer returned
        // below tells the caller.
        waitFor(
            [this] {
                std::lock_guard<std::mutex> lock(fMutex);
                return fConnection != nullptr;
            },
            60s);
        // An empty task queued behind the work already posted: once it returns, the listener
        // setters ahead of it have run.
        fIo.run([] { return 0; });
        std::lock_guard<std::mutex> lock(fMutex);
        return fConnection;
    }

    // When the connection was accepted, just before it was made.
    std::chrono::steady_clock::time_point acceptedAt()
    {
        std::lock_guard<std::mutex> lock(fMutex);
        return fAcceptedAt;
    }

    // A raw client socket of the test, connected to the harness.
    asio::ip::tcp::socket rawClient()
    {
        // This socket is used with blocking calls alone, so its context is never run and needs no
        // thread.
        asio::ip::tcp::socket s(fClientIo);
        s.connect(asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), port()));
        // The first frame is written once the listeners are in place.
        connection();
        return s;
    }

    // Blocks until n bytes have arrived and throws if the stream ends sooner. With n zero it
    // returns an empty string at once.
    std::string readExactly(asio::ip::tcp::socket& s, std::size_t n)
    {
        std::string out(n, '\0');
        asio::read(s, asio::buffer(out));
        return out;
    }

    // Has to be set before a client connects.
    bool withConnectListener = true;
    Events<std::error_code> errors;
    Events<std::string> messages;
    Events<std::string> connects;

private:
    // Declared before the acceptor, which uses its context and is therefore destroyed first.
    IoThread fIo;
    asio::io_context fClientIo;
    asio::ip::tcp::acceptor fAcceptor;
    std::mutex fMutex;
    std::shared_ptr<LocalConnection> fConnection;
    std::chrono::steady_clock::time_point fAcceptedAt;
};

// socat in the background, connected to the port: it writes `input` on
// send() and keeps the connection open until close() (or two minutes),
// storing what it receives. A slow start of socat only delays everything;
// it never shortens the time the connection stays open.
class SocatSession {
public:
    // The shell waits for the file go, copies the input, then waits for the file stop, all piped
    // into socat. Both ends of the pipe start together, so socat connects while the first loop
    // still waits; that is why a test can wait for the connection before it calls send().
    SocatSession(uint16_t port, const std::string& input)
    {
        writeFile(_dir.file("in"), input);
        std::ostringstream cmd;
        cmd << "(" << waitForFile("go") << "; cat " << _dir.file("in") << "; " << waitForFile("stop")
            << ") | timeout 120 socat -t 1 - TCP:127.0.0.1:" << port << " > " << _dir.file("out") << " 2>/dev/null";
        const std::string command = cmd.str();
        // The shell blocks a thread of its own, and the command is copied into the lambda because
        // the local string is gone once the constructor returns.
        _done = std::async(std::launch::async, [command]() { return std::system(command.c_str()); });
    }
    ~SocatSession()
    {
        // Ends the shell's loops, so that the wait below lasts about a second rather than the two
        // minutes of the time limit.
        close();
        _done.wait();
    }

    // Writes the input; call it once the connection's listeners are in place.
    void send() { writeFile(_dir.file("go"), ""); }
    // Ends the input: socat shuts its side down and closes a second later.
    void close()
    {
        // Without the go file the first loop would hold on when a test ends before it has called
        // send().
        send();
        writeFile(_dir.file("stop"), "");
    }
    bool finished(std::chrono::seconds limit) { return _done.wait_for(limit) == std::future_status::ready; }
    std::string received() { return readFile(_dir.file("out")); }

private:
    // A shell loop that ends when the file appears, or after two minutes.
    std::string waitForFile(const std::string& name) const
    {
        // 2400 turns of 0.05 s make the two minutes; a file that appears is noticed within about
        // one turn.
        return "i=0; while [ ! -e " + _dir.file(name) + " ] && [ $i -lt 2400 ]; do sleep 0.05; i=$((i+1)); done";
    }

    // Declared before the future, so the directory object outlives the wait for the shell that
    // uses its files.
    TempDir _dir;
    std::future<int> _done;
};

// Timings and memory bounds are static settings of LocalConnection, shared by the connections of
// the whole process. TearDown also runs after a failed assertion, so a shortened time-out or a
// small bound does not leak into the next test.
class LocalConnectionTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        LocalConnection::resetTiming();
        LocalConnection::resetMemoryBounds();
    }
};

} // namespace

// The text is the value in base 36, padded with zeros to 13 digits: 35 is the last single digit,
// z, and 36 carries over to 10. The largest 64-bit value still fits in 13 digits.
TEST(LocalPeerIDTest, TextEncoding)
{
    const struct {
        uint64_t value;
        const char* text;
    } cases[] = {
        {0, "0000000000000"},
        {35, "000000000000z"},
        {36, "0000000000010"},
        {UINT64_MAX, "3w5e11264sgsf"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LocalPeerIDGeneric::encode(c.value), c.text);
        EXPECT_EQ(LocalPeerIDGeneric::decode(c.text), c.value);
    }
    // Thirteen z digits exceed 64 bits: the value stops at the maximum while the text stays as
    // given, so the text need not be the encoding of the value.
    auto big = LocalPeerIDGeneric::fromText("x", "zzzzzzzzzzzzz");
    EXPECT_EQ(big->getValue(), UINT64_MAX);
    EXPECT_EQ(big->getText(), "zzzzzzzzzzzzz");
    // Capital letters count like small ones, and text without a usable digit gives zero.
    EXPECT_EQ(LocalPeerIDGeneric::fromText("x", "00000000000Z")->getValue(), 35u);
    EXPECT_EQ(LocalPeerIDGeneric::fromText("x", "!!")->getValue(), 0u);
}

TEST(LocalPeerIDTest, EqualityIsByValue)
{
    // Two names with one value are equal, and one name with two values is not: the display name
    // plays no part.
    auto a = LocalPeerIDGeneric::fromValue("Alice", 42);
    auto b = LocalPeerIDGeneric::fromValue("Bob", 42);
    auto c = LocalPeerIDGeneric::fromValue("Alice", 43);
    EXPECT_TRUE(a->isEqual(b));
    EXPECT_FALSE(a->isEqual(c));
    // Two random IDs under the same name must differ, since hosts may share a display name.
    auto r1 = LocalPeerIDGeneric::createRandom("Same");
    auto r2 = LocalPeerIDGeneric::createRandom("Same");
    EXPECT_FALSE(r1->isEqual(r2));
    EXPECT_EQ(r1->getText().size(), 13u);
    EXPECT_EQ(LocalPeerIDGeneric::decode(r1->getText()), r1->getValue());
}

// Each case sends a few bytes that the connection must refuse, and expects the matching error
// code, the log line where one is named, and no message delivered.
TEST_F(LocalConnectionTest, SocatFramesThatFailTheConnection)
{
    if (!haveCommand("socat"))
        GTEST_SKIP() << "socat is not installed";
    // The lengths sit at edges: 2147483640 plus the 8 header bytes is exactly 2 GiB, and the
    // message limit plus 9 is one byte more than a message of the limit together with a fragment
    // header. Those cases send no payload, so the refusal has to come from the header alone.
    const struct {
        const char* what;
        std::string bytes;
        int code;
        // Null when the case has no log line to look for.
        const char* log;
    } cases[] = {
        {"unknown type 7", frame(7, ""), kLocalCannotDemultiplex, nullptr},
        {"length at the 2 GiB limit", be32(1) + be32(2147483640u), kLocalCannotDecodePeerHeader,
         "cannot decode peer header"},
        {"largest length", be32(1) + be32(0xFFFFFFFFu), kLocalCannotDecodePeerHeader, "cannot decode peer header"},
        {"length over the message limit", be32(1) + be32(uint32_t(LocalConnection::kMaxMessageSize + 9)),
         kLocalCannotDecodePeerHeader, "cannot decode peer header"},
        {"fragment shorter than its header", frame(LocalConnection::kFragment, "abc"), kLocalCannotDecodePeerHeader,
         "cannot decode peer fragment"},
        {"fragment announcing too much", fragment(1, uint32_t(LocalConnection::kMaxMessageSize + 1), "x"),
         kLocalCannotDecodePeerHeader, "cannot decode peer fragment"},
    };
    for (const auto& c : cases) {
        // A new capture and harness for each case, so that an error or log line of one case cannot
        // satisfy the next.
        LogCapture log;
        ConnectionHarness h;
        SocatSession socat(h.port(), c.bytes);
        ASSERT_TRUE(h.connection()) << c.what;
        // Sent after connection() has returned, so the error finds its listener.
        socat.send();
        ASSERT_TRUE(h.errors.waitSize(1, 60s)) << c.what;
        EXPECT_EQ(h.errors.items()[0], make_local_error_code(c.code)) << c.what;
        if (c.log) {
            EXPECT_TRUE(log.has(c.log, "LocalPeerGeneric")) << c.what;
        }
        if (c.code == kLocalCannotDemultiplex) {
            // Reading goes on after the failed dispatch and reports its own error.
            ASSERT_TRUE(h.errors.waitSize(2, 60s)) << c.what;
            EXPECT_TRUE(log.has("cannot read peer header: ", "LocalPeerGeneric"));
        }
        EXPECT_TRUE(h.messages.items().empty()) << c.what;
    }
}

// The peer sends nothing at all; what socat stores is therefore purely what the connection sends
// on its own.
TEST_F(LocalConnectionTest, SocatKeepAliveAfterThreeSeconds)
{
    if (!haveCommand("socat"))
        GTEST_SKIP() << "socat is not installed";
    ConnectionHarness h;
    SocatSession socat(h.port(), "");
    ASSERT_TRUE(h.connection());
    socat.send();
    std::string got;
    // The output file is polled, and an empty or absent one just means that nothing has come yet.
    ASSERT_TRUE(waitFor(
        [&] {
            got = socat.received();
            return !got.empty();
        },
        60s));
    // Measured from before the connection existed to after the bytes were seen, so it can come out
    // too long but not too short; hence the check has a lower bound alone.
    const auto elapsed = std::chrono::steady_clock::now() - h.acceptedAt();
    // One keep-alive in the pass at about 3 s, nothing before it (the next is due 3 s later).
    EXPECT_EQ(got, frame(LocalConnection::kKeepAlive, ""));
    EXPECT_GE(elapsed, 3000ms);
    socat.close();
    // socat ends because its input did, well before its own limit of 120 seconds.
    EXPECT_TRUE(socat.finished(60s));
}

TEST_F(LocalConnectionTest, SocatSilentPeerTimesOutWithShortTimings)
{
    if (!haveCommand("socat"))
        GTEST_SKIP() << "socat is not installed";
    // The time-out leaves room for several keep-alive passes even when a busy
    // machine delays the first ones.
    LocalConnection::setTimingForTesting(100ms, 2000ms);
    LogCapture log;
    ConnectionHarness h;
    SocatSession socat(h.port(), "");
    ASSERT_TRUE(h.connection());
    socat.send();
    ASSERT_TRUE(h.errors.waitSize(1, 60s));
    const auto elapsed = std::chrono::steady_clock::now() - h.acceptedAt();
    EXPECT_EQ(h.errors.items()[0], make_local_error_code(kLocalTimedOut));
    // Two seconds, far from the 20 s default; the upper margin absorbs a busy machine.
    EXPECT_GE(elapsed, 2000ms);
    EXPECT_LT(elapsed, 15000ms);
    EXPECT_TRUE(log.has(" LocalConnection::_onTimeout - timeout error", ""));
    // The output is read after socat has ended, when the file is complete.
    socat.close();
    ASSERT_TRUE(socat.finished(60s));
    // Keep-alives went out while waiting: a whole number of empty type-2 frames.
    const std::string got = socat.received();
    ASSERT_GE(got.size(), 8u);
    ASSERT_EQ(got.size() % 8, 0u);
    // An empty frame is 8 bytes, so stepping by 8 checks frame after frame; a stray byte would
    // already have failed the remainder check above.
    for (std::size_t i = 0; i < got.size(); i += 8)
        EXPECT_EQ(got.substr(i, 8), frame(LocalConnection::kKeepAlive, ""));
}

TEST_F(LocalConnectionTest, SocatSilentPeerTimesOutAfterTwentySeconds)
{
    if (!haveCommand("socat"))
        GTEST_SKIP() << "socat is not installed";
    // No timing is set here: the defaults are under test, which is why this test runs for more
    // than twenty seconds. The pass at 18 s still lies within the limit.
    ConnectionHarness h;
    SocatSession socat(h.port(), "");
    ASSERT_TRUE(h.connection());
    socat.send();
    ASSERT_TRUE(h.errors.waitSize(1, 60s));
    const auto elapsed = std::chrono::steady_clock::now() - h.acceptedAt();
    EXPECT_EQ(h.errors.items()[0], make_local_error_code(kLocalTimedOut));
    // Checked every 3 s: the pass at about 21 s finds the peer silent for over 20 s.
    // The upper margin absorbs a busy machine.
    EXPECT_GT(elapsed, 20s);
    EXPECT_LT(elapsed, 40s);
}

TEST_F(LocalConnectionTest, SocatDataFragmentsAndConnectRecord)
{
    if (!haveCommand("socat"))
        GTEST_SKIP() << "socat is not installed";
    ConnectionHarness h;
    const std::string big = pattern(250000);
    // The keep-alive between the fragments carries a payload on purpose: it must neither disturb
    // the open set nor arrive as a message. The 250000 bytes are cut into 100000, 100000 and
    // 50000.
    std::string input = connectRecord("Bob", 42, "myContext") + frame(1, "") + frame(1, "hello") +
                        fragment(9, 250000, big.substr(0, 100000)) + frame(LocalConnection::kKeepAlive, "xyz") +
                        fragment(9, 250000, big.substr(100000, 100000)) + fragment(9, 250000, big.substr(200000));
    SocatSession socat(h.port(), input);
    ASSERT_TRUE(h.connection());
    socat.send();
    // Three messages: the empty frame counts as one, while the connect record goes to its own
    // listener.
    ASSERT_TRUE(h.messages.waitSize(3, 60s));
    const auto got = h.messages.items();
    EXPECT_EQ(got[0], "");
    EXPECT_EQ(got[1], "hello");
    EXPECT_EQ(got[2], big);
    ASSERT_TRUE(h.connects.waitSize(1, 60s));
    EXPECT_EQ(h.connects.items()[0], "Bob|myContext");
    // The connection hands out the general peer type; the cast gives access to the numeric value,
    // 42 from the record.
    auto remote = std::dynamic_pointer_cast<LocalPeerIDGeneric>(h.connection()->getRemotePeer());
    ASSERT_TRUE(remote);
    EXPECT_EQ(remote->getValue(), 42u);
}

TEST_F(LocalConnectionTest, FramesOnTheWireBySize)
{
    ConnectionHarness h;
    auto client = h.rawClient();
    auto c = h.connection();
    // 99999 bytes is the largest size sent whole; from 100000 on, messages are cut into chunks of
    // 100000, each with 8 bytes of its own header. So 250000 becomes payloads of 100008, 100008
    // and 50008. The same size appears twice to show that the second message gets a new id.
    const struct {
        std::size_t size;
        std::vector<std::size_t> frameSizes; // payload sizes of the frames sent
        uint32_t type;
    } cases[] = {
        {0, {0}, LocalConnection::kData},
        {99999, {99999}, LocalConnection::kData},
        {100000, {100008}, LocalConnection::kFragment},
        {250000, {100008, 100008, 50008}, LocalConnection::kFragment},
        {250000, {100008, 100008, 50008}, LocalConnection::kFragment},
    };
    // Only fragmented messages use up an id, so the five cases expect none, none, 1, 2 and 3.
    uint32_t expectedId = 0;
    for (const auto& cs : cases) {
        const std::string message = pattern(cs.size, int(cs.size));
        c->sendData(std::vector<uint8_t>(message.begin(), message.end()));
        if (cs.type == LocalConnection::kFragment)
            ++expectedId;
        std::string assembled;
        for (std::size_t payload : cs.frameSizes) {
            // The 8-byte head is checked before the body is read, because a wrong length would
            // leave the following reads out of step.
            std::string head = h.readExactly(client, 8);
            EXPECT_EQ(head, be32(cs.type) + be32(uint32_t(payload))) << cs.size;
            std::string body = h.readExactly(client, payload);
            if (cs.type == LocalConnection::kFragment) {
                // The total repeats in every fragment, and is the size of the message without any
                // header.
                EXPECT_EQ(body.substr(0, 8), be32(expectedId) + be32(uint32_t(cs.size)));
                assembled += body.substr(8);
            } else {
                assembled += body;
            }
        }
        EXPECT_EQ(assembled, message) << cs.size;
    }
}

TEST_F(LocalConnectionTest, InterleavedFragmentedMessagesArriveSeparately)
{
    ConnectionHarness h;
    auto client = h.rawClient();
    const std::string a = pattern(150000, 1), b = pattern(120000, 2);
    // The message with id 2 is complete at the third frame and the one with id 1 at the fourth, so
    // b is delivered first although a was begun first.
    const std::string wire = fragment(1, 150000, a.substr(0, 100000)) + fragment(2, 120000, b.substr(0, 100000)) +
                             fragment(2, 120000, b.substr(100000)) + fragment(1, 150000, a.substr(100000));
    asio::write(client, asio::buffer(wire));
    ASSERT_TRUE(h.messages.waitSize(2));
    EXPECT_EQ(h.messages.items()[0], b);
    EXPECT_EQ(h.messages.items()[1], a);
    EXPECT_EQ(h.errors.size(), 0u);
}

TEST_F(LocalConnectionTest, InconsistentFragmentsCloseTheConnection)
{
    // Each fragment is acceptable by itself; the second one contradicts the first. One case
    // changes the total from 200 to 300, the other brings 200 bytes for a total of 150.
    const struct {
        const char* what;
        std::string wire;
    } cases[] = {
        {"totals differ", fragment(3, 200, std::string(100, 'a')) + fragment(3, 300, std::string(100, 'b'))},
        {"more bytes than announced",
         fragment(3, 150, std::string(100, 'a')) + fragment(3, 150, std::string(100, 'b'))},
    };
    for (const auto& cs : cases) {
        LogCapture log;
        ConnectionHarness h;
        auto client = h.rawClient();
        asio::write(client, asio::buffer(cs.wire));
        ASSERT_TRUE(h.errors.waitSize(1)) << cs.what;
        EXPECT_EQ(h.errors.items()[0], make_local_error_code(kLocalCannotDecodePeerHeader)) << cs.what;
        EXPECT_TRUE(log.has("cannot decode peer fragment", "LocalPeerGeneric")) << cs.what;
        EXPECT_TRUE(h.messages.items().empty()) << cs.what;
    }
}

// Sets left half-finished must not pile up: beyond a fixed number the oldest is given up without
// an error, and the connection goes on.
TEST_F(LocalConnectionTest, IncompleteFragmentSetsAreDropped)
{
    ConnectionHarness h;
    auto client = h.rawClient();
    std::string wire;
    // One more incomplete set than is kept: the oldest (id 1) is dropped.
    for (uint32_t id = 1; id <= LocalConnection::kMaxPendingFragmentSets + 1; ++id)
        wire += fragment(id, 20, std::string(10, char('a' + id)));
    // Completing id 1 now only starts a new incomplete set; the newest completes.
    wire += fragment(1, 20, std::string(10, 'z'));
    // The id of the newest set, which the limit has left in place.
    const uint32_t last = LocalConnection::kMaxPendingFragmentSets + 1;
    wire += fragment(last, 20, std::string(10, 'y'));
    // Frames are handled in order, so once this one is delivered the fate of those before it is
    // settled. Had set 1 survived, its completed message would have come first and shifted the
    // list.
    wire += frame(1, "end");
    asio::write(client, asio::buffer(wire));
    ASSERT_TRUE(h.messages.waitSize(2));
    const auto got = h.messages.items();
    // The first half is the letter that the loop gave this id: id 1 has b, id 2 has c, and so on.
    EXPECT_EQ(got[0], std::string(10, char('a' + last)) + std::string(10, 'y'));
    EXPECT_EQ(got[1], "end");
    EXPECT_EQ(h.errors.size(), 0u);
}

TEST_F(LocalConnectionTest, ConnectRecordWithoutListenerIsDropped)
{
    ConnectionHarness h;
    // Cleared before the client connects, because the accept handler reads it.
    h.withConnectListener = false;
    auto client = h.rawClient();
    asio::write(client, asio::buffer(connectRecord("Bob", 7, "") + frame(1, "after")));
    // The data frame follows the record, so its arrival proves that the record has been dealt
    // with; the remote peer must still be null.
    ASSERT_TRUE(h.messages.waitSize(1));
    EXPECT_EQ(h.connection()->getRemotePeer(), nullptr);
}

TEST_F(LocalConnectionTest, CloseReportsSuccessAndSendsConnectRecord)
{
    ConnectionHarness h;
    auto client = h.rawClient();
    auto c = h.connection();
    c->sendConnectRecord(LocalPeerIDGeneric::fromValue("Host", 99), "");
    std::string head = h.readExactly(client, 8);
    ASSERT_EQ(head.substr(0, 4), be32(LocalConnection::kConnect));
    // Rebuilds the big-endian payload length. The casts matter where char is signed: a byte such
    // as 0xC8 would otherwise widen to a negative number and spoil the higher bits.
    const uint32_t n = (uint8_t(head[4]) << 24) | (uint8_t(head[5]) << 16) | (uint8_t(head[6]) << 8) | uint8_t(head[7]);
    com::vornhale::local::LocalGameGenericConnect record;
    ASSERT_TRUE(record.ParseFromString(h.readExactly(client, n)));
    EXPECT_EQ(record.display_name(), "Host");
    EXPECT_EQ(record.peer_id(), 99u);
    // An empty context is still present in the record, which the receiver can tell apart from a
    // context left out.
    EXPECT_TRUE(record.has_context());
    c->close();
    ASSERT_TRUE(h.errors.waitSize(1));
    // Closing locally also reaches the error listener, but with a code of value 0, which tests as
    // false.
    EXPECT_FALSE(h.errors.items()[0]);
    EXPECT_EQ(h.errors.items()[0].value(), 0);
}

TEST_F(LocalConnectionTest, PeerPastItsMemoryBoundIsClosed)
{
    // 1 MiB per peer: a frame or a fragmented message up to it arrives,
    // one byte more closes the connection before the rest is taken.
    constexpr uint32_t kBound = 1u << 20;
    // The common bound is four times the peer's own, so in this test the limit of the single peer
    // is the one that decides.
    LocalConnection::setMemoryBoundsForTesting(kBound, 4 * kBound);
    // The count covers the whole process, so the end of the test compares with this starting value
    // rather than with zero.
    const uint64_t before = LocalConnection::heldByAll();
    const std::string whole = pattern(kBound, 3), fragmented = pattern(700000, 4), big = pattern(2 * kBound, 5);
    std::string fragments, tooMany;
    // 700000 bytes give seven fragments that stay under the bound of 1048576 in sum.
    for (std::size_t at = 0; at < fragmented.size(); at += 100000)
        fragments += fragment(5, uint32_t(fragmented.size()), fragmented.substr(at, 100000));
    // 2097152 bytes give 21 fragments; eleven of them already carry 1100000 bytes, more than the
    // bound.
    for (std::size_t at = 0; at < big.size(); at += 100000)
        tooMany += fragment(6, uint32_t(big.size()), big.substr(at, 100000));
    const struct {
        const char* what;
        std::string wire;
        std::string delivered; // empty: the connection is closed instead
    } cases[] = {
        {"a frame of the bound", frame(1, whole), whole},
        {"a fragmented message within it", fragments, fragmented},
        {"a frame one byte over", frame(1, whole + "x"), ""},
        {"a fragmented message over it", tooMany, ""},
    };
    for (const auto& c : cases) {
        LogCapture log;
        ConnectionHarness h;
        auto client = h.rawClient();
        // With an error code passed, a write cut off by the closing host does not throw; the
        // outcome is judged by what the harness recorded.
        std::error_code ignored; // the host may close before taking everything
        asio::write(client, asio::buffer(c.wire), ignored);
        if (!c.delivered.empty()) {
            ASSERT_TRUE(h.messages.waitSize(1, 60s)) << c.what;
            // Compared inside EXPECT_TRUE so that a mismatch does not print a megabyte of bytes.
            EXPECT_TRUE(h.messages.items()[0] == c.delivered) << c.what;
            EXPECT_EQ(h.errors.size(), 0u) << c.what;
        } else {
            ASSERT_TRUE(h.errors.waitSize(1, 60s)) << c.what;
            EXPECT_EQ(h.errors.items()[0], make_local_error_code(kLocalCannotDecodePeerHeader)) << c.what;
            EXPECT_TRUE(log.has("cannot decode peer header: the peer holds too much", "LocalPeerGeneric")) << c.what;
            EXPECT_TRUE(h.messages.items().empty()) << c.what;
        }
    }
    // Whatever ended how, nothing stays counted.
    EXPECT_TRUE(waitFor([&] { return LocalConnection::heldByAll() == before; }, 60s))
        << LocalConnection::heldByAll() << " held";
}

TEST_F(LocalConnectionTest, PeersPastTheirCommonBoundAreClosed)
{
    // Each peer may hold 1 MiB, all together 1.25 MiB.
    constexpr uint32_t kBound = 1u << 20;
    // Together 1310720 bytes. The 300000 of the first peer and a whole frame of 1048576 make
    // 1348576, which is too much, although either peer keeps within its own bound.
    LocalConnection::setMemoryBoundsForTesting(kBound, kBound + kBound / 4);
    const uint64_t before = LocalConnection::heldByAll();
    const std::string a = pattern(kBound, 6), b = pattern(kBound, 7);
    LogCapture log;
    ConnectionHarness first, second;
    auto slow = first.rawClient();
    // The first peer is a third of the way through its frame...
    asio::write(slow, asio::buffer(frame(1, a).substr(0, 300000)));
    // Waits until the first peer's part is counted; otherwise the second frame could be read while
    // there is still room for it.
    ASSERT_TRUE(waitFor([&] { return LocalConnection::heldByAll() >= before + 300000; }, 60s));
    // ...when the second sends a whole one: there is no room for both.
    auto greedy = second.rawClient();
    std::error_code ignored;
    asio::write(greedy, asio::buffer(frame(1, b)), ignored);
    // The peer whose bytes no longer fit is closed, not the one that already holds some.
    ASSERT_TRUE(second.errors.waitSize(1, 60s));
    EXPECT_EQ(second.errors.items()[0], make_local_error_code(kLocalCannotDecodePeerHeader));
    EXPECT_TRUE(log.has("cannot decode peer header: all peers together hold too much", "LocalPeerGeneric"));
    // The first peer is not affected; once its frame is in, another fits.
    asio::write(slow, asio::buffer(frame(1, a).substr(300000)));
    // The first peer can finish its whole megabyte because what the closed one held no longer
    // counts.
    ASSERT_TRUE(first.messages.waitSize(1, 60s));
    EXPECT_TRUE(first.messages.items()[0] == a);
    EXPECT_EQ(first.errors.size(), 0u);
    // Another full frame fits only if the first one was given back on delivery: two of them would
    // need 2 MiB.
    ConnectionHarness third;
    auto next = third.rawClient();
    asio::write(next, asio::buffer(frame(1, b)));
    ASSERT_TRUE(third.messages.waitSize(1, 60s));
    EXPECT_TRUE(third.messages.items()[0] == b);
    EXPECT_TRUE(waitFor([&] { return LocalConnection::heldByAll() == before; }, 60s))
        << LocalConnection::heldByAll() << " held";
}
