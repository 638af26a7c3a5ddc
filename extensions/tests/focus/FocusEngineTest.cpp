// Keyboard navigation through the focus engine: a 3 x 3 grid of buttons in
// a real window, keys fed through the window layer, the focus read back from
// the highlight colour on screen.
#include "ControlTestSupport.h"

#include "gxext/focus/FocusEngine.h"
#include "gxext/focus/FocusRing.h"
#include "gxext/focus/GameControllerManager.h"

#include "gx/GXLayerColor.h"
#include "gx/GXTextFieldTTF.h"

#include <SDL.h>

#include <algorithm>
#include <set>

using namespace gx;
using namespace gx::extension;

namespace {

const gxColor3B kOuter{250, 20, 20};
const gxColor3B kInner{20, 20, 250};
const gxColor4B kFace{120, 120, 120, 255};

class GridButton : public GXLayerColor, public FocusableObject {
public:
    static GridButton* create(float w, float h)
    {
        auto* b = new GridButton();
        b->initWithColor(kFace, w, h);
        b->autorelease();
        b->setFocusHighlightColors(kOuter, kInner);
        b->setClickCallback([b] { ++b->clicks; });
        return b;
    }
    int clicks = 0;
};

class FocusEngineTest : public gxctest::ControlTest {
protected:
    static constexpr float kW = 60, kH = 40;
    float originX(int col) const { return 40 + col * 90.0f; }
    float originY(int row) const { return 180 - row * 70.0f; } // row 0 on top

    void SetUp() override
    {
        ControlTest::SetUp();
        engine = std::make_unique<FocusEngine>();
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) {
                GridButton* b = GridButton::create(kW, kH);
                b->setPosition(GXPoint(originX(c), originY(r)));
                scene->addChild(b);
                buttons.push_back(b);
            }
        frame();
    }
    void TearDown() override
    {
        engine.reset();
        ControlTest::TearDown();
    }
    void key(SDL_Keycode sym, Uint16 mod = KMOD_NONE)
    {
        auto* window = dynamic_cast<GXEGLView*>(view);
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.sym = sym;
        e.key.keysym.mod = mod;
        window->handleEvent(e);
        e.type = SDL_KEYUP;
        window->handleEvent(e);
        frame();
    }
    // The button whose ring shows the outer highlight colour on screen just
    // left of its box (searched a few pixels out: the focused button pulses); -1 for none.
    int highlighted()
    {
        frame();
        auto px = readPixels();
        int found = -1;
        for (int i = 0; i < 9; ++i) {
            const int y = static_cast<int>(originY(i / 3) + kH / 2);
            bool ringed = false;
            for (int dx = 1; dx <= 6 && !ringed; ++dx) {
                const int x = static_cast<int>(originX(i % 3)) - dx;
                const unsigned char* p = &px[(static_cast<size_t>(y) * kWidth + x) * 4];
                ringed = p[0] == kOuter.r && p[1] == kOuter.g && p[2] == kOuter.b;
            }
            if (ringed) {
                if (found >= 0)
                    return -2; // two highlights
                found = i;
            }
        }
        return found;
    }
    void focusIndex(int index) { engine->focusNode(buttons[index]); }

    std::unique_ptr<FocusEngine> engine;
    std::vector<GridButton*> buttons;
};

TEST_F(FocusEngineTest, FirstDirectionalInputActivatesAndFocusesTheFirstButton)
{
    EXPECT_FALSE(engine->isFocusActive());
    EXPECT_EQ(highlighted(), -1);
    key(SDLK_RETURN); // confirm does nothing before navigation is active
    key(SDLK_DOWN);
    EXPECT_TRUE(engine->isFocusActive());
    EXPECT_TRUE(FocusEngine::isFocusActiveNow());
    EXPECT_EQ(highlighted(), 0);
    for (auto* b : buttons)
        EXPECT_EQ(b->clicks, 0);
}

