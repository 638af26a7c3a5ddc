// Games with buddies against the test game server, as a player meets them:
// the buddies in name order with one computer player to invite, the play
// button that waits for a buddy, the creation with a buddy and a computer
// player ending on the resume screen, the turn time-outs with the custom
// one, buddies that cannot be added or that the server refuses, the
// buddy list's scroll bars on each panel, the invite modes standing as
// tabs, the panels' slide sound, and a creation the server never answers.
#include "OnlineScreensTestSupport.h"

#include "kvonline/lobby/PlayOnlineWithBuddiesScreen.h"

#include "analytics/Tracker.h"
#include "groundfloor/GXRadioButtonGroup.h"
#include "gxext/controls/GXEnhancedControlButton.h"
#include "sound/SoundManager.h"
#include "groundfloor/MessageBoxController.h"
#include "gx/GXLabelTTF.h"
#include "gx/GXUserDefault.h"
#include "onlineui/games/OnlineGamesManager.h"
#include "asyncclient/Error.h"

#include <VRN/PlayerColorRGB.h>

#include <array>

namespace onlinescreens {
namespace {

using gx::extension::MessageBoxController;
using kvapp::PlayOnlineWithBuddiesScreen;

std::vector<std::string> namesOf(const VRN::GUIPlayers& players)
{
    std::vector<std::string> names;
    for (const auto& entry : players.getPlayers())
        names.push_back((entry->computerPlayer ? "bot:" : "") + entry->getDisplayName());
    return names;
}

std::string labelText(gx::GXNode* node)
{
    auto* label = dynamic_cast<gx::GXLabelProtocol*>(node);
    return label ? label->getString() : "<no label>";
}

class PlayOnlineWithBuddiesScreenTest : public OnlineScreensTest {
protected:
    void TearDown() override
    {
        for (auto* shown : MessageBoxController::shownMessageBoxes())
            shown->_hide(MessageBoxController::CANCEL);
        OnlineScreensTest::TearDown();
    }
    // Me with the buddies Carol and Bob; the screen once their rows are in. `beforeSignIn` may change the
    // online settings the screen's sign-in takes.
    PlayOnlineWithBuddiesScreen* openScreen(const std::function<void()>& beforeSignIn = {})
    {
        auto made = world({});
        made.mutable_account(0)->add_buddy(kCarol);
        made.mutable_account(0)->add_buddy(kBob);
        startServer(made);
        if (beforeSignIn)
            beforeSignIn();
        VRN::PlayerColors::setInstance(VRN::createUSPlayerColors());
        auto screen = PlayOnlineWithBuddiesScreen::create();
        show(screen.get());
        PlayOnlineWithBuddiesScreen* shown = screen.get();
        EXPECT_TRUE(pumpUntil([&] { return shown->getShownBuddies().size() == 3; })) << "the buddies did not arrive";
        return shown;
    }
    // The screen with Bob invited and its play button shown; a creation given up and a silent server are
    // found out within seconds rather than a quarter of a minute. Null when it could not get there.
    PlayOnlineWithBuddiesScreen* openReadyToCreate()
    {
        PlayOnlineWithBuddiesScreen* screen = openScreen([this] {
            services->settings.client.answerTimeout = std::chrono::seconds(2);
            services->settings.pingInterval = std::chrono::milliseconds(500);
            services->settings.pongTimeout = std::chrono::milliseconds(1500);
        });
        if (!screen)
            return nullptr;
        screen->_inviteBuddy(kBob);
        pump(2);
        click(screen->getNode("goToSettingsButton"));
        if (!pumpUntil([&] { return screen->getNode("playButton")->isVisible(); })) {
            ADD_FAILURE() << "the game panel did not slide in";
            return nullptr;
        }
        pump(40);
        return screen;
    }
    static int32_t idOf(const VRN::GUIPlayers& players, const std::string& name)
    {
        for (const auto& entry : players.getPlayers())
            if (entry->getDisplayName() == name || (entry->computerPlayer && name == "bot"))
                return entry->id;
        return 0;
    }
};

TEST_F(PlayOnlineWithBuddiesScreenTest, APlayerWithABuddyAndAComputerPlayerCreatesTheGameAndLandsOnIt)
{
    auto* defaults = gx::GXUserDefault::sharedUserDefault();
    defaults->setIntegerForKey("buddyTimeout", 0);
    auto& match = Tracking::Tracker::getInstance().events;
    match = Tracking::EventRecord();
    PlayOnlineWithBuddiesScreen* screen = openScreen();
    ASSERT_NE(screen, nullptr);
    const auto shown = namesOf(screen->getShownBuddies());
    ASSERT_EQ(3u, shown.size());
    EXPECT_EQ("Bob", shown[0]);
    EXPECT_EQ("Carol", shown[1]);
    EXPECT_EQ(0u, shown[2].rfind("bot:", 0)) << "one computer player is offered last";
    EXPECT_FALSE(screen->isPlayEnabled());

    screen->_inviteBuddy(idOf(screen->getShownBuddies(), "bot"));
    EXPECT_EQ(1, screen->getInvitedComputerPlayerCount());
    EXPECT_FALSE(screen->isPlayEnabled()) << "computer players alone make no game";
    EXPECT_EQ(3u, screen->getShownBuddies().size()) << "a further computer player is offered";
    screen->_removeInvitedPlayer(screen->getInvitedPlayers().getPlayers()[0]->id);
    EXPECT_EQ(0, screen->getInvitedComputerPlayerCount());
    EXPECT_EQ(3u, screen->getShownBuddies().size()) << "the returning one replaces the offered one";

    screen->_inviteBuddy(kBob);
    EXPECT_TRUE(screen->isPlayEnabled());
    screen->_inviteBuddy(idOf(screen->getShownBuddies(), "bot"));
    pump(2);
    click(screen->getNode("goToSettingsButton"));
    ASSERT_TRUE(pumpUntil([&] { return screen->getNode("playButton")->isVisible(); })) << "the game panel slid in";
    pump(40);
    click(screen->getNode("playButton"));
    auto* resume = waitForScene<kvapp::ResumeOnlineGamesScreen>();
    ASSERT_NE(resume, nullptr) << "a created game opens the resume screen";
    const int engage = cva::EngageGameWithFriendsRequest::engage_game_with_friends_request.number();
    ASSERT_TRUE(pumpUntil([&] { return requests(engage).size() == 1; })) << "one creation asked";
    const auto asked = requests(engage);
    const auto& sent =
        asked[0].payload().GetExtension(cva::EngageGameWithFriendsRequest::engage_game_with_friends_request);
    EXPECT_EQ((std::vector<int>{kBob, 0}), std::vector<int>(sent.friends().begin(), sent.friends().end()));
    EXPECT_EQ(1800, sent.configuration().timeout());
    EXPECT_EQ(cva::GameConfiguration::ASYNCHRONOUS, sent.configuration().game_mode());
    const std::string data = sent.configuration().data();
    auto options = kvdm::GameOptions::createFromSerialized(std::vector<uint8_t>(data.begin(), data.end()));
    EXPECT_EQ(3, options->nbrPlayers);
    EXPECT_EQ(2, options->playMode);
    EXPECT_TRUE(pumpUntil([&] {
        auto* table = resume->getTableView();
        return table && table->getSelectedIndex() >= 0;
    })) << "the new game is selected";
    // The created game is the analytics match: created here, online, turn-based, with its players.
    ASSERT_EQ(1u, resume->getGames().size()) << "the new game is the player's only one";
    EXPECT_EQ(std::to_string(resume->getGames().front()->gameId), match.get<Tracking::Match::match_session_id_field>());
    EXPECT_EQ(Tracking::Mode::online, match.get<Tracking::Match::mode_field>());
    EXPECT_EQ(Tracking::LobbyAction::create, match.get<Tracking::Match::launch_method_field>());
    EXPECT_EQ(2, match.get<Tracking::Match::player_count_human_field>());
    EXPECT_EQ(1, match.get<Tracking::Match::player_count_ai_field>());
    EXPECT_EQ(1800, match.get<Tracking::Match::player_clock_sec_field>());
    EXPECT_EQ(Tracking::FlagYes, match.get<Tracking::Match::is_online_field>());
    EXPECT_EQ(Tracking::FlagYes, match.get<Tracking::Match::is_asynchronous_field>());
}

TEST_F(PlayOnlineWithBuddiesScreenTest, EachInvitedComputerPlayerTakesItsSeatAndTheNextOneOfferedHasAnotherColour)
{
    PlayOnlineWithBuddiesScreen* screen = openScreen();
    ASSERT_NE(screen, nullptr);
    screen->_inviteBuddy(kBob);
    std::vector<std::string> invitedBots;
    for (int seat = 1; seat <= PlayOnlineWithBuddiesScreen::kMaxComputerPlayers; ++seat) {
        SCOPED_TRACE(seat);
        const auto offered = namesOf(screen->getShownBuddies());
        ASSERT_EQ(0u, offered.back().rfind("bot:", 0)) << "a computer player is offered";
        for (const std::string& taken : invitedBots)
            EXPECT_NE(taken, offered.back()) << "the one offered looks like one invited";
        invitedBots.push_back(offered.back());
        screen->_inviteBuddy(idOf(screen->getShownBuddies(), "bot"));
        EXPECT_EQ(seat, screen->getInvitedComputerPlayerCount());
        EXPECT_EQ(static_cast<std::size_t>(seat + 1), screen->getInvitedPlayers().size());
    }
    EXPECT_EQ((std::vector<std::string>{"Carol"}), namesOf(screen->getShownBuddies()))
        << "the invited are full: no further computer player";
    std::vector<std::string> seated;
    for (const std::string& name : namesOf(screen->getInvitedPlayers()))
        if (name.rfind("bot:", 0) == 0)
            seated.push_back(name);
    EXPECT_EQ(invitedBots, seated);
}

TEST_F(PlayOnlineWithBuddiesScreenTest, TurnTimeOutsFollowTheStoredChoiceAndACustomOneIsChosenWithItsButton)
{
    auto* defaults = gx::GXUserDefault::sharedUserDefault();
    const struct {
        int choice;
        int custom;
        int seconds;
    } cases[] = {{0, 0, 1800}, {1, 0, 1296000}, {7, 0, 1296000}, {2, 5400, 5400}};
    for (const auto& c : cases) {
        defaults->setIntegerForKey("buddyTimeout", c.choice);
        defaults->setIntegerForKey("customBuddyTimeout", c.custom);
        EXPECT_EQ(c.seconds, PlayOnlineWithBuddiesScreen::turnTimeout()) << "choice " << c.choice;
    }
    defaults->setIntegerForKey("buddyTimeout", 0);
    defaults->setIntegerForKey("customBuddyTimeout", 0);
    PlayOnlineWithBuddiesScreen* screen = openScreen();
    ASSERT_NE(screen, nullptr);
    screen->_onCustomTimeoutEntered(0);
    EXPECT_EQ(0, screen->getGroup("timeoutButtons")->getSelectedButton()->getTag()) << "no value: back to the first";
    screen->_onCustomTimeoutEntered(7200);
    EXPECT_EQ(2, defaults->getIntegerForKey("buddyTimeout", -1)) << "the custom choice is the game's time-out";
    EXPECT_EQ(7200, PlayOnlineWithBuddiesScreen::turnTimeout());
    EXPECT_EQ(2, screen->getGroup("timeoutButtons")->getSelectedButton()->getTag());
}

TEST_F(PlayOnlineWithBuddiesScreenTest, TheCustomTimeOutTouchedAgainWhileItsBoxWaitsOpensNoSecondBox)
{
    auto* defaults = gx::GXUserDefault::sharedUserDefault();
    defaults->setIntegerForKey("buddyTimeout", 0);
    defaults->setIntegerForKey("customBuddyTimeout", 0);
    PlayOnlineWithBuddiesScreen* screen = openScreen();
    ASSERT_NE(screen, nullptr);
    gx::extension::GXRadioButtonGroup* group = screen->getGroup("timeoutButtons");
    ASSERT_NE(group, nullptr);
    ASSERT_NE(group->getButtonByTag(2), nullptr);
    group->onMemberClicked(group->getButtonByTag(2), 0);
    ASSERT_EQ(1u, MessageBoxController::shownMessageBoxes().size()) << "no custom time-out yet: the box";
    group->onMemberClicked(group->getButtonByTag(2), 0);
    screen->_onTimeoutButtonChosen(2, false);
    ASSERT_EQ(1u, MessageBoxController::shownMessageBoxes().size()) << "one question, one box";
    // Its answer is the one kept, and the custom choice opens a box again afterwards.
    MessageBoxController::shownMessageBoxes()[0]->_onRightClicked();
    EXPECT_EQ(2, defaults->getIntegerForKey("buddyTimeout", -1));
    EXPECT_GE(defaults->getIntegerForKey("customBuddyTimeout", 0), 600);
    ASSERT_TRUE(pumpUntil([] { return MessageBoxController::shownMessageBoxes().empty(); })) << "the box fades out";
    screen->_onTimeoutButtonChosen(2, false);
    EXPECT_EQ(1u, MessageBoxController::shownMessageBoxes().size()) << "touched again while chosen: the box";
}

TEST_F(PlayOnlineWithBuddiesScreenTest, AddingOneselfOrAListedBuddyIsRefusedAndSendsNothing)
{
    PlayOnlineWithBuddiesScreen* screen = openScreen();
    ASSERT_NE(screen, nullptr);
    const int addBuddy = cva::AsyncBuddyManagementRequest::async_buddy_management_request.number();
    screen->_addBuddy(VRN::GUIPlayer::fromIdAndName(kMe, "Me"));
    ASSERT_TRUE(pumpUntil([] { return MessageBoxController::shownMessageBoxes().size() == 1; }));
    screen->_addBuddy(VRN::GUIPlayer::fromIdAndName(kBob, "Bob"));
    ASSERT_TRUE(pumpUntil([] { return MessageBoxController::shownMessageBoxes().size() == 2; }));
    EXPECT_TRUE(requests(addBuddy).empty());

    screen->_addBuddy(VRN::GUIPlayer::fromIdAndName(kDan, "Dan"));
    ASSERT_TRUE(pumpUntil([&] { return requests(addBuddy).size() == 1; }));
    EXPECT_TRUE(pumpUntil([] { return MessageBoxController::shownMessageBoxes().size() == 3; })) << "told";
}

TEST_F(PlayOnlineWithBuddiesScreenTest, AnAddTheServerRefusesIsToldAndChangesNothing)
{
    PlayOnlineWithBuddiesScreen* screen = openScreen();
    ASSERT_NE(screen, nullptr);
    const auto before = namesOf(screen->getShownBuddies());
    const int addBuddy = cva::AsyncBuddyManagementRequest::async_buddy_management_request.number();
    // No account has this id: the server answers the add with an error.
    screen->_addBuddy(VRN::GUIPlayer::fromIdAndName(4242, "Nobody"));
    ASSERT_TRUE(pumpUntil([&] { return requests(addBuddy).size() == 1; }));
    ASSERT_TRUE(pumpUntil([] { return MessageBoxController::shownMessageBoxes().size() == 1; })) << "not told";
    MessageBoxController* box = MessageBoxController::shownMessageBoxes().front();
    EXPECT_EQ(labelText(box->getTitleLabel()), "Buddy not added");
    EXPECT_EQ(labelText(box->getMessageLabel()), "Nobody could not be added to your buddies. Try again later.");
    // Closing the box reads the list again; the list answered, the computer player is offered anew.
    const int32_t offered = idOf(screen->getShownBuddies(), "bot");
    box->_hide(MessageBoxController::OK);
    ASSERT_TRUE(pumpUntil([&] { return idOf(screen->getShownBuddies(), "bot") != offered; }))
        << "the list was not read again";
    EXPECT_EQ(before, namesOf(screen->getShownBuddies()));
    EXPECT_TRUE(screen->getInvitedPlayers().getPlayers().empty());
}

// Rows that held the screen kept it, its panels and their requests after it
// was left.
// The game's settings: its expansions stand in a row of three over a row of two, centred in their place.
TEST_F(PlayOnlineWithBuddiesScreenTest, TheSettingsExpansionsStandInTwoCentredRowsAndTheirNamesRead)
{
    PlayOnlineWithBuddiesScreen* screen = openScreen();
    ASSERT_NE(screen, nullptr);
    screen->_onSettingsButtonClicked();
    ASSERT_TRUE(pumpUntil([&] { return findNamed("goBackToBuddyListButton") != nullptr; }));
    ASSERT_NE(screen->getExpansionsPanel(), nullptr);
    // Until the settings panel has slid into its place.
    gx::GXPoint before(-1, -1);
    ASSERT_TRUE(pumpUntil([&] {
        const gx::GXRect now = gx::GXUITestMap::windowRect(screen->getExpansionsPanel()->getRootNode());
        const bool still = std::abs(now.origin.x - before.x) < 0.01f && std::abs(now.origin.y - before.y) < 0.01f;
        before = now.origin;
        return still;
    }));
    expectExpansionsInTwoCentredRows(*screen->getExpansionsPanel());
    screenshot("buddies-settings-expansions");
}

// The window changes size while the game's settings show: they stay where they were shown, in the middle.
TEST_F(PlayOnlineWithBuddiesScreenTest, TheShownPanelStaysInTheWindowWhenItsSizeChanges)
{
    PlayOnlineWithBuddiesScreen* screen = openScreen();
    ASSERT_NE(screen, nullptr);
    screen->_onSettingsButtonClicked();
    gx::GXNode* settings = screen->getNode("gamePanel");
    ASSERT_NE(settings, nullptr);
    gx::GXPoint before(-1, -1);
    ASSERT_TRUE(pumpUntil([&] {
        const gx::GXRect now = gx::GXUITestMap::windowRect(settings);
        const bool still = std::abs(now.origin.x - before.x) < 0.01f && std::abs(now.origin.y - before.y) < 0.01f;
        before = now.origin;
        return still && findNamed("goBackToBuddyListButton") != nullptr;
    }));
    for (const float widthScale : {0.8f, 1.25f}) {
        SCOPED_TRACE(widthScale);
        const gx::GXSize size = screen->getContentSize();
        screen->setContentSize(gx::GXSize(size.width * widthScale, size.height));
        pump(5);
        // Centred in the window, as they were shown (the panels' place is the middle of the screen).
        const gx::GXRect whole = gx::GXUITestMap::windowRect(screen);
        const gx::GXRect shown = gx::GXUITestMap::windowRect(settings);
        EXPECT_NEAR(shown.getMidX(), whole.getMidX(), 1.0f) << "the settings left their place";
        EXPECT_TRUE(settings->isVisible());
    }
}

// The buddy list's scroll bars follow the panel shown: flags 10 and a vertical margin of 100 once loaded and
// whenever the list is back, 2 and 80 while buddies are managed. Its touches are taken over the rows'
// touch area, with content touches held back.
TEST_F(PlayOnlineWithBuddiesScreenTest, TheBuddyListsScrollBarsFollowThePanelShown)
{
    PlayOnlineWithBuddiesScreen* screen = openScreen();
    ASSERT_NE(screen, nullptr);
    gx::extension::GXTableView* table = screen->getTable("buddiesTableView");
    ASSERT_NE(table, nullptr);
    gx::GXSize cell;
    gx::GXRect touch;
    kvapp::BuddyViewCell::measure("ExistingBuddyViewCell", cell, &touch);
    ASSERT_GT(touch.size.width, 0) << "no touch area in the row";
    const gx::GXRect inset(touch.origin.x, 0, cell.width - touch.getMaxX(), 0);
    const struct {
        const char* step;
        const char* press;   // the button pressed first, none for the loaded screen
        const char* arrived; // shown once the panel has slid in
        int flags;
        float margin;
    } steps[] = {
        {"loaded", nullptr, "manageBuddiesButton", 10, 100},
        {"manage", "manageBuddiesButton", "goBackToPlayOnlineButton", 2, 80},
        {"back", "goBackToPlayOnlineButton", "manageBuddiesButton", 10, 100},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.step);
        if (step.press) {
            pump(2);
            click(screen->getNode(step.press));
        }
        ASSERT_TRUE(pumpUntil([&] {
            return screen->getNode(step.arrived)->isVisible() && table->getScrollBarFlags() == step.flags;
        })) << "flags "
            << table->getScrollBarFlags();
        EXPECT_EQ(table->getVerticalScrollBarMargin(), step.margin);
        const gx::GXRect& shown = table->getHitTestInsets();
        EXPECT_EQ(std::make_tuple(shown.origin.x, shown.origin.y, shown.size.width, shown.size.height),
                  std::make_tuple(inset.origin.x, inset.origin.y, inset.size.width, inset.size.height));
        EXPECT_TRUE(table->isDelayContentTouches());
    }
}

// The navigation buttons each panel shows once it has slid in: managing buddies keeps the settings button, the
// game settings keep the manage button, and no two buttons shown lie over each other.
TEST_F(PlayOnlineWithBuddiesScreenTest, EachPanelShowsItsNavigationButtonsApart)
{
    PlayOnlineWithBuddiesScreen* screen = openScreen();
    ASSERT_NE(screen, nullptr);
    const char* const buttons[] = {"manageBuddiesButton", "goToSettingsButton", "goBackToPlayOnlineButton",
                                   "goBackToBuddyListButton"};
    const struct {
        const char* step;
        const char* press; // none for the loaded screen
        std::array<bool, 4> shown;
    } steps[] = {
        {"loaded", nullptr, {true, true, false, false}},
        {"manage", "manageBuddiesButton", {false, true, true, false}},
        {"back from managing", "goBackToPlayOnlineButton", {true, true, false, false}},
        {"settings", "goToSettingsButton", {true, false, false, true}},
        {"back from the settings", "goBackToBuddyListButton", {true, true, false, false}},
    };
    auto shownNow = [&] {
        std::array<bool, 4> now{};
        for (std::size_t i = 0; i < now.size(); ++i)
            now[i] = screen->getNode(buttons[i])->isVisible();
        return now;
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.step);
        if (step.press) {
            pump(2);
            click(screen->getNode(step.press));
        }
        // Each step shows another set than the one before: it holds once the slide has ended.
        ASSERT_TRUE(pumpUntil([&] { return shownNow() == step.shown; }))
            << "shown: " << shownNow()[0] << shownNow()[1] << shownNow()[2] << shownNow()[3];
        for (std::size_t i = 0; i < 4; ++i)
            for (std::size_t j = i + 1; j < 4; ++j)
                if (step.shown[i] && step.shown[j]) {
                    EXPECT_FALSE(gx::GXUITestMap::windowRect(screen->getNode(buttons[i]))
                                     .intersectsRect(gx::GXUITestMap::windowRect(screen->getNode(buttons[j]))))
                        << buttons[i] << " lies over " << buttons[j];
                }
    }
}

