// The terminal game: command line, one whole game between computer players,
// the printed outcome.
#include "kvapp/TerminalGame.h"

#include "kvdm/DataModelLib.h"

#include <VRN/Exception.h>
#include <VRN/Library.h>
#include <VRN/Logging.h>

#include <cstdlib>
#include <ostream>
#include <sstream>

namespace kvapp {
namespace {

// Accepts text only if all of it is a decimal number from min to max; out is written only on
// success. "5x" fails because strtol stops at the x. Empty text needs its own test, since strtol
// would leave end on the terminator and return 0.
bool parseInt(const std::string& text, long min, long max, long& out)
{
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || !end || *end != '\0' || v < min || v > max)
        return false;
    out = v;
    return true;
}

// Drops empty items: "kv1,,simple," gives two names, and commas alone give an empty list.
std::vector<std::string> splitList(const std::string& text)
{
    std::vector<std::string> out;
    std::stringstream list(text);
    std::string item;
    while (std::getline(list, item, ','))
        if (!item.empty())
            out.push_back(item);
    return out;
}

// 0 means an unknown name and makes the parser refuse the line, so no real kind may use it.
int botKind(const std::string& name)
{
    if (name == "kv1" || name == "Kv1" || name == "KV1")
        return 3;
    if (name == "default")
        return 1;
    if (name == "simple")
        return 2;
    return 0;
}

// An empty error is meaningful: runTerminalGame then prints the usage text instead of a message.
CommandLine refuse(std::string error)
{
    CommandLine line;
    line.action = CommandLine::Action::Refuse;
    line.error = std::move(error);
    return line;
}

} // namespace

// Reads from index 0, so the program's own name must not be in the list. The first bad argument
// ends the parse, and so does help: "--help --bad" shows the help, while "--bad --help" is
// refused.
CommandLine parseCommandLine(const std::vector<std::string>& arguments)
{
    CommandLine line;
    TerminalGameOptions& options = line.options;
    long players = 5;
    // Without --bots the five default seats get kinds 3, 2, 1, 3, 2.
    std::vector<int> kinds{3, 2, 1};
    options.game.packs = kvdm::allPackNames();
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& a = arguments[i];
        const bool hasValue = i + 1 < arguments.size();
        const bool takesValue = a == "--players" || a == "--bots" || a == "--packs" || a == "--seed" ||
                                a == "--turns" || a == "--resources";
        if (takesValue && !hasValue)
            return refuse("");
        // Takes the next argument whatever it looks like, so "--seed --quiet" is refused as a bad
        // seed. The extra increment keeps the value from being read as an option in the next
        // round.
        const std::string value = takesValue ? arguments[++i] : std::string();
        long n = 0;
        if (a == "--players") {
            if (!parseInt(value, 2, 5, n))
                return refuse("players must be 2 to 5");
            players = n;
        } else if (a == "--bots") {
            // Replaces the defaults and any earlier --bots, so the last list given wins.
            kinds.clear();
            for (const std::string& k : splitList(value)) {
                const int kind = botKind(k);
                if (!kind)
                    return refuse("unknown bot kind " + k);
                kinds.push_back(kind);
            }
            if (kinds.empty())
                return refuse("no bot kind given");
        } else if (a == "--packs") {
            if (value == "all")
                options.game.packs = kvdm::allPackNames();
            else if (value == "none")
                options.game.packs.clear();
            else
                options.game.packs = splitList(value);
            // Names are checked here so that an unknown pack is refused before a game is started.
            for (const std::string& pack : options.game.packs)
                if (kvdm::optionalPackClassName(pack).empty())
                    return refuse(kvdm::unknownPackError(pack));
        } else if (a == "--seed") {
            // The range is that of uint32_t, so the cast below loses nothing.
            if (!parseInt(value, 0, 4294967295L, n))
                return refuse("bad seed");
            options.game.seed = static_cast<uint32_t>(n);
        } else if (a == "--turns") {
            if (!parseInt(value, 1, 30, n))
                return refuse("turns must be 1 to 30");
            options.game.maxTurns = static_cast<int>(n);
        } else if (a == "--resources") {
            options.resourceRoot = value;
        } else if (a == "--quiet") {
            options.quiet = true;
        } else if (a == "--help" || a == "-h") {
            line.action = CommandLine::Action::ShowHelp;
            return line;
        } else {
            return refuse("");
        }
    }
    // The kinds are repeated to fill the seats.
    options.game.bots.clear();
    // Seats are filled after the loop, so --players and --bots may come in either order. Four
    // players with "kv1,simple" get 3, 2, 3, 2. The kinds are never empty here, which the
    // remainder relies on.
    for (long s = 0; s < players; ++s)
        options.game.bots.push_back(kinds[static_cast<size_t>(s) % kinds.size()]);
    return line;
}

