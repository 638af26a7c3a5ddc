/*
 * Counts won games in the user defaults until the reminder step is reached, then sets a flag that
 * stops the counting.
 */
#include "gxmanagers/RateAppManager.h"

#include "gx/GXUserDefault.h"

namespace gx {
namespace extension {

std::unique_ptr<RateAppManager> RateAppManager::create() { return std::make_unique<RateAppManagerGeneric>(); }

void RateAppManagerGeneric::gameWon()
{
    GXUserDefault* defaults = GXUserDefault::sharedUserDefault();
    if (defaults->getBoolForKey("AlreadyRatingApp", false))
        return;
    const int count = defaults->getIntegerForKey("WinningGameCount", 0);
    // With the default step of 3, two wins store 1 and 2; the third sets the flag.
    if (count + 1 < defaults->getIntegerForKey("RateReminderStep", 3)) {
        defaults->setIntegerForKey("WinningGameCount", count + 1);
        return;
    }
    defaults->setBoolForKey("AlreadyRatingApp", true);
}

} // namespace extension
} // namespace gx
