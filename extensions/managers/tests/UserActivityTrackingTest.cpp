// Activity tracking: ticks per active id, the two-week pruning, and the
// compact JSON file "CacheTracking.json" read with jq.
#include "gxmanagers/UserActivityTracking.h"

#include "ManagerTestSupport.h"
#include "gx/GXDirector.h"
#include "gx/GXScheduler.h"
#include "testsupport/LogCapture.h"
#include "testsupport/Processes.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

namespace {

using managertest::WritableFolderTest;

// Fixture for the tracking tests. Time and the list of active ids are both inputs of the test, so
// ages and tick counts are exact. Each tracker made here works on the one file in the save folder,
// which is how a second tracker can read what a first one wrote.
class ActivityTest : public WritableFolderTest {
protected:
    // Gives back a tracker that has already loaded its file. The provider keeps the address of the
    // vector, so a test can change the active ids between ticks, and the vector must outlive the
    // last tick. With null no provider is installed, which suits tests that only load.
    gx::GXObjectPtr<gx::UserActivityTracking> make(std::vector<std::string>* active)
    {
        gx::GXObjectPtr<gx::UserActivityTracking> t(new gx::UserActivityTracking());
        // The pointer holds a reference of its own, so the one that came with new is given up
        // here.
        t->release();
        t->setup("CacheTracking.json", 5.0f);
        // Reads the member at each call, so adding to now ages the records without installing a
        // new clock.
        t->setClock([this] { return now; });
        if (active)
            t->setActiveIdsProvider(
                [active](std::vector<std::string>& ids) { ids.insert(ids.end(), active->begin(), active->end()); });
        t->load();
        return t;
    }
    std::string file() { return saveFolder() + "CacheTracking.json"; }
    std::int64_t now = 1700000000;
};

TEST_F(ActivityTest, ThreeTicksOfOneGameCountFifteenSeconds)
{
    std::vector<std::string> active = {"game-1"};
    auto t = make(&active);
    for (int i = 0; i < 3; ++i)
        t->tick(5.0f);
    // The file counts ticks and getActiveTime turns them into seconds: 3 ticks of 5 s give 15,
    // while the stored counter stays 3. An id without a record gives -1, which differs from zero
    // seconds.
    EXPECT_EQ(t->getActiveTime("game-1"), 15);
    EXPECT_EQ(t->getActiveTime("game-2"), -1);
    std::string counter, stamp;
    ASSERT_EQ(testsupport::runCommand("jq '.user_activity_tracking[] | select(.id == \"game-1\") | .counter' " + file(),
                                      &counter),
              0);
    EXPECT_EQ(counter, "3\n");
    testsupport::runCommand("jq '.user_activity_tracking[0].lastModifTimestamp' " + file(), &stamp);
    EXPECT_EQ(stamp, std::to_string(now) + "\n");
    const std::string text = testsupport::readFile(file());
    EXPECT_EQ(text.find_first_of(" \n\t"), std::string::npos) << text;
}

TEST_F(ActivityTest, RecordsSurviveARestart)
{
    std::vector<std::string> active = {"a", "b"};
    {
        auto t = make(&active);
        t->tick(5.0f);
        // "a" was active for one tick and "b" for two, hence 5 and 10 seconds after the reload.
        active = {"b"};
        t->tick(5.0f);
    }
    restart();
    auto again = make(nullptr);
    EXPECT_EQ(again->getActiveTime("a"), 5);
    EXPECT_EQ(again->getActiveTime("b"), 10);
}

TEST_F(ActivityTest, TwoWeeksOfInactivityForgetsARecordAndOneSecondLessKeepsIt)
{
    std::vector<std::string> active = {"kept"};
    auto t = make(&active);
    t->tick(5.0f);
    now += 1;
    active = {"gone"};
    t->tick(5.0f);
    // With T the first stamp, "kept" is stamped T and "gone" T + 1. The clock now stands at T +
    // 1,209,600, so "kept" is exactly at the limit and still stays: a record goes only once its
    // age exceeds the limit. One second later "kept" is dropped and "gone" is the one at the
    // limit.
    now += gx::UserActivityTracking::kForgetAfterSeconds - 1; // "gone" is 1,209,599 s old, "kept" 1,209,600 s
    active.clear();
    t->tick(5.0f);
    EXPECT_EQ(t->getActiveTime("kept"), 5);
    EXPECT_EQ(t->getActiveTime("gone"), 5);
    now += 1;
    t->tick(5.0f);
    EXPECT_EQ(t->getActiveTime("kept"), -1);
    EXPECT_EQ(t->getActiveTime("gone"), 5);
}

TEST_F(ActivityTest, WithNoGameOnScreenTheFileIsWrittenOnlyWhenPruningRemovedSomething)
{
    std::vector<std::string> active = {"old"};
    auto t = make(&active);
    t->tick(5.0f);
    // Removed so that its presence afterwards proves a new write.
    std::filesystem::remove(file());
    active.clear();
    t->tick(5.0f);
    EXPECT_FALSE(std::filesystem::exists(file()));
    // One second past the limit, since an age equal to it would prune nothing and so write
    // nothing.
    now += gx::UserActivityTracking::kForgetAfterSeconds + 1;
    t->tick(5.0f);
    ASSERT_TRUE(std::filesystem::exists(file()));
    EXPECT_EQ(testsupport::readFile(file()), "{\"user_activity_tracking\":[]}");
}

TEST_F(ActivityTest, AFileWithoutTheArrayOrNotJsonStartsEmpty)
{
    std::filesystem::create_directories(saveFolder());
    // In the last text "x" is dropped for its malformed record while its neighbour "y" is still
    // read: one bad record does not cost the others. The counter 2 of "y" gives 10 seconds.
    for (const char* text : {"{\"user_activity_tracking\":{}}", "not json", "[1,2]",
                             "{\"user_activity_tracking\":[{\"id\":\"x\",\"counter\":\"3\"},{\"id\":\"y\","
                             "\"counter\":2,\"lastModifTimestamp\":1}]}"}) {
        testsupport::writeFile(file(), text);
        restart();
        // No tick follows, so "y" is found despite its very old timestamp: loading alone does not
        // prune.
        auto t = make(nullptr);
        EXPECT_EQ(t->getActiveTime("x"), -1) << text;
        if (std::string(text).find("\"y\"") != std::string::npos)
            EXPECT_EQ(t->getActiveTime("y"), 10) << text;
        else
            EXPECT_TRUE(t->records().empty()) << text;
    }
}

// A damaged file (a crash at every start, were it read as it is) is logged
// and kept aside, and the next tick writes a fresh one. Each load runs in a
// child, so that a crash fails the case.
TEST_F(ActivityTest, ADamagedFileIsKeptAsideAndTheNextTickWritesAFreshOne)
{
    const std::string damaged[] = {
        "not json",
        "[1,2]",
        "{\"user_activity_tracking\":7}",
        std::string(1000000, '['),
        "{\"user_activity_tracking\":" + std::string(200000, '['),
    };
    std::filesystem::create_directories(saveFolder());
    for (const std::string& bytes : damaged) {
        testsupport::writeFile(file(), bytes);
        // Otherwise the copy from the previous round could stand in for the one expected now.
        std::filesystem::remove(file() + ".unreadable");
        restart();
        const int status = testsupport::runInChild([&] {
            // Must exist before make, because the load inside it writes the message.
            testsupport::LogCapture log;
            std::vector<std::string> active = {"game-1"};
            auto t = make(&active);
            const bool logged = log.has("UserActivityTracking::load - CacheTracking.json is damaged (");
            const bool empty = t->records().empty();
            t->tick(5.0f);
            // The exit status carries the verdict to the parent, which then checks the files the
            // child left on disk.
            return logged && empty ? 0 : 1;
        });
        ASSERT_EQ(status, 0) << bytes.substr(0, 30) << " (" << bytes.size() << " bytes)";
        EXPECT_EQ(testsupport::readFile(file() + ".unreadable"), bytes);
        std::string counter;
        ASSERT_EQ(testsupport::runCommand("jq '.user_activity_tracking[0].counter' " + file(), &counter), 0);
        EXPECT_EQ(counter, "1\n");
    }
}

TEST(ActivityIdHash, IsFnv1a32)
{
    gx::UserActivityTracking::IdHash hash;
    EXPECT_EQ(hash(""), 2166136261u);
    // Tells FNV-1a from FNV-1, which multiplies before the xor; the empty string gives the bare
    // offset basis under both.
    EXPECT_EQ(hash("a"), 0xe40c292cu);
    EXPECT_EQ(hash("foobar"), 0xbf9cf968u);
}

} // namespace

