/*
 * Each effect is an action made by its static create, set up by initWithDuration and driven by
 * update, which turns the time t into new tile corners on the grid its base class works with.
 * Shuffling, turning off and splitting also override startWithTarget, the place for work that
 * belongs to one run and not to one frame. The four fades share a single update and differ through
 * the virtual testFunc and transformTile. Waves and jumps put GXAmplitudeEffect between themselves
 * and the grid action.
 */
#pragma once
// Effects on a grid of separate tiles: shaking and shattering, shuffling,
// the four tile fades, turning tiles off, tile waves and jumps, and splitting
// columns or rows apart. Every update starts from the original tiles. The
// random effects draw from gx/GXEffectRandom.h; shuffle and turn-off seed it
// unless their seed is 0xFFFFFFFF, so a seed gives the same order every time.

#include "gx/GXGridActions.h"

#include <vector>

namespace gx {

struct Tile {
    GXPoint position;
    GXPoint startPosition;
    GXSize delta;
};

class GXShakyTiles3D : public GXTiledGrid3DAction {
public:
    static GXShakyTiles3D* create(float duration, const GXSize& gridSize, int range, bool shakeZ);
    using GXTiledGrid3DAction::initWithDuration;
    // A new virtual beside the inherited overloads, not an override of them. The using line keeps
    // those visible, since a declaration of the same name here would otherwise hide them all.
    virtual bool initWithDuration(float duration, const GXSize& gridSize, int range, bool shakeZ);
    GXObject* copyWithZone(GXZone* zone) override;
    void update(float t) override;

protected:
    int m_nRandrange = 0;
    bool m_bShakeZ = false;
};

class GXShatteredTiles3D : public GXTiledGrid3DAction {
public:
    static GXShatteredTiles3D* create(float duration, const GXSize& gridSize, int range, bool shatterZ);
    using GXTiledGrid3DAction::initWithDuration;
    virtual bool initWithDuration(float duration, const GXSize& gridSize, int range, bool shatterZ);
    GXObject* copyWithZone(GXZone* zone) override;
    void update(float t) override;

private:
    int m_nRandrange = 0;
    // False in a new object. This class has no startWithTarget of its own, so starting the action
    // again does not by itself set the flag back.
    bool m_bOnce = false;
    bool m_bShatterZ = false;
};

class GXShuffleTiles : public GXTiledGrid3DAction {
public:
    static GXShuffleTiles* create(float duration, const GXSize& gridSize, unsigned int seed);
    using GXTiledGrid3DAction::initWithDuration;
    virtual bool initWithDuration(float duration, const GXSize& gridSize, unsigned int seed);
    GXObject* copyWithZone(GXZone* zone) override;
    void startWithTarget(GXNode* target) override;
    void update(float t) override;
    // The pointer carries no length, so len must not exceed the elements behind it. For a vector
    // such as m_pTilesOrder, pass data() with size().
    void shuffle(unsigned int* array, unsigned int len);
    GXSize getDelta(const GXSize& pos);
    // A pointer to an element of m_pTiles holds only until that vector is resized or reassigned.
    void placeTile(const GXPoint& pos, Tile* t);

private:
    // 0 is an ordinary seed, not the 0xFFFFFFFF that skips seeding, so a seed left at 0 still
    // gives a repeatable order.
    unsigned int m_nSeed = 0;
    unsigned int m_nTilesCount = 0;
    std::vector<unsigned int> m_pTilesOrder;
    std::vector<Tile> m_pTiles;
};

class GXFadeOutTRTiles : public GXTiledGrid3DAction {
public:
    static GXFadeOutTRTiles* create(float duration, const GXSize& gridSize);
    // Overrides must keep GXSize for the tile's place, although transformTile takes a GXPoint;
    // with another type they would not replace this function.
    virtual float testFunc(const GXSize& pos, float time);
    virtual void transformTile(const GXPoint& pos, float distance);
    void turnOnTile(const GXPoint& pos);
    void turnOffTile(const GXPoint& pos);
    GXObject* copyWithZone(GXZone* zone) override;
    void update(float t) override;
};

// Changes testFunc alone; update and transformTile are the ones inherited from GXFadeOutTRTiles.
class GXFadeOutBLTiles : public GXFadeOutTRTiles {
public:
    static GXFadeOutBLTiles* create(float duration, const GXSize& gridSize);
    float testFunc(const GXSize& pos, float time) override;
    GXObject* copyWithZone(GXZone* zone) override;
};

class GXFadeOutUpTiles : public GXFadeOutTRTiles {
public:
    static GXFadeOutUpTiles* create(float duration, const GXSize& gridSize);
    float testFunc(const GXSize& pos, float time) override;
    void transformTile(const GXPoint& pos, float distance) override;
    // A subclass needs its own copy method, because the inherited code cannot name the subclass it
    // should create.
    GXObject* copyWithZone(GXZone* zone) override;
};

// Takes transformTile from GXFadeOutUpTiles, so a change to that function alters both vertical
// fades.
class GXFadeOutDownTiles : public GXFadeOutUpTiles {
public:
    static GXFadeOutDownTiles* create(float duration, const GXSize& gridSize);
    float testFunc(const GXSize& pos, float time) override;
    GXObject* copyWithZone(GXZone* zone) override;
};

class GXTurnOffTiles : public GXTiledGrid3DAction {
public:
    static GXTurnOffTiles* create(float duration, const GXSize& gridSize);
    static GXTurnOffTiles* create(float duration, const GXSize& gridSize, unsigned int seed);
    using GXTiledGrid3DAction::initWithDuration;
    virtual bool initWithDuration(float duration, const GXSize& gridSize, unsigned int seed);
    void shuffle(unsigned int* array, unsigned int len);
    // Separate from the functions of the same name in GXFadeOutTRTiles, as this class does not
    // derive from the fades.
    void turnOnTile(const GXPoint& pos);
    void turnOffTile(const GXPoint& pos);
    GXObject* copyWithZone(GXZone* zone) override;
    void startWithTarget(GXNode* target) override;
    void update(float t) override;

private:
    unsigned int m_nSeed = 0;
    unsigned int m_nTilesCount = 0;
    std::vector<unsigned int> m_pTilesOrder;
};

class GXWavesTiles3D : public GXAmplitudeEffect<GXTiledGrid3DAction> {
public:
    static GXWavesTiles3D* create(float duration, const GXSize& gridSize, unsigned int waves, float amplitude);
    using GXTiledGrid3DAction::initWithDuration;
    virtual bool initWithDuration(float duration, const GXSize& gridSize, unsigned int waves, float amplitude);
    GXObject* copyWithZone(GXZone* zone) override;
    void update(float t) override;

private:
    // The wave count is the one setting stored here; the amplitude is left to the
    // GXAmplitudeEffect base.
    unsigned int m_nWaves = 0;
};

class GXJumpTiles3D : public GXAmplitudeEffect<GXTiledGrid3DAction> {
public:
    static GXJumpTiles3D* create(float duration, const GXSize& gridSize, unsigned int jumps, float amplitude);
    bool initWithDuration(float duration, const GXSize& gridSize, unsigned int jumps, float amplitude);
    using GXTiledGrid3DAction::initWithDuration;
    GXObject* copyWithZone(GXZone* zone) override;
    void update(float t) override;

private:
    unsigned int m_nJumps = 0;
};

class GXSplitCols : public GXTiledGrid3DAction {
public:
    static GXSplitCols* create(float duration, unsigned int cols);
    using GXTiledGrid3DAction::initWithDuration;
    // Takes a number of columns in place of a grid size, so the grid has to follow from cols.
    virtual bool initWithDuration(float duration, unsigned int cols);
    GXObject* copyWithZone(GXZone* zone) override;
    void startWithTarget(GXNode* target) override;
    void update(float t) override;

private:
    unsigned int m_nCols = 0;
    GXSize m_winSize;
};

class GXSplitRows : public GXTiledGrid3DAction {
public:
    static GXSplitRows* create(float duration, unsigned int rows);
    using GXTiledGrid3DAction::initWithDuration;
    virtual bool initWithDuration(float duration, unsigned int rows);
    GXObject* copyWithZone(GXZone* zone) override;
    void startWithTarget(GXNode* target) override;
    void update(float t) override;

private:
    unsigned int m_nRows = 0;
    GXSize m_winSize;
};

} // namespace gx
