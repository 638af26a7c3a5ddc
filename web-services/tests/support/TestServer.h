/*
 * Runs the server script as a child process, learns its port from the first line it prints, and
 * stops it in the destructor. Tests talk to it through a temporary directory: addFile() puts
 * answers there, and requests() parses the record the server keeps there. The constructor returns
 * only once a port is known and throws otherwise, so port(), host() and url() are usable on any
 * constructed server.
 */
#pragma once
// The loopback HTTP(S) server of the web-service tests and benchmark: the
// Python standard-library server of tests/https_server.py, with a test CA
// and a server certificate for 127.0.0.1 made by openssl once per process.
// Requests it received are read back from its record file.
#include "testsupport/Files.h"
#include "testsupport/TestCertificates.h"
#include "testsupport/Processes.h"

#include <boost/property_tree/json_parser.hpp>
#include <boost/property_tree/ptree.hpp>

#include <poll.h>
#include <sys/prctl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace wstest {

struct Request {
    std::string method;
    std::string path;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;

    // Names must match exactly, case included, and the first of several equal headers wins. An
    // absent header and an empty one both give an empty string; hasHeader() tells them apart.
    std::string header(const std::string& name) const
    {
        for (const auto& h : headers)
            if (h.first == name)
                return h.second;
        return std::string();
    }
    bool hasHeader(const std::string& name) const
    {
        for (const auto& h : headers)
            if (h.first == name)
                return true;
        return false;
    }
};

// CA, server key and certificate, made once and kept for the process.
inline const testsupport::TestCertificates& certificates()
{
    // Built on the first call and shared from then on. A failed attempt is kept too, so each later
    // call throws again.
    static testsupport::TestCertificates made;
    if (!made.ok())
        throw std::runtime_error("openssl could not make the test CA");
    return made;
}

class TestServer {
public:
    explicit TestServer(bool tls = true) : _tls(tls)
    {
        int fds[2];
        if (pipe(fds) != 0)
            throw std::runtime_error("pipe");
        std::vector<std::string> args = {testsupport::python(), WS_TEST_SERVER, "--record",
                                         recordFile(),          "--fixtures",   fixtureDir()};
        if (tls) {
            const auto& c = certificates();
            args.insert(args.end(), {"--cert", c.serverCert(), "--key", c.serverKey()});
        }
        _pid = fork();
        if (_pid == 0) {
            // A test process that dies takes its server with it.
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            // The child's standard output becomes the pipe, which is how the line with the port
            // reaches readPort().
            dup2(fds[1], 1);
            close(fds[0]);
            close(fds[1]);
            std::vector<char*> argv;
            for (auto& a : args)
                argv.push_back(const_cast<char*>(a.c_str()));
            // execvp() needs a null pointer at the end of the list. The other pointers lead into
            // args, which stays in place until the program is replaced.
            argv.push_back(nullptr);
            execvp(argv[0], argv.data());
            // Reached only if execvp() fails. _exit() leaves without running the exit handlers and
            // stream buffers copied from the test process.
            _exit(127);
        }
        // With the parent's write end closed, a child that dies early ends the stream, and
        // readPort() gives up at once instead of waiting out its 30 seconds.
        close(fds[1]);
        _port = readPort(fds[0]);
        close(fds[0]);
        if (_port <= 0) {
            // The destructor does not run when a constructor throws, so the child has to be ended
            // and reaped here.
            stop();
            throw std::runtime_error("the test server did not start");
        }
    }
    ~TestServer() { stop(); }
    TestServer(const TestServer&) = delete;
    TestServer& operator=(const TestServer&) = delete;

    int port() const { return _port; }
    // "127.0.0.1:<port>/": what a host setting takes.
    std::string host() const { return "127.0.0.1:" + std::to_string(_port) + "/"; }
    std::string url(const std::string& path) const { return (_tls ? "https://" : "http://") + host() + path; }
    std::string recordFile() const { return _dir.file("record.jsonl"); }
    std::string fixtureDir() const { return _dir.path(); }
    // Writes three files: for "a.json" the body, "a.json.status" and "a.json.type". Adding the
    // same name again replaces the answer.
    void addFile(const std::string& name, const std::string& body, int status = 200,
                 const std::string& type = "application/json") const
    {
        testsupport::writeFile(_dir.file(name), body);
        testsupport::writeFile(_dir.file(name + ".status"), std::to_string(status));
        testsupport::writeFile(_dir.file(name + ".type"), type);
    }

    // Reads the whole record anew on each call, so the list grows as requests arrive. A record
    // that does not exist yet gives an empty list.
    std::vector<Request> requests() const
    {
        std::vector<Request> out;
        std::ifstream in(recordFile());
        std::string line;
        while (std::getline(in, line)) {
            if (line.empty())
                continue;
            boost::property_tree::ptree tree;
            std::istringstream text(line);
            boost::property_tree::read_json(text, tree);
            Request r;
            r.method = tree.get<std::string>("method");
            r.path = tree.get<std::string>("path");
            r.body = tree.get<std::string>("body");
            for (const auto& h : tree.get_child("headers")) {
                // A header is stored as a two-element array, name first and value second, and its
                // elements are reached by position.
                auto it = h.second.begin();
                std::string name = it->second.data();
                ++it;
                r.headers.emplace_back(name, it->second.data());
            }
            out.push_back(std::move(r));
        }
        return out;
    }

    // Waits for the child to end, so no zombie stays behind. Resetting _pid makes a second call do
    // nothing, which lets a test stop the server before the destructor does.
    void stop()
    {
        if (_pid > 0) {
            kill(_pid, SIGTERM);
            waitpid(_pid, nullptr, 0);
            _pid = -1;
        }
    }

private:
    // Collects output until a full line is there, so a port split over two reads is not cut short:
    // "54" and then "321\n" give 54321. Returns -1 if the stream ends or 30 seconds pass without a
    // line break.
    static int readPort(int fd)
    {
        std::string text;
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (text.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
            pollfd p{fd, POLLIN, 0};
            // Waits in steps of 200 ms so that the deadline is looked at even while the child is
            // silent.
            if (poll(&p, 1, 200) <= 0)
                continue;
            char buffer[64];
            ssize_t n = read(fd, buffer, sizeof buffer);
            if (n <= 0)
                break;
            text.append(buffer, static_cast<size_t>(n));
        }
        return text.find('\n') == std::string::npos ? -1 : std::atoi(text.c_str());
    }

    bool _tls;
    // The destructor's body runs before members are destroyed, so the server has ended by the time
    // its directory goes.
    testsupport::TempDir _dir;
    pid_t _pid = -1;
    int _port = 0;
};

} // namespace wstest
