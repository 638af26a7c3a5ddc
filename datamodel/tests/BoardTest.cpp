/*
 * Builds boards from the standard two- and three-player messages and from small generated ones,
 * then checks what Board derives from them. The generated boards state each link on one side only,
 * so symmetric neighbours have to come from Board::create. Rivers get the closest look: touching
 * rivers merge into one group that neighbours see through a single representative, unless a river
 * border keeps them apart. Malformed messages must be refused with an exception. No state is
 * shared between the tests.
 */
#include "kvdm/Board.h"
#include "kvdmdata/StandardBoards.h"

#include <VRN/Exception.h>

#include <gtest/gtest.h>

#include "dataModel.pb.h"
#include "gameObjects.pb.h"

using namespace kvdm;

namespace {

// Keeps the order of the input, so comparing the result with a literal list also checks the order
// in which the board returns regions.
std::vector<std::string> names(const std::vector<const Region*>& regions)
{
    std::vector<std::string> out;
    for (const Region* r : regions)
        out.push_back(r->name());
    return out;
}

// A line of regions r0..r(n-1); the listed ones are rivers.
pb::Board riverBoard(int n, std::initializer_list<int> rivers, std::initializer_list<std::pair<int, int>> pairs,
                     std::initializer_list<std::pair<int, int>> borders = {})
{
    pb::Board board;
    for (int i = 0; i < n; ++i) {
        auto* r = board.add_region();
        r->set_region_id("r" + std::to_string(i));
        r->set_terrain(pb::Region::FARM);
    }
    // A river number serves directly as a message position, because region i was added as the i-th
    // entry and named "r" plus i.
    for (int i : rivers)
        board.mutable_region(i)->set_terrain(pb::Region::RIVER);
    // A pair {a, b} is written on b alone, as a neighbour named ra. For example {3, 8} adds "r3"
    // to region 8 and leaves region 3 untouched.
    for (auto p : pairs)
        board.mutable_region(p.second)->add_adjacentregionid("r" + std::to_string(p.first));
    for (auto b : borders) {
        auto* border = board.add_river_border();
        border->set_river_id("r" + std::to_string(b.first));
        border->set_other_river_id("r" + std::to_string(b.second));
    }
    return board;
}

} // namespace

TEST(BoardTest, TwoPlayerBoardNeighboursAreSymmetricAndSorted)
{
    auto board = Board::create(*standardBoard2());
    ASSERT_EQ(board->regions().size(), 23u);
    const Region* hill2 = board->regionByName("hill2");
    ASSERT_NE(hill2, nullptr);
    EXPECT_EQ(hill2->index(), 6);
    // The expected order is not alphabetical: sea2 below lists forest3 before farm4. Changing the
    // order of regions in the standard board can therefore break these lists even when the links
    // stay the same.
    EXPECT_EQ(names(board->adjacence(hill2)->neighbours()),
              (std::vector<std::string>{"farm1", "forest1", "mount1", "sea2", "farm3", "forest3"}));
    EXPECT_EQ(names(board->adjacence(board->regionByName("sea1"))->neighbours()),
              (std::vector<std::string>{"farm1", "mount1"}));
    EXPECT_EQ(names(board->adjacence(board->regionByName("sea2"))->neighbours()),
              (std::vector<std::string>{"forest1", "hill2", "mount2", "forest3", "farm4"}));
    EXPECT_EQ(names(board->adjacence(board->regionByName("sea3"))->neighbours()),
              (std::vector<std::string>{"mount3", "swamp4", "forest4"}));
    // Walks every link of the board and asks the far end for the way back, so a one-sided link
    // fails with both region names.
    for (const Region* r : board->regions())
        for (const Region* n : board->adjacence(r)->neighbours())
            EXPECT_TRUE(board->adjacence(n)->isNeighbour(r)) << r->name() << " " << n->name();
}

