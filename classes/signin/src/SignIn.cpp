// Gives the sign-in panels a translation unit, so that it is a library of its own
// before its first class lands.
#include "kvsignin/SignIn.h"
