#include "gx/GXTiledEffects.h"

#include "actions/GXActionCopy.h"
#include "gx/GXDirector.h"
#include "gx/GXEffectRandom.h"

#include <cmath>

namespace gx {

namespace {
constexpr float kPi = 3.14159265358979f;
constexpr unsigned int kNoSeed = 0xFFFFFFFFu;

template <class F>
void forEachTile(const GXSize& size, F f)
{
    const int w = static_cast<int>(size.width), h = static_cast<int>(size.height);
    for (int i = 0; i < w; ++i)
        for (int j = 0; j < h; ++j)
            f(i, j, GXPoint(static_cast<float>(i), static_cast<float>(j)));
}

float shake(int range) { return gxEffectShake(range); }

void shakeQuad(_gxQuad3& q, int range, bool z)
{
    gxVertex3F* corners[4] = {&q.bl, &q.br, &q.tl, &q.tr};
    for (auto* c : corners)
        c->x += shake(range);
    for (auto* c : corners)
        c->y += shake(range);
    if (z)
        for (auto* c : corners)
            c->z += shake(range);
}

void shuffleOrder(unsigned int* array, unsigned int len)
{
    for (int i = static_cast<int>(len) - 1; i >= 0; --i) {
        unsigned int k = static_cast<unsigned int>(gxEffectRand()) % static_cast<unsigned int>(i + 1);
        std::swap(array[i], array[k]);
    }
}

void makeOrder(std::vector<unsigned int>& order, unsigned int count, unsigned int seed)
{
    if (seed != kNoSeed)
        gxEffectSrand(seed);
    order.resize(count);
    for (unsigned int i = 0; i < count; ++i)
        order[i] = i;
    if (count)
        shuffleOrder(order.data(), count);
}

void addToCorners(_gxQuad3& q, float dx, float dy, float dz)
{
    for (gxVertex3F* c : {&q.bl, &q.br, &q.tl, &q.tr}) {
        c->x += dx;
        c->y += dy;
        c->z += dz;
    }
}

GXSize winSizeInPixels()
{
    return GXDirector::hasSharedInstance() ? GXDirector::sharedDirector()->getWinSizeInPixels() : GXSize();
}
} // namespace

// --- shaky tiles ---

GXShakyTiles3D* GXShakyTiles3D::create(float d, const GXSize& g, int range, bool shakeZ)
{
    auto* a = new GXShakyTiles3D();
    a->initWithDuration(d, g, range, shakeZ);
    return gxAutorelease(a);
}

bool GXShakyTiles3D::initWithDuration(float d, const GXSize& g, int range, bool shakeZ)
{
    GXTiledGrid3DAction::initWithDuration(d, g);
    m_nRandrange = range;
    m_bShakeZ = shakeZ;
    return true;
}

GXObject* GXShakyTiles3D::copyWithZone(GXZone* zone)
{
    GXActionCopy<GXShakyTiles3D> c(zone);
    GXTiledGrid3DAction::copyWithZone(c.zone);
    c.object->initWithDuration(m_fDuration, m_sGridSize, m_nRandrange, m_bShakeZ);
    return c.object;
}

void GXShakyTiles3D::update(float)
{
    forEachTile(m_sGridSize, [&](int, int, const GXPoint& p) {
        _gxQuad3 q = originalTile(p);
        shakeQuad(q, m_nRandrange, m_bShakeZ);
        setTile(p, q);
    });
}

// --- shattered tiles ---

GXShatteredTiles3D* GXShatteredTiles3D::create(float d, const GXSize& g, int range, bool shatterZ)
{
    auto* a = new GXShatteredTiles3D();
    a->initWithDuration(d, g, range, shatterZ);
    return gxAutorelease(a);
}

bool GXShatteredTiles3D::initWithDuration(float d, const GXSize& g, int range, bool shatterZ)
{
    GXTiledGrid3DAction::initWithDuration(d, g);
    m_bOnce = false;
    m_nRandrange = range;
    m_bShatterZ = shatterZ;
    return true;
}

GXObject* GXShatteredTiles3D::copyWithZone(GXZone* zone)
{
    GXActionCopy<GXShatteredTiles3D> c(zone);
    GXTiledGrid3DAction::copyWithZone(c.zone);
    c.object->initWithDuration(m_fDuration, m_sGridSize, m_nRandrange, m_bShatterZ);
    return c.object;
}

void GXShatteredTiles3D::update(float)
{
    if (m_bOnce)
        return;
    forEachTile(m_sGridSize, [&](int, int, const GXPoint& p) {
        _gxQuad3 q = originalTile(p);
        shakeQuad(q, m_nRandrange, m_bShatterZ);
        setTile(p, q);
    });
    m_bOnce = true;
}

// --- shuffle ---

GXShuffleTiles* GXShuffleTiles::create(float d, const GXSize& g, unsigned int seed)
{
    auto* a = new GXShuffleTiles();
    a->initWithDuration(d, g, seed);
    return gxAutorelease(a);
}

bool GXShuffleTiles::initWithDuration(float d, const GXSize& g, unsigned int seed)
{
    GXTiledGrid3DAction::initWithDuration(d, g);
    m_nSeed = seed;
    return true;
}

GXObject* GXShuffleTiles::copyWithZone(GXZone* zone)
{
    GXActionCopy<GXShuffleTiles> c(zone);
    GXTiledGrid3DAction::copyWithZone(c.zone);
    c.object->initWithDuration(m_fDuration, m_sGridSize, m_nSeed);
    return c.object;
}

void GXShuffleTiles::shuffle(unsigned int* array, unsigned int len) { shuffleOrder(array, len); }

GXSize GXShuffleTiles::getDelta(const GXSize& pos)
{
    const unsigned int rows = static_cast<unsigned int>(m_sGridSize.height);
    const std::size_t idx = static_cast<std::size_t>(pos.width * m_sGridSize.height + pos.height);
    if (rows == 0 || idx >= m_pTilesOrder.size())
        return GXSize();
    const unsigned int k = m_pTilesOrder[idx];
    const float tx = static_cast<float>(k / rows), ty = static_cast<float>(k % rows);
    return GXSize(std::trunc(tx - pos.width), std::trunc(ty - pos.height));
}

void GXShuffleTiles::placeTile(const GXPoint& pos, Tile* t)
{
    _gxQuad3 q = originalTile(pos);
    GXTiledGrid3D* grid = tiledGrid();
    if (!grid)
        return;
    const GXPoint step = grid->getStep();
    const float dx = static_cast<float>(static_cast<int>(t->position.x * step.x));
    const float dy = static_cast<float>(static_cast<int>(t->position.y * step.y));
    addToCorners(q, dx, dy, 0);
    setTile(pos, q);
}

void GXShuffleTiles::startWithTarget(GXNode* target)
{
    GXTiledGrid3DAction::startWithTarget(target);
    m_nTilesCount = static_cast<unsigned int>(m_sGridSize.width * m_sGridSize.height);
    makeOrder(m_pTilesOrder, m_nTilesCount, m_nSeed);
    m_pTiles.assign(m_nTilesCount, Tile{});
    std::size_t n = 0;
    forEachTile(m_sGridSize, [&](int i, int j, const GXPoint& p) {
        if (n >= m_pTiles.size())
            return;
        Tile& t = m_pTiles[n++];
        t.position = t.startPosition = p;
        t.delta = getDelta(GXSize(static_cast<float>(i), static_cast<float>(j)));
    });
}

void GXShuffleTiles::update(float t)
{
    std::size_t n = 0;
    forEachTile(m_sGridSize, [&](int, int, const GXPoint& p) {
        if (n >= m_pTiles.size())
            return;
        Tile& tile = m_pTiles[n++];
        tile.position = GXPoint(tile.delta.width * t, tile.delta.height * t);
        placeTile(p, &tile);
    });
}

// --- tile fades ---

GXFadeOutTRTiles* GXFadeOutTRTiles::create(float d, const GXSize& g)
{
    auto* a = new GXFadeOutTRTiles();
    a->initWithDuration(d, g);
    return gxAutorelease(a);
}

GXObject* GXFadeOutTRTiles::copyWithZone(GXZone* zone)
{
    GXActionCopy<GXFadeOutTRTiles> c(zone);
    GXTiledGrid3DAction::copyWithZone(c.zone);
    return c.object;
}

float GXFadeOutTRTiles::testFunc(const GXSize& pos, float time)
{
    const float n = m_sGridSize.width * time + m_sGridSize.height * time;
    if (n == 0)
        return 1.0f;
    return std::pow((pos.width + pos.height) / n, 6);
}

void GXFadeOutTRTiles::turnOnTile(const GXPoint& pos) { setTile(pos, originalTile(pos)); }

void GXFadeOutTRTiles::turnOffTile(const GXPoint& pos) { setTile(pos, _gxQuad3{}); }

void GXFadeOutTRTiles::transformTile(const GXPoint& pos, float distance)
{
    _gxQuad3 q = originalTile(pos);
    GXTiledGrid3D* grid = tiledGrid();
    if (!grid)
        return;
    const GXPoint step = grid->getStep();
    const float sx = step.x / 2 * (1.0f - distance), sy = step.y / 2 * (1.0f - distance);
    q.bl.x += sx, q.bl.y += sy;
    q.br.x -= sx, q.br.y += sy;
    q.tl.x += sx, q.tl.y -= sy;
    q.tr.x -= sx, q.tr.y -= sy;
    setTile(pos, q);
}

void GXFadeOutTRTiles::update(float t)
{
    forEachTile(m_sGridSize, [&](int i, int j, const GXPoint& p) {
        const float distance = testFunc(GXSize(static_cast<float>(i), static_cast<float>(j)), t);
        if (distance == 0)
            turnOffTile(p);
        else if (distance < 1)
            transformTile(p, distance);
        else
            turnOnTile(p);
    });
}

GXFadeOutBLTiles* GXFadeOutBLTiles::create(float d, const GXSize& g)
{
    auto* a = new GXFadeOutBLTiles();
    a->initWithDuration(d, g);
    return gxAutorelease(a);
}

GXObject* GXFadeOutBLTiles::copyWithZone(GXZone* zone)
{
    GXActionCopy<GXFadeOutBLTiles> c(zone);
    GXFadeOutTRTiles::copyWithZone(c.zone);
    return c.object;
}

float GXFadeOutBLTiles::testFunc(const GXSize& pos, float time)
{
    const float n = m_sGridSize.width * (1.0f - time) + m_sGridSize.height * (1.0f - time);
    if (pos.width + pos.height == 0)
        return 1.0f;
    return std::pow(n / (pos.width + pos.height), 6);
}

GXFadeOutUpTiles* GXFadeOutUpTiles::create(float d, const GXSize& g)
{
    auto* a = new GXFadeOutUpTiles();
    a->initWithDuration(d, g);
    return gxAutorelease(a);
}

GXObject* GXFadeOutUpTiles::copyWithZone(GXZone* zone)
{
    GXActionCopy<GXFadeOutUpTiles> c(zone);
    GXFadeOutTRTiles::copyWithZone(c.zone);
    return c.object;
}

float GXFadeOutUpTiles::testFunc(const GXSize& pos, float time)
{
    const float n = m_sGridSize.height * time;
    if (n == 0)
        return 1.0f;
    return std::pow(pos.height / n, 6);
}

void GXFadeOutUpTiles::transformTile(const GXPoint& pos, float distance)
{
    _gxQuad3 q = originalTile(pos);
    GXTiledGrid3D* grid = tiledGrid();
    if (!grid)
        return;
    const float sy = grid->getStep().y / 2 * (1.0f - distance);
    q.bl.y += sy;
    q.br.y += sy;
    q.tl.y -= sy;
    q.tr.y -= sy;
    setTile(pos, q);
}

GXFadeOutDownTiles* GXFadeOutDownTiles::create(float d, const GXSize& g)
{
    auto* a = new GXFadeOutDownTiles();
    a->initWithDuration(d, g);
    return gxAutorelease(a);
}

GXObject* GXFadeOutDownTiles::copyWithZone(GXZone* zone)
{
    GXActionCopy<GXFadeOutDownTiles> c(zone);
    GXFadeOutUpTiles::copyWithZone(c.zone);
    return c.object;
}

float GXFadeOutDownTiles::testFunc(const GXSize& pos, float time)
{
    const float n = m_sGridSize.height * (1.0f - time);
    if (pos.height == 0)
        return 1.0f;
    return std::pow(n / pos.height, 6);
}

// --- turn off tiles ---

GXTurnOffTiles* GXTurnOffTiles::create(float d, const GXSize& g) { return create(d, g, 0); }

GXTurnOffTiles* GXTurnOffTiles::create(float d, const GXSize& g, unsigned int seed)
{
    auto* a = new GXTurnOffTiles();
    a->initWithDuration(d, g, seed);
    return gxAutorelease(a);
}

bool GXTurnOffTiles::initWithDuration(float d, const GXSize& g, unsigned int seed)
{
    GXTiledGrid3DAction::initWithDuration(d, g);
    m_nSeed = seed;
    return true;
}

GXObject* GXTurnOffTiles::copyWithZone(GXZone* zone)
{
    GXActionCopy<GXTurnOffTiles> c(zone);
    GXTiledGrid3DAction::copyWithZone(c.zone);
    c.object->initWithDuration(m_fDuration, m_sGridSize, m_nSeed);
    return c.object;
}

void GXTurnOffTiles::shuffle(unsigned int* array, unsigned int len) { shuffleOrder(array, len); }
void GXTurnOffTiles::turnOnTile(const GXPoint& pos) { setTile(pos, originalTile(pos)); }
void GXTurnOffTiles::turnOffTile(const GXPoint& pos) { setTile(pos, _gxQuad3{}); }

void GXTurnOffTiles::startWithTarget(GXNode* target)
{
    GXTiledGrid3DAction::startWithTarget(target);
    m_nTilesCount = static_cast<unsigned int>(m_sGridSize.width * m_sGridSize.height);
    makeOrder(m_pTilesOrder, m_nTilesCount, m_nSeed);
}

void GXTurnOffTiles::update(float t)
{
    const unsigned int l = static_cast<unsigned int>(t * static_cast<float>(m_nTilesCount));
    const unsigned int rows = static_cast<unsigned int>(m_sGridSize.height);
    if (rows == 0)
        return;
    for (unsigned int i = 0; i < m_nTilesCount && i < m_pTilesOrder.size(); ++i) {
        const unsigned int k = m_pTilesOrder[i];
        const GXPoint p(static_cast<float>(k / rows), static_cast<float>(k % rows));
        if (i < l)
            turnOffTile(p);
        else
            turnOnTile(p);
    }
}

// --- tile waves and jumps ---

GXWavesTiles3D* GXWavesTiles3D::create(float d, const GXSize& g, unsigned int waves, float amplitude)
{
    auto* a = new GXWavesTiles3D();
    a->initWithDuration(d, g, waves, amplitude);
    return gxAutorelease(a);
}

bool GXWavesTiles3D::initWithDuration(float d, const GXSize& g, unsigned int waves, float amplitude)
{
    GXTiledGrid3DAction::initWithDuration(d, g);
    m_nWaves = waves;
    m_fAmplitude = amplitude;
    m_fAmplitudeRate = 1.0f;
    return true;
}

GXObject* GXWavesTiles3D::copyWithZone(GXZone* zone)
{
    GXActionCopy<GXWavesTiles3D> c(zone);
    GXTiledGrid3DAction::copyWithZone(c.zone);
    c.object->initWithDuration(m_fDuration, m_sGridSize, m_nWaves, m_fAmplitude);
    return c.object;
}

void GXWavesTiles3D::update(float t)
{
    const float a = m_fAmplitude * m_fAmplitudeRate;
    forEachTile(m_sGridSize, [&](int, int, const GXPoint& p) {
        _gxQuad3 q = originalTile(p);
        const float z = std::sin(kPi * t * m_nWaves * 2 + (q.bl.x + q.bl.y) * 0.01f) * a;
        q.bl.z = q.br.z = q.tl.z = q.tr.z = z;
        setTile(p, q);
    });
}

GXJumpTiles3D* GXJumpTiles3D::create(float d, const GXSize& g, unsigned int jumps, float amplitude)
{
    auto* a = new GXJumpTiles3D();
    a->initWithDuration(d, g, jumps, amplitude);
    return gxAutorelease(a);
}

bool GXJumpTiles3D::initWithDuration(float d, const GXSize& g, unsigned int jumps, float amplitude)
{
    GXTiledGrid3DAction::initWithDuration(d, g);
    m_nJumps = jumps;
    m_fAmplitude = amplitude;
    m_fAmplitudeRate = 1.0f;
    return true;
}

GXObject* GXJumpTiles3D::copyWithZone(GXZone* zone)
{
    GXActionCopy<GXJumpTiles3D> c(zone);
    GXTiledGrid3DAction::copyWithZone(c.zone);
    c.object->initWithDuration(m_fDuration, m_sGridSize, m_nJumps, m_fAmplitude);
    return c.object;
}

void GXJumpTiles3D::update(float t)
{
    const float a = m_fAmplitude * m_fAmplitudeRate;
    const float z1 = std::sin(kPi * t * m_nJumps * 2) * a;
    const float z2 = std::sin(kPi * (t * m_nJumps * 2 + 1)) * a;
    forEachTile(m_sGridSize, [&](int i, int j, const GXPoint& p) {
        _gxQuad3 q = originalTile(p);
        addToCorners(q, 0, 0, (i + j) % 2 == 0 ? z1 : z2);
        setTile(p, q);
    });
}

// --- splits ---

GXSplitCols* GXSplitCols::create(float d, unsigned int cols)
{
    auto* a = new GXSplitCols();
    a->initWithDuration(d, cols);
    return gxAutorelease(a);
}

bool GXSplitCols::initWithDuration(float d, unsigned int cols)
{
    m_nCols = cols;
    return GXTiledGrid3DAction::initWithDuration(d, GXSize(static_cast<float>(cols), 1));
}

GXObject* GXSplitCols::copyWithZone(GXZone* zone)
{
    GXActionCopy<GXSplitCols> c(zone);
    GXTiledGrid3DAction::copyWithZone(c.zone);
    c.object->initWithDuration(m_fDuration, m_nCols);
    return c.object;
}

void GXSplitCols::startWithTarget(GXNode* target)
{
    GXTiledGrid3DAction::startWithTarget(target);
    m_winSize = winSizeInPixels();
}

void GXSplitCols::update(float t)
{
    for (unsigned int i = 0; i < m_nCols; ++i) {
        const GXPoint p(static_cast<float>(i), 0);
        _gxQuad3 q = originalTile(p);
        const float direction = (i % 2 == 0) ? -1.0f : 1.0f;
        addToCorners(q, 0, direction * m_winSize.height * t, 0);
        setTile(p, q);
    }
}

GXSplitRows* GXSplitRows::create(float d, unsigned int rows)
{
    auto* a = new GXSplitRows();
    a->initWithDuration(d, rows);
    return gxAutorelease(a);
}

bool GXSplitRows::initWithDuration(float d, unsigned int rows)
{
    m_nRows = rows;
    return GXTiledGrid3DAction::initWithDuration(d, GXSize(1, static_cast<float>(rows)));
}

GXObject* GXSplitRows::copyWithZone(GXZone* zone)
{
    GXActionCopy<GXSplitRows> c(zone);
    GXTiledGrid3DAction::copyWithZone(c.zone);
    c.object->initWithDuration(m_fDuration, m_nRows);
    return c.object;
}

void GXSplitRows::startWithTarget(GXNode* target)
{
    GXTiledGrid3DAction::startWithTarget(target);
    m_winSize = winSizeInPixels();
}

void GXSplitRows::update(float t)
{
    for (unsigned int j = 0; j < m_nRows; ++j) {
        const GXPoint p(0, static_cast<float>(j));
        _gxQuad3 q = originalTile(p);
        const float direction = (j % 2 == 0) ? -1.0f : 1.0f;
        addToCorners(q, direction * m_winSize.width * t, 0, 0);
        setTile(p, q);
    }
}

} // namespace gx
