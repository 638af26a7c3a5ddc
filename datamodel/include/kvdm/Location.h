/*
 * Describes places and attacks in terms the rules can pass around cheaply. A Location pairs a kind
 * with a borrowed pointer, and RegionState holds the tokens lying in one region. Attack planning
 * borrows an AttackPlanData from the pool and wraps it in an AttackPlan, whose destructor ends the
 * loan. Several types convert to and from protobuf messages, which name game objects indirectly,
 * so reading them needs the GameState or GameBox to look those objects up.
 */
#pragma once
// Where a token is, the per-game record of a region, the coins and tokens on
// a combo of the row, attack plans and attack modifiers.
#include "kvdm/Tokens.h"

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace pb {
class Location;
class RegionState;
class AvailableCombo;
class AttackModifier;
}

namespace kvdm {

class Region;
class Player;
class RacePowerCombo;
class Power;
class Adjacence;
class GameState;
class GameBox;
struct RacePowerComboID;

class Location {
public:
    // PlayerHand and PlayerKind both point to a Player, so the pointer alone does not identify the
    // place; compare the kind as well.
    enum Kind : int32_t { None = 0, RegionKind = 1, PlayerHand = 2, PlayerKind = 3, ComboKind = 4, PowerKind = 5 };

    Location() = default;
    explicit Location(const Region* region) : _kind(RegionKind), _object(region) {}
    // A bare Player means the hand. For the player as such, use makePlayer: Location(p) and
    // makePlayer(p) are different places.
    explicit Location(const Player* hand) : _kind(PlayerHand), _object(hand) {}
    explicit Location(const RacePowerCombo* combo) : _kind(ComboKind), _object(combo) {}

    static Location makeNone() { return Location(); }
    static Location makeRegion(const Region* r) { return Location(RegionKind, r); }
    static Location makePlayerHand(const Player* p) { return Location(PlayerHand, p); }
    static Location makePlayer(const Player* p) { return Location(PlayerKind, p); }
    static Location makeCombo(const RacePowerCombo* c) { return Location(ComboKind, c); }
    static Location makePower(const Power* p) { return Location(PowerKind, p); }

    // Refuses (VRN::Exception) a region index off the board; a seat beyond the
    // player slots is std::out_of_range.
    static Location fromPb(GameState& state, const pb::Location& message);
    void toPb(pb::Location& message) const;

    Kind kind() const { return _kind; }
    const void* object() const { return _object; }
    // The kind is tested before the cast because _object has lost its type. Asking for the wrong
    // kind gives null, so makePower(p).region() is null, not a misread pointer.
    const Region* region() const { return _kind == RegionKind ? static_cast<const Region*>(_object) : nullptr; }
    const Player* player() const
    {
        return (_kind == PlayerHand || _kind == PlayerKind) ? static_cast<const Player*>(_object) : nullptr;
    }
    const RacePowerCombo* combo() const { return _kind == ComboKind ? static_cast<const RacePowerCombo*>(_object) : nullptr; }
    const Power* power() const { return _kind == PowerKind ? static_cast<const Power*>(_object) : nullptr; }

    // Same kind and the same region index / seat / combo id / power id.
    bool samePlace(const Location& other) const;

private:
    // Private because nothing here checks that the kind fits the object; the public constructors
    // and factories guarantee the pairing that the casts above rely on.
    Location(Kind kind, const void* object) : _kind(kind), _object(object) {}
    Kind _kind = None;
    // Borrowed, never deleted here; the object must outlive the Location.
    const void* _object = nullptr;
};

class RegionState {
public:
    explicit RegionState(const Region* region, std::shared_ptr<const Adjacence> adjacency);

    const Region* region() const { return _region; }
    // Read-only, so that changes go through addToken and removeToken and the cached first race
    // token can follow them.
    const Tokens& tokens() const { return _tokens; }
    void addToken(const Token* token);
    void removeToken(const Token* token);
    // The first race token of the list, the one that tells who holds the region.
    const Token* firstRaceToken() const { return _firstRaceToken; }
    const std::shared_ptr<const Adjacence>& adjacency() const { return _adjacency; }
    const std::vector<const Region*>& neighbours() const;
    bool isNeighbour(const Region* region) const;

    void loadFrom(const pb::RegionState& message, const GameBox& box);
    void saveTo(pb::RegionState& message) const;

private:
    void findFirstRaceToken();

