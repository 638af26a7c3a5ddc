/*
 * Checks a received replay before use, records each applied action in it, and rebuilds a rules
 * engine from it. The checks throw without changing anything, and replayGame relies on them when
 * it indexes the actions. recordReplayAction keeps what replayGame later reads: each action's
 * position and, per seat, how many actions existed when that seat last acted. That count is the
 * point where silent catching up ends and showing begins.
 */
#include "kvlocalengine/GameReplay.h"

#include "kvdm/ErrorCodes.h"
#include "kvdm/GameStatistics.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>

#include <cstdint>
#include <limits>
#include <string>
#include <system_error>

#include "gameEvent.pb.h"
#include "gameObjects.pb.h"

namespace kvdm {

namespace {

// Far beyond any game's turns; keeps per-turn tables small.
constexpr int kMaxTurnValue = 1000;

[[noreturn]] void corrupted(const std::string& what)
{
    throw std::system_error(make_error_code(kGameDataCorrupted), what);
}

bool validSeat(long long seat, int playerCount) { return seat >= 0 && seat < playerCount; }

} // namespace

void validateReplay(const pb::ClientReplay& replay, int playerCount)
{
    if (!replay.has_game_state())
        corrupted("replay without a start state");
    // replayGame casts the seed to 32 bits; a wider one would be cut to another seed without
    // notice.
    if (replay.seed() > std::numeric_limits<uint32_t>::max())
        corrupted("replay seed out of range");
    const int n = replay.action_size();
    for (int i = 0; i < n; ++i) {
        const auto& action = replay.action(i);
        // Position and index must agree: three actions carry 0, 1 and 2, so one that is doubled,
        // swapped or dropped from the middle shows up here.
        if (!action.has_server_event() || !action.has_index() || action.index() != i)
            corrupted("replay action " + std::to_string(i) + " out of order or empty");
        if (!validSeat(action.player_id(), playerCount))
            corrupted("replay action " + std::to_string(i) + " for unknown seat " +
                      std::to_string(action.player_id()));
    }
    if (replay.player_last_action_index_size() != playerCount)
        corrupted("replay seat entries do not match the players");
    // An entry is a count, not an index, so n itself is allowed: with 5 actions, 5 means that
    // nothing is left to show to that seat.
    for (int32_t last : replay.player_last_action_index())
        if (last < 0 || last > n)
            corrupted("replay seat entry " + std::to_string(last) + " beyond the actions");
    // Also a count: this many leading actions are already contained in the start state.
    if (replay.game_state_action_index() < 0 || replay.game_state_action_index() > n)
        corrupted("replay snapshot index beyond the actions");
}

void validateStatistics(const pb::GameStatistics& statistics, int playerCount)
{
    if (statistics.player_statistics_size() > playerCount)
        corrupted("statistics for more players than the game has");
    for (const auto& player : statistics.player_statistics()) {
        if (player.nb_attacks_per_player_size() > playerCount)
            corrupted("statistics attack table too large");
        for (const auto& combo : player.combo_statistics()) {
            if (combo.score_per_turn_size() > kMaxTurnValue || combo.first_turn() < -1 ||
                combo.first_turn() > kMaxTurnValue || combo.last_turn() < -1 || combo.last_turn() > kMaxTurnValue)
                corrupted("statistics turns out of range");
        }
    }
}

void validateServerEvent(const pb::GameEvent& event, int playerCount)
{
    // The event id doubles as the number of the protobuf extension that holds the event's data, so
    // an id without a registered extension cannot be read here.
    if (!event.GetReflection()->FindKnownExtensionByNumber(event.eventid()))
        corrupted("unknown event " + std::to_string(event.eventid()));
    if (event.eventid() == EventId::WaitingForPlayer) {
        if (!event.HasExtension(pb::WaitingForPlayerEvent::extensionID))
            corrupted("wait without its seat");
        const auto& wait = event.GetExtension(pb::WaitingForPlayerEvent::extensionID);
        if (!validSeat(wait.player_id(), playerCount))
            corrupted("wait for unknown seat " + std::to_string(wait.player_id()));
    }
}

void validateReplayContinues(const pb::ClientReplay& known, const pb::ClientReplay& received)
{
    if (!known.has_game_state())
        return;
    // The received list may be longer but not shorter: with 4 known actions, 6 received ones pass
    // when the first 4 are the same byte for byte.
    if (received.seed() != known.seed() || received.action_size() < known.action_size() ||
        received.game_state().SerializeAsString() != known.game_state().SerializeAsString())
        corrupted("replay of another game");
    for (int i = 0; i < known.action_size(); ++i)
        if (received.action(i).SerializeAsString() != known.action(i).SerializeAsString())
            corrupted("replay changes action " + std::to_string(i));
}

void recordReplayAction(pb::ClientReplay& replay, const pb::GameEvent& action, int player, int actingSeat)
{
    auto* entry = replay.add_action();
    *entry->mutable_server_event() = action;
    entry->set_index(replay.action_size() - 1);
    entry->set_player_id(player);
    // The count includes the seat's own action: after the third action it is 3, and replayGame
    // shows from index 3 on.
    if (actingSeat >= 0 && actingSeat < replay.player_last_action_index_size())
        replay.set_player_last_action_index(actingSeat, replay.action_size());
}

ServerRulesEngine::Events replayGame(ServerRulesEngine& rules, const pb::ClientReplay& replay,
                                     const std::vector<PlayerInfo>& players, int localSeat, bool visible,
                                     std::shared_ptr<GameStatistics> statistics)
{
    ServerRulesEngine::Events shown;
    auto show = [&shown](ServerRulesEngine::Events events) {
        for (auto& e : events)
            shown.push_back(std::move(e));
    };
    auto apply = [&rules, &replay](int i) {
        const auto& action = replay.action(i);
        auto event = GameEventToServer::adopt(std::make_unique<pb::GameEvent>(action.server_event()));
        try {
            return rules.apply(std::move(event), action.player_id());
        } catch (const std::system_error& e) {
            corrupted("replayed action " + std::to_string(i) + " refused: " + e.what());
        }
    };

    const int n = replay.action_size();
    const int i0 = replay.game_state_action_index();
    // With 5 actions, a start index of 0 and an entry of 3, actions 0 to 2 run unseen, the state
    // is exported, then 3 and 4 are shown. A seat without an entry, such as -1, leaves j at 5: the
    // exported state contains everything.
    int j = n;
    if (localSeat >= 0 && localSeat < replay.player_last_action_index_size())
        j = replay.player_last_action_index(localSeat);
    // The start state already holds the actions before i0; the second loop would apply them again.
    if (j < i0)
        j = i0;

    auto added = rules.addPlayers(players);
    if (visible)
        show(std::move(added));
    rules.restoreGameState(replay.game_state());
    rules.setRandomSeed(static_cast<uint32_t>(replay.seed()));
    for (int i = i0; i < j; ++i)
        apply(i);
    auto full = rules.exportState();
    std::unique_ptr<GameEventToClient> lastWait;
    if (visible) {
        show(std::move(full));
    } else {
        // Kept in case no later action names a seat: the device still has to
        // be told that it is its turn.
        for (auto& e : full)
            if (isWaitingForPlayerEvent(*e))
                lastWait = std::move(e);
    }
    for (int i = j; i < n; ++i) {
        auto events = apply(i);
        if (visible) {
            show(std::move(events));
        } else if (!events.empty() && isWaitingForPlayerEvent(*events.back())) {
            // Only a batch that ends in a wait replaces the one kept, so the client gets the
            // latest.
            lastWait = GameEventToClient::copy(*events.back());
        }
    }
    if (!visible && lastWait)
        shown.push_back(std::move(lastWait));
    // Handed over last, so that the replayed actions cannot add to the received figures a second
    // time.
    if (statistics)
        rules.setStatistics(std::move(statistics));
    return shown;
}

} // namespace kvdm
