// The bot manager's thread: when bots are asked, suspension, failures and stopping.
#include "BotTestSupport.h"

#include "kvbots/BotManager.h"
#include "kvdm/ServerRulesEngine.h"
#include "kvbots/SimpleBot.h"
#include "kvbots/Kv1Bot.h"
#include "testsupport/NewGame.h"
#include "testsupport/Waiting.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace kvtest {
namespace {

using namespace std::chrono_literals;

// Actions the manager hands to the engine, collected for the test thread.
struct Outbox {
    // Guards sent: the manager's thread appends through sender() while the test thread counts and
    // reads.
    std::mutex mutex;
    std::condition_variable cv;
    // Each entry pairs an action with the number the manager passed beside it, which the tests
    // compare with the seat's index.
    std::deque<std::pair<std::unique_ptr<GameEventToServer>, unsigned>> sent;

    // The returned function captures this, so an Outbox has to outlive the manager that holds it.
    // The tests declare the Outbox first for that reason: locals are destroyed in reverse order,
    // so the manager goes before it.
    SendFunction sender()
    {
        return [this](std::unique_ptr<GameEventToServer> e, unsigned p) {
            {
                std::lock_guard<std::mutex> lock(mutex);
                sent.emplace_back(std::move(e), p);
            }
            // Notifying after the inner block has released the mutex spares the woken waiter from
            // blocking on it at once.
            cv.notify_all();
        };
    }
    // Returns false if fewer than n actions have arrived when the limit runs out. The predicate is
    // tested before sleeping, so an action sent before this call counts and a missed notification
    // does no harm.
    bool waitFor(size_t n, std::chrono::milliseconds limit = 5000ms)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return cv.wait_for(lock, limit, [&] { return sent.size() >= n; });
    }
    size_t size()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return sent.size();
    }
};

// Counts its questions and answers as it is told.
class ScriptedBot : public Bot {
public:
    // The order matters: failureName() uses the value as an index into its table of names.
    enum Mode { Simple, Throw, Illegal, Nothing };
    ScriptedBot(Mode mode, std::shared_ptr<int> asked, bool* destroyed = nullptr)
        : _mode(mode), _asked(std::move(asked)), _destroyed(destroyed)
    {
    }
    // Reports the moment of destruction through the flag, which lets a test see that the manager
    // dropped a bot it did not seat.
    ~ScriptedBot() override
    {
        if (_destroyed)
            *_destroyed = true;
    }
    std::unique_ptr<GameEventToServer> computeAction(GameState& state, PlayerActionType type) override
    {
        // Counted before the mode is looked at, so a question that ends in an exception is counted
        // too.
        ++*_asked;
        switch (_mode) {
        case Throw: throw std::out_of_range("no such combo in the pile");
        case Illegal: {
            std::unique_ptr<GameEventToServer> e;
            // The encoder delivers its event to a send function instead of returning it, so this
            // one catches it in e. Going in decline is not allowed while a combo has to be picked,
            // which is what the tests ask seat 0 for.
            ActionEncoder::goInDecline([&e](std::unique_ptr<GameEventToServer> x, unsigned) { e = std::move(x); }, 0);
            return e;
        }
        case Nothing: return nullptr;
        // Simple mode, the one value left, gets a real answer from the inner bot.
        default: return _inner.computeAction(state, type);
        }
    }

private:
    Mode _mode;
    SimpleBot _inner;
    // Shared with the test, so the count can still be read after the manager has destroyed the
    // bot.
    std::shared_ptr<int> _asked;
    bool* _destroyed;
};

// A three-seat game begun on the server's side. Its opening events are held back until feed(), so
// a test can seat bots or suspend the manager first.
struct Table {
    std::shared_ptr<GameBox> box = makeBox(3);
    // Built from box, so box has to stay declared above it: members are initialised in declaration
    // order.
    ServerRulesEngine server{box, [](const Player&) { return true; }};
    ServerRulesEngine::Events opening;

