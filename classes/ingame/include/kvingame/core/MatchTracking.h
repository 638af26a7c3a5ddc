#pragma once
// Ends the current match for analytics: the MATCH_STOP event of the
// tracker's match record, with the time the player was active in it.
//
// Contract:
// - Main thread only. time_active_sec becomes the active seconds the
//   application's activity tracking counted for the record's
//   match_session_id (-1 when it counted none or there is no application);
//   every other field is sent as the record holds it.
namespace kvapp {

void trackMatchStop();

} // namespace kvapp
