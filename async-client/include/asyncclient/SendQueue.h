#pragma once
// The online client's queue of queries waiting to be sent: higher priority
// first, equal priorities in arrival order. Contract: touched only on the
// client's IO thread; sendTopQuery runs and removes the next Action (the
// caller has checked that no answer is pending); describe() lists the
// Actions with the next to send last.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace async {

class SendQueue {
public:
    struct Action {
        std::int16_t priority;
        std::function<void()> action;
        std::uint32_t sequence;
        std::string label;
        std::string describe() const;
    };

    void pushAction(std::int16_t priority, std::function<void()> action, const std::string& label);
    void sendTopQuery();
    std::string describe() const;
    std::size_t size() const { return _actions.size(); }
    // Drops every queued Action unrun and returns them, oldest first.
    std::vector<Action> takeAll();

private:
    std::vector<Action> _actions;
};

} // namespace async
