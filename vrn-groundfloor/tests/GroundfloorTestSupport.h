#pragma once
// Shared by the screen framework's tests: resource search paths over the
// compiled probe layouts, the program's layouts and resources/, the loaders
// registered, and a GL window driven by a real director under the test's
// private X server, with the UI map written for xdotool.
#include "groundfloor/GXFrameworkLoaders.h"
#include "groundfloor/GXUITestMap.h"

#include "gxext/loaders/GXNodeLoaderLibrary.h"

#include "gx/GXArray.h"
#include "gx/GXConfiguration.h"
#include "gx/GXDirector.h"
#include "gx/GXFileUtils.h"
#include "gx/GXLog.h"
#include "gx/GXNode.h"
#include "gx/GXObject.h"
#include "gx/GXSceneGraphTouchDispatcher.h"
#include "gx/GXUserDefault.h"
#include "gx/UserDefaultDocument.h"
#include "gxplatform/GXEGLView.h"

#include "testsupport/PrivateXServer.h"
#include "testsupport/Processes.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace gftest {

struct Logs {
    std::vector<std::string> lines;
    std::mutex mutex;
    Logs()
    {
        gx::setLogSink([this](gx::LogSeverity, const std::string&, const std::string& m) {
            std::lock_guard<std::mutex> lock(mutex);
            lines.push_back(m);
        });
    }
    ~Logs() { gx::setLogSink(nullptr); }
    int count(const std::string& needle)
    {
        std::lock_guard<std::mutex> lock(mutex);
        int n = 0;
        for (auto& l : lines)
            if (l.find(needle) != std::string::npos)
                ++n;
        return n;
    }
};

// Search paths and loaders, no window.
class FrameworkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/groundfloor-test.XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        root = tmpl;
        setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
        gx::GXPoolManager::sharedPoolManager()->push();
        gx::GXFileUtils::sharedFileUtils()->setSearchPaths({std::string(GROUNDFLOOR_TEST_LAYOUTS) + "/",
                                                            std::string(KV_GENERATED_RESOURCES_DIR) + "/",
                                                            std::string(KV_RESOURCES_DIR) + "/"});
        gx::extension::registerFrameworkNodeLoaders(gx::extension::GXNodeLoaderLibrary::sharedGXNodeLoaderLibrary());
    }
    void TearDown() override
    {
        gx::extension::GXNodeLoaderLibrary::purgeSharedGXNodeLoaderLibrary();
        gx::GXUserDefault::purgeSharedUserDefault();
        gx::GXUserDefault::invalidateUserDefault();
        gx::UserDefaultDocument::instance().clearLoadStatus();
        gx::GXFileUtils::purgeFileUtils();
        gx::GXPoolManager::purgePoolManager();
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
    std::string root;
};

// The first node of that layout name at or below root, depth first; null when none.
inline gx::GXNode* firstNamed(gx::GXNode* root, const std::string& name)
{
    if (!root)
        return nullptr;
    if (root->getAssignedName() == name)
        return root;
    if (gx::GXArray* children = root->getChildren())
        for (gx::GXObject* child : *children)
            if (gx::GXNode* found = firstNamed(static_cast<gx::GXNode*>(child), name))
                return found;
    return nullptr;
}

// Every node of that layout name at or below root, depth first.
inline std::vector<gx::GXNode*> allNamed(gx::GXNode* root, const std::string& name)
{
    std::vector<gx::GXNode*> found;
    std::function<void(gx::GXNode*)> visit = [&](gx::GXNode* node) {
        if (node->getAssignedName() == name)
            found.push_back(node);
        if (gx::GXArray* children = node->getChildren())
            for (gx::GXObject* child : *children)
                visit(static_cast<gx::GXNode*>(child));
    };
    if (root)
        visit(root);
    return found;
}

// Runs `load` with the folder searched first, so that a test's own layouts
// are read in place of the program's of the same name.
inline void withLayoutsFrom(const std::string& folder, const std::function<void()>& load)
{
    gx::GXFileUtils* files = gx::GXFileUtils::sharedFileUtils();
    const std::vector<std::string> paths = files->getSearchPaths();
    std::vector<std::string> first = paths;
    first.insert(first.begin(), folder + "/");
    files->setSearchPaths(first);
    load();
    files->setSearchPaths(paths);
}

inline testsupport::PrivateXServer& xserver()
{
    static testsupport::PrivateXServer server("1600x1000x24");
    return server;
}

