/*
 * Measures intervals with a steady clock and keeps named timers in a shared profiler. A timer
 * stamps its start time on construction, and the profiler's dictionary then holds it under its
 * name until it is released by name or with all the others. The profiler is created on first use
 * and kept until purged.
 */
#include "gx/GXProfiling.h"
#include "gx/GXDictionary.h"
#include "gx/GXLog.h"

#include <chrono>
#include <sstream>

namespace gx {

namespace {
GXProfiler* s_sharedProfiler = nullptr;
} // namespace

// The steady clock counts from an unspecified epoch, so these values suit differences, not dates.
int gettimeofday(gx_timeval* tp, void*) {
    if (!tp) return 0;
    auto us = std::chrono::duration_cast<std::chrono::microseconds>(
                  std::chrono::steady_clock::now().time_since_epoch())
                  .count();
    tp->tv_sec = static_cast<int>(us / 1000000);
    tp->tv_usec = static_cast<int>(us % 1000000);
    return 0;
}

int GXTime::gettimeofdayGX(gx_timeval* tp, void* tzp) {
    if (tp) gettimeofday(tp, tzp);
    return 0;
}

// From 1 s 500000 us to 2 s 250000 us gives 2250 - 1500 = 750 ms.
double GXTime::timersubGX(const gx_timeval* start, const gx_timeval* end) {
    if (!start || !end) return 0;
    return (end->tv_sec * 1000.0 + end->tv_usec / 1000.0) - (start->tv_sec * 1000.0 + start->tv_usec / 1000.0);
}

GXProfilingTimer::GXProfilingTimer(const std::string& name) : m_NameStr(name) {
    GXTime::gettimeofdayGX(&m_sStartTime, nullptr);
}

GXProfiler::GXProfiler() : m_pActiveTimers(new GXDictionary()) {}
GXProfiler::~GXProfiler() { m_pActiveTimers->release(); }

GXProfiler* GXProfiler::sharedProfiler() {
    if (!s_sharedProfiler) s_sharedProfiler = new GXProfiler();
    return s_sharedProfiler;
}

void GXProfiler::purgeSharedProfiler() {
    if (s_sharedProfiler) s_sharedProfiler->release();
    s_sharedProfiler = nullptr;
}

GXProfilingTimer* GXProfiler::createAndAddTimerWithName(const char* name) {
    auto* t = new GXProfilingTimer(name ? name : "");
    m_pActiveTimers->setObject(t, t->getName());
    // Drops the creator's reference, so the dictionary entry is what keeps the returned timer
    // alive.
    t->release();
    return t;
}

void GXProfiler::releaseTimer(const char* name) { m_pActiveTimers->removeObjectForKey(name ? name : ""); }
void GXProfiler::releaseAllTimers() { m_pActiveTimers->removeAllObjects(); }

void GXProfiler::displayTimers() {
    for (GXDictElement* e : m_pActiveTimers->elements()) {
        auto* t = static_cast<GXProfilingTimer*>(e->getObject());
        std::ostringstream os;
        os << t->getName() << ": avg time, " << t->m_dAverageTime << "ms";
        GXLog("%s", os.str().c_str());
    }
}

} // namespace gx
