#pragma once
// Client actions as game events: the encoders that build them and the
// visitor that decodes a received action back into rules objects.
#include "kvdm/GameEvent.h"

#include <functional>
#include <memory>
#include <utility>

namespace kvdm {

class GameState;
class Power;
class Region;
class Token;

using SendFunction = std::function<void(std::unique_ptr<GameEventToServer>, unsigned)>;

struct ClientActionHandlers {
    std::function<void(const RacePowerCombo&, bool)> pickCombo;
    std::function<void(const Token&, const Region&, std::unique_ptr<const AttackModifier>)> attackRegion;
    std::function<void()> finishCurrentState;
    std::function<void(const Token&, const Location&)> redeployToken;
    std::function<void()> goIntoDecline;
    std::function<void(int, const Location&)> payCoins;
    std::function<void()> rollDie;
    std::function<void(const Power&)> copyPower;
};

namespace ActionEncoder {
void pickCombo(const SendFunction& send, const RacePowerCombo& combo, bool confirmed, unsigned player);
void attackRegion(const SendFunction& send, const Token& token, const Region& region,
                  std::unique_ptr<const AttackModifier> modifier, unsigned player);
void finishCurrentState(const SendFunction& send, unsigned player);
void redeployToken(const SendFunction& send, const Token& token, const Location& destination, unsigned player);
void goInDecline(const SendFunction& send, unsigned player);
void payCoins(const SendFunction& send, int coins, const Location& location, unsigned player);
void rollDie(const SendFunction& send, unsigned player);
void copyPower(const SendFunction& send, const Power& power, unsigned player);
} // namespace ActionEncoder

// Calls exactly one handler for a known action id; returns false (calling
// nothing) for any other id. A payload naming a combo, region, token or power
// the game does not have is refused with std::system_error carrying the
// "Game data is corrupted" code, before any handler runs.
bool visitClientAction(GameState& state, const GameEvent& event, const ClientActionHandlers& handlers);
// The state's own legality query for the action; false for unknown ids and
// for malformed payloads.
bool isClientActionLegal(GameState& state, const GameEvent& event);
// A redeploy is legal when the acting player may take the token now (the
// take test, with each race's and pack's own answer) and may place it at the
// destination; the destination test alone would let a player move tokens of
// another player's or a declined combo into a hand.
bool isRedeployLegal(GameState& state, const Token* token, const Location& destination);
bool isRedeployTokenEvent(const GameEvent& event);
std::pair<Location, const Token*> decodeRedeployTokenEvent(GameState& state, const GameEvent& event);

} // namespace kvdm
