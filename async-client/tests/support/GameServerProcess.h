#pragma once
// The test game server as a process of its own (the program
// asyncclient_gameserver), for checks that freeze the whole server as a
// stopped machine would (SIGSTOP: its connections stay open, nothing is
// read or answered, new connections wait in the queue) and let it run again
// (SIGCONT).
//
// Contract:
// - The constructor writes the world (protobuf text, testserver.proto) into
//   the folder, starts the program with a pipe on its standard input and
//   its output in the folder, and waits (at most 20 s) for the port it
//   prints; started() tells whether it came, error() why not.
// - freeze() and thaw() send SIGSTOP and SIGCONT; each answers whether the
//   signal went.
// - stop() (and the destructor) lets a frozen server run again, closes its
//   input, which ends it, and waits at most 20 s before it kills it; the
//   exit code, -1 when it was killed, crashed or never started.
// - The server runs in the network of the process that starts it.
#include <string>

namespace asyncclient::test {

class GameServerProcess {
public:
    GameServerProcess(const std::string& program, const std::string& certFile, const std::string& keyFile,
                      const std::string& worldText, const std::string& folder);
    ~GameServerProcess();
    GameServerProcess(const GameServerProcess&) = delete;
    GameServerProcess& operator=(const GameServerProcess&) = delete;

    bool started() const { return _port != 0; }
    const std::string& error() const { return _error; }
    unsigned short port() const { return _port; }

    bool freeze();
    bool thaw();
    int stop();

private:
    int _pid = -1;
    int _input = -1;
    unsigned short _port = 0;
    std::string _error;
};

} // namespace asyncclient::test
