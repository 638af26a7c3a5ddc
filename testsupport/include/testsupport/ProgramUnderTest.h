#pragma once
// The one way tests, tools and benchmarks start the program under test
// (kestrevale, kvscreen): with loopback or empty hosts in its settings, and
// in a network that ends at loopback.
//
// Contract:
// - A process that links this starter runs, from its first instruction, in
//   a network namespace of its own: loopback up, and a device that drops
//   every packet holding the default route (the program's internet probe
//   sees a connection; nothing leaves) and 192.0.2.1/24 (the local-network
//   screens find a network without peers). The test's servers, its clients
//   and the program share that loopback, so a host a test names on
//   127.0.0.1 is reached, and a host nobody set fails instead of going out.
//   It needs root; without the namespace no program starts (unless it runs
//   in a namespace of the test's) and error() says why.
// - Before the start, the program's settings file gets every outside host
//   it does not name yet: a loopback port nobody answers, or an empty value
//   that turns an optional service off (loopbackHostSettings()). The file
//   is <data home>/Vornhale/<program name>/UserDefault.xml; the data home is
//   XDG_DATA_HOME of the program's environment, or a fresh folder of the
//   starter when there is none. A test that runs a server of its own writes
//   its host there first. A file the starter cannot add to (one without its
//   closing root element) stops the start unless it names every host.
// - argv[0] is the program's path. Options: entries "NAME=value" over the
//   test's own environment; a namespace of the test's own (NetnsPair) to run
//   in instead, through ip netns exec; a command the program runs under
//   (strace ...); files that get its output and its errors (appended;
//   inherited when empty); the folder it starts in (the test's when empty).
// - The program leads a process group of its own; stop() and the destructor
//   send that group SIGTERM, then SIGKILL after 60 s.
//
//   testsupport::ProgramOptions options;
//   options.environment = {"DISPLAY=" + x.display(), "XDG_DATA_HOME=" + home.path()};
//   testsupport::ProgramUnderTest program({KV_BINARY_ROOT "/bin/kestrevale", "--window"}, options);
//   ASSERT_TRUE(program.started()) << program.error();
#include <chrono>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

class TempDir;

// The settings file of the program at programPath under that data home:
// <data home>/Vornhale/<program name>/UserDefault.xml.
std::string settingsFileOf(const std::string& dataHome, const std::string& programPath);

struct ProgramOptions {
    std::vector<std::string> environment;
    std::string netns;
    std::vector<std::string> wrapper;
    std::string outputFile;
    std::string errorFile;
    std::string workingDirectory;
};

class ProgramUnderTest {
public:
    explicit ProgramUnderTest(std::vector<std::string> argv, ProgramOptions options = {});
    ~ProgramUnderTest();
    ProgramUnderTest(const ProgramUnderTest&) = delete;
    ProgramUnderTest& operator=(const ProgramUnderTest&) = delete;

    bool started() const { return _started; }
    // Why the program did not start; empty when it did.
    const std::string& error() const { return _error; }
    // The process id while it runs, -1 once it has been waited for.
    int pid() const { return _pid; }
    const std::string& dataHome() const { return _dataHome; }
    const std::string& settingsFile() const { return _settingsFile; }

    // Whether it still runs (it is reaped once it has ended).
    bool running();
    // The exit code; -1 while it still runs after the limit or when it crashed.
    int waitUpTo(std::chrono::seconds limit);
    // The exit code; -1 when it had to be killed after the limit or crashed.
    int wait(std::chrono::seconds limit);
    // SIGTERM to its group, SIGKILL after 60 s; the exit code as wait's.
    int stop();

private:
    bool _prepare(const std::vector<std::string>& argv, const ProgramOptions& options);
    void _spawn(const std::vector<std::string>& argv, const ProgramOptions& options);

    std::unique_ptr<TempDir> _ownHome;
    std::string _dataHome, _settingsFile, _error;
    std::vector<std::string> _environment;
    bool _started = false;
    int _pid = -1;
    int _status = -1;
};

// The hosts the starter gives the program, as lines of its settings file
// ("    <key>value</key>" each): for a test that writes a file the starter
// cannot add to.
std::string loopbackHostSettings();
// The same hosts as keys and values, for a test that runs the application
// in its own process.
std::vector<std::pair<std::string, std::string>> loopbackHosts();

// argv after the program, from the words of a test's own argument text
// (split at white space, no quoting).
std::vector<std::string> withArguments(std::vector<std::string> argv, const std::string& words);

// Whether this process runs in its private network; why not, otherwise.
bool inPrivateNetwork(std::string* why = nullptr);

} // namespace testsupport
