// The program's window found and resized under a private X server.
#include "testsupport/LayoutFaults.h"

#include "testsupport/Processes.h"
#include "testsupport/Waiting.h"

#include <sstream>

namespace layoutcheck {

std::string programWindow(const std::string& display, std::chrono::seconds limit)
{
    std::string id;
    // No display, no window: at once, not after the limit.
    if (display.empty())
        return id;
    testsupport::waitFor(
        [&] {
            std::string out;
            testsupport::runCommand(
                "DISPLAY=" + display + " xdotool search --onlyvisible --name '^Kestrevale$' 2>/dev/null", &out);
            std::istringstream(out) >> id;
            return !id.empty();
        },
        limit);
    return id;
}

std::string resize(const std::string& display, int width, int height, const std::function<std::string()>& readMap,
                   std::chrono::seconds windowLimit)
{
    const long before = testsupport::uiMapInputs(readMap());
    const std::string window = programWindow(display, windowLimit);
    // A window that has the size already gets no resize to take in: it is only waited on to settle.
    std::string geometry;
    testsupport::runCommand("DISPLAY=" + display + " xdotool getwindowgeometry --shell " + window, &geometry);
    const bool already = geometry.find("WIDTH=" + std::to_string(width) + "\n") != std::string::npos &&
                         geometry.find("HEIGHT=" + std::to_string(height) + "\n") != std::string::npos;
    if (!already)
        testsupport::runCommand("DISPLAY=" + display + " xdotool windowsize --sync " + window + " " +
                                std::to_string(width) + " " + std::to_string(height));
    std::string map;
    testsupport::waitFor(
        [&] {
            map = readMap();
            return (already || testsupport::uiMapInputs(map) > before) && testsupport::uiMapSettled(map);
        },
        std::chrono::seconds(60));
    return map;
}

} // namespace layoutcheck
