/*
 * Fades from one scene to the next in two ways. The cross-fade takes a still picture of both
 * scenes and fades the outgoing picture away over the incoming one; the colour fade covers the
 * outgoing scene with a plain layer, swaps the scenes while it is opaque, and clears it again.
 * Both keep their layer under the tag kGXSceneFade, by which onExit finds it, and both end with
 * hideOutShowIn followed by finish.
 */
#include "gx/GXTransitionFade.h"

#include "gx/GXActionInstant.h"
#include "gx/GXActionInterval.h"
#include "gx/GXColorActions.h"
#include "gx/GXDirector.h"
#include "gx/GXLayer.h"
#include "gx/GXLayerColor.h"
#include "gx/GXRGBAProtocol.h"
#include "gx/GXRenderTexture.h"
#include "gx/GXSprite.h"

#include <GL/glew.h>

namespace gx {

namespace {
// The scene drawn into a window-sized render texture centred on the window; null when none can be made.
GXRenderTexture* pictureOf(GXScene* scene)
{
    const GXSize size = GXDirector::sharedDirector()->getWinSize();
    GXRenderTexture* picture = GXRenderTexture::create(static_cast<int>(size.width), static_cast<int>(size.height));
    if (!picture)
        return nullptr;
    picture->getSprite()->setAnchorPoint(GXPoint(0.5f, 0.5f));
    picture->setPosition(GXPoint(size.width / 2, size.height / 2));
    picture->setAnchorPoint(GXPoint(0.5f, 0.5f));
    // Drawing between begin and end goes into the texture, which then keeps this one moment of the
    // scene.
    picture->begin();
    scene->visit();
    picture->end();
    return picture;
}
} // namespace

// --- cross-fade ---

GXTransitionCrossFade::GXTransitionCrossFade() { setScale(0.9985f); }

GXTransitionCrossFade* GXTransitionCrossFade::create(float duration, GXScene* scene)
{
    auto* t = new GXTransitionCrossFade();
    return gxTransitionCreated(t, t->initWithDuration(duration, scene));
}

void GXTransitionCrossFade::onEnter()
{
    GXTransitionScene::onEnter();
    GXLayerColor* layer = GXLayerColor::create(gxColor4B{0, 0, 0, 0});
    GXRenderTexture* inPicture = pictureOf(m_pInScene);
    GXRenderTexture* outPicture = inPicture ? pictureOf(m_pOutScene) : nullptr;
    if (!inPicture || !outPicture) {
        // Without pictures there is nothing to fade: hand over at once.
        runAction(GXSequence::create(GXCallFunc::create(this, gxcallfunc_selector(GXTransitionScene::hideOutShowIn)),
                                     GXCallFunc::create(this, gxcallfunc_selector(GXTransitionScene::finish)),
                                     nullptr));
        return;
    }
    // GL_ONE, GL_ONE adds the incoming picture to what is already drawn; the outgoing one is mixed
    // by its alpha, so at opacity 51 of 255 it contributes a fifth and what lies beneath four
    // fifths.
    inPicture->getSprite()->setBlendFunc(gxBlendFunc{GL_ONE, GL_ONE});
    outPicture->getSprite()->setBlendFunc(gxBlendFunc{GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA});
    layer->addChild(inPicture);
    layer->addChild(outPicture);
    inPicture->getSprite()->setOpacity(255);
    outPicture->getSprite()->setOpacity(255);
    // The fade runs on the outgoing sprite while its callbacks go to the transition, so the scenes
    // are swapped once that picture is fully transparent.
    outPicture->getSprite()->runAction(
        GXSequence::create(GXFadeTo::create(m_fDuration, 0),
                           GXCallFunc::create(this, gxcallfunc_selector(GXTransitionScene::hideOutShowIn)),
                           GXCallFunc::create(this, gxcallfunc_selector(GXTransitionScene::finish)), nullptr));
    addChild(layer, 2, kGXSceneFade);
}

void GXTransitionCrossFade::onExit()
{
    removeChildByTag(kGXSceneFade, false);
    GXTransitionScene::onExit();
}

// --- colour fade ---

GXTransitionFade* GXTransitionFade::create(float duration, GXScene* scene)
{
    return create(duration, scene, gxColor3B{0, 0, 0});
}

GXTransitionFade* GXTransitionFade::create(float duration, GXScene* scene, const gxColor3B& color)
{
    auto* t = new GXTransitionFade();
    return gxTransitionCreated(t, t->initWithDuration(duration, scene, color));
}

bool GXTransitionFade::initWithDuration(float duration, GXScene* scene)
{
    return initWithDuration(duration, scene, gxColor3B{0, 0, 0});
}

bool GXTransitionFade::initWithDuration(float duration, GXScene* scene, const gxColor3B& color)
{
    if (!GXTransitionScene::initWithDuration(duration, scene))
        return false;
    // Alpha 0 lets the layer start out invisible; the fade-in brings it up to opaque.
    m_tColor = gxColor4B{color.r, color.g, color.b, 0};
    return true;
}

void GXTransitionFade::onEnter()
{
    GXTransitionScene::onEnter();
    GXLayerColor* layer = GXLayerColor::create(m_tColor);
    // Hidden until the midpoint, as the incoming scene would otherwise be seen before the layer
    // covers it.
    m_pInScene->setVisible(false);
    addChild(layer, 2, kGXSceneFade);
    GXNode* f = getChildByTag(kGXSceneFade);
    // For a duration of 2 the layer takes 1 second to cover the window, the scenes change behind
    // it, and it takes 1 second to clear.
    f->runAction(GXSequence::create(GXFadeIn::create(m_fDuration / 2),
                                    GXCallFunc::create(this, gxcallfunc_selector(GXTransitionScene::hideOutShowIn)),
                                    GXFadeOut::create(m_fDuration / 2),
                                    GXCallFunc::create(this, gxcallfunc_selector(GXTransitionScene::finish)), nullptr));
}

void GXTransitionFade::onExit()
{
    GXTransitionScene::onExit();
    removeChildByTag(kGXSceneFade, false);
}

} // namespace gx
