/*
 * Keeps the game's password in a file of its own under the writable path, apart from the user
 * defaults.
 */
#include "kvonline/arena/LobbySecrets.h"

#include "gx/GXFileUtils.h"
#include "gx/GXWrittenFiles.h"

#include <VRN/DurableFiles.h>

#include <boost/log/trivial.hpp>

#include <cstdio>

namespace kvapp {

std::string LobbySecrets::path() { return gx::GXFileUtils::sharedFileUtils()->getWritablePath() + kFileName; }

void LobbySecrets::registerWrittenFiles()
{
    // Registers the same name and size limit that getGamePassword reads with, so the two stay in
    // step.
    gx::WrittenFiles::registerFiles("LobbySecrets", {{kFileName, kMaxFileBytes}});
}

// The file holds the password's bytes and nothing else.
std::string LobbySecrets::getGamePassword()
{
    std::string password;
    VRN::readOwnFileOrKeepAside(path(), kMaxFileBytes, true, password, "LobbySecrets");
    return password;
}

bool LobbySecrets::setGamePassword(const std::string& password)
{
    // An empty password means none: the file is removed, and true comes back even if there was
    // none.
    if (password.empty()) {
        std::remove(path().c_str());
        return true;
    }
    std::string error;
    if (VRN::writePrivateFileDurably(path(), password.data(), password.size(), &error))
        return true;
    BOOST_LOG_TRIVIAL(error) << "LobbySecrets - the game's password could not be kept: " << error;
    return false;
}

} // namespace kvapp
