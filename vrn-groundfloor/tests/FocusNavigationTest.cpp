// Keyboard navigation of screens and dialogs as the program installs it:
// real key presses sent with xdotool to the window of a probe screen holding
// a 3 x 3 grid of buttons, the focus read back from the highlight colour in a
// screenshot; Return presses the focused button once, Escape goes back; a
// dialog keeps the focus among its own buttons; the standard scroll bar
// follows its scroll view.
#include "GroundfloorTestSupport.h"

#include "groundfloor/FrameworkConstants.h"
#include "groundfloor/GXScreen.h"
#include "groundfloor/GXUITestMap.h"
#include "groundfloor/MessageBoxController.h"
#include "groundfloor/ScreenFocusController.h"
#include "groundfloor/StdScrollBar.h"

#include "gxext/focus/FocusEngine.h"
#include "gxext/controls/GXControl.h"
#include "gxext/scroll/GXScrollView.h"

#include "gx/GXLayerColor.h"

#include <VRN/NotificationCenter.h>

#include <optional>
#include <sstream>

using namespace gx;
using namespace gx::extension;
using namespace gftest;

namespace {

struct FocusProbeScreen : GXScreen {
    FocusProbeScreen() : GXScreen("FocusProbeScreen") {}
    static GXObjectPtr<FocusProbeScreen> create()
    {
        auto screen = GXObjectPtr<FocusProbeScreen>::adopt(new FocusProbeScreen());
        screen->load("FocusProbeScreen");
        return screen;
    }
    ~FocusProbeScreen() override
    {
        for (GXNode* b : buttons)
            if (b)
                b->release();
    }
    void _fillBindings(GXBBindings& bindings) override
    {
        GXScreen::_fillBindings(bindings);
        for (int i = 0; i < 9; ++i)
            bindings.getMemberVariableAssigner()->addMember("b" + std::to_string(i), &buttons[i]);
        bindings.getSelectorResolver()->addSelector("_onButton", gxcontrol_selector(FocusProbeScreen::_onButton));
    }
    void _onButton(GXObject* sender, unsigned int)
    {
        for (int i = 0; i < 9; ++i)
            if (buttons[i] == sender)
                clicks.push_back(i);
    }
    void _performBack(const std::error_code&) override { ++backs; }
    GXNode* buttons[9] = {};
    std::vector<int> clicks;
    int backs = 0;
};

struct Observed {
    explicit Observed(const std::string& name)
    {
        VRN::NotificationCenter::getInstance().addObserver(this, name,
                                                           [this](void*, const VRN::Notification&) { ++count; });
    }
    ~Observed() { VRN::NotificationCenter::getInstance().removeObserver(this); }
    int count = 0;
};

const char* const kFocusColour = "srgb(24,151,211)"; // the outer ring's default colour

class FocusNavigationTest : public WindowFrameworkTest {
protected:
    void SetUp() override
    {
        WindowFrameworkTest::SetUp();
        if (HasFatalFailure())
            return;
        installFocusNavigation();
    }
    void TearDown() override
    {
        screen = nullptr;
        uninstallFocusNavigation();
        WindowFrameworkTest::TearDown();
    }
    void enterScreen()
    {
        Observed entered(constants::EnterAnimationFinished);
        screen = FocusProbeScreen::create();
        ASSERT_NE(screen->getFocusController(), nullptr) << "the installed factory made the screen's controller";
        director->runWithScene(screen.get());
        view->show();
        ASSERT_TRUE(pumpUntil([&] { return entered.count > 0; })) << "no EnterAnimationFinished";
        ASSERT_NE(focusNavigationEngine(), nullptr) << "the first screen started the focus engine";
    }
    std::string key(const std::string& name) { return xdotool("key --window %1 " + name); }
    // The colours at window points, from one screenshot of the window.
    std::vector<std::string> coloursAt(const std::vector<GXPoint>& points)
    {
        pump(3);
        const std::string shot = root + "/shot.png";
        std::string out;
        EXPECT_EQ(testsupport::runCommand("DISPLAY=" + xserver().display() + " timeout 30 import -window \"$(xdotool " +
                                              "search --name '" + title + "' | head -1)\" " + shot + " 2>&1",
                                          &out),
                  0)
            << out;
        std::ostringstream format;
        for (const GXPoint& p : points)
            format << "%[pixel:p{" << int(p.x) << "," << int(p.y) << "}]\\n";
        std::string colours;
        testsupport::runCommand("convert " + shot + " -format '" + format.str() + "' info:", &colours);
        std::vector<std::string> lines;
        std::istringstream in(colours);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }
    // Per node: the focus colour when the focus ring shows on its left edge
    // (searched a few pixels either way: the focused button pulses), else
    // the colour just inside the edge.
    std::vector<std::string> edgeColours(const std::vector<GXNode*>& nodes)
    {
        constexpr int kReach = 6;
        std::vector<GXPoint> points;
        for (GXNode* node : nodes) {
            const GXRect r = GXUITestMap::windowRect(node);
            for (int dx = -kReach; dx <= kReach; ++dx)
                points.push_back(GXPoint(r.origin.x + 1 + dx, r.origin.y + r.size.height / 2));
        }
        auto colours = coloursAt(points);
        std::vector<std::string> out;
        for (size_t i = 0; i + 2 * kReach < colours.size(); i += 2 * kReach + 1) {
            auto first = colours.begin() + i, last = first + 2 * kReach + 1;
            out.push_back(std::find(first, last, kFocusColour) != last ? kFocusColour : *(first + kReach));
        }
        return out;
    }
    // Pixels of the focus colour in a screenshot of the node's rectangle.
    int ringPixelsAround(GXNode* node)
    {
        pump(3);
        const std::string shot = root + "/ring.png";
        testsupport::runCommand("DISPLAY=" + xserver().display() +
                                " timeout 30 import -window \"$(xdotool search --name '" + title + "' | head -1)\" " +
                                shot);
        const GXRect r = GXUITestMap::windowRect(node);
        const int m = 0; // the rings lie inside their node; a neighbour's pulsing ring reaches 5 px out
        std::ostringstream crop;
        crop << int(r.size.width) + 2 * m << "x" << int(r.size.height) + 2 * m << "+" << int(r.origin.x) - m << "+"
             << int(r.origin.y) - m;
        std::string histogram;
        testsupport::runCommand("convert " + shot + " -crop " + crop.str() + " +repage -format %c histogram:info:-",
                                &histogram);
        std::istringstream in(histogram);
        for (std::string line; std::getline(in, line);)
            if (line.find("(24,151,211)") != std::string::npos)
                return std::atoi(line.c_str());
        return 0;
    }
    // The one button showing the focus ring; -1 for none, -2 for several.
    int focusedButton()
    {
        auto colours = edgeColours(std::vector<GXNode*>(screen->buttons, screen->buttons + 9));
        int found = -1;
        for (int i = 0; i < int(colours.size()); ++i)
            if (colours[i] == kFocusColour)
                found = found == -1 ? i : -2;
        return found;
    }
    GXObjectPtr<FocusProbeScreen> screen;
};

} // namespace

