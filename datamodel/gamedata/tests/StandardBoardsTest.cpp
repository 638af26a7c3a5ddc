/*
 * Checks the built-in boards for two to five players against a hand-kept table of counts.
 * neighbourSets turns the declared neighbour names into index sets and reports bad names, forward
 * references and duplicates on the way. The parameterised test runs once per table row, counts
 * terrains and features, then walks the graph to prove it is connected. Changing a board means
 * changing its row in kExpected, and for two players also the literal indexes in
 * TwoPlayerNeighbours.
 */
#include "kvdmdata/StandardBoards.h"

#include "dataModel.pb.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// Rows are filled by position and the members are all int, so a swapped pair of columns compiles
// silently; keep this order in step with kExpected.
struct Expected {
    int players, regions, pairs, farm, forest, hill, swamp, mountain, sea, lake, mine, cavern, magic, lostTribe, edge;
};

// The seven terrain counts add up to regions, for two players 4 + 4 + 4 + 4 + 4 + 2 + 1 = 23. The
// columns from mine on count features, which lie on top of a terrain and do not enter that sum.
const Expected kExpected[] = {
    {2, 23, 51, 4, 4, 4, 4, 4, 2, 1, 4, 4, 4, 9, 16},
    {3, 30, 71, 5, 5, 5, 5, 7, 2, 1, 5, 5, 5, 10, 18},
    {4, 39, 95, 7, 7, 7, 7, 8, 2, 1, 7, 7, 7, 14, 23},
    {5, 48, 119, 9, 9, 9, 9, 9, 2, 1, 9, 9, 9, 18, 27},
};

// Neighbour sets by index, from the declared pairs taken both ways.
std::vector<std::set<int>> neighbourSets(const pb::Board& board, int* declaredPairs)
{
    std::map<std::string, int> index;
    // emplace keeps the first index if a name occurs twice; MatchesItsTable checks separately that
    // names are unique.
    for (int i = 0; i < board.region_size(); ++i)
        index.emplace(board.region(i).region_id(), i);
    std::vector<std::set<int>> adj(static_cast<size_t>(board.region_size()));
    std::set<std::pair<int, int>> pairs;
    *declaredPairs = 0;
    for (int i = 0; i < board.region_size(); ++i) {
        for (const auto& name : board.region(i).adjacentregionid()) {
            auto it = index.find(name);
            EXPECT_NE(it, index.end()) << name;
            // ASSERT cannot be used in a function that returns a value, so the failure is recorded
            // above and the loop moves on rather than dereference end().
            if (it == index.end())
                continue;
            const int j = it->second;
            // A pair is declared once, by the later of its two regions. Region 0 therefore names
            // nobody, and the count equals the number of pairs.
            EXPECT_LT(j, i) << "region " << i << " names a later region " << name;
            // The smaller index goes first, so 2-6 and 6-2 give the same key and the second insert
            // reports false.
            EXPECT_TRUE(pairs.insert({std::min(i, j), std::max(i, j)}).second) << "pair declared twice: " << name;
            adj[static_cast<size_t>(i)].insert(j);
            adj[static_cast<size_t>(j)].insert(i);
            ++*declaredPairs;
        }
    }
    return adj;
}

// GoogleTest finds this through the argument's namespace and prints the player count on failure
// instead of the raw bytes of the row.
void PrintTo(const Expected& e, std::ostream* os) { *os << e.players << " players"; }

class StandardBoard : public ::testing::TestWithParam<Expected> {};

