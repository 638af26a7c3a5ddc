// Keyboard navigation through the focus engine: a 3 x 3 grid of buttons in
// a real window, keys fed through the window layer, the focus read back from
// the highlight colour on screen.
#include "ControlTestSupport.h"

#include "gxext/focus/FocusEngine.h"
#include "gxext/focus/GameControllerManager.h"

#include "gx/GXLayerColor.h"
#include "gx/GXTextFieldTTF.h"

#include <SDL.h>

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
    // The button whose left edge shows the outer highlight colour on screen; -1 for none.
    int highlighted()
    {
        frame();
        auto px = readPixels();
        int found = -1;
        for (int i = 0; i < 9; ++i) {
            const int x = static_cast<int>(originX(i % 3)) + 1;
            const int y = static_cast<int>(originY(i / 3) + kH / 2);
            const unsigned char* p = &px[(static_cast<size_t>(y) * kWidth + x) * 4];
            if (p[0] == kOuter.r && p[1] == kOuter.g && p[2] == kOuter.b) {
                if (found >= 0)
                    return -2; // two highlights
                found = i;
            }
        }
        return found;
    }
    void focusIndex(int index) { engine->getRootManager()->setFocus(buttons[index], nullptr, true, Direction::none()); }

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
