/*
 * Turns the outgoing scene away by moving its camera for half the duration, then turns the
 * incoming scene into view for the other half. onEnter lets the base class start the scenes, picks
 * the direction with turnFor and hands over to flip or to zoomFlip, which also scales the scenes.
 * The variants differ in their fixed X angles and in how they read the orientation; the incoming
 * scene's sequence calls finish.
 */
#include "gx/GXTransitionFlip.h"

#include "gx/GXActionCamera.h"
#include "gx/GXActionInstant.h"
#include "gx/GXActionInterval.h"
#include "gx/GXPropertyActions.h"

namespace gx {

namespace {
// Start angle Z of the in-scene and the change of angle Z for both scenes.
struct Turn {
    float inAngleZ;
    float deltaZ;
};

// X and angular variants turn forwards with orientation 1, the Y variants with orientation 0.
Turn turnFor(tOrientation orientation, bool yAxis)
{
    // Forwards, the incoming scene goes from 270 to 360 degrees and the outgoing one from 0 to 90;
    // backwards they go from 90 to 0 and from 0 to -90. Either way both are edge-on at half time,
    // which hides the change.
    const bool forwards = yAxis ? orientation == 0 : orientation == 1;
    return forwards ? Turn{270, 90} : Turn{90, -90};
}

GXCallFunc* callFinish(GXTransitionScene* t)
{
    return GXCallFunc::create(t, gxcallfunc_selector(GXTransitionScene::finish));
}

void flip(GXTransitionScene* t, GXScene* in, GXScene* out, const Turn& turn, float inAngleX, float outAngleX)
{
    const float half = t->getDuration() / 2;
    in->setVisible(false);
    GXOrbitCamera* inCamera = GXOrbitCamera::create(half, 1, 0, turn.inAngleZ, turn.deltaZ, inAngleX, 0);
    GXOrbitCamera* outCamera = GXOrbitCamera::create(half, 1, 0, 0, turn.deltaZ, outAngleX, 0);
    // With a duration of 2 this waits 1 second, shows the scene and turns it for 1 second before
    // finish.
    in->runAction(GXSequence::create(GXDelayTime::create(half), GXShow::create(), inCamera, callFinish(t), nullptr));
    // The closing delay makes this sequence as long as the incoming one.
    out->runAction(GXSequence::create(outCamera, GXHide::create(), GXDelayTime::create(half), nullptr));
}

void zoomFlip(GXTransitionScene* t, GXScene* in, GXScene* out, const Turn& turn, float inAngleX, float outAngleX)
{
    const float half = t->getDuration() / 2;
    in->setVisible(false);
    GXOrbitCamera* inCamera = GXOrbitCamera::create(half, 1, 0, turn.inAngleZ, turn.deltaZ, inAngleX, 0);
    GXOrbitCamera* outCamera = GXOrbitCamera::create(half, 1, 0, 0, turn.deltaZ, outAngleX, 0);
    GXFiniteTimeAction* inSeq = GXSequence::create(
        GXDelayTime::create(half), GXSpawn::create(inCamera, GXScaleTo::create(half, 1.0f), GXShow::create(), nullptr),
        callFinish(t), nullptr);
    GXFiniteTimeAction* outSeq = GXSequence::create(GXSpawn::create(outCamera, GXScaleTo::create(half, 0.5f), nullptr),
                                                    GXHide::create(), GXDelayTime::create(half), nullptr);
    // GXScaleTo starts from the current scale, so the incoming scene is set to the 0.5 at which
    // the outgoing one ends.
    in->setScale(0.5f);
    in->runAction(inSeq);
    out->runAction(outSeq);
}
} // namespace

void GXTransitionFlipX::onEnter()
{
    GXTransitionSceneOriented::onEnter();
    flip(this, m_pInScene, m_pOutScene, turnFor(m_eOrientation, false), 0, 0);
}

void GXTransitionFlipY::onEnter()
{
    GXTransitionSceneOriented::onEnter();
    flip(this, m_pInScene, m_pOutScene, turnFor(m_eOrientation, true), 90, 90);
}

void GXTransitionFlipAngular::onEnter()
{
    GXTransitionSceneOriented::onEnter();
    flip(this, m_pInScene, m_pOutScene, turnFor(m_eOrientation, false), -45, 45);
}

void GXTransitionZoomFlipX::onEnter()
{
    GXTransitionSceneOriented::onEnter();
    zoomFlip(this, m_pInScene, m_pOutScene, turnFor(m_eOrientation, false), 0, 0);
}

void GXTransitionZoomFlipY::onEnter()
{
    GXTransitionSceneOriented::onEnter();
    zoomFlip(this, m_pInScene, m_pOutScene, turnFor(m_eOrientation, true), 90, 90);
}

void GXTransitionZoomFlipAngular::onEnter()
{
    GXTransitionSceneOriented::onEnter();
    zoomFlip(this, m_pInScene, m_pOutScene, turnFor(m_eOrientation, false), -45, 45);
}

} // namespace gx