TEST_F(FocusEngineTest, ArrowKeysMoveTheHighlightAcrossTheGrid)
{
    key(SDLK_RIGHT); // activates on button 0
    struct Move {
        int from;
        SDL_Keycode key;
        int to;
    } moves[] = {
        {0, SDLK_RIGHT, 1}, {1, SDLK_RIGHT, 2}, {2, SDLK_RIGHT, 2}, {0, SDLK_LEFT, 0}, {0, SDLK_DOWN, 3},
        {3, SDLK_DOWN, 6},  {6, SDLK_DOWN, 6},  {6, SDLK_UP, 3},    {4, SDLK_UP, 1},   {4, SDLK_LEFT, 3},
        {4, SDLK_RIGHT, 5}, {4, SDLK_DOWN, 7},  {8, SDLK_UP, 5},    {8, SDLK_LEFT, 7}, {2, SDLK_DOWN, 5},
    };
    for (const auto& m : moves) {
        focusIndex(m.from);
        ASSERT_EQ(highlighted(), m.from);
        key(m.key);
        EXPECT_EQ(highlighted(), m.to) << "from " << m.from << " key " << SDL_GetKeyName(m.key);
        EXPECT_EQ(engine->getFocusedNode(), buttons[m.to]);
    }
}

TEST_F(FocusEngineTest, ReturnActivatesTheFocusedButtonOnceAndEscapeGoesBack)
{
    int backs = 0;
    engine->setBackHandler([&] { ++backs; });
    key(SDLK_DOWN);
    key(SDLK_RIGHT);
    key(SDLK_RETURN);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(buttons[i]->clicks, i == 1 ? 1 : 0) << i;
    key(SDLK_ESCAPE);
    EXPECT_EQ(backs, 1);
    EXPECT_EQ(buttons[1]->clicks, 1);
}

TEST_F(FocusEngineTest, TabGoesForwardShiftTabGoesBackAndSpacePressesLikeReturn)
{
    key(SDLK_SPACE); // nothing to press before navigation is active
    struct Step {
        SDL_Keycode key;
        Uint16 mod;
        int expected;
    } steps[] = {{SDLK_TAB, KMOD_NONE, 0},   {SDLK_TAB, KMOD_NONE, 1},   {SDLK_TAB, KMOD_LSHIFT, 0},
                 {SDLK_TAB, KMOD_RSHIFT, 8}, {SDLK_TAB, KMOD_LSHIFT, 7}, {SDLK_TAB, KMOD_NONE, 8}};
    for (const Step& s : steps) {
        key(s.key, s.mod);
        EXPECT_EQ(highlighted(), s.expected) << "Tab with shift " << (s.mod != KMOD_NONE);
    }
    key(SDLK_SPACE);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(buttons[i]->clicks, i == 8 ? 1 : 0) << i;
    // While a text field takes typed text, a space is text.
    struct Typing : gx::GXIMEDelegate {
        bool canAttachWithIME() override { return true; }
        bool canDetachWithIME() override { return true; }
    } typing;
    ASSERT_TRUE(typing.attachWithIME());
    key(SDLK_SPACE);
    EXPECT_EQ(buttons[8]->clicks, 1) << "a typed space pressed the button";
    typing.detachWithIME();
    key(SDLK_SPACE);
    EXPECT_EQ(buttons[8]->clicks, 2);
}

TEST_F(FocusEngineTest, ARemovedFocusedButtonLeavesNoFocusBehind)
{
    key(SDLK_DOWN);
    ASSERT_EQ(engine->getFocusedNode(), buttons[0]);
    buttons[0]->removeFromParentAndCleanup(true);
    frame();
    EXPECT_EQ(engine->getFocusedNode(), nullptr);
    key(SDLK_RETURN); // nothing to activate, nothing crashes
    key(SDLK_RIGHT);  // focus is chosen again
    EXPECT_EQ(engine->getFocusedNode(), buttons[1]);
}

