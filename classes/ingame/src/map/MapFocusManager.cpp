/*
 * Moves keyboard and gamepad focus over the map's targets. Each step re-reads them from the map,
 * keeps those whose first node the focus engine accepts, and chooses the next by screen position
 * and region adjacency, or by list order. The pointers in _shown lead into _targets and run
 * parallel to the list targetObjects returns, so targetAhead needs the list from the latest
 * targetObjects call.
 */
#include "kvingame/map/MapFocusManager.h"

#include "kvingame/map/GameMap.h"

#include "gxext/focus/FocusEngine.h"
#include "gxext/focus/FocusableObject.h"

#include "kvdm/ExpansionUtil.h"
#include "kvdm/Game.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace gx {
namespace extension {

MapFocusManager::MapFocusManager(kvapp::GameMap* map) : FocusManager(FocusEngineInterface::getInstance()), _map(map) {}

MapFocusManager::~MapFocusManager() = default;

void MapFocusManager::enterFocus(const Direction& direction, GXNode*)
{
    // Without a map nothing below replaces the old targets, so they are dropped first.
    _targets.clear();
    if (_map)
        _targets = _map->getMapTargets();
    // The focus lands on a target, never on the map as a whole, where nothing would show it.
    const std::vector<GXNode*> objects = targetObjects();
    if (!objects.empty() && !getFocused())
        focusTarget(objects.front(), direction);
}

// Assigning _targets invalidates the pointers kept in _shown, which is why both are rebuilt
// together. Objects and _shown grow in step: the same index names a node and its target.
std::vector<GXNode*> MapFocusManager::targetObjects()
{
    // The targets follow the game: read again at each step.
    if (_map)
        _targets = _map->getMapTargets();
    std::vector<GXNode*> objects;
    _shown.clear();
    FocusEngineInterface* owner = getOwner();
    for (const kvapp::MapFocusTarget& target : _targets)
        if (!target.objects.empty() && owner && owner->canTakeFocus(target.objects.front(), getContainer())) {
            objects.push_back(target.objects.front());
            _shown.push_back(&target);
        }
    return objects;
}

namespace {
GXPoint centreOnScreen(GXNode* node)
{
    // World space makes nodes under different parents comparable.
    const GXSize& s = node->getContentSize();
    return node->convertToWorldSpace(GXPoint(s.width / 2, s.height / 2));
}
} // namespace

// Returns an index into candidates, or -1 when nothing lies ahead. Each pass runs only if the
// stricter one before it found nothing: neighbours within the cone, anything within the cone, then
// anything ahead.
int MapFocusManager::pickAhead(const std::vector<Candidate>& candidates, Direction::Code arrow)
{
    if (arrow == Direction::None)
        return -1;
    const float cone = std::cos(kNeighbourCone * 3.14159265f / 180);
    auto best = [&](bool neighboursOnly, float minCos, bool byBearing) {
        int found = -1;
        float bestCost = std::numeric_limits<float>::infinity();
        for (std::size_t i = 0; i < candidates.size(); ++i) {
            if (neighboursOnly && !candidates[i].neighbour)
                continue;
            float along = 0, across = 0;
            Direction::splitOffset(arrow, candidates[i].offset.x, candidates[i].offset.y, along, across);
            const float distance = std::hypot(along, across);
            // Drops what lies behind or level with the start. It also keeps the division from
            // meeting a zero distance.
            if (along <= 0.5f || along / distance < minCos)
                continue;
            // c is the cosine of the angle off the arrow. Outside bearing mode, a target straight
            // ahead at 100 costs 100, while one at 45 degrees and 60 away costs 60 / 0.5 = 120, so
            // the straight one wins.
            const float c = along / distance;
            // By bearing: the smallest angle, the nearer of two at the same.
            const float cost = byBearing ? (1 - c) * 1e6f + distance : distance / (c * c);
            if (cost < bestCost)
                found = int(i), bestCost = cost;
        }
        return found;
    };
    int pick = best(true, cone, true);
    if (pick < 0)
        pick = best(false, cone, false);
    // A cosine of 0.01 admits nearly 90 degrees to either side.
    if (pick < 0)
        pick = best(false, 0.01f, false);
    return pick;
}

GXNode* MapFocusManager::targetAhead(GXNode* from, const std::vector<GXNode*>& objects, Direction::Code arrow)
{
    const auto at = std::find(objects.begin(), objects.end(), from);
    // A start that is not in the list has no origin, so no candidate counts as its neighbour.
    const kvapp::MapFocusTarget* origin = at == objects.end() ? nullptr : _shown[std::size_t(at - objects.begin())];
    kvdm::Game* game = _map ? _map->getGame() : nullptr;
    const GXPoint centre = centreOnScreen(from);
    std::vector<Candidate> candidates;
    // Skipping the start shifts the indices, so nodes keeps pace with candidates: leaving out
    // object 1 of three puts object 2 at index 1.
    std::vector<GXNode*> nodes;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        if (objects[i] == from)
            continue;
        const GXPoint c = centreOnScreen(objects[i]);
        const kvdm::Region* region = _shown[i]->region;
        // Targets in the start's own region count as neighbours too, such as a stack and the
        // region under it.
        const bool neighbour =
            origin && origin->region && region && game &&
            (region == origin->region || kvdm::expansion::adjacent(game->getGameState(), origin->region, region));
        candidates.push_back({GXPoint(c.x - centre.x, c.y - centre.y), neighbour});
        nodes.push_back(objects[i]);
    }
    const int pick = pickAhead(candidates, arrow);
    return pick < 0 ? nullptr : nodes[std::size_t(pick)];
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
    // The focused node may have stopped being a target since the last step; the focus then
    // restarts at the first.
    if (!from || std::find(objects.begin(), objects.end(), from) == objects.end())
        return focusTarget(objects.front(), direction);
    return focusTarget(targetAhead(from, objects, direction.getDirectionCode()), direction);
}

bool MapFocusManager::focusNextInOrder()
{
    const std::vector<GXNode*> objects = targetObjects();
    auto at = std::find(objects.begin(), objects.end(), getFocused());
    if (at == objects.end())
        return !objects.empty() && focusTarget(objects.front(), Direction::none());
    // There is no wrapping: false at the last target leaves the focus where it is.
    return std::next(at) != objects.end() && focusTarget(*std::next(at), Direction::none());
}

bool MapFocusManager::focusPreviousInOrder()
{
    const std::vector<GXNode*> objects = targetObjects();
    auto at = std::find(objects.begin(), objects.end(), getFocused());
    if (at == objects.end())
        return !objects.empty() && focusTarget(objects.back(), Direction::none());
    return at != objects.begin() && focusTarget(*std::prev(at), Direction::none());
}

GXNode* MapFocusManager::lastInOrder()
{
    const std::vector<GXNode*> objects = targetObjects();
    return objects.empty() ? nullptr : objects.back();
}

bool MapFocusManager::canTakeFocus() { return _map && !_map->getMapTargets().empty(); }

bool MapFocusManager::handleButtonEvent(const FocusButtonEvent& event)
{
    // The A button counts as handled even when nothing is focused.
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