TEST_F(FocusNavigationTest, ArrowsTabAndShiftTabMoveTheHighlightReturnAndSpacePressEscapeGoesBack)
{
    enterScreen();
    EXPECT_EQ(focusedButton(), -1) << "no highlight before the first key";
    key("Down");
    ASSERT_EQ(focusedButton(), 0) << "the first key shows the focus on the first button";
    struct Step {
        const char* key;
        int expected;
    } steps[] = {{"Right", 1},     {"Right", 2},     {"Right", 2}, {"Down", 5}, {"Left", 4}, {"Down", 7},
                 {"Down", 7},      {"Up", 4},        {"Tab", 5},   {"Down", 8}, {"Tab", 0},  {"Up", 0},
                 {"shift+Tab", 8}, {"shift+Tab", 7}, {"Tab", 8},   {"Tab", 0}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.key);
        key(s.key);
        ASSERT_EQ(focusedButton(), s.expected);
    }
    key("Return");
    ASSERT_TRUE(pumpUntil([&] { return !screen->clicks.empty(); }));
    pump(10);
    EXPECT_EQ(screen->clicks, std::vector<int>{0}) << "Return pressed the focused button once";
    key("space");
    ASSERT_TRUE(pumpUntil([&] { return screen->clicks.size() == 2; }));
    pump(10);
    EXPECT_EQ(screen->clicks, (std::vector<int>{0, 0})) << "Space pressed it once more";
    key("Escape");
    EXPECT_TRUE(pumpUntil([&] { return screen->backs == 1; }));
}