TEST_F(FocusEngineTest, SearchStrategiesFindTheFirstAndTheClosestObject)
{
    FocusSearch search(engine.get());
    search.setRoot(scene);
    EXPECT_EQ(search.findFirst(SearchingStrategy::firstFocusableChild()), buttons[0]);
    buttons[7]->setFirstFocusOrder(0);
    EXPECT_EQ(search.findFirst(SearchingStrategy::firstFocusableChild()), buttons[7]);
    EXPECT_EQ(search.findFirst(SearchingStrategy::closestPosition(GXPoint(0, 0))), buttons[6]);
    EXPECT_EQ(search.findFirst(SearchingStrategy::closestPosition(GXPoint(320, 240))), buttons[2]);
    for (int i : {2, 5, 8})
        buttons[i]->setVisible(false); // hidden objects are not candidates
    EXPECT_EQ(search.findNext(buttons[4], Direction::Right), nullptr);
    EXPECT_EQ(search.findNext(buttons[3], Direction::Right), buttons[4]);
}

TEST_F(FocusEngineTest, HandlersActOnlyByTheirFlagBits)
{
    buttons[0]->setFocusHandlerFlags(FocusableObject::Pulse);
    focusIndex(0);
    EXPECT_EQ(highlighted(), -1) << "no highlight without bit 16";
    EXPECT_NE(buttons[0]->getActionByTag(PulseFocusHandler::kActionTag), nullptr);
    focusIndex(1);
    EXPECT_EQ(buttons[0]->getActionByTag(PulseFocusHandler::kActionTag), nullptr);
    EXPECT_EQ(highlighted(), 1);
    buttons[2]->setFocusHandlerFlags(FocusableObject::Highlight);
    focusIndex(2);
    EXPECT_EQ(highlighted(), 2);
    EXPECT_EQ(buttons[2]->getActionByTag(PulseFocusHandler::kActionTag), nullptr) << "no pulse without bit 1";
}

// However fast the focus comes and goes, a button that lost it is back at
// its own scale, and the pulse of the focused one stays within 5 % of it.
TEST_F(FocusEngineTest, AButtonThatLosesTheFocusIsBackAtItsOwnScaleHoweverFastTheFocusMoves)
{
    buttons[4]->setScale(0.8f); // a rest scale of its own
    GXActionManager* actions = director->getActionManager();
    for (int round = 0; round < 60; ++round) {
        focusIndex(round % 2 ? 4 : 1);
        // Frames of keys 50 to 110 ms apart: the pulse is mid-way at each.
        actions->update(1.0f / 60);
        actions->update(0.05f + 0.01f * (round % 7));
    }
    focusIndex(0);
    EXPECT_FLOAT_EQ(buttons[4]->getScaleX(), 0.8f);
    EXPECT_FLOAT_EQ(buttons[4]->getScaleY(), 0.8f);
    EXPECT_FLOAT_EQ(buttons[1]->getScaleX(), 1.0f);
    EXPECT_FLOAT_EQ(buttons[1]->getScaleY(), 1.0f);
    float largest = 0;
    for (int step = 0; step < 40; ++step) {
        actions->update(0.07f);
        largest = std::max(largest, buttons[0]->getScaleX());
        EXPECT_GE(buttons[0]->getScaleX(), 1.0f - 1e-6f);
        EXPECT_LE(buttons[0]->getScaleX(), 1.05f + 1e-6f);
    }
    EXPECT_GT(largest, 1.04f) << "the focused button pulses";
}

namespace {
// A box of focusable objects whose manager takes the focus only while open
// (as the map does while it offers something to act on).
struct Shelf : GXLayerColor, FocusableObject {
    struct Manager : FocusManager {
        explicit Manager(Shelf* shelf) : shelf(shelf) {}
        bool canTakeFocus() override { return shelf->open; }
        void enterFocus(const Direction&, GXNode* from) override
        {
            setFocus(shelf->item, from, true, Direction::none());
        }
        Shelf* shelf;
    };
    static Shelf* create(GXNode* parent)
    {
        auto* shelf = new Shelf();
        shelf->initWithColor(gxColor4B{60, 60, 60, 255}, 60, 30);
        shelf->autorelease();
        shelf->setFocusHandlerFlags(FocusableObject::NoHandler);
        shelf->setFocusManagerFactory([shelf] { shelf->setFocusManager(std::make_shared<Manager>(shelf)); });
        shelf->item = GridButton::create(20, 20);
        shelf->item->setPosition(GXPoint(20, 5));
        shelf->addChild(shelf->item);
        parent->addChild(shelf);
        return shelf;
    }
    GridButton* item = nullptr;
    bool open = false;
};
} // namespace