    Table()
    {
        quietLogs();
        std::vector<PlayerInfo> players{{0, "A"}, {1, "B"}, {2, "C"}};
        // The events of adding the players come before those of start(), and feed() keeps that
        // order, so the manager follows the game from its beginning.
        opening = server.addPlayers(players);
        server.setRandomSeed(5);
        for (auto& e : server.start(0))
            opening.push_back(std::move(e));
    }
    // Works once per table: the events are moved out, and the list is cleared so that no emptied
    // pointers stay behind.
    void feed(BotManager& manager)
    {
        for (auto& e : opening)
            manager.receiveEventFromServer(std::move(e));
        opening.clear();
    }
};

TEST(BotManagerTest, AsksTheSeatsBotAndSendsALegalActionWithItsIndex)
{
    Table t;
    Outbox out;
    auto asked = std::make_shared<int>(0);
    {
        BotManager manager(out.sender(), t.box);
        manager.addBot(0u, std::make_unique<ScriptedBot>(ScriptedBot::Simple, asked));
        EXPECT_TRUE(manager.isBot(0u));
        EXPECT_FALSE(manager.isBot(1u));
        t.feed(manager);
        ASSERT_TRUE(out.waitFor(1));
        // Taken after the manager is declared, so it is released before the manager's destructor
        // runs. Otherwise a thread still sending could block on this mutex while the destructor
        // waits for it.
        std::lock_guard<std::mutex> lock(out.mutex);
        EXPECT_EQ(out.sent.front().second, 0u);
        EXPECT_EQ(out.sent.front().first->eventId(), EventId::PickCombo);
        // The action is never handed to the server here, so its state still waits for seat 0's
        // pick and can judge the answer.
        EXPECT_TRUE(isClientActionLegal(t.server.gameState(), *out.sent.front().first));
    }
    // Read after the block has destroyed the manager, so a second question asked in the meantime
    // would show up.
    EXPECT_EQ(*asked, 1);
}

TEST(BotManagerTest, HumanSeatIsNotAnswered)
{
    Table t;
    Outbox out;
    auto asked = std::make_shared<int>(0);
    BotManager manager(out.sender(), t.box);
    // The bot sits at seat 2 while the opening question goes to seat 0, so the manager has nothing
    // to ask it.
    manager.addBot(2u, std::make_unique<ScriptedBot>(ScriptedBot::Simple, asked));
    t.feed(manager);
    // An answer that must not come cannot be waited for. The pause gives the thread time in which
    // a wrong one would appear.
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(out.size(), 0u);
    EXPECT_EQ(*asked, 0);
}

TEST(BotManagerTest, WhileSuspendedEventsApplyAndResumeAnswersThePendingQuestion)
{
    Table t;
    Outbox out;
    auto asked = std::make_shared<int>(0);
    BotManager manager(out.sender(), t.box);
    manager.addBot(0u, std::make_unique<ScriptedBot>(ScriptedBot::Simple, asked));
    // Suspended before the events go in, so the question for seat 0 is already pending when
    // resume() is called. No further event is fed after that, so the answer has to come from
    // resuming alone.
    manager.suspend();
    t.feed(manager);
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(out.size(), 0u);
    manager.resume();
    ASSERT_TRUE(out.waitFor(1));
    // One question in total: the suspended period must neither ask early nor lead to asking twice.
    EXPECT_EQ(*asked, 1);
}

TEST(BotManagerTest, SecondBotForASeatIsDestroyedAndTheFirstStays)
{
    Table t;
    Outbox out;
    auto first = std::make_shared<int>(0);
    auto second = std::make_shared<int>(0);
    bool secondGone = false;
    BotManager manager(out.sender(), t.box);
    manager.addBot(0u, std::make_unique<ScriptedBot>(ScriptedBot::Simple, first));
    manager.addBot(0u, std::make_unique<ScriptedBot>(ScriptedBot::Simple, second, &secondGone));
    // Checked straight after addBot(), before any event is fed: the refused bot has to be gone by
    // the time the call returns.
    EXPECT_TRUE(secondGone);
    t.feed(manager);
    ASSERT_TRUE(out.waitFor(1));
    EXPECT_EQ(*first, 1);
    EXPECT_EQ(*second, 0);
}

