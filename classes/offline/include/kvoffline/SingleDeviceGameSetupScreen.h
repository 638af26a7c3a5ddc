#pragma once
// The three set-up screens of a game on this one device: Solo (the player
// against bots), Face to Face (two people) and Pass and Play (up to five
// people and bots). Seats, names, first player and expansions are
// remembered under keys that begin with the screen's class name.
//
// Contract:
// - create() loads the layout named after the class; the screen name is
//   "SingleDeviceGameSetupScreen" for all three.
// - Keys: "<P>_PlayerName_<n>", "<P>_PlayerState_<n>" (seat n from 1),
//   "<P>_FirstPlayerToPlayIndex" (seat index from 0, -1 random); written
//   as soon as the choice is made.
// - A stored first-player index outside the seats, or naming a disabled
//   seat, reads as random.
// - The play button is enabled exactly when two or more seats are active;
//   buildGameOptions gives nothing with fewer than two players.
// - A first-player position past the players kept (a blank human name is
//   left out) is clamped to the last player kept.
// - Play starts one game: the rules engine runs on its worker thread, the
//   screen applies its events on the main thread and hands the game to the
//   game screen (a 0.5 s page turn) once a player is active.
// - Analytics: loading sets the match's mode (the saved-game kind); Play
//   counts the people and computer players seated, and once a game is made
//   writes the chosen expansions, "create", offline and no online flags.
// - Back: a new play screen sliding in from the left (0.5 s).
#include "kvoffline/ExpansionsPanelController.h"
#include "kvoffline/OfflineSupport.h"
#include "kvoffline/SetupAvatarController.h"

#include <memory>
#include <string>
#include <vector>

namespace kvdm {
class Game;
class GameOptions;
} // namespace kvdm

namespace kvapp {

class SingleDeviceGameSetupScreen : public OfflineScreenBase, public SetupAvatarControllerDelegate {
public:
    ~SingleDeviceGameSetupScreen() override;

    virtual bool isAutomaticDefeatedRedeployEnabled() const { return false; }
    virtual std::string getModeName() const = 0;
    virtual int getSavedGameType() const = 0;
    virtual int getDefaultSeatState(int seat) const = 0;
    virtual bool canChangeSeatState(int) const { return true; }
    virtual const std::string& getUserDefaultsPrefix() const = 0;

    const std::vector<gx::GXObjectPtr<SetupAvatarController>>& getSeats() const { return _seats; }
    int getFirstPlayerSeat() const { return _firstPlayerSeat; }
    ExpansionsPanelController* getExpansionsPanel() const { return _expansionsPanel.get(); }
    // The options of the game the seats describe; null with fewer than two players.
    std::shared_ptr<kvdm::GameOptions> buildGameOptions() const;
    // Applies the started game's events, one a frame, until a player is active,
    // then turns the page to the game screen.
    void update(float dt) override;
    // The game screen that takes the started game over.
    virtual gx::GXObjectPtr<gx::GXScene> createGameScene();
    void _reportGameNotStarted();

    void avatarControllerNameChanged(SetupAvatarController* controller, const std::string& name) override;
    void avatarControllerStateChanged(SetupAvatarController* controller, int state) override;
    void avatarControllerFirstToPlayClicked(SetupAvatarController* controller) override;

protected:
    SingleDeviceGameSetupScreen();
    virtual void _createSeats() = 0;
    void _addSeat(const VRN::PlayerColor* color, int userId);
    void _performBack(const std::error_code& error) override;
    void _fillBindings(gx::extension::GXBBindings& bindings) override;
    void _onNodeLoaded(gx::GXNode* root) override;
    std::string _key(const char* format, int seat) const;

    void onPlayClicked(gx::GXObject* sender, unsigned int event);

private:
    int _seatIndex(const SetupAvatarController* controller) const;
    int _firstActiveSeat() const;
    void _selectFirstPlayer(int seat, bool animate);
    void _updatePlayButton();
    // The match's people and computer players, as the seats say.
    void _trackPlayerCounts() const;
    void _onRandomFirstPlayer(gx::GXObject* sender, unsigned int event);
    void _onPlayDown(gx::GXObject* sender, unsigned int event);

    std::vector<gx::GXObjectPtr<SetupAvatarController>> _seats;
    int _firstPlayerSeat = -1;
    std::shared_ptr<kvdm::Game> _game;
    gx::GXNode* playButton = nullptr;
    gx::GXObjectPtr<gx::GXSpriteFrame> _randomOffImage, _randomOnImage;
    gx::GXNode* firstPlayerRandomButton = nullptr;
    gx::GXNode* firstToPlayIndicator = nullptr;
    gx::GXNode* expansionsPanelControllerContainer = nullptr;
    gx::GXObjectPtr<ExpansionsPanelController> _expansionsPanel;
    gx::GXNode* content = nullptr;
};

class SoloGameSetupScreen : public SingleDeviceGameSetupScreen {
public:
    static gx::GXObjectPtr<SoloGameSetupScreen> create();
    std::string getModeName() const override { return "Solo"; }
    int getSavedGameType() const override { return 0; }
    int getDefaultSeatState(int seat) const override;
    bool canChangeSeatState(int seat) const override { return seat != 1; }
    const std::string& getUserDefaultsPrefix() const override;
    int avatarControllerNextState(SetupAvatarController* controller) override;

protected:
    void _createSeats() override;
};

class F2FGameSetupScreen : public SingleDeviceGameSetupScreen {
public:
    static gx::GXObjectPtr<F2FGameSetupScreen> create();
    std::string getModeName() const override { return "Face to Face"; }
    int getSavedGameType() const override { return 1; }
    int getDefaultSeatState(int) const override { return Human; }
    bool canChangeSeatState(int) const override { return false; }
    const std::string& getUserDefaultsPrefix() const override;
    int avatarControllerNextState(SetupAvatarController* controller) override;

protected:
    void _createSeats() override;
};

class PnPGameSetupScreen : public SingleDeviceGameSetupScreen {
public:
    static gx::GXObjectPtr<PnPGameSetupScreen> create();
    std::string getModeName() const override { return "Pass and Play"; }
    int getSavedGameType() const override { return 2; }
    int getDefaultSeatState(int seat) const override { return seat <= 2 ? Human : Disabled; }
    const std::string& getUserDefaultsPrefix() const override;
    int avatarControllerNextState(SetupAvatarController* controller) override;

protected:
    void _createSeats() override;
};

} // namespace kvapp