// A container that takes no focus now keeps its objects to itself: Tab never
// stops on them, nothing is focused (or ringed) inside it, and the focus
// stays where it was; open, it takes the focus like any other.
TEST_F(FocusEngineTest, AContainerThatTakesNoFocusKeepsItsObjectsFromEveryKey)
{
    Shelf* shelf = Shelf::create(scene);
    shelf->setPosition(GXPoint(250, 5));
    frame();
    std::set<GXNode*> visited;
    for (int i = 0; i < 12; ++i) {
        key(SDLK_TAB);
        visited.insert(engine->getFocusedNode());
    }
    EXPECT_EQ(visited.size(), 9u) << "Tab stops on the nine buttons only";
    EXPECT_FALSE(visited.count(shelf->item));
    EXPECT_FALSE(visited.count(nullptr));
    GXNode* before = engine->getFocusedNode();
    engine->focusNode(shelf->item);
    EXPECT_EQ(engine->getFocusedNode(), before) << "the focus stayed on its button";
    EXPECT_EQ(shelf->item->getChildByTag(DefaultFocusHandler::kIndicatorTag), nullptr) << "a ring inside the shelf";
    EXPECT_EQ(shelf->item->clicks, 0);
    key(SDLK_RETURN);
    EXPECT_EQ(shelf->item->clicks, 0);

    shelf->open = true;
    for (int i = 0; i < 12 && engine->getFocusedNode() != shelf->item; ++i)
        key(SDLK_TAB);
    ASSERT_EQ(engine->getFocusedNode(), shelf->item) << "the open shelf takes the focus on its object";
    EXPECT_NE(shelf->item->getChildByTag(DefaultFocusHandler::kIndicatorTag), nullptr);
}

// A container that offers nothing for a moment (a map while the game plays
// an animation) keeps a focus already inside it, keys going on from there;
// left once nothing in it is to be acted on, it hands the focus to the
// object nearest it outside.
TEST_F(FocusEngineTest, AFocusInAContainerThatOffersNothingForAMomentStaysUntilTheContainerIsLeft)
{
    Shelf* shelf = Shelf::create(scene);
    shelf->setPosition(GXPoint(250, 5));
    shelf->open = true;
    frame();
    key(SDLK_DOWN);
    ASSERT_TRUE(engine->focusNode(shelf->item));
    shelf->open = false;
    for (int i = 0; i < 3; ++i) {
        engine->update();
        frame();
    }
    EXPECT_EQ(engine->getFocusedNode(), shelf->item) << "the focus stays while the shelf offers nothing";
    engine->leave(buttons[0]);
    EXPECT_EQ(engine->getFocusedNode(), shelf->item) << "leaving another object moves nothing";
    engine->leave(shelf);
    EXPECT_EQ(engine->getFocusedNode(), buttons[8]) << "the button nearest the shelf takes the focus";
    EXPECT_EQ(highlighted(), 8);
    EXPECT_EQ(shelf->item->getChildByTag(DefaultFocusHandler::kIndicatorTag), nullptr) << "a ring left in the shelf";
}

