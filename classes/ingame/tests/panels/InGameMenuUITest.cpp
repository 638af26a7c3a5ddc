// The in-game menu and its panels under a private X server, clicked with
// xdotool at the rectangles of the UI map: the menu drops from the screen's
// menu button and slides back, each entry opens one panel, and the panels
// hold the game's animation queue while they are open, releasing every
// pause exactly once, also when they go away with their screen. An online
// game's menu carries the game-information entry, whose panel shows the
// details view the online screens register and the details the game's
// controller answers.
#include "PanelScreenTest.h"

#include "kvapp/ProgramNodeLoaders.h"
#include "kvingame/panels/InGameMenuController.h"

#include "groundfloor/GXLayout.h"
#include "groundfloor/GXScreen.h"

#include "gx/GXLayerColor.h"

#include "gx/GXEnhancedLabelTTF.h"

#include <asyncclient/ValueTypes.h>

#include "testsupport/Processes.h"
#include "testsupport/Screenshots.h"

#include <algorithm>
#include <cstdlib>
#include <optional>

using namespace gftest;
using namespace kvapp;

namespace {

// Stands for the online screens' details view: shows the game's id.
class ProbeDetailsView : public gx::extension::NodeController, public GameDetailsView {
public:
    static const VRN::DynObjectClass& dynClass();
    const VRN::DynObjectClass& getDynClass() const override;
    void setPresenceManager(gx::GXObject* presenceManager) override { presence = presenceManager; }
    // The counter goes up even when the view has no root node yet, so a test can tell a call that
    // was made from a label that was drawn. With a root, each call adds one more centred label;
    // game id 4711 reads "Game 4711". The details are dereferenced there, so a caller must not
    // pass null.
    void setGameDetails(const std::shared_ptr<const async::GameDetails>& details) override
    {
        ++detailsGiven;
        if (auto* root = getRootNode()) {
            auto* label =
                gx::GXLabelTTF::create(("Game " + std::to_string(details->gameId)).c_str(), "DejaVuSans.ttf", 22);
            label->setColor(gx::gxColor3B{42, 33, 24});
            label->setPosition(gx::GXPoint(root->getContentSize().width / 2, root->getContentSize().height / 2));
            root->addChild(label);
        }
    }
    gx::GXObjectPtr<gx::GXObject> presence;
    int detailsGiven = 0;
};
// The name in quotes, not the C++ class name, is what the information panel's view is found under.
// The class becomes available only once a test calls registerClass(), so the information test can
// check both states.
VRN_IMPLEMENT_DYNCLASS(ProbeDetailsView, "kvapp::GameDetailsController")

// Every label's text under a node, in tree order.
void collectTexts(gx::GXNode* node, std::vector<std::string>* texts)
{
    // Only the label's own visibility counts: a hidden label is left out but its children are
    // still visited, and a visible label under a hidden parent is still collected. Texts are
    // appended, so a caller reusing the vector clears it first.
    if (auto* label = dynamic_cast<gx::GXLabelTTF*>(node); label && label->isVisible())
        texts->push_back(label->getString());
    if (auto* children = node->getChildren())
        for (gx::GXObject* child : *children)
            collectTexts(static_cast<gx::GXNode*>(child), texts);
}

// Compares whole strings, so "Game" does not match a label reading "Game 4711".
bool contains(const std::vector<std::string>& texts, const std::string& text)
{
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

} // namespace

class InGameMenuUITest : public ingametest::PanelScreenTest {
protected:
    // The base SetUp() is not called here because makeScreen() already does it. The board must be
    // in the screen before showScreen() runs the scene; the empty node passed there becomes the
    // overlay at z-order 10, above the board.
    void SetUp() override
    {
        const gx::GXSize size = makeScreen();
        auto* board = gx::GXLayerColor::create(gx::gxColor4B{58, 42, 30, 255}, size.width, size.height);
        screen->addChild(board);
        menuButton = gx::GXLayerColor::create(gx::gxColor4B{240, 199, 94, 255}, 120, 48);
        // The button is 120 by 48, so this leaves 40 units free at its right and 12 above it.
        menuButton->setPosition(gx::GXPoint(size.width - 160, size.height - 60));
        board->addChild(menuButton);
        showScreen(gx::GXNode::create());
    }

