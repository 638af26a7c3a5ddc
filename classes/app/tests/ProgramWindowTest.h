#pragma once
// The screen framework's window fixture set up as the program sets itself up
// for its panels: silent audio, the program's node loaders, its English
// texts, the application object without a window of its own, the operation
// pool and a shown scene. Fixtures call the steps they need in their own
// order; SetUp and TearDown run the usual ones, and a window shot is kept in
// KV_KEEP_SCREENSHOTS when that names a folder.
#include "GroundfloorTestSupport.h"
#include "LoopbackHosts.h"

#include "kvapp/KV2Application.h"
#include "kvapp/ProgramNodeLoaders.h"

#include "groundfloor/MessageBoxController.h"
#include "gxext/loaders/GXLabelTTFLoader.h"
#include "gxext/loaders/GXNodeLoaderLibrary.h"

#include "gx/GXFileUtils.h"
#include "gx/GXLabelTTF.h"
#include "gx/GXOperationPool.h"
#include "gx/GXScene.h"
#include "gx/GXStringPool.h"
#include "gx/GXThread.h"

#include "testsupport/Processes.h"
#include "testsupport/Screenshots.h"

#include <cstdlib>
#include <memory>
#include <string>

namespace apptest {

// The text a label node shows; empty for a node that is no label.
inline std::string shownText(gx::GXNode* node)
{
    auto* label = dynamic_cast<gx::GXLabelProtocol*>(node);
    return label ? label->getString() : std::string();
}

class ProgramWindowTest : public gftest::WindowFrameworkTest {
protected:
    // The window, the texts from the string table, the pool and the scene.
    void SetUp() override
    {
        startWindow();
        if (HasFatalFailure())
            return;
        loadEnglishTexts();
        if (HasFatalFailure())
            return;
        gx::GXOperationPool::createInstance();
        showScene();
    }
    void TearDown() override { stopWindow(); }

    // Audio to the dummy driver, the window, this thread as the main one and
    // the program's node loaders; check HasFatalFailure() after it.
    void startWindow()
    {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        WindowFrameworkTest::SetUp();
        if (HasFatalFailure())
            return;
        gx::setMainThreadId();
        kvapp::registerProgramNodeLoaders(gx::extension::GXNodeLoaderLibrary::sharedGXNodeLoaderLibrary());
    }
    // The window over the English resources and texts; check HasFatalFailure() after it.
    void startEnglishWindow()
    {
        startWindow();
        if (HasFatalFailure())
            return;
        searchEnglishResources();
        loadEnglishTexts();
    }
    // The English string table loaded into a fresh string pool.
    void loadEnglishTexts()
    {
        gx::GXStringPool::flushSharedInstance();
        ASSERT_TRUE(gx::GXStringPool::sharedInstance()->loadFromFile(std::string(KV_GENERATED_RESOURCES_DIR) +
                                                                     "/en.lproj/localizedStrings.xml"));
    }
    // The English resources searched first, read by the enhanced labels the
    // layouts name; the string pool starts afresh.
    void searchEnglishResources()
    {
        gx::extension::GXNodeLoaderLibrary::sharedGXNodeLoaderLibrary()->registerGXNodeLoader(
            "GXEnhancedLabelTTF", gx::extension::GXEnhancedLabelTTFLoader::create());
        auto* files = gx::GXFileUtils::sharedFileUtils();
        auto paths = files->getSearchPaths();
        paths.insert(paths.begin(), std::string(KV_GENERATED_RESOURCES_DIR) + "/en.lproj/");
        files->setSearchPaths(paths);
        gx::GXStringPool::flushSharedInstance();
    }
    // The application object, for the settings the panels read; its hosts
    // are loopback or empty. It opens no window of its own.
    void startApplication(kvapp::KV2Application::LaunchOptions launch = {})
    {
        launch.window = false;
        app = std::make_unique<kvapp::KV2Application>(launch);
        useLoopbackHosts(*app->getSettings());
    }
    // The application as startApplication makes it, with a local service of
    // the test's own kind, kept in `service` when the application makes it.
    template <class Service>
    void startApplicationWithLocalService(Service*& service)
    {
        kvapp::KV2Application::LaunchOptions launch;
        launch.localService = [&service] {
            auto made = std::make_unique<Service>();
            service = made.get();
            return std::unique_ptr<VRN::LocalService>(std::move(made));
        };
        startApplication(launch);
    }
    void showScene()
    {
        scene = gx::GXScene::create();
        director->runWithScene(scene);
        view->show();
        pump(2);
    }
    // The window closed, then the pool, the texts and the audio setting.
    void stopWindow()
    {
        WindowFrameworkTest::TearDown();
        gx::GXOperationPool::destroyInstance();
        gx::GXStringPool::flushSharedInstance();
        unsetenv("SDL_AUDIODRIVER");
    }

    // Every message box still shown cancelled, and the frames it takes to go.
    void cancelShownBoxes()
    {
        for (auto* shown : gx::extension::MessageBoxController::shownMessageBoxes())
            shown->_hide(gx::extension::MessageBoxController::CANCEL);
        pump(3);
    }
    // The window closed, then the pool, the application, the texts and the audio setting.
    void stopWindowAndApplication()
    {
        WindowFrameworkTest::TearDown();
        gx::GXOperationPool::destroyInstance();
        app.reset();
        gx::GXStringPool::flushSharedInstance();
        unsetenv("SDL_AUDIODRIVER");
    }

    // The window as it shows, kept as KV_KEEP_SCREENSHOTS/<name>.png.
    void screenshot(const std::string& name)
    {
        pump(3);
        if (const char* keep = std::getenv("KV_KEEP_SCREENSHOTS"))
            testsupport::runCommand("export DISPLAY=" + gftest::xserver().display() + "; timeout 30 " +
                                    testsupport::kImport + " -window \"$(xdotool search --name '" + title +
                                    "' | head -1)\" " + std::string(keep) + "/" + name + ".png");
    }

    std::unique_ptr<kvapp::KV2Application> app;
    gx::GXScene* scene = nullptr;
};

} // namespace apptest
