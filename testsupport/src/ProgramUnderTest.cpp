// The program under test: the private network of the process that starts
// it, the loopback hosts of its settings, and its process.
#include "testsupport/ProgramUnderTest.h"

#include "testsupport/Files.h"

#include "NetworkOrigin.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <regex>
#include <sstream>
#include <thread>

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Moves the test process into a network namespace of its own during static initialization, then
// starts programs whose settings point at loopback. The constructor of ProgramUnderTest checks
// that network, lets _prepare settle the data folder and complete the settings file, and calls
// _spawn if both went well; otherwise _error says why and nothing runs. From then on _pid is the
// state the methods share: positive while the child is unreaped, -1 once running() or wait() has
// collected it. The child leads its own process group, so signals reach its helpers too.
extern char** environ;

namespace testsupport {

namespace {

using namespace std::chrono_literals;

struct Host {
    const char* key;
    const char* value; // empty: the service is turned off
    // Other keys that may name the same host; unused places are null and are skipped by named().
    const char* alsoNamedBy[2];
};

// Port 9 of loopback: nobody listens there, so a connection is refused at once.
const Host kHosts[] = {
    {"accountApiHost", "127.0.0.1:9/", {}},
    {"siteApiBase", "127.0.0.1:9/", {}},
    {"passwordStrengthHost", "127.0.0.1:9/", {}},
    {"asyncServerName", "127.0.0.1:9", {"customAsyncServerName", "hostname"}},
    {"tutorialVideoHost", "127.0.0.1:9", {}},
    {"newsFeedAddress", "", {}},
    {"analyticsHost", "", {}},
    {"statusPageHost", "", {}},
    {"statusTestHost", "", {}},
};

// Gives 0 when the folder can't be opened, which the caller's test for exactly one thread refuses
// as well.
int threadCount()
{
    int count = 0;
    if (DIR* dir = ::opendir("/proc/self/task")) {
        while (const dirent* item = ::readdir(dir))
            count += item->d_name[0] != '.';
        ::closedir(dir);
    }
    return count;
}

// The default route goes into a dummy device, or an ifb device where the
// kernel has no dummy: both drop whatever they are given. The device has a
// documentation address and takes multicast, so the local-network screens
// find a network of one machine.
std::string joinPrivateNetwork()
{
    if (::geteuid() != 0)
        return "the private network needs root";
    // unshare moves the calling thread alone: threads that already ran would stay in the old
    // network.
    if (threadCount() != 1)
        return "threads ran before the private network was made";
    // Opened before unshare, because afterwards this path leads to the new namespace. The
    // descriptor is close-on-exec, so started programs don't inherit it.
    const int origin = ::open("/proc/self/ns/net", O_RDONLY | O_CLOEXEC);
    if (::unshare(CLONE_NEWNET) != 0) {
        if (origin >= 0)
            ::close(origin);
        return std::string("unshare(CLONE_NEWNET): ") + std::strerror(errno);
    }
    originalNetwork() = origin;
    // A new namespace starts with loopback down and without routes, so both are set up here. The
    // first failing step ends the chain and gives a status other than 0.
    const int status = std::system("{ ip link set lo up && { ip link add kvsink type dummy 2>/dev/null || "
                                   "ip link add kvsink type ifb; } && ip link set kvsink multicast on up && "
                                   "ip addr add 192.0.2.1/24 dev kvsink && ip route add default dev kvsink; } "
                                   ">/dev/null 2>&1");
    return status == 0 ? std::string() : "ip could not bring up loopback and the sink route";
}

const std::string& privateNetworkError()
{
    // The static makes the attempt happen once; later callers get the stored result, empty on
    // success.
    static const std::string error = joinPrivateNetwork();
    return error;
}

// Made while the process is one thread, before any test or server starts:
// everything the process starts later shares it.
[[maybe_unused]] const bool kJoinedAtStart = (privateNetworkError(), true);

// The file name without its last extension: "/opt/a/Tool.bin" gives "Tool", "a.b.c" gives "a.b". A
// leading dot is kept, so ".tool" stays whole, and a path without a slash works because npos + 1
// is 0.
std::string programName(const std::string& path)
{
    std::string name = path.substr(path.rfind('/') + 1);
    const std::size_t dot = name.rfind('.');
    return dot != std::string::npos && dot > 0 ? name.substr(0, dot) : name;
}

// A host with a value becomes an element with text, an empty one a self-closed element:
// newsFeedAddress gives "<newsFeedAddress/>".
std::string hostLine(const Host& host)
{
    const std::string key = host.key;
    return *host.value ? "    <" + key + ">" + host.value + "</" + key + ">\n" : "    <" + key + "/>\n";
}

// The entries of a settings file: key to text, the first of a key winning.
std::map<std::string, std::string> entries(const std::string& text)
{
    std::map<std::string, std::string> found;
    const std::regex entry("<([A-Za-z_][-A-Za-z0-9_.]*)\\s*/>|<([A-Za-z_][-A-Za-z0-9_.]*)>([^<]*)</\\2>");
    // Group 1 is the key of a self-closed element, whose text group 3 is then unmatched and reads
    // as empty. Text may hold no "<", so a root element with children doesn't match and the search
    // goes on inside it.
    for (std::sregex_iterator it(text.begin(), text.end(), entry), end; it != end; ++it)
        found.emplace((*it)[1].matched ? (*it)[1].str() : (*it)[2].str(), (*it)[3].str());
    return found;
}

// A host the file names: an optional one by its key alone, the others only
// with a value (an empty one reads as unset, which is the outside host).
bool named(const std::map<std::string, std::string>& found, const Host& host, std::string& error)
{
    for (const char* key : {host.key, host.alsoNamedBy[0], host.alsoNamedBy[1]}) {
        // The first key found decides; the later names are then not looked at.
        const auto it = key ? found.find(key) : found.end();
        if (it == found.end())
            continue;
        if (!*host.value || !it->second.empty())
            return true;
        // Still returns true, so that no second entry is added for the key; the caller sees the
        // failure by the filled error.
        error = std::string("the settings name ") + key + " without a host, which is the outside one";
        return true;
    }
    return false;
}

// Adds the hosts the file doesn't name and leaves its own entries as they are. The error must be
// empty on entry, as it doubles as the result of the loop.
bool addLoopbackHosts(const std::string& file, std::string& error)
{
    std::error_code ignored;
    std::string text = std::filesystem::exists(file, ignored) ? readFile(file) : std::string();
    const auto found = entries(text);
    std::string lines;
    for (const Host& host : kHosts)
        if (!named(found, host, error))
            lines += hostLine(host);
    // Nothing to add means nothing to write: a file that names all hosts is left untouched.
    if (!error.empty() || lines.empty())
        return error.empty();
    // The last closing tag is taken, so the lines become the last children of the root. The cases
    // below cover a blank or absent file, a root with an end tag and a self-closed root.
    std::size_t at = text.rfind("</userDefaultRoot>");
    if (text.find_first_not_of(" \t\r\n") == std::string::npos)
        text = "<?xml version=\"1.0\"?>\n<userDefaultRoot>\n" + lines + "</userDefaultRoot>\n";
    else if (at != std::string::npos)
        text.insert(at, lines);
    else if ((at = text.find("<userDefaultRoot/>")) != std::string::npos)
        text.replace(at, 18, "<userDefaultRoot>\n" + lines + "</userDefaultRoot>");
    else
        return (error = file + " has no end to add the loopback hosts to: put loopbackHostSettings() in it"), false;
    writeFile(file, text);
    return true;
}

// The value the program will be given for a name: the process's own, replaced by an entry of the
// list if one matches.
std::string variable(const std::vector<std::string>& environment, const std::string& name)
{
    std::string value;
    if (const char* own = std::getenv(name.c_str()))
        value = own;
    for (const std::string& entry : environment)
        if (entry.rfind(name + "=", 0) == 0)
            value = entry.substr(name.size() + 1);
    return value;
}

std::vector<std::string> mergedEnvironment(const std::vector<std::string>& over)
{
    std::vector<std::string> merged;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        // The name keeps its "=", so that an override of PATH= doesn't also remove PATH_EXTRA=.
        const std::string name = entry.substr(0, entry.find('=') + 1);
        bool replaced = false;
        for (const std::string& mine : over)
            replaced = replaced || mine.rfind(name, 0) == 0;
        if (!replaced)
            merged.push_back(entry);
    }
    merged.insert(merged.end(), over.begin(), over.end());
    return merged;
}

// The pointers lead into the strings of texts, which must neither change nor go away while they
// are used. The closing null is what exec expects at the end of both lists.
std::vector<char*> pointers(std::vector<std::string>& texts)
{
    std::vector<char*> out;
    for (std::string& text : texts)
        out.push_back(text.data());
    out.push_back(nullptr);
    return out;
}

} // namespace

