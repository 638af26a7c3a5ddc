// Gives the in-game interface a translation unit, so that it is a library of its own
// before its first class lands.
#include "kvingame/InGame.h"
