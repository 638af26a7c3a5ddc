// The arena's create panel under a private X server: what it shows and
// sends from no settings and from stored ones, choices written at once (read
// back from the settings file with xmllint), the custom time-out, the
// pop-ups' limits by players and karma, the password kept out of the
// settings file, in the user-only lobby store, and the pop-ups' keyboard
// focus (real keys and clicks through xdotool).
#include "../../../app/tests/ProgramWindowTest.h"

#include "kvonline/arena/LobbySecrets.h"
#include "kvonline/arena/OnlineArenaCreatePanel.h"

#include "kvapp/KV2Application.h"
#include "kvapp/ProgramNodeLoaders.h"

#include "groundfloor/ControlSwitchController.h"
#include "groundfloor/GXRadioButtonGroup.h"
#include "groundfloor/GXScreen.h"
#include "groundfloor/GXUITestMap.h"
#include "groundfloor/MessageBoxController.h"
#include "groundfloor/ScreenFocusController.h"
#include "gx/GXOperationPool.h"
#include "gx/GXScene.h"
#include "gx/GXStringPool.h"
#include "gx/GXThread.h"
#include "gx/GXUserDefault.h"
#include "gxext/controls/GXControlButton.h"
#include "gxext/focus/FocusEngine.h"

#include "kvdm/GameOptions.h"

#include "testsupport/Processes.h"

#include <sys/stat.h>

#include <cstdlib>
#include <map>

using namespace gftest;
using gx::extension::GXControl;
using gx::extension::MessageBoxController;

namespace {

// Stands in for the screen that owns the panel: it answers with whatever player the test has put
// in the public field. The field stays null when open() is called without an argument, so the
// panel can also be shown with no local player.
class LocalPlayer : public kvapp::OnlineArenaPanelDelegate {
public:
    std::shared_ptr<VRN::GUIPlayer> getLocalPlayer() override { return player; }
    std::shared_ptr<VRN::GUIPlayer> player;
};

// The karma is set on the finished entry because the call to fromAccount passes none. Both values
// matter to the tests: the name gives the default game name ("alice's game"), and the karma
// decides which minimum karma choices are enabled.
std::shared_ptr<VRN::GUIPlayer> player(const std::string& name, int karma)
{
    auto entry = VRN::GUIPlayer::fromAccount(7, name, {}, {});
    entry->karma = karma;
    return entry;
}

// Lists the tags in the order the group visits its buttons, and the tests compare that order too.
// A null group gives an empty list, so a comparison fails instead of crashing.
std::vector<int> enabledTags(gx::extension::GXRadioButtonGroup* group)
{
    std::vector<int> tags;
    if (group)
        group->visitButtons([&tags](GXControl* button) {
            if (button->isEnabled())
                tags.push_back(button->getTag());
            // False asks for the next button; a true here would end the visit and cut the list
            // short.
            return false;
        });
    return tags;
}

// Gives -1 for a null group as well as for a group without a selection. Tag 0 is a real choice in
// these groups, so it could not serve as the "nothing" value.
int selectedTag(gx::extension::GXRadioButtonGroup* group)
{
    GXControl* button = group ? group->getSelectedButton() : nullptr;
    return button ? button->getTag() : -1;
}

} // namespace

