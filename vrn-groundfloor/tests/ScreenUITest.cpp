// The screen framework under a private X server, driven with xdotool at the
// rectangles the program reports in its UI map: dialogs closed from the
// keyboard, back navigation with its slide, layouts following a resized
// window, the waiting screen's one-second rule, the texts the UI map lists as
// cut by their boxes, and the render cache seen in a screenshot.
#include "GroundfloorTestSupport.h"

#include "groundfloor/FrameworkConstants.h"
#include "groundfloor/GXLayout.h"
#include "groundfloor/GXScreen.h"
#include "groundfloor/GXSpinner.h"
#include "groundfloor/MessageBoxController.h"

#include "gx/GXLabelTTF.h"
#include "gx/GXLayerColor.h"
#include "gx/GXScene.h"
#include "gx/GXScheduler.h"
#include "gx/GXTransition.h"
#include "gx/GXTransitionMoveZoom.h"
#include "testsupport/Screenshots.h"

#include <VRN/NotificationCenter.h>

#include <functional>
#include <optional>

using namespace gx;
using namespace gx::extension;
using namespace gftest;

namespace {

// A screen that counts requests to go back and does not leave, so a test can tell whether a key
// reached the screen or was taken by a dialog.
struct ProbeScreen : GXScreen {
    ProbeScreen() : GXScreen("ProbeScreen") {}
    static GXObjectPtr<ProbeScreen> create()
    {
        auto screen = GXObjectPtr<ProbeScreen>::adopt(new ProbeScreen());
        screen->load("ProbeScreen");
        return screen;
    }
    void _performBack(const std::error_code&) override { ++backs; }
    // The animation manager is kept as the user object of the layout's root. The answer is null if
    // the root carries something else, and the screen must have been loaded first.
    GXBAnimationManager* timelines() const { return dynamic_cast<GXBAnimationManager*>(_rootNode->getUserObject()); }
    int backs = 0;
};

// Counts one notification name while it lives.
struct ScreenObserved {
    // The object registers under its own address and the callback writes to its member, so it has
    // to stay where it was created. The destructor unregisters it, and no notification can reach a
    // counter that is gone.
    explicit ScreenObserved(const std::string& name)
    {
        VRN::NotificationCenter::getInstance().addObserver(this, name,
                                                           [this](void*, const VRN::Notification&) { ++count; });
    }
    ~ScreenObserved() { VRN::NotificationCenter::getInstance().removeObserver(this); }
    int count = 0;
};

} // namespace

class ScreenUITest : public WindowFrameworkTest {
protected:
    // Runs a probe screen in the shown window until its enter animation has finished.
    GXObjectPtr<ProbeScreen> enterProbeScreen()
    {
        // Registered before the scene runs, so that a notification posted early is not lost.
        ScreenObserved entered(constants::EnterAnimationFinished);
        auto screen = ProbeScreen::create();
        director->runWithScene(screen.get());
        view->show();
        EXPECT_TRUE(pumpUntil([&] { return entered.count > 0; })) << "no EnterAnimationFinished";
        return screen;
    }
    // Sends the key to the test window and returns the tool's output, which the tests print when a
    // wait fails.
    std::string key(const std::string& name) { return xdotool("key --window %1 " + name); }
};

