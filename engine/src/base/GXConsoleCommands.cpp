// The engine's own console commands. Everything that reads or changes the
// director, the scene, the view, the caches or GL runs on the main thread
// through the console's dispatcher and answers from there, ended by a prompt.
#include "gx/GXArray.h"
#include "gx/GXConfiguration.h"
#include "gx/GXConsole.h"
#include "gx/GXDirector.h"
#include "gx/GXEGLViewProtocol.h"
#include "gx/GXFileUtils.h"
#include "gx/GXLog.h"
#include "gx/GXNode.h"
#include "gx/GXScene.h"
#include "gx/GXTextureCache.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <sstream>

namespace gx {

namespace {
// The length is given because construction from the bare literal would stop at the zero. These are
// the same three bytes as the console's own prompt.
const std::string kReplyPrompt("> \0", 3);
const char kInvalidFileName[] = "upload: invalid file name!\r\n";
const char kProtectedFileName[] = "upload: protected file name!\r\n";
const char kCantCreateFile[] = "can't create file!\r\n";
// Sent with sizeof minus one, so the terminating zero stays behind; the three messages above are
// sent with theirs.
const char kDirectorHelp[] =
    "available director directives:\r\n\tpause, pause all scheduled timers, the draw rate will be 4 FPS to reduce "
    "CPU consumption\r\n\tend, exit this app.\r\n\tresume, resume all scheduled timers\r\n\tstop, Stops the "
    "animation. Nothing will be drawn.\r\n\tstart, Restart the animation again, Call this function only if "
    "[director stop] was called earlier\r\n";
const char kTouchHelp[] = "available touch directives:\r\n\ttap x y: simulate touch tap at (x,y)\r\n\tswipe x1 y1 x2 "
                          "y2: simulate touch swipe from (x1,y1) to (x2,y2).\r\n";
const char kDebuggerText[] = "The UI debugger is not part of this build of the program.\r\n"
                             "It has to be enabled when the program is built: configure with its option.\r\n"
                             "Then show or hide it again.\r\n";

// Never waits: a client that does not read its answers loses them.
void sendBytes(int socket, const char* data, std::size_t size)
{
    ::send(socket, data, size, MSG_NOSIGNAL | MSG_DONTWAIT);
}

// Runs produce on the main thread and sends its text and a prompt to the client that asked.
void answerFromMainThread(Console& console, int socket, std::function<std::string()> produce)
{
    // The token is taken now, on the console thread, because the descriptor may belong to another
    // client by the time the work runs. The queued work refers to console, which must outlive it.
    // handleLine sends its prompt as soon as the command returns, so the client usually sees that
    // prompt first, then the answer with a second one.
    const std::uint64_t token = console.clientToken(socket);
    console.dispatch([&console, socket, token, produce] { console.sendToClient(socket, token, produce() + kReplyPrompt); });
}

// Looks before it asks, so a command never brings a director into being; callers have to handle
// null.
GXDirector* director() { return GXDirector::hasSharedInstance() ? GXDirector::sharedDirector() : nullptr; }

// on: 1, off: 0, anything else: -1.
int onOff(const std::string& args) { return args == "on" ? 1 : (args == "off" ? 0 : -1); }

// Visits a node before its children. A node the filter rejects is not printed, but its children
// are still visited and keep their real depth: a match two levels below the scene starts with
// "--".
void walk(GXNode* node, int depth, const std::function<bool(GXNode*)>& filter, std::string& out, int& count)
{
    if (filter(node)) {
        out += std::string(static_cast<std::size_t>(depth), '-') + " " + node->description() + "\r\n";
        ++count;
    }
    // A node may have no array of children. The cast below relies on these arrays holding nodes
    // and nothing else.
    if (GXArray* children = node->getChildren())
        for (GXObject* child : *children)
            walk(static_cast<GXNode*>(child), depth + 1, filter, out, count);
}

// totalFormat must contain exactly one %d, for the count. Without a director or a running scene
// the list is empty and the total is 0.
std::string listNodes(const std::function<bool(GXNode*)>& filter, const char* totalFormat)
{
    std::string out = "\n";
    int count = 0;
    GXDirector* d = director();
    if (d && d->getRunningScene())
        walk(d->getRunningScene(), 0, filter, out, count);
    return out + format(totalFormat, count);
}

std::string unsupported(const std::string& args, const char* supported)
{
    return format("Unsupported argument: '%s'. Supported arguments: %s", args.c_str(), supported);
}

// --- the commands ---

void buttons(Console& console, int socket, const std::string&)
{
    answerFromMainThread(console, socket, [&console] {
        // Read on the main thread. If the hook is not set, no node passes the filter and the total
        // is 0.
        auto isButton = console.getUIHooks().isButton;
        return listNodes([isButton](GXNode* n) { return isButton && isButton(n); }, "Total Buttons: %d\r\n");
    });
}

void showButtons(Console& console, int, const std::string& args)
{
    // Any argument but "on" or "off" is ignored without a message; the client just gets its next
    // prompt.
    const int on = onOff(args);
    if (on < 0)
        return;
    console.dispatch([&console, on] {
        if (console.getUIHooks().setShowControlNames)
            console.getUIHooks().setShowControlNames(on == 1);
    });
}

void config(Console& console, int socket, const std::string&)
{
    answerFromMainThread(console, socket, [] { return GXConfiguration::sharedConfiguration()->getInfo(); });
}

void debugmsg(Console& console, int socket, const std::string& args)
{
    // Handled on the console thread, as it touches only a setting of the console. An argument
    // other than "on" or "off", or none, prints the current state.
    const int on = onOff(args);
    if (on >= 0)
        console.setForwardingDebugMessages(on == 1);
    else
        Console::dprintf(socket, "Debug message is: %s\n", console.isForwardingDebugMessages() ? "on" : "off");
}

// Called by answerFromMainThread, so the file utilities are read on the main thread, where "flush"
// also purges their cache.
std::string fileUtilsInfo()
{
    GXFileUtils* files = GXFileUtils::sharedFileUtils();
    std::string out = "\nSearch Paths:\r\n";
    for (const std::string& p : files->getSearchPaths())
        out += p + "\r\n";
    out += "\r\nResolution Order:\r\n";
    for (const std::string& r : files->getSearchResolutionsOrder())
        out += r + "_r\n";
    out += "_r\nWriteble Path:\r\n" + files->getWritablePath() + "\r\n\nFull Path Cache:\r\n";
    const std::map<std::string, std::string> cache = files->getFullPathCache();
    for (const auto& entry : cache)
        out += entry.first + " -> " + entry.second + "\r\n";
    return out;
}

void fileutils(Console& console, int socket, const std::string& args)
{
    if (args == "flush")
        console.dispatch([] { GXFileUtils::sharedFileUtils()->purgeCachedEntries(); });
    else if (args.empty())
        answerFromMainThread(console, socket, fileUtilsInfo);
    else
        Console::dprintf(socket, "%s", unsupported(args, "'flush' or nothing").c_str());
}

void fps(Console& console, int socket, const std::string& args)
{
    // "on" and "off" are carried out without an answer; anything else asks for the current state.
    const int on = onOff(args);
    if (on >= 0) {
        console.dispatch([on] {
            if (GXDirector* d = director())
                d->setDisplayStats(on == 1);
        });
        return;
    }
    answerFromMainThread(console, socket, [] {
        GXDirector* d = director();
        return format("FPS is: %s\n", d && d->isDisplayStats() ? "on" : "off");
    });
}

// Answers straight from the console thread: the command table has its own lock, and the copy it
// hands out can be walked without holding it.
void help(Console& console, int socket, const std::string&)
{
    static const char header[] = "\r\nAvailable commands:\r\n";
    sendBytes(socket, header, sizeof header);
    std::string out;
    for (const auto& category : console.getCommandsByCategory()) {
        for (const auto& entry : category.second) {
            const std::string& name = entry.first;
            out += "\t" + name;
            // Lines up the help texts at column 32, given tab stops of 8: "fps" has 3 letters and
            // gets 3 tabs, "projection" has 10 and gets 3 - 1 = 2. From 32 letters on the unsigned
            // subtraction would wrap around, which the check prevents.
            if (name.size() < 24)
                out += std::string(3 - name.size() / 8, '\t');
            out += entry.second.help + "\r\n";
        }
    }
    // A single send that does not wait: whatever the client's buffer cannot take is lost.
    sendBytes(socket, out.data(), out.size());
}

void projection(Console& console, int socket, const std::string& args)
{
    if (args.empty()) {
        answerFromMainThread(console, socket, [] {
            // -1 stands for no director, and the range check below keeps it from being used as an
            // index. The order of names has to follow the values of the projection enum.
            const int p = director() ? static_cast<int>(director()->getProjection()) : -1;
            const char* names[] = {"2d", "3d", "custom"};
            return format("Current projection: %s\n", p >= 0 && p <= 2 ? names[p] : "unknown");
        });
    } else if (args == "2d" || args == "3d") {
        const gxDirectorProjection p = args == "2d" ? kGXDirectorProjection2D : kGXDirectorProjection3D;
        console.dispatch([p] {
            if (GXDirector* d = director())
                d->setProjection(p);
        });
    } else {
        Console::dprintf(socket, "Unsupported argument: '%s'. Supported arguments: '2d' or '3d'\n", args.c_str());
    }
}

std::string resolutionInfo()
{
    GXDirector* d = director();
    GXEGLViewProtocol* view = d ? d->getOpenGLView() : nullptr;
    if (!d || !view)
        return "No GL view.\n";
    const GXSize win = d->getWinSize();
    // Points times the scale factor give pixels: 480 points at a factor of 2 are 960 pixels.
    const GXSize pixels = win * d->getContentScaleFactor();
    const GXSize design = view->getDesignResolutionSize();
    const GXPoint origin = view->getVisibleOrigin();
    const GXSize visible = view->getVisibleSize();
    // Cuts off the fraction, so 479.6 is printed as 479. The %d places need an int; a float passed
    // there would be undefined behaviour.
    auto i = [](float f) { return static_cast<int>(f); };
    return format("Window Size:\n\t%d x %d (points)\n\t%d x %d (pixels)\n\t%d x %d (design resolution)\n"
                  "Resolution Policy: %d\nVisible Rect:\n\torigin: %d x %d\n\tsize: %d x %d\n",
                  i(win.width), i(win.height), i(pixels.width), i(pixels.height), i(design.width), i(design.height),
                  static_cast<int>(view->getResolutionPolicy()), i(origin.x), i(origin.y), i(visible.width),
                  i(visible.height));
}

void resolution(Console& console, int socket, const std::string& args)
{
    if (args.empty()) {
        answerFromMainThread(console, socket, resolutionInfo);
        return;
    }
    // "960 640 1" supplies all three numbers. "960 640" fails at the third, and "960 640 1 x"
    // fails because something is left for rest.
    std::istringstream in(args);
    int width = 0, height = 0, policy = -1;
    std::string rest;
    // Anything but three sensible integers leaves the resolution as it is.
    if (!(in >> width >> height >> policy) || (in >> rest) || width <= 0 || height <= 0 || policy < 0 ||
        policy >= kResolutionUnKnown) {
        Console::dprintf(socket, "resolution: invalid arguments.\r\n");
        return;
    }
    console.dispatch([width, height, policy] {
        // Looked up when the work runs, since the director or its view may have gone after the
        // command was read.
        GXDirector* d = director();
        if (d && d->getOpenGLView())
            d->getOpenGLView()->setDesignResolutionSize(static_cast<float>(width), static_cast<float>(height),
                                                        static_cast<ResolutionPolicy>(policy));
    });
}

void scenegraph(Console& console, int socket, const std::string&)
{
    answerFromMainThread(console, socket,
                         [] { return listNodes([](GXNode*) { return true; }, "Total Nodes: %d\r\n"); });
}

void texture(Console& console, int socket, const std::string& args)
{
    if (args == "flush")
        console.dispatch([] { GXTextureCache::sharedTextureCache()->removeAllTextures(); });
    else if (args.empty())
        answerFromMainThread(console, socket,
                             [] { return GXTextureCache::sharedTextureCache()->getCachedTextureInfo(); });
    else
        Console::dprintf(socket, "%s", unsupported(args, "'flush' or nothing").c_str());
}

void directorCommand(Console& console, int socket, const std::string& args)
{
    if (args == "help" || args == "-h") {
        sendBytes(socket, kDirectorHelp, sizeof kDirectorHelp - 1);
        return;
    }
    // Stays empty for an unknown directive, which is then ignored without an answer.
    std::function<void(GXDirector*)> action;
    if (args == "pause")
        action = [](GXDirector* d) { d->pause(); };
    else if (args == "resume")
        action = [](GXDirector* d) { d->resume(); };
    else if (args == "stop")
        action = [](GXDirector* d) { d->stopAnimation(); };
    else if (args == "start")
        action = [](GXDirector* d) { d->startAnimation(); };
    else if (args == "end")
        action = [](GXDirector* d) { d->end(); };
    if (!action)
        return;
    console.dispatch([action] {
        if (GXDirector* d = director())
            action(d);
    });
}

// A number: a float read without skipping white space that uses the whole token.
bool readNumber(const std::string& token, float& value)
{
    // strtof skips leading white space by itself, so that case has to be ruled out first.
    if (token.empty() || std::isspace(static_cast<unsigned char>(token[0])))
        return false;
    char* end = nullptr;
    value = std::strtof(token.c_str(), &end);
    // "12.5" is used up to its terminating zero and accepted; "12px" stops at 'p' and is refused.
    // value is overwritten in both cases.
    return end && *end == '\0';
}

enum class TouchPhase { begin, move, end };

void postTouch(Console& console, std::vector<std::pair<TouchPhase, GXPoint>> events)
{
    // Read when the events are posted, not when they run, so setTouchId has to come before. The
    // events of one call run in order within one piece of work.
    const int id = console.getTouchId();
    console.dispatch([id, events] {
        GXDirector* d = director();
        GXEGLViewProtocol* view = d ? d->getOpenGLView() : nullptr;
        if (!view)
            return;
        for (const auto& e : events) {
            // The view takes arrays with a count; a single finger makes arrays of one.
            int ids[] = {id};
            float xs[] = {e.second.x};
            float ys[] = {e.second.y};
            if (e.first == TouchPhase::begin)
                view->handleTouchesBegin(1, ids, xs, ys);
            else if (e.first == TouchPhase::move)
                view->handleTouchesMove(1, ids, xs, ys);
            else
                view->handleTouchesEnd(1, ids, xs, ys);
        }
    });
}

// Returns from unchanged when it equals to. A step can pass the target: from 9.5 towards 10 by 1
// gives 10.5.
float towards(float from, float to, float step) { return from < to ? from + step : (from > to ? from - step : from); }

// Posts a begin, then one move for each unit along the longer axis while more than one unit is
// left, then an end. If start and end are the same point, no move is posted.
void swipe(Console& console, float x1, float y1, float x2, float y2)
{
    postTouch(console, {{TouchPhase::begin, GXPoint(x1, y1)}});
    float dx = std::fabs(x1 - x2), dy = std::fabs(y1 - y2);
    float cx = x1, cy = y1;
    // From (0,0) to (4,2) dx is 4 and dy is 2. cx grows by 1 a step and cy by 2/4, 2/3 and 2/2, as
    // dx shrinks while dy stays: the moves go to (1, 0.5), (2, 1.17) and (3, 2.17).
    if (dx > dy) {
        while (dx > 1) {
            cx = towards(cx, x2, 1);
            cy = towards(cy, y2, dy / dx);
            postTouch(console, {{TouchPhase::move, GXPoint(cx, cy)}});
            dx -= 1;
        }
    } else {
        while (dy > 1) {
            cx = towards(cx, x2, dx / dy);
            cy = towards(cy, y2, 1);
            postTouch(console, {{TouchPhase::move, GXPoint(cx, cy)}});
            dy -= 1;
        }
    }
    // Uses the target itself, so the swipe ends exactly there even if the moves went slightly past
    // it.
    postTouch(console, {{TouchPhase::end, GXPoint(x2, y2)}});
}

void touch(Console& console, int socket, const std::string& args)
{
    if (args == "help" || args == "-h") {
        sendBytes(socket, kTouchHelp, sizeof kTouchHelp - 1);
        return;
    }
    const std::vector<std::string> tokens = Console::split(args, ' ');
    if (tokens.empty() || (tokens[0] != "tap" && tokens[0] != "swipe"))
        return;
    // Counts the word itself too: "tap" with two numbers makes 3 tokens, "swipe" with four makes
    // 5.
    const std::size_t wanted = tokens[0] == "tap" ? 3 : 5;
    std::vector<float> v;
    for (std::size_t i = 1; i < tokens.size(); ++i) {
        float f = 0;
        // The first token that is no number ends the loop and leaves v short, which the size check
        // below refuses. A doubled space has the same effect through its empty token.
        if (!readNumber(tokens[i], f))
            break;
        v.push_back(f);
    }
    if (tokens.size() != wanted || v.size() != wanted - 1) {
        Console::dprintf(socket, "touch: invalid arguments.\r\n");
        return;
    }
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    // Set before anything is posted, so that the begin, the moves and the end of one gesture carry
    // the same id.
    console.setTouchId(std::rand());
    if (wanted == 3)
        postTouch(console, {{TouchPhase::begin, GXPoint(v[0], v[1])}, {TouchPhase::end, GXPoint(v[0], v[1])}});
    else
        swipe(console, v[0], v[1], v[2], v[3]);
}

// --- upload ---

bool forbiddenNameByte(char c)
{
    // With both kinds of slash ruled out, a name cannot lead into another folder.
    static const std::string forbidden = ":/\\?%*<>\"|\r\n\t";
    return forbidden.find(c) != std::string::npos;
}

// Gives the 6-bit value of a Base64 character: 'A' is 0, 'a' is 26, '0' is 52. Anything else, '='
// included, gives -1.
int decodeBase64Char(char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

// Streams Base64 groups into bytes: other characters are skipped, "=" ends the data.
struct Base64Stream {
    // Only the lowest count bits are still to be written. Older ones are shifted out at the top,
    // which is well defined for an unsigned type.
    unsigned int bits = 0;
    // Number of bits waiting for output; it is below 8 between two characters. Like bits, it lasts
    // across calls of feed, so a group may be cut anywhere.
    int count = 0;
    bool ended = false;
    void feed(const char* group, std::size_t n, std::string& out)
    {
        for (std::size_t i = 0; i < n && !ended; ++i) {
            if (group[i] == '=') {
                ended = true;
                break;
            }
            // The upload line arrives untrimmed, so a '\r' at its end gets this far and is skipped
            // as a non-Base64 character.
            const int v = decodeBase64Char(group[i]);
            if (v < 0)
                continue;
            bits = (bits << 6) | static_cast<unsigned int>(v);
            count += 6;
            // For "TWE=" the values are 19, 22 and 4. After 'W' 12 bits wait: the upper 8 give 'M'
            // and 4 stay. 'E' makes that 10: the upper 8 give 'a' and 2 stay. Then '=' ends the
            // data and those 2 bits are dropped.
            if (count >= 8) {
                count -= 8;
                out += static_cast<char>((bits >> count) & 0xFF);
            }
        }
    }
};

bool acceptableUploadName(const Console& console, const std::string& name, int socket)
{
    // Two dots are refused anywhere in the name, so "a..b" is turned down as well.
    bool bad = name.empty() || name == "." || name.find("..") != std::string::npos;
    for (char c : name)
        bad = bad || forbiddenNameByte(c);
    if (bad) {
        sendBytes(socket, kInvalidFileName, sizeof kInvalidFileName);
        return false;
    }
    if (console.isProtectedUploadName(name)) {
        sendBytes(socket, kProtectedFileName, sizeof kProtectedFileName);
        return false;
    }
    return true;
}

// Decodes the Base64 text into the file; false when it could not be written.
bool writeUpload(const std::string& data, std::FILE* file)
{
    Base64Stream decoder;
    std::string bytes;
    decoder.feed(data.data(), data.size(), bytes);
    // Having no bytes to write counts as success, so a name followed by empty data creates an
    // empty file. A smaller count from fwrite means that the write failed.
    return bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
}

// The console hands over the whole line after "upload ": a name, a space and the Base64 data.
void upload(Console& console, int socket, const std::string& args)
{
    // In "a.txt SGk=" the space is at 5: the name is "a.txt" and the data starts at 6.
    const std::size_t space = args.find(' ');
    // A line without data names no file: a name never holds the line's end.
    const std::string name = space == std::string::npos ? std::string() : args.substr(0, space);
    if (!acceptableUploadName(console, name, socket))
        return;
    std::string folder = console.getUploadDirectory();
    // Without a writable folder there is nowhere safe to write (never the current directory).
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    const std::string path = folder + name;
    // In the same folder as the target, so that the rename stays within one file system and
    // replaces the target in one step. mkstemp turns the six X at the end into a unique suffix, in
    // place.
    std::string temp = path + ".uploadXXXXXX";
    const int fd = folder.empty() ? -1 : ::mkstemp(&temp[0]);
    std::FILE* file = fd >= 0 ? ::fdopen(fd, "wb") : nullptr;
    if (!file) {
        // If fdopen failed, the descriptor is still ours to close; if it succeeded, fclose closes
        // it along with the stream.
        if (fd >= 0)
            ::close(fd);
        sendBytes(socket, kCantCreateFile, sizeof kCantCreateFile);
        return;
    }
    // space is a real position here: without one the name was empty and has been refused above.
    const bool complete = writeUpload(args.substr(space + 1), file);
    // fclose writes out what is still buffered, so a full disk may show only now. It comes before
    // the rename, so the file is complete when it takes its final name.
    const bool written = std::fclose(file) == 0;
    // With an error code the filesystem calls report failures instead of throwing; an exception
    // leaving the console thread would end the program.
    std::error_code ec;
    // Only a whole upload replaces the file; a broken one leaves no trace.
    if (complete && written)
        std::filesystem::rename(temp, path, ec);
    if (!complete || !written || ec)
        std::filesystem::remove(temp, ec);
}

void debugger(Console&, int socket, const std::string&) { sendBytes(socket, kDebuggerText, sizeof kDebuggerText - 1); }

void iphoneXLayout(Console& console, int socket, const std::string& args)
{
    const bool show = args == "show" || args == "-s" || args == "on" || args == "enable";
    // "-h" hides the layout here, whereas touch and director take it as a request for help.
    const bool hide = args == "hide" || args == "-h" || args == "off" || args == "disable";
    if (show || hide) {
        console.dispatch([&console, show] {
            if (console.getUIHooks().showIphoneXLayout)
                console.getUIHooks().showIphoneXLayout(show);
        });
    } else if (args == "help") {
        Console::dprintf(socket, "\r\n\"show or hide\" to show / hide the iphoneX Layout\r\n");
    }
}

void version(Console&, int socket, const std::string&) { Console::dprintf(socket, "%s\n", Console::kVersion); }

// Ends the whole process at once from the console thread, so neither an answer nor a prompt
// follows.
void crash(Console&, int, const std::string&) { std::abort(); }

// Closing removes the client's token. handleLine then sends no prompt, and readClient leaves the
// rest of the received bytes unhandled.
void exitCommand(Console& console, int socket, const std::string&) { console.closeClient(socket); }

struct Entry {
    const char* name;
    const char* help;
    void (*run)(Console&, int, const std::string&);
};

// handleLine looks up "upload" itself and passes the raw rest of the line; the other commands are
// reached through runLine, with trimmed arguments.
const Entry kEngineCommands[] = {
    {"buttons", "Print the buttons available in the scene graph", buttons},
    {"showButtons", "Show buttons name on display scene (on|off)", showButtons},
    {"config", "Print the Configuration object", config},
    {"debugmsg", "Whether or not to forward the debug messages on the console. Args: [on | off]", debugmsg},
    {"crash", "Crash application for CrashLytics test", crash},
    {"exit", "Close connection to the console", exitCommand},
    {"fileutils", "Flush or print the FileUtils info. Args: [flush | ] ", fileutils},
    {"fps", "Turn on / off the FPS. Args: [on | off] ", fps},
    {"help", "Print this message", help},
    {"projection", "Change or print the current projection. Args: [2d | 3d]", projection},
    {"resolution", "Change or print the window resolution. Args: [width height resolution_policy | ]", resolution},
    {"scenegraph", "Print the scene graph", scenegraph},
    {"texture", "Flush or print the TextureCache info. Args: [flush | ] ", texture},
    {"director", "director commands, type -h or [director help] to list supported directives", directorCommand},
    {"touch", "simulate touch event via console, type -h or [touch help] to list supported directives", touch},
    {"upload", "upload file. Args: [filename base64_encoded_data]", upload},
    {"debugger", "Show or hide the debugger, or look what you can do with it. Args: [show | hide | help]", debugger},
    {"iphoneXLayout", "Show or hide the iphone X layout. Args: [show | hide]", iphoneXLayout},
    {"version", "print version string ", version},
};
} // namespace

void registerConsoleEngineCommands(Console& console)
{
    for (const Entry& e : kEngineCommands) {
        auto run = e.run;
        // The callback refers to the console that stores it. A command added later to "Common"
        // under the same name replaces this one, and one in a category that sorts before "Common"
        // is found first.
        console.addCommand(
            {e.name, e.help, [&console, run](int socket, const std::string& args) { run(console, socket, args); }},
            "Common");
    }
}

} // namespace gx
