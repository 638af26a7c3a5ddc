#include "analytics/PartnerSessionManager.h"

namespace VRN {

PartnerSessionManager::~PartnerSessionManager() = default;

SessionManagerFake& SessionManagerFake::getInstance()
{
    // Never destroyed: callers may still hold it while statics go away.
    static SessionManagerFake* instance = new SessionManagerFake();
    return *instance;
}

} // namespace VRN
