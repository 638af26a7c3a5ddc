// The first-generation bot's token and region models and their registries.
#include "kvbots/Kv1Model.h"

#include "kvbots/Kv1Bot.h"
#include "kvdm/Token.h"
#include "Kv1Answers.h"
#include "Kv1Util.h"

#include <typeinfo>

namespace kv1bot {

using namespace kvdm;

// ---------------------------------------------------------------- moves

std::unique_ptr<Kv1RedeployMove> Kv1RedeployMove::betweenRegions(const Region* from, const std::string& type,
                                                                 const Region* to)
{
    // The kind decides which fields Kv1Bot::executeMove reads; source is used by this kind alone.
    auto m = std::make_unique<Kv1RedeployMove>();
    m->kind = BetweenRegions;
    m->source = from;
    m->typeName = type;
    m->target = to;
    return m;
}

std::unique_ptr<Kv1RedeployMove> Kv1RedeployMove::fromHand(const std::string& type, const Region* to)
{
    auto m = std::make_unique<Kv1RedeployMove>();
    m->kind = FromHand;
    m->typeName = type;
    m->target = to;
    return m;
}

// Carries a player instead of a region as the goal; the token is later taken from the active
// player's hand.
std::unique_ptr<Kv1RedeployMove> Kv1RedeployMove::toPlayer(const std::string& type, const Player* player)
{
    auto m = std::make_unique<Kv1RedeployMove>();
    m->kind = ToPlayer;
    m->typeName = type;
    m->targetPlayer = player;
    return m;
}

// ---------------------------------------------------------------- tokens

namespace {
// The region value of the combo that owns the token (the active combo when none does).
float tokenRegionValue(Kv1Bot& bot, const Token* token, const Region* region)
{
    GameState& g = bot.workingState();
    RacePowerCombo* combo = token ? token->getCombo(g) : nullptr;
    if (!combo)
        combo = g.activeCombo();
    return bot.regionValue(region, combo);
}
} // namespace

// The base model offers no attacks, so token types without a model of their own add nothing to the
// bot's options.
std::vector<AttackOption> Kv1Token::getAttackOptions(int) { return {}; }

// Naming the hand tells Kv1Bot::redeploy to leave the token where it is.
Location Kv1Token::getRedeployLocation()
{
    Player* me = bot ? bot->ownPlayer() : nullptr;
    return Location::makePlayerHand(me);
}

// Builds one option for each region the rules give a plan for. The bonus for occupied regions is
// added before the chance is applied: a value of 4 plus 1 with one token missing becomes 2.5.
std::vector<AttackOption> Kv1Token::raceOptions(bool dropBeyondThree, float occupiedBonus)
{
    std::vector<AttackOption> out;
    if (!bot || !token)
        return out;
    GameState& g = bot->workingState();
    for (const Region* r : g.board().regions()) {
        int missing = 0;
        {
            AttackPlan plan = g.attackPlan(token, r);
            if (!plan)
                continue;
            missing = plan->missing;
        } // the plan goes back to its pool before the region is valued
        // More than three missing tokens cannot come from the die. Without this filter such
        // regions stay in the list with value 0.
        if (dropBeyondThree && missing > 3)
            continue;
        float v = tokenRegionValue(*bot, token, r);
        if (occupiedBonus != 0.0f && isOccupied(g, r))
            v += occupiedBonus;
        out.push_back(AttackOption::attack(token, r, v, missing));
    }
    return out;
}

std::vector<AttackOption> Kv1RaceToken::getAttackOptions(int) { return raceOptions(true, 0.0f); }

// Reinforces the weakest region of the active combo. On the last turn, or when the combo holds no
// region, the token stays in hand.
Location Kv1RaceToken::getRedeployLocation()
{
    GameState& g = bot->workingState();
    if (!g.isLastTurn())
        if (const Region* weakest = bot->findWeakestRegion(g.activeCombo()))
            return Location::makeRegion(weakest);
    return Location::makePlayerHand(g.activePlayer());
}

std::vector<AttackOption> Kv1FireballToken::getAttackOptions(int) { return raceOptions(true, 0.0f); }

// Keeps regions that lack more than three tokens; AttackOption::attack gives them the value 0.
std::vector<AttackOption> Kv1BehemothToken::getAttackOptions(int) { return raceOptions(false, 0.0f); }

// Adds 1 for regions that have an occupying token, so they are preferred to otherwise equal empty
// ones.
std::vector<AttackOption> Kv1LavaToken::getAttackOptions(int) { return raceOptions(true, 1.0f); }

std::vector<AttackOption> Kv1Sword::getAttackOptions(int)
{
    std::vector<AttackOption> out;
    if (!bot || !token)
        return out;
    GameState& g = bot->workingState();
    for (const Region* r : g.board().regions()) {
        int coins = 0;
        int missing = 0;
        {
            AttackPlan plan = g.attackPlan(token, r);
            if (!plan)
                continue;
            // Both numbers are copied out here because the plan is released at the end of this
            // block.
            coins = plan->costValue;
            missing = plan->missing;
        }
        // Each coin paid stands for two tokens.
        const int reduced = std::max(0, missing - 2 * coins);
        auto modifier = std::make_unique<AttackModifier>();
        // The price travels with the option, so the attack that is sent pays the same coins that
        // were assumed in its value.
        modifier->coins = coins;
        out.push_back(AttackOption::attack(token, r, tokenRegionValue(*bot, token, r), reduced,
                                           std::unique_ptr<const AttackModifier>(std::move(modifier))));
    }
    return out;
}

// Offers placements instead of attacks. The depth limit stops the offers at depth 2, and the
// placements themselves have value 0.
std::vector<AttackOption> Kv1CatapultToken::getAttackOptions(int depth)
{
    std::vector<AttackOption> out;
    if (!bot || depth >= 2)
        return out;
    GameState& g = bot->workingState();
    Player* active = g.activePlayer();
    const Token* catapult = active ? active->handTokens().firstOfType("CatapultToken") : nullptr;
    if (!catapult)
        return out;
    for (const Region* r : g.board().regions())
        if (isRedeployLegal(g, catapult, Location::makeRegion(r)))
            out.push_back(AttackOption::placement(catapult, r, 0.0f));
    return out;
}

Kv1TokenRegistry::Kv1TokenRegistry(Kv1Bot* bot) : _bot(bot)
{
    const Kv1AddToken add = [this](const std::type_info& type, std::function<std::unique_ptr<Kv1Token>()> factory) {
        _factories.emplace(std::type_index(type), std::move(factory));
    };
    for (const Kv1PackAnswers& pack : kv1PackAnswers())
        pack.addTokens(add);
}

// Picks the model by the token's runtime type: a registered factory first, then the race model for
// any race token, then the base model. The instance is created once per type and rebound to the
// token on every call, so a pointer kept from an earlier call follows the latest token.
Kv1Token* Kv1TokenRegistry::get(const Token* token)
{
    if (!token)
        return nullptr;
    const std::type_index key(typeid(*token));
    auto it = _instances.find(key);
    if (it == _instances.end()) {
        std::unique_ptr<Kv1Token> instance;
        auto f = _factories.find(key);
        if (f != _factories.end())
            instance = f->second();
        else if (dynamic_cast<const RaceToken*>(token))
            instance = std::make_unique<Kv1RaceToken>();
        else
            instance = std::make_unique<Kv1Token>();
        it = _instances.emplace(key, std::move(instance)).first;
    }
    it->second->token = token;
    it->second->bot = _bot;
    return it->second.get();
}

// ---------------------------------------------------------------- regions

Kv1Region* Kv1RegionCache::get(const Region* region)
{
    // Models are stored by region index, so a negative index has no slot and yields null.
    if (!region || region->index() < 0)
        return nullptr;
    const size_t i = static_cast<size_t>(region->index());
    // Growing leaves empty slots for lower indexes, which are filled on demand. Models live on the
    // heap, so pointers returned earlier stay valid.
    if (i >= _regions.size())
        _regions.resize(i + 1);
    if (!_regions[i]) {
        // The name is checked once, when the slot is first filled; after that the index alone
        // selects the model.
        if (region->name() == "forest1")
            _regions[i] = std::make_unique<Kv1StrategicRegion>();
        else
            _regions[i] = std::make_unique<Kv1Region>();
        _regions[i]->bot = _bot;
    }
    return _regions[i].get();
}

} // namespace kv1bot
