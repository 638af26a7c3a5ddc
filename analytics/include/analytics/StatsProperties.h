#pragma once
// Property maps of the stats tracker's events: text keys, in key order, to
// loosely typed values. The types handled are unsigned and signed 32-bit,
// signed 64-bit, float, bool and text; others travel but are skipped where
// a map is written or described.
#include <boost/any.hpp>

#include <cstdint>
#include <map>
#include <string>

namespace VRN {

using StatsProperties = std::map<std::string, boost::any>;

// Each stores the value under the key, replacing an earlier one.
void setStatsProperty(StatsProperties& map, const std::string& key, const std::string& value);
void setStatsProperty(StatsProperties& map, const std::string& key, const char* value);
void setStatsProperty(StatsProperties& map, const std::string& key, std::int32_t value);
void setStatsProperty(StatsProperties& map, const std::string& key, float value);
void setStatsProperty(StatsProperties& map, const std::string& key, std::int64_t value);
void setStatsProperty(StatsProperties& map, const std::string& key, bool value);

} // namespace VRN
