// kvplay: plays a whole game between random legal players and prints it turn
// by turn with the final outcome; can write the event stream and save the
// game at a turn or in a player state, or resume a saved game and finish it.
#include "testsupport/RandomPlayDriver.h"

#include <VRN/Exception.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <system_error>

#include "gameEvent.pb.h"

namespace {

// Only prints; each caller chooses how to stop, unlike a helper that returns the exit code.
void usage()
{
    std::cerr
        << "usage: kvplay [--players 2-5] [--seed N] [--packs Name,Name] [--no-fixes] [--manual-defeated] [--check]\n"
           "              [--events FILE] [--save FILE --save-at-turn N [--stop-after-save]]\n"
           "              [--save FILE --save-at-state STATE [--save-with CLASS] [--save-holding TYPE]\n"
           "               [--stop-after-save]]\n"
           "              [--resume FILE [--seed N]] [--quiet]\n"
           "  --packs takes pack names (Ashgrove) or class names (kvdm::AshgroveComponentPack);\n"
           "  a resumed game keeps the saved set-up; --seed makes its dice and moves repeat;\n"
           "  --save-at-state saves at the first quiet point in that player state (MustAbandon...),\n"
           "  with --save-with only when the acting combo's race or power is of that class,\n"
           "  with --save-holding only when the acting player holds a token of that type (FireballToken).\n";
}

// Writes beside the target and then renames, so a reader of the path meets either the earlier file
// or the new one. The temporary name is in the same folder, which keeps the rename within one file
// system.
bool writeFileAtomically(const std::string& path, const std::string& bytes)
{
    const std::string temporary = path + ".tmp";
    {
        // The inner block ends the stream's life, and so closes the file, before the rename below.
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // Also catches a file that could not be opened, because writing to such a stream leaves it
        // in a failed state.
        if (!out)
            return false;
    }
    return std::rename(temporary.c_str(), path.c_str()) == 0;
}

// Both bounds are inclusive, and out changes only on success. With bounds 2 and 5, "5" stores 5,
// while "6" and "5a" return false.
bool parseInt(const char* text, long min, long max, long& out)
{
    char* end = nullptr;
    long v = std::strtol(text, &end, 10);
    if (!end || *end != '\0' || v < min || v > max)
        return false;
    out = v;
    return true;
}

} // namespace