// The invite modes are tabs: the chosen one stands on the group's base line
// (y = 0) and the other lower by its own offset, x kept, as loaded, clicked
// as a player would, and after a layout pass of the group.
TEST_F(PlayOnlineWithBuddiesScreenTest, TheInviteModeChosenStandsOnTheBaseLineTheOtherLowerByItsOffset)
{
    PlayOnlineWithBuddiesScreen* screen = openScreen();
    ASSERT_NE(screen, nullptr);
    gx::extension::GXRadioButtonGroup* modes = screen->getGroup("inviteBuddiesRadioButtonGroup");
    ASSERT_NE(modes, nullptr);
    EXPECT_EQ(modes->getButtonByTag(2), nullptr) << "the third mode is not offered";
    std::array<gx::extension::GXEnhancedControlButton*, 2> tabs{};
    std::array<float, 2> xs{};
    for (int tag = 0; tag < 2; ++tag) {
        tabs[tag] = dynamic_cast<gx::extension::GXEnhancedControlButton*>(modes->getButtonByTag(tag));
        ASSERT_NE(tabs[tag], nullptr) << "mode " << tag;
        EXPECT_GT(tabs[tag]->getVerticalOffset(), 0) << "mode " << tag;
        xs[tag] = tabs[tag]->getPositionX();
    }
    pump(2);
    click(screen->getNode("manageBuddiesButton"));
    ASSERT_TRUE(pumpUntil([&] { return screen->getNode("goBackToPlayOnlineButton")->isVisible(); }));
    const struct {
        const char* step;
        int press; // -1: none
        int chosen;
    } steps[] = {{"loaded", -1, 1}, {"recent opponents", 0, 0}, {"find players", 1, 1}};
    auto standsAsChosen = [&](int chosen) {
        for (int tag = 0; tag < 2; ++tag) {
            const float y = tag == chosen ? 0.0f : -tabs[tag]->getVerticalOffset();
            if (tabs[tag]->isSelected() != (tag == chosen) || tabs[tag]->getPositionY() != y ||
                tabs[tag]->getPositionX() != xs[tag])
                return false;
        }
        return true;
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.step);
        if (step.press >= 0) {
            pump(2);
            click(tabs[step.press]);
        }
        ASSERT_TRUE(pumpUntil([&] { return standsAsChosen(step.chosen); }))
            << "at y " << tabs[0]->getPositionY() << " and " << tabs[1]->getPositionY();
        modes->updateLayout(true);
        EXPECT_TRUE(standsAsChosen(step.chosen)) << "after a layout pass of the group, at y " << tabs[0]->getPositionY()
                                                 << " and " << tabs[1]->getPositionY();
    }
}

