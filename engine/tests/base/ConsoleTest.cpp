// The debug console over loopback: wire protocol, commands, uploads and
// main-thread hand-over, with a real client socket against a port the
// system picked.

#include "GXTextureTestSupport.h"
#include "TestSupport.h"

#include "gx/GXConsole.h"
#include "gx/GXDirector.h"
#include "gx/GXLayer.h"
#include "gx/GXScene.h"
#include "gx/GXSceneGraphTouchDispatcher.h"
#include "gx/GXTouchDispatcher.h"
#include "gx/GXWrittenFiles.h"

#include "testsupport/Waiting.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <deque>
#include <filesystem>
#include <mutex>

using namespace gx;
using namespace std::chrono;

namespace {

const std::string kPrompt("> \0", 3);

// A loopback client of the console.
class Client {
public:
    // A receive buffer (in bytes) other than the system's makes a client that is slow to take its answers.
    // Without connectAtOnce the socket waits for connectNow.
    explicit Client(int port, int receiveBuffer = 0, bool connectAtOnce = true) : m_port(port)
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        if (receiveBuffer > 0)
            ::setsockopt(m_fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
        if (connectAtOnce)
            connectNow();
    }
    bool connectNow()
    {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(m_port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        m_connected = ::connect(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        return m_connected;
    }
    ~Client() { close(); }
    void close()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }
    bool connected() const { return m_connected; }
    void send(const std::string& text) { ::send(m_fd, text.data(), text.size(), MSG_NOSIGNAL); }
    // Reads until the text received so far ends with `end` (or holds it, when anywhere is set).
    std::string readUntil(const std::string& end, milliseconds limit = milliseconds(10000), bool anywhere = false)
    {
        const auto deadline = steady_clock::now() + limit;
        while (steady_clock::now() < deadline) {
            const bool done = anywhere ? m_buffer.find(end) != std::string::npos
                                       : m_buffer.size() >= end.size() &&
                                             m_buffer.compare(m_buffer.size() - end.size(), end.size(), end) == 0;
            if (done)
                break;
            pollfd p{m_fd, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0)
                continue;
            char chunk[4096];
            const ssize_t n = ::recv(m_fd, chunk, sizeof chunk, 0);
            if (n <= 0)
                break;
            m_buffer.append(chunk, static_cast<std::size_t>(n));
        }
        std::string out;
        out.swap(m_buffer);
        return out;
    }
    // The answer to one line: everything up to and including the prompt after it.
    std::string ask(const std::string& line) { return send(line), readUntil(kPrompt); }
    // True when the server closed the connection within the limit.
    bool closedByServer(milliseconds limit = milliseconds(10000))
    {
        const auto deadline = steady_clock::now() + limit;
        while (steady_clock::now() < deadline) {
            pollfd p{m_fd, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0)
                continue;
            char c;
            const ssize_t n = ::recv(m_fd, &c, 1, 0);
            if (n == 0)
                return true;
            if (n < 0)
                return true;
        }
        return false;
    }

private:
    int m_port = 0;
    int m_fd = -1;
    bool m_connected = false;
    std::string m_buffer;
};

// Main-thread work queued by the console, run when the test pumps it.
struct MainQueue {
    std::mutex mutex;
    std::deque<std::function<void()>> work;
    void post(std::function<void()> f)
    {
        std::lock_guard<std::mutex> lock(mutex);
        work.push_back(std::move(f));
    }
    std::size_t size()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return work.size();
    }
    void drain()
    {
        for (;;) {
            std::function<void()> f;
            {
                std::lock_guard<std::mutex> lock(mutex);
                if (work.empty())
                    return;
                f = std::move(work.front());
                work.pop_front();
            }
            f();
        }
    }
};

class ConsoleTest : public gxtest::EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        console = std::make_unique<Console>([this](std::function<void()> f) { queue.post(std::move(f)); });
        console->setUploadDirectory(m_root + "/upload/");
        std::filesystem::create_directories(m_root + "/upload");
        ASSERT_TRUE(console->listenOnTCP(0));
        ASSERT_GT(console->getPort(), 0);
    }
    void TearDown() override
    {
        console.reset();
        EngineTest::TearDown();
    }
    std::unique_ptr<Client> connect()
    {
        auto c = std::make_unique<Client>(console->getPort());
        EXPECT_TRUE(c->connected());
        EXPECT_EQ(c->readUntil(kPrompt), kPrompt); // greeted before any input
        return c;
    }
    std::string uploaded(const std::string& name) { return gxtest::readFile(m_root + "/upload/" + name); }
    bool uploadExists(const std::string& name) { return std::filesystem::exists(m_root + "/upload/" + name); }

    MainQueue queue;
    std::unique_ptr<Console> console;
};

