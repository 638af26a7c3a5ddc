// Encoding of client actions and their decoding on the receiving side.
#include "kvdm/ClientActionEncoding.h"

#include "kvdm/GameBox.h"
#include "kvdm/GameState.h"
#include "kvdm/Token.h"

#include <system_error>

#include "gameEvent.pb.h"
#include "gameObjects.pb.h"

namespace kvdm {

namespace ActionEncoder {

// The combo travels as its id, which visitClientAction looks up again in the receiver's pile. The
// extension pointer refers into the event's message, so it has to be filled before the event is
// moved into send.
void pickCombo(const SendFunction& send, const RacePowerCombo& combo, bool confirmed, unsigned player)
{
    auto e = GameEventToServer::create(EventId::PickCombo);
    auto* ext = e->mutableMessage()->MutableExtension(pb::PickComboEvent::extensionID);
    combo.comboId().toPb(*ext->mutable_combo_id());
    ext->set_confirmed(confirmed);
    send(std::move(e), player);
}

// Sends the token by id and the region by board index. Without a modifier the field is left unset,
// and the decoder turns an unset field back into a null modifier.
void attackRegion(const SendFunction& send, const Token& token, const Region& region,
                  std::unique_ptr<const AttackModifier> modifier, unsigned player)
{
    auto e = GameEventToServer::create(EventId::AttackRegion);
    auto* ext = e->mutableMessage()->MutableExtension(pb::AttackRegionEvent::extensionID);
    tokenIdToPb(token.id(), *ext->mutable_main_token_id());
    ext->set_region_index(static_cast<uint32_t>(region.index()));
    if (modifier)
        modifier->toPb(*ext->mutable_attack_modifier());
    send(std::move(e), player);
}

// The event id says everything, so no extension is filled. The player is handed to send rather
// than written into the event here.
void finishCurrentState(const SendFunction& send, unsigned player)
{
    send(GameEventToServer::create(EventId::FinishCurrentState), player);
}

// Fills the two fields that decodeRedeployTokenEvent reads back, so both must change together.
void redeployToken(const SendFunction& send, const Token& token, const Location& destination, unsigned player)
{
    auto e = GameEventToServer::create(EventId::RedeployToken);
    auto* ext = e->mutableMessage()->MutableExtension(pb::RedeployTokenEvent::extensionID);
    tokenIdToPb(token.id(), *ext->mutable_token_id());
    destination.toPb(*ext->mutable_destination());
    send(std::move(e), player);
}

void goInDecline(const SendFunction& send, unsigned player)
{
    send(GameEventToServer::create(EventId::PutInDecline), player);
}

void payCoins(const SendFunction& send, int coins, const Location& location, unsigned player)
{
    auto e = GameEventToServer::create(EventId::PayCoin);
    auto* ext = e->mutableMessage()->MutableExtension(pb::PayCoinEvent::extensionID);
    ext->set_nbr_coins(coins);
    location.toPb(*ext->mutable_destination());
    send(std::move(e), player);
}

// No value is sent: the client only asks for a roll.
void rollDie(const SendFunction& send, unsigned player) { send(GameEventToServer::create(EventId::RollDie), player); }

// Sends the power's index, which the receiver resolves with powerById.
void copyPower(const SendFunction& send, const Power& power, unsigned player)
{
    auto e = GameEventToServer::create(EventId::CopyPower);
    e->mutableMessage()->MutableExtension(pb::CopyPowerEvent::extensionID)->set_copied_power(power.powerIndex());
    send(std::move(e), player);
}

} // namespace ActionEncoder

// Decodes one client event against the state and calls the one matching handler. True means a
// handler ran, not that the action is legal; false means there was no message or the id is not a
// client action. An unknown combo or power is reported through throwMalformed before the handler
// is reached. The caller must set the handlers for the events it may receive.
bool visitClientAction(GameState& state, const GameEvent& event, const ClientActionHandlers& h)
{
    if (!event.message())
        return false;
    const pb::GameEvent& m = *event.message();
    switch (m.eventid()) {
    case EventId::PickCombo: {
        const auto& ext = m.GetExtension(pb::PickComboEvent::extensionID);
        // Only combos in the pile are searched, so the id of a combo that is not there counts as
        // malformed.
        RacePowerCombo* c = state.pileComboById(RacePowerComboID(ext.combo_id()));
        if (!c)
            throwMalformed("unknown combo");
        h.pickCombo(*c, ext.confirmed());
        return true;
    }
    case EventId::AttackRegion: {
        const auto& ext = m.GetExtension(pb::AttackRegionEvent::extensionID);
        const Region& r = decodeRegion(state, ext.region_index());
        const Token& t = decodeToken(state, ext.main_token_id());
        auto modifier = ext.has_attack_modifier() ? decodeModifier(state, ext.attack_modifier()) : nullptr;
        h.attackRegion(t, r, std::move(modifier));
        return true;
    }
    case EventId::FinishCurrentState:
        h.finishCurrentState();
        return true;
    case EventId::RedeployToken: {
        // The pair holds the location first and the token second, while the handler takes them the
        // other way round.
        auto decoded = decodeRedeployTokenEvent(state, event);
        h.redeployToken(*decoded.second, decoded.first);
        return true;
    }
    case EventId::PutInDecline:
        h.goIntoDecline();
        return true;
    case EventId::PayCoin: {
        const auto& ext = m.GetExtension(pb::PayCoinEvent::extensionID);
        Location where = decodeLocation(state, ext.destination());
        h.payCoins(ext.nbr_coins(), where);
        return true;
    }
    case EventId::RollDie:
        h.rollDie();
        return true;
    case EventId::CopyPower: {
        const Power* p = state.gameBox().powerById(m.GetExtension(pb::CopyPowerEvent::extensionID).copied_power());
        if (!p)
            throwMalformed("unknown power");
        h.copyPower(*p);
        return true;
    }
    default:
        return false;
    }
}

// Reuses the decoder with handlers that ask the state a question instead of acting. The answer
// starts as false, so an event that reaches no handler is illegal.
bool isClientActionLegal(GameState& state, const GameEvent& event)
{
    bool answer = false;
    ClientActionHandlers h;
    // The confirmed flag plays no part in the legality answer.
    h.pickCombo = [&](const RacePowerCombo& c, bool) { answer = state.canPickCombo(c); };
    h.attackRegion = [&](const Token& t, const Region& r, std::unique_ptr<const AttackModifier> mod) {
        answer = state.canAttackRegion(&t, &r, std::move(mod));
    };
    h.finishCurrentState = [&] { answer = state.canFinishCurrentState(); };
    h.redeployToken = [&](const Token& t, const Location& l) { answer = isRedeployLegal(state, &t, l); };
    h.goIntoDecline = [&] { answer = state.canGoInDecline(); };
    h.payCoins = [&](int coins, const Location& l) { answer = state.canPayCoins(coins, l); };
    // There is no separate query for rolling: it is legal exactly while the state is
    // RollOrDecline.
    h.rollDie = [&] { answer = state.playerState() == EPlayerState::RollOrDecline; };
    h.copyPower = [&](const Power& p) { answer = state.canCopyPower(&p); };
    try {
        if (!visitClientAction(state, event, h))
            return false;
    } catch (const std::system_error&) {
        return false;
    }
    return answer;
}

// The checks run left to right: a null token stops first, then the token must be takeable, and
// only then is the destination examined.
bool isRedeployLegal(GameState& state, const Token* token, const Location& destination)
{
    return token && state.canTakeToken(token) && state.canRedeployToken(token, destination);
}

bool isRedeployTokenEvent(const GameEvent& event) { return event.eventId() == EventId::RedeployToken; }

// The event must carry a message, since it is dereferenced unchecked here; visitClientAction tests
// that before calling. The token is decoded before the location, so a bad token is reported first.
// The returned pointer refers to the decoded token and hands over no ownership.
std::pair<Location, const Token*> decodeRedeployTokenEvent(GameState& state, const GameEvent& event)
{
    const auto& ext = event.message()->GetExtension(pb::RedeployTokenEvent::extensionID);
    const Token& t = decodeToken(state, ext.token_id());
    return {decodeLocation(state, ext.destination()), &t};
}

} // namespace kvdm
