// Server events and client actions on the wire: what the encoders write and
// what the decoders hand on, including refused malformed payloads.
#include "kvdm/ClientActionEncoding.h"
#include "kvdm/GameEvent.h"
#include "testsupport/RandomPlayDriver.h"
#include "kvdm/ServerRulesEngine.h"

#include "kvdm/ErrorCodes.h"
#include "kvdm/GameBox.h"
#include "kvdm/Token.h"

#include <gtest/gtest.h>

#include <system_error>

#include "gameEvent.pb.h"
#include "gameObjects.pb.h"

using namespace kvdm;

namespace {

// state() hands out a reference into the server. It is valid while the server lives, also after
// the struct has been moved, since the unique_ptr keeps the server in place.
struct Started {
    std::shared_ptr<GameBox> box;
    std::unique_ptr<ServerRulesEngine> server;
    GameState& state() { return server->gameState(); }
};

Started started(int players = 3)
{
    RandomPlayOptions o;
    o.players = players;
    o.seed = 9;
    Started s;
    s.box = GameBox::create(RandomPlayDriver::makeOptions(o));
    s.server = std::make_unique<ServerRulesEngine>(s.box, nullptr);
    std::vector<PlayerInfo> infos;
    for (int i = 0; i < players; ++i)
        infos.push_back(PlayerInfo{i, "P" + std::to_string(i)});
    // addPlayers and start return the events that clients would be sent. They are dropped here
    // because the tests read the server's state directly. Players are seated before the start.
    s.server->addPlayers(infos);
    s.server->start();
    return s;
}

// A single slot at namespace scope, which the lambda in capture can reach without capturing it.
// The next encoded action replaces the event and destroys the old one, so references taken from
// captured->message() last only until then.
std::unique_ptr<GameEventToServer> captured;
SendFunction capture()
{
    return [](std::unique_ptr<GameEventToServer> e, unsigned) { captured = std::move(e); };
}

} // namespace

TEST(GameEventTest, DescribesItself)
{
    GameEvent empty(nullptr);
    EXPECT_EQ(empty.description(), "no event");
    EXPECT_EQ(empty.text(), "no event");
    auto attacked = GameEventToClient::create(EventId::RegionAttacked);
    EXPECT_EQ(attacked->description(), "[GameEvent 109]");
    EXPECT_NE(attacked->text().find("eventID: 109"), std::string::npos);
    auto copy = GameEventToClient::copy(*attacked);
    EXPECT_NE(copy->message(), attacked->message());
    EXPECT_EQ(copy->eventId(), 109);
}

TEST(GameEventTest, RegionAttackedCarriesTheDieOnlyWhenRolled)
{
    Started s = started();
    GameState& g = s.state();
    const Player& p = *g.player(0);
    const Token* token = s.box->tokens()[0];
    const Region* region = g.board().regionAt(1);
    // -1 means that no die was rolled and leaves the field out, while 0 is a roll of zero and is
    // written. Presence carries the difference: has_reinforcement_die_value() is false for -1 and
    // true for 0 and 3, and the decoder turns absence back into -1.
    for (int die : {-1, 0, 3}) {
        std::unique_ptr<GameEventToClient> event;
        EventEncoder encoder;
        encoder.setSink([&](std::unique_ptr<GameEventToClient> e) { event = std::move(e); });
        encoder.regionAttacked(p, token, region, die, die != 0, nullptr);
        // x refers into the event, so it is read before the event is moved into
        // dispatchServerEvent.
        const auto& x = event->message()->GetExtension(pb::RegionAttackedEvent::extensionID);
        EXPECT_EQ(x.has_reinforcement_die_value(), die >= 0);
        EXPECT_FALSE(x.has_attack_modifier());
        GameEventToClientHandlers h;
        int decoded = -99;
        h.regionAttacked = [&](const Player& who, const Token& t, const Region& r, int d, bool,
                               std::unique_ptr<const AttackModifier> m) {
            // Addresses are compared, not ids: the decoder turns the ids on the wire back into the
            // game's own objects.
            EXPECT_EQ(&who, &p);
            EXPECT_EQ(&t, token);
            EXPECT_EQ(&r, region);
            EXPECT_EQ(m, nullptr);
            decoded = d;
        };
        dispatchServerEvent(g, std::move(event), h);
        EXPECT_EQ(decoded, die);
    }
}

