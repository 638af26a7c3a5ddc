// Export of a whole game state to its message and restore from it.
#include "kvdm/GameState.h"

#include "kvdm/DataModelLib.h"
#include "kvdm/ErrorCodes.h"
#include "kvdm/GameDataReading.h"
#include "kvdm/GameOptions.h"
#include "kvdm/Token.h"

#include "Util.h"

#include <VRN/Exception.h>

#include <set>
#include <system_error>

#include "gameObjects.pb.h"

namespace kvdm {

// The message is cleared first, so one object can be reused for several exports. Fields left out
// here are the ones restoreInto fills with a fixed value or treats as absent, so an omission on
// this side needs its counterpart there.
void GameState::exportTo(pb::GameState& message) const
{
    message.Clear();
    for (const auto& combo : _pile) {
        RacePowerComboID id = combo->comboId();
        auto* entry = message.add_available_combo();
        // A combo without a stack still gets an entry with its id, because restoreInto rebuilds
        // the row from these entries, in this order.
        auto stack = _comboStacks.find(id);
        if (stack == _comboStacks.end())
            id.toPb(*entry->mutable_combo_id());
        else
            stack->second.toPb(id, *entry);
        // Power tokens are keyed by power, not by combo. Without them the field stays unset, which
        // restoreInto tests with has_power_tokens().
        auto power = _powerTokens.find(id.powerId);
        if (power != _powerTokens.end())
            power->second.saveTo(*entry->mutable_power_tokens());
    }
    for (const auto& region : _regions)
        region->saveTo(*message.add_region_states());
    if (_activePlayer)
        message.set_active_player_id(_activePlayer->seat());
    // Empty slots are skipped, so a position in this list is not a seat. restoreInto finds the
    // slot by local_id instead.
    for (const auto& p : _players)
        if (p)
            p->saveTo(*message.add_players());
    if (_activeCombo)
        _activeCombo->comboId().toPb(*message.mutable_active_combo_id());
    message.set_turn(_turn);
    // A negative value survives the round trip: -1 becomes 4294967295 here, and the cast back to
    // int32_t in restoreInto gives -1 again.
    message.set_first_player_id(static_cast<uint32_t>(_firstPlayer));
    for (const auto& entry : _defeatedRegions) {
        auto* d = message.add_defeated_region_state();
        d->set_region_index(static_cast<uint32_t>(entry.first));
        entry.second->saveTo(*d->mutable_tokens());
    }
    // 4 is also the value restoreInto assumes when the field is missing, so both places must
    // change together.
    if (_dieValue != 4)
        message.set_die_value(_dieValue);
    message.mutable_state()->set_state(static_cast<int32_t>(_playerState));
    if (_outcome)
        _outcome->toMessage(*message.mutable_end_of_game_outcome());
    if (_moveTransaction) {
        // Taken before the loop so that a transaction without moves is still marked present. It
        // then comes back as an empty log rather than as none.
        auto* log = message.mutable_move_transaction();
        for (const auto& move : *_moveTransaction) {
            auto* m = log->add_move_token();
            tokenIdToPb(move.token->id(), *m->mutable_token_id());
            move.previous.toPb(*m->mutable_location());
        }
    }
    // State 0 means the same as no entry, and restoreInto drops zeros likewise.
    for (const auto& entry : _tokenStates) {
        if (entry.second == 0)
            continue;
        auto* ts = message.add_token_state();
        tokenIdToPb(entry.first, *ts->mutable_token_id());
        ts->set_state(entry.second);
    }
    for (const Race* r : _racePile)
        message.add_race_pile_id(r->raceIndex());
    for (const Power* p : _powerPile)
        message.add_power_pile_id(p->powerIndex());
    KVDataModelLib& lib = KVDataModelLib::getInstance();
    for (const VRN::DynObjectClass* pack : _gameBox->options().optionalComponentPacks)
        message.add_component_pack_id(lib.packIdOf(pack->name()));
    if (Player* current = currentPlayer())
        message.set_current_player_id(current->seat());
    if (_statistics)
        _statistics->toMessage(*message.mutable_statistics());
}

namespace {

// Everything restore will look up, checked before anything changes.
class Validator {
public:
    // The slot count includes empty slots, since a restore may fill them. The box is kept by
    // reference and must outlive the validator.
    Validator(const GameBox& box, size_t playerSlots) : _box(box), _slots(playerSlots) {}

