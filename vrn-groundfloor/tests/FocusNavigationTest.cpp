// Keyboard navigation of screens and dialogs as the program installs it:
// real key presses sent with xdotool to the window of a probe screen holding
// a 3 x 3 grid of buttons, the focus read back from the highlight colour in a
// screenshot; Return presses the focused button once, Escape goes back; a
// dialog keeps the focus among its own buttons, Space presses the focused
// one and its own keys answer whatever has the focus; the standard scroll
// bar follows its scroll view; the UI map tells when nothing moves but
// decorations and the focus's pulse.
#include "GroundfloorTestSupport.h"

#include "groundfloor/FrameworkConstants.h"
#include "groundfloor/GXScreen.h"
#include "groundfloor/GXUITestMap.h"
#include "groundfloor/MessageBoxController.h"
#include "groundfloor/PanelFocus.h"
#include "groundfloor/GXSmartLayer.h"
#include "groundfloor/ScreenFocusController.h"
#include "groundfloor/StdScrollBar.h"

#include "gxext/focus/FocusEngine.h"
#include "gxext/controls/GXControl.h"
#include "gxext/scroll/GXScrollView.h"

#include "gx/GXActionInterval.h"
#include "gx/GXLayerColor.h"
#include "gx/GXPropertyActions.h"

#include "testsupport/Screenshots.h"
#include "testsupport/Waiting.h"

#include <VRN/NotificationCenter.h>

#include <fstream>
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

