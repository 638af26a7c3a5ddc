/*
 * Carries everything the rules and the players tell each other as numbered events, each owning one
 * protobuf message. EventEncoder turns a happening in the rules into a client event and hands it
 * to its sink; on the receiving side dispatchServerEvent resolves the identifiers in the message
 * against a GameState and calls the matching handler with real objects. Separate types for the two
 * directions let the compiler reject an event sent the wrong way.
 */
#pragma once
// Game events: the owning wrappers of pb::GameEvent, the server event
// encoder and the dispatcher that decodes a server event into one handler.
#include "kvdm/EndOfGameOutcome.h"
#include "kvdm/GameStatistics.h"
#include "kvdm/Location.h"
#include "kvdm/Player.h"
#include "kvdm/RacePowerCombo.h"

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace pb {
class GameEvent;
class GameState;
class TokenID;
}

namespace VRN {
class DynObjectClass;
}

namespace kvdm {

class GameState;
class Region;
class Token;
class Power;

class GameEvent {
public:
    explicit GameEvent(std::unique_ptr<pb::GameEvent> message);
    // Declared here without a body because pb::GameEvent is only forward-declared: destroying the
    // unique_ptr needs the complete type, so the definition belongs where the protobuf header is
    // included.
    virtual ~GameEvent();
    // Deleting the copy operations also suppresses the implicit moves, so events are passed around
    // as unique_ptr and duplicated through the copy functions of the derived classes.
    GameEvent(const GameEvent&) = delete;
    GameEvent& operator=(const GameEvent&) = delete;

    virtual std::string description() const;
    virtual std::string text() const;

    int eventId() const;
    // The event keeps ownership; the pointer is valid only while the event lives.
    const pb::GameEvent* message() const { return _message.get(); }
    pb::GameEvent* mutableMessage() { return _message.get(); }

private:
    std::unique_ptr<pb::GameEvent> _message;
};

class GameEventToClient : public GameEvent {
public:
    using GameEvent::GameEvent;
    static std::unique_ptr<GameEventToClient> create(int eventId);
    static std::unique_ptr<GameEventToClient> adopt(std::unique_ptr<pb::GameEvent> message);
    // Takes the base type, so an event of either direction can be the source.
    static std::unique_ptr<GameEventToClient> copy(const GameEvent& other);
};

class GameEventToServer : public GameEvent {
public:
    using GameEvent::GameEvent;
    static std::unique_ptr<GameEventToServer> create(int eventId);
    static std::unique_ptr<GameEventToServer> adopt(std::unique_ptr<pb::GameEvent> message);
    static std::unique_ptr<GameEventToServer> copy(const GameEvent& other);
};

// What a waiting player must do.
enum class PlayerActionType : int32_t {
    // The number travels inside the waiting-for-player event and decodeWaitingForPlayer turns it
    // back into this type, so both ends have to agree on the values.
    None = 0,
    PickCombo = 1,
    Redeploy = 2,
    DefeatedRedeploy = 3,
    BeforeDecline = 4,
    Abandon = 5,
    Conquer = 6,
    PayReinforcement = 7,
    RollOrDecline = 8,
    CopyPower = 9,
};
PlayerActionType actionTypeOf(EPlayerState state);

namespace EventId {
// An unscoped enum inside a namespace: the names need the EventId prefix, which keeps GameState
// here apart from the class of that name, yet they convert to the int that create and eventId use.
// The numbers have gaps (112, 121 and 122), so they cannot serve as indexes into a dense table.
enum : int {
    PlayersAdded = 101, GameState = 102, StartTurn = 103, PlayerStateChanged = 104, PickCombo = 105,
    ComboPicked = 106, AttackRegion = 107, AttackingRegion = 108, RegionAttacked = 109, FinishCurrentState = 110,
    Bonus = 111, RedeployToken = 113, RedeployingToken = 114, TokenRedeployed = 115, PutInDecline = 116,
    WentIntoDecline = 117, WaitingForPlayer = 118, Dice = 119, ShuffleLoot = 120, EndOfGameOutcome = 123,
    StateChangedToDefeatedRedeploy = 124, EndRedeploy = 125, EndConquerPhase = 126, PayCoin = 127,
    CoinsPayed = 128, RollDie = 129, CopyPower = 130, EndCopyPhase = 131,
};
}

class EventEncoder {
public:
    using Sink = std::function<void(std::unique_ptr<GameEventToClient>)>;
    // Has to be called with a non-empty function before the first event is encoded, since emit
    // calls the sink without testing it and an empty std::function throws std::bad_function_call.
    void setSink(Sink sink) { _sink = std::move(sink); }

