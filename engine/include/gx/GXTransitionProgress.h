#pragma once
// Progress transitions: one scene is drawn once into a render texture and
// shown through a progress timer whose percentage runs over the duration, so
// the outgoing picture is wiped away (radially, horizontally, vertically or
// into the centre) or the incoming picture grows from the centre. The base
// class gives no timer; it and a transition whose picture cannot be made hand
// over at once instead.

#include "gx/GXTransition.h"

namespace gx {

class GXProgressTimer;
class GXRenderTexture;

constexpr int kGXSceneRadial = 0xC001;

class GXTransitionProgress : public GXTransitionScene {
public:
    static GXTransitionProgress* create(float duration, GXScene* scene)
    {
        auto* t = new GXTransitionProgress();
        return gxTransitionCreated(t, t->initWithDuration(duration, scene));
    }
    virtual GXProgressTimer* progressTimerNodeWithRenderTexture(GXRenderTexture* texture);
    virtual void setupTransition();
    void onEnter() override;
    void onExit() override;
    std::string getType() const override { return "GXTransitionProgress"; }

protected:
    void sceneOrder() override { m_bIsInSceneOnTop = false; }
    // A timer on the picture's sprite, flipped and centred as every progress transition wants it.
    GXProgressTimer* timerOn(GXRenderTexture* texture);

    float m_fTo = 0;
    float m_fFrom = 0;
    GXScene* m_pSceneToBeModified = nullptr;
};

#define GX_PROGRESS_TRANSITION(Name)                                                                                   \
    class Name : public GXTransitionProgress {                                                                         \
    public:                                                                                                            \
        static Name* create(float duration, GXScene* scene)                                                            \
        {                                                                                                              \
            auto* t = new Name();                                                                                      \
            return gxTransitionCreated(t, t->initWithDuration(duration, scene));                                       \
        }                                                                                                              \
        GXProgressTimer* progressTimerNodeWithRenderTexture(GXRenderTexture* texture) override;                        \
        std::string getType() const override { return #Name; }

GX_PROGRESS_TRANSITION(GXTransitionProgressRadialCCW)
};
GX_PROGRESS_TRANSITION(GXTransitionProgressRadialCW)
}
;
GX_PROGRESS_TRANSITION(GXTransitionProgressHorizontal)
}
;
GX_PROGRESS_TRANSITION(GXTransitionProgressVertical)
}
;
GX_PROGRESS_TRANSITION(GXTransitionProgressOutIn)
}
;
GX_PROGRESS_TRANSITION(GXTransitionProgressInOut)
void setupTransition() override;
}
;

#undef GX_PROGRESS_TRANSITION

} // namespace gx
