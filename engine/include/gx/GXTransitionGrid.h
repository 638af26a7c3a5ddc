#pragma once
// Transitions that deform a scene's picture through a grid effect: the page
// turn (forwards the outgoing page curls away; backwards the incoming page
// uncurls over the outgoing one), the four tile fades, turning tiles off, and
// splitting columns or rows. Each switches its grid off again when it ends.

#include "gx/GXTransition.h"

namespace gx {

class GXTransitionPageTurn : public GXTransitionScene {
public:
    static GXTransitionPageTurn* create(float duration, GXScene* scene, bool backwards);
    using GXTransitionScene::initWithDuration;
    virtual bool initWithDuration(float duration, GXScene* scene, bool backwards);
    GXActionInterval* actionWithSize(const GXSize& gridSize);
    void onEnter() override;
    std::string getType() const override { return "GXTransitionPageTurn"; }

protected:
    void sceneOrder() override;

    bool m_bBack = false;
};

class GXTransitionFadeTR : public GXTransitionScene, public GXTransitionEaseScene {
public:
    GX_TRANSITION_CREATE(GXTransitionFadeTR)
    virtual GXActionInterval* actionWithSize(const GXSize& gridSize);
    GXActionInterval* easeActionWithAction(GXActionInterval* action) override { return action; }
    void onEnter() override;

protected:
    void sceneOrder() override { m_bIsInSceneOnTop = false; }
};

class GXTransitionFadeBL : public GXTransitionFadeTR {
public:
    GX_TRANSITION_CREATE(GXTransitionFadeBL)
    GXActionInterval* actionWithSize(const GXSize& gridSize) override;
};

class GXTransitionFadeUp : public GXTransitionFadeTR {
public:
    GX_TRANSITION_CREATE(GXTransitionFadeUp)
    GXActionInterval* actionWithSize(const GXSize& gridSize) override;
};

class GXTransitionFadeDown : public GXTransitionFadeTR {
public:
    GX_TRANSITION_CREATE(GXTransitionFadeDown)
    GXActionInterval* actionWithSize(const GXSize& gridSize) override;
};

class GXTransitionTurnOffTiles : public GXTransitionScene, public GXTransitionEaseScene {
public:
    GX_TRANSITION_CREATE(GXTransitionTurnOffTiles)
    GXActionInterval* easeActionWithAction(GXActionInterval* action) override { return action; }
    void onEnter() override;

protected:
    void sceneOrder() override { m_bIsInSceneOnTop = false; }
};

class GXTransitionSplitCols : public GXTransitionScene, public GXTransitionEaseScene {
public:
    GX_TRANSITION_CREATE(GXTransitionSplitCols)
    virtual GXActionInterval* action();
    GXActionInterval* easeActionWithAction(GXActionInterval* action) override;
    void onEnter() override;
};

class GXTransitionSplitRows : public GXTransitionSplitCols {
public:
    GX_TRANSITION_CREATE(GXTransitionSplitRows)
    GXActionInterval* action() override;
};

} // namespace gx
