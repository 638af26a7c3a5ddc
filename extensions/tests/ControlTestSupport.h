#pragma once
// Fixture for control tests: a private Xvfb, a 320 x 240 GL window, the
// director running a scene with the scene-graph touch dispatcher (as the
// program has it), touches fed through that dispatcher, an event recorder
// and pixel read-back of the window.
#include "gxext/GXControl.h"

#include "testsupport/GLTestWindow.h"
#include "testsupport/PrivateXServer.h"

#include "gx/GXConfiguration.h"
#include "gx/GXDirector.h"
#include "gx/GXFileUtils.h"
#include "gx/GXScene.h"
#include "gx/GXSceneGraphTouchDispatcher.h"
#include "gx/GXSet.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <filesystem>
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
        char tmpl[] = "/tmp/gxctl-test.XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        root = tmpl;
        gx::GXPoolManager::sharedPoolManager()->push();
        view = testsupport::openGLTestWindow("gx control test", kWidth, kHeight);
        ASSERT_NE(view, nullptr) << "no GL window: " << xServer().error();
        ASSERT_TRUE(xServer().isOwnDisplay(testsupport::windowDisplay(view)));
        director = gx::GXDirector::sharedDirector();
        director->setOpenGLView(view);
        view->setDesignResolutionSize(kWidth, kHeight, gx::kResolutionShowAll);
        director->setProjection(gx::kGXDirectorProjection2D);
        gx::GXConfiguration::sharedConfiguration()->gatherGPUInfo();
        director->setTouchDispatcher(gx::GXSceneGraphTouchDispatcher::create());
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

    std::string root;
    gx::GXEGLViewProtocol* view = nullptr;
    gx::GXDirector* director = nullptr;
    gx::GXTouchDispatcher* dispatcher = nullptr;
    gx::GXScene* scene = nullptr;
    gx::GXObjectPtr<gx::GXTouch> current;
};

} // namespace gxctest
