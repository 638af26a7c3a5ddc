/*
 * Collects the statistics of a game, per player and per combo, and copies them to and from
 * protobuf messages. The event methods reach a combo's record through entryFor, which creates the
 * player entry and the record when they are first needed, whereas playerStatistics only looks up.
 * Players are stored by seat, so a position in the list is a player id. A record keeps one score
 * slot per turn, counted from its first turn. Activation times come from one clock shared by all
 * GameStatistics objects.
 */
#include "kvdm/GameStatistics.h"

#include "kvdm/Player.h"

#include <algorithm>
#include <chrono>
#include <numeric>

#include "gameObjects.pb.h"

namespace kvdm {

namespace {
// Returns a reference to the function-local static so that setClock can replace it. The default
// yields whole seconds since the system clock's epoch.
std::function<int64_t()>& clock()
{
    static std::function<int64_t()> c = [] {
        return static_cast<int64_t>(std::chrono::duration_cast<std::chrono::seconds>(
                                        std::chrono::system_clock::now().time_since_epoch())
                                        .count());
    };
    return c;
}
} // namespace

// The replacement applies to every GameStatistics in the process. An empty function would make the
// next time reading throw std::bad_function_call.
void GameStatistics::setClock(std::function<int64_t()> c)
{
    clock() = std::move(c);
}

int32_t ComboStatistics::bestTurnScore() const
{
    return scorePerTurn.empty() ? 0 : *std::max_element(scorePerTurn.begin(), scorePerTurn.end());
}

// A turn without score between two scored turns counts as 0. Scores of 5 on turn 2 and 3 on turn 4
// are stored as 5, 0, 3, so the worst turn is 0.
int32_t ComboStatistics::worstTurnScore() const
{
    return scorePerTurn.empty() ? 0 : *std::min_element(scorePerTurn.begin(), scorePerTurn.end());
}

int32_t ComboStatistics::totalScore() const
{
    return std::accumulate(scorePerTurn.begin(), scorePerTurn.end(), 0);
}

void ComboStatistics::recordTurn(int turn)
{
    // 0 means that no turn is recorded yet. Once set, firstTurn must stay put, because the slots
    // of scorePerTurn are counted from it.
    if (firstTurn == 0)
        firstTurn = turn;
    if (lastTurn < turn)
        lastTurn = turn;
}

// The strict comparison lets the lowest seat win a tie: counts 0, 2, 2 give {1, 2}. Without any
// attack the result is {-1, 0}.
std::pair<int, int32_t> PlayerStatistics::mostAttackedPlayer() const
{
    int index = -1;
    int32_t best = 0;
    for (size_t i = 0; i < attacksPerPlayer.size(); ++i)
        if (attacksPerPlayer[i] > best) {
            best = attacksPerPlayer[i];
            index = static_cast<int>(i);
        }
    return {index, best};
}

std::shared_ptr<GameStatistics> GameStatistics::create(int playerCount, TimePredicate predicate)
{
    auto stats = std::make_shared<GameStatistics>();
    stats->_timePredicate = std::move(predicate);
    for (int i = 0; i < playerCount; ++i)
        stats->_players.push_back(std::make_shared<PlayerStatistics>());
    return stats;
}

std::shared_ptr<GameStatistics> GameStatistics::fromMessage(const pb::GameStatistics& message, TimePredicate predicate)
{
    // Start with no players, because each one in the message is appended below and its position
    // becomes its seat.
    auto stats = create(0, std::move(predicate));
    for (const auto& p : message.player_statistics()) {
        auto player = std::make_shared<PlayerStatistics>();
        for (const auto& c : p.combo_statistics()) {
            auto combo = std::make_unique<ComboStatistics>();
            combo->comboId = RacePowerComboID(c.combo_id());
            combo->scorePerTurn.assign(c.score_per_turn().begin(), c.score_per_turn().end());
            combo->firstTurn = c.first_turn();
            combo->lastTurn = c.last_turn();
            combo->elapsedActivationTime = c.elapsed_activation_time();
            player->combos.push_back(std::move(combo));
        }
        player->attacksPerPlayer.assign(p.nb_attacks_per_player().begin(), p.nb_attacks_per_player().end());
        stats->_players.push_back(std::move(player));
    }
    return stats;
}

void GameStatistics::toMessage(pb::GameStatistics& message) const
{
    // Clearing first keeps a reused message from collecting the players twice. Players and combos
    // are then written in list order, which must survive: the position of a player is its id, and
    // the last combo is the one scoreAddedToLastCombo uses.
    message.clear_player_statistics();
    for (const auto& p : _players) {
        auto* pm = message.add_player_statistics();
        for (const auto& c : p->combos) {
            auto* cm = pm->add_combo_statistics();
            c->comboId.toPb(*cm->mutable_combo_id());
            for (int32_t s : c->scorePerTurn)
                cm->add_score_per_turn(s);
            cm->set_first_turn(c->firstTurn);
            cm->set_last_turn(c->lastTurn);
            cm->set_elapsed_activation_time(c->elapsedActivationTime);
        }
        for (int32_t a : p->attacksPerPlayer)
            pm->add_nb_attacks_per_player(a);
    }
}

std::shared_ptr<PlayerStatistics> GameStatistics::playerStatistics(int playerId) const
{
    if (playerId < 0 || static_cast<size_t>(playerId) >= _players.size())
        return nullptr;
    return _players[static_cast<size_t>(playerId)];
}

// Grows the list up to the seat: id 3 with two players present adds two empty entries. The id must
// not be negative, since the cast would turn it into a huge size; callers check the seat first.
PlayerStatistics& GameStatistics::ensurePlayer(int id)
{
    while (_players.size() <= static_cast<size_t>(id))
        _players.push_back(std::make_shared<PlayerStatistics>());
    return *_players[static_cast<size_t>(id)];
}

// Finds the combo's record by id or creates it. Returns null when the combo has no player or the
// seat is negative. The pointer stays valid when more combos are added, because the vector holds
// unique_ptrs and not the records themselves.
ComboStatistics* GameStatistics::entryFor(int turn, const RacePowerCombo& combo)
{
    if (!combo.player() || combo.player()->seat() < 0)
        return nullptr;
    PlayerStatistics& player = ensurePlayer(combo.player()->seat());
    RacePowerComboID id = combo.comboId();
    for (auto& c : player.combos)
        if (c->comboId == id)
            return c.get();
    auto record = std::make_unique<ComboStatistics>();
    record->comboId = id;
    if (player.combos.empty()) {
        // Every player starts with 5 coins; they count for the first combo.
        record->recordTurn(turn);
        // With firstTurn just set to this turn the slot is 0, so a first combo on turn 1 that then
        // earns 7 coins shows 12 for that turn.
        size_t at = static_cast<size_t>(std::max(0, turn - record->firstTurn));
        if (record->scorePerTurn.size() <= at)
            record->scorePerTurn.resize(at + 1, 0);
        record->scorePerTurn[at] += 5;
    }
    player.combos.push_back(std::move(record));
    return player.combos.back().get();
}

void GameStatistics::comboActivated(int turn, const RacePowerCombo& combo)
{
    // Without a time predicate nothing is measured; the turn is recorded all the same.
    bool measured = _timePredicate && combo.player() && _timePredicate(*combo.player());
    ComboStatistics* record = entryFor(turn, combo);
    if (!record)
        return;
    // activationStart 0 means that no measurement is running. A repeated activation keeps the
    // earlier start.
    if (measured && record->activationStart == 0)
        record->activationStart = clock()();
    record->recordTurn(turn);
}

void GameStatistics::comboDeactivated(const RacePowerCombo& combo)
{
    if (!_timePredicate || !combo.player() || !_timePredicate(*combo.player()))
        return;
    // Look up without creating: a player with no entry has no running measurement to stop.
    auto player = playerStatistics(combo.player()->seat());
    if (!player)
        return;
    for (auto& c : player->combos)
        if (c->comboId == combo.comboId() && c->activationStart != 0) {
            // Add to the total, as a combo can be active several times: a start at 100 and an end
            // at 130 add 30 seconds. Resetting the start lets the next activation begin a new
            // measurement.
            c->elapsedActivationTime += clock()() - c->activationStart;
            c->activationStart = 0;
        }
}

void GameStatistics::attackCounted(const Player& attacker, const Player& defender)
{
    if (attacker.seat() < 0 || defender.seat() < 0)
        return;
    PlayerStatistics& p = ensurePlayer(attacker.seat());
    // Indexed by the defender's seat. A first attack on seat 3 gives 0, 0, 0, 1.
    if (p.attacksPerPlayer.size() <= static_cast<size_t>(defender.seat()))
        p.attacksPerPlayer.resize(static_cast<size_t>(defender.seat()) + 1, 0);
    ++p.attacksPerPlayer[static_cast<size_t>(defender.seat())];
}

namespace {
void addScore(ComboStatistics& record, int turn, int coins)
{
    // Must come before the index is computed, because it may set firstTurn. With firstTurn 2, turn
    // 4 goes to slot 2 and the gap is filled with zeros; a turn before firstTurn is clamped to
    // slot 0.
    record.recordTurn(turn);
    size_t at = static_cast<size_t>(std::max(0, turn - record.firstTurn));
    if (record.scorePerTurn.size() <= at)
        record.scorePerTurn.resize(at + 1, 0);
    record.scorePerTurn[at] += coins;
}
} // namespace

void GameStatistics::scoreAdded(int turn, const RacePowerCombo& combo, int coins)
{
    if (ComboStatistics* record = entryFor(turn, combo))
        addScore(*record, turn, coins);
}

// The last combo is the one whose record was created last, not the one that scored last. Does
// nothing when the player has no entry or no combo.
void GameStatistics::scoreAddedToLastCombo(int turn, const Player& player, int coins)
{
    auto stats = playerStatistics(player.seat());
    if (!stats || stats->combos.empty())
        return;
    addScore(*stats->combos.back(), turn, coins);
}

} // namespace kvdm