TEST(GameEventTest, BonusWithRaceAndPowerDecodesToThePower)
{
    Started s = started();
    GameState& g = s.state();
    // Give seat 0 the first combo of the row so the bonus names a live combo.
    const RacePowerCombo& first = *g.pile().front();
    const RacePowerComboID id = first.comboId();
    // The pick goes straight to the rules core and changes the row, so the id is copied beforehand
    // and the combo is looked up by it again afterwards instead of being used through first.
    s.server->rulesCore().pickCombo(const_cast<RacePowerCombo*>(&first), true);
    RacePowerCombo* live = g.liveComboById(id);
    ASSERT_NE(live, nullptr);
    auto event = GameEventToClient::create(EventId::Bonus);
    auto* x = event->mutableMessage()->MutableExtension(pb::BonusEvent::extensionID);
    auto* b = x->add_bonus();
    id.toPb(*b->mutable_combo_id());
    b->set_player_id(live->player()->seat());
    b->set_value(2);
    b->set_race_id(live->race()->raceIndex());
    b->set_power_id(live->power()->powerIndex());
    x->set_at_end_of_turn(true);
    GameEventToClientHandlers h;
    bool called = false;
    h.bonus = [&](const Awards& awards, bool end) {
        called = true;
        // A failing ASSERT in a lambda leaves only the lambda, and a handler that never runs
        // checks nothing. The called flag covers that second case.
        ASSERT_EQ(awards.size(), 1u);
        EXPECT_EQ(awards[0]->component, static_cast<const ComboComponent*>(live->power()));
        EXPECT_EQ(awards[0]->value, 2);
        EXPECT_EQ(awards[0]->region, nullptr);
        EXPECT_TRUE(end);
    };
    dispatchServerEvent(g, std::move(event), h);
    EXPECT_TRUE(called);
}

TEST(GameEventTest, PhaseEndsNeedNoExtensionAndEmptySlotsAreSkipped)
{
    Started s = started();
    int calls = 0;
    GameEventToClientHandlers h;
    h.endRedeploy = [&] { calls += 1; };
    h.endConquerPhase = [&] { calls += 10; };
    h.endCopyPhase = [&] { calls += 100; };
    // Each phase adds a different power of ten, so 111 means that each handler ran once; a second
    // endConquerPhase would give 121. The other three events have no handler filled in and must
    // pass quietly, although calling an empty std::function would throw.
    for (int id : std::vector<int>{EventId::EndRedeploy, EventId::EndConquerPhase, EventId::EndCopyPhase,
                                   EventId::CoinsPayed, 112, 999})
        dispatchServerEvent(s.state(), GameEventToClient::create(id), h);
    EXPECT_EQ(calls, 111);
    bool paid = false;
    h.coinsPayed = [&](int coins, const Location& l) {
        paid = true;
        EXPECT_EQ(coins, 0);
        EXPECT_EQ(l.kind(), Location::None);
    };
    // The event carries no extension, and reading a missing one gives its defaults. The handler
    // therefore gets 0 coins and a location of kind None instead of an error.
    dispatchServerEvent(s.state(), GameEventToClient::create(EventId::CoinsPayed), h);
    EXPECT_TRUE(paid);
}

TEST(GameEventTest, ReinforcementDieHasNoComponentClass)
{
    Started s = started();
    std::unique_ptr<GameEventToClient> event;
    EventEncoder encoder;
    encoder.setSink([&](std::unique_ptr<GameEventToClient> e) { event = std::move(e); });
    encoder.dice(2, Location(), nullptr);
    EXPECT_FALSE(event->message()->GetExtension(pb::DiceEvent::extensionID).has_component_class_name());
    GameEventToClientHandlers h;
    const VRN::DynObjectClass* berserk = VRN::DynObjectClass::findByName("kvdm::BerserkPower");
    ASSERT_NE(berserk, nullptr);
    // cls starts as a real class and value as -1, so the later null and 2 can only have been
    // written by the handler.
    const VRN::DynObjectClass* cls = berserk;
    int value = -1;
    h.dice = [&](int v, const Location&, const VRN::DynObjectClass* c) {
        value = v;
        cls = c;
    };
    dispatchServerEvent(s.state(), std::move(event), h);
    EXPECT_EQ(cls, nullptr);
    EXPECT_EQ(value, 2);

    encoder.dice(1, Location(), berserk);
    EXPECT_EQ(event->message()->GetExtension(pb::DiceEvent::extensionID).component_class_name(), "kvdm::BerserkPower");
    dispatchServerEvent(s.state(), std::move(event), h);
    EXPECT_EQ(cls, berserk);
}

