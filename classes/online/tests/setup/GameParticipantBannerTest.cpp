// One seat of the game details as the players see it: an empty seat, a
// human who has not played yet, a seasoned human, a robot (with the name
// the server gives it, none included); then every kind of seat at each
// invitation status, which sets the tags and colours the name; and the
// portrait in the seat's colour, a person's and a robot's.
#include "OnlineScreensTestSupport.h"

#include "kvonline/setup/GameParticipantBannerController.h"

#include "kvapp/KV2AvatarManager.h"
#include "kvingame/core/InGameController.h"

#include "onlineui/players/PlayerIndicators.h"

#include "onlineui/players/TimerIndicatorController.h"

#include "gx/GXRGBAProtocol.h"
#include "gx/GXSprite.h"
#include "gx/GXSpriteFrame.h"
#include "gx/GXStringPool.h"

#include "VRN/PlayerColor.h"
#include "VRN/PlayerColorRGB.h"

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

std::string pendingLabel() { return gx::GXStringPool::sharedInstance()->stdStringForKey("PendingPlayer_Label"); }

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
        // The name as the server sends it, none included: no name made up for it.
        {"bot without a name", true, true, 12, "", false, false, true, true, true, false},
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
        if (c.seated)
            EXPECT_EQ(textOf(banner->getNode("playerNameLabel")), c.name);
        else
            EXPECT_EQ(textOf(banner->getNode("playerNameLabel")), pendingLabel());
        EXPECT_EQ(shown(*banner, "pendingPortrait"), c.pendingLook);
        EXPECT_EQ(shown(*banner, "pendingTag"), !c.seated);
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
            EXPECT_EQ(banner->getTimerIndicator()->isCounting(), !c.bot);
            if (c.bot)
                EXPECT_EQ(banner->getTimerIndicator()->getRemainingTime(), -1);
            else
                EXPECT_GT(banner->getTimerIndicator()->getRemainingTime(), 500);
        }
    }
}

// Every kind of seat at each invitation status: the tags, the name's colour (blue only while the
// invitation is unanswered) and the name (a computer player's as the server sends it).
TEST_F(GameParticipantBannerTest, TheInvitationStatusSetsTheTagsAndColoursTheNameOfEveryKindOfSeat)
{
    const std::array<int, 3> ink{42, 33, 24}, black{0, 0, 0}, blue{29, 144, 206};
    enum class Seat { None, Person, Computer };
    struct Case {
        Seat seat;
        int status; // 0: never set
        bool pending, assigned;
        std::array<int, 3> colour;
    };
    const Case cases[] = {
        {Seat::None, 0, true, false, ink},      {Seat::None, 1, false, true, black},
        {Seat::None, 2, true, false, blue},     {Seat::None, 7, false, false, black},
        {Seat::Person, 0, false, true, ink},    {Seat::Person, 1, false, true, black},
        {Seat::Person, 2, true, false, blue},   {Seat::Person, 7, false, false, black},
        {Seat::Computer, 0, false, true, ink},  {Seat::Computer, 1, false, true, black},
        {Seat::Computer, 2, true, false, blue}, {Seat::Computer, 7, false, false, black},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "seat " << int(c.seat) << ", status " << c.status);
        std::shared_ptr<async::OnlinePlayer> player;
        if (c.seat != Seat::None) {
            player = std::make_shared<async::OnlinePlayer>();
            player->id = kCarol;
            player->name = c.seat == Seat::Person ? "Carol" : "Bot 7";
            player->bot = c.seat == Seat::Computer;
        }
        auto banner = GameParticipantBannerController::create(player, kvapp::playerColorForSeat(2), nullptr);
        ASSERT_NE(banner, nullptr);
        if (c.status != 0)
            banner->setStatus(c.status);
        EXPECT_EQ(shown(*banner, "pendingTag"), c.pending);
        EXPECT_EQ(shown(*banner, "assignedTag"), c.assigned);
        const gx::gxColor3B colour = nameColour(*banner);
        EXPECT_EQ((std::array<int, 3>{colour.r, colour.g, colour.b}), c.colour);
        EXPECT_EQ(textOf(banner->getNode("playerNameLabel")),
                  c.seat == Seat::None ? pendingLabel() : std::string(player->name));
    }
}

// A participant without a picture of its own shows the stock portrait of its
// kind in the colour of its seat: the picture asked for carries that colour.
TEST_F(GameParticipantBannerTest, ThePortraitIsOfTheSeatsColour)
{
    if (!VRN::PlayerColors::getInstance())
        VRN::PlayerColors::setInstance(VRN::createUSPlayerColors());
    VRN::PlayerColors* colours = VRN::PlayerColors::getInstance();
    ASSERT_TRUE(colours && colours->getCount() >= 2);
    // The program's pictures: stock portraits by kind and colour.
    struct ProgramPictures {
        ProgramPictures() { gx::extension::AvatarManager::setInstance(new kvapp::KV2AvatarManager()); }
        ~ProgramPictures() { gx::extension::AvatarManager::setInstance(nullptr); }
    } pictures;
    for (unsigned seat = 0; seat < colours->getCount(); ++seat)
        for (bool bot : {true, false}) {
            const VRN::PlayerColor* colour = kvapp::playerColorForSeat(static_cast<int>(seat));
            ASSERT_NE(colour, nullptr);
            SCOPED_TRACE(colour->getName() + (bot ? " robot" : " person"));
            auto player = std::make_shared<async::OnlinePlayer>();
            player->id = kDan;
            player->name = bot ? "Bot 3" : "Dan";
            player->bot = bot;
            auto banner = GameParticipantBannerController::create(player, colour, nullptr);
            ASSERT_NE(banner, nullptr);
            auto* portrait = dynamic_cast<gx::GXSprite*>(banner->getNode("avatarPortrait"));
            ASSERT_NE(portrait, nullptr);
            gx::GXObjectPtr<gx::GXSpriteFrame> expected(gx::GXSpriteFrame::spriteFrameWithName(
                std::string("avatars-") + (bot ? "bot-" : "human-") + colour->getName() + ".png"));
            ASSERT_TRUE(expected);
            // A person's picture is looked up first; with no account service behind it the stock one comes.
            EXPECT_TRUE(
                pumpUntil([&] { return portrait->isFrameDisplayed(expected.get()); }, std::chrono::seconds(30)));
        }
}

} // namespace
} // namespace onlinescreens