const char* const kFocusColour = "srgb(24,151,211)"; // the ring's outer blue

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
        EXPECT_EQ(testsupport::runCommand("DISPLAY=" + xserver().display() + " timeout 30 " + testsupport::kImport +
                                              " -window \"$(xdotool " + "search --name '" + title + "' | head -1)\" " +
                                              shot + " 2>&1",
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
    // Per node: the focus colour when the focus ring shows just outside its
    // left edge (searched a few pixels out: the focused button pulses), else
    // the colour there.
    std::vector<std::string> edgeColours(const std::vector<GXNode*>& nodes)
    {
        constexpr int kReach = 8;
        std::vector<GXPoint> points;
        for (GXNode* node : nodes) {
            const GXRect r = GXUITestMap::windowRect(node);
            for (int dx = 1; dx <= kReach; ++dx)
                points.push_back(GXPoint(r.origin.x - dx, r.origin.y + r.size.height / 2));
        }
        auto colours = coloursAt(points);
        std::vector<std::string> out;
        for (size_t i = 0; i + kReach <= colours.size(); i += kReach) {
            auto first = colours.begin() + i, last = first + kReach;
            out.push_back(std::find(first, last, kFocusColour) != last ? kFocusColour : *first);
        }
        return out;
    }
    // Pixels of the ring's outer blue in a crop of the screenshot.
    int ringColourPixels(const std::string& shot, const GXRect& r, int margin)
    {
        std::ostringstream crop;
        crop << int(r.size.width) + 2 * margin << "x" << int(r.size.height) + 2 * margin << "+"
             << int(r.origin.x) - margin << "+" << int(r.origin.y) - margin;
        std::string histogram;
        testsupport::runCommand("convert " + shot + " -crop " + crop.str() + " +repage -format %c histogram:info:-",
                                &histogram);
        std::istringstream in(histogram);
        for (std::string line; std::getline(in, line);)
            if (line.find("(24,151,211)") != std::string::npos)
                return std::atoi(line.c_str());
        return 0;
    }
    // Pixels of the focus ring around the node: the ring lies just outside
    // its box (what lies inside it is not counted).
    int ringPixelsAround(GXNode* node)
    {
        pump(3);
        const std::string shot = root + "/ring.png";
        testsupport::runCommand("DISPLAY=" + xserver().display() + " timeout 30 " + testsupport::kImport +
                                " -window \"$(xdotool search --name '" + title + "' | head -1)\" " + shot);
        const GXRect r = GXUITestMap::windowRect(node);
        return ringColourPixels(shot, r, 6) - ringColourPixels(shot, r, 0);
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

TEST_F(FocusNavigationTest, ADialogKeepsTheFocusAmongItsButtonsAndSpacePressesTheFocusedOne)
{
    enterScreen();
    key("Right"); // navigation on: the first button of the screen has the focus
    ASSERT_EQ(focusedButton(), 0);
    struct Case {
        std::vector<const char*> keys;
        MessageBoxController::UserChoice expected;
    } cases[] = {{{}, MessageBoxController::OK},
                 {{"Left"}, MessageBoxController::CANCEL},
                 {{"Left", "Down", "Left", "Right"}, MessageBoxController::OK}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys.size());
        std::optional<MessageBoxController::UserChoice> choice;
        auto box = MessageBoxController::createWithTwoButtons("Leave the game?", "Progress is saved.", "Leave", "Stay");
        box->showInRunningScene([&](MessageBoxController*, MessageBoxController::UserChoice u) { choice = u; }, false);
        GXNode* left = box->getLeftButton();
        GXNode* right = box->getRightButton();
        ASSERT_TRUE(pumpUntil([&] { return ringPixelsAround(right) > 100; }))
            << "after the fade-in the button of the answer Return gives shows the focus";
        EXPECT_EQ(focusedButton(), -1) << "the screen's button lost it";
        for (const char* k : c.keys)
            key(k);
        GXNode* expected = c.expected == MessageBoxController::OK ? right : left;
        GXNode* other = expected == left ? right : left;
        EXPECT_EQ(focusNavigationEngine()->getFocusedNode(), expected);
        EXPECT_GT(ringPixelsAround(expected), 100);
        EXPECT_EQ(ringPixelsAround(other), 0);
        key("space");
        ASSERT_TRUE(pumpUntil([&] { return choice.has_value(); }));
        EXPECT_EQ(*choice, c.expected);
        pump(30);
        EXPECT_TRUE(screen->clicks.empty()) << "no key reached the screen's buttons";
    }
    EXPECT_TRUE(pumpUntil([&] { return focusedButton() == 0; }))
        << "with the dialog gone the focus is back on the button that had it";
    key("Down");
    EXPECT_EQ(focusedButton(), 3) << "and the keys go on from there";
}

// A box's own keys answer the same in every box, whichever of its buttons
// has the keyboard focus: Return and the keypad's Enter (key code 4) give
// choice 0, Escape and Backspace (key code 5) choice 1. Space presses the
// focused button, as it does on a screen.
TEST_F(FocusNavigationTest, EveryBoxAnswersItsKeysTheSameWhicheverButtonHasTheFocus)
{
    enterScreen();
    using Choice = MessageBoxController::UserChoice;
    const Choice yes = MessageBoxController::OK, no = MessageBoxController::CANCEL;
    // Rows without navigation come first: nothing turns navigation off again.
    struct Case {
        int buttons;
        const char* focused; // null: no navigation; else the button with the focus when the key comes
        const char* key;
        Choice expected;
    } cases[] = {
        {0, nullptr, "Return", yes},  {0, nullptr, "Escape", no},    {1, nullptr, "Return", yes},
        {1, nullptr, "Escape", no},   {2, nullptr, "Return", yes},   {2, nullptr, "KP_Enter", yes},
        {2, nullptr, "Escape", no},   {2, nullptr, "BackSpace", no}, {1, "centre", "Return", yes},
        {2, "right", "Return", yes},  {2, "right", "Escape", no},    {2, "left", "Return", yes},
        {2, "left", "KP_Enter", yes}, {2, "left", "Escape", no},     {2, "left", "BackSpace", no},
        {2, "left", "space", no},     {2, "right", "space", yes},
    };
    FocusEngine* engine = focusNavigationEngine();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.buttons) + " buttons, focus " + (c.focused ? c.focused : "none") + ", " + c.key);
        if (c.focused && !engine->isFocusActive()) {
            key("Right");
            ASSERT_TRUE(pumpUntil([&] { return engine->getFocusedNode() == screen->buttons[0]; }));
        }
        ASSERT_EQ(engine->isFocusActive(), c.focused != nullptr) << "the rows are out of order";
        GXObjectPtr<MessageBoxController> box =
            c.buttons == 2   ? MessageBoxController::createWithTwoButtons("Go into decline?", "For good.", "Yes", "No")
            : c.buttons == 1 ? MessageBoxController::create("Saved", "The game was saved.", "OK")
                             : MessageBoxController::create("Please wait", "", "");
        std::optional<Choice> choice;
        box->showInRunningScene([&](MessageBoxController*, Choice u) { choice = u; }, false);
        if (c.focused) {
            const std::string at = c.focused;
            GXNode* entry = c.buttons == 2 ? box->getRightButton() : box->getCenterButton();
            // After the fade-in, which takes the focus again.
            ASSERT_TRUE(pumpUntil([&] {
                return box->getRootNode()->numberOfRunningActions() == 0 && engine->getFocusedNode() == entry;
            })) << "the focus did not enter on the button of choice 0";
            if (at == "left") {
                key("Left");
                ASSERT_TRUE(pumpUntil([&] { return engine->getFocusedNode() == box->getLeftButton(); }));
            }
        }
        key(c.key);
        ASSERT_TRUE(pumpUntil([&] { return choice.has_value(); })) << "the key closed nothing";
        EXPECT_EQ(*choice, c.expected);
        EXPECT_TRUE(MessageBoxController::shownMessageBoxes().empty());
    }
    pump(10);
    EXPECT_TRUE(screen->clicks.empty()) << "a key reached the screen's buttons";
    EXPECT_EQ(screen->backs, 0) << "a key went back on the screen";
}

