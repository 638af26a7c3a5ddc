#pragma once
// Shared by the in-game panels' window tests: the screen framework's window
// fixture showing a bare screen, with the program's node loaders, a
// full-window overlay on top for the panels, the game's animation queue and
// the host the panels open with. makeScreen() sizes the screen to the window
// and shows nothing yet; showScreen() adds the overlay and runs the screen.
#include "GroundfloorTestSupport.h"

#include "kvapp/ProgramNodeLoaders.h"
#include "kvingame/panels/InGamePanelHost.h"

#include "groundfloor/GXScreen.h"

#include "gx/GXAnimationQueue.h"

namespace ingametest {

// A screen without a layout of its own; counts its back requests.
struct ProbeScreen : gx::GXScreen {
    ProbeScreen() : gx::GXScreen("ProbeScreen") { gx::GXScene::init(); }
    void _performBack(const std::error_code&) override { ++backs; }
    int backs = 0;
};

class PanelScreenTest : public gftest::WindowFrameworkTest {
protected:
    // The window and the screen at its size; the size.
    gx::GXSize makeScreen()
    {
        WindowFrameworkTest::SetUp();
        kvapp::registerProgramNodeLoaders(gx::extension::GXNodeLoaderLibrary::sharedGXNodeLoaderLibrary());
        screen = gx::GXObjectPtr<ProbeScreen>::adopt(new ProbeScreen());
        const gx::GXSize size = director->getWinSize();
        screen->setContentSize(size);
        return size;
    }
    // The layer over the rest as the panels' overlay, then the screen shown.
    void showScreen(gx::GXNode* layer)
    {
        overlay = layer;
        overlay->setContentSize(screen->getContentSize());
        screen->addChild(overlay, 10);
        queue = gx::AnimationQueue::create();
        host = kvapp::InGamePanelHost{nullptr, screen.get(), queue.get(), overlay, {}};
        director->runWithScene(screen.get());
        view->show();
        pump(3);
    }

    gx::GXObjectPtr<ProbeScreen> screen;
    gx::GXNode* overlay = nullptr;
    gx::GXObjectPtr<gx::AnimationQueue> queue;
    kvapp::InGamePanelHost host;
};

} // namespace ingametest
