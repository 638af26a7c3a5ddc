/*
 * Sets out three groups of transitions. MoveInL and SlideInL each carry onEnter and the easing for
 * their own group, and the R, T and B classes derive from them and replace just the virtual steps
 * that depend on the side, so a change to either base reaches its other directions too. The last
 * three classes stand alone, and of these only the shrink-and-grow one takes the easing interface
 * as a second base.
 */
#pragma once
// Transitions that move, scale or turn the two scenes with ordinary node
// actions: move-in (the incoming scene comes in over a still outgoing one),
// slide-in (both scenes move together), shrink-and-grow, roto-zoom and
// jump-zoom. create gives null when the transition cannot be initialised.

#include "gx/GXTransition.h"

namespace gx {

class GXTransitionMoveInL : public GXTransitionScene, public GXTransitionEaseScene {
public:
    GX_TRANSITION_CREATE(GXTransitionMoveInL)
    virtual void initScenes();
    virtual GXActionInterval* action();
    GXActionInterval* easeActionWithAction(GXActionInterval* action) override;
    void onEnter() override;
};

// Replaces initScenes alone and inherits action, so the inherited action has to suit whatever
// starting place the subclass gives the incoming scene.
class GXTransitionMoveInR : public GXTransitionMoveInL {
public:
    GX_TRANSITION_CREATE(GXTransitionMoveInR)
    void initScenes() override;
};

class GXTransitionMoveInT : public GXTransitionMoveInL {
public:
    GX_TRANSITION_CREATE(GXTransitionMoveInT)
    void initScenes() override;
};

class GXTransitionMoveInB : public GXTransitionMoveInL {
public:
    GX_TRANSITION_CREATE(GXTransitionMoveInB)
    void initScenes() override;
};

class GXTransitionSlideInL : public GXTransitionScene, public GXTransitionEaseScene {
public:
    GX_TRANSITION_CREATE(GXTransitionSlideInL)
    virtual void initScenes();
    virtual GXActionInterval* action();
    GXActionInterval* easeActionWithAction(GXActionInterval* action) override;
    void onEnter() override;

protected:
    // Draw order is part of each slide class, while the move-in classes keep the order of
    // GXTransitionScene.
    void sceneOrder() override;
};

class GXTransitionSlideInR : public GXTransitionSlideInL {
public:
    GX_TRANSITION_CREATE(GXTransitionSlideInR)
    void initScenes() override;
    // Must agree with this class's initScenes: a scene placed 480 to the right needs a move of
    // -480 to end at 0.
    GXActionInterval* action() override;

protected:
    void sceneOrder() override;
};

class GXTransitionSlideInT : public GXTransitionSlideInL {
public:
    GX_TRANSITION_CREATE(GXTransitionSlideInT)
    void initScenes() override;
    GXActionInterval* action() override;

protected:
    void sceneOrder() override;
};

class GXTransitionSlideInB : public GXTransitionSlideInL {
public:
    GX_TRANSITION_CREATE(GXTransitionSlideInB)
    void initScenes() override;
    GXActionInterval* action() override;

protected:
    void sceneOrder() override;
};

class GXTransitionShrinkGrow : public GXTransitionScene, public GXTransitionEaseScene {
public:
    GX_TRANSITION_CREATE(GXTransitionShrinkGrow)
    GXActionInterval* easeActionWithAction(GXActionInterval* action) override;
    void onEnter() override;
};

class GXTransitionRotoZoom : public GXTransitionScene {
public:
    GX_TRANSITION_CREATE(GXTransitionRotoZoom)
    void onEnter() override;
};

class GXTransitionJumpZoom : public GXTransitionScene {
public:
    GX_TRANSITION_CREATE(GXTransitionJumpZoom)
    void onEnter() override;
};

} // namespace gx
