// Menus and menu items: touch tracking and activation, layout helpers,
// label zoom and colours, sprite images and toggles.

#include "GXTextureTestSupport.h"

#include "gx/GXAction.h"
#include "gx/GXArray.h"
#include "gx/GXLabelTTF.h"
#include "gx/GXMenu.h"
#include "gx/GXScene.h"
#include "gx/GXSet.h"
#include "gx/GXSprite.h"
#include "gx/GXString.h"
#include "gx/GXTouchDispatcher.h"

using namespace gx;

namespace {

// Records which items called back, in order.
class Recorder : public GXObject {
public:
    // Logs one number per callback: a toggle's index after the change, -1 for a null sender,
    // otherwise 1000 plus the tag. The offset keeps tags apart from toggle indexes, so the item
    // tagged 1 is logged as 1001.
    void tapped(GXObject* sender)
    {
        // A dynamic_cast of null gives null, so a missing sender falls through to the -1 case
        // before its tag could be read.
        auto* toggle = dynamic_cast<GXMenuItemToggle*>(sender);
        calls.push_back(toggle              ? static_cast<int>(toggle->getSelectedIndex())
                        : sender == nullptr ? -1
                                            : 1000 + static_cast<GXNode*>(sender)->getTag());
    }
    std::vector<int> calls;
};

// Puts a running scene in a 320 x 240 window, so that a menu added to it is on stage at once. The
// recorder is the target of the items' callbacks.
class MenuTest : public gxtest::GLTest {
protected:
    void SetUp() override
    {
        gxtest::GLTest::SetUp();
        m_scene = GXScene::create();
        GXDirector::sharedDirector()->runWithScene(m_scene);
        GXDirector::sharedDirector()->mainLoop();
    }
    // A 40 x 20 item centred at (x, y) from the menu's centre, tagged.
    GXMenuItem* item(float x, float y, int tag)
    {
        // The cast narrows a Recorder method to the general handler type, which is valid because
        // the target passed with it is a Recorder.
        GXMenuItem* i = GXMenuItem::create(&m_recorder, static_cast<SEL_MenuHandler>(&Recorder::tapped));
        i->setContentSize(GXSize(40, 20));
        i->setPosition(GXPoint(x, y));
        i->setTag(tag);
        return i;
    }
    // A touch at a point of the window in GL coordinates.
    GXTouch* touchAt(float x, float y)
    {
        auto* t = new GXTouch();
        t->autorelease();
        // Touch input counts y downwards in a window 240 high, so y = 10 is passed as 230. The two
        // checks below confirm that the location reads back in GL coordinates.
        t->setTouchInfo(1, x, 240 - y);
        EXPECT_NEAR(t->getLocation().x, x, 1e-3);
        EXPECT_NEAR(t->getLocation().y, y, 1e-3);
        return t;
    }
    GXMenu* menuOnStage(GXArray* items)
    {
        GXMenu* m = GXMenu::createWithArray(items);
        m_scene->addChild(m);
        return m;
    }

    GXScene* m_scene = nullptr;
    Recorder m_recorder;
};

TEST_F(MenuTest, EmptyMenuFillsTheWindowAndRefusesTouches)
{
    // A null item is accepted and gives a menu without items, centred on the window.
    GXMenu* menu = GXMenu::create(nullptr);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->getContentSize(), GXSize(320, 240));
    EXPECT_EQ(menu->getPosition(), GXPoint(160, 120));
    EXPECT_TRUE(menu->isEnabled());
    EXPECT_EQ(menu->getTouchPriority(), -128);
    EXPECT_FALSE(menu->gxTouchBegan(touchAt(160, 120), nullptr));
}

