// The Quillspire pack's special tokens.
#include "quillspire/QuillspireTokens.h"

#include "quillspire/QuillspireComponents.h"

#include "kvdm/ExpansionUtil.h"

#include <algorithm>

namespace kvdm {

using namespace expansion;

// Works out how fireballs and Behemoths strengthen an attack, and when and where Behemoths may be
// moved. Both kinds of attack plan start from racePlan, the plan for the race tokens alone, then
// lower its missing count and swap race tokens for special ones, keeping the combo's minimum. A
// Behemoth's strength is not stored in the token but asked of the owning BehemothPower through
// allowed. A fireball is used up in applyAttack, while a Behemoth stack stays together through
// attacks and moves.
const std::string FireballToken::kTypeName = "FireballToken";
const std::string MaleBehemothToken::kTypeName = "MaleBehemothToken";
const std::string FemaleBehemothToken::kTypeName = "FemaleBehemothToken";

// The constructors read the kTypeName strings above, so these factories must not run before those
// are initialised, for example from a static initialiser in another file.
std::unique_ptr<Token> makeFireballToken() { return std::make_unique<FireballToken>(); }
std::unique_ptr<Token> makeMaleBehemothToken() { return std::make_unique<MaleBehemothToken>(); }
std::unique_ptr<Token> makeFemaleBehemothToken() { return std::make_unique<FemaleBehemothToken>(); }

namespace {
// Adds at most n tokens in their given order. It stops early when there are fewer, and adds none
// when n is zero or negative, so callers may pass an unclamped difference.
void appendFirst(AttackPlanData& plan, const Tokens& tokens, int n)
{
    for (size_t i = 0; i < tokens.size() && static_cast<int>(i) < n; ++i)
        plan.addToken(tokens[i]);
}
} // namespace

// ---------------------------------------------------------------- fireball

bool FireballToken::canBeTaken(GameState& state) const
{
    // A fireball supports race tokens and does not attack alone, so it cannot be picked up once
    // the hand has no race token.
    return state.isInConquestPhase() && !handRaceTokens(state).empty();
}

AttackPlan FireballToken::getAttackPlan(GameState& state, const Region* target) const
{
    AttackPlan base = racePlan(state, target);
    if (!base)
        return AttackPlan();
    AttackPlan plan = state.newAttackPlan();
    plan->region = target;
    plan->addToken(this);
    // The other fireballs in hand are offered as extras; this one is left out because it is
    // already in the plan.
    for (const Token* t : state.activePlayer()->handTokens())
        if (t != this && t->typeName() == kTypeName)
            plan->addExtraToken(t);
    // A fireball is worth two tokens: first what is missing, then the rest.
    const int m = base->missing;
    // With m = 1 and k = 2, one point covers the gap and the spare one frees a token, so one race
    // token remains. With m = 3, nothing is spare, all k tokens stay and one is still missing.
    const int k = static_cast<int>(base->tokens.size());
    const int spare = std::max(2 - m, 0);
    plan->missing = std::max(m - 2, 0);
    appendFirst(*plan, base->tokens, std::max(k - spare, state.activeCombo()->minAttackTokens()));
    return plan;
}

// Spends this fireball and returns the plan for what remains. Another fireball still in the plan
// is carried over first. An empty plan returns early, and then nothing is spent.
AttackPlan FireballToken::applyAttack(GameState& state, AttackPlan plan) const
{
    if (!plan)
        return AttackPlan();
    int races = plan->tokens.countRaceTokens();
    const Token* first = plan->tokens.firstOfType(kTypeName);
    Tokens others;
    for (const Token* t : plan->tokens)
        if (t != first)
            others.add(t);
    AttackPlan next = state.newAttackPlan();
    next->region = plan->region;
    if (first)
        next->addToken(first);
    // Three race tokens become one, and two also become one, since at least one has to stay for
    // the attack.
    appendFirst(*next, others, std::max(races - 2, 1));
    // The region and tokens have been copied into next by now; resetting the plan any earlier
    // would lose them.
    plan.reset();
    // Spent at once: it never enters the region.
    state.moveToken(this, Location::makeNone());
    return next;
}

// ---------------------------------------------------------------- Behemoths

int BehemothToken::allowed(GameState& state) const
{
    // An owner of another kind, or none, gives a null cast and so a strength of 0, which blocks
    // both attacking and picking up.
    auto* power = dynamic_cast<const BehemothPower*>(owner());
    return power ? power->allowedBehemoths(state) : 0;
}

AttackPlan BehemothToken::getAttackPlan(GameState& state, const Region* target) const
{
    const int b = allowed(state);
    if (b <= 0)
        return AttackPlan();
    AttackPlan base = racePlan(state, target);
    if (!base)
        return AttackPlan();
    // Looks in the hand only, so a Behemoth standing on a region cannot attack.
    Tokens stack = state.activePlayer()->handTokens().ofType(typeName());
    if (stack.empty())
        return AttackPlan();
    // If the race misses 3 and b is 3, nothing is missing. If it misses 8, 5 remain and there is
    // no plan; a gap of 1 to 3 is kept and reported in the plan.
    const int missing = std::max(base->missing - b, 0);
    if (missing >= 4)
        return AttackPlan();
    const int k = static_cast<int>(base->tokens.size());
    AttackPlan plan = state.newAttackPlan();
    plan->region = target;
    plan->tokens.append(stack);
    // With k = 2 and b = 3 the difference is -1, so the minimum decides how many race tokens go
    // along.
    appendFirst(*plan, base->tokens, std::max(k - b, state.activeCombo()->minAttackTokens()));
    plan->missing = missing;
    return plan;
}

bool BehemothToken::canBeTaken(GameState& state) const
{
    if (allowed(state) < 1)
        return false;
    if (!inState(state, EPlayerState::DefeatedRedeploy))
        return true;
    Location at = state.tokenLocation(this);
    if (at.kind() != Location::PlayerHand)
        return false;
    // While a defeated player redeploys, the stack must be in the hand of the player whose turn it
    // is to act. If no current player is set, any hand will do.
    Player* current = state.explicitCurrentPlayer();
    return !current || at.player()->seat() == current->seat();
}

bool BehemothToken::canBePlacedAt(GameState& state, const Location& destination) const
{
    const bool redeploy = inState(state, EPlayerState::Redeploy);
    if (!redeploy && !inState(state, EPlayerState::DefeatedRedeploy))
        return false;
    // Going back to the hand is allowed in a normal redeploy but not in a defeated one.
    if (destination.kind() == Location::PlayerHand)
        return redeploy;
    if (destination.kind() != Location::RegionKind)
        return false;
    RacePowerCombo* combo = ownerCombo(state, this);
    // The null test comes first so that a missing combo can never match a region without an
    // occupier.
    return combo && state.occupyingCombo(destination.region()) == combo;
}

void BehemothToken::moveTo(GameState& state, const Location& destination) const
{
    // A Behemoth always moves whole.
    Location at = state.tokenLocation(this);
    // The whole stack is collected before anything moves. If the token is neither on a region nor
    // in a hand, the list stays empty and the call does nothing.
    Tokens stack;
    if (at.kind() == Location::RegionKind)
        stack = state.regionTokensOfType(at.region(), typeName());
    else if (at.kind() == Location::PlayerHand)
        stack = at.player()->handTokens().ofType(typeName());
    for (const Token* t : stack)
        state.moveToken(t, destination);
}

} // namespace kvdm
