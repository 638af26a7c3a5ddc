// No seat can stall: whole games with every pack in which each seat acts only
// through what the game screen offers a person (the combo pickers, Finish
// and Decline, stacks dropped on regions or back on the dock, and the plain
// chooser's answers). A seat left with nothing to press is a stall.
#include "kvingame/core/PlainChoiceLayer.h"

#include "testsupport/RandomPlayDriver.h"

#include <VRN/RandomGenerator.h>
#include <kvdm/DataModelLib.h>
#include <kvdm/GameState.h>

#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <map>
#include <set>
#include <sstream>

namespace {

using namespace kvdm;

// Plays 120 seeded games of five seats and lets each action come from a list of offers built as
// the screens would build them. The random play driver calls actThroughTheScreens for an action;
// that gathers combo picks, drops, buttons and chooser answers from the current state, runs one of
// them and reports whether it found any. Coverage is shared by the whole run, so the closing
// checks ask whether the games together met the listed states, not whether a single game did.
constexpr uint32_t kGames = 120;

// Drops the low eight bits and takes the remainder, giving 0 to n - 1: a draw of 0x1234 with n = 5
// gives 0x12 = 18, then 3. n must not be 0, so callers test a list for emptiness before drawing
// from it.
uint32_t below(VRN::RandomGenerator& random, size_t n) { return static_cast<uint32_t>((random.next() >> 8) % n); }

// A state is recorded whenever a seat is asked to act in it, but counted as answered only when a
// chooser offer was the one run.
struct Coverage {
    std::set<EPlayerState> states;
    std::map<EPlayerState, int> chooserAnswers;
};

using Offer = std::function<void()>;

// Collects drops without making them. The offers keep raw pointers into the current state, so they
// are meant for this one action: the caller runs at most one and throws the lists away.
void addDrops(Game& game, Player& player, std::vector<Offer>& attacks, std::vector<Offer>& moves)
{
    GameState& g = game.getGameState();
    for (const Token* token : player.handTokens()) {
        if (!game.canUseToken(token))
            continue;
        for (const Region* region : g.board().regions()) {
            const Location there = Location::makeRegion(region);
            // The screen's drops attack only while the seat conquers.
            if (g.isInConquestPhase() && game.canAttackRegion(token, region, nullptr))
                attacks.push_back([&game, token, region] { game.attackRegion(token, region, nullptr); });
            else if (game.canRedeployToken(token, there))
                moves.push_back([&game, token, there] { game.redeployToken(token, there); });
        }
    }
    // The way back to the dock: tokens already on a region that the rules let return to the hand.
    const Location hand = Location::makePlayerHand(&player);
    for (const auto& record : g.regionStates())
        for (const Token* token : record->tokens())
            if (game.canUseToken(token) && game.canRedeployToken(token, hand))
                moves.push_back([&game, token, hand] { game.redeployToken(token, hand); });
}

// One action of the current seat, chosen among what the screens offer.
bool actThroughTheScreens(Game& game, VRN::RandomGenerator& random, Coverage& coverage)
{
    GameState& g = game.getGameState();
    Player* player = game.currentPlayer();
    if (!player)
        return false;
    const EPlayerState state = g.playerState();
    coverage.states.insert(state);
    std::vector<Offer> picks, attacks, moves, buttons, chooser;
    if (state == EPlayerState::PickCombo)
        for (const auto& combo : g.pile())
            if (game.canPickCombo(*combo))
                picks.push_back([&game, c = combo.get()] { game.pickCombo(*c, true); });
    if (game.canFinishCurrentState())
        buttons.push_back([&game] { game.finishCurrentState(); });
    // Decline is offered from turn 3 on and then about one time in ten, so that most turns go on
    // conquering. The draw happens only when the first two conditions hold.
    if (game.canGoInDecline() && g.turn() >= 3 && below(random, 10) == 0)
        buttons.push_back([&game] { game.goInDecline(); });
    addDrops(game, *player, attacks, moves);
    for (const kvapp::PlainChoiceLayer::Choice& choice : kvapp::PlainChoiceLayer::choicesFor(game))
        chooser.push_back([&game, answer = choice.answer] { answer(game); });
    // With other offers open the chooser is used three times in four; with no pick, attack or
    // button it is used for certain. Moves do not count here, so they cannot keep a question from
    // being answered.
    if (!chooser.empty() && (below(random, 4) != 0 || (picks.empty() && attacks.empty() && buttons.empty()))) {
        ++coverage.chooserAnswers[state];
        chooser[below(random, chooser.size())]();
        return true;
    }
    // Picks go before attacks, each taken with 80% chance while a button exists. With picks,
    // attacks and buttons all open that is 80% a pick, 16% an attack and 4% a button. Without
    // buttons the first list that is not empty is used.
    for (const std::vector<Offer>* offers : {&picks, &attacks})
        if (!offers->empty() && (below(random, 100) < 80 || buttons.empty())) {
            (*offers)[below(random, offers->size())]();
            return true;
        }
    if (!buttons.empty()) {
        buttons[below(random, buttons.size())]();
        return true;
    }
    // Reached only when there is no chooser answer, pick, attack or button. Taken earlier, moves
    // could shift tokens back and forth without ending the turn.
    if (!moves.empty()) {
        moves[below(random, moves.size())]();
        return true;
    }
    // Nothing to press: this is the stall the test looks for.
    return false;
}

std::string describe(const Coverage& coverage)
{
    std::ostringstream out;
    out << "states met:";
    for (EPlayerState s : coverage.states)
        out << " " << s;
    out << "; chooser answers:";
    for (const auto& [state, count] : coverage.chooserAnswers)
        out << " " << state << "=" << count;
    return out.str();
}

TEST(NoSeatCanStall, EveryPackGameEndsWithEachSeatActingThroughTheScreensOnly)
{
    Coverage coverage;
    for (uint32_t seed = 1; seed <= kGames; ++seed) {
        RandomPlayOptions options;
        options.players = 5;
        options.seed = seed;
        options.packs = optionalPackNames();
        options.secondReplica = false;
        options.chooser = [&coverage](Game& game, VRN::RandomGenerator& random) {
            return actThroughTheScreens(game, random, coverage);
        };
        const RandomPlayResult result = RandomPlayDriver(options).playNewGame();
        EXPECT_TRUE(result.finished) << "seed " << seed << ": " << describe(coverage);
        for (const std::string& problem : result.problems)
            ADD_FAILURE() << "seed " << seed << ": " << problem << " (" << describe(coverage) << ")";
    }
    RecordProperty("coverage", describe(coverage));
    // Printed before the checks below, because their operator[] adds a zero entry for a state the
    // chooser did not answer.
    std::cout << describe(coverage) << "\n";
    // The questions only the chooser answers came up and were answered.
    for (EPlayerState state : {EPlayerState::Copy, EPlayerState::CopyOrDecline,
                               EPlayerState::MercenaryAfterFailedReinforcement, EPlayerState::MustAbandon})
        EXPECT_GT(coverage.chooserAnswers[state], 0) << state << ": " << describe(coverage);
    // The seeded games reach every question the rules put, but the extra conquest.
    for (EPlayerState state : {EPlayerState::PickCombo, EPlayerState::ConquerOrDeclineOrAbandon, EPlayerState::Redeploy,
                               EPlayerState::DefeatedRedeploy, EPlayerState::BeforeDecline, EPlayerState::RollOrDecline,
                               EPlayerState::BeforeEndConquer})
        EXPECT_TRUE(coverage.states.count(state)) << state << ": " << describe(coverage);
}

} // namespace