TEST_F(MenuTest, TouchActivatesTheFirstItemUnderIt)
{
    // The menu's centre is (160, 120) and items are 40 wide: item 1 covers x 140 to 180, item 2
    // 150 to 190 and item 3 240 to 280. At x = 175 the first one added wins.
    GXMenu* menu = menuOnStage(GXArray::create(item(0, 0, 1), item(10, 0, 2), item(100, 0, 3), nullptr));
    ASSERT_TRUE(menu->gxTouchBegan(touchAt(175, 120), nullptr)); // both 1 and 2 are under it
    EXPECT_TRUE(menu->getSelectedItem()->isSelected());
    // The point lies on item 3, so the refusal comes from the touch already being tracked.
    EXPECT_FALSE(menu->gxTouchBegan(touchAt(260, 120), nullptr)); // one touch at a time
    menu->gxTouchEnded(touchAt(175, 120), nullptr);
    EXPECT_EQ(m_recorder.calls, (std::vector<int>{1001}));
    EXPECT_EQ(menu->getState(), kGXMenuStateWaiting);

    // Off and back on the same item activates it; ending off every item does not.
    ASSERT_TRUE(menu->gxTouchBegan(touchAt(260, 120), nullptr));
    // Leaving the item clears the selection but not the tracking, which is why moving back can
    // select it again.
    menu->gxTouchMoved(touchAt(10, 10), nullptr);
    EXPECT_EQ(menu->getSelectedItem(), nullptr);
    menu->gxTouchMoved(touchAt(261, 121), nullptr);
    menu->gxTouchEnded(touchAt(261, 121), nullptr);
    ASSERT_TRUE(menu->gxTouchBegan(touchAt(260, 120), nullptr));
    menu->gxTouchMoved(touchAt(10, 10), nullptr);
    menu->gxTouchEnded(touchAt(10, 10), nullptr);
    EXPECT_EQ(m_recorder.calls, (std::vector<int>{1001, 1003}));

    // Taking the selected item away mid-touch leaves nothing to activate.
    ASSERT_TRUE(menu->gxTouchBegan(touchAt(260, 120), nullptr));
    // The menu has to forget the removed item, or the end of the touch would activate something no
    // longer in it.
    menu->removeChild(menu->getSelectedItem(), true);
    menu->gxTouchEnded(touchAt(260, 120), nullptr);
    EXPECT_EQ(m_recorder.calls, (std::vector<int>{1001, 1003}));
    // A cancelled touch activates nothing either.
    ASSERT_TRUE(menu->gxTouchBegan(touchAt(160, 120), nullptr));
    menu->gxTouchCancelled(touchAt(160, 120), nullptr);
    EXPECT_EQ(m_recorder.calls.size(), 2u);
    EXPECT_FALSE(static_cast<GXMenuItem*>(menu->getChildByTag(1))->isSelected());
}

TEST_F(MenuTest, HiddenOrDisabledThingsNeverClaimTheTouch)
{
    // Each change gets the menu, its item and the menu's parent, and alters one of them.
    struct Case {
        const char* what;
        std::function<void(GXMenu*, GXMenuItem*, GXNode*)> change;
    } cases[] = {
        {"disabled item", [](GXMenu*, GXMenuItem* i, GXNode*) { i->setEnabled(false); }},
        {"invisible item", [](GXMenu*, GXMenuItem* i, GXNode*) { i->setVisible(false); }},
        {"disabled menu", [](GXMenu* m, GXMenuItem*, GXNode*) { m->setEnabled(false); }},
        {"invisible menu", [](GXMenu* m, GXMenuItem*, GXNode*) { m->setVisible(false); }},
        {"invisible parent", [](GXMenu*, GXMenuItem*, GXNode* p) { p->setVisible(false); }},
    };
    for (const Case& c : cases) {
        GXNode* parent = GXNode::create();
        m_scene->addChild(parent);
        GXMenuItem* i = item(0, 0, 1);
        GXMenu* menu = GXMenu::createWithItem(i);
        parent->addChild(menu);
        // The touch is first accepted, which shows that the later refusal is due to the change.
        // Without the cancel the menu would still be tracking and would refuse for that reason
        // instead.
        ASSERT_TRUE(menu->gxTouchBegan(touchAt(160, 120), nullptr)) << c.what;
        menu->gxTouchCancelled(touchAt(160, 120), nullptr);
        c.change(menu, i, parent);
        EXPECT_FALSE(menu->gxTouchBegan(touchAt(160, 120), nullptr)) << c.what;
    }
}

TEST_F(MenuTest, MenusTakeTouchesFromTheDispatcher)
{
    // Nothing here registers the menu by hand: joining the running scene is enough for the
    // dispatcher to reach it.
    GXMenu* menu = menuOnStage(GXArray::create(item(0, 0, 1), nullptr));
    GXTouchDispatcher* dispatcher = GXDirector::sharedDirector()->getTouchDispatcher();
    GXSet* touches = GXSet::create();
    GXTouch* t = touchAt(160, 120);
    touches->addObject(t);
    dispatcher->touchesBegan(touches, nullptr);
    EXPECT_EQ(menu->getState(), kGXMenuStateTrackingTouch);
    dispatcher->touchesEnded(touches, nullptr);
    EXPECT_EQ(m_recorder.calls, (std::vector<int>{1001}));
}

