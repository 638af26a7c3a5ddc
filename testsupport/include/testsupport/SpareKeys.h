#pragma once
// Letters that are not on an X server's keyboard, put on keys of their own
// before a test types them. xdotool otherwise binds each such letter to a
// spare key just before it sends it and takes the key back right after; a
// busy program reads the key after it changed and gets another letter or
// none. With the letters on keys that stay, `xdotool key <keysym>` sends
// them as it sends any letter of the keyboard.
//
// Contract:
// - bindSpareKeys(display, {"eacute", "EuroSign"}) gives each keysym not on
//   the keyboard yet a key that has none, and waits until the server has
//   the new map. Programs see the change as they read their next events: a
//   test binds before it waits for anything the program does.
// - False, with the reason in *why, when the display cannot be opened, a
//   name is no keysym or too few keys are free; nothing is bound then.
#include <string>
#include <vector>

namespace testsupport {

bool bindSpareKeys(const std::string& display, const std::vector<std::string>& keysyms, std::string* why = nullptr);

} // namespace testsupport