    void TearDown() override
    {
        // The menu reference is dropped while the window and its director still exist, before the
        // base class takes them down.
        menu = nullptr;
        WindowFrameworkTest::TearDown();
    }

    // Waits until the slide has ended, with the menu's top edge level with that of the button's
    // parent: a parent 720 high and a menu 500 high give y = 220. The comparison is exact, so the
    // slide has to finish on precisely that value. A failed ASSERT leaves only this helper, not
    // the calling test.
    void openMenu(gx::GXObject* presenceManager = nullptr)
    {
        menu = InGameMenuController::create(presenceManager);
        menu->show(host, menuButton, [this](InGameMenuController*) { ++menuCloses; });
        const float top =
            menuButton->getParent()->getContentSize().height - menu->getRootNode()->getContentSize().height;
        ASSERT_TRUE(pumpUntil([&] { return menu->getRootNode()->getPosition().y == top; }));
    }

    // Clicks the centre of the named rectangle, cut down to whole pixels. Waiting for the
    // rectangle first lets a test click something that has only just been opened. As in
    // openMenu(), a failed ASSERT returns from the helper and the test carries on.
    void click(const std::string& name)
    {
        UIRect rect;
        ASSERT_TRUE(waitForRect(name, &rect)) << name << " is not in the UI map";
        xdotool("mousemove --window %1 " + std::to_string(int(rect.cx())) + " " + std::to_string(int(rect.cy())) +
                " click 1");
    }

    // An animation of the game that records when it starts.
    gx::AnimationPtr ruleAnimation(std::optional<bool>* panelGoneAtStart, gx::GXNode* panelRoot)
    {
        // Three results can be told apart: an empty optional means the animation has not started,
        // false that it started with the panel still attached, true that the panel had left its
        // parent by then. The lambda keeps plain pointers, so it holds neither the node nor the
        // optional alive.
        return gx::LambdaAnimation::createInstant(
            [panelGoneAtStart, panelRoot](const gx::AnimationPtr&) { *panelGoneAtStart = !panelRoot->getParent(); });
    }

    // Without KV_TEST_SHOT_DIR this only pumps. With it, the label "info-panel" gives
    // InGameMenu-info-panel.png in that directory. The command's result is ignored, so a failed
    // screenshot does not fail the test.
    void shot(const std::string& label)
    {
        pump(5);
        if (const char* keep = std::getenv("KV_TEST_SHOT_DIR"))
            testsupport::runCommand("DISPLAY=" + xserver().display() + " timeout 30 " + testsupport::kImport +
                                    " -window \"$(xdotool search --name '" + title + "' | head -1)\" " + keep +
                                    "/InGameMenu-" + label + ".png 2>&1");
    }

