// A whole game state written to its message and read back.
#include "testsupport/Processes.h"
#include "testsupport/RulesFixture.h"

#include "kvdm/ErrorCodes.h"

#include <google/protobuf/text_format.h>

#include <cstdio>
#include <fstream>
#include <sstream>

using namespace kvtest;

namespace {

// The stages at which build() can stop. The order must match the table in phaseName(), which is
// indexed by the enumerator value.
enum class Phase { BeforeStart, PickCombo, Conquer, Redeploy, DefeatedRedeploy, AfterEnd };

std::string phaseName(Phase p)
{
    static const char* names[] = {"BeforeStart", "PickCombo", "Conquer", "Redeploy", "DefeatedRedeploy", "AfterEnd"};
    return names[static_cast<int>(p)];
}

// The opening every game makes: shuffled piles, six combos in the row.
void open(Fixture& f, uint32_t seed = 11)
{
    // A fixed seed makes the piles, and so the six combos in the row, the same on each run. Two
    // fixtures opened with the same seed can be compared.
    VRN::LCGRandomGenerator generator(seed);
    f.state->shufflePiles(generator);
    for (int i = 0; i < 6; ++i)
        f.state->addComboToPile(f.state->nextComboId());
    for (size_t i = 0; i < f.state->playerCount(); ++i)
        f.state->player(static_cast<int>(i))->setCoins(5);
    f.state->setTurn(1);
    f.state->setFirstPlayer(0);
    f.state->setActivePlayer(*f.state->player(0));
    f.state->setPlayerState(EPlayerState::PickCombo);
}

// Takes the combo at the given position for a seat, leaving one coin on each combo passed over:
// index 2 puts a coin on combos 0 and 1. The row is then refilled.
RacePowerCombo* pick(Fixture& f, int seat, size_t index)
{
    RacePowerCombo* combo = f.state->pile()[index].get();
    for (size_t i = 0; i < index; ++i)
        f.state->addCoinsOnCombo(*f.state->pile()[i], 1);
    // The id is read before the combo changes hands, and the result is looked up again on the
    // player by that id, so callers do not depend on the old row pointer.
    RacePowerComboID id = combo->comboId();
    f.state->giveComboToPlayer(combo, *f.state->player(seat));
    f.state->addComboToPile(f.state->nextComboId());
    return f.state->player(seat)->liveComboById(id);
}

// Follows one path and returns at the phase asked for, so later phases contain the earlier steps.
// The exceptions are the extra coins of PickCombo and the open move of Conquer, which belong to
// those phases alone.
void build(Fixture& f, Phase phase)
{
    if (phase == Phase::BeforeStart)
        return;
    open(f);
    if (phase == Phase::PickCombo) {
        f.state->addCoinsOnCombo(*f.state->pile()[3], 2);
        return;
    }
    RacePowerCombo* mine = pick(f, 0, 2);
    f.activate(0, mine, EPlayerState::Conquer);
    f.place(mine, f.region("farm1"), 2);
    f.place(mine, f.region("forest1"), 3);
    f.markConquered(f.region("farm1"), Tokens{f.box->tokensOfType("LostTribeToken")[5]});
    if (phase == Phase::Conquer) {
        // The transaction is left open on purpose: the exported state then holds a half-finished
        // move, which the restore test rolls back. The die is set to 2 because the initial 4 is
        // not written to the message.
        f.state->beginMoveTransaction();
        f.state->moveToken(f.handToken(mine), Location::makeRegion(f.region("hill1")));
        f.state->setDieValue(2);
        return;
    }
    RacePowerCombo* theirs = pick(f, 1, 0);
    f.place(theirs, f.region("mount1"), 2);
    f.state->setTokenState(f.box->tokensOfType("MagicWandToken")[0], 5);
    f.state->moveToken(f.box->tokensOfType("DiplomatToken")[0], Location::makePlayer(f.state->player(1)));
    f.state->setPlayerState(EPlayerState::Redeploy);
    if (phase == Phase::Redeploy)
        return;
    // Seat 1 declines, picks a successor and then loses the declined combo, so the exported state
    // has to cope with a combo that has left play.
    theirs->decline();
    RacePowerCombo* next = pick(f, 1, 1);
    f.state->discardCombo(theirs);
    (void)next;
    f.state->setPlayerState(EPlayerState::DefeatedRedeploy);
    // Seat 1 becomes current while seat 0 is still active, so the two ids in the message differ in
    // this phase.
    f.state->setCurrentPlayer(f.state->player(1));
    if (phase == Phase::DefeatedRedeploy)
        return;
    auto stats = GameStatistics::create(3, nullptr);
    f.state->setStatistics(stats);
    f.state->addCoins(*f.state->player(0), 3, mine);
    std::vector<std::unique_ptr<PlayerOutcome>> results;
    for (int i = 0; i < 3; ++i)
        results.push_back(PlayerOutcome::make(f.state->player(i), f.state->player(i)->getCoins(), i, false));
    f.state->setEndOfGame(EndOfGameOutcome::create(std::move(results)), stats);
    f.state->setPlayerState(EPlayerState::AfterEnd);
}

// Comparing serialized bytes covers every field, including whether an optional one is present,
// without a list of fields that would need upkeep.
std::string exported(GameState& state)
{
    pb::GameState m;
    state.exportTo(m);
    return m.SerializeAsString();
}

const GameState::StatisticsFactory kStats = [](const Player&) { return false; };

std::string protocPath()
{
    return KV_PROTOC;
}

std::string run(const std::string& command)
{
    std::string out;
    // A non-fatal check, as ASSERT macros cannot be used in a function that returns a value. After
    // a failed command the caller still receives whatever was printed.
    EXPECT_EQ(testsupport::runCommand(command, &out), 0) << command;
    return out;
}

std::string tempFile(const std::string& name, const std::string& bytes)
{
    std::string path = ::testing::TempDir() + name;
    // Binary mode keeps the bytes from newline translation. The stream is a temporary, so the file
    // is flushed and closed before the path is returned.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

} // namespace

TEST(ExportRestoreTest, EveryPhaseRoundTripsToTheSameBytes)
{
    for (Phase phase : {Phase::BeforeStart, Phase::PickCombo, Phase::Conquer, Phase::Redeploy,
                        Phase::DefeatedRedeploy, Phase::AfterEnd}) {
        SCOPED_TRACE(phaseName(phase));
        Fixture source(3, phase == Phase::BeforeStart ? false : true);
        build(source, phase);
        pb::GameState first;
        source.state->exportTo(first);

        // This fixture never went through build(), so whatever the second export contains beyond
        // the fixture's own set-up must have come from the message.
        Fixture fresh(3, false);
        fresh.state->restore(first, kStats);
        EXPECT_EQ(exported(*fresh.state), first.SerializeAsString());

        // Restoring onto itself changes nothing either.
        source.state->restore(first, kStats);
        EXPECT_EQ(exported(*source.state), first.SerializeAsString());
    }
}

TEST(ExportRestoreTest, RestoredStateAnswersLikeTheOriginal)
{
    Fixture source;
    build(source, Phase::Conquer);
    pb::GameState message;
    source.state->exportTo(message);
    Fixture copy(3, false);
    copy.state->restore(message, nullptr);
    const Token* onHill = source.state->regionTokens(source.region("hill1"))[0];
    EXPECT_EQ(copy.state->tokenLocation(onHill).region(), copy.region("hill1"));
    // The three-player board has ten lost tribe regions, so the token at index 17 was never placed
    // and must come back without a location.
    EXPECT_EQ(copy.state->tokenLocation(copy.box->tokensOfType("LostTribeToken")[17]).kind(), Location::None);
    ASSERT_NE(copy.state->activeCombo(), nullptr);
    EXPECT_EQ(copy.state->activeCombo()->comboId(), source.state->activeCombo()->comboId());
    // Two tokens on farm1, three on forest1 and the one moved to hill1 inside the open transaction
    // make six.
    EXPECT_EQ(copy.state->raceTokensOnBoard(copy.state->activeCombo()->race()), 6);
    EXPECT_EQ(copy.state->dieValue(), 2);
    EXPECT_TRUE(copy.state->hasMoveTransaction());
    EXPECT_EQ(copy.state->explicitCurrentPlayer(), nullptr);
    // Rolling back in the copy proves that the message carries where the token came from, not
    // merely that a transaction was open.
    copy.state->rollbackMoveTransaction();
    EXPECT_EQ(copy.state->tokenLocation(onHill).kind(), Location::PlayerHand);
}

TEST(ExportRestoreTest, SmallFieldsFollowTheirPresenceRules)
{
    Fixture f;
    open(f);
    pb::GameState m;
    f.state->exportTo(m);
    // The die still has its initial 4, so it is left out, and the restore at the end must bring
    // the 4 back. Combos without coins leave out their count in the same way.
    EXPECT_FALSE(m.has_die_value());
    // With no explicit current player the active id is written instead. On restore, equal ids
    // become a null explicit player again, as the last line checks.
    EXPECT_EQ(m.current_player_id(), m.active_player_id());
    EXPECT_FALSE(m.available_combo(0).has_nbrcoins());
    EXPECT_FALSE(m.has_move_transaction());
    f.state->beginMoveTransaction();
    f.state->exportTo(m);
    EXPECT_TRUE(m.has_move_transaction());
    // An open transaction without moves is still written, because its mere presence tells the
    // reader that it is open.
    EXPECT_EQ(m.move_transaction().move_token_size(), 0);
    Fixture g(3, false);
    g.state->restore(m, nullptr);
    EXPECT_TRUE(g.state->hasMoveTransaction());
    EXPECT_EQ(g.state->dieValue(), 4);
    EXPECT_EQ(g.state->explicitCurrentPlayer(), nullptr);
}

TEST(ExportRestoreTest, KeepsUnchangedCombosAsTheSameObjects)
{
    Fixture f;
    build(f, Phase::Redeploy);
    RacePowerCombo* before = f.state->player(0)->liveCombos().front().get();
    pb::GameState m;
    f.state->exportTo(m);
    f.state->restore(m, nullptr);
    // Compares addresses, not contents: a combo that is the same in the message must survive the
    // restore, so that pointers held elsewhere, such as the active combo, remain valid.
    EXPECT_EQ(f.state->player(0)->liveCombos().front().get(), before);
    EXPECT_EQ(f.state->activeCombo(), before);
}

TEST(ExportRestoreTest, MalformedStatesAreRefusedAndChangeNothing)
{
    Fixture good;
    build(good, Phase::Redeploy);
    pb::GameState valid;
    good.state->exportTo(valid);

    // Each entry damages one place in an otherwise valid message. Region indexes run from 0 to 29
    // here, so 30 is the first one off the board, and seats run from 0 to 2.
    std::vector<std::pair<const char*, std::function<void(pb::GameState&)>>> breakages = {
        {"region index off the board", [](pb::GameState& m) { m.mutable_region_states(3)->set_region_index(99); }},
        {"unknown token in a region",
         [](pb::GameState& m) {
             auto* t = m.mutable_region_states(1)->mutable_tokens()->add_token();
             t->set_token_type_id(200);
             t->set_index(1);
         }},
        {"unknown token in a hand",
         [](pb::GameState& m) { m.mutable_players(0)->mutable_tokens_in_hand()->mutable_token(0)->set_index(250); }},
        {"combo that does not exist",
         [](pb::GameState& m) { m.mutable_players(0)->mutable_live_combo(0)->mutable_id()->set_race_class_id(99); }},
        {"row combo with an unknown power",
         [](pb::GameState& m) { m.mutable_available_combo(0)->mutable_combo_id()->set_power_class_id(77); }},
        {"seat beyond the players", [](pb::GameState& m) { m.mutable_players(1)->set_local_id(7); }},
        {"active player beyond the players", [](pb::GameState& m) { m.set_active_player_id(5); }},
        {"defeated region off the board", [](pb::GameState& m) { m.add_defeated_region_state()->set_region_index(30); }},
        {"token in two places",
         [](pb::GameState& m) {
             *m.mutable_region_states(0)->mutable_tokens()->add_token() = m.players(0).tokens_in_hand().token(0);
         }},
        {"unknown race in the pile", [](pb::GameState& m) { m.add_race_pile_id(42); }},
    };
    for (auto& breakage : breakages) {
        SCOPED_TRACE(breakage.first);
        // A new copy for each case keeps one breakage from hiding another.
        pb::GameState bad = valid;
        breakage.second(bad);
        std::string before = exported(*good.state);
        try {
            good.state->restore(bad, kStats);
            // Adds a failure without leaving the test, so the state is still compared below and
            // the remaining cases still run.
            ADD_FAILURE() << "accepted";
        } catch (const std::system_error& e) {
            EXPECT_EQ(e.code(), make_error_code(kGameDataCorrupted));
        }
        // The state must be untouched after a refusal, even when the bad field comes late in the
        // message. The same object serves all the cases, so a partial restore would also disturb
        // the next ones.
        EXPECT_EQ(exported(*good.state), before);
    }
}

TEST(ExportRestoreTest, StateEncodedByProtocFromTextRestoresToTheSameBytes)
{
    std::string text = std::string(KV_TEST_SOURCE_DIR) + "/tests/fixtures/conquer-state.txtpb";
    // protoc reads the text form from standard input and prints the binary form, which gives bytes
    // made independently of the exporter under test.
    std::string encoded = run(protocPath() + " --proto_path=" KV_PROTO_DIR " --encode=pb.GameState gameObjects.proto < " + text);
    ASSERT_FALSE(encoded.empty());
    pb::GameState message;
    ASSERT_TRUE(message.ParseFromString(encoded));
    Fixture f(3, false);
    f.state->restore(message, nullptr);
    // Requires the exporter to write the same fields with the same presence as protoc did; a field
    // wrongly added or dropped shows up here even if export and restore agree with each other.
    EXPECT_EQ(exported(*f.state), encoded);
}

TEST(ExportRestoreTest, NewThreePlayerStateDecodedByProtoc)
{
    Fixture f(3, false);
    open(f);
    std::string path = tempFile("kvdm-new-state.bin", exported(*f.state));
    std::string decoded = run(protocPath() + " --proto_path=" KV_PROTO_DIR " --decode=pb.GameState gameObjects.proto < " + path);
    // Removed before the fatal checks, so a failed parse does not leave the file behind.
    std::remove(path.c_str());
    pb::GameState shown;
    ASSERT_TRUE(google::protobuf::TextFormat::ParseFromString(decoded, &shown)) << decoded;
    ASSERT_EQ(shown.region_states_size(), 30);
    for (const auto& region : shown.region_states()) {
        const Region* r = f.state->board().regionAt(static_cast<int>(region.region_index()));
        bool tribe = false, mountain = false;
        for (const auto& t : region.tokens().token()) {
            // Collects which token types lie in the region. Type 1 must occur exactly where the
            // board has the LostTribe flag and type 2 exactly on mountains, so both a missing and
            // a surplus token fail.
            tribe |= t.token_type_id() == 1;
            mountain |= t.token_type_id() == 2;
        }
        EXPECT_EQ(tribe, r->hasFlag(Region::LostTribe)) << r->name();
        EXPECT_EQ(mountain, r->terrain() == Region::Mountain) << r->name();
    }
    ASSERT_EQ(shown.available_combo_size(), 6);
    for (int i = 0; i < 6; ++i) {
        // Compares by position, so the row must be exported in its playing order as well as with
        // the right combos.
        EXPECT_EQ(shown.available_combo(i).combo_id().race_class_id(), f.state->pile()[i]->race()->raceIndex());
        EXPECT_EQ(shown.available_combo(i).combo_id().power_class_id(), f.state->pile()[i]->power()->powerIndex());
    }
    EXPECT_EQ(shown.players_size(), 3);
    // Eight races are left in the pile after the six combos of the row have been drawn.
    EXPECT_EQ(shown.race_pile_id_size(), 8);
    EXPECT_EQ(shown.state().state(), 3);
    EXPECT_NE(decoded.find("available_combo {"), std::string::npos);
}
