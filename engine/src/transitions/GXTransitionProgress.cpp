/*
 * Wipes between two scenes by drawing one of them into a render texture and sweeping a progress
 * timer over that picture. onEnter drives the work: setupTransition picks the scene and the
 * percentage range, the scene is drawn once, and a virtual factory turns the texture into a timer
 * shaped for the wipe. The timer then runs from m_fFrom to m_fTo and calls finish at the end. The
 * factories below differ in type, direction, midpoint, rate and starting percentage, and share
 * timerOn and configured.
 */
#include "gx/GXTransitionProgress.h"

#include "gx/GXActionInstant.h"
#include "gx/GXActionInterval.h"
#include "gx/GXDirector.h"
#include "gx/GXProgressTimer.h"
#include "gx/GXRenderTexture.h"
#include "gx/GXSprite.h"

namespace gx {

namespace {
GXCallFunc* call(GXTransitionScene* t, SEL_CallFunc selector) { return GXCallFunc::create(t, selector); }
} // namespace

// The base gives no timer, which sends onEnter down its fallback branch; a wipe has to override
// this to show anything.
GXProgressTimer* GXTransitionProgress::progressTimerNodeWithRenderTexture(GXRenderTexture*) { return nullptr; }

void GXTransitionProgress::setupTransition()
{
    // The outgoing scene's picture starts whole and is swept away: halfway through the duration it
    // stands at 50 percent.
    m_pSceneToBeModified = m_pOutScene;
    m_fFrom = 100;
    m_fTo = 0;
}

void GXTransitionProgressInOut::setupTransition()
{
    // Here the incoming scene's picture grows from nothing over the outgoing one, so the range
    // runs the other way.
    m_pSceneToBeModified = m_pInScene;
    m_fFrom = 0;
    m_fTo = 100;
}

void GXTransitionProgress::onEnter()
{
    GXTransitionScene::onEnter();
    // Must run before the drawing below, which reads m_pSceneToBeModified.
    setupTransition();
    const GXSize size = GXDirector::sharedDirector()->getWinSize();
    GXRenderTexture* texture = GXRenderTexture::create(static_cast<int>(size.width), static_cast<int>(size.height));
    GXProgressTimer* node = nullptr;
    if (texture) {
        texture->getSprite()->setAnchorPoint(GXPoint(0.5f, 0.5f));
        texture->setPosition(GXPoint(size.width / 2, size.height / 2));
        texture->setAnchorPoint(GXPoint(0.5f, 0.5f));
        // This pass fills the texture with opaque black, so places the scene does not draw on do
        // not stay transparent in the picture.
        texture->beginWithClear(0, 0, 0, 1);
        texture->end();
        texture->begin();
        m_pSceneToBeModified->visit();
        texture->end();
        node = progressTimerNodeWithRenderTexture(texture);
    }
    if (!node) {
        // Nothing to wipe with: hand over at once so the transition still ends.
        runAction(GXSequence::create(call(this, gxcallfunc_selector(GXTransitionScene::hideOutShowIn)),
                                     call(this, gxcallfunc_selector(GXTransitionScene::finish)), nullptr));
        return;
    }
    // The swap waits until the picture is taken. From here on the shrinking picture uncovers the
    // incoming scene.
    if (m_pSceneToBeModified == m_pOutScene)
        hideOutShowIn();
    node->runAction(GXSequence::create(GXProgressFromTo::create(m_fDuration, m_fFrom, m_fTo),
                                       call(this, gxcallfunc_selector(GXTransitionScene::finish)), nullptr));
    addChild(node, 2, kGXSceneRadial);
}

void GXTransitionProgress::onExit()
{
    removeChildByTag(kGXSceneRadial, true);
    GXTransitionScene::onExit();
}

// The texture must not be null; onEnter calls the factories only after checking it.
GXProgressTimer* GXTransitionProgress::timerOn(GXRenderTexture* texture)
{
    GXProgressTimer* node = GXProgressTimer::create(texture->getSprite());
    // Render textures are stored upside down; the timer draws from the sprite's quad, not its node.
    node->getSprite()->setFlipY(true);
    return node;
}

namespace {
GXProgressTimer* centred(GXProgressTimer* node)
{
    const GXSize size = GXDirector::sharedDirector()->getWinSize();
    node->setPosition(GXPoint(size.width / 2, size.height / 2));
    node->setAnchorPoint(GXPoint(0.5f, 0.5f));
    return node;
}

// The percentage has to equal the m_fFrom of the same transition, 100 for a picture swept away and
// 0 for one that grows, or the timer would jump when its action starts.
GXProgressTimer* configured(GXProgressTimer* node, GXProgressTimerType type, bool reverse, const GXPoint& midpoint,
                            const GXPoint& rate, float percentage)
{
    node->setType(type);
    node->setReverseDirection(reverse);
    node->setMidpoint(midpoint);
    node->setBarChangeRate(rate);
    node->setPercentage(percentage);
    return centred(node);
}
} // namespace

GXProgressTimer* GXTransitionProgressRadialCCW::progressTimerNodeWithRenderTexture(GXRenderTexture* texture)
{
    return configured(timerOn(texture), kGXProgressTimerTypeRadial, false, GXPoint(0.5f, 0.5f), GXPoint(1, 1), 100);
}

GXProgressTimer* GXTransitionProgressRadialCW::progressTimerNodeWithRenderTexture(GXRenderTexture* texture)
{
    return configured(timerOn(texture), kGXProgressTimerTypeRadial, true, GXPoint(0.5f, 0.5f), GXPoint(1, 1), 100);
}

GXProgressTimer* GXTransitionProgressHorizontal::progressTimerNodeWithRenderTexture(GXRenderTexture* texture)
{
    // The rate has only an x part, so the bar changes in width; the vertical wipe below has only a
    // y part.
    return configured(timerOn(texture), kGXProgressTimerTypeBar, false, GXPoint(1, 0), GXPoint(1, 0), 100);
}

GXProgressTimer* GXTransitionProgressVertical::progressTimerNodeWithRenderTexture(GXRenderTexture* texture)
{
    return configured(timerOn(texture), kGXProgressTimerTypeBar, false, GXPoint(0, 0), GXPoint(0, 1), 100);
}

GXProgressTimer* GXTransitionProgressInOut::progressTimerNodeWithRenderTexture(GXRenderTexture* texture)
{
    // Starts empty to match the 0 to 100 range that InOut sets up.
    return configured(timerOn(texture), kGXProgressTimerTypeBar, false, GXPoint(0.5f, 0.5f), GXPoint(1, 1), 0);
}

GXProgressTimer* GXTransitionProgressOutIn::progressTimerNodeWithRenderTexture(GXRenderTexture* texture)
{
    return configured(timerOn(texture), kGXProgressTimerTypeBar, false, GXPoint(0.5f, 0.5f), GXPoint(1, 1), 100);
}

} // namespace gx