    // A plain pointer: the board in the scene holds the button, so it must not be used once the
    // screen is gone.
    gx::GXLayerColor* menuButton = nullptr;
    gx::GXObjectPtr<InGameMenuController> menu;
    // Counts closes across all menus a test opens. A test with several menus resets it or compares
    // against an earlier value.
    int menuCloses = 0;
};

TEST_F(InGameMenuUITest, TheMenuDropsFromItsButtonAndClosesBackOverIt)
{
    // openMenu() is not used here, because it waits for the slide to end and the positions below
    // are those before it starts.
    menu = InGameMenuController::create();
    menu->show(host, menuButton, [this](InGameMenuController*) { ++menuCloses; });
    // Before it slides, the menu's close button covers the menu button exactly.
    const gx::GXRect button = gx::GXUITestMap::windowRect(menuButton);
    const gx::GXRect close = gx::GXUITestMap::windowRect(menu->getCloseButton());
    EXPECT_NEAR(close.origin.x + close.size.width / 2, button.origin.x + button.size.width / 2, 1.0);
    EXPECT_NEAR(close.origin.y + close.size.height / 2, button.origin.y + button.size.height / 2, 1.0);
    menu->close();
    ASSERT_TRUE(pumpUntil([&] { return menuCloses == 1; }));
    menuCloses = 0;

    openMenu();
    EXPECT_TRUE(menu->isShown());
    click("closeButton");
    ASSERT_TRUE(pumpUntil([&] { return menuCloses == 1; }));
    EXPECT_FALSE(menu->isShown());
    EXPECT_EQ(menu->getRootNode()->getParent(), nullptr);
    // Further rounds would reveal a close callback that fires a second time.
    pump(10);
    EXPECT_EQ(menuCloses, 1);
}

// A button in the window's top right corner (the two-or-three-player
// screen's) still drops the whole menu inside the window.
TEST_F(InGameMenuUITest, AMenuFromAButtonInTheCornerStaysWhollyInsideTheWindow)
{
    gx::GXNode* parent = menuButton->getParent();
    const gx::GXSize size = parent->getContentSize();
    menuButton->setContentSize(gx::GXSize(72, 40));
    // The button is 72 by 40, so only 14 units remain at its right and 10 above, against 40 and 12
    // in the fixture.
    menuButton->setPosition(gx::GXPoint(size.width - 86, size.height - 50));
    openMenu();
    const gx::GXRect window = gx::GXUITestMap::windowRect(parent);
    // The close button is checked on its own, since the root's rectangle says nothing about a
    // child reaching beyond it. One pixel of rounding is allowed on either side.
    for (gx::GXNode* node : {menu->getRootNode(), static_cast<gx::GXNode*>(menu->getCloseButton())}) {
        const gx::GXRect r = gx::GXUITestMap::windowRect(node);
        EXPECT_GE(r.getMinX(), window.getMinX() - 1) << r.getMinX();
        EXPECT_LE(r.getMaxX(), window.getMaxX() + 1) << r.getMaxX() << " past " << window.getMaxX();
    }
    // The close button still lies under the menu button's column, at the window's right.
    const gx::GXRect button = gx::GXUITestMap::windowRect(menuButton);
    const gx::GXRect close = gx::GXUITestMap::windowRect(menu->getCloseButton());
    // Overlap is enough here: a menu kept inside the window may not be able to centre its close
    // button on the menu button.
    EXPECT_GT(close.getMaxX(), button.getMinX());
}

TEST_F(InGameMenuUITest, TheOpenMenuIsDrawnOverRaisedSiblingsOfItsButton)
{
    // The game screens raise their docks above the board, and the permanent
    // combo column of the two- and three-player screen above everything.
    for (const int z : {100, 10000}) {
        SCOPED_TRACE("a sibling at z-order " + std::to_string(z));
        const gx::GXSize size = director->getWinSize();
        // The column takes the rightmost 400 units. The menu button's centre lies at width - 160 +
        // 60, that is 100 from the right edge, so the close button over it falls inside the
        // column. Magenta is easy to tell from the menu in the pixel read below.
        auto* column = gx::GXLayerColor::create(gx::gxColor4B{255, 0, 255, 255}, 400, size.height);
        column->setPosition(gx::GXPoint(size.width - 400, 0));
        menuButton->getParent()->addChild(column, z);
        openMenu();
        // Lets frames with both the column and the open menu be drawn before the window is
        // captured.
        pump(5);
        const gx::GXRect close = gx::GXUITestMap::windowRect(menu->getCloseButton());
        const std::string shot = root + "/menu-shot.png";
        std::string colour;
        // import saves the window as a picture, then convert prints the colour of the one pixel at
        // the close button's centre.
        testsupport::runCommand("DISPLAY=" + xserver().display() + " timeout 30 " + testsupport::kImport +
                                    " -window \"$(xdotool search --name '" + title + "' | head -1)\" " + shot +
                                    " && convert " + shot + " -format '%[pixel:p{" +
                                    std::to_string(int(close.origin.x + close.size.width / 2)) + "," +
                                    std::to_string(int(close.origin.y + close.size.height / 2)) + "}]' info:",
                                &colour);
        // A failed command would print no colour, and the check for magenta below would then pass
        // for nothing. Both checks look for substrings, so "srgb(255,0,255)" is recognised too.
        ASSERT_NE(colour.find("rgb"), std::string::npos) << colour;
        EXPECT_EQ(colour.find("rgb(255,0,255)"), std::string::npos) << "the column covers the menu: " << colour;
        // The counter runs on through the loop: the first pass waits for 1, the second for 2.
        const int closes = menuCloses;
        menu->close();
        ASSERT_TRUE(pumpUntil([&] { return menuCloses == closes + 1; })) << "the menu never closed";
        // Removed so that the next pass has only its own column at its own z-order.
        column->removeFromParentAndCleanup(true);
    }
}

TEST_F(InGameMenuUITest, CloseWhileDroppingSlidesBackFromWhereItIs)
{
    menu = InGameMenuController::create();
    menu->show(host, menuButton, [this](InGameMenuController*) { ++menuCloses; });
    // Two rounds only, so that the close comes while the menu is still on its way down.
    pump(2);
    menu->close();
    ASSERT_TRUE(pumpUntil([&] { return menuCloses == 1; }));
    // Wherever the slide was interrupted, the menu must end exactly at the position it was first
    // shown at, and only then be detached.
    EXPECT_EQ(menu->getRootNode()->getPosition().x, menu->getShownPosition().x);
    EXPECT_EQ(menu->getRootNode()->getPosition().y, menu->getShownPosition().y);
    EXPECT_EQ(menu->getRootNode()->getParent(), nullptr);
}

TEST_F(InGameMenuUITest, SettingsPressedTwiceOpensOnePanelAndItsCloseFreesIt)
{
    openMenu();
    click("settingsButton");
    ASSERT_TRUE(pumpUntil([&] { return menu->getSettingsPanel() != nullptr; }));
    auto* first = menu->getSettingsPanel();
    click("settingsButton");
    EXPECT_EQ(menu->getSettingsPanel(), first) << "the second press opens nothing";
    EXPECT_EQ(queue->getPauseCount(), 1) << "one panel, one pause";

    click("closePanelButton");
    ASSERT_TRUE(pumpUntil([&] { return menu->getSettingsPanel() == nullptr; }));
    EXPECT_EQ(queue->getPauseCount(), 0);

    // Opening again shows that the closed panel no longer blocks the entry and that a new pause is
    // taken.
    click("settingsButton");
    ASSERT_TRUE(pumpUntil([&] { return menu->getSettingsPanel() != nullptr; }));
    EXPECT_EQ(queue->getPauseCount(), 1);
}

TEST_F(InGameMenuUITest, ARuleAnimationQueuedWhileSettingsAreOpenStartsAfterTheFadeOut)
{
    openMenu();
    click("settingsButton");
    ASSERT_TRUE(pumpUntil([&] { return menu->getSettingsPanel() != nullptr; }));
    gx::GXNode* panelRoot = menu->getSettingsPanel()->getRootNode();
    // Holds the root node after the menu lets go of the panel, so the animation can still ask it
    // for its parent.
    gx::GXObjectPtr<gx::GXNode> keep(panelRoot);
    std::optional<bool> panelGoneAtStart;
    queue->queueAnimation(ruleAnimation(&panelGoneAtStart, panelRoot), true);
    // The animation is instant, so if the pause did not hold it back it would have recorded its
    // start within these rounds.
    pump(30);
    EXPECT_FALSE(panelGoneAtStart.has_value()) << "the animation waits while the panel is open";

    click("closePanelButton");
    ASSERT_TRUE(pumpUntil([&] { return panelGoneAtStart.has_value(); }));
    EXPECT_TRUE(*panelGoneAtStart) << "it starts only once the panel has faded out and gone";
    EXPECT_EQ(queue->getPauseCount(), 0);
}

TEST_F(InGameMenuUITest, TheRulesPanelAsksForItsPageOnlyAfterFadingIn)
{
    openMenu();
    // Called directly instead of clicked, with no pumping before the next checks, so they see the
    // panel before its fade-in has run.
    menu->showCompendium();
    InGameRulesController* panel = menu->getRulesPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->getRootNode()->getParent(), overlay);
    EXPECT_EQ(panel->getCurrentSection(), RulesController::kNoSection);
    EXPECT_EQ(queue->getPauseCount(), 1);
    ASSERT_TRUE(pumpUntil([&] { return panel->getCurrentPage() == "kvdm_GoalRule"; }));

