// Game event wrappers, the server event encoder and its dispatcher.
#include "kvdm/GameEvent.h"

#include "kvdm/ErrorCodes.h"
#include "kvdm/GameBox.h"
#include "kvdm/GameState.h"
#include "kvdm/Token.h"

#include <VRN/Exception.h>
#include <VRN/VRNObject.h>

#include <google/protobuf/text_format.h>

#include <cstdio>
#include <stdexcept>
#include <system_error>

#include "gameEvent.pb.h"
#include "gameObjects.pb.h"

namespace kvdm {

// ================================================================ wrappers

GameEvent::GameEvent(std::unique_ptr<pb::GameEvent> message) : _message(std::move(message)) {}
GameEvent::~GameEvent() = default;

// Gives 0 for a wrapper without a message, so callers need not test for one.
int GameEvent::eventId() const
{
    return _message ? _message->eventid() : 0;
}

std::string GameEvent::description() const
{
    if (!_message)
        return "no event";
    // Large enough for any 32-bit id: the longest text, with -2147483648, takes 24 bytes including
    // the terminator.
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "[GameEvent %d]", _message->eventid());
    return buffer;
}

// Prints the whole message in protobuf text format, for longer diagnostics than description gives.
std::string GameEvent::text() const
{
    if (!_message)
        return description();
    std::string out;
    google::protobuf::TextFormat::PrintToString(*_message, &out);
    return out;
}

namespace {
std::unique_ptr<pb::GameEvent> newMessage(int id)
{
    auto m = std::make_unique<pb::GameEvent>();
    m->set_eventid(id);
    return m;
}
// Makes a deep copy, independent of the source event; a wrapper without a message yields null, so
// the copy is equally empty.
std::unique_ptr<pb::GameEvent> copyMessage(const GameEvent& other)
{
    return other.message() ? std::make_unique<pb::GameEvent>(*other.message()) : nullptr;
}
} // namespace

std::unique_ptr<GameEventToClient> GameEventToClient::create(int id)
{
    return std::make_unique<GameEventToClient>(newMessage(id));
}
// Takes over the given message without copying it; null is accepted and makes an empty event.
std::unique_ptr<GameEventToClient> GameEventToClient::adopt(std::unique_ptr<pb::GameEvent> message)
{
    return std::make_unique<GameEventToClient>(std::move(message));
}
// The source can be an event of either direction, as just the message is copied.
std::unique_ptr<GameEventToClient> GameEventToClient::copy(const GameEvent& other)
{
    return std::make_unique<GameEventToClient>(copyMessage(other));
}
std::unique_ptr<GameEventToServer> GameEventToServer::create(int id)
{
    return std::make_unique<GameEventToServer>(newMessage(id));
}
std::unique_ptr<GameEventToServer> GameEventToServer::adopt(std::unique_ptr<pb::GameEvent> message)
{
    return std::make_unique<GameEventToServer>(std::move(message));
}
std::unique_ptr<GameEventToServer> GameEventToServer::copy(const GameEvent& other)
{
    return std::make_unique<GameEventToServer>(copyMessage(other));
}

// Reduces the detailed player states to the kind of action expected from the player. Several
// states share one action: Conquer, ExtraConquer and BeforeEndConquer all give Conquer. States not
// listed, including any added later, give None.
PlayerActionType actionTypeOf(EPlayerState s)
{
    switch (s) {
    case EPlayerState::PickCombo: return PlayerActionType::PickCombo;
    case EPlayerState::Redeploy: return PlayerActionType::Redeploy;
    case EPlayerState::DefeatedRedeploy: return PlayerActionType::DefeatedRedeploy;
    case EPlayerState::BeforeDecline: return PlayerActionType::BeforeDecline;
    case EPlayerState::MustAbandon: return PlayerActionType::Abandon;
    case EPlayerState::ConquerOrDeclineOrAbandon:
    case EPlayerState::ConquerOrAbandon:
    case EPlayerState::Conquer:
    case EPlayerState::ExtraConquer:
    case EPlayerState::BeforeEndConquer: return PlayerActionType::Conquer;
    case EPlayerState::MercenaryAfterFailedReinforcement: return PlayerActionType::PayReinforcement;
    case EPlayerState::RollOrDecline: return PlayerActionType::RollOrDecline;
    case EPlayerState::Copy:
    case EPlayerState::CopyOrDecline: return PlayerActionType::CopyPower;
    default: return PlayerActionType::None;
    }
}

