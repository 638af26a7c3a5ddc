#pragma once
// What a drop of tokens on a region may do, and why the rules refuse it: the
// words a player reads next to a region the dragged tokens cannot go to. The
// reasons are read from the rules' own checks, in the order the rules apply
// them; a refusal the checks do not name gets a plain sentence, and a drop
// the rules would take gets none.
//
// Contract:
// - attacksNow: whether a drop of the token attacks the region now: while
//   the player is in a conquest step and the rules' attack gate plans an
//   attack there. The gate answers whatever the step, so every drop, its
//   highlight and the map's targets ask here rather than the gate.
// - refusalOf answers the empty text when the token may attack (attacksNow)
//   or be placed on the region (or there is no game, token or region), else
//   one sentence from the game screen's texts, with the race, power or token
//   that forbids the drop named where the rules name one.
// - It asks the rules only (no change to the game); an exception of the
//   rules gives the plain sentence. takingRefusalOf likewise, for a token
//   that may not leave where it lies.
// - showRefusalTip puts the words on a parchment tip under the region (at
//   the foot of the board without one), in the board's frame (so they keep
//   their size at any zoom) and inside it, named "dropRefusal" in the UI
//   map, as tall as the words need: a reason is always shown whole. seconds
//   > 0 fade it out after that long, else it stays until hideRefusalTip or
//   the next tip. An empty text hides the tip.
// - Main thread only.
#include <string>

namespace kvdm {
class Game;
class Region;
class Token;
} // namespace kvdm

namespace kvapp {

class GameMap;

bool attacksNow(kvdm::Game& game, const kvdm::Token* token, const kvdm::Region* region);
std::string refusalOf(kvdm::Game& game, const kvdm::Token* token, const kvdm::Region* region);
// Why the token cannot be taken from where it lies now; empty when it can.
std::string takingRefusalOf(kvdm::Game& game, const kvdm::Token* token);
// The words of a refusal the checks cannot explain: the rules are busy with
// an action, else they do not let the tokens go there now.
std::string unexplainedRefusal(kvdm::Game& game);
// The words for a hand that holds no token to act with (in a conquest step:
// not enough tokens), never empty.
std::string emptyHandRefusal(kvdm::Game& game);
void showRefusalTip(GameMap& map, const kvdm::Region* region, const std::string& text, float seconds);
void hideRefusalTip(GameMap& map);

} // namespace kvapp
