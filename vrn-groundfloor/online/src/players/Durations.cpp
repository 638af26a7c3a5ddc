/*
 * Turns a count of seconds into text, either as its largest unit alone or as several units in a
 * row. The functions share tables indexed by DurationUnit, from seconds at 0 up to days at 3, and
 * both duration formatters end in formatDurationUnit, which picks the wording.
 */
#include "onlineui/players/Durations.h"

#include "common/Texts.h"

#include "VRN/StringUtils.h"

#include <algorithm>

namespace gx {
namespace extension {

namespace {
const std::int64_t kUnitSeconds[] = {1, 60, 3600, 86400};
const char* const kLongKeys[] = {"NbSeconds_Format", "NbMinutes_Format", "NbHours_Format", "NbDays_Format"};
// Said of one: "1 minute", where the plain text says "10 minutes".
const char* const kSingularKeys[] = {"NbSecond_Format", "NbMinute_Format", "NbHour_Format", "NbDay_Format"};
const char* const kShortKeys[] = {"NbSeconds_ShortFormat", "NbMinutes_ShortFormat", "NbHours_ShortFormat",
                                  "NbDays_ShortFormat"};

// The value of every unit, days first.
void split(std::int64_t seconds, std::int64_t (&values)[4])
{
    // The remainders drop the larger units first: 93784 gives 1 day, 2 hours, 3 minutes and 4
    // seconds.
    values[DurationDays] = seconds / 86400;
    values[DurationHours] = seconds % 86400 / 3600;
    values[DurationMinutes] = seconds % 3600 / 60;
    values[DurationSeconds] = seconds % 60;
}
} // namespace

// Walks down from days, so 7384 gives hours and 2. A value under 60, negatives included, falls
// through to seconds unchanged.
std::pair<DurationUnit, std::int64_t> largestDurationUnit(std::int64_t seconds)
{
    for (int unit = DurationDays; unit > DurationSeconds; --unit)
        if (seconds >= kUnitSeconds[unit])
            return {static_cast<DurationUnit>(unit), seconds / kUnitSeconds[unit]};
    return {DurationSeconds, seconds};
}

std::int64_t truncateDurationToLargestUnit(std::int64_t seconds)
{
    const auto [unit, value] = largestDurationUnit(seconds);
    return value * kUnitSeconds[unit];
}

std::string formatDurationUnit(DurationUnit unit, std::int64_t value, bool shortForm)
{
    const int index = std::clamp(static_cast<int>(unit), 0, 3);
    auto text = [](const char* key) {
        // A text equal to its key counts as not found, which lets the fallbacks below take over:
        // singular, then plural or short, then the bare number.
        const std::string found = onlineText(key);
        return found == key ? std::string() : found;
    };
    std::string format = !shortForm && value == 1 ? text(kSingularKeys[index]) : std::string();
    if (format.empty())
        format = text(shortForm ? kShortKeys[index] : kLongKeys[index]);
    if (format.empty())
        format = "%d";
    return StringUtils::format(format.c_str(), value);
}

std::string formatDurationInLargestUnit(std::int64_t seconds, bool shortForm)
{
    const auto [unit, value] = largestDurationUnit(seconds);
    return formatDurationUnit(unit, value, shortForm);
}

std::string formatDuration(std::int64_t seconds, int style, unsigned maxUnits)
{
    const unsigned limit = maxUnits == 0 ? 1 : std::min(maxUnits, 4u);
    std::int64_t values[4];
    split(seconds, values);
    bool shortForm = style == 0;
    // Counts the units the loop below will show, so style 1 stays long for one unit and turns
    // short for more: with a limit of 2, 3600 is long and 3660 short.
    if (style == 1) {
        unsigned counted = 0;
        for (int unit = DurationDays; unit >= DurationSeconds && counted < limit; --unit)
            counted += values[unit] != 0 ? 1 : 0;
        shortForm = counted > 1;
    }
    std::string text;
    unsigned shown = 0;
    for (int unit = DurationDays; unit >= DurationSeconds && shown < limit; --unit) {
        // Empty units use up none of the limit: 3605 with two units shows hours and seconds. A
        // duration of 0 gives an empty text.
        if (values[unit] == 0)
            continue;
        if (!text.empty())
            text += ' ';
        text += formatDurationUnit(static_cast<DurationUnit>(unit), values[unit], shortForm);
        ++shown;
    }
    return text;
}

} // namespace extension
} // namespace gx
