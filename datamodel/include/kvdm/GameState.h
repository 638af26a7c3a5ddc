#pragma once
// Everything that changes during one game, with the primitive operations the
// rules use to change it and every query and legality test they ask.
#include "kvdm/EndOfGameOutcome.h"
#include "kvdm/GameBox.h"
#include "kvdm/GameStatistics.h"
#include "kvdm/Location.h"
#include "kvdm/Player.h"
#include "kvdm/RacePowerCombo.h"
#include "kvdm/Tokens.h"

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace pb {
class GameState;
}

namespace VRN {
class Notification;
class RandomGenerator;
}

namespace kvdm {

class GameState {
public:
    using NotificationSink = std::function<void(std::unique_ptr<VRN::Notification>)>;
    using StatisticsFactory = GameStatistics::TimePredicate;
    struct LocationEntry {
        Location location;
        int32_t tokenId;
    };
    struct MoveEntry {
        const Token* token;
        Location previous;
    };

    GameState();
    ~GameState();
    GameState(const GameState&) = delete;
    GameState& operator=(const GameState&) = delete;

    // ---- set-up
    static std::unique_ptr<GameState> create(std::shared_ptr<const GameBox> box);
    void setGameBox(std::shared_ptr<const GameBox> box);
    void shufflePiles(VRN::RandomGenerator& generator);
    void applyComponentPositions();
    void addPlayers(const std::vector<PlayerInfo>& infos);
    Tokens tokensInBox(const std::string& typeName, int count);

    // ---- turn and players
    void setActivePlayer(const Player& player);
    void setActiveCombo(const Player& player, const RacePowerCombo& combo);
    void setActiveComboDeclining();
    void setCurrentPlayer(const Player* player);
    void setPlayerState(EPlayerState state);
    void countTurnOf(const Player& player);

    // ---- combos, piles and coins
    RacePowerComboID nextComboId() const;
    void addComboToPile(const RacePowerComboID& id);
    void giveComboToPlayer(RacePowerCombo* combo, const Player& player);
    void discardCombo(RacePowerCombo* combo);
    void moveComboToDecline(RacePowerCombo* combo);
    void addCoinsOnCombo(const RacePowerCombo& combo, int amount);
    int coinsOnCombo(const RacePowerCombo& combo) const;
    const Tokens& comboTokens(const RacePowerCombo& combo) const;
    const Tokens& powerTokens(const Power* power) const;
    // Coins never go below zero: a debit larger than the purse empties it.
    void addCoins(Player& player, int amount, const RacePowerCombo* combo);
    int transferCoins(Player& from, Player& to, int amount, const RacePowerCombo* combo);

    // ---- tokens
    void moveToken(const Token* token, const Location& destination);
    Location tokenLocation(const Token* token) const;
    int tokenState(const Token* token) const;
    void setTokenState(const Token* token, int value);
    void beginMoveTransaction();
    void endMoveTransaction();
    void rollbackMoveTransaction();
    bool hasMoveTransaction() const { return _moveTransaction != nullptr; }

    // ---- defeated regions
    void setDefeatedTokens(const Region* region, std::unique_ptr<Tokens> tokens);
    const Tokens* defeatedTokens(const Region* region) const;
    RacePowerCombo* defeatedCombo(const Region* region);
    void forEachDefeatedRegion(const std::function<void(const Region*, const Tokens&, RacePowerCombo*)>& f);
    void clearDefeatedRegions() { _defeatedRegions.clear(); }
    const std::map<int, std::unique_ptr<Tokens>>& defeatedRegions() const { return _defeatedRegions; }

    // ---- last attack plan, notifications, statistics, outcome
    void setLastAttackPlan(const AttackPlanData& plan);
    void clearLastAttackPlan() { _lastAttackPlan.reset(); }
    const AttackPlanData* lastAttackPlan() const { return _lastAttackPlan.get(); }
    void setNotificationSink(NotificationSink sink) { _notificationSink = std::move(sink); }
    // Takes the sink away (for a search that must post nothing); give it back with setNotificationSink.
    NotificationSink releaseNotificationSink()
    {
        NotificationSink sink = std::move(_notificationSink);
        _notificationSink = nullptr;
        return sink;
    }
    void post(std::unique_ptr<VRN::Notification> notification);
    void setStatistics(std::shared_ptr<GameStatistics> statistics);
    void setEndOfGame(std::shared_ptr<const EndOfGameOutcome> outcome, std::shared_ptr<GameStatistics> statistics);
    std::shared_ptr<const EndOfGameOutcome> endOfGameOutcome() const { return _outcome; }
    std::shared_ptr<GameStatistics> getStatistics() const { return _statistics; }