// One way for a bot to fail and the traces it should leave: whether the manager keeps an error
// object, and the two counters that tell a thrown exception from an illegal answer.
struct FailureCase {
    ScriptedBot::Mode mode;
    bool keepsError;
    int failed;
    int illegal;
};

// Found by the test framework when it prints a parameter. The mode is an unscoped enum, so it
// prints as a number: Throw gives "mode 1".
void PrintTo(const FailureCase& c, std::ostream* os) { *os << "mode " << c.mode; }

// Supplies the suffix of each generated test's name, which has to be unique within the suite and
// free of spaces and punctuation.
std::string failureName(const ::testing::TestParamInfo<FailureCase>& info)
{
    static const char* const names[] = {"Simple", "Throws", "Illegal", "AnswersNothing"};
    return names[info.param.mode];
}

class BotManagerFailure : public ::testing::TestWithParam<FailureCase> {};

// However the bot fails, one legal action for seat 0 must still reach the outbox, and the
// statistics must count one fallback.
TEST_P(BotManagerFailure, TheSeatStillPlaysALegalAction)
{
    const FailureCase& c = GetParam();
    Table t;
    Outbox out;
    auto asked = std::make_shared<int>(0);
    auto stats = std::make_shared<BotManagerStats>();
    BotManager manager(out.sender(), t.box, stats);
    manager.addBot(0u, std::make_unique<ScriptedBot>(c.mode, asked));
    t.feed(manager);
    ASSERT_TRUE(out.waitFor(1));
    {
        std::lock_guard<std::mutex> lock(out.mutex);
        EXPECT_TRUE(isClientActionLegal(t.server.gameState(), *out.sent.front().first));
        EXPECT_EQ(out.sent.front().second, 0u);
    }
    // Of the three cases only the illegal answer leaves an error behind; an exception or an empty
    // answer ends in the fallback without one.
    auto error = manager.error();
    EXPECT_EQ(error != nullptr, c.keepsError);
    if (error) {
        EXPECT_STREQ(error->what(), "illegal bot action");
        EXPECT_EQ(error->actionType(), PlayerActionType::PickCombo);
        // The error exposes the action through a base type. The cast shows that it wraps the
        // refused event, here the decline that ScriptedBot built in Illegal mode.
        auto* rejected = dynamic_cast<const RejectedBotEvent*>(error->action());
        ASSERT_NE(rejected, nullptr);
        EXPECT_EQ(rejected->event->eventId(), EventId::PutInDecline);
    }
    std::lock_guard<std::mutex> lock(stats->mutex);
    EXPECT_EQ(stats->failedDecisions, c.failed);
    EXPECT_EQ(stats->illegalActions, c.illegal);
    EXPECT_EQ(stats->fallbacks, 1);
}

// An empty answer raises neither counter, so its row is 0 and 0, and the fallback count is the
// only trace it leaves.
INSTANTIATE_TEST_SUITE_P(Bots, BotManagerFailure,
                         ::testing::Values(FailureCase{ScriptedBot::Throw, false, 1, 0},
                                           FailureCase{ScriptedBot::Illegal, true, 0, 1},
                                           FailureCase{ScriptedBot::Nothing, false, 0, 0}),
                         failureName);

