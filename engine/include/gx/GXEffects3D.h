/*
 * Grid actions that bend one connected mesh while they run. A create or init call stores the
 * duration, the grid size and the effect's own settings, and update then turns those settings and
 * the time value t into new point positions. The wave, ripple, liquid and twirl effects take their
 * amplitude handling from GXAmplitudeEffect; the flips, the lens, the shake and the page turn
 * build on GXGrid3DAction without it. No update builds on the points left by the one before it, so
 * setters can be called between updates without errors piling up.
 */
#pragma once
// Effects on a connected grid: waves, lens, ripple, shaking, liquid, twirl,
// the card flips and the page turn. Each update computes every point from the
// shape the grid started with (its original vertices), so the picture never
// drifts. Randomness comes from gx/GXEffectRandom.h; a shake range below 1
// leaves the points where they are.

#include "gx/GXGridActions.h"

namespace gx {

class GXWaves3D : public GXAmplitudeEffect<GXGrid3DAction> {
public:
    static GXWaves3D* create(float duration, const GXSize& gridSize, unsigned int waves, float amplitude);
    // Declaring this overload hides the base class versions of the same name, so the using
    // declaration that follows is needed to keep the shorter init callable on this class.
    bool initWithDuration(float duration, const GXSize& gridSize, unsigned int waves, float amplitude);
    using GXGrid3DAction::initWithDuration;
    GXObject* copyWithZone(GXZone* zone) override;
    void update(float t) override;

private:
    // Unsigned, so a negative count wraps round to a huge one: -1 arrives as 4294967295 where int
    // has 32 bits.
    unsigned int m_nWaves = 0;
};

// Works on a single cell, whose mesh has (1 + 1) x (1 + 1) = 4 points, so a flip moves just the
// four corners of the picture.
class GXFlipX3D : public GXGrid3DAction {
public:
    static GXFlipX3D* create(float duration);
    using GXGrid3DAction::initWithDuration;
    virtual bool initWithDuration(float duration);
    // Only a 1 x 1 grid can flip.
    virtual bool initWithSize(const GXSize& gridSize, float duration);
    GXObject* copyWithZone(GXZone* zone) override;
    void update(float t) override;
};

// Inherits both init methods from GXFlipX3D, and with them the 1 x 1 rule; the turn itself differs
// only in update.
class GXFlipY3D : public GXFlipX3D {
public:
    static GXFlipY3D* create(float duration);
    GXObject* copyWithZone(GXZone* zone) override;
    void update(float t) override;
};

class GXLens3D : public GXGrid3DAction {
public:
    static GXLens3D* create(float duration, const GXSize& gridSize, const GXPoint& position, float radius);
    bool initWithDuration(float duration, const GXSize& gridSize, const GXPoint& position, float radius);
    using GXGrid3DAction::initWithDuration;
    float getLensEffect() const { return m_fLensEffect; }
    void setLensEffect(float e) { m_fLensEffect = e; }
    void setConcave(bool c) { m_bConcave = c; }
    const GXPoint& getPosition() const { return m_position; }
    // Declared here without a body, unlike the ripple and twirl versions, which do nothing but
    // store the point.
    void setPosition(const GXPoint& position);
    GXObject* copyWithZone(GXZone* zone) override;
    void update(float t) override;

private:
    GXPoint m_position;
    // Has no setter: another radius takes another init.
    float m_fRadius = 0;
    // Neither create nor init takes this value, so a lens starts at 0.7 until setLensEffect
    // changes it.
    float m_fLensEffect = 0.7f;
    bool m_bConcave = false;
    bool m_bDirty = true;
};

class GXRipple3D : public GXAmplitudeEffect<GXGrid3DAction> {
public:
    static GXRipple3D* create(float duration, const GXSize& gridSize, const GXPoint& position, float radius,
                              unsigned int waves, float amplitude);
    bool initWithDuration(float duration, const GXSize& gridSize, const GXPoint& position, float radius,
                          unsigned int waves, float amplitude);
    using GXGrid3DAction::initWithDuration;
    const GXPoint& getPosition() const { return m_position; }
    // Stores the centre and leaves the mesh alone; points move only in update.
    void setPosition(const GXPoint& position) { m_position = position; }
    GXObject* copyWithZone(GXZone* zone) override;
    void update(float t) override;

private:
    GXPoint m_position;
    float m_fRadius = 0;
    unsigned int m_nWaves = 0;
};

class GXShaky3D : public GXGrid3DAction {
public:
    static GXShaky3D* create(float duration, const GXSize& gridSize, int range, bool shakeZ);
    bool initWithDuration(float duration, const GXSize& gridSize, int range, bool shakeZ);
    using GXGrid3DAction::initWithDuration;
    GXObject* copyWithZone(GXZone* zone) override;
    void update(float t) override;

private:
    // The default 0 is below 1, so it falls under the rule that leaves the points in place.
    int m_nRandrange = 0;
    bool m_bShakeZ = false;
};

class GXLiquid : public GXAmplitudeEffect<GXGrid3DAction> {
public:
    static GXLiquid* create(float duration, const GXSize& gridSize, unsigned int waves, float amplitude);
    bool initWithDuration(float duration, const GXSize& gridSize, unsigned int waves, float amplitude);
    using GXGrid3DAction::initWithDuration;
    GXObject* copyWithZone(GXZone* zone) override;
    void update(float t) override;

private:
    unsigned int m_nWaves = 0;
};

class GXWaves : public GXAmplitudeEffect<GXGrid3DAction> {
public:
    static GXWaves* create(float duration, const GXSize& gridSize, unsigned int waves, float amplitude, bool horizontal,
                           bool vertical);
    bool initWithDuration(float duration, const GXSize& gridSize, unsigned int waves, float amplitude, bool horizontal,
                          bool vertical);
    using GXGrid3DAction::initWithDuration;
    GXObject* copyWithZone(GXZone* zone) override;
    void update(float t) override;

private:
    unsigned int m_nWaves = 0;
    // Declared in the opposite order to the create and init arguments, where horizontal comes
    // first. Both are bools, so a swapped pair compiles without complaint.
    bool m_bVertical = false;
    bool m_bHorizontal = false;
};

class GXTwirl : public GXAmplitudeEffect<GXGrid3DAction> {
public:
    static GXTwirl* create(float duration, const GXSize& gridSize, GXPoint position, unsigned int twirls,
                           float amplitude);
    bool initWithDuration(float duration, const GXSize& gridSize, GXPoint position, unsigned int twirls,
                          float amplitude);
    using GXGrid3DAction::initWithDuration;
    const GXPoint& getPosition() const { return m_position; }
    void setPosition(const GXPoint& position) { m_position = position; }
    GXObject* copyWithZone(GXZone* zone) override;
    void update(float t) override;

private:
    GXPoint m_position;
    unsigned int m_nTwirls = 0;
};

// Adds no fields, so duration and grid size are all there is to set, and the inherited init is
// enough.
class GXPageTurn3D : public GXGrid3DAction {
public:
    static GXPageTurn3D* create(float duration, const GXSize& gridSize);
    GXObject* copyWithZone(GXZone* zone) override;
    void update(float t) override;
};

} // namespace gx