TEST_F(MenuTest, AlignmentHelpersPlaceItems)
{
    GXMenu* column = GXMenu::create(nullptr);
    for (float h : {20.f, 30.f, 40.f}) {
        GXMenuItem* i = GXMenuItem::create();
        i->setContentSize(GXSize(10, h));
        column->addChild(i);
    }
    column->alignItemsVertically();
    std::vector<float> ys;
    for (GXObject* o : *column->getChildren())
        ys.push_back(static_cast<GXNode*>(o)->getPositionY());
    // The heights add up to 90 and two gaps of 5 make 100, so the top is at 50. The centres are 50
    // - 10 = 40, then 25 - 15 = 10, then -10 - 20 = -30.
    EXPECT_EQ(ys, (std::vector<float>{40, 10, -30}));

    auto grid = [&]() {
        GXMenu* m = GXMenu::create(nullptr);
        for (int k = 0; k < 3; ++k) {
            GXMenuItem* i = GXMenuItem::create();
            i->setContentSize(GXSize(30, 20));
            m->addChild(i);
        }
        return m;
    };
    // The window is 320 wide here: columns at thirds and at the middle.
    GXMenu* columns = grid();
    // The closing 0 ends the list of counts: two items in the first row, one in the second.
    columns->alignItemsInColumns(2u, 1u, 0u);
    auto pos = [](GXMenu* m, unsigned int k) {
        return static_cast<GXNode*>(m->getChildren()->objectAtIndex(k))->getPosition();
    };
    EXPECT_NEAR(pos(columns, 0).x, 320.f / 3 - 160, 1e-4);
    // Two rows of 20 and a gap of 5 make 45, and its half, cut to 22, less half an item gives 12.
    // The next row is 25 lower, at -13.
    EXPECT_EQ(pos(columns, 0).y, 12);
    EXPECT_EQ(pos(columns, 2), GXPoint(0, -13));
    // Counts that do not add up to the children place what they name and stop.
    GXMenu* few = grid();
    // These three calls have no expectations after them; the test is that they return with too few
    // counts or no array at all.
    few->alignItemsInColumnsWithArray(GXArray::create(GXInteger::create(1), nullptr));
    few->alignItemsInRowsWithArray(GXArray::create(GXInteger::create(1), nullptr));
    few->alignItemsInColumnsWithArray(nullptr);
    GXMenu* rows = grid();
    rows->alignItemsInRows(2u, 1u, 0u);
    // Items 0 and 1 share the first column, with 0 on top, and item 2 stands in the next column to
    // the right.
    EXPECT_EQ(pos(rows, 0).x, pos(rows, 1).x);
    EXPECT_GT(pos(rows, 2).x, pos(rows, 0).x);
    EXPECT_GT(pos(rows, 0).y, pos(rows, 1).y);
}

TEST_F(MenuTest, LabelItemZoomsAndGreysOut)
{
    GXLabelTTF* label = GXLabelTTF::create("Play", "", 20);
    GXMenuItemLabel* play =
        GXMenuItemLabel::create(label, &m_recorder, static_cast<SEL_MenuHandler>(&Recorder::tapped));
    m_scene->addChild(play);
    EXPECT_EQ(play->getContentSize(), label->getContentSize());
    // Drives the actions by hand, so the zoom depends on the given time steps and not on the
    // clock.
    auto step = [](float dt, int times) {
        for (int k = 0; k < times; ++k)
            GXDirector::sharedDirector()->getActionManager()->update(dt);
    };
    play->selected();
    step(0.03f, 3);
    EXPECT_GT(play->getScale(), 1.0f);
    play->unselected();
    step(0.02f, 2);
    EXPECT_GT(play->getScale(), 1.0f);
    // Taking the current scale as the resting one would make the label grow with each quick tap:
    // caught at 1.1, it would zoom to 1.32 instead of 1.2.
    play->selected(); // while zooming back: the resting scale stays 1
    EXPECT_EQ(play->getOriginalScale(), 1.0f);
    step(0.05f, 5);
    EXPECT_FLOAT_EQ(play->getScale(), 1.2f);
    play->activate(); // released quickly: back to rest at once
    EXPECT_EQ(play->getScale(), 1.0f);
    EXPECT_EQ(m_recorder.calls.size(), 1u);

    label->setColor({10, 200, 30});
    play->setEnabled(false);
    EXPECT_EQ(label->getColor(), (gxColor3B{126, 126, 126}));
    play->activate();
    EXPECT_EQ(m_recorder.calls.size(), 1u);
    // Disabling twice must not save the grey as the colour to restore; enabling still brings back
    // (10, 200, 30).
    play->setEnabled(false);
    play->setEnabled(true);
    EXPECT_EQ(label->getColor(), (gxColor3B{10, 200, 30}));
    play->setLabel(label); // the same label again stays
    EXPECT_EQ(label->getParent(), play);

    // The font name is shared by items created later, while an existing item keeps the name it was
    // created with.
    GXMenuItemFont::setFontName("DejaVu Sans");
    GXMenuItemFont* font = GXMenuItemFont::create("Quit");
    GXMenuItemFont::setFontName("Marker Felt");
    EXPECT_STREQ(font->fontNameObj(), "DejaVu Sans");
    EXPECT_STREQ(GXMenuItemFont::create("Again")->fontNameObj(), "Marker Felt");
}

