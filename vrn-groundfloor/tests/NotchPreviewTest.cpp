// The notch-layout preview of a screen: the application's setting turned
// on, the mask laid once over the root, the window sized 812 x 375, the safe
// area at the fixed notch rectangle; a screen loaded while the preview is on
// shows it by itself.
#include "GroundfloorTestSupport.h"

#include "groundfloor/GXScreen.h"

#include "gx/GXSprite.h"
#include "gx/GXUserDefault.h"
#include "gxplatform/GXEnhancedApplication.h"

using namespace gx;
using namespace gx::extension;
using namespace gftest;

namespace {

// Stores nothing: setters drop their value and getters answer the default given. No setting is
// written to disk or carried over to another run. The preview flag the test turns on is still seen
// as on, so it does not depend on a value read back from here.
struct MemorySettings : GXEnhancedApplicationSettings {
    bool flush() override { return true; }
    bool forceFlush() override { return true; }
    bool hasKey(const std::string&) override { return false; }
    void removeKey(const std::string&) override {}
    bool getBoolForKey(const std::string&, bool d) override { return d; }
    void setBoolForKey(const std::string&, bool) override {}
    std::string getCheckedStringForKey(const std::string&, const std::string& d) override { return d; }
    void setCheckedStringForKey(const std::string&, const std::string&) override {}
    int getIntegerForKey(const std::string&, int d) override { return d; }
    void setIntegerForKey(const std::string&, int) override {}
    long getLongForKey(const std::string&, long d) override { return d; }
    void setLongForKey(const std::string&, long) override {}
    long long getLongLongForKey(const std::string&, long long d) override { return d; }
    void setLongLongForKey(const std::string&, long long) override {}
    float getFloatForKey(const std::string&, float d) override { return d; }
    void setFloatForKey(const std::string&, float) override {}
    double getDoubleForKey(const std::string&, double d) override { return d; }
    void setDoubleForKey(const std::string&, double) override {}
    std::string getStringForKey(const std::string&, const std::string& d) override { return d; }
    void setStringForKey(const std::string&, const std::string&) override {}
};

// Exists to provide the settings object. The test does not launch it, so the life cycle methods
// have nothing to do.
class PreviewApp : public GXEnhancedApplication {
public:
    bool applicationDidFinishLaunching() override { return false; }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}

protected:
    GXEnhancedApplicationSettings* createSettings() override { return new MemorySettings(); }
};

struct PlainScreen : GXScreen {
    PlainScreen() : GXScreen("FocusProbeScreen") {}
    // The screen is loaded before it is handed out, so callers can use its root and safe area at
    // once.
    static GXObjectPtr<PlainScreen> create()
    {
        auto screen = GXObjectPtr<PlainScreen>::adopt(new PlainScreen());
        screen->load("FocusProbeScreen");
        return screen;
    }
    void _performBack(const std::error_code&) override {}
};

class NotchPreviewTest : public WindowFrameworkTest {};

} // namespace

TEST_F(NotchPreviewTest, ThePreviewMasksTheRootOnceSizesTheWindowAndMovesTheSafeArea)
{
    // Created before the first screen, since the preview is a setting of the application and
    // screens look it up there.
    PreviewApp app;
    ASSERT_FALSE(app.settings()->isLayoutIphoneX()) << "every run starts with the preview off";
    auto screen = PlainScreen::create();
    director->runWithScene(screen.get());
    view->show();
    pump(3);
    EXPECT_EQ(screen->getNotchMask(), nullptr);

    // Turns the setting on and also changes the screen that is already running; the checks below
    // cover both effects.
    screen->showIphoneXMask();
    EXPECT_TRUE(app.settings()->isLayoutIphoneX());
    GXSprite* mask = screen->getNotchMask();
    ASSERT_NE(mask, nullptr) << "IphoneXMask.png was found";
    EXPECT_EQ(mask->getParent(), screen->getRootNode());
    EXPECT_EQ(mask->getAnchorPoint(), GXPoint(0, 0));
    EXPECT_EQ(mask->getContentSize(), GXSize(812, 375));
    screen->showIphoneXMask();
    // The second call must find the mask already there and keep the same sprite.
    EXPECT_EQ(screen->getNotchMask(), mask);
    int masks = 0;
    for (GXObject* o : *screen->getRootNode()->getChildren())
        masks += o == mask;
    EXPECT_EQ(masks, 1) << "laid over the root once";
    // The window system applies a new size some time after it is asked, so the size is polled and
    // not read once.
    EXPECT_TRUE(pumpUntil([&] {
        int w = 0, h = 0;
        SDL_GetWindowSize(view->getWindow(), &w, &h);
        return w == 812 && h == 375;
    })) << "the window takes the phone's size";
    // The rectangle leaves 44 free on both sides, 44 + 724 + 44 = 812, and 21 at the bottom, from
    // where it reaches the top edge, 21 + 354 = 375.
    EXPECT_EQ(screen->getSafeArea()->getPosition(), GXPoint(44, 21));
    EXPECT_EQ(screen->getSafeArea()->getContentSize(), GXSize(724, 354));

    // This screen is not shown and showIphoneXMask is not called on it: loading alone brings the
    // mask and the moved safe area.
    auto next = PlainScreen::create();
    EXPECT_NE(next->getNotchMask(), nullptr) << "a screen loaded while the preview is on shows it";
    EXPECT_EQ(next->getSafeArea()->getPosition(), GXPoint(44, 21));
    // Turns the preview off again before the application object goes away.
    app.settings()->setLayoutIphoneX(false);
}