namespace {
// A box of two focusable objects whose manager steps through them in order itself (as the map does).
struct Pair : GXLayerColor, FocusableObject {
    struct Manager : FocusManager {
        explicit Manager(Pair* pair) : pair(pair) {}
        void enterFocus(const Direction&, GXNode* from) override
        {
            setFocus(pair->items[0], from, true, Direction::none());
        }
        bool step(int by)
        {
            const int at = getFocused() == pair->items[1] ? 1 : 0;
            const int to = at + by;
            return to >= 0 && to <= 1 && setFocus(pair->items[to], getContainer(), true, Direction::none());
        }
        bool focusNextInOrder() override { return step(1); }
        bool focusPreviousInOrder() override { return step(-1); }
        GXNode* lastInOrder() override { return pair->items[1]; }
        Pair* pair;
    };
    static Pair* create(GXNode* parent)
    {
        auto* pair = new Pair();
        pair->initWithColor(gxColor4B{60, 60, 60, 255}, 60, 30);
        pair->autorelease();
        pair->setFocusHandlerFlags(FocusableObject::NoHandler);
        pair->setFocusManagerFactory([pair] { pair->setFocusManager(std::make_shared<Manager>(pair)); });
        for (int i = 0; i < 2; ++i) {
            pair->items[i] = GridButton::create(20, 20);
            pair->items[i]->setPosition(GXPoint(5 + 30 * i, 5));
            pair->addChild(pair->items[i]);
        }
        parent->addChild(pair);
        return pair;
    }
    GridButton* items[2] = {nullptr, nullptr};
};
} // namespace

// Shift+Tab walks a container that steps through its own objects in the
// reverse order of Tab: in on its last object, out past its first.
TEST_F(FocusEngineTest, ShiftTabComesIntoAContainerOnItsLastObject)
{
    Pair* pair = Pair::create(scene);
    pair->setPosition(GXPoint(250, 5));
    frame();
    key(SDLK_TAB);
    ASSERT_EQ(engine->getFocusedNode(), buttons[0]);
    const std::vector<GXNode*> backwards = {pair->items[1], pair->items[0], buttons[8]};
    for (GXNode* expected : backwards) {
        key(SDLK_TAB, KMOD_LSHIFT);
        EXPECT_EQ(engine->getFocusedNode(), expected);
    }
    const std::vector<GXNode*> forwards = {pair->items[0], pair->items[1], buttons[0]};
    for (GXNode* expected : forwards) {
        key(SDLK_TAB);
        EXPECT_EQ(engine->getFocusedNode(), expected);
    }
}

// A focus that loses its object goes on from where it was, never from the
// top: the next key (or the engine's update) takes the object nearest the
// lost one; a control disabled for a while keeps the focus, and Tab goes on
// from its place.
TEST_F(FocusEngineTest, ALostFocusGoesOnFromWhereItWasNotFromTheTop)
{
    key(SDLK_DOWN);
    focusIndex(8);
    buttons[8]->removeFromParentAndCleanup(true);
    key(SDLK_TAB);
    EXPECT_EQ(engine->getFocusedNode(), buttons[5]) << "the nearest button took it (70 points up, 90 left)";
    key(SDLK_TAB);
    EXPECT_EQ(engine->getFocusedNode(), buttons[6]) << "and Tab goes on in order from there";

    focusIndex(2);
    buttons[2]->setVisible(false);
    engine->update();
    EXPECT_EQ(engine->getFocusedNode(), buttons[5]) << "hidden: the nearest button takes the focus at once";
    EXPECT_EQ(highlighted(), 5);

    focusIndex(4);
    buttons[4]->setFocusType(FocusableObject::neverFocusable); // disabled for now
    engine->update();
    EXPECT_EQ(engine->getFocusedNode(), buttons[4]) << "a control disabled for a while keeps the focus";
    key(SDLK_TAB);
    EXPECT_EQ(engine->getFocusedNode(), buttons[5]) << "Tab goes on from its place";
    focusIndex(3);
    key(SDLK_TAB, KMOD_LSHIFT);
    EXPECT_EQ(engine->getFocusedNode(), buttons[1]) << "Shift+Tab skips it backwards too";
}

namespace {
// A focusable square with the default look.
struct PlainButton : GXLayerColor, FocusableObject {
    static PlainButton* create(float w, float h)
    {
        auto* b = new PlainButton();
        b->initWithColor(gxColor4B{120, 120, 120, 255}, w, h);
        b->autorelease();
        return b;
    }
};
} // namespace