// Exit codes: 2 for a command line that is refused, 1 for a game or output that failed, 0
// otherwise. Options are all read before the driver is made, so a bad one stops the program before
// any play.
int main(int argc, char** argv)
{
    kvdm::RandomPlayOptions options;
    std::string eventsPath, resumePath;
    bool quiet = false;
    bool newGameSetUp = false; // an option that only a new game can use
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Takes the argument after the current option and moves the loop index past it, which
        // works because i is captured by reference. Call it once per option: a second call would
        // swallow the next argument. If nothing follows, it ends the program with code 2.
        auto value = [&]() -> const char* {
            if (i + 1 >= argc) {
                usage();
                std::exit(2);
            }
            return argv[++i];
        };
        long n = 0;
        if (a == "--players") {
            if (!parseInt(value(), 2, 5, n)) {
                std::cerr << "kvplay: players must be 2 to 5\n";
                return 2;
            }
            options.players = static_cast<int>(n);
            newGameSetUp = true;
        } else if (a == "--seed") {
            // The upper bound is the largest 32-bit unsigned value, so the cast below loses
            // nothing.
            if (!parseInt(value(), 0, 4294967295L, n)) {
                std::cerr << "kvplay: bad seed\n";
                return 2;
            }
            options.seed = static_cast<uint32_t>(n);
            // Lets the seed act on a resumed game as well, which is why this branch leaves
            // newGameSetUp alone and --seed may be combined with --resume.
            options.seedResumedEngine = true;
        } else if (a == "--packs") {
            std::stringstream list(value());
            std::string item;
            // Empty items are dropped, so "A,,B" adds two packs, and a repeated --packs adds to
            // the list rather than replacing it.
            while (std::getline(list, item, ','))
                if (!item.empty())
                    options.packs.push_back(item);
            newGameSetUp = true;
        } else if (a == "--no-fixes") {
            options.allFixes = false;
            newGameSetUp = true;
        } else if (a == "--manual-defeated") {
            options.automaticDefeatedRedeploy = false;
            newGameSetUp = true;
        } else if (a == "--check") {
            options.checkQuietPoints = true;
        } else if (a == "--events") {
            eventsPath = value();
        } else if (a == "--save") {
            options.savePath = value();
        } else if (a == "--save-at-turn") {
            if (!parseInt(value(), 1, 100, n)) {
                std::cerr << "kvplay: bad turn\n";
                return 2;
            }
            options.saveAtTurn = static_cast<int>(n);
        } else if (a == "--save-at-state") {
            // The state, component and token names are passed on as typed; unlike the numbers,
            // they are not checked while the options are read.
            options.saveAtState = value();
        } else if (a == "--save-with") {
            options.saveWithComponent = value();
        } else if (a == "--save-holding") {
            options.saveHoldingToken = value();
        } else if (a == "--stop-after-save") {
            options.stopAfterSave = true;
        } else if (a == "--resume") {
            resumePath = value();
        } else if (a == "--quiet") {
            quiet = true;
        } else {
            usage();
            return 2;
        }
    }
    // Tested after the loop so that the order of --resume and the set-up options makes no
    // difference.
    if (!resumePath.empty() && newGameSetUp) {
        // Silently playing another set-up than the one asked for would mislead.
        std::cerr << "kvplay: a resumed game keeps its saved players, packs and rules; "
                     "--players, --packs, --no-fixes and --manual-defeated apply to new games only\n";
        return 2;
    }
    // With --quiet the log callback is left as the options object created it. Otherwise every line
    // is flushed at once, so progress shows even when output goes to a pipe.
    if (!quiet)
        options.log = [](const std::string& line) { std::cout << line << std::endl; };

    kvdm::RandomPlayResult result;
    try {
        // Built inside the try block so that errors from its constructor are reported in the same
        // way as errors during play.
        kvdm::RandomPlayDriver driver(options);
        result = resumePath.empty() ? driver.playNewGame() : driver.resumeGame(resumePath);
    } catch (const std::system_error& e) {
        // This handler must come before the one for std::exception, its base class, or the error
        // code's own message would never be printed.
        std::cerr << "kvplay: " << e.what() << " (" << e.code().message() << ")\n";
        return 1;
    } catch (const std::exception& e) {
        std::cerr << "kvplay: " << e.what() << "\n";
        return 1;
    } catch (const VRN::Exception& e) {
        std::cerr << "kvplay: " << e.message() << "\n";
        return 1;
    }
    // Runs before the problems are examined, so a game that reported problems still leaves its
    // event stream behind.
    if (!eventsPath.empty()) {
        pb::ReplayEvents replay;
        // The game's own count: a resumed game's comes from its save.
        replay.set_nbr_players(result.players);
        // Each event arrives as serialized bytes and is parsed into a new entry of the replay. One
        // that fails to parse ends the program before anything is written to the events path.
        for (const std::string& bytes : result.serverEvents)
            if (!replay.add_server_event()->ParseFromString(bytes)) {
                std::cerr << "kvplay: an event does not parse\n";
                return 1;
            }
        std::string out;
        replay.SerializeToString(&out);
        if (!writeFileAtomically(eventsPath, out)) {
            std::cerr << "kvplay: cannot write " << eventsPath << "\n";
            return 1;
        }
    }
    // Problems go to the error stream even with --quiet, which silences only the log and the
    // summary line.
    for (const std::string& p : result.problems)
        std::cerr << "kvplay: " << p << "\n";
    if (!quiet)
        std::cout << result.actions << " actions, " << result.serverEvents.size() << " events" << std::endl;
    if (!result.problems.empty())
        return 1;
    // An unfinished game counts as success only when stopping after the save was asked for and the
    // save was made. With --stop-after-save, a game that stops at its save point gives 0; one that
    // ends unfinished with no save gives 1.
    if (!result.finished && !(options.stopAfterSave && result.saved))
        return 1;
    return 0;
}