TEST_F(ConsoleTest, ListensOnLoopbackOnly)
{
    EXPECT_EQ(console->getBindAddress(), "127.0.0.1");
    // The kernel's own table of listening sockets: local address 127.0.0.1 on our port.
    char local[32];
    std::snprintf(local, sizeof local, "0100007F:%04X", console->getPort());
    std::string table = gxtest::readFile("/proc/net/tcp");
    EXPECT_NE(table.find(local), std::string::npos) << local;
    char any[32];
    std::snprintf(any, sizeof any, "00000000:%04X", console->getPort());
    EXPECT_EQ(table.find(any), std::string::npos);
    EXPECT_TRUE(console->isRunning());
    EXPECT_FALSE(console->listenOnTCP(0)); // already started
}

// A program that quits with a client connected may leave its side of the connection waiting out TIME_WAIT
// on the console's port; the next program takes the same port at once.
TEST_F(ConsoleTest, AQuickRestartListensOnTheSamePortAgain)
{
    const int port = console->getPort();
    auto client = connect();
    console.reset();
    EXPECT_TRUE(client->closedByServer());
    console = std::make_unique<Console>([this](std::function<void()> f) { queue.post(std::move(f)); });
    ASSERT_TRUE(console->listenOnTCP(port));
    EXPECT_EQ(console->getPort(), port);
    EXPECT_TRUE(connect()->connected());
}

TEST_F(ConsoleTest, HelpListsEveryCommandInNameOrder)
{
    console->addCommand({"settings", "Application settings", nullptr}, "Other");
    auto c = connect();
    const std::string answer = c->ask("help\r\n"); // a telnet line end: the \r is trimmed
    const std::string header("\r\nAvailable commands:\r\n\0", 24);
    ASSERT_EQ(answer.compare(0, header.size(), header), 0) << answer;
    std::string expected;
    for (const auto& category : console->getCommandsByCategory())
        for (const auto& entry : category.second)
            expected += "\t" + entry.first + std::string(3 - entry.first.size() / 8, '\t') + entry.second.help + "\r\n";
    EXPECT_EQ(answer, header + expected + kPrompt);
    for (const char* name :
         {"buttons", "showButtons", "config",     "debugmsg",      "crash",      "exit",    "fileutils",
          "fps",     "help",        "projection", "resolution",    "scenegraph", "texture", "director",
          "touch",   "upload",      "debugger",   "iphoneXLayout", "version",    "settings"})
        EXPECT_NE(answer.find(std::string("\t") + name + "\t"), std::string::npos) << name;
    // The engine's commands come before the application's.
    EXPECT_LT(answer.find("\tversion"), answer.find("\tsettings"));
    EXPECT_EQ(console->getCommands("Common").size(), 19u);
    EXPECT_TRUE(console->getCommands("Nothing").empty());
    EXPECT_EQ(console->getCommands().size(), 20u);
}