struct UIRect {
    std::string name, cls;
    float x = 0, y = 0, w = 0, h = 0;
    float cx() const { return x + w / 2; }
    float cy() const { return y + h / 2; }
};

// A director over a real window; frames pumped by the test, the UI map written to a file.
class WindowFrameworkTest : public FrameworkTest {
protected:
    void SetUp() override
    {
        xserver();
        FrameworkTest::SetUp();
        mapFile = root + "/ui-map.json";
        setenv("KV_TEST_UI_MAP", mapFile.c_str(), 1);
        title = "groundfloor test " + std::to_string(getpid());
        view = gx::GXEGLView::create(title, 1024, 768);
        ASSERT_NE(view, nullptr) << "no GL window: " << xserver().error();
        director = gx::GXDirector::sharedDirector();
        director->setTouchDispatcher(gx::GXSceneGraphTouchDispatcher::create());
        director->setOpenGLView(view);
        view->setDesignResolutionSize(1024, 768, gx::kResolutionNoBorder);
        director->setProjection(gx::kGXDirectorProjection2D);
        gx::GXConfiguration::sharedConfiguration()->gatherGPUInfo();
        ASSERT_TRUE(gx::GXUITestMap::installFromEnvironment(director));
        unsetenv("KV_TEST_UI_MAP");
    }
    void TearDown() override
    {
        if (gx::GXDirector::hasSharedInstance()) {
            gx::GXDirector::sharedDirector()->end();
            gx::GXDirector::sharedDirector()->mainLoop();
        }
        FrameworkTest::TearDown();
    }
    void pump(int frames = 1)
    {
        for (int i = 0; i < frames; ++i) {
            SDL_Event e;
            while (SDL_PollEvent(&e))
                view->handleEvent(e);
            if (!gx::GXDirector::hasSharedInstance())
                return;
            director->mainLoop();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    // Pumps frames until the condition holds (at most the limit, generous for
    // a busy machine: a condition that holds ends the wait at once).
    bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(60))
    {
        auto deadline = std::chrono::steady_clock::now() + limit;
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            pump(1);
        }
        return true;
    }
    // Runs an xdotool command line against this test's window while frames are pumped.
    std::string xdotool(const std::string& actions)
    {
        std::string out;
        std::atomic<bool> finished{false};
        std::thread worker([&] {
            testsupport::runCommand("DISPLAY=" + xserver().display() + " timeout 20 xdotool search --sync --name '" +
                                        title + "' " + actions + " 2>&1",
                                    &out);
            finished = true;
        });
        pumpUntil([&] { return finished.load(); }, std::chrono::seconds(30));
        worker.join();
        pump(3);
        return out;
    }
    std::vector<UIRect> uiMap()
    {
        std::ifstream in(mapFile);
        std::stringstream ss;
        ss << in.rdbuf();
        std::string text = ss.str();
        std::vector<UIRect> out;
        std::regex item(
            "\\{\"name\":\"([^\"]*)\",\"class\":\"([^\"]*)\",\"x\":([-0-9.e]+),\"y\":([-0-9.e]+),\"w\":([-0-9.e]+),"
            "\"h\":([-0-9.e]+)\\}");
        for (std::sregex_iterator it(text.begin(), text.end(), item), end; it != end; ++it) {
            const std::smatch& m = *it;
            out.push_back({m[1], m[2], std::stof(m[3]), std::stof(m[4]), std::stof(m[5]), std::stof(m[6])});
        }
        return out;
    }
    // Waits for the UI map to show the named node satisfying a test.
    // Pumps frames until nothing but decorations has changed on screen for
    // 30 frames in a row, so the UI map (rewritten ten times a second) shows
    // the settled screen: what is absent from it then is absent.
    bool pumpUntilSettled()
    {
        unsigned long long last = gx::GXNode::visualChangeCount();
        int quiet = 0;
        return pumpUntil([&] {
            const unsigned long long now = gx::GXNode::visualChangeCount();
            quiet = now == last ? quiet + 1 : 0;
            last = now;
            return quiet >= 30;
        });
    }
    bool waitForRect(
        const std::string& name, UIRect* found,
        const std::function<bool(const UIRect&)>& test = [](const UIRect&) { return true; })
    {
        return pumpUntil(
            [&] {
                for (const UIRect& r : uiMap())
                    if (r.name == name && test(r)) {
                        *found = r;
                        return true;
                    }
                return false;
            },
            std::chrono::seconds(20));
    }

    std::string mapFile;
    std::string title;
    gx::GXEGLView* view = nullptr;
    gx::GXDirector* director = nullptr;
};

} // namespace gftest
