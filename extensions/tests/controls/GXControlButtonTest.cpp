// The control button: per-state titles, colours, labels and backgrounds,
// sizing, zoom, and touch gestures through the dispatcher and through real
// mouse input (xdotool) on the window.
#include "ControlTestSupport.h"

#include "gxext/controls/GXControlButton.h"

#include "gx/GXLabelTTF.h"
#include "gx/GXSprite.h"
#include "gx/GXSpriteFrame.h"
#include "gx/GXTextureCache.h"

#include <cmath>

using namespace gx;
using namespace gx::extension;
using gxctest::EventRecorder;

namespace {

using E = GXControlEvent;
using S = GXControlState;

// A title label of a fixed size, so sizes do not depend on fonts.
class FixedLabel : public GXNodeRGBA, public GXLabelProtocol {
public:
    static FixedLabel* make(float w, float h)
    {
        auto* l = new FixedLabel();
        l->init();
        l->autorelease();
        l->setContentSize(GXSize(w, h));
        return l;
    }
    // Null becomes an empty string. The content size stays as made, so changing a title does not
    // alter the expected button sizes.
    void setString(const char* s) override { text = s ? s : ""; }
    const char* getString() override { return text.c_str(); }
    std::string text;
};

class ControlButtonTest : public gxctest::ControlTest {
protected:
    // A one-colour image as a sprite frame.
    GXSpriteFrame* solidFrame(const std::string& colour, int w = 30, int h = 30)
    {
        // Drops the leading #, so "#ff0000" is written to ff0000.png. The name leaves out w and h,
        // so a second size of the same colour in one test would reuse the file name.
        const std::string file = root + "/" + colour.substr(1) + ".png";
        tool("convert -size " + std::to_string(w) + "x" + std::to_string(h) + " xc:'" + colour + "' PNG32:" + file);
        GXTexture2D* texture = GXTextureCache::sharedTextureCache()->addImage(file.c_str());
        EXPECT_NE(texture, nullptr);
        return texture ? GXSpriteFrame::createWithTexture(texture) : nullptr;
    }
    // A button at the window's centre with a fixed 60 x 20 title.
    GXControlButton* button(bool onStage = true)
    {
        auto* b = new GXControlButton();
        b->autorelease();
        EXPECT_TRUE(b->initWithLabelAndBackgroundSprite(FixedLabel::make(60, 20), GXScale9Sprite::create()));
        b->setPosition(GXPoint(160, 120));
        if (onStage)
            scene->addChild(b);
        return b;
    }
    // Red, green, blue and grey backgrounds per state, 100 x 40.
    GXControlButton* colouredButton()
    {
        GXControlButton* b = button();
        b->setBackgroundSpriteFrameForState(solidFrame("#ff0000"), S::Normal);
        b->setBackgroundSpriteFrameForState(solidFrame("#00ff00"), S::Highlighted);
        b->setBackgroundSpriteFrameForState(solidFrame("#0000ff"), S::Selected);
        b->setBackgroundSpriteFrameForState(solidFrame("#808080"), S::Disabled);
        // Overrides the 76 x 24 that the title and default margins would give. Centred at (160,
        // 120), the button covers x 110 to 210 and y 100 to 140, which the probe and touch points
        // in the tests below depend on.
        b->setPreferredSize(GXSize(100, 40));
        return b;
    }
    // The colour drawn at a window point (y up), as ImageMagick reads it.
    std::string colourAt(int x, int y)
    {
        // Renders anew on each call, so the result reflects the state the button has now. Image
        // rows count from the top, hence the flip: y 0 reads the last row, kHeight - 1.
        const std::string file = renderScene("probe.png");
        return tool("convert " + file + " -format '%[pixel:p{" + std::to_string(x) + "," +
                    std::to_string(kHeight - 1 - y) + "}]' info:");
    }
    // Tells a missing title, shown as "(null)", from an empty one.
    static std::string title(GXControlButton* b)
    {
        return b->getCurrentTitle() ? b->getCurrentTitle()->getCString() : "(null)";
    }
    EventRecorder recorder;
};

} // namespace

