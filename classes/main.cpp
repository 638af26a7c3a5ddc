// Entry point. Until the game has screens it plays a whole game between
// computer players and prints it turn by turn with the final outcome;
// "--window" starts the application object with its window instead.
#include "kvapp/KV2Application.h"
#include "kvapp/TerminalGame.h"

#include <iostream>
#include <string>

int main(int argc, char** argv)
{
    std::vector<std::string> arguments(argv + 1, argv + argc);
    if (!arguments.empty() && arguments.front() == "--window")
        return kvapp::runApplication({arguments.begin() + 1, arguments.end()});
    return kvapp::runTerminalGame(arguments, std::cout, std::cerr);
}
