// Random sequences of picks and attacks on five-player states: the location
// index, the lists and the race counters stay in step, and every state
// round-trips through its message.
#include "testsupport/RulesFixture.h"

#include <map>

using namespace kvtest;

namespace {

// Checks the state's separate records of where tokens are against each other: the lists held by
// regions, players and combos, the location index, and the count per race.
void checkInvariants(GameState& state)
{
    std::map<const Token*, int> seen;
    // Counts the tokens of one list and checks that the index puts them in that kind of place. The
    // kind alone is compared, not which region or player.
    auto expect = [&](const Tokens& list, Location::Kind kind) {
        for (const Token* t : list) {
            ++seen[t];
            EXPECT_EQ(state.tokenLocation(t).kind(), kind) << t->typeName() << " " << t->index();
        }
    };
    for (const auto& r : state.regionStates())
        expect(r->tokens(), Location::RegionKind);
    for (const auto& p : state.players()) {
        expect(p->handTokens(), Location::PlayerHand);
        expect(p->assignedTokens(), Location::PlayerKind);
    }
    for (const auto& entry : state.comboStacks())
        expect(entry.second.tokens, Location::ComboKind);
    for (const auto& entry : seen)
        EXPECT_EQ(entry.second, 1) << "token listed twice";
    // The way back: an indexed token with a place must have been met in some list. Entries with no
    // place are skipped, as tokens out of play can keep one.
    for (const auto& entry : state.locationIndex()) {
        if (entry.location.kind() != Location::None) {
            EXPECT_EQ(seen.count(state.gameBox().tokenById(entry.tokenId)), 1u);
        }
    }
    // The stored count per race must equal a fresh count over the regions.
    for (const Race* race : state.gameBox().races()) {
        int onBoard = 0;
        for (const auto& r : state.regionStates())
            onBoard += r->tokens().countTokensOfRace(state, race);
        EXPECT_EQ(state.raceTokensOnBoard(race), onBoard) << race->getDynClass().name();
    }
}

// Restores the exported state into a new game with the same number of players and exports it
// again. Equal bytes say nothing about the index or the race counters, so those are checked on the
// copy.
void roundTrip(GameState& state, int players)
{
    pb::GameState first;
    state.exportTo(first);
    Fixture fresh(players, false);
    fresh.state->restore(first, nullptr);
    pb::GameState second;
    fresh.state->exportTo(second);
    ASSERT_EQ(first.SerializeAsString(), second.SerializeAsString());
    checkInvariants(*fresh.state);
}

} // namespace

TEST(SoakTest, RandomPicksAndAttacksKeepTheStateConsistent)
{
    // Counts conquests, including those rolled back later, to prove at the end that the random
    // play did something.
    int conquests = 0;
    for (uint32_t seed = 1; seed <= 6; ++seed) {
        SCOPED_TRACE(seed);
        Fixture f(5, false);
        // The choices below draw from this generator, so a failure can be replayed from the seed
        // in the trace.
        VRN::LCGRandomGenerator random(seed);
        f.state->shufflePiles(random);
        for (int i = 0; i < 6; ++i)
            f.state->addComboToPile(f.state->nextComboId());
        for (int turn = 1; turn <= 3; ++turn) {
            f.state->setTurn(turn);
            for (int seat = 0; seat < 5; ++seat) {
                Player& player = *f.state->player(seat);
                f.state->setActivePlayer(player);
                f.state->setPlayerState(EPlayerState::PickCombo);
                if (!player.liveComboNotInDecline()) {
                    size_t index = random.next() % f.state->pile().size();
                    RacePowerCombo* combo = f.state->pile()[index].get();
                    // A combo that cannot be picked is swapped for the first in the row, which has
                    // none before it to pay for.
                    if (!f.state->canPickCombo(*combo))
                        combo = f.state->pile()[0].get();
                    // Read before coins are laid out. It can be negative, when the combo holds
                    // more coins than it costs to reach, and the player then gains.
                    int cost = f.state->netPickCost(*combo);
                    for (const auto& skipped : f.state->pile()) {
                        if (skipped.get() == combo)
                            break;
                        f.state->addCoinsOnCombo(*skipped, skipped->getExtraSkipCost());
                    }
                    f.state->addCoins(player, -cost, nullptr);
                    // Copied while the combo is still in the row; the player's combo is then
                    // looked up by id and not through the old pointer.
                    RacePowerComboID id = combo->comboId();
                    f.state->giveComboToPlayer(combo, player);
                    f.state->addComboToPile(f.state->nextComboId());
                    EXPECT_GE(player.getCoins(), 0);
                    f.state->setActiveCombo(player, *player.liveComboById(id));
                } else {
                    f.state->setActiveCombo(player, *player.liveComboNotInDecline());
                }
                f.state->setPlayerState(EPlayerState::Conquer);
                f.state->beginMoveTransaction();
                // Token and region are drawn blindly and a pair may give no plan, so the number of
                // tries is limited.
                for (int attempt = 0; attempt < 40; ++attempt) {
                    const Tokens& hand = player.handTokens();
                    if (hand.empty())
                        break;
                    const Token* token = hand[random.next() % hand.size()];
                    const Region* target = f.state->board().regionAt(
                        static_cast<int>(random.next() % f.state->board().regionCount()));
                    AttackPlan plan = f.state->attackPlan(token, target);
                    if (!plan || plan->missing > 0)
                        continue;
                    // A copy, because the moves below change the region's own list while this one
                    // is walked.
                    Tokens before = f.state->regionTokens(target);
                    f.markConquered(target, Tokens::difference(before, before.ofType("MountainToken")));
                    // Defenders react while they still stand on the region. A reaction may move a
                    // token away, which is why the next loop looks at its place again. The
                    // attackers come in after that, and their combo reacts once they are there.
                    for (const Token* t : before)
                        if (!t->isMountain())
                            t->onRegionConquered(*f.state, target, token);
                    for (const Token* t : before)
                        if (!t->isMountain() && f.state->tokenLocation(t).region() == target)
                            f.state->moveToken(t, Location::makeNone());
                    for (const Token* t : plan->tokens)
                        f.state->moveToken(t, Location::makeRegion(target));
                    f.state->activeCombo()->onRegionConquered(*f.state, target);
                    ++conquests;
                }
                // About one conquest phase in three is undone; the end-of-conquest step runs
                // either way.
                if (random.next() % 3 == 0)
                    f.state->rollbackMoveTransaction();
                else
                    f.state->endMoveTransaction();
                f.state->activeCombo()->onConquestEnd(*f.state);
                // A decline leaves the player without an active combo, so the same seat picks
                // again next turn.
                if (random.next() % 4 == 0)
                    f.state->moveComboToDecline(f.state->activeCombo());
                checkInvariants(*f.state);
            }
            roundTrip(*f.state, 5);
        }
    }
    // Six seeds, three turns and five seats make 90 conquest phases, so the limit asks for fewer
    // than one conquest in each.
    EXPECT_GT(conquests, 50);
    RecordProperty("conquests", conquests);
}
