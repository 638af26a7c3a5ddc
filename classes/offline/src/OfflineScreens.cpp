// Gives the offline screens a translation unit, so that it is a library of its own
// before its first class lands.
#include "kvoffline/OfflineScreens.h"
