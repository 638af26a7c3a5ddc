#pragma once
// The four standard maps (2 to 5 players), built in code as board
// descriptions exactly like the ones a board file holds. Region order fixes
// the region indexes that game states, events and saved games use.
#include <memory>
#include <string>

namespace pb {
class Board;
class Region;
}

namespace kvdm {

class BoardBuilder;

// Handle on the region last added; every call returns the same handle.
class RegionBuilder {
public:
    RegionBuilder(BoardBuilder& board, pb::Region* region) : _board(&board), _region(region) {}

    // Each appends the next region with that terrain and moves the handle to it.
    RegionBuilder& farm(const std::string& name);
    RegionBuilder& forest(const std::string& name);
    RegionBuilder& hill(const std::string& name);
    RegionBuilder& swamp(const std::string& name);
    RegionBuilder& mountain(const std::string& name);
    RegionBuilder& sea(const std::string& name);
    RegionBuilder& lake(const std::string& name);

    RegionBuilder& adjacentTo(const std::string& name);
    RegionBuilder& mine();
    RegionBuilder& cavern();
    RegionBuilder& magic();
    RegionBuilder& lostTribe();
    RegionBuilder& edge();

    pb::Region& region() { return *_region; }

private:
    RegionBuilder& _next(const std::string& name, int terrain);

    BoardBuilder* _board;
    pb::Region* _region;
};

class BoardBuilder {
public:
    BoardBuilder();
    ~BoardBuilder();
    BoardBuilder(const BoardBuilder&) = delete;
    BoardBuilder& operator=(const BoardBuilder&) = delete;

    // Appends a region with only its name set.
    RegionBuilder addRegion(const std::string& name);
    // Appends a SEA region; every standard chain starts with one.
    RegionBuilder sea(const std::string& name);

    const pb::Board& board() const { return *_board; }
    std::unique_ptr<pb::Board> release();

private:
    std::unique_ptr<pb::Board> _board;
};

std::unique_ptr<pb::Board> standardBoard2();
std::unique_ptr<pb::Board> standardBoard3();
std::unique_ptr<pb::Board> standardBoard4();
std::unique_ptr<pb::Board> standardBoard5();

// The standard board for 2..5 players; null for any other count.
std::unique_ptr<pb::Board> standardBoard(int nbPlayers);

} // namespace kvdm
