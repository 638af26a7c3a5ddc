#pragma once
// Window tests of the online layer: the screen framework's window fixture
// under a private X server, over the program's generated layouts, pictures
// and English texts, with a running scene, the operation pool fed by the
// director's frames, and screenshots (kept in KV_KEEP_SCREENSHOTS when set).
#include "GroundfloorTestSupport.h"

#include "gxext/loaders/GXLabelTTFLoader.h"

#include "gx/GXOperationPool.h"
#include "gx/GXScene.h"
#include "gx/GXStringPool.h"
#include "gx/GXThread.h"

#include "VRN/SystemUtils.h"
#include "testsupport/Screenshots.h"

#include <cstdlib>
#include <filesystem>

namespace onlinetest {

class OnlineWindowTest : public gftest::WindowFrameworkTest {
protected:
    void SetUp() override
    {
        gftest::WindowFrameworkTest::SetUp();
        if (HasFatalFailure())
            return;
        gx::setMainThreadId();
        auto* files = gx::GXFileUtils::sharedFileUtils();
        auto paths = files->getSearchPaths();
        paths.insert(paths.begin(), std::string(KV_GENERATED_RESOURCES_DIR) + "/en.lproj/");
        paths.push_back(std::string(ONLINEUI_TEST_LAYOUTS) + "/");
        files->setSearchPaths(paths);
        gx::GXStringPool::flushSharedInstance();
        gx::extension::GXNodeLoaderLibrary::sharedGXNodeLoaderLibrary()->registerGXNodeLoader(
            "GXEnhancedLabelTTF", gx::extension::GXEnhancedLabelTTFLoader::create());
        gx::GXOperationPool::createInstance();
        VRN::setInternetConnectionProbe([] { return true; });
        view->show(); // mapped: screenshots and xdotool reach it
        scene = gx::GXScene::create();
        director->runWithScene(scene);
        pump(2);
    }
    void TearDown() override
    {
        VRN::setInternetConnectionProbe(nullptr);
        gftest::WindowFrameworkTest::TearDown();
        gx::GXOperationPool::destroyInstance();
        gx::GXStringPool::flushSharedInstance();
    }
    // The English text of a key (the key itself when there is none).
    static std::string text(const std::string& key)
    {
        const std::string* found = gx::GXStringPool::sharedInstance()->findStringForKey(key);
        return found ? *found : key;
    }
    // Saves the window as a PNG; answers its number of colours.
    int screenshot(const std::string& name)
    {
        pump(3);
        const std::string file = root + "/" + name + ".png";
        std::string log;
        testsupport::runCommand("export DISPLAY=" + gftest::xserver().display() + "; timeout 30 " +
                                    testsupport::kImport + " -window \"$(xdotool search --name '" + title +
                                    "' | head -1)\" " + file + " 2>&1",
                                &log);
        if (!std::filesystem::exists(file))
            ADD_FAILURE() << "no screenshot: " << log;
        if (const char* keep = std::getenv("KV_KEEP_SCREENSHOTS")) {
            std::error_code ignored;
            std::filesystem::copy_file(file, std::string(keep) + "/" + name + ".png",
                                       std::filesystem::copy_options::overwrite_existing, ignored);
        }
        std::string out;
        testsupport::runCommand("convert " + file + " -format %k info:", &out);
        return std::atoi(out.c_str());
    }

    gx::GXScene* scene = nullptr;
};

} // namespace onlinetest
