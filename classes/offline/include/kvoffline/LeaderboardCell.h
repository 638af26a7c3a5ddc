#pragma once
// One row of a ranks panel: rank, player name and score of a leaderboard
// entry, loaded from the layout "LeaderboardCell".
//
// Contract:
// - setHighscore(rank, entry, highlighted) shows the rank and the score as
//   whole numbers and the entry's name, hides the avatar and shows the
//   highlight exactly when asked. The entry is not owned: the panel's
//   leaderboard keeps it alive while the cell shows it.
// - Main thread only.
#include "groundfloor/GXLoadableTableViewCell.h"

namespace VRN {
class Highscore;
}

namespace kvapp {

class LeaderboardCell : public gx::extension::GXLoadableTableViewCell {
public:
    static LeaderboardCell* create();
    ~LeaderboardCell() override;

    void setHighscore(int rank, const VRN::Highscore* entry, bool highlighted);
    virtual void showScore();

    const VRN::Highscore* getEntry() const { return _entry; }
    std::string getRankText() const;
    std::string getPlayerNameText() const;
    std::string getScoreText() const;
    bool isHighlighted() const;

protected:
    LeaderboardCell() = default;
    void _fillBindings(gx::extension::GXBBindings& bindings) override;

    gx::GXNode* rankingLabel = nullptr;
    gx::GXNode* avatarContainer = nullptr;
    gx::GXNode* avatarPortrait = nullptr;
    gx::GXNode* playerNameLabel = nullptr;
    gx::GXNode* scoreLabel = nullptr;
    gx::GXNode* highlight = nullptr;
    const VRN::Highscore* _entry = nullptr;
};

} // namespace kvapp
