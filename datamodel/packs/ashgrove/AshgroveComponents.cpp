// The Ashgrove pack: Goblins, Kobolds and five powers.
#include "ashgrove/AshgroveComponents.h"

#include "ashgrove/AshgroveTokens.h"
#include "kvdm/PackRegistry.h"

#include "kvdm/ExpansionUtil.h"

namespace kvdm {

using namespace expansion;

VRN_IMPLEMENT_DYNCLASS(GoblinRace, "kvdm::GoblinRace")
VRN_IMPLEMENT_DYNCLASS(KoboldRace, "kvdm::KoboldRace")
VRN_IMPLEMENT_DYNCLASS(AshgrovePower, "kvdm::AshgrovePower")
VRN_IMPLEMENT_DYNCLASS(HordesOfPower, "kvdm::HordesOfPower")
VRN_IMPLEMENT_DYNCLASS(MaraudingPower, "kvdm::MaraudingPower")
VRN_IMPLEMENT_DYNCLASS(RansackingPower, "kvdm::RansackingPower")
VRN_IMPLEMENT_DYNCLASS(WerePower, "kvdm::WerePower")
VRN_IMPLEMENT_DYNCLASS(AshgroveComponentPack, "kvdm::AshgroveComponentPack")

const std::string GoblinRace::kTokenTypeName = "GoblinToken";
const std::string KoboldRace::kTokenTypeName = "KoboldToken";
const std::string MaraudingPower::kPhaseName = "MaraudingPhase";

// ---------------------------------------------------------------- Goblins

int GoblinRace::getAttackCostModifier(GameState& state, const Region* region) const
{
    // Lost tribes and races in decline are cheaper to beat.
    return state.regionTokens(region).anyOfEachType([&](const Token* t) { return t->isInDecline(state); }) ? 1 : 0;
}

// ---------------------------------------------------------------- Kobolds

void KoboldRace::moveToken(GameState& state, const Token* token, const Location& destination) const
{
    // Read the location before anything moves; it names the region whose stack is about to leave.
    Location from = state.tokenLocation(token);
    // The whole stack moves only in an abandon state and only from a region. During redeployment,
    // or from a hand, the base rule moves the one token asked for.
    if (!state.isAbandonState() || from.kind() != Location::RegionKind) {
        Race::moveToken(state, token, destination);
        return;
    }
    // Kobolds leave a region as one stack.
    Tokens::List stack;
    // The stack is copied out first, because each move below changes which tokens stand in the
    // region.
    state.regionTokens(from.region()).raceTokensOf(state, this, stack);
    // The qualified call runs Token's own moveTo without virtual dispatch. A token class whose
    // override leads back to the race's moveToken would otherwise start this method again for each
    // token.
    for (const Token* t : stack)
        t->Token::moveTo(state, destination);
}

// ---------------------------------------------------------------- Hordes of

void HordesOfPower::createTokens(GameBox& box) { _tokens = createSpecialTokens(box, 2, makeHordesOfToken); }

void HordesOfPower::giveStartingTokens(GameState& state) const
{
    // Tokens leaving the box join the race of the combo that receives them.
    RacePowerCombo* combo = comboOf(state);
    // Without a combo in a player's possession there is no hand to receive the tokens.
    if (!combo || !combo->player())
        return;
    // Only tokens still in the box are taken. Those already out stay where they are and keep the
    // race they were bound to.
    for (const Token* t : state.tokensInBox(HordesOfToken::kTypeName, 2)) {
        // Bind before the move, so the token already answers with this combo's race when it
        // reaches the hand. An unbound token falls back to a lookup that may settle on another
        // combo holding or copying the power. The cast relies on the request by HordesOfToken's
        // type name.
        static_cast<const HordesOfToken*>(t)->bindRace(state, combo->race());
        state.moveToken(t, Location::makePlayerHand(combo->player()));
    }
}

void HordesOfPower::removeTokensOnDecline(GameState& state) const
{
    // The tokens go back while still bound, and only then lose their race. Clearing it lets the
    // next combo with this power bring another race.
    returnTokensToBox(state, _tokens);
    for (const Token* t : _tokens)
        static_cast<const HordesOfToken*>(t)->bindRace(state, nullptr);
}

// ---------------------------------------------------------------- Marauding, Ransacking, Were

const std::string& MaraudingPower::getExtraPhaseName(GameState& state) const
{
    // The method returns a reference, so the empty name must outlive the call; a temporary would
    // dangle.
    static const std::string none;
    return state.playerState() == EPlayerState::Conquer ? kPhaseName : none;
}

void RansackingPower::onRegionConquered(GameState& state, const Region* region) const
{
    RacePowerCombo* mine = comboOf(state);
    if (!isLive(mine) || !mine->player())
        return;
    // No coin moves when the region had no live defender with a player, or when the defender is
    // this same combo.
    RacePowerCombo* defeated = state.defeatedCombo(region);
    if (!isLive(defeated) || !defeated->player() || defeated == mine)
        return;
    // The transfer reports how many coins really moved. A victim with 0 coins yields less than 1,
    // so no notification is posted.
    if (state.transferCoins(*defeated->player(), *mine->player(), 1, mine) >= 1)
        state.post(std::make_unique<CoinsTransferredNotification>(mine->player(), defeated->player(), 1, region));
}

// A reduction, not a price: turn 1 gives 0, turn 2 gives 2, turn 3 gives 0 again.
int WerePower::getAttackCostModifier(GameState& state, const Region*) const { return state.turn() % 2 == 0 ? 2 : 0; }

// ---------------------------------------------------------------- pack

AshgroveComponentPack::AshgroveComponentPack() : ComponentPack("Ashgrove") {}

void AshgroveComponentPack::fillGameBox(IGameBox& box)
{
    addRace<GoblinRace>(box);
    addRace<KoboldRace>(box);
    addPower<AshgrovePower>(box);
    addPower<HordesOfPower>(box);
    addPower<MaraudingPower>(box);
    addPower<RansackingPower>(box);
    addPower<WerePower>(box);
}

namespace {
void registerAshgroveClasses()
{
    AshgroveComponentPack::dynClass().registerClass();
    for (const VRN::DynObjectClass* cls :
         {&GoblinRace::dynClass(), &KoboldRace::dynClass(), &AshgrovePower::dynClass(), &RansackingPower::dynClass(),
          &HordesOfPower::dynClass(), &MaraudingPower::dynClass(), &WerePower::dynClass()})
        cls->registerClass();
}

// Constructed during static initialisation, which hands the registration function over under the
// pack's name with no explicit call from elsewhere.
const FunctionPackRegistrar registrar("ashgrove", &registerAshgroveClasses);
} // namespace

} // namespace kvdm