TEST_F(ConsoleTest, FixedAnswers)
{
    auto c = connect();
    const std::string unknown("Unknown command. Type 'help' for options\r\n\0", 43);
    struct Case {
        std::string line, answer;
    } cases[] = {
        {"\n", unknown},
        {"nonsense here\n", unknown},
        {"uploadx\n", std::string("upload: invalid args! Type 'help' for options\r\n\0", 48)},
        {"version\n", "2.1.5\n"},
        {"debugmsg\n", "Debug message is: off\n"},
        {"projection 4d\n", "Unsupported argument: '4d'. Supported arguments: '2d' or '3d'\n"},
        {"fileutils x\n", "Unsupported argument: 'x'. Supported arguments: 'flush' or nothing"},
        {"touch tap 10\n", "touch: invalid arguments.\r\n"},
        {"touch tap 10 2x\n", "touch: invalid arguments.\r\n"},
        {"touch swipe 1 2 3\n", "touch: invalid arguments.\r\n"},
        {"resolution 10 abc 2\n", "resolution: invalid arguments.\r\n"},
        {"touch jump 1 2\n", ""},
        {"showButtons maybe\n", ""},
    };
    for (const Case& k : cases)
        EXPECT_EQ(c->ask(k.line), k.answer + kPrompt) << k.line;
    EXPECT_EQ(c->ask("director -h\n").size(), 335u + 3);
    EXPECT_EQ(c->ask("touch help\n").size(), 135u + 3);
    EXPECT_EQ(c->ask("debugger\n").size(), 164u + 3);
    EXPECT_EQ(queue.size(), 0u); // none of these needed the main thread
}

TEST_F(ConsoleTest, ArgumentsAreTrimmedAndRejoinedWithSingleSpaces)
{
    std::vector<std::string> seen;
    console->addCommand({"echo", "", [&](int, const std::string& args) { seen.push_back(args); }}, "Other");
    auto c = connect();
    c->ask("echo  on\n");
    c->ask("echo a \tb\r\n");
    EXPECT_EQ(seen, (std::vector<std::string>{" on", "a b"}));
    EXPECT_EQ(Console::split("a  b ", ' '), (std::vector<std::string>{"a", "", "b"}));
}

TEST_F(ConsoleTest, OverLongLineIsDiscardedWhole)
{
    std::vector<std::string> seen;
    console->addCommand({"long", "", [&](int, const std::string& args) { seen.push_back(args); }}, "Other");
    auto c = connect();
    const std::string tooLong("Line too long!\r\n\0", 17);
    // 600 characters: nothing of it runs, not even a tail taken for a second line.
    EXPECT_EQ(c->ask("long " + std::string(506, 'x') + std::string(89, 'y') + "\n"), tooLong + kPrompt);
    EXPECT_EQ(c->ask("long " + std::string(506, 'x') + "version\n"), tooLong + kPrompt);
    // A long line sent in pieces is discarded just the same.
    c->send("long " + std::string(300, 'x'));
    c->send(std::string(300, 'x'));
    EXPECT_EQ(c->ask("version\n"), tooLong + kPrompt);
    EXPECT_TRUE(seen.empty());
    // 511 characters are still one line, and the client is served afterwards.
    EXPECT_EQ(c->ask("long " + std::string(506, 'x') + "\n"), kPrompt);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], std::string(506, 'x'));
    EXPECT_EQ(c->ask("version\n"), "2.1.5\n" + kPrompt);
}

