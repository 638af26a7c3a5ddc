/*
 * Moves the focus among the targets that the map reports, either in a direction or in list order.
 * Each step reads the targets again, keeps the first object of each one that the focus engine
 * accepts, and passes the chosen object to setFocus. The map is a plain pointer; without it there
 * are no targets.
 */
#include "kvingame/MapFocusManager.h"

#include "kvingame/GameMap.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace gx {
namespace extension {

namespace {
// World coordinates make nodes with different parents comparable.
GXPoint worldCentre(GXNode* node)
{
    const GXSize& s = node->getContentSize();
    return node->convertToWorldSpace(GXPoint(s.width / 2, s.height / 2));
}

// How far a target lies ahead in a direction (nearer along, straighter
// across is better); infinity outside the 45-degree cone.
float aheadScore(const GXPoint& d, Direction::Code code)
{
    float along = 0, across = 0;
    switch (code) {
    case Direction::Left:
        along = -d.x, across = d.y;
        break;
    case Direction::Right:
        along = d.x, across = d.y;
        break;
    case Direction::Up:
        along = d.y, across = d.x;
        break;
    case Direction::Down:
        along = -d.y, across = d.x;
        break;
    default:
        return std::numeric_limits<float>::infinity();
    }
    // The half-unit minimum drops targets level with or behind the origin.
    if (along <= 0.5f || std::fabs(across) > along)
        return std::numeric_limits<float>::infinity();
    // Sideways distance counts double. Going right, an offset of (100, 30) scores 160 and loses to
    // (150, 0) with 150, although it is nearer along the axis.
    return along + 2 * std::fabs(across);
}
} // namespace

MapFocusManager::MapFocusManager(kvapp::GameMap* map) : FocusManager(FocusEngineInterface::getInstance()), _map(map) {}

MapFocusManager::~MapFocusManager() = default;

void MapFocusManager::enterFocus(const Direction&, GXNode*)
{
    _targets.clear();
    if (_map)
        _targets = _map->getMapTargets();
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
    // A null object gives false, so callers can pass a failed search straight on.
    return object && setFocus(object, getContainer(), true, direction);
}

bool MapFocusManager::moveFocus(const Direction& direction, GXNode*)
{
    const std::vector<GXNode*> objects = targetObjects();
    GXNode* from = getFocused();
    if (objects.empty())
        return false;
    // With no focus yet, or when the focused object is no longer a target, any direction lands on
    // the first target.
    if (!from || std::find(objects.begin(), objects.end(), from) == objects.end())
        return focusTarget(objects.front(), direction);
    const GXPoint origin = worldCentre(from);
    GXNode* best = nullptr;
    float bestScore = std::numeric_limits<float>::infinity();
    for (GXNode* candidate : objects) {
        if (candidate == from)
            continue;
        const GXPoint c = worldCentre(candidate);
        const float score = aheadScore(GXPoint(c.x - origin.x, c.y - origin.y), direction.getDirectionCode());
        if (score < bestScore)
            best = candidate, bestScore = score;
    }
    // If no candidate lies inside the cone, best is still null: the focus stays put and the caller
    // gets false.
    return focusTarget(best, direction);
}

bool MapFocusManager::focusNextInOrder()
{
    const std::vector<GXNode*> objects = targetObjects();
    auto at = std::find(objects.begin(), objects.end(), getFocused());
    if (at == objects.end())
        return !objects.empty() && focusTarget(objects.front(), Direction::none());
    // The order doesn't wrap: on the last target this returns false and leaves the focus there.
    return std::next(at) != objects.end() && focusTarget(*std::next(at), Direction::none());
}

bool MapFocusManager::canTakeFocus() { return _map && !_map->getMapTargets().empty(); }

bool MapFocusManager::handleButtonEvent(const FocusButtonEvent& event)
{
    return event.button == static_cast<std::uint16_t>(GamepadButton::A);
}

void MapFocusManager::clearFocus()
{
    // The region highlights go together with the focus, before the base class clears its own
    // state.
    if (_map)
        _map->getRegionHighlights().removeAll();
    FocusManager::clearFocus();
}

} // namespace extension
} // namespace gx