// Sliding from one panel to another plays "smooth sliding panels" in
// "Default" once, without a fade and allowed to overlap one still playing.
TEST_F(PlayOnlineWithBuddiesScreenTest, ASlideBetweenPanelsPlaysItsSoundAllowedToOverlap)
{
    PlayOnlineWithBuddiesScreen* screen = openScreen();
    ASSERT_NE(screen, nullptr);
    std::vector<std::string> played;
    struct RecordingSounds : VRN::FakeSoundManager {
        std::vector<std::string>* played = nullptr;
        float play(const std::string& name, const std::string& category, bool fadeIn, bool multiple) override
        {
            if (name == "smooth sliding panels")
                played->push_back(category + " " + std::to_string(fadeIn) + std::to_string(multiple));
            return 0.25f;
        }
    } sounds;
    sounds.played = &played;
    VRN::SoundManager::StandIn standIn(sounds);
    pump(2);
    click(screen->getNode("goToSettingsButton"));
    ASSERT_TRUE(pumpUntil([&] { return screen->getNode("goBackToBuddyListButton")->isVisible(); }));
    EXPECT_EQ(played, std::vector<std::string>{"Default 01"});
}

TEST_F(PlayOnlineWithBuddiesScreenTest, ALeftScreenGoesWithItsPanels)
{
    PlayOnlineWithBuddiesScreen* screen = openScreen();
    ASSERT_NE(screen, nullptr);
    screen->_inviteBuddy(kBob);
    pump(2);
    // The panel switched away goes at once; the one shown goes with the screen.
    auto findPanel = screen->getBuddyManagementController()->sharedSentinel();
    screen->_showBuddyManagementMode(0);
    EXPECT_TRUE(pumpUntil([&] { return !findPanel->object; })) << "the panel switched away stayed";
    auto screenGone = screen->sharedSentinel();
    auto panelGone = screen->getBuddyManagementController()->sharedSentinel();
    show(gx::GXScene::create());
    EXPECT_TRUE(pumpUntil([&] { return !screenGone->object; })) << "the screen left stayed";
    EXPECT_TRUE(pumpUntil([&] { return !panelGone->object; })) << "its panel stayed";
}