// One ring everywhere: three points of blue just outside the box (a deep
// blue band, a pale blue line inside), as wide on screen at any scale.
TEST_F(FocusEngineTest, TheFocusRingIsThreePointsOfBlueOutsideTheBoxAtAnyScale)
{
    const gxColor3B outer{24, 151, 211}, inner{179, 230, 255};
    for (GridButton* b : buttons)
        b->setVisible(false);
    for (float scale : {1.0f, 0.5f, 2.0f}) {
        SCOPED_TRACE(scale);
        PlainButton* button = PlainButton::create(40, 20);
        button->ignoreAnchorPointForPosition(false);
        button->setAnchorPoint(GXPoint(0, 0));
        button->setPosition(GXPoint(100, 200));
        button->setScale(scale);
        button->setFocusHandlerFlags(FocusableObject::Highlight); // the ring alone, no pulse
        scene->addChild(button);
        frame();
        engine->getRootManager()->setFocus(button, nullptr, true, Direction::none());
        frame();
        auto px = readPixels();
        auto at = [&](int x, int y) {
            const unsigned char* p = &px[(static_cast<size_t>(y) * kWidth + x) * 4];
            return gxColor3B{p[0], p[1], p[2]};
        };
        const int y = 200 + static_cast<int>(10 * scale); // mid-height
        EXPECT_EQ(at(99, y), inner);
        EXPECT_EQ(at(98, y), outer);
        EXPECT_EQ(at(97, y), outer);
        EXPECT_EQ(at(96, y), (gxColor3B{0, 0, 0})) << "three pixels wide";
        EXPECT_EQ(at(100, y), (gxColor3B{120, 120, 120})) << "the box itself is not covered";
        const int right = 100 + static_cast<int>(40 * scale);
        EXPECT_EQ(at(right, y), inner);
        EXPECT_EQ(at(right + 2, y), outer);
        EXPECT_EQ(at(right + 3, y), (gxColor3B{0, 0, 0}));
        engine->getRootManager()->clearFocus();
        EXPECT_EQ(button->getChildByTag(DefaultFocusHandler::kIndicatorTag), nullptr);
        button->removeFromParentAndCleanup(true);
    }
}

// The same grid driven by an SDL virtual game controller.
class GamepadFocusTest : public FocusEngineTest {
protected:
    void SetUp() override
    {
        FocusEngineTest::SetUp();
        // The test window never has the keyboard focus, and SDL drops pad
        // input of unfocused windows unless told otherwise.
        SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
        manager().createDefaultGamepadDiscoverer();
        manager().installFocusEngineInput();
    }
    void TearDown() override
    {
        manager().removePlayerChangesObservers(this); // they capture the test's locals
        while (!virtuals.empty())
            detach();
        step();
        manager().removeAllDiscoverers();
        manager().onButton = nullptr;
        manager().onDirection = nullptr;
        manager().setAssignmentMode(0);
        FocusEngineTest::TearDown();
    }
    static GameControllerManager& manager() { return GameControllerManager::getInstance(); }
    void step()
    {
        manager().update(1.0f / 60);
        frame();
    }
    void attach()
    {
        SDL_VirtualJoystickDesc desc{};
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        desc.naxes = SDL_CONTROLLER_AXIS_MAX;
        desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        const int index = SDL_JoystickAttachVirtualEx(&desc);
        ASSERT_GE(index, 0) << SDL_GetError();
        SDL_Joystick* js = SDL_JoystickOpen(index);
        ASSERT_NE(js, nullptr) << SDL_GetError();
        virtuals.push_back(js);
        step();
    }
    void detach(size_t which = 0)
    {
        SDL_Joystick* js = virtuals[which];
        const int id = SDL_JoystickInstanceID(js);
        SDL_JoystickClose(js);
        for (int i = 0; i < SDL_NumJoysticks(); ++i)
            if (SDL_JoystickGetDeviceInstanceID(i) == id)
                SDL_JoystickDetachVirtual(i);
        virtuals.erase(virtuals.begin() + static_cast<long>(which));
        step();
    }
    void press(SDL_GameControllerButton button)
    {
        SDL_JoystickSetVirtualButton(virtuals[0], button, 1);
        step();
        SDL_JoystickSetVirtualButton(virtuals[0], button, 0);
        step();
    }
    std::vector<SDL_Joystick*> virtuals;
};