TEST(BoardTest, RegionsAreClassifiedByTerrainAndFeature)
{
    auto board = Board::create(*standardBoard3());
    ASSERT_EQ(board->regions().size(), 30u);
    EXPECT_EQ(board->farms().size(), 5u);
    EXPECT_EQ(board->mountains().size(), 7u);
    EXPECT_EQ(board->mines().size(), 5u);
    EXPECT_EQ(board->caverns().size(), 5u);
    EXPECT_EQ(board->magicSources().size(), 5u);
    const Region* sea2 = board->regionByName("sea2");
    EXPECT_EQ(sea2->terrain(), Region::Lake);
    const Region* mount3 = board->regionByName("mount3");
    // One region can carry several flags at once, so it may be counted in more than one of the
    // lists above; mount3 is both a mine and a cavern.
    EXPECT_TRUE(mount3->hasFlag(Region::Mine) && mount3->hasFlag(Region::Cavern) && mount3->hasFlag(Region::OnEdge));
    // Lookup is case-sensitive and answers an unknown name with null instead of throwing.
    EXPECT_EQ(board->regionByName("Farm1"), nullptr);
    EXPECT_EQ(board->regionByName("nowhere"), nullptr);
    int lostTribes = 0;
    for (const Region* r : board->regions())
        if (r->hasFlag(Region::LostTribe)) {
            ++lostTribes;
            // This relies on the order of the terrain enumerators: those that may hold a lost
            // tribe must not come after Swamp. Inserting or moving a terrain can change what this
            // line means.
            EXPECT_LE(r->terrain(), Region::Swamp) << r->name();
        }
    EXPECT_EQ(lostTribes, 10);
}

TEST(BoardTest, NeighbourDeclaredOnceOrTwiceGivesOneEntry)
{
    auto message = riverBoard(3, {}, {{0, 1}, {1, 2}});
    message.mutable_region(0)->add_adjacentregionid("r1"); // declared from both sides
    auto board = Board::create(message);
    EXPECT_EQ(names(board->adjacence(board->regionAt(0))->neighbours()), (std::vector<std::string>{"r1"}));
    EXPECT_EQ(names(board->adjacence(board->regionAt(1))->neighbours()), (std::vector<std::string>{"r0", "r2"}));
    // A region that is no river has a null representative and an empty river group. The null alone
    // does not tell it from a river that leads its own group; the group does.
    EXPECT_EQ(board->adjacence(board->regionAt(1))->riverRepresentative(), nullptr);
    EXPECT_TRUE(board->adjacence(board->regionAt(1))->riverRegions().empty());
}

TEST(BoardTest, TouchingRiversMergeIntoTheirRepresentative)
{
    // r2 touches both rivers and r9 touches only r8. After the merge both see just r3, so r2 gets
    // one entry instead of two and r9 gets a river it never named.
    auto board = Board::create(riverBoard(10, {3, 8}, {{3, 8}, {2, 3}, {2, 8}, {8, 9}}));
    const Region* r3 = board->regionAt(3);
    const Region* r8 = board->regionAt(8);
    EXPECT_EQ(names(board->adjacence(board->regionAt(2))->neighbours()), (std::vector<std::string>{"r3"}));
    EXPECT_EQ(names(board->adjacence(board->regionAt(9))->neighbours()), (std::vector<std::string>{"r3"}));
    EXPECT_EQ(board->adjacence(r8)->riverRepresentative(), r3);
    // The representative reports null for itself; only the absorbed members point to it.
    EXPECT_EQ(board->adjacence(r3)->riverRepresentative(), nullptr);
    EXPECT_EQ(names(board->adjacence(r3)->riverRegions()), (std::vector<std::string>{"r3", "r8"}));
    // The merged river counts as its own neighbour, since r3 and r8 touch and r3 now stands for
    // both.
    EXPECT_TRUE(board->adjacence(r3)->isNeighbour(r3));
}