namespace {

// The director's scheduler driven with the real time that passes.
void runScheduler(const std::function<bool()>& done, double limitSeconds)
{
    gx::GXScheduler* scheduler = gx::GXDirector::sharedDirector()->getScheduler();
    auto last = std::chrono::steady_clock::now();
    const auto end = last + std::chrono::duration<double>(limitSeconds);
    while (!done() && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        const auto now = std::chrono::steady_clock::now();
        // Passes the measured time, as a sleep may last longer than the 20 ms asked for.
        scheduler->update(std::chrono::duration<float>(now - last).count());
        last = now;
    }
}

TEST_F(ActivityTest, StartedTrackingTicksEveryFiveSecondsOfRealTime)
{
    std::vector<std::string> active = {"game-9"};
    auto t = make(&active);
    t->start();
    const auto started = std::chrono::steady_clock::now();
    // The result is -1 until the first tick and 5 after it; 60 is only a ceiling for a slow
    // machine.
    runScheduler([&] { return t->getActiveTime("game-9") >= 5; }, 60);
    const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    EXPECT_EQ(t->getActiveTime("game-9"), 5);
    // A little under 5, leaving room for rounding in the summed float steps and for the start
    // being noted after start().
    EXPECT_GE(waited, 4.9);
    // The scheduler is shared by the whole process, so the target is taken off before the test's
    // locals go away.
    gx::GXDirector::sharedDirector()->getScheduler()->unscheduleAllForTarget(t.get());
}

TEST(HeartBeat, EachBeatSendsTheEventAndHandsTheTrackingRecordToTheTaskRunner)
{
    auto beat = gx::extension::StatsHeartBeatEventScheduler::create();
    std::vector<std::string> sent;
    beat->heartBeat(600); // nothing installed: nothing sent, nothing breaks
    beat->setEventSender([&] { sent.push_back("heartbeat"); });
    beat->setTrackingSender([&] { sent.push_back("HEARTBEAT"); });
    beat->heartBeat(600);
    std::vector<std::function<void()>> tasks;
    // Without a runner the tracking sender is called within the beat itself; from here on it is
    // queued, so the third beat adds only "heartbeat" until the task is run.
    beat->setTaskRunner([&](std::function<void()> task) { tasks.push_back(std::move(task)); });
    beat->heartBeat(600);
    EXPECT_EQ(sent, (std::vector<std::string>{"heartbeat", "HEARTBEAT", "heartbeat"}));
    ASSERT_EQ(tasks.size(), 1u);
    tasks.front()();
    EXPECT_EQ(sent.back(), "HEARTBEAT");
    // The first beat counts too, though it had no sender.
    EXPECT_EQ(beat->beatCount(), 3);
}

TEST(HeartBeat, StartedSchedulerBeatsAtItsInterval)
{
    gx::GXPoolManager::sharedPoolManager()->push();
    auto beat = gx::extension::StatsHeartBeatEventScheduler::create();
    beat->start(0.5f);
    runScheduler([&] { return beat->beatCount() >= 2; }, 60);
    EXPECT_GE(beat->beatCount(), 2);
    gx::GXDirector::sharedDirector()->getScheduler()->unscheduleAllForTarget(beat.get());
    gx::GXPoolManager::purgePoolManager();
}

} // namespace
