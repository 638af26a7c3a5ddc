// One seat of the game details as the players see it: an empty seat, a
// human who has not played yet, a seasoned human, a robot; then the seat's
// answer to an invitation colouring the name.
#include "OnlineScreensTestSupport.h"

#include "kvonline/setup/GameParticipantBannerController.h"

#include "kvingame/core/InGameController.h"

#include "onlineui/players/PlayerIndicators.h"

#include "groundfloor/TimerIndicatorController.h"

#include "gx/GXRGBAProtocol.h"
#include "gx/GXStringPool.h"

#include "VRN/PlayerColor.h"

#include <array>
#include <ctime>

namespace onlinescreens {
namespace {

using kvapp::GameParticipantBannerController;

bool shown(const GameParticipantBannerController& banner, const char* member)
{
    gx::GXNode* node = banner.getNode(member);
    return node && node->isVisible();
}

template <typename Indicator>
bool indicatorShown(Indicator* indicator)
{
    return indicator && indicator->isShown();
}

gx::gxColor3B nameColour(const GameParticipantBannerController& banner)
{
    auto* label = dynamic_cast<gx::GXRGBAProtocol*>(banner.getNode("playerNameLabel"));
    return label ? label->getColor() : gx::gxColor3B{1, 2, 3};
}

class GameParticipantBannerTest : public OnlineScreensTest {};

TEST_F(GameParticipantBannerTest, EachKindOfSeatShowsItsPortraitTagsAndIndicators)
{
    struct Case {
        const char* what;
        bool seated, bot;
        int games;
        const char* name; // shown
        bool pendingLook, humanFrame, botFrame, karma, rankScore, gamesCount;
    };
    const Case cases[] = {
        {"no participant", false, false, 0, "Waiting for a player", true, false, false, false, false, false},
        {"human without games", true, false, 0, "Bob", false, true, false, false, false, true},
        {"human with games", true, false, 12, "Bob", false, true, false, true, true, true},
        {"bot", true, true, 12, "Robot", false, false, true, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::shared_ptr<async::OnlinePlayer> player;
        if (c.seated) {
            player = std::make_shared<async::OnlinePlayer>();
            player->id = kBob;
            player->name = c.name;
            player->bot = c.bot;
            player->gamesPlayed = c.games;
            player->karma = 80;
            player->rankScore = 1234;
        }
        auto banner = GameParticipantBannerController::create(player, kvapp::playerColorForSeat(1), nullptr);
        ASSERT_NE(banner, nullptr);
        // A computer player's seat is named as one, by the seat's colour, whatever the server calls it.
        const VRN::PlayerColor* colour = kvapp::playerColorForSeat(1);
        const std::string botName = gx::GXStringPool::sharedInstance()->stdStringForKey(
            "BotName_" + (colour ? colour->getName() : std::string("Green")));
        if (c.seated)
            EXPECT_EQ(textOf(banner->getNode("playerNameLabel")), c.bot ? botName : std::string(c.name));
        else
            EXPECT_FALSE(textOf(banner->getNode("playerNameLabel")).empty()) << "the pending label is shown";
        EXPECT_EQ(shown(*banner, "pendingPortrait"), c.pendingLook);
        EXPECT_FALSE(shown(*banner, "pendingTag")) << "an open seat is not an invitation";
        EXPECT_EQ(shown(*banner, "assignedTag"), c.seated);
        EXPECT_EQ(shown(*banner, "avatarPortrait"), c.seated);
        EXPECT_EQ(shown(*banner, "avatarFrame"), c.humanFrame);
        EXPECT_EQ(shown(*banner, "avatarBotFrame"), c.botFrame);
        EXPECT_FALSE(shown(*banner, "scoreIndicator"));
        EXPECT_EQ(indicatorShown(banner->getKarmaIndicator()), c.karma);
        EXPECT_EQ(indicatorShown(banner->getRankScoreIndicator()), c.rankScore);
        EXPECT_EQ(indicatorShown(banner->getGamesIndicator()), c.gamesCount);
        if (c.gamesCount) {
            EXPECT_EQ(banner->getGamesIndicator()->getText(), std::to_string(c.games));
        }

        // An armed clock of ten minutes: a human's counts down, a robot's never.
        if (c.seated) {
            auto clock = std::make_shared<async::PlayerClock>();
            clock->armed = true;
            clock->remaining = 600000;
            clock->receivedAt = std::time(nullptr);
            banner->setClock(clock, 2);
            ASSERT_NE(banner->getTimerIndicator(), nullptr);
            EXPECT_EQ(banner->getTimerIndicator()->isRunning(), !c.bot);
            if (c.bot)
                EXPECT_EQ(banner->getTimerIndicator()->getRemainingTime(), -1);
            else
                EXPECT_GT(banner->getTimerIndicator()->getRemainingTime(), 500);
        }
    }
}

// The tags tell the answer; the name stays in ink, readable on the red and yellow banners too.
TEST_F(GameParticipantBannerTest, AnUnansweredSeatShowsItsTagWithTheNameInInk)
{
    auto player = std::make_shared<async::OnlinePlayer>();
    player->id = kCarol;
    player->name = "Carol";
    auto banner = GameParticipantBannerController::create(player, kvapp::playerColorForSeat(2), nullptr);
    ASSERT_NE(banner, nullptr);
    struct Step {
        int status;
        bool pending, assigned;
        gx::gxColor3B colour;
    };
    const Step steps[] = {
        {2, true, false, {42, 33, 24}}, {1, false, true, {42, 33, 24}}, {0, false, false, {42, 33, 24}}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.status);
        banner->setStatus(s.status);
        EXPECT_EQ(shown(*banner, "pendingTag"), s.pending);
        EXPECT_EQ(shown(*banner, "assignedTag"), s.assigned);
        const gx::gxColor3B colour = nameColour(*banner);
        EXPECT_EQ((std::array<int, 3>{colour.r, colour.g, colour.b}),
                  (std::array<int, 3>{s.colour.r, s.colour.g, s.colour.b}));
    }
}

} // namespace
} // namespace onlinescreens
