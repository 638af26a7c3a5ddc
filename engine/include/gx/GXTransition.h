#pragma once
// Scene transitions: a scene the director runs in place of the current one for
// a fixed time while both the outgoing and the incoming scene are drawn and
// animated. Touch dispatch is off from the transition's onEnter to its onExit.
// A concrete transition calls finish when its animation is done; the hand-over
// (the director's replaceScene with the incoming scene) happens on the next
// scheduler tick, and the director switches on the frame after that. Every
// transition is used once. Concrete kinds: GXTransitionMoveZoom.h,
// GXTransitionFade.h, GXTransitionGrid.h, GXTransitionFlip.h and
// GXTransitionProgress.h.

#include "gx/GXScene.h"

namespace gx {

class GXActionInterval;
class GXFiniteTimeAction;

enum tOrientation {
    kGXTransitionOrientationLeftOver = 0,
    kGXTransitionOrientationRightOver = 1,
    kGXTransitionOrientationUpOver = 0,
    kGXTransitionOrientationDownOver = 1,
};

// Transitions that ease their main movement give the eased action here.
class GXTransitionEaseScene {
public:
    virtual ~GXTransitionEaseScene() = default;
    virtual GXActionInterval* easeActionWithAction(GXActionInterval* action) = 0;
};

class GXTransitionScene : public GXScene {
public:
    GXTransitionScene();
    ~GXTransitionScene() override;
    // Null without a director; the scene must not be null.
    static GXTransitionScene* create(float duration, GXScene* scene);
    virtual bool initWithDuration(float duration, GXScene* scene);

    void finish();
    void hideOutShowIn();
    GXScene* inScene() const { return m_pInScene; }
    GXScene* outScene() const { return m_pOutScene; }
    float getDuration() const { return m_fDuration; }
    bool isInSceneOnTop() const { return m_bIsInSceneOnTop; }

    void onEnter() override;
    void onExit() override;
    void cleanup() override;
    void draw() override;
    bool drawsInsideContentBox() const override { return false; }
    int supportedScreenOrientationFlags() override;
    std::string getType() const override { return "GXTransitionScene"; }

protected:
    virtual void sceneOrder();

    GXScene* m_pInScene = nullptr;
    GXScene* m_pOutScene = nullptr;
    float m_fDuration = 0;
    bool m_bIsInSceneOnTop = true;
    bool m_bIsSendCleanupToScene = false;

private:
    void setNewScene(float dt);
};

class GXTransitionSceneOriented : public GXTransitionScene {
public:
    static GXTransitionSceneOriented* create(float duration, GXScene* scene, tOrientation orientation);
    using GXTransitionScene::initWithDuration;
    virtual bool initWithDuration(float duration, GXScene* scene, tOrientation orientation);
    tOrientation getOrientation() const { return m_eOrientation; }

protected:
    tOrientation m_eOrientation = kGXTransitionOrientationLeftOver;
};

// Construction helper of the concrete transitions: initialise, autorelease,
// or destroy and give null.
template <class T>
T* gxTransitionCreated(T* transition, bool ok)
{
    if (ok)
        return static_cast<T*>(transition->autorelease());
    transition->release();
    return nullptr;
}

// The create and getType of a concrete transition made from (duration, scene).
#define GX_TRANSITION_CREATE(Name)                                                                                     \
    static Name* create(float duration, GXScene* scene)                                                                \
    {                                                                                                                  \
        auto* t = new Name();                                                                                          \
        return gxTransitionCreated(t, t->initWithDuration(duration, scene));                                           \
    }                                                                                                                  \
    std::string getType() const override { return #Name; }

} // namespace gx
