// Directions, focusable objects, focus managers and the extension constants.
#include "ControlTestSupport.h"

#include "gxext/focus/Direction.h"
#include "gxext/layout/ExtensionConstants.h"
#include "gxext/focus/FocusManager.h"
#include "gxext/focus/FocusableObject.h"

#include <cmath>

using namespace gx;
using namespace gx::extension;

namespace {

// An engine that lets every node take the focus and records the indicator.
class RecordingEngine : public FocusEngineInterface {
public:
    // With acceptAll set, being a FocusableObject is enough, so focus tests can use nodes that
    // were never put on a running stage. Clearing it falls back to the base class rules, which
    // FocusEligibilityTest checks separately.
    bool canTakeFocus(GXNode* object, GXNode* within) override
    {
        return acceptAll ? FocusableObject::fromNode(object) != nullptr
                         : FocusEngineInterface::canTakeFocus(object, within);
    }
    // Both indicator calls append to one log in call order, and the tests compare that log as a
    // whole, so an extra, missing or reordered call fails them.
    void showFocus(FocusableObject* o) override { log.push_back("show " + name(o)); }
    void hideFocus(FocusableObject* o) override { log.push_back("hide " + name(o)); }
    // The result of asNode() is dereferenced directly, so an object handed to showFocus or
    // hideFocus here has to be a node, not a bare FocusableObject.
    static std::string name(FocusableObject* o) { return o->asNode()->getAssignedName(); }
    bool acceptAll = true;
    std::vector<std::string> log;
};

// A focusable node, optionally a container with its own manager.
class Item : public GXNode, public FocusableObject {
public:
    // The returned item is autoreleased: the caller needs a pool in place and must retain the item
    // to use it after that pool is popped. The callbacks keep the log pointer, so the log has to
    // outlive the item.
    static Item* make(const std::string& name, std::vector<std::string>* log, bool container = false)
    {
        auto* item = new Item();
        item->init();
        item->autorelease();
        item->setAssignedName(name);
        item->setContentSize(GXSize(10, 10));
        item->setFocusGainedCallback([log, name] { log->push_back("gained " + name); });
        item->setFocusLostCallback([log, name] { log->push_back("lost " + name); });
        // The factory captures the item as a raw pointer, so the item is not kept alive by its own
        // callback. The manager is built without naming an engine and still ends up owned by the
        // live one, so a test must create its engine before it asks for a container's manager.
        if (container)
            item->setFocusManagerFactory([item] { item->setFocusManager(std::make_shared<FocusManager>()); });
        return item;
    }
};

} // namespace

TEST(DirectionTest, CodesFollowTheDominantAxisAndTheDeadZone)
{
    // The larger of |x| and |y| picks the axis and its sign picks the side, with negative y
    // meaning Down. On the tie (1, 1) the horizontal axis wins, giving Right. The last row has
    // length 0.4, well outside its dead zone of 0.1, yet has no code: leaving the dead zone is not
    // enough to get an arrow.
    struct Case {
        float x, y, deadZone;
        Direction::Code code;
    } cases[] = {
        {0.1f, 0.1f, 0.2f, Direction::None}, {-1, 0.5f, 0.2f, Direction::Left}, {0.5f, -1, 0.2f, Direction::Down},
        {1, 1, 0.2f, Direction::Right},      {0, 1, 0.2f, Direction::Up},       {0.4f, 0, 0.1f, Direction::None},
    };
    for (const auto& c : cases) {
        Direction d(c.x, c.y, c.deadZone);
        EXPECT_EQ(d.getDirectionCode(), c.code) << c.x << "," << c.y;
    }
    // The length is about 0.11, under the dead zone of 0.2, so the whole vector collapses to
    // none(): length and angle are zeroed too, not just the code.
    Direction inside(0.1f, -0.05f, 0.2f);
    EXPECT_EQ(inside, Direction::none());
    EXPECT_EQ(inside.length, 0);
    EXPECT_EQ(inside.angle, 0);
    // With no dead zone the 3-4-5 triangle keeps its full length of 5, so lengths are not clamped
    // to 1 as a stick's range might suggest.
    Direction d(3, 4, 0);
    EXPECT_FLOAT_EQ(d.length, 5);
    EXPECT_FLOAT_EQ(d.angle, std::atan2(4.0f, 3.0f));
    EXPECT_NE(d, Direction::none());
}