// Runs the real panel inside a window with the application's settings behind it. A test first puts
// the settings in the state it wants, then calls open(), acts through choose() or the panel's own
// handlers, and checks the result in the widgets, in stored() or in the configuration the panel
// builds.
class OnlineArenaCreatePanelUITest : public apptest::ProgramWindowTest {
protected:
    // A failed ASSERT in a helper leaves just that helper, so HasFatalFailure is checked after the
    // steps that may fail; without it the set-up would go on with no window or no texts.
    void SetUp() override
    {
        startWindow();
        if (HasFatalFailure())
            return;
        loadEnglishTexts();
        if (HasFatalFailure())
            return;
        // The expansions read the application's settings.
        startApplication();
        gx::GXOperationPool::createInstance();
        showScene();
    }
    void TearDown() override
    {
        // Some tests end with a box still on screen. The boxes are closed first, while the panel
        // that opened them still exists.
        for (auto* shown : MessageBoxController::shownMessageBoxes())
            shown->_hide(MessageBoxController::CANCEL);
        // The panel is null when a test stopped before open() or has already dropped its panel.
        if (panel)
            panel->detach();
        panel = nullptr;
        // A few frames run between letting go of the panel and destroying the application, and the
        // window goes last, in the reverse of SetUp.
        pump(3);
        app.reset();
        ProgramWindowTest::TearDown();
    }
    // Settings a test wants the panel to start from must be written before this call. It contains
    // ASSERTs, which end this method and not the test, so callers wrap it in
    // ASSERT_NO_FATAL_FAILURE.
    void open(std::shared_ptr<VRN::GUIPlayer> local = nullptr)
    {
        delegate.player = std::move(local);
        panel = kvapp::OnlineArenaCreatePanel::create();
        ASSERT_TRUE(panel && panel->getRootNode());
        panel->getRootNode()->setPosition(gx::GXPoint(232, 84));
        scene->addChild(panel->getRootNode());
        // The delegate has to be in place before updateLocalPlayerOptions(), which needs the local
        // player to work out the limits.
        panel->setDelegate(&delegate);
        panel->updateLocalPlayerOptions();
        pump(3);
    }
    // A stored setting as the settings file on disk holds it.
    std::string stored(const std::string& key)
    {
        // Recent changes may still be in memory, so they are written out before another process
        // reads the file.
        gx::GXUserDefault::sharedUserDefault()->forceFlush();
        std::string value;
        // The key is used as an XML element name directly under the root. XPath's string() of an
        // absent element is empty, so a setting that was never written reads as "", which the
        // private game test relies on.
        testsupport::runCommand("xmllint --xpath 'string(/userDefaultRoot/" + key + ")' '" +
                                    gx::GXUserDefault::getXMLFilePath() + "' 2>/dev/null",
                                &value);
        // The command's output ends in a line break; "3\n" must become "3" to compare equal.
        while (!value.empty() && (value.back() == '\n' || value.back() == '\r'))
            value.pop_back();
        return value;
    }
    // Takes the group's own click handler, so selection and storing run as for a touch, but
    // without a pointer event or an open pop-up. A tag the group lacks stops the test with its
    // number.
    void choose(gx::extension::GXRadioButtonGroup* group, int tag)
    {
        ASSERT_NE(group, nullptr);
        ASSERT_NE(group->getButtonByTag(tag), nullptr) << "tag " << tag;
        group->onMemberClicked(group->getButtonByTag(tag), 0);
    }
    // Turns the serialized game options carried in the configuration back into an object, so a
    // test can check what the receiver would decode. The result can be null, hence the check
    // before it is used.
    std::shared_ptr<kvdm::GameOptions> options(const async::AsyncGameConfig& config)
    {
        return kvdm::GameOptions::createFromSerialized(std::vector<uint8_t>(config.data.begin(), config.data.end()));
    }

    // The panel is given this object's address. Being declared before the panel, it is destroyed
    // after it.
    LocalPlayer delegate;
    gx::GXObjectPtr<kvapp::OnlineArenaCreatePanel> panel;
};

