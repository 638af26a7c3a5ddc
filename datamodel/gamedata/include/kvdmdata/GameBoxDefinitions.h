#pragma once
// Reading the game box and its boards from the definition resources of the
// data-model library, at the level of the schema messages. Instantiating the
// component packs that a box names is the rules engine's part.
#include <memory>
#include <string>

namespace VRN {
class LibraryBase;
}

namespace pb {
class Board;
class BoardDescriptor;
class GameBox;
} // namespace pb

namespace kvdm {

// "GameBox-" + familyId, required fields enforced; it must hold exactly one
// pb::GameBox. Throws VRN::Exception.
std::unique_ptr<pb::GameBox> loadGameBoxDefinition(VRN::LibraryBase& library, const std::string& familyId);

// A copy of the first descriptor for nbPlayers, else one with that count and
// no file. builtInBoard drops the file name whatever the box says.
pb::BoardDescriptor chooseBoardDescriptor(const pb::GameBox& box, int nbPlayers, bool builtInBoard);

// The board file a descriptor names (exactly one pb::Board), or the standard
// board for its number of players when it names none. Throws VRN::Exception.
std::unique_ptr<pb::Board> loadBoardDescription(VRN::LibraryBase& library, const pb::BoardDescriptor& descriptor);

} // namespace kvdm
