#pragma once
// The timeline's own actions: rotations to an absolute angle without
// reduction to a turn, a sprite-frame swap, a sound of a sound keyframe and
// an easing that jumps to the end of its inner action on its first update.
//
// Contract:
// - create functions answer autoreleased actions (null when the base
//   initialisation fails); copies keep the duration and every field.
// - GXBSoundEffect plays through the given sound manager, or the shared
//   VRN::SoundManager when none is given; the pitch is not used.
#include "gx/GXAction.h"
#include "gx/GXActionEase.h"
#include "gx/GXSpriteFrame.h"

#include <string>

namespace VRN {
class SoundManager;
}

namespace gx {
namespace extension {

// Which rotation a GXBRotate action drives.
enum class GXBRotationAxis { Z, X, Y };

template <GXBRotationAxis Axis>
class GXBRotateToBase : public GXActionInterval {
public:
    bool initWithDuration(float duration, float angle);
    GXObject* copyWithZone(GXZone* zone) override;
    void startWithTarget(GXNode* target) override;
    void update(float t) override;
    GXFiniteTimeAction* reverse() override { return nullptr; }

protected:
    float _startAngle = 0;
    float _dstAngle = 0;
    float _diffAngle = 0;
};

class GXBRotateTo : public GXBRotateToBase<GXBRotationAxis::Z> {
public:
    static GXBRotateTo* create(float duration, float angle);
};

class GXBRotateXTo : public GXBRotateToBase<GXBRotationAxis::X> {
public:
    static GXBRotateXTo* create(float duration, float angle);
};

class GXBRotateYTo : public GXBRotateToBase<GXBRotationAxis::Y> {
public:
    static GXBRotateYTo* create(float duration, float angle);
};

class GXBSetSpriteFrame : public GXActionInstant {
public:
    ~GXBSetSpriteFrame() override;
    static GXBSetSpriteFrame* create(GXSpriteFrame* frame);
    GXObject* copyWithZone(GXZone* zone) override;
    void update(float t) override;

private:
    GXSpriteFrame* _spriteFrame = nullptr;
};

class GXBSoundEffect : public GXActionInstant {
public:
    static GXBSoundEffect* create(const std::string& soundFile, float pitch, float pan, float gain,
                                  VRN::SoundManager* manager = nullptr);
    GXObject* copyWithZone(GXZone* zone) override;
    void update(float t) override;
    // The sound's name: the file without its extension.
    static std::string soundName(const std::string& soundFile);

private:
    std::string _soundFile;
    float _pitch = 0, _pan = 0, _gain = 0;
    VRN::SoundManager* _manager = nullptr;
};

class GXBEaseInstant : public GXActionEase {
public:
    static GXBEaseInstant* create(GXActionInterval* action);
    GXObject* copyWithZone(GXZone* zone) override;
    void update(float t) override;
};

} // namespace extension
} // namespace gx
