/*
 * Runs transitions whose effects bend or break up the picture through a grid. Page turns and tile
 * effects work on one of the two scenes, while the splits work on the transition node and so on
 * both scenes it draws. The onEnter methods start the base class first, build the effect and run a
 * sequence that calls finish; where a grid was in use, GXStopGrid follows to switch it off.
 */
#include "gx/GXTransitionGrid.h"

#include "gx/GXActionEase.h"
#include "gx/GXActionInstant.h"
#include "gx/GXActionInterval.h"
#include "gx/GXDirector.h"
#include "gx/GXEffects3D.h"
#include "gx/GXTiledEffects.h"

namespace gx {

namespace {
GXSize gridWinSize() { return GXDirector::sharedDirector()->getWinSize(); }

GXCallFunc* finishGridStep(GXTransitionScene* t)
{
    return GXCallFunc::create(t, gxcallfunc_selector(GXTransitionScene::finish));
}

// Tile effects use about twelve rows and square-ish tiles.
GXSize tileGridSize()
{
    const GXSize s = gridWinSize();
    // A 480 by 320 window gives 12 * 1.5 = 18 columns; 1136 by 640 gives 21.3, cut to 21.
    return GXSize(static_cast<float>(static_cast<int>(12.0f * s.width / s.height)), 12);
}

// Effect, finish, then the grid goes off again.
GXSequence* effectThenFinish(GXActionInterval* effect, GXTransitionScene* t)
{
    // finish merely schedules the scene replacement, so GXStopGrid still has its turn after it.
    return GXSequence::create(effect, finishGridStep(t), GXStopGrid::create(), nullptr);
}
} // namespace

// --- page turn ---

GXTransitionPageTurn* GXTransitionPageTurn::create(float duration, GXScene* scene, bool backwards)
{
    auto* t = new GXTransitionPageTurn();
    return gxTransitionCreated(t, t->initWithDuration(duration, scene, backwards));
}

bool GXTransitionPageTurn::initWithDuration(float duration, GXScene* scene, bool backwards)
{
    m_bBack = backwards; // read by sceneOrder during the base initialisation
    return GXTransitionScene::initWithDuration(duration, scene);
}

// Forwards, the outgoing scene lies on top and its page turns away; backwards, the incoming scene
// is on top and its page is laid down over the other.
void GXTransitionPageTurn::sceneOrder() { m_bIsInSceneOnTop = m_bBack; }

GXActionInterval* GXTransitionPageTurn::actionWithSize(const GXSize& gridSize)
{
    GXActionInterval* turn = GXPageTurn3D::create(m_fDuration, gridSize);
    if (!turn)
        return nullptr;
    // Played from end to start, the page turn brings a page in instead of taking it away.
    return m_bBack ? static_cast<GXActionInterval*>(GXReverseTime::create(turn)) : turn;
}

void GXTransitionPageTurn::onEnter()
{
    GXTransitionScene::onEnter();
    const GXSize s = gridWinSize();
    const GXSize grid = s.width > s.height ? GXSize(16, 12) : GXSize(12, 16);
    GXActionInterval* turn = actionWithSize(grid);
    if (!turn) {
        // With no effect the scenes still have to change, so the swap and finish run at once.
        runAction(GXSequence::create(GXCallFunc::create(this, gxcallfunc_selector(GXTransitionScene::hideOutShowIn)),
                                     finishGridStep(this), nullptr));
        return;
    }
    if (!m_bBack) {
        m_pOutScene->runAction(effectThenFinish(turn, this));
    } else {
        // The incoming scene is on top and would cover the window as a flat page before the turn
        // begins, so it stays hidden until GXShow.
        m_pInScene->setVisible(false);
        m_pInScene->runAction(
            GXSequence::create(GXShow::create(), turn, finishGridStep(this), GXStopGrid::create(), nullptr));
    }
}

// --- tile fades ---

GXActionInterval* GXTransitionFadeTR::actionWithSize(const GXSize& g)
{
    return GXFadeOutTRTiles::create(m_fDuration, g);
}
GXActionInterval* GXTransitionFadeBL::actionWithSize(const GXSize& g)
{
    return GXFadeOutBLTiles::create(m_fDuration, g);
}
GXActionInterval* GXTransitionFadeUp::actionWithSize(const GXSize& g)
{
    return GXFadeOutUpTiles::create(m_fDuration, g);
}
GXActionInterval* GXTransitionFadeDown::actionWithSize(const GXSize& g)
{
    return GXFadeOutDownTiles::create(m_fDuration, g);
}

void GXTransitionFadeTR::onEnter()
{
    GXTransitionScene::onEnter();
    // The effect comes from actionWithSize, so an override can change the tile pattern and keep
    // this sequence.
    GXActionInterval* action = actionWithSize(tileGridSize());
    m_pOutScene->runAction(effectThenFinish(easeActionWithAction(action), this));
}

// --- turn off tiles ---

void GXTransitionTurnOffTiles::onEnter()
{
    GXTransitionScene::onEnter();
    GXActionInterval* action = GXTurnOffTiles::create(m_fDuration, tileGridSize());
    m_pOutScene->runAction(effectThenFinish(easeActionWithAction(action), this));
}

// --- splits ---

GXActionInterval* GXTransitionSplitCols::action() { return GXSplitCols::create(m_fDuration / 2.0f, 3); }
// Half the duration, since onEnter plays the split once forwards and once in reverse.
GXActionInterval* GXTransitionSplitRows::action() { return GXSplitRows::create(m_fDuration / 2.0f, 3); }

GXActionInterval* GXTransitionSplitCols::easeActionWithAction(GXActionInterval* action)
{
    return GXEaseInOut::create(action, 3.0f);
}

void GXTransitionSplitCols::onEnter()
{
    GXTransitionScene::onEnter();
    m_pInScene->setVisible(false);
    GXActionInterval* split = action();
    GXActionInterval* seq =
        GXSequence::create(split, GXCallFunc::create(this, gxcallfunc_selector(GXTransitionScene::hideOutShowIn)),
                           split->reverse(), nullptr);
    // Before easing, a duration of 2 means 1 second of splitting, the swap, and 1 second of
    // closing. The easing wraps the whole sequence, so it shapes both halves as one movement.
    runAction(effectThenFinish(easeActionWithAction(seq), this));
}

} // namespace gx
