#pragma once
// Ambient changes: what looping decorations change (a pulsing banner, a
// glow, an idle animation). They stamp their nodes as every change does
// (GXNode::noteContentChanged), but ask the director for a frame only at the
// ambient rate, so that a screen waiting for the player costs little. A
// full-speed lock held, or any other change, draws at the full rate.
//
// Contract:
// - Changes noted while at least one AmbientChanges object lives (main
//   thread, nested scopes allowed) count in count(), not in
//   GXNode::visualChangeCount().
// - kAmbientInterval is the shortest time between frames drawn for ambient
//   changes alone: a few frames a second, so that a still screen with a
//   decoration costs little more than a still one.
// - Endless loops (GXRepeatForever) are ambient by themselves; a finite
//   decoration says so by running inside a GXAmbientAction.
#include "gx/GXActionEase.h"

namespace gx {

class AmbientChanges {
public:
    AmbientChanges();
    ~AmbientChanges();
    AmbientChanges(const AmbientChanges&) = delete;
    AmbientChanges& operator=(const AmbientChanges&) = delete;

    static unsigned long long count();
    static constexpr double kAmbientInterval = 1.0 / 5;
};

// Runs an action as a decoration (a glow passing over the buttons): the
// action unchanged, what it changes drawn at the ambient rate.
class GXAmbientAction : public GXActionEase {
public:
    static GXAmbientAction* create(GXActionInterval* action);
    GXObject* copyWithZone(GXZone* zone) override;
    void update(float t) override;
    GXFiniteTimeAction* reverse() override;
};

} // namespace gx
