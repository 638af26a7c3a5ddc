/*
 * Covers the order in which SendQueue runs its queued actions and the shared io thread's ability
 * to outlive a failing handler. Actions are pushed with a priority and a label, and each
 * sendTopQuery call runs one of them.
 */
#include "asyncclient/IOService.h"
#include "asyncclient/SendQueue.h"

#include <testsupport/Processes.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <regex>

TEST(SendQueue, HigherPriorityFirstThenArrivalOrder)
{
    async::SendQueue queue;
    std::string sent;
    const std::pair<const char*, std::int16_t> pushes[] = {{"A", 0}, {"B", 10}, {"C", 0}, {"D", -10}, {"E", 10}};
    for (const auto& [label, priority] : pushes)
        queue.pushAction(
            priority, [&sent, label = std::string(label)]() { sent += label; }, label);
    // B and E have priority 10 and go first in arrival order, then A and C at 0, then D at -10.
    while (queue.size() != 0)
        queue.sendTopQuery();
    EXPECT_EQ(sent, "BEACD");
    queue.sendTopQuery(); // empty: nothing runs
    EXPECT_EQ(sent, "BEACD");
}

TEST(SendQueue, DescribeListsTheNextToSendLast)
{
    async::SendQueue queue;
    EXPECT_EQ(queue.describe(), "[]");
    queue.pushAction(
        0, []() {}, "A");
    queue.pushAction(
        10, []() {}, "B");
    const std::regex expected(R"(\[A as (\d+),B as (\d+),\])");
    std::smatch match;
    const std::string text = queue.describe();
    ASSERT_TRUE(std::regex_match(text, match, expected)) << text;
    // Entries are numbered in order of arrival, so B's number is one above A's although B is sent
    // first.
    EXPECT_EQ(std::stoul(match[2]), std::stoul(match[1]) + 1);
}

TEST(IOService, NamedThreadSurvivesAThrowingHandler)
{
    auto io = VRN::IOService::instance().context();
    asio::post(*io, []() { throw std::runtime_error("boom"); });
    std::promise<void> ran;
    // This handler is queued behind the throwing one, so it runs only if the thread caught the
    // exception and went on.
    asio::post(*io, [&ran]() { ran.set_value(); });
    EXPECT_EQ(ran.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
    auto names = testsupport::threadNames();
    EXPECT_NE(std::find(names.begin(), names.end(), "AsyncSession"), names.end());
}
