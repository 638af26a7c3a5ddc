// The resume offer of a local-network save without a version (or of version
// 0): it is offered like any save that reads; "Resume" finds nothing to
// resume and keeps the file, "No" removes it, so no badge stays for ever.
#include "InGameTestSupport.h"

#include "kvingame/controllers/SavedGamesManager.h"

#include "groundfloor/MessageBoxController.h"

#include "testsupport/Files.h"

#include <filesystem>

#include "gameObjects.pb.h"

namespace {

using gx::extension::MessageBoxController;
using kvapp::SavedGamesManager;

class SavedGameOfferTest : public ingametest::SceneTest {
protected:
    // The folder is set after the base fixture, whose root it uses, so every save of the test
    // lands in that test's own directory.
    void SetUp() override
    {
        ingametest::SceneTest::SetUp();
        SavedGamesManager::getInstance().setFolder(root + "/");
    }
    void TearDown() override
    {
        for (auto* shown : MessageBoxController::shownMessageBoxes())
            shown->_hide(MessageBoxController::CANCEL);
        SavedGamesManager::getInstance().setFolder("");
        ingametest::SceneTest::TearDown();
    }
};

// Two versions are crossed with two answers, four offers in all. The file is written once per
// version and serves both answers, so Resume has to come first: No deletes it.
TEST_F(SavedGameOfferTest, ALocalSaveWithoutVersionIsOfferedResumeKeepsItAndNoRemovesIt)
{
    SavedGamesManager& m = SavedGamesManager::getInstance();
    const std::string path = m.getSavedGamePath(SavedGamesManager::Local);
    // Here -1 stands for leaving the field out, which the record keeps apart from an explicit 0.
    for (const int version : {-1, 0}) {
        SCOPED_TRACE(version < 0 ? "no version" : "version 0");
        pb::Game record;
        // The record has no game state at all, yet for this kind that is not damage.
        record.mutable_game_options()->set_play_mode(3);
        if (version >= 0)
            record.set_file_version(version);
        const std::string bytes = record.SerializeAsString();
        testsupport::writeFile(path, bytes);
        for (const auto choice : {MessageBoxController::OK, MessageBoxController::CANCEL}) {
            const bool resume = choice == MessageBoxController::OK;
            SCOPED_TRACE(resume ? "Resume" : "No");
            int reports = 0;
            // Both start as true, so the false values expected later can only have come from the
            // callback.
            bool resumed = true, failed = true;
            m.offerResume(SavedGamesManager::Local,
                          [&](SavedGamesManager*, SavedGamesManager::EGameType type, bool r, bool f) {
                              ++reports;
                              EXPECT_EQ(type, SavedGamesManager::Local);
                              resumed = r;
                              failed = f;
                          });
            // Offering must wait for the person: a report at this point would mean the save was
            // refused without a box.
            EXPECT_EQ(reports, 0) << "reported before the player answered";
            ASSERT_EQ(1u, MessageBoxController::shownMessageBoxes().size()) << "the save is offered";
            EXPECT_FALSE(m.wasFoundDamaged(SavedGamesManager::Local));
            MessageBoxController::shownMessageBoxes().front()->_hide(choice);
            ASSERT_TRUE(pumpUntil([&] { return reports == 1; })) << "the answer is reported";
            EXPECT_FALSE(resumed);
            EXPECT_FALSE(failed) << "nothing to resume is no failure";
            EXPECT_FALSE(m.getPendingGame());
            // A damaged save would be moved to this name, so its absence shows the file was
            // accepted as readable.
            EXPECT_FALSE(std::filesystem::exists(path + ".unreadable")) << "not taken for damaged";
            if (resume) {
                EXPECT_TRUE(m.hasSavedGame(SavedGamesManager::Local)) << "Resume keeps the file";
                // Comparing the bytes also catches a Resume that keeps the file but rewrites it.
                EXPECT_EQ(testsupport::readFile(path), bytes);
            } else {
                EXPECT_FALSE(m.hasSavedGame(SavedGamesManager::Local)) << "No removes the file";
            }
        }
    }
}

} // namespace