TEST_F(ScreenUITest, EscapeClosesTheDialogWithCancelAndASecondEscapeGoesBack)
{
    // Collects log output from here on, for the check of the closing message further down.
    Logs logs;
    auto screen = enterProbeScreen();
    ScreenObserved didHide(constants::MessageBoxControllerDidHide);
    ScreenObserved willShow(constants::MessageBoxControllerWillShow);
    std::optional<MessageBoxController::UserChoice> choice;
    auto box =
        MessageBoxController::createWithTwoButtons("Leave the game?", "Your progress is saved.", "Leave", "Stay");
    box->showInRunningScene([&](MessageBoxController*, MessageBoxController::UserChoice c) { choice = c; }, false);
    // The notification is posted during the call itself, so no frame has to pass before the check.
    EXPECT_EQ(willShow.count, 1);

    std::string out = key("Escape");
    ASSERT_TRUE(pumpUntil([&] { return choice.has_value(); })) << out;
    EXPECT_EQ(*choice, MessageBoxController::CANCEL);
    EXPECT_EQ(logs.count("Closing dialog box due to button CANCEL"), 1);
    // The choice is reported before the box has finished closing. These frames let it close, after
    // which it is no longer shown and its root has left the scene.
    pump(20);
    EXPECT_EQ(didHide.count, 1);
    EXPECT_EQ(screen->backs, 0) << "the dialog took the key";
    EXPECT_FALSE(box->isShown());
    EXPECT_EQ(box->getRootNode()->getParent(), nullptr);

    key("Escape");
    // With the dialog gone, the same key reaches the screen.
    EXPECT_TRUE(pumpUntil([&] { return screen->backs == 1; }));
}

// A box whose left answer destroys something takes Escape as no answer at
// all: it closes, its dismiss callback runs and no choice is made; its left
// button still answers CANCEL.
TEST_F(ScreenUITest, EscapeOnABoxWithADismissCallbackClosesItWithoutAnAnswer)
{
    auto screen = enterProbeScreen();
    ScreenObserved didHide(constants::MessageBoxControllerDidHide);
    std::vector<MessageBoxController::UserChoice> choices;
    int dismissed = 0;
    auto box = MessageBoxController::createWithTwoButtons("Resume your game?", "Unfinished.", "Resume", "No");
    // Setting a dismiss callback is what changes Escape: without one, as in the test before, the
    // key answers CANCEL.
    box->setOnDismiss([&](MessageBoxController*) { ++dismissed; });
    box->showInRunningScene([&](MessageBoxController*, MessageBoxController::UserChoice c) { choices.push_back(c); },
                            false);
    key("Escape");
    ASSERT_TRUE(pumpUntil([&] { return dismissed > 0; }));
    // Further frames after the first dismissal, so that a second callback or a late answer would
    // still be seen.
    pump(20);
    EXPECT_EQ(dismissed, 1);
    EXPECT_TRUE(choices.empty()) << "Escape chose an answer";
    EXPECT_EQ(didHide.count, 1);
    EXPECT_FALSE(box->isShown());
    EXPECT_EQ(box->getRootNode()->getParent(), nullptr);
    EXPECT_EQ(screen->backs, 0) << "the box took the key";

    // The same box is shown a second time, which checks that a dismissal leaves it usable.
    box->showInRunningScene([&](MessageBoxController*, MessageBoxController::UserChoice c) { choices.push_back(c); },
                            false);
    // Calls the button's handler directly; real clicks on the buttons are covered by
    // DialogClickTest.
    box->_onLeftClicked();
    ASSERT_TRUE(pumpUntil([&] { return !choices.empty(); }));
    EXPECT_EQ(choices, std::vector<MessageBoxController::UserChoice>{MessageBoxController::CANCEL});
    // Still 1 from the Escape before: an answer through a button is not a dismissal as well.
    EXPECT_EQ(dismissed, 1);
}

TEST_F(ScreenUITest, EscapeClosesOnlyTheNewestOfTwoStackedDialogs)
{
    auto screen = enterProbeScreen();
    ScreenObserved didHide(constants::MessageBoxControllerDidHide);
    std::vector<std::pair<int, MessageBoxController::UserChoice>> choices;
    auto first = MessageBoxController::createWithTwoButtons("First", "one", "OK", "Cancel");
    auto second = MessageBoxController::createWithTwoButtons("Second", "two", "OK", "Cancel");
    first->showInRunningScene([&](MessageBoxController*, auto c) { choices.push_back({1, c}); }, false);
    second->showInRunningScene([&](MessageBoxController*, auto c) { choices.push_back({2, c}); }, false);
    // Both boxes are open at once. The number stored with each choice tells which of them
    // answered.
    ASSERT_EQ(MessageBoxController::shownMessageBoxes().size(), 2u);

    key("Escape");
    ASSERT_TRUE(pumpUntil([&] { return !choices.empty(); }));
    pump(20);
    // One key press gives one answer. The frames before this check would show it if the key had
    // gone on to the first box too.
    ASSERT_EQ(choices.size(), 1u);
    EXPECT_EQ(choices[0].first, 2);
    EXPECT_EQ(choices[0].second, MessageBoxController::CANCEL);
    EXPECT_TRUE(first->isShown());
    EXPECT_EQ(didHide.count, 1);

    key("Escape");
    ASSERT_TRUE(pumpUntil([&] { return choices.size() == 2; }));
    EXPECT_EQ(choices[1].first, 1);
    // The second Escape closed the first box, whose answer is the last one, and still did not
    // reach the screen.
    EXPECT_EQ(screen->backs, 0);
    key("Escape");
    EXPECT_TRUE(pumpUntil([&] { return screen->backs == 1; }));
    // Three presses in all: two closed a box each, the third went to the screen.
    EXPECT_EQ(didHide.count, 2);
}

