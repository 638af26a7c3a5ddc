// The network namespace the process started in.
#include "NetworkOrigin.h"

namespace testsupport {

int& originalNetwork()
{
    static int descriptor = -1;
    return descriptor;
}

} // namespace testsupport
