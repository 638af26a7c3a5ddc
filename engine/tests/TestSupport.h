#pragma once
// Shared fixture: a private temporary folder for resources and the save folder,
// and clean engine singletons around every test.

#include "gx/GXFileUtils.h"
#include "gx/GXLog.h"
#include "gx/GXObject.h"
#include "gx/GXUserDefault.h"
#include "gx/UserDefaultDocument.h"

#include "testsupport/Files.h"
#include "testsupport/Processes.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

namespace gxtest {

using testsupport::readFile;
using testsupport::writeFile;

// Runs a shell command; returns its exit status and puts its output in out.
inline int run(const std::string& command, std::string* out = nullptr)
{
    return testsupport::runCommand(command + " 2>&1", out);
}

// Runs body in a child whose address space has only `spare` bytes more than
// it has at the start: an allocation beyond that fails there (errno ENOMEM)
// instead of taking the machine's memory. The child's exit code; 90 when the
// limit could not be set.
inline int runWithMemoryToSpare(unsigned long long spare, const std::function<int()>& body)
{
    return testsupport::runInChild([&] {
        unsigned long long used = 0;
        std::ifstream status("/proc/self/status");
        for (std::string line; std::getline(status, line);)
            if (line.rfind("VmSize:", 0) == 0)
                used = std::stoull(line.substr(7)) * 1024;
        const rlimit small = {used + spare, used + spare};
        if (used == 0 || ::setrlimit(RLIMIT_AS, &small) != 0)
            return 90;
        return body();
    });
}

struct LogCapture {
    struct Entry {
        gx::LogSeverity severity;
        std::string channel;
        std::string message;
    };
    std::vector<Entry> entries;
    std::mutex mutex;
    LogCapture()
    {
        gx::setLogSink([this](gx::LogSeverity s, const std::string& c, const std::string& m) {
            std::lock_guard<std::mutex> lock(mutex);
            entries.push_back({s, c, m});
        });
    }
    ~LogCapture() { gx::setLogSink(nullptr); }
    int count(const std::string& needle)
    {
        std::lock_guard<std::mutex> lock(mutex);
        int n = 0;
        for (auto& e : entries)
            if (e.message.find(needle) != std::string::npos)
                ++n;
        return n;
    }
};

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/gxengine-test.XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        m_root = tmpl;
        m_resources = m_root + "/res/";
        m_dataHome = m_root + "/data";
        std::filesystem::create_directories(m_resources);
        std::filesystem::create_directories(m_dataHome);
        setenv("XDG_DATA_HOME", m_dataHome.c_str(), 1);
        gx::GXPoolManager::sharedPoolManager()->push();
    }

    void TearDown() override
    {
        gx::GXUserDefault::purgeSharedUserDefault();
        gx::GXUserDefault::invalidateUserDefault();
        gx::UserDefaultDocument::instance().clearLoadStatus();
        gx::GXFileUtils::purgeFileUtils();
        gx::GXPoolManager::purgePoolManager();
        std::error_code ec;
        std::filesystem::remove_all(m_root, ec);
    }

    gx::GXFileUtils* fileUtils() { return gx::GXFileUtils::sharedFileUtils(); }
    std::string saveFolder() { return m_dataHome + "/Vornhale/engine_tests/"; }
    // Drops every engine singleton that holds files, as a program exit would.
    void restartEngine()
    {
        gx::GXUserDefault::purgeSharedUserDefault();
        gx::GXUserDefault::invalidateUserDefault();
        gx::UserDefaultDocument::instance().clearLoadStatus();
        gx::GXFileUtils::purgeFileUtils();
        fileUtils()->getVirtualFilesManager().restore("");
    }

    std::string m_root;
    std::string m_resources;
    std::string m_dataHome;
};

} // namespace gxtest
