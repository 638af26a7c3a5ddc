#pragma once
// Test fixture of the analytics upload tests: the web-service tests' loopback
// HTTPS server and main-thread pump, the analytics host pointed at it, and
// the standard tools that read what it received.
#include "WebFixture.h"

#include "analytics/AnalyticsSettings.h"

#include "testsupport/Files.h"
#include "testsupport/Processes.h"

#include <string>

namespace antest {

class UploadTest : public wstest::WebTest {
protected:
    void SetUp() override
    {
        WebTest::SetUp();
        VRN::AnalyticsSettings::reset();
        VRN::AnalyticsSettings::setHost(server.host());
    }
    void TearDown() override
    {
        WebTest::TearDown();
        VRN::AnalyticsSettings::reset();
    }

    // Waits for the server to have recorded count requests.
    std::vector<wstest::Request> waitForRequests(std::size_t count)
    {
        std::vector<wstest::Request> seen;
        wstest::pump([&] {
            seen = server.requests();
            return seen.size() >= count;
        });
        return seen;
    }

    // The text saved in a file of the test's folder; its path.
    std::string save(const std::string& name, const std::string& text) const
    {
        testsupport::writeFile(files.file(name), text);
        return files.file(name);
    }
    // jq's raw output of the filter over the JSON text, without the last line break.
    std::string jq(const std::string& filter, const std::string& json) const
    {
        std::string out = testsupport::runTool("jq -c -r '" + filter + "' '" + save("body.json", json) + "' 2>&1");
        if (!out.empty() && out.back() == '\n')
            out.pop_back();
        return out;
    }

    wstest::TestServer server;
    testsupport::TempDir files;
};

} // namespace antest