// A creation the server sits on past the client's patience may still be made: the player is told in one box
// that the server did not answer, not that the game could not be created; when the server then falls silent,
// the screen's own box about it takes that box's place.
class BuddiesCreationWithoutAnswerTest : public PlayOnlineWithBuddiesScreenTest,
                                         public ::testing::WithParamInterface<bool> {};

TEST_P(BuddiesCreationWithoutAnswerTest, IsToldInOneBoxThatTheServerDidNotAnswer)
{
    const bool thenSilent = GetParam();
    PlayOnlineWithBuddiesScreen* screen = openReadyToCreate();
    ASSERT_NE(screen, nullptr);
    asyncclient::test::Behaviour stall;
    stall.set_request_number(cva::EngageGameWithFriendsRequest::engage_game_with_friends_request.number());
    stall.set_defer(true);
    server->setBehaviour(stall);
    click(screen->getNode("playButton"));
    ASSERT_TRUE(pumpUntil([&] { return !requests(stall.request_number()).empty(); })) << "no creation sent";
    const std::string noAnswer = localized("OnlineServerDidNotRespond_Title");
    ASSERT_TRUE(pumpUntil([&] { return screen->isPlayEnabled() && !shownTitles().empty(); }))
        << "the creation never ended";
    EXPECT_EQ(shownTitles(), std::vector<std::string>{noAnswer}) << "one box, that the server did not answer";
    if (!thenSilent)
        return;
    server->tls().setWithheld(ping(), true);
    EXPECT_TRUE(pumpUntilTheServersSilenceIsToldAlone()) << "boxes: " << shownTitles().size();
}

