// Entry point. Until the game has a window it plays a whole game between
// computer players and prints it turn by turn with the final outcome.
#include "kvapp/TerminalGame.h"

#include <iostream>

int main(int argc, char** argv) { return kvapp::runTerminalGame({argv + 1, argv + argc}, std::cout, std::cerr); }
