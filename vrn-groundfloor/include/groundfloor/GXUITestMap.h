#pragma once
// The UI checks' test seam: when the environment variable KV_TEST_UI_MAP
// names a file, the director rewrites it as JSON after its turns (at most
// ten times a second, and only when something changed) with the window
// rectangle and class of every visible named node of the running scene.
// Off by default.
//
// Contract:
// - Rectangles are in window pixels with the origin at the top-left:
//   {"settled":false,"stillButFocus":false,"inputs":12,"focused":"ok","focusedIn":["backMenuRoot"],"nodes":[{"name":"ok","class":"GXSmartLayer","x":..,"y":..,"w":..,"h":..}]}
//   in tree order (a name bound twice appears twice).
// - After the nodes, "labels" lists every visible, non-empty text label
//   with its text, the font size it is drawn at in window pixels ("px":
//   after a label with a box has shrunk its font to fit) and its rectangle:
//   "labels":[{"text":"Play","px":18,"x":..,"y":..,"w":..,"h":..}]
// - Then "cut" lists the texts of those labels that do not fit their box
//   even at their least font size (the drawing cuts them): "cut":["..."].
// - "inputs" counts the window's events the director has taken in; a check
//   that sent some waits for it to move before it reads the screen.
// - "focused" names the node with the keyboard focus (or its nearest named
//   ancestor); empty while the focus is not shown. "focusedIn" lists the
//   names of the named nodes around it, outermost first (the dialog or
//   panel that holds the focus among them).
// - "settled" is true once nothing but decorations (looping, ambient
//   changes) has changed on screen and no event came in for kSettledTurns
//   turns of the director: counted in turns, not time, so a slow machine
//   never reads a screen still moving as settled.
// - "stillButFocus" is true once, for kStillButFocusTurns turns in a row,
//   nothing has moved but decorations and the focused control's endless
//   pulse: no event came in, no scene was switching in, no full-speed lock
//   was held, no action ran in the scene but endless loops, actions run as
//   decorations and the focus's pulse, and nothing changed on screen but
//   inside the pulsing focused control (what its pulse drags along, a page
//   drawn again at its size, changes in step with it).
//   A focused control keeps its pulse endlessly, so a check that waits for
//   a key's effect on a screen with the focus shown waits for this rather
//   than for "settled".
// - The file is written to a temporary name and renamed into place, so a
//   reader never sees half a map.
#include "gx/GXGeometry.h"

#include <string>

namespace gx {
class GXNode;
class GXDirector;

class GXUITestMap {
public:
    // Hooks the writer into the director's frames when KV_TEST_UI_MAP is set; answers whether it did.
    static bool installFromEnvironment(GXDirector* director);
    static constexpr unsigned int kSettledTurns = 30;
    static constexpr unsigned int kStillButFocusTurns = 4;
    // The JSON of the running scene's visible named nodes ("settled" and "stillButFocus" false).
    static std::string describeRunningScene();
    // A node's bounding box in window pixels, origin top-left.
    static GXRect windowRect(GXNode* node);

private:
    static std::string describe(bool settled, bool stillButFocus);
};

} // namespace gx
