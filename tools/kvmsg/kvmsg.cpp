// kvmsg: writes a game message for tests and debugging.
//
//   kvmsg board <players>          standard board for 2..5 players
//   kvmsg gamebox [<family>]       the game box definition ("kv" by default)
//   kvmsg gamestate <players>      game state before the start, on the standard board
//
// Options: --text (protobuf text format; binary by default), -o FILE (written
// through a temporary file renamed into place; stdout by default),
// --resources DIR (folder holding the library bundles).
#include "kvdmdata/GameBoxDefinitions.h"
#include "kvdmdata/StandardBoards.h"

#include "VRN/Exception.h"
#include "VRN/Library.h"

#include "dataModel.pb.h"
#include "gameObjects.pb.h"

#include <google/protobuf/text_format.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace {

// Names the library bundle "KVDataModel" for the shared Library base; the getInstance() that main
// calls for the gamebox command is inherited from that base.
class DataModelBundle : public VRN::Library<DataModelBundle> {
public:
    DataModelBundle() : Library<DataModelBundle>("KVDataModel") {}
};

// Returns the exit code for a malformed command line, so main can write "return usage()"; a
// failure while carrying out a well-formed command gives 1 instead.
int usage()
{
    std::cerr << "usage: kvmsg board <players> | gamebox [<family>] | gamestate <players>\n"
                 "             [--text] [-o FILE] [--resources DIR]\n";
    return 2;
}

// Accepts a whole decimal number from 2 to 5 and leaves *players untouched on failure. "4" gives
// 4; "4x" is refused because parsing stops at the x, and a huge number because strtol clamps it
// far above 5.
bool parsePlayers(const std::string& text, int* players)
{
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || value < 2 || value > 5) {
        std::cerr << "kvmsg: no standard board for \"" << text << "\" players (2 to 5)\n";
        return false;
    }
    *players = static_cast<int>(value);
    return true;
}

// Builds the state by hand, without running the rules engine. The board is loaded only for its
// number of regions, so players must already be within 2 to 5, as parsePlayers ensures.
std::unique_ptr<pb::GameState> emptyGameState(int players)
{
    auto board = kvdm::standardBoard(players);
    auto state = std::make_unique<pb::GameState>();
    for (int i = 0; i < board->region_size(); ++i) {
        auto* region = state->add_region_states();
        // Region states follow the board's own region order, so the position in the list and the
        // stored index agree.
        region->set_region_index(static_cast<uint32_t>(i));
        // Called for its effect alone: in protobuf, a mutable accessor on a message field makes
        // that field present even while it is empty.
        region->mutable_tokens();
    }
    for (int seat = 0; seat < players; ++seat) {
        auto* player = state->add_players();
        // Seats are numbered from 0, so three players get ids 0, 1 and 2, and the first player id
        // set below matches the first seat.
        player->set_local_id(seat);
        player->mutable_tokens_in_hand();
        player->set_coins_count(0);
    }
    state->set_turn(0);
    state->mutable_state()->set_state(1);  // BeforeStart
    state->set_first_player_id(0);
    return state;
}

// An empty path means standard output. Returns false on failure, which main turns into exit code
// 1.
bool writeOutput(const std::string& bytes, const std::string& path)
{
    if (path.empty()) {
        std::cout.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // Flushing before the test brings out errors that buffering would otherwise hide until
        // after the exit code was chosen.
        return static_cast<bool>(std::cout.flush());
    }
    // A crash mid-write never leaves a truncated file under the real name.
    const std::string temp = path + ".tmp";
    std::FILE* file = std::fopen(temp.c_str(), "wb");
    if (!file) {
        std::cerr << "kvmsg: cannot write " << temp << ": " << std::strerror(errno) << "\n";
        return false;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // Closed whether or not the write succeeded. The result counts too, since buffered bytes may
    // reach the disk only here and a full disk can show up this late.
    const bool closed = std::fclose(file) == 0;
    // The order of the tests matters: the rename is reached only after a complete write and a
    // clean close, so a failure leaves any earlier file at this path as it was.
    if (!written || !closed || std::rename(temp.c_str(), path.c_str()) != 0) {
        std::cerr << "kvmsg: cannot write " << path << "\n";
        std::remove(temp.c_str());
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> args;
    bool text = false;
    std::string output;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--text") {
            text = true;
        } else if (arg == "--binary") {
            text = false;
        } else if (arg == "-o" && i + 1 < argc) {
            // When -o or --resources is the last argument, its test fails and it falls through to
            // the branch for unknown options, which prints the usage.
            output = argv[++i];
        } else if (arg == "--resources" && i + 1 < argc) {
            // Takes effect during parsing, so the root is set before the gamebox command below
            // first asks for the bundle, wherever the option stands on the line.
            VRN::LibraryBase::setResourceRoot(argv[++i]);
        } else if (!arg.empty() && arg[0] == '-') {
            return usage();
        } else {
            // Anything without a leading dash is kept in order, so options may come before,
            // between or after the command and its argument.
            args.push_back(arg);
        }
    }
    if (args.empty())
        return usage();

    // Held as the protobuf base class so that one output path serves all three commands. A branch
    // that assigns no message returns instead of reaching that path.
    std::unique_ptr<google::protobuf::Message> message;
    try {
        const std::string& what = args[0];
        int players = 0;
        if (what == "board" && args.size() == 2) {
            if (!parsePlayers(args[1], &players))
                return 1;
            message = kvdm::standardBoard(players);
        } else if (what == "gamebox" && args.size() <= 2) {
            message = kvdm::loadGameBoxDefinition(DataModelBundle::getInstance(), args.size() == 2 ? args[1] : "kv");
        } else if (what == "gamestate" && args.size() == 2) {
            if (!parsePlayers(args[1], &players))
                return 1;
            message = emptyGameState(players);
        } else {
            return usage();
        }
    } catch (const VRN::Exception& e) {
        std::cerr << "kvmsg: " << e.message() << "\n";
        return 1;
    }

    std::string bytes;
    if (text)
        google::protobuf::TextFormat::PrintToString(*message, &bytes);
    else
        message->SerializeToString(&bytes);
    return writeOutput(bytes, output) ? 0 : 1;
}
