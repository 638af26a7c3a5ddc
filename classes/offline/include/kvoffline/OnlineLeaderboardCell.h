#pragma once
// Rows of the online ranks panels. OnlineLeaderboardCell ("OnlineLeaderboardCell")
// adds the player's avatar to a leaderboard row; ELOLeaderboardCell
// ("ELOLeaderboardCell") shows the score as a rank score and the player's
// karma and games played from the player's online profile.
//
// Contract:
// - setEntry(rank, entry, user id, highlighted, profile manager) shows an
//   online entry: the row as setHighscore does, then, for a user id other
//   than 0, the avatar once it arrives. Setting a new entry and the table's
//   reset cancel the pending avatar and profile requests first, so an
//   answer for a former row never reaches the cell.
// - The ELO cell asks the profile manager for users above 0 and uses an
//   answer only for its current user; no profile hides karma and games.
// - Main thread only.
#include "kvoffline/LeaderboardCell.h"

#include "gxmanagers/AvatarManager.h"
#include "gxmanagers/OnlineProfileManager.h"

namespace gx::extension {
class KarmaIndicatorController;
class NbGamesIndicatorController;
class RankScoreIndicatorController;
} // namespace gx::extension

namespace kvapp {

class OnlineLeaderboardCell : public LeaderboardCell {
public:
    static OnlineLeaderboardCell* create();
    ~OnlineLeaderboardCell() override;

    virtual void setEntry(int rank, const VRN::Highscore* entry, int32_t userId, bool highlighted,
                          gx::extension::OnlineProfileManager* profiles);
    void reset() override;

    int32_t getUserId() const { return _userId; }
    bool isAvatarShown() const;

protected:
    OnlineLeaderboardCell() = default;
    void _cancelRequests();

    int32_t _userId = 0;
    gx::extension::AvatarRequestHandle _avatarRequest;
    gx::extension::OnlineProfileManager::Handle _profileRequest{0, 0};
    gx::GXObjectPtr<gx::extension::OnlineProfileManager> _profiles;
};

class ELOLeaderboardCell : public OnlineLeaderboardCell {
public:
    static ELOLeaderboardCell* create();
    ~ELOLeaderboardCell() override;

    void setEntry(int rank, const VRN::Highscore* entry, int32_t userId, bool highlighted,
                  gx::extension::OnlineProfileManager* profiles) override;
    void showScore() override;

    gx::extension::KarmaIndicatorController* getKarmaIndicator() const { return _karma.get(); }
    gx::extension::RankScoreIndicatorController* getRankScoreIndicator() const { return _rankScore.get(); }
    gx::extension::NbGamesIndicatorController* getGamesIndicator() const { return _games.get(); }

protected:
    ELOLeaderboardCell() = default;
    void _fillBindings(gx::extension::GXBBindings& bindings) override;
    void onLayoutLoaded(gx::GXNode* root) override;

private:
    gx::GXObjectPtr<gx::extension::KarmaIndicatorController> _karma;
    gx::GXObjectPtr<gx::extension::RankScoreIndicatorController> _rankScore;
    gx::GXObjectPtr<gx::extension::NbGamesIndicatorController> _games;
};

} // namespace kvapp
