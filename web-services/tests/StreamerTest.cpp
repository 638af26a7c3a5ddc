/*
 * Checks that a rate-limited queue of web services runs them one after another with spaced starts,
 * and gets past failures, refusals and a lost connection. Services go in through push(); the test
 * thread then pumps the main-thread queue until the service's own flags show the result. Order and
 * spacing are judged from the times the services record themselves. Tests that need the queue to
 * stand still set wstest::online() to false before they push.
 */
#include "WebFixture.h"

#include "webservices/WebServicesStreamer.h"

#include "testsupport/LogCapture.h"

using namespace VRN;
using wstest::pump;

namespace {

using Clock = std::chrono::steady_clock;

// Records when it was executed and when its completion ran.
class TimedService : public WebService {
public:
    TimedService(std::string host, std::string path) : _host(std::move(host)), _path(std::move(path)) {}
    const std::string& getHost() const override { return _host; }
    const std::string& getPath() const override { return _path; }
    bool isSecure() const override { return true; }
    int getResponseFormat() const override { return JSON; }
    void execute(Completion completion, int* handleOut) override
    {
        started = Clock::now();
        ++executions;
        // The caller's completion is wrapped, so finished and done are already set when the
        // streamer hears of the end.
        WebService::execute(
            [this, completion](WebService* s, const boost::system::error_code& e) {
                finished = Clock::now();
                done = true;
                if (completion)
                    completion(s, e);
            },
            handleOut);
    }
    Clock::time_point started, finished;
    std::atomic<int> executions{0};
    bool done = false;

private:
    std::string _host, _path;
};

class StreamerTest : public wstest::WebTest {
protected:
    std::shared_ptr<TimedService> service(const std::string& path = "json")
    {
        return std::make_shared<TimedService>(server.host(), path);
    }
    wstest::TestServer server;
};

TEST_F(StreamerTest, RunsOneAtATimeSpacedByTheRate)
{
    // Five starts a second make one every 1000 / 5 = 200 ms.
    WebServicesStreamer streamer(10, 5.f);
    auto a = service(), b = service(), c = service();
    ASSERT_TRUE(streamer.push(a));
    ASSERT_TRUE(streamer.push(b));
    ASSERT_TRUE(streamer.push(c));
    ASSERT_TRUE(pump([&] { return c->done; }));
    // Starts are spaced by 200 ms on the streamer's thread; the hand-over to
    // the main thread may shift each a little on a busy machine, while an
    // unthrottled streamer would start the next within a few milliseconds.
    EXPECT_GE(b->started - a->started, std::chrono::milliseconds(150));
    EXPECT_GE(c->started - b->started, std::chrono::milliseconds(150));
    // The rate alone would allow an overlap when a transfer takes longer than 200 ms; these two
    // checks rule that out.
    EXPECT_GE(b->started, a->finished);
    EXPECT_GE(c->started, b->finished);
    // The size is waited for, not read once, because done is set before the streamer's own
    // completion is called.
    ASSERT_TRUE(pump([&] { return streamer.queueSize() == 0; }));
    EXPECT_EQ(3u, server.requests().size());
}

TEST_F(StreamerTest, FullQueueRefusesThePush)
{
    wstest::online() = false; // nothing leaves the queue
    WebServicesStreamer streamer(3, 5.f);
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(streamer.push(service()));
    // Capturing starts after the three accepted pushes, so the message can only come from the
    // fourth.
    testsupport::LogCapture log;
    EXPECT_FALSE(streamer.push(service()));
    EXPECT_EQ(3u, streamer.queueSize());
    EXPECT_TRUE(log.has("WebServicesStreamer::push - queue max size reached - push is ignored"));
}

TEST_F(StreamerTest, WaitsForTheConnectionAndRechecksItself)
{
    wstest::online() = false;
    WebServicesStreamer streamer(10, 5.f);
    auto a = service();
    streamer.push(a);
    // This pump is meant to time out: 300 ms is longer than one 200 ms slot, so it is the
    // connection and not the rate that holds the service back.
    EXPECT_FALSE(pump([&] { return a->executions > 0; }, std::chrono::milliseconds(300)));
    wstest::online() = true; // nobody notifies: the streamer looks again within a second
    ASSERT_TRUE(pump([&] { return a->done; }));
}

TEST_F(StreamerTest, FailuresAreLoggedDroppedAndTheNextRuns)
{
    testsupport::LogCapture log;
    WebServicesStreamer streamer(10, 20.f);
    auto bad = service("status/500"), good = service();
    streamer.push(bad);
    streamer.push(good);
    ASSERT_TRUE(pump([&] { return good->done; }));
    // One execution means that the failed service was not tried again before the next one ran.
    EXPECT_EQ(1, bad->executions.load());
    EXPECT_TRUE(log.has("WebServicesStreamer::processNextAvailableWebService() - execute failed: "));
}

// A service refused at once completes inside execute(); the streamer must
// neither block nor stall on it.
class RefusedService : public TimedService {
public:
    using TimedService::TimedService;
    // Skips the base class, so there is no transfer and the completion runs while the caller is
    // still inside execute().
    void execute(Completion completion, int*) override
    {
        ++executions;
        done = true;
        completion(this, makeErrorCode(DownloadError::NoInternetConnection));
    }
};

TEST_F(StreamerTest, RefusedServiceDoesNotStallTheStreamer)
{
    WebServicesStreamer streamer(10, 20.f);
    auto refused = std::make_shared<RefusedService>(server.host(), "json");
    auto good = service();
    streamer.push(refused);
    streamer.push(good);
    ASSERT_TRUE(pump([&] { return good->done; }));
    EXPECT_EQ(1, refused->executions.load());
}

TEST_F(StreamerTest, DestroyingReleasesQueuedServicesUnrun)
{
    wstest::online() = false;
    auto a = service();
    std::weak_ptr<TimedService> weak = a;
    {
        WebServicesStreamer streamer(10, 5.f);
        // Moving hands over the only strong reference, so whether weak expires depends on the
        // streamer alone.
        streamer.push(std::move(a));
    }
    EXPECT_TRUE(weak.expired());
}

} // namespace
