// The invitation pop-up over the player's games screen, with another
// player's client inviting him from the test game server: an invitation its
// inviter cancels, and the Accept of a pop-up that replaces the games screen
// by a new one.
#include "OnlineScreensTestSupport.h"

#include "kvonline/lobby/ResumeOnlineGamesScreen.h"
#include "kvonline/setup/GameDetailsController.h"

#include "onlineui/games/OnlineGameInvitationController.h"

namespace onlinescreens {
namespace {

using gx::extension::OnlineGameInvitationController;
using kvapp::ResumeOnlineGamesScreen;

class InvitationOnTheGamesScreenTest : public OnlineScreensTest {
protected:
    void TearDown() override
    {
        if (auto* panel = OnlineGameInvitationController::current())
            panel->_onDeclineClicked();
        pump(30);
        onlinetest::closeSession(bob);
        OnlineScreensTest::TearDown();
    }
    // The server with Bob's client signed in.
    void startWithBob()
    {
        startServer(world({}));
        bob = onlinetest::connectSession(onlinetest::makeAsyncSession(server->port(), onlinetest::sessionSettings()),
                                         "tok-bob");
        ASSERT_TRUE(bob);
    }
    // Bob invites the player and a computer player; answers the new game.
    std::int64_t bobInvites(const std::vector<std::int32_t>& friends = {kMe, 0})
    {
        async::AsyncGameConfig config;
        config.minPlayers = config.maxPlayers = 3;
        config.timeout = 86400;
        const std::string options = onlineOptions(3);
        config.data.assign(options.begin(), options.end());
        std::int64_t made = 0;
        bool answered = false;
        bob->engageGameWithFriends(
            friends,
            [&](const std::error_code& error, const std::shared_ptr<async::WithFriendResult>& created) {
                answered = true;
                if (!error && created)
                    made = created->gameId;
            },
            config);
        EXPECT_TRUE(pumpUntil([&] { return answered; })) << "the server did not answer the invitation";
        return made;
    }
    OnlineGameInvitationController* waitForPopUp(std::int64_t gameId)
    {
        OnlineGameInvitationController* panel = nullptr;
        pumpUntil([&] {
            panel = OnlineGameInvitationController::current();
            return panel && panel->getGame() && panel->getGame()->gameId == gameId && findNamed("acceptInviteButton");
        });
        return panel;
    }

    std::shared_ptr<gx::extension::UISession> bob;
};

// Bob invites the player, then cancels; the pop-up of the cancelled game goes
// with it (or the player had accepted it before the cancel), and the player
// later accepts a new invitation from its pop-up: each Accept replaces the
// games screen by a new one, which shows the accepted game, and the server has
// every answer.
TEST_F(InvitationOnTheGamesScreenTest, PopUpsAcceptedAroundACancelledInvitationOpenTheGames)
{
    const struct {
        const char* name;
        std::vector<std::int32_t> friends;
        bool acceptedBeforeTheCancel;
    } cases[] = {{"the pop-up of the cancelled game left up", {kMe, 0}, false},
                 {"accepted, then cancelled while another player is still invited", {kMe, kCarol}, true}};
    startWithBob();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t listsAsked = requests(511).size();
        ResumeOnlineGamesScreen* shown = openResumeScreen(0, 0);
        // Its list came after the sign-in, which put the games manager's handlers on the session: the
        // invitation that follows finds them.
        ASSERT_TRUE(pumpUntil([&] {
            return requests(511).size() > listsAsked && !shown->getNode("openGamesSpinner")->isVisible();
        })) << "the games screen never had its list";
        // The screen has its list, and the game is in it or not.
        auto lists = [](ResumeOnlineGamesScreen* screen, std::int64_t gameId, bool listed) {
            if (screen->getNode("openGamesSpinner")->isVisible())
                return false;
            bool found = false;
            for (const auto& row : screen->getGames())
                found = found || row->gameId == gameId;
            return found == listed;
        };
        // Each Accept of a pop-up brings a new games screen, with the game selected when it is listed.
        auto acceptOpens = [&](std::int64_t gameId, bool listed) {
            ResumeOnlineGamesScreen* before = shown;
            const std::size_t asked = requests(511).size();
            click(findNamed("acceptInviteButton"));
            return pumpUntil([&] {
                shown = running<ResumeOnlineGamesScreen>();
                if (!shown || shown == before || requests(511).size() <= asked || !lists(shown, gameId, listed))
                    return false;
                auto details = shown->getGameDetailsController()->getGameDetails();
                return !listed || (details && details->gameId == gameId);
            });
        };
        const std::int64_t cancelled = bobInvites(c.friends);
        ASSERT_GT(cancelled, 0);
        ASSERT_NE(waitForPopUp(cancelled), nullptr) << "no pop-up";
        if (c.acceptedBeforeTheCancel) {
            ASSERT_TRUE(acceptOpens(cancelled, true)) << "the accepted game is not shown";
        }
        bob->answerInvitation(cancelled, false);
        ASSERT_TRUE(pumpUntil([&] { return lists(shown, cancelled, false); })) << "the cancelled game stays listed";
        if (!c.acceptedBeforeTheCancel) {
            ASSERT_TRUE(pumpUntil([&] { return !OnlineGameInvitationController::isShown(); }))
                << "the pop-up of the cancelled game stays";
        }
        ASSERT_EQ(OnlineGameInvitationController::current(), nullptr);
        const std::int64_t second = bobInvites();
        ASSERT_GT(second, cancelled);
        ASSERT_NE(waitForPopUp(second), nullptr) << "no pop-up for the second invitation";
        ASSERT_TRUE(acceptOpens(second, true)) << "the games screen does not show the accepted game";
        ASSERT_FALSE(server->invitationAnswers().empty());
        EXPECT_EQ(server->invitationAnswers().back().game_id(), second);
        EXPECT_TRUE(server->invitationAnswers().back().accept());
    }
}

} // namespace
} // namespace onlinescreens
