#include "kvonline/arena/LobbySecrets.h"

#include "gx/GXFileUtils.h"

#include <VRN/DurableFiles.h>

#include <boost/log/trivial.hpp>

#include <cstdio>
#include <fstream>
#include <iterator>

namespace kvapp {

std::string LobbySecrets::path() { return gx::GXFileUtils::sharedFileUtils()->getWritablePath() + "LobbySecrets"; }

// The file holds the password's bytes and nothing else.
std::string LobbySecrets::getGamePassword()
{
    std::ifstream in(path(), std::ios::binary);
    if (!in)
        return std::string();
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool LobbySecrets::setGamePassword(const std::string& password)
{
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
