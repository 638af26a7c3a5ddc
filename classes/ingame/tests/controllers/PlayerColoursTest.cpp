// A player's colour is the one of the player's avatar profile, with the red,
// green and blue of the colour set in use, wherever the game screen shows
// it: the dock's colour, the regions its avatar lights, the regions the
// scoring lights and the player's name in the chat history.
#include "InGameTestSupport.h"

#include "kvingame/animations/EndOfTurnScoringAnimation.h"
#include "kvingame/chat/ChatSupportController.h"
#include "kvingame/controllers/SingleDeviceInGameController.h"
#include "kvingame/core/GameScreen.h"
#include "kvingame/docks/PlayerDockController.h"
#include "kvingame/screens/GameScreenFlow.h"

#include "kvdm/Board.h"
#include "kvdm/Game.h"
#include "kvdm/GameOptions.h"
#include "kvdm/GameState.h"
#include "kvdm/Notifications.h"
#include "kvdm/Player.h"

#include "gxmanagers/AvatarManager.h"

#include "gx/GXLabelTTF.h"
#include "gx/GXSprite.h"

#include <VRN/PlayerColorRGB.h>

#include "testsupport/Files.h"

#include <functional>

namespace {

using gx::gxColor3B;

// Every node under the root whose assigned name starts with the prefix.
void collectNamed(gx::GXNode* root, const std::string& prefix, std::vector<gx::GXNode*>& found)
{
    if (!root)
        return;
    if (root->getAssignedName().rfind(prefix, 0) == 0)
        found.push_back(root);
    if (gx::GXArray* children = root->getChildren())
        for (gx::GXObject* child : *children)
            collectNamed(static_cast<gx::GXNode*>(child), prefix, found);
}

// The colours of the region highlights shown now.
std::vector<gxColor3B> highlightColours(gx::GXNode* screen)
{
    std::vector<gx::GXNode*> lit;
    collectNamed(screen, "regionHighlight:", lit);
    std::vector<gxColor3B> colours;
    for (gx::GXNode* node : lit)
        if (auto* sprite = dynamic_cast<gx::GXSprite*>(node))
            colours.push_back(sprite->getColor());
    return colours;
}

// A chat history of one row, sent by the given profile.
class OneRowHistory : public kvapp::ChatSupportControllerDelegate {
public:
    unsigned numberOfHistoryEntries(kvapp::ChatSupportController*) override { return 1; }
    void historyEntryAtIndex(kvapp::ChatSupportController*, unsigned, kvapp::ChatHistoryEntry& entry) override
    {
        entry.senderName = "Sender";
        entry.text = "hello";
        entry.profile = profile;
    }
    std::shared_ptr<gx::extension::AvatarProfile> profile;
};

class PlayerColoursTest : public ingametest::SceneTest {
protected:
    void SetUp() override
    {
        ingametest::SceneTest::SetUp();
        if (HasFatalFailure())
            return;
        if (!VRN::PlayerColors::getInstance())
            VRN::PlayerColors::setInstance(VRN::createUSPlayerColors());
    }
    void TearDown() override
    {
        if (screen)
            screen->setGame(nullptr);
        screen = nullptr;
        ingametest::SceneTest::TearDown();
    }

