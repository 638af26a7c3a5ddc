// Grids and grid effects: mesh layout, the random source, what each effect
// does to the grid at chosen times, grid reuse, and the shake ranges of 0.

#include "../transitions/TransitionTestSupport.h"

#include "gx/GXEffectRandom.h"
#include "gx/GXEffects3D.h"
#include "gx/GXGrid.h"
#include "gx/GXGridActions.h"
#include "gx/GXTiledEffects.h"
#include "gx/GXTransitionGrid.h"

#include <algorithm>
#include <cmath>
#include <set>

using namespace gx;

namespace {

// The table covers the edges of the rounding: 0 stays 0, an exact power such as 1024 is its own
// answer, and one more, 1025, goes up to 2048. The grid texture sizes checked further down depend
// on this.
TEST(GridMath, NextPowerOfTwo)
{
    const std::vector<std::pair<unsigned int, unsigned int>> cases = {
        {0, 0}, {1, 1}, {2, 2}, {3, 4}, {720, 1024}, {1024, 1024}, {1025, 2048}, {1280, 2048}};
    for (auto& c : cases)
        EXPECT_EQ(gxNextPowerOfTwo(c.first), c.second) << c.first;
}

TEST(EffectRandom, GivesTheFifteenBitSequenceOfItsSeed)
{
    // The well-known sequence of the Windows C library after srand(1), and the one after srand(0).
    gxEffectSrand(1);
    std::vector<int> one;
    // Five draws in a row are compared because the values depend on the state left by the draw
    // before, so a wrong seed or a lost update shows up at once.
    for (int i = 0; i < 5; ++i)
        one.push_back(gxEffectRand());
    EXPECT_EQ(one, std::vector<int>({41, 18467, 6334, 26500, 19169}));
    gxEffectSrand(0);
    std::vector<int> zero;
    for (int i = 0; i < 5; ++i)
        zero.push_back(gxEffectRand());
    EXPECT_EQ(zero, std::vector<int>({38, 7719, 21238, 2437, 8855}));
    // These draws carry on from the state left by seed 0. Both ends of the range are included, and
    // ASSERT stops at the first bad value instead of reporting thousands.
    for (int i = 0; i < 10000; ++i) {
        int v = gxEffectRand();
        ASSERT_GE(v, 0);
        ASSERT_LE(v, kGXEffectRandMax);
    }
}

// Gives each test one node for effects to act on. Effects put their grid on the node when they
// start, so the tests read results through node->getGrid() rather than from the action. A test
// that runs several effects on the same node clears the grid in between when the next one must
// start from a flat shape.
class GridEffectsTest : public gxtest::TransitionGLTest {
protected:
    void SetUp() override
    {
        TransitionGLTest::SetUp();
        node = GXNode::create();
        // This reference is held for the whole test and given back in TearDown, before the base
        // class takes its own state down.
        node->retain();
    }
    void TearDown() override
    {
        node->release();
        TransitionGLTest::TearDown();
    }
    // Starts an effect on the node and moves it to time t.
    template <class A>
    A* run(A* action, float t)
    {
        // The start has to come first, because that is when the grid is attached to the node that
        // update then deforms. The time given to update is a fraction of the effect from 0 to 1,
        // not seconds.
        action->startWithTarget(node);
        action->update(t);
        return action;
    }
    // The cast gives null when the node has no grid or a grid of the other kind, so callers must
    // have run a matching effect first.
    GXGrid3D* grid3D() { return dynamic_cast<GXGrid3D*>(node->getGrid()); }
    GXTiledGrid3D* tiles() { return dynamic_cast<GXTiledGrid3D*>(node->getGrid()); }
    // Compares bytes, with no tolerance: a tile counts as the same only if its coordinates were
    // left alone or written back exactly.
    static bool sameQuad(const _gxQuad3& a, const _gxQuad3& b) { return std::memcmp(&a, &b, sizeof a) == 0; }
    // A tile that is switched off has all its corners at zero. The flat tile at (0, 0) is not
    // mistaken for one, because only its bottom-left corner lies at the origin.
    static bool zeroQuad(const _gxQuad3& q) { return sameQuad(q, _gxQuad3{}); }
    // The size must be that of the tiled grid now on the node, since it sets which tiles are
    // visited.
    int tilesOff(const GXSize& size)
    {
        int off = 0;
        for (int i = 0; i < size.width; ++i)
            for (int j = 0; j < size.height; ++j)
                off += zeroQuad(tiles()->tile(GXPoint(i, j)));
        return off;
    }

