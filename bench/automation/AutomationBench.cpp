// Steps per second through the automation server (step_matches and invoke
// of "I wait 0 frames", 200 steps a round) against a loopback echo of the
// same lines, and searches per second of StepContext::findNodeByName in a
// 10,000-node scene against a plain tree of the same shape. Prints both
// ratios after the runs.
#include "cucumbersteps/server/CucumberServerImpl.h"
#include "cucumbersteps/step_definitions/StepContext.h"
#include "cucumbersteps/step_definitions/StepDefinitions.h"

#include "gx/GXNode.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kSteps = 200;
// Filled by the benchmarks and read by main. The library may call a function several times while
// it looks for an iteration count; each call overwrites its entry, so the last run is the one that
// stays.
std::map<std::string, double> s_rates;

// Takes the port in host byte order. The returned socket is blocking and belongs to the caller,
// who closes it.
int connectTo(std::uint16_t port)
{
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    return s;
}

// Sends one line and reads one answer line; false when the peer closed.
bool exchange(int socket, const std::string& line, std::string& buffer)
{
    // MSG_NOSIGNAL turns a write to a closed peer into an error return; otherwise SIGPIPE would
    // end the whole process.
    if (send(socket, line.data(), line.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(line.size()))
        return false;
    char chunk[4096];
    // TCP keeps no line borders, so an answer may come in several pieces or already lie in the
    // buffer from the last call.
    while (buffer.find('\n') == std::string::npos) {
        const ssize_t n = recv(socket, chunk, sizeof chunk, 0);
        if (n <= 0)
            return false;
        buffer.append(chunk, static_cast<std::size_t>(n));
    }
    // Removes only the first line. Bytes after it stay for the next call: "ok\nab" leaves "ab".
    buffer.erase(0, buffer.find('\n') + 1);
    return true;
}

const std::string kMatch = "[\"step_matches\",{\"name_to_match\":\"I wait 0 frames\"}]\n";

// The invoke line for the step's id, as the runner sends it back after matching.
std::string invokeLine()
{
    // The id is looked up at run time, so the step definitions must be linked first. If nothing
    // matches, at(0) throws.
    const std::string id = cucumber::internal::StepManager::instance().stepMatches("I wait 0 frames").at(0).id;
    return "[\"invoke\",{\"id\":\"" + id + "\",\"args\":[\"0\"]}]\n";
}

// Records the rate under the name, for the ratios printed at the end.
void runSteps(benchmark::State& state, int socket, const std::string& invoke, const char* name)
{
    // One step is two round trips, match and then invoke. Ten iterations are 2000 steps and 4000
    // exchanges; if they take 0.5 s, the recorded rate is 4000 steps per second.
    std::string buffer;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        for (int i = 0; i < kSteps; ++i)
            if (!exchange(socket, kMatch, buffer) || !exchange(socket, invoke, buffer)) {
                // Returns before the rate is stored, so a broken run does not put a false figure
                // into the ratios.
                state.SkipWithError("the connection closed");
                return;
            }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double steps = static_cast<double>(state.iterations() * kSteps);
    // kIsRate makes the library divide by the elapsed time, so the counter takes the plain total,
    // while s_rates needs the division done by hand.
    state.counters["steps/s"] = benchmark::Counter(steps, benchmark::Counter::kIsRate);
    s_rates[name] = steps / seconds;
}

void BM_WaitZeroFramesOverTheWire(benchmark::State& state)
{
    CucumberSteps::linkStepDefinitions();
    auto server = cucumber::CucumberServerImpl::create();
    // Port 0 asks for any free port, and the one chosen is read back through port() for the
    // connection.
    server->listen(0);
    server->start();
    const int socket = connectTo(server->port());
    runSteps(state, socket, invokeLine(), "wire");
    close(socket);
}

// A loopback server that sends every line back as it came.
class EchoServer {
public:
    EchoServer()
    {
        _listener = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(_listener, reinterpret_cast<sockaddr*>(&a), sizeof a);
        // Listening starts before the constructor returns, so a client can connect at once, even
        // if the thread has not yet reached accept.
        listen(_listener, 1);
        socklen_t len = sizeof a;
        // The address was bound with port 0, so only the system knows the real port; it is read
        // back here in network byte order.
        getsockname(_listener, reinterpret_cast<sockaddr*>(&a), &len);
        port = ntohs(a.sin_port);
        // Started last, when the listener it uses is already set up.
        _thread = std::thread([this] { serve(); });
    }
    ~EchoServer()
    {
        // serve() returns only after its one client has closed, so the client must connect and
        // close its socket before this object is destroyed, or the join does not end.
        _thread.join();
        close(_listener);
    }
    std::uint16_t port = 0;

private:
    void serve()
    {
        const int client = accept(_listener, nullptr, nullptr);
        char chunk[4096];
        // Echoes whatever bytes arrive, whole lines or not; exchange() puts the lines together
        // again. The loop ends when recv gives 0 on a close or a negative value on an error.
        for (ssize_t n; (n = recv(client, chunk, sizeof chunk, 0)) > 0;)
            send(client, chunk, static_cast<std::size_t>(n), MSG_NOSIGNAL);
        close(client);
    }
    int _listener = -1;
    std::thread _thread;
};

void BM_SameLinesEchoedOnLoopback(benchmark::State& state)
{
    EchoServer echo;
    const int socket = connectTo(echo.port);
    // The echo never reads the line, so the id needs no lookup in the step manager.
    runSteps(state, socket, "[\"invoke\",{\"id\":\"58\",\"args\":[\"0\"]}]\n", "echo");
    close(socket);
}

// 100 branches of 99 nodes under the scene: 10,000 nodes, the named one last.
gx::GXNode* makeScene()
{
    // The root is handed over with one retain, which the caller gives back through release().
    gx::GXNode* root = gx::GXNode::create();
    root->retain();
    for (int b = 0; b < 100; ++b) {
        gx::GXNode* branch = gx::GXNode::create();
        branch->setAssignedName("branch");
        root->addChild(branch);
        for (int i = 0; i < 99; ++i) {
            gx::GXNode* leaf = gx::GXNode::create();
            // Only the last leaf of the last branch gets the searched name, so a depth-first
            // search in child order passes every other node before it.
            leaf->setAssignedName(b == 99 && i == 98 ? "target" : "leaf");
            branch->addChild(leaf);
        }
    }
    return root;
}

void BM_FindNodeByNameIn10000Nodes(benchmark::State& state)
{
    // The scene is built before the clock starts, so the rate covers the searches alone.
    gx::GXNode* root = makeScene();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        benchmark::DoNotOptimize(CucumberSteps::StepContext::findNodeByName("target", root));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.counters["searches/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    s_rates["find"] = static_cast<double>(state.iterations()) / seconds;
    root->release();
}

struct PlainNode {
    std::string name;
    std::vector<std::unique_ptr<PlainNode>> children;
};

// Depth-first, testing each child before going down into it. The name of the starting node itself
// is not compared. Returns null when nothing matches; a found pointer stays owned by the tree.
const PlainNode* plainFind(const PlainNode& node, const std::string& name)
{
    for (const auto& child : node.children) {
        if (child->name == name)
            return child.get();
        if (const PlainNode* found = plainFind(*child, name))
            return found;
    }
    return nullptr;
}

void BM_SameSearchInAPlainTree(benchmark::State& state)
{
    PlainNode root;
    for (int b = 0; b < 100; ++b) {
        auto branch = std::make_unique<PlainNode>();
        branch->name = "branch";
        for (int i = 0; i < 99; ++i)
            branch->children.push_back(
                std::make_unique<PlainNode>(PlainNode{b == 99 && i == 98 ? "target" : "leaf", {}}));
        // The unique_ptr cannot be copied, so the finished branch is moved in and the local is
        // left null.
        root.children.push_back(std::move(branch));
    }
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        benchmark::DoNotOptimize(plainFind(root, "target"));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.counters["searches/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    s_rates["plain"] = static_cast<double>(state.iterations()) / seconds;
}

// Measured in wall time, since much of a step passes in the server's thread and in socket waits
// that this thread's CPU time would leave out.
BENCHMARK(BM_WaitZeroFramesOverTheWire)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK(BM_SameLinesEchoedOnLoopback)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK(BM_FindNodeByNameIn10000Nodes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SameSearchInAPlainTree)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // A command-line filter can leave either benchmark out. Checking both keys first keeps
    // operator[] from inserting a zero and dividing by it. Rates of 5,000 and 20,000 print 0.250.
    if (s_rates.count("wire") && s_rates.count("echo"))
        std::printf("wire steps/s %.0f, echoed lines %.0f steps/s: the server runs at %.3f of the echo's rate\n",
                    s_rates["wire"], s_rates["echo"], s_rates["wire"] / s_rates["echo"]);
    if (s_rates.count("find") && s_rates.count("plain"))
        std::printf("findNodeByName %.0f searches/s in 10,000 nodes, plain tree %.0f: ratio %.3f\n", s_rates["find"],
                    s_rates["plain"], s_rates["find"] / s_rates["plain"]);
    return 0;
}
