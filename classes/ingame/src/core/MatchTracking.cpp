/*
 * Writes the active time of the current match into the shared tracker, then sends the match-stop
 * event.
 */
#include "kvingame/core/MatchTracking.h"

#include "kvapp/KV2Application.h"

#include "analytics/Tracker.h"
#include "gxmanagers/UserActivityTracking.h"

namespace kvapp {

void trackMatchStop()
{
    Tracking::Tracker& tracker = Tracking::Tracker::getInstance();
    KV2Application* app = KV2Application::sharedApplication();
    gx::UserActivityTracking* activity = app ? app->getUserActivityTracking() : nullptr;
    const std::string& matchId = tracker.events.get<Tracking::Match::match_session_id_field>();
    // Must be set before the send; -1 marks a time that could not be measured, with no application
    // or activity tracker.
    tracker.events.get<Tracking::Match::time_active_sec_field>() =
        static_cast<float>(activity ? activity->getActiveTime(matchId) : -1);
    tracker.sendMatchStop();
}

} // namespace kvapp
