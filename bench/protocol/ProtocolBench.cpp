// The largest everyday packet of the online protocol, a status report of ten
// five-player games, parsed by the generated classes and by dynamic messages
// built from the same descriptors. Prints the ratio before the table.
#include <async.pb.h>

#include "../PerSecond.h"

#include <benchmark/benchmark.h>
#include <google/protobuf/dynamic_message.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

namespace {

using namespace com::vornhale::async;

// Each report carries 2048 + 64 + 128 = 2240 bytes of filler, so ten reports hold 22400 bytes
// before names, numbers and field tags. The content depends only on the loop counters, so each
// call builds an equal message and the byte counts can be compared between runs.
Packet statusReportPacket()
{
    Packet packet;
    packet.set_id(17);
    auto* envelope = packet.mutable_payload();
    envelope->set_request_number(GameStatusReportRequest::kGameStatusReportRequestFieldNumber);
    auto* reports = envelope->MutableExtension(GameStatusReportRequest::game_status_report_request);
    for (int g = 0; g < 10; ++g) {
        auto* report = reports->add_reports();
        report->set_game_id(1000000 + g);
        report->set_status(IN_PROGRESS);
        // The count and character constructor keeps zero bytes, so report 0 still holds 2048 bytes
        // although its fill character is '\0'.
        report->set_data(std::string(2048, static_cast<char>(g)));
        report->set_summary_data(std::string(64, 's'));
        // Turn id and active player cycle through 1 to 5 with the game index. For g = 7 both are
        // 3, and the clock armed below is the one at p = 2, whose player id is also 3, so the
        // running clock belongs to the active player.
        report->set_turn_id(1 + g % 5);
        report->set_turn_index(3 + g);
        report->set_active_player(1 + g % 5);
        report->set_game_created_at(1700000000000LL + g);
        for (int p = 0; p < 5; ++p) {
            auto* player = report->add_players();
            player->set_name("player" + std::to_string(p));
            player->set_id(p + 1);
            player->set_w_w_w_id(500000 + p);
            player->set_karma(50);
            player->set_rank_score(1500.0 + p);
            player->mutable_partner_user()->set_partner_id("steam");
            report->add_next_player_ids(p + 1);
            auto* clock = report->add_clock();
            clock->set_player_id(p + 1);
            clock->mutable_clock()->set_remaining(86400000);
            clock->mutable_clock()->set_armed(p == g % 5);
        }
        auto* config = report->mutable_configuration();
        config->set_name("game " + std::to_string(g));
        config->set_game_mode(GameConfiguration::ASYNCHRONOUS);
        config->set_max_players(5);
        config->set_data(std::string(128, 'o'));
        config->add_extra_ranking_variants("kv");
    }
    return packet;
}

// The packet is built and serialised on the first call only. The benchmarks fetch the reference
// before their loops, which keeps that cost out of the timing.
const std::string& packetBytes()
{
    static const std::string bytes = statusReportPacket().SerializeAsString();
    return bytes;
}

void BM_GeneratedParse(benchmark::State& state)
{
    const std::string& bytes = packetBytes();
    // One message is reused for all iterations. ParseFromString clears it first but protobuf keeps
    // much of its memory, so the loop mostly measures parsing into storage that is already
    // allocated.
    Packet parsed;
    for (auto _ : state)
        benchmark::DoNotOptimize(parsed.ParseFromString(bytes));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_GeneratedParse);

void BM_DynamicParse(benchmark::State& state)
{
    const std::string& bytes = packetBytes();
    // The factory owns the prototype and the type data behind it, so it must outlive the messages
    // made from it. Declaring it before the pointer ensures this, as locals are destroyed in
    // reverse order.
    google::protobuf::DynamicMessageFactory factory;
    std::unique_ptr<google::protobuf::Message> parsed(factory.GetPrototype(Packet::descriptor())->New());
    for (auto _ : state)
        benchmark::DoNotOptimize(parsed->ParseFromString(bytes));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_DynamicParse);

void BM_GeneratedBuildAndSerialise(benchmark::State& state)
{
    const Packet source = statusReportPacket();
    // This reference points into source, which therefore has to stay alive and unchanged for the
    // whole loop.
    const auto& request = source.payload().GetExtension(GameStatusReportRequest::game_status_report_request);
    std::string out;
    for (auto _ : state) {
        // A new packet in each iteration makes allocation and destruction part of the figure,
        // unlike in the parse benchmarks. The output string lives outside the loop and keeps its
        // capacity.
        Packet packet;
        packet.set_id(17);
        packet.mutable_payload()->set_request_number(512);
        packet.mutable_payload()
            ->MutableExtension(GameStatusReportRequest::game_status_report_request)
            ->CopyFrom(request);
        packet.SerializeToString(&out);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(out.size()));
}
BENCHMARK(BM_GeneratedBuildAndSerialise);

void printRatio()
{
    const std::string& bytes = packetBytes();
    Packet generated;
    google::protobuf::DynamicMessageFactory factory;
    std::unique_ptr<google::protobuf::Message> dynamic(factory.GetPrototype(Packet::descriptor())->New());
    // Both figures are rates, not times, so the generated rate goes on top of the ratio: 60000/s
    // against 20000/s would print 3.00, meaning three times as fast.
    const double fast = benchrates::perSecond([&] { generated.ParseFromString(bytes); }, 20);
    const double slow = benchrates::perSecond([&] { dynamic->ParseFromString(bytes); }, 20);
    std::printf("status report packet of 10 games: %zu bytes\n", bytes.size());
    std::printf("generated parse: %.0f/s\n", fast);
    std::printf("dynamic (reflection) parse: %.0f/s\n", slow);
    std::printf("ratio generated / dynamic: %.2f\n\n", fast / slow);
}

} // namespace

int main(int argc, char** argv)
{
    // Runs before the arguments are read, so the ratio is printed whatever benchmark filter is
    // given, and even if an unknown argument then ends the program.
    printRatio();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
