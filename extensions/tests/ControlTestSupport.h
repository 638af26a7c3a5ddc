#pragma once
// Fixture for control tests: a private Xvfb, a 320 x 240 GL window, the
// director running a scene with the scene-graph touch dispatcher (as the
// program has it), touches fed through that dispatcher, an event recorder
// and pixel read-back of the window.
#include "gxext/controls/GXControl.h"

#include "testsupport/GLTestWindow.h"
#include "testsupport/PrivateXServer.h"
#include "testsupport/Processes.h"

#include "gxplatform/GXEGLView.h"

#include "gx/GXConfiguration.h"
#include "gx/GXDirector.h"
#include "gx/GXFileUtils.h"
#include "gx/GXGLProgram.h"
#include "gx/GXRenderTexture.h"
#include "gx/GXScene.h"
#include "gx/GXSceneGraphTouchDispatcher.h"
#include "gx/GXSet.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <SDL.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>
#include <string>
#include <vector>

namespace gxctest {

inline testsupport::PrivateXServer& xServer()
{
    static testsupport::PrivateXServer server;
    return server;
}

// Records every control event a control sends, in order.
class EventRecorder : public gx::GXObject {
public:
    void onEvent(gx::GXObject* sender, unsigned int event)
    {
        senders.push_back(sender);
        events.push_back(static_cast<gx::extension::GXControlEvent>(event));
    }
    void listenTo(gx::extension::GXControl* control, unsigned int events = 511)
    {
        control->addTarget(this, gxcontrol_selector(EventRecorder::onEvent),
                           static_cast<gx::extension::GXControlEvent>(events));
    }
    std::vector<gx::extension::GXControlEvent> events;
    std::vector<gx::GXObject*> senders;
};

class ControlTest : public ::testing::Test {
protected:
    static constexpr int kWidth = 320;
    static constexpr int kHeight = 240;

    void SetUp() override
    {
        xServer();
        // Each test has a new GL context: the state cache must forget the last one's.
        gx::gxGLInvalidateStateCache();
        char tmpl[] = "/tmp/gxctl-test.XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        root = tmpl;
        gx::GXPoolManager::sharedPoolManager()->push();
        windowTitle = "gx control test " + std::to_string(getpid());
        view = testsupport::openGLTestWindow(windowTitle.c_str(), kWidth, kHeight);
        ASSERT_NE(view, nullptr) << "no GL window: " << xServer().error();
        ASSERT_TRUE(xServer().isOwnDisplay(testsupport::windowDisplay(view)));
        director = gx::GXDirector::sharedDirector();
        // Before the view: the view hands window input to the dispatcher it is given here.
        director->setTouchDispatcher(gx::GXSceneGraphTouchDispatcher::create());
        director->setOpenGLView(view);
        view->setDesignResolutionSize(kWidth, kHeight, gx::kResolutionShowAll);
        director->setProjection(gx::kGXDirectorProjection2D);
        gx::GXConfiguration::sharedConfiguration()->gatherGPUInfo();
        dispatcher = director->getTouchDispatcher();
        gx::GXFileUtils::sharedFileUtils()->setSearchPaths({root + "/"});
        scene = gx::GXScene::create();
        director->runWithScene(scene);
        frame();
    }
    void TearDown() override
    {
        if (gx::GXDirector::hasSharedInstance()) {
            director->end();
            director->mainLoop();
        }
        gx::GXFileUtils::purgeFileUtils();
        gx::GXPoolManager::purgePoolManager();
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }

    void frame() { director->mainLoop(); }