void printUsage(std::ostream& out)
{
    out << "usage: kestrevale [--players 2-5] [--bots kv1,simple,...] [--packs all|none|Name,Name]\n"
           "                  [--seed N] [--turns N] [--resources DIR] [--quiet]\n"
           "  --bots lists the kind of each seat (kv1, default or simple), repeated to fill the seats;\n"
           "  packs:";
    // The names the parser accepts, so the help never lists one it refuses.
    const std::vector<std::string> packs = kvdm::optionalPackNames();
    for (size_t i = 0; i < packs.size(); ++i)
        out << (i ? ", " : " ") << packs[i];
    out << "\n";
}

// Returns 0 only for a game that finished with no problems, otherwise 1.
int playTerminalGame(const TerminalGameOptions& options, std::ostream& out, std::ostream& err)
{
    if (!options.resourceRoot.empty())
        VRN::LibraryBase::setResourceRoot(options.resourceRoot);
    kvdm::BotGameOptions game = options.game;
    const bool quiet = options.quiet;
    // Quiet mode still lets through lines that begin with "Game over"; rfind from position 0
    // matches only at the start of the line.
    game.log = [quiet, &out](const std::string& line) {
        if (!quiet || line.rfind("Game over", 0) == 0)
            out << line << std::endl;
    };

    kvdm::BotGameResult result;
    try {
        // The bots' running commentary goes to the log files, not the console.
        VRN::initLogging("");
        result = kvdm::playBotGame(game);
    } catch (const std::exception& e) {
        err << "Std Exception before Run: " << e.what() << "\n";
        return 1;
    } catch (const VRN::Exception& e) {
        err << "Std Exception before Run: " << e.message() << "\n";
        return 1;
    } catch (...) {
        err << "Unknown Exception before Run\n";
        return 1;
    }
    // Problems are printed before the finished test, so a game that broke off still tells why.
    for (const std::string& p : result.problems)
        err << "kestrevale: " << p << "\n";
    if (!result.finished)
        return 1;
    out << result.actions << " bot decisions";
    if (result.stats && result.stats->fallbacks > 0)
        out << " (" << result.stats->fallbacks << " answered by the last resort)";
    out << std::endl;
    // A finished game that reported problems still fails, after its decision count is printed.
    return result.problems.empty() ? 0 : 1;
}

// Returns 0 for help, 2 for a refused command line and otherwise the game's own 0 or 1, so callers
// can tell bad arguments from a failed game.
int runTerminalGame(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err)
{
    const CommandLine line = parseCommandLine(arguments);
    switch (line.action) {
    case CommandLine::Action::ShowHelp:
        printUsage(err);
        return 0;
    case CommandLine::Action::Refuse:
        if (line.error.empty())
            printUsage(err);
        else
            err << "kestrevale: " << line.error << "\n";
        return 2;
    case CommandLine::Action::Play:
        break;
    }
    return playTerminalGame(line.options, out, err);
}

} // namespace kvapp