// ================================================================ encoder

namespace {
// A null token writes nothing. The callers' mutable_ accessors have already made the field present
// by then, so it goes out as an empty id and not as a missing one.
void tokenToPb(const Token* token, pb::TokenID& message)
{
    if (token)
        tokenIdToPb(token->id(), message);
}
} // namespace

// Like the other encoder methods, builds an event with its id, fills the extension belonging to
// that id and hands it to emit. dispatchServerEvent reads the same extension back, so the two must
// change together.
void EventEncoder::playersAdded(const std::vector<PlayerInfo>& players)
{
    auto e = GameEventToClient::create(EventId::PlayersAdded);
    auto* ext = e->mutableMessage()->MutableExtension(pb::PlayersAddedEvent::extensionID);
    for (const PlayerInfo& info : players) {
        auto* entry = ext->add_player_infos();
        entry->set_local_id(info.id);
        entry->set_name(info.name);
    }
    emit(std::move(e));
}

void EventEncoder::gameState(const GameState& state)
{
    auto e = GameEventToClient::create(EventId::GameState);
    // Exports straight into the event's own message, which avoids building the full state
    // elsewhere and copying it.
    state.exportTo(*e->mutableMessage()->MutableExtension(pb::GameStateEvent::extensionID)->mutable_game_state());
    emit(std::move(e));
}

void EventEncoder::startTurn(const Player& player)
{
    auto e = GameEventToClient::create(EventId::StartTurn);
    e->mutableMessage()->MutableExtension(pb::StartTurnEvent::extensionID)->set_player_id(
        static_cast<uint32_t>(player.seat()));
    emit(std::move(e));
}

// The state travels as its enum number; the dispatcher accepts 1 to 17, so a new state outside
// that range needs the check there widened.
void EventEncoder::playerStateChanged(EPlayerState state)
{
    auto e = GameEventToClient::create(EventId::PlayerStateChanged);
    e->mutableMessage()
        ->MutableExtension(pb::PlayerStateChangedEvent::extensionID)
        ->mutable_player_state()
        ->set_state(static_cast<int32_t>(state));
    emit(std::move(e));
}

void EventEncoder::comboPicked(const Player& player, const RacePowerComboID& picked, const RacePowerComboID* newCombo,
                               bool confirmed)
{
    auto e = GameEventToClient::create(EventId::ComboPicked);
    auto* ext = e->mutableMessage()->MutableExtension(pb::ComboPickedEvent::extensionID);
    ext->set_player_id(static_cast<uint32_t>(player.seat()));
    picked.toPb(*ext->mutable_picked_combo_id());
    // Presence of this field selects the handler on the other side: with it comboPickedWithNew is
    // called, without it comboPicked. A null newCombo must therefore leave it unset.
    if (newCombo)
        newCombo->toPb(*ext->mutable_new_available_combo_id());
    ext->set_confirmed(confirmed);
    emit(std::move(e));
}

// Announces an attack before its result is known; regionAttacked reports the result. The token may
// be null, but the region is dereferenced and may not.
void EventEncoder::attackingRegion(const Player& player, const Token* token, const Region* region)
{
    auto e = GameEventToClient::create(EventId::AttackingRegion);
    auto* ext = e->mutableMessage()->MutableExtension(pb::AttackingRegionEvent::extensionID);
    ext->set_player_id(static_cast<uint32_t>(player.seat()));
    tokenToPb(token, *ext->mutable_main_token_id());
    ext->set_region_index(static_cast<uint32_t>(region->index()));
    emit(std::move(e));
}

