// The in-game settings panel with the offline screens' volume sliders, under
// a private X server: menu, settings, the music slider dragged to zero with
// xdotool, and the stored volume read back from "UserDefault.xml" with
// xmllint.
#include "GroundfloorTestSupport.h"

#include "kvapp/ProgramNodeLoaders.h"
#include "kvingame/panels/InGameMenuController.h"
#include "kvoffline/SoundVolumeController.h"

#include "kvapp/KV2Application.h"

#include "groundfloor/GXScreen.h"
#include "gxext/controls/GXControlSlider.h"

#include "gx/GXLayerColor.h"

#include "testsupport/Processes.h"
#include "testsupport/Waiting.h"

#include <filesystem>

using namespace gftest;
using namespace kvapp;

namespace {

// A screen without a layout of its own.
struct ProbeScreen : gx::GXScreen {
    ProbeScreen() : gx::GXScreen("ProbeScreen") { gx::GXScene::init(); }
    void _performBack(const std::error_code&) override {}
};

std::string findFile(const std::string& root, const std::string& name)
{
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(root, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error))
        if (it->path().filename() == name)
            return it->path().string();
    return {};
}

} // namespace

class InGameSettingsUITest : public WindowFrameworkTest {
protected:
    void SetUp() override
    {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        WindowFrameworkTest::SetUp();
        kvapp::registerProgramNodeLoaders(gx::extension::GXNodeLoaderLibrary::sharedGXNodeLoaderLibrary());
        SoundVolumeController::dynClass().registerClass();
        // The volumes are the application's settings.
        KV2Application::LaunchOptions options;
        options.window = false;
        app = std::make_unique<KV2Application>(options);

        screen = gx::GXObjectPtr<ProbeScreen>::adopt(new ProbeScreen());
        const gx::GXSize size = director->getWinSize();
        screen->setContentSize(size);
        menuButton = gx::GXLayerColor::create(gx::gxColor4B{240, 199, 94, 255}, 120, 48);
        menuButton->setPosition(gx::GXPoint(size.width - 160, size.height - 60));
        screen->addChild(menuButton);
        overlay = gx::GXNode::create();
        overlay->setContentSize(size);
        screen->addChild(overlay, 10);
        queue = gx::AnimationQueue::create();
        director->runWithScene(screen.get());
        view->show();
        pump(3);
    }

    void TearDown() override
    {
        menu = nullptr;
        WindowFrameworkTest::TearDown();
        app.reset();
        unsetenv("SDL_AUDIODRIVER");
    }

    std::string xdo(const std::string& actions) { return xdotool(actions); }

    std::unique_ptr<KV2Application> app;
    gx::GXObjectPtr<ProbeScreen> screen;
    gx::GXLayerColor* menuButton = nullptr;
    gx::GXNode* overlay = nullptr;
    gx::GXObjectPtr<gx::AnimationQueue> queue;
    gx::GXObjectPtr<InGameMenuController> menu;
};

TEST_F(InGameSettingsUITest, TheMusicSliderDraggedToZeroStoresAMusicVolumeOfZero)
{
    menu = InGameMenuController::create();
    menu->show(InGamePanelHost{nullptr, screen.get(), queue.get(), overlay, {}}, menuButton, nullptr);
    UIRect entry;
    ASSERT_TRUE(waitForRect("settingsButton", &entry, [](const UIRect& r) { return r.y > 0; }));
    pump(30); // the menu has dropped
    ASSERT_TRUE(waitForRect("settingsButton", &entry));
    xdo("mousemove --window %1 " + std::to_string(int(entry.cx())) + " " + std::to_string(int(entry.cy())) +
        " click 1");
    ASSERT_TRUE(pumpUntil([&] { return menu->getSettingsPanel() != nullptr; }));
    auto* volume = dynamic_cast<SoundVolumeController*>(menu->getSettingsPanel()->getSoundVolume());
    ASSERT_NE(volume, nullptr) << "the panel embeds the volume controller";
    ASSERT_NE(volume->getMusicSlider(), nullptr);
    EXPECT_FLOAT_EQ(volume->getMusicSlider()->getValue(), 1.0f) << "the stored volume, full by default";

    UIRect slider;
    ASSERT_TRUE(waitForRect("musicSlider", &slider));
    pump(20); // faded in
    const int y = int(slider.cy());
    const std::string out = xdo(
        "mousemove --window %1 " + std::to_string(int(slider.x + slider.w - 4)) + " " + std::to_string(y) +
        " mousedown 1 mousemove --window %1 " + std::to_string(int(slider.x + slider.w / 2)) + " " + std::to_string(y) +
        " mousemove --window %1 " + std::to_string(int(slider.x) - 30) + " " + std::to_string(y) + " mouseup 1");
    ASSERT_TRUE(pumpUntil([&] { return volume->getMusicSlider()->getValue() == 0.0f; })) << out;

    std::string file;
    ASSERT_TRUE(testsupport::waitFor([&] { return !(file = findFile(root, "UserDefault.xml")).empty(); }))
        << "no UserDefault.xml under " << root;
    std::string value;
    ASSERT_TRUE(testsupport::waitFor(
        [&] {
            value.clear();
            testsupport::runCommand("xmllint --xpath 'string(/userDefaultRoot/musicVolume)' '" + file + "'", &value);
            return !value.empty() && std::stof(value) == 0.0f;
        },
        std::chrono::seconds(20)))
        << "musicVolume reads " << value;
}