TEST_F(ScreenUITest, KeypadEnterConfirmsTheDialog)
{
    auto screen = enterProbeScreen();
    std::optional<MessageBoxController::UserChoice> choice;
    auto box = MessageBoxController::create("Saved", "The game was saved.", "OK");
    // With a single title the box has neither a left nor a right button, so the answer has to come
    // through the centre one.
    EXPECT_EQ(box->getLeftButton(), nullptr);
    EXPECT_EQ(box->getRightButton(), nullptr);
    box->showInRunningScene([&](MessageBoxController*, MessageBoxController::UserChoice c) { choice = c; }, false);
    key("KP_Enter");
    ASSERT_TRUE(pumpUntil([&] { return choice.has_value(); }));
    EXPECT_EQ(*choice, MessageBoxController::OK);
}

TEST_F(ScreenUITest, ADialogWhoseSceneGoesAwayPostsDidHideOnce)
{
    auto screen = enterProbeScreen();
    ScreenObserved didHide(constants::MessageBoxControllerDidHide);
    bool called = false;
    auto box = MessageBoxController::create("Bye", "", "");
    EXPECT_EQ(box->getCenterButton(), nullptr) << "no title: a box without buttons";
    box->showInRunningScene([&](MessageBoxController*, auto) { called = true; }, false);
    // The dialog is not closed here; the scene it was shown in is taken away from under it.
    director->replaceScene(GXScene::create());
    pump(5);
    EXPECT_EQ(didHide.count, 1);
    EXPECT_TRUE(MessageBoxController::shownMessageBoxes().empty());
    // Dropping the last reference held here must not post the notification again for a box that
    // has already left the screen.
    box = nullptr;
    pump(2);
    EXPECT_EQ(didHide.count, 1);
    // Losing the scene is no answer, so the choice callback does not run.
    EXPECT_FALSE(called);
}

TEST_F(ScreenUITest, EscapeAndBackspaceGoBackWithAHalfSecondSlide)
{
    auto first = enterProbeScreen();
    GXObjectPtr<ProbeScreen> second = ProbeScreen::create();
    // Supplies the scene to go back to. The factory refers to the local pointer, so second has to
    // live until the transition has asked for it.
    first->setBackSceneFactory([&](GXScreen*, const std::error_code&) { return GXObjectPtr<GXScene>(second.get()); });
    // Created after the first screen has entered, so it counts the arrival of the second screen
    // only.
    ScreenObserved entered(constants::EnterAnimationFinished);

    key("Escape");
    // While the slide runs, the transition itself is the running scene, so it has to be caught
    // before it ends and is replaced by second.
    ASSERT_TRUE(pumpUntil([&] { return dynamic_cast<GXTransitionSlideInL*>(director->getRunningScene()) != nullptr; }));
    auto* slide = static_cast<GXTransitionScene*>(director->getRunningScene());
    EXPECT_FLOAT_EQ(slide->getDuration(), 0.5f);
    EXPECT_EQ(slide->inScene(), second.get());
    ASSERT_TRUE(pumpUntil([&] { return director->getRunningScene() == second.get() && entered.count > 0; }));
    EXPECT_TRUE(first->hasExited());

    key("BackSpace");
    // The second screen was given no factory, so going back ends in its own counter.
    EXPECT_TRUE(pumpUntil([&] { return second->backs == 1; }));
    key("a");
    // There is nothing to wait for, so a few frames are run to give a wrong reaction time to show.
    pump(5);
    EXPECT_EQ(second->backs, 1) << "other keys are not consumed";
}