TEST_F(OnlineArenaCreatePanelUITest, WhatThePanelShowsAndSendsFromItsSettings)
{
    // The mode is 1 for live and 2 for turn-based. shownTimeout is the tag of the selected
    // time-out button, while seconds is the time-out that must be sent: in the third case button 1
    // of the turn-based group means 1296000 seconds, that is 15 days of 86400. In the fourth,
    // button 2 is the custom one, so its seconds come from the separate customTimeout setting,
    // 1200.
    struct Case {
        const char* name;
        std::map<std::string, int> settings;
        int mode, shownTimeout, seconds, players, first;
        bool redeploy, ranked;
    } cases[] = {
        {"no settings", {}, 1, 0, 600, 2, 1, false, false},
        {"turn-based", {{"onlineGameMode", 2}}, 2, 0, 1800, 2, 1, true, false},
        {"turn-based, second time-out, 4 players, seat 3 first",
         {{"onlineGameMode", 2},
          {"turnBasedturnTimeout", 1},
          {"OnlineArenaCreate_NbPlayers", 4},
          {"OnlineArenaCreate_FirstPlayer", 3}},
         2,
         1,
         1296000,
         4,
         3,
         true,
         false},
        {"live, custom 20 min",
         {{"singleSessionturnTimeout", 2}, {"singleSessioncustomTimeout", 1200}},
         1,
         2,
         1200,
         2,
         1,
         false,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both steps are needed: one removes the file, the other drops the copy in memory. With
        // either left over, values from the case before would show up in this one.
        gx::GXUserDefault::deleteSettingsFile();
        gx::GXUserDefault::purgeSharedUserDefault();
        for (const auto& [key, value] : c.settings)
            gx::GXUserDefault::sharedUserDefault()->setIntegerForKey(key.c_str(), value);
        ASSERT_NO_FATAL_FAILURE(open(player("alice", 100)));
        // Button tags count from 0 and modes from 1, so mode 2 is the button with tag 1.
        EXPECT_EQ(c.mode == 1 ? 0 : 1, selectedTag(panel->getGameModeGroup()));
        // The time-out groups are asked for by mode, not by tag. Both exist at once, and the one
        // for the other mode is hidden.
        EXPECT_EQ(c.mode == 1, panel->getTimeoutGroup(1)->isVisible());
        EXPECT_EQ(c.mode != 1, panel->getTimeoutGroup(2)->isVisible());
        EXPECT_EQ(c.shownTimeout, selectedTag(panel->getTimeoutGroup(c.mode)));
        // In this pop-up the tag is the number of players itself.
        EXPECT_EQ(c.players, selectedTag(panel->getPlayersPopup()));
        EXPECT_EQ(c.redeploy, panel->getAutoRedeploySwitch()->isOn());
        EXPECT_FALSE(panel->getPrivateSwitch()->isOn());
        EXPECT_EQ("alice's game", panel->getGameNameEditBox()->getText());
        const async::AsyncGameConfig config = panel->buildConfiguration();
        EXPECT_EQ(c.seconds, config.timeout);
        EXPECT_EQ(c.mode == 1 ? 1 : 2, config.gameMode);
        // The chosen count is sent as both the minimum and the maximum, so a game for 4 waits for
        // exactly 4.
        EXPECT_EQ(c.players, config.minPlayers);
        EXPECT_EQ(c.players, config.maxPlayers);
        EXPECT_EQ(c.first, config.firstPlayer);
        EXPECT_EQ(c.ranked, config.rated);
        EXPECT_FALSE(config.isPrivate);
        EXPECT_EQ("", config.password) << "a public game sends no password";
        EXPECT_EQ("alice's game", config.name);
        // The number of players and the redeploy choice travel a second time inside the serialized
        // options, and the two copies must agree with the panel.
        auto sent = options(config);
        ASSERT_TRUE(sent);
        // This value is the same for live and turn-based games; the difference between them is in
        // config.gameMode.
        EXPECT_EQ(2, sent->playMode);
        EXPECT_EQ(c.players, sent->nbrPlayers);
        EXPECT_EQ(c.redeploy, sent->automaticDefeatedRedeploy);
        // The next case opens a new panel in the same scene, so this one is detached and taken out
        // first.
        panel->detach();
        panel->getRootNode()->removeFromParentAndCleanup(true);
        panel = nullptr;
    }
}

TEST_F(OnlineArenaCreatePanelUITest, ChoicesAreWrittenAtOnceAndLimitedByPlayersAndKarma)
{
    gx::GXUserDefault::deleteSettingsFile();
    gx::GXUserDefault::purgeSharedUserDefault();
    ASSERT_NO_FATAL_FAILURE(open(player("alice", 40)));
    EXPECT_EQ((std::vector<int>{0, 20, 40}), enabledTags(panel->getMinKarmaPopup())) << "karma 40";
    // Choices above the player's karma are faded as well as disabled: with karma 40, tag 40 is
    // drawn at full opacity and anything higher at 64.
    panel->getMinKarmaPopup()->visitButtons([](GXControl* button) {
        EXPECT_EQ(button->getTag() <= 40 ? 255 : 64, button->getOpacity()) << "tag " << button->getTag();
        return false;
    });

    // The number of players comes before the first player, because it decides which seats can be
    // chosen: with 3 players the tags stop at 3.
    ASSERT_NO_FATAL_FAILURE(choose(panel->getPlayersPopup(), 3));
    EXPECT_EQ("3", stored("OnlineArenaCreate_NbPlayers"));
    EXPECT_EQ((std::vector<int>{0, 1, 2, 3}), enabledTags(panel->getFirstPlayerPopup())) << "3 players";
    ASSERT_NO_FATAL_FAILURE(choose(panel->getFirstPlayerPopup(), 2));
    EXPECT_EQ("2", stored("OnlineArenaCreate_FirstPlayer"));
    ASSERT_NO_FATAL_FAILURE(choose(panel->getMinKarmaPopup(), 20));
    EXPECT_EQ("20", stored("OnlineArenaCreate_MinKarma"));
    ASSERT_NO_FATAL_FAILURE(choose(panel->getRankedPopup(), 1));
    EXPECT_EQ("1", stored("OnlineArenaCreate_Ranked"));
    // The stored value is the mode and not the tag, so choosing tag 1 writes "2".
    ASSERT_NO_FATAL_FAILURE(choose(panel->getGameModeGroup(), 1));
    EXPECT_EQ("2", stored("onlineGameMode"));
    // Nothing has been stored for this switch yet, so it follows the default of the mode just
    // chosen.
    EXPECT_TRUE(panel->getAutoRedeploySwitch()->isOn()) << "turn-based redeploys by default";
    // The mode is now turn-based, so its own group is used; the setting's name carries the mode as
    // a prefix, which keeps the two modes' time-outs apart.
    ASSERT_NO_FATAL_FAILURE(choose(panel->getTimeoutGroup(2), 1));
    EXPECT_EQ("1", stored("turnBasedturnTimeout"));
    // Goes against the mode's default, so the last check below proves that the stored choice wins
    // over it.
    panel->_onAutoRedeploySwitchChanged(false);
    EXPECT_EQ("0", stored("automaticDefeatedRedeployEnabled_turnBased"));
    screenshot("arena-create-panel");

    const async::AsyncGameConfig config = panel->buildConfiguration();
    EXPECT_EQ(3, config.maxPlayers);
    EXPECT_EQ(2, config.firstPlayer);
    EXPECT_EQ(20, config.minKarma);
    EXPECT_TRUE(config.rated);
    EXPECT_EQ(1296000, config.timeout);
    EXPECT_FALSE(options(config)->automaticDefeatedRedeploy);
}

// Each pop-up shows its choices on its own panel picture: the picture lies
// behind them all, not in the row beside them.
TEST_F(OnlineArenaCreatePanelUITest, EachPopupsChoicesStandOnItsPanel)
{
    gx::GXUserDefault::deleteSettingsFile();
    gx::GXUserDefault::purgeSharedUserDefault();
    ASSERT_NO_FATAL_FAILURE(open(player("alice", 100)));
    const std::pair<const char*, gx::extension::GXPopupRadioButtonGroup*> popups[] = {
        {"players", panel->getPlayersPopup()},
        {"first player", panel->getFirstPlayerPopup()},
        {"minimum karma", panel->getMinKarmaPopup()},
        {"ranked", panel->getRankedPopup()}};
    // Converts two opposite corners instead of adding the size to one, so any scaling between the
    // node and the window counts. Choices and picture can then be compared in the same
    // coordinates.
    auto worldBox = [](gx::GXNode* node) {
        const gx::GXSize& size = node->getContentSize();
        const gx::GXPoint low = node->convertToWorldSpace(gx::GXPoint(0, 0));
        const gx::GXPoint high = node->convertToWorldSpace(gx::GXPoint(size.width, size.height));
        return gx::GXRect(low.x, low.y, high.x - low.x, high.y - low.y);
    };
    for (const auto& [name, popup] : popups) {
        SCOPED_TRACE(name);
        ASSERT_NE(popup, nullptr);
        popup->show();
        // Faded in, and the chosen one has popped in.
        ASSERT_TRUE(pumpUntil([&] {
            // The visit returns true as soon as one member is still animating. Boxes measured
            // before that ends would be those of a moment in the animation.
            return popup->isOpen() && popup->numberOfRunningActions() == 0 &&
                   !popup->visitButtons([](GXControl* member) { return member->numberOfRunningActions() > 0; });
        }));
        gx::GXNode* picture = nullptr;
        // The choices are controls and the picture is not, which is how it is told apart among the
        // pop-up's children.
        for (gx::GXObject* child : *popup->getChildren())
            if (!dynamic_cast<GXControl*>(child))
                picture = static_cast<gx::GXNode*>(child);
        ASSERT_NE(picture, nullptr) << "no panel picture";
        const gx::GXRect back = worldBox(picture);
        popup->visitButtons([&](GXControl* member) {
            const gx::GXRect box = worldBox(member);
            // Edges may touch: a choice exactly as high as the panel still counts as inside.
            EXPECT_TRUE(back.origin.x <= box.origin.x && box.getMaxX() <= back.getMaxX() &&
                        back.origin.y <= box.origin.y && box.getMaxY() <= back.getMaxY())
                << "choice " << member->getTag() << " stands outside the panel";
            return false;
        });
        popup->hide();
        ASSERT_TRUE(pumpUntil([&] { return !popup->isOpen(); }));
    }
}

TEST_F(OnlineArenaCreatePanelUITest, TheCustomTimeOutOpensItsBoxAndItsCancelFallsBack)
{
    gx::GXUserDefault::deleteSettingsFile();
    gx::GXUserDefault::purgeSharedUserDefault();
    ASSERT_NO_FATAL_FAILURE(open(player("alice", 100)));
    // Tag 2 is the custom choice. With no custom value stored there is nothing to apply, so the
    // panel has to ask.
    ASSERT_NO_FATAL_FAILURE(choose(panel->getTimeoutGroup(1), 2));
    ASSERT_EQ(1u, MessageBoxController::shownMessageBoxes().size()) << "no custom time-out yet: the box";
    MessageBoxController::shownMessageBoxes()[0]->_hide(MessageBoxController::CANCEL);
    // Hands the panel the answer of a cancelled box, where -1 stands for no value entered. The
    // group must not stay on a custom choice without a value, so it returns to tag 0 and that is
    // stored.
    panel->_onCustomTimeoutEntered(1, -1);
    EXPECT_EQ(0, selectedTag(panel->getTimeoutGroup(1))) << "cancel without a custom value: the first choice";
    EXPECT_EQ("0", stored("singleSessionturnTimeout"));

    // An entered value is kept in two settings: the 1200 seconds and the tag 2 that makes them
    // count. The button's title then shows the value as minutes, 1200 / 60 = 20.
    panel->_onCustomTimeoutEntered(1, 1200);
    EXPECT_EQ("1200", stored("singleSessioncustomTimeout"));
    EXPECT_EQ("2", stored("singleSessionturnTimeout")) << "the chosen button is kept with its value";
    EXPECT_EQ(2, selectedTag(panel->getTimeoutGroup(1)));
    auto* custom = dynamic_cast<gx::extension::GXControlButton*>(panel->getTimeoutGroup(1)->getButtonByTag(2));
    ASSERT_NE(custom, nullptr);
    EXPECT_NE(custom->getTitleForState(gx::extension::GXControlState::Normal)->getString().find("20min"),
              std::string::npos);
    EXPECT_EQ(1200, panel->buildConfiguration().timeout);
    // Touched again while chosen: the box opens once more.
    const std::size_t before = MessageBoxController::shownMessageBoxes().size();
    // The count is compared with the one just before, since a box that was closed can remain
    // listed while it fades out.
    panel->_onTimeoutSelected(1, 2, false);
    EXPECT_EQ(before + 1, MessageBoxController::shownMessageBoxes().size());
}

TEST_F(OnlineArenaCreatePanelUITest, TheCustomTimeOutTouchedAgainWhileItsBoxWaitsOpensNoSecondBox)
{
    gx::GXUserDefault::deleteSettingsFile();
    gx::GXUserDefault::purgeSharedUserDefault();
    ASSERT_NO_FATAL_FAILURE(open(player("alice", 100)));
    gx::extension::GXRadioButtonGroup* group = panel->getTimeoutGroup(2);
    ASSERT_NO_FATAL_FAILURE(choose(group, 2));
    ASSERT_EQ(1u, MessageBoxController::shownMessageBoxes().size()) << "no custom time-out yet: the box";
    // The second touch comes by both routes, a click on the button and a direct call of the
    // handler, and neither may add a box while the first one waits.
    ASSERT_NO_FATAL_FAILURE(choose(group, 2));
    panel->_onTimeoutSelected(2, 2, false);
    ASSERT_EQ(1u, MessageBoxController::shownMessageBoxes().size()) << "one question, one box";
    // Its answer is the one kept, and the custom choice opens a box again afterwards.
    MessageBoxController* box = MessageBoxController::shownMessageBoxes()[0];
    // Answers with the value the box proposes, without typing one.
    box->_onRightClicked();
    EXPECT_EQ("2", stored("turnBasedturnTimeout"));
    const std::string seconds = stored("turnBasedcustomTimeout");
    // atoi gives 0 for an empty text, so a value that was never stored fails here too.
    EXPECT_GE(std::atoi(seconds.c_str()), 600) << seconds;
    // The old box must have left the list first; otherwise the count of 1 below could be that box
    // and not a new one.
    ASSERT_TRUE(pumpUntil([] { return MessageBoxController::shownMessageBoxes().empty(); })) << "the box fades out";
    panel->_onTimeoutSelected(2, 2, false);
    EXPECT_EQ(1u, MessageBoxController::shownMessageBoxes().size()) << "touched again while chosen: the box";
}

TEST_F(OnlineArenaCreatePanelUITest, APrivateGamesPasswordStaysOutOfTheSettingsFile)
{
    gx::GXUserDefault::deleteSettingsFile();
    gx::GXUserDefault::purgeSharedUserDefault();
    // The password is not part of the settings, so deleting the settings file does not clear it.
    // One left by an earlier run would keep the prompt from appearing.
    kvapp::LobbySecrets::setGamePassword("");
    ASSERT_NO_FATAL_FAILURE(open(player("alice", 100)));
    panel->_onPrivateSwitchChanged(true);
    ASSERT_EQ(1u, MessageBoxController::shownMessageBoxes().size()) << "no password yet: the prompt";
    EXPECT_EQ("", stored("privateGame")) << "nothing stored before a password";
    MessageBoxController::shownMessageBoxes()[0]->_hide(MessageBoxController::CANCEL);
    pump(3);

    ASSERT_TRUE(kvapp::LobbySecrets::setGamePassword("pw1"));
    // The same switch now goes through without a prompt, because a password is there to use.
    panel->_onPrivateSwitchChanged(true);
    EXPECT_EQ("1", stored("privateGame"));
    EXPECT_TRUE(panel->getPasswordLabel()->isVisible());
    const async::AsyncGameConfig config = panel->buildConfiguration();
    EXPECT_TRUE(config.isPrivate);
    EXPECT_EQ("pw1", config.password);
    std::string settings;
    // Searches the raw text of the file, so the password would be found under whatever key it was
    // written. The stored() call above has already flushed the settings to disk.
    testsupport::runCommand("cat '" + gx::GXUserDefault::getXMLFilePath() + "'", &settings);
    EXPECT_EQ(std::string::npos, settings.find("pw1")) << settings;
    struct stat info {};
    ASSERT_EQ(0, ::stat(kvapp::LobbySecrets::path().c_str(), &info));
    // The mask drops the file type bits from the mode and leaves the permissions: read and write
    // for the owner, nothing for group or others.
    EXPECT_EQ(0600u, info.st_mode & 0777u) << "only the player may read it";

    panel->_onPrivateSwitchChanged(false);
    EXPECT_EQ("0", stored("privateGame"));
    EXPECT_EQ("", panel->buildConfiguration().password) << "not private: no password sent";
}

namespace {

// A screen without a layout of its own: screens start the focus navigation.
struct KeysScreen : gx::GXScreen {
    // The scene's init is named explicitly, so the screen is set up as a plain scene with no
    // layout to load.
    KeysScreen() : gx::GXScreen("KeysScreen") { gx::GXScene::init(); }
    // A request to go back leaves the test's screen where it is.
    void _performBack(const std::error_code&) override {}
};

// Repeats the panel's set-up on a real screen with focus navigation running, and sends input
// through the X server instead of calling handlers.
class CreatePanelKeysTest : public OnlineArenaCreatePanelUITest {
protected:
    void SetUp() override
    {
        // Navigation has to be installed before a screen starts, since it is the screen that sets
        // it going.
        gx::extension::installFocusNavigation();
        OnlineArenaCreatePanelUITest::SetUp();
        if (HasFatalFailure())
            return;
        screen = gx::GXObjectPtr<KeysScreen>::adopt(new KeysScreen());
        screen->setContentSize(director->getWinSize());
        director->replaceScene(screen.get());
        // The director changes scenes while frames run, so the new screen is not the running one
        // right after the call.
        ASSERT_TRUE(pumpUntil([&] { return director->getRunningScene() == screen.get(); }));
        // open() adds the panel to this scene; left on the old one, the panel would not be on the
        // screen that is shown.
        scene = screen.get();
    }
    // The panel and the screen go while navigation is still installed. The inherited TearDown then
    // finds no panel and does the remaining work.
    void TearDown() override
    {
        if (panel)
            panel->detach();
        panel = nullptr;
        pump(3);
        screen = nullptr;
        gx::extension::uninstallFocusNavigation();
        OnlineArenaCreatePanelUITest::TearDown();
    }
    gx::extension::FocusEngine* engine() { return gx::extension::focusNavigationEngine(); }
    // Null means either that no engine exists or that nothing has the focus.
    gx::GXNode* focused() { return engine() ? engine()->getFocusedNode() : nullptr; }
    void key(const std::string& name) { xdotool("key --window %1 " + name); }
    void click(gx::GXNode* node)
    {
        // The position is the node's centre within the window, cut to whole pixels, and the
        // pointer is moved relative to that window, so the window's place on the display does not
        // matter.
        const gx::GXRect r = gx::GXUITestMap::windowRect(node);
        xdotool("mousemove --window %1 " + std::to_string(int(r.getMidX())) + " " + std::to_string(int(r.getMidY())) +
                " click 1");
    }

    gx::GXObjectPtr<KeysScreen> screen;
};

} // namespace

// Each of the panel's four pop-ups, opened by Return on its trigger, takes
// the focus on its current choice once faded in; a choice (an arrow, then
// Return) or Escape closes it and the trigger has the focus again. Opened
// by a click, before any key, it leaves the focus alone.
TEST_F(CreatePanelKeysTest, APopupOpenedByKeysTakesTheFocusAfterItsFadeAndGivesItBackToItsTrigger)
{
    gx::GXUserDefault::deleteSettingsFile();
    gx::GXUserDefault::purgeSharedUserDefault();
    ASSERT_NO_FATAL_FAILURE(open(player("alice", 100)));
    ASSERT_NE(engine(), nullptr);
    const std::pair<const char*, gx::extension::GXPopupRadioButtonGroup*> popups[] = {
        {"players", panel->getPlayersPopup()},
        {"first player", panel->getFirstPlayerPopup()},
        {"minimum karma", panel->getMinKarmaPopup()},
        {"ranked", panel->getRankedPopup()}};
    enum class Opening { Click, Return };
    enum class Closing { Choice, Escape };
    // Navigation, once woken by a key, stays on: the clicks come first.
    const struct Case {
        const char* what;
        Opening opening;
        Closing closing;
    } cases[] = {{"a click, then a choice", Opening::Click, Closing::Choice},
                 {"Return, then Escape", Opening::Return, Closing::Escape},
                 {"Return, then a choice", Opening::Return, Closing::Choice}};
    // The cases are the outer loop, so the four pop-ups have their click round before the first
    // key is sent. With the loops swapped, the second pop-up's click round would already find
    // navigation awake.
    for (const Case& c : cases)
        for (const auto& [name, popup] : popups) {
            SCOPED_TRACE(std::string(name) + ", " + c.what);
            ASSERT_NE(popup, nullptr);
            gx::extension::GXControlButton* trigger = popup->getAnchorButton();
            ASSERT_NE(trigger, nullptr);
            if (c.opening == Opening::Click) {
                // Guards that order: a click round is meaningless once a key has woken the focus.
                ASSERT_FALSE(engine()->isFocusActive());
                click(trigger);
            } else {
                // Needed just once, as the focus stays active in later rounds; another Tab would
                // merely move it.
                if (!engine()->isFocusActive())
                    key("Tab");
                ASSERT_TRUE(pumpUntil([&] { return engine()->isFocusActive(); })) << "Tab woke nothing";
                // Puts the focus on the trigger directly, so the test does not depend on how many
                // Tab steps lead there.
                ASSERT_TRUE(engine()->focusNode(trigger));
                key("Return");
            }
            // Being open is not enough: the focus moves in after the fade, so the action tagged 10
            // must have ended as well.
            ASSERT_TRUE(pumpUntil([&] { return popup->isOpen() && !popup->getActionByTag(10); }))
                << "the pop-up did not fade in";
            GXControl* choice = popup->getSelectedButton();
            ASSERT_NE(choice, nullptr);
            if (c.opening == Opening::Return) {
                EXPECT_EQ(focused(), choice) << "the focus is not on the current choice";
            } else {
                // Passes when nothing has the focus or when it lies outside the pop-up.
                EXPECT_TRUE(!focused() || !popup->isAncestor(focused())) << "a click moved the focus in";
            }

            GXControl* chosen = choice;
            if (c.closing == Closing::Escape) {
                key("Escape");
            } else if (c.opening == Opening::Return) {
                // Left is sent if Right did not move the focus, as when the current choice is the
                // last in its row.
                for (const char* arrow : {"Right", "Left"})
                    if (focused() == choice)
                        key(arrow);
                chosen = dynamic_cast<GXControl*>(focused());
                // Checked before Return is pressed, so that Return cannot land on the current
                // choice or on something outside the pop-up.
                ASSERT_TRUE(chosen && chosen != choice && popup->isAncestor(chosen)) << "the arrows left the pop-up";
                key("Return");
            } else {
                popup->visitButtons([&](GXControl* member) {
                    // Takes the first enabled choice other than the current one; a disabled one
                    // would not react to the click and the pop-up would stay open.
                    if (member != choice && member->isEnabled())
                        chosen = member;
                    return chosen != choice;
                });
                ASSERT_NE(chosen, choice);
                click(chosen);
            }
            ASSERT_TRUE(pumpUntil([&] { return !popup->isOpen(); })) << "the pop-up stayed open";
            // Covers both ways of closing: after Escape, chosen is still the earlier choice, so
            // the selection must not have changed.
            EXPECT_EQ(popup->getSelectedButton(), chosen);
            if (c.opening == Opening::Return)
                EXPECT_EQ(focused(), trigger) << "the focus is not back on the trigger";
            else
                EXPECT_EQ(focused(), nullptr);
        }
}