    void playersAdded(const std::vector<PlayerInfo>& players);
    void gameState(const GameState& state);
    void startTurn(const Player& player);
    void playerStateChanged(EPlayerState state);
    // The new combo is a pointer so that null can say there is none; the receiving side has a
    // separate handler for each case, comboPicked and comboPickedWithNew.
    void comboPicked(const Player& player, const RacePowerComboID& picked, const RacePowerComboID* newCombo,
                     bool confirmed);
    void attackingRegion(const Player& player, const Token* token, const Region* region);
    void regionAttacked(const Player& player, const Token* token, const Region* region, int dieValue, bool success,
                        const AttackModifier* modifier);
    void bonus(const Awards& bonuses, bool atEndOfTurn);
    void redeployingToken(const Token* token, const Location& destination);
    void tokenRedeployed(const Token* token, const Location& destination);
    void wentIntoDecline(const Player& player, const RacePowerComboID& combo);
    void waitingForPlayer(const Player& player, PlayerActionType type);
    void dice(int value, const Location& location, const VRN::DynObjectClass* component);
    void shuffleLoot(unsigned value);
    void endOfGameOutcome(const EndOfGameOutcome& outcome, const GameStatistics* statistics);
    void stateChangedToDefeatedRedeploy(const Player& player);
    void endRedeploy();
    void endConquerPhase();
    void coinsPayed(int coins, const Location& location);
    void copyPower(const Power* power);
    void endCopyPhase();

private:
    void emit(std::unique_ptr<GameEventToClient> event) { _sink(std::move(event)); }
    Sink _sink;
};

// Handlers get references to objects resolved from the game, so they need no lookups of their own.
struct GameEventToClientHandlers {
    std::function<void()> endRedeploy;                                                                    // 0
    std::function<void()> endConquerPhase;                                                                // 1
    std::function<void(std::shared_ptr<const EndOfGameOutcome>, std::shared_ptr<GameStatistics>)> endOfGameOutcome; // 2
    std::function<void(int, const Location&, const VRN::DynObjectClass*)> dice;                            // 3
    std::function<void(const std::vector<PlayerInfo>&)> playersAdded;                                      // 4
    std::function<void(const Player&, const RacePowerCombo&)> wentIntoDecline;                             // 5
    std::function<void(const Awards&, bool)> bonus;                                                        // 6
    std::function<void(const Token&, const Location&)> tokenRedeployed;                                    // 7
    std::function<void(const Token&, const Location&)> redeployingToken;                                   // 8
    // The modifier arrives by unique_ptr, so the handler owns it and may keep it after the call.
    std::function<void(const Player&, const Token&, const Region&, int, bool, std::unique_ptr<const AttackModifier>)>
        regionAttacked;                                                                                    // 9
    std::function<void(const Player&, const Token&, const Region&)> attackingRegion;                       // 10
    // The combo is passed by non-const reference, so the handler may change it, while the last
    // argument is only an identifier.
    std::function<void(const Player&, RacePowerCombo&, const RacePowerComboID&)> comboPickedWithNew;       // 11
    std::function<void(const Player&, RacePowerCombo&)> comboPicked;                                       // 12
    std::function<void(EPlayerState)> playerStateChanged;                                                  // 13
    std::function<void(const Player&, PlayerActionType)> waitingForPlayer;                                 // 14
    std::function<void(const Player&)> startTurn;                                                          // 15
    std::function<void(const Player&)> stateChangedToDefeatedRedeploy;                                     // 16
    // Unlike the other handlers this one gets the raw message, and has to read the state out of it
    // itself. The message belongs to the event being dispatched, so copy whatever is needed after
    // the call.
    std::function<void(const pb::GameState&)> gameState;                                                   // 17
    std::function<void(int, const Location&)> coinsPayed;                                                  // 18
    std::function<void(const Power&)> copyPower;                                                           // 19
    std::function<void()> endCopyPhase;                                                                    // 20
    std::function<void(unsigned)> shuffleLoot;                                                             // 21
};

// Decodes the event against the state and calls its one handler. A payload
// that names a player, region, token, combo or power the game does not have
// is refused with std::system_error carrying the "Game data is corrupted"
// code before any handler runs. Ids outside the catalogue are skipped.
void dispatchServerEvent(GameState& state, std::unique_ptr<GameEventToClient> event,
                         const GameEventToClientHandlers& handlers);

bool isEndOfGameOutcomeEvent(const GameEvent& event);
bool isWaitingForPlayerEvent(const GameEvent& event);
// Returns the waiting player's number first and the required action second; test the event with
// isWaitingForPlayerEvent beforehand.
std::pair<int, PlayerActionType> decodeWaitingForPlayer(const GameEvent& event);
// Needs the state because the records in an outcome point to players, whereas the message only
// names them by id.
std::shared_ptr<const EndOfGameOutcome> decodeEndOfGameOutcome(GameState& state, const GameEvent& event);

// Shared decoding helpers: each refuses an unknown reference with the
// malformed-data error.
[[noreturn]] void throwMalformed(const std::string& what);
// The wide parameter lets a number from the message reach the check unnarrowed: 4294967296 cut to
// 32 bits would become 0 and could pass for a real seat.
const Player& decodePlayer(GameState& state, long long seat);
const Region& decodeRegion(GameState& state, long long index);
const Token& decodeToken(GameState& state, const pb::TokenID& id);
Location decodeLocation(GameState& state, const pb::Location& message);
std::unique_ptr<const AttackModifier> decodeModifier(GameState& state, const pb::AttackModifier& message);

} // namespace kvdm