TEST(BotManagerTest, DestructionStopsAnIdleThreadPromptly)
{
    Table t;
    Outbox out;
    auto asked = std::make_shared<int>(0);
    // Taken before either manager exists and compared after both are destroyed, so the 2 s limit
    // covers stopping a waiting thread as well as one that was never started.
    const auto started = std::chrono::steady_clock::now();
    {
        BotManager manager(out.sender(), t.box);
        manager.addBot(2u, std::make_unique<ScriptedBot>(ScriptedBot::Simple, asked));
        t.feed(manager); // the thread now waits: nobody to answer for
        std::this_thread::sleep_for(20ms);
    }
    {
        BotManager never(out.sender(), t.box); // thread never started
    }
    EXPECT_LT(std::chrono::steady_clock::now() - started, 2s);
}

TEST(BotManagerTest, ThinkDelayIsCutShortByDestruction)
{
    Table t;
    Outbox out;
    auto asked = std::make_shared<int>(0);
    const auto started = std::chrono::steady_clock::now();
    {
        BotManager manager(out.sender(), t.box);
        manager.setThinkDelay(30);
        manager.addBot(0u, std::make_unique<ScriptedBot>(ScriptedBot::Simple, asked));
        // The events put the question to seat 0, so the thread should be inside the think delay
        // when the block ends 20 ms later.
        t.feed(manager);
        std::this_thread::sleep_for(20ms);
    }
    EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
    // A delay that is cut short must end without asking the bot; waking early does not count as
    // having thought.
    EXPECT_EQ(*asked, 0);
}

TEST(BotManagerTest, TheEnginesKindsOfBotAreSeated)
{
    Table t;
    Outbox out;
    BotManager manager(out.sender(), t.box);
    // Through the interface a bot is requested by seat and kind as plain integers, and the manager
    // builds it, whereas the other tests hand over a finished bot.
    BotHost& host = manager;
    host.addBot(0, 0, -1); // default
    host.addBot(1, 1, -1); // simple
    host.addBot(2, 2, 2);  // first-generation
    host.addBot(3, 3, -1); // no such kind
    // The kind is valid here, so it is the negative seat alone that must be turned down.
    host.addBot(-1, 1, -1);
    EXPECT_TRUE(host.isBot(0) && host.isBot(1) && host.isBot(2));
    EXPECT_FALSE(host.isBot(3));
    EXPECT_FALSE(host.isBot(-1));
}

TEST(BotManagerTest, PersonalitiesMakeTheirBots)
{
    // The temporary pointer lives until the end of the full expression, so the cast still looks at
    // a living bot. Personalities 1 and 3 share a class, 2 gives the simple bot, and unknown
    // numbers give null.
    EXPECT_NE(dynamic_cast<Kv1Bot*>(BotManager::makeBot(1).get()), nullptr);
    EXPECT_NE(dynamic_cast<SimpleBot*>(BotManager::makeBot(2).get()), nullptr);
    EXPECT_NE(dynamic_cast<Kv1Bot*>(BotManager::makeBot(3).get()), nullptr);
    EXPECT_EQ(BotManager::makeBot(0), nullptr);
    EXPECT_EQ(BotManager::makeBot(9), nullptr);
}

// Leaving a game between computer players while they play: the rules in hand
// still feed the bots when the engine goes.
TEST(BotManagerTest, AGameLeftWhileItsComputerPlayersPlayGoesCleanly)
{
    // Each round leaves the game at a different depth: the target is 10, 20, 30 and then the same
    // again, so round 4 stops after at least 20 events.
    for (int round = 0; round < 6; ++round) {
        auto game = testsupport::newGame({1, 2, 1}, 40 + round);
        int events = 0;
        ASSERT_TRUE(testsupport::waitFor(
            [&] {
                // Drains what is ready on each poll. The count lives outside the lambda, so
                // progress adds up from one poll to the next.
                while (game->processNextEvent())
                    ++events;
                return events >= 10 * (round % 3 + 1);
            },
            std::chrono::seconds(60)));
        // Destroys the game without first bringing the computer players to rest. The test passes
        // if this neither hangs nor crashes.
        game.reset();
    }
}

} // namespace
} // namespace kvtest