    testsupport::TempDir saves;
    std::shared_ptr<kvdm::Game> game;
    kvapp::GameScreen::ScreenPtr screen;
};

TEST_F(PlayerColoursTest, EveryColourIsTheProfilesWhereverThePlayerIsShown)
{
    // kvplay's five-player game at its third turn: every player holds regions.
    const std::string file = saves.file("turn3.pbbin");
    ASSERT_EQ(testsupport::runCommand(std::string(KV_KVPLAY) + " --players 5 --seed 7 --quiet --save " + file +
                                      " --save-at-turn 3 --stop-after-save"),
              0);
    game = kvdm::Game::loadFromFile(file);
    ASSERT_TRUE(game && game->hasEngine());
    VRN::PlayerColors* set = VRN::PlayerColors::getInstance();
    ASSERT_EQ(set->getCount(), 5u);
    // Seats take the colours two places on, so that no seat has the colour of its number.
    auto& seats = game->getGameOptions()->singleDevice()->playerAttributes;
    ASSERT_EQ(seats.size(), 5u);
    for (unsigned seat = 0; seat < 5; ++seat)
        seats[seat]->color = set->getColorAt((seat + 2) % 5);
    auto made = kvapp::GameScreenFlow::createForGame(game, std::make_shared<kvapp::GameModeData>(0));
    screen = kvapp::GameScreen::ScreenPtr(dynamic_cast<kvapp::GameScreen*>(made.get()));
    ASSERT_TRUE(screen);
    director->replaceScene(screen.get());
    // Once the turn waits for its person, the hand-over box answered.
    ASSERT_TRUE(pumpUntil([&] {
        for (auto* box : gx::extension::MessageBoxController::shownMessageBoxes())
            if (auto* handOver = dynamic_cast<kvapp::YourTurnMessageBoxController*>(box)) {
                handOver->_onCenterClicked();
                return false;
            }
        const kvdm::GameState& now = game->getGameState();
        if (now.playerCount() != 5 || !now.currentPlayer() || !game->isReadyForAction() ||
            game->queuedEventCount() != 0 || screen->getAnimationQueue()->getCurrentAnimation())
            return false;
        for (const auto& player : now.players())
            if (!kvapp::PlayerDockController::dockOf(*screen, *player))
                return false;
        return true;
    })) << "the turn never waits for its person";
    const kvdm::GameState& state = game->getGameState();
    screen->getAnimationQueue()->pause(); // the game holds still

    OneRowHistory history;
    auto chat = kvapp::ChatSupportController::create(&history);
    ASSERT_TRUE(chat && chat->getHistoryTable());
    for (const auto& player : state.players()) {
        const int seat = player->seat();
        auto profile = screen->getParticipant(seat);
        ASSERT_TRUE(profile && profile->color);
        auto* rgb = dynamic_cast<const gx::extension::PlayerColorRGB*>(profile->color);
        ASSERT_NE(rgb, nullptr);
        SCOPED_TRACE(rgb->getName());
        EXPECT_EQ(rgb, set->getColorAt(unsigned(seat + 2) % 5));
        const gxColor3B expected{rgb->getRed(), rgb->getGreen(), rgb->getBlue()};
        kvapp::PlayerDockController* dock = kvapp::PlayerDockController::dockOf(*screen, *player);
        ASSERT_NE(dock, nullptr);

        EXPECT_EQ(dock->getPlayerColor(), expected);

        // The avatar held down lights the player's regions.
        dock->onAvatarPressed(nullptr, 0);
        const std::vector<gxColor3B> held = highlightColours(screen.get());
        EXPECT_FALSE(held.empty()) << "the avatar lights nothing";
        for (const gxColor3B& colour : held)
            EXPECT_EQ(colour, expected);
        dock->onAvatarReleased(nullptr, 0);
        ASSERT_TRUE(highlightColours(screen.get()).empty());

        // The scoring lights the region a coin lands on.
        const kvdm::Region* region = state.board().regions()[size_t(seat) * 3];
        auto queue = gx::AnimationQueue::create();
        auto scoring = kvapp::EndOfTurnScoringAnimation::create(
            game.get(), screen.get(), {std::make_shared<kvdm::Bonus>(nullptr, player.get(), 1, region, nullptr)},
            false);
        queue->queueAnimation(scoring, true);
        std::vector<gxColor3B> scored;
        ASSERT_TRUE(pumpUntil([&] {
            scored = highlightColours(screen.get());
            return !scored.empty() || scoring->isFinished();
        }));
        EXPECT_FALSE(scored.empty()) << "the scoring lights nothing";
        for (const gxColor3B& colour : scored)
            EXPECT_EQ(colour, expected);
        ASSERT_TRUE(pumpUntil([&] { return scoring->isFinished(); }));

        // The player's name in the chat history.
        history.profile = profile;
        auto* row = dynamic_cast<kvapp::ChatHistoryViewCell*>(chat->tableCellAtIndex(chat->getHistoryTable(), 0));
        ASSERT_NE(row, nullptr);
        auto* name = dynamic_cast<gx::GXLabelTTF*>(row->getNameLabel());
        ASSERT_NE(name, nullptr);
        EXPECT_EQ(name->getColor(), expected);
    }
    screen->getAnimationQueue()->resume();
}

} // namespace
