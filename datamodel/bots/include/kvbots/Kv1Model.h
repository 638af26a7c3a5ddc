/*
 * Gives the bot's opinions on the pieces of the game: which attacks a token offers, what a region
 * is worth, what a race or power adds. Callers ask a registry or the cache for the model of a
 * rules object and get a borrowed pointer. Tokens and components have at most one model per type
 * key, pointing at one rules object at a time, whereas regions have a slot each. New behaviour
 * goes into a subclass that overrides just the answers that differ from the base.
 */
#pragma once
// The first-generation bot's view of the board: model objects that wrap the
// rules' tokens, regions, races and powers on demand and read the bot's
// working state at call time.
#include "kvdm/Location.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

namespace kvdm {
// Forward declarations suffice here and avoid a cycle, as Kv1Bot.h includes this header. Code that
// calls getAttackOptions needs the full AttackOption from there.
class ComboComponent;
class GameState;
class Kv1Bot;
class Player;
class Power;
class RacePowerCombo;
class Region;
class Token;
struct AttackOption;
}

namespace kv1bot {

// One token movement during redeployment; the token is named by its type.
struct Kv1RedeployMove {
    // The kind decides which fields count: source and target between regions, target alone from
    // the hand, targetPlayer for a gift to a player.
    enum Kind : int { BetweenRegions = 0, FromHand = 1, ToPlayer = 2 };
    Kind kind = FromHand;
    const kvdm::Region* source = nullptr;
    // A type name instead of a pointer means that whoever executes the move must find a matching
    // token at the source.
    std::string typeName;
    const kvdm::Region* target = nullptr;
    const kvdm::Player* targetPlayer = nullptr;

    static std::unique_ptr<Kv1RedeployMove> betweenRegions(const kvdm::Region* from, const std::string& type,
                                                           const kvdm::Region* to);
    static std::unique_ptr<Kv1RedeployMove> fromHand(const std::string& type, const kvdm::Region* to);
    static std::unique_ptr<Kv1RedeployMove> toPlayer(const std::string& type, const kvdm::Player* player);
};

// ---------------------------------------------------------------- tokens

class Kv1Token {
public:
    virtual ~Kv1Token() = default;
    virtual std::vector<kvdm::AttackOption> getAttackOptions(int depth);
    virtual kvdm::Location getRedeployLocation();

