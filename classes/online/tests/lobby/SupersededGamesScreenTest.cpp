// A games screen superseded by another before it showed: dropped while
// pending, entered through a page turn and replaced at the hand-over, or
// replaced with the page turn that brings it. The dropped screen exits if it
// entered, goes, and nothing it asked for reaches it later; the screen that
// stays has the list and hears the server's pushes.
#include "OnlineScreensTestSupport.h"

#include "kvonline/lobby/ResumeOnlineGamesScreen.h"
#include "kvonline/setup/GameDetailsController.h"

#include "gx/GXScheduler.h"
#include "gx/GXTransitionGrid.h"

namespace onlinescreens {
namespace {

using kvapp::ResumeOnlineGamesScreen;

// What a screen went through, kept beyond its life.
struct Life {
    int enters = 0;
    int exits = 0;
    int updates = 0;
};

class TracedGamesScreen : public ResumeOnlineGamesScreen {
public:
    static gx::GXObjectPtr<TracedGamesScreen> make(std::shared_ptr<Life> life)
    {
        auto screen = gx::GXObjectPtr<TracedGamesScreen>::adopt(new TracedGamesScreen(std::move(life)));
        screen->load("ResumeOnlineGamesScreen", false);
        return screen;
    }
    void onEnter() override
    {
        ++_life->enters;
        ResumeOnlineGamesScreen::onEnter();
    }
    void onExit() override
    {
        ++_life->exits;
        ResumeOnlineGamesScreen::onExit();
    }
    void update(float dt) override
    {
        ++_life->updates;
        ResumeOnlineGamesScreen::update(dt);
    }

private:
    explicit TracedGamesScreen(std::shared_ptr<Life> life) : _life(std::move(life)) {}
    std::shared_ptr<Life> _life;
};

cva::StatusReport invitationBy(std::int64_t id, const std::vector<int>& accounts, int inviterSeat)
{
    cva::StatusReport game = worldGame(id, accounts, inviterSeat);
    game.set_status(cva::WAITING_INVITATION);
    auto* details = game.mutable_invitation();
    details->set_invited_by(inviterSeat);
    details->set_timeout(86400);
    auto* confirmation = details->add_confirmation();
    confirmation->set_player_id(inviterSeat);
    confirmation->set_accepted(true);
    return game;
}

class SupersededGamesScreenTest : public OnlineScreensTest {
protected:
    void TearDown() override
    {
        onlinetest::closeSession(bob);
        OnlineScreensTest::TearDown();
    }
    // Runs work on the main thread at the end of every scheduler tick (where
    // the online answers land) until it answers true.
    void atEveryTickUntil(std::function<bool()> work)
    {
        auto again = std::make_shared<std::function<void()>>();
        std::weak_ptr<std::function<void()>> weak = again;
        *again = [this, work, weak] {
            if (work())
                return;
            if (auto next = weak.lock())
                director->getScheduler()->performFunctionInGXThread(*next);
        };
        watcher = again;
        director->getScheduler()->performFunctionInGXThread(*again);
    }
    bool isTransitionRunning() const { return dynamic_cast<gx::GXTransitionScene*>(director->getRunningScene()); }
    bool listed(ResumeOnlineGamesScreen* screen, std::int64_t gameId) const
    {
        for (const auto& row : screen->getGames())
            if (row->gameId == gameId)
                return true;
        return false;
    }

    enum class Way { WhilePending, AtTheHandOver, DuringThePageTurn };
    // Supersedes the first screen by the second.
    void supersede(Way way, gx::GXScene* first, gx::GXScene* second)
    {
        if (way == Way::WhilePending) {
            director->replaceScene(first);
            director->replaceScene(second);
            return;
        }
        director->replaceScene(gx::GXTransitionPageTurn::create(0.5f, first, false));
        if (way == Way::DuringThePageTurn) {
            ASSERT_TRUE(pumpUntil([&] { return isTransitionRunning(); }));
            director->replaceScene(second);
            return;
        }
        // The hand-over makes the first screen the next scene; an answer landing in the same tick replaces it.
        gx::GXObjectPtr<gx::GXScene> keep(second);
        auto replaced = std::make_shared<bool>(false);
        atEveryTickUntil([this, keep, replaced] {
            if (!isTransitionRunning() || !director->isSwitchingScenes())
                return false;
            director->replaceScene(keep.get());
            *replaced = true;
            return true;
        });
        ASSERT_TRUE(pumpUntil([&] { return *replaced; })) << "no hand-over";
    }

