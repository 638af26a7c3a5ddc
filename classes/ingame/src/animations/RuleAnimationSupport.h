#pragma once
// What the rule-event animations share: their sounds, the dock of a player,
// the landing point of a region in a node's space and the coin flip.
// Main thread only.
#include "kvingame/map/GameMap.h"
#include "kvingame/core/GameScreen.h"
#include "kvingame/docks/PlayerDockController.h"

#include "kvdm/Player.h"

#include "gx/GXActionCamera.h"

#include <sound/SoundManager.h>

namespace kvapp::ruleanim {

inline void playSound(const std::string& name, bool multipleOccurrences)
{
    VRN::SoundManager::getInstance()->play(name, VRN::SoundManager::kDefaultCategory, false, multipleOccurrences);
}

inline PlayerDockController* dockOf(GameScreen* screen, const kvdm::Player* player)
{
    return screen && player ? PlayerDockController::dockOf(*screen, *player) : nullptr;
}

// The region's drop point (where its stack stands) in the space of a node;
// the map's scroll and zoom are followed. The node's centre without a map.
inline gx::GXPoint regionDropPoint(GameScreen* screen, const kvdm::Region* region, gx::GXNode* space)
{
    GameMap* map = screen ? screen->getMap() : nullptr;
    if (!map || !region || !map->getMapContainer()) {
        const gx::GXSize size = space->getContentSize();
        return gx::GXPoint(size.width / 2, size.height / 2);
    }
    return space->convertToNodeSpace(map->getMapContainer()->convertToWorldSpace(map->getDropPosition(region)));
}

// A half turn of the coin about the vertical axis.
inline gx::GXActionInterval* flip(float duration, float fromAngle)
{
    gx::kmVec3 axis{0, 1, 0};
    return gx::GXRotateCamera::create(duration, axis, 0, fromAngle, fromAngle + 180);
}

} // namespace kvapp::ruleanim