    // Stops at the first failure by throwing. Placed tokens accumulate in the object, so an
    // instance serves a single message: checking the same one twice would report its tokens as
    // duplicates.
    void check(const pb::GameState& m)
    {
        // Collects the row's combos, which must be complete before the move log is checked further
        // down.
        std::set<RacePowerComboID> pile;
        for (const auto& c : m.available_combo()) {
            combo(c.combo_id());
            pile.insert(RacePowerComboID(c.combo_id()));
            placed(c.tokens());
            placed(c.power_tokens());
        }
        for (const auto& r : m.region_states()) {
            region(r.region_index());
            for (uint32_t n : r.adjacence().neighbor_index())
                region(n);
            placed(r.tokens());
        }
        if (m.has_active_player_id())
            seat(m.active_player_id());
        // The same condition guards the use in restoreInto, so an id skipped here is not looked up
        // there either.
        if (m.has_current_player_id() && m.current_player_id() != m.active_player_id())
            seat(m.current_player_id());
        for (const auto& p : m.players()) {
            seat(p.local_id());
            for (const auto& c : p.live_combo())
                combo(c.id());
            for (const auto& c : p.discarded_combo())
                combo(c.id());
            placed(p.tokens_in_hand());
            placed(p.assigned_tokens());
        }
        // The race alone is checked because restoreInto finds the active combo by its race.
        if (m.has_active_combo_id() && !_box.raceById(m.active_combo_id().race_class_id()))
            fail("unknown active combo");
        for (const auto& d : m.defeated_region_state()) {
            region(d.region_index());
            // Checked for existence only: these tokens may also be listed in a hand or region, and
            // restoreInto adds no location entries for them.
            known(d.tokens());
        }
        for (const auto& o : m.end_of_game_outcome().player_outcomes())
            seat(o.player_id());
        for (const auto& move : m.move_transaction().move_token()) {
            token(move.token_id());
            const auto& l = move.location();
            if (l.has_player_hand_id())
                seat(static_cast<int64_t>(l.player_hand_id()));
            else if (l.has_region_index())
                region(l.region_index());
            else if (l.has_combo_id()) {
                // An existing race and power are not enough. The combo must be in this message's
                // row, which restoreInto has rebuilt by the time it resolves the log's locations.
                if (!pile.count(RacePowerComboID(l.combo_id())))
                    fail("move log names a combo outside the row");
            } else if (l.has_player_id())
                seat(static_cast<int64_t>(l.player_id()));
            else if (l.has_power_id() && !_box.powerById(l.power_id()))
                fail("unknown power");
        }
        for (const auto& ts : m.token_state())
            token(ts.token_id());
        for (int id : m.race_pile_id())
            if (!_box.raceById(id))
                fail("unknown race in pile");
        for (int id : m.power_pile_id())
            if (!_box.powerById(id))
                fail("unknown power in pile");
    }

private:
    // Callers depend on this never returning; token(), for instance, hands out a non-null pointer
    // after it.
    [[noreturn]] void fail(const std::string& what) { throw std::runtime_error(what); }
    void region(uint32_t index)
    {
        if (index >= _box.board().regionCount())
            fail("region index off the board");
    }
    void seat(int64_t s)
    {
        // The sign is tested before the conversion to unsigned. With 4 slots, seats 0 to 3 pass
        // while -1 and 4 fail.
        if (s < 0 || static_cast<uint64_t>(s) >= _slots)
            fail("seat beyond the players");
    }
    void combo(const pb::ComboID& id)
    {
        if (!_box.raceById(id.race_class_id()) || !_box.powerById(id.power_class_id()))
            fail("combo that does not exist");
    }
    const Token* token(const pb::TokenID& id)
    {
        const Token* t = _box.tokenById(tokenIdFromPb(id));
        if (!t)
            fail("unknown token");
        return t;
    }
    void known(const pb::Tokens& tokens)
    {
        for (const auto& id : tokens.token())
            token(id);
    }
    // A token lies in one place only.
    void placed(const pb::Tokens& tokens)
    {
        // The set is shared by the row, regions and players. A token listed in a region and again
        // in a hand passes the first time and fails at the hand, where insert reports it as
        // already present.
        for (const auto& id : tokens.token())
            if (!_placed.insert(token(id)).second)
                fail("token in two places");
    }

