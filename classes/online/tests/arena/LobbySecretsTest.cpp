// The private game's password file when something else has taken its name:
// no password is read from it, at once, it is kept aside, and the next
// password is kept in a new owner-only file. Each case runs in a child with
// a save folder of its own, which must be done within seconds.
#include "kvonline/arena/LobbySecrets.h"

#include "testsupport/Files.h"
#include "testsupport/Processes.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>

namespace {

TEST(LobbySecretsTest, AnythingButAnOwnerOnlyFileHoldsNoPasswordAndIsKeptAside)
{
    for (const auto& thing : testsupport::thingsInPlaceOfAFile()) {
        testsupport::TempDir home;
        const int code = testsupport::runInChild(
            [&] {
                setenv("XDG_DATA_HOME", home.path().c_str(), 1);
                const std::string path = kvapp::LobbySecrets::path();
                if (path.rfind(home.path(), 0) != 0 || !thing.make(path))
                    return 2;
                if (!kvapp::LobbySecrets::getGamePassword().empty())
                    return 3;
                struct stat aside {};
                if (::lstat((path + ".unreadable").c_str(), &aside) != 0)
                    return 4;
                if (!kvapp::LobbySecrets::setGamePassword("pw2") || kvapp::LobbySecrets::getGamePassword() != "pw2")
                    return 5;
                return 0;
            },
            std::chrono::seconds(10));
        EXPECT_EQ(code, 0) << thing.name;
    }
}

} // namespace