TEST(GameEventTest, MalformedServerEventsAreRefusedBeforeAnyHandler)
{
    Started s = started();
    GameEventToClientHandlers h;
    int calls = 0;
    // Each of the malformed kinds below gets a handler. An event whose handler is empty is passed
    // over, so without these a missing refusal could go unnoticed.
    h.startTurn = [&](const Player&) { ++calls; };
    h.attackingRegion = [&](const Player&, const Token&, const Region&) { ++calls; };
    h.tokenRedeployed = [&](const Token&, const Location&) { ++calls; };
    h.comboPicked = [&](const Player&, RacePowerCombo&) { ++calls; };
    h.playerStateChanged = [&](EPlayerState) { ++calls; };
    h.dice = [&](int, const Location&, const VRN::DynObjectClass*) { ++calls; };
    // Each maker produces a valid protobuf message that names something the three-player game does
    // not have, such as seat 7 when seats run from 0 to 2, region 500 or player state 42. The
    // message format alone cannot catch these; the decoder has to.
    const std::function<void(pb::GameEvent&)> makers[] = {
        [](pb::GameEvent& e) {
            e.set_eventid(EventId::StartTurn);
            e.MutableExtension(pb::StartTurnEvent::extensionID)->set_player_id(7);
        },
        [](pb::GameEvent& e) {
            e.set_eventid(EventId::AttackingRegion);
            auto* x = e.MutableExtension(pb::AttackingRegionEvent::extensionID);
            x->set_player_id(0);
            x->set_region_index(500);
        },
        [](pb::GameEvent& e) {
            e.set_eventid(EventId::TokenRedeployed);
            auto* x = e.MutableExtension(pb::TokenRedeployedEvent::extensionID);
            x->mutable_token_id()->set_token_type_id(240);
            x->mutable_destination()->set_region_index(0);
        },
        [](pb::GameEvent& e) {
            e.set_eventid(EventId::ComboPicked);
            auto* x = e.MutableExtension(pb::ComboPickedEvent::extensionID);
            x->set_player_id(0);
            x->mutable_picked_combo_id()->set_race_class_id(999);
        },
        [](pb::GameEvent& e) {
            e.set_eventid(EventId::PlayerStateChanged);
            e.MutableExtension(pb::PlayerStateChangedEvent::extensionID)->mutable_player_state()->set_state(42);
        },
        [](pb::GameEvent& e) {
            e.set_eventid(EventId::Dice);
            auto* x = e.MutableExtension(pb::DiceEvent::extensionID);
            x->set_die_value(2);
            x->set_component_class_name("kvdm::NoSuchThing");
        },
    };
    for (const auto& make : makers) {
        auto message = std::make_unique<pb::GameEvent>();
        make(*message);
        // ADD_FAILURE records the failure without leaving the loop, so the remaining payloads are
        // still tried. An exception of another type is not caught here and fails the test.
        try {
            dispatchServerEvent(s.state(), GameEventToClient::adopt(std::move(message)), h);
            ADD_FAILURE() << "accepted";
        } catch (const std::system_error& e) {
            EXPECT_EQ(e.code(), make_error_code(kGameDataCorrupted));
        }
    }
    EXPECT_EQ(calls, 0);
}

