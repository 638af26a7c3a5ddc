#pragma once
// Three small pieces of the online game screen:
// - KVInGamePresenceManager: the presence of one online game's players, by
//   the account ids the game's engine holds for its seats (seat -1 and user
//   0 without a game).
// - WaitForServerResponseController ("WaitForServerResponseController"):
//   the panel over the game while the engine waits too long for the server;
//   its cancel button calls the cancel handler (none: nothing). Between
//   takeKeys and releaseKeys it holds the keys as a dialog: the focus stays
//   on its button, and Escape presses it.
// - GoToNextOnlineGameController ("GoToNextOnlineGameController"): the
//   corner panel that leads to the next online game waiting for the player,
//   with a badge counting the games waiting (the current one left out).
//
// Contract:
// - GoToNextOnlineGameController::update(gameId, info): no game or no list
//   hides the panel and the badge; a current game that is not in the list
//   or not turn based changes nothing; otherwise the next game (one waiting
//   for the player first, searched after the current game and round to it)
//   is shown, with badge, pulse and slide when it waits for the player;
//   without one the panel keeps its state.
// - goToNextGame resumes the next game through the online games manager
//   (its screen replaces this one); nothing without one.
// - Main thread only.
#include "onlineui/games/OnlineGamesManager.h"
#include "onlineui/players/PresenceManagers.h"

#include "kvoffline/BadgeController.h"

#include "groundfloor/NodeController.h"
#include "groundfloor/PanelFocus.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace kvdm {
class Game;
}

namespace kvapp {

class KVInGamePresenceManager : public gx::extension::InGamePresenceManager {
public:
    static gx::GXObjectPtr<KVInGamePresenceManager> create(std::shared_ptr<kvdm::Game> game, std::int64_t gameId);

    void detachGame() { _game.reset(); }
    std::int64_t getGameId() const override { return _gameId; }
    int getPlayerId(int playerIndex) const override { return getUserOfSeat(playerIndex); }
    int getPlayerIndex(int playerId) const override { return getSeatOfUser(playerId); }
    int getSeatOfUser(int userId) const;
    int getUserOfSeat(int seat) const;

private:
    KVInGamePresenceManager(std::shared_ptr<kvdm::Game> game, std::int64_t gameId)
        : _game(std::move(game)), _gameId(gameId)
    {}
    std::shared_ptr<kvdm::Game> _game;
    std::int64_t _gameId;
};

class WaitForServerResponseController : public gx::extension::NodeController {
public:
    using CancelHandler = std::function<void(WaitForServerResponseController*)>;
    static gx::GXObjectPtr<WaitForServerResponseController> create();
    ~WaitForServerResponseController() override;
    void setCancelHandler(CancelHandler handler) { _cancel = std::move(handler); }
    void _onCancel(gx::GXObject* sender = nullptr, unsigned int event = 0);
    // Once laid over the game, and as it goes.
    void takeKeys()
    {
        _keys.open(getRootNode(), [this] { _onCancel(); });
    }
    void releaseKeys() { _keys.closed(); }

protected:
    WaitForServerResponseController() = default;
    void _fillBindings(gx::extension::GXBBindings& bindings) override;
    void _didLoad() override;

private:
    CancelHandler _cancel;
    gx::GXNode* _cancelButton = nullptr;
    gx::extension::PanelFocus _keys;
};

class GoToNextOnlineGameController : public gx::extension::NodeController {
public:
    using GamesInfo = gx::extension::OnlineGamesManager::GamesInfo;
    static gx::GXObjectPtr<GoToNextOnlineGameController> create();
    ~GoToNextOnlineGameController() override;

    void update(std::int64_t gameId, const std::shared_ptr<const GamesInfo>& gamesInfo);
    void goToNextGame(gx::GXObject* sender = nullptr, unsigned int event = 0);

    std::int64_t getNextGameId() const { return nextGameId; }
    gx::extension::BadgeController* getBadge() const { return badgeHolder.getBadge(); }
    gx::GXNode* getBadgeNode() const { return badgeHolder.getOwner(); }
    gx::GXNode* getSlidingContent() const { return slidingContent; }
    gx::GXNode* getIndicator() const { return goingToNextGameIndicator; }
    int getShownCount() const { return shownCount; }

protected:
    GoToNextOnlineGameController() = default;
    void _fillBindings(gx::extension::GXBBindings& bindings) override;
    void _didLoad() override;

private:
    std::int64_t nextGameId = 0;
    gx::GXNode* slidingContent = nullptr;
    gx::GXNode* goingToNextGameIndicator = nullptr;
    gx::GXNode* badgeHost = nullptr;
    gx::GXNode* button = nullptr;
    gx::extension::BadgeHolder badgeHolder;
    float badgeScale = 1.0f;
    int shownCount = -1;
};

} // namespace kvapp
