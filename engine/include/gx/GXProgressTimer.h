#pragma once
// A progress timer shows part of a sprite's image by a percentage from 0 to
// 100: a pie swept around a midpoint (radial) or a rectangle grown from a
// midpoint along the axes its change rate selects (bar). It draws its own
// vertex list made from the sprite's quad, with the sprite's texture, colour
// and blend function. GXProgressTo and GXProgressFromTo animate the
// percentage; their target must be a GXProgressTimer (other nodes are left
// alone).

#include "gx/GXAction.h"
#include "gx/GXRGBAProtocol.h"
#include "gx/GXTextureAtlas.h"

#include <vector>

namespace gx {

class GXSprite;

enum GXProgressTimerType {
    kGXProgressTimerTypeRadial = 0,
    kGXProgressTimerTypeBar = 1,
};

using _gxVertex2F = gxVertex2F;

class GXProgressTimer : public GXNodeRGBA {
public:
    ~GXProgressTimer() override;
    static GXProgressTimer* create(GXSprite* sprite);
    bool initWithSprite(GXSprite* sprite);

    GXSprite* getSprite() const { return m_pSprite; }
    void setSprite(GXSprite* sprite);
    // The timer's kind; the node's type name stays reachable as getType() on a const timer.
    GXProgressTimerType getType() { return m_eType; }
    using GXNodeRGBA::getType;
    void setType(GXProgressTimerType type);
    float getPercentage() const { return m_fPercentage; }
    void setPercentage(float percentage);
    void setReverseProgress(bool reverse);
    bool isReverseDirection() const { return m_bReverseDirection; }
    void setReverseDirection(bool reverse) { m_bReverseDirection = reverse; }
    virtual GXPoint getMidpoint() const { return m_tMidpoint; }
    virtual void setMidpoint(const GXPoint& point);
    virtual GXPoint getBarChangeRate() const { return m_tBarChangeRate; }
    virtual void setBarChangeRate(const GXPoint& rate) { m_tBarChangeRate = rate; }

    void setOpacityModifyRGB(bool) override {}
    bool isOpacityModifyRGB() override { return false; }
    void draw() override;
    bool drawsInsideContentBox() const override { return false; }

    // The current vertex list (empty until the first update of the current type).
    const std::vector<gxV2F_C4B_T2F>& vertexData() const { return m_vertexData; }
    gxTex2F textureCoordFromAlphaPoint(GXPoint alpha);
    _gxVertex2F vertexFromAlphaPoint(GXPoint alpha);

protected:
    void updateProgress();
    void updateRadial();
    void updateBar();
    void updateColor();
    GXPoint boundaryTexCoord(char index);
    gxV2F_C4B_T2F vertexFor(const GXPoint& alpha);

    GXProgressTimerType m_eType = kGXProgressTimerTypeRadial;
    float m_fPercentage = 0;
    GXSprite* m_pSprite = nullptr;
    std::vector<gxV2F_C4B_T2F> m_vertexData;
    GXPoint m_tMidpoint;
    GXPoint m_tBarChangeRate;
    bool m_bReverseDirection = false;
};

class GXProgressTo : public GXActionInterval {
public:
    static GXProgressTo* create(float duration, float percentage);
    bool initWithDuration(float duration, float percentage);
    GXObject* copyWithZone(GXZone* zone) override;
    void startWithTarget(GXNode* target) override;
    void update(float t) override;

protected:
    float m_fTo = 0;
    float m_fFrom = 0;
};

class GXProgressFromTo : public GXActionInterval {
public:
    static GXProgressFromTo* create(float duration, float fromPercentage, float toPercentage);
    bool initWithDuration(float duration, float fromPercentage, float toPercentage);
    GXObject* copyWithZone(GXZone* zone) override;
    GXFiniteTimeAction* reverse() override;
    void startWithTarget(GXNode* target) override;
    void update(float t) override;

protected:
    float m_fTo = 0;
    float m_fFrom = 0;
};

} // namespace gx