// Pins the defaults of create(). The margins of 8 and 2 are the ones the size test below starts
// from, and the title is an empty string, not a missing one.
TEST_F(ControlButtonTest, ANewButtonIsEnabledNormalAndSizedAroundItsTitle)
{
    GXControlButton* b = GXControlButton::create();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->getType(), "GXControlButton");
    EXPECT_EQ(b->getState(), S::Normal);
    EXPECT_TRUE(b->isTouchEnabled());
    EXPECT_TRUE(b->getZoomOnTouchDown());
    EXPECT_EQ(b->getLabelAnchorPoint(), GXPoint(0.5f, 0.5f));
    EXPECT_EQ(b->getAnchorPoint(), GXPoint(0.5f, 0.5f));
    EXPECT_EQ(title(b), "");
    EXPECT_EQ(b->getHorizontalMargin(), 8);
    EXPECT_EQ(b->getVerticalMargin(), 2);
    EXPECT_EQ(b->getTitleTTFForState(S::Normal), "Helvetica");
    EXPECT_FLOAT_EQ(b->getTitleTTFSizeForState(S::Normal), 12);
    ASSERT_NE(b->getBackgroundSprite(), nullptr);
    EXPECT_EQ(b->getBackgroundSprite()->getParent(), b);
    EXPECT_EQ(b->getBackgroundSprite()->getAssignedName(), "backgroundSprite");
}

TEST_F(ControlButtonTest, BackgroundFollowsTheTitlePlusMarginsOrThePreferredSize)
{
    GXControlButton* b = button();
    EXPECT_TRUE(b->isAdjustBackgroundImage());
    // The margin counts on both sides: 60 + 2 x 8 = 76 wide and 20 + 2 x 2 = 24 high. The button
    // takes the size of its background.
    EXPECT_EQ(b->getBackgroundSprite()->getContentSize(), GXSize(60 + 16, 20 + 4));
    EXPECT_EQ(b->getContentSize(), GXSize(76, 24));
    // Horizontal first, then vertical: 60 + 2 x 4 = 68 and 20 + 2 x 10 = 40.
    b->setMargins(4, 10);
    EXPECT_EQ(b->getBackgroundSprite()->getContentSize(), GXSize(68, 40));
    b->setTitleLabelForState(FixedLabel::make(50, 40), S::Normal);
    // A zero side of the preferred size means the title's own size without margins: the height is
    // the label's 40, not 40 + 2 x 10 = 60. Setting a size also turns the background adjustment
    // off.
    b->setPreferredSize(GXSize(120, 0));
    EXPECT_FALSE(b->isAdjustBackgroundImage());
    EXPECT_EQ(b->getBackgroundSprite()->getContentSize(), GXSize(120, 40));
    EXPECT_EQ(b->getContentSize(), GXSize(120, 40));
    // The title sits at the centre of the button.
    EXPECT_EQ(b->getTitleLabel()->getPosition(), GXPoint(60, 20));
    // With both sides zero the margins count again: 50 + 2 x 4 = 58 and 40 + 2 x 10 = 60.
    b->setPreferredSize(GXSize(0, 0));
    EXPECT_EQ(b->getBackgroundSprite()->getContentSize(), GXSize(58, 60));
}