INSTANTIATE_TEST_SUITE_P(Server, BuddiesCreationWithoutAnswerTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("ThenFallsSilent") : std::string("AnswersOtherwise");
                         });

// A creation that fails: refused by the server (under maintenance), it is told in the unexpected-error box with
// the application's words for the error ("OnlineError_27") and an OK; unanswered (timed out, or cut off with the
// connection), only the box about the server's silence tells of it. Either way no game is the current one.
enum class Failure { Refused, TimedOut, CutOff };
const char* const kFailureNames[] = {"Refused", "TimedOut", "CutOff"};
void PrintTo(Failure failure, std::ostream* out) { *out << kFailureNames[static_cast<int>(failure)]; }

class BuddiesCreationFailureTest : public PlayOnlineWithBuddiesScreenTest,
                                   public ::testing::WithParamInterface<Failure> {};

TEST_P(BuddiesCreationFailureTest, IsToldInItsOneBox)
{
    PlayOnlineWithBuddiesScreen* screen = openReadyToCreate();
    ASSERT_NE(screen, nullptr);
    asyncclient::test::Behaviour failing;
    failing.set_request_number(cva::EngageGameWithFriendsRequest::engage_game_with_friends_request.number());
    failing.set_refuse(GetParam() == Failure::Refused);
    failing.set_error(cva::MAINTENANCE_MODE);
    failing.set_drop(GetParam() == Failure::TimedOut);
    failing.set_defer(GetParam() == Failure::CutOff);
    server->setBehaviour(failing);
    if (auto* manager = gx::extension::OnlineGamesManager::getInstance())
        manager->currentGameId = 77;
    click(screen->getNode("playButton"));
    ASSERT_TRUE(pumpUntil([&] { return !requests(failing.request_number()).empty(); })) << "no creation sent";
    if (GetParam() == Failure::CutOff)
        server->tls().dropConnections();
    ASSERT_TRUE(pumpUntil([&] { return !shownTitles().empty(); })) << "the failure was not told";
    pump(20);
    const auto shown = MessageBoxController::shownMessageBoxes();
    ASSERT_EQ(1u, shown.size()) << "one failure, one box";
    const BoxTexts texts = textsOf(shown[0]);
    if (GetParam() == Failure::Refused) {
        const BoxTexts expected{
            localized("Unexpected_Error_Title"), tableText("OnlineError_27"), {localized("MessageBox_OK")}};
        EXPECT_TRUE(texts == expected) << texts.title << " / " << texts.message;
    } else {
        EXPECT_NE(localized("Unexpected_Error_Title"), texts.title);
        EXPECT_NE(localized("OnlinePlay_CannotCreateGame_Title"), texts.title);
    }
    if (GetParam() == Failure::TimedOut) {
        EXPECT_EQ(localized("OnlineServerDidNotRespond_Title"), texts.title);
    }
    ASSERT_NE(gx::extension::OnlineGamesManager::getInstance(), nullptr);
    EXPECT_EQ(0, gx::extension::OnlineGamesManager::getInstance()->currentGameId);
}

