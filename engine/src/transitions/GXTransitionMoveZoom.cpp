/*
 * Moves, slides, shrinks, spins or jumps the scenes past each other by changing their position,
 * scale and rotation. The onEnter methods start the base class, set the start state and then run
 * actions on both scenes or just the incoming one, with finish at the end of one sequence so that
 * it is called once. Move-in and slide-in classes split this into initScenes for the start
 * position and action for the movement; the two must agree, so that the incoming scene ends at the
 * origin.
 */
#include "gx/GXTransitionMoveZoom.h"

#include "gx/GXActionEase.h"
#include "gx/GXActionInstant.h"
#include "gx/GXActionInterval.h"
#include "gx/GXDirector.h"
#include "gx/GXPropertyActions.h"

namespace gx {

namespace {
GXSize moveWinSize() { return GXDirector::sharedDirector()->getWinSize(); }

GXCallFunc* finishMoveStep(GXTransitionScene* t)
{
    return GXCallFunc::create(t, gxcallfunc_selector(GXTransitionScene::finish));
}

GXActionInterval* easeOut(GXActionInterval* action) { return GXEaseOut::create(action, 2.0f); }
} // namespace

// --- move-in ---

void GXTransitionMoveInL::onEnter()
{
    GXTransitionScene::onEnter();
    initScenes();
    GXActionInterval* a = action();
    m_pInScene->runAction(GXSequence::create(easeActionWithAction(a), finishMoveStep(this), nullptr));
}

void GXTransitionMoveInL::initScenes() { m_pInScene->setPosition(GXPoint(-moveWinSize().width, 0)); }
void GXTransitionMoveInR::initScenes() { m_pInScene->setPosition(GXPoint(moveWinSize().width, 0)); }
void GXTransitionMoveInT::initScenes() { m_pInScene->setPosition(GXPoint(0, moveWinSize().height)); }
void GXTransitionMoveInB::initScenes() { m_pInScene->setPosition(GXPoint(0, -moveWinSize().height)); }

// A move to a fixed point serves all four sides, since initScenes alone decides where the scene
// starts.
GXActionInterval* GXTransitionMoveInL::action() { return GXMoveTo::create(m_fDuration, GXPoint(0, 0)); }
GXActionInterval* GXTransitionMoveInL::easeActionWithAction(GXActionInterval* action) { return easeOut(action); }

// --- slide-in ---

void GXTransitionSlideInL::onEnter()
{
    GXTransitionScene::onEnter();
    initScenes();
    GXActionInterval* in = action();
    GXActionInterval* out = action();
    m_pInScene->runAction(easeActionWithAction(in));
    // Both moves last equally long, so finish on the outgoing scene comes when the incoming one
    // has arrived too.
    m_pOutScene->runAction(GXSequence::create(easeActionWithAction(out), finishMoveStep(this), nullptr));
}

// The offset is the window's extent less half a point.
void GXTransitionSlideInL::sceneOrder() { m_bIsInSceneOnTop = false; }
void GXTransitionSlideInL::initScenes() { m_pInScene->setPosition(GXPoint(-(moveWinSize().width - 0.5f), 0)); }
GXActionInterval* GXTransitionSlideInL::action()
{
    // The move is relative, so it fits both scenes: with a width of 480 the incoming one goes from
    // -479.5 to 0 and the outgoing one from 0 to 479.5, overlapping by half a point.
    return GXMoveBy::create(m_fDuration, GXPoint(moveWinSize().width - 0.5f, 0));
}
GXActionInterval* GXTransitionSlideInL::easeActionWithAction(GXActionInterval* action) { return easeOut(action); }

void GXTransitionSlideInR::sceneOrder() { m_bIsInSceneOnTop = true; }
void GXTransitionSlideInR::initScenes() { m_pInScene->setPosition(GXPoint(moveWinSize().width - 0.5f, 0)); }
GXActionInterval* GXTransitionSlideInR::action()
{
    return GXMoveBy::create(m_fDuration, GXPoint(-(moveWinSize().width - 0.5f), 0));
}

void GXTransitionSlideInT::sceneOrder() { m_bIsInSceneOnTop = false; }
void GXTransitionSlideInT::initScenes() { m_pInScene->setPosition(GXPoint(0, moveWinSize().height - 0.5f)); }
GXActionInterval* GXTransitionSlideInT::action()
{
    return GXMoveBy::create(m_fDuration, GXPoint(0, -(moveWinSize().height - 0.5f)));
}

void GXTransitionSlideInB::sceneOrder() { m_bIsInSceneOnTop = true; }
void GXTransitionSlideInB::initScenes() { m_pInScene->setPosition(GXPoint(0, -(moveWinSize().height - 0.5f))); }
GXActionInterval* GXTransitionSlideInB::action()
{
    return GXMoveBy::create(m_fDuration, GXPoint(0, moveWinSize().height - 0.5f));
}

// --- shrink and grow ---

GXActionInterval* GXTransitionShrinkGrow::easeActionWithAction(GXActionInterval* action) { return easeOut(action); }

void GXTransitionShrinkGrow::onEnter()
{
    GXTransitionScene::onEnter();
    m_pInScene->setScale(0.001f);
    m_pOutScene->setScale(1.0f);
    // Different anchors make the scenes scale about different points: the incoming one grows about
    // two thirds of its width, the outgoing one shrinks about one third.
    m_pInScene->setAnchorPoint(GXPoint(2 / 3.0f, 0.5f));
    m_pOutScene->setAnchorPoint(GXPoint(1 / 3.0f, 0.5f));
    m_pInScene->runAction(easeActionWithAction(GXScaleTo::create(m_fDuration, 1.0f)));
    m_pOutScene->runAction(
        GXSequence::create(easeActionWithAction(GXScaleTo::create(m_fDuration, 0.01f)), finishMoveStep(this), nullptr));
}

// --- roto-zoom ---

void GXTransitionRotoZoom::onEnter()
{
    GXTransitionScene::onEnter();
    m_pInScene->setScale(0.001f);
    m_pOutScene->setScale(1.0f);
    m_pInScene->setAnchorPoint(GXPoint(0.5f, 0.5f));
    m_pOutScene->setAnchorPoint(GXPoint(0.5f, 0.5f));
    // For a duration of 2 the outgoing scene shrinks and turns twice in the first second, then
    // waits. The reverse waits first, then unwinds the turns and scales by 1000, which takes the
    // incoming scene from 0.001 to 1; its start scale must therefore match this factor.
    GXActionInterval* spin = GXSequence::create(
        GXSpawn::create(GXScaleBy::create(m_fDuration / 2, 0.001f), GXRotateBy::create(m_fDuration / 2, 720), nullptr),
        GXDelayTime::create(m_fDuration / 2), nullptr);
    m_pOutScene->runAction(spin);
    m_pInScene->runAction(GXSequence::create(spin->reverse(), finishMoveStep(this), nullptr));
}

// --- jump-zoom ---

void GXTransitionJumpZoom::onEnter()
{
    GXTransitionScene::onEnter();
    const GXSize s = moveWinSize();
    m_pInScene->setScale(0.5f);
    m_pInScene->setPosition(GXPoint(s.width, 0));
    m_pInScene->setAnchorPoint(GXPoint(0.5f, 0.5f));
    m_pOutScene->setAnchorPoint(GXPoint(0.5f, 0.5f));
    // With a duration of 2 and a width of 480, the jump takes 0.5 seconds and goes 480 to the left
    // in two hops of height 120.
    GXActionInterval* jump = GXJumpBy::create(m_fDuration / 4, GXPoint(-s.width, 0), s.width / 4, 2);
    GXActionInterval* scaleIn = GXScaleTo::create(m_fDuration / 4, 1.0f);
    GXActionInterval* scaleOut = GXScaleTo::create(m_fDuration / 4, 0.5f);
    m_pOutScene->runAction(GXSequence::create(scaleOut, jump, nullptr));
    // The outgoing scene shrinks and jumps in the first two quarters; the incoming one jumps in
    // the third and grows in the last. Both sequences hold the same jump object, so its two uses
    // must not overlap in time.
    m_pInScene->runAction(
        GXSequence::create(GXDelayTime::create(m_fDuration / 2), jump, scaleIn, finishMoveStep(this), nullptr));
}

} // namespace gx
