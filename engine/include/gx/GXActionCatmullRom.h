/*
 * Moves a node along a spline set by control points, with the progress handled in
 * GXCardinalSplineTo::update for all four classes. The By forms keep a start position and override
 * updatePosition, while the Catmull-Rom forms add only creation, setup without a tension argument,
 * and copying.
 */
#pragma once
// Cardinal and Catmull-Rom spline actions over a list of control points
// (GXPointArray and gxCardinalSplineAt live with the geometry types).

#include "gx/GXAction.h"
#include "gx/GXGeometry.h"

namespace gx {

class GXCardinalSplineTo : public GXActionInterval {
public:
    ~GXCardinalSplineTo() override;
    static GXCardinalSplineTo* create(float duration, GXPointArray* points, float tension);
    bool initWithDuration(float duration, GXPointArray* points, float tension);
    GXObject* copyWithZone(GXZone* zone) override;
    void startWithTarget(GXNode* target) override;
    void update(float t) override;
    GXFiniteTimeAction* reverse() override;
    // The point where To and By part: update is not overridden below this class, so a change to
    // how positions are applied belongs here.
    virtual void updatePosition(GXPoint& position);

    GXPointArray* getPoints() const { return m_pPoints; }
    void setPoints(GXPointArray* points);
    float getTension() const { return m_fTension; }

protected:
    GXPointArray* m_pPoints = nullptr;
    float m_fDeltaT = 0;
    float m_fTension = 0;
    GXPoint m_previousPosition;
    GXPoint m_accumulatedDiff;
};

class GXCardinalSplineBy : public GXCardinalSplineTo {
public:
    static GXCardinalSplineBy* create(float duration, GXPointArray* points, float tension);
    GXObject* copyWithZone(GXZone* zone) override;
    void startWithTarget(GXNode* target) override;
    GXFiniteTimeAction* reverse() override;
    void updatePosition(GXPoint& position) override;

protected:
    GXPoint m_startPosition;
};

class GXCatmullRomTo : public GXCardinalSplineTo {
public:
    static GXCatmullRomTo* create(float duration, GXPointArray* points);
    // Hides the inherited three-argument form, so a call that passes a tension to a GXCatmullRomTo
    // does not compile unless it names the base class.
    bool initWithDuration(float duration, GXPointArray* points);
    GXObject* copyWithZone(GXZone* zone) override;
};

class GXCatmullRomBy : public GXCardinalSplineBy {
public:
    static GXCatmullRomBy* create(float duration, GXPointArray* points);
    bool initWithDuration(float duration, GXPointArray* points);
    GXObject* copyWithZone(GXZone* zone) override;
};

} // namespace gx
