#pragma once
// The online ranks panels of the leaderboard screen: one page of a
// leaderboard kept by the account service at a time, with paging by whole
// table heights, a filter group, and the signed-in player's banner (name,
// avatar, karma, score, rank) whose button jumps to the player's page.
// LeaderboardRanksPanelWorldwide ("LeaderboardRanksPanelWorldwide") shows a
// solo leaderboard's high scores by period (filter tags 0 day, 1 week,
// 2 ever) with the player-count tabs; LeaderboardRanksPanelELO
// ("LeaderboardRanksPanelELO") shows the rating ranking (tag 0
// provisional, other tags established), without tabs.
//
// Contract:
// - Rows per page: the table's height over the row height (at least 1).
// - While a page is asked for only the spinner shows (no table, empty
//   text or paging buttons).
// - Each load cancels the pending page request; a page answer sets the
//   offset to its first rank - 1. A new own-entry request cancels the
//   previous one. Destroying the panel cancels every pending request.
// - After creation the list is asked once, then again once the silent
//   sign-in has answered; without a signed-in player the banner stays
//   hidden and no own entry is asked for.
// - The player signed out while the panel is shown
//   ("ApplicationDidLoseOnlineAuthorizationNotifID"): the banner hides, the
//   own entry is no longer asked for and no row is marked as his.
// - A worldwide panel of a mode without an online leaderboard (not solo)
//   sends no request and shows the empty panel.
// - The banner's jump works only with an own rank of 1 or more.
// - Main thread only.
#include "kvoffline/LeaderboardRanksPanel.h"

#include "gxmanagers/AvatarManager.h"
#include "gxmanagers/OnlineProfileManager.h"

#include <memory>

namespace VRN {
class Highscore;
class WebService;
} // namespace VRN
namespace gx::extension {
class GXControlButton;
class GXRadioButtonGroup;
class KarmaIndicatorController;
} // namespace gx::extension
namespace authentication {
class OnlineSession;
}

namespace kvapp {

class LeaderboardRanksPanelOnline : public LeaderboardRanksPanel {
public:
    ~LeaderboardRanksPanelOnline() override;

    void updateDisplay() override;
    void selectPlayerCount(int32_t playerCount) override;
    virtual void loadOwnEntry() = 0;
    gx::extension::GXTableViewCell* tableCellAtIndex(gx::extension::GXTableView* table, unsigned int idx) override;

    unsigned int rowsPerPage() const;
    int32_t getPageOffset() const { return _pageOffset; }
    int32_t getOwnRank() const { return _ownRank; }
    int32_t getUserId() const { return _userId; }
    bool isBannerShown() const;
    // The last list request failed because the service could not be had (the empty panel says so).
    bool isServiceUnreachable() const { return _serviceUnreachable; }
    std::string getEmptyText() const;
    bool isNextShown() const;
    bool isPreviousShown() const;
    gx::extension::GXRadioButtonGroup* getFilterGroup() const;
    gx::extension::GXControlButton* getBannerButton() const;
    std::string getPlayerScoreText() const;
    std::string getPlayerRankText() const;

    void _goNext(gx::GXObject* sender = nullptr, unsigned int event = 0);
    void _goPrevious(gx::GXObject* sender = nullptr, unsigned int event = 0);
    void _showMeInRanks(gx::GXObject* sender = nullptr, unsigned int event = 0);

protected:
    explicit LeaderboardRanksPanelOnline(int32_t mode);
    void _fillBindings(gx::extension::GXBBindings& bindings) override;
    void _didLoad() override;
    void _postSetup();
    void _setupBanner(const std::shared_ptr<authentication::OnlineSession>& session);
    void _signedOut();
    void _setOwnRank(int32_t rank);
    // Drops the own entry's pending request and what it showed; false when
    // there is no signed-in player to ask for.
    bool _resetOwnEntry();
    // The page offset of a page whose first rank is given (ranks start at 1).
    static int32_t _offsetOfFirstRank(int32_t firstRank) { return firstRank > 0 ? firstRank - 1 : 0; }
    // Shows the own entry's score (rank 0 or no entry: "NotApplicable").
    void _showOwnEntry(const VRN::Highscore* entry, int32_t rank);
    int32_t _filterTag() const;
    void _startLoading();
    void _cancelRequests();
    virtual gx::extension::GXTableViewCell* _makeCell() = 0;

    gx::GXNode* filterGroup = nullptr;
    gx::GXNode* previousButton = nullptr;
    gx::GXNode* nextButton = nullptr;
    gx::GXNode* onlinePlayerSupport = nullptr;
    gx::GXNode* bannerButton = nullptr;
    gx::GXNode* avatar = nullptr;
    gx::GXNode* playerNameLabel = nullptr;
    gx::GXNode* playerScoreLabel = nullptr;
    gx::GXNode* playerRankLabel = nullptr;
    gx::GXObjectPtr<gx::extension::KarmaIndicatorController> _karma;
    gx::extension::AvatarRequestHandle _avatarRequest;
    int32_t _pageOffset = 0;
    int32_t _userId = 0;
    std::shared_ptr<VRN::WebService> _listRequest;
    std::shared_ptr<VRN::WebService> _ownRequest;
    int32_t _ownRank = -1;
    bool _serviceUnreachable = false;
    gx::GXSpriteFrame* _firstBannerFrame = nullptr;
    gx::GXSpriteFrame* _playerBannerFrame = nullptr;
    gx::GXObjectPtr<gx::extension::OnlineProfileManager> _profiles;
    gx::extension::OnlineProfileManager::Handle _profileRequest{0, 0};
};

class LeaderboardRanksPanelWorldwide : public LeaderboardRanksPanelOnline {
public:
    static gx::GXObjectPtr<LeaderboardRanksPanelWorldwide> create(int32_t mode, int32_t playerCount);

    void loadLeaderboard(int32_t playerCount) override;
    void loadOwnEntry() override;

protected:
    explicit LeaderboardRanksPanelWorldwide(int32_t mode) : LeaderboardRanksPanelOnline(mode) {}
    void _fillBindings(gx::extension::GXBBindings& bindings) override;
    gx::extension::GXTableViewCell* _makeCell() override;

private:
    std::string _leaderboardName() const;
    int32_t _period() const;
    void _goToOfflineCounterpart(gx::GXObject* sender, unsigned int event);
};

class LeaderboardRanksPanelELO : public LeaderboardRanksPanelOnline {
public:
    static gx::GXObjectPtr<LeaderboardRanksPanelELO> create();

    void loadLeaderboard(int32_t playerCount) override;
    void loadOwnEntry() override;

protected:
    LeaderboardRanksPanelELO() : LeaderboardRanksPanelOnline(-1) {}
    void _fillTabBindings(gx::extension::GXBBindings&) override {}
    std::string _titleModeName() const override { return "Online"; }
    gx::extension::GXTableViewCell* _makeCell() override;

private:
    int32_t _rankingList() const;
};

} // namespace kvapp
