#pragma once
// The developer's remote console: a line-oriented text protocol on TCP,
// served by one thread ("gx::Console"). Each line names a command and its
// arguments; the server answers and sends the prompt "> \0". Command callbacks
// run on the console thread; anything that touches the director, the scene or
// GL is handed to the main thread through the dispatcher given at
// construction (the director's scheduler by default), and that work writes
// its own answer, ended by a prompt, to the client if it is still connected.
// It listens on loopback only (127.0.0.1 unless another 127.x.y.z address is
// set); any other bind address is refused, and so is a peer that is not local.
// Clients are read without waiting: a line runs once its "\n" has arrived, so
// a client that stops in the middle of a line holds up nobody else and is
// closed when no byte of that line arrives within the read time-out (5 s).
// A client that sends nothing at all is closed after the idle time-out (two
// minutes): idle clients would otherwise keep every place of the read set
// and lock everybody else out.
// A line over kMaxLine characters is discarded whole and answered with
// "Line too long!"; an upload line may reach kMaxUploadLine. A line that
// looks like HTTP (a request line or a header) closes the connection at once
// and nothing after it runs: a web page cannot drive the console.
// Answers are sent without waiting: a client that does not read them, so
// that its socket buffer fills, is closed rather than waited for.
// A client that hangs up is closed and forgotten. While clients cannot be
// accepted (no descriptor left) the console tries again after a pause that
// doubles up to a second, and logs it once. "upload" writes only plain
// file names inside the upload folder and never over a protected name: the
// user defaults, every name of gx::WrittenFiles (the files the program
// writes, registered by their writers), what the application adds, and the
// copies of any of them kept aside as damaged ("<name>.unreadable", ...).
// The application adds its own commands with addCommand.

#include "gx/GXGeometry.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace gx {

class GXNode;

class Console {
public:
    struct Command {
        std::string name;
        std::string help;
        std::function<void(int socket, const std::string& args)> callback;
    };
    using CommandMap = std::map<std::string, Command>;
    using Dispatcher = std::function<void(std::function<void()>)>;

    // What the console needs of the GUI layers, registered by them at start-up.
    struct UIHooks {
        // Whether a node is a button (for "buttons").
        std::function<bool(GXNode*)> isButton;
        // The switch that makes every control show its assigned name ("showButtons").
        std::function<void(bool)> setShowControlNames;
        // Shows or hides the notch-layout preview of the running screen; false
        // when the running scene is not a screen ("iphoneXLayout").
        std::function<bool(bool show)> showIphoneXLayout;
    };

    static constexpr const char* kVersion = "2.1.5";
    static constexpr std::size_t kMaxReadSet = 64;
    static constexpr std::size_t kMaxLine = 511;
    static constexpr std::size_t kMaxUploadLine = 16 * 1024 * 1024;

    // Whether a line is an HTTP request line ("POST / HTTP/1.1", "GET /x") or
    // header ("Host: ..."): what a web page's request to a loopback port
    // starts with. Shared with every line-oriented loopback server.
    static bool looksLikeHttp(const std::string& line);

    // Without a dispatcher, main-thread work goes through the shared director's scheduler.
    explicit Console(Dispatcher dispatcher = Dispatcher());
    ~Console();
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;

    // Port 0 lets the system pick one; getPort tells which.
    bool listenOnTCP(int port);
    bool listenOnFileDescriptor(int socket);
    void stop();
    bool isRunning() const { return m_running; }
    int getPort() const { return m_port; }
    // The numeric IPv4 address listened on; "127.0.0.1" unless changed before
    // listenOnTCP, which refuses an address outside 127.0.0.0/8.
    void setBindAddress(const std::string& address) { m_bindAddress = address; }
    const std::string& getBindAddress() const { return m_bindAddress; }

    // Commands may be added while the console runs (the application adds its own after starting it).
    void addCommand(const Command& command, const std::string& category);
    // A copy: the table may change on another thread.
    std::map<std::string, CommandMap> getCommandsByCategory() const;
    CommandMap getCommands(const std::string& category = std::string()) const;

    // Queues a debug message for every client while forwarding is on.
    void log(const char* text);
    bool isForwardingDebugMessages() const { return m_forwardDebugMessages; }
    void setForwardingDebugMessages(bool on) { m_forwardDebugMessages = on; }