    GXNode* node = nullptr;
};

TEST_F(GridEffectsTest, GridTextureCoversTheWindowRoundedToPowersOfTwo)
{
    director()->setWinSizeInPoints(GXSize(1280, 720));
    GXGrid3D* grid = GXGrid3D::create(GXSize(16, 12));
    ASSERT_NE(grid, nullptr);
    // 1280 rounds up to 2048 and 720 to 1024, while the content size keeps the true window size.
    EXPECT_EQ(grid->getTexture()->getPixelsWide(), 2048u);
    EXPECT_EQ(grid->getTexture()->getPixelsHigh(), 1024u);
    EXPECT_EQ(grid->getTexture()->getContentSizeInPixels(), GXSize(1280, 720));
    // One cell is 1280 / 16 = 80 wide and 720 / 12 = 60 high.
    EXPECT_EQ(grid->getStep(), GXPoint(80, 60));
    EXPECT_FALSE(grid->isActive());
    // Point (i, j) sits at index i * (rows + 1) + j.
    EXPECT_EQ(grid->vertices()[(3 * 13 + 5) * 3], 240.0f);
    // Column 3, row 5 is point 3 * 13 + 5 = 44, at x = 3 * 80 = 240 and y = 5 * 60 = 300. Vertices
    // are stored as three floats each, hence the factor 3 and the + 1 for y.
    EXPECT_EQ(grid->vertices()[(3 * 13 + 5) * 3 + 1], 300.0f);
    // Texture coordinates are one struct per point, so the index has no factor 3. They are divided
    // by the texture's 1024, not by the window's 720, because the picture fills only part of the
    // texture.
    EXPECT_FLOAT_EQ(grid->texCoordinates()[3 * 13 + 5].v, 300.0f / 1024);
    // Flipping recomputes the coordinates at once. It mirrors v inside the 720 used rows, so row
    // 300 becomes 420, and leaves u as it was.
    grid->setTextureFlipped(true);
    EXPECT_FLOAT_EQ(grid->texCoordinates()[3 * 13 + 5].v, (720.0f - 300.0f) / 1024);
    EXPECT_FLOAT_EQ(grid->texCoordinates()[3 * 13 + 5].u, 240.0f / 2048);
}

TEST_F(GridEffectsTest, GridsWithoutCellsAreRefused)
{
    EXPECT_EQ(GXGrid3D::create(GXSize(0, 12)), nullptr);
    EXPECT_EQ(GXTiledGrid3D::create(GXSize(4, 0)), nullptr);
    // The effect itself can be created, but its grid cannot. Starting and updating it must then
    // cope with a node that has no grid.
    GXWaves3D* waves = GXWaves3D::create(1, GXSize(0, 0), 2, 10);
    run(waves, 0.5f);
    EXPECT_EQ(node->getGrid(), nullptr) << "the node stays undeformed";
}

TEST_F(GridEffectsTest, ShakesWithARangeOfZeroLeaveEverythingInPlace)
{
    const GXSize size(4, 3);
    // A range of 0 must give no offset on x, y or z, so each of the 5 x 4 points is compared byte
    // for byte with its undeformed position.
    run(GXShaky3D::create(1, size, 0, true), 0.5f);
    for (int i = 0; i <= 4; ++i)
        for (int j = 0; j <= 3; ++j) {
            _gxVertex3F v = grid3D()->vertex(GXPoint(i, j)), o = grid3D()->originalVertex(GXPoint(i, j));
            EXPECT_EQ(std::memcmp(&v, &o, sizeof v), 0);
        }
    // Dropping the grid makes the next effect, which needs a tiled grid, begin with a fresh one.
    node->setGrid(nullptr);
    run(GXShakyTiles3D::create(1, size, 0, true), 0.5f);
    EXPECT_TRUE(sameQuad(tiles()->tile(GXPoint(2, 1)), tiles()->originalTile(GXPoint(2, 1))));
    node->setGrid(nullptr);
    run(GXShatteredTiles3D::create(1, size, 0, true), 0.5f);
    EXPECT_TRUE(sameQuad(tiles()->tile(GXPoint(3, 2)), tiles()->originalTile(GXPoint(3, 2))));
}

TEST_F(GridEffectsTest, ShakyMovesByWholeNumbersWithinTheRange)
{
    run(GXShaky3D::create(1, GXSize(8, 8), 3, false), 0.3f);
    // Collects the offsets of both axes from all 81 points, 162 values, which is plenty for each
    // of the six possible offsets to turn up.
    std::set<int> seen;
    for (int i = 0; i <= 8; ++i)
        for (int j = 0; j <= 8; ++j) {
            _gxVertex3F v = grid3D()->vertex(GXPoint(i, j)), o = grid3D()->originalVertex(GXPoint(i, j));
            for (float d : {v.x - o.x, v.y - o.y}) {
                ASSERT_EQ(d, std::floor(d));
                seen.insert(static_cast<int>(d));
            }
            // With the last argument of create false, the shake leaves z alone.
            EXPECT_EQ(v.z, o.z);
        }
    // The range is open at the top: a range of 3 gives -3 up to 2 and never 3. The set comparison
    // fails both for a value outside this and for one that never occurs.
    EXPECT_EQ(seen, std::set<int>({-3, -2, -1, 0, 1, 2}));
}

TEST_F(GridEffectsTest, PageTurnStartsFlatJustAboveThePage)
{
    run(GXPageTurn3D::create(1, GXSize(16, 12)), 0);
    for (int i = 0; i <= 16; ++i)
        for (int j = 0; j <= 12; ++j) {
            _gxVertex3F v = grid3D()->vertex(GXPoint(i, j)), o = grid3D()->originalVertex(GXPoint(i, j));
            // Even at time 0 the page is lifted to z = 0.5, while x and y match the flat grid up
            // to rounding.
            EXPECT_EQ(v.z, 0.5f);
            EXPECT_NEAR(v.x, o.x, 1e-3);
            EXPECT_NEAR(v.y, o.y, 1e-3);
        }
    GXPageTurn3D* later = GXPageTurn3D::create(1, GXSize(16, 12));
    later->startWithTarget(node);
    later->update(0.8f);
    // Point (16, 0) is the last column of the bottom row, the lower right corner of the page.
    _gxVertex3F corner = grid3D()->vertex(GXPoint(16, 0));
    EXPECT_GT(corner.z, 1.0f) << "the corner has lifted";
}

TEST_F(GridEffectsTest, LiquidNeverMovesTheBorder)
{
    run(GXLiquid::create(1, GXSize(6, 6), 2, 30), 0.37f);
    int moved = 0;
    for (int i = 0; i <= 6; ++i)
        for (int j = 0; j <= 6; ++j) {
            _gxVertex3F v = grid3D()->vertex(GXPoint(i, j)), o = grid3D()->originalVertex(GXPoint(i, j));
            bool same = std::memcmp(&v, &o, sizeof v) == 0;
            // Of the 49 points, the 24 on the border must be untouched and the 25 inside are
            // counted. The count keeps the test from passing when the effect does nothing at all.
            if (i == 0 || j == 0 || i == 6 || j == 6)
                EXPECT_TRUE(same) << i << "," << j;
            else
                moved += !same;
        }
    EXPECT_GT(moved, 0);
}

TEST_F(GridEffectsTest, LensWithARadiusOfZeroChangesNothing)
{
    run(GXLens3D::create(1, GXSize(4, 4), GXPoint(100, 100), 0), 0.5f);
    _gxVertex3F v = grid3D()->vertex(GXPoint(2, 2));
    // A division by the radius would leave NaN here. NaN also fails the equality below, but this
    // check names the cause.
    EXPECT_FALSE(std::isnan(v.z));
    EXPECT_EQ(v.z, 0.0f);
}

TEST_F(GridEffectsTest, TurnOffTilesSwitchesTilesOffInProportionToTime)
{
    const GXSize size(21, 12);
    GXTurnOffTiles* off = GXTurnOffTiles::create(1, size);
    off->startWithTarget(node);
    off->update(0);
    EXPECT_EQ(tilesOff(size), 0);
    off->update(0.5f);
    // Half of 21 * 12 = 252 tiles is 126. The same action is moved forward through its times, so
    // the count grows from none to all.
    EXPECT_EQ(tilesOff(size), 126);
    off->update(1);
    EXPECT_EQ(tilesOff(size), 252);
}

TEST_F(GridEffectsTest, TurnOffTilesWithTheSameSeedPicksTheSameTiles)
{
    const GXSize size(8, 6);
    auto offTiles = [&](unsigned int seed) {
        // Without this the second run would meet the grid of the first, with tiles already
        // switched off.
        node->setGrid(nullptr);
        run(GXTurnOffTiles::create(1, size, seed), 0.25f);
        std::vector<int> off;
        // Each tile gets the unique number i * 6 + j, so two lists are equal only if exactly the
        // same tiles are off. At 0.25 about a quarter of the 48 tiles is expected in the list.
        for (int i = 0; i < 8; ++i)
            for (int j = 0; j < 6; ++j)
                if (zeroQuad(tiles()->tile(GXPoint(i, j))))
                    off.push_back(i * 6 + j);
        return off;
    };
    // Seed 0 is an ordinary seed here: it repeats its own choice just as 7 does.
    EXPECT_EQ(offTiles(0), offTiles(0));
    EXPECT_EQ(offTiles(7), offTiles(7));
    EXPECT_NE(offTiles(0), offTiles(7));
}

TEST_F(GridEffectsTest, ShuffleWithASeedGivesTheSameArrangementEveryTime)
{
    const GXSize size(5, 4);
    auto arrangement = [&](unsigned int seed) {
        node->setGrid(nullptr);
        // At time 1 each tile has reached its final place, so the corners describe the finished
        // arrangement.
        run(GXShuffleTiles::create(1, size, seed), 1);
        std::vector<float> corners;
        for (int i = 0; i < 5; ++i)
            for (int j = 0; j < 4; ++j) {
                _gxQuad3 q = tiles()->tile(GXPoint(i, j));
                // Stores x and then y, which is why the list can later be split into pairs of
                // neighbouring values.
                corners.push_back(q.bl.x), corners.push_back(q.bl.y);
            }
        return corners;
    };
    const std::vector<float> first = arrangement(42);
    EXPECT_EQ(first, arrangement(42));
    std::vector<float> sorted = first, flat;
    // Every tile lands on some tile's place: the set of positions is the flat grid's.
    node->setGrid(nullptr);
    // The same effect at time 0 has not moved any tile yet, which supplies the flat positions for
    // comparison.
    run(GXShuffleTiles::create(1, size, 42), 0);
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 4; ++j) {
            _gxQuad3 q = tiles()->tile(GXPoint(i, j));
            flat.push_back(q.bl.x), flat.push_back(q.bl.y);
        }
    EXPECT_NE(first, flat);
    // Sorting removes the order of the tiles but keeps duplicates, so two tiles landing on one
    // place would make the lists differ.
    auto pairs = [](const std::vector<float>& v) {
        std::vector<std::pair<float, float>> p;
        for (std::size_t i = 0; i < v.size(); i += 2)
            p.emplace_back(v[i], v[i + 1]);
        std::sort(p.begin(), p.end());
        return p;
    };
    EXPECT_EQ(pairs(first), pairs(flat));
}

