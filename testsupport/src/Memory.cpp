/*
 * Reads and resets the peak resident memory of this process through /proc/self; a reset before a
 * piece of work keeps earlier peaks out of the next reading.
 */
#include "testsupport/Memory.h"

#include <fstream>
#include <sstream>
#include <string>

namespace testsupport {

std::size_t residentPeakBytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) != 0)
            continue;
        std::istringstream fields(line.substr(6));
        std::size_t kilobytes = 0;
        fields >> kilobytes;
        // The kernel reports kB: 2048 becomes 2,097,152 bytes.
        return kilobytes * 1024;
    }
    return 0;
}

bool resetResidentPeak()
{
    // "5" resets the peak resident set size (Linux 4.0 and later).
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    // Flushed so that a write the kernel refuses shows in good().
    clear.flush();
    return clear.good();
}

} // namespace testsupport
