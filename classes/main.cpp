// Entry point. Until the game has a window it plays a whole game between
// computer players and prints it turn by turn with the final outcome.
#include "kvbots/BotGame.h"

#include <VRN/Exception.h>
#include <VRN/Library.h>
#include <VRN/Logging.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>

namespace {

void usage()
{
    std::cerr << "usage: kestrevale [--players 2-5] [--bots kv1,simple,...] [--packs all|none|Name,Name]\n"
                 "                  [--seed N] [--turns N] [--resources DIR] [--quiet]\n"
                 "  --bots lists the kind of each seat (kv1, default or simple), repeated to fill the seats;\n"
                 "  packs: Ashgrove, Tamsvel, Dunmarrow, Quillspire, Fenwhisk\n";
}

bool parseInt(const std::string& text, long min, long max, long& out)
{
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || !end || *end != '\0' || v < min || v > max)
        return false;
    out = v;
    return true;
}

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

} // namespace

int main(int argc, char** argv)
{
    long players = 5;
    std::vector<int> kinds{3, 2, 1};
    kvdm::BotGameOptions options;
    options.packs = kvdm::allPackNames();
    bool quiet = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                usage();
                std::exit(2);
            }
            return argv[++i];
        };
        long n = 0;
        if (a == "--players") {
            if (!parseInt(value(), 2, 5, n)) {
                std::cerr << "kestrevale: players must be 2 to 5\n";
                return 2;
            }
            players = n;
        } else if (a == "--bots") {
            kinds.clear();
            for (const std::string& k : splitList(value())) {
                const int kind = botKind(k);
                if (!kind) {
                    std::cerr << "kestrevale: unknown bot kind " << k << "\n";
                    return 2;
                }
                kinds.push_back(kind);
            }
            if (kinds.empty()) {
                std::cerr << "kestrevale: no bot kind given\n";
                return 2;
            }
        } else if (a == "--packs") {
            const std::string v = value();
            if (v == "all")
                options.packs = kvdm::allPackNames();
            else if (v == "none")
                options.packs.clear();
            else
                options.packs = splitList(v);
        } else if (a == "--seed") {
            if (!parseInt(value(), 0, 4294967295L, n)) {
                std::cerr << "kestrevale: bad seed\n";
                return 2;
            }
            options.seed = static_cast<uint32_t>(n);
        } else if (a == "--turns") {
            if (!parseInt(value(), 1, 30, n)) {
                std::cerr << "kestrevale: turns must be 1 to 30\n";
                return 2;
            }
            options.maxTurns = static_cast<int>(n);
        } else if (a == "--resources") {
            VRN::LibraryBase::setResourceRoot(value());
        } else if (a == "--quiet") {
            quiet = true;
        } else if (a == "--help" || a == "-h") {
            usage();
            return 0;
        } else {
            usage();
            return 2;
        }
    }
    options.bots.clear();
    for (long s = 0; s < players; ++s)
        options.bots.push_back(kinds[static_cast<size_t>(s) % kinds.size()]);
    options.log = [quiet](const std::string& line) {
        if (!quiet || line.rfind("Game over", 0) == 0)
            std::cout << line << std::endl;
    };

    kvdm::BotGameResult result;
    try {
        // The bots' running commentary goes to the log files beside the program, not the console.
        VRN::initLogging("");
        result = kvdm::playBotGame(options);
    } catch (const std::exception& e) {
        std::cerr << "Std Exception before Run: " << e.what() << "\n";
        return 1;
    } catch (const VRN::Exception& e) {
        std::cerr << "Std Exception before Run: " << e.message() << "\n";
        return 1;
    } catch (...) {
        std::cerr << "Unknown Exception before Run\n";
        return 1;
    }
    for (const std::string& p : result.problems)
        std::cerr << "kestrevale: " << p << "\n";
    if (!result.finished)
        return 1;
    std::cout << result.actions << " bot decisions";
    if (result.stats && result.stats->fallbacks > 0)
        std::cout << " (" << result.stats->fallbacks << " answered by the last resort)";
    std::cout << std::endl;
    return result.problems.empty() ? 0 : 1;
}