    std::optional<bool> panelGoneAtStart;
    queue->queueAnimation(ruleAnimation(&panelGoneAtStart, panel->getRootNode()), true);
    click("closePanelButton");
    ASSERT_TRUE(pumpUntil([&] { return menu->getRulesPanel() == nullptr; }));
    ASSERT_TRUE(pumpUntil([&] { return panelGoneAtStart.has_value(); }));
    EXPECT_TRUE(*panelGoneAtStart);
    EXPECT_EQ(queue->getPauseCount(), 0);
}

TEST_F(InGameMenuUITest, PanelsGoingAwayWithTheirScreenResumeTheQueueOnce)
{
    openMenu();
    menu->showCompendium();
    menu->showSettings();
    EXPECT_EQ(queue->getPauseCount(), 2) << "pauses nest";
    // The panels are never closed here; they go only because their screen does. Pumping lets the
    // director switch scenes before the test gives up its own references, which would otherwise
    // keep the screen and menu alive. A count of 0 from 2 means each panel gave back its one
    // pause.
    director->replaceScene(gx::GXScene::create());
    pump(5);
    screen = nullptr;
    menu = nullptr;
    pump(5);
    EXPECT_EQ(queue->getPauseCount(), 0);
}

TEST_F(InGameMenuUITest, LeaveGameGoesBackOnTheScreen)
{
    openMenu();
    click("quitButton");
    ASSERT_TRUE(pumpUntil([&] { return screen->backs == 1; }));
}

