/*
 * Defines the error category of the library, with its texts, and the helpers that report the rules
 * version. make_error_code ties a numeric code to the one category object, whose message method
 * later turns that code into text.
 */
#include "kvdm/ErrorCodes.h"

#include <VRN/Version.h>

#include "gameObjects.pb.h"

namespace kvdm {

const char* kv_category_impl::name() const noexcept
{
    return "kestrevale";
}

std::string kv_category_impl::message(int code) const
{
    // The position in the table is the error code, so entries must keep their order: code 11 gives
    // "Unknown player". Entry 0 is a filler, and a new entry at the end also needs the upper bound
    // of 30 below raised.
    static const char* const messages[] = {
        "",
        "Client disconnected",
        "Cannot resume game",
        "Server disconnected",
        "Unknown Auth Error",
        "Access Denied",
        "Server Full",
        "Need Authentification",
        "Unknown Game Type",
        "Unknown Device",
        "Not your turn",
        "Unknown player",
        "Unknown game",
        "You have reached the maximum number of games allowed.\nPlease finish some of your ongoing games.",
        "Unknown devive token",
        "Maintenance Mode",
        "Bad version",
        "Game not started",
        "Wrong game",
        "No local player",
        "Game data is corrupted",
        "Game is corrupted",
        "Message received out of band",
        "Unknown error",
        "Server error",
        "Not enough Karma",
        "Too may games",
        "Game full",
        "You have been ignored",
        "The password is incorrect",
        "Duplicate Player",
    };
    if (code < 1 || code > 30)
        return std::string();
    return messages[code];
}

const std::error_category& kv_category()
{
    // Error categories compare by address, so every code has to refer to this single instance for
    // comparisons to hold.
    static const kv_category_impl instance;
    return instance;
}

std::error_code make_error_code(int code)
{
    return std::error_code(code, kv_category());
}

VRN::Version getRulesVersion()
{
    return VRN::getApplicationVersion();
}

void toPlayerVersion(const VRN::Version& version, pb::PlayerVersion& message)
{
    message.set_major(static_cast<int32_t>(version.getMajor()));
    message.set_minor1(static_cast<int32_t>(version.getMinor()));
    message.set_minor2(static_cast<int32_t>(version.getPatch()));
}

} // namespace kvdm
