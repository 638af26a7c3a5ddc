#pragma once
// The outcome of an attack on a region, as an item of the game screen's
// animation queue: every dock's hand refresh is held while the region's
// stacks are brought to the region's current tokens (new stacks pop in),
// then released.
//
// Contract:
// - The animation ends once the region shows the tokens the rules hold for
//   it at that moment; every dock's refresh is suspended and resumed once.
// - A screen without a map or docks still ends the animation; stopped
//   early, it resumes the docks it suspended.
// - Main thread only; the screen outlives the animation.
#include "gx/GXAnimationQueue.h"

#include <functional>

namespace kvdm {
class Player;
class Region;
} // namespace kvdm

namespace kvapp {

class GameScreen;
class PlayerDockController;

class RegionAttackedAnimation : public gx::SequenceAnimation {
public:
    static gx::GXObjectPtr<RegionAttackedAnimation> create(GameScreen* screen, const kvdm::Player* player,
                                                           const kvdm::Region* region, bool succeeded);
    void start() override;
    // Stopped between its steps, it gives the docks their refresh back.
    void stop() override;

    const kvdm::Region* getRegion() const { return _region; }
    bool hasSucceeded() const { return _succeeded; }

private:
    RegionAttackedAnimation(GameScreen* screen, const kvdm::Player* player, const kvdm::Region* region, bool succeeded)
        : _screen(screen), _player(player), _region(region), _succeeded(succeeded)
    {}
    void _forEachDock(const std::function<void(PlayerDockController*)>& step);

    GameScreen* _screen;
    const kvdm::Player* _player;
    const kvdm::Region* _region;
    bool _succeeded;
    bool _docksSuspended = false;
};

} // namespace kvapp
