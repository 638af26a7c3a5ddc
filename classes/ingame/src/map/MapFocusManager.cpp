#include "kvingame/map/MapFocusManager.h"

#include "kvingame/map/GameMap.h"

#include "gxext/focus/FocusEngine.h"
#include "gxext/focus/FocusableObject.h"

#include <algorithm>

namespace gx {
namespace extension {

MapFocusManager::MapFocusManager(kvapp::GameMap* map) : FocusManager(FocusEngineInterface::getInstance()), _map(map) {}

MapFocusManager::~MapFocusManager() = default;

void MapFocusManager::enterFocus(const Direction& direction, GXNode*)
{
    _targets.clear();
    if (_map)
        _targets = _map->getMapTargets();
    // The focus lands on a target, never on the map as a whole, where nothing would show it.
    const std::vector<GXNode*> objects = targetObjects();
    if (!objects.empty() && !getFocused())
        focusTarget(objects.front(), direction);
}

std::vector<GXNode*> MapFocusManager::targetObjects()
{
    // The targets follow the game: read again at each step.
    if (_map)
        _targets = _map->getMapTargets();
    std::vector<GXNode*> objects;
    FocusEngineInterface* owner = getOwner();
    for (const kvapp::MapFocusTarget& target : _targets)
        if (!target.objects.empty() && owner && owner->canTakeFocus(target.objects.front(), getContainer()))
            objects.push_back(target.objects.front());
    return objects;
}

bool MapFocusManager::focusTarget(GXNode* object, const Direction& direction)
{
    return object && setFocus(object, getContainer(), true, direction);
}

bool MapFocusManager::moveFocus(const Direction& direction, GXNode*)
{
    const std::vector<GXNode*> objects = targetObjects();
    GXNode* from = getFocused();
    if (objects.empty())
        return false;
    if (!from || std::find(objects.begin(), objects.end(), from) == objects.end())
        return focusTarget(objects.front(), direction);
    return focusTarget(FocusSearch::nearestAhead(from, objects, direction.getDirectionCode()), direction);
}

bool MapFocusManager::focusNextInOrder()
{
    const std::vector<GXNode*> objects = targetObjects();
    auto at = std::find(objects.begin(), objects.end(), getFocused());
    if (at == objects.end())
        return !objects.empty() && focusTarget(objects.front(), Direction::none());
    return std::next(at) != objects.end() && focusTarget(*std::next(at), Direction::none());
}

bool MapFocusManager::canTakeFocus() { return _map && !_map->getMapTargets().empty(); }

bool MapFocusManager::handleButtonEvent(const FocusButtonEvent& event)
{
    if (event.button != static_cast<std::uint16_t>(GamepadButton::A))
        return false;
    // The focused region or stack acts (lift, drop) as a click on it would.
    if (FocusableObject* object = FocusableObject::fromNode(getFocused()))
        object->activate();
    return true;
}

void MapFocusManager::clearFocus()
{
    if (_map)
        _map->getRegionHighlights().removeAll();
    FocusManager::clearFocus();
}

} // namespace extension
} // namespace gx
