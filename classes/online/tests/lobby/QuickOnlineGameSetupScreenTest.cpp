// The quick game screen as a player meets it: the play screen's entry opens
// it; the settings switch opens and closes the settings area in 0.25 s with
// the rabbits crossing over (both halfway at t = 0.5), a second change
// while it moves is ignored; the play button, the player counts and the
// expansions send nothing and change nothing.
#include "OnlineScreensTestSupport.h"

#include "kvonline/lobby/QuickOnlineGameSetupScreen.h"

#include "kvoffline/ExpansionsPanelController.h"
#include "kvoffline/PlayScreen.h"

#include "groundfloor/GXRadioButtonGroup.h"

#include "gxext/controls/GXControl.h"
#include "gxext/controls/GXControlSwitch.h"

#include "gx/GXRGBAProtocol.h"

namespace onlinescreens {
namespace {

using kvapp::QuickOnlineGameSetupScreen;
using kvapp::RabbitPair;

// Gives -1 for a node without the opacity protocol, and for null, since the cast of a null pointer
// is null. No expected opacity here is negative, so a missing node or a node that cannot fade
// fails its comparison instead of passing as transparent.
int opacityOf(gx::GXNode* node)
{
    auto* rgba = dynamic_cast<gx::GXRGBAProtocol*>(node);
    return rgba ? rgba->getOpacity() : -1;
}

// A rabbit pair's look: each image's visibility and opacity.
struct Look {
    bool offShown;
    int offOpacity;
    bool onShown;
    int onOpacity;
    // The opacity of a hidden image is left out: {false, 0, true, 255} equals {false, 200, true,
    // 255}. Visibility is compared first, so both sides agree on which image is shown before
    // either opacity counts. A shown image at opacity 0 still differs from a hidden one.
    bool operator==(const Look& o) const
    {
        return offShown == o.offShown && onShown == o.onShown && (!offShown || offOpacity == o.offOpacity) &&
               (!onShown || onOpacity == o.onOpacity);
    }
};

// Lets a failed EXPECT_EQ print both looks in words; without it the test library falls back to
// dumping the struct's bytes.
std::ostream& operator<<(std::ostream& out, const Look& l)
{
    return out << "off " << (l.offShown ? "shown " : "hidden ") << l.offOpacity << ", on "
               << (l.onShown ? "shown " : "hidden ") << l.onOpacity;
}

// Both images must exist: they are dereferenced without a check, unlike the node handed to
// opacityOf.
Look lookOf(const RabbitPair& pair)
{
    return {pair.off->isVisible(), opacityOf(pair.off), pair.on->isVisible(), opacityOf(pair.on)};
}

class QuickOnlineGameSetupScreenTest : public OnlineScreensTest {
protected:
    // The pointer returned owns nothing, and the local reference ends with the call, so the screen
    // lasts only while something else, such as the running scene, holds it. The sign-in is checked
    // with EXPECT because the ASSERT macros return without a value and cannot stand in a function
    // that returns one; a failure is recorded and the test goes on.
    QuickOnlineGameSetupScreen* openScreen()
    {
        auto made = QuickOnlineGameSetupScreen::create();
        show(made.get());
        EXPECT_TRUE(pumpUntil([&] { return manager->localPlayerRecord != nullptr; })) << "no sign-in";
        return made.get();
    }
    gx::extension::GXControlSwitch* switchOf(QuickOnlineGameSetupScreen& screen)
    {
        return screen.getSettingsSwitch() ? screen.getSettingsSwitch()->getControlSwitch() : nullptr;
    }
    // Runs frames until the settings stop moving.
    bool settle(QuickOnlineGameSetupScreen& screen)
    {
        // Also true when no move ever began, so a test that must prove the move checks
        // areSettingsAnimating() before it settles.
        return pumpUntil([&] { return !screen.areSettingsAnimating(); });
    }
    // Every request sent before this call has reached the server: one
    // presence registration goes through the screen's session after them
    // and arrives last.
    bool drainRequests(QuickOnlineGameSetupScreen& screen)
    {
        auto* presence = screen.getPresenceManager();
        if (!presence)
            return false;
        // Counted before the registration goes out; counted later, the registration might already
        // be included and the wait for a larger number would never end.
        const std::size_t sent = requests(kRegisterPresence).size();
        presence->registerPlayer(++_lastDrainPlayer); // a new one each time
        presence->flushRegistrations();
        return pumpUntil([&] { return requests(kRegisterPresence).size() > sent; });
    }
    // The first drain of a test registers player 901, the second 902. Each test gets a fresh
    // fixture, so the count starts again from 900.
    int _lastDrainPlayer = 900;
    // The field's number doubles as the request number: the last test compares it with
    // request_number() of what the server received.
    static constexpr int kRegisterPresence = cva::RegisterPresenceRequest::kRegisterPresenceRequestFieldNumber;
    static constexpr int kSubscribePresence =
        cva::SubscribePresenceServiceRequest::kSubscribePresenceServiceRequestFieldNumber;
};

TEST_F(QuickOnlineGameSetupScreenTest, ARabbitPairsAmountCrossesItsImagesOver)
{
    struct Case {
        float amount;
        Look look;
    };
    // The on image gets 255 times the amount and the off image the rest, fractions cut off: 0.25
    // gives 63.75, so 63, and 191.25, so 191. Amounts outside 0 to 1 act as the nearer end. At
    // 0.999 the off image is down to opacity 0 yet still shown: only a full 1 hides it.
    const Case cases[] = {{0.0f, {true, 255, false, 0}},  {1.0f, {false, 0, true, 255}},
                          {0.5f, {true, 127, true, 127}}, {0.25f, {true, 191, true, 63}},
                          {0.999f, {true, 0, true, 254}}, {-1.0f, {true, 255, false, 0}},
                          {2.0f, {false, 0, true, 255}}};
    for (const Case& c : cases) {
        // New sprites for each amount, so no look is left over from the case before; these
        // pointers keep them alive until the check.
        gx::GXObjectPtr<gx::GXSprite> off(gx::GXSprite::create()), on(gx::GXSprite::create());
        RabbitPair pair{off.get(), on.get()};
        pair.setRabbitAmount(c.amount);
        EXPECT_EQ(lookOf(pair), c.look) << "amount " << c.amount;
    }
}

TEST_F(QuickOnlineGameSetupScreenTest, ThePlayScreensQuickGameEntryOpensIt)
{
    startServer(world({}));
    auto play = kvapp::PlayScreen::create();
    show(play.get());
    gx::GXNode* entry = nullptr;
    auto* control = static_cast<gx::extension::GXControl*>(nullptr);
    ASSERT_TRUE(pumpUntil([&] {
        // Looked up again on each pass, because the entry may appear or become enabled only after
        // some frames. Until it is found the cast yields null and the wait goes on.
        entry = findNamed("quickGameButton");
        control = dynamic_cast<gx::extension::GXControl*>(entry);
        return control && control->isEnabled();
    })) << "the quick game entry is not offered";
    click(entry);
    auto* screen = waitForScene<QuickOnlineGameSetupScreen>();
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(pumpUntil([&] { return manager->localPlayerRecord != nullptr; })) << "the screen signs in";
}

TEST_F(QuickOnlineGameSetupScreenTest, TheSwitchOpensTheSettingsAndASecondChangeWhileMovingIsIgnored)
{
    startServer(world({}));
    QuickOnlineGameSetupScreen* screen = openScreen();
    ASSERT_NE(screen, nullptr);
    gx::extension::GXControlSwitch* settingsSwitch = switchOf(*screen);
    ASSERT_NE(settingsSwitch, nullptr);
    // The switch reads the other way round from the settings: on means closed, off means open.
    EXPECT_TRUE(settingsSwitch->isOn());
    EXPECT_FALSE(screen->areSettingsShown());
    EXPECT_FALSE(screen->getNode("settings")->isVisible());
    EXPECT_EQ(lookOf(screen->getSpeedRabbit()), (Look{false, 0, true, 255})) << "the fast rabbit is lit";
    EXPECT_EQ(lookOf(screen->getSlowRabbit()), (Look{true, 255, false, 0}));
    // The closed positions must be read before the first change; the end of the test checks that
    // closing brings everything back to them.
    const gx::GXPoint controlsHome = screen->getNode("playControls")->getPosition();
    const gx::GXPoint separatorHome = screen->getNode("separator")->getPosition();
    const gx::GXPoint panelHome = screen->getNode("bottomPanel")->getPosition();

    settingsSwitch->setOn(false, false);
    // The flag turns as soon as the move starts, so it tells where the settings are heading, not
    // that they have arrived.
    EXPECT_TRUE(screen->areSettingsShown());
    EXPECT_TRUE(screen->areSettingsAnimating());
    EXPECT_TRUE(screen->getNode("settings")->isVisible());
    // Back on while the settings move: ignored.
    settingsSwitch->setOn(true, false);
    EXPECT_TRUE(screen->areSettingsShown());
    ASSERT_TRUE(settle(*screen)) << "the settings never stop moving";
    EXPECT_TRUE(screen->areSettingsShown()) << "the settings end open";
    // The ignored change still moved the switch itself, so switch and settings are now out of
    // step: on, with the settings open.
    EXPECT_TRUE(settingsSwitch->isOn()) << "while the switch shows on";
    gx::GXNode* settings = screen->getNode("settings");
    EXPECT_TRUE(settings->isVisible());
    EXPECT_EQ(lookOf(screen->getSlowRabbit()), (Look{false, 0, true, 255})) << "the slow rabbit is lit";
    EXPECT_EQ(lookOf(screen->getSpeedRabbit()), (Look{true, 255, false, 0}));
    // The separator under the settings, the play controls at their lower place.
    gx::GXNode* separator = screen->getNode("separator");
    EXPECT_NEAR(separator->getPositionY() + separator->getContentSize().height, settings->getPositionY(), 0.5);
    EXPECT_NEAR(separator->getPositionX(), separatorHome.x, 0.01);
    // The target comes from a marker node in the layout, so the check follows the layout if it
    // changes.
    const gx::GXPoint down = screen->getNode("playControlsZoneDown")->getPosition();
    EXPECT_NEAR(screen->getNode("playControls")->getPositionX(), down.x, 0.01);
    EXPECT_NEAR(screen->getNode("playControls")->getPositionY(), down.y, 0.01);
    EXPECT_LT(screen->getNode("bottomPanel")->getPositionY(), panelHome.y) << "the bottom panel went down";
    screenshot("quick-game-settings");

    // Off, on: the second change now closes them.
    settingsSwitch->setOn(false, false);
    // The change to off just before asks for settings that are already open and must start no
    // move; if it did, this change would be ignored like the earlier one and the settings would
    // stay open.
    settingsSwitch->setOn(true, false);
    EXPECT_TRUE(screen->areSettingsAnimating());
    ASSERT_TRUE(settle(*screen));
    EXPECT_FALSE(screen->areSettingsShown());
    EXPECT_FALSE(settings->isVisible());
    EXPECT_NEAR(screen->getNode("playControls")->getPositionY(), controlsHome.y, 0.01);
    EXPECT_NEAR(separator->getPositionY(), separatorHome.y, 0.01);
    EXPECT_NEAR(screen->getNode("bottomPanel")->getPositionY(), panelHome.y, 0.01);
    EXPECT_EQ(lookOf(screen->getSpeedRabbit()), (Look{false, 0, true, 255}));
    screenshot("quick-game");
}

TEST_F(QuickOnlineGameSetupScreenTest, HalfwayBothRabbitsOfEachPairShowAtHalfOpacity)
{
    startServer(world({}));
    QuickOnlineGameSetupScreen* screen = openScreen();
    ASSERT_NE(screen, nullptr);
    // Starts the opening first, so that the step below works on a move under way. No frame runs
    // before the checks, and 255 times 0.5 is 127.5, cut to 127.
    screen->_showSettings(true);
    screen->stopAllActions(); // the test steps the move itself
    screen->_settingsProgress(0.5f);
    EXPECT_EQ(lookOf(screen->getSlowRabbit()), (Look{true, 127, true, 127}));
    EXPECT_EQ(lookOf(screen->getSpeedRabbit()), (Look{true, 127, true, 127}));
    EXPECT_EQ(opacityOf(screen->getNode("nbPlayersRadioButtonGroup")), 127) << "the settings fade in";
}

TEST_F(QuickOnlineGameSetupScreenTest, PlayPlayerCountsAndExpansionsSendNothingAndChangeNothing)
{
    startServer(world({}));
    QuickOnlineGameSetupScreen* screen = openScreen();
    ASSERT_NE(screen, nullptr);
    // Signed in and following presence: the screen's own requests are out.
    ASSERT_TRUE(pumpUntil([&] { return screen->getPresenceManager() && !requests(kSubscribePresence).empty(); }));
    // Opened and settled first: the player counts and expansions belong to the open settings, and
    // a switch click during the move would be ignored.
    switchOf(*screen)->setOn(false, false);
    ASSERT_TRUE(settle(*screen));
    ASSERT_TRUE(drainRequests(*screen));
    // Taken after the drain, so the screen's own start-up requests lie below this index and only
    // later ones are examined.
    const std::size_t before = server->tls().received().size();
    auto* group = dynamic_cast<gx::extension::GXRadioButtonGroup*>(screen->getNode("nbPlayersRadioButtonGroup"));
    ASSERT_NE(group, nullptr);
    gx::extension::GXControl* selected = group->getSelectedButton();
    ASSERT_NE(screen->getExpansionsPanel(), nullptr);
    ASSERT_FALSE(screen->getExpansionsPanel()->getBoxes().empty());

    click(screen->getNode("goButton"));
    click(group->getButtonByTag(4));
    click(screen->getExpansionsPanel()->getBoxes().front()->getRootNode());
    // The switch, clicked last, closes the settings: the clicks before it
    // have been handled once they close.
    click(switchOf(*screen));
    // Both conditions are needed: the shown flag drops when the closing starts, the animating flag
    // when it ends.
    ASSERT_TRUE(pumpUntil([&] { return !screen->areSettingsShown() && !screen->areSettingsAnimating(); }))
        << "the switch click never arrived";
    ASSERT_TRUE(drainRequests(*screen));

    std::vector<int> sent;
    // One copy for the whole loop, so its bound and its entries agree even if more messages arrive
    // meanwhile.
    const auto received = server->tls().received();
    for (std::size_t i = before; i < received.size(); ++i)
        if (received[i].payload().request_number() != ping())
            sent.push_back(received[i].payload().request_number());
    // The single entry is the second drain's own registration. Anything the clicks had sent would
    // stand before it, and a second registration would fail the check too.
    EXPECT_EQ(sent, std::vector<int>{kRegisterPresence}) << "a request left besides the presence registration";
    EXPECT_EQ(running<QuickOnlineGameSetupScreen>(), screen) << "the screen stayed";
    EXPECT_EQ(group->getSelectedButton(), selected) << "the player count stayed";
    EXPECT_FALSE(screen->getNode("estimatedTimeToWaitTitle")->isVisible());
    EXPECT_FALSE(screen->getNode("estimatedTimeToWaitLabel")->isVisible());
}

} // namespace
} // namespace onlinescreens
