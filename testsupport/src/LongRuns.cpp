// Which size a long scenario runs at.
#include "testsupport/LongRuns.h"

#include <cstdlib>
#include <cstring>

namespace testsupport {

bool fullLength()
{
    const char* value = std::getenv("KV_FULL_LENGTH");
    return value && std::strcmp(value, "1") == 0;
}

} // namespace testsupport
