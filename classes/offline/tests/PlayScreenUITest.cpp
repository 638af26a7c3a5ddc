// The play screen in a window over its real layout: the local-play banner
// that fades in once the screen is in, and a saved game that could not be
// resumed: the player is told, the save is removed, the match ends resigned
// and lost, and the mode's set-up opens when the box is closed; the
// local-network button's way to the screen.
#include "../../app/tests/ProgramWindowTest.h"

#include "kvoffline/LocalGameSetupScreen.h"
#include "kvoffline/PlayScreen.h"
#include "kvoffline/SingleDeviceGameSetupScreen.h"

#include "kvingame/controllers/SavedGamesManager.h"

#include "analytics/Tracker.h"
#include "groundfloor/MessageBoxController.h"
#include "gx/GXColorActions.h"
#include "gx/GXDirector.h"
#include "gx/GXLabelTTF.h"
#include "gx/GXRGBAProtocol.h"
#include "gxext/controls/GXControl.h"

#include "testsupport/Files.h"
#include "testsupport/MatchEvents.h"

#include <algorithm>
#include <fstream>

using gftest::firstNamed;
using gx::extension::MessageBoxController;
using kvapp::PlayScreen;
using kvapp::SavedGamesManager;
namespace M = Tracking::Match;

namespace {

using testsupport::MatchStops;

class PlayScreenUITest : public apptest::ProgramWindowTest {
protected:
    void SetUp() override
    {
        startEnglishWindow();
        if (HasFatalFailure())
            return;
        // The settings the set-up screens read. Its local-network service is
        // never made: no local set-up screen opens here (it would browse the network).
        startApplication();
        gx::GXOperationPool::createInstance();
        showScene();
        SavedGamesManager::getInstance().setFolder(root + "/");
        MatchStops::get().events.clear();
        Tracking::Tracker::getInstance().events = Tracking::EventRecord();
    }
    void TearDown() override
    {
        cancelShownBoxes();
        SavedGamesManager::getInstance().setFolder("");
        stopWindowAndApplication();
    }
    void writeSave(int type, const std::string& bytes)
    {
        std::ofstream(SavedGamesManager::getInstance().getSavedGamePath(type), std::ios::binary) << bytes;
    }
    template <class S>
    S* runningScene()
    {
        return dynamic_cast<S*>(director->getRunningScene());
    }
};

std::vector<int> opacities(gx::GXNode* banner)
{
    std::vector<int> values;
    for (gx::GXNode* node : gx::collectFadeNodes(banner))
        if (auto* rgba = dynamic_cast<gx::GXRGBAProtocol*>(node))
            values.push_back(rgba->getOpacity());
    return values;
}

} // namespace

TEST_F(PlayScreenUITest, TheLocalPlayBannerFadesInOnceTheScreenIsIn)
{
    auto screen = PlayScreen::create();
    gx::GXNode* banner = firstNamed(screen.get(), "localPlayBanner");
    ASSERT_NE(banner, nullptr);
    const std::vector<int> loaded = opacities(banner);
    ASSERT_GE(loaded.size(), 3u) << "the banner shows its hint and the local-network button";
    EXPECT_EQ(std::vector<int>(loaded.size(), 0), loaded) << "transparent until the screen is in";
    ASSERT_NE(firstNamed(banner, "localNetworkButton"), nullptr);
    director->replaceScene(screen.get());
    pump(2);
    EXPECT_EQ(std::vector<int>(loaded.size(), 0), opacities(banner)) << "not before the enter animation ends";
    ASSERT_TRUE(pumpUntil([&] { return opacities(banner) == std::vector<int>(loaded.size(), 255); }))
        << "the banner never came in";
    ASSERT_TRUE(pumpUntil([&] { return banner->numberOfRunningActions() == 0; })) << "the swing ends";
    screenshot("play-screen-banner");
}

// A save that fails without being damaged: the match ends resigned and lost,
// the save is removed and "KVError_SaveIncompatible" is shown; the mode's
// set-up opens when the box closes. A local-network one is told the same way.
TEST_F(PlayScreenUITest, ASaveThatCannotBeResumedIsToldRemovedAndEndsItsMatch)
{
    const std::string told = gx::GXStringPool::sharedInstance()->stdStringForKey("KVError_SaveIncompatible", "");
    ASSERT_FALSE(told.empty());
    SavedGamesManager& m = SavedGamesManager::getInstance();
    for (const auto type : {SavedGamesManager::Solo, SavedGamesManager::Local}) {
        SCOPED_TRACE(type);
        MatchStops::get().events.clear();
        writeSave(type, "a save this version cannot rebuild");
        ASSERT_TRUE(m.hasSavedGame(type));
        ASSERT_FALSE(m.wasFoundDamaged(type));
        PlayScreen::answerResumeOffer(&m, type, false, true);
        EXPECT_FALSE(m.hasSavedGame(type)) << "removed";
        ASSERT_TRUE(pumpUntil([] { return !MatchStops::get().events.empty(); })) << "the match ends";
        const auto& stop = MatchStops::get().events.front().group;
        EXPECT_EQ(Tracking::EndReason::resign, stop.get<M::end_reason_field>());
        EXPECT_EQ(Tracking::PlayerResult::defeat, stop.get<M::player_result_field>());
        ASSERT_EQ(1u, MessageBoxController::shownMessageBoxes().size()) << "the player is told";
        MessageBoxController* box = MessageBoxController::shownMessageBoxes().front();
        EXPECT_EQ(told, apptest::shownText(box->getMessageLabel()));
        if (type == SavedGamesManager::Solo) {
            box->_hide(MessageBoxController::OK);
            ASSERT_TRUE(pumpUntil([&] { return runningScene<kvapp::SoloGameSetupScreen>() != nullptr; }))
                << "the set-up opens once the box is closed";
        } else {
            // Taken off the screen unanswered: the local set-up stays closed.
            box->getRootNode()->removeFromParentAndCleanup(true);
        }
    }
}

// The local-network button reaches the screen through "onLocalPlayClicked":
// the screen binds that name and the layout's button, which names it, is
// wired to it once loaded. (Pressed, it would make the local-network service.)
TEST_F(PlayScreenUITest, TheLocalNetworkButtonIsWiredThroughOnLocalPlayClicked)
{
    auto screen = PlayScreen::create();
    const std::vector<std::string> callbacks = screen->bindingNames().second;
    EXPECT_NE(std::find(callbacks.begin(), callbacks.end(), "onLocalPlayClicked"), callbacks.end());
    EXPECT_EQ(std::find(callbacks.begin(), callbacks.end(), "onPlayLocalClicked"), callbacks.end());
    auto* button = dynamic_cast<gx::extension::GXControl*>(firstNamed(screen.get(), "localNetworkButton"));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->countTargets(gx::extension::GXControlEvent::TouchUpInside), 1u);
}