// A screen laid over the running one (an expansion's page) keeps the keys
// among its own buttons, Escape going back on it alone; once it has gone
// the focus is back on the button that had it and the keys go on from there.
TEST_F(FocusNavigationTest, AScreenLaidOverAnotherKeepsTheKeysAndGivesThemBackWhenItGoes)
{
    enterScreen();
    key("Right");
    key("Right");
    ASSERT_EQ(focusNavigationEngine()->getFocusedNode(), screen->buttons[1]);
    auto overlay = FocusProbeScreen::create();
    screen->addChild(overlay.get());
    auto inOverlay = [&] {
        GXNode* focused = focusNavigationEngine()->getFocusedNode();
        return focused && overlay->isAncestor(focused);
    };
    ASSERT_TRUE(pumpUntil(inOverlay)) << "the overlay took the focus";
    for (const char* k : {"Tab", "Tab", "Tab", "Tab", "Down", "Right", "shift+Tab", "Up", "Left"}) {
        SCOPED_TRACE(k);
        key(k);
        pump(3);
        EXPECT_TRUE(inOverlay());
    }
    key("Escape");
    ASSERT_TRUE(pumpUntil([&] { return overlay->backs == 1; }));
    EXPECT_EQ(screen->backs, 0) << "Escape went back on the screen below too";
    overlay->removeFromParentAndCleanup(true);
    EXPECT_TRUE(pumpUntil([&] { return focusNavigationEngine()->getFocusedNode() == screen->buttons[1]; }))
        << "the focus is not back on the button that had it";
    key("Right");
    EXPECT_TRUE(pumpUntil([&] { return focusNavigationEngine()->getFocusedNode() == screen->buttons[2]; }))
        << "the keys do nothing on the screen below";
    EXPECT_TRUE(screen->clicks.empty() && overlay->clicks.empty());
}

