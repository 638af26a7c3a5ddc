/*
 * Keeps the changing state of one match on top of an immutable GameBox: players, piles, combos,
 * coins, phase and the place of each token. Create installs the box and populates the board;
 * shuffling, component positions and players are applied afterwards. Token movement goes through
 * moveToken, which keeps the containers, the location index, the race tally and the undo log in
 * step. Combos pass from the pile to a player and into decline or back to the piles, and
 * reindexCombos must follow each change of ownership. The legality tests read the phase, the
 * active player and the active combo.
 */
#include "kvdm/GameState.h"

#include "kvdm/DataModelLib.h"
#include "kvdm/ErrorCodes.h"
#include "kvdm/GameOptions.h"
#include "kvdm/Notifications.h"
#include "kvdm/Token.h"

#include "Util.h"

#include <VRN/NotificationCenter.h>
#include <VRN/RandomGenerator.h>

#include <algorithm>
#include <set>
#include <system_error>

#include "gameObjects.pb.h"

namespace kvdm {

GameState::GameState() = default;
GameState::~GameState() = default;

// ================================================================ set-up

std::unique_ptr<GameState> GameState::create(std::shared_ptr<const GameBox> box)
{
    auto state = std::make_unique<GameState>();
    state->setGameBox(std::move(box));
    return state;
}

// The order matters: region states and the location index must exist before populateBoard, because
// that step looks for tokens still in the box and moves them onto regions. A negative player count
// is treated as zero.
void GameState::setGameBox(std::shared_ptr<const GameBox> box)
{
    _gameBox = std::move(box);
    _players.resize(static_cast<size_t>(std::max(0, _gameBox->options().nbrPlayers)));
    reindexCombos();
    const Board& board = _gameBox->board();
    _regions.clear();
    // moveToken uses a region's index as a position in this vector, so board.regions() has to list
    // regions in index order.
    for (const Region* r : board.regions())
        _regions.push_back(std::make_unique<RegionState>(r, board.adjacence(r)));
    resetLocationIndex();
    populateBoard();
    _racePile = _gameBox->races();
    _powerPile = _gameBox->powers();
}

// Puts one token on each matching region. Each move takes its token out of the box, so the next
// tokensInBox call finds a different one. A region that has the LostTribe flag and is also a
// mountain receives both tokens.
void GameState::populateBoard()
{
    for (const Region* r : board().regions()) {
        if (r->hasFlag(Region::LostTribe)) {
            Tokens tribe = tokensInBox(kLostTribeTokenType, 1);
            if (tribe.size() != 1)
                detail::raise("Could not get enough Lost Tribes tokens to populate board");
            moveToken(tribe[0], Location::makeRegion(r));
        }
        if (r->terrain() == Region::Mountain) {
            Tokens mountain = tokensInBox(kMountainTokenType, 1);
            moveToken(detail::at(mountain.list(), 0), Location::makeRegion(r));
        }
    }
}

// Returns up to count tokens whose location is None, and fewer when the box runs short, so callers
// must check the size. The early return for count <= 0 is needed because the loop adds a token
// before it tests the limit.
Tokens GameState::tokensInBox(const std::string& typeName, int count)
{
    Tokens out;
    if (count <= 0)
        return out;
    for (const Token* t : _gameBox->tokensOfType(typeName)) {
        if (tokenLocation(t).kind() == Location::None) {
            out.add(t);
            if (static_cast<int>(out.size()) >= count)
                break;
        }
    }
    return out;
}

namespace {
// Builds a pile in one of two ways: a full shuffled pile with the preset components moved to the
// front, or, when exact is set, just the preset in its given order. With [D, B, A, C] after the
// shuffle and a preset of [A], the result is [A, D, B, C].
template <class C>
void buildPile(std::vector<const C*>& pile, const std::vector<const C*>& all, const std::vector<std::string>& preset,
               bool exact, VRN::RandomGenerator& generator, const std::function<const C*(const std::string&)>& resolve)
{
    if (!exact) {
        pile = all;
        // Fisher-Yates shuffle from the back, one draw per step. With four cards and a draw of 10,
        // j is 10 % 4 = 2, so the last card swaps with the third. The number and order of draws
        // decide the result for a given seed, so changing this loop changes the piles that a seed
        // produces.
        for (size_t n = pile.size(); n >= 2; --n) {
            uint32_t r = generator.next();
            size_t j = r % static_cast<uint32_t>(n);
            std::swap(pile[n - 1], pile[j]);
        }
    }
    // With exact set and no preset, the pile keeps the order it already had, and nothing is drawn
    // from the generator.
    if (preset.empty())
        return;
    std::vector<const C*> resolved;
    for (const std::string& name : preset)
        resolved.push_back(resolve(name));
    // Preset components leave the pile before being put in front, so the shuffled copy does not
    // remain as a second one.
    pile.erase(std::remove_if(pile.begin(), pile.end(),
                              [&](const C* c) { return std::find(resolved.begin(), resolved.end(), c) != resolved.end(); }),
               pile.end());
    for (const C* c : resolved)
        if (!c)
            detail::raise("Could not find component");
    if (exact)
        pile = resolved;
    else
        pile.insert(pile.begin(), resolved.begin(), resolved.end());
}
} // namespace

// Races are shuffled before powers from the same generator, so the power order depends on how many
// draws the races used. Swapping the two calls would give other piles for the same seed.
void GameState::shufflePiles(VRN::RandomGenerator& generator)
{
    const SingleDeviceGameOptions* single = _gameBox->options().singleDevice();
    static const std::vector<std::string> none;
    KVDataModelLib& lib = KVDataModelLib::getInstance();
    const GameBox& box = *_gameBox;
    buildPile<Race>(_racePile, box.races(), single ? single->racePreset : none, single && single->exactRacePile,
                    generator, [&](const std::string& n) { return box.raceById(lib.raceIdOf(n)); });
    buildPile<Power>(_powerPile, box.powers(), single ? single->powerPreset : none, single && single->exactPowerPile,
                     generator, [&](const std::string& n) { return box.powerById(lib.powerIdOf(n)); });
}

// Swaps each chosen component into its position, counted from 0 at the front. Asking for C at 0 in
// [A, B, C, D] gives [C, B, A, D]. Run it after shufflePiles, since a shuffle would scatter these
// positions again. A class is looked for among the races first and among the powers only if no
// race matches.
void GameState::applyComponentPositions()
{
    _gameBox->options().forEachComponentPosition([this](const VRN::DynObjectClass* cls, unsigned position) {
        // A preset position beyond the pile (a name like "Amazon-99") is ignored.
        auto race = std::find_if(_racePile.begin(), _racePile.end(),
                                 [&](const Race* r) { return &r->getDynClass() == cls; });
        if (race != _racePile.end()) {
            if (position < _racePile.size())
                std::swap(*race, _racePile[position]);
            return;
        }
        auto power = std::find_if(_powerPile.begin(), _powerPile.end(),
                                  [&](const Power* p) { return &p->getDynClass() == cls; });
        if (power != _powerPile.end() && position < _powerPile.size())
            std::swap(*power, _powerPile[position]);
    });
}

// Fills slots by position but takes the seat from the info's id. Seats are later used as indexes
// into _players, so info i must carry id i. A slot that already has a player is updated in place,
// which keeps pointers to that player valid.
void GameState::addPlayers(const std::vector<PlayerInfo>& infos)
{
    for (size_t i = 0; i < infos.size(); ++i) {
        auto& slot = detail::at(_players, static_cast<long long>(i));
        if (!slot)
            slot = std::make_unique<Player>();
        slot->setSeat(infos[i].id);
        slot->setName(infos[i].name);
        post(makePlayerNotification(NotificationNames::PlayerAttributesDidChange, slot.get()));
    }
}

// ================================================================ turn and players

Player* GameState::player(int seat) const
{
    return detail::at(_players, seat).get();
}

// Finds this state's own Player by seat, so a Player object that belongs to another state can be
// passed in and still resolves to the one held here. Null stays null.
Player* GameState::playerSlot(const Player* p) const
{
    return p ? player(p->seat()) : nullptr;
}

// Leaves no combo active; setActiveCombo has to follow for the new player. The statistics hear of
// the deactivation first, while _activeCombo still points to the old combo.
void GameState::setActivePlayer(const Player& p)
{
    _activePlayer = playerSlot(&p);
    if (_statistics && _activeCombo)
        _statistics->comboDeactivated(*_activeCombo);
    _activeCombo = nullptr;
}

// Looks the combo up by id among the player's live combos and does nothing if it is missing or
// already active. A real switch also forgets the defeated regions, so anything that needs them
// must run before it.
void GameState::setActiveCombo(const Player& p, const RacePowerCombo& combo)
{
    RacePowerCombo* c = playerSlot(&p)->liveComboById(combo.comboId());
    if (!c || c == _activeCombo)
        return;
    if (_statistics && _activeCombo)
        _statistics->comboDeactivated(*_activeCombo);
    _activeCombo = c;
    c->setTurnBecameActiveIfUnset(_turn);
    _defeatedRegions.clear();
    if (_statistics)
        _statistics->comboActivated(_turn, *c);
}

void GameState::setActiveComboDeclining()
{
    if (_activeCombo)
        _activeCombo->setDeclining();
}

void GameState::setCurrentPlayer(const Player* p)
{
    _currentPlayer = playerSlot(p);
}

// The notification goes out after the change and carries the previous state, so a listener that
// asks this object for the state already sees the new one.
void GameState::setPlayerState(EPlayerState state)
{
    EPlayerState previous = _playerState;
    _playerState = state;
    post(std::make_unique<PlayerStateChangedNotification>(_activePlayer, previous));
}

// Counts rounds, not single player turns. With three players and first seat 1, the seats run 1, 2,
// 0, 1, and only seat 1 advances _turn.
void GameState::countTurnOf(const Player& p)
{
    if (p.seat() == _firstPlayer)
        ++_turn;
}

// ================================================================ combos, piles and coins

RacePowerComboID GameState::nextComboId() const
{
    // A combo needs one race and one power, so the null id is returned as soon as either pile has
    // run out. The fronts are only read here; addComboToPile takes them out.
    if (_racePile.empty() || _powerPile.empty())
        return RacePowerComboID();
    return RacePowerComboID(_racePile.front(), _powerPile.front());
}

// Removes the race and the power from wherever they lie in their piles, not just from the front,
// and appends the new combo at the far end of the offer. A component absent from its pile is no
// error.
void GameState::addComboToPile(const RacePowerComboID& id)
{
    if (id.isNull())
        return;
    auto race = std::find_if(_racePile.begin(), _racePile.end(), [&](const Race* r) { return r->raceIndex() == id.raceId; });
    auto power =
        std::find_if(_powerPile.begin(), _powerPile.end(), [&](const Power* p) { return p->powerIndex() == id.powerId; });
    auto combo = RacePowerCombo::make(*_gameBox, id);
    if (race != _racePile.end())
        _racePile.erase(race);
    if (power != _powerPile.end())
        _powerPile.erase(power);
    _pile.push_back(std::move(combo));
}

// Moves ownership from the offer to the player; a combo that is not on offer is ignored. The index
// is rebuilt before any token moves, and starting tokens come last, when the player already owns
// the combo.
void GameState::giveComboToPlayer(RacePowerCombo* combo, const Player& p)
{
    auto it = std::find_if(_pile.begin(), _pile.end(), [&](const auto& c) { return c.get() == combo; });
    if (it == _pile.end())
        return;
    std::unique_ptr<RacePowerCombo> owned = std::move(*it);
    _pile.erase(it);
    Player* owner = playerSlot(&p);
    // The id is copied before ownership moves on, because owned is null after the next statement.
    // The raw combo pointer stays usable, since moving a unique_ptr does not move the object it
    // owns.
    RacePowerComboID id = owned->comboId();
    owner->addCombo(std::move(owned));
    reindexCombos();
    // The coins on the combo were counted in the picker's cost; its tokens go
    // to the picker. Nothing stays behind for a later combo of the same pair.
    auto stack = _comboStacks.find(id);
    if (stack != _comboStacks.end()) {
        // A copy is needed: moveToken removes each token from this same stack, which would
        // otherwise change the list during the loop.
        Tokens lying = stack->second.tokens;
        for (const Token* t : lying)
            moveToken(t, Location::makePlayerHand(owner));
        _comboStacks.erase(id);
    }
    combo->giveStartingTokens(*this);
}

// Race and power are read first because the owner may destroy the combo when discarding it. Both
// go to the back of their piles and so come up again after everything already waiting.
void GameState::discardCombo(RacePowerCombo* combo)
{
    Player* owner = combo->player();
    const Race* race = combo->race();
    const Power* power = combo->power();
    if (owner)
        owner->discardCombo(combo);
    reindexCombos();
    _racePile.push_back(race);
    _powerPile.push_back(power);
}

void GameState::moveComboToDecline(RacePowerCombo* combo)
{
    if (Player* owner = combo->player())
        owner->moveComboToDecline(combo);
    reindexCombos();
}

// Stacks are keyed by the race and power pair, not by the combo object. That is why
// giveComboToPlayer erases the stack: a later combo of the same pair would inherit its coins.
void GameState::addCoinsOnCombo(const RacePowerCombo& combo, int amount)
{
    _comboStacks[combo.comboId()].addCoins(amount);
}

int GameState::coinsOnCombo(const RacePowerCombo& combo) const
{
    auto it = _comboStacks.find(combo.comboId());
    return it == _comboStacks.end() ? 0 : it->second.coins;
}

const Tokens& GameState::comboTokens(const RacePowerCombo& combo) const
{
    auto it = _comboStacks.find(combo.comboId());
    return it == _comboStacks.end() ? Tokens::emptyList() : it->second.tokens;
}

const Tokens& GameState::powerTokens(const Power* power) const
{
    auto it = _powerTokens.find(power ? power->powerIndex() : -1);
    return it == _powerTokens.end() ? Tokens::emptyList() : it->second;
}

// The purse never drops below zero, and the statistics record the change that really happened. A
// player with 3 coins charged 5 ends at 0 and is booked with -3.
void GameState::addCoins(Player& p, int amount, const RacePowerCombo* combo)
{
    int before = p.getCoins();
    int after = std::max(0, before + amount);
    p.setCoins(after);
    if (_statistics && combo)
        _statistics->scoreAdded(_turn, *combo, after - before);
}

// Moves no more than the payer owns and nothing for a negative amount, then returns the number
// moved. Asking for 6 from a purse of 4 moves 4. The gain is booked on the given combo, if there
// is one, and the loss on the payer's last combo.
int GameState::transferCoins(Player& from, Player& to, int amount, const RacePowerCombo* combo)
{
    int moved = std::max(0, std::min(amount, from.getCoins()));
    from.setCoins(from.getCoins() - moved);
    to.setCoins(to.getCoins() + moved);
    if (_statistics) {
        if (combo)
            _statistics->scoreAdded(_turn, *combo, moved);
        _statistics->scoreAddedToLastCombo(_turn, from, -moved);
    }
    return moved;
}

// ================================================================ tokens

void GameState::resetLocationIndex()
{
    _locationIndex.clear();
    for (const Token* t : _gameBox->tokens())
        _locationIndex.push_back(LocationEntry{Location(), t->id()});
    // Both lookups in entryOf rely on ascending ids: the binary search directly, and the type
    // table because it expects the tokens of one type to be neighbours.
    std::sort(_locationIndex.begin(), _locationIndex.end(),
              [](const LocationEntry& a, const LocationEntry& b) { return a.tokenId < b.tokenId; });
    indexTokenTypes();
}

// A token id holds the type in the bits above the lowest eight and the number within the type in
// those eight. Id 773 is 3 * 256 + 5, so type 3, number 5. The table stores where each type starts
// in the index, with -1 for a type that has no tokens.
void GameState::indexTokenTypes()
{
    _firstEntryOfType.clear();
    for (size_t i = 0; i < _locationIndex.size(); ++i) {
        if (_locationIndex[i].tokenId < 0)
            continue; // found by the search
        const size_t type = static_cast<size_t>(_locationIndex[i].tokenId >> 8);
        if (type >= _firstEntryOfType.size())
            _firstEntryOfType.resize(type + 1, -1);
        if (_firstEntryOfType[type] < 0)
            _firstEntryOfType[type] = static_cast<int32_t>(i);
    }
}

const GameState::LocationEntry* GameState::entryOf(int tokenId) const
{
    // A type's tokens are numbered from 0 and lie side by side in the index.
    const size_t type = static_cast<size_t>(tokenId >> 8);
    // Direct lookup: if type 3 starts at entry 40, id 773 should be at entry 45. The id found
    // there is compared before it is trusted, so a gap in the numbering leads to the search below
    // and not to a wrong token.
    if (tokenId >= 0 && type < _firstEntryOfType.size() && _firstEntryOfType[type] >= 0) {
        const size_t at = static_cast<size_t>(_firstEntryOfType[type]) + static_cast<size_t>(tokenId & 0xFF);
        if (at < _locationIndex.size() && _locationIndex[at].tokenId == tokenId)
            return &_locationIndex[at];
    }
    auto it = std::lower_bound(_locationIndex.begin(), _locationIndex.end(), tokenId,
                               [](const LocationEntry& e, int value) { return e.tokenId < value; });
    return it == _locationIndex.end() || it->tokenId != tokenId ? nullptr : &*it;
}

GameState::LocationEntry* GameState::entryOf(int tokenId)
{
    return const_cast<LocationEntry*>(static_cast<const GameState*>(this)->entryOf(tokenId));
}

// Inserting shifts the later entries, so the type table is rebuilt, and any LocationEntry pointer
// taken earlier must not be used afterwards.
void GameState::addIndexEntry(const Token* token, const Location& location)
{
    if (LocationEntry* entry = entryOf(token->id())) {
        entry->location = location;
        return;
    }
    // A token the box did not hold when the index was made.
    auto at = std::lower_bound(_locationIndex.begin(), _locationIndex.end(), token->id(),
                               [](const LocationEntry& e, int value) { return e.tokenId < value; });
    _locationIndex.insert(at, LocationEntry{location, token->id()});
    indexTokenTypes();
}

// A token that is not in the index reads as a default Location, the same value resetLocationIndex
// gives to tokens in the box.
Location GameState::tokenLocation(const Token* token) const
{
    const LocationEntry* entry = entryOf(token->id());
    return entry ? entry->location : Location();
}

// Takes the token out of its old container, puts it into the new one, then updates the index, the
// race tally and the undo log. Changing a container directly would leave these out of step. A move
// to the place where the token already lies returns early and is not logged.
void GameState::moveToken(const Token* token, const Location& destination)
{
    if (destination.kind() != Location::None && !destination.object())
        detail::raise("token moved to a place that does not exist");
    LocationEntry* entry = entryOf(token->id());
    // Copied by value, because the entry is overwritten further down while the tally and the log
    // still need the old place.
    Location previous = entry ? entry->location : Location();
    if (previous.samePlace(destination))
        return;

    switch (previous.kind()) {
    case Location::RegionKind:
        _regions[static_cast<size_t>(previous.region()->index())]->removeToken(token);
        break;
    case Location::PlayerHand: playerSlot(previous.player())->removeHandToken(token); break;
    case Location::PlayerKind: playerSlot(previous.player())->removeAssignedToken(token); break;
    case Location::ComboKind: _comboStacks[previous.combo()->comboId()].removeToken(token); break;
    case Location::PowerKind: _powerTokens[previous.power()->powerIndex()].remove(token); break;
    default: break;
    }
    switch (destination.kind()) {
    case Location::RegionKind:
        _regions[static_cast<size_t>(destination.region()->index())]->addToken(token);
        break;
    case Location::PlayerHand: playerSlot(destination.player())->addHandToken(token); break;
    case Location::PlayerKind: playerSlot(destination.player())->addAssignedToken(token); break;
    case Location::ComboKind: _comboStacks[destination.combo()->comboId()].addToken(token); break;
    case Location::PowerKind: _powerTokens[destination.power()->powerIndex()].add(token); break;
    default: break;
    }

    if (entry)
        entry->location = destination;
    else
        addIndexEntry(token, destination);

    if (token->isRaceToken()) {
        // Only crossing the edge of the board changes the tally: hand to region gives +1, region
        // to hand gives -1, and region to region gives 0.
        int d = (destination.kind() == Location::RegionKind ? 1 : 0) - (previous.kind() == Location::RegionKind ? 1 : 0);
        if (d != 0) {
            const Race* race = static_cast<const RaceToken*>(token)->race(*this);
            if (race && race->raceIndex() >= 0 && race->raceIndex() < kRaceSlots)
                _raceTokensOnBoard[static_cast<size_t>(race->raceIndex())] += d;
        }
    }
    // Logged at the end, so only completed moves are recorded, each with the place to go back to.
    if (_moveTransaction)
        _moveTransaction->push_back(MoveEntry{token, previous});
}

int GameState::tokenState(const Token* token) const
{
    auto it = _tokenStates.find(token->id());
    return it == _tokenStates.end() ? 0 : it->second;
}

// Zero is stored as no entry at all, which tokenState reads back as 0, so the map holds only
// tokens with a state other than the default.
void GameState::setTokenState(const Token* token, int value)
{
    if (value == 0)
        _tokenStates.erase(token->id());
    else
        _tokenStates[token->id()] = value;
}

// Starts an empty log and drops any log still open, so transactions do not nest. Moves take effect
// at once; endMoveTransaction merely forgets how to undo them.
void GameState::beginMoveTransaction()
{
    _moveTransaction = std::make_unique<std::vector<MoveEntry>>();
}

void GameState::endMoveTransaction()
{
    _moveTransaction.reset();
}

void GameState::rollbackMoveTransaction()
{
    // The log is taken out of the member before undoing. Otherwise moveToken would append the
    // reverse moves to the vector being walked, which can invalidate its iterators. Only token
    // places are restored, not coins or token states.
    std::unique_ptr<std::vector<MoveEntry>> log = std::move(_moveTransaction);
    if (!log)
        return;
    // Undone last move first, so a token moved twice ends where it began.
    for (auto it = log->rbegin(); it != log->rend(); ++it)
        moveToken(it->token, it->previous);
}

// ================================================================ defeated regions

void GameState::setDefeatedTokens(const Region* region, std::unique_ptr<Tokens> tokens)
{
    // Replaces any earlier set for the region. The pointer must not be null, because
    // forEachDefeatedRegion and canRedeployDefeatedTroops dereference it unchecked.
    _defeatedRegions[region->index()] = std::move(tokens);
}

// Null means that no defeat is recorded for the region, which differs from a recorded set that is
// empty.
const Tokens* GameState::defeatedTokens(const Region* region) const
{
    auto it = _defeatedRegions.find(region->index());
    return it == _defeatedRegions.end() ? nullptr : it->second.get();
}

RacePowerCombo* GameState::defeatedCombo(const Region* region)
{
    const Tokens* tokens = defeatedTokens(region);
    return tokens ? comboOfTokens(*tokens) : nullptr;
}

// Walks the live map, so f must not switch the active combo: setActiveCombo clears this map and
// would destroy the entry in use.
void GameState::forEachDefeatedRegion(const std::function<void(const Region*, const Tokens&, RacePowerCombo*)>& f)
{
    for (auto& entry : _defeatedRegions) {
        const Tokens& tokens = *entry.second;
        f(board().regionAt(entry.first), tokens, comboOfTokens(tokens));
    }
}

// ================================================================ plan, notifications, statistics

void GameState::setLastAttackPlan(const AttackPlanData& plan)
{
    _lastAttackPlan = std::make_unique<AttackPlanData>(plan);
}

// Without a sink the notification is simply destroyed, so state changes work with nobody
// listening.
void GameState::post(std::unique_ptr<VRN::Notification> notification)
{
    if (_notificationSink)
        _notificationSink(std::move(notification));
}

// A combo that is already active is announced to the new statistics, so that its later
// deactivation has a matching start.
void GameState::setStatistics(std::shared_ptr<GameStatistics> statistics)
{
    _statistics = std::move(statistics);
    if (_statistics && _activeCombo)
        _statistics->comboActivated(_turn, *_activeCombo);
}

// The old statistics are closed for the active combo before they are replaced. Unlike in
// setStatistics, the new object is not told about that combo.
void GameState::setEndOfGame(std::shared_ptr<const EndOfGameOutcome> outcome, std::shared_ptr<GameStatistics> statistics)
{
    if (_statistics && _activeCombo)
        _statistics->comboDeactivated(*_activeCombo);
    _outcome = std::move(outcome);
    _statistics = std::move(statistics);
}

// ================================================================ legality tests

bool GameState::canAttackRegion(const Token* token, const Region* region, std::unique_ptr<const AttackModifier>)
{
    AttackPlan plan = attackPlan(token, region);
    return !plan.empty();
}

// netPickCost can be negative when the coins lying on the combo exceed the cost of skipping to it,
// and then even an empty purse is enough.
bool GameState::canPickCombo(const RacePowerCombo& combo) const
{
    return _playerState == EPlayerState::PickCombo && _activePlayer && _activePlayer->getCoins() >= netPickCost(combo);
}

bool GameState::canGoInDecline() const
{
    // With fix4083 the test looks at the active player's live combo that is not in decline;
    // without it, at whichever combo is active, so matches under either rule set keep their own
    // behaviour.
    RacePowerCombo* combo = _gameBox->options().rules().fix4083() ? activePlayerLiveCombo() : _activeCombo;
    if (!combo)
        return false;
    EPlayerState s = _playerState;
    if (s != EPlayerState::ConquerOrDeclineOrAbandon && s != EPlayerState::RollOrDecline &&
        s != EPlayerState::CopyOrDecline) {
        // Outside the three states that offer decline directly, only a combo that may decline
        // after conquest passes, and even that one not while picking or scoring.
        if (!combo->canDeclineAfterConquest() || s == EPlayerState::PickCombo || s == EPlayerState::Scoring)
            return false;
    }
    return combo->player() && combo->player()->liveComboNotInDecline() != nullptr;
}

// The conquest and redeploy states leave the decision to the active combo and refuse when there is
// none. States not listed, such as PickCombo, cannot be finished this way.
bool GameState::canFinishCurrentState()
{
    switch (_playerState) {
    case EPlayerState::RollOrDecline: return true;
    case EPlayerState::DefeatedRedeploy: return _currentPlayer != nullptr;
    case EPlayerState::Copy:
    case EPlayerState::CopyOrDecline: return true;
    case EPlayerState::ConquerOrDeclineOrAbandon:
    case EPlayerState::ConquerOrAbandon:
    case EPlayerState::Conquer:
    case EPlayerState::ExtraConquer:
    case EPlayerState::Redeploy:
    case EPlayerState::BeforeEndConquer: return _activeCombo ? _activeCombo->checkFinishState(*this) : false;
    default: return false;
    }
}

bool GameState::canPayCoins(int coins, const Location& destination) const
{
    // The payer is the active player: never more than the purse, never negative.
    return _playerState == EPlayerState::MercenaryAfterFailedReinforcement && destination.kind() == Location::None &&
           _lastAttackPlan != nullptr && _activePlayer && coins >= 0 && coins <= _activePlayer->getCoins();
}

bool GameState::canCopyPower(const Power*) const
{
    return _playerState == EPlayerState::Copy || _playerState == EPlayerState::CopyOrDecline;
}

bool GameState::canRollDie() const
{
    return _playerState == EPlayerState::RollOrDecline;
}

bool GameState::canRedeployToken(const Token* token, const Location& destination)
{
    return token->canBePlacedAt(*this, destination);
}

bool GameState::canTakeToken(const Token* token)
{
    if (!_activeCombo)
        return false;
    // During a defeated redeploy the tokens being moved belong to the defender, so the ownership
    // test against the active combo is skipped and the kind of token is checked instead.
    if (_playerState == EPlayerState::DefeatedRedeploy) {
        if (!token->isBehemothOrRaceToken())
            return false;
        return token->canBeTaken(*this);
    }
    if (comboWithComponent(token->owner()) != _activeCombo)
        return false;
    return token->canBeTaken(*this);
}

// ================================================================ phase queries

bool GameState::canMoveTokens() const
{
    // Differs from isInConquestPhase on purpose of use: both redeploy states allow moves without
    // being conquest, while ExtraConquer is conquest without allowing moves.
    switch (_playerState) {
    case EPlayerState::ConquerOrDeclineOrAbandon:
    case EPlayerState::ConquerOrAbandon:
    case EPlayerState::Conquer:
    case EPlayerState::Redeploy:
    case EPlayerState::BeforeEndConquer: return true;
    case EPlayerState::DefeatedRedeploy: return _currentPlayer != nullptr;
    default: return false;
    }
}

bool GameState::isInConquestPhase() const
{
    switch (_playerState) {
    case EPlayerState::ConquerOrDeclineOrAbandon:
    case EPlayerState::ConquerOrAbandon:
    case EPlayerState::Conquer:
    case EPlayerState::ExtraConquer:
    case EPlayerState::BeforeEndConquer: return true;
    default: return false;
    }
}

bool GameState::isAbandonState() const
{
    return _playerState == EPlayerState::ConquerOrDeclineOrAbandon || _playerState == EPlayerState::ConquerOrAbandon;
}

// ================================================================ players and turns

Player* GameState::nextPlayer(const Player& p) const
{
    if (_players.empty())
        return nullptr;
    // Wraps around the table: with four players, seat 3 is followed by (3 + 1) % 4 = 0. The result
    // is null if that slot has not been filled by addPlayers.
    return _players[static_cast<size_t>(p.seat() + 1) % _players.size()].get();
}

int GameState::defaultMaxNbrTurns(int playerCount)
{
    if (playerCount <= 3)
        return 10;
    if (playerCount == 4)
        return 9;
    return 8;
}

// A positive limit from the options wins; otherwise the player count decides, so four players get
// 9 turns.
int GameState::maxNbrTurns() const
{
    int limit = _gameBox->options().maxNbrTurns;
    return limit > 0 ? limit : defaultMaxNbrTurns(static_cast<int>(_players.size()));
}

// True only for the last player of the final round, not for the whole round. With three players,
// first seat 1 and a limit of 10, it holds in turn 10 when seat 0 is active.
bool GameState::isLastTurn() const
{
    if (_turn < maxNbrTurns() || !_activePlayer)
        return false;
    const Player* next = nextPlayer(*_activePlayer);
    return next && next->seat() == _firstPlayer;
}

RacePowerCombo* GameState::activePlayerLiveCombo() const
{
    return _activePlayer ? _activePlayer->liveComboNotInDecline() : nullptr;
}

// ================================================================ regions

const Tokens& GameState::regionTokens(const Region* region) const
{
    RegionState* rs = regionState(region);
    return rs ? rs->tokens() : Tokens::emptyList();
}

Tokens GameState::regionTokensOfType(const Region* region, const std::string& typeName) const
{
    return regionTokens(region).ofType(typeName);
}

// The base of 2 applies even to an empty region, and each token adds its own count. Three tokens
// that count 1 each give 5.
int GameState::regionDefence(const Region* region) const
{
    int defence = 2;
    for (const Token* t : regionTokens(region))
        defence += t->getCount();
    return defence;
}

bool GameState::isRegionProtected(const Region* region)
{
    for (const Token* t : regionTokens(region))
        if (t->makesRegionImmune(*this, region))
            return true;
    return false;
}

const RaceToken* GameState::raceTokenInRegion(const Region* region) const
{
    for (const Token* t : regionTokens(region))
        if (t->isRaceToken())
            return static_cast<const RaceToken*>(t);
    return nullptr;
}

int GameState::raceTokenCount(const Region* region) const
{
    return regionTokens(region).countRaceTokens();
}

// Reads the tally that moveToken maintains, so no region is scanned. A null race or an index
// outside the table gives 0.
int GameState::raceTokensOnBoard(const Race* race) const
{
    if (!race || race->raceIndex() < 0 || race->raceIndex() >= kRaceSlots)
        return 0;
    return _raceTokensOnBoard[static_cast<size_t>(race->raceIndex())];
}

RacePowerCombo* GameState::occupyingCombo(const Region* region)
{
    // What comboOfTokens(regionTokens(region)) answers, without the scan.
    RegionState* rs = regionState(region);
    const Token* first = rs ? rs->firstRaceToken() : nullptr;
    return first ? comboWithRace(static_cast<const RaceToken*>(first)->race(*this)) : nullptr;
}

// Regions come out in board order. The comparison is by address, so combo must be the object held
// by this state and not a copy.
std::vector<const Region*> GameState::regionsOccupiedBy(const RacePowerCombo& combo)
{
    std::vector<const Region*> out;
    for (const Region* r : board().regions())
        if (occupyingCombo(r) == &combo)
            out.push_back(r);
    return out;
}

std::vector<const Region*> GameState::regionsOccupiedByOthers(const RacePowerCombo& combo)
{
    std::vector<const Region*> out;
    for (const Region* r : board().regions()) {
        RacePowerCombo* c = occupyingCombo(r);
        // Regions without an occupying combo are left out as well, so the result holds only
        // regions that another combo really occupies.
        if (c && c != &combo)
            out.push_back(r);
    }
    return out;
}

// ================================================================ combos and tokens

RacePowerCombo* GameState::comboOfTokens(const Tokens& tokens)
{
    // The first race token decides for the whole set, even if its race has no live combo and the
    // answer is therefore null. Other tokens are skipped.
    for (const Token* t : tokens) {
        if (!t->isRaceToken())
            continue;
        return comboWithRace(static_cast<const RaceToken*>(t)->race(*this));
    }
    return nullptr;
}

// Rebuilds the table from race index to live combo. It holds plain pointers, so it has to be
// rebuilt whenever a player gains, loses or declines a combo, or comboWithRace could return one
// that is gone. If two combos share an index, the first in seat order is kept.
void GameState::reindexCombos()
{
    _comboByRace.fill(nullptr);
    for (const auto& p : _players) {
        if (!p)
            continue;
        for (const auto& c : p->liveCombos()) {
            const int i = c->race() ? c->race()->raceIndex() : -1;
            if (i >= 0 && i < kRaceSlots && !_comboByRace[static_cast<size_t>(i)])
                _comboByRace[static_cast<size_t>(i)] = c.get();
        }
    }
}

RacePowerCombo* GameState::comboWithRace(const Race* race) const
{
    if (!race)
        return nullptr;
    const int i = race->raceIndex();
    if (i >= 0 && i < kRaceSlots) {
        RacePowerCombo* c = _comboByRace[static_cast<size_t>(i)];
        // An empty entry is a final answer: no live combo has this index. An entry with a
        // different Race object at the same index settles nothing, so the players are searched
        // instead.
        if (!c || c->race() == race)
            return c;
    }
    // A race of another box, or an index beyond the table.
    for (const auto& p : _players)
        if (p)
            if (RacePowerCombo* c = p->comboWithRace(race))
                return c;
    return nullptr;
}

RacePowerCombo* GameState::comboWithComponent(const ComboComponent* component) const
{
    if (!component)
        return nullptr;
    RacePowerCombo* withCopy = nullptr;
    for (const auto& p : _players) {
        if (!p)
            continue;
        for (const auto& c : p->liveCombos()) {
            if (!c->hasComponent(component))
                continue;
            // A combo without a copied power is returned at once. One with a copied power is only
            // remembered, so it wins only if no plain combo has the component; among several such
            // combos the last is returned.
            if (!c->getCopiedPower())
                return c.get();
            withCopy = c.get();
        }
    }
    return withCopy;
}

RacePowerCombo* GameState::liveComboById(const RacePowerComboID& id) const
{
    for (const auto& p : _players)
        if (p)
            if (RacePowerCombo* c = p->liveComboById(id))
                return c;
    return nullptr;
}

// Searches the combos on offer, whereas liveComboById searches those the players hold. An id that
// is not found gives null.
RacePowerCombo* GameState::pileComboById(const RacePowerComboID& id) const
{
    auto it = findComboById(_pile, id);
    return it == _pile.end() ? nullptr : it->get();
}

Player* GameState::ownerOfRaceToken(const Token* token)
{
    if (!token->isRaceToken())
        return nullptr;
    RacePowerCombo* c = comboWithRace(static_cast<const RaceToken*>(token)->race(*this));
    return c ? c->player() : nullptr;
}

int GameState::handRaceTokenCount(const Race* race)
{
    RacePowerCombo* c = comboWithRace(race);
    if (!c || !c->player())
        return 0;
    return c->player()->handTokens().countTokensOfRace(*this, race);
}

void GameState::forEachCombo(const std::function<void(const RacePowerCombo&)>& f) const
{
    for (const auto& p : _players)
        if (p)
            p->forEachCombo(f);
}

// Collects the tokens from this player's defeated regions, keeps those now in hand, and asks
// whether one of them can be taken and placed on at least one region. Tokens that are elsewhere by
// now no longer count.
bool GameState::canRedeployDefeatedTroops(const Player& p)
{
    Tokens gathered;
    for (auto& entry : _defeatedRegions) {
        RacePowerCombo* combo = comboOfTokens(*entry.second);
        if (combo && combo->player() && combo->player()->seat() == p.seat())
            gathered.appendUnique(*entry.second);
    }
    Player* slot = playerSlot(&p);
    gathered.intersectWith(slot->handTokens());
    return gathered.anyOfEachType([&](const Token* t) {
        if (!t->isBehemothOrRaceToken() || !t->canBeTaken(*this))
            return false;
        for (const Region* r : board().regions())
            if (t->canBePlacedAt(*this, Location::makeRegion(r)))
                return true;
        return false;
    });
}

// Adds up the skip cost of the combos in front and subtracts the coins lying on this one. With
// skip costs of 1 each, the third combo holding 1 coin costs 1 + 1 - 1 = 1. A combo that is not on
// offer gets the skip cost of the whole pile.
int GameState::netPickCost(const RacePowerCombo& combo) const
{
    int sum = 0;
    for (const auto& c : _pile) {
        if (c.get() == &combo)
            return sum - coinsOnCombo(combo);
        sum += c->getExtraSkipCost();
    }
    return sum;
}

AttackPlan GameState::newAttackPlan()
{
    return AttackPlan(&_attackPlanPool, _attackPlanPool.take());
}

// Runs the general vetoes first and asks the token for its own plan only when none applies. An
// empty plan means the attack is not allowed, which is how canAttackRegion reads it.
AttackPlan GameState::attackPlan(const Token* token, const Region* region)
{
    if (_activeCombo && _activeCombo->filterForbiddenRegion(*this, region))
        return AttackPlan();
    const Tokens& tokens = regionTokens(region);
    for (const Token* t : tokens)
        if (t->makesRegionImmune(*this, region))
            return AttackPlan();
    if (RacePowerCombo* defender = comboOfTokens(tokens)) {
        if (!_activeCombo || !_activeCombo->player())
            return AttackPlan();
        const Player* attacker = _activeCombo->player();
        // The diplomat veto needs both combos out of decline and a diplomat token among those
        // assigned to the attacking player.
        if (defender->hasDiplomatRule() && !defender->isInDecline() && !_activeCombo->isInDecline() &&
            attacker->assignedTokens().anyOf([](const Token* t) { return t->isDiplomatToken(); }))
            return AttackPlan();
        // The attacker must be able to pay the defender's extra cost in full; a purse that matches
        // it exactly is enough. This only compares, and no coins move here.
        if (defender->addAttackCoinCost(*this) > attacker->getCoins())
            return AttackPlan();
    }
    return token->getAttackPlan(*this, region);
}

} // namespace kvdm
