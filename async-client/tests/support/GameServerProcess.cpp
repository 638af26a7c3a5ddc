/*
 * Runs the server program as a child process whose life hangs on a pipe. The constructor forks and
 * execs it with the pipe's read end as standard input, then polls the output file until the port
 * line is there. The parent keeps the write end, and closing it asks the child to finish. The
 * stored process id guards the signals and the stop, which do nothing once the child is reaped.
 */
#include "GameServerProcess.h"

#include <testsupport/Files.h>
#include <testsupport/Waiting.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace asyncclient::test {

namespace {

// The port of the server's first output line "port N", 0 while there is none.
unsigned short portOf(const std::string& output)
{
    // The newline is required because the file is polled while being written: "port 40" of a
    // coming "port 40123" would otherwise pass as port 40.
    if (output.rfind("port ", 0) != 0 || output.find('\n') == std::string::npos)
        return 0;
    const long port = std::strtol(output.c_str() + 5, nullptr, 10);
    return port > 0 && port < 65536 ? static_cast<unsigned short>(port) : 0;
}

} // namespace

GameServerProcess::GameServerProcess(const std::string& program, const std::string& certFile,
                                     const std::string& keyFile, const std::string& worldText,
                                     const std::string& folder)
{
    const std::string world = folder + "/gameserver-world.txt";
    const std::string output = folder + "/gameserver-output.txt";
    testsupport::writeFile(world, worldText);
    // argv points into these strings, so they must stay unchanged until execv.
    std::vector<std::string> words = {program, "--cert", certFile, "--key", keyFile, "--world", world};
    std::vector<char*> argv;
    for (auto& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    int pipe[2];
    // Close-on-exec keeps the pipe's write end out of the server, which would otherwise hold its
    // own input open and never see it end. dup2 clears the flag on descriptors 0 to 2.
    const int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (out < 0 || ::pipe2(pipe, O_CLOEXEC) != 0) {
        _error = "no output file or pipe for the server";
        if (out >= 0)
            ::close(out);
        return;
    }
    _pid = ::fork();
    if (_pid == 0) {
        ::dup2(pipe[0], 0);
        ::dup2(out, 1);
        ::dup2(out, 2);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(pipe[0]);
    ::close(out);
    _input = pipe[1];
    if (_pid < 0) {
        _error = "fork failed";
        return;
    }
    testsupport::waitFor([&] { return (_port = portOf(testsupport::readFile(output))) != 0; },
                         std::chrono::seconds(20));
    if (!_port)
        _error = "the server printed no port: " + testsupport::readFile(output);
}

GameServerProcess::~GameServerProcess() { stop(); }

bool GameServerProcess::freeze() { return _pid > 0 && ::kill(_pid, SIGSTOP) == 0; }

bool GameServerProcess::thaw() { return _pid > 0 && ::kill(_pid, SIGCONT) == 0; }

int GameServerProcess::stop()
{
    if (_pid <= 0)
        return -1;
    // A stopped process cannot react to its input closing.
    thaw();
    if (_input >= 0)
        ::close(_input);
    _input = -1;
    int status = 0;
    const bool ended =
        testsupport::waitFor([&] { return ::waitpid(_pid, &status, WNOHANG) == _pid; }, std::chrono::seconds(20));
    if (!ended) {
        ::kill(_pid, SIGKILL);
        ::waitpid(_pid, &status, 0);
    }
    // Makes a later call, such as the destructor's, return at once instead of signalling a reused
    // process id.
    _pid = -1;
    return ended && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace asyncclient::test