TEST_P(StandardBoard, MatchesItsTable)
{
    const Expected& e = GetParam();
    auto board = kvdm::standardBoard(e.players);
    // ASSERT, since the pointer is dereferenced from here on.
    ASSERT_TRUE(board);
    ASSERT_TRUE(board->IsInitialized());
    EXPECT_EQ(board->region_size(), e.regions);
    EXPECT_EQ(board->river_border_size(), 0);

    std::map<int, int> terrain;
    int mine = 0, cavern = 0, magic = 0, lost = 0, edge = 0;
    std::set<std::string> names;
    for (const auto& r : board->region()) {
        ++terrain[r.terrain()];
        // The feature accessors give a bool, which adds as 0 or 1.
        mine += r.has_mine();
        cavern += r.has_cavern();
        magic += r.has_magic();
        lost += r.has_lost_tribe();
        edge += r.is_on_edge();
        EXPECT_TRUE(names.insert(r.region_id()).second) << r.region_id();
        if (r.has_lost_tribe()) {
            EXPECT_TRUE(r.terrain() == pb::Region::FARM || r.terrain() == pb::Region::FOREST ||
                        r.terrain() == pb::Region::HILL || r.terrain() == pb::Region::SWAMP)
                << r.region_id();
        }
    }
    // operator[] creates a zero entry for a terrain the board lacks, so an absent terrain compares
    // as 0. The check for rivers, peaks and chasms below depends on this.
    EXPECT_EQ(terrain[pb::Region::FARM], e.farm);
    EXPECT_EQ(terrain[pb::Region::FOREST], e.forest);
    EXPECT_EQ(terrain[pb::Region::HILL], e.hill);
    EXPECT_EQ(terrain[pb::Region::SWAMP], e.swamp);
    EXPECT_EQ(terrain[pb::Region::MOUNTAIN], e.mountain);
    EXPECT_EQ(terrain[pb::Region::SEA], e.sea);
    EXPECT_EQ(terrain[pb::Region::LAKE], e.lake);
    EXPECT_EQ(terrain[pb::Region::RIVER] + terrain[pb::Region::PEAK] + terrain[pb::Region::CHASM], 0);
    EXPECT_EQ(mine, e.mine);
    EXPECT_EQ(cavern, e.cavern);
    EXPECT_EQ(magic, e.magic);
    EXPECT_EQ(lost, e.lostTribe);
    EXPECT_EQ(edge, e.edge);

    // "sea1" first, "sea2" the lake, "sea3" last; the first region names nobody.
    EXPECT_EQ(board->region(0).region_id(), "sea1");
    EXPECT_EQ(board->region(0).adjacentregionid_size(), 0);
    EXPECT_EQ(board->region(e.regions - 1).region_id(), "sea3");
    for (const auto& r : board->region()) {
        if (r.region_id() == "sea2") {
            EXPECT_EQ(r.terrain(), pb::Region::LAKE);
        }
    }

    int declared = 0;
    auto adj = neighbourSets(*board, &declared);
    EXPECT_EQ(declared, e.pairs);
    for (size_t i = 0; i < adj.size(); ++i) {
        EXPECT_FALSE(adj[i].count(static_cast<int>(i))) << "self-adjacent " << i;
        for (int j : adj[i])
            EXPECT_TRUE(adj[static_cast<size_t>(j)].count(static_cast<int>(i)));
    }

    // Connected: a walk from region 0 reaches every region.
    std::vector<bool> seen(adj.size(), false);
    std::vector<int> todo{0};
    seen[0] = true;
    while (!todo.empty()) {
        int i = todo.back();
        todo.pop_back();
        for (int j : adj[static_cast<size_t>(i)])
            if (!seen[static_cast<size_t>(j)]) {
                // A region is marked when it is pushed, not when it is popped, so it enters the
                // stack once even if several neighbours reach it.
                seen[static_cast<size_t>(j)] = true;
                todo.push_back(j);
            }
    }
    EXPECT_EQ(std::count(seen.begin(), seen.end(), true), e.regions);
}

// The generator names the cases "2Players" to "5Players"; GoogleTest requires these names to be
// unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(AllPlayerCounts, StandardBoard, ::testing::ValuesIn(kExpected),
                         [](const auto& info) { return std::to_string(info.param.players) + "Players"; });

TEST(StandardBoards, TwoPlayerNeighbours)
{
    auto board = kvdm::standardBoard2();
    int declared = 0;
    auto adj = neighbourSets(*board, &declared);
    EXPECT_EQ(board->region(6).region_id(), "hill2");
    // The set joins both directions: 1, 2 and 5 are named by hill2 itself, while 7, 11 and 12 are
    // later regions that name hill2.
    EXPECT_EQ(adj[6], (std::set<int>{1, 2, 5, 7, 11, 12}));  // farm1 forest1 mount1 sea2 farm3 forest3
    EXPECT_EQ(adj[0], (std::set<int>{1, 5}));                // sea1: farm1, mount1
    EXPECT_EQ(adj[7], (std::set<int>{2, 6, 8, 12, 13}));     // sea2
    EXPECT_EQ(adj[22], (std::set<int>{15, 20, 21}));         // sea3: mount3, swamp4, forest4
}

TEST(StandardBoards, OnlyTwoToFivePlayers)
{
    // A player count without a board gives an empty result and no exception, so callers have to
    // test it before use.
    EXPECT_FALSE(kvdm::standardBoard(1));
    EXPECT_FALSE(kvdm::standardBoard(6));
    EXPECT_FALSE(kvdm::standardBoard(0));
}

TEST(StandardBoards, EachCallGivesAFreshBoard)
{
    auto a = kvdm::standardBoard3();
    auto b = kvdm::standardBoard3();
    EXPECT_NE(a.get(), b.get());
    EXPECT_EQ(a->SerializeAsString(), b->SerializeAsString());
}

} // namespace