TEST_F(ConsoleTest, AnHttpRequestClosesTheConnectionAndRunsNothing)
{
    std::vector<std::string> seen;
    console->addCommand({"settings", "", [&](int, const std::string& args) { seen.push_back(args); }}, "Other");
    // What a web page (or curl) sends: the body's lines must never run, and
    // nothing but the greeting comes back before the connection is closed.
    const std::string port = std::to_string(console->getPort());
    const std::string received = m_root + "/received";
    std::string out;
    const int status = gxtest::run("printf '\\nsettings set caFilePath evil.pem\\n' | curl -sS --http0.9 -m 60 "
                                   "-X POST --data-binary @- -o " +
                                       received + " http://127.0.0.1:" + port + "/",
                                   &out);
    EXPECT_NE(status, 28) << out; // not a time-out: the console closed the connection
    const std::string answer = gxtest::readFile(received);
    EXPECT_EQ(answer, kPrompt.substr(0, answer.size())) << out;
    const std::string lines[] = {
        "GET / HTTP/1.1",
        "POST /x HTTP/1.0",
        "PUT /",
        "OPTIONS * HTTP/1.1",
        "settings HTTP/1.1",
        "Host: 127.0.0.1:8888",
        "Content-Type: text/plain",
        "User-Agent: curl/7.88.1",
        "X-Requested-With:",
        "GET " + std::string(600, 'a'),
    };
    for (const std::string& line : lines) {
        auto c = connect();
        c->send(line + "\r\nsettings set caFilePath evil.pem\n");
        EXPECT_TRUE(c->closedByServer()) << line;
    }
    EXPECT_TRUE(seen.empty()) << seen.front();
    // Lines that only mention HTTP or a colon in their arguments still run.
    auto c = connect();
    EXPECT_EQ(c->ask("settings get a:b\n"), kPrompt);
    EXPECT_EQ(c->ask("settings http://x\n"), kPrompt);
    EXPECT_EQ(seen, (std::vector<std::string>{"get a:b", "http://x"}));
}

TEST_F(ConsoleTest, ASilentClientInTheMiddleOfALineDelaysNobodyElse)
{
    console->setClientReadTimeout(minutes(10));
    auto slow = connect();
    slow->send("vers"); // and nothing more for now
    EXPECT_TRUE(testsupport::waitFor([&] { return console->clientCount() == 1; }));
    auto quick = connect();
    EXPECT_EQ(quick->ask("version\n"), "2.1.5\n" + kPrompt);
    // Answered while the slow client is still connected, its line still pending.
    EXPECT_EQ(console->clientCount(), 2u);
    slow->send("ion\n");
    EXPECT_EQ(slow->readUntil(kPrompt), "2.1.5\n" + kPrompt);
}

// A client that sends lines and never reads their answers fills its socket
// buffer; it is closed rather than waited for, and the others are served.
// (Each of its answers used to hold the console up to five seconds.)
TEST_F(ConsoleTest, AClientThatReadsNoAnswerDelaysNobodyElse)
{
    const std::string big(16000, 'b');
    console->addCommand(
        {"big", "", [&](int socket, const std::string&) { Console::dprintf(socket, "%s", big.c_str()); }}, "Other");
    auto deaf = std::make_unique<Client>(console->getPort(), 4096);
    ASSERT_TRUE(deaf->connected());
    std::string lines;
    for (int i = 0; i < 2000; ++i) // 32 MB of answers: far more than any socket buffer holds
        lines += "big\n";
    deaf->send(lines);
    const auto start = steady_clock::now();
    auto quick = connect();
    EXPECT_EQ(quick->ask("version\n"), "2.1.5\n" + kPrompt);
    EXPECT_LT(steady_clock::now() - start, seconds(60)) << "held up by the client that reads nothing";
    EXPECT_TRUE(testsupport::waitFor([&] { return console->clientCount() == 1; }, milliseconds(30000)))
        << "the client that reads nothing is still served";
    EXPECT_EQ(quick->ask("version\n"), "2.1.5\n" + kPrompt);
}

namespace {
// Takes every descriptor the process may still open (under a lowered limit), and gives them back.
class DescriptorsExhausted {
public:
    DescriptorsExhausted()
    {
        getrlimit(RLIMIT_NOFILE, &m_saved);
        rlimit low = m_saved;
        low.rlim_cur = std::min<rlim_t>(m_saved.rlim_cur, 1024);
        setrlimit(RLIMIT_NOFILE, &low);
        for (int fd = ::dup(0); fd >= 0; fd = ::dup(0))
            m_taken.push_back(fd);
        m_exhausted = errno == EMFILE;
    }
    ~DescriptorsExhausted() { release(); }
    bool exhausted() const { return m_exhausted; }
    void release()
    {
        for (int fd : m_taken)
            ::close(fd);
        m_taken.clear();
        setrlimit(RLIMIT_NOFILE, &m_saved);
    }

private:
    rlimit m_saved{};
    std::vector<int> m_taken;
    bool m_exhausted = false;
};
} // namespace

