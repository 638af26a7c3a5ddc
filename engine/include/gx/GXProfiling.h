#pragma once
// Time values, interval measuring and named profiling timers.

#include "gx/GXObject.h"

#include <string>

namespace gx {

class GXDictionary;

struct gx_timeval {
    int tv_sec = 0;
    int tv_usec = 0;
    void invalidate() { tv_sec = tv_usec = 0; }
    bool isValid() const { return tv_sec != 0 || tv_usec != 0; }
};

// Seconds and microseconds of a monotonic high-resolution clock.
int gettimeofday(gx_timeval* tp, void* tzp);

class GXTime {
public:
    static int gettimeofdayGX(gx_timeval* tp, void* tzp);
    // Milliseconds from start to end; 0 when either is null.
    static double timersubGX(const gx_timeval* start, const gx_timeval* end);
};

class GXProfilingTimer : public GXObject {
public:
    explicit GXProfilingTimer(const std::string& name);
    const std::string& getName() const { return m_NameStr; }

    std::string m_NameStr;
    gx_timeval m_sStartTime;
    double m_dAverageTime = 0.0;
    double m_dMinTime = 10000.0;
    double m_dMaxTime = 0.0;
    double m_dTotalTime = 0.0;
    int m_uNumberOfCalls = 0;
};

class GXProfiler : public GXObject {
public:
    static GXProfiler* sharedProfiler();
    static void purgeSharedProfiler();
    ~GXProfiler() override;

    GXProfilingTimer* createAndAddTimerWithName(const char* name);
    void releaseTimer(const char* name);
    void releaseAllTimers();
    void displayTimers();
    GXDictionary* getActiveTimers() const { return m_pActiveTimers; }

private:
    GXProfiler();
    GXDictionary* m_pActiveTimers;
};

} // namespace gx
