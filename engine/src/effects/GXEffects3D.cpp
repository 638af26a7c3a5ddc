/*
 * Implements effects that bend a 3D vertex grid as an action's time t runs, normally from 0 to 1.
 * Each create builds an action, runs its init and hands it to the autorelease pool; the updates
 * read points with originalVertex, displace them and write them back with setVertex. Because they
 * start from the original vertices, offsets don't pile up between frames. Copies go through
 * GXActionCopy, a parent class copy and, in most effects, a second init with the stored
 * parameters.
 */
#include "gx/GXEffects3D.h"

#include "actions/GXActionCopy.h"
#include "gx/GXEffectRandom.h"

#include <algorithm>
#include <cmath>

namespace gx {

namespace {
constexpr float kWavePi = 3.14159265358979f;

// A grid of w by h cells has one more point than cells along each axis, so both loops include
// their upper bound: 4 by 3 cells visit 5 * 4 = 20 points.
template <class F>
void forEachPoint(const GXSize& size, F f)
{
    const int w = static_cast<int>(size.width), h = static_cast<int>(size.height);
    for (int i = 0; i <= w; ++i)
        for (int j = 0; j <= h; ++j)
            f(i, j, GXPoint(static_cast<float>(i), static_cast<float>(j)));
}

// Settles ownership of a newly built action: success passes the creator's reference to the
// autorelease pool, failure drops it and yields null, so callers must check the result.
template <class T>
T* finish(T* a, bool ok)
{
    if (ok)
        return gxAutorelease(a);
    a->release();
    return nullptr;
}

float shake3D(int range) { return gxEffectShake(range); }
} // namespace

// --- waves 3D ---

GXWaves3D* GXWaves3D::create(float d, const GXSize& g, unsigned int waves, float amplitude)
{
    auto* a = new GXWaves3D();
    a->initWithDuration(d, g, waves, amplitude);
    return gxAutorelease(a);
}

bool GXWaves3D::initWithDuration(float d, const GXSize& g, unsigned int waves, float amplitude)
{
    GXGrid3DAction::initWithDuration(d, g);
    m_nWaves = waves;
    m_fAmplitude = amplitude;
    m_fAmplitudeRate = 1.0f;
    return true;
}

GXObject* GXWaves3D::copyWithZone(GXZone* zone)
{
    GXActionCopy<GXWaves3D> c(zone);
    GXGrid3DAction::copyWithZone(c.zone);
    c.object->initWithDuration(m_fDuration, m_sGridSize, m_nWaves, m_fAmplitude);
    return c.object;
}

// The wave goes through m_nWaves full cycles as t runs from 0 to 1, and x + y shifts its phase, so
// crests run diagonally. With 5 waves, amplitude 40 and t 0.05, the phase at the origin is pi / 2
// and z rises by 40.
void GXWaves3D::update(float t)
{
    const float a = m_fAmplitude * m_fAmplitudeRate;
    forEachPoint(m_sGridSize, [&](int, int, const GXPoint& p) {
        _gxVertex3F v = originalVertex(p);
        v.z += std::sin(kWavePi * t * m_nWaves * 2 + (v.x + v.y) * 0.01f) * a;
        setVertex(p, v);
    });
}

// --- flips ---

GXFlipX3D* GXFlipX3D::create(float d)
{
    auto* a = new GXFlipX3D();
    return finish(a, a->initWithDuration(d));
}

bool GXFlipX3D::initWithDuration(float d) { return GXGrid3DAction::initWithDuration(d, GXSize(1, 1)); }

// A flip moves just the four corners of a single cell, so other grid sizes are refused before the
// base class init.
bool GXFlipX3D::initWithSize(const GXSize& gridSize, float d)
{
    if (gridSize.width != 1 || gridSize.height != 1)
        return false;
    return GXGrid3DAction::initWithDuration(d, gridSize);
}

GXObject* GXFlipX3D::copyWithZone(GXZone* zone)
{
    GXActionCopy<GXFlipX3D> c(zone);
    GXGrid3DAction::copyWithZone(c.zone);
    c.object->initWithSize(m_sGridSize, m_fDuration);
    return c.object;
}

// Turns the quad by moving its left and right edges across each other. Take corners at x 0 and
// 480: t 0 leaves them in place. At t 0.5, dx is about 140.6 and dz 120, so the near edge sits at
// x 140.6, z +120 and the far edge at x 339.4, z -120. At t 1 the edges have swapped x positions.
void GXFlipX3D::update(float t)
{
    const float angle = kWavePi * t, mz = std::sin(angle), my = std::cos(angle / 2);
    const _gxVertex3F p = originalVertex(GXPoint(1, 1)), q = originalVertex(GXPoint(0, 0));
    GXPoint nearA(1, 0), nearB(1, 1), farA(0, 0), farB(0, 1);
    float x = q.x;
    // Whichever way round the corners are stored, x ends up as the larger edge and the near pair
    // as the smaller.
    if (p.x > q.x) {
        nearA = GXPoint(0, 0), nearB = GXPoint(0, 1), farA = GXPoint(1, 0), farB = GXPoint(1, 1);
        x = p.x;
    }
    const float dx = x - x * my, dz = std::fabs(std::floor(x * mz * 0.25f));
    for (const GXPoint& n : {nearA, nearB}) {
        _gxVertex3F v = originalVertex(n);
        v.x = dx;
        v.z += dz;
        setVertex(n, v);
    }
    for (const GXPoint& f : {farA, farB}) {
        _gxVertex3F v = originalVertex(f);
        v.x -= dx;
        v.z -= dz;
        setVertex(f, v);
    }
}

GXFlipY3D* GXFlipY3D::create(float d)
{
    auto* a = new GXFlipY3D();
    return finish(a, a->initWithDuration(d));
}

GXObject* GXFlipY3D::copyWithZone(GXZone* zone)
{
    GXActionCopy<GXFlipY3D> c(zone);
    GXFlipX3D::copyWithZone(c.zone);
    return c.object;
}

// The horizontal flip with y in place of x, so the pairs are rows: corners at y 0 and 320 give dy
// about 93.7 and dz 80 at t 0.5.
void GXFlipY3D::update(float t)
{
    const float angle = kWavePi * t, mz = std::sin(angle), my = std::cos(angle / 2);
    const _gxVertex3F p = originalVertex(GXPoint(1, 1)), q = originalVertex(GXPoint(0, 0));
    GXPoint nearA(0, 1), nearB(1, 1), farA(0, 0), farB(1, 0);
    float y = q.y;
    if (p.y > q.y) {
        nearA = GXPoint(0, 0), nearB = GXPoint(1, 0), farA = GXPoint(0, 1), farB = GXPoint(1, 1);
        y = p.y;
    }
    const float dy = y - y * my, dz = std::fabs(std::floor(y * mz * 0.25f));
    for (const GXPoint& n : {nearA, nearB}) {
        _gxVertex3F v = originalVertex(n);
        v.y = dy;
        v.z += dz;
        setVertex(n, v);
    }
    for (const GXPoint& f : {farA, farB}) {
        _gxVertex3F v = originalVertex(f);
        v.y -= dy;
        v.z -= dz;
        setVertex(f, v);
    }
}

// --- lens ---

GXLens3D* GXLens3D::create(float d, const GXSize& g, const GXPoint& position, float radius)
{
    auto* a = new GXLens3D();
    a->initWithDuration(d, g, position, radius);
    return gxAutorelease(a);
}

bool GXLens3D::initWithDuration(float d, const GXSize& g, const GXPoint& position, float radius)
{
    GXGrid3DAction::initWithDuration(d, g);
    m_position = position;
    m_fRadius = radius;
    m_fLensEffect = 0.7f;
    m_bConcave = false;
    m_bDirty = true;
    return true;
}

// Moves below the epsilon on both axes are dropped, which spares update a full recomputation.
void GXLens3D::setPosition(const GXPoint& position)
{
    if (std::fabs(position.x - m_position.x) < kGXActionDurationEpsilon &&
        std::fabs(position.y - m_position.y) < kGXActionDurationEpsilon)
        return;
    m_position = position;
    m_bDirty = true;
}

GXObject* GXLens3D::copyWithZone(GXZone* zone)
{
    GXActionCopy<GXLens3D> c(zone);
    GXGrid3DAction::copyWithZone(c.zone);
    c.object->initWithDuration(m_fDuration, m_sGridSize, m_position, m_fRadius);
    return c.object;
}

// The lens ignores t: its shape depends on position, radius and strength, so later frames return
// at once until m_bDirty is set again.
void GXLens3D::update(float)
{
    if (!m_bDirty)
        return;
    forEachPoint(m_sGridSize, [&](int, int, const GXPoint& p) {
        _gxVertex3F v = originalVertex(p);
        const float vx = m_position.x - v.x, vy = m_position.y - v.y;
        const float d = std::sqrt(vx * vx + vy * vy);
        // A radius of 0 covers no point, so the lens never divides by it.
        if (d < m_fRadius) {
            float r = (m_fRadius - d) / m_fRadius;
            // The logarithm of 0 is minus infinity, so a zero ratio is first replaced by a small
            // positive one.
            if (r == 0)
                r = 0.001f;
            // This is r to the power m_fLensEffect, scaled by the radius. With radius 100, d 50
            // and effect 0.7, r is 0.5, n about 61.6 and z shifts by about 43.1, downwards when
            // concave.
            const float n = std::exp(std::log(r) * m_fLensEffect) * m_fRadius;
            if (d > 0)
                v.z += (m_bConcave ? -1.0f : 1.0f) * n * m_fLensEffect;
        }
        setVertex(p, v);
    });
    m_bDirty = false;
}

// --- ripple ---

GXRipple3D* GXRipple3D::create(float d, const GXSize& g, const GXPoint& position, float radius, unsigned int waves,
                               float amplitude)
{
    auto* a = new GXRipple3D();
    a->initWithDuration(d, g, position, radius, waves, amplitude);
    return gxAutorelease(a);
}

bool GXRipple3D::initWithDuration(float d, const GXSize& g, const GXPoint& position, float radius, unsigned int waves,
                                  float amplitude)
{
    GXGrid3DAction::initWithDuration(d, g);
    m_position = position;
    m_fRadius = radius;
    m_nWaves = waves;
    m_fAmplitude = amplitude;
    m_fAmplitudeRate = 1.0f;
    return true;
}

GXObject* GXRipple3D::copyWithZone(GXZone* zone)
{
    GXActionCopy<GXRipple3D> c(zone);
    GXGrid3DAction::copyWithZone(c.zone);
    c.object->initWithDuration(m_fDuration, m_sGridSize, m_position, m_fRadius, m_nWaves, m_fAmplitude);
    return c.object;
}

// Since r grows towards m_position, crests travel outwards as t rises. Height fades with the
// square of rate: full at the centre, a quarter at half the radius, nothing at the rim. Points
// outside the radius are written back at their original place.
void GXRipple3D::update(float t)
{
    const float a = m_fAmplitude * m_fAmplitudeRate;
    forEachPoint(m_sGridSize, [&](int, int, const GXPoint& p) {
        _gxVertex3F v = originalVertex(p);
        const float dx = m_position.x - v.x, dy = m_position.y - v.y;
        const float d = std::sqrt(dx * dx + dy * dy);
        if (d < m_fRadius) {
            const float r = m_fRadius - d, rate = r / m_fRadius;
            v.z += std::sin(kWavePi * t * m_nWaves * 2 + r * 0.1f) * a * rate * rate;
        }
        setVertex(p, v);
    });
}

// --- shaky ---

GXShaky3D* GXShaky3D::create(float d, const GXSize& g, int range, bool shakeZ)
{
    auto* a = new GXShaky3D();
    a->initWithDuration(d, g, range, shakeZ);
    return gxAutorelease(a);
}

bool GXShaky3D::initWithDuration(float d, const GXSize& g, int range, bool shakeZ)
{
    GXGrid3DAction::initWithDuration(d, g);
    m_nRandrange = range;
    m_bShakeZ = shakeZ;
    return true;
}

GXObject* GXShaky3D::copyWithZone(GXZone* zone)
{
    GXActionCopy<GXShaky3D> c(zone);
    GXGrid3DAction::copyWithZone(c.zone);
    c.object->initWithDuration(m_fDuration, m_sGridSize, m_nRandrange, m_bShakeZ);
    return c.object;
}

// Offsets are drawn afresh on each update, two per point or three with m_bShakeZ, so that flag
// also changes which numbers later points get from the shared generator.
void GXShaky3D::update(float)
{
    forEachPoint(m_sGridSize, [&](int, int, const GXPoint& p) {
        _gxVertex3F v = originalVertex(p);
        v.x += shake3D(m_nRandrange);
        v.y += shake3D(m_nRandrange);
        if (m_bShakeZ)
            v.z += shake3D(m_nRandrange);
        setVertex(p, v);
    });
}

// --- liquid ---

GXLiquid* GXLiquid::create(float d, const GXSize& g, unsigned int waves, float amplitude)
{
    auto* a = new GXLiquid();
    a->initWithDuration(d, g, waves, amplitude);
    return gxAutorelease(a);
}

bool GXLiquid::initWithDuration(float d, const GXSize& g, unsigned int waves, float amplitude)
{
    GXGrid3DAction::initWithDuration(d, g);
    m_nWaves = waves;
    m_fAmplitude = amplitude;
    m_fAmplitudeRate = 1.0f;
    return true;
}

GXObject* GXLiquid::copyWithZone(GXZone* zone)
{
    GXActionCopy<GXLiquid> c(zone);
    GXGrid3DAction::copyWithZone(c.zone);
    c.object->initWithDuration(m_fDuration, m_sGridSize, m_nWaves, m_fAmplitude);
    return c.object;
}

// Both loops skip the first and last index, so the outer border is never written and stays
// straight; a grid only one cell wide or high has no point to move.
void GXLiquid::update(float t)
{
    const float a = m_fAmplitude * m_fAmplitudeRate;
    const int w = static_cast<int>(m_sGridSize.width), h = static_cast<int>(m_sGridSize.height);
    for (int i = 1; i < w; ++i) {
        for (int j = 1; j < h; ++j) {
            const GXPoint p(static_cast<float>(i), static_cast<float>(j));
            _gxVertex3F v = originalVertex(p);
            v.x += std::sin(kWavePi * t * m_nWaves * 2 + v.x * 0.01f) * a;
            v.y += std::sin(kWavePi * t * m_nWaves * 2 + v.y * 0.01f) * a;
            setVertex(p, v);
        }
    }
}

// --- waves ---

GXWaves* GXWaves::create(float d, const GXSize& g, unsigned int waves, float amplitude, bool horizontal, bool vertical)
{
    auto* a = new GXWaves();
    a->initWithDuration(d, g, waves, amplitude, horizontal, vertical);
    return gxAutorelease(a);
}

bool GXWaves::initWithDuration(float d, const GXSize& g, unsigned int waves, float amplitude, bool horizontal,
                               bool vertical)
{
    GXGrid3DAction::initWithDuration(d, g);
    m_nWaves = waves;
    m_fAmplitude = amplitude;
    m_fAmplitudeRate = 1.0f;
    m_bHorizontal = horizontal;
    m_bVertical = vertical;
    return true;
}

GXObject* GXWaves::copyWithZone(GXZone* zone)
{
    GXActionCopy<GXWaves> c(zone);
    GXGrid3DAction::copyWithZone(c.zone);
    c.object->initWithDuration(m_fDuration, m_sGridSize, m_nWaves, m_fAmplitude, m_bHorizontal, m_bVertical);
    return c.object;
}

void GXWaves::update(float t)
{
    const float a = m_fAmplitude * m_fAmplitudeRate;
    forEachPoint(m_sGridSize, [&](int, int, const GXPoint& p) {
        _gxVertex3F v = originalVertex(p);
        if (m_bVertical)
            v.x += std::sin(kWavePi * t * m_nWaves * 2 + v.y * 0.01f) * a;
        // Order matters when both flags are set: v.x already carries the first shift here and
        // feeds into this phase.
        if (m_bHorizontal)
            v.y += std::sin(kWavePi * t * m_nWaves * 2 + v.x * 0.01f) * a;
        setVertex(p, v);
    });
}

// --- twirl ---

GXTwirl* GXTwirl::create(float d, const GXSize& g, GXPoint position, unsigned int twirls, float amplitude)
{
    auto* a = new GXTwirl();
    a->initWithDuration(d, g, position, twirls, amplitude);
    return gxAutorelease(a);
}

bool GXTwirl::initWithDuration(float d, const GXSize& g, GXPoint position, unsigned int twirls, float amplitude)
{
    GXGrid3DAction::initWithDuration(d, g);
    m_position = position;
    m_nTwirls = twirls;
    m_fAmplitude = amplitude;
    m_fAmplitudeRate = 1.0f;
    return true;
}

GXObject* GXTwirl::copyWithZone(GXZone* zone)
{
    GXActionCopy<GXTwirl> c(zone);
    GXGrid3DAction::copyWithZone(c.zone);
    c.object->initWithDuration(m_fDuration, m_sGridSize, m_position, m_nTwirls, m_fAmplitude);
    return c.object;
}

// Rotates each point around m_position by angle a, which grows with r, the distance in cells from
// the middle of the grid. The cosine equals -sin(2 * pi * t * m_nTwirls), so the picture starts
// undistorted. On a 6 by 8 grid a corner has r 5; with one twirl, amplitude 1 and t 0.25, a is
// -0.5 radians.
void GXTwirl::update(float t)
{
    const GXPoint c = m_position;
    const float amp = m_fAmplitude * m_fAmplitudeRate;
    forEachPoint(m_sGridSize, [&](int i, int j, const GXPoint& p) {
        _gxVertex3F v = originalVertex(p);
        const float ax = i - m_sGridSize.width * 0.5f, ay = j - m_sGridSize.height * 0.5f;
        const float r = std::sqrt(ax * ax + ay * ay);
        const float a = r * std::cos(kWavePi / 2 + kWavePi * t * m_nTwirls * 2) * 0.1f * amp;
        const float dx = std::sin(a) * (v.y - c.y) + std::cos(a) * (v.x - c.x);
        const float dy = std::cos(a) * (v.y - c.y) - std::sin(a) * (v.x - c.x);
        v.x = c.x + dx;
        v.y = c.y + dy;
        setVertex(p, v);
    });
}

// --- page turn ---

GXPageTurn3D* GXPageTurn3D::create(float d, const GXSize& g)
{
    auto* a = new GXPageTurn3D();
    return finish(a, a->initWithDuration(d, g));
}

GXObject* GXPageTurn3D::copyWithZone(GXZone* zone)
{
    GXActionCopy<GXPageTurn3D> c(zone);
    GXGrid3DAction::copyWithZone(c.zone);
    return c.object;
}

// Wraps the page round a cone whose tip lies on the y axis at ay and whose angle theta narrows
// from pi / 2 as t grows. At t 0, st is 1 and ct about 0, so x and y come out unchanged and the
// page lies flat; the square root makes the start quick, with theta at pi / 4 by t 0.25.
void GXPageTurn3D::update(float t)
{
    const float tt = std::max(0.0f, t - 0.25f);
    // The tip stays at -100 until t 0.25 and then sinks ever faster: t 0.75 gives -100 - 0.25 *
    // 500 = -225.
    const float ay = -100 - tt * tt * 500;
    const float theta = std::sqrt(t) * (-kWavePi / 2) + kWavePi / 2;
    const float st = std::sin(theta), ct = std::cos(theta);
    forEachPoint(m_sGridSize, [&](int, int, const GXPoint& p) {
        _gxVertex3F v = originalVertex(p);
        const float R = std::sqrt(v.x * v.x + (v.y - ay) * (v.y - ay));
        const float r = R * st;
        const float beta = std::asin(v.x / R) / st;
        const float cb = std::cos(beta);
        // The angle beta is how far the point has wound round the cone; beyond pi, half a turn, x
        // is pinned to 0.
        v.x = beta <= kWavePi ? r * std::sin(beta) : 0;
        v.y = R + ay - r * (1 - cb) * st;
        v.z = r * (1 - cb) * ct / 7;
        if (v.z < 0.5f)
            v.z = 0.5f;
        setVertex(p, v);
    });
}

} // namespace gx