TEST_F(FocusNavigationTest, ADialogKeepsTheFocusAmongItsButtonsAndReturnPressesTheFocusedOne)
{
    enterScreen();
    key("Right"); // navigation on: the first button of the screen has the focus
    ASSERT_EQ(focusedButton(), 0);
    struct Case {
        std::vector<const char*> keys;
        MessageBoxController::UserChoice expected;
    } cases[] = {{{}, MessageBoxController::CANCEL},
                 {{"Right"}, MessageBoxController::OK},
                 {{"Right", "Down", "Right", "Left"}, MessageBoxController::CANCEL}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys.size());
        std::optional<MessageBoxController::UserChoice> choice;
        auto box = MessageBoxController::createWithTwoButtons("Leave the game?", "Progress is saved.", "Leave", "Stay");
        box->showInRunningScene([&](MessageBoxController*, MessageBoxController::UserChoice u) { choice = u; }, false);
        GXNode* left = box->getLeftButton();
        GXNode* right = box->getRightButton();
        ASSERT_TRUE(pumpUntil([&] { return ringPixelsAround(left) > 100; }))
            << "after the fade-in the dialog's first button shows the focus";
        EXPECT_EQ(focusedButton(), -1) << "the screen's button lost it";
        for (const char* k : c.keys)
            key(k);
        GXNode* expected = c.expected == MessageBoxController::OK ? right : left;
        GXNode* other = expected == left ? right : left;
        EXPECT_EQ(focusNavigationEngine()->getFocusedNode(), expected);
        EXPECT_GT(ringPixelsAround(expected), 100);
        EXPECT_EQ(ringPixelsAround(other), 0);
        key("Return");
        ASSERT_TRUE(pumpUntil([&] { return choice.has_value(); }));
        EXPECT_EQ(*choice, c.expected);
        pump(30);
        EXPECT_TRUE(screen->clicks.empty()) << "no key reached the screen's buttons";
    }
    key("Down");
    EXPECT_EQ(focusedButton(), 0) << "with the dialog gone the screen's first button takes the focus";
}

TEST_F(FocusNavigationTest, TheStandardScrollBarFollowsItsScrollView)
{
    enterScreen();
    auto* container = GXLayerColor::create(gxColor4B{60, 60, 60, 255}, 300, 800);
    GXScrollView* scroll = GXScrollView::create(GXSize(300, 200), container);
    scroll->setPosition(GXPoint(600, 100));
    screen->getContent()->addChild(scroll);
    scroll->setScrollBarFlags(fVerticalScrollBar);
    auto* bar = dynamic_cast<StdScrollBar*>(scroll->getVerticalScrollBar());
    ASSERT_NE(bar, nullptr) << "the installed default factory made a standard bar";
    GXNode* thumb = bar->getThumb();
    ASSERT_NE(thumb, bar) << "the thumb came from the VerticalScrollBar layout";
    struct Case {
        float containerY, thumbY;
    } cases[] = {{-600, 150}, {-300, 75}, {0, 0}}; // top, middle, bottom of the content
    for (const Case& c : cases) {
        SCOPED_TRACE(c.containerY);
        scroll->setContentOffset(GXPoint(0, c.containerY));
        pump(2);
        EXPECT_TRUE(bar->isVisible());
        EXPECT_FLOAT_EQ(thumb->getContentSize().height, 50) << "(200 / 800) x 200";
        EXPECT_FLOAT_EQ(thumb->getPositionY(), c.thumbY);
        EXPECT_FLOAT_EQ(bar->getPositionX() + bar->getContentSize().width, 300) << "along the right edge";
    }
    // The thumb is drawn: its colour differs from the container's beside it.
    const GXRect r = GXUITestMap::windowRect(thumb);
    auto colours = coloursAt({GXPoint(r.origin.x + r.size.width / 2, r.origin.y + r.size.height / 2),
                              GXPoint(r.origin.x - 20, r.origin.y + r.size.height / 2)});
    ASSERT_EQ(colours.size(), 2u);
    EXPECT_EQ(colours[1], "srgb(60,60,60)");
    EXPECT_NE(colours[0], colours[1]);
    container->setContentSize(GXSize(300, 150));
    scroll->setContentOffset(GXPoint(0, 0));
    EXPECT_FALSE(bar->isVisible()) << "content that fits hides the bar";
}