std::string loopbackHostSettings()
{
    std::string lines;
    for (const Host& host : kHosts)
        lines += hostLine(host);
    return lines;
}

std::vector<std::pair<std::string, std::string>> loopbackHosts()
{
    std::vector<std::pair<std::string, std::string>> hosts;
    for (const Host& host : kHosts)
        hosts.emplace_back(host.key, host.value);
    return hosts;
}

// Splits at white space alone; quotes have no meaning, so an argument with a space can't be passed
// this way.
std::vector<std::string> withArguments(std::vector<std::string> argv, const std::string& words)
{
    std::istringstream in(words);
    for (std::string word; in >> word;)
        argv.push_back(word);
    return argv;
}

bool inPrivateNetwork(std::string* why)
{
    // On success this clears the caller's text.
    if (why)
        *why = privateNetworkError();
    return privateNetworkError().empty();
}

std::string settingsFileOf(const std::string& dataHome, const std::string& programPath)
{
    return dataHome + "/Vornhale/" + programName(programPath) + "/UserDefault.xml";
}

// A program with a namespace of its own in options.netns doesn't depend on this process's network,
// so that check is skipped for it.
ProgramUnderTest::ProgramUnderTest(std::vector<std::string> argv, ProgramOptions options)
{
    if (argv.empty())
        _error = "no program named";
    else if (options.netns.empty() && !inPrivateNetwork(&_error))
        _error = "no private network: " + _error;
    else if (_prepare(argv, options))
        _spawn(argv, options);
    if (!_started)
        std::fprintf(stderr, "ProgramUnderTest: %s\n", _error.c_str());
}

