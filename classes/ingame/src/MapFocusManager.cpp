#include "kvingame/MapFocusManager.h"

#include "kvingame/GameMap.h"

namespace gx {
namespace extension {

MapFocusManager::MapFocusManager(kvapp::GameMap* map) : FocusManager(FocusEngineInterface::getInstance()), _map(map) {}

MapFocusManager::~MapFocusManager() = default;

void MapFocusManager::enterFocus(const Direction&, GXNode*)
{
    _targets.clear();
    if (_map)
        _targets = _map->getMapTargets();
}

bool MapFocusManager::canTakeFocus() { return _map && !_map->getMapTargets().empty(); }

bool MapFocusManager::handleButtonEvent(const FocusButtonEvent& event)
{
    return event.button == static_cast<std::uint16_t>(GamepadButton::A);
}

void MapFocusManager::clearFocus()
{
    if (_map)
        _map->getRegionHighlights().removeAll();
    FocusManager::clearFocus();
}

} // namespace extension
} // namespace gx
