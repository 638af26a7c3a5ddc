#pragma once
// The player's online games still open for them, with the invitations they
// received or sent: a list of ResumableGameViewCell rows and, for the row
// selected, the game details panel with resume, accept, decline, cancel and
// withdraw. Resuming asks the server for the game's state and drives it to
// the game screen (the setup base's launch); invitation answers, forfeits
// and aborts pushed by the server refresh the list.
//
// Contract:
// - Rows (orderResumableGames): games active for the local player in five
//   groups, in order: single-session games in progress or not started,
//   finished games whose outcome is unseen, turn-based games where it is
//   the local player's turn, other turn-based games, invitations; each
//   group by the remaining time of its player to act, least first. Other
//   statuses are left out.
// - setInitialGameId selects that game at the next refresh (once).
// - Resume, accept, decline and withdraw act only on a shown game with a
//   positive id. A resume that fails gives the resume button back (and the
//   cannot-resume box); so does an answer without a report or with state
//   bytes that do not parse.
// - Withdraw asks first ("WithdrawGame_Title"); OK forfeits, then refreshes
//   and sends the match's stop (end reason resign, defeat), whatever the
//   forfeit's answer; Cancel sends nothing.
// - A pushed invitation answer selects its game at the refresh it causes.
// - Handlers and answers that arrive once the screen is gone, or has left
//   the scene, do nothing.
// - Main thread only.
#include "kvonline/setup/OnlineGameSetupScreenBase.h"

#include "groundfloor/GXLoadableTableViewCell.h"

#include "gxext/scroll/GXTableView.h"

#include "asyncclient/ValueTypes.h"

#include <memory>
#include <vector>

namespace kvapp {

class GameDetailsController;

using ResumableGames = std::vector<std::shared_ptr<const async::StatusReport>>;

// The rows of the list, in display order (see the file comment).
ResumableGames orderResumableGames(const ResumableGames& games);
// "<turn>/<turns of the game>" of an in-progress row (10 turns up to three
// players, 9 for four, 8 for five or more); empty when unreadable.
std::string turnCounterText(const async::StatusReport& report);

class ResumableGameViewCell : public gx::extension::GXLoadableTableViewCell {
public:
    static ResumableGameViewCell* create(std::shared_ptr<const async::StatusReport> row);
    ~ResumableGameViewCell() override;

    void setRow(std::shared_ptr<const async::StatusReport> row);
    const std::shared_ptr<const async::StatusReport>& getRow() const { return _row; }
    void onSelectionChanged(bool animated) override;
    gx::GXNode* getNode(const std::string& member) const;

protected:
    ResumableGameViewCell() = default;
    void _fillBindings(gx::extension::GXBBindings& bindings) override;
    void onLayoutLoaded(gx::GXNode* root) override;

private:
    void _refresh();
    void _showPlayer(int seat);

    std::shared_ptr<const async::StatusReport> _row;
    gx::GXNode* idlePanel = nullptr;
    gx::GXNode* selectedPanel = nullptr;
    gx::GXNode* myTurnIndicator = nullptr;
    gx::GXNode* pendingIndicator = nullptr;
    gx::GXNode* avatarPortrait = nullptr;
    gx::GXNode* banner = nullptr;
    gx::GXNode* playerNameLabel = nullptr;
    gx::GXNode* activeComboNameLabel = nullptr;
    gx::GXNode* gameInProgressIndicator = nullptr;
    gx::GXNode* turnLabel = nullptr;
    gx::GXNode* gameOverIndicator = nullptr;
};

class ResumeOnlineGamesScreen : public OnlineGameSetupScreenBase,
                                public gx::extension::GXTableViewDataSource,
                                public gx::extension::GXTableViewDelegate {
public:
    static gx::GXObjectPtr<ResumeOnlineGamesScreen> create();
    ~ResumeOnlineGamesScreen() override;
    std::string getType() const override { return "ResumeOnlineGamesScreen"; }

    void setInitialGameId(std::int64_t gameId) { initialGameId = gameId; }
    std::int64_t getInitialGameId() const { return initialGameId; }
    void onEnter() override;
    void onExit() override;

    // Table view.
    gx::GXSize cellSizeForTable(gx::extension::GXTableView* table) override;
    gx::extension::GXTableViewCell* tableCellAtIndex(gx::extension::GXTableView* table, unsigned int idx) override;
    unsigned int numberOfCellsInTableView(gx::extension::GXTableView* table) override;
    void tableCellTouched(gx::extension::GXTableView* table, gx::extension::GXTableViewCell* cell) override;

    // Selectors.
    void _onResumeClicked(gx::GXObject* sender = nullptr, unsigned int event = 0);
    void _onAcceptClicked(gx::GXObject* sender = nullptr, unsigned int event = 0);
    void _onDeclineInvitationClicked(gx::GXObject* sender = nullptr, unsigned int event = 0);
    void _onWithdrawClicked(gx::GXObject* sender = nullptr, unsigned int event = 0);

    const ResumableGames& getGames() const { return games; }
    GameDetailsController* getGameDetailsController() const { return gameDetailsController.get(); }
    gx::extension::GXTableView* getTableView() const;
    gx::GXNode* getNode(const std::string& member) const;
    // The rows as the answer gave them (what _refreshGames hands on).
    void _setGames(const ResumableGames& list);
    void _refreshGames();

protected:
    ResumeOnlineGamesScreen();
    void _fillBindings(gx::extension::GXBBindings& bindings) override;
    void _didLoad() override;

private:
    void _reloadAndSelect();
    void _selectGame(const std::shared_ptr<const async::StatusReport>& row);
    void _launchGame(const std::shared_ptr<const async::StatusReport>& row);
    void _onStateAnswer(const std::shared_ptr<const async::StatusReport>& row, const std::error_code& error,
                        const std::shared_ptr<async::StatusReportWithState>& report);
    void _launchOwnEngine(const std::shared_ptr<async::StatusReportWithState>& report);
    void _onResumeFailed(const std::error_code& error);
    void _answerInvitation(bool accept);
    void _startListeningToInvitationAnswered();
    std::shared_ptr<const async::StatusReport> _shownRow() const;
    void _fillWithdrawRecord(const async::StatusReport& row);

    gx::GXSize cellSize;
    gx::GXNode* resumableGamesTableView = nullptr;
    gx::GXNode* openGamesSpinner = nullptr;
    gx::GXNode* noOpenGamesMessage = nullptr;
    ResumableGames games;
    gx::GXNode* yourTurnIndicator = nullptr;
    gx::GXNode* pendingIndicator = nullptr;
    gx::GXNode* resumableGameControllerRoot = nullptr;
    gx::GXObjectPtr<GameDetailsController> gameDetailsController;
    gx::GXNode* resumeButton = nullptr;
    gx::GXNode* acceptButton = nullptr;
    gx::GXNode* withdrawButton = nullptr;
    gx::GXNode* declineInvitationButton = nullptr;
    gx::GXNode* cancelInvitationButton = nullptr;
    std::int64_t initialGameId = 0;
    gx::extension::UISessionHolder resumeSessionHolder;
};

} // namespace kvapp