// Without a descriptor left, a waiting client keeps the listener ready: the
// console pauses between tries (it used to spin at full speed) and logs it
// once, then serves the client when descriptors are free again.
TEST_F(ConsoleTest, RunningOutOfDescriptorsPausesAcceptingAndLogsOnce)
{
    gxtest::LogCapture logs;
    Client client(console->getPort(), 0, false); // its socket made while descriptors are free
    DescriptorsExhausted full;
    ASSERT_TRUE(full.exhausted());
    ASSERT_TRUE(client.connectNow());
    const bool retried = testsupport::waitFor([&] { return console->failedAccepts() >= 4; }, milliseconds(60000));
    const int logged = logs.count("Console: cannot accept a client: ");
    const std::size_t tries = console->failedAccepts();
    full.release();
    ASSERT_TRUE(retried) << "failed accepts: " << tries;
    EXPECT_EQ(logged, 1) << "failed accepts: " << tries;
    EXPECT_EQ(client.readUntil(kPrompt, milliseconds(30000)), kPrompt) << "never served";
    EXPECT_EQ(client.ask("version\n"), "2.1.5\n" + kPrompt);
    EXPECT_EQ(logs.count("Console: accepting clients again after "), 1);
    EXPECT_EQ(logs.count("Console: cannot accept a client: "), 1);
}

TEST_F(ConsoleTest, AClientStuckInALineIsClosedAfterTheReadTimeOut)
{
    std::vector<std::string> seen;
    console->addCommand({"record", "", [&](int, const std::string& args) { seen.push_back(args); }}, "Other");
    console->setClientReadTimeout(milliseconds(200));
    auto idle = connect(); // no line started: an idle client stays
    auto stuck = connect();
    stuck->send("record stuck");
    EXPECT_EQ(stuck->readUntil(std::string("Unknown error!\r\n\0", 17), milliseconds(30000)),
              kPrompt + std::string("Unknown error!\r\n\0", 17));
    EXPECT_TRUE(stuck->closedByServer());
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(idle->ask("record idle\n"), kPrompt);
    EXPECT_EQ(seen, (std::vector<std::string>{"idle"}));
}

// Clients that connect and say nothing fill every place the console has;
// the idle time-out frees them, in real time, and others get in again.
TEST_F(ConsoleTest, IdleClientsAreClosedAfterTheIdleTimeOut)
{
    console->setClientIdleTimeout(milliseconds(1500));
    std::vector<std::unique_ptr<Client>> idle;
    const auto start = steady_clock::now();
    for (std::size_t i = 0; i + 1 < Console::kMaxReadSet; ++i)
        idle.push_back(connect());
    ASSERT_TRUE(testsupport::waitFor([&] { return console->clientCount() == Console::kMaxReadSet - 1; }, seconds(30)));
    Client refused(console->getPort());
    EXPECT_EQ(refused.readUntil(kPrompt, milliseconds(300)), "") << "a place was left";
    // One bounded wait for them all; each has its farewell by then.
    ASSERT_TRUE(testsupport::waitFor([&] { return console->clientCount() == 0; }, seconds(30))) << "never timed out";
    for (auto& client : idle) {
        EXPECT_NE(
            client->readUntil("Closed: idle too long\r\n", milliseconds(2000), true).find("Closed: idle too long"),
            std::string::npos);
        EXPECT_TRUE(client->closedByServer());
    }
    EXPECT_GE(steady_clock::now() - start, milliseconds(1500)) << "closed before the time-out";
    auto later = connect();
    EXPECT_EQ(later->ask("version\n"), "2.1.5\n" + kPrompt);
}

