#pragma once
// Grid actions: interval actions that give their target a grid when they start
// (or continue from the one it has, see GXReuseGrid) and move the grid's
// vertices as their progress runs from 0 to 1. GXStopGrid switches the
// target's grid off; GXReuseGrid lets the next effects of the same grid size
// start from the shape the last one left. A grid action whose grid cannot be
// made leaves the target drawn as it is.

#include "gx/GXAction.h"
#include "gx/GXGeometry.h"
#include "gx/GXGrid.h"

namespace gx {

class GXGridAction : public GXActionInterval {
public:
    static GXGridAction* create(float duration, const GXSize& gridSize);
    using GXActionInterval::initWithDuration;
    virtual bool initWithDuration(float duration, const GXSize& gridSize);
    // A new autoreleased grid for the target; null in the base.
    virtual GXGridBase* getGrid() { return nullptr; }

    void startWithTarget(GXNode* target) override;
    GXFiniteTimeAction* reverse() override;
    GXObject* copyWithZone(GXZone* zone) override;
    const GXSize& getGridSize() const { return m_sGridSize; }

protected:
    GXSize m_sGridSize;
};

class GXGrid3DAction : public GXGridAction {
public:
    static GXGrid3DAction* create(float duration, const GXSize& gridSize);
    GXGridBase* getGrid() override;
    GXObject* copyWithZone(GXZone* zone) override;
    _gxVertex3F vertex(const GXPoint& pos);
    _gxVertex3F originalVertex(const GXPoint& pos);
    void setVertex(const GXPoint& pos, const _gxVertex3F& vertex);

protected:
    GXGrid3D* grid3D();
};

class GXTiledGrid3DAction : public GXGridAction {
public:
    static GXTiledGrid3DAction* create(float duration, const GXSize& gridSize);
    GXGridBase* getGrid() override;
    GXObject* copyWithZone(GXZone* zone) override;
    _gxQuad3 tile(const GXPoint& pos);
    _gxQuad3 originalTile(const GXPoint& pos);
    void setTile(const GXPoint& pos, const _gxQuad3& coords);

protected:
    GXTiledGrid3D* tiledGrid();
};

// The amplitude of a wave-like effect and the rate that scales it.
template <class GridAction>
class GXAmplitudeEffect : public GridAction {
public:
    float getAmplitude() const { return m_fAmplitude; }
    void setAmplitude(float a) { m_fAmplitude = a; }
    float getAmplitudeRate() const { return m_fAmplitudeRate; }
    void setAmplitudeRate(float r) { m_fAmplitudeRate = r; }

protected:
    float m_fAmplitude = 0;
    float m_fAmplitudeRate = 1.0f;
};

class GXStopGrid : public GXActionInstant {
public:
    static GXStopGrid* create();
    void startWithTarget(GXNode* target) override;
    GXObject* copyWithZone(GXZone* zone) override;
};

class GXReuseGrid : public GXActionInstant {
public:
    static GXReuseGrid* create(int times);
    bool initWithTimes(int times);
    void startWithTarget(GXNode* target) override;
    GXObject* copyWithZone(GXZone* zone) override;

private:
    int m_nTimes = 0;
};

} // namespace gx
