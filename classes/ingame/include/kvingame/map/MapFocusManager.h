#pragma once
// Keyboard and gamepad focus over the map: the focusable things are the map
// targets the screen lists at that moment (through the map it shows);
// leaving the map clears the region highlights.
//
// Contract:
// - enterFocus copies the current targets and focuses the first one;
//   canTakeFocus is true only while at least one target is offered.
// - Arrows move to the neighbouring target nearest the arrow's direction
//   (pickAhead; the first target while none inside the map has the focus);
//   Tab steps through the targets in list order, Shift+Tab in reverse order
//   (coming in on the last target, lastInOrder). Past the last one (the
//   first, backwards), or with none ahead, the focus leaves the map.
// - The activate button (code 0) activates the focused target (its click
//   callback) and is reported handled; every other code is not handled.
// - clearFocus removes every region highlight, then clears as the base does.
// - The map is not owned. Main thread only.
#include "gxext/focus/FocusManager.h"

#include <string>
#include <vector>

namespace kvdm {
class Region;
}

namespace kvapp {
class GameMap;

// One focusable thing of the map (a region, a stack) with its objects and
// the region it stands in (null when unknown).
struct MapFocusTarget {
    std::string identifier;
    std::vector<gx::GXNode*> objects;
    const kvdm::Region* region = nullptr;
};
} // namespace kvapp

namespace gx {
namespace extension {

class MapFocusManager : public FocusManager {
public:
    explicit MapFocusManager(kvapp::GameMap* map);
    ~MapFocusManager() override;

    void enterFocus(const Direction& direction, GXNode* from) override;
    bool moveFocus(const Direction& direction, GXNode* from) override;
    bool focusNextInOrder() override;
    bool focusPreviousInOrder() override;
    GXNode* lastInOrder() override;
    bool canTakeFocus() override;
    bool handleButtonEvent(const FocusButtonEvent& event) override;
    void clearFocus() override;

    const std::vector<kvapp::MapFocusTarget>& getTargets() const { return _targets; }

    // A place an arrow may lead to: its offset from the focused target (y
    // up) and whether it stands in a region next to the focused one's.
    struct Candidate {
        GXPoint offset;
        bool neighbour = false;
    };
    // The index an arrow leads to, -1 for none: among the neighbours within
    // kNeighbourCone of the arrow the one whose bearing is nearest it; else
    // the nearest place within that cone, angle weighed against distance;
    // else the same within a half-turn either side.
    static int pickAhead(const std::vector<Candidate>& candidates, Direction::Code arrow);
    static constexpr float kNeighbourCone = 60.0f; // degrees either side

private:
    // The first object of each current target that can take the focus now;
    // _shown holds their targets in the same order.
    std::vector<GXNode*> targetObjects();
    bool focusTarget(GXNode* object, const Direction& direction);
    GXNode* targetAhead(GXNode* from, const std::vector<GXNode*>& objects, Direction::Code arrow);

    std::vector<kvapp::MapFocusTarget> _targets;
    std::vector<const kvapp::MapFocusTarget*> _shown;
    kvapp::GameMap* _map;
};

} // namespace extension
} // namespace gx
