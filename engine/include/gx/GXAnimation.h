/*
 * Describes frame animations in three layers. A GXAnimationFrame pairs a sprite frame with a
 * length in units, a GXAnimation holds the frames with the seconds per unit and the loop count,
 * and GXAnimate plays one as an interval action. The playing position lives in GXAnimate alone, so
 * several actions can refer to the same animation while each keeps its own place.
 */
#pragma once
// Frame animations: a sequence of sprite frames, each shown for a number of
// time units, and the action that plays one on a sprite.

#include "gx/GXAction.h"
#include "gx/GXGeometry.h"

#include <vector>

namespace gx {

class GXArray;
class GXDictionary;
class GXSpriteFrame;
class GXTexture2D;

class GXAnimationFrame : public GXObject {
public:
    GXAnimationFrame() = default;
    ~GXAnimationFrame() override;
    bool initWithSpriteFrame(GXSpriteFrame* spriteFrame, float delayUnits, GXDictionary* userInfo);
    GXObject* copyWithZone(GXZone* zone) override;

    virtual GXSpriteFrame* getSpriteFrame() { return m_pSpriteFrame; }
    virtual void setSpriteFrame(GXSpriteFrame* spriteFrame);
    virtual float getDelayUnits() { return m_fDelayUnits; }
    // Changes this frame only. The animation stores its total as a separate sum and the frame has
    // no link back to it, so getTotalDelayUnits and getDuration keep their old values.
    virtual void setDelayUnits(float delayUnits) { m_fDelayUnits = delayUnits; }
    virtual GXDictionary* getUserInfo() { return m_pUserInfo; }
    virtual void setUserInfo(GXDictionary* userInfo);

protected:
    GXSpriteFrame* m_pSpriteFrame = nullptr;
    // Measured in units, not seconds: 2 units at 0.1 seconds per unit show the frame for 0.2
    // seconds.
    float m_fDelayUnits = 0;
    GXDictionary* m_pUserInfo = nullptr;
};

class GXAnimation : public GXObject {
public:
    GXAnimation() = default;
    ~GXAnimation() override;
    static GXAnimation* create();
    static GXAnimation* create(GXArray* animationFrames, float delayPerUnit);
    static GXAnimation* create(GXArray* animationFrames, float delayPerUnit, unsigned int loops);
    static GXAnimation* createWithSpriteFrames(GXArray* spriteFrames, float delay);

    bool init();
    // Adds to the total delay units: meant for a fresh animation.
    bool initWithAnimationFrames(GXArray* animationFrames, float delayPerUnit, unsigned int loops);
    bool initWithSpriteFrames(GXArray* spriteFrames, float delay);
    void addSpriteFrame(GXSpriteFrame* spriteFrame);
    // Nothing is added when the image cannot be loaded.
    void addSpriteFrameWithFileName(const char* fileName);
    void addSpriteFrameWithTexture(GXTexture2D* texture, const GXRect& rect);
    GXObject* copyWithZone(GXZone* zone) override;

    virtual float getTotalDelayUnits() { return m_fTotalDelayUnits; }
    virtual float getDelayPerUnit() { return m_fDelayPerUnit; }
    // Takes effect in getDuration at once, since that multiplies on each call: 8 units go from 0.8
    // to 1.6 seconds when the unit goes from 0.1 to 0.2. A GXAnimate already set up keeps the
    // duration stored in its own m_fDuration.
    virtual void setDelayPerUnit(float delayPerUnit) { m_fDelayPerUnit = delayPerUnit; }
    // The length of one pass.
    virtual float getDuration() { return m_fTotalDelayUnits * m_fDelayPerUnit; }
    virtual GXArray* getFrames() { return m_pFrames; }
    virtual void setFrames(GXArray* frames);
    virtual bool getRestoreOriginalFrame() { return m_bRestoreOriginalFrame; }
    virtual void setRestoreOriginalFrame(bool restore) { m_bRestoreOriginalFrame = restore; }
    virtual unsigned int getLoops() { return m_uLoops; }
    virtual void setLoops(unsigned int loops) { m_uLoops = loops; }

protected:
    float m_fTotalDelayUnits = 0;
    float m_fDelayPerUnit = 0;
    GXArray* m_pFrames = nullptr;
    bool m_bRestoreOriginalFrame = false;
    // Not part of getDuration: 3 loops of a 0.8 second pass take 2.4 seconds in all.
    unsigned int m_uLoops = 0;
};

class GXAnimate : public GXActionInterval {
public:
    GXAnimate() = default;
    ~GXAnimate() override;
    static GXAnimate* create(GXAnimation* animation);
    bool initWithAnimation(GXAnimation* animation);
    GXObject* copyWithZone(GXZone* zone) override;
    // The target must be a sprite.
    void startWithTarget(GXNode* target) override;
    void update(float t) override;
    void stop() override;
    GXFiniteTimeAction* reverse() override;

    virtual GXAnimation* getAnimation() { return m_pAnimation; }
    virtual void setAnimation(GXAnimation* animation);
    const std::vector<float>& getSplitTimes() const { return m_splitTimes; }

protected:
    GXAnimation* m_pAnimation = nullptr;
    std::vector<float> m_splitTimes;
    // Index of the frame to show next, kept with the loop count below as this action's own
    // progress, apart from the animation it plays.
    int m_nNextFrame = 0;
    // The sprite's earlier frame, for putting back when the animation's restore flag is set; null
    // until one is recorded.
    GXSpriteFrame* m_pOrigFrame = nullptr;
    unsigned int m_uExecutedLoops = 0;
};

} // namespace gx