TEST_F(GamepadFocusTest, DPadAndAMoveAndActivateAsTheKeysDo)
{
    attach();
    ASSERT_EQ(manager().getConnectedControllers().size(), 1u);
    press(SDL_CONTROLLER_BUTTON_DPAD_DOWN); // activates on button 0
    EXPECT_EQ(highlighted(), 0);
    struct Move {
        int from;
        SDL_GameControllerButton button;
        int to;
    } moves[] = {
        {0, SDL_CONTROLLER_BUTTON_DPAD_RIGHT, 1}, {2, SDL_CONTROLLER_BUTTON_DPAD_RIGHT, 2},
        {4, SDL_CONTROLLER_BUTTON_DPAD_UP, 1},    {4, SDL_CONTROLLER_BUTTON_DPAD_LEFT, 3},
        {4, SDL_CONTROLLER_BUTTON_DPAD_DOWN, 7},  {6, SDL_CONTROLLER_BUTTON_DPAD_DOWN, 6},
    };
    for (const auto& m : moves) {
        focusIndex(m.from);
        press(m.button);
        EXPECT_EQ(highlighted(), m.to) << "from " << m.from << " button " << m.button;
    }
    int backs = 0;
    engine->setBackHandler([&] { ++backs; });
    focusIndex(4);
    press(SDL_CONTROLLER_BUTTON_A);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(buttons[i]->clicks, i == 4 ? 1 : 0) << i;
    press(SDL_CONTROLLER_BUTTON_B);
    EXPECT_EQ(backs, 1);
}

TEST_F(GamepadFocusTest, AHeldButtonRepeatsButConfirmsOnce)
{
    attach();
    press(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    int dispatches = 0;
    auto focusInput = manager().onButton;
    manager().onButton = [&](const auto& c, const auto& b) {
        ++dispatches;
        focusInput(c, b);
    };
    SDL_JoystickSetVirtualButton(virtuals[0], SDL_CONTROLLER_BUTTON_A, 1);
    for (int i = 0; i < 30; ++i) // half a second of frames
        step();
    SDL_JoystickSetVirtualButton(virtuals[0], SDL_CONTROLLER_BUTTON_A, 0);
    step();
    EXPECT_GE(dispatches, 4) << "press, repeats every 0.1 s, release";
    EXPECT_EQ(buttons[0]->clicks, 1);
}

TEST_F(GamepadFocusTest, AttachingAndDetachingReportsPlayerChangesInTheModesOrder)
{
    std::vector<std::string> seen;
    manager().addPlayerChangesObserver(this, [&](const PlayerChanges& c) {
        std::string s = "gained " + std::to_string(c.gained) + " lost " + std::to_string(c.lost);
        for (auto& [from, to] : c.moved)
            s += " moved " + std::to_string(from) + ">" + std::to_string(to);
        seen.push_back(s);
    });
    // Mode 0: a controller belongs to the player of its slot.
    attach();
    EXPECT_EQ(seen, std::vector<std::string>{"gained 0 lost 8"});
    detach();
    EXPECT_EQ(seen.size(), 1u) << "mode 0 reports no loss";

    // Mode 1: players are given controllers in turn and move up on a loss.
    seen.clear();
    manager().setAssignmentMode(1);
    for (PlayerID p = 0; p < kSlotCount; ++p)
        EXPECT_EQ(manager().slotOfPlayer(p), kNoPlayer) << "players without a controller are free";
    attach();
    attach();
    detach(0);
    EXPECT_EQ(seen, (std::vector<std::string>{"gained 0 lost 8", "gained 1 lost 8", "gained 8 lost 1 moved 1>0"}))
        << ::testing::PrintToString(seen);
}

} // namespace