void EventEncoder::regionAttacked(const Player& player, const Token* token, const Region* region, int dieValue,
                                  bool success, const AttackModifier* modifier)
{
    auto e = GameEventToClient::create(EventId::RegionAttacked);
    auto* ext = e->mutableMessage()->MutableExtension(pb::RegionAttackedEvent::extensionID);
    ext->set_player_id(static_cast<uint32_t>(player.seat()));
    tokenToPb(token, *ext->mutable_main_token_id());
    ext->set_region_index(static_cast<uint32_t>(region->index()));
    ext->set_success(success);
    // A negative value stands for no reinforcement die and leaves the field out, which the
    // dispatcher turns back into -1. A roll of 0 is a real result and is sent.
    if (dieValue >= 0)
        ext->set_reinforcement_die_value(dieValue);
    if (modifier)
        modifier->toPb(*ext->mutable_attack_modifier());
    emit(std::move(e));
}

// Packs all awards into one event. Combo, player and region are written just where the award has
// them.
void EventEncoder::bonus(const Awards& bonuses, bool atEndOfTurn)
{
    auto e = GameEventToClient::create(EventId::Bonus);
    auto* ext = e->mutableMessage()->MutableExtension(pb::BonusEvent::extensionID);
    for (const auto& b : bonuses) {
        auto* entry = ext->add_bonus();
        if (b->combo)
            b->combo->comboId().toPb(*entry->mutable_combo_id());
        if (b->player)
            entry->set_player_id(b->player->seat());
        entry->set_value(b->value);
        if (b->region)
            entry->set_region_index(static_cast<uint32_t>(b->region->index()));
        // A component is sent as a race id or a power id, depending on its actual type; a null or
        // other component adds neither field.
        if (auto* race = dynamic_cast<const Race*>(b->component))
            entry->set_race_id(race->raceIndex());
        else if (auto* power = dynamic_cast<const Power*>(b->component))
            entry->set_power_id(power->powerIndex());
    }
    ext->set_at_end_of_turn(atEndOfTurn);
    emit(std::move(e));
}

// Carries the same two values as tokenRedeployed but under its own id and extension, so the
// receiver can tell the two steps apart.
void EventEncoder::redeployingToken(const Token* token, const Location& destination)
{
    auto e = GameEventToClient::create(EventId::RedeployingToken);
    auto* ext = e->mutableMessage()->MutableExtension(pb::RedeployingTokenEvent::extensionID);
    tokenToPb(token, *ext->mutable_token_id());
    destination.toPb(*ext->mutable_destination());
    emit(std::move(e));
}

void EventEncoder::tokenRedeployed(const Token* token, const Location& destination)
{
    auto e = GameEventToClient::create(EventId::TokenRedeployed);
    auto* ext = e->mutableMessage()->MutableExtension(pb::TokenRedeployedEvent::extensionID);
    tokenToPb(token, *ext->mutable_token_id());
    destination.toPb(*ext->mutable_destination());
    emit(std::move(e));
}

// Identifies the combo by id; the dispatcher looks it up among this player's live combos.
void EventEncoder::wentIntoDecline(const Player& player, const RacePowerComboID& combo)
{
    auto e = GameEventToClient::create(EventId::WentIntoDecline);
    auto* ext = e->mutableMessage()->MutableExtension(pb::WentIntoDeclineEvent::extensionID);
    ext->set_player_id(static_cast<uint32_t>(player.seat()));
    combo.toPb(*ext->mutable_picked_combo_id());
    emit(std::move(e));
}

