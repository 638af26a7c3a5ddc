#pragma once
// Test fixture of the web-service tests: the test thread is the main
// thread, completions come back through the engine's operation pool, which
// pump() drains while it waits. The connectivity probe says "connected" and
// libcurl trusts the test CA.
#include "TestServer.h"

#include "webservices/Download.h"
#include "webservices/WebServiceSettings.h"

#include "VRN/SystemUtils.h"
#include "gx/GXOperationPool.h"
#include "gx/GXThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace wstest {

inline std::atomic<bool>& online()
{
    static std::atomic<bool> flag{true};
    return flag;
}

inline void setUpWebServices()
{
    gx::setMainThreadId();
    gx::GXOperationPool::createInstance();
    VRN::WebServiceSettings::reset();
    VRN::WebServiceSettings::setVerboseTransfers(false);
    online() = true;
    VRN::setInternetConnectionProbe([] { return online().load(); });
    auto& manager = VRN::DownloadManagerCurl::getInstance();
    manager.setDispatcher(VRN::DownloadManager::operationPoolDispatcher());
    manager.setCAFilePath(certificates().caFile());
}

// Drains the main-thread queue until the condition holds; false after the limit.
inline bool pump(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(30))
{
    auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        if (auto pool = gx::GXOperationPool::instance())
            pool->drain();
        if (done())
            return true;
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

class WebTest : public ::testing::Test {
protected:
    void SetUp() override { setUpWebServices(); }
    void TearDown() override
    {
        // Nothing of one test may still be running in the next.
        pump([] { return VRN::DownloadManagerCurl::getInstance().liveCount() == 0; });
        if (auto pool = gx::GXOperationPool::instance())
            pool->drain();
        VRN::WebServiceSettings::reset();
    }
};

} // namespace wstest