TEST(DirectionTest, AngleDistanceFoldsIntoZeroToPi)
{
    const float pi = 3.14159265f;
    Direction quarter(std::cos(pi / 4), std::sin(pi / 4), 0);
    // From pi/4 to -3pi/4 is exactly half a turn, the largest distance there can be. Rounding may
    // land on either side of pi, hence the tolerance.
    EXPECT_NEAR(quarter.angleDistance(-3 * pi / 4), pi, 1e-5);
    Direction small(std::cos(0.1f), std::sin(0.1f), 0);
    // The plain difference is 2pi - 0.2, and folding it across the zero angle gives the short way
    // round, 0.2.
    EXPECT_NEAR(small.angleDistance(2 * pi - 0.1f), 0.2f, 1e-5);
    EXPECT_NEAR(small.angleDistance(0.1f), 0, 1e-6);
}

TEST(DirectionTest, AnOffsetSplitsAlongTheArrowAndUnsignedAcrossIt)
{
    // The offset is (3, -4) in each row. Along is signed and positive when the offset points the
    // way of the arrow: Left turns x = 3 into -3, and Down turns y = -4 into 4. Across is the
    // absolute value of the other axis, so it is 4 for the horizontal arrows and 3 for the
    // vertical ones.
    struct Case {
        Direction::Code code;
        float along, across;
    } cases[] = {{Direction::Right, 3, 4}, {Direction::Left, -3, 4}, {Direction::Up, -4, 3}, {Direction::Down, 4, 3}};
    for (const Case& c : cases) {
        // The outputs start at 9, a value no row expects, so an output that was left unwritten
        // shows up.
        float along = 9, across = 9;
        EXPECT_TRUE(Direction::splitOffset(c.code, 3, -4, along, across));
        EXPECT_FLOAT_EQ(along, c.along) << c.code;
        EXPECT_FLOAT_EQ(across, c.across) << c.code;
    }
    float along = 9, across = 9;
    // Without a direction the call reports failure but still overwrites both outputs with zero, so
    // a caller that ignores the result does not read stale numbers.
    EXPECT_FALSE(Direction::splitOffset(Direction::None, 3, -4, along, across));
    EXPECT_EQ(along, 0);
    EXPECT_EQ(across, 0);
}

TEST(FocusableObjectTest, HandlerFlagNamesAndDefaults)
{
    // 31 is all five bits, 1 + 2 + 4 + 8 + 16, and has a name of its own. Other combinations list
    // their names from the lowest bit up, joined by a bar, as 1 | 8 shows below.
    EXPECT_EQ(FocusableObject::focusHandlerFlagsToString(31), "All");
    EXPECT_EQ(FocusableObject::focusHandlerFlagsToString(0), "None");
    EXPECT_EQ(FocusableObject::focusHandlerFlagsToString(16), "Highlight");
    EXPECT_EQ(FocusableObject::focusHandlerFlagsToString(1 | 8), "Pulse | TableViewCell");
    FocusableObject object;
    EXPECT_EQ(object.getFocusHandlerFlags(), 31);
    EXPECT_EQ(object.getFirstFocusOrder(), -1);
    EXPECT_TRUE(object.hasFocusHandlerFlag(FocusableObject::Highlight));
    // Setting flags replaces the whole mask instead of adding to it, so the default Highlight bit
    // is gone afterwards.
    object.setFocusHandlerFlags(FocusableObject::Pulse);
    EXPECT_FALSE(object.hasFocusHandlerFlag(FocusableObject::Highlight | FocusableObject::GenericButton));
    // The ring's blues (#1897D3 outside, #B3E6FF inside), the same as the map's.
    EXPECT_EQ(object.getFocusHighlightColor(0), (gxColor3B{24, 151, 211}));
    EXPECT_EQ(object.getFocusHighlightColor(1), (gxColor3B{179, 230, 255}));
    EXPECT_TRUE(object.isFocusable()); // alwaysFocusable by default, not a node
    EXPECT_FALSE(object.isFocusContainer());
    // An object with no manager of its own ends the search and is its own innermost object.
    EXPECT_EQ(object.getInnermostFocusedObject(), &object);
}

