/*
 * Runs grid deformations as timed actions on a node. When a grid action starts, it either keeps
 * the node's existing grid, if reuse credits remain, or installs the one its getGrid supplies. The
 * 3D and tiled action classes choose the mesh type and forward point or tile access to the grid
 * found on the target. Two instant actions steer this state: GXStopGrid deactivates the grid, and
 * GXReuseGrid adds the credits that a following grid action checks.
 */
#include "gx/GXGridActions.h"

#include "actions/GXActionCopy.h"
#include "gx/GXActionInterval.h"
#include "gx/GXNode.h"

namespace gx {

// --- grid action ---

GXGridAction* GXGridAction::create(float duration, const GXSize& gridSize)
{
    auto* a = new GXGridAction();
    if (a->initWithDuration(duration, gridSize))
        return gxAutorelease(a);
    a->release();
    return nullptr;
}

bool GXGridAction::initWithDuration(float duration, const GXSize& gridSize)
{
    GXActionInterval::initWithDuration(duration);
    m_sGridSize = gridSize;
    return true;
}

// With credits left, the present grid stays in place. If it is active and has the same size,
// reuse() makes its current shape the new original and spends one credit: a count of 1 becomes 0,
// and the next action installs a fresh grid. On an inactive grid or a different size nothing
// changes, and the credit is kept.
void GXGridAction::startWithTarget(GXNode* target)
{
    GXActionInterval::startWithTarget(target);
    GXGridBase* newGrid = getGrid();
    GXGridBase* current = target->getGrid();
    if (current && current->getReuseGrid() > 0) {
        if (current->isActive() && current->getGridSize() == m_sGridSize)
            current->reuse();
        return;
    }
    if (!newGrid)
        return; // no texture or frame buffer: the target stays undeformed
    // Must happen before setGrid, after which the old pointer may no longer be valid.
    if (current && current->isActive())
        current->setActive(false);
    target->setGrid(newGrid);
    newGrid->setActive(true);
}

GXFiniteTimeAction* GXGridAction::reverse() { return GXReverseTime::create(this); }

// Sets only the duration and grid size here. The grid belongs to the node, so a copy gets its own
// through getGrid when it starts.
GXObject* GXGridAction::copyWithZone(GXZone* zone)
{
    GXActionCopy<GXGridAction> c(zone);
    GXActionInterval::copyWithZone(c.zone);
    c.object->initWithDuration(m_fDuration, m_sGridSize);
    return c.object;
}

// --- connected-mesh actions ---

GXGrid3DAction* GXGrid3DAction::create(float duration, const GXSize& gridSize)
{
    auto* a = new GXGrid3DAction();
    if (a->initWithDuration(duration, gridSize))
        return gxAutorelease(a);
    a->release();
    return nullptr;
}

// The grid comes back autoreleased, or null on failure, so startWithTarget can drop an unused one
// without releasing it.
GXGridBase* GXGrid3DAction::getGrid() { return GXGrid3D::create(m_sGridSize); }

GXObject* GXGrid3DAction::copyWithZone(GXZone* zone)
{
    GXActionCopy<GXGrid3DAction> c(zone);
    GXGridAction::copyWithZone(c.zone);
    return c.object;
}

// Looks the grid up on every access, since the target's grid can be replaced. The result is null
// without a target, without a grid, or when the grid is of another kind; reads then return zeros
// and writes do nothing.
GXGrid3D* GXGrid3DAction::grid3D() { return m_pTarget ? dynamic_cast<GXGrid3D*>(m_pTarget->getGrid()) : nullptr; }

_gxVertex3F GXGrid3DAction::vertex(const GXPoint& pos)
{
    GXGrid3D* g = grid3D();
    return g ? g->vertex(pos) : _gxVertex3F{0, 0, 0};
}

_gxVertex3F GXGrid3DAction::originalVertex(const GXPoint& pos)
{
    GXGrid3D* g = grid3D();
    return g ? g->originalVertex(pos) : _gxVertex3F{0, 0, 0};
}

void GXGrid3DAction::setVertex(const GXPoint& pos, const _gxVertex3F& vertex)
{
    if (GXGrid3D* g = grid3D())
        g->setVertex(pos, vertex);
}

// --- tiled actions ---

GXTiledGrid3DAction* GXTiledGrid3DAction::create(float duration, const GXSize& gridSize)
{
    auto* a = new GXTiledGrid3DAction();
    if (a->initWithDuration(duration, gridSize))
        return gxAutorelease(a);
    a->release();
    return nullptr;
}

GXGridBase* GXTiledGrid3DAction::getGrid() { return GXTiledGrid3D::create(m_sGridSize); }

GXObject* GXTiledGrid3DAction::copyWithZone(GXZone* zone)
{
    GXActionCopy<GXTiledGrid3DAction> c(zone);
    GXGridAction::copyWithZone(c.zone);
    return c.object;
}

// The cast yields null if the target carries a connected mesh, so the tile accessors fall back to
// empty quads.
GXTiledGrid3D* GXTiledGrid3DAction::tiledGrid()
{
    return m_pTarget ? dynamic_cast<GXTiledGrid3D*>(m_pTarget->getGrid()) : nullptr;
}

_gxQuad3 GXTiledGrid3DAction::tile(const GXPoint& pos)
{
    GXTiledGrid3D* g = tiledGrid();
    return g ? g->tile(pos) : _gxQuad3{};
}

_gxQuad3 GXTiledGrid3DAction::originalTile(const GXPoint& pos)
{
    GXTiledGrid3D* g = tiledGrid();
    return g ? g->originalTile(pos) : _gxQuad3{};
}

void GXTiledGrid3DAction::setTile(const GXPoint& pos, const _gxQuad3& coords)
{
    if (GXTiledGrid3D* g = tiledGrid())
        g->setTile(pos, coords);
}

// --- stop and reuse ---

GXStopGrid* GXStopGrid::create() { return gxAutorelease(new GXStopGrid()); }

// The grid stays attached to the node with its vertices as they are; only its active flag is
// cleared.
void GXStopGrid::startWithTarget(GXNode* target)
{
    GXActionInstant::startWithTarget(target);
    GXGridBase* grid = target->getGrid();
    if (grid && grid->isActive())
        grid->setActive(false);
}

GXObject* GXStopGrid::copyWithZone(GXZone* zone)
{
    GXActionCopy<GXStopGrid> c(zone);
    GXActionInstant::copyWithZone(c.zone);
    return c.object;
}

GXReuseGrid* GXReuseGrid::create(int times)
{
    auto* a = new GXReuseGrid();
    a->initWithTimes(times);
    return gxAutorelease(a);
}

bool GXReuseGrid::initWithTimes(int times)
{
    m_nTimes = times;
    return true;
}

// Credits add up, so running this twice with 1 allows two reuses. It must run while the grid is
// still active, otherwise the request is dropped.
void GXReuseGrid::startWithTarget(GXNode* target)
{
    GXActionInstant::startWithTarget(target);
    GXGridBase* grid = target->getGrid();
    if (grid && grid->isActive())
        grid->setReuseGrid(grid->getReuseGrid() + m_nTimes);
}

GXObject* GXReuseGrid::copyWithZone(GXZone* zone)
{
    GXActionCopy<GXReuseGrid> c(zone);
    GXActionInstant::copyWithZone(c.zone);
    c.object->initWithTimes(m_nTimes);
    return c.object;
}

} // namespace gx