    std::shared_ptr<gx::extension::UISession> bob;
    std::shared_ptr<std::function<void()>> watcher;
};

TEST_F(SupersededGamesScreenTest, TheDroppedScreenGoesAndTheOneThatStaysHearsTheServer)
{
    const struct {
        const char* name;
        Way way;
    } cases[] = {{"replaced while it was the next scene", Way::WhilePending},
                 {"entered through a page turn and replaced at the hand-over", Way::AtTheHandOver},
                 {"replaced with the page turn that brings it", Way::DuringThePageTurn}};
    // Per case, an invitation the player sent Bob and one Bob sent the player.
    std::vector<cva::StatusReport> games = {worldGame(42, {kMe, kBob}, 2)};
    for (std::int64_t i = 0; i < static_cast<std::int64_t>(std::size(cases)); ++i) {
        games.push_back(invitationBy(60 + 2 * i, {kMe, kBob}, 1));
        games.push_back(invitationBy(61 + 2 * i, {kBob, kMe}, 1));
    }
    startServer(world(games));
    bob = onlinetest::connectSession(onlinetest::makeAsyncSession(server->port(), onlinetest::sessionSettings()),
                                     "tok-bob");
    ASSERT_TRUE(bob);
    std::int64_t invitedByMe = 60;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::int64_t invitedByBob = invitedByMe + 1;
        ASSERT_NE(openResumeScreen(0, 2), nullptr);
        // The lists the screens ask for are held: they come once the first screen is dropped.
        asyncclient::test::Behaviour held;
        held.set_request_number(511);
        held.set_hold(true);
        server->setBehaviour(held);
        const std::size_t asked = requests(511).size();
        auto firstLife = std::make_shared<Life>();
        auto secondLife = std::make_shared<Life>();
        gx::GXNode::WeakSentinel firstAlive;
        ResumeOnlineGamesScreen* second = nullptr;
        {
            auto first = TracedGamesScreen::make(firstLife);
            auto stays = TracedGamesScreen::make(secondLife);
            firstAlive = first->sharedSentinel();
            second = stays.get();
            first->setContentSize(director->getWinSize());
            stays->setContentSize(director->getWinSize());
            supersede(c.way, first.get(), stays.get());
            if (HasFatalFailure())
                return;
        }
        ASSERT_TRUE(pumpUntil([&] { return running<ResumeOnlineGamesScreen>() == second; }));
        ASSERT_TRUE(pumpUntil([&] { return requests(511).size() > asked; })) << "the screen asked for no list";
        held.set_hold(false);
        server->setBehaviour(held);
        server->releaseHeld();
        EXPECT_TRUE(pumpUntil([&] { return firstAlive->object == nullptr; })) << "the dropped screen is still held";
        EXPECT_EQ(firstLife->exits, firstLife->enters) << "the dropped screen entered and never exited";
        const int updatesAfterDrop = firstLife->updates;
        ASSERT_TRUE(pumpUntil([&] { return listed(second, invitedByMe) && listed(second, invitedByBob); }))
            << "the screen that stays has no list";
        EXPECT_EQ(secondLife->enters, 1);
        EXPECT_EQ(secondLife->exits, 0);

        // Bob accepts the player's invitation: the screen that stays selects it.
        bob->answerInvitation(invitedByMe, true);
        EXPECT_TRUE(pumpUntil([&] {
            auto shown = second->getGameDetailsController()->getGameDetails();
            return shown && shown->gameId == invitedByMe;
        })) << "the answered invitation was not selected";
        // Bob cancels his own invitation: the screen that stays lists it no more.
        bob->answerInvitation(invitedByBob, false);
        EXPECT_TRUE(pumpUntil([&] { return !listed(second, invitedByBob); }))
            << "the cancelled invitation stays listed";
        pump(10);
        EXPECT_EQ(firstLife->updates, updatesAfterDrop) << "the dropped screen still runs";
        EXPECT_EQ(running<ResumeOnlineGamesScreen>(), second);
        invitedByMe += 2;
    }
}

} // namespace
} // namespace onlinescreens