TEST(FocusableObjectTest, LayoutPropertiesSetTypeAndOrder)
{
    GXPoolManager::sharedPoolManager()->push();
    std::vector<std::string> log;
    Item* item = Item::make("a", &log);
    // The rows share one item and run in order, so each starts with the type the previous row
    // left. The bogus row expects useTouch only because the row before set it, and the tag row
    // relies on alwaysFocusable in the same way; reordering them changes the expected values.
    struct Case {
        const char* name;
        const char* value;
        bool handled;
        FocusableObject::FocusType type;
    } cases[] = {
        {"focusType", "neverFocusable", true, FocusableObject::neverFocusable},
        {"focusType", "useTouch", true, FocusableObject::useTouch},
        {"focusType", "bogus", true, FocusableObject::useTouch}, // handled, nothing set
        {"focusType", "alwaysFocusable", true, FocusableObject::alwaysFocusable},
        {"tag", "neverFocusable", false, FocusableObject::alwaysFocusable},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FocusableObject::parseFocusTypeProperty(item, c.name, c.value), c.handled) << c.value;
        EXPECT_EQ(item->getFocusType(), c.type) << c.value;
    }
    EXPECT_TRUE(FocusableObject::parseFirstFocusOrderProperty(item, "firstFocusOrder", 4));
    EXPECT_EQ(item->getFirstFocusOrder(), 4);
    // The result says whether the property name belongs to this parser, so a foreign name is
    // turned down whatever its value.
    EXPECT_FALSE(FocusableObject::parseFirstFocusOrderProperty(item, "focusType", 7));
    GXNode* plain = GXNode::create();
    // The name and value are both valid here; the refusal comes from the node, which is not a
    // FocusableObject.
    EXPECT_FALSE(FocusableObject::parseFocusTypeProperty(plain, "focusType", "useTouch"));
    item->setFocusType(FocusableObject::neverFocusable);
    EXPECT_FALSE(item->isFocusable());
    GXPoolManager::sharedPoolManager()->pop();
}

TEST(FocusManagerTest, SetAndClearRunCallbacksAndTheIndicatorFromTheInsideOut)
{
    GXPoolManager::sharedPoolManager()->push();
    // The engine and the log are declared before the items and outlive the pool pop at the end, so
    // items that die there can still reach both.
    RecordingEngine engine;
    std::vector<std::string> log;
    Item* outer = Item::make("outer", &log, true);
    Item* inner = Item::make("inner", &log, true);
    Item* leaf = Item::make("leaf", &log);
    outer->addChild(inner);
    inner->addChild(leaf);

    auto outerManager = outer->getFocusManager();
    // A fatal check, because the lines below dereference the manager.
    ASSERT_TRUE(outerManager);
    EXPECT_EQ(outerManager->getOwner(), &engine);
    EXPECT_EQ(outerManager->getContainer(), outer);
    EXPECT_TRUE(outer->isFocusContainer());

    // Focus is a chain of managers: outer's manager holds inner, and inner's manager holds leaf.
    // The return value tells whether the focus changed, so repeating the call gives false and, as
    // the logs below show, runs no callback and draws no second indicator.
    EXPECT_TRUE(outerManager->setFocus(inner, outer, true, Direction::none()));
    EXPECT_FALSE(outerManager->setFocus(inner, outer, true, Direction::none())); // already focused
    EXPECT_TRUE(inner->getFocusManager()->setFocus(leaf, inner, true, Direction::none()));
    EXPECT_EQ(outer->getInnermostFocusedObject(), leaf);
    EXPECT_EQ(log, (std::vector<std::string>{"gained inner", "gained leaf"}));
    EXPECT_EQ(engine.log, (std::vector<std::string>{"show inner", "show leaf"}));

    log.clear();
    engine.log.clear();
    // Clearing the outer manager also clears the one nested in it, and does so first: leaf loses
    // the focus before inner. The callbacks and the indicator follow the same order.
    outerManager->clearFocus();
    EXPECT_EQ(log, (std::vector<std::string>{"lost leaf", "lost inner"}));
    EXPECT_EQ(engine.log, (std::vector<std::string>{"hide leaf", "hide inner"}));
    EXPECT_EQ(outerManager->getFocused(), nullptr);
    EXPECT_EQ(outer->getInnermostFocusedObject(), nullptr);

    // The container focusing itself is the initial object.
    EXPECT_TRUE(outerManager->setFocus(outer, nullptr, false, Direction::none()));
    EXPECT_TRUE(outerManager->isFocusOnInitialObject());
    // Outer's manager now holds outer itself, so following the focused object's manager would lead
    // straight back here. The search has to stop at a container that focuses itself or it would
    // never end.
    EXPECT_EQ(outer->getInnermostFocusedObject(), outer);
    GXPoolManager::sharedPoolManager()->pop();
}

