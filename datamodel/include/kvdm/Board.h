/*
 * Declares how a pb::Board description becomes a graph of objects that other code reads through
 * const pointers. Board owns the regions and lists them by index, name and kind; the lists and the
 * Adjacence records hold plain pointers to them, valid only while the board lives.
 * AdjacencyBuilder collects pair keys in two sets, compute works out the neighbour lists, and
 * Adjacence::setFromBuilder takes over the part of its region. That order has to be kept.
 */
#pragma once
// The rules' model of the map: regions with terrain and features, and the
// neighbours of every region (river groups merged into one representative).
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace pb {
// Forward declarations spare users of this header the generated protobuf headers. Inside kvdm a
// plain Board or Region means the rules class, so the message types need the pb prefix.
class Board;
class Region;
class Adjacence;
}

namespace kvdm {

class Board;
class GameBox;
class AdjacencyBuilder;

class Region {
public:
    // Lake is 9, apart from Sea and River at 5 and 6, so water cannot be tested as one range.
    enum Terrain : int32_t {
        Farm = 0, Forest = 1, Hill = 2, Swamp = 3, Mountain = 4,
        Sea = 5, River = 6, Peak = 7, Chasm = 8, Lake = 9
    };
    // One bit per feature, so they combine in a byte: a mine on the edge is 1 + 16 = 17. A new
    // flag has to be the next power of two, 32.
    enum Flag : uint8_t { Mine = 1, Cavern = 2, MagicSource = 4, LostTribe = 8, OnEdge = 16 };

    static std::unique_ptr<Region> create(const pb::Region& description, int index, const Board* board);

    uint8_t flags() const { return _flags; }
    bool hasFlag(Flag f) const { return (_flags & f) != 0; }
    Terrain terrain() const { return _terrain; }
    int index() const { return _index; }
    const std::string& name() const { return _name; }
    const Board* board() const { return _board; }

private:
    // Flags, terrain and name start at their defaults and are not set here, so a region is not
    // complete until its description has been applied.
    Region(int index, const Board* board) : _index(index), _board(board) {}
    uint8_t _flags = 0;
    Terrain _terrain = Farm;
    int _index;
    std::string _name;
    // Not owned; the board has to outlive the region.
    const Board* _board;
};

class Adjacence {
public:
    explicit Adjacence(const Region* region) : _region(region) {}

    void setFromBuilder(const AdjacencyBuilder& builder);
    bool isNeighbour(const Region* region) const;

    const Region* region() const { return _region; }
    const std::vector<const Region*>& neighbours() const { return _neighbours; }
    const Region* riverRepresentative() const { return _riverRepresentative; }
    const std::vector<const Region*>& riverRegions() const { return _riverRegions; }

    // Saved per-game neighbour lists. Indexes off the board are refused with
    // VRN::Exception and leave the record unchanged.
    void loadNeighbours(const GameBox& box, const pb::Adjacence& saved);
    void saveNeighbours(pb::Adjacence& saved) const;

private:
    const Region* _region;
    std::vector<const Region*> _neighbours;
    // Stays null for a region without a river group, so test it before use.
    const Region* _riverRepresentative = nullptr;
    std::vector<const Region*> _riverRegions;
};

// Turns declared pairs and river borders into one neighbour list per region.
class AdjacencyBuilder {
public:
    using PairCallback = std::function<void(int, int, const Region*, const Region*)>;

    explicit AdjacencyBuilder(int regionCount);

    // Packs two regions into the one int that the sets below store. forEachPair takes such keys
    // together with the region list and hands both regions to the callback.
    int pairKey(const Region* a, const Region* b) const;
    void forEachPair(const std::vector<const Region*>& regions, const std::set<int>& keys,
                     const PairCallback& callback) const;
    void compute(const Board& board);

    // Hands out the set itself for the caller to fill. An insert does not refresh the neighbour
    // lists, so compute has to run after the last one.
    std::set<int>& adjacencyPairs() { return _adjacencyPairs; }
    std::set<int>& riverBorders() { return _riverBorders; }

    // at() throws std::out_of_range for an index off the board, unlike Board::regionAt.
    const std::vector<const Region*>& neighbours(int index) const { return _neighbours.at(index); }
    const Region* riverRepresentative(int index) const;    // null when none
    const std::vector<const Region*>* riverGroup(int index) const; // null when none

private:
    int findRiverGroup(const std::vector<std::vector<int>>& groups, int index) const;

    int _regionCount;
    std::set<int> _adjacencyPairs;
    std::set<int> _riverBorders;
    std::vector<std::vector<const Region*>> _neighbours;
    std::map<int, const Region*> _riverRepresentatives;
    std::map<int, std::vector<const Region*>> _riverGroups;
};

class Board {
public:
    // Builds a board from its description; VRN::Exception on a bad terrain or
    // a neighbour name that no region of the description has.
    static std::unique_ptr<Board> create(const pb::Board& description);

    const std::vector<const Region*>& regions() const { return _regionPtrs; }
    // Unchecked: the index has to lie in 0 to regionCount() - 1. A negative one turns into a huge
    // size_t.
    const Region* regionAt(int index) const { return _regionPtrs[static_cast<size_t>(index)]; }
    size_t regionCount() const { return _regionPtrs.size(); }
    const Region* regionByName(const std::string& name) const;
    // The shared pointer can keep a record alive longer than the board, but the Region pointers
    // inside it would then dangle.
    std::shared_ptr<const Adjacence> adjacence(const Region* region) const;

    const std::vector<const Region*>& farms() const { return _farms; }
    const std::vector<const Region*>& forests() const { return _forests; }
    const std::vector<const Region*>& swamps() const { return _swamps; }
    const std::vector<const Region*>& hills() const { return _hills; }
    const std::vector<const Region*>& mountains() const { return _mountains; }
    const std::vector<const Region*>& caverns() const { return _caverns; }
    const std::vector<const Region*>& mines() const { return _mines; }
    const std::vector<const Region*>& magicSources() const { return _magicSources; }

private:
    Board() = default;
    void build(const pb::Board& description);
    void classifyRegions();

    // The only owner of the regions. unique_ptr keeps each Region at a fixed address while the
    // vector grows, which the pointer lists below rely on; it also makes a Board impossible to
    // copy.
    std::vector<std::unique_ptr<Region>> _regions;
    std::vector<const Region*> _regionPtrs;
    std::unordered_map<std::string, const Region*> _names;
    std::vector<const Region*> _farms, _forests, _swamps, _hills, _mountains;
    std::vector<const Region*> _caverns, _mines, _magicSources;
    std::vector<std::shared_ptr<const Adjacence>> _adjacences;
};

} // namespace kvdm