// A focus that goes away (its button hidden) lands on the nearest button
// that takes one, never on one whose press cannot be undone.
// The UI map tells a screen on which nothing moves but the focused button's
// endless pulse and looping decorations from one on which something else
// moves too, a finite animation or a node moved turn after turn; once that
// stops, the map tells again.
TEST_F(FocusNavigationTest, TheUIMapTellsWhenNothingButTheFocusPulseMoves)
{
    enterScreen();
    key("Right");
    GXNode* focused = focusNavigationEngine()->getFocusedNode();
    ASSERT_EQ(focused, screen->buttons[0]);
    ASSERT_NE(focused->getActionByTag(PulseFocusHandler::kActionTag), nullptr) << "the focused button pulses";
    const auto map = [&] {
        std::ifstream in(mapFile);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    };
    const auto still = [&] { return testsupport::uiMapStillButFocus(map()); };
    ASSERT_TRUE(pumpUntil(still, std::chrono::seconds(20))) << map();
    GXNode* other = screen->buttons[4];
    constexpr int kTag = 0x5117;
    // A decoration's endless loop beside the pulse leaves the screen still.
    other->runAction(GXRepeatForever::create(GXRotateBy::create(1, 90)))->setTag(kTag);
    for (unsigned int turn = 0; turn < GXUITestMap::kSettledTurns; ++turn)
        pump(1);
    EXPECT_TRUE(still()) << map();
    other->stopActionByTag(kTag);
    const struct {
        const char* what;
        std::function<void()> start, turn, stop;
    } moves[] = {
        {"a slide", [&] { other->runAction(GXMoveBy::create(60, GXPoint(40, 0)))->setTag(kTag); }, [] {},
         [&] { other->stopActionByTag(kTag); }},
        {"a node moved each turn", [] {}, [&] { other->setPosition(other->getPosition() + GXPoint(1, 0)); }, [] {}},
    };
    for (const auto& move : moves) {
        SCOPED_TRACE(move.what);
        move.start();
        EXPECT_TRUE(pumpUntil(
            [&] {
                move.turn();
                return !still();
            },
            std::chrono::seconds(20)))
            << map();
        // However long it goes on, the map never tells the screen still meanwhile.
        for (unsigned int turn = 0; turn < 2 * GXUITestMap::kSettledTurns; ++turn) {
            move.turn();
            pump(1);
            EXPECT_FALSE(still()) << "at turn " << turn << ": " << map();
        }
        move.stop();
        EXPECT_TRUE(pumpUntil(still, std::chrono::seconds(20))) << map();
    }
    EXPECT_NE(focused->getActionByTag(PulseFocusHandler::kActionTag), nullptr) << "the pulse ran throughout";
}

TEST_F(FocusNavigationTest, ALostFocusNeverLandsOnAControlThatTakesNone)
{
    enterScreen();
    key("Right");
    ASSERT_EQ(focusNavigationEngine()->getFocusedNode(), screen->buttons[0]);
    for (int i : {1, 3})
        FocusableObject::fromNode(screen->buttons[i])->setTakesLostFocus(false);
    screen->buttons[0]->setVisible(false);
    GXNode* landed = nullptr;
    ASSERT_TRUE(pumpUntil([&] {
        landed = focusNavigationEngine()->getFocusedNode();
        return landed && landed != screen->buttons[0];
    })) << "the lost focus was not taken back";
    EXPECT_NE(landed, screen->buttons[1]);
    EXPECT_NE(landed, screen->buttons[3]);
    EXPECT_TRUE(focusNavigationEngine()->focusNode(screen->buttons[1])) << "code still focuses it";
}

namespace {
// A focusable square that counts its presses where they outlive it (a
// closed panel's squares are gone).
struct Square : GXLayerColor, FocusableObject {
    static Square* create(const GXPoint& at, int& presses)
    {
        auto* square = new Square();
        square->initWithColor(gxColor4B{90, 90, 160, 255}, 60, 40);
        square->autorelease();
        square->setPosition(at);
        square->setClickCallback([&presses] { ++presses; });
        return square;
    }
};

// A panel of two squares laid over the screen, closed by its own Escape.
struct ProbePanel {
    ProbePanel(GXNode* parent, const GXPoint& at)
    {
        root = GXSmartLayer::create();
        root->setContentSize(GXSize(200, 60));
        root->setPosition(at);
        for (int i = 0; i < 2; ++i)
            root->addChild(items[i] = Square::create(GXPoint(10 + 100 * i, 10), presses[i]));
        parent->addChild(root, 10);
    }
    void open()
    {
        keys.open(root, [this] {
            ++closes;
            keys.closed();
            root->removeFromParentAndCleanup(true);
        });
    }
    GXSmartLayer* root = nullptr;
    Square* items[2] = {};
    int presses[2] = {};
    PanelFocus keys;
    int closes = 0;
};
} // namespace

