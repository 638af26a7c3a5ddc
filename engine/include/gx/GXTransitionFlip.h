#pragma once
// Flip transitions: the outgoing scene turns away like a card seen edge-on
// during the first half and the incoming one turns in from the other side
// during the second, through orbit-camera actions; the zoom variants also
// shrink the outgoing scene and grow the incoming one. The orientation (0 or
// 1) picks the direction of the turn; create gives null when the transition
// cannot be initialised.

#include "gx/GXTransition.h"

namespace gx {

#define GX_FLIP_TRANSITION(Name, DefaultOrientation)                                                                   \
    class Name : public GXTransitionSceneOriented {                                                                    \
    public:                                                                                                            \
        static Name* create(float duration, GXScene* scene) { return create(duration, scene, DefaultOrientation); }    \
        static Name* create(float duration, GXScene* scene, tOrientation orientation)                                  \
        {                                                                                                              \
            auto* t = new Name();                                                                                      \
            return gxTransitionCreated(t, t->initWithDuration(duration, scene, orientation));                          \
        }                                                                                                              \
        void onEnter() override;                                                                                       \
        std::string getType() const override { return #Name; }                                                         \
    };

GX_FLIP_TRANSITION(GXTransitionFlipX, kGXTransitionOrientationRightOver)
GX_FLIP_TRANSITION(GXTransitionFlipY, kGXTransitionOrientationUpOver)
GX_FLIP_TRANSITION(GXTransitionFlipAngular, kGXTransitionOrientationRightOver)
GX_FLIP_TRANSITION(GXTransitionZoomFlipX, kGXTransitionOrientationRightOver)
GX_FLIP_TRANSITION(GXTransitionZoomFlipY, kGXTransitionOrientationUpOver)
GX_FLIP_TRANSITION(GXTransitionZoomFlipAngular, kGXTransitionOrientationRightOver)

#undef GX_FLIP_TRANSITION

} // namespace gx
