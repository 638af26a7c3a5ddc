/*
 * Answers a line protocol on a loopback TCP socket from one background thread. The caller calls
 * listen, then start; the thread takes one client at a time, cuts its bytes into lines, passes
 * them to _handler and sends back a reply line for each handled line. The waits for a client and
 * for bytes go through waitReadable, which also polls a pipe so that the destructor can wake the
 * thread. The thread uses these descriptors, so the destructor joins it before closing them.
 */
#include "cucumbersteps/server/CucumberServerImpl.h"

#include "cucumbersteps/kit/StepClock.h"

#include "gx/GXConsole.h"

#include <asio/error.hpp>
#include <boost/log/trivial.hpp>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <iostream>
#include <system_error>

namespace cucumber {

namespace {

// Takes errno as it is on entry, so it must be called straight after the failed call.
[[noreturn]] void throwStep(const char* step) { throw std::system_error(errno, std::system_category(), step); }

void closeFd(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    // With -1 stored, a second call does nothing and cannot close a number the system has since
    // reused.
    fd = -1;
}

} // namespace

std::unique_ptr<CucumberServerImpl> CucumberServerImpl::create()
{
    return std::make_unique<CucumberServerImpl>(internal::StepManager::instance());
}

CucumberServerImpl::CucumberServerImpl(internal::StepManager& steps) : _engine(steps), _handler(_codec, _engine)
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
        throwStep("pipe");
    _wakeRead = fds[0];
    _wakeWrite = fds[1];
    internal::StepClock::resume();
}

CucumberServerImpl::~CucumberServerImpl()
{
    // The flag is set before the pipe is written, so a thread woken by the byte finds it set. The
    // clock is interrupted before the join because a step may still be running on the thread, and
    // StepContext::waitUntil rethrows once the clock is interrupted.
    _stopping = true;
    internal::StepClock::interrupt();
    const char wake = 1;
    if (::write(_wakeWrite, &wake, 1) < 0) {
        // The pipe is only ever written once; a full pipe still wakes the thread.
    }
    if (_thread.joinable())
        _thread.join();
    closeFd(_acceptor);
    closeFd(_wakeRead);
    closeFd(_wakeWrite);
}

void CucumberServerImpl::listen(std::uint16_t port)
{
    if (_acceptor >= 0)
        throw std::system_error(asio::error::already_open, "open");
    _acceptor = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (_acceptor < 0)
        throwStep("open");
    const int on = 1;
    if (::setsockopt(_acceptor, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0)
        throwStep("set_option");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(_acceptor, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        throwStep("bind");
    if (::listen(_acceptor, 1) != 0)
        throwStep("listen");
    // With port 0 the system picks a free port at bind, so the number is read back from the
    // socket.
    socklen_t length = sizeof address;
    ::getsockname(_acceptor, reinterpret_cast<sockaddr*>(&address), &length);
    _port = ntohs(address.sin_port);
}

void CucumberServerImpl::start()
{
    if (_thread.joinable())
        return;
    _thread = std::thread([this] { run(); });
}

void CucumberServerImpl::run()
{
    pthread_setname_np(pthread_self(), "CucumberServerI"); // the kernel keeps 15 characters
    try {
        // With no listening socket the loop ends at once, so listen has to come before start.
        while (!_stopping && _acceptor >= 0)
            acceptOnce();
    } catch (const std::system_error& e) {
        std::cout << "Cucumber server caught system_error with code " << e.code().category().name() << ":"
                  << e.code().value() << " meaning " << e.what() << "\n"
                  << "which might simply mean that another exception occured and the server's socket got closed as "
                     "the app is shutting down "
                  << std::endl;
    }
}

bool CucumberServerImpl::waitReadable(int socket)
{
    pollfd fds[2] = {{socket, POLLIN, 0}, {_wakeRead, POLLIN, 0}};
    while (!_stopping) {
        const int n = ::poll(fds, 2, -1);
        if (n < 0 && errno != EINTR)
            return false;
        // Nothing here reads the byte out of the pipe, so this stays true for later calls too. It
        // is tested before the socket, so stopping wins over waiting data.
        if (fds[1].revents)
            return false;
        if (n > 0 && fds[0].revents)
            return true;
    }
    return false;
}

void CucumberServerImpl::acceptOnce()
{
    if (!waitReadable(_acceptor))
        return;
    int client = ::accept4(_acceptor, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0)
        throwStep("accept");
    processStream(client);
    closeFd(client);
}

void CucumberServerImpl::processStream(int socket)
{
    std::string buffer;
    char chunk[4096];
    while (waitReadable(socket)) {
        const ssize_t n = ::recv(socket, chunk, sizeof chunk, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        buffer.append(chunk, static_cast<std::size_t>(n));
        if (!answerLines(socket, buffer))
            return;
    }
    // The runner closed after a last line without its newline.
    if (!buffer.empty() && !_stopping && buffer.size() <= kMaxLineBytes && !refusesHttp(buffer))
        writeLine(socket, _handler.handle(buffer));
}

bool CucumberServerImpl::answerLines(int socket, std::string& buffer)
{
    // With a, newline, b, newline, c in the buffer, a and b are answered, start ends at 4 and the
    // erase leaves c for the next bytes. The size limit is tested on that unfinished rest only.
    std::size_t start = 0;
    for (std::size_t end; (end = buffer.find('\n', start)) != std::string::npos; start = end + 1) {
        std::string line = buffer.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (refusesHttp(line))
            return false;
        if (!writeLine(socket, _handler.handle(line)))
            return false;
    }
    buffer.erase(0, start);
    if (buffer.size() <= kMaxLineBytes)
        return true;
    writeLine(socket, "[\"fail\"]");
    return false;
}

// A web page can post to a loopback port without asking: its request's body
// must never run as steps, so the first HTTP line ends the connection.
bool CucumberServerImpl::refusesHttp(const std::string& line)
{
    if (!gx::Console::looksLikeHttp(line))
        return false;
    BOOST_LOG_TRIVIAL(warning) << "CucumberServerImpl - closed a connection that sent an HTTP request";
    return true;
}

bool CucumberServerImpl::writeLine(int socket, const std::string& line)
{
    const std::string data = line + "\n";
    for (std::size_t sent = 0; sent < data.size();) {
        // send may take only part of the data, so the loop goes on from sent. MSG_NOSIGNAL makes a
        // closed connection an error return instead of a SIGPIPE, which ends the process by
        // default.
        const ssize_t n = ::send(socket, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace cucumber
