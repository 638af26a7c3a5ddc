#pragma once
// What the offline screens share: their screen base, scene hand-over with
// the transitions the screens use, interface sounds, localised texts and
// the one way they open web addresses, and their info log lines.
//
// Contract:
// - Main thread only.
// - presentScene replaces the running scene (statistics strategy 1); the
//   director keeps the scene, the caller's reference may go at once. While
//   a transition runs (or another scene waits to be shown) the scene is
//   presented in a later frame, once that one is in: never dropped.
// - openSecureLink opens https addresses with a host only, through the
//   system opener with the address as its one argument; anything else is
//   refused (false). When the opener then fails (no browser behind it),
//   failed runs on the main thread.
#include "kvapp/Screen.h"

#include "gx/GXObject.h"

#include <functional>
#include <sstream>
#include <string>

namespace gx {
class GXScene;
}

namespace kvapp {

using OfflineScreenBase = gx::extension::Screen;

enum class SceneTransition { CrossFade, FromRight, FromLeft, FromLeftSlow, PageTurn };

void presentScene(gx::GXScene* scene, SceneTransition transition);

// Plays an interface sound once in the category "Default"; with
// multipleOccurrences it may sound again while an earlier one still plays.
void playUISound(const std::string& name, bool multipleOccurrences = false);
// The localised text of a key; the key itself when it has none.
std::string localized(const std::string& key);
bool openSecureLink(const std::string& address, std::function<void()> failed = {});

// One info line for the program's own log (its error stream), built with <<:
// logInfo(textOf() << "joined " << name).
struct textOf {
    std::ostringstream out;
    template <typename T>
    textOf& operator<<(const T& value)
    {
        out << value;
        return *this;
    }
};
void logInfo(const textOf& text);
// The same at warning level: a failure the player is told of.
void logWarning(const textOf& text);

} // namespace kvapp