TEST(FocusManagerTest, ANodeThatDiesLeavesNoFocusBehind)
{
    GXPoolManager::sharedPoolManager()->push();
    RecordingEngine engine;
    std::vector<std::string> log;
    auto manager = std::make_shared<FocusManager>(&engine);
    {
        // The smart pointer holds its own reference, so popping the pool drops the autoreleased
        // one and leaves a count of exactly 1. The check after setFocus can then show that the
        // manager added none, and the end of this block destroys the item.
        GXObjectPtr<Item> item = Item::make("gone", &log);
        GXPoolManager::sharedPoolManager()->pop();
        EXPECT_TRUE(manager->setFocus(item.get(), nullptr, true, Direction::none()));
        EXPECT_EQ(item->retainCount(), 1u); // not owned by the manager
    }
    // The manager sees the death of the node and forgets it instead of keeping a dangling pointer.
    // The later clearFocus therefore has no object to touch and logs no hide.
    EXPECT_EQ(manager->getFocused(), nullptr);
    manager->clearFocus(); // nothing left to clear
    EXPECT_EQ(engine.log, (std::vector<std::string>{"show gone"}));
    // Without an engine nothing can take the focus.
    FocusManager orphan(nullptr);
    GXPoolManager::sharedPoolManager()->push();
    // The recording engine is still alive at this point, so an explicit null engine is kept as
    // null and not replaced by the current instance. A new pool is pushed for the item because the
    // first one was popped above.
    EXPECT_FALSE(orphan.setFocus(Item::make("x", &log), nullptr, true, Direction::none()));
    GXPoolManager::sharedPoolManager()->pop();
}

TEST(FocusEngineInterfaceTest, TheLatestLiveEngineIsTheInstance)
{
    // This also requires that no engine from an earlier test is still registered.
    EXPECT_EQ(FocusEngineInterface::getInstance(), nullptr);
    {
        RecordingEngine first;
        EXPECT_EQ(FocusEngineInterface::getInstance(), &first);
        {
            RecordingEngine second;
            EXPECT_EQ(FocusEngineInterface::getInstance(), &second);
        }
        // Destroying the second engine brings back the first, so live engines behave like a stack.
        // Only the case where the newest one dies first is covered.
        EXPECT_EQ(FocusEngineInterface::getInstance(), &first);
    }
    EXPECT_EQ(FocusEngineInterface::getInstance(), nullptr);
}

