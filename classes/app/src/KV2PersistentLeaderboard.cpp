#include "kvapp/KV2PersistentLeaderboard.h"

#include "kvapp/ApplicationBase.h"

#include "gx/GXWrittenFiles.h"

namespace kvapp {

namespace {

const char* storageName(int32_t gameMode)
{
    switch (gameMode) {
    case 0:
        return "Solo";
    case 1:
    case 2:
    case 3:
        return "PassAndPlay";
    default:
        return nullptr;
    }
}

} // namespace

KV2PersistentLeaderboard::KV2PersistentLeaderboard(int32_t gameMode, int32_t playerCount)
    : gx::PersistentLeaderboard(leaderboardId(gameMode, playerCount)), _gameMode(gameMode), _playerCount(playerCount)
{}

std::shared_ptr<KV2PersistentLeaderboard> KV2PersistentLeaderboard::create(int32_t gameMode, int32_t playerCount)
{
    auto table = std::make_shared<KV2PersistentLeaderboard>(gameMode, playerCount);
    table->load();
    return table;
}

std::string KV2PersistentLeaderboard::leaderboardId(int32_t gameMode, int32_t playerCount)
{
    const char* name = storageName(gameMode);
    if (!name)
        return std::string();
    return std::string("kv-") + name + "-" + std::to_string(playerCount) + "Players";
}

void KV2PersistentLeaderboard::registerWrittenFiles()
{
    std::vector<gx::WrittenFiles::File> files;
    // Solo, and the modes that share the pass-and-play tables; a game seats two to five players.
    for (int32_t mode : {0, 2})
        for (int32_t players = 2; players <= 5; ++players)
            files.push_back({fileNameOf(leaderboardId(mode, players)), kMaxFileBytes});
    // Every other mode's table.
    files.push_back({fileNameOf(leaderboardId(4, 0)), kMaxFileBytes});
    gx::WrittenFiles::registerFiles("KV2PersistentLeaderboard", std::move(files));
}

std::string KV2PersistentLeaderboard::onlineLeaderboardName(int32_t gameMode, int32_t playerCount)
{
    if (gameMode != 0)
        return std::string();
    return "com.vornhale.kv-solo-" + std::to_string(playerCount) + "-Players";
}

std::string KV2PersistentLeaderboard::getGameCode() const
{
    VRN::ApplicationBase* application = VRN::ApplicationBase::sharedApplication();
    // The game's own code when no application runs (tools, tests).
    return application ? application->getGameCode() : std::string("KV");
}

} // namespace kvapp
