#pragma once
// Counts the games the player has won and, once, after "RateReminderStep"
// wins (3 when unset), asks the store to prompt for a rating. State lives in
// the user defaults: "WinningGameCount", "RateReminderStep", "AlreadyRatingApp".
// This platform's store has no rating prompt: the request is only recorded.
#include <memory>

namespace gx {
namespace extension {

class RateAppManager {
public:
    virtual ~RateAppManager() = default;
    static std::unique_ptr<RateAppManager> create();
    virtual void gameWon() = 0;
};

class RateAppManagerGeneric : public RateAppManager {
public:
    void gameWon() override;
};

} // namespace extension
} // namespace gx
