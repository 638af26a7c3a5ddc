#pragma once
// Builds the rules-side game of an online game from the server's answer to
// the game's state request: the options of the configuration (match id the
// game id in decimal), the game box, the game set up from them, and the
// online engine made and loaded (resumed from the committed state, or
// started from the report) on the online client's thread.
//
// Contract:
// - prepareOnlineGame completes once, on the main thread: with the game
//   (engine attached, local seat set) or with an error and no game. Options
//   or state bytes that do not parse, a local player who is not seated, or
//   more seats than the options have or the screens show (five) are refused
//   with the rules' "Game data is corrupted" (20), before anything is sent.
// - The completion is kept on the main thread; the client's thread only
//   carries a number and copies of its results. A completion whose owner
//   is gone must check that itself.
// - Main thread only.
#include <functional>
#include <memory>
#include <string>
#include <system_error>

namespace async {
class GameDetails;
class StatusReportWithState;
} // namespace async

namespace gx {
namespace extension {
class UISession;
}
} // namespace gx

namespace kvdm {
class Game;
class GameOptions;
} // namespace kvdm

namespace kvapp {

using PreparedGameCompletion = std::function<void(const std::error_code&, const std::shared_ptr<kvdm::Game>&)>;

void prepareOnlineGame(const std::shared_ptr<gx::extension::UISession>& session,
                       const std::shared_ptr<async::StatusReportWithState>& report, PreparedGameCompletion completion);

// The first half of prepareOnlineGame, on any thread: the report's options
// read, its local seat checked (into seat) and the game set up over its box,
// without an engine. Throws on what prepareOnlineGame refuses: a
// std::system_error with its code, every refusal of the rules (their own
// VRN::Exception too, such as an expansion this program lacks) as "Game
// data is corrupted".
std::shared_ptr<kvdm::Game> setUpGameOfReport(const async::StatusReportWithState& report, int& seat);

// The options of a game the server lists, as the rules read them; null when
// they do not read (bytes that do not parse, an expansion this program
// lacks), and why, when given, then says what was refused. Screens show
// such a game without its options. Any thread.
std::shared_ptr<kvdm::GameOptions> optionsOfListedGame(const async::GameDetails& game, std::string* why = nullptr);

// The seat of the report's local player once checked (-1 when the report
// does not seat it within the options' players).
int checkedLocalSeat(const async::StatusReportWithState& report, int optionsPlayers);

} // namespace kvapp
