#pragma once
// One seat of an online game in the game details: a banner in the seat's
// colour with the participant's name, portrait (a human or a bot frame),
// presence light and the karma, rank-score, games and clock indicators; a
// seat without a participant shows the pending look, the pending tag and the
// localised "PendingPlayer_Label". A participant, computer players included,
// shows the name the server gives it, also when that is empty.
//
// Contract:
// - create(participant or none, colour, presence manager or none) loads
//   "GameParticipantBannerController"; indicators whose elements the
//   layout lacks are removed.
// - The portrait is the participant's picture in the seat's colour (the
//   default picture of that colour when there is none).
// - Karma and rank score show only for a participant with at least one
//   game; the games count for a human participant (0 included); a bot's
//   clock never counts down.
// - setStatus: 1 assigned (name black), 2 pending (name blue 29,144,206),
//   other values neither tag (name black).
// - setClock(clock or none, clock mode): mode 1 shows the single-session
//   clock picture, others the turn picture; no clock hides the time.
// - Main thread only.
#include "groundfloor/NodeController.h"
#include "groundfloor/PresenceIndicator.h"

#include "asyncclient/ValueTypes.h"

#include <memory>

namespace VRN {
class PlayerColor;
}

namespace gx {
namespace extension {
class KarmaIndicatorController;
class RankScoreIndicatorController;
class NbGamesIndicatorController;
class TimerIndicatorController;
} // namespace extension
} // namespace gx

namespace kvapp {

class GameParticipantBannerController : public gx::extension::NodeController {
public:
    static gx::GXObjectPtr<GameParticipantBannerController>
    create(std::shared_ptr<const async::OnlinePlayer> participant, const VRN::PlayerColor* colour,
           gx::extension::PresenceManager* presenceManager);
    ~GameParticipantBannerController() override;

    void setStatus(int status);
    void setClock(std::shared_ptr<async::PlayerClock> clock, int clockMode);

    const std::shared_ptr<const async::OnlinePlayer>& getParticipant() const { return _participant; }
    const std::shared_ptr<async::PlayerClock>& getClock() const { return _clock; }
    gx::GXNode* getNode(const std::string& member) const;
    gx::extension::KarmaIndicatorController* getKarmaIndicator() const { return _karma.get(); }
    gx::extension::RankScoreIndicatorController* getRankScoreIndicator() const { return _rankScore.get(); }
    gx::extension::NbGamesIndicatorController* getGamesIndicator() const { return _games.get(); }
    gx::extension::TimerIndicatorController* getTimerIndicator() const { return _timer.get(); }
    gx::extension::PresenceIndicator& getPresenceIndicator() { return _presence; }

protected:
    GameParticipantBannerController(std::shared_ptr<const async::OnlinePlayer> participant,
                                    const VRN::PlayerColor* colour, gx::extension::PresenceManager* presenceManager);
    void _fillBindings(gx::extension::GXBBindings& bindings) override;
    void _didLoad() override;

private:
    void _showParticipant();
    std::string _shownName() const;
    void _loadIndicators();

    std::shared_ptr<const async::OnlinePlayer> _participant;
    const VRN::PlayerColor* _colour;
    std::string _colourName;
    std::shared_ptr<async::PlayerClock> _clock;
    gx::GXNode* banner = nullptr;
    gx::GXNode* playerNameLabel = nullptr;
    gx::GXNode* avatarPortrait = nullptr;
    gx::GXNode* avatarFrame = nullptr;
    gx::GXNode* avatarBotFrame = nullptr;
    gx::GXNode* pendingPortrait = nullptr;
    gx::GXNode* pendingTag = nullptr;
    gx::GXNode* assignedTag = nullptr;
    gx::GXNode* scoreIndicator = nullptr;
    gx::GXNode* scoreValueContainer = nullptr;
    gx::extension::PresenceIndicator _presence;
    gx::GXObjectPtr<gx::extension::KarmaIndicatorController> _karma;
    gx::GXObjectPtr<gx::extension::RankScoreIndicatorController> _rankScore;
    gx::GXObjectPtr<gx::extension::NbGamesIndicatorController> _games;
    gx::GXObjectPtr<gx::extension::TimerIndicatorController> _timer;
};

} // namespace kvapp
