#pragma once
// Texts of durations (turn clocks, time-out choices) from the localised
// formats "NbDays_Format", "NbHours_Format", "NbMinutes_Format",
// "NbSeconds_Format" and their "_ShortFormat" variants, each taking the
// number; a long text of one takes "NbDay_Format", "NbHour_Format",
// "NbMinute_Format" or "NbSecond_Format" where the string pool has it ("1
// minute", "10 minutes"); a format missing from the string pool falls back
// to "%d".
//
// Contract:
// - Units: 3 days, 2 hours, 1 minutes, 0 seconds. Nothing is rounded.
// - formatDuration: style 0 short texts, 2 long, 1 short when more than one
//   unit is shown; units that are zero are skipped and do not count; at
//   most maxUnits units (0 means 1, at most 4), separated by one blank; 0 s
//   gives the empty text.
#include <cstdint>
#include <string>
#include <utility>

namespace gx {
namespace extension {

enum DurationUnit : int { DurationSeconds = 0, DurationMinutes = 1, DurationHours = 2, DurationDays = 3 };

// (unit, whole value) of the largest unit the duration reaches.
std::pair<DurationUnit, std::int64_t> largestDurationUnit(std::int64_t seconds);
// The duration cut to its largest unit: 5000 s gives 3600 s.
std::int64_t truncateDurationToLargestUnit(std::int64_t seconds);
std::string formatDurationUnit(DurationUnit unit, std::int64_t value, bool shortForm);
std::string formatDurationInLargestUnit(std::int64_t seconds, bool shortForm);
std::string formatDuration(std::int64_t seconds, int style, unsigned maxUnits);

} // namespace extension
} // namespace gx