TEST_F(ConsoleTest, UploadWritesTheDecodedFileInsideTheUploadFolder)
{
    auto c = connect();
    std::string b64;
    ASSERT_EQ(gxtest::run("printf 'abc' | base64 -w0", &b64), 0);
    EXPECT_EQ(c->ask("upload a.txt " + b64 + "\n"), kPrompt);
    EXPECT_EQ(uploaded("a.txt"), "abc");

    // A larger file made by a standard tool, replacing an existing one.
    const std::string source = m_root + "/random.bin";
    ASSERT_EQ(gxtest::run("head -c 3001 /dev/urandom > " + source), 0);
    ASSERT_EQ(gxtest::run("base64 -w0 " + source, &b64), 0);
    EXPECT_EQ(c->ask("upload a.txt " + b64 + "\n"), kPrompt);
    EXPECT_EQ(uploaded("a.txt"), gxtest::readFile(source));
    for (const auto& e : std::filesystem::directory_iterator(m_root + "/upload"))
        EXPECT_EQ(e.path().filename(), "a.txt"); // no temporary left behind
}

// Protected: the user defaults, the names the program's writers registered,
// what the application added and the copies of them kept aside as damaged,
// whatever their case.
TEST_F(ConsoleTest, UploadRefusesPathsAndProtectedFiles)
{
    gxtest::writeFile(m_root + "/upload/UserDefault.xml", "keep");
    gxtest::writeFile(m_root + "/upload/Solo_SavedGame.pbbin", "keep");
    console->addProtectedUploadName("Settings.dat");
    gx::WrittenFiles::registerFiles("ConsoleTest", {{"Solo_SavedGame.pbbin", 1024}});
    auto c = connect();
    const std::string invalid("upload: invalid file name!\r\n\0", 29);
    const std::string protectedName("upload: protected file name!\r\n\0", 31);
    struct Case {
        std::string name, answer;
    } cases[] = {
        {"../escape.txt", invalid},
        {"/tmp/abs.txt", invalid},
        {"sub/x.txt", invalid},
        {"..", invalid},
        {"a:b", invalid},
        {"UserDefault.xml", protectedName},
        {"solo_savedgame.PBBIN", protectedName},
        {"Settings.dat", protectedName},
        // The copies kept aside of damaged ones are the program's too.
        {"Solo_SavedGame.pbbin.unreadable", protectedName},
        {"userdefault.xml.UNREADABLE-2", protectedName},
        {"Settings.dat.unreadable-3", protectedName},
        {"SavedGame.pbbin", ""}, // no file the program writes
        {"SavedGame.pbbin.unreadable", ""},
    };
    for (const Case& k : cases)
        EXPECT_EQ(c->ask("upload " + k.name + " YWJj\n"), k.answer + kPrompt) << k.name;
    gx::WrittenFiles::registerFiles("ConsoleTest", {});
    EXPECT_FALSE(std::filesystem::exists(m_root + "/escape.txt"));
    EXPECT_EQ(uploaded("UserDefault.xml"), "keep");
    EXPECT_EQ(uploaded("Solo_SavedGame.pbbin"), "keep");
    EXPECT_EQ(uploaded("SavedGame.pbbin"), "abc");
    EXPECT_EQ(uploaded("SavedGame.pbbin.unreadable"), "abc");
    EXPECT_FALSE(uploadExists("Solo_SavedGame.pbbin.unreadable"));
    EXPECT_FALSE(uploadExists("Settings.dat"));
    // The connection is still served after the refusals.
    EXPECT_EQ(c->ask("version\n"), "2.1.5\n" + kPrompt);
}

TEST_F(ConsoleTest, UploadGoesInsideTheFolderWhateverItsSpelling)
{
    console->setUploadDirectory(m_root + "/upload"); // no separator at the end
    auto c = connect();
    EXPECT_EQ(c->ask("upload c.txt YWJj\n"), kPrompt);
    EXPECT_EQ(uploaded("c.txt"), "abc");
    console->setUploadDirectory("");
    EXPECT_EQ(c->ask("upload d.txt YWJj\n"), std::string("can't create file!\r\n\0", 21) + kPrompt);
    EXPECT_FALSE(std::filesystem::exists("d.txt"));
    EXPECT_EQ(c->ask("version\n"), "2.1.5\n" + kPrompt); // the refused data was not taken for a command
}

