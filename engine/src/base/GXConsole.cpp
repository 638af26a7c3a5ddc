/*
 * Serves text commands to clients on the local machine from a thread of its own. listenOnTCP or
 * listenOnFileDescriptor starts that thread; it waits in select, accepts clients, gathers their
 * bytes into lines and runs the callback found for the first word, until stop asks it to end.
 * Commands that need the main thread pass work to the dispatcher and answer later through
 * sendToClient, which checks the client's token. Separate mutexes guard the command table, the
 * client list with its tokens, and the queued debug messages, which other threads share with the
 * console.
 */
#include "gx/GXConsole.h"
#include "gx/GXDirector.h"
#include "gx/GXFileUtils.h"
#include "gx/GXLog.h"
#include "gx/GXScheduler.h"
#include "gx/GXUserDefault.h"
#include "gx/GXWrittenFiles.h"

#include <VRN/DurableFiles.h>

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <pthread.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace gx {

namespace {
// The zero at the end is part of the prompt: callers send sizeof kPrompt, so three bytes go out.
const char kPrompt[] = {'>', ' ', '\0'};
const char kUnknownCommand[] = "Unknown command. Type 'help' for options\r\n";
const char kUploadError[] = "upload: invalid args! Type 'help' for options\r\n";
const char kUnknownError[] = "Unknown error!\r\n";
const char kLineTooLong[] = "Line too long!\r\n";
const char kIdleTooLong[] = "Closed: idle too long\r\n";
// Longest single wait in select, 16 ms. With no traffic, a stop request, a client's timeout or a
// queued debug message is noticed after about that time.
constexpr int kSelectMicroseconds = 16000;
// Pauses between tries to accept while the system lacks descriptors or memory.
constexpr std::chrono::milliseconds kFirstAcceptPause{10};
constexpr std::chrono::milliseconds kLongestAcceptPause{1000};

std::string trim(const std::string& s)
{
    const char* ws = " \t\r\n";
    const std::size_t b = s.find_first_not_of(ws);
    // For nothing but white space b is npos, and substr would throw on it.
    if (b == std::string::npos)
        return std::string();
    return s.substr(b, s.find_last_not_of(ws) - b + 1);
}

std::string lower(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

Console::Dispatcher directorDispatcher()
{
    // Work handed over while there is no director is dropped, so the command behind it then gives
    // no answer.
    return [](std::function<void()> work) {
        if (GXDirector::hasSharedInstance())
            GXDirector::sharedDirector()->getScheduler()->performFunctionInGXThread(work);
    };
}

void setClientOptions(int socket)
{
    // An answer and its prompt go out at once, not after the peer's delayed acknowledgement.
    const int on = 1;
    setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

bool isLoopback(const std::string& address)
{
    in_addr a{};
    return inet_pton(AF_INET, address.c_str(), &a) == 1 && (ntohl(a.s_addr) >> 24) == 127;
}

// Peers of another machine never reach a console listening on loopback; this
// guards a listening socket handed over from outside.
bool isLocalPeer(const sockaddr_storage& peer)
{
    if (peer.ss_family == AF_INET)
        return (ntohl(reinterpret_cast<const sockaddr_in&>(peer).sin_addr.s_addr) >> 24) == 127;
    if (peer.ss_family == AF_INET6) {
        const in6_addr& a = reinterpret_cast<const sockaddr_in6&>(peer).sin6_addr;
        // An IPv6 socket shows an IPv4 peer as ::ffff:a.b.c.d, where byte 12 holds a, the first
        // number of that address.
        return IN6_IS_ADDR_LOOPBACK(&a) || (IN6_IS_ADDR_V4MAPPED(&a) && a.s6_addr[12] == 127);
    }
    return peer.ss_family == AF_UNIX;
}

bool startsWith(const std::string& text, const char* prefix)
{
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

bool isUploadLine(const std::string& line) { return startsWith(line, "upload "); }
} // namespace

// No command is an upper-case method name and none has a colon in its name
// (nor has a wire request, which opens with '[').
bool Console::looksLikeHttp(const std::string& line)
{
    static const char* const methods[] = {"GET ",     "POST ",  "PUT ",     "HEAD ",  "DELETE ",
                                          "OPTIONS ", "PATCH ", "CONNECT ", "TRACE ", "PRI "};
    for (const char* method : methods)
        if (startsWith(line, method))
            return true;
    if (line.find(" HTTP/") != std::string::npos)
        return true;
    // What is left to find is a header line. "Host: x" has its colon at 4 with only letters before
    // it and matches; "touch tap 1:2" has a space before the colon and does not.
    const std::size_t colon = line.find(':');
    if (colon == 0 || colon == std::string::npos)
        return false;
    for (std::size_t i = 0; i < colon; ++i) {
        const unsigned char c = static_cast<unsigned char>(line[i]);
        if (!std::isalnum(c) && c != '-' && c != '_')
            return false;
    }
    return true;
}

// An empty dispatcher is replaced by the director's scheduler. The engine commands registered
// below keep a reference to this object, so it must stay at its address.
Console::Console(Dispatcher dispatcher) : m_dispatcher(dispatcher ? std::move(dispatcher) : directorDispatcher())
{
    if (GXFileUtils* files = GXFileUtils::sharedFileUtils())
        m_uploadDirectory = files->getWritablePath();
    m_protectedUploadNames = {lower(GXUserDefault::kFileName)};
    registerConsoleEngineCommands(*this);
}

Console::~Console() { stop(); }

bool Console::listenOnTCP(int port)
{
    if (m_running) {
        GXLog("Console already started. 'stop' it before calling 'listen' again");
        return false;
    }
    if (!isLoopback(m_bindAddress)) {
        GXLog("Console: refusing to listen on '%s': the console listens on loopback only", m_bindAddress.c_str());
        return false;
    }
    const std::string portText = std::to_string(port);
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    // AI_NUMERICHOST rules out a name lookup; the address has already passed isLoopback as a
    // numeric one.
    hints.ai_flags = AI_PASSIVE | AI_NUMERICHOST;
    addrinfo* list = nullptr;
    const int rc = getaddrinfo(m_bindAddress.c_str(), portText.c_str(), &hints, &list);
    if (rc != 0) {
        std::fprintf(stderr, "net_listen error for %s: %s\n", portText.c_str(), gai_strerror(rc));
        return false;
    }
    for (addrinfo* a = list; a; a = a->ai_next) {
        const int s = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
        if (s < 0)
            continue;
        const int on = 1;
        setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        if (::bind(s, a->ai_addr, a->ai_addrlen) != 0 || ::listen(s, 50) != 0) {
            ::close(s);
            continue;
        }
        // With port 0 the system picks a free port, so the real number is read back from the
        // socket.
        sockaddr_in bound{};
        socklen_t length = sizeof bound;
        getsockname(s, reinterpret_cast<sockaddr*>(&bound), &length);
        m_port = ntohs(bound.sin_port);
        char text[INET_ADDRSTRLEN] = {};
        if (inet_ntop(AF_INET, &bound.sin_addr, text, sizeof text))
            GXLog("Console: listening on  %s : %d", text, m_port);
        else
            std::perror("inet_ntop");
        freeaddrinfo(list);
        return listenOnFileDescriptor(s);
    }
    std::perror("net_listen:");
    freeaddrinfo(list);
    return false;
}

bool Console::listenOnFileDescriptor(int socket)
{
    if (m_running) {
        GXLog("Console already started. 'stop' it before calling 'listen' again");
        return false;
    }
    // An fd_set has room only for descriptors below FD_SETSIZE; FD_SET on a larger one would write
    // past its end.
    if (socket < 0 || socket >= FD_SETSIZE)
        return false;
    m_listenSocket = socket;
    // A loop stopped from its own thread has ended without being joined, and assigning over a
    // joinable std::thread would terminate the program.
    if (m_thread.joinable())
        m_thread.join();
    // Both flags are set before the thread starts. Otherwise the loop could see an old stop
    // request and end at once, or a second listen could pass the check above.
    m_stopRequested = false;
    m_running = true;
    m_thread = std::thread([this] { loop(); });
    return true;
}

void Console::stop()
{
    if (!m_thread.joinable())
        return;
    m_stopRequested = true;
    // A command may call stop on the console thread, where a join would wait for itself.
    if (m_thread.get_id() == std::this_thread::get_id())
        return; // the loop ends by itself
    m_thread.join();
}

void Console::addCommand(const Command& command, const std::string& category)
{
    std::lock_guard<std::mutex> lock(m_commandsMutex);
    m_commands[category][command.name] = command;
}

std::map<std::string, Console::CommandMap> Console::getCommandsByCategory() const
{
    std::lock_guard<std::mutex> lock(m_commandsMutex);
    return m_commands;
}

// The first category, in name order, that has the name wins.
bool Console::findCommand(const std::string& name, Command& out) const
{
    std::lock_guard<std::mutex> lock(m_commandsMutex);
    for (const auto& category : m_commands) {
        auto it = category.second.find(name);
        if (it == category.second.end())
            continue;
        // The command is copied out so that its callback runs with the lock released: "help" takes
        // the same mutex and would otherwise deadlock.
        out = it->second;
        return true;
    }
    return false;
}

Console::CommandMap Console::getCommands(const std::string& category) const
{
    std::lock_guard<std::mutex> lock(m_commandsMutex);
    if (!category.empty()) {
        auto it = m_commands.find(category);
        return it == m_commands.end() ? CommandMap() : it->second;
    }
    // insert leaves a name that is already present alone, so the first category wins here as it
    // does in findCommand.
    CommandMap all;
    for (const auto& entry : m_commands)
        all.insert(entry.second.begin(), entry.second.end());
    return all;
}

// Only queues the text; the console thread sends it in flushDebugMessages. While forwarding is off
// the text is dropped, not kept for later.
void Console::log(const char* text)
{
    if (!m_forwardDebugMessages || !text)
        return;
    std::lock_guard<std::mutex> lock(m_messagesMutex);
    m_debugMessages.emplace_back(text);
}

// The set has no lock and the console thread reads it during uploads, so names belong in it before
// listening starts.
void Console::addProtectedUploadName(const std::string& name) { m_protectedUploadNames.insert(lower(name)); }

bool Console::isProtectedUploadName(const std::string& name) const
{
    if (m_protectedUploadNames.count(lower(name)) != 0 || WrittenFiles::isWritten(name))
        return true;
    // The copy kept aside of a damaged file of the program's is the program's too.
    const std::string keptFrom = VRN::keptAsideFrom(lower(name));
    // The recursion follows a copy of a copy back to its source and ends when keptAsideFrom
    // returns an empty string.
    return !keptFrom.empty() && isProtectedUploadName(keptFrom);
}

std::vector<std::string> Console::split(const std::string& text, char delimiter)
{
    std::vector<std::string> out;
    return split(text, delimiter, out);
}

// Appends to out without clearing it. Empty parts in the middle are kept, but a trailing delimiter
// adds none: "a,,b," split at ',' gives "a", "" and "b". An empty text gives nothing.
std::vector<std::string>& Console::split(const std::string& text, char delimiter, std::vector<std::string>& out)
{
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find(delimiter, start);
        if (end == std::string::npos) {
            out.push_back(text.substr(start));
            break;
        }
        out.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

// --- sending ---

namespace {
// Sends without waiting: false when the peer is gone or its buffer is full,
// that is when it does not read its answers. Nobody waits for such a client.
bool sendAll(int socket, const char* data, std::size_t size)
{
    while (size > 0) {
        // send may take only a part, hence the loop. MSG_NOSIGNAL makes a lost peer an error
        // instead of a SIGPIPE, which would by default end the process.
        const ssize_t n = ::send(socket, data, size, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}
} // namespace

int Console::dprintf(int socket, const char* format, ...)
{
    char buffer[16386];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    if (n < 0)
        return n;
    // vsnprintf returns the full length even if it had to cut the text: for 20000 characters n is
    // 20000, but the buffer holds 16385 of them and a zero.
    const std::size_t size = std::min(static_cast<std::size_t>(n), sizeof buffer - 1);
    return static_cast<int>(::send(socket, buffer, size, MSG_NOSIGNAL | MSG_DONTWAIT));
}

// Returns 0 for a descriptor that is not connected. The system reuses descriptor numbers, so a
// number alone does not identify a client.
std::uint64_t Console::clientToken(int socket) const
{
    std::lock_guard<std::mutex> lock(m_clientsMutex);
    auto it = m_clientTokens.find(socket);
    return it == m_clientTokens.end() ? 0 : it->second;
}

std::size_t Console::clientCount() const
{
    std::lock_guard<std::mutex> lock(m_clientsMutex);
    return m_clients.size();
}

void Console::sendToClient(int socket, std::uint64_t token, const std::string& text)
{
    // The lock is held during the send as well, so closeClient cannot free the descriptor for
    // reuse between the check and the send.
    std::lock_guard<std::mutex> lock(m_clientsMutex);
    auto it = m_clientTokens.find(socket);
    // If the client on descriptor 7 asks and leaves, and a new client gets 7, the tokens differ
    // and the late answer is dropped.
    if (it == m_clientTokens.end() || it->second != token)
        return;
    // The main thread never waits for a slow reader.
    sendAll(socket, text.data(), text.size());
}

// A second call for the same client finds no token and does nothing. The entry in m_inputs stays,
// because readClient still holds a reference to it when "exit" closes the client from within its
// own line.
void Console::closeClient(int socket)
{
    std::lock_guard<std::mutex> lock(m_clientsMutex);
    if (m_clientTokens.erase(socket) == 0)
        return;
    m_clients.erase(std::remove(m_clients.begin(), m_clients.end(), socket), m_clients.end());
    ::close(socket);
}

void Console::dispatch(std::function<void()> work) { m_dispatcher(std::move(work)); }

// --- the console thread ---

void Console::loop()
{
    pthread_setname_np(pthread_self(), "gx::Console");
    while (!m_stopRequested) {
        // select overwrites the set and, on Linux, the timeout too, so both are built anew in each
        // round.
        fd_set ready;
        FD_ZERO(&ready);
        // While accepting fails for want of descriptors the listener stays
        // ready: it is left out for a pause instead of spinning.
        if (std::chrono::steady_clock::now() >= m_acceptResume)
            FD_SET(m_listenSocket, &ready);
        int highest = m_listenSocket;
        for (int c : m_clients) {
            FD_SET(c, &ready);
            highest = std::max(highest, c);
        }
        timeval timeout{0, kSelectMicroseconds};
        const int n = ::select(highest + 1, &ready, nullptr, nullptr, &timeout);
        if (n < 0) {
            if (errno != EINTR)
                log("Abnormal error in select()\r\n");
            continue;
        }
        if (n > 0) {
            if (FD_ISSET(m_listenSocket, &ready))
                acceptClient();
            serveReadyClients(&ready);
        }
        closeSlowClients();
        flushDebugMessages();
    }
    // The sockets go first: once m_running is false another listen may store its own
    // m_listenSocket, which a shutdown still to come would close.
    shutdownSockets();
    m_running = false;
}

void Console::acceptClient()
{
    sockaddr_storage peer{};
    socklen_t length = sizeof peer;
    const int client = ::accept4(m_listenSocket, reinterpret_cast<sockaddr*>(&peer), &length, SOCK_CLOEXEC);
    if (client < 0) {
        if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM)
            pauseAccepting(errno);
        return;
    }
    if (m_acceptPause.count() != 0) {
        GXLog("Console: accepting clients again after %zu failed attempts", m_failedAccepts.load());
        // A zero pause means no shortage is under way, so the next failure is logged again and
        // starts from the shortest pause.
        m_acceptPause = std::chrono::milliseconds(0);
    }
    // A newcomer is kept while clients + 1 is below kMaxReadSet, so at most kMaxReadSet - 1 are
    // connected.
    if (m_clients.size() + 1 >= kMaxReadSet || client >= FD_SETSIZE || !isLocalPeer(peer)) {
        // A client we would never read is refused rather than left hanging.
        ::close(client);
        return;
    }
    setClientOptions(client);
    {
        std::lock_guard<std::mutex> lock(m_clientsMutex);
        m_clients.push_back(client);
        m_clientTokens[client] = m_nextToken++;
    }
    // An earlier client may have used this descriptor; its half-read line and its mark in
    // m_unwritable must not pass to the new one.
    m_inputs[client] = ClientInput();
    m_inputs[client].lastByte = std::chrono::steady_clock::now();
    m_unwritable.erase(client);
    reply(client, kPrompt, sizeof kPrompt);
}

// Logs once per episode; each further failure doubles the pause.
void Console::pauseAccepting(int error)
{
    ++m_failedAccepts;
    if (m_acceptPause.count() == 0) {
        GXLog("Console: cannot accept a client: %s (trying again less often)", std::strerror(error));
        m_acceptPause = kFirstAcceptPause;
    } else {
        // The pauses run 10, 20, 40 and so on to 640 ms; the next doubling, 1280, is cut to 1000.
        m_acceptPause = std::min(m_acceptPause * 2, kLongestAcceptPause);
    }
    m_acceptResume = std::chrono::steady_clock::now() + m_acceptPause;
}

// Only marks a client that cannot be written to, since callers may still be working on its line.
// serveReadyClients and flushDebugMessages close the marked ones.
void Console::reply(int socket, const char* data, std::size_t size)
{
    if (!sendAll(socket, data, size))
        m_unwritable.insert(socket);
}

void Console::serveReadyClients(void* readySet)
{
    auto* set = static_cast<fd_set*>(readySet);
    const std::vector<int> clients = m_clients; // commands may close their own client
    std::vector<int> drop;
    for (int c : clients)
        if (FD_ISSET(c, set) && clientToken(c) != 0 && !readClient(c))
            drop.push_back(c);
    // A client may appear twice in drop; closeClient ignores the second time.
    drop.insert(drop.end(), m_unwritable.begin(), m_unwritable.end());
    m_unwritable.clear();
    for (int c : drop)
        closeClient(c);
}

// Takes what has arrived without waiting for more; false when the client is to be closed.
bool Console::readClient(int socket)
{
    // One read of at most 4096 bytes per round, so a client that sends a lot cannot keep the
    // others waiting.
    char chunk[4096];
    const ssize_t n = ::recv(socket, chunk, sizeof chunk, MSG_DONTWAIT);
    if (n == 0)
        return false; // the peer hung up: a line it left unfinished never runs
    if (n < 0)
        return errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK;
    ClientInput& input = m_inputs[socket];
    input.lastByte = std::chrono::steady_clock::now();
    const std::uint64_t token = clientToken(socket);
    for (ssize_t i = 0; i < n; ++i) {
        if (!takeByte(socket, input, chunk[i]) || m_unwritable.count(socket))
            return false;
        if (clientToken(socket) != token)
            return true; // "exit": the rest is never read
    }
    return true;
}

bool Console::takeByte(int socket, ClientInput& input, char c)
{
    if (c == '\n') {
        std::string line;
        // The swap empties the stored line before the command runs, so the next byte begins a new
        // one.
        line.swap(input.line);
        if (!input.discarding)
            return handleLine(socket, line);
        input.discarding = false;
        reply(socket, kLineTooLong, sizeof kLineTooLong);
        reply(socket, kPrompt, sizeof kPrompt);
        return true;
    }
    if (input.discarding)
        return true;
    input.line += c;
    // Worked out again for each byte, because the larger limit applies only once the seven
    // characters of "upload " are in.
    const std::size_t limit = isUploadLine(input.line) ? kMaxUploadLine : kMaxLine;
    if (input.line.size() <= limit)
        return true;
    // Too long to be a command: none of it runs, not even its tail.
    if (looksLikeHttp(input.line))
        return false;
    input.discarding = true;
    input.line.clear();
    input.line.shrink_to_fit();
    return true;
}

bool Console::handleLine(int socket, const std::string& line)
{
    if (looksLikeHttp(line)) {
        GXLog("Console: closed a client that sent an HTTP request");
        return false;
    }
    // An upload skips the splitting and trimming of runLine: the callback gets all that follows
    // the 7 characters of "upload ", including a '\r' at the end.
    if (startsWith(line, "upload")) {
        Command upload;
        if (isUploadLine(line) && findCommand("upload", upload) && upload.callback)
            upload.callback(socket, line.substr(7));
        else if (!isUploadLine(line))
            reply(socket, kUploadError, sizeof kUploadError);
    } else {
        runLine(socket, line);
    }
    // "exit" may have closed the client: only a client still connected gets the prompt.
    if (clientToken(socket) != 0)
        reply(socket, kPrompt, sizeof kPrompt);
    return true;
}

void Console::closeSlowClients()
{
    const auto now = std::chrono::steady_clock::now();
    const std::chrono::milliseconds limit = m_clientReadTimeout;
    const std::chrono::milliseconds idleLimit = m_clientIdleTimeout;
    // A copy, because closeClient changes m_clients during the walk.
    const std::vector<int> clients = m_clients;
    for (int c : clients) {
        auto it = m_inputs.find(c);
        if (it == m_inputs.end())
            continue;
        // A client with nothing begun gets the idle limit; one that stopped within a line, or
        // within one being discarded, gets the read limit.
        const bool idle = it->second.line.empty() && !it->second.discarding;
        if (now - it->second.lastByte < (idle ? idleLimit : limit))
            continue;
        if (idle) {
            sendAll(c, kIdleTooLong, sizeof kIdleTooLong);
        } else {
            sendAll(c, kPrompt, sizeof kPrompt);
            sendAll(c, kUnknownError, sizeof kUnknownError);
        }
        closeClient(c);
    }
}

void Console::runLine(int socket, const std::string& line)
{
    // An empty line gives no tokens and a leading space gives an empty first one; both end as an
    // unknown command.
    const std::vector<std::string> tokens = split(line, ' ');
    if (tokens.empty()) {
        reply(socket, kUnknownCommand, sizeof kUnknownCommand);
        return;
    }
    Command command;
    if (!findCommand(trim(tokens[0]), command)) {
        reply(socket, kUnknownCommand, sizeof kUnknownCommand);
        return;
    }
    std::string args;
    for (std::size_t i = 1; i < tokens.size(); ++i) {
        if (i > 1)
            args += ' ';
        // Trimming removes the '\r' of clients that end lines with "\r\n": "fps on\r" passes "on".
        // Doubled spaces survive, so "touch  tap" passes " tap".
        args += trim(tokens[i]);
    }
    if (command.callback)
        command.callback(socket, args);
}

void Console::flushDebugMessages()
{
    // Held to the end of the method, so nothing called from here may call log, which takes the
    // same mutex.
    std::lock_guard<std::mutex> lock(m_messagesMutex);
    if (m_debugMessages.empty())
        return;
    for (const std::string& message : m_debugMessages)
        for (int c : m_clients)
            reply(c, message.data(), message.size());
    m_debugMessages.clear();
    const std::set<int> unwritable = std::move(m_unwritable);
    m_unwritable.clear();
    for (int c : unwritable)
        closeClient(c);
}

void Console::shutdownSockets()
{
    // Once the tokens are cleared under this lock, sendToClient drops answers still on their way
    // from the main thread.
    std::lock_guard<std::mutex> lock(m_clientsMutex);
    for (int c : m_clients)
        ::close(c);
    m_clients.clear();
    m_clientTokens.clear();
    m_inputs.clear();
    if (m_listenSocket >= 0)
        ::close(m_listenSocket);
    m_listenSocket = -1;
}

} // namespace gx