TEST_F(ControlButtonTest, PerStateTitlesColoursAndLabelsFallBackToNormal)
{
    GXControlButton* b = button();
    b->setTitleForState(GXString::create("Play"), S::Normal);
    b->setTitleColorForState(gxColor3B{1, 2, 3}, S::Normal);
    // Only Normal entries: every state shows them.
    for (auto apply : std::vector<std::function<void()>>{
             [&] { b->setHighlighted(true); }, [&] { b->setSelected(true); }, [&] { b->setEnabled(false); }}) {
        // The setters add up and are not undone between rounds: the button is highlighted, then
        // also selected, then also disabled.
        apply();
        EXPECT_EQ(title(b), "Play");
        EXPECT_EQ(b->getCurrentTitleColor(), (gxColor3B{1, 2, 3}));
    }
    b->setEnabled(true);
    b->setTitleForState(GXString::create("Press!"), S::Highlighted);
    b->setTitleColorForState(gxColor3B{9, 9, 9}, S::Highlighted);
    FixedLabel* highlightedLabel = FixedLabel::make(30, 10);
    b->setTitleLabelForState(highlightedLabel, S::Highlighted);
    EXPECT_FALSE(highlightedLabel->isVisible());
    EXPECT_EQ(highlightedLabel->getParent(), b);
    b->setHighlighted(true);
    EXPECT_EQ(title(b), "Press!");
    EXPECT_EQ(b->getTitleLabel(), highlightedLabel);
    EXPECT_TRUE(highlightedLabel->isVisible());
    // The button puts the state's title and colour into the label it shows, so the label needs no
    // text of its own beforehand.
    EXPECT_EQ(highlightedLabel->text, "Press!");
    EXPECT_EQ(highlightedLabel->getColor(), (gxColor3B{9, 9, 9}));
    EXPECT_FALSE(b->getTitleLabelForState(S::Normal)->isVisible());
    // The loop left the button selected, but Selected has no entries either, so the Normal title
    // and label return.
    b->setHighlighted(false);
    EXPECT_EQ(title(b), "Play");
    EXPECT_TRUE(b->getTitleLabelForState(S::Normal)->isVisible());
    // Removing a title falls back again; a null label or sprite changes nothing.
    b->setTitleForState(nullptr, S::Highlighted);
    EXPECT_STREQ(b->getTitleForState(S::Highlighted)->getCString(), "Play");
    // Null is ignored here, whereas a null title above removes the entry.
    b->setTitleLabelForState(nullptr, S::Highlighted);
    b->setBackgroundSpriteForState(nullptr, S::Highlighted);
    EXPECT_EQ(b->getTitleLabelForState(S::Highlighted), highlightedLabel);
    // A TTF title for a state without a title of its own gets the Normal one; one with none, empty.
    b->setTitleTTFForState("Helvetica", S::Disabled);
    EXPECT_STREQ(static_cast<GXLabelTTF*>(b->getTitleLabelForState(S::Disabled))->getString(), "Play");
    b->setTitleForAllStates("All");
    EXPECT_STREQ(b->getTitleForState(S::Selected)->getCString(), "All");
}

