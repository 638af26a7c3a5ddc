// What every computer player shares: the turn driver and the default decisions.
#include "kvbots/Bot.h"
#include "kvbots/Kv1Bot.h"

#include "kvdm/Token.h"

#include <VRN/Exception.h>
#include <VRN/Logging.h>

#include "gameObjects.pb.h"

namespace kvdm {

// ---------------------------------------------------------------- planner steps

std::shared_ptr<const BotAction> BotAction::attack(const Region* region, const Token* token,
                                                   std::unique_ptr<const AttackModifier> modifier)
{
    // Fills just the fields that belong to an attack, so code that reads a step has to look at
    // kind first. Region and token are kept as plain pointers and have to outlive the step; the
    // modifier is moved in and belongs to it.
    auto a = std::make_shared<BotAction>();
    a->kind = Attack;
    a->attackRegion = region;
    a->attackToken = token;
    a->modifier = std::move(modifier);
    return a;
}

std::shared_ptr<const BotAction> BotAction::goIntoDecline()
{
    // A decline carries nothing but its kind; the region and token fields keep their defaults.
    auto a = std::make_shared<BotAction>();
    a->kind = Decline;
    return a;
}

std::shared_ptr<const BotAction> BotAction::finish()
{
    auto a = std::make_shared<BotAction>();
    a->kind = Finish;
    return a;
}

std::shared_ptr<const BotAction> BotAction::abandon(const Region* region)
{
    auto a = std::make_shared<BotAction>();
    a->kind = Abandon;
    a->abandonedRegion = region;
    return a;
}

std::shared_ptr<const BotAction> BotAction::redeploy(const Token* token, const Location& location)
{
    auto a = std::make_shared<BotAction>();
    a->kind = Redeploy;
    a->redeployedToken = token;
    a->redeployTarget = location;
    return a;
}

void RulesCoreDeleter::operator()(RulesCore* core) const
{
    if (!core)
        return;
    // Callbacks first, the last one first, so none can reach a half-destroyed state.
    core->shuffleProvider = nullptr;
    core->dieProvider = nullptr;
    core->notificationSink = nullptr;
    delete core;
}

// ---------------------------------------------------------------- the turn driver

AbstractBot::AbstractBot() : _snapshot(std::make_unique<pb::GameState>())
{
    // The encoders hand their event to this callback, which parks it in _pending for
    // computeAction() to return. A second send within one decision replaces the first. The lambda
    // holds this, so it works only for the object it was made in.
    _send = [this](std::unique_ptr<GameEventToServer> event, unsigned) { _pending = std::move(event); };
}

AbstractBot::~AbstractBot() = default;

std::vector<AttackOption> AbstractBot::listAttackOptions(int) { return {}; }

// Null until computeAction() has set a working state, and null for a seat outside the player list,
// so callers have to test the result.
Player* AbstractBot::ownPlayer() const
{
    if (!_working || _playerIndex < 0 || static_cast<size_t>(_playerIndex) >= _working->playerCount())
        return nullptr;
    return _working->player(_playerIndex);
}

// Turns one question from the game into at most one event. The decision methods return nothing:
// they send through _send, which fills _pending. The result is null when none of them sent
// anything.
std::unique_ptr<GameEventToServer> AbstractBot::computeAction(GameState& state, PlayerActionType type)
{
    _snapshot->Clear();
    state.exportTo(*_snapshot);
    _given = &state;
    if (!_core) {
        _core.reset(new RulesCore(state.gameBoxPtr()));
        // The bot's own simulations always roll the highest face.
        _core->dieProvider = [] { return 3; };
        // A shuffle that gives the same number each time makes the simulations repeatable.
        _core->shuffleProvider = [] { return 0u; };
    }
    // The bot works on the caller's state through a plain pointer, without owning it.
    _working = &state;
    // The seat is learned from the first question that has a current player and then kept, so one
    // bot object serves one seat.
    if (_playerIndex < 0 && state.currentPlayer())
        _playerIndex = state.currentPlayer()->seat();
    _pending.reset();

    const int t = static_cast<int>(type);
    // With six combos in the pile, a pick index of 2 sends the third one, while 6 is past the end
    // and leaves the choice to pickCombo(). A negative index means that no pick was set.
    if (_pickIndex >= 0 && type == PlayerActionType::PickCombo) {
        // A pick index beyond the pile falls back to the bot's own choice.
        if (static_cast<size_t>(_pickIndex) < state.pile().size())
            sendPick(*state.pile()[static_cast<size_t>(_pickIndex)]);
        else
            pickCombo();
        // Whatever the decision left in _working, the pointer ends on the caller's state again.
        _working = &state;
        return std::move(_pending);
    }
    // The guard is asked for each type, not just for Redeploy, because the other types make it
    // forget its history. When it reports a loop the bot is not asked at all and the state is
    // finished instead.
    if (redeployLoopGuard(state, type)) {
        sendFinish();
    } else if (t >= 1 && t <= 9) {
        // A type outside 1 to 9 reaches no decision, so _pending stays null.
        dispatch(type);
    }
    _working = &state;

    // The history survives only while the answers keep moving race tokens, since those are the
    // positions the guard compares. Any other answer, or none, ends the run of moves. An event
    // that cannot be decoded counts as another answer.
    bool keepHistory = false;
    if (_pending && isRedeployTokenEvent(*_pending)) {
        try {
            const Token* token = decodeRedeployTokenEvent(state, *_pending).second;
            keepHistory = token && token->isRaceToken();
        } catch (const std::exception&) {
            keepHistory = false;
        } catch (const VRN::Exception&) {
            keepHistory = false;
        }
    }
    if (!keepHistory)
        _history.clear();
    return std::move(_pending);
}

// Each case calls one decision method, which answers by sending. A type without a case sends
// nothing.
void AbstractBot::dispatch(PlayerActionType type)
{
    switch (type) {
    case PlayerActionType::PickCombo:
        pickCombo();
        break;
    case PlayerActionType::Redeploy:
        redeploy();
        break;
    case PlayerActionType::DefeatedRedeploy:
        defeatedRedeploy();
        break;
    case PlayerActionType::BeforeDecline:
        beforeDecline();
        break;
    case PlayerActionType::Abandon:
        mustAbandon();
        break;
    case PlayerActionType::Conquer:
        conquerOrDecline();
        break;
    case PlayerActionType::PayReinforcement:
        payCoins();
        break;
    case PlayerActionType::RollOrDecline:
        rollDie();
        break;
    case PlayerActionType::CopyPower:
        copyPowerOrFinish();
        break;
    default:
        break;
    }
}

// Records where the active race's tokens stand before each redeploy question. It returns true when
// the history has grown too long or when the newest position equals an earlier one, both signs
// that the bot would move tokens forever.
bool AbstractBot::redeployLoopGuard(GameState& state, PlayerActionType type)
{
    if (type != PlayerActionType::Redeploy) {
        _history.clear();
        return false;
    }
    // Without an active combo, or when the capture gives nothing, the pairs stay empty and the
    // snapshot is stored all the same.
    auto snap = std::make_unique<RedeploySnapshot>();
    if (RacePowerCombo* active = state.activeCombo()) {
        auto pairs = TokenPlacement::capture(state.regionStates(), active->raceTokenType());
        if (pairs)
            snap->pairs = std::move(*pairs);
    }
    // The hash is taken from the pairs, so they have to be complete by now.
    snap->hash = TokenPlacement::hash(snap->pairs);
    _history.push_back(std::move(snap));
    if (_history.size() > 100) {
        BOOST_LOG_TRIVIAL(error) << "Bot is looping (more than 20) during redeploy, so we finish it";
        _history.clear();
        return true;
    }
    const RedeploySnapshot& newest = *_history.back();
    // The bound i + 1 leaves out the newest entry, which would otherwise match itself. For
    // positions A, B, A the entry at index 2 equals the one at index 0 and the redeploy ends; A,
    // B, C goes on.
    for (size_t i = 0; i + 1 < _history.size(); ++i) {
        if (*_history[i] == newest) {
            BOOST_LOG_TRIVIAL(error)
                << "Bot is looping to an already seen board state during redeploy, so we finish it";
            // The reference newest points into _history, so clearing has to wait until the last
            // comparison and the loop has to be left right after it.
            _history.clear();
            return true;
        }
    }
    return false;
}

// ---------------------------------------------------------------- encoders

void AbstractBot::sendFinish() { ActionEncoder::finishCurrentState(_send, static_cast<unsigned>(_playerIndex)); }
// The send methods add the bot's own seat and go through _send, so they only fill _pending. The
// seat has to be known by then: -1 cast to unsigned would become a huge seat number.
void AbstractBot::sendDecline() { ActionEncoder::goInDecline(_send, static_cast<unsigned>(_playerIndex)); }
void AbstractBot::sendPick(const RacePowerCombo& combo)
{
    ActionEncoder::pickCombo(_send, combo, true, static_cast<unsigned>(_playerIndex));
}
void AbstractBot::sendAttack(const Token& token, const Region& region, std::unique_ptr<const AttackModifier> modifier)
{
    ActionEncoder::attackRegion(_send, token, region, std::move(modifier), static_cast<unsigned>(_playerIndex));
}
void AbstractBot::sendRedeploy(const Token& token, const Location& location)
{
    ActionEncoder::redeployToken(_send, token, location, static_cast<unsigned>(_playerIndex));
}
void AbstractBot::sendPayCoins(int coins, const Location& location)
{
    ActionEncoder::payCoins(_send, coins, location, static_cast<unsigned>(_playerIndex));
}
void AbstractBot::sendRollDie() { ActionEncoder::rollDie(_send, static_cast<unsigned>(_playerIndex)); }
void AbstractBot::sendCopyPower(const Power& power)
{
    ActionEncoder::copyPower(_send, power, static_cast<unsigned>(_playerIndex));
}

// ---------------------------------------------------------------- default decisions

void AbstractBot::conquerOrDecline() { sendFinish(); }
void AbstractBot::redeploy() { sendFinish(); }
void AbstractBot::defeatedRedeploy() { sendFinish(); }

// Places a tower from the hand on the first region, in board order, that holds a priestess. If
// either is missing nothing is sent and computeAction() returns null.
void AbstractBot::beforeDecline()
{
    GameState& g = workingState();
    Player* me = ownPlayer();
    const Token* tower = me ? me->handTokens().firstOfType("IvoryTowerToken") : nullptr;
    const Region* target = nullptr;
    for (const Region* r : g.board().regions())
        if (g.regionTokens(r).hasType("PriestessToken")) {
            target = r;
            break;
        }
    // Without a tower or a priestess region there is nothing sensible to place.
    if (!tower || !target)
        return;
    sendRedeploy(*tower, Location::makeRegion(target));
}

// Gives back one token per question, from the first region in board order where the rules allow
// it. If no token qualifies, nothing is sent.
void AbstractBot::mustAbandon()
{
    GameState& g = workingState();
    RacePowerCombo* active = g.activeCombo();
    Player* me = ownPlayer();
    if (!active || !me)
        return;
    const std::string type = active->raceTokenType();
    for (const Region* r : g.board().regions()) {
        const Token* t = g.regionTokens(r).firstOfType(type);
        // Only a token the player may take back now (never a lone token the rules keep).
        if (t && g.canTakeToken(t)) {
            // One event is all an answer can hold, so the search stops here; a further send would
            // replace this one.
            sendRedeploy(*t, Location::makePlayerHand(me));
            return;
        }
    }
}

// Offers 0 coins, so a bot that keeps this default spends nothing here.
void AbstractBot::payCoins() { sendPayCoins(0, Location::makeNone()); }
void AbstractBot::rollDie() { sendRollDie(); }

void AbstractBot::copyPowerOrFinish()
{
    GameState& g = workingState();
    RacePowerCombo* active = g.activeCombo();
    // The test for an empty pile also protects the front() call below.
    if ((active && active->getCopiedPower()) || g.pile().empty()) {
        sendFinish();
        return;
    }
    sendCopyPower(*g.pile().front()->power());
}

// ---------------------------------------------------------------- the last resort

std::unique_ptr<GameEventToServer> fallbackAction(GameState& state, PlayerActionType type)
{
    // Tries the possible answers in a fixed order and returns the first that isClientActionLegal()
    // accepts. Null means that there is no current player or that no answer passed.
    std::unique_ptr<GameEventToServer> out;
    // Captures out by reference, so keep must not be used after this function returns.
    SendFunction keep = [&out](std::unique_ptr<GameEventToServer> e, unsigned) { out = std::move(e); };
    Player* player = state.currentPlayer();
    if (!player)
        return nullptr;
    const unsigned seat = static_cast<unsigned>(player->seat());
    auto legal = [&]() {
        if (out && isClientActionLegal(state, *out))
            return true;
        // A refused event is dropped, so that the next attempt starts from an empty out.
        out.reset();
        return false;
    };

    // Either the question or the state is enough to try a pick. The first combo in pile order that
    // can be picked and passes the check wins.
    if (type == PlayerActionType::PickCombo || state.playerState() == EPlayerState::PickCombo) {
        for (const auto& c : state.pile())
            if (state.canPickCombo(*c)) {
                ActionEncoder::pickCombo(keep, *c, true, seat);
                if (legal())
                    return out;
            }
    }
    if (state.playerState() == EPlayerState::MercenaryAfterFailedReinforcement) {
        ActionEncoder::payCoins(keep, 0, Location::makeNone(), seat);
        if (legal())
            return out;
    }
    if (state.playerState() == EPlayerState::RollOrDecline) {
        ActionEncoder::rollDie(keep, seat);
        if (legal())
            return out;
    }
    // Finishing comes before the token moves, so a token is moved only when the state cannot
    // simply be finished.
    if (state.canFinishCurrentState()) {
        ActionEncoder::finishCurrentState(keep, seat);
        if (legal())
            return out;
    }
    // Tokens that must move: board to hand first (abandoning), then hand to board.
    const Location hand = Location::makePlayerHand(player);
    for (const auto& record : state.regionStates())
        for (const Token* t : record->tokens())
            if (isRedeployLegal(state, t, hand)) {
                ActionEncoder::redeployToken(keep, *t, hand, seat);
                if (legal())
                    return out;
            }
    for (const Token* t : player->handTokens().list())
        for (const Region* r : state.board().regions())
            if (isRedeployLegal(state, t, Location::makeRegion(r))) {
                ActionEncoder::redeployToken(keep, *t, Location::makeRegion(r), seat);
                if (legal())
                    return out;
            }
    // Declining is tried last, so the seat gives up its active combo only when nothing else was
    // accepted.
    if (state.canGoInDecline()) {
        ActionEncoder::goInDecline(keep, seat);
        if (legal())
            return out;
    }
    return nullptr;
}

} // namespace kvdm