TEST(ClientActionEncodingTest, EncodersWriteWhatTheDecoderReads)
{
    Started s = started();
    GameState& g = s.state();
    const Token& token = *s.box->tokens()[3];
    const Region& region = *g.board().regionAt(2);

    // A null modifier leaves the field out rather than writing an empty one; with two coins it is
    // present and nbr_coins is 2.
    ActionEncoder::attackRegion(capture(), token, region, nullptr, 1);
    EXPECT_FALSE(captured->message()->GetExtension(pb::AttackRegionEvent::extensionID).has_attack_modifier());
    ActionEncoder::attackRegion(capture(), token, region, AttackModifier::withCoins(2), 1);
    const auto& x = captured->message()->GetExtension(pb::AttackRegionEvent::extensionID);
    ASSERT_TRUE(x.has_attack_modifier());
    EXPECT_EQ(x.attack_modifier().nbr_coins(), 2);
    ClientActionHandlers h;
    bool attacked = false;
    h.attackRegion = [&](const Token& t, const Region& r, std::unique_ptr<const AttackModifier> m) {
        attacked = true;
        EXPECT_EQ(&t, &token);
        EXPECT_EQ(&r, &region);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->coins, 2);
    };
    EXPECT_TRUE(visitClientAction(g, *captured, h));
    EXPECT_TRUE(attacked);

    ActionEncoder::pickCombo(capture(), *g.pile()[2], false, 0);
    const auto& pick = captured->message()->GetExtension(pb::PickComboEvent::extensionID);
    EXPECT_TRUE(pick.has_confirmed());
    EXPECT_FALSE(pick.confirmed());

    int which = 0;
    h.finishCurrentState = [&] { which = 110; };
    h.goIntoDecline = [&] { which = 116; };
    h.rollDie = [&] { which = 129; };
    const std::function<void(const SendFunction&)> bare[] = {
        [](const SendFunction& f) { ActionEncoder::finishCurrentState(f, 0); },
        [](const SendFunction& f) { ActionEncoder::goInDecline(f, 0); },
        [](const SendFunction& f) { ActionEncoder::rollDie(f, 0); },
    };
    // The ids run in step with bare. Each handler writes its own number to which, so a mix-up
    // between two encoders shows in both the event id and the handler reached.
    const int ids[] = {110, 116, 129};
    for (int i = 0; i < 3; ++i) {
        bare[i](capture());
        EXPECT_EQ(captured->eventId(), ids[i]);
        std::vector<const google::protobuf::FieldDescriptor*> fields;
        // ListFields returns just the fields that are set, extensions included. One entry
        // therefore means the event id and no payload.
        captured->message()->GetReflection()->ListFields(*captured->message(), &fields);
        EXPECT_EQ(fields.size(), 1u) << "only the id";
        EXPECT_TRUE(visitClientAction(g, *captured, h));
        EXPECT_EQ(which, ids[i]);
    }

    ActionEncoder::redeployToken(capture(), token, Location::makeRegion(&region), 0);
    ASSERT_TRUE(isRedeployTokenEvent(*captured));
    // The decoded pair has the location first and the token second, the reverse of the order in
    // which the encoder takes them.
    auto decoded = decodeRedeployTokenEvent(g, *captured);
    EXPECT_EQ(decoded.second, &token);
    EXPECT_EQ(decoded.first.region(), &region);
}

TEST(ClientActionEncodingTest, LegalityFollowsTheStateQueries)
{
    Started s = started();
    GameState& g = s.state();
    ASSERT_EQ(g.playerState(), EPlayerState::PickCombo);
    ActionEncoder::rollDie(capture(), 0);
    EXPECT_FALSE(isClientActionLegal(g, *captured));
    // The captured roll is not encoded again; changing the state alone turns the same action from
    // illegal to legal.
    g.setPlayerState(EPlayerState::RollOrDecline);
    EXPECT_TRUE(isClientActionLegal(g, *captured));
    g.setPlayerState(EPlayerState::PickCombo);
    ActionEncoder::pickCombo(capture(), *g.pile()[0], true, 0);
    EXPECT_TRUE(isClientActionLegal(g, *captured));
    ActionEncoder::finishCurrentState(capture(), 0);
    EXPECT_FALSE(isClientActionLegal(g, *captured));
    EXPECT_FALSE(isClientActionLegal(g, *GameEventToServer::create(999)));
    // A malformed payload is simply not legal.
    auto bad = GameEventToServer::create(EventId::AttackRegion);
    // Region 4000 is not on the board. Where dispatchServerEvent throws kGameDataCorrupted for
    // such a payload, this query answers false, so a caller can ask without a try block.
    bad->mutableMessage()->MutableExtension(pb::AttackRegionEvent::extensionID)->set_region_index(4000);
    EXPECT_FALSE(isClientActionLegal(g, *bad));
}
