#pragma once
// The quick online game's set-up screen: the number of players, the
// expansions, a settings area opened by a switch and the play button. It
// sends nothing: its play, player-count and expansions handlers do nothing
// and the estimated waiting time stays hidden. What it does is open and
// close the settings area (0.25 s), with two pairs of rabbits showing the
// mode: the fast rabbit lit while the settings are closed, the slow one
// while they are open.
//
// Contract:
// - create() loads "QuickOnlineGameSetupScreen"; the switch starts on
//   (settings closed); turning it off opens the settings, on closes them.
// - While the settings move, switch changes are ignored (the settings end
//   as the first change left them, whatever the switch shows).
// - A rabbit pair at amount x: 0 shows only "Off" (opaque), 1 only "On",
//   between both, "On" at x * 255 and "Off" at (1 - x) * 255, truncated.
// - Overall scale: the scale of "content" (1 without one).
// - The rest is the online set-up screens' base (mode 5, presence, back to
//   the play screen).
// - Main thread only.
#include "kvonline/setup/OnlineGameSetupScreenBase.h"

#include "groundfloor/ControlSwitchController.h"

namespace gx {
namespace extension {
class GXRadioButtonGroup;
}
} // namespace gx

namespace kvapp {

class ExpansionsPanelController;

// Two images of one mark, unlit ("Off") and lit ("On").
struct RabbitPair {
    gx::GXNode* off = nullptr;
    gx::GXNode* on = nullptr;
    void setRabbitAmount(float x) const;
};

class QuickOnlineGameSetupScreen : public OnlineGameSetupScreenBase {
public:
    static gx::GXObjectPtr<QuickOnlineGameSetupScreen> create();
    ~QuickOnlineGameSetupScreen() override;

    void onPlayClicked(gx::GXObject* sender, unsigned int event);
    float getOverallScale() override;

    bool areSettingsShown() const { return settingsShown; }
    bool areSettingsAnimating() const { return settingsAnimating; }
    gx::extension::ControlSwitchController* getSettingsSwitch() const { return settingsSwitch.get(); }
    ExpansionsPanelController* getExpansionsPanel() const { return expansionsPanel.get(); }
    const RabbitPair& getSpeedRabbit() const { return speedRabbit; }
    const RabbitPair& getSlowRabbit() const { return slowRabbit; }
    gx::GXNode* getNode(const std::string& member) const;

    // Opens or closes the settings (nothing while moving or when already so).
    void _showSettings(bool show);
    // One step of the settings' move, t from 0 to 1 (the move's action calls it).
    void _settingsProgress(float t);

protected:
    QuickOnlineGameSetupScreen();
    void _fillBindings(gx::extension::GXBBindings& bindings) override;
    void _didLoad() override;

private:
    void _settingsMoved();

    gx::GXNode* goButton = nullptr;
    gx::GXNode* expansionsControllerHost = nullptr;
    gx::GXNode* nbPlayersRadioButtonGroup = nullptr;
    gx::GXObjectPtr<ExpansionsPanelController> expansionsPanel;
    bool settingsShown = false;
    bool settingsAnimating = false;
    gx::GXNode* settings = nullptr;
    gx::GXNode* separator = nullptr;
    gx::GXPoint separatorHome;
    gx::GXNode* bottomPanel = nullptr;
    gx::GXPoint bottomPanelHome;
    gx::GXNode* reducedBottomZone = nullptr;
    gx::GXNode* playControls = nullptr;
    gx::GXNode* playControlsZoneDown = nullptr;
    gx::GXPoint playControlsHome;
    gx::GXObjectPtr<gx::extension::ControlSwitchController> settingsSwitch;
    RabbitPair speedRabbit;
    RabbitPair slowRabbit;
    gx::GXNode* estimatedTimeToWaitTitle = nullptr;
    gx::GXNode* estimatedTimeToWaitLabel = nullptr;
    // The move under way: where each node started and goes.
    struct Move {
        gx::GXPoint separatorFrom, separatorTo, bottomFrom, bottomTo, controlsFrom, controlsTo;
    } _move;
};

} // namespace kvapp