TEST(ExtensionConstantsTest, TablesAndReaders)
{
    EXPECT_EQ(scrollBarFlagValue("fAlwaysVisibleVerticalScrollBar"), 34);
    EXPECT_EQ(scrollBarFlagValue("fTopHorizontalScrollBar"), 5);
    EXPECT_EQ(scrollBarFlagValue("fNoScrollBars"), 0);
    // An unknown name gives an empty result, which keeps it apart from fNoScrollBars, whose real
    // value is 0.
    EXPECT_FALSE(scrollBarFlagValue("fVertical").has_value());
    // Words are matched exactly, including case and trailing spaces: Vrai is true, but vrai and
    // "true " are not. A word that is not listed reads as false, and only empty text gives no
    // value.
    struct Case {
        const char* text;
        std::optional<bool> value;
    } words[] = {{"true", true}, {"True", true},   {"TRUE", true}, {"Vrai", true},  {"VRAI", true},    {"1", true},
                 {"yes", false}, {"true ", false}, {"0", false},   {"vrai", false}, {"", std::nullopt}};
    for (const auto& w : words)
        EXPECT_EQ(readBooleanWord(w.text), w.value) << '"' << w.text << '"';
    EXPECT_TRUE(isLayoutQualifierWord("tv"));
    EXPECT_TRUE(isLayoutQualifierWord("desktop"));
    EXPECT_FALSE(isLayoutQualifierWord("Desktop"));
    EXPECT_EQ(sdlButtonForGamepadButton(93), 14);
    EXPECT_EQ(sdlButtonForGamepadButton(103), 4);
    EXPECT_FALSE(sdlButtonForGamepadButton(98).has_value()); // a trigger: element only
    EXPECT_EQ(kGamepadButtonElements.size(), 15u);
    // The order of the table matters, as entries are looked up here by position. This entry is the
    // button 98 that has no SDL button above, so the element table covers more than the button
    // mapping does.
    EXPECT_EQ(kGamepadButtonElements[5].elementIndex, 12);
    EXPECT_EQ(kGamepadButtonElements[5].buttonId, 98);
}

// The engine's default eligibility test on a real stage.
class FocusEligibilityTest : public gxctest::ControlTest {};

TEST_F(FocusEligibilityTest, OnlyRunningVisibleSizedFocusableNodesInsideTheGivenNodeQualify)
{
    // No overrides, so canTakeFocus is the base class test that RecordingEngine normally bypasses.
    struct Engine : FocusEngineInterface {
    } engine;
    std::vector<std::string> log;
    GXNode* panel = GXNode::create();
    GXNode* other = GXNode::create();
    scene->addChild(panel);
    scene->addChild(other);
    GXObjectPtr<Item> kept = Item::make("item", &log); // survives being taken off stage
    Item* item = kept.get();
    item->setPosition(GXPoint(50, 50));
    panel->addChild(item);
    frame();
    // Each row breaks one condition and then restores it, so a refusal can be put down to that
    // condition alone. The first row changes nothing and proves that the starting state is
    // eligible. In the hidden parent row the item itself stays visible, so visibility has to be
    // checked up through its ancestors.
    struct Case {
        const char* what;
        std::function<void()> change, undo;
        bool eligible;
    } cases[] = {
        {"as is", [] {}, [] {}, true},
        {"never focusable", [&] { item->setFocusType(FocusableObject::neverFocusable); },
         [&] { item->setFocusType(FocusableObject::alwaysFocusable); }, false},
        {"zero size", [&] { item->setContentSize(GXSize(0, 10)); }, [&] { item->setContentSize(GXSize(10, 10)); },
         false},
        {"hidden parent", [&] { panel->setVisible(false); }, [&] { panel->setVisible(true); }, false},
        {"off stage", [&] { panel->removeChild(item, false); }, [&] { panel->addChild(item); }, false},
    };
    for (const auto& c : cases) {
        c.change();
        // A non-fatal check, so undo still runs after a failure and the following rows start from
        // the eligible state.
        EXPECT_EQ(engine.canTakeFocus(item, panel), c.eligible) << c.what;
        c.undo();
    }
    // The item is eligible again after the last undo; only being outside the given node rules it
    // out.
    EXPECT_FALSE(engine.canTakeFocus(item, other));
    EXPECT_FALSE(engine.canTakeFocus(panel, nullptr)); // not a FocusableObject
}
