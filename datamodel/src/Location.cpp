/*
 * Converts places, region contents, combo offers and attack modifiers between game objects and
 * protobuf messages, and manages the memory of attack plans. Messages hold only indices, seats and
 * ids, which are resolved through the GameState or GameBox on loading. RegionState keeps its first
 * race token cached beside the token list, so changes to the list have to keep the two in step. An
 * AttackPlan owns its data and hands it back to the pool it came from. TokenPlacement reduces the
 * spread of one token type over the regions to a list of counts and a hash.
 */
#include "kvdm/Location.h"

#include "kvdm/Board.h"
#include "kvdm/GameBox.h"
#include "kvdm/GameState.h"
#include "kvdm/Player.h"
#include "kvdm/RacePowerCombo.h"
#include "kvdm/Token.h"

#include "Util.h"

#include "gameObjects.pb.h"

namespace kvdm {

// ---------------------------------------------------------------- Location

Location Location::fromPb(GameState& state, const pb::Location& message)
{
    // The first field present decides, in the order hand, region, combo, player, power. A message
    // with none of them gives the None location.
    if (message.has_player_hand_id())
        return makePlayerHand(state.player(static_cast<int>(message.player_hand_id())));
    if (message.has_region_index()) {
        if (message.region_index() >= state.board().regionCount())
            detail::raise(detail::format("invalid region index %u", message.region_index()));
        return makeRegion(state.board().regionAt(static_cast<int>(message.region_index())));
    }
    if (message.has_combo_id())
        return makeCombo(state.pileComboById(RacePowerComboID(message.combo_id())));
    if (message.has_player_id())
        return makePlayer(state.player(static_cast<int>(message.player_id())));
    if (message.has_power_id())
        return makePower(state.gameBox().powerById(message.power_id()));
    return makeNone();
}

void Location::toPb(pb::Location& message) const
{
    // None writes no field, which fromPb reads back as None. A combo or power location with a null
    // pointer ends up the same way. Region and player are dereferenced unchecked and must be set
    // for their kinds.
    switch (_kind) {
    case RegionKind: message.set_region_index(static_cast<uint32_t>(region()->index())); break;
    case PlayerHand: message.set_player_hand_id(static_cast<uint32_t>(player()->seat())); break;
    case PlayerKind: message.set_player_id(static_cast<uint32_t>(player()->seat())); break;
    case ComboKind:
        if (combo())
            combo()->comboId().toPb(*message.mutable_combo_id());
        break;
    case PowerKind:
        if (power())
            message.set_power_id(power()->powerIndex());
        break;
    default: break;
    }
}

bool Location::samePlace(const Location& other) const
{
    // The hand of a player and the player are different places, even for the same seat.
    if (_kind != other._kind)
        return false;
    // Compare by index, seat or id instead of by pointer, so locations that point to different
    // objects for the same place still match.
    switch (_kind) {
    case None: return true;
    case RegionKind: return region()->index() == other.region()->index();
    case PlayerHand:
    case PlayerKind: return player()->seat() == other.player()->seat();
    case ComboKind:
        // If either pointer is null, the places match only when both are.
        if (!combo() || !other.combo())
            return combo() == other.combo();
        return combo()->comboId() == other.combo()->comboId();
    case PowerKind:
        if (!power() || !other.power())
            return power() == other.power();
        return power()->powerIndex() == other.power()->powerIndex();
    }
    return false;
}

// ---------------------------------------------------------------- RegionState

RegionState::RegionState(const Region* region, std::shared_ptr<const Adjacence> adjacency)
    : _region(region), _adjacency(std::move(adjacency))
{
}

const std::vector<const Region*>& RegionState::neighbours() const
{
    return _adjacency->neighbours();
}

bool RegionState::isNeighbour(const Region* region) const
{
    return _adjacency->isNeighbour(region);
}

void RegionState::addToken(const Token* token)
{
    _tokens.add(token);
    // Only the first race token is cached; later ones leave it alone.
    if (!_firstRaceToken && token->isRaceToken())
        _firstRaceToken = token;
}

void RegionState::removeToken(const Token* token)
{
    _tokens.remove(token);
    // Rescan only when the cached token itself goes, after it has left the list, or it would be
    // found again.
    if (token == _firstRaceToken)
        findFirstRaceToken();
}

void RegionState::findFirstRaceToken()
{
    // Stays null when the region holds no race token.
    _firstRaceToken = nullptr;
    for (const Token* t : _tokens)
        if (t->isRaceToken()) {
            _firstRaceToken = t;
            return;
        }
}

void RegionState::loadFrom(const pb::RegionState& message, const GameBox& box)
{
    // Everything is loaded into locals and the members are assigned at the end, so an exception on
    // the way leaves the region state as it was.
    const Board& board = box.board();
    if (message.region_index() >= board.regionCount())
        detail::raise(detail::format("invalid region index %u", message.region_index()));
    const Region* region = board.regionAt(static_cast<int>(message.region_index()));
    std::shared_ptr<const Adjacence> adjacency;
    if (message.has_adjacence()) {
        // A region with its own neighbour list gets a private Adjacence; otherwise it shares the
        // board's object. saveTo relies on this difference.
        auto own = std::make_shared<Adjacence>(region);
        own->loadNeighbours(box, message.adjacence());
        adjacency = std::move(own);
    } else {
        adjacency = board.adjacence(region);
    }
    Tokens tokens = _tokens;
    if (message.has_tokens())
        tokens.loadFrom(message.tokens(), box);
    else
        tokens.clear();
    _region = region;
    _adjacency = std::move(adjacency);
    _tokens = std::move(tokens);
    // The cached pointer belongs to the old list and has to be found anew.
    findFirstRaceToken();
}

void RegionState::saveTo(pb::RegionState& message) const
{
    message.set_region_index(static_cast<uint32_t>(_region->index()));
    // This compares object identity, not neighbours: a private Adjacence is written even if it
    // lists the same regions as the board's.
    if (_adjacency != _region->board()->adjacence(_region))
        _adjacency->saveNeighbours(*message.mutable_adjacence());
    _tokens.saveTo(*message.mutable_tokens());
}

// ---------------------------------------------------------------- ComboStack

ComboStack ComboStack::fromPb(const pb::AvailableCombo& message, const GameBox& box)
{
    ComboStack stack;
    stack.coins = message.nbrcoins();
    if (message.has_tokens())
        stack.tokens.loadFrom(message.tokens(), box);
    return stack;
}

void ComboStack::toPb(const RacePowerComboID& id, pb::AvailableCombo& message) const
{
    // The id comes from the caller, and fromPb does not read it, so whoever loads a stack must
    // take the combo id from the message. Zero coins and an empty token list are left out.
    id.toPb(*message.mutable_combo_id());
    if (coins != 0)
        message.set_nbrcoins(coins);
    if (!tokens.empty())
        tokens.saveTo(*message.mutable_tokens());
}

// ---------------------------------------------------------------- attack plans

void AttackPlanData::reset()
{
    // Pooled records are reused, so a field added to AttackPlanData must be cleared here too, or
    // it would carry over into the next plan.
    tokens.clear();
    extraTokens.clear();
    missing = 0;
    costValue = 0;
    costFlag = 0;
    region = nullptr;
}

bool AttackPlanData::isLastAttack(GameState& state, const RacePowerCombo& combo) const
{
    if (missing > 0)
        return true;
    const Player* owner = combo.player();
    if (!owner)
        return false;
    // The attack is the last one when the plan uses all the tokens of the combo's race in the
    // owner's hand: 4 in hand and 4 in the plan give true, 3 in the plan give false.
    return owner->handTokens().countTokensOfRace(state, combo.race()) ==
           tokens.countTokensOfRace(state, combo.race());
}

// Hands ownership to the caller, who must return the record through giveBack to keep _lent right.
// Resetting happens here and not on return, so spares may still hold old values.
AttackPlanData* AttackPlanPool::take()
{
    std::unique_ptr<AttackPlanData> record;
    if (!_spares.empty()) {
        record = std::move(_spares.back());
        _spares.pop_back();
    } else {
        record = std::make_unique<AttackPlanData>();
    }
    ++_lent;
    record->reset();
    return record.release();
}

void AttackPlanPool::giveBack(AttackPlanData* data)
{
    // Taking ownership first means the record is deleted on leaving if it is not kept. At most
    // three spares stay; a fourth is freed. The pointer must not be null, as take() would later
    // reset through it.
    std::unique_ptr<AttackPlanData> record(data);
    --_lent;
    if (_spares.size() < 3)
        _spares.push_back(std::move(record));
}

AttackPlan& AttackPlan::operator=(AttackPlan&& other) noexcept
{
    if (this != &other) {
        // Return the current data before _pool is overwritten, so it goes back to the pool it came
        // from. The self-check above keeps a plan from dropping its own data.
        reset();
        _pool = other._pool;
        _data = other._data;
        // Only one plan may own the data, or it would be given back twice.
        other._data = nullptr;
    }
    return *this;
}

void AttackPlan::reset()
{
    if (_data) {
        // Data without a pool was not lent and is deleted directly. A pool must outlive the plans
        // that point to it.
        if (_pool)
            _pool->giveBack(_data);
        else
            delete _data;
        _data = nullptr;
    }
}

// ---------------------------------------------------------------- AttackModifier

std::unique_ptr<const AttackModifier> AttackModifier::clone(const AttackModifier* modifier)
{
    // Null stands for no modifier and stays null. The copy shares the Token objects, as only the
    // pointers are duplicated.
    if (!modifier)
        return nullptr;
    return std::make_unique<const AttackModifier>(*modifier);
}

std::unique_ptr<const AttackModifier> AttackModifier::withCoins(int n)
{
    auto m = std::make_unique<AttackModifier>();
    m->coins = n;
    return m;
}

std::unique_ptr<const AttackModifier> AttackModifier::withExtraTokens(const Tokens& tokens)
{
    auto m = std::make_unique<AttackModifier>();
    m->extraTokens = tokens.list();
    return m;
}

std::unique_ptr<const AttackModifier> AttackModifier::fromPb(GameState& state, const pb::AttackModifier& message)
{
    auto m = std::make_unique<AttackModifier>();
    m->coins = message.has_nbr_coins() ? message.nbr_coins() : 0;
    for (const auto& id : message.extra_token_id()) {
        const Token* t = state.gameBox().tokenById(tokenIdFromPb(id));
        // An unknown id is reported instead of being skipped, which would silently change the
        // modifier.
        if (!t)
            detail::raise(detail::format("unknown token %d", tokenIdFromPb(id)));
        m->extraTokens.push_back(t);
    }
    return m;
}

void AttackModifier::toPb(pb::AttackModifier& message) const
{
    // Zero or negative coins are not written and read back as 0.
    if (coins > 0)
        message.set_nbr_coins(coins);
    for (const Token* t : extraTokens)
        tokenIdToPb(t->id(), *message.add_extra_token_id());
}

// ---------------------------------------------------------------- TokenPlacement

std::unique_ptr<TokenPlacement::Pairs> TokenPlacement::capture(const std::vector<std::unique_ptr<RegionState>>& regions,
                                                               const std::string& typeName)
{
    auto pairs = std::make_unique<Pairs>();
    for (const auto& r : regions) {
        int count = 0;
        for (const Token* t : r->tokens())
            if (t->typeName() == typeName)
                ++count;
        // Regions without such a token are left out. The pairs follow the order of the regions,
        // which matters because the hash depends on it.
        if (count > 0)
            pairs->emplace_back(r->region()->index(), count);
    }
    return pairs;
}

namespace {
uint32_t fnv(uint32_t x)
{
    uint32_t h = 2166136261u;
    for (int i = 0; i < 4; ++i) {
        // Takes the bytes from lowest to highest by shifting, so the result does not depend on the
        // machine's byte order. The unsigned products wrap modulo 2^32.
        h ^= (x >> (8 * i)) & 0xFFu;
        h *= 16777619u;
    }
    return h;
}
} // namespace

uint32_t TokenPlacement::hash(const Pairs& pairs)
{
    uint32_t H = 2216829733u;
    for (const auto& p : pairs) {
        // Multiplication binds tighter than xor, so the region index is mixed and multiplied
        // before the count enters. Index and count therefore play different roles, and swapping
        // them is not neutral. An empty list returns the start value unchanged.
        uint32_t v = ((2216829733u ^ fnv(static_cast<uint32_t>(p.first))) * 435u ^ fnv(static_cast<uint32_t>(p.second))) * 435u;
        H = (v ^ H) * 435u;
    }
    return H;
}

} // namespace kvdm