    // The token currently being asked about. The model is shared by its type, so finish with one
    // token before fetching the model for another.
    const kvdm::Token* token = nullptr;
    kvdm::Kv1Bot* bot = nullptr;

protected:
    // Attack options of the bound token over the board; the value adjust sees (region, value).
    std::vector<kvdm::AttackOption> raceOptions(bool dropBeyondThree, float occupiedBonus);
};

// Supplies both attack options and redeploy location; the two subclasses below inherit these
// unchanged and differ only in type.
class Kv1RaceToken : public Kv1Token {
public:
    std::vector<kvdm::AttackOption> getAttackOptions(int depth) override;
    kvdm::Location getRedeployLocation() override;
};
class Kv1Dragon : public Kv1RaceToken {};
class Kv1MagicWand : public Kv1RaceToken {};

// This and the next four classes replace only the attack options; their redeploy location is the
// one from Kv1Token.
class Kv1FireballToken : public Kv1Token {
public:
    std::vector<kvdm::AttackOption> getAttackOptions(int depth) override;
};
class Kv1BehemothToken : public Kv1Token {
public:
    std::vector<kvdm::AttackOption> getAttackOptions(int depth) override;
};
class Kv1LavaToken : public Kv1Token {
public:
    std::vector<kvdm::AttackOption> getAttackOptions(int depth) override;
};
class Kv1Sword : public Kv1Token {
public:
    std::vector<kvdm::AttackOption> getAttackOptions(int depth) override;
};
class Kv1CatapultToken : public Kv1Token {
public:
    std::vector<kvdm::AttackOption> getAttackOptions(int depth) override;
};
class Kv1HeroeToken : public Kv1Token {};
class Kv1WinterToken : public Kv1Token {};

class Kv1TokenRegistry {
public:
    explicit Kv1TokenRegistry(kvdm::Kv1Bot* bot);
    Kv1Token* get(const kvdm::Token* token);
    size_t instanceCount() const { return _instances.size(); }

private:
    // Owns the models, so pointers returned by get must not be deleted or kept beyond the
    // registry.
    std::map<std::type_index, std::unique_ptr<Kv1Token>> _instances;
    kvdm::Kv1Bot* _bot;
    std::map<std::type_index, std::function<std::unique_ptr<Kv1Token>()>> _factories;
};

// ---------------------------------------------------------------- regions

class Kv1Region {
public:
    virtual ~Kv1Region() = default;
    virtual float getStrategicValue() { return 0.0f; }
    kvdm::Kv1Bot* bot = nullptr;
};
class Kv1StrategicRegion : public Kv1Region {
public:
    // A small nudge: between regions otherwise equal in worth, 0.1 against the default 0 is enough
    // to decide.
    float getStrategicValue() override { return 0.1f; }
};

// An empty slot means that no model has been made for that index yet. size counts such slots too,
// and filled returns false for an index past the end instead of reading it.
class Kv1RegionCache {
public:
    explicit Kv1RegionCache(kvdm::Kv1Bot* bot) : _bot(bot) {}
    Kv1Region* get(const kvdm::Region* region);
    size_t size() const { return _regions.size(); }
    bool filled(size_t index) const { return index < _regions.size() && _regions[index] != nullptr; }

private:
    std::vector<std::unique_ptr<Kv1Region>> _regions;
    kvdm::Kv1Bot* _bot;
};

// ---------------------------------------------------------------- races and powers

class Kv1Component {
public:
    // The defaults add nothing, so a race or power without an opinion on a question leaves the sum
    // unchanged.
    virtual float getDeclineBonus() { return 0.0f; }
    virtual float getComboBonus() { return 0.0f; }
    virtual float getRegionBonus(kvdm::GameState& state, const kvdm::Region* region,
                                 const kvdm::RacePowerCombo* asking);
    virtual float getDefenderBonus() { return 0.0f; }
    // Null means that the component has no move of its own to propose.
    virtual std::unique_ptr<Kv1RedeployMove> getSpecialMove() { return nullptr; }
    virtual ~Kv1Component() = default;

    const kvdm::ComboComponent* component = nullptr;
    kvdm::Kv1Bot* bot = nullptr;

protected:
    // Helpers the concrete components share; all read the bot's working state.
    kvdm::RacePowerCombo* ownCombo() const;
    bool ownComboActive() const;
    // Compares addresses, not contents: a combo object from another copy of the state does not
    // count as own. A null asker gives false even when the bot has no combo.
    bool isOwn(const kvdm::RacePowerCombo* asking) const { return asking && asking == ownCombo(); }
    float baseRegionBonus(kvdm::GameState& state, const kvdm::Region* region) const;
};

class Kv1ComponentRegistry {
public:
    explicit Kv1ComponentRegistry(kvdm::Kv1Bot* bot);
    Kv1Component* get(const kvdm::ComboComponent* component);
    size_t size() const { return _components.size(); }

    float sumDeclineBonus(const kvdm::RacePowerCombo* combo);
    float sumComboBonus(const kvdm::RacePowerCombo* combo);
    // Asks for the power's part alone, where sumComboBonus also counts the race.
    float powerComboBonus(const kvdm::RacePowerCombo* combo);
    // combo supplies the race and power that answer; asking is handed on to them, so that a bonus
    // can depend on who wants the region.
    float sumRegionBonus(const kvdm::RacePowerCombo* combo, kvdm::GameState& state, const kvdm::Region* region,
                         const kvdm::RacePowerCombo* asking);
    float sumDefenderBonus(const kvdm::RacePowerCombo* combo);
    std::unique_ptr<Kv1RedeployMove> specialMove(const kvdm::RacePowerCombo* combo);

private:
    // Picks which power answers for the combo, so a copied power takes the place of the one that
    // copied it. With a race answering 0.5 and that power 0.25, sumBoth gives 0.75.
    const kvdm::ComboComponent* powerSide(const kvdm::RacePowerCombo* combo) const;
    // The race's answer plus the power side's (the copied power when there is one).
    float sumBoth(const kvdm::RacePowerCombo* combo, const std::function<float(Kv1Component&)>& ask);

    std::map<std::type_index, std::unique_ptr<Kv1Component>> _components;
    kvdm::Kv1Bot* _bot;
};

} // namespace kv1bot
