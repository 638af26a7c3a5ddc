// A late-game five-player pb::GameState: serialise + parse round trips
// against protobuf's own ParseFromString (generated and dynamic) on the
// same bytes. Prints the ratio before the Google Benchmark table.
#include "gameObjects.pb.h"

#include "../PerSecond.h"

#include <benchmark/benchmark.h>
#include <google/protobuf/dynamic_message.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

namespace {

// Appends count tokens of one type with consecutive indexes from first on; type 7, first 2, count
// 2 adds indexes 2 and 3. Tokens already in the list stay, which lets a region receive two kinds.
void addTokens(pb::Tokens* tokens, int type, int first, int count)
{
    for (int i = 0; i < count; ++i) {
        auto* t = tokens->add_token();
        t->set_token_type_id(type);
        t->set_index(first + i);
    }
}

void setCombo(pb::ComboID* id, int race, int power)
{
    id->set_race_class_id(race);
    id->set_power_class_id(power);
}

// Everything is computed from loop counters with no random input, so each call builds an equal
// state, and the benchmarks that call it themselves work on the same content as stateBytes.
pb::GameState lateGameState()
{
    pb::GameState gs;
    const int players = 5, regions = 48, turn = 8;
    for (int c = 0; c < 6; ++c) {
        auto* combo = gs.add_available_combo();
        setCombo(combo->mutable_combo_id(), 10 + c, 20 + c);
        // The first three combos offer 1, 2 and 3 coins; the others leave the field unset.
        if (c < 3)
            combo->set_nbrcoins(c + 1);
        combo->mutable_power_tokens();
    }
    for (int r = 0; r < regions; ++r) {
        auto* region = gs.add_region_states();
        region->set_region_index(static_cast<uint32_t>(r));
        // Six remainders for five players: 0 to 4 name an owner and 5 means none, so the 48
        // regions split into eight for each player and eight unowned.
        const int owner = r % (players + 1);
        // Region 9 belongs to player 3 and gets two tokens of type 10 with indexes 27 and 28. An
        // unowned region still gets its empty Tokens message, because the mutable accessor marks
        // the field as present and it is then serialised.
        if (owner < players)
            addTokens(region->mutable_tokens(), 1 + owner * 3, (r * 3) % 200, 1 + r % 4);
        else
            region->mutable_tokens();
        // Holds for regions 0, 7, 14 and so on to 42, which get indexes 0 to 6. The token follows
        // any the owner already has there.
        if (r % 7 == 0)
            addTokens(region->mutable_tokens(), 51, r / 7, 1); // mountain
    }
    gs.set_active_player_id(3);
    for (int p = 0; p < players; ++p) {
        auto* player = gs.add_players();
        player->set_local_id(p);
        // Player 4 gets the pairs 13/17 and 14/18, the first active since turn 1 and the second
        // since turn 5. The statistics below use the same formulas, so the ids there agree with
        // these.
        for (int k = 0; k < 2; ++k) {
            auto* live = player->add_live_combo();
            setCombo(live->mutable_id(), 1 + p * 3 + k, 1 + p * 4 + k);
            live->set_in_decline(k == 0 ? 2 : 1);
            live->set_turn_became_active(static_cast<uint32_t>(1 + k * 4));
        }
        auto* discarded = player->add_discarded_combo();
        setCombo(discarded->mutable_id(), 30 - p, 38 - p);
        discarded->set_in_decline(3);
        addTokens(player->mutable_tokens_in_hand(), 1 + p * 3, 100, 3);
        player->set_coins_count(30 + p * 7);
    }
    // This is the second live combo of player 3, the active player: 1 + 3 * 3 + 1 = 11 and 1 + 3 *
    // 4 + 1 = 14. A change to the formulas or to the active player has to be carried over here.
    setCombo(gs.mutable_active_combo_id(), 11, 14);
    gs.set_turn(turn);
    for (int r = 0; r < 4; ++r) {
        auto* defeated = gs.add_defeated_region_state();
        defeated->set_region_index(static_cast<uint32_t>(r * 5));
        addTokens(defeated->mutable_tokens(), 7, r, 2);
    }
    gs.mutable_state()->set_state(8);
    for (int t = 0; t < 6; ++t) {
        auto* ts = gs.add_token_state();
        ts->mutable_token_id()->set_token_type_id(20 + t);
        ts->mutable_token_id()->set_index(t);
        // One bit per entry: 1, 2, 4 and so on up to 32.
        ts->set_state(1 << t);
    }
    for (int i = 0; i < 8; ++i) {
        gs.add_race_pile_id(i + 2);
        gs.add_power_pile_id(i + 5);
    }
    gs.add_component_pack_id(1);
    gs.add_component_pack_id(2);
    gs.set_current_player_id(3);
    gs.set_first_player_id(0);
    auto* stats = gs.mutable_statistics();
    // Three combos with eight turns each for five players make 120 scores. They run -1, 0, 1, 2, 3
    // and start again, so the bytes hold negative values as well.
    for (int p = 0; p < players; ++p) {
        auto* ps = stats->add_player_statistics();
        for (int k = 0; k < 3; ++k) {
            auto* cs = ps->add_combo_statistics();
            setCombo(cs->mutable_combo_id(), 1 + p * 3 + k, 1 + p * 4 + k);
            for (int t = 0; t < turn; ++t)
                cs->add_score_per_turn(t % 5 - 1);
            cs->set_first_turn(1);
            cs->set_last_turn(turn);
            cs->set_elapsed_activation_time(600 + p * 30);
        }
        for (int q = 0; q < players; ++q)
            ps->add_nb_attacks_per_player(q == p ? 0 : 3 + q);
    }
    return gs;
}

const std::string& stateBytes()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid and all callers parse the same bytes.
    static const std::string bytes = lateGameState().SerializeAsString();
    return bytes;
}