TEST_F(InGameMenuUITest, OnlyAnOnlineGamesMenuOffersTheGameInformation)
{
    openMenu();
    UIRect rect;
    // Waiting for an entry that does exist makes sure the map is filled; in an empty map the
    // missing entry would prove nothing.
    ASSERT_TRUE(waitForRect("settingsButton", &rect));
    for (const UIRect& r : uiMap())
        EXPECT_NE(r.name, "gameInfoButton") << "the plain menu has no game-information entry";
    menu->close();
    ASSERT_TRUE(pumpUntil([&] { return menuCloses == 1; }));

    auto presence = gx::GXObjectPtr<gx::GXObject>::adopt(new gx::GXObject());
    openMenu(presence.get());
    EXPECT_EQ(menu->getPresenceManager(), presence.get());
    ASSERT_TRUE(waitForRect("gameInfoButton", &rect));
    std::vector<std::string> texts;
    collectTexts(menu->getRootNode(), &texts);
    EXPECT_TRUE(contains(texts, "Game info"));
    EXPECT_TRUE(contains(texts, "Leave game"));
}

TEST_F(InGameMenuUITest, TheInformationPanelShowsTheRegisteredDetailsViewWithTheGamesDetails)
{
    int requests = 0;
    std::shared_ptr<const async::GameDetails> answer;
    // Answers at once, inside the request. The answer is captured by reference, so assigning it
    // later changes what the next opening receives; until then it is null.
    host.requestGameDetails = [&](GameDetailsHandler handler) {
        ++requests;
        handler(answer);
    };
    auto presence = gx::GXObjectPtr<gx::GXObject>::adopt(new gx::GXObject());

    // Before the online screens register their view the panel says so.
    openMenu(presence.get());
    click("gameInfoButton");
    ASSERT_TRUE(pumpUntil([&] { return menu->getInfoPanel() != nullptr; }));
    InGameInfoController* panel = menu->getInfoPanel();
    click("gameInfoButton");
    EXPECT_EQ(menu->getInfoPanel(), panel) << "the second press opens nothing";
    EXPECT_EQ(queue->getPauseCount(), 1);
    EXPECT_EQ(panel->getGameDetails(), nullptr);
    // A null answer still counts as an answer, even with no view to hand it to.
    EXPECT_TRUE(panel->hasDetailsAnswer());
    std::vector<std::string> texts;
    collectTexts(panel->getRootNode(), &texts);
    EXPECT_TRUE(contains(texts, "Game information"));
    EXPECT_TRUE(contains(texts, "The details of this game cannot be shown here."));
    click("closePanelButton");
    ASSERT_TRUE(pumpUntil([&] { return menu->getInfoPanel() == nullptr; }));
    EXPECT_EQ(queue->getPauseCount(), 0);

    // With the view: an empty answer changes nothing, a real one fills it.
    ProbeDetailsView::dynClass().registerClass();
    click("gameInfoButton");
    ASSERT_TRUE(pumpUntil([&] { return menu->getInfoPanel() != nullptr; }));
    auto* view = dynamic_cast<ProbeDetailsView*>(menu->getInfoPanel()->getGameDetails());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->presence.get(), presence.get()) << "the view gets the game's presence manager";
    EXPECT_EQ(view->detailsGiven, 0) << "an empty answer leaves the panel unchanged";
    texts.clear();
    collectTexts(menu->getInfoPanel()->getRootNode(), &texts);
    EXPECT_FALSE(contains(texts, "The details of this game cannot be shown here."));
    click("closePanelButton");
    ASSERT_TRUE(pumpUntil([&] { return menu->getInfoPanel() == nullptr; }));

    com::vornhale::async::GameDetails message;
    message.set_game_id(4711);
    answer = std::make_shared<async::GameDetails>(message);
    click("gameInfoButton");
    ASSERT_TRUE(pumpUntil([&] { return menu->getInfoPanel() != nullptr; }));
    view = dynamic_cast<ProbeDetailsView*>(menu->getInfoPanel()->getGameDetails());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->detailsGiven, 1);
    texts.clear();
    collectTexts(menu->getInfoPanel()->getRootNode(), &texts);
    EXPECT_TRUE(contains(texts, "Game 4711"));
    // One request per opening: without the view, with an empty answer and with the real one. The
    // second press on the open panel's entry added none.
    EXPECT_EQ(requests, 3);
    shot("info-panel");
}

