/*
 * Animates a node's camera over time, either orbiting the eye around the camera's centre or
 * rotating the eye and up vectors about an axis. Starting an action records the camera's current
 * vectors, and each update computes an absolute position from that record and the progress value,
 * so rounding errors don't build up from frame to frame. An action must therefore be started
 * before it is updated.
 */
#include "gx/GXActionCamera.h"
#include "gx/GXActionInterval.h"
#include "gx/GXCamera.h"
#include "gx/GXNode.h"

#include "actions/GXActionCopy.h"

#include <cmath>

namespace gx {

namespace {
constexpr float kDegToRad = 0.017453292f;
constexpr float kRadToDeg = 57.29578f;
constexpr float kOrbitPi = 3.1415927f;
} // namespace

// --- GXActionCamera ---

void GXActionCamera::startWithTarget(GXNode* target) {
    // The base call comes first because it sets m_pTarget, which the orbit start and the updates
    // read.
    GXActionInterval::startWithTarget(target);
    GXCamera* camera = target->getCamera();
    camera->getCenterXYZ(&m_fCenterXOrig, &m_fCenterYOrig, &m_fCenterZOrig);
    camera->getEyeXYZ(&m_fEyeXOrig, &m_fEyeYOrig, &m_fEyeZOrig);
    camera->getUpXYZ(&m_fUpXOrig, &m_fUpYOrig, &m_fUpZOrig);
}

GXFiniteTimeAction* GXActionCamera::reverse() { return GXReverseTime::create(this); }

// --- GXOrbitCamera ---

GXOrbitCamera* GXOrbitCamera::create(float duration, float radius, float deltaRadius, float angleZ,
                                     float deltaAngleZ, float angleX, float deltaAngleX) {
    auto* a = new GXOrbitCamera();
    a->initWithDuration(duration, radius, deltaRadius, angleZ, deltaAngleZ, angleX, deltaAngleX);
    return gxAutorelease(a);
}

bool GXOrbitCamera::initWithDuration(float duration, float radius, float deltaRadius, float angleZ,
                                     float deltaAngleZ, float angleX, float deltaAngleX) {
    GXActionInterval::initWithDuration(duration);
    m_fRadius = radius;
    m_fDeltaRadius = deltaRadius;
    m_fAngleZ = angleZ;
    m_fDeltaAngleZ = deltaAngleZ;
    m_fAngleX = angleX;
    m_fDeltaAngleX = deltaAngleX;
    // Only the deltas are converted here. The starting angles may still be NaN and are converted
    // once startWithTarget has resolved them.
    m_fRadDeltaZ = deltaAngleZ * kDegToRad;
    m_fRadDeltaX = deltaAngleX * kDegToRad;
    return true;
}

GXObject* GXOrbitCamera::copyWithZone(GXZone* zone) {
    GXActionCopy<GXOrbitCamera> c(zone);
    GXActionInterval::copyWithZone(c.zone);
    // The current field values are copied, so a copy made after the start carries the resolved
    // radius and angles instead of NaN.
    c.object->initWithDuration(m_fDuration, m_fRadius, m_fDeltaRadius, m_fAngleZ, m_fDeltaAngleZ, m_fAngleX,
                               m_fDeltaAngleX);
    return c.object;
}

void GXOrbitCamera::startWithTarget(GXNode* target) {
    GXActionCamera::startWithTarget(target);
    float r, zenith, azimuth;
    sphericalRadius(&r, &zenith, &azimuth);
    // NaN means "take this value from the camera's present position". The result overwrites the
    // field, so a later start reuses it and does not read the camera again.
    if (std::isnan(m_fRadius)) m_fRadius = r;
    if (std::isnan(m_fAngleZ)) m_fAngleZ = zenith * kRadToDeg;
    if (std::isnan(m_fAngleX)) m_fAngleX = azimuth * kRadToDeg;
    m_fRadZ = m_fAngleZ * kDegToRad;
    m_fRadX = m_fAngleX * kDegToRad;
}

// Converts the eye's offset from the centre to spherical form. The radius is expressed in
// multiples of getZEye(), matching the factor that update() applies. Because asin covers only -90
// to 90 degrees, a negative x is mirrored: offset (-1, 1, 0) gives asin 45 degrees, hence an
// azimuth of 135.
void GXOrbitCamera::sphericalRadius(float* radius, float* zenith, float* azimuth) {
    float ex, ey, ez, cx, cy, cz;
    GXCamera* camera = m_pTarget->getCamera();
    camera->getEyeXYZ(&ex, &ey, &ez);
    camera->getCenterXYZ(&cx, &cy, &cz);
    float x = ex - cx, y = ey - cy, z = ez - cz;
    float r = static_cast<float>(std::sqrt(std::pow(double(y), 2) + std::pow(double(x), 2) + std::pow(double(z), 2)));
    float s = static_cast<float>(std::sqrt(std::pow(double(y), 2) + std::pow(double(x), 2)));
    // The epsilon prevents 0/0 when the eye lies straight along the z axis; y is then 0 too, so
    // the azimuth comes out as 0.
    if (s == 0.0f) s = GX_FLT_EPSILON;
    if (r == 0.0f) r = GX_FLT_EPSILON;
    *zenith = std::acos(z / r);
    *azimuth = x < 0 ? kOrbitPi - std::asin(y / s) : std::asin(y / s);
    *radius = r / GXCamera::getZEye();
}

void GXOrbitCamera::update(float t) {
    // Spherical coordinates turn back into a position around the saved centre. With radius 1,
    // zenith 90 and azimuth 0 degrees, the eye sits getZEye() away along x.
    float r = (m_fRadius + m_fDeltaRadius * t) * GXCamera::getZEye();
    float za = m_fRadZ + m_fRadDeltaZ * t;
    float xa = m_fRadX + m_fRadDeltaX * t;
    float i = std::sin(za) * std::cos(xa) * r + m_fCenterXOrig;
    float j = std::sin(za) * std::sin(xa) * r + m_fCenterYOrig;
    float k = std::cos(za) * r + m_fCenterZOrig;
    m_pTarget->getCamera()->setEyeXYZ(i, j, k);
}

// --- GXRotateCamera ---

GXRotateCamera* GXRotateCamera::create(float duration, const kmVec3& axis, float reserved, float startAngle,
                                       float endAngle) {
    auto* a = new GXRotateCamera();
    a->initWithDuration(duration, axis, reserved, startAngle, endAngle);
    return gxAutorelease(a);
}

bool GXRotateCamera::initWithDuration(float duration, const kmVec3& axis, float reserved, float startAngle,
                                      float endAngle) {
    GXActionInterval::initWithDuration(duration);
    // The axis is stored at unit length, as the rotation matrix expects, so callers may pass one
    // of any nonzero length.
    kmVec3Normalize(&m_axis, &axis);
    m_fReserved = reserved;
    m_fStartAngle = startAngle;
    m_fEndAngle = endAngle;
    return true;
}

GXObject* GXRotateCamera::copyWithZone(GXZone* zone) {
    GXActionCopy<GXRotateCamera> c(zone);
    GXActionInterval::copyWithZone(c.zone);
    c.object->initWithDuration(m_fDuration, m_axis, m_fReserved, m_fStartAngle, m_fEndAngle);
    return c.object;
}

void GXRotateCamera::startWithTarget(GXNode* target) { GXActionCamera::startWithTarget(target); }

void GXRotateCamera::update(float t) {
    // The angle is interpolated linearly in degrees before conversion: from 0 to 90, progress 0.5
    // gives 45.
    float angle = kmDegreesToRadians((1 - t) * m_fStartAngle + m_fEndAngle * t);
    kmMat4 m;
    kmMat4RotationAxisAngle(&m, &m_axis, angle);
    kmVec3 eye{m_fEyeXOrig, m_fEyeYOrig, m_fEyeZOrig};
    kmVec3 up{m_fUpXOrig, m_fUpYOrig, m_fUpZOrig};
    kmVec3 newEye, newUp;
    // The saved vectors are rotated about the coordinate origin, not the camera's centre, which
    // stays unchanged. Turning the up vector by the same matrix keeps its angle to the eye vector.
    kmVec3TransformCoord(&newEye, &eye, &m);
    kmVec3Transform(&newUp, &up, &m);
    GXCamera* camera = m_pTarget->getCamera();
    camera->setEyeXYZ(newEye.x, newEye.y, newEye.z);
    camera->setUpXYZ(newUp.x, newUp.y, newUp.z);
}

} // namespace gx