    // ---- export and restore
    void exportTo(pb::GameState& message) const;
    // Makes this state equal to the message. A message naming a region off
    // the board, a token or combo the box does not have, or a seat beyond the
    // players is refused with std::system_error carrying the "Game data is
    // corrupted" code, and this state is left exactly as it was.
    void restore(const pb::GameState& message, const StatisticsFactory& statisticsFactory);

    // ---- legality tests
    bool canAttackRegion(const Token* token, const Region* region, std::unique_ptr<const AttackModifier> modifier);
    bool canPickCombo(const RacePowerCombo& combo) const;
    bool canGoInDecline() const;
    bool canFinishCurrentState();
    bool canPayCoins(int coins, const Location& destination) const;
    bool canCopyPower(const Power* power) const;
    bool canRollDie() const;
    bool canRedeployToken(const Token* token, const Location& destination);
    bool canTakeToken(const Token* token);

    // ---- phase queries
    bool canMoveTokens() const;
    bool isInConquestPhase() const;
    bool isAbandonState() const;
    bool hasActivePlayer() const { return _activePlayer != nullptr; }

    // ---- players and turns
    Player* activePlayer() const { return _activePlayer; }
    Player* currentPlayer() const { return _currentPlayer ? _currentPlayer : _activePlayer; }
    Player* explicitCurrentPlayer() const { return _currentPlayer; }
    Player* nextPlayer(const Player& player) const;
    Player* player(int seat) const;          // std::out_of_range beyond the slots
    size_t playerCount() const { return _players.size(); }
    const std::vector<std::unique_ptr<Player>>& players() const { return _players; }
    int maxNbrTurns() const;
    static int defaultMaxNbrTurns(int playerCount);
    bool hasReachedTurnLimit() const { return _turn >= maxNbrTurns(); }
    bool isLastTurn() const;
    RacePowerCombo* activePlayerLiveCombo() const;

    EPlayerState playerState() const { return _playerState; }
    RacePowerCombo* activeCombo() const { return _activeCombo; }
    int turn() const { return _turn; }
    int firstPlayer() const { return _firstPlayer; }
    void setFirstPlayer(int seat) { _firstPlayer = seat; }
    void setTurn(int turn) { _turn = turn; }
    int dieValue() const { return _dieValue; }
    void setDieValue(int value) { _dieValue = value; }
    unsigned lootShuffleValue() const { return _lootShuffleValue; }
    void setLootShuffleValue(unsigned value) { _lootShuffleValue = value; }

    // ---- regions
    // Inline: the rules ask it for nearly every region they look at.
    RegionState* regionState(const Region* region) const
    {
        const int i = region ? region->index() : -1;
        return i >= 0 && static_cast<size_t>(i) < _regions.size() ? _regions[static_cast<size_t>(i)].get() : nullptr;
    }
    const std::vector<std::unique_ptr<RegionState>>& regionStates() const { return _regions; }
    const Tokens& regionTokens(const Region* region) const;
    Tokens regionTokensOfType(const Region* region, const std::string& typeName) const;
    int regionDefence(const Region* region) const;
    bool isRegionProtected(const Region* region);
    const RaceToken* raceTokenInRegion(const Region* region) const;
    int raceTokenCount(const Region* region) const;
    int raceTokensOnBoard(const Race* race) const;
    RacePowerCombo* occupyingCombo(const Region* region);
    std::vector<const Region*> regionsOccupiedBy(const RacePowerCombo& combo);
    std::vector<const Region*> regionsOccupiedByOthers(const RacePowerCombo& combo);

