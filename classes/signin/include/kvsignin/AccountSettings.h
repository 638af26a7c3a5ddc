#pragma once
// The entry point of the account settings for screens outside the sign-in
// panels (login banner, settings screen): opens the linked-accounts panel of
// the signed-in player over the running scene.
//
// Contract:
// - openAccountSettings(done) makes a sign-in controller on the account
//   settings and keeps it until it ends; done(signedOut) runs once, on the
//   main thread: signedOut true after the player signed out (account
//   settings and private tokens cleared), false when the panel was closed.
// - Without an internet connection nothing is shown and done(false) comes
//   on a later turn of the main loop.
// - The returned handle cancels the panel (done is then not called); letting
//   it go does not close the panel.
// - Main thread only; needs the authentication manager installed.
#include <functional>
#include <memory>

namespace kvapp {

class AccountSettingsHandle {
public:
    virtual ~AccountSettingsHandle() = default;
    virtual void cancel() = 0;
};

std::shared_ptr<AccountSettingsHandle> openAccountSettings(std::function<void(bool signedOut)> done);

} // namespace kvapp