TEST_F(GridEffectsTest, TileFadesFollowTheirSweep)
{
    const GXSize size(8, 6);
    // Just after the start only the lower left corner has been swept: tile (0, 0) is gone while
    // the opposite corner (7, 5) is still whole.
    run(GXFadeOutTRTiles::create(1, size), 0.01f);
    EXPECT_TRUE(zeroQuad(tiles()->tile(GXPoint(0, 0))));
    EXPECT_TRUE(sameQuad(tiles()->tile(GXPoint(7, 5)), tiles()->originalTile(GXPoint(7, 5))));
    node->setGrid(nullptr);
    run(GXFadeOutUpTiles::create(1, size), 0);
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 6; ++j)
            EXPECT_TRUE(sameQuad(tiles()->tile(GXPoint(i, j)), tiles()->originalTile(GXPoint(i, j))));
    node->setGrid(nullptr);
    // A tile in mid-fade has its bottom edge raised and its left edge in place, so it shrinks in
    // height only.
    GXFadeOutUpTiles* up = run(GXFadeOutUpTiles::create(1, size), 0.5f);
    _gxQuad3 shrunk = tiles()->tile(GXPoint(3, 2)), whole = tiles()->originalTile(GXPoint(3, 2));
    EXPECT_GT(shrunk.bl.y, whole.bl.y);
    EXPECT_EQ(shrunk.bl.x, whole.bl.x) << "the upward fade changes only y";
    // At half time the sweep stands at row 6 * 0.5 = 3, so row 2 gives (2 / 3) to the sixth power,
    // about 0.088. The column passed in plays no part in the expected value.
    EXPECT_FLOAT_EQ(up->testFunc(GXSize(3, 2), 0.5f), std::pow(2.0f / 3.0f, 6));
}

