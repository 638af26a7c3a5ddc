/*
 * Connects the online part of the program to the play screen, which knows its online screens only
 * through registered factories. installOnlineScreens has to run before such an entry is used; it
 * also installs the in-game part, the lobby files and a class that is created by name.
 * makeOnlineGamesManager hands out the concrete manager under its base type.
 */
#include "kvonline/lobby/OnlineScreens.h"

#include "kvonline/arena/LobbySecrets.h"
#include "kvonline/arena/OnlineArenaScreen.h"
#include "kvonline/ingame/OnlineInGameController.h"
#include "kvonline/lobby/KV2OnlineGamesManager.h"
#include "kvonline/lobby/QuickOnlineGameSetupScreen.h"
#include "kvonline/lobby/PlayOnlineWithBuddiesScreen.h"
#include "kvonline/lobby/ResumeOnlineGamesScreen.h"
#include "kvonline/setup/GameDetailsController.h"

#include "kvoffline/PlayScreen.h"

namespace kvapp {

void installOnlineScreens()
{
    PlayScreen::registerOnlineScreen(PlayScreen::OnlineEntry::GamesInProgress, [] {
        // The temporary from create() lives to the end of the full expression, so the screen is
        // still held while the pointer to its base type is built from the raw one.
        return gx::GXObjectPtr<gx::GXScene>(ResumeOnlineGamesScreen::create().get());
    });
    // The quick game screen sends nothing (no quick game request exists).
    PlayScreen::registerOnlineScreen(PlayScreen::OnlineEntry::QuickOnlineGame, [] {
        return gx::GXObjectPtr<gx::GXScene>(QuickOnlineGameSetupScreen::create().get());
    });
    PlayScreen::registerOnlineScreen(PlayScreen::OnlineEntry::OnlineArena,
                                     [] { return gx::GXObjectPtr<gx::GXScene>(OnlineArenaScreen::create().get()); });
    PlayScreen::registerOnlineScreen(PlayScreen::OnlineEntry::PlayWithBuddies, [] {
        return gx::GXObjectPtr<gx::GXScene>(PlayOnlineWithBuddiesScreen::create().get());
    });
    installOnlineInGame();
    LobbySecrets::registerWrittenFiles();
    // The in-game information panel makes the details by name.
    GameDetailsController::dynClass().registerClass();
}

gx::GXObjectPtr<gx::extension::OnlineGamesManager> makeOnlineGamesManager()
{
    return gx::GXObjectPtr<gx::extension::OnlineGamesManager>(KV2OnlineGamesManager::create().get());
}

} // namespace kvapp
