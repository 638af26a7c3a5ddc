// The first-generation bot's answers for the Quillspire pack's races, powers
// and special tokens.
#include "Kv1Answers.h"

#include "quillspire/QuillspireComponents.h"
#include "quillspire/QuillspireTokens.h"

#include <algorithm>

namespace kv1bot {

using namespace kvdm;
using namespace answers;

namespace {

// Scores swamps and forests for two components of the pack and moves the behemoth tokens towards
// the best regions held. The move is worked out afresh on each call from where the tokens stand,
// and a call returns at most one move. Repeated calls therefore settle the tokens one by one until
// nothing is left to move.
class Kv1BehemothPower : public Kv1OwnRegionBonus {
public:
    Kv1BehemothPower()
        : Kv1OwnRegionBonus(2.0f, [](Kv1Bot*, GameState&, const Region* r) { return r->terrain() == Region::Swamp; })
    {}
    std::unique_ptr<Kv1RedeployMove> getSpecialMove() override;
};

class Kv1Shrubmen : public Kv1Component {
public:
    float getRegionBonus(GameState&, const Region* region, const RacePowerCombo* asking) override
    {
        return isOwn(asking) && region->terrain() == Region::Forest ? 2.0f : 0.0f;
    }
};

// Finds a behemoth in the hand, then on the own combo's regions.
const Token* findBehemoth(Kv1Bot* bot, const RacePowerCombo& own, const std::string& type)
{
    // The hand comes first, so a token not yet on the board is found before one that would have to
    // leave a region.
    if (const Token* t = handToken(bot, type))
        return t;
    GameState& g = bot->workingState();
    for (const Region* r : g.regionsOccupiedBy(own)) {
        Tokens found = g.regionTokensOfType(r, type);
        if (!found.empty())
            return found[0];
    }
    return nullptr;
}

std::unique_ptr<Kv1RedeployMove> Kv1BehemothPower::getSpecialMove()
{
    GameState& g = bot->workingState();
    RacePowerCombo* own = ownCombo();
    // On the last turn the tokens stay where they are.
    if (!own || g.isLastTurn())
        return nullptr;
    std::vector<std::pair<float, const Region*>> scored;
    for (const Region* r : g.regionsOccupiedBy(*own)) {
        float s = static_cast<float>(bot->getRegionCoins(r, own));
        // The deduction pushes these regions to the end of the order without removing them, so one
        // can still be a target when fewer than two others are held.
        if (g.isRegionProtected(r) || seaOrLake(r))
            s -= 10000.0f;
        if (r->terrain() == Region::Swamp)
            s += 2.0f;
        scored.push_back({s, r});
    }
    if (scored.empty())
        return nullptr;
    // The sort is stable, so regions with equal scores keep the order in which the game listed
    // them.
    std::stable_sort(scored.begin(), scored.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<const Region*> targets;
    // At most two targets are kept, one for each behemoth type.
    for (size_t i = 0; i < scored.size() && i < 2; ++i)
        targets.push_back(scored[i].second);
    std::vector<const Token*> behemoths;
    for (const char* type : {"MaleBehemothToken", "FemaleBehemothToken"})
        if (const Token* t = findBehemoth(bot, *own, type))
            behemoths.push_back(t);
    // Pairs off each behemoth that already stands on a target and removes both. Otherwise a
    // well-placed token could be moved away, or the other one sent to the same region. erase()
    // returns the next position, so the iterator advances only in the other branch.
    for (auto it = behemoths.begin(); it != behemoths.end();) {
        Location at = g.tokenLocation(*it);
        auto target =
            at.kind() == Location::RegionKind ? std::find(targets.begin(), targets.end(), at.region()) : targets.end();
        if (target != targets.end()) {
            targets.erase(target);
            it = behemoths.erase(it);
        } else {
            ++it;
        }
    }
    if (behemoths.empty() || targets.empty())
        return nullptr;
    const Token* b = behemoths.front();
    // The lower-scoring target left is filled first. With regions worth 5, 3 and 1 and both tokens
    // in hand, the first token goes to the 3; on the next call it is paired off there, and the
    // second goes to the 5.
    const Region* target = targets.back();
    Location at = g.tokenLocation(b);
    if (at.kind() == Location::PlayerHand)
        return Kv1RedeployMove::fromHand(b->typeName(), target);
    if (at.kind() == Location::RegionKind && at.region() != target)
        return Kv1RedeployMove::betweenRegions(at.region(), b->typeName(), target);
    return nullptr;
}

} // namespace

void addQuillspireComponents(const Kv1AddComponent& add)
{
    add(typeid(AquaticPower), plain());
    add(typeid(BehemothPower), std::make_unique<Kv1BehemothPower>());
    add(typeid(FaunRace), plain());
    add(typeid(FireballPower), ownRegionBonus(1.5f, magicTest));
    add(typeid(IgorRace), plain());
    add(typeid(ShrubmenRace), std::make_unique<Kv1Shrubmen>());
}

void addQuillspireTokens(const Kv1AddToken& add)
{
    // Both behemoth tokens share one model class, though each type needs its own entry.
    add(typeid(FemaleBehemothToken), [] { return std::make_unique<Kv1BehemothToken>(); });
    add(typeid(FireballToken), [] { return std::make_unique<Kv1FireballToken>(); });
    add(typeid(MaleBehemothToken), [] { return std::make_unique<Kv1BehemothToken>(); });
}

} // namespace kv1bot
