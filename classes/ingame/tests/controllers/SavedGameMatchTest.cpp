// What the saved games tell analytics and the virtual files: the offer names
// the saved game's match, declining it ends that match lost with how far it
// went, and a removal reaches the disk at once and ends the match.
#include "InGameTestSupport.h"

#include "kvingame/controllers/SavedGamesManager.h"

#include "analytics/Tracker.h"
#include "groundfloor/MessageBoxController.h"
#include "gx/GXStream.h"

#include "testsupport/Files.h"
#include "testsupport/MatchEvents.h"

#include <filesystem>

#include "gameObjects.pb.h"

namespace {

using gx::extension::MessageBoxController;
using kvapp::SavedGamesManager;
namespace M = Tracking::Match;

using testsupport::MatchStops;

// A director with a running scene for the offer's box; the saves in the
// writable folder of the test's file utilities.
class SavedGameMatchTest : public ingametest::SceneTest {
protected:
    // Both event records belong to singletons that outlive one test, so they are emptied here.
    // Otherwise a stop event left by an earlier test would satisfy the waits for a stop below and
    // spoil the counts.
    void SetUp() override
    {
        ingametest::SceneTest::SetUp();
        MatchStops::get().events.clear();
        Tracking::Tracker::getInstance().events = Tracking::EventRecord();
    }
    void TearDown() override
    {
        // A failed ASSERT leaves the test early, possibly with the offer still on screen;
        // answering it here keeps it from standing into the next test.
        for (auto* shown : MessageBoxController::shownMessageBoxes())
            shown->_hide(MessageBoxController::CANCEL);
        SavedGamesManager::getInstance().setFolder("");
        ingametest::SceneTest::TearDown();
    }
    // kvplay's game with two expansions, saved at turn 2.
    pb::Game savedGame(const std::string& file)
    {
        // The command sends its error output into the same stream, so a failed run prints
        // everything kvplay said.
        std::string out;
        EXPECT_EQ(0, testsupport::runCommand(std::string(KV_KVPLAY) + " --players 3 --seed 5 --packs Tamsvel,Ashgrove" +
                                                 " --save " + file + " --save-at-turn 2 --stop-after-save --quiet 2>&1",
                                             &out))
            << out;
        pb::Game record;
        // These checks are EXPECT because ASSERT cannot be used in a function that returns a
        // value. After a failure the caller still gets a record, which is why the test asserts
        // that it has a game state.
        EXPECT_TRUE(record.ParseFromString(testsupport::readFile(file)));
        return record;
    }
};

TEST_F(SavedGameMatchTest, TheOfferNamesTheSavedMatchAndDecliningEndsItLost)
{
    SavedGamesManager& m = SavedGamesManager::getInstance();
    m.setFolder(root + "/");
    // kvplay writes straight to the path the manager will read, so the folder has to be set before
    // the path is asked for.
    const pb::Game record = savedGame(m.getSavedGamePath(SavedGamesManager::PnP));
    ASSERT_TRUE(record.has_game_state());
    auto& match = Tracking::Tracker::getInstance().events;
    // What an online game left in the record.
    match.get<M::mode_field>() = Tracking::Mode::online;
    match.get<M::is_online_field>() = Tracking::FlagYes;
    match.get<M::is_asynchronous_field>() = Tracking::FlagYes;
    match.get<M::is_ranked_field>() = Tracking::FlagNo;

    int reports = 0;
    // The callback only counts and checks; it must run once, and not before the box is answered.
    m.offerResume(SavedGamesManager::PnP,
                  [&](SavedGamesManager*, SavedGamesManager::EGameType, bool resumed, bool failed) {
                      ++reports;
                      EXPECT_FALSE(resumed);
                      EXPECT_FALSE(failed);
                  });
    ASSERT_EQ(1u, MessageBoxController::shownMessageBoxes().size()) << "the save is offered";
    // Each of these fields was seeded above with a different value, so a match here proves that
    // the offer wrote it. Asynchronous and ranked become not applicable rather than no.
    EXPECT_EQ(Tracking::Mode::passandplay, match.get<M::mode_field>());
    EXPECT_EQ(Tracking::FlagNo, match.get<M::is_online_field>());
    EXPECT_EQ(Tracking::FlagNotApplicable, match.get<M::is_asynchronous_field>());
    EXPECT_EQ(Tracking::FlagNotApplicable, match.get<M::is_ranked_field>());
    EXPECT_EQ((std::vector<std::string>{"Tamsvel", "Ashgrove"}), match.get<M::activated_dlc_field>());
    // Without this guard an empty id in the save would equal an unset field, and the next check
    // would prove nothing.
    ASSERT_FALSE(record.game_options().match_id().empty());
    EXPECT_EQ(record.game_options().match_id(), match.get<M::match_session_id_field>());
    // Showing the offer must not end the match; only the answer may.
    EXPECT_TRUE(MatchStops::get().events.empty());

    MessageBoxController::shownMessageBoxes().front()->_hide(MessageBoxController::CANCEL);
    ASSERT_TRUE(pumpUntil([&] { return reports == 1; })) << "\"No\" is answered";
    EXPECT_FALSE(m.hasSavedGame(SavedGamesManager::PnP));
    // The stop event is waited for separately from the answer, as it may arrive some frames later.
    ASSERT_TRUE(pumpUntil([] { return !MatchStops::get().events.empty(); })) << "the declined match ends";
    ASSERT_EQ(1u, MatchStops::get().events.size());
    const auto& stop = MatchStops::get().events.front().group;
    EXPECT_EQ(Tracking::EndReason::resign, stop.get<M::end_reason_field>());
    EXPECT_EQ(Tracking::PlayerResult::defeat, stop.get<M::player_result_field>());
    // The stop carries the progress found in the save: the turn of its game state and the coins of
    // player 0.
    EXPECT_EQ(record.game_state().turn(), stop.get<M::turn_count_field>());
    EXPECT_EQ(record.game_state().players(0).coins_count(), stop.get<M::player_score_field>());
    EXPECT_EQ(Tracking::Mode::passandplay, stop.get<M::mode_field>());
    EXPECT_EQ(record.game_options().match_id(), stop.get<M::match_session_id_field>());
    EXPECT_EQ(-1.0f, stop.get<M::time_active_sec_field>()) << "no activity counted without an application";
}

TEST_F(SavedGameMatchTest, ARemovalReachesTheDiskAtOnceAndEndsTheMatch)
{
    SavedGamesManager& m = SavedGamesManager::getInstance();
    gx::GXFileUtils* files = gx::GXFileUtils::sharedFileUtils();
    const std::string path = m.getSavedGamePath(SavedGamesManager::Solo);
    // The test writes through the virtual files by bare name while the manager works with a full
    // path; this makes sure both mean the same file.
    ASSERT_EQ(files->getWritablePath() + "Solo_SavedGame.pbbin", path);
    // A save the virtual files hold, as one read at start does.
    gx::ofstream("Solo_SavedGame.pbbin") << "saved";
    // The save must be on the disk before the removal, or the check that it is gone would pass
    // without the removal doing anything.
    ASSERT_TRUE(files->flushVFS());
    ASSERT_TRUE(m.hasSavedGame(SavedGamesManager::Solo));
    // This file is written after the flush, so finding it on the disk later shows that the removal
    // flushed again.
    gx::ofstream("Other.bin") << "written meanwhile";
    Tracking::Tracker::getInstance().events.get<M::match_session_id_field>() = "match-7";

    m.removeSavedGame(SavedGamesManager::Solo);
    // No frame is pumped between the removal and these checks, which is what holds it to acting at
    // once.
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_FALSE(gx::ifstream("Solo_SavedGame.pbbin").is_open()) << "the virtual files forgot it";
    EXPECT_EQ("written meanwhile", testsupport::readFile(files->getWritablePath() + "Other.bin"))
        << "the virtual files were flushed";
    ASSERT_TRUE(pumpUntil([] { return !MatchStops::get().events.empty(); })) << "the match ends";
    EXPECT_EQ("match-7", MatchStops::get().events.front().group.get<M::match_session_id_field>());

    // The kinds with a file run from 0 to 3, so 4 and -1 lie just outside at either end.
    for (int outside : {4, -1})
        m.removeSavedGame(outside);
    // A few frames give a wrongly sent stop time to arrive; the count must stay at the one from
    // the Solo removal.
    pump(3);
    EXPECT_EQ(1u, MatchStops::get().events.size()) << "kinds without a file end no match";
}

} // namespace
