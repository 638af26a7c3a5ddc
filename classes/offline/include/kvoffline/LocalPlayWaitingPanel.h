#pragma once
// The waiting room of a local-network game, laid over its owner's screen:
// one seat per player colour with the seated player's name and an optional
// presence light, and for the host a Start button. It decides nothing: it
// reports Start, Cancel and seats the host emptied to its owner.
//
// Contract:
// - create(host, colour, finished, parent) loads "LocalPlayWaitingPanel",
//   adds its root to the parent and fades it in over 0.25 s.
// - setPlayers keeps at most one entry per seat (extra entries from a peer
//   are ignored); Start is enabled exactly when a seat after the first is
//   filled.
// - setPresence ignores indexes outside the seats. A free seat shows no
//   light, the seat of this machine's own player is always lit, and the
//   label "awayLabel" names the seated players whose light is off.
// - Start or Cancel fades the panel out (0.25 s) and then calls the finish
//   callback once; further clicks after the first do nothing.
// - While shown it has the keys as a dialog does: the focus stays among its
//   controls (entering on Start when it can start, else on Cancel), Return
//   presses the focused one and Escape presses Cancel; nothing behind it
//   takes a key. The focus leaves it as soon as it starts to go.
// - Only the host's panel has a Start button and reacts to seat clicks;
//   its own seat (index 0) never does.
// - Each change of who is seated is logged once ("seated <names>").
// - In a running game (setInGame) the panel is the room of a game someone
//   left: the label tells who left and that the player may wait or leave,
//   and Cancel reads "Leave".
#include "kvoffline/SetupAvatarController.h"

#include "kvingame/controllers/LocalWaitingRoom.h"

#include "groundfloor/PanelFocus.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace VRN {
class LocalGamePlayer;
class PlayerColor;
} // namespace VRN

namespace kvapp {

class LocalPlayWaitingPanel : public gx::extension::NodeController,
                              public SetupAvatarControllerDelegate,
                              public LocalWaitingRoom {
public:
    enum EFinishState { Start = 0, Cancel = 1 };
    using Players = std::vector<std::shared_ptr<const VRN::LocalGamePlayer>>;
    using FinishCallback = std::function<void(LocalPlayWaitingPanel*, EFinishState)>;
    using SeatRemovalCallback =
        std::function<void(LocalPlayWaitingPanel*, std::shared_ptr<const VRN::LocalGamePlayer>, unsigned int)>;

    // A seat of the panel: the set-up seat with a presence light.
    class AvatarController : public SetupAvatarController {
    public:
        static gx::GXObjectPtr<AvatarController> create(std::shared_ptr<gx::extension::AvatarProfile> profile);
        ~AvatarController() override;
        gx::GXNode* getPresenceIndicator() const { return presenceIndicator; }

    protected:
        using SetupAvatarController::SetupAvatarController;
        void _fillBindings(gx::extension::GXBBindings& bindings) override;
        void _didLoad() override;

    private:
        gx::GXNode* presenceIndicator = nullptr;
    };

    static gx::GXObjectPtr<LocalPlayWaitingPanel> create(bool host, const VRN::PlayerColor* color,
                                                         FinishCallback finished, gx::GXNode* parent);
    ~LocalPlayWaitingPanel() override;

    void setPlayers(const Players& players, bool showEmptySeats);
    void setPresence(unsigned int seat, bool connected) override;
    void setAllPresences(bool connected) override;
    void hide(std::function<void(LocalPlayWaitingPanel*)> callback = nullptr);

    void setSeats(const Seats& seats, bool showEmptySeats) override { setPlayers(seats, showEmptySeats); }
    void close() override;
    void setInGame();

    SeatRemovalCallback seatRemovalCallback;

    bool isHost() const { return _host; }
    bool isFinishing() const { return _finishing; }
    const std::vector<gx::GXObjectPtr<AvatarController>>& getSeatControllers() const { return _seats; }
    gx::GXNode* getStartButton() const { return startButton; }
    // The names of the seated players shown away, separated by commas.
    std::string awayNames() const;

    void avatarControllerNameChanged(SetupAvatarController*, const std::string&) override {}
    int avatarControllerNextState(SetupAvatarController*) override { return Disabled; }
    void avatarControllerStateChanged(SetupAvatarController* controller, int state) override;
    void avatarControllerFirstToPlayClicked(SetupAvatarController*) override {}

protected:
    LocalPlayWaitingPanel(bool host, const VRN::PlayerColor* color, FinishCallback finished);
    void _fillBindings(gx::extension::GXBBindings& bindings) override;
    void _didLoad() override;

private:
    void _createSeats();
    void _refresh(bool showEmptySeats);
    void _finish(EFinishState state);
    void _onStartClicked(gx::GXObject* sender, unsigned int event);
    void _onCancelClicked(gx::GXObject* sender, unsigned int event);
    void _showWhoIsAway();
    void _takeKeys();

    bool _host;
    const VRN::PlayerColor* _color;
    Players _players;
    FinishCallback _finished;
    std::vector<gx::GXObjectPtr<AvatarController>> _seats;
    gx::GXNode* startButton = nullptr;
    gx::GXNode* cancelButton = nullptr;
    gx::GXNode* awayLabel = nullptr;
    std::vector<bool> _away;
    bool _finishing = false;
    bool _inGame = false;
    std::string _awayText;
    std::string _seatedNames;
    gx::extension::PanelFocus _keys;
};

// Installs the panel as the waiting room of local-network game screens.
void installLocalWaitingRoom();

} // namespace kvapp
