#pragma once
// What the program installs of the online screens: the play screen's
// online entries (games in progress: the resume screen; the online arena;
// games with buddies; quick online game),
// the online in-game controller of the game screens, and the game's online
// games manager, which the application installs at launch.
//
// Contract:
// - installOnlineScreens registers the entries and the controller; called
//   once at start-up, before the first screen.
// - makeOnlineGamesManager answers a new KV2OnlineGamesManager (the
//   application hands it to OnlineGamesManager::setInstance).
// - Main thread only.
#include "onlineui/games/OnlineGamesManager.h"

namespace kvapp {

void installOnlineScreens();
gx::GXObjectPtr<gx::extension::OnlineGamesManager> makeOnlineGamesManager();

} // namespace kvapp