    const Region* _region;
    Tokens _tokens;
    // Derived from _tokens. Any new code that changes the list must bring this up to date too, or
    // the region will report the wrong holder.
    const Token* _firstRaceToken = nullptr;
    std::shared_ptr<const Adjacence> _adjacency;
};

struct ComboStack {
    int32_t coins = 0;
    Tokens tokens;

    void addToken(const Token* token) { tokens.add(token); }
    void removeToken(const Token* token) { tokens.remove(token); }
    // n is added as it is, so a negative n takes coins off: 3 coins and -2 leave 1.
    void addCoins(int n) { coins += n; }
    static ComboStack fromPb(const pb::AvailableCombo& message, const GameBox& box);
    // The id comes from the caller because a stack does not know its combo; GameState keeps it as
    // the map key.
    void toPb(const RacePowerComboID& id, pb::AvailableCombo& message) const;
};

struct AttackPlanData {
    Tokens tokens;
    int32_t missing = 0;
    int32_t costValue = 0;
    int32_t costFlag = 0;
    std::vector<const Token*> extraTokens;
    const Region* region = nullptr;

    void reset();
    void addToken(const Token* t) { tokens.add(t); }
    void addExtraToken(const Token* t) { extraTokens.push_back(t); }
    // Replaces value and flag together, so an earlier cost is not added to.
    void setCost(int value, int flag) { costValue = value; costFlag = flag; }
    bool isLastAttack(GameState& state, const RacePowerCombo& combo) const;
};

// Keeps up to three spare plan records so that planning allocates nothing.
class AttackPlanPool {
public:
    AttackPlanPool() = default;
    AttackPlanPool(const AttackPlanPool&) = delete;
    AttackPlanPool& operator=(const AttackPlanPool&) = delete;

    // The raw pointer is a loan, to be ended with giveBack. Wrapping it in an AttackPlan does that
    // on every way out of a scope.
    AttackPlanData* take();
    void giveBack(AttackPlanData* data);
    int lent() const { return _lent; }
    size_t spares() const { return _spares.size(); }

private:
    std::vector<std::unique_ptr<AttackPlanData>> _spares;
    int _lent = 0;
};

// Move-only handle on one borrowed record. It keeps a pointer to its pool, so it must be gone
// before the pool is, and with it the GameState that holds the pool.
class AttackPlan {
public:
    AttackPlan() = default;
    AttackPlan(AttackPlanPool* pool, AttackPlanData* data) : _pool(pool), _data(data) {}
    // Emptying the source leaves a single handle responsible for the record; otherwise both
    // destructors would return it.
    AttackPlan(AttackPlan&& other) noexcept : _pool(other._pool), _data(other._data) { other._data = nullptr; }
    AttackPlan& operator=(AttackPlan&& other) noexcept;
    AttackPlan(const AttackPlan&) = delete;
    AttackPlan& operator=(const AttackPlan&) = delete;
    ~AttackPlan() { reset(); }

    void reset();
    bool empty() const { return _data == nullptr; }
    explicit operator bool() const { return _data != nullptr; }
    // No null check here: test the plan with empty() or as a bool before reaching through it.
    AttackPlanData* operator->() const { return _data; }
    AttackPlanData& operator*() const { return *_data; }
    AttackPlanData* data() const { return _data; }

private:
    AttackPlanPool* _pool = nullptr;
    AttackPlanData* _data = nullptr;
};

struct AttackModifier {
    int32_t coins = 0;
    std::vector<const Token*> extraTokens;

    // GameState::canAttackRegion takes its modifier by unique_ptr, so a caller that tries one
    // modifier on several regions needs a copy for each call.
    static std::unique_ptr<const AttackModifier> clone(const AttackModifier* modifier);
    static std::unique_ptr<const AttackModifier> withCoins(int n);
    static std::unique_ptr<const AttackModifier> withExtraTokens(const Tokens& tokens);
    static std::unique_ptr<const AttackModifier> fromPb(GameState& state, const pb::AttackModifier& message);
    void toPb(pb::AttackModifier& message) const;
};

class TokenPlacement {
public:
    using Pairs = std::vector<std::pair<int, int>>;
    static std::unique_ptr<Pairs> capture(const std::vector<std::unique_ptr<RegionState>>& regions,
                                          const std::string& typeName);
    // Order matters: (1,2),(3,4) does not equal (3,4),(1,2).
    static bool equals(const Pairs& a, const Pairs& b) { return a == b; }
    // Different placements can share a 32-bit hash, so confirm a match with equals.
    static uint32_t hash(const Pairs& pairs);
};

} // namespace kvdm
