// The UI controllers of the races and powers that say in words what their
// rules do or refuse.
#include "kvingame/animations/ComponentWords.h"

#include "kvingame/core/ComponentUIController.h"
#include "pieces/DockArt.h"

#include "kvdm/ComboComponent.h"
#include "kvdm/Game.h"
#include "kvdm/GameState.h"
#include "kvdm/Location.h"
#include "kvdm/Notifications.h"
#include "kvdm/Player.h"
#include "kvdm/RacePowerCombo.h"
#include "kvdm/Token.h"

#include <string>

namespace kvapp {

namespace {

using kvdm::EPlayerState;

const std::string kFireballToken = "FireballToken";

// The player whose hand holds the token; null when it lies elsewhere.
const kvdm::Player* handHolding(kvdm::GameState& state, const kvdm::Token* token)
{
    const kvdm::Location at = state.tokenLocation(token);
    return at.kind() == kvdm::Location::PlayerHand ? at.player() : nullptr;
}

// Borrowed tokens help the conquests only: they stay in the hand afterwards.
class AmazonRaceUIController : public ComponentUIController {
    VRN_DECLARE_DYNCLASS
public:
    // An empty text means no objection. Only tokens of this race's own type are judged, and only
    // in the two redeploy steps.
    std::string refusalOf(const kvdm::Token* token, const kvdm::Region*) override
    {
        const auto* race = dynamic_cast<const kvdm::Race*>(getComponent());
        if (!token || !race || !getGame() || token->typeName() != race->getTokenTypeName())
            return {};
        kvdm::GameState& state = getGame()->getGameState();
        const EPlayerState step = state.playerState();
        const kvdm::Player* holder = handHolding(state, token);
        // The count is taken while the token is still in the hand. With 5 tokens one may go,
        // leaving 4; with 4 the next one is refused. A token that isn't in a player's hand is not
        // refused here.
        if ((step != EPlayerState::Redeploy && step != EPlayerState::DefeatedRedeploy) || !holder ||
            holder->handTokens().countTokensOfRace(state, race) > kKept)
            return {};
        return dockart::localizedFormat(
            "DropRefused_AmazonsKeepFormat",
            "%1% keep 4 tokens in hand once the conquests are over: those only help to conquer.", componentName());
    }

private:
    // The refusal text above spells out the same 4, so the two have to change together.
    static constexpr int kKept = 4;
};

// Fireballs are thrown with the race's tokens during the conquests, and burn out.
class FireballPowerUIController : public ComponentUIController {
    VRN_DECLARE_DYNCLASS
public:
    // The phase is checked before the hand: outside the conquests the player reads that the
    // fireball has to wait, whatever else the hand holds.
    std::string refusalOf(const kvdm::Token* token, const kvdm::Region*) override
    {
        if (!token || token->typeName() != kFireballToken || !getGame())
            return {};
        kvdm::GameState& state = getGame()->getGameState();
        if (!state.isInConquestPhase())
            return dockart::localizedFormat(
                "DropRefused_FireballLaterFormat",
                "%1%: fireballs are thrown during the conquests only; these wait for your next turn.", componentName());
        const kvdm::Player* player = state.activePlayer();
        const kvdm::RacePowerCombo* combo = state.activeCombo();
        // Refuses only when the active combo has a race and the hand has none of its tokens.
        // Without an active player, combo or race there is nothing to compare, and the fireball
        // passes.
        if (player && combo && combo->race() && player->handTokens().countTokensOfRace(state, combo->race()) == 0)
            return dockart::localizedFormat("DropRefused_FireballAloneFormat",
                                            "%1%: a fireball goes with tokens of your race, and your hand holds none.",
                                            componentName());
        return {};
    }

protected:
    void didAttach() override
    {
        // Speaks only after a successful attack made with a fireball. Failed attacks and those
        // with other tokens pass in silence.
        observe(kvdm::NotificationNames::RegionAttacked, [this](const VRN::Notification& n) {
            auto* attack = dynamic_cast<const kvdm::RegionAttackedNotification*>(&n);
            if (attack && attack->success && attack->token && attack->token->typeName() == kFireballToken)
                say(dockart::localizedFormat("ComponentSays_FireballConquestFormat",
                                             "%1%: the fireball counted for 2 tokens in this conquest and burned out.",
                                             componentName()));
        });
    }
};

// The die rolled before each conquest takes its value off the conquest's cost.
class BerserkPowerUIController : public ComponentUIController {
    VRN_DECLARE_DYNCLASS
protected:
    void didAttach() override
    {
        // The message is spoken only if the roll belongs to this controller's component.
        // rollingComponent() fills in the component when the notification names none, and a null
        // answer matches nobody.
        observe(kvdm::NotificationNames::DieRolled, [this](const VRN::Notification& n) {
            auto* rolled = dynamic_cast<const kvdm::DieRolledNotification*>(&n);
            if (!rolled || rolled->dieValue < 0 || rolled->dieValue > 3 ||
                rollingComponent(getGame()->getGameState(), rolled->component) != &getComponent()->getDynClass())
                return;
            // The range check leaves 0 to 3. Zero and one have sentences of their own because the
            // plural wording doesn't fit them; 2 and 3 share the last one, where a 2 gives "die:
            // 2" and "costs 2 tokens less".
            switch (rolled->dieValue) {
            case 0:
                say(dockart::localizedFormat("ComponentSays_BerserkDieZeroFormat",
                                             "%1% die: 0. No help for the next conquest.", componentName()));
                break;
            case 1:
                say(dockart::localizedFormat("ComponentSays_BerserkDieOneFormat",
                                             "%1% die: 1. The next conquest costs one token less.", componentName()));
                break;
            default:
                say(dockart::localizedFormat("ComponentSays_BerserkDieFormat",
                                             "%1% die: %2%. The next conquest costs %2% tokens less.", componentName(),
                                             std::to_string(rolled->dieValue)));
            }
        });
    }
};

VRN_IMPLEMENT_DYNCLASS(AmazonRaceUIController, "kvapp::AmazonRaceUIController")
VRN_IMPLEMENT_DYNCLASS(FireballPowerUIController, "kvapp::FireballPowerUIController")
VRN_IMPLEMENT_DYNCLASS(BerserkPowerUIController, "kvapp::BerserkPowerUIController")

} // namespace

// Finds out whose die was rolled. A component named by the caller wins. Otherwise the active combo
// is searched, but only in the RollOrDecline state; in other states, or without a combo, an
// unnamed roll stays null.
const VRN::DynObjectClass* rollingComponent(const kvdm::GameState& state, const VRN::DynObjectClass* named)
{
    const kvdm::RacePowerCombo* combo = state.activeCombo();
    if (named || !combo || state.playerState() != EPlayerState::RollOrDecline)
        return named;
    // The first part that rolls before a conquest is taken, in the order race, power, copied
    // power, and absent parts are skipped. The casts give the list one element type, which the
    // loop needs.
    for (const kvdm::ComboComponent* part : {static_cast<const kvdm::ComboComponent*>(combo->race()),
                                             static_cast<const kvdm::ComboComponent*>(combo->power()),
                                             static_cast<const kvdm::ComboComponent*>(combo->getCopiedPower())})
        if (part && part->rollsDieBeforeConquest())
            return &part->getDynClass();
    return nullptr;
}

void registerComponentUIControllers()
{
    // The initializer of a local static runs once, even if first calls come from several threads,
    // so this function may be called repeatedly without registering the classes twice.
    static const bool registered = [] {
        AmazonRaceUIController::dynClass().registerClass();
        FireballPowerUIController::dynClass().registerClass();
        BerserkPowerUIController::dynClass().registerClass();
        return true;
    }();
    (void)registered;
}

} // namespace kvapp
