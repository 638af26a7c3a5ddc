#pragma once
// The hosts of an application that runs in the test's own process: the
// program starter's loopback ports nobody answers, or empty values that turn
// the optional services off, for every host the settings do not name yet,
// handed to the web services at once as the launch would.
#include "kvapp/ApplicationBase.h"
#include "kvapp/KV2Authentication.h"

#include "testsupport/ProgramUnderTest.h"

namespace apptest {

inline void useLoopbackHosts(VRN::ApplicationBaseSettings& settings)
{
    for (const auto& [key, value] : testsupport::loopbackHosts())
        if (!settings.hasEntry(key))
            settings.setStringForKey(key, value);
    kvapp::applyWebServiceSettings(settings);
}

} // namespace apptest