    const GameBox& _box;
    size_t _slots;
    std::set<const Token*> _placed;
};

} // namespace

void GameState::restore(const pb::GameState& message, const StatisticsFactory& statisticsFactory)
{
    // Kept outside the try block because validation changes nothing, so a failure here needs no
    // reindexing.
    readingGameData([&] { Validator(*_gameBox, _players.size()).check(message); });
    // Whatever a failure left changed stays findable through the combo index.
    try {
        readingGameData([&] { restoreInto(message, statisticsFactory); });
    } catch (const std::system_error&) {
        reindexCombos();
        throw;
    }
}

// Expects a message that has passed Validator, as indices and ids are used below without further
// tests. The order matters: row and players come first, since regions, active combo, move log and
// statistics refer to them.
void GameState::restoreInto(const pb::GameState& m, const StatisticsFactory& statisticsFactory)
{
    const GameBox& box = *_gameBox;
    // Emptied up front, then refilled through addIndexEntry as each holder of tokens is loaded.
    resetLocationIndex();
    _playerState = static_cast<EPlayerState>(m.state().state());

    // Coins and tokens of combos no longer in the row must not come back with
    // a later combo of the same race and power.
    _activeCombo = nullptr;
    _pile.clear();
    _comboStacks.clear();
    for (const auto& entry : m.available_combo()) {
        auto combo = RacePowerCombo::make(box, RacePowerComboID(entry.combo_id()));
        ComboStack stack = ComboStack::fromPb(entry, box);
        // Must run before the stack is moved into _comboStacks, after which its token list can no
        // longer be relied on.
        for (const Token* t : stack.tokens)
            addIndexEntry(t, Location::makeCombo(combo.get()));
        _comboStacks[combo->comboId()] = std::move(stack);
        if (entry.has_power_tokens()) {
            Tokens list;
            list.loadFrom(entry.power_tokens(), box);
            for (const Token* t : list)
                addIndexEntry(t, Location::makePower(combo->power()));
            _powerTokens[combo->power()->powerIndex()] = std::move(list);
        }
        // Moved last because the lines above still use the combo. The object itself stays at the
        // same address, so locations made from combo.get() remain valid.
        _pile.push_back(std::move(combo));
    }

    _turn = m.turn();
    _firstPlayer = static_cast<int32_t>(m.first_player_id());

    for (const auto& entry : m.players()) {
        auto& slot = detail::at(_players, entry.local_id());
        // An existing Player is reloaded in place, which keeps pointers to it valid. Only an empty
        // slot gets a new one.
        if (!slot) {
            slot = std::make_unique<Player>();
            slot->setSeat(entry.local_id());
        }
        slot->loadFrom(box, entry);
    }
    // Runs once the row and the players' combos are loaded, ahead of the steps below that ask this
    // state for a race or combo.
    reindexCombos();
    // Every player's lists count, also those the message did not list.
    for (const auto& p : _players) {
        if (!p)
            continue;
        for (const Token* t : p->handTokens())
            addIndexEntry(t, Location::makePlayerHand(p.get()));
        for (const Token* t : p->assignedTokens())
            addIndexEntry(t, Location::makePlayer(p.get()));
    }

    // The counts are rebuilt from zero by the second loop below, which also covers regions the
    // message did not list, as those keep their tokens.
    _raceTokensOnBoard.fill(0);
    for (const auto& entry : m.region_states()) {
        RegionState& record = *_regions[entry.region_index()];
        record.loadFrom(entry, box);
    }
    for (const auto& record : _regions)
        for (const Token* t : record->tokens()) {
            addIndexEntry(t, Location::makeRegion(record->region()));
            if (t->isRaceToken()) {
                const Race* race = static_cast<const RaceToken*>(t)->race(*this);
                // Tokens without a race, or with an index outside the array, are not counted. Two
                // tokens of race 5 in one region and one in another leave slot 5 at 3.
                if (race && race->raceIndex() >= 0 && race->raceIndex() < kRaceSlots)
                    ++_raceTokensOnBoard[static_cast<size_t>(race->raceIndex())];
            }
        }

    _activePlayer = m.has_active_player_id() ? player(m.active_player_id()) : nullptr;
    _activeCombo = m.has_active_combo_id() ? comboWithRace(box.raceById(m.active_combo_id().race_class_id())) : nullptr;

    _defeatedRegions.clear();
    for (const auto& entry : m.defeated_region_state()) {
        const Region* region = board().regionAt(static_cast<int>(entry.region_index()));
        // Serves only to decode the entry. The tokens are copied out under the region's index, and
        // the live record in _regions is not touched.
        RegionState temporary(region, board().adjacence(region));
        temporary.loadFrom(entry, box);
        _defeatedRegions[region->index()] = std::make_unique<Tokens>(temporary.tokens());
    }

    _dieValue = m.has_die_value() ? m.die_value() : 4;
    if (m.has_end_of_game_outcome()) {
        std::vector<const Player*> players;
        // Empty slots are passed on as null so that a position in the vector equals the seat.
        for (const auto& p : _players)
            players.push_back(p.get());
        _outcome = EndOfGameOutcome::fromMessage(players, m.end_of_game_outcome());
    }

    _moveTransaction.reset();
    if (m.has_move_transaction()) {
        // Filled separately and assigned when complete, so an exception while resolving a location
        // leaves no half-read log behind.
        auto log = std::make_unique<std::vector<MoveEntry>>();
        for (const auto& move : m.move_transaction().move_token())
            log->push_back(
                MoveEntry{box.tokenById(tokenIdFromPb(move.token_id())), Location::fromPb(*this, move.location())});
        _moveTransaction = std::move(log);
    }

    _tokenStates.clear();
    for (const auto& ts : m.token_state())
        if (ts.state() != 0)
            _tokenStates[tokenIdFromPb(ts.token_id())] = ts.state();

    _racePile.clear();
    // Order is kept as exported, and the lookups cannot give null because Validator has checked
    // each id.
    for (int id : m.race_pile_id())
        _racePile.push_back(box.raceById(id));
    _powerPile.clear();
    for (int id : m.power_pile_id())
        _powerPile.push_back(box.powerById(id));

    if (m.has_current_player_id() && m.current_player_id() != m.active_player_id())
        _currentPlayer = player(m.current_player_id());

    // Without a factory, without statistics in the message, or when fromMessage yields nothing,
    // the present statistics stay in place.
    if (statisticsFactory && m.has_statistics()) {
        auto stats = GameStatistics::fromMessage(m.statistics(), statisticsFactory);
        if (stats) {
            _statistics = stats;
            // The new statistics are told of the combo already in play, which needs _turn and
            // _activeCombo to be restored by now.
            if (_activeCombo)
                _statistics->comboActivated(_turn, *_activeCombo);
        }
    }
}

} // namespace kvdm
