/*
 * Turns integer codes of local play into std::error_code values tied to one shared category, whose
 * message() looks the text up in a table.
 */
#include "vrnlocal/LocalError.h"

namespace VRN {

const char* local_category_impl::name() const noexcept { return "local_category"; }

std::string local_category_impl::message(int value) const
{
    // The position in this table is the code, so 12 yields "Timed Out"; inserting or reordering
    // texts changes what existing codes mean.
    static const char* const kTexts[] = {
        "",
        "Client disconnected",
        "No Matching Server Uuid",
        "Kicked Out",
        "No More Available Seat",
        "Cannot Decode Peer Header",
        "Cannot Demultiplex",
        "Game Already Started",
        "Unknown",
        "Not Connected",
        "Invalid Parameter",
        "Unsupported",
        "Timed Out",
        "Cancelled",
        "Unavailable",
        "Game Aborted",
        "All Players Left",
        "Local player left",
        "Bad protocol version",
        "Outdated rules engine version",
        "Recent rules engine version",
    };
    if (value < 0 || value >= static_cast<int>(sizeof(kTexts) / sizeof(kTexts[0])))
        return "Unknow Error code";
    return kTexts[value];
}

const std::error_category& local_category()
{
    // Error categories compare by address, so equal codes need this single instance.
    static const local_category_impl instance;
    return instance;
}

std::error_code make_local_error_code(int32_t value)
{
    return std::error_code(value, local_category());
}

} // namespace VRN
