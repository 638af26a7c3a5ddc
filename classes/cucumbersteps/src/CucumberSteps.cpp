// Gives the automation steps a translation unit, so that it is a library of its own
// before its first class lands.
#include "cucumbersteps/CucumberSteps.h"
