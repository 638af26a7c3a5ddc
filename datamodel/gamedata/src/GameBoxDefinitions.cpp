/*
 * Reads the game box message, picks the board descriptor for a player count and turns that
 * descriptor into a board message. The steps are meant to be chained: a descriptor without a file
 * name, whether none matched or the built-in board was asked for, leads to the standard board.
 * Both loaders accept a resource only if it holds one message of the expected type, and pass
 * ownership to the caller.
 */
#include "kvdmdata/GameBoxDefinitions.h"

#include "kvdmdata/StandardBoards.h"

#include "VRN/Exception.h"
#include "VRN/MessageLoader.h"

#include "dataModel.pb.h"

namespace kvdm {

std::unique_ptr<pb::GameBox> loadGameBoxDefinition(VRN::LibraryBase& library, const std::string& familyId)
{
    auto messages = VRN::ProtobufParser::parseResource(library, "GameBox-" + familyId, false, VRN::URL());
    if (!messages || messages->size() != 1)
        throw VRN::Exception("invalid GameBox definition file: it should only contain the gameBox as root element");
    // Checked before take(), so the list still owns the message if this throws.
    if (!dynamic_cast<pb::GameBox*>(messages->at(0)))
        throw VRN::Exception("invalid GameBox definition file: the root element should be a pb::GameBox");
    return std::unique_ptr<pb::GameBox>(static_cast<pb::GameBox*>(messages->take(0).release()));
}

pb::BoardDescriptor chooseBoardDescriptor(const pb::GameBox& box, int nbPlayers, bool builtInBoard)
{
    pb::BoardDescriptor chosen;
    // Set before the search so that a box without a match still yields the right count. CopyFrom()
    // below replaces this content entirely.
    chosen.set_nbplayers(nbPlayers);
    for (const auto& descriptor : box.boarddescriptor()) {
        if (descriptor.nbplayers() == nbPlayers) {
            chosen.CopyFrom(descriptor);
            break;
        }
    }
    // Comes after the search because a copied descriptor may bring a file name. Its other fields
    // are kept.
    if (builtInBoard)
        chosen.clear_filename();
    return chosen;
}

std::unique_ptr<pb::Board> loadBoardDescription(VRN::LibraryBase& library, const pb::BoardDescriptor& descriptor)
{
    if (!descriptor.has_filename()) {
        auto board = standardBoard(descriptor.nbplayers());
        // With 6 players and no file, standardBoard() returns null and this reports it.
        if (!board)
            throw VRN::Exception("No standard map available for %d players", descriptor.nbplayers());
        return board;
    }
    const std::string& fileName = descriptor.filename();
    auto messages = VRN::ProtobufParser::parseResource(library, fileName, false, VRN::URL());
    if (!messages || messages->size() != 1)
        throw VRN::Exception("Board Description %s should only store one board message", fileName);
    if (!dynamic_cast<pb::Board*>(messages->at(0)))
        throw VRN::Exception("Board Description %s does not store a board message", fileName);
    return std::unique_ptr<pb::Board>(static_cast<pb::Board*>(messages->take(0).release()));
}

} // namespace kvdm