TEST_F(MenuTest, SpriteItemShowsTheImageOfItsState)
{
    // The image is made by an external command, and the test stops here if that fails, since
    // everything below loads the file.
    ASSERT_EQ(gxtest::run("convert -size 8x6 xc:red " + m_resources + "n.png"), 0);
    GXMenuItemImage* noDisabled = GXMenuItemImage::create("n.png", "n.png");
    ASSERT_NE(noDisabled, nullptr);
    EXPECT_EQ(noDisabled->getContentSize(), GXSize(8, 6));
    // With no disabled image the item falls back to its normal one instead of vanishing.
    noDisabled->setEnabled(false);
    EXPECT_TRUE(noDisabled->getNormalImage()->isVisible());

    // Three sprites are needed although the file is the same, because each has its own parent and
    // visibility.
    GXSprite *normal = GXSprite::create("n.png"), *selected = GXSprite::create("n.png"),
             *disabled = GXSprite::create("n.png");
    GXMenuItemSprite* item = GXMenuItemSprite::create(normal, selected, disabled);
    item->selected();
    EXPECT_FALSE(normal->isVisible());
    EXPECT_TRUE(selected->isVisible());
    item->unselected();
    item->setEnabled(false);
    EXPECT_FALSE(normal->isVisible());
    EXPECT_TRUE(disabled->isVisible());
    item->setSelectedImage(normal); // its own normal image: nothing changes
    EXPECT_EQ(item->getSelectedImage(), selected);
    EXPECT_EQ(normal->getParent(), item);
    EXPECT_EQ(GXMenuItemImage::create()->getNormalImage(), nullptr);
}

TEST_F(MenuTest, ToggleCyclesItsSubItems)
{
    GXMenuItemToggle* toggle =
        GXMenuItemToggle::createWithTarget(&m_recorder, static_cast<SEL_MenuHandler>(&Recorder::tapped),
                                           GXMenuItem::create(), GXMenuItem::create(), GXMenuItem::create(), nullptr);
    // The index starts at 0 and moves on before the callback, so the recorder sees 1 first and the
    // third call wraps to 0.
    for (int k = 0; k < 4; ++k)
        toggle->activate();
    EXPECT_EQ(m_recorder.calls, (std::vector<int>{1, 2, 0, 1}));
    EXPECT_EQ(toggle->getChildByTag(kGXCurrentItemTag), toggle->selectedItem());

    GXMenuItemToggle* empty = GXMenuItemToggle::create();
    EXPECT_EQ(empty->getSelectedIndex(), kGXNoSelectedIndex);
    empty->activate(); // nothing to cycle: no division by zero
    // An index beyond the sub-items is not kept: the toggle still reports no selection after an
    // item is added.
    empty->setSelectedIndex(3);
    EXPECT_EQ(empty->selectedItem(), nullptr);
    // Adding the first sub-item does not select it; that takes an explicit setSelectedIndex().
    empty->addSubItem(GXMenuItem::create());
    EXPECT_EQ(empty->getSelectedIndex(), kGXNoSelectedIndex);
    empty->setSelectedIndex(0);
    EXPECT_NE(empty->selectedItem(), nullptr);
    // The toggle passes its enabled state on to the selected sub-item.
    empty->setEnabled(false);
    EXPECT_FALSE(empty->selectedItem()->isEnabled());

    GXArray* items = GXArray::create(GXMenuItem::create(), GXMenuItem::create(), nullptr);
    // A null target and handler are accepted. The single reference belongs to the caller here,
    // hence the release at the end.
    GXMenuItemToggle* owned = GXMenuItemToggle::createWithTarget(nullptr, nullptr, items);
    EXPECT_EQ(owned->retainCount(), 1u);
    EXPECT_EQ(owned->getSelectedIndex(), 0u);
    owned->release();
}

} // namespace