// A timeline the screen runs holds it at the full frame rate until it
// completes; a run ended without completing gives the request back too, else
// the screen would draw every frame for good.
TEST_F(ScreenUITest, ATimelineHoldsTheFullFrameRateOnlyWhileItRuns)
{
    auto screen = enterProbeScreen();
    ASSERT_NE(screen->timelines(), nullptr);
    // Each case starts the default timeline and then disturbs it in its own way. completions is
    // how often the callback of that first run is expected: once when it is left alone, and not at
    // all when it is cut short.
    const struct {
        const char* what;
        std::function<void()> meanwhile;
        int completions;
    } cases[] = {
        {"left to complete", [] {}, 1},
        {"run again before it ends", [&] { screen->runTimeline(GXScreen::kDefaultTimeline, nullptr, 0); }, 0},
        {"cut short by another timeline of the layout",
         [&] { screen->timelines()->runAnimationsForSequenceNamed("Other Timeline"); }, 0},
        {"its root's actions stopped", [&] { screen->timelines()->getRootNode()->stopAllActions(); }, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(screen->fullSpeedLockCount(), 0);
        int completed = 0;
        screen->runTimeline(GXScreen::kDefaultTimeline, [&](GXScreen*, const std::string&) { ++completed; }, 0);
        // Running a timeline takes exactly one request, at once and before any frame is drawn.
        EXPECT_EQ(screen->fullSpeedLockCount(), 1);
        c.meanwhile();
        EXPECT_TRUE(pumpUntil([&] { return screen->fullSpeedLockCount() == 0; })) << "the request is held for good";
        EXPECT_EQ(completed, c.completions);
        // Whatever else the layout still runs ends before the next case.
        screen->timelines()->getRootNode()->stopAllActions();
        pump(2);
        // Stopping what was left must not give the request back a second time, which would take
        // the count away from 0.
        EXPECT_EQ(screen->fullSpeedLockCount(), 0);
    }
}

namespace {
// The same layout, but asking for another orientation than the running screen.
struct PortraitProbe : ProbeScreen {
    int supportedScreenOrientationFlags() override { return 2; }
};
} // namespace

TEST_F(ScreenUITest, AScreenOfAnotherOrientationComesThroughTheRotationScreen)
{
    auto first = enterProbeScreen();
    // Built by hand because ProbeScreen::create would make the base class with its own
    // orientation.
    auto portrait = GXObjectPtr<PortraitProbe>::adopt(new PortraitProbe());
    portrait->load("ProbeScreen");
    // show compares orientations and puts the rotation screen in between, unlike runWithScene,
    // which the other tests use to start a screen.
    portrait->show();
    EXPECT_TRUE(pumpUntil([&] { return dynamic_cast<VRN::UIRotationScreen*>(director->getRunningScene()); }));
    // The rotation screen already reports the flags of the screen it leads to.
    EXPECT_EQ(director->getRunningScene()->supportedScreenOrientationFlags(), 2);
    EXPECT_TRUE(pumpUntil([&] { return director->getRunningScene() == portrait.get(); }))
        << "the rotation screen hands over after its enter animation";
}

TEST_F(ScreenUITest, PercentLayoutsFollowTheResizedWindow)
{
    auto screen = enterProbeScreen();
    UIRect row, cell;
    // The condition waits for a row that is laid out at window width and does not accept an
    // earlier, smaller rectangle.
    ASSERT_TRUE(waitForRect("topRow", &row, [](const UIRect& r) { return r.w > 1000; }));
    EXPECT_NEAR(row.w, 1024, 1);
    // Half of the window's height of 768. After the resize to 1280 x 720 the same half is 360.
    EXPECT_NEAR(row.h, 384, 1);
    EXPECT_NEAR(row.y, 0, 1) << "top to bottom: the first row on top";
    std::string out = xdotool("windowsize --sync %1 1280 720");
    // The window has its new size before the layout has followed, so the row is polled until it is
    // 1280 wide within 1.
    ASSERT_TRUE(waitForRect("topRow", &row, [](const UIRect& r) { return std::abs(r.w - 1280) < 1; })) << out;
    EXPECT_NEAR(row.h, 360, 1);
    ASSERT_TRUE(waitForRect("cellB", &cell));
    EXPECT_NEAR(cell.x, 640, 1) << "second grid column starts half way";
    UIRect content;
    ASSERT_TRUE(waitForRect("content", &content));
    EXPECT_NEAR(content.w, 1280, 1);
    EXPECT_NEAR(content.h, 720, 1);
}

// The UI map lists, after the labels, the texts their boxes cut even at their
// least font size, and only those.
TEST_F(ScreenUITest, TheUIMapListsTheTextsTheirBoxesCut)
{
    GXScene* scene = GXScene::create();
    // All labels ask for size 16; what differs is the box, the least size they may shrink to and
    // the height at which they stand.
    const auto addLabel = [scene](const char* text, GXSize box, float minimum, float y) {
        GXLabelTTF* label =
            GXLabelTTF::create(text, "DejaVuSans.ttf", 16, box, kGXTextAlignmentCenter, kGXVerticalTextAlignmentCenter);
        label->setMinimumFontSize(minimum);
        label->setPosition(GXPoint(512, y));
        scene->addChild(label);
    };
    addLabel("Fits", GXSize(200, 40), 14, 600);
    // May go down to size 8 and then fits, so it must not be listed.
    addLabel("Shrinks to fit its box", GXSize(150, 20), 8, 500);
    addLabel("Three lines of words do not fit a box of two lines", GXSize(150, 40), 14, 400);
    // Its minimum of 0 does not let the text shrink, as its place in the expected list shows.
    addLabel("Too long to fit its box without a smaller size", GXSize(120, 20), 0, 300);
    director->runWithScene(scene);
    view->show();
    pump(3);
    const std::string map = GXUITestMap::describeRunningScene();
    const size_t at = map.find("\"cut\":[");
    ASSERT_NE(at, std::string::npos) << map;
    // Compared up to the end of the map, which checks at once that the list holds nothing else,
    // follows the order in which the labels were added and comes last.
    EXPECT_EQ(map.substr(at), "\"cut\":[\"Three lines of words do not fit a box of two lines\","
                              "\"Too long to fit its box without a smaller size\"]}\n");
    EXPECT_NE(map.find("{\"text\":\"Fits\",\"px\":"), std::string::npos) << "the labels are listed as before";
}

TEST_F(ScreenUITest, AWaitUnderOneSecondShowsABlankOverlayThenTheSpinner)
{
    auto screen = enterProbeScreen();
    gx_timeval start{};
    GXTime::gettimeofdayGX(&start, nullptr);
    struct Case {
        // With 300 ms already waited, 700 ms are left to the full second, so the overlay starts
        // blank and the step of 0.75 s below goes past it. With 1500 ms the second is over and the
        // spinner shows at once.
        int elapsedMs;
        bool shownAtOnce;
    } cases[] = {{300, false}, {1500, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.elapsedMs);
        // Replaces the screen's clock by one that stands still at start plus the elapsed time. It
        // refers to local variables, which is why it is taken out again at the end of the test.
        WaitingScreen::setClock([&] {
            gx_timeval t = start;
            t.tv_usec += c.elapsedMs * 1000;
            // Carries whole seconds over so that the microseconds stay below one million. For
            // example 800000 + 1500000 = 2300000 adds 2 seconds and leaves 300000.
            t.tv_sec += t.tv_usec / 1000000;
            t.tv_usec %= 1000000;
            return t;
        });
        GXObjectPtr<WaitingScreen> waiting = WaitingScreen::create(start);
        ASSERT_TRUE(waiting);
        waiting->_show();
        ASSERT_EQ(waiting->getParent(), screen.get()) << "an overlay over the running screen";
        ASSERT_NE(waiting->getContent(), nullptr);
        ASSERT_NE(waiting->getSpinner(), nullptr);
        EXPECT_EQ(waiting->getContent()->isVisible(), c.shownAtOnce);
        EXPECT_EQ(waiting->getSpinner()->isAnimating(), c.shownAtOnce);
        director->getScheduler()->update(0.01f); // timers start counting at their first tick
        // The scheduler is stepped by hand, so the test does not spend the time it simulates.
        director->getScheduler()->update(0.75f);
        EXPECT_TRUE(waiting->getContent()->isVisible());
        EXPECT_TRUE(waiting->getSpinner()->isAnimating());
        // Takes the overlay off the running screen so that the next case starts without it.
        waiting->removeFromParentAndCleanup(true);
    }
    WaitingScreen::setClock(nullptr);
}

namespace {
// White ground; a smart layer at opacity 128 holding two overlapping opaque red squares.
GXSmartLayer* cacheScene(bool cached)
{
    GXScene* scene = GXScene::create();
    scene->addChild(GXLayerColor::create(gxColor4B{255, 255, 255, 255}, 1024, 768));
    GXSmartLayer* layer = GXSmartLayer::create();
    layer->setContentSize(GXSize(300, 200));
    layer->setPosition(GXPoint(100, 100));
    layer->setAssignedName("cache");
    GXLayerColor* a = GXLayerColor::create(gxColor4B{255, 0, 0, 255}, 150, 150);
    a->setAssignedName("redA");
    GXLayerColor* b = GXLayerColor::create(gxColor4B{255, 0, 0, 255}, 150, 150);
    b->setPosition(GXPoint(100, 50));
    b->setAssignedName("redB");
    layer->addChild(a);
    layer->addChild(b);
    layer->setUseRenderTexture(cached);
    // At 128 of 255 about half the white shows through. Blended one by one, a single square takes
    // green and blue from 255 to about 127 and the second on top to about 63. Drawn into a texture
    // first, the squares form one opaque red area that is blended once, about 127 everywhere.
    layer->setOpacity(128);
    scene->addChild(layer);
    GXDirector::sharedDirector()->runWithScene(scene);
    return layer;
}
} // namespace

class RenderCacheTest : public ScreenUITest {
protected:
    // The colours probed inside and outside the overlap of the two squares, from a screenshot.
    std::pair<std::string, std::string> probeColours(bool cached)
    {
        GXSmartLayer* layer = cacheScene(cached);
        view->show();
        UIRect a, b;
        EXPECT_TRUE(waitForRect("redB", &b));
        EXPECT_TRUE(waitForRect("redA", &a));
        // The render sprite exists exactly when the cache is in use, so each test is known to take
        // the drawing path it is meant for.
        EXPECT_EQ(layer->getRenderSprite() != nullptr, cached);
        pump(5);
        std::string shot = root + "/shot.png";
        // The command's error output is collected as well, so a failed screenshot explains itself
        // in the test's message.
        std::string out;
        EXPECT_EQ(testsupport::runCommand("DISPLAY=" + xserver().display() + " timeout 30 " + testsupport::kImport +
                                              " -window \"$(xdotool search --name '" + title + "' | head -1)\" " +
                                              shot + " 2>&1",
                                          &out),
                  0)
            << out;
        // Reads one pixel of the screenshot as text. Coordinates are cut to whole pixels and count
        // from the top left corner, as the rectangles of the UI map do.
        auto probe = [&](float x, float y) {
            std::string colour;
            testsupport::runCommand("convert " + shot + " -format '%[pixel:p{" + std::to_string(int(x)) + "," +
                                        std::to_string(int(y)) + "}]' info:",
                                    &colour);
            return colour;
        };
        // The centre of the overlap: halfway between the larger of the two left edges and the
        // smaller of the two right edges. Measured within the layer that is (100 + 150) / 2 = 125.
        float ox = (std::max(a.x, b.x) + std::min(a.x + a.w, b.x + b.w)) / 2;
        float oy = (std::max(a.y, b.y) + std::min(a.y + a.h, b.y + b.h)) / 2;
        // The second point lies 20 in from the lower left corner of the first square. The other
        // square starts 100 further right, so it cannot cover it.
        return {probe(ox, oy), probe(a.x + 20, a.y + a.h - 20)};
    }
};

TEST_F(RenderCacheTest, WithTheCacheOverlappingChildrenShowOneColour)
{
    auto [overlap, alone] = probeColours(true);
    // Makes sure a colour was read at all. Two equal error texts would otherwise pass the
    // comparison below.
    EXPECT_NE(alone.find("srgb"), std::string::npos) << alone;
    EXPECT_NE(alone, "srgb(255,255,255)") << "the layer is drawn";
    EXPECT_EQ(overlap, alone);
}

TEST_F(RenderCacheTest, WithoutTheCacheTheOverlapIsDarker)
{
    auto [overlap, alone] = probeColours(false);
    EXPECT_NE(alone.find("srgb"), std::string::npos) << alone;
    // Compares for difference only, so the test does not depend on the exact rounding of the
    // blend.
    EXPECT_NE(overlap, alone);
}

namespace {

class DialogClickTest : public ScreenUITest {};

TEST_F(DialogClickTest, ClickingADialogButtonChoosesItAndTheBoxIsDrawn)
{
    auto screen = enterProbeScreen();
    struct Case {
        const char* button;
        // The two answers are fixed by side and not by title: left is CANCEL although it reads
        // "Leave", right is OK although it reads "Stay".
        MessageBoxController::UserChoice expected;
    } cases[] = {{"leftButton", MessageBoxController::CANCEL}, {"rightButton", MessageBoxController::OK}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        std::optional<MessageBoxController::UserChoice> choice;
        auto box =
            MessageBoxController::createWithTwoButtons("Leave the game?", "Your progress is saved.", "Leave", "Stay");
        EXPECT_FALSE(box->isAwaitingChoice()) << "not shown yet";
        box->showInRunningScene([&](MessageBoxController*, MessageBoxController::UserChoice u) { choice = u; }, false);
        EXPECT_TRUE(box->isAwaitingChoice());
        UIRect button;
        // Waits until the button has a plausible size, so the click is not aimed at a rectangle
        // from before the layout was done.
        ASSERT_TRUE(waitForRect(c.button, &button, [](const UIRect& r) { return r.w > 100 && r.h > 30; }));
        pump(30); // the fade-in
        // Saves a picture of the whole display for a person to look at when the variable holds a
        // file name. Without it nothing is saved and the test runs the same.
        if (const char* shot = std::getenv("KV_DIALOG_SHOT"))
            testsupport::runCommand("DISPLAY=" + xserver().display() + " " + testsupport::kImport + " -window root " +
                                    shot);
        // Clicks the centre of the rectangle reported by the UI map, so the test does not rely on
        // fixed positions in the layout.
        const std::string out = xdotool("mousemove --window %1 " + std::to_string(int(button.cx())) + " " +
                                        std::to_string(int(button.cy())) + " click 1");
        ASSERT_TRUE(pumpUntil([&] { return choice.has_value(); })) << out;
        EXPECT_EQ(*choice, c.expected);
        // The box stops waiting as soon as a choice is made, some frames before it is no longer
        // shown.
        EXPECT_FALSE(box->isAwaitingChoice());
        pump(20);
        EXPECT_FALSE(box->isShown());
    }
    // Once chosen, the box still fades out but waits for no choice.
    auto box =
        MessageBoxController::createWithTwoButtons("Leave the game?", "Your progress is saved.", "Leave", "Stay");
    // Shown without a callback, as only the state of the box matters in this part.
    box->showInRunningScene(nullptr, false);
    box->_hide(MessageBoxController::CANCEL);
    EXPECT_TRUE(box->isShown());
    EXPECT_FALSE(box->isAwaitingChoice());
    // Lets the fade-out finish while the box is still held here.
    pump(20);
}

} // namespace
