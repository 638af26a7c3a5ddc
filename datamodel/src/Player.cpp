/*
 * Holds a player's combos, tokens and coins. Active and declined combos share the live list and
 * are told apart by their own state, while discarded ones move to a second list. loadFrom and
 * saveTo carry this data from and to a protobuf message, and a load keeps the present combo
 * objects where they already match it.
 */
#include "kvdm/Player.h"

#include "kvdm/GameBox.h"
#include "kvdm/Token.h"

#include <algorithm>
#include <ostream>

#include "gameObjects.pb.h"

namespace kvdm {

std::ostream& operator<<(std::ostream& os, EPlayerState state)
{
    // The enum value is the index, so slot 0 only fills the gap. A value outside 1 to 17 prints
    // nothing.
    static const char* const names[] = {
        nullptr, "BeforeStart", "AfterEnd", "PickCombo", "ConquerOrDeclineOrAbandon", "ConquerOrAbandon",
        "Conquer", "ExtraConquer", "Redeploy", "DefeatedRedeploy", "Scoring", "BeforeDecline", "MustAbandon",
        "MercenaryAfterFailedReinforcement", "RollOrDecline", "BeforeEndConquer", "Copy", "CopyOrDecline"};
    int v = static_cast<int>(state);
    if (v >= 1 && v <= 17)
        os << names[v];
    return os;
}

void Player::addCombo(std::unique_ptr<RacePowerCombo> combo)
{
    // Must come before the move, which leaves combo null.
    combo->setPlayer(this);
    _liveCombos.push_back(std::move(combo));
}

void Player::discardCombo(RacePowerCombo* combo)
{
    auto it = std::find_if(_liveCombos.begin(), _liveCombos.end(), [&](const auto& c) { return c.get() == combo; });
    if (it == _liveCombos.end())
        return;
    combo->discard();
    // Ownership is taken out before the erase, so the object survives and pointers to it stay
    // valid.
    auto owned = std::move(*it);
    _liveCombos.erase(it);
    _discardedCombos.push_back(std::move(owned));
}

void Player::moveComboToDecline(RacePowerCombo* combo)
{
    auto it = std::find_if(_liveCombos.begin(), _liveCombos.end(), [&](const auto& c) { return c.get() == combo; });
    if (it == _liveCombos.end())
        return;
    combo->decline();
    auto owned = std::move(*it);
    _liveCombos.erase(it);
    // Goes to the back, so an older declined combo stays ahead of it and is the one declinedCombo
    // finds first.
    _liveCombos.push_back(std::move(owned));
}

RacePowerCombo* Player::liveComboNotInDecline() const
{
    for (const auto& c : _liveCombos)
        if (!c->isInDecline())
            return c.get();
    return nullptr;
}

RacePowerCombo* Player::declinedCombo() const
{
    for (const auto& c : _liveCombos)
        if (c->isInDecline())
            return c.get();
    return nullptr;
}

RacePowerCombo* Player::comboToReactivate() const
{
    // Tests for the exact Declined state rather than asking isInDecline(), as declinedCombo does.
    for (const auto& c : _liveCombos)
        if (c->state() == RacePowerCombo::Declined)
            return c.get();
    return nullptr;
}

RacePowerCombo* Player::liveComboById(const RacePowerComboID& id) const
{
    auto it = findComboById(_liveCombos, id);
    return it == _liveCombos.end() ? nullptr : it->get();
}

RacePowerCombo* Player::comboWithRace(const Race* race) const
{
    for (const auto& c : _liveCombos)
        if (c->race() == race)
            return c.get();
    return nullptr;
}

const Token* Player::handTokenOfCombo(const RacePowerCombo& combo) const
{
    return _handTokens.firstOfType(combo.race()->getTokenTypeName());
}

void Player::forEachCombo(const std::function<void(const RacePowerCombo&)>& f) const
{
    for (const auto& c : _liveCombos)
        f(*c);
}

namespace {
bool sameCombos(const ComboList& combos, const google::protobuf::RepeatedPtrField<pb::Combo>& messages)
{
    if (combos.size() != static_cast<size_t>(messages.size()))
        return false;
    // Compares position by position, so the same combos in another order count as different.
    for (size_t i = 0; i < combos.size(); ++i)
        if (!combos[i]->matchesPb(messages.Get(static_cast<int>(i))))
            return false;
    return true;
}
} // namespace

void Player::loadFrom(const GameBox& box, const pb::Player& message)
{
    // Everything is read before anything changes, so a bad entry leaves the
    // player as it was.
    ComboList live, discarded;
    // A kept list keeps its combo objects, so pointers to them outlive the load. One difference
    // rebuilds the whole list, and the old objects of that list are destroyed.
    bool keepLive = sameCombos(_liveCombos, message.live_combo());
    bool keepDiscarded = sameCombos(_discardedCombos, message.discarded_combo());
    if (!keepLive)
        for (const auto& c : message.live_combo())
            live.push_back(RacePowerCombo::fromPb(box, c));
    if (!keepDiscarded)
        for (const auto& c : message.discarded_combo())
            discarded.push_back(RacePowerCombo::fromPb(box, c));
    // The load works on copies, which replace the members only after both have been read.
    Tokens hand = _handTokens, assigned = _assignedTokens;
    if (message.has_tokens_in_hand())
        hand.loadFrom(message.tokens_in_hand(), box);
    else
        hand.clear();
    if (message.has_assigned_tokens())
        assigned.loadFrom(message.assigned_tokens(), box);
    else
        assigned.clear();

    if (!keepLive) {
        _liveCombos = std::move(live);
        // Combos from fromPb have not been given their player yet, so each one is linked here.
        for (auto& c : _liveCombos)
            c->setPlayer(this);
    }
    if (!keepDiscarded) {
        _discardedCombos = std::move(discarded);
        for (auto& c : _discardedCombos)
            c->setPlayer(this);
    }
    _handTokens = std::move(hand);
    _assignedTokens = std::move(assigned);
    _coins = message.coins_count();
}

void Player::saveTo(pb::Player& message) const
{
    // The seat is written for the reader's benefit; loadFrom does not read it back.
    message.set_local_id(_seat);
    for (const auto& c : _liveCombos)
        c->toPb(*message.add_live_combo());
    for (const auto& c : _discardedCombos)
        c->toPb(*message.add_discarded_combo());
    _handTokens.saveTo(*message.mutable_tokens_in_hand());
    // Left out when empty, which loadFrom reads as a cleared set.
    if (!_assignedTokens.empty())
        _assignedTokens.saveTo(*message.mutable_assigned_tokens());
    message.set_coins_count(_coins);
}

} // namespace kvdm