// A Normal entry set while another state shows it (that state has none of
// its own) is shown at once; a state with its own entry keeps it.
TEST_F(ControlButtonTest, ANormalEntryIsShownAtOnceByTheStatesThatFallBackOnIt)
{
    struct Case {
        const char* what;
        std::function<void(GXControlButton*)> setNormal;
        std::function<void(GXControlButton*)> setHighlighted;
        std::function<bool(GXControlButton*)> showsNormal;
    };
    // Filled in by the setNormal lambdas, which capture them by reference, and compared in
    // showsNormal. Each points to the entry made last, so a button must be checked before
    // setNormal runs on another.
    GXScale9Sprite* normalBackground = nullptr;
    FixedLabel* normalLabel = nullptr;
    const Case cases[] = {
        {"title", [](GXControlButton* b) { b->setTitleForState(GXString::create("Leave"), S::Normal); },
         [](GXControlButton* b) { b->setTitleForState(GXString::create("Press"), S::Highlighted); },
         [](GXControlButton* b) { return title(b) == "Leave"; }},
        {"title colour",
         [](GXControlButton* b) {
             b->setTitleColorForState(gxColor3B{7, 8, 9}, S::Normal);
         },
         [](GXControlButton* b) {
             b->setTitleColorForState(gxColor3B{1, 1, 1}, S::Highlighted);
         },
         [](GXControlButton* b) {
             return b->getCurrentTitleColor() == gxColor3B{7, 8, 9};
         }},
        {"title label",
         [&](GXControlButton* b) {
             normalLabel = FixedLabel::make(40, 10);
             b->setTitleLabelForState(normalLabel, S::Normal);
         },
         [](GXControlButton* b) { b->setTitleLabelForState(FixedLabel::make(20, 10), S::Highlighted); },
         [&](GXControlButton* b) { return b->getTitleLabel() == normalLabel; }},
        {"background",
         [&](GXControlButton* b) {
             normalBackground = GXScale9Sprite::create();
             b->setBackgroundSpriteForState(normalBackground, S::Normal);
         },
         [](GXControlButton* b) { b->setBackgroundSpriteForState(GXScale9Sprite::create(), S::Highlighted); },
         [&](GXControlButton* b) { return b->getBackgroundSprite() == normalBackground; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GXControlButton* fallsBack = button();
        fallsBack->setHighlighted(true);
        c.setNormal(fallsBack);
        EXPECT_TRUE(c.showsNormal(fallsBack)) << "a highlighted button without its own entry";
        GXControlButton* own = button();
        c.setHighlighted(own);
        own->setHighlighted(true);
        c.setNormal(own);
        EXPECT_FALSE(c.showsNormal(own)) << "a highlighted button with its own entry";
        own->setHighlighted(false);
        // Shows that the Normal entry was stored and only hidden by the button's own one, not
        // dropped.
        EXPECT_TRUE(c.showsNormal(own));
    }
}

TEST_F(ControlButtonTest, StateChangesFollowTheSetters)
{
    GXControlButton* b = button();
    // Each step starts from what the earlier ones left, so the order of rows matters. Highlighted
    // wins over Selected, and dropping the highlight returns to Selected because that flag is
    // kept. Enabling goes to Normal even though the button has not been unselected yet.
    struct Step {
        const char* what;
        std::function<void()> apply;
        S state;
    } steps[] = {
        {"highlighted", [&] { b->setHighlighted(true); }, S::Highlighted},
        {"unhighlighted", [&] { b->setHighlighted(false); }, S::Normal},
        {"selected", [&] { b->setSelected(true); }, S::Selected},
        {"highlighted while selected", [&] { b->setHighlighted(true); }, S::Highlighted},
        {"unhighlighted while selected", [&] { b->setHighlighted(false); }, S::Selected},
        {"disabled", [&] { b->setEnabled(false); }, S::Disabled},
        {"enabled again, still selected", [&] { b->setEnabled(true); }, S::Normal},
        {"unselected", [&] { b->setSelected(false); }, S::Normal},
    };
    for (const auto& s : steps) {
        s.apply();
        EXPECT_EQ(b->getState(), s.state) << s.what;
    }
}

TEST_F(ControlButtonTest, EachStateDrawsItsOwnBackground)
{
    GXControlButton* b = colouredButton();
    frame();
    // The rows build on each other: a row first undoes the setter of the row before where there is
    // one, so only one state is in force.
    struct Case {
        const char* what;
        std::function<void()> apply;
        const char* colour;
    } cases[] = {
        {"normal", [] {}, "srgba(255,0,0,1)"},
        {"highlighted", [&] { b->setHighlighted(true); }, "srgba(0,255,0,1)"},
        {"selected", [&] { b->setHighlighted(false), b->setSelected(true); }, "srgba(0,0,255,1)"},
        {"disabled", [&] { b->setSelected(false), b->setEnabled(false); }, "srgba(128,128,128,1)"},
    };
    for (const auto& c : cases) {
        c.apply();
        // A zoom from the highlight would spoil the edge probes. At scale 1.1 the button reaches
        // 55 points left of centre, and the probe 52 points left, meant to be outside, would hit
        // it.
        b->stopAllActions();
        b->setScale(1);
        EXPECT_EQ(colourAt(160, 120), c.colour) << c.what;
        EXPECT_EQ(colourAt(160 - 48, 120 + 18), c.colour) << c.what; // near the 100 x 40 corner
        EXPECT_EQ(colourAt(160 - 52, 120), "srgba(0,0,0,0)") << c.what;
    }
    // Only the current background is a child.
    EXPECT_EQ(b->getBackgroundSpriteForState(S::Normal)->getParent(), nullptr);
}

TEST_F(ControlButtonTest, PrepareForSelectionShowsTheHighlightedLookWhenSelected)
{
    GXControlButton* b = colouredButton();
    b->setTitleColorForState(gxColor3B{0, 0, 0}, S::Normal);
    b->setTitleColorForState(gxColor3B{250, 250, 0}, S::Highlighted);
    // Called before setSelected, and it makes Selected take the Highlighted background and title
    // colour, even though colouredButton gave Selected its own blue background.
    b->prepareForSelection();
    b->setSelected(true);
    EXPECT_EQ(b->getBackgroundSprite(), b->getBackgroundSpriteForState(S::Highlighted));
    EXPECT_EQ(b->getCurrentTitleColor(), (gxColor3B{250, 250, 0}));
    frame();
    EXPECT_EQ(colourAt(160, 120), "srgba(0,255,0,1)");
}

TEST_F(ControlButtonTest, DispatcherTouchesSendTheEventsInOrder)
{
    GXControlButton* b = colouredButton();
    frame();
    recorder.listenTo(b);
    struct Gesture {
        const char* what;
        // Touch phase and point: 0 begins, 1 moves, 2 ends and 3 cancels.
        std::vector<std::pair<int, GXPoint>> phases;
        // The exact sequence expected. A move that crosses the edge sends only Exit or Enter:
        // going from (165, 121) to (300, 20) gives TouchDragExit, and (290, 25) after it gives
        // TouchDragOutside. A touch that begins at (20, 20) is not taken by the button, so ending
        // it on the button sends nothing.
        std::vector<E> events;
    } gestures[] = {
        {"tap", {{0, {160, 120}}, {2, {160, 120}}}, {E::TouchDown, E::TouchUpInside}},
        {"drag out and back",
         {{0, {160, 120}}, {1, {165, 121}}, {1, {300, 20}}, {1, {290, 25}}, {1, {160, 120}}, {2, {160, 120}}},
         {E::TouchDown, E::TouchDragInside, E::TouchDragExit, E::TouchDragOutside, E::TouchDragEnter,
          E::TouchUpInside}},
        {"release outside",
         {{0, {160, 120}}, {1, {300, 20}}, {2, {300, 20}}},
         {E::TouchDown, E::TouchDragExit, E::TouchUpOutside}},
        {"cancel", {{0, {160, 120}}, {3, {160, 120}}}, {E::TouchDown, E::TouchCancel}},
        {"begins outside", {{0, {20, 20}}, {2, {160, 120}}}, {}},
    };
    for (const auto& g : gestures) {
        recorder.events.clear();
        for (const auto& [phase, p] : g.phases)
            touch(phase, p.x, p.y);
        EXPECT_EQ(recorder.events, g.events) << g.what;
        EXPECT_FALSE(b->isHighlighted()) << g.what;
        EXPECT_FALSE(b->isPushed()) << g.what;
    }
}

TEST_F(ControlButtonTest, HiddenDisabledOrSelectedButtonsDoNotFollowTheFinger)
{
    GXControlButton* b = colouredButton();
    // The plain parent lets the test hide an ancestor while the button's own visible flag stays
    // true.
    GXNode* parent = GXNode::create();
    b->removeFromParentAndCleanup(false);
    parent->addChild(b);
    scene->addChild(parent);
    frame();
    recorder.listenTo(b);
    parent->setVisible(false);
    tap(160, 120);
    parent->setVisible(true);
    b->setEnabled(false);
    tap(160, 120);
    EXPECT_TRUE(recorder.events.empty());
    b->setEnabled(true);
    // Selected: pressed, but no drag events and the highlight goes on the first move.
    b->setSelected(true);
    touch(0, 160, 120);
    EXPECT_TRUE(b->isHighlighted());
    // A selected button still runs a zoom action on press; the zoom test below shows that its
    // scale stays at 1.
    EXPECT_EQ(b->getActionByTag(GXControlButton::kZoomActionTag) != nullptr, true);
    // The first move drops the highlight, and the later move back inside sends no TouchDragEnter.
    touch(1, 300, 20);
    EXPECT_FALSE(b->isHighlighted());
    touch(1, 160, 120);
    touch(2, 160, 120);
    // The release is judged by where it happens, so ending inside still sends TouchUpInside
    // without any drag events before it.
    EXPECT_EQ(recorder.events, (std::vector<E>{E::TouchDown, E::TouchUpInside}));
}

TEST_F(ControlButtonTest, ZoomGoesTo110PercentWhilePressedUnlessSelectedOrDisabled)
{
    GXControlButton* b = colouredButton();
    frame();
    touch(0, 160, 120);
    // The zoom is an action spread over time, so frames are run until the scale gets there.
    EXPECT_TRUE(pumpUntil([&] { return std::fabs(b->getScale() - 1.1f) < 1e-4; }));
    touch(2, 160, 120);
    EXPECT_TRUE(pumpUntil([&] { return std::fabs(b->getScale() - 1.0f) < 1e-4; }));
    b->setSelected(true);
    touch(0, 160, 120);
    // Waits for the press action to finish before reading the scale; a check made earlier could
    // pass merely because the zoom had not got going.
    pumpUntil([&] { return !b->getActionByTag(GXControlButton::kZoomActionTag); });
    EXPECT_FLOAT_EQ(b->getScale(), 1.0f);
    touch(2, 160, 120);
    b->setZoomOnTouchDown(false);
    b->setSelected(false);
    touch(0, 160, 120);
    frame();
    EXPECT_EQ(b->getActionByTag(GXControlButton::kZoomActionTag), nullptr);
    EXPECT_FLOAT_EQ(b->getScale(), 1.0f);
}

// Real mouse input: each gesture is a table row of xdotool actions on the window.
TEST_F(ControlButtonTest, XdotoolGesturesGiveTheExpectedEvents)
{
    GXControlButton* b = colouredButton();
    frame();
    // Leaves out TouchDragInside and TouchDragOutside, whose number depends on how many motion
    // events the real pointer produces, which would make exact lists unreliable.
    const unsigned int watched =
        toBits(E::TouchDown | E::TouchDragExit | E::TouchDragEnter | E::TouchUpInside | E::TouchUpOutside);
    recorder.listenTo(b, watched);
    struct Gesture {
        const char* what;
        // %1 is xdotool's first found window. The sleeps give the window time to handle the press
        // and each move separately. xdotool counts y from the top, so 220 here lies low in the
        // window like y 20 in the dispatcher gestures.
        std::string actions;
        std::vector<E> events;
    } gestures[] = {
        {"click", "mousemove --window %1 160 120 click 1", {E::TouchDown, E::TouchUpInside}},
        {"press, drag out, drag back, release",
         "mousemove --window %1 160 120 mousedown 1 sleep 0.2 mousemove --window %1 300 220 sleep 0.2 "
         "mousemove --window %1 160 120 sleep 0.2 mouseup 1",
         {E::TouchDown, E::TouchDragExit, E::TouchDragEnter, E::TouchUpInside}},
        {"press, drag out, release",
         "mousemove --window %1 160 120 mousedown 1 sleep 0.2 mousemove --window %1 300 220 sleep 0.2 mouseup 1",
         {E::TouchDown, E::TouchDragExit, E::TouchUpOutside}},
    };
    for (const auto& g : gestures) {
        recorder.events.clear();
        // The callback ends the wait once enough events have arrived; the comparison after it
        // still fails on a wrong or extra event.
        const std::string out = xdotool(g.actions, [&] { return recorder.events.size() >= g.events.size(); });
        EXPECT_EQ(recorder.events, g.events) << g.what << "\n" << out;
    }
    // The zoom while the real mouse button is held, and after it is released.
    std::string out =
        xdotool("mousemove --window %1 160 120 mousedown 1", [&] { return std::fabs(b->getScale() - 1.1f) < 1e-4; });
    EXPECT_NEAR(b->getScale(), 1.1f, 1e-4) << out;
    // The button stays down between the two xdotool calls, because the press belongs to the X
    // server and not to the process that sent it.
    out = xdotool("mouseup 1", [&] { return std::fabs(b->getScale() - 1.0f) < 1e-4; });
    EXPECT_NEAR(b->getScale(), 1.0f, 1e-4) << out;
}