// On the client, the notification of this name is what lets Game accept the next action.
void EventEncoder::waitingForPlayer(const Player& player, PlayerActionType type)
{
    auto e = GameEventToClient::create(EventId::WaitingForPlayer);
    auto* ext = e->mutableMessage()->MutableExtension(pb::WaitingForPlayerEvent::extensionID);
    ext->set_player_id(static_cast<uint32_t>(player.seat()));
    ext->set_action_type(static_cast<int32_t>(type));
    emit(std::move(e));
}

void EventEncoder::dice(int value, const Location& location, const VRN::DynObjectClass* component)
{
    auto e = GameEventToClient::create(EventId::Dice);
    auto* ext = e->mutableMessage()->MutableExtension(pb::DiceEvent::extensionID);
    ext->set_die_value(value);
    location.toPb(*ext->mutable_location());
    // The class travels by name, so the receiver must have a class registered under the same name
    // or it refuses the event.
    if (component)
        ext->set_component_class_name(component->name());
    emit(std::move(e));
}

void EventEncoder::shuffleLoot(unsigned value)
{
    auto e = GameEventToClient::create(EventId::ShuffleLoot);
    // The field is signed, so large values go out negative and are cast back on arrival:
    // 4000000000 travels as -294967296 and is 4000000000 again in the dispatcher.
    e->mutableMessage()->MutableExtension(pb::ShuffleLootEvent::extensionID)->set_shuffle_rand(static_cast<int32_t>(value));
    emit(std::move(e));
}

void EventEncoder::endOfGameOutcome(const EndOfGameOutcome& outcome, const GameStatistics* statistics)
{
    auto e = GameEventToClient::create(EventId::EndOfGameOutcome);
    auto* ext = e->mutableMessage()->MutableExtension(pb::EndOfGameOutcomeEvent::extensionID);
    outcome.toMessage(*ext->mutable_end_of_game_outcome());
    // Statistics are optional; without them the handler on the other side gets a null pointer.
    if (statistics)
        statistics->toMessage(*ext->mutable_game_statistics());
    emit(std::move(e));
}

void EventEncoder::stateChangedToDefeatedRedeploy(const Player& player)
{
    auto e = GameEventToClient::create(EventId::StateChangedToDefeatedRedeploy);
    // The player sent is the one who has to redeploy.
    e->mutableMessage()
        ->MutableExtension(pb::StateChangedToDefeatedRedeployEvent::extensionID)
        ->set_redeploying_player_id(static_cast<uint32_t>(player.seat()));
    emit(std::move(e));
}

// This event and the next two carry no data beyond their id, so no extension is filled.
void EventEncoder::endRedeploy() { emit(GameEventToClient::create(EventId::EndRedeploy)); }
void EventEncoder::endConquerPhase() { emit(GameEventToClient::create(EventId::EndConquerPhase)); }
void EventEncoder::endCopyPhase() { emit(GameEventToClient::create(EventId::EndCopyPhase)); }

void EventEncoder::coinsPayed(int coins, const Location& location)
{
    auto e = GameEventToClient::create(EventId::CoinsPayed);
    auto* ext = e->mutableMessage()->MutableExtension(pb::CoinsPayedEvent::extensionID);
    ext->set_nbr_coins(coins);
    location.toPb(*ext->mutable_destination());
    emit(std::move(e));
}

void EventEncoder::copyPower(const Power* power)
{
    auto e = GameEventToClient::create(EventId::CopyPower);
    // A null power is sent as -1, an index that powerById does not resolve.
    e->mutableMessage()->MutableExtension(pb::CopyPowerEvent::extensionID)->set_copied_power(power ? power->powerIndex() : -1);
    emit(std::move(e));
}

// ================================================================ decoding helpers

void throwMalformed(const std::string& what)
{
    // Thrown as std::system_error, the type Game::processNextEvent catches and passes to the error
    // handler, so malformed data is reported through the same route as other refused events.
    throw std::system_error(make_error_code(kGameDataCorrupted), what);
}

