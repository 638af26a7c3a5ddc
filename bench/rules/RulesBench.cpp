// Rules engine benchmarks on a mid-game five-player state.
#include "base/BaseComponents.h"
#include "kvdm/DataModelLib.h"
#include "kvdm/GameBox.h"
#include "kvdm/GameOptions.h"
#include "kvdm/GameState.h"

#include <VRN/RandomGenerator.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "dataModel.pb.h"
#include "gameObjects.pb.h"

using namespace kvdm;

namespace {

// Builds one game position through the engine's own calls and keeps it in three forms: the live
// state, its exported message and the serialised bytes. The box is declared before the state so
// that it is destroyed after it.
struct MidGame {
    std::shared_ptr<GameBox> box;
    std::unique_ptr<GameState> state;
    pb::GameState message;
    std::string bytes;

    MidGame()
    {
        // The result is dropped: the call is made for its effect, ahead of the options and the
        // box.
        KVDataModelLib::getInstance();
        auto options = GameOptions::create(gameFamilyId());
        options->nbrPlayers = 5;
        pb::GameBox definition;
        definition.add_requiredcomponentpackname("kvdm::KestrevaleClassicComponentPack");
        box = GameBox::createFromDefinition(options, definition);
        state = GameState::create(box);
        std::vector<PlayerInfo> infos;
        for (int i = 0; i < 5; ++i)
            infos.push_back(PlayerInfo{i, "Player " + std::to_string(i + 1)});
        state->addPlayers(infos);
        // The fixed seed gives the shuffle the same input on each run, so that timings and sizes
        // refer to the same position.
        VRN::LCGRandomGenerator generator(2024);
        state->shufflePiles(generator);
        for (int i = 0; i < 6; ++i)
            state->addComboToPile(state->nextComboId());
        state->setTurn(4);
        state->setFirstPlayer(0);

        // Each player picks the first combo of the row and spreads over the
        // board: two tokens on each of a run of regions, the rest in hand.
        const auto& regions = state->board().regions();
        // Shared by all seats, so each player goes on where the previous one stopped and no region
        // is settled twice. Leaving the inner loop by break skips the increment, so the region
        // that was not taken is offered to the next seat.
        size_t next = 0;
        for (int seat = 0; seat < 5; ++seat) {
            Player& player = *state->player(seat);
            player.setCoins(5 + 3 * seat);
            RacePowerCombo* combo = state->pile().front().get();
            // The id is read before the combo is handed over, because it is the key for finding
            // the player's live combo afterwards.
            RacePowerComboID id = combo->comboId();
            state->giveComboToPlayer(combo, player);
            // One new combo goes in for each one handed out, so that five picks do not use up the
            // row of six.
            state->addComboToPile(state->nextComboId());
            RacePowerCombo* mine = player.liveComboById(id);
            for (int placed = 0; placed < 3 && next < regions.size(); ++next) {
                const Region* r = regions[next];
                if (r->terrain() == Region::Sea || r->terrain() == Region::Lake)
                    continue;
                // Read again for each region, since the moves below change the hand. Stopping
                // under three tokens leaves at least one in hand: 9 tokens go 7, 5, 3 over three
                // regions, while 6 go 4, 2 and stop after two.
                Tokens hand = player.handTokens().ofType(mine->raceTokenType());
                if (hand.size() < 3)
                    break;
                for (const Token* t : state->regionTokens(r))
                    if (t->typeName() == "LostTribeToken")
                        state->moveToken(t, Location::makeNone());
                state->moveToken(hand[0], Location::makeRegion(r));
                state->moveToken(hand[1], Location::makeRegion(r));
                ++placed;
            }
        }
        Player& active = *state->player(2);
        state->setActivePlayer(active);
        state->setActiveCombo(active, *active.liveCombos().front());
        state->setPlayerState(EPlayerState::ConquerOrDeclineOrAbandon);
        // Troops readied at the turn's start: a typical hand of eight.
        RacePowerCombo& mine = *active.liveCombos().front();
        // Only the shortfall is requested from the box: with 3 tokens left in hand, 5 more are
        // asked for.
        int inHand = static_cast<int>(active.handTokens().ofType(mine.raceTokenType()).size());
        for (const Token* t : state->tokensInBox(mine.raceTokenType(), 8 - inHand))
            state->moveToken(t, Location::makePlayerHand(&active));
        // Has to come after the last move. The message and bytes are a snapshot that does not
        // follow later changes to the state, and the raw round trip is compared on the assumption
        // that both describe the same position.
        state->exportTo(message);
        bytes = message.SerializeAsString();
    }
};

MidGame& game()
{
    // Built on the first call, which main makes before any benchmark runs, so the setup is never
    // timed. The benchmarks share this one instance, so one that changed the state would alter the
    // input of those after it.
    static MidGame g;
    return g;
}

void BM_LegalAttacks(benchmark::State& s)
{
    MidGame& g = game();
    GameState& state = *g.state;
    // Hand and regions are fetched once, outside the loop, so that only the attack checks are
    // timed.
    Tokens hand = state.activePlayer()->handTokens();
    const auto& regions = state.board().regions();
    int64_t legal = 0;
    for (auto _ : s) {
        for (const Token* t : hand)
            for (const Region* r : regions)
                legal += state.canAttackRegion(t, r, nullptr) ? 1 : 0;
    }
    benchmark::DoNotOptimize(legal);
    // An item is one token and region pair. With 8 tokens and 30 regions, an iteration would count
    // 240 items.
    s.SetItemsProcessed(s.iterations() * static_cast<int64_t>(hand.size() * regions.size()));
    s.counters["pairs"] = static_cast<double>(hand.size() * regions.size());
    // The sum grows over all iterations, so dividing by their number gives the legal pairs of a
    // single sweep.
    s.counters["legal"] = static_cast<double>(legal) / static_cast<double>(s.iterations());
}
BENCHMARK(BM_LegalAttacks);

void BM_ExportRestore(benchmark::State& s)
{
    MidGame& g = game();
    // The target of the restores is created once, on the same box and with the same five seats,
    // and is reused, so creating a game is not part of the figure.
    auto copy = GameState::create(g.box);
    std::vector<PlayerInfo> infos;
    for (int i = 0; i < 5; ++i)
        infos.push_back(PlayerInfo{i, ""});
    copy->addPlayers(infos);
    pb::GameState message;
    for (auto _ : s) {
        // Export and restore enclose the same serialise and parse steps that the raw benchmark
        // times alone. The ratio of the two therefore shows the whole trip, not just what the
        // rules engine adds.
        g.state->exportTo(message);
        std::string bytes = message.SerializeAsString();
        pb::GameState parsed;
        parsed.ParseFromString(bytes);
        copy->restore(parsed, nullptr);
        benchmark::DoNotOptimize(bytes);
    }
    s.SetItemsProcessed(s.iterations());
    s.SetBytesProcessed(s.iterations() * static_cast<int64_t>(g.bytes.size()));
}
BENCHMARK(BM_ExportRestore);

// The natural peer: serialising and parsing the same message, no rules.
void BM_RawProtobufRoundTrip(benchmark::State& s)
{
    MidGame& g = game();
    for (auto _ : s) {
        std::string bytes = g.message.SerializeAsString();
        pb::GameState parsed;
        parsed.ParseFromString(bytes);
        benchmark::DoNotOptimize(parsed);
    }
    s.SetItemsProcessed(s.iterations());
    s.SetBytesProcessed(s.iterations() * static_cast<int64_t>(g.bytes.size()));
}
BENCHMARK(BM_RawProtobufRoundTrip);

// Keeps each benchmark's time per iteration by its function name, so that
// repetitions (--benchmark_repetitions, with or without
// --benchmark_report_aggregates_only) still give the ratio: the median of the
// runs, or the reported median aggregate when only aggregates are reported.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            // The function name leaves out suffixes such as the repetition count, so repeated runs
            // gather under one key, the one printRatio looks up.
            const std::string& name = run.run_name.function_name;
            // Other aggregates, such as mean and standard deviation, are skipped here, as they
            // would distort the list of single runs.
            if (run.run_type == Run::RT_Aggregate) {
                if (run.aggregate_name == "median")
                    _median[name] = run.GetAdjustedRealTime();
            } else if (run.iterations > 0) {
                _runs[name].push_back(run.GetAdjustedRealTime());
            }
        }
        // Forwarding to the base class is what still prints the usual table.
        ConsoleReporter::ReportRuns(runs);
    }
    void printRatio() const
    {
        // The times come in each benchmark's own unit, so both must use the same one for the
        // quotient to mean anything. A zero says that the benchmark did not run, for example
        // because of a filter, and then nothing is printed.
        const double a = perIteration("BM_ExportRestore"), b = perIteration("BM_RawProtobufRoundTrip");
        if (a > 0 && b > 0)
            std::printf("export + restore costs %.2fx a raw protobuf round trip of the same state\n", a / b);
    }

private:
    // Single runs take precedence over a reported median. The copy is sorted and its middle
    // element taken: 3, 1, 2 gives 2, and an even count gives the upper of the two middle values,
    // so 1, 2, 3, 4 gives 3.
    double perIteration(const std::string& name) const
    {
        auto runs = _runs.find(name);
        if (runs != _runs.end() && !runs->second.empty()) {
            std::vector<double> sorted = runs->second;
            std::sort(sorted.begin(), sorted.end());
            return sorted[sorted.size() / 2];
        }
        auto median = _median.find(name);
        return median != _median.end() ? median->second : 0;
    }
    std::map<std::string, std::vector<double>> _runs;
    std::map<std::string, double> _median;
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    // Builds the position now, after the library has taken its flags and before the first timed
    // loop.
    game();
    std::printf("mid-game state: %zu bytes, %zu hand tokens x %zu regions\n", game().bytes.size(),
                game().state->activePlayer()->handTokens().size(), game().state->board().regions().size());
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The reporter has its times only once the run above has finished.
    reporter.printRatio();
    return 0;
}
