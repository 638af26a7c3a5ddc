#pragma once
// The application's online authorisation: whether the OAuth gate holds a
// token of the player's own (private) scope, told to the screens as
// "ApplicationDidGainOnlineAuthorizationNotifID" and
// "ApplicationDidLoseOnlineAuthorizationNotifID".
//
// Contract:
// - Constructed, it reads the state from the installed gate (none: not
//   authorised). From then on every change of the tokens that counts (a
//   "TokensDidChangeNotification" with its flag set; a token restored or
//   taken out to be refreshed does not count) and turns the state posts the
//   matching notification once, at once, after the other observers of the
//   change (the authentication manager forgets the account first). A
//   service refusing the token removes it from the gate, and so is a loss.
// - Main thread only, like the gate. Destroyed, it observes nothing.
namespace VRN {
class Notification;
}

namespace kvapp {

class OnlineAuthorizationWatcher {
public:
    OnlineAuthorizationWatcher();
    ~OnlineAuthorizationWatcher();
    OnlineAuthorizationWatcher(const OnlineAuthorizationWatcher&) = delete;
    OnlineAuthorizationWatcher& operator=(const OnlineAuthorizationWatcher&) = delete;

    bool isAuthorized() const { return _authorized; }

    // After every observer of default priority.
    static constexpr int kObserverPriority = 1000;

private:
    void _onTokensDidChange(const VRN::Notification& notification);

    bool _authorized = false;
};

} // namespace kvapp
