#pragma once
// The error category of local-network play (every failure there is one of
// its codes, with a fixed message per code) and the keys of the outgame
// messages and advertised records that the devices exchange.
#include <cstdint>
#include <string>
#include <system_error>

namespace VRN {

// Every failure of local-network play is a code of this one category.
class local_category_impl : public std::error_category {
public:
    const char* name() const noexcept override;
    std::string message(int value) const override;
};

const std::error_category& local_category();
std::error_code make_local_error_code(int32_t value);

enum LocalErrorCode : int32_t {
    kLocalSuccess = 0,
    kLocalClientDisconnected = 1,
    kLocalNoMatchingServerUuid = 2,
    kLocalKickedOut = 3,
    kLocalNoMoreAvailableSeat = 4,
    kLocalCannotDecodePeerHeader = 5,
    kLocalCannotDemultiplex = 6,
    kLocalGameAlreadyStarted = 7,
    kLocalUnknown = 8,
    kLocalNotConnected = 9,
    kLocalInvalidParameter = 10,
    kLocalUnsupported = 11,
    kLocalTimedOut = 12,
    kLocalCancelled = 13,
    kLocalUnavailable = 14,
    kLocalGameAborted = 15,
    kLocalAllPlayersLeft = 16,
    kLocalLocalPlayerLeft = 17,
    kLocalBadProtocolVersion = 18,
    kLocalOutdatedRulesEngine = 19,
    kLocalRecentRulesEngine = 20,
    kLocalServerNotStarted = 21,
};

// Keys of outgame messages and of the advertised records.
namespace LocalKeys {
inline constexpr const char* kPlayerName = "PlayerName";
inline constexpr const char* kPlayerColorIndex = "PlayerColorIndex";
inline constexpr const char* kDataPicture = "DataPicture";
inline constexpr const char* kDataLength = "DataLength";
inline constexpr const char* kDataFormat = "DataFormat";
inline constexpr const char* kDataWidth = "DataWidth";
inline constexpr const char* kDataHeight = "DataHeight";
inline constexpr const char* kSeatIndex = "SeatIndex";
inline constexpr const char* kSeatName = "SeatName";
inline constexpr const char* kNewHumanPlayer = "NewHumanPlayer";
inline constexpr const char* kNoMoreAvailableSeat = "NoMoreAvailableSeat";
inline constexpr const char* kTrophyUnlocked = "TrophyUnlocked";

inline constexpr const char* kUuid = "uuid";
inline constexpr const char* kVersion = "version";
inline constexpr const char* kOpaque = "opaque";
inline constexpr const char* kGameStatus = "gameStatus";
inline constexpr const char* kExpectedPlayers = "expectedPlayers";
inline constexpr const char* kPlatform = "platform";
} // namespace LocalKeys

} // namespace VRN
