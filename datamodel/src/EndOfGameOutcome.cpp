/*
 * Ranks the players of a finished game and converts the result to and from its protobuf form.
 * create takes unranked player results, sorts them best first with compare and fills in their
 * rankings. toMessage writes that list out in order, and fromMessage rebuilds it with the order
 * and rankings it finds, without ranking again.
 */
#include "kvdm/EndOfGameOutcome.h"

#include "kvdm/Player.h"

#include "Util.h"

#include "gameObjects.pb.h"

namespace kvdm {

std::unique_ptr<PlayerOutcome> PlayerOutcome::make(const Player* player, int score, int raceTokensOnBoard, bool hasLeft)
{
    auto outcome = std::make_unique<PlayerOutcome>();
    outcome->player = player;
    outcome->score = score;
    outcome->raceTokensOnBoard = raceTokensOnBoard;
    outcome->hasLeft = hasLeft;
    return outcome;
}

namespace {
// >0 when a is better than b, <0 when b is better, 0 on a tie.
int compare(const PlayerOutcome& a, const PlayerOutcome& b)
{
    // The criteria apply in strict order: staying in the game beats any score, then the higher
    // score wins, then the larger number of race tokens on the board.
    if (!a.hasLeft && b.hasLeft)
        return 1;
    if (a.hasLeft && !b.hasLeft)
        return -1;
    if (a.score != b.score)
        return a.score > b.score ? 1 : -1;
    uint32_t ta = static_cast<uint32_t>(a.raceTokensOnBoard), tb = static_cast<uint32_t>(b.raceTokensOnBoard);
    if (ta != tb)
        return ta > tb ? 1 : -1;
    return 0;
}
} // namespace

std::shared_ptr<const EndOfGameOutcome> EndOfGameOutcome::create(std::vector<std::unique_ptr<PlayerOutcome>> results)
{
    auto outcome = std::make_shared<EndOfGameOutcome>();
    auto& ranked = outcome->_results;
    // Insertion sort, best first. A tie walks on past its equals and keeps their rank, while each
    // better entry passed pushes the candidate to its position plus two. Scores 10, 10, 8 get
    // ranks 1, 1, 3; a 12 added afterwards takes rank 1 and moves them to 2, 2, 4.
    for (auto& n : results) {
        uint32_t candidate = 1;
        size_t at = 0;
        for (; at < ranked.size(); ++at) {
            int c = compare(*n, *ranked[at]);
            if (c > 0)
                break;
            if (c < 0)
                candidate = static_cast<uint32_t>(at + 2);
        }
        n->ranking = candidate;
        ranked.insert(ranked.begin() + static_cast<long>(at), std::move(n));
        for (size_t j = at + 1; j < ranked.size(); ++j)
            ++ranked[j]->ranking;
    }
    return outcome;
}

std::shared_ptr<const EndOfGameOutcome> EndOfGameOutcome::fromMessage(const std::vector<const Player*>& players,
                                                                      const pb::EndOfGameOutcome& message)
{
    auto outcome = std::make_shared<EndOfGameOutcome>();
    for (const auto& m : message.player_outcomes()) {
        // The id indexes players directly, so it is checked against both ends first.
        if (m.player_id() < 0 || static_cast<size_t>(m.player_id()) >= players.size())
            detail::raise(detail::format("invalid player %d in outcome", m.player_id()));
        auto r = PlayerOutcome::make(players[static_cast<size_t>(m.player_id())], m.score(),
                                     m.nbr_race_tokens_on_board(), m.has_left_game());
        r->ranking = m.ranking();
        outcome->_results.push_back(std::move(r));
    }
    return outcome;
}

void EndOfGameOutcome::toMessage(pb::EndOfGameOutcome& message) const
{
    message.clear_player_outcomes();
    for (const auto& r : _results) {
        auto* m = message.add_player_outcomes();
        m->set_player_id(r->player ? r->player->seat() : -1);
        m->set_score(r->score);
        m->set_ranking(r->ranking);
        m->set_nbr_race_tokens_on_board(r->raceTokensOnBoard);
        m->set_has_left_game(r->hasLeft);
    }
}

} // namespace kvdm
