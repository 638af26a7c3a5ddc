/*
 * Builds the maps for 2, 3, 4 and 5 players as pb::Board messages, one long chained expression per
 * map. BoardBuilder owns the message, while RegionBuilder is a light handle with raw pointers to
 * that builder and to the region added last. A terrain call appends a region and moves the handle
 * to it, so the flag and adjacency calls that follow apply to that region until the next terrain
 * call. release() finally passes the finished board to the caller. A region inserted in the middle
 * of a chain shifts the index of every region after it.
 */
#include "kvdmdata/StandardBoards.h"

#include "dataModel.pb.h"

namespace kvdm {

// Overwrites the handle with the one addRegion() returns, so the object stays the same while its
// region changes. The terrain arrives as an int because the header only forward-declares
// pb::Region and cannot name the enum nested in it.
RegionBuilder& RegionBuilder::_next(const std::string& name, int terrain)
{
    *this = _board->addRegion(name);
    // The cast is unchecked, so callers must pass a pb::Region terrain value, as the seven
    // functions below do.
    _region->set_terrain(static_cast<pb::Region::Terrain>(terrain));
    // Refers to the handle itself. In the chains below that handle is the temporary returned by
    // BoardBuilder::sea(), which lives until the end of the full expression. To go on with a
    // region later, keep a copy of the handle, not this reference.
    return *this;
}

// The name becomes the region id and has no influence on the terrain: lake("sea2") makes a LAKE in
// spite of its name.
RegionBuilder& RegionBuilder::farm(const std::string& name) { return _next(name, pb::Region::FARM); }
RegionBuilder& RegionBuilder::forest(const std::string& name) { return _next(name, pb::Region::FOREST); }
RegionBuilder& RegionBuilder::hill(const std::string& name) { return _next(name, pb::Region::HILL); }
RegionBuilder& RegionBuilder::swamp(const std::string& name) { return _next(name, pb::Region::SWAMP); }
RegionBuilder& RegionBuilder::mountain(const std::string& name) { return _next(name, pb::Region::MOUNTAIN); }
RegionBuilder& RegionBuilder::sea(const std::string& name) { return _next(name, pb::Region::SEA); }
RegionBuilder& RegionBuilder::lake(const std::string& name) { return _next(name, pb::Region::LAKE); }

// Records the neighbour on the current region only; the named region is not touched. The name is
// neither looked up nor checked for repeats, so it must match the other region's id letter for
// letter. Call it once per neighbour.
RegionBuilder& RegionBuilder::adjacentTo(const std::string& name)
{
    _region->add_adjacentregionid(name);
    return *this;
}

// These flag calls only ever set a field to true. A region without the call keeps the field unset,
// and the order of flags and neighbours after a terrain call makes no difference, except that
// neighbours are stored in call order.
RegionBuilder& RegionBuilder::mine() { _region->set_has_mine(true); return *this; }
RegionBuilder& RegionBuilder::cavern() { _region->set_has_cavern(true); return *this; }
RegionBuilder& RegionBuilder::magic() { _region->set_has_magic(true); return *this; }
RegionBuilder& RegionBuilder::lostTribe() { _region->set_has_lost_tribe(true); return *this; }
RegionBuilder& RegionBuilder::edge() { _region->set_is_on_edge(true); return *this; }

// The board exists from the start, so addRegion() and board() can use it without a null check.
BoardBuilder::BoardBuilder() : _board(std::make_unique<pb::Board>()) {}
// Defaulted here and not in the header, because destroying the unique_ptr needs the complete
// pb::Board type, which only this source file includes.
BoardBuilder::~BoardBuilder() = default;

// The returned handle holds a raw pointer to this builder, so it must not be used to append
// regions once the builder is gone.
RegionBuilder BoardBuilder::addRegion(const std::string& name)
{
    // The board owns the region. A repeated message field keeps its elements in place as it grows,
    // so handles to earlier regions stay usable while more are appended.
    pb::Region* region = _board->add_region();
    // Ids are not checked for duplicates; keeping them unique within a board is up to the caller.
    region->set_region_id(name);
    return RegionBuilder(*this, region);
}

// Starts a chain, where RegionBuilder::sea() continues one. It returns a handle by value, and the
// calls that follow work on that temporary.
RegionBuilder BoardBuilder::sea(const std::string& name)
{
    RegionBuilder r = addRegion(name);
    r.region().set_terrain(pb::Region::SEA);
    return r;
}

std::unique_ptr<pb::Board> BoardBuilder::release()
{
    auto board = std::move(_board);
    // The move leaves _board null, so a new empty board takes its place and the builder can be
    // used again. A handle from before the release still edits its region in the released board,
    // but a terrain call on it appends to the new one.
    _board = std::make_unique<pb::Board>();
    return board;
}

// In every standard board "sea2" is the one LAKE; no board has rivers.

std::unique_ptr<pb::Board> standardBoard2()
{
    BoardBuilder b;
    // Indexes follow the chain: sea1 is 0, farm1 is 1, and so on to sea3 at 22, which makes 23
    // regions. Each border is written once, on the later of its two regions: farm1 names sea1,
    // while sea1 names nobody. A new region therefore lists its earlier neighbours, and later
    // regions must list it in turn.
    b.sea("sea1").edge()
        .farm("farm1").magic().edge().adjacentTo("sea1")
        .forest("forest1").mine().edge().adjacentTo("farm1")
        .swamp("swamp1").cavern().lostTribe().edge().adjacentTo("forest1")
        .hill("hill1").edge().adjacentTo("swamp1")
        .mountain("mount1").mine().cavern().edge().adjacentTo("sea1").adjacentTo("farm1")
        .hill("hill2").lostTribe().adjacentTo("mount1").adjacentTo("farm1").adjacentTo("forest1")
        .lake("sea2").adjacentTo("hill2").adjacentTo("forest1")
        .mountain("mount2").adjacentTo("sea2").adjacentTo("forest1").adjacentTo("swamp1")
        .farm("farm2").adjacentTo("mount2").adjacentTo("swamp1").adjacentTo("hill1")
        .forest("forest2").magic().lostTribe().edge().adjacentTo("farm2").adjacentTo("hill1")
        .farm("farm3").lostTribe().edge().adjacentTo("mount1").adjacentTo("hill2")
        .forest("forest3").lostTribe().adjacentTo("farm3").adjacentTo("hill2").adjacentTo("sea2")
        .farm("farm4").magic().lostTribe().adjacentTo("forest3").adjacentTo("sea2").adjacentTo("mount2")
        .hill("hill3").cavern().lostTribe().adjacentTo("farm4").adjacentTo("mount2").adjacentTo("farm2").adjacentTo("forest2")
        .mountain("mount3").mine().edge().adjacentTo("hill3").adjacentTo("forest2")
        .swamp("swamp2").magic().lostTribe().edge().adjacentTo("farm3")
        .hill("hill4").cavern().edge().adjacentTo("swamp2").adjacentTo("farm3").adjacentTo("forest3")
        .swamp("swamp3").mine().lostTribe().edge().adjacentTo("hill4").adjacentTo("forest3").adjacentTo("farm4")
        .mountain("mount4").edge().adjacentTo("swamp3").adjacentTo("farm4")
        .swamp("swamp4").edge().adjacentTo("mount4").adjacentTo("farm4").adjacentTo("hill3")
        .forest("forest4").edge().adjacentTo("swamp4").adjacentTo("hill3").adjacentTo("mount3")
        .sea("sea3").edge().adjacentTo("swamp4").adjacentTo("forest4").adjacentTo("mount3");
    // The local builder ends here, but the board outlives it because ownership has been moved out.
    return b.release();
}

std::unique_ptr<pb::Board> standardBoard3()
{
    BoardBuilder b;
    // 30 regions, with sea2 at index 14 and sea3 at 29. The number in a name counts regions of
    // that kind and is not the index: swamp5 is the fifth swamp but has index 21. Borders are
    // again written only on the later region, so the full neighbours of a region are its own list
    // plus every later region that names it.
    b.sea("sea1").edge()
        .forest("forest1").mine().edge().adjacentTo("sea1")
        .mountain("mount1").edge().adjacentTo("forest1")
        .farm("farm1").edge().adjacentTo("mount1")
        .swamp("swamp1").cavern().edge().adjacentTo("farm1")
        .forest("forest2").lostTribe().edge().adjacentTo("swamp1")
        .swamp("swamp2").mine().edge().adjacentTo("forest2")
        .farm("farm2").magic().lostTribe().edge().adjacentTo("sea1").adjacentTo("forest1")
        .swamp("swamp3").adjacentTo("farm2").adjacentTo("forest1").adjacentTo("mount1")
        .hill("hill1").magic().lostTribe().adjacentTo("swamp3").adjacentTo("mount1").adjacentTo("farm1")
        .mountain("mount2").mine().adjacentTo("hill1").adjacentTo("farm1").adjacentTo("swamp1")
        .farm("farm3").lostTribe().adjacentTo("mount2").adjacentTo("swamp1").adjacentTo("forest2").adjacentTo("swamp2")
        .mountain("mount3").mine().cavern().edge().adjacentTo("sea1").adjacentTo("farm2").adjacentTo("swamp3")
        .swamp("swamp4").lostTribe().adjacentTo("mount3").adjacentTo("swamp3").adjacentTo("hill1")
        .lake("sea2").adjacentTo("swamp4").adjacentTo("hill1").adjacentTo("mount2")
        .mountain("mount4").cavern().adjacentTo("sea2").adjacentTo("mount2").adjacentTo("farm3")
        .hill("hill2").magic().adjacentTo("mount4").adjacentTo("farm3").adjacentTo("swamp2")
        .mountain("mount5").edge().adjacentTo("hill2").adjacentTo("swamp2")
        .farm("farm4").magic().edge().adjacentTo("mount3").adjacentTo("swamp4")
        .forest("forest3").cavern().lostTribe().adjacentTo("farm4").adjacentTo("swamp4").adjacentTo("sea2")
        .hill("hill3").adjacentTo("forest3").adjacentTo("sea2")
        .swamp("swamp5").magic().lostTribe().adjacentTo("hill3").adjacentTo("sea2").adjacentTo("mount4")
        .farm("farm5").lostTribe().adjacentTo("swamp5").adjacentTo("mount4").adjacentTo("hill2")
        .hill("hill4").cavern().lostTribe().edge().adjacentTo("farm5").adjacentTo("hill2").adjacentTo("mount5")
        .hill("hill5").edge().adjacentTo("farm4")
        .mountain("mount6").edge().adjacentTo("hill5").adjacentTo("farm4").adjacentTo("forest3")
        .mountain("mount7").edge().adjacentTo("mount6").adjacentTo("forest3").adjacentTo("hill3")
        .forest("forest4").edge().adjacentTo("mount7").adjacentTo("hill3").adjacentTo("swamp5")
        .forest("forest5").mine().lostTribe().edge().adjacentTo("forest4").adjacentTo("swamp5").adjacentTo("farm5").adjacentTo("hill4")
        .sea("sea3").edge().adjacentTo("forest5").adjacentTo("hill4").adjacentTo("mount5");
    return b.release();
}

std::unique_ptr<pb::Board> standardBoard4()
{
    BoardBuilder b;
    // 39 regions, with sea2 at index 16 and sea3 at 38. For example, sea1 has seven neighbours
    // although it lists none: forest1, farm1, farm2, swamp2, hill2, forest4 and mount3 each name
    // it further down. To remove a border, look for it on the later region.
    b.sea("sea1").edge()
        .forest("forest1").cavern().lostTribe().edge().adjacentTo("sea1")
        .hill("hill1").lostTribe().edge().adjacentTo("forest1")
        .swamp("swamp1").magic().edge().adjacentTo("hill1")
        .farm("farm1").edge().adjacentTo("sea1")
        .farm("farm2").mine().lostTribe().edge().adjacentTo("sea1").adjacentTo("forest1").adjacentTo("hill1")
        .forest("forest2").cavern().edge().adjacentTo("swamp1")
        .swamp("swamp2").magic().lostTribe().edge().adjacentTo("sea1").adjacentTo("farm1")
        .hill("hill2").cavern().lostTribe().edge().adjacentTo("swamp2").adjacentTo("sea1").adjacentTo("farm2")
        .farm("farm3").adjacentTo("hill2").adjacentTo("farm2").adjacentTo("hill1")
        .mountain("mount1").mine().adjacentTo("farm3").adjacentTo("hill1").adjacentTo("swamp1").adjacentTo("forest2")
        .forest("forest3").magic().lostTribe().adjacentTo("mount1").adjacentTo("forest2")
        .mountain("mount2").edge().adjacentTo("forest3").adjacentTo("forest2")
        .forest("forest4").edge().adjacentTo("sea1").adjacentTo("swamp2").adjacentTo("hill2")
        .swamp("swamp3").lostTribe().adjacentTo("forest4").adjacentTo("hill2").adjacentTo("farm3")
        .hill("hill3").magic().adjacentTo("swamp3").adjacentTo("farm3")
        .lake("sea2").adjacentTo("hill3").adjacentTo("farm3").adjacentTo("mount1").adjacentTo("forest3")
        .swamp("swamp4").mine().adjacentTo("sea2").adjacentTo("forest3").adjacentTo("mount2")
        .farm("farm4").edge().adjacentTo("swamp4").adjacentTo("mount2")
        .mountain("mount3").edge().adjacentTo("sea1").adjacentTo("forest4")
        .hill("hill4").adjacentTo("mount3").adjacentTo("forest4").adjacentTo("swamp3")
        .mountain("mount4").mine().cavern().adjacentTo("hill4").adjacentTo("swamp3").adjacentTo("hill3").adjacentTo("sea2")
        .mountain("mount5").adjacentTo("mount4").adjacentTo("sea2")
        .farm("farm5").lostTribe().adjacentTo("mount5").adjacentTo("sea2").adjacentTo("swamp4")
        .hill("hill5").lostTribe().adjacentTo("farm5").adjacentTo("swamp4").adjacentTo("farm4")
        .swamp("swamp5").cavern().lostTribe().edge().adjacentTo("hill5").adjacentTo("farm4")
        .swamp("swamp6").mine().lostTribe().edge().adjacentTo("mount3").adjacentTo("hill4")
        .forest("forest5").magic().lostTribe().adjacentTo("swamp6").adjacentTo("hill4").adjacentTo("mount4").adjacentTo("mount5")
        .swamp("swamp7").cavern().lostTribe().adjacentTo("forest5").adjacentTo("mount5").adjacentTo("farm5")
        .forest("forest6").magic().lostTribe().adjacentTo("swamp7").adjacentTo("farm5")
        .mountain("mount6").cavern().adjacentTo("farm5").adjacentTo("hill5")
        .hill("hill6").magic().edge().adjacentTo("mount6").adjacentTo("hill5").adjacentTo("swamp5")
        .farm("farm6").edge().adjacentTo("swamp6").adjacentTo("forest5")
        .mountain("mount7").edge().adjacentTo("farm6").adjacentTo("forest5").adjacentTo("swamp7")
        .hill("hill7").mine().edge().adjacentTo("mount7").adjacentTo("swamp7")
        .farm("farm7").edge().adjacentTo("hill7").adjacentTo("swamp7").adjacentTo("forest6")
        .mountain("mount8").mine().edge().adjacentTo("farm7").adjacentTo("forest6").adjacentTo("farm5").adjacentTo("mount6")
        .forest("forest7").edge().adjacentTo("mount8").adjacentTo("mount6").adjacentTo("hill6")
        .sea("sea3").edge().adjacentTo("forest7").adjacentTo("hill6");
    return b.release();
}

std::unique_ptr<pb::Board> standardBoard5()
{
    BoardBuilder b;
    // 48 regions, with sea2 at index 20 and sea3 at 47. The lake shows how a border list is split:
    // sea2 names hill5, farm4 and mount4, which come before it, and is named by forest3, mount6,
    // swamp5, hill6, farm7, forest5 and swamp8, which come after it. That makes ten neighbours in
    // all.
    b.sea("sea1").edge()
        .mountain("mount1").edge().adjacentTo("sea1")
        .swamp("swamp1").magic().edge().adjacentTo("mount1")
        .mountain("mount2").cavern().edge().adjacentTo("swamp1")
        .forest("forest1").magic().edge().adjacentTo("mount2")
        .farm("farm1").cavern().lostTribe().edge().adjacentTo("forest1")
        .swamp("swamp2").edge().adjacentTo("sea1").adjacentTo("mount1").adjacentTo("swamp1")
        .farm("farm2").mine().lostTribe().adjacentTo("swamp2").adjacentTo("swamp1").adjacentTo("mount2")
        .hill("hill1").adjacentTo("farm2").adjacentTo("mount2").adjacentTo("forest1")
        .mountain("mount3").mine().adjacentTo("hill1").adjacentTo("forest1").adjacentTo("farm1")
        .farm("farm3").edge().adjacentTo("mount3").adjacentTo("farm1")
        .hill("hill2").lostTribe().edge().adjacentTo("sea1").adjacentTo("swamp2").adjacentTo("farm2")
        .farm("farm4").cavern().lostTribe().adjacentTo("hill2").adjacentTo("farm2").adjacentTo("hill1")
        .mountain("mount4").adjacentTo("farm4").adjacentTo("hill1").adjacentTo("mount3")
        .swamp("swamp3").cavern().lostTribe().adjacentTo("mount4").adjacentTo("mount3").adjacentTo("farm3")
        .hill("hill3").mine().edge().adjacentTo("swamp3").adjacentTo("farm3")
        .hill("hill4").lostTribe().edge().adjacentTo("sea1")
        .forest("forest2").magic().edge().adjacentTo("hill4").adjacentTo("sea1").adjacentTo("hill2")
        .swamp("swamp4").lostTribe().adjacentTo("forest2").adjacentTo("hill2").adjacentTo("farm4")
        .hill("hill5").magic().adjacentTo("swamp4").adjacentTo("farm4")
        .lake("sea2").adjacentTo("hill5").adjacentTo("farm4").adjacentTo("mount4")
        .forest("forest3").adjacentTo("sea2").adjacentTo("mount4").adjacentTo("swamp3")
        .mountain("mount5").magic().edge().adjacentTo("forest3").adjacentTo("swamp3").adjacentTo("hill3")
        .farm("farm5").lostTribe().edge().adjacentTo("sea1").adjacentTo("forest2").adjacentTo("swamp4")
        .mountain("mount6").mine().cavern().adjacentTo("farm5").adjacentTo("swamp4").adjacentTo("hill5").adjacentTo("sea2")
        .swamp("swamp5").mine().lostTribe().adjacentTo("sea2").adjacentTo("forest3").adjacentTo("mount5")
        .farm("farm6").edge().adjacentTo("swamp5").adjacentTo("mount5")
        .forest("forest4").mine().edge().adjacentTo("sea1")
        .swamp("swamp6").edge().adjacentTo("forest4").adjacentTo("sea1").adjacentTo("farm5")
        .hill("hill6").lostTribe().adjacentTo("swamp6").adjacentTo("farm5").adjacentTo("mount6").adjacentTo("sea2")
        .farm("farm7").magic().adjacentTo("sea2")
        .forest("forest5").lostTribe().adjacentTo("farm7").adjacentTo("sea2").adjacentTo("swamp5")
        .hill("hill7").adjacentTo("forest5").adjacentTo("swamp5").adjacentTo("farm6")
        .swamp("swamp7").cavern().lostTribe().edge().adjacentTo("hill7").adjacentTo("farm6")
        .farm("farm8").cavern().lostTribe().edge().adjacentTo("forest4").adjacentTo("swamp6")
        .forest("forest6").lostTribe().adjacentTo("farm8").adjacentTo("swamp6").adjacentTo("hill6")
        .farm("farm9").adjacentTo("forest6").adjacentTo("hill6")
        .swamp("swamp8").cavern().lostTribe().adjacentTo("farm9").adjacentTo("hill6").adjacentTo("sea2").adjacentTo("farm7")
        .forest("forest7").adjacentTo("swamp8").adjacentTo("farm7")
        .mountain("mount7").mine().adjacentTo("farm7").adjacentTo("forest5").adjacentTo("hill7")
        .hill("hill8").magic().lostTribe().edge().adjacentTo("mount7").adjacentTo("hill7").adjacentTo("swamp7")
        .swamp("swamp9").mine().lostTribe().edge().adjacentTo("farm8").adjacentTo("forest6")
        .forest("forest8").magic().lostTribe().edge().adjacentTo("swamp9").adjacentTo("forest6").adjacentTo("farm9")
        .hill("hill9").mine().edge().adjacentTo("forest8").adjacentTo("farm9").adjacentTo("swamp8")
        .mountain("mount8").magic().edge().adjacentTo("hill9").adjacentTo("swamp8").adjacentTo("forest7")
        .mountain("mount9").edge().adjacentTo("mount8").adjacentTo("forest7").adjacentTo("farm7").adjacentTo("mount7")
        .forest("forest9").cavern().edge().adjacentTo("mount9").adjacentTo("mount7").adjacentTo("hill8")
        .sea("sea3").edge().adjacentTo("forest9").adjacentTo("hill8");
    return b.release();
}

// Builds a fresh board on each call, so the caller owns it and may change it without affecting
// later calls.
std::unique_ptr<pb::Board> standardBoard(int nbPlayers)
{
    switch (nbPlayers) {
    case 2: return standardBoard2();
    case 3: return standardBoard3();
    case 4: return standardBoard4();
    case 5: return standardBoard5();
    // An unsupported count is not an error at this level. The caller must test for null, as
    // loadBoardDescription() does before it throws.
    default: return nullptr;
    }
}

} // namespace kvdm