// Turns a seat from a message into a player or throws. The wide parameter takes signed and
// unsigned fields without wrapping: an unsigned 3000000000 stays a large number and fails the
// range test. An empty slot within the range is refused too.
const Player& decodePlayer(GameState& state, long long seat)
{
    if (seat < 0 || static_cast<size_t>(seat) >= state.playerCount() || !state.players()[static_cast<size_t>(seat)])
        throwMalformed("unknown player " + std::to_string(seat));
    return *state.player(static_cast<int>(seat));
}

// Valid indices run from 0 to one below the number of regions; with 30 regions, 29 passes and 30
// throws.
const Region& decodeRegion(GameState& state, long long index)
{
    if (index < 0 || index >= static_cast<long long>(state.board().regions().size()))
        throwMalformed("unknown region " + std::to_string(index));
    return *state.board().regionAt(static_cast<int>(index));
}

// Resolves the id through the game box, so the token returned is the box's own object and not a
// copy.
const Token& decodeToken(GameState& state, const pb::TokenID& id)
{
    const Token* t = state.gameBox().tokenById(tokenIdFromPb(id));
    if (!t)
        throwMalformed("unknown token " + std::to_string(tokenIdFromPb(id)));
    return *t;
}

Location decodeLocation(GameState& state, const pb::Location& message)
{
    // Called for their checks alone, with the results unused: a bad id is refused here with a
    // precise message before Location::fromPb sees it. Just the first field present, in this
    // order, is checked.
    if (message.has_player_hand_id())
        decodePlayer(state, message.player_hand_id());
    else if (message.has_region_index())
        decodeRegion(state, message.region_index());
    else if (message.has_player_id())
        decodePlayer(state, message.player_id());
    Location out;
    // The order of the handlers matters. std::system_error derives from std::exception, so it has
    // to be caught first and rethrown, or its error code would be replaced by the general one for
    // corrupted data.
    try {
        out = Location::fromPb(state, message);
    } catch (const VRN::Exception& e) {
        throwMalformed(e.message());
    } catch (const std::system_error&) {
        throw;
    } catch (const std::exception& e) {
        throwMalformed(e.what());
    }
    // A location that claims a kind but resolved to no object is refused, so handlers can rely on
    // the object unless the kind is None.
    if (out.kind() != Location::None && !out.object())
        throwMalformed("unknown location");
    return out;
}

std::unique_ptr<const AttackModifier> decodeModifier(GameState& state, const pb::AttackModifier& message)
{
    // Checks each token id and the coin count before the modifier is built; one unknown token
    // refuses the whole modifier.
    for (const auto& id : message.extra_token_id())
        decodeToken(state, id);
    if (message.nbr_coins() < 0)
        throwMalformed("negative coins");
    try {
        return AttackModifier::fromPb(state, message);
    } catch (const VRN::Exception& e) {
        throwMalformed(e.message());
    }
}

namespace {

// inRow selects where to look: true searches the pile of combos on offer, false the combos in
// play. An id found in the other place still counts as unknown.
RacePowerCombo& findCombo(GameState& state, const pb::ComboID& id, bool inRow)
{
    RacePowerComboID cid(id);
    RacePowerCombo* c = inRow ? state.pileComboById(cid) : state.liveComboById(cid);
    if (!c)
        throwMalformed("unknown combo");
    return *c;
}

} // namespace

// ================================================================ dispatch