    // ---- combos and tokens
    RacePowerCombo* comboOfTokens(const Tokens& tokens);
    RacePowerCombo* comboWithRace(const Race* race) const;
    RacePowerCombo* comboWithComponent(const ComboComponent* component) const;
    RacePowerCombo* comboWithPower(const Power* power) const { return comboWithComponent(power); }
    RacePowerCombo* liveComboById(const RacePowerComboID& id) const;
    RacePowerCombo* pileComboById(const RacePowerComboID& id) const;
    Player* ownerOfRaceToken(const Token* token);
    int handRaceTokenCount(const Race* race);
    void forEachCombo(const std::function<void(const RacePowerCombo&)>& f) const;
    bool canRedeployDefeatedTroops(const Player& player);
    int netPickCost(const RacePowerCombo& combo) const;
    AttackPlan attackPlan(const Token* token, const Region* region);
    AttackPlan newAttackPlan();
    AttackPlanPool& attackPlanPool() { return _attackPlanPool; }

    // ---- plain access
    const GameBox& gameBox() const { return *_gameBox; }
    std::shared_ptr<const GameBox> gameBoxPtr() const { return _gameBox; }
    const Board& board() const { return _gameBox->board(); }
    const ComboList& pile() const { return _pile; }
    const std::vector<const Race*>& racePile() const { return _racePile; }
    const std::vector<const Power*>& powerPile() const { return _powerPile; }
    const std::vector<LocationEntry>& locationIndex() const { return _locationIndex; }
    const std::map<int, int>& tokenStates() const { return _tokenStates; }
    const std::map<RacePowerComboID, ComboStack>& comboStacks() const { return _comboStacks; }
    const std::vector<MoveEntry>* moveTransaction() const { return _moveTransaction.get(); }

private:
    void populateBoard();
    Player* playerSlot(const Player* p) const;
    Tokens* listOf(const Location& location);
    void restoreInto(const pb::GameState& message, const StatisticsFactory& statisticsFactory);
    void swapWith(GameState& other);
    void addIndexEntry(const Token* token, const Location& location);
    // One entry per token of the box, so a token's entry is found by its id
    // alone; an id outside the box falls back to a search.
    void resetLocationIndex();
    void indexTokenTypes();
    LocationEntry* entryOf(int tokenId);
    const LocationEntry* entryOf(int tokenId) const;
    // Rebuilt whenever a player's live combos change.
    void reindexCombos();

    std::vector<std::unique_ptr<Player>> _players;
    Player* _activePlayer = nullptr;
    EPlayerState _playerState = EPlayerState::BeforeStart;
    Player* _currentPlayer = nullptr;
    RacePowerCombo* _activeCombo = nullptr;
    int32_t _dieValue = 4;
    uint32_t _lootShuffleValue = 0;
    ComboList _pile;
    std::vector<std::unique_ptr<RegionState>> _regions;
    int32_t _turn = 0;
    int32_t _firstPlayer = 0;
    std::map<int, std::unique_ptr<Tokens>> _defeatedRegions;
    std::shared_ptr<const GameBox> _gameBox;
    std::vector<const Race*> _racePile;
    std::vector<const Power*> _powerPile;
    std::vector<LocationEntry> _locationIndex;
    std::vector<int32_t> _firstEntryOfType; // by token type id; -1: none
    std::map<int, int> _tokenStates;
    static constexpr int kRaceSlots = 100;
    std::array<int32_t, kRaceSlots> _raceTokensOnBoard{};
    // Per race index: the live combo comboWithRace answers (the first in seat
    // and list order), so the rules' many look-ups scan no player.
    std::array<RacePowerCombo*, kRaceSlots> _comboByRace{};
    std::unique_ptr<std::vector<MoveEntry>> _moveTransaction;
    std::map<RacePowerComboID, ComboStack> _comboStacks;
    std::shared_ptr<GameStatistics> _statistics;
    std::shared_ptr<const EndOfGameOutcome> _outcome;
    std::unique_ptr<AttackPlanData> _lastAttackPlan;
    NotificationSink _notificationSink;
    AttackPlanPool _attackPlanPool;
    std::map<int, Tokens> _powerTokens;
};

} // namespace kvdm
