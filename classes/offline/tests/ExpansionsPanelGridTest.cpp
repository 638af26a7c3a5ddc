// The expansions panel's grid: rows and boxes per row from the column
// count, the scale (at most 1.2), the gaps (16 between boxes of several
// rows, -18 in a single row, so that its boxes overlap; rows 8 apart), each
// row centred and the whole grid centred in its container.
#include "kvoffline/ExpansionsPanelController.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using kvapp::ExpansionsPanelController;

TEST(ExpansionsPanelGrid, TheBoxesStandAsTheirRowsAndGapsSay)
{
    const gx::GXSize box(200, 166);
    const struct {
        const char* what;
        unsigned n, columns;
        gx::GXSize area;
        float scale;
        std::vector<gx::GXPoint> corners;
    } cases[] = {
        {"no box", 0, 3, {600, 400}, 1.0f, {}},
        {"three boxes, three columns: one row, neighbours 18 over one another",
         3,
         3,
         {564, 166},
         1.0f,
         {{0, 0}, {182, 0}, {364, 0}}},
        {"four boxes, five columns: one row", 4, 5, {746, 166}, 1.0f, {{0, 0}, {182, 0}, {364, 0}, {546, 0}}},
        {"five boxes, three columns: three on top, two centred below, 16 apart",
         5,
         3,
         {632, 340},
         1.0f,
         {{0, 174}, {216, 174}, {432, 174}, {108, 0}, {324, 0}}},
        {"five boxes, four columns: rows of three and two",
         5,
         4,
         {632, 340},
         1.0f,
         {{0, 174}, {216, 174}, {432, 174}, {108, 0}, {324, 0}}},
        {"five boxes in half the room: half the size and the gaps",
         5,
         3,
         {316, 170},
         0.5f,
         {{0, 87}, {108, 87}, {216, 87}, {54, 0}, {162, 0}}},
        {"a container larger than needed: the scale stops at 1.2, the row centred",
         3,
         3,
         {2000, 1000},
         1.2f,
         {{661.6f, 400.4f}, {880, 400.4f}, {1098.4f, 400.4f}}},
        {"one box", 1, 3, {400, 200}, 1.2f, {{80, 0.4f}}},
        {"the width decides: a single row scaled to it",
         3,
         3,
         {282, 400},
         0.5f,
         {{0, 158.5f}, {91, 158.5f}, {182, 158.5f}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ExpansionsPanelController::BoxGrid grid = ExpansionsPanelController::gridFor(c.n, c.columns, c.area, box);
        EXPECT_NEAR(grid.scale, c.scale, 1e-4);
        ASSERT_EQ(grid.corners.size(), c.corners.size());
        for (std::size_t i = 0; i < c.corners.size(); ++i) {
            EXPECT_NEAR(grid.corners[i].x, c.corners[i].x, 1e-3) << "box " << i;
            EXPECT_NEAR(grid.corners[i].y, c.corners[i].y, 1e-3) << "box " << i;
        }
    }
}

} // namespace