void dispatchServerEvent(GameState& state, std::unique_ptr<GameEventToClient> event,
                         const GameEventToClientHandlers& h)
{
    // Decodes one event and calls the handler for its id. A missing handler means the event is
    // ignored, mostly before its content is decoded. Ids are resolved to objects of the state
    // first, so a handler runs just when its whole event made sense; otherwise throwMalformed ends
    // the call before the handler changes anything.
    if (!event || !event->message())
        return;
    // A reference into the event, which this function owns until it returns.
    const pb::GameEvent& m = *event->message();
    switch (m.eventid()) {
    case EventId::PlayersAdded: {
        if (!h.playersAdded)
            return;
        std::vector<PlayerInfo> infos;
        for (const auto& entry : m.GetExtension(pb::PlayersAddedEvent::extensionID).player_infos()) {
            // Tests the range alone. Unlike decodePlayer it accepts a seat whose player slot is
            // still empty.
            if (entry.local_id() < 0 || static_cast<size_t>(entry.local_id()) >= state.playerCount())
                throwMalformed("unknown player seat");
            infos.push_back(PlayerInfo{entry.local_id(), entry.name()});
        }
        h.playersAdded(infos);
        return;
    }
    case EventId::GameState:
        if (h.gameState)
            h.gameState(m.GetExtension(pb::GameStateEvent::extensionID).game_state());
        return;
    case EventId::StartTurn:
        if (h.startTurn)
            h.startTurn(decodePlayer(state, m.GetExtension(pb::StartTurnEvent::extensionID).player_id()));
        return;
    case EventId::PlayerStateChanged: {
        if (!h.playerStateChanged)
            return;
        int s = m.GetExtension(pb::PlayerStateChangedEvent::extensionID).player_state().state();
        // Checked before the cast, so the handler does not get an enum value without a name it
        // knows; 0 and 18 are both refused.
        if (s < 1 || s > 17)
            throwMalformed("unknown player state");
        h.playerStateChanged(static_cast<EPlayerState>(s));
        return;
    }
    case EventId::ComboPicked: {
        const auto& ext = m.GetExtension(pb::ComboPickedEvent::extensionID);
        // The player is decoded before the handler is known here, because the choice between the
        // two handlers depends on the rest of the message.
        const Player& p = decodePlayer(state, ext.player_id());
        if (ext.has_new_available_combo_id()) {
            if (!h.comboPickedWithNew)
                return;
            RacePowerCombo& c = findCombo(state, ext.picked_combo_id(), true);
            RacePowerComboID next(ext.new_available_combo_id());
            // A null id is allowed and passed on as it is. Any other id needs both its race and
            // its power in the game box.
            if (!next.isNull() && (!state.gameBox().raceById(next.raceId) || !state.gameBox().powerById(next.powerId)))
                throwMalformed("unknown combo");
            h.comboPickedWithNew(p, c, next);
        } else {
            if (!h.comboPicked)
                return;
            h.comboPicked(p, findCombo(state, ext.picked_combo_id(), true));
        }
        return;
    }
    case EventId::AttackingRegion: {
        if (!h.attackingRegion)
            return;
        const auto& ext = m.GetExtension(pb::AttackingRegionEvent::extensionID);
        h.attackingRegion(decodePlayer(state, ext.player_id()), decodeToken(state, ext.main_token_id()),
                          decodeRegion(state, ext.region_index()));
        return;
    }
    case EventId::RegionAttacked: {
        if (!h.regionAttacked)
            return;
        const auto& ext = m.GetExtension(pb::RegionAttackedEvent::extensionID);
        const Player& p = decodePlayer(state, ext.player_id());
        const Token& t = decodeToken(state, ext.main_token_id());
        const Region& r = decodeRegion(state, ext.region_index());
        // -1 tells the handler that no die was rolled. The test below applies to a value actually
        // sent, so an explicit -1 is refused while a missing field is fine.
        int die = ext.has_reinforcement_die_value() ? ext.reinforcement_die_value() : -1;
        if (ext.has_reinforcement_die_value() && (die < 0 || die > 3))
            throwMalformed("die value out of range");
        // Stays null when the attack had no modifier, so the handler must allow for that.
        auto modifier = ext.has_attack_modifier() ? decodeModifier(state, ext.attack_modifier()) : nullptr;
        h.regionAttacked(p, t, r, die, ext.success(), std::move(modifier));
        return;
    }
    case EventId::Bonus: {
        if (!h.bonus)
            return;
        const auto& ext = m.GetExtension(pb::BonusEvent::extensionID);
        Awards awards;
        for (const auto& b : ext.bonus()) {
            const Player& p = decodePlayer(state, b.player_id());
            // Awards belong to combos in play, so the search covers the live ones and not the
            // pile.
            RacePowerCombo& c = findCombo(state, b.combo_id(), false);
            const Region* region = b.has_region_index() ? &decodeRegion(state, b.region_index()) : nullptr;
            // Remains null for an award that names neither a power nor a race. If both are
            // present, the power is taken.
            const ComboComponent* component = nullptr;
            if (b.has_power_id()) {
                component = state.gameBox().powerById(b.power_id());
                if (!component)
                    throwMalformed("unknown power");
            } else if (b.has_race_id()) {
                component = state.gameBox().raceById(b.race_id());
                if (!component)
                    throwMalformed("unknown race");
            }
            awards.push_back(std::make_shared<const Bonus>(&c, &p, b.value(), region, component));
        }
        h.bonus(awards, ext.at_end_of_turn());
        return;
    }
    case EventId::RedeployingToken:
    case EventId::TokenRedeployed: {
        // The two events have the same content in different extensions, so one branch serves both
        // and this flag picks the handler and the extension to read.
        const bool redeployed = m.eventid() == EventId::TokenRedeployed;
        const auto& handler = redeployed ? h.tokenRedeployed : h.redeployingToken;
        if (!handler)
            return;
        const pb::TokenID& id = redeployed ? m.GetExtension(pb::TokenRedeployedEvent::extensionID).token_id()
                                           : m.GetExtension(pb::RedeployingTokenEvent::extensionID).token_id();
        const pb::Location& to = redeployed ? m.GetExtension(pb::TokenRedeployedEvent::extensionID).destination()
                                            : m.GetExtension(pb::RedeployingTokenEvent::extensionID).destination();
        // Decoded in its own statement, so an unknown token is reported ahead of a bad
        // destination.
        const Token& t = decodeToken(state, id);
        handler(t, decodeLocation(state, to));
        return;
    }
    case EventId::WentIntoDecline: {
        if (!h.wentIntoDecline)
            return;
        const auto& ext = m.GetExtension(pb::WentIntoDeclineEvent::extensionID);
        const Player& p = decodePlayer(state, ext.player_id());
        // Searches this player's own live combos and not those of the whole state, so a combo held
        // by another player is refused.
        RacePowerCombo* c = p.liveComboById(RacePowerComboID(ext.picked_combo_id()));
        if (!c)
            throwMalformed("unknown combo");
        h.wentIntoDecline(p, *c);
        return;
    }
    case EventId::WaitingForPlayer: {
        if (!h.waitingForPlayer)
            return;
        const auto& ext = m.GetExtension(pb::WaitingForPlayerEvent::extensionID);
        h.waitingForPlayer(decodePlayer(state, ext.player_id()), static_cast<PlayerActionType>(ext.action_type()));
        return;
    }
    case EventId::Dice: {
        if (!h.dice)
            return;
        const auto& ext = m.GetExtension(pb::DiceEvent::extensionID);
        const VRN::DynObjectClass* cls = nullptr;
        // The component is optional: a missing name gives the handler a null class, while a name
        // that finds no class is an error.
        if (ext.has_component_class_name()) {
            cls = VRN::DynObjectClass::findByName(ext.component_class_name());
            if (!cls)
                throwMalformed("unknown component class");
        }
        // The same range of 0 to 3 as for the reinforcement die in RegionAttacked.
        if (ext.die_value() < 0 || ext.die_value() > 3)
            throwMalformed("die value out of range");
        h.dice(ext.die_value(), decodeLocation(state, ext.location()), cls);
        return;
    }
    case EventId::ShuffleLoot:
        // Undoes the cast to the signed field made by EventEncoder::shuffleLoot.
        if (h.shuffleLoot)
            h.shuffleLoot(static_cast<unsigned>(m.GetExtension(pb::ShuffleLootEvent::extensionID).shuffle_rand()));
        return;
    case EventId::EndOfGameOutcome: {
        if (!h.endOfGameOutcome)
            return;
        // Shares the decoder that can also be called directly on an event, so both routes validate
        // player ids alike.
        auto outcome = decodeEndOfGameOutcome(state, *event);
        const auto& ext = m.GetExtension(pb::EndOfGameOutcomeEvent::extensionID);
        std::shared_ptr<GameStatistics> stats;
        if (ext.has_game_statistics())
            stats = GameStatistics::fromMessage(ext.game_statistics(), nullptr);
        h.endOfGameOutcome(outcome, stats);
        return;
    }
    case EventId::StateChangedToDefeatedRedeploy:
        if (h.stateChangedToDefeatedRedeploy)
            h.stateChangedToDefeatedRedeploy(decodePlayer(
                state, m.GetExtension(pb::StateChangedToDefeatedRedeployEvent::extensionID).redeploying_player_id()));
        return;
    case EventId::EndRedeploy:
        if (h.endRedeploy)
            h.endRedeploy();
        return;
    case EventId::EndConquerPhase:
        if (h.endConquerPhase)
            h.endConquerPhase();
        return;
    case EventId::EndCopyPhase:
        if (h.endCopyPhase)
            h.endCopyPhase();
        return;
    case EventId::CoinsPayed: {
        if (!h.coinsPayed)
            return;
        const auto& ext = m.GetExtension(pb::CoinsPayedEvent::extensionID);
        // The destination passes through decodeLocation, so the coins go to a known place or the
        // event is refused.
        h.coinsPayed(ext.nbr_coins(), decodeLocation(state, ext.destination()));
        return;
    }
    case EventId::CopyPower: {
        if (!h.copyPower)
            return;
        // Negative and unused indices both give null from powerById and are refused below.
        const Power* p = state.gameBox().powerById(m.GetExtension(pb::CopyPowerEvent::extensionID).copied_power());
        if (!p)
            throwMalformed("unknown power");
        h.copyPower(*p);
        return;
    }
    // Events with an unknown id are skipped without an error.
    default: return;
    }
}

