// The in-game settings panel with the offline screens' volume sliders, under
// a private X server: menu, settings, the music slider dragged to zero with
// xdotool, and the stored volume read back from "UserDefault.xml" with
// xmllint. By keys, in each window holding a slider (the settings panel, the
// online time-out box), the slider is adjusted; Escape ends that before it
// closes the panel, while the box's own keys answer it at once.
#include "GroundfloorTestSupport.h"

#include "kvapp/ProgramNodeLoaders.h"
#include "kvingame/panels/InGameMenuController.h"
#include "kvoffline/SoundVolumeController.h"

#include "kvapp/KV2Application.h"

#include "groundfloor/GXScreen.h"
#include "groundfloor/ScreenFocusController.h"
#include "gxext/controls/GXControlSlider.h"
#include "gxext/focus/FocusEngine.h"
#include "onlineui/boxes/CustomTimeoutMessageBoxController.h"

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
    // Opens the menu and, by a click on its entry, the settings panel.
    InGameSettingsController* openSettings()
    {
        menu = InGameMenuController::create();
        menu->show(InGamePanelHost{nullptr, screen.get(), queue.get(), overlay, {}}, menuButton, nullptr);
        UIRect entry;
        EXPECT_TRUE(waitForRect("settingsButton", &entry, [](const UIRect& r) { return r.y > 0; }));
        pump(30); // the menu has dropped
        EXPECT_TRUE(waitForRect("settingsButton", &entry));
        xdo("mousemove --window %1 " + std::to_string(int(entry.cx())) + " " + std::to_string(int(entry.cy())) +
            " click 1");
        EXPECT_TRUE(pumpUntil([&] { return menu->getSettingsPanel() != nullptr; }));
        return menu->getSettingsPanel();
    }

    std::unique_ptr<KV2Application> app;
    gx::GXObjectPtr<ProbeScreen> screen;
    gx::GXLayerColor* menuButton = nullptr;
    gx::GXNode* overlay = nullptr;
    gx::GXObjectPtr<gx::AnimationQueue> queue;
    gx::GXObjectPtr<InGameMenuController> menu;
};

TEST_F(InGameSettingsUITest, TheMusicSliderDraggedToZeroStoresAMusicVolumeOfZero)
{
    ASSERT_NE(openSettings(), nullptr);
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

namespace {
class SliderWindowKeysTest : public InGameSettingsUITest {
protected:
    void SetUp() override
    {
        gx::extension::installFocusNavigation();
        InGameSettingsUITest::SetUp();
    }
    void TearDown() override
    {
        for (auto* box : gx::extension::MessageBoxController::shownMessageBoxes())
            box->_hide(gx::extension::MessageBoxController::CANCEL);
        pump(30);
        screen = nullptr;
        gx::extension::uninstallFocusNavigation();
        InGameSettingsUITest::TearDown();
    }
    gx::GXNode* focused()
    {
        auto* engine = gx::extension::focusNavigationEngine();
        return engine ? engine->getFocusedNode() : nullptr;
    }
    void key(const std::string& name) { xdo("key --window %1 " + name); }
};
} // namespace

// A focused slider starts adjusting on Return in the settings panel and on
// Space in the time-out box (Return is the box's OK). In the panel Escape
// then only ends adjusting (the panel stays, the slider keeps the focus) and
// a second Escape closes it; in the box Escape answers Cancel and Return OK
// with the time adjusted, also while adjusting.
TEST_F(SliderWindowKeysTest, ASliderIsAdjustedByKeysAndEscapeEndsThatInAPanelButAnswersABox)
{
    struct Window {
        const char* what;
        std::function<gx::extension::GXControlSlider*()> open;
        std::function<bool()> isOpen;
        std::function<gx::GXNode*()> root;
        const char* adjustKey;
        const char* closeKey;
        bool closesWhileAdjusting;
    };
    std::vector<std::pair<int, int>> timeouts;
    gx::GXObjectPtr<gx::extension::CustomTimeoutMessageBoxController> box;
    auto openBox = [&] {
        box = gx::extension::CustomTimeoutMessageBoxController::create(
            1, 86400, 600, 1296000, [&](int kind, int seconds) { timeouts.emplace_back(kind, seconds); });
        box->showInRunningScene(nullptr, false);
        return dynamic_cast<gx::extension::GXControlSlider*>(box->getSlider());
    };
    auto boxOpen = [&] { return box->isAwaitingChoice(); };
    auto boxRoot = [&] { return box->getRootNode(); };
    const Window windows[] = {
        {"the in-game settings panel",
         [&]() -> gx::extension::GXControlSlider* {
             InGameSettingsController* panel = openSettings();
             auto* volume = panel ? dynamic_cast<SoundVolumeController*>(panel->getSoundVolume()) : nullptr;
             return volume ? volume->getMusicSlider() : nullptr;
         },
         [&] { return menu->getSettingsPanel() && menu->getSettingsPanel()->isPresented(); },
         [&] { return menu->getSettingsPanel()->getRootNode(); }, "Return", "Escape", false},
        {"the online time-out box, Escape", openBox, boxOpen, boxRoot, "space", "Escape", true},
        {"the online time-out box, Return", openBox, boxOpen, boxRoot, "space", "Return", true},
    };
    for (const Window& window : windows) {
        SCOPED_TRACE(window.what);
        gx::extension::GXControlSlider* slider = window.open();
        ASSERT_NE(slider, nullptr);
        // Faded in: a window takes the focus again once shown.
        ASSERT_TRUE(pumpUntil([&] { return window.root()->numberOfRunningActions() == 0; }));
        // Tab wakes the navigation inside the window, then walks its controls to the slider.
        for (int presses = 0; presses < 12 && focused() != slider; ++presses) {
            gx::GXNode* from = focused();
            key("Tab");
            ASSERT_TRUE(pumpUntil([&] { return focused() && focused() != from; })) << "Tab moved nothing";
        }
        ASSERT_EQ(focused(), slider);
        key(window.adjustKey);
        ASSERT_TRUE(pumpUntil([&] { return slider->isSelected(); })) << window.adjustKey << " did not start adjusting";
        const float before = slider->getValue();
        key("Left");
        ASSERT_TRUE(pumpUntil([&] { return slider->getValue() < before; })) << "Left did not step the slider";

        if (!window.closesWhileAdjusting) {
            key(window.closeKey);
            ASSERT_TRUE(pumpUntil([&] { return !slider->isSelected(); })) << "Escape did not end adjusting";
            pump(10);
            EXPECT_TRUE(window.isOpen()) << "Escape closed the window while the slider was adjusted";
            EXPECT_EQ(focused(), slider);
            EXPECT_TRUE(timeouts.empty());
        }
        key(window.closeKey);
        EXPECT_TRUE(pumpUntil([&] { return !window.isOpen(); })) << window.closeKey << " left the window open";
        pump(30);
    }
    ASSERT_EQ(timeouts.size(), 2u) << "the box answers once a showing";
    EXPECT_EQ(timeouts[0], (std::pair<int, int>{1, -1})) << "Escape is the box's Cancel";
    EXPECT_EQ(timeouts[1].first, 1);
    EXPECT_GE(timeouts[1].second, 600) << "Return is the box's OK, with the time adjusted";
    EXPECT_LT(timeouts[1].second, 86400) << "Return is the box's OK, with the time adjusted";
}
