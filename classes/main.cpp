// Entry point. Until the game can be played on screen it runs the most
// complete job the libraries offer: a whole game between random legal
// players, printed turn by turn with the final outcome.
#include "kvdm/RandomPlayDriver.h"

#include <VRN/Exception.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <string>

int main(int argc, char** argv)
{
    std::printf("Kestrevale 3.0.6\n");
    kvdm::RandomPlayOptions options;
    options.players = 3;
    options.seed = static_cast<uint32_t>(std::time(nullptr));
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string name = argv[i];
        long value = std::strtol(argv[i + 1], nullptr, 10);
        if (name == "--players" && value >= 2 && value <= 5)
            options.players = static_cast<int>(value);
        else if (name == "--seed" && value >= 0)
            options.seed = static_cast<uint32_t>(value);
    }
    options.log = [](const std::string& line) { std::printf("%s\n", line.c_str()); };
    std::printf("A game for %d players, seed %u\n", options.players, options.seed);
    try {
        kvdm::RandomPlayResult result = kvdm::RandomPlayDriver(options).playNewGame();
        for (const std::string& problem : result.problems)
            std::fprintf(stderr, "%s\n", problem.c_str());
        return result.finished ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "Std Exception before Run: %s\n", e.what());
    } catch (const VRN::Exception& e) {
        std::fprintf(stderr, "Std Exception before Run: %s\n", e.message().c_str());
    } catch (...) {
        std::fprintf(stderr, "Unknown Exception before Run\n");
    }
    return 1;
}