// stop() runs before the members are destroyed, so the process is gone before its temporary data
// folder. It can block for the time stop() allows.
ProgramUnderTest::~ProgramUnderTest() { stop(); }

bool ProgramUnderTest::_prepare(const std::vector<std::string>& argv, const ProgramOptions& options)
{
    _environment = options.environment;
    _dataHome = variable(_environment, "XDG_DATA_HOME");
    // A relative path counts as unset. The object then owns a temporary folder for as long as it
    // lives.
    if (_dataHome.empty() || _dataHome[0] != '/') {
        _ownHome = std::make_unique<TempDir>();
        _dataHome = _ownHome->path();
        _environment.push_back("XDG_DATA_HOME=" + _dataHome);
    }
    _settingsFile = settingsFileOf(_dataHome, argv[0]);
    return addLoopbackHosts(_settingsFile, _error);
}

void ProgramUnderTest::_spawn(const std::vector<std::string>& argv, const ProgramOptions& options)
{
    std::vector<std::string> command;
    // The parts nest from the outside in: namespace, wrapper, program. The first word is what gets
    // spawned and what a failure message names.
    if (!options.netns.empty())
        command = {"ip", "netns", "exec", options.netns};
    command.insert(command.end(), options.wrapper.begin(), options.wrapper.end());
    command.insert(command.end(), argv.begin(), argv.end());
    std::vector<std::string> environment = mergedEnvironment(_environment);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    // Actions run in the order they are added: the files are opened before the change of folder,
    // so relative names count from the caller's folder. O_APPEND lets both streams share one file
    // without overwriting each other.
    if (!options.outputFile.empty())
        posix_spawn_file_actions_addopen(&files, 1, options.outputFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (!options.errorFile.empty())
        posix_spawn_file_actions_addopen(&files, 2, options.errorFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (!options.workingDirectory.empty())
        posix_spawn_file_actions_addchdir_np(&files, options.workingDirectory.c_str());
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    // Group 0 means a new group with the child's own pid as its number, which is what makes
    // kill(-_pid) valid.
    posix_spawnattr_setpgroup(&attributes, 0);
    pid_t pid = -1;
    const int failed = posix_spawnp(&pid, command[0].c_str(), &files, &attributes, pointers(command).data(),
                                    pointers(environment).data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&files);
    if (failed != 0) {
        _error = "cannot start " + command[0] + ": " + std::strerror(failed);
        return;
    }
    _pid = pid;
    _started = true;
}

// Also collects the exit status. Clearing _pid with it matters: a reaped pid may be given to
// another process, which must get no signal.
bool ProgramUnderTest::running()
{
    int status = 0;
    if (_pid > 0 && ::waitpid(_pid, &status, WNOHANG) == _pid) {
        _pid = -1;
        _status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    return _pid > 0;
}

int ProgramUnderTest::waitUpTo(std::chrono::seconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (running() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(20ms);
    // -1 stands for still running as well as for an end by signal; running() tells them apart.
    return running() ? -1 : _status;
}

int ProgramUnderTest::wait(std::chrono::seconds limit)
{
    const int code = waitUpTo(limit);
    // Still positive means the limit passed. The whole group is killed, and the wait that follows
    // can't hang on a process that got SIGKILL.
    if (_pid > 0) {
        ::kill(-_pid, SIGKILL);
        ::waitpid(_pid, nullptr, 0);
        _pid = -1;
    }
    return code;
}

// SIGTERM first, so the program can shut down in order; wait() kills it if it is still there after
// 60 seconds. For a program that has already ended no signal is sent and the stored status comes
// back.
int ProgramUnderTest::stop()
{
    if (_pid > 0)
        ::kill(-_pid, SIGTERM);
    return wait(60s);
}

} // namespace testsupport
