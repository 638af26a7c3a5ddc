#pragma once
// How the offline screens (login banner, settings screen) open the account
// settings of the signed-in player, which the sign-in panels of a later
// library provide: that library (or the program) registers its opener at
// start-up.
//
// Contract:
// - open(done) runs the registered opener: done(signedOut) comes once, on
//   the main thread, signedOut true after the player signed out from the
//   panel, false when it was closed. The result cancels the panel (done is
//   then not called); it may be empty.
// - Without a registered opener nothing is shown, a line is logged and
//   done(false) comes on a later turn of the main loop.
// - signOutAccount(then): what follows a sign-out in the panel: the device
//   is unlinked from the account, then (whatever the unlink answered) the
//   authentication manager signs out and then() runs.
// - Main thread only.
#include <functional>

namespace kvapp {

class AccountSettingsEntry {
public:
    using Done = std::function<void(bool signedOut)>;
    using Cancel = std::function<void()>;
    using Opener = std::function<Cancel(Done done)>;

    static void registerOpener(Opener opener);
    static bool hasOpener();
    static Cancel open(Done done);
    static void signOutAccount(std::function<void()> then);
};

} // namespace kvapp