bool isEndOfGameOutcomeEvent(const GameEvent& event)
{
    return event.eventId() == EventId::EndOfGameOutcome;
}

bool isWaitingForPlayerEvent(const GameEvent& event)
{
    return event.eventId() == EventId::WaitingForPlayer;
}

// Reads the seat and action type without needing a game state, so the seat is not matched to a
// player here. The event must have a message; call isWaitingForPlayerEvent first, since another
// kind of event would yield just the default values of the extension.
std::pair<int, PlayerActionType> decodeWaitingForPlayer(const GameEvent& event)
{
    const auto& ext = event.message()->GetExtension(pb::WaitingForPlayerEvent::extensionID);
    return {static_cast<int>(ext.player_id()), static_cast<PlayerActionType>(ext.action_type())};
}

std::shared_ptr<const EndOfGameOutcome> decodeEndOfGameOutcome(GameState& state, const GameEvent& event)
{
    // Built in seat order with empty slots kept as null, because fromMessage uses the player id as
    // a position in this list; leaving a slot out would shift all later players.
    std::vector<const Player*> players;
    for (const auto& p : state.players())
        players.push_back(p.get());
    // Turns a VRN::Exception raised while decoding into the corrupted-data error that the other
    // decoders throw.
    try {
        return EndOfGameOutcome::fromMessage(
            players, event.message()->GetExtension(pb::EndOfGameOutcomeEvent::extensionID).end_of_game_outcome());
    } catch (const VRN::Exception& e) {
        throwMalformed(e.message());
    }
}

} // namespace kvdm