TEST_F(ConsoleTest, UploadCutOffByAHangUpLeavesNoFile)
{
    gxtest::writeFile(m_root + "/upload/b.txt", "old");
    {
        auto c = connect();
        c->send("upload b.txt YWJjZGVm");
        c->close();
    }
    EXPECT_TRUE(testsupport::waitFor([&] { return console->clientCount() == 0; }, milliseconds(15000)));
    EXPECT_EQ(uploaded("b.txt"), "old");
    std::size_t files = 0;
    for (const auto& e : std::filesystem::directory_iterator(m_root + "/upload"))
        files += e.path().empty() ? 0 : 1;
    EXPECT_EQ(files, 1u);
}

TEST_F(ConsoleTest, HungUpClientsAreClosedAndForgotten)
{
    auto a = connect();
    auto b = connect();
    EXPECT_TRUE(testsupport::waitFor([&] { return console->clientCount() == 2; }));
    a->close();
    EXPECT_TRUE(testsupport::waitFor([&] { return console->clientCount() == 1; }));
    EXPECT_EQ(b->ask("version\n"), "2.1.5\n" + kPrompt);
    b->send("exit\n");
    EXPECT_TRUE(b->closedByServer());
    EXPECT_TRUE(testsupport::waitFor([&] { return console->clientCount() == 0; }));
}

TEST_F(ConsoleTest, DebugMessagesReachEveryClientWhileForwarding)
{
    auto a = connect();
    auto b = connect();
    console->log("not forwarded\n");
    EXPECT_EQ(a->ask("debugmsg on\n"), kPrompt);
    console->log("hello\n");
    EXPECT_EQ(a->readUntil("hello\n"), "hello\n");
    EXPECT_EQ(b->readUntil("hello\n"), "hello\n");
    EXPECT_EQ(b->ask("debugmsg\n"), "Debug message is: on\n" + kPrompt);
}

TEST_F(ConsoleTest, EngineCommandsRunOnTheMainThreadAndAnswerFromThere)
{
    auto c = connect();
    EXPECT_EQ(c->ask("fps\n"), kPrompt); // the report waits for the main thread
    EXPECT_EQ(c->ask("scenegraph\n"), kPrompt);
    EXPECT_EQ(queue.size(), 2u);
    queue.drain();
    EXPECT_EQ(c->readUntil("Nodes: 0\r\n" + kPrompt), "FPS is: off\n" + kPrompt + "\nTotal Nodes: 0\r\n" + kPrompt);
}

TEST_F(ConsoleTest, AnswersForAClientThatLeftGoNowhere)
{
    auto c = connect();
    EXPECT_EQ(c->ask("fps\n"), kPrompt);
    c->close();
    EXPECT_TRUE(testsupport::waitFor([&] { return console->clientCount() == 0; }));
    auto d = connect(); // may reuse the socket number
    queue.drain();
    EXPECT_EQ(d->ask("version\n"), "2.1.5\n" + kPrompt); // nothing of the old answer arrived first
}

TEST_F(ConsoleTest, StopEndsTheThreadAndTheConsoleCanListenAgain)
{
    auto c = connect();
    console->stop();
    EXPECT_FALSE(console->isRunning());
    EXPECT_TRUE(c->closedByServer());
    ASSERT_TRUE(console->listenOnTCP(0));
    auto d = connect();
    EXPECT_EQ(d->ask("version\n"), "2.1.5\n" + kPrompt);
}

TEST_F(ConsoleTest, ListenFailsWhenNoAddressCanBeBound)
{
    Console other([](std::function<void()>) {});
    other.setBindAddress("127.0.0.2");
    ASSERT_TRUE(other.listenOnTCP(0)); // anywhere on loopback
    other.stop();
    // Another machine's address, every address or no address: the console stays on loopback.
    for (const char* address : {"192.0.2.1", "0.0.0.0", "", "localhost"}) {
        other.setBindAddress(address);
        EXPECT_FALSE(other.listenOnTCP(0)) << address;
        EXPECT_FALSE(other.isRunning()) << address;
    }
}