std::string failureName(const ::testing::TestParamInfo<Failure>& info)
{
    return kFailureNames[static_cast<int>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(Server, BuddiesCreationFailureTest,
                         ::testing::Values(Failure::Refused, Failure::TimedOut, Failure::CutOff), failureName);

// How the creation's end tells each failure, as the screen gets it: a refusal or an answer without the game in
// the unexpected-error box (the text table's words for the error, else the category's message; one OK), a time-out in
// the box that the server did not answer, a cut connection in none of its own (the screen tells of the server it lost).
// No game is current.
TEST_F(PlayOnlineWithBuddiesScreenTest, EachFailedCreationIsToldInItsOwnBoxAlone)
{
    PlayOnlineWithBuddiesScreen* screen = openScreen();
    ASSERT_NE(screen, nullptr);
    const auto unexpected = [](const std::string& message) {
        return std::vector<BoxTexts>{{localized("Unexpected_Error_Title"), message, {localized("MessageBox_OK")}}};
    };
    const std::vector<BoxTexts> noAnswer{{localized("OnlineServerDidNotRespond_Title"),
                                          localized("OnlineServerDidNotRespond_Message"),
                                          {localized("MessageBox_OK")}}};
    const struct {
        const char* what;
        std::error_code error;
        std::vector<BoxTexts> boxes;
    } cases[] = {
        {"a full server", async::make_error_code(7), unexpected(tableText("OnlineError_7"))},
        {"a server under maintenance", async::make_error_code(27), unexpected(tableText("OnlineError_27"))},
        {"a refusal the application has no words for", async::make_error_code(14),
         unexpected(async::make_error_code(14).message())},
        {"an answer without the game", std::error_code(), unexpected(async::make_error_code(2).message())},
        {"a time-out", async::make_error_code(4), noAnswer},
        {"a cut connection", async::make_error_code(1), {}},
        {"a connection the server cut", async::make_error_code(3), {}},
    };
    auto* manager = gx::extension::OnlineGamesManager::getInstance();
    ASSERT_NE(manager, nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        manager->currentGameId = 77;
        screen->_finishGameCreation(c.error, nullptr);
        pump(10);
        std::vector<BoxTexts> shown;
        for (auto* box : MessageBoxController::shownMessageBoxes())
            shown.push_back(textsOf(box));
        EXPECT_TRUE(shown == c.boxes) << shown.size() << " boxes"
                                      << (shown.empty() ? ""
                                                        : ", the first " + shown[0].title + " / " + shown[0].message);
        EXPECT_EQ(0, manager->currentGameId);
        EXPECT_EQ(screen, running<PlayOnlineWithBuddiesScreen>()) << "the screen stays";
        for (auto* box : MessageBoxController::shownMessageBoxes())
            box->_hide(MessageBoxController::OK);
        ASSERT_TRUE(pumpUntil([] { return MessageBoxController::shownMessageBoxes().empty(); }));
    }
}

} // namespace
} // namespace onlinescreens
