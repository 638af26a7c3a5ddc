/*
 * Turns a board description into linked regions, adjacency lists and per-terrain lists.
 * Board::build first creates the regions, then feeds name pairs as integer keys to an
 * AdjacencyBuilder, lets it compute neighbours and river groups, and copies the results into one
 * Adjacence per region. A region's index is its position in the description, and the region,
 * neighbour and adjacency vectors all rely on that same order. Connected rivers are merged into
 * groups, and neighbour lists refer to a group through a single representative region.
 */
#include "kvdm/Board.h"
#include "kvdm/GameBox.h"

#include "Util.h"

#include <algorithm>

#include "dataModel.pb.h"
#include "gameObjects.pb.h"

namespace kvdm {

// ---------------------------------------------------------------- Region

std::unique_ptr<Region> Region::create(const pb::Region& description, int index, const Board* board)
{
    std::unique_ptr<Region> region(new Region(index, board));
    region->_name = description.region_id();
    // The description numbers terrains from 1 to 10 while the Terrain enum starts at 0, so 1
    // becomes 0 and 10 becomes 9. The range check has to come before the cast.
    int terrain = static_cast<int>(description.terrain());
    if (terrain < 1 || terrain > 10)
        detail::raise(detail::format("unknown terrain %d for region %s", terrain, region->_name.c_str()));
    region->_terrain = static_cast<Terrain>(terrain - 1);
    uint8_t flags = 0;
    if (description.has_mine()) flags |= Mine;
    if (description.has_cavern()) flags |= Cavern;
    if (description.has_magic()) flags |= MagicSource;
    if (description.has_lost_tribe()) flags |= LostTribe;
    if (description.is_on_edge()) flags |= OnEdge;
    region->_flags = flags;
    return region;
}

// ---------------------------------------------------------------- Adjacence

void Adjacence::setFromBuilder(const AdjacencyBuilder& builder)
{
    _neighbours = builder.neighbours(_region->index());
    const Region* representative = builder.riverRepresentative(_region->index());
    if (!representative)
        return;
    if (representative != _region) {
        _riverRepresentative = representative;
        return;
    }
    if (const auto* group = builder.riverGroup(_region->index()))
        _riverRegions = *group;
}

// Compares pointers. In a list set from the builder a river group appears only as its
// representative, so asking about another member of that group gives false.
bool Adjacence::isNeighbour(const Region* region) const
{
    return std::find(_neighbours.begin(), _neighbours.end(), region) != _neighbours.end();
}

void Adjacence::loadNeighbours(const GameBox& box, const pb::Adjacence& saved)
{
    const Board& board = box.board();
    // Filled on the side and swapped in at the end, so a bad index leaves the current neighbours
    // untouched.
    std::vector<const Region*> loaded;
    loaded.reserve(static_cast<size_t>(saved.neighbor_index_size()));
    for (uint32_t index : saved.neighbor_index()) {
        if (index >= board.regionCount())
            detail::raise(detail::format("invalid neighbour index %u", index));
        loaded.push_back(board.regionAt(static_cast<int>(index)));
    }
    _neighbours = std::move(loaded);
}

void Adjacence::saveNeighbours(pb::Adjacence& saved) const
{
    for (const Region* r : _neighbours)
        saved.add_neighbor_index(static_cast<uint32_t>(r->index()));
}

// ---------------------------------------------------------------- AdjacencyBuilder

AdjacencyBuilder::AdjacencyBuilder(int regionCount)
    : _regionCount(regionCount), _neighbours(static_cast<size_t>(std::max(regionCount, 0)))
{
}

// Gives the same key for (a, b) and (b, a), so a pair listed from both sides is stored once in the
// set. With 10 regions, indices 7 and 3 give 3 * 10 + 7 = 37.
int AdjacencyBuilder::pairKey(const Region* a, const Region* b) const
{
    int lo = std::min(a->index(), b->index());
    int hi = std::max(a->index(), b->index());
    return lo * _regionCount + hi;
}

// Reverses pairKey: with 10 regions, key 37 gives hi = 37 % 10 = 7 and lo = (37 - 7) / 10 = 3.
// This works only if the vector has as many entries as the region count used to build the keys.
// Keys are visited in ascending order, so the result is repeatable.
void AdjacencyBuilder::forEachPair(const std::vector<const Region*>& regions, const std::set<int>& keys,
                                   const PairCallback& callback) const
{
    int n = static_cast<int>(regions.size());
    for (int key : keys) {
        int hi = n ? key % n : key;
        int lo = n ? (key - hi) / n : 0;
        callback(lo, hi, detail::at(regions, lo), detail::at(regions, hi));
    }
}

int AdjacencyBuilder::findRiverGroup(const std::vector<std::vector<int>>& groups, int index) const
{
    for (size_t g = 0; g < groups.size(); ++g)
        if (std::find(groups[g].begin(), groups[g].end(), index) != groups[g].end())
            return static_cast<int>(g);
    return -1;
}

// Runs in a fixed order: raw neighbour lists and river links, then river groups, then replacement
// of group members by their representative, then sorting and removal of duplicates. The lists are
// appended to and never cleared, so call it once per builder.
void AdjacencyBuilder::compute(const Board& board)
{
    const auto& regions = board.regions();
    std::set<int> riverLinks;

    forEachPair(regions, _adjacencyPairs, [&](int lo, int hi, const Region* rlo, const Region* rhi) {
        _neighbours[static_cast<size_t>(lo)].push_back(rhi);
        _neighbours[static_cast<size_t>(hi)].push_back(rlo);
        // Two adjacent rivers join the same group unless the pair is declared a river border.
        // Bordering rivers still stay neighbours, because the lists were filled above.
        if (rlo->terrain() == Region::River && rhi->terrain() == Region::River) {
            int key = lo * _regionCount + hi;
            if (!_riverBorders.count(key))
                riverLinks.insert(key);
        }
    });

    // Each river starts as a group of its own, so a river without links still gets a
    // representative, namely itself.
    std::vector<std::vector<int>> groups;
    for (const Region* r : regions)
        if (r->terrain() == Region::River)
            groups.push_back({r->index()});

    // Merges the group of the higher index into that of the lower. The front entry later becomes
    // the representative, and it need not be the smallest index: links 2-7 and 5-7 first give
    // {2,7}, then {5,2,7}, represented by 5.
    forEachPair(regions, riverLinks, [&](int lo, int hi, const Region*, const Region*) {
        int glo = findRiverGroup(groups, lo);
        int ghi = findRiverGroup(groups, hi);
        if (glo == ghi)
            return;
        // The merge comes before the erase because erasing shifts later groups down, after which
        // glo could point at the wrong group.
        auto moved = groups[static_cast<size_t>(ghi)];
        auto& target = groups[static_cast<size_t>(glo)];
        target.insert(target.end(), moved.begin(), moved.end());
        groups.erase(groups.begin() + ghi);
    });

    for (const auto& group : groups) {
        const Region* representative = regions[static_cast<size_t>(group.front())];
        std::vector<const Region*> members;
        for (int m : group) {
            _riverRepresentatives[m] = representative;
            members.push_back(regions[static_cast<size_t>(m)]);
        }
        for (int m : group)
            _riverGroups[m] = members;
        // Rewrites each neighbour entry that belongs to this group, so whichever stretch of the
        // river a region touches, it sees the same pointer.
        for (auto& list : _neighbours)
            for (auto& entry : list)
                if (std::find(group.begin(), group.end(), entry->index()) != group.end())
                    entry = representative;
    }

    // Replacement can leave repeats: a farm touching rivers 2 and 5 of one group now lists the
    // representative twice. Sorting first puts equal entries side by side, which std::unique
    // needs.
    for (auto& list : _neighbours) {
        std::sort(list.begin(), list.end(),
                  [](const Region* a, const Region* b) { return a->index() < b->index(); });
        list.erase(std::unique(list.begin(), list.end()), list.end());
    }
}

const Region* AdjacencyBuilder::riverRepresentative(int index) const
{
    auto it = _riverRepresentatives.find(index);
    return it == _riverRepresentatives.end() ? nullptr : it->second;
}

const std::vector<const Region*>* AdjacencyBuilder::riverGroup(int index) const
{
    auto it = _riverGroups.find(index);
    return it == _riverGroups.end() ? nullptr : &it->second;
}

// ---------------------------------------------------------------- Board

std::unique_ptr<Board> Board::create(const pb::Board& description)
{
    std::unique_ptr<Board> board(new Board());
    board->build(description);
    return board;
}

// Regions must all exist before the adjacency pass, since a region may name one that appears later
// in the description. The name map holds raw pointers, which stay valid when the owning unique_ptr
// is moved into the vector.
void Board::build(const pb::Board& description)
{
    int n = description.region_size();
    for (int i = 0; i < n; ++i) {
        auto region = Region::create(description.region(i), i, this);
        // A repeated name would leave a region nobody can name: refuse it.
        if (!_names.emplace(region->name(), region.get()).second)
            detail::raise(detail::format("duplicate region %s in board description", region->name().c_str()));
        _regionPtrs.push_back(region.get());
        _regions.push_back(std::move(region));
    }

    auto lookup = [this](const std::string& name) {
        const Region* r = regionByName(name);
        if (!r)
            detail::raise(detail::format("unknown region %s in board description", name.c_str()));
        return r;
    };

    AdjacencyBuilder builder(n);
    for (int i = 0; i < n; ++i) {
        const Region* region = lookup(description.region(i).region_id());
        for (const std::string& other : description.region(i).adjacentregionid())
            builder.adjacencyPairs().insert(builder.pairKey(region, lookup(other)));
    }
    for (const auto& border : description.river_border())
        builder.riverBorders().insert(builder.pairKey(lookup(border.river_id()), lookup(border.other_river_id())));
    builder.compute(*this);

    // One entry per region in index order, because adjacence() finds it by region index.
    for (int i = 0; i < n; ++i) {
        auto adjacence = std::make_shared<Adjacence>(lookup(description.region(i).region_id()));
        adjacence->setFromBuilder(builder);
        _adjacences.push_back(std::move(adjacence));
    }
    classifyRegions();
}

// A region goes into at most one terrain list but can be in several feature lists: a mountain with
// a mine and a cavern lands in three. Terrains without a list, such as River, are skipped.
// Clearing first makes a repeat call harmless.
void Board::classifyRegions()
{
    for (auto* list : {&_farms, &_forests, &_swamps, &_hills, &_mountains, &_caverns, &_mines, &_magicSources})
        list->clear();
    for (const Region* r : _regionPtrs) {
        switch (r->terrain()) {
        case Region::Farm: _farms.push_back(r); break;
        case Region::Forest: _forests.push_back(r); break;
        case Region::Hill: _hills.push_back(r); break;
        case Region::Swamp: _swamps.push_back(r); break;
        case Region::Mountain: _mountains.push_back(r); break;
        default: break;
        }
        if (r->hasFlag(Region::Cavern)) _caverns.push_back(r);
        if (r->hasFlag(Region::Mine)) _mines.push_back(r);
        if (r->hasFlag(Region::MagicSource)) _magicSources.push_back(r);
    }
}

const Region* Board::regionByName(const std::string& name) const
{
    auto it = _names.find(name);
    return it == _names.end() ? nullptr : it->second;
}

std::shared_ptr<const Adjacence> Board::adjacence(const Region* region) const
{
    return detail::at(_adjacences, region->index());
}

} // namespace kvdm