// --- with a director and a window ---

struct TouchLayer : GXLayer {
    std::vector<std::string> log;
    bool gxTouchBegan(GXTouch* t, GXEvent*) override
    {
        log.push_back(format("began %.0f,%.0f", t->getLocationInView().x, t->getLocationInView().y));
        return true;
    }
    void gxTouchMoved(GXTouch* t, GXEvent*) override
    {
        log.push_back(format("moved %.0f,%.0f", t->getLocationInView().x, t->getLocationInView().y));
    }
    void gxTouchEnded(GXTouch* t, GXEvent*) override
    {
        log.push_back(format("ended %.0f,%.0f", t->getLocationInView().x, t->getLocationInView().y));
    }
};

class ConsoleDirectorTest : public gxtest::GLTest {
protected:
    void SetUp() override
    {
        GLTest::SetUp();
        GXDirector* d = GXDirector::sharedDirector();
        GXScene* scene = GXScene::create();
        layer = new TouchLayer();
        layer->init();
        layer->setTouchMode(kGXTouchesOneByOne);
        layer->setTouchEnabled(true);
        layer->autorelease();
        scene->addChild(layer);
        d->runWithScene(scene);
        d->mainLoop();
        console = d->getConsole();
        console->setUploadDirectory(m_root + "/");
        ASSERT_TRUE(console->listenOnTCP(0));
    }
    // Runs frames until pred holds.
    bool pumpUntil(const std::function<bool()>& pred)
    {
        return testsupport::waitFor(
            [&] {
                GXDirector::sharedDirector()->mainLoop();
                return pred();
            },
            milliseconds(15000));
    }
    TouchLayer* layer = nullptr;
    Console* console = nullptr;
};

TEST_F(ConsoleDirectorTest, TouchTapReachesALayer)
{
    Client c(console->getPort());
    ASSERT_EQ(c.readUntil(kPrompt), kPrompt);
    EXPECT_EQ(c.ask("touch tap 10 20\n"), kPrompt);
    ASSERT_TRUE(pumpUntil([&] { return layer->log.size() >= 2; }));
    EXPECT_EQ(layer->log, (std::vector<std::string>{"began 10,20", "ended 10,20"}));
}

TEST_F(ConsoleDirectorTest, TouchSwipeMovesOnePointAtATime)
{
    Client c(console->getPort());
    ASSERT_EQ(c.readUntil(kPrompt), kPrompt);
    EXPECT_EQ(c.ask("touch swipe 0 0 4 0\n"), kPrompt);
    ASSERT_TRUE(pumpUntil([&] { return layer->log.size() >= 5; }));
    EXPECT_EQ(layer->log, (std::vector<std::string>{"began 0,0", "moved 1,0", "moved 2,0", "moved 3,0", "ended 4,0"}));
}

TEST_F(ConsoleDirectorTest, ReportsAndSwitchesGoThroughTheFrameLoop)
{
    Client c(console->getPort());
    ASSERT_EQ(c.readUntil(kPrompt), kPrompt);
    c.send("projection 3d\nprojection\nscenegraph\n");
    std::string answer;
    ASSERT_TRUE(pumpUntil([&] {
        answer += c.readUntil("Total Nodes: 2\r\n" + kPrompt, milliseconds(20), true);
        return answer.find("Total Nodes: 2\r\n") != std::string::npos;
    })) << answer;
    EXPECT_NE(answer.find("Current projection: 3d\n"), std::string::npos) << answer;
    EXPECT_NE(answer.find("\n <GX"), std::string::npos) << answer;
    EXPECT_NE(answer.find("\r\n- <GXLayer"), std::string::npos); // the layer at depth 1
    EXPECT_EQ(GXDirector::sharedDirector()->getProjection(), kGXDirectorProjection3D);
}

} // namespace
