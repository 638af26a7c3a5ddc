#pragma once
// The arena's join panel ("OnlineArenaJoinPanel"): the lobby's open games in
// the lobby's order, one OnlineOpenGameCell ("OnlineOpenGameCell") each, the
// players already seated in the selected game (JoinedPlayerController,
// "JoinedPlayerController", side by side 8 points apart) and the join
// button; a private game asks for its password first.
//
// Contract:
// - setOpenGames replaces the list whole; games without configuration are
//   not listed; a selected game that left the list is unselected.
// - The join button is enabled with a listed game selected, no join under
//   way, that game not joined already by this panel (unless left since)
//   and not seating the local player (the server would refuse him as a
//   duplicate).
// - The password goes out only with a private game. A refused or failed
//   join, or a failed sign-in, is told in a box and gives the button back.
// - Every join's answer (or failed sign-in) is told to the delegate
//   (joinAnswered) once the joining flag is down.
// - The game-created listener (installed at the join, removed by detach)
//   ignores games that come from an invitation.
// - A cell shows its game's expansions as small icons, in the options'
//   order, and records them as the analytics match's activated_dlc.
// - Main thread only.
#include "kvonline/arena/OnlineArenaPanel.h"
#include "kvonline/setup/GameDetailsController.h"

#include "onlineui/players/PlayerIndicators.h"

#include "groundfloor/GXLoadableTableViewCell.h"
#include "onlineui/players/TimerIndicatorController.h"
#include "gxext/scroll/GXTableView.h"

#include <asyncclient/ValueTypes.h>

#include <atomic>
#include <vector>

namespace gx::extension {
class GXControlButton;
class UISession;
} // namespace gx::extension

namespace kvapp {

class JoinedPlayerController : public gx::extension::NodeController {
public:
    static gx::GXObjectPtr<JoinedPlayerController> create(std::shared_ptr<async::OnlinePlayer> player);
    ~JoinedPlayerController() override;
    std::string getNameText() const;

protected:
    explicit JoinedPlayerController(std::shared_ptr<async::OnlinePlayer> player) : _player(std::move(player)) {}
    void _fillBindings(gx::extension::GXBBindings& bindings) override;
    void _didLoad() override;

private:
    std::shared_ptr<async::OnlinePlayer> _player;
    gx::GXNode* nameLabel = nullptr;
    gx::GXObjectPtr<gx::extension::RankScoreIndicatorController> _rankScore;
    gx::GXObjectPtr<gx::extension::KarmaIndicatorController> _karma;
    gx::GXObjectPtr<gx::extension::NbGamesIndicatorController> _games;
};

class OnlineOpenGameCell : public gx::extension::GXLoadableTableViewCell {
public:
    static OnlineOpenGameCell* create();
    ~OnlineOpenGameCell() override;

    void setGame(std::shared_ptr<const async::GameDetails> game);
    const std::shared_ptr<const async::GameDetails>& getGame() const { return _game; }
    void onSelectionChanged(bool notify) override;
    std::string getNameText() const;
    bool showsFrame(const char* member, const char* frame) const;
    gx::GXNode* member(const std::string& name) const;
    const SmallExpansionsController* getExpansions() const { return _expansions.get(); }

protected:
    OnlineOpenGameCell() = default;
    void _fillBindings(gx::extension::GXBBindings& bindings) override;
    void onLayoutLoaded(gx::GXNode* root) override;

private:
    void _showExpansions(const std::vector<const VRN::DynObjectClass*>& packs);

    std::shared_ptr<const async::GameDetails> _game;
    gx::GXNode* idlePanel = nullptr;
    gx::GXNode* selectedPanel = nullptr;
    gx::GXNode* name = nullptr;
    gx::GXNode* gameModeIndicatorZone = nullptr;
    gx::GXNode* gameModeIndicator = nullptr;
    gx::GXNode* nbPlayers = nullptr;
    gx::GXNode* expansionsContainer = nullptr;
    gx::GXNode* autoRedeployIndicatorZone = nullptr;
    gx::GXNode* rankedIndicatorZone = nullptr;
    gx::GXNode* rankedIndicator = nullptr;
    gx::GXNode* privateIndicatorZone = nullptr;
    gx::GXNode* privateIndicator = nullptr;
    gx::GXObjectPtr<SmallExpansionsController> _expansions;
    gx::GXObjectPtr<gx::extension::KarmaIndicatorController> _karma;
    gx::GXObjectPtr<gx::extension::TimerIndicatorController> _timer;
};

class OnlineArenaJoinPanel : public OnlineArenaPanel,
                             public gx::extension::GXTableViewDataSource,
                             public gx::extension::GXTableViewDelegate {
public:
    using Games = std::vector<std::shared_ptr<const async::GameDetails>>;

    static gx::GXObjectPtr<OnlineArenaJoinPanel> create();

    void detach() override;
    void _installGameCreatedListener() override;
    void setOpenGames(Games games);
    const Games& getOpenGames() const { return _games; }
    std::int64_t getSelectedGameId() const { return _selected; }
    void selectGame(std::int64_t gameId);
    bool isJoining() const { return _joining; }
    // The player left the game: it may be joined again.
    void forgetJoined(std::int64_t gameId);
    gx::extension::GXControlButton* getJoinButton() const;
    gx::extension::GXTableView* getTableView() const;
    gx::GXNode* getNoGamesMessage() const { return noOpenGamesMessage; }
    gx::GXNode* getSpinner() const { return spinner; }
    gx::GXNode* getPlayersContainer() const { return joinedPlayerControllersContainer; }
    std::size_t joinedPlayerCount() const { return _joinedPlayers.size(); }

    void _onJoinClicked(gx::GXObject* sender = nullptr, unsigned int event = 0);
    void _joinSelectedGame(const std::string& password);

    gx::GXSize cellSizeForTable(gx::extension::GXTableView*) override { return _cellSize; }
    unsigned int numberOfCellsInTableView(gx::extension::GXTableView*) override;
    gx::extension::GXTableViewCell* tableCellAtIndex(gx::extension::GXTableView* table, unsigned int idx) override;
    void tableCellTouched(gx::extension::GXTableView* table, gx::extension::GXTableViewCell* cell) override;
    // A tapped game shows as chosen.
    bool tableCellShouldSelect(gx::extension::GXTableView*, gx::extension::GXTableViewCell*, unsigned int) override
    {
        return true;
    }

protected:
    OnlineArenaJoinPanel() = default;
    ~OnlineArenaJoinPanel() override;
    void _fillBindings(gx::extension::GXBBindings& bindings) override;
    void _didLoad() override;

private:
    std::shared_ptr<const async::GameDetails> _find(std::int64_t gameId) const;
    bool _seatsLocalPlayer(std::int64_t gameId);
    void _updateView();
    void _layOutJoinedPlayers();
    void _join(const std::shared_ptr<gx::extension::UISession>& session, const std::string& password);
    void _joinFailed(const std::error_code& error);

    Games _games;
    gx::GXNode* openGamesTableView = nullptr;
    gx::GXSize _cellSize;
    std::int64_t _selected = 0;
    std::string _lastPassword;
    gx::GXNode* joinedPlayerControllersContainer = nullptr;
    std::vector<gx::GXObjectPtr<JoinedPlayerController>> _joinedPlayers;
    gx::GXNode* noOpenGamesMessage = nullptr;
    gx::GXNode* joinButton = nullptr;
    std::atomic<bool> _joining{false};
    std::vector<std::int64_t> _joinedGames;
    gx::GXNode* spinner = nullptr;
};

} // namespace kvapp