TEST_F(InGameMenuUITest, AnInformationPanelWhoseAnswerComesAfterItClosedStaysAliveUntilThen)
{
    GameDetailsHandler pending;
    // Stores the handler without calling it, which leaves the request open for as long as the test
    // wants.
    host.requestGameDetails = [&](GameDetailsHandler handler) { pending = std::move(handler); };
    auto presence = gx::GXObjectPtr<gx::GXObject>::adopt(new gx::GXObject());
    openMenu(presence.get());
    menu->showGameInfo();
    ASSERT_NE(menu->getInfoPanel(), nullptr);
    // The sentinel lets the test watch the panel without keeping it alive: its object pointer
    // turns null when the panel is destroyed.
    auto alive = menu->getInfoPanel()->sharedSentinel();
    menu->getInfoPanel()->_close();
    ASSERT_TRUE(pumpUntil([&] { return menu->getInfoPanel() == nullptr; }));
    // The pause ends with the closing, not with the answer, so a slow answer does not hold up the
    // game's animations.
    EXPECT_EQ(queue->getPauseCount(), 0);
    ASSERT_TRUE(static_cast<bool>(pending));
    ASSERT_NE(alive->object, nullptr) << "the unanswered request keeps the panel";
    EXPECT_FALSE(static_cast<InGameInfoController*>(alive->object)->hasDetailsAnswer());
    pending(nullptr);
    EXPECT_TRUE(static_cast<InGameInfoController*>(alive->object)->hasDetailsAnswer());
    // The stored handler is what still holds the panel, so it must be dropped before the panel can
    // go.
    pending = nullptr;
    pump(3);
    EXPECT_EQ(alive->object, nullptr) << "answered, the panel goes";
}
