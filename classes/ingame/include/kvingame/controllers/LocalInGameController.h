#pragma once
// The in-game controller of a game between machines on the local network.
// The rules and connections belong to the application's VRN::LocalService
// and its game engine; this controller keeps the kind-3 saved game current
// (options plus the service's own bytes in opaque_local and its last state
// in opaque_state), pauses and resumes the network with the application,
// closes the service when the player leaves and, while a person's machine
// is away, holds the game behind a waiting room until everyone is back.
//
// Contract:
// - Main thread only; the service's seat handler runs on the service's
//   thread, copies the seats and posts; it does nothing once the controller
//   is gone.
// - Seat lists are cut to 5 entries; a changed seat outside them is ignored.
// - The animation queue is paused once when the waiting room opens and
//   resumed once when it closes because every person is back. A device
//   that had to join its host again then takes the game up from the
//   host's commit when it differs from its own (the host came back from an
//   older save), so that all are at the same turn.
// - The save is written again after every commit of the engine, so that a
//   program that quits or is killed resumes where the others are.
// - A save that cannot be written is logged; the game goes on.
// - Leaving, by the menu or by the waiting room's Leave, keeps the save as
//   the game stood (its seats too), so that it is offered to resume. Once
//   the service has been reset nothing is saved any more: its seats and
//   state are gone by then.
#include "kvingame/core/InGameController.h"

#include <memory>
#include <system_error>
#include <vector>

namespace VRN {
class LocalService;
class LocalGamePlayer;
} // namespace VRN

namespace kvapp {

class LocalWaitingRoom;

class LocalInGameController : public InGameController {
public:
    using Seats = std::vector<std::shared_ptr<const VRN::LocalGamePlayer>>;

    LocalInGameController(GameScreen* screen, VRN::LocalService* service);
    ~LocalInGameController() override;

    void startObserving() override {}
    void onCurrentPlayerChanged() override;
    void onApplicationDidEnterBackground() override;
    void onApplicationWillEnterForeground() override;
    void onGameOver() override;
    void willLeaveScreen(const std::error_code& reason) override;
    void detachFromScreen(bool gameOver) override;

    // Writes the kind-3 save: the game's options and the service's bytes.
    bool saveLocalGame();
    // The seat change as it arrives on the main thread.
    void onSeatsChanged(const Seats& seats, int seat, const std::error_code& error);
    bool isWaiting() const { return _waitingPanel.get() != nullptr; }

private:
    void _listen();
    void _showWaitingPanel(unsigned int seat);
    // Every light from the list: off for a person not connected and for awaySeat.
    void _showPresences(const Seats& seats, int awaySeat);
    void _closeWaitingPanel();
    void _onWaitingPanelFinished();
    void _resync();
    void _onResynced();
    void _resetService();
    unsigned int _hostSeat() const;
    LocalWaitingRoom* _room() const;

    VRN::LocalService* _service;
    gx::GXObjectPtr<gx::GXObject> _waitingPanel;
    // This device lost the host and joined it again since every person was last here.
    bool _rejoined = false;
    bool _gameOver = false;
    bool _serviceReset = false;
};

} // namespace kvapp
