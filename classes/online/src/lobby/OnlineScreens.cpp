#include "kvonline/lobby/OnlineScreens.h"

#include "kvonline/ingame/OnlineInGameController.h"
#include "kvonline/lobby/KV2OnlineGamesManager.h"
#include "kvonline/lobby/ResumeOnlineGamesScreen.h"
#include "kvonline/setup/GameDetailsController.h"

#include "kvoffline/PlayScreen.h"

namespace kvapp {

void installOnlineScreens()
{
    PlayScreen::registerOnlineScreen(PlayScreen::OnlineEntry::GamesInProgress, [] {
        return gx::GXObjectPtr<gx::GXScene>(ResumeOnlineGamesScreen::create().get());
    });
    installOnlineInGame();
    // The in-game information panel makes the details by name.
    GameDetailsController::dynClass().registerClass();
}

gx::GXObjectPtr<gx::extension::OnlineGamesManager> makeOnlineGamesManager()
{
    return gx::GXObjectPtr<gx::extension::OnlineGamesManager>(KV2OnlineGamesManager::create().get());
}

} // namespace kvapp