    void setUIHooks(UIHooks hooks) { m_uiHooks = std::move(hooks); }
    const UIHooks& getUIHooks() const { return m_uiHooks; }

    const std::string& getUploadDirectory() const { return m_uploadDirectory; }
    void setUploadDirectory(const std::string& directory) { m_uploadDirectory = directory; }
    // File names "upload" never writes (compared without regard to case).
    void addProtectedUploadName(const std::string& name);
    bool isProtectedUploadName(const std::string& name) const;

    // Sends formatted text (cut at 16386 characters) without its terminating
    // zero, without waiting: what the client's socket buffer cannot take is lost.
    static int dprintf(int socket, const char* format, ...) __attribute__((format(printf, 2, 3)));
    static std::vector<std::string> split(const std::string& text, char delimiter);
    static std::vector<std::string>& split(const std::string& text, char delimiter, std::vector<std::string>& out);

    // For main-thread work of a command: sends only while the client that
    // asked is still connected (a closed socket number may be reused).
    std::uint64_t clientToken(int socket) const;
    void sendToClient(int socket, std::uint64_t token, const std::string& text);
    // Closes a client and forgets it ("exit", hang-ups, read errors).
    void closeClient(int socket);
    // Runs work on the main thread through the dispatcher.
    void dispatch(std::function<void()> work);

    // Connected clients (those being served).
    std::size_t clientCount() const;
    // Tries to accept a client that failed for want of descriptors or memory.
    std::size_t failedAccepts() const { return m_failedAccepts; }
    // How long a started line may wait for its next byte before its client is closed.
    void setClientReadTimeout(std::chrono::milliseconds timeout) { m_clientReadTimeout = timeout; }
    // How long a client with no line started may stay silent before it is closed.
    void setClientIdleTimeout(std::chrono::milliseconds timeout) { m_clientIdleTimeout = timeout; }
    int getTouchId() const { return m_touchId; }
    void setTouchId(int id) { m_touchId = id; }

private:
    // What a client has sent of its current line (console thread only).
    struct ClientInput {
        std::string line;
        bool discarding = false;
        std::chrono::steady_clock::time_point lastByte;
    };

    void loop();
    void acceptClient();
    void pauseAccepting(int error);
    void serveReadyClients(void* readySet);
    bool readClient(int socket);
    bool takeByte(int socket, ClientInput& input, char c);
    // Sends on the console thread; a client that cannot take it all is closed after its turn.
    void reply(int socket, const char* data, std::size_t size);
    bool handleLine(int socket, const std::string& line);
    void runLine(int socket, const std::string& line);
    void closeSlowClients();
    bool findCommand(const std::string& name, Command& out) const;
    void flushDebugMessages();
    void shutdownSockets();
    void addEngineCommands();

    int m_listenSocket = -1;
    int m_port = 0;
    std::string m_bindAddress = "127.0.0.1";
    std::vector<int> m_clients;
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_stopRequested{false};
    std::string m_uploadDirectory;
    std::set<std::string> m_protectedUploadNames;
    mutable std::mutex m_commandsMutex;
    std::map<std::string, CommandMap> m_commands;
    std::atomic<bool> m_forwardDebugMessages{false};
    std::mutex m_messagesMutex;
    std::vector<std::string> m_debugMessages;
    // Connected clients and their tokens, shared with main-thread answers.
    mutable std::mutex m_clientsMutex;
    std::map<int, std::uint64_t> m_clientTokens;
    std::uint64_t m_nextToken = 1;
    std::map<int, ClientInput> m_inputs;
    // Clients whose answers did not fit in their socket buffer (console thread only).
    std::set<int> m_unwritable;
    // Accepting paused until m_acceptResume (console thread only).
    std::chrono::milliseconds m_acceptPause{0};
    std::chrono::steady_clock::time_point m_acceptResume;
    std::atomic<std::size_t> m_failedAccepts{0};
    std::atomic<std::chrono::milliseconds> m_clientReadTimeout{std::chrono::seconds(5)};
    std::atomic<std::chrono::milliseconds> m_clientIdleTimeout{std::chrono::minutes(2)};
    std::atomic<int> m_touchId{0};
    Dispatcher m_dispatcher;
    UIHooks m_uiHooks;
    std::thread m_thread;
};

// The engine's own commands, registered by the constructor in category "Common".
void registerConsoleEngineCommands(Console& console);

} // namespace gx
