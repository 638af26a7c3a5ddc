#pragma once
// The races and powers whose rules act or refuse where the board alone does
// not say so, in words: their UI controllers, registered by class name
// ("kvapp::AmazonRaceUIController", "kvapp::FireballPowerUIController",
// "kvapp::BerserkPowerUIController").
//
// Contract:
// - registerComponentUIControllers enters the classes into the class
//   registry; a second call does nothing.
// - Amazons: a token of their hand refused after the conquests is refused
//   because they keep 4 tokens in hand ("DropRefused_AmazonsKeepFormat").
// - Fireball: a fireball refused outside the conquests, or without tokens of
//   the race in hand, says so ("DropRefused_FireballLaterFormat",
//   "DropRefused_FireballAloneFormat"); a conquest made with a fireball says
//   what it did ("ComponentSays_FireballConquestFormat").
// - Berserk: each die it rolls says its value and what it does to the next
//   conquest ("ComponentSays_BerserkDieFormat", "..._BerserkDieOneFormat",
//   "..._BerserkDieZeroFormat").
// - rollingComponent answers the class of the race or power whose die a
//   roll is: the one the rules name, else, for the roll a player asks for
//   in the step that offers it (RollOrDecline), the active combo's part
//   that rolls before each conquest; null for the reinforcement die.
// - Words of what happened follow the screen's reactions to the same event
//   on its animation queue. Main thread only.
namespace VRN {
class DynObjectClass;
}

namespace kvdm {
class GameState;
}

namespace kvapp {

void registerComponentUIControllers();
const VRN::DynObjectClass* rollingComponent(const kvdm::GameState& state, const VRN::DynObjectClass* named);

} // namespace kvapp
