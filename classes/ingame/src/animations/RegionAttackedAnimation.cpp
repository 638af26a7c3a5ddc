// The region's stacks after an attack, shown while the docks hold still.
#include "kvingame/animations/RegionAttackedAnimation.h"

#include "RuleAnimationSupport.h"

#include "kvdm/Board.h"

namespace kvapp {

gx::GXObjectPtr<RegionAttackedAnimation> RegionAttackedAnimation::create(GameScreen* screen, const kvdm::Player* player,
                                                                         const kvdm::Region* region, bool succeeded)
{
    return gx::GXObjectPtr<RegionAttackedAnimation>::adopt(
        new RegionAttackedAnimation(screen, player, region, succeeded));
}

// Entries of getDocks() that are not a PlayerDockController fail the cast and are skipped; without
// a screen the step never runs.
void RegionAttackedAnimation::_forEachDock(const std::function<void(PlayerDockController*)>& step)
{
    if (!_screen)
        return;
    for (const auto& dock : _screen->getDocks())
        if (auto* player = dynamic_cast<PlayerDockController*>(dock.get()))
            step(player);
}

// Both steps are added before the base class starts the sequence. The first suspends the docks'
// token layers, the second refreshes the stacks and then resumes them.
void RegionAttackedAnimation::start()
{
    gx::GXObjectPtr<RegionAttackedAnimation> self(this);
    addInstant([self](const gx::AnimationPtr&) {
        self->_forEachDock([](PlayerDockController* dock) { dock->suspendTokenLayersRefresh(); });
        self->_docksSuspended = true;
    });
    addInstant([self](const gx::AnimationPtr&) {
        // The map refreshes the one region when both exist; otherwise the screen does it, with
        // index -1 if no region was given.
        if (GameMap* map = self->_screen ? self->_screen->getMap() : nullptr; map && self->_region)
            map->refreshRegion(self->_region, true);
        else if (self->_screen)
            self->_screen->refreshRegion(self->_region ? self->_region->index() : -1);
        self->_forEachDock([](PlayerDockController* dock) { dock->resumeTokenLayersRefresh(); });
        self->_docksSuspended = false;
    });
    SequenceAnimation::start();
}

void RegionAttackedAnimation::stop()
{
    // Members are read after the base stop, so this reference keeps the object alive should that
    // call drop the last other one.
    gx::GXObjectPtr<RegionAttackedAnimation> self(this);
    SequenceAnimation::stop();
    // The flag is set between the two steps, so a stop before the first or after the second
    // resumes nothing.
    if (!_docksSuspended)
        return;
    _docksSuspended = false;
    _forEachDock([](PlayerDockController* dock) { dock->resumeTokenLayersRefresh(); });
}

} // namespace kvapp