    // Window events to the view, then one frame, until pred holds or the limit passes.
    bool pumpUntil(const std::function<bool()>& pred, double seconds = 10)
    {
        auto* window = dynamic_cast<gx::GXEGLView*>(view);
        if (window && !shown) {
            window->show(); // windows open hidden; pointer input needs a mapped one
            shown = true;
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < deadline) {
            SDL_Event e;
            while (window && SDL_PollEvent(&e)) {
                if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_EXPOSED)
                    exposed = true;
                window->handleEvent(e);
            }
            frame();
            if (pred())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return pred();
    }
    // Runs xdotool actions on this test's window ("%1" is the window) while
    // pumping frames, until xdotool is done and `until` holds (bounded).
    std::string xdotool(
        const std::string& actions, const std::function<bool()>& until = [] { return true; })
    {
        // Input sent before the window is on screen is lost.
        pumpUntil([&] { return exposed || !dynamic_cast<gx::GXEGLView*>(view); });
        std::atomic<bool> done{false};
        std::string out;
        // The pointer starts at the screen's centre, which is the centred
        // window's centre: a move there is no motion, and SDL would give the
        // click the last position it saw. Come from a corner first.
        const std::string move = "mousemove --window %1 ";
        const std::string from = actions.rfind(move, 0) == 0 ? move + "1 1 " : std::string();
        const std::string command = "DISPLAY=" + xServer().display() +
                                    " timeout 20 xdotool search --sync --onlyvisible --name '" + windowTitle + "' " +
                                    from + actions + " 2>&1";
        std::thread runner([&] {
            const int status = testsupport::runCommand(command, &out);
            out = command + " -> " + std::to_string(status) + "\n" + out;
            done = true;
        });
        pumpUntil([&] { return done && until(); }, 25);
        runner.join();
        return out;
    }

    // One touch phase at a scene (GL) point: 0 began, 1 moved, 2 ended, 3 cancelled.
    void touch(int phase, float x, float y)
    {
        if (!current)
            current = gx::GXObjectPtr<gx::GXTouch>::adopt(new gx::GXTouch());
        current->setTouchInfo(1, x, kHeight - y);
        gx::GXSet* set = gx::GXSet::create();
        set->addObject(current.get());
        switch (phase) {
        case 0:
            dispatcher->touchesBegan(set, nullptr);
            break;
        case 1:
            dispatcher->touchesMoved(set, nullptr);
            break;
        case 2:
            dispatcher->touchesEnded(set, nullptr);
            break;
        default:
            dispatcher->touchesCancelled(set, nullptr);
            break;
        }
        if (phase >= 2)
            current = nullptr;
    }
    void tap(float x, float y)
    {
        touch(0, x, y);
        touch(2, x, y);
    }

    // RGBA of the window's back buffer after drawing one frame (GL rows, y up).
    std::vector<unsigned char> readPixels()
    {
        std::vector<unsigned char> out(static_cast<size_t>(kWidth) * kHeight * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadBuffer(GL_BACK);
        glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
        return out;
    }

    // Draws the scene into a PNG of the window's size (rows from the top) under root.
    std::string renderScene(const std::string& name)
    {
        gx::GXRenderTexture* rt = gx::GXRenderTexture::create(kWidth, kHeight);
        EXPECT_NE(rt, nullptr);
        if (!rt)
            return "";
        rt->beginWithClear(0, 0, 0, 0);
        scene->visit();
        rt->end();
        const std::string file = root + "/" + name;
        EXPECT_TRUE(rt->saveToFile(file.c_str()));
        return file;
    }
    // Runs a command line the test built; fails the test when it fails.
    std::string tool(const std::string& command)
    {
        std::string out;
        EXPECT_EQ(testsupport::runCommand(command + " 2>&1", &out), 0) << command << "\n" << out;
        return out;
    }
    // ImageMagick's count of differing pixels between two images ("0" when equal).
    std::string differing(const std::string& a, const std::string& b)
    {
        std::string out;
        testsupport::runCommand("compare -metric AE " + a + " " + b + " null: 2>&1", &out);
        return out;
    }

    std::string root;
    std::string windowTitle;
    bool shown = false;
    bool exposed = false;
    gx::GXEGLViewProtocol* view = nullptr;
    gx::GXDirector* director = nullptr;
    gx::GXTouchDispatcher* dispatcher = nullptr;
    gx::GXScene* scene = nullptr;
    gx::GXObjectPtr<gx::GXTouch> current;
};

} // namespace gxctest
