#pragma once
// Actions that move a node's camera: the orbit over a sphere and the turn of
// the eye and up vectors about an axis.

#include "gx/GXAction.h"
#include "gx/kazmath.h"

namespace gx {

class GXActionCamera : public GXActionInterval {
public:
    void startWithTarget(GXNode* target) override;
    // The same action played backwards.
    GXFiniteTimeAction* reverse() override;

protected:
    float m_fCenterXOrig = 0, m_fCenterYOrig = 0, m_fCenterZOrig = 0;
    float m_fEyeXOrig = 0, m_fEyeYOrig = 0, m_fEyeZOrig = 0;
    float m_fUpXOrig = 0, m_fUpYOrig = 0, m_fUpZOrig = 0;
};

class GXOrbitCamera : public GXActionCamera {
public:
    // Not-a-number radius or angles take the camera's current values at start.
    static GXOrbitCamera* create(float duration, float radius, float deltaRadius, float angleZ, float deltaAngleZ,
                                 float angleX, float deltaAngleX);
    bool initWithDuration(float duration, float radius, float deltaRadius, float angleZ, float deltaAngleZ,
                          float angleX, float deltaAngleX);
    void sphericalRadius(float* radius, float* zenith, float* azimuth);
    GXObject* copyWithZone(GXZone* zone) override;
    void startWithTarget(GXNode* target) override;
    void update(float t) override;

protected:
    float m_fRadius = 0, m_fDeltaRadius = 0;
    float m_fAngleZ = 0, m_fDeltaAngleZ = 0;
    float m_fAngleX = 0, m_fDeltaAngleX = 0;
    float m_fRadZ = 0, m_fRadDeltaZ = 0;
    float m_fRadX = 0, m_fRadDeltaX = 0;
};

class GXRotateCamera : public GXActionCamera {
public:
    static GXRotateCamera* create(float duration, const kmVec3& axis, float reserved, float startAngle, float endAngle);
    bool initWithDuration(float duration, const kmVec3& axis, float reserved, float startAngle, float endAngle);
    GXObject* copyWithZone(GXZone* zone) override;
    void startWithTarget(GXNode* target) override;
    void update(float t) override;

protected:
    kmVec3 m_axis{0, 0, 0};
    float m_fReserved = 0;
    float m_fStartAngle = 0;
    float m_fEndAngle = 0;
};

} // namespace gx