TEST_F(GridEffectsTest, SplitColumnsMovesTheMiddleColumnUpAndTheOthersDown)
{
    run(GXSplitCols::create(1, 3), 1);
    // At time 1 a column has travelled exactly one window height, measured in pixels, so it is
    // completely out of view.
    const float h = director()->getWinSizeInPixels().height;
    EXPECT_EQ(tiles()->tile(GXPoint(1, 0)).bl.y, tiles()->originalTile(GXPoint(1, 0)).bl.y + h);
    EXPECT_EQ(tiles()->tile(GXPoint(0, 0)).bl.y, tiles()->originalTile(GXPoint(0, 0)).bl.y - h);
    EXPECT_EQ(tiles()->tile(GXPoint(2, 0)).tr.y, tiles()->originalTile(GXPoint(2, 0)).tr.y - h);
}

TEST_F(GridEffectsTest, ReuseGridLetsTheNextEffectContinueFromTheLastShape)
{
    const GXSize size(4, 4);
    run(GXWaves3D::create(1, size, 1, 20), 0.25f);
    GXGridBase* first = node->getGrid();
    // Taken by value, because the second wave writes to the same grid and would change what a
    // reference sees.
    const _gxVertex3F afterFirst = grid3D()->vertex(GXPoint(2, 2));
    ASSERT_NE(afterFirst.z, 0.0f);
    GXReuseGrid* reuse = GXReuseGrid::create(1);
    reuse->startWithTarget(node);
    EXPECT_EQ(first->getReuseGrid(), 1);
    // This start uses up the one reuse: the count drops to 0 and the deformed shape becomes the
    // base of the new wave. The same wave at the same time adds the same height again, hence twice
    // the z.
    run(GXWaves3D::create(1, size, 1, 20), 0.25f);
    EXPECT_EQ(node->getGrid(), first) << "the node keeps its one grid";
    EXPECT_EQ(first->getReuseGrid(), 0);
    EXPECT_NEAR(grid3D()->vertex(GXPoint(2, 2)).z, 2 * afterFirst.z, 1e-3) << "the second wave adds to the first";

    // A reuse count above 0 but a different size: the new action's grid is dropped.
    GXReuseGrid::create(1)->startWithTarget(node);
    run(GXWaves3D::create(1, GXSize(5, 5), 1, 20), 0.25f);
    EXPECT_EQ(node->getGrid(), first);
    // The refused start does not use up the count, so it is still 1.
    EXPECT_EQ(first->getReuseGrid(), 1);
}

