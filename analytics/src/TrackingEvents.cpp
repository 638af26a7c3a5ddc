/*
 * Translates the numeric codes of event fields into the words that are reported, names events, and
 * joins lists into one text. Each vocabulary is a table whose codes are the positions of its
 * words, built by makeTable and read through lookUp.
 */
#include "analytics/TrackingEvents.h"

#include <algorithm>
#include <initializer_list>
#include <unordered_map>

namespace Tracking {

namespace {

using Table = std::unordered_map<std::int32_t, std::string>;

// Codes count up from 0 in list order: for LaunchMethod, 0 is boot, 1 resume, 2 notification and 3
// the empty text. Inserting or moving a word therefore shifts the codes of those after it, which
// have to match the constants used by callers.
Table makeTable(std::initializer_list<const char*> texts)
{
    Table table;
    std::int32_t code = 0;
    for (const char* text : texts)
        table.emplace(code++, text);
    return table;
}

// An unknown code gives an empty text, just as the last entry of each vocabulary does. The
// returned reference stays valid because the tables and none are static.
const std::string& lookUp(const Table& table, std::int32_t code)
{
    static const std::string none;
    auto it = table.find(code);
    return it == table.end() ? none : it->second;
}

} // namespace

// Function-local statics: built once, on first use, safely from any thread.
#define TRACKING_VOCABULARY_TEXTS(NAME, ...)                                                                           \
    const std::string& NAME::text(std::int32_t code)                                                                   \
    {                                                                                                                  \
        static const Table table = makeTable({__VA_ARGS__});                                                           \
        return lookUp(table, code);                                                                                    \
    }

TRACKING_VOCABULARY_TEXTS(ConnectionType, "carrier_data_network", "local_area_network", "no_connection", "")
TRACKING_VOCABULARY_TEXTS(EndReason, "match_completed", "network_error", "time_up", "quit", "resign", "")
TRACKING_VOCABULARY_TEXTS(FirstParty, "Steam", "AppStore", "GooglePlay", "Mac_AppStore", "Standelone",
                          "Standelone_Humble_Bundle", "Epic", "Amazon_AppStore", "Nintendo", "Microsoft_windowsstore",
                          "Microsoft_xbla", "Microsoft_gamepass", "Sony", "Sony PSNow", "")
TRACKING_VOCABULARY_TEXTS(LaunchMethod, "boot", "resume", "notification", "")
TRACKING_VOCABULARY_TEXTS(LobbyAction, "create", "join", "join_invite", "resume", "")
TRACKING_VOCABULARY_TEXTS(Mode, "solo", "facetoface", "passandplay", "local", "online", "tutorial", "")
TRACKING_VOCABULARY_TEXTS(ObserverAccess, "friends_only", "everyone", "")
TRACKING_VOCABULARY_TEXTS(Platform, "ios", "android", "uwp_pc", "uwp_xbox", "windows", "macos", "Linux", "Switch",
                          "ps4", "")
TRACKING_VOCABULARY_TEXTS(PlayerResult, "victory", "defeat", "draw", "")
TRACKING_VOCABULARY_TEXTS(SignupPath, "organic", "enter_online", "")
TRACKING_VOCABULARY_TEXTS(StepStatus, "completed", "failed", "quit", "")

#undef TRACKING_VOCABULARY_TEXTS

const char* eventName(const Event& event)
{
    return std::visit([](const auto& e) { return std::decay_t<decltype(e)>::name; }, event);
}

// Sorts a copy by byte value, so the input order does not matter and capitals come first: b, a, C
// gives C,a,b. An empty list gives an empty text.
std::string joinSorted(const std::vector<std::string>& texts)
{
    std::vector<std::string> sorted(texts);
    std::sort(sorted.begin(), sorted.end());
    std::string out;
    for (const auto& text : sorted) {
        // Compares addresses, not texts, so the commas stay right when the first entry is empty or
        // repeated.
        if (&text != &sorted.front())
            out += ",";
        out += text;
    }
    return out;
}

} // namespace Tracking
