// Gives the online screens and lobby a translation unit, so that it is a library of its own
// before its first class lands.
#include "kvonline/OnlineScreens.h"
