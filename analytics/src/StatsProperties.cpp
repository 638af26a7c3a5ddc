/*
 * Stores values in a property map under the exact types that the event writers recognise,
 * replacing a value already held for the key.
 */
#include "analytics/StatsProperties.h"

namespace VRN {

void setStatsProperty(StatsProperties& map, const std::string& key, const std::string& value) { map[key] = value; }
// Without this overload a string literal would convert to bool rather than std::string. Null is
// stored as empty text.
void setStatsProperty(StatsProperties& map, const std::string& key, const char* value)
{
    map[key] = std::string(value ? value : "");
}
void setStatsProperty(StatsProperties& map, const std::string& key, std::int32_t value) { map[key] = value; }
void setStatsProperty(StatsProperties& map, const std::string& key, float value) { map[key] = value; }
void setStatsProperty(StatsProperties& map, const std::string& key, std::int64_t value) { map[key] = value; }
void setStatsProperty(StatsProperties& map, const std::string& key, bool value) { map[key] = value; }

} // namespace VRN
