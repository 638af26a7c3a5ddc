#pragma once
// Fade transitions. The cross-fade takes a picture of each scene when it
// starts (render textures) and fades the outgoing picture away over the
// incoming one; the scenes themselves are not drawn while it runs. When a
// picture cannot be made, it hands over at once instead, so the transition
// still ends and touches come back. The colour fade fades a plain colour in
// over the outgoing scene and out again over the incoming one.

#include "gx/GXTransition.h"
#include "gx/GXTypes.h"

namespace gx {

constexpr int kGXSceneFade = static_cast<int>(0xFADEFADE);

class GXTransitionCrossFade : public GXTransitionScene {
public:
    GXTransitionCrossFade();
    static GXTransitionCrossFade* create(float duration, GXScene* scene);
    void onEnter() override;
    void onExit() override;
    void draw() override {}
    std::string getType() const override { return "GXTransitionCrossFade"; }
};

class GXTransitionFade : public GXTransitionScene {
public:
    static GXTransitionFade* create(float duration, GXScene* scene);
    static GXTransitionFade* create(float duration, GXScene* scene, const gxColor3B& color);
    bool initWithDuration(float duration, GXScene* scene) override;
    virtual bool initWithDuration(float duration, GXScene* scene, const gxColor3B& color);
    void onEnter() override;
    void onExit() override;
    std::string getType() const override { return "GXTransitionFade"; }
    const gxColor4B& getColor() const { return m_tColor; }

private:
    gxColor4B m_tColor{0, 0, 0, 0};
};

} // namespace gx
