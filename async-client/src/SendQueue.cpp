/*
 * Holds actions sorted so that the next one to send is last: pushAction numbers and sorts,
 * sendTopQuery removes and runs one per call, and takeAll empties the queue without running
 * anything. The vector has no lock here, so calls on one queue must not overlap.
 */
#include "asyncclient/SendQueue.h"

#include "Loggers.h"

#include <algorithm>
#include <atomic>

namespace async {
namespace {

// One sequence for the whole process, as queries of every client share it.
std::atomic<std::uint32_t> queueSequence{0};

// Higher priority is sent first, equal priorities in order of arrival. With #5 at priority 1 and
// #6 and #7 at priority 3, the vector is #5, #7, #6, and #6 goes first.
bool sendsLater(const SendQueue::Action& x, const SendQueue::Action& y)
{
    return x.priority < y.priority || (x.priority == y.priority && x.sequence > y.sequence);
}

} // namespace

std::string SendQueue::Action::describe() const { return label + " as " + std::to_string(sequence); }

void SendQueue::pushAction(std::int16_t priority, std::function<void()> action, const std::string& label)
{
    const std::uint32_t sequence = ++queueSequence;
    _actions.push_back(Action{priority, std::move(action), sequence, label});
    std::sort(_actions.begin(), _actions.end(), sendsLater);
    BOOST_LOG_SEV(detail::clientLog(), detail::Severity::debug)
        << "SendQueue::pushAction [end] " << label << " now " << describe();
}

void SendQueue::sendTopQuery()
{
    std::string sent = "nothing";
    if (!_actions.empty()) {
        // Taken out before it runs, so the action may push others without disturbing the one in
        // use.
        Action top = std::move(_actions.back());
        _actions.pop_back();
        sent = top.describe();
        BOOST_LOG_SEV(detail::clientLog(), detail::Severity::debug) << "sending priority action #" << top.sequence;
        top.action();
    }
    BOOST_LOG_SEV(detail::clientLog(), detail::Severity::debug)
        << "SendQueue::sendTopQuery [end] " << sent << " now " << describe();
}

std::string SendQueue::describe() const
{
    std::string text = "[";
    for (const auto& action : _actions)
        text += action.describe() + ",";
    return text + "]";
}

std::vector<SendQueue::Action> SendQueue::takeAll()
{
    // Walks backwards, so the caller gets the actions in sending order.
    std::vector<Action> taken(std::make_move_iterator(_actions.rbegin()), std::make_move_iterator(_actions.rend()));
    _actions.clear();
    return taken;
}

} // namespace async
