/*
 * Gives game failures a category of their own, so that they travel in std::error_code and
 * std::system_error next to the standard library's codes.
 */
#pragma once
// Connection and data failures of a game as std::error_code values, and the
// rules version a client states.
#include <string>
#include <system_error>

namespace pb {
class PlayerVersion;
}

namespace VRN {
class Version;
}

namespace kvdm {

enum KvErrorCode : int {
    // Numbering starts at 1 because a std::error_code with value 0 tests as false, which means no
    // error.
    kClientDisconnected = 1,
    kCannotResumeGame = 2,
    kServerDisconnected = 3,
    kUnknownAuthError = 4,
    kAccessDenied = 5,
    kServerFull = 6,
    kNeedAuthentification = 7,
    kUnknownGameType = 8,
    kUnknownDevice = 9,
    kNotYourTurn = 10,
    kUnknownPlayer = 11,
    kUnknownGame = 12,
    kTooManyGamesAllowed = 13,
    kUnknownDeviceToken = 14,
    kMaintenanceMode = 15,
    kBadVersion = 16,
    kGameNotStarted = 17,
    kWrongGame = 18,
    kNoLocalPlayer = 19,
    kGameDataCorrupted = 20,
    kGameCorrupted = 21,
    kMessageOutOfBand = 22,
    kUnknownError = 23,
    kServerError = 24,
    kNotEnoughKarma = 25,
    kTooMayGames = 26,
    kGameFull = 27,
    kIgnored = 28,
    kIncorrectPassword = 29,
    kDuplicatePlayer = 30,
};

class kv_category_impl : public std::error_category {
public:
    const char* name() const noexcept override;
    std::string message(int code) const override;
};

// Categories compare by address, so two codes are equal only when both refer to the same category
// object.
const std::error_category& kv_category();
// Takes a plain int, so callers name it explicitly, as readingGameData does with
// kGameDataCorrupted.
std::error_code make_error_code(int code);

VRN::Version getRulesVersion();
void toPlayerVersion(const VRN::Version& version, pb::PlayerVersion& message);

} // namespace kvdm