void BM_GeneratedRoundTrip(benchmark::State& state)
{
    // The output string and the parsed message are reused in every pass, so storage they already
    // hold can serve again. ParseFromString clears the message first, so repeated fields do not
    // grow from pass to pass.
    const pb::GameState source = lateGameState();
    pb::GameState parsed;
    std::string bytes;
    for (auto _ : state) {
        source.SerializeToString(&bytes);
        benchmark::DoNotOptimize(parsed.ParseFromString(bytes));
    }
    // Counts the size once per pass, although the bytes are both written and read. It must come
    // after the loop, as the string is empty until the first serialisation.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_GeneratedRoundTrip);

void BM_GeneratedParseFromString(benchmark::State& state)
{
    const std::string& bytes = stateBytes();
    pb::GameState parsed;
    for (auto _ : state)
        benchmark::DoNotOptimize(parsed.ParseFromString(bytes));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_GeneratedParseFromString);

void BM_DynamicParseFromString(benchmark::State& state)
{
    const std::string& bytes = stateBytes();
    // The factory owns the prototype and must outlive messages made from it; declared first, it is
    // destroyed last. New() hands its message to the caller, hence the unique_ptr.
    google::protobuf::DynamicMessageFactory factory;
    std::unique_ptr<google::protobuf::Message> parsed(factory.GetPrototype(pb::GameState::descriptor())->New());
    for (auto _ : state)
        benchmark::DoNotOptimize(parsed->ParseFromString(bytes));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_DynamicParseFromString);

void printRatio()
{
    const pb::GameState source = lateGameState();
    const std::string& bytes = stateBytes();
    pb::GameState parsed;
    std::string out;
    // Both rates are taken by the same helper with the same second argument, so they differ only
    // in the work done.
    const double roundTrips = benchrates::perSecond(
        [&] {
            source.SerializeToString(&out);
            parsed.ParseFromString(out);
        },
        100);
    const double parses = benchrates::perSecond([&] { parsed.ParseFromString(bytes); }, 100);
    std::printf("late-game 5-player GameState: %zu bytes\n", bytes.size());
    std::printf("round trips (serialise+parse): %.0f/s\n", roundTrips);
    std::printf("protobuf ParseFromString alone: %.0f/s\n", parses);
    // A round trip contains a parse, so the ratio shows how much of the parse rate is left once
    // serialising is added: 40,000 against 100,000 per second prints 0.400.
    std::printf("ratio round trip / parse: %.3f\n\n", roundTrips / parses);
}

} // namespace

int main(int argc, char** argv)
{
    // Runs before the arguments are read, so the ratio is printed whatever benchmark filter is
    // given.
    printRatio();
    benchmark::Initialize(&argc, argv);
    // Initialize takes out the flags it knows; anything left over is reported and ends the program
    // before a benchmark runs.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
