#pragma once
// The panel that shows one online game (embedded in its host's layout: the
// resume screen, the arena, the in-game information panel): its mode and
// clock, one participant banner per seat in the host's five
// "participantBannerContainer" nodes, the strip of expansion icons, and the
// ranked and auto-redeploy indicators. SmallExpansionsController is the
// strip: one "exp-<identifier>-on.jpg" icon per expansion pack, placed by
// its container's layout strategy.
//
// Contract:
// - The host calls prepareEmbeddedLoading in its _fillBindings and
//   completeEmbeddedLoadingWithNode(root) in its _didLoad.
// - setGameDetails(none) fades the panel out (0.15 s) and empties it;
//   again while fading or hidden does nothing more. A game during the
//   fade-out stops it and shows at the opacity reached; a hidden panel
//   fades in from 0.
// - Seats: one banner per player (the local player's without presence),
//   pending banners up to the options' player count; seats beyond the
//   containers have no banner. An invitation shows each seat's answer
//   (2 unanswered, 1 accepted, 0 refused); a report without invitation
//   details shows none. An invitation's clock is its time-out less the
//   time since the game was made (negative: stopped).
// - Options that do not parse leave the panel empty.
// - Registered by class name "kvapp::GameDetailsController" (the in-game
//   information panel makes it by name).
// - Main thread only.
#include "kvingame/panels/InGameInfoController.h"

#include "groundfloor/NodeController.h"
#include "groundfloor/PresenceIndicator.h"

#include "asyncclient/ValueTypes.h"

#include <functional>
#include <memory>
#include <vector>

namespace VRN {
class DynObjectClass;
}

namespace gx {
class GXSprite;
namespace extension {
class OutOfGamePresenceManager;
class TimerIndicatorController;
} // namespace extension
} // namespace gx

namespace kvapp {

class GameParticipantBannerController;

class SmallExpansionsController : public gx::extension::NodeController {
public:
    static gx::GXObjectPtr<SmallExpansionsController> create();
    void setExpansions(const std::vector<const VRN::DynObjectClass*>& packs);
    const std::vector<gx::GXObjectPtr<gx::GXSprite>>& getSprites() const { return _expansionSprites; }

private:
    SmallExpansionsController() = default;
    std::vector<gx::GXObjectPtr<gx::GXSprite>> _expansionSprites;
};

class GameDetailsController : public gx::extension::NodeController, public GameDetailsView {
    VRN_DECLARE_DYNCLASS
public:
    static constexpr int kSeats = 5;
    // Seconds since 1970, for the invitation clock (a seam for tests).
    static std::function<std::int64_t()> now;

    static gx::GXObjectPtr<GameDetailsController> create();
    ~GameDetailsController() override;

    void setPresenceManager(gx::extension::OutOfGamePresenceManager* manager);
    void setPresenceManager(gx::GXObject* manager) override;
    void setGameDetails(const std::shared_ptr<const async::GameDetails>& details) override;

    const std::shared_ptr<const async::GameDetails>& getGameDetails() const { return _gameDetails; }
    const std::vector<gx::GXObjectPtr<GameParticipantBannerController>>& getBanners() const { return _banners; }
    gx::extension::TimerIndicatorController* getTimerIndicator() const { return _timer.get(); }
    SmallExpansionsController* getSmallExpansions() const { return _smallExpansions.get(); }
    gx::GXNode* getGameModeIndicator() const { return gameModeIndicator; }
    gx::GXNode* getRankedIndicator() const { return rankedIndicator; }
    gx::GXNode* getAutoRedeployIndicator() const { return gameAutoRedeployIndicator; }
    bool isHiding() const { return _hiding; }

protected:
    GameDetailsController() = default;
    void _fillBindings(gx::extension::GXBBindings& bindings) override;
    void _didLoad() override;

private:
    void _hide();
    void _clearBanners();
    void _showClock(const async::StatusReport* status, int gameMode);
    void _addBanners(const async::GameDetails& details, const async::StatusReport* status, int seats);
    void _addBanner(int seat, std::shared_ptr<const async::OnlinePlayer> player,
                    gx::extension::PresenceManager* presence);
    void _showRoot();

    gx::extension::PresenceManager* _presenceManager = nullptr; // retained
    std::shared_ptr<const async::GameDetails> _gameDetails;
    bool _hiding = false;
    gx::GXNode* gameModeIndicator = nullptr;
    gx::GXObjectPtr<gx::extension::TimerIndicatorController> _timer;
    std::vector<gx::GXObjectPtr<gx::GXNode>> participantBannerContainers;
    std::vector<gx::GXObjectPtr<GameParticipantBannerController>> _banners;
    gx::GXNode* expansionsContainer = nullptr;
    gx::GXObjectPtr<SmallExpansionsController> _smallExpansions;
    gx::GXNode* rankedIndicator = nullptr;
    gx::GXNode* gameAutoRedeployIndicator = nullptr;
    gx::GXNode* gameNameLabel = nullptr;
};

} // namespace kvapp
