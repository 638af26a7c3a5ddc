#pragma once
// What the lobby screens keep that only the player may read: the password
// of the player's private arena game, in "LobbySecrets" in the writable
// folder (mode 0600, replaced durably), never in the user defaults.
//
// Contract: an empty password removes it; a missing or damaged file holds
// nothing. Main thread only.
#include <string>

namespace kvapp {

class LobbySecrets {
public:
    static std::string path();
    static std::string getGamePassword();
    // False when the file could not be written.
    static bool setGamePassword(const std::string& password);
};

} // namespace kvapp
