#pragma once
// The engine's scheduler, or null before the director exists (periodic
// work of the online layer is then simply not scheduled).
#include "gx/GXDirector.h"
#include "gx/GXScheduler.h"

namespace gx {
namespace extension {

inline GXScheduler* onlineScheduler()
{
    return GXDirector::hasSharedInstance() ? GXDirector::sharedDirector()->getScheduler() : nullptr;
}

} // namespace extension
} // namespace gx