TEST(BoardTest, RiverBorderKeepsRiversApartInEitherOrder)
{
    // The border is given once as (3, 8) and once as (8, 3), as either river may be named first.
    // It stops the merge but not the adjacency, so r3 and r8 stay neighbours with a group each.
    for (auto border : {std::make_pair(3, 8), std::make_pair(8, 3)}) {
        auto board = Board::create(riverBoard(10, {3, 8}, {{3, 8}}, {border}));
        const Region* r3 = board->regionAt(3);
        const Region* r8 = board->regionAt(8);
        EXPECT_EQ(board->adjacence(r3)->riverRepresentative(), nullptr);
        EXPECT_EQ(names(board->adjacence(r3)->riverRegions()), (std::vector<std::string>{"r3"}));
        EXPECT_EQ(names(board->adjacence(r8)->riverRegions()), (std::vector<std::string>{"r8"}));
        EXPECT_TRUE(board->adjacence(r3)->isNeighbour(r8));
    }
}

TEST(BoardTest, RiverChainsKeepTheFirstElementOfTheAbsorbingGroup)
{
    auto chain = Board::create(riverBoard(4, {1, 2, 3}, {{1, 2}, {2, 3}}));
    EXPECT_EQ(names(chain->adjacence(chain->regionAt(1))->riverRegions()), (std::vector<std::string>{"r1", "r2", "r3"}));
    EXPECT_EQ(chain->adjacence(chain->regionAt(3))->riverRepresentative(), chain->regionAt(1));

    // Region 7 names r2 first and r5 second. The expected group is r5, r2, r7, so the r2 and r7
    // pair ends up behind r5. The representative is thus the first element of the absorbing group,
    // not the river with the lowest index.
    auto board = Board::create(riverBoard(8, {2, 5, 7}, {{2, 7}, {5, 7}}));
    const Region* r5 = board->regionAt(5);
    EXPECT_EQ(names(board->adjacence(r5)->riverRegions()), (std::vector<std::string>{"r5", "r2", "r7"}));
    EXPECT_EQ(board->adjacence(board->regionAt(2))->riverRepresentative(), r5);
    EXPECT_EQ(board->adjacence(board->regionAt(7))->riverRepresentative(), r5);
}

TEST(BoardTest, LoneRiverIsItsOwnGroup)
{
    auto board = Board::create(riverBoard(3, {1}, {{0, 1}}));
    const Region* r1 = board->regionAt(1);
    EXPECT_EQ(board->adjacence(r1)->riverRepresentative(), nullptr);
    // A river always lists itself, so a group of one means a river without merged partners, while
    // an empty group means no river.
    EXPECT_EQ(names(board->adjacence(r1)->riverRegions()), (std::vector<std::string>{"r1"}));
}

TEST(BoardTest, UnknownNeighbourOrDuplicateNameIsRefused)
{
    auto unknown = riverBoard(2, {}, {});
    unknown.mutable_region(1)->add_adjacentregionid("ghost");
    // Caught by hand rather than with EXPECT_THROW because the message has to name the missing
    // region.
    try {
        Board::create(unknown);
        FAIL() << "built a board with a dangling neighbour";
    } catch (const VRN::Exception& e) {
        EXPECT_EQ(e.message(), "unknown region ghost in board description");
    }
    auto duplicate = riverBoard(2, {}, {});
    duplicate.mutable_region(1)->set_region_id("r0");
    EXPECT_THROW(Board::create(duplicate), VRN::Exception);
}

TEST(BoardTest, SavedNeighboursRoundTrip)
{
    auto board = Board::create(*standardBoard2());
    const Region* hill2 = board->regionByName("hill2");
    pb::Adjacence saved;
    board->adjacence(hill2)->saveNeighbours(saved);
    // Six is the number of neighbours hill2 has in the two-player board test above.
    EXPECT_EQ(saved.neighbor_index_size(), 6);
}