TEST_F(GridEffectsTest, StopGridSwitchesOffOnlyAnActiveGrid)
{
    // Stopping a node that has no grid must neither fail nor create one.
    GXStopGrid::create()->startWithTarget(node);
    EXPECT_EQ(node->getGrid(), nullptr);
    run(GXWaves3D::create(1, GXSize(2, 2), 1, 5), 0.5f);
    ASSERT_TRUE(node->getGrid()->isActive());
    GXStopGrid::create()->startWithTarget(node);
    EXPECT_FALSE(node->getGrid()->isActive());
    GXReuseGrid::create(3)->startWithTarget(node);
    EXPECT_EQ(node->getGrid()->getReuseGrid(), 0) << "an inactive grid is not reused";
}

TEST_F(GridEffectsTest, CopiesCarryOnlyTheCreationArguments)
{
    GXLens3D* lens = GXLens3D::create(2, GXSize(4, 4), GXPoint(10, 20), 30);
    lens->setLensEffect(0.2f);
    // adopt takes over the reference that copy() returns without adding another, so the copy is
    // released at the end of the test.
    GXObjectPtr<GXLens3D> copy = GXObjectPtr<GXLens3D>::adopt(static_cast<GXLens3D*>(lens->copy()));
    // The copy has the default 0.7, not the 0.2 set after creation, while position and duration
    // come from the arguments of create.
    EXPECT_EQ(copy->getLensEffect(), 0.7f);
    EXPECT_EQ(copy->getPosition(), GXPoint(10, 20));
    EXPECT_EQ(copy->getDuration(), 2.0f);
    EXPECT_EQ(GXFlipX3D::create(1)->getGridSize(), GXSize(1, 1));
    GXFlipX3D flip;
    // A flip works on a single cell, so any other grid size is refused by the initialiser.
    EXPECT_FALSE(flip.initWithSize(GXSize(2, 1), 1));
}

TEST_F(GridEffectsTest, TileTransitionsUseTwelveRowsOfSquareTiles)
{
    view->setDesignResolutionSize(1280, 720, gx::kResolutionShowAll);
    GXScene* a = solidScene("a", gxtest::RGBA{255, 0, 0, 255});
    GXScene* b = solidScene("b", gxtest::RGBA{0, 0, 255, 255});
    director()->runWithScene(a);
    frame();
    director()->replaceScene(GXTransitionTurnOffTiles::create(0.5f, b));
    frame();
    tick(0);
    ASSERT_NE(a->getGrid(), nullptr);
    // Twelve rows of a 1280 x 720 picture are 60 high, and 12 * 1280 / 720 = 21.3 is cut to 21
    // columns.
    EXPECT_EQ(a->getGrid()->getGridSize(), GXSize(21, 12));
    EXPECT_EQ(b->getGrid(), nullptr) << "only the outgoing scene is deformed";
}

} // namespace