// A panel laid over the screen (the in-game menu, its rules panel) keeps the
// focus among its own controls while open and Escape closes it, the
// innermost first; each time the focus goes back to what had it before.
TEST_F(FocusNavigationTest, APanelKeepsTheFocusAndEscapeClosesTheInnermostPanelFirst)
{
    enterScreen();
    for (const char* k : {"Right", "Down", "Right"})
        key(k);
    ASSERT_EQ(focusedButton(), 4);
    FocusEngine* engine = focusNavigationEngine();
    ProbePanel outer(screen.get(), GXPoint(20, 20)), inner(screen.get(), GXPoint(300, 20));
    outer.open();
    EXPECT_TRUE(pumpUntil([&] { return engine->getFocusedNode() == outer.items[0]; })) << "the panel took the focus";
    EXPECT_EQ(focusedButton(), -1);
    struct Step {
        const char* key;
        int expected;
    } steps[] = {{"Tab", 1}, {"Tab", 0}, {"Right", 1}, {"Up", 1}, {"shift+Tab", 0}, {"Right", 1}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.key);
        key(step.key);
        EXPECT_TRUE(pumpUntil([&] { return engine->getFocusedNode() == outer.items[step.expected]; }))
            << "the focus stays among the panel's squares";
    }
    inner.open();
    EXPECT_TRUE(pumpUntil([&] { return engine->getFocusedNode() == inner.items[0]; }));
    // While a text field in the panel has the keyboard, its Escape is its own.
    FocusEngine::setKeyboardCaptured(true);
    EXPECT_FALSE(inner.keys.keyPressed(5));
    FocusEngine::setKeyboardCaptured(false);
    EXPECT_EQ(inner.closes, 0) << "Escape in a text field closed its panel";
    key("Escape");
    ASSERT_TRUE(pumpUntil([&] { return inner.closes == 1; }));
    EXPECT_EQ(outer.closes, 0) << "the innermost panel went first";
    EXPECT_TRUE(pumpUntil([&] { return engine->getFocusedNode() == outer.items[1]; }))
        << "back on the square that had the focus";
    key("Escape");
    ASSERT_TRUE(pumpUntil([&] { return outer.closes == 1; }));
    EXPECT_TRUE(pumpUntil([&] { return focusedButton() == 4; })) << "back on the screen's button";
    EXPECT_EQ(screen->backs, 0);
    key("Escape");
    EXPECT_TRUE(pumpUntil([&] { return screen->backs == 1; })) << "with no panel left Escape goes back";
    for (ProbePanel* panel : {&outer, &inner})
        for (int presses : panel->presses)
            EXPECT_EQ(presses, 0);
}

// While the screen takes no input of its own (its animations play), a panel
// laid over it takes the keys all the same, and Return on a focus still left
// behind the panel brings the focus to the panel and presses nothing.
TEST_F(FocusNavigationTest, APanelOverAScreenThatTakesNoInputTakesTheKeysAndReturnBehindItPressesNothing)
{
    enterScreen();
    for (const char* k : {"Right", "Down", "Right"})
        key(k);
    ASSERT_EQ(focusedButton(), 4);
    FocusEngine* engine = focusNavigationEngine();
    engine->setUserInteractionEnabled(false);
    ProbePanel panel(screen.get(), GXPoint(20, 20));
    panel.open();
    ASSERT_TRUE(pumpUntil([&] { return engine->getFocusedNode() == panel.items[0]; }));
    key("Tab");
    EXPECT_TRUE(pumpUntil([&] { return engine->getFocusedNode() == panel.items[1]; })) << "Tab reached the panel";
    key("Return");
    EXPECT_TRUE(pumpUntil([&] { return panel.presses[1] == 1; })) << "Return pressed the panel's square";
    // A focus still behind the panel (the frame the panel came in): Return presses nothing there.
    engine->setUserInteractionEnabled(true);
    engine->focusNode(screen->buttons[4]);
    ASSERT_EQ(engine->getFocusedNode(), screen->buttons[4]);
    engine->confirm();
    EXPECT_TRUE(panel.root->isAncestor(engine->getFocusedNode())) << "the panel took the focus";
    pump(5);
    EXPECT_TRUE(screen->clicks.empty()) << "Return pressed the button behind the panel";
    EXPECT_EQ(panel.presses[0], 0);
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
