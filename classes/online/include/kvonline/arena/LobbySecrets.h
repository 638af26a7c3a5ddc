#pragma once
// What the lobby screens keep that only the player may read: the password
// of the player's private arena game, in "LobbySecrets" in the writable
// folder (mode 0600, replaced durably), never in the user defaults.
//
// Contract: an empty password removes it; a missing or damaged file holds
// nothing, and anything there but an owner-only regular file of at most
// 64 KiB (a link, a FIFO, a device, a folder) is kept aside unread. Main
// thread only.
#include <cstddef>
#include <string>

namespace kvapp {

class LobbySecrets {
public:
    static constexpr const char* kFileName = "LobbySecrets";
    // A game's password is a few characters.
    static constexpr std::size_t kMaxFileBytes = 64 * 1024;
    static std::string path();
    // Registers the file with gx::WrittenFiles: called once at start-up.
    static void registerWrittenFiles();
    static std::string getGamePassword();
    // False when the file could not be written.
    static bool setGamePassword(const std::string& password);
};

} // namespace kvapp
