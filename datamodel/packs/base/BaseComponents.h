/*
 * Declares the base races, powers and tokens as thin subclasses that differ in their constructor
 * numbers and in the hooks they override. Nearly all hooks are const and receive the GameState,
 * because one component object serves every game built on its box; what changes during play
 * belongs in the state. createTokens is the exception: it is given the box and may fill a
 * component's token list, which the const hooks then only read. Hooks answer by return value, or
 * through a reference such as Awards& or bool&.
 */
#pragma once
// The base game: fourteen races, twenty powers, their special tokens and the
// pack that puts them in a game box. Each class overrides the hooks of
// kvdm::Race / kvdm::Power / kvdm::Token that its rule needs; the classes
// register by name when the pack registers (kvdm/PackRegistry.h).
#include "kvdm/ComboComponent.h"
#include "kvdm/GameBox.h"
#include "kvdm/Token.h"

#include <VRN/VRNObject.h>

#include <string>
#include <vector>

namespace kvdm {

// Leaves the class in its public section, so data members after it need their own private label.
// It declares kTokenTypeName without defining it: each race needs one definition in a source file.
// The constructor is written by hand, since it passes two numbers to Race.
#define KV_RACE_CLASS(Name)                                                                                            \
public:                                                                                                                \
    VRN_DECLARE_DYNCLASS                                                                                               \
    static const std::string kTokenTypeName;                                                                           \
    const std::string& getTokenTypeName() const override { return kTokenTypeName; }

class AmazonRace : public Race {
    KV_RACE_CLASS(AmazonRace)
    AmazonRace() : Race(10, 15) {}
    // The verdict travels through canFinish, which the caller sets up beforehand; there is no
    // return value to test.
    void checkFinishState(GameState& state, bool& canFinish) const override;
    void onConquestEnd(GameState& state) const override;
    // This and the next three hooks cover taking, placing, moving and abandoning. The first two
    // and the last only answer yes or no; moveToken is the one that carries out a move.
    bool canTakeToken(GameState& state, const Token* token) const override;
    bool canPlaceToken(GameState& state, const Token* token, const Location& destination) const override;
    void moveToken(GameState& state, const Token* token, const Location& destination) const override;
    bool canAbandonRegion(GameState& state) const override;
    // Not a Race hook, so it can be called only through an AmazonRace.
    int handCount(GameState& state) const;
};

class DwarfRace : public Race {
    KV_RACE_CLASS(DwarfRace)
    DwarfRace() : Race(3, 8) {}
    void addRegionCoins(GameState& state, const Region* region, Awards& awards) const override;
};

class GiantRace : public Race {
    KV_RACE_CLASS(GiantRace)
    GiantRace() : Race(6, 11) {}
    // A positive result lowers the price of the region, as with CommandoPower's flat 1.
    int getAttackCostModifier(GameState& state, const Region* region) const override;
};

class ElfRace : public Race {
    KV_RACE_CLASS(ElfRace)
    ElfRace() : Race(6, 11) {}
    // Edits the loss in place, so the result depends on the number the caller passes in.
    void adjustTokensLostOnDefeat(GameState& state, const Region* region, int& lost) const override;
};

class TrollRace : public Race {
    KV_RACE_CLASS(TrollRace)
    TrollRace() : Race(5, 10) {}
    // The class keeps no list of its tokens, unlike HalflingRace, so the const hooks below have to
    // find them through the game state or its box.
    void createTokens(GameBox& box) override;
    void onRegionAbandoned(GameState& state, const Region* region) const override;
    void onRegionConquered(GameState& state, const Region* region) const override;
};

class HalflingRace : public Race {
    KV_RACE_CLASS(HalflingRace)
    HalflingRace() : Race(6, 11) {}
    void createTokens(GameBox& box) override;
    void canEnterAnywhere(GameState& state, const Region* region, bool& allowed) const override;
    void onRegionAbandoned(GameState& state, const Region* region) const override;
    void removeTokensOnDecline(GameState& state) const override;
    void onRegionConquered(GameState& state, const Region* region) const override;
    // Returns a copy of the list; the pointers in it still refer to tokens the box owns.
    std::vector<const Token*> holes() const { return _holes; }

private:
    // createTokens is the only non-const method here, so it is the one place that can fill this
    // list. Until it has run the list is empty.
    std::vector<const Token*> _holes;
};

class GhoulRace : public Race {
    KV_RACE_CLASS(GhoulRace)
    GhoulRace() : Race(5, 10) {}
    bool actsInDecline() const override { return true; }
};

class HumanRace : public Race {
    KV_RACE_CLASS(HumanRace)
    HumanRace() : Race(5, 10) {}
    void addRegionCoins(GameState& state, const Region* region, Awards& awards) const override;
};

class OrcRace : public Race {
    KV_RACE_CLASS(OrcRace)
    OrcRace() : Race(5, 10) {}
    void addTurnEndCoins(GameState& state, Awards& awards) const override;
};

// Overrides no rule hooks: the race stands out by its numbers alone, starting from 8 where Humans
// and Orcs start from 5.
class RatmenRace : public Race {
    KV_RACE_CLASS(RatmenRace)
    RatmenRace() : Race(8, 13) {}
};

class SkeletonRace : public Race {
    KV_RACE_CLASS(SkeletonRace)
    SkeletonRace() : Race(6, 20) {}
    void onConquestEnd(GameState& state) const override;
};

class SorcererRace : public Race {
    KV_RACE_CLASS(SorcererRace)
    SorcererRace() : Race(5, 18) {}
    void createTokens(GameBox& box) override;
    void giveStartingTokens(GameState& state) const override;
    void onTurnEnding(GameState& state) const override;
    void removeTokensOnDecline(GameState& state) const override;
    void onRegionConquered(GameState& state, const Region* region) const override;
    // Null until createTokens has filled the list, so callers must be ready for that. Only the
    // first token counts as the wand.
    const Token* wand() const { return _wand.empty() ? nullptr : _wand.front(); }

private:
    std::vector<const Token*> _wand;
};

class TritonRace : public Race {
    KV_RACE_CLASS(TritonRace)
    TritonRace() : Race(6, 11) {}
    int getAttackCostModifier(GameState& state, const Region* region) const override;
};

class WizardRace : public Race {
    KV_RACE_CLASS(WizardRace)
    WizardRace() : Race(5, 10) {}
    void addRegionCoins(GameState& state, const Region* region, Awards& awards) const override;
};

#undef KV_RACE_CLASS

// ---------------------------------------------------------------- powers

#define KV_POWER_CLASS(Name, tokens)                                                                                   \
public:                                                                                                                \
    VRN_DECLARE_DYNCLASS                                                                                               \
    Name() : Power(tokens) {}

class AlchemistPower : public Power {
    KV_POWER_CLASS(AlchemistPower, 4)
    void addTurnEndCoins(GameState& state, Awards& awards) const override;
};
// Applies to every region and every turn. An empty region at 2 drops to 1, though a race's minimum
// number of attackers can still hold the price up.
class CommandoPower : public Power {
    KV_POWER_CLASS(CommandoPower, 4)
    int getAttackCostModifier(GameState&, const Region*) const override { return 1; }
};
class FlyingPower : public Power {
    KV_POWER_CLASS(FlyingPower, 5)
    bool canAttackNonAdjacent(GameState& state, const Region* region, const RacePowerCombo& combo) const override;
    // Reports through allowed, so it can leave an earlier answer standing; canAttackNonAdjacent
    // returns its own.
    void canEnterAnywhere(GameState& state, const Region* region, bool& allowed) const override;
};
class ForestPower : public Power {
    KV_POWER_CLASS(ForestPower, 4)
    void addRegionCoins(GameState& state, const Region* region, Awards& awards) const override;
};
class HillPower : public Power {
    KV_POWER_CLASS(HillPower, 4)
    void addRegionCoins(GameState& state, const Region* region, Awards& awards) const override;
};
class SwampPower : public Power {
    KV_POWER_CLASS(SwampPower, 4)
    void addRegionCoins(GameState& state, const Region* region, Awards& awards) const override;
};
class MerchantPower : public Power {
    KV_POWER_CLASS(MerchantPower, 2)
    void addRegionCoins(GameState& state, const Region* region, Awards& awards) const override;
};
class MountedPower : public Power {
    KV_POWER_CLASS(MountedPower, 5)
    int getAttackCostModifier(GameState& state, const Region* region) const override;
};
class PillagingPower : public Power {
    KV_POWER_CLASS(PillagingPower, 5)
    void addTurnEndCoins(GameState& state, Awards& awards) const override;
};
// The reference lets this hook lift a ban that was already decided, instead of deciding the whole
// question itself.
class SeafaringPower : public Power {
    KV_POWER_CLASS(SeafaringPower, 5)
    void filterForbiddenRegion(GameState& state, const Region* region, bool& forbidden) const override;
};
class SpiritPower : public Power {
    KV_POWER_CLASS(SpiritPower, 5)
    bool allowsExtraDeclineCombo() const override { return true; }
};
class StoutPower : public Power {
    KV_POWER_CLASS(StoutPower, 4)
    bool canDeclineAfterConquest() const override { return true; }
};
class BerserkPower : public Power {
    KV_POWER_CLASS(BerserkPower, 4)
    bool rollsDieBeforeConquest() const override { return true; }
    // Compares class descriptors by address, so it matches this exact class and no subclass. A
    // null pointer gives false.
    static bool isBerserkClass(const VRN::DynObjectClass* cls) { return cls == &dynClass(); }
};
// Changes both the price and the reach of an attack: one hook adjusts the cost, the other can
// treat regions as linked although they do not touch.
class UnderworldPower : public Power {
    KV_POWER_CLASS(UnderworldPower, 5)
    int getAttackCostModifier(GameState& state, const Region* region) const override;
    bool areRegionsLinked(GameState& state, const Region* target, const RacePowerCombo& combo,
                          bool mountainOnly) const override;
};
class WealthyPower : public Power {
    KV_POWER_CLASS(WealthyPower, 4)
    void addTurnEndCoins(GameState& state, Awards& awards) const override;
};

// Powers that own special tokens and hand them out, take them back when the
// troops are readied and return them at decline.
class TokenPower : public Power {
public:
    // nbrTokens is the ordinary troop count passed on to Power; count and tokenType concern the
    // special tokens alone. The string is taken by value and moved into place.
    TokenPower(int nbrTokens, std::string tokenType, int count)
        : Power(nbrTokens), _tokenType(std::move(tokenType)), _count(count)
    {}
    void giveStartingTokens(GameState& state) const override;
    void onRegionAbandoned(GameState& state, const Region* region) const override;
    void removeTokensOnDecline(GameState& state) const override;
    void collectTokens(GameState& state) const override;
    std::vector<const Token*> getTokens() const override { return _tokens; }

protected:
    std::string _tokenType;
    int _count;
    // TokenPower declares no createTokens of its own. Each subclass overrides it, and that is
    // where this list has to be filled, because the hooks above are const.
    std::vector<const Token*> _tokens;
};

// Derives from Power directly, so it inherits none of TokenPower's handing out and taking back. It
// keeps its own list and overrides its own abandon and conquest hooks.
class FortifiedPower : public Power {
    KV_POWER_CLASS(FortifiedPower, 3)
    void createTokens(GameBox& box) override;
    void addRegionCoins(GameState& state, const Region* region, Awards& awards) const override;
    void onRegionAbandoned(GameState& state, const Region* region) const override;
    void onConquestEnd(GameState& state) const override;
    std::vector<const Token*> getTokens() const override { return _tokens; }

private:
    std::vector<const Token*> _tokens;
};

// KV_POWER_CLASS cannot be used here: it initialises Power, which is not a direct base of this
// class. The class therefore declares its dynamic class and default constructor itself, as do the
// other TokenPower subclasses.
class BivouackingPower : public TokenPower {
public:
    VRN_DECLARE_DYNCLASS
    BivouackingPower();
    void createTokens(GameBox& box) override;
};
class HeroicPower : public TokenPower {
public:
    VRN_DECLARE_DYNCLASS
    HeroicPower();
    void createTokens(GameBox& box) override;
};
class DragonMasterPower : public TokenPower {
public:
    VRN_DECLARE_DYNCLASS
    DragonMasterPower();
    void createTokens(GameBox& box) override;
};
class DiplomatPower : public TokenPower {
public:
    VRN_DECLARE_DYNCLASS
    DiplomatPower();
    void createTokens(GameBox& box) override;
    // A plain yes that lets other code detect the rule without knowing this class.
    bool hasDiplomatRule() const override { return true; }
    // The diplomat stays on its partner when its region is left.
    void onRegionAbandoned(GameState&, const Region*) const override {}
};

#undef KV_POWER_CLASS

// ---------------------------------------------------------------- special tokens

class DragonToken : public Token {
public:
    // The constructor hands this string to Token, so no token may be built during static
    // initialisation before the definition has run. The same holds for the other token classes.
    static const std::string kTypeName;
    DragonToken() : Token(kTypeName) {}
    bool makesRegionImmune(GameState&, const Region*) const override { return true; }
    // Lets the token itself propose an attack on the target; MagicWandToken is the other token
    // here that does so.
    AttackPlan getAttackPlan(GameState& state, const Region* target) const override;
    bool canBeTaken(GameState& state) const override;
};

class TrollLairToken : public Token {
public:
    static const std::string kTypeName;
    TrollLairToken() : Token(kTypeName) {}
    // Called on the token lying in the conquered region; attacker is the token that took it.
    void onRegionConquered(GameState& state, const Region* region, const Token* attacker) const override;
};

class FortressToken : public Token {
public:
    static const std::string kTypeName;
    FortressToken() : Token(kTypeName) {}
    // Placement and taking are checked separately: this one judges the destination, while
    // canBeTaken sees only the state.
    bool canBePlacedAt(GameState& state, const Location& destination) const override;
    bool canBeTaken(GameState& state) const override;
    void onRegionConquered(GameState& state, const Region* region, const Token* attacker) const override;
};

class EncampmentToken : public Token {
public:
    static const std::string kTypeName;
    EncampmentToken() : Token(kTypeName) {}
    bool canBePlacedAt(GameState& state, const Location& destination) const override;
    bool canBeTaken(GameState& state) const override;
    void onRegionConquered(GameState& state, const Region* region, const Token* attacker) const override;
    // Shares one query with another kind of piece, so callers can treat both alike without a cast.
    bool isBehemothOrEncampment() const override { return true; }
};

class HeroeToken : public Token {
public:
    static const std::string kTypeName;
    HeroeToken() : Token(kTypeName) {}
    // Holds for any region and any state; which regions can be protected is decided earlier, by
    // canBePlacedAt.
    bool makesRegionImmune(GameState&, const Region*) const override { return true; }
    bool canBePlacedAt(GameState& state, const Location& destination) const override;
    bool canBeTaken(GameState& state) const override;
};

class MagicWandToken : public Token {
public:
    static const std::string kTypeName;
    MagicWandToken() : Token(kTypeName) {}
    AttackPlan getAttackPlan(GameState& state, const Region* target) const override;
    bool canBeTaken(GameState& state) const override;
    // Not a Token hook, so callers holding a plain Token must first establish the type, for
    // example with isInstance.
    bool qualifies(GameState& state, const Region* region) const;
    // Accepts null, which gives false, and would also accept a subclass, unlike the exact
    // comparison in BerserkPower.
    static bool isInstance(const Token* token) { return dynamic_cast<const MagicWandToken*>(token) != nullptr; }
};

class DiplomatToken : public Token {
public:
    static const std::string kTypeName;
    DiplomatToken() : Token(kTypeName) {}
    bool canBePlacedAt(GameState& state, const Location& destination) const override;
    bool canBeTaken(GameState& state) const override;
    bool isDiplomatToken() const override { return true; }
    // Static because the answer depends on the game and the player, not on one token; callers need
    // no DiplomatToken at hand.
    static bool isPartner(GameState& state, const Player* player);
    static bool isInstance(const Token* token) { return dynamic_cast<const DiplomatToken*>(token) != nullptr; }
    static std::string tokenTypeName() { return kTypeName; }
};

// Adds immunity and nothing else. Placement, taking and conquest follow Token's own rules.
class HolesInTheGroundToken : public Token {
public:
    static const std::string kTypeName;
    HolesInTheGroundToken() : Token(kTypeName) {}
    bool makesRegionImmune(GameState&, const Region*) const override { return true; }
};

// ---------------------------------------------------------------- pack

class KestrevaleClassicComponentPack : public ComponentPack {
public:
    VRN_DECLARE_DYNCLASS
    KestrevaleClassicComponentPack();
    // Receives the box through its IGameBox interface, whereas the components' createTokens works
    // on the concrete GameBox.
    void fillGameBox(IGameBox& box) override;
};

} // namespace kvdm
