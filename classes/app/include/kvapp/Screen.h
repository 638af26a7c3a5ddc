#pragma once
// The base of every screen of the game that may need the online services
// (main, play and settings screens, the game and end-of-game screens, the
// online lobbies): a GXScreen that signs in when it has finished entering,
// again when the application comes back to the foreground or the internet
// connection comes or goes, as its authentication mode asks; shows the
// no-internet box and the server-did-not-respond box; and stops the
// "Default" sounds when it exits.
//
// Contract:
// - Modes (getOnlineAuthenticationMode): 0 nothing; 1 no-internet box when
//   offline; 2 silent token, 3 interactive token, 4 silent game server,
//   5 interactive game server, each only with internet; 3 and 5 show the
//   no-internet box without. Other values do nothing.
// - Only mode 5 sends the player back when signing in fails (async error 5)
//   and only mode 5 reacts to "OnlineServerNotResponding": a connection the
//   server closed (async errors 3 and 59) is told as lost, in that error's
//   words; any other error as a server that did not answer.
// - One no-internet box per screen: "Try again" checks again, "Cancel" goes
//   back with async error 1.
// - A completion that arrives after the screen exited or was destroyed does
//   nothing; the screen never owns the online session it was handed.
// - Main thread only.
#include "groundfloor/GXScreen.h"
#include "groundfloor/MessageBoxController.h"

#include <memory>
#include <string>
#include <system_error>

namespace gx {
namespace extension {

class UISession;

class Screen : public GXScreen {
public:
    explicit Screen(const std::string& name);
    ~Screen() override;

    void onEnterTransitionDidFinish() override;
    void onExit() override;

    // Silent token sign-in; the application calls it on the running screen.
    void authenticateSilently();
    // The session of the last game-server sign-in, empty when none or gone.
    std::shared_ptr<UISession> getGameInterface() const { return _uiSession.lock(); }

protected:
    void _didLoad() override;
    void _performBack(const std::error_code& error) override;
    void _onApplicationWillEnterForeground() override;
    void _onInternetConnectionLost() override;
    void _onInternetConnectionGained() override;
    void _onOnlineServerDidNotRespond(const std::error_code& error) override;
    std::error_code _errorOfServerNotification(const VRN::Notification& notification) override;

    virtual void _didAuthenticateOnline() {}
    virtual void _checkOnlineAuthentication();
    virtual void _checkRequiredValidatedAccount();
    virtual void _showNoInternetConnectionMessage();

    void _authenticateOnline(bool silent, bool gameServer);

private:
    void _onAuthenticated(bool gameServer, bool succeeded, const std::shared_ptr<UISession>& session);
    void _onNoInternetChoice(MessageBoxController* box, MessageBoxController::UserChoice choice);
    void _dropNoInternetMessageBox();

    GXObjectPtr<MessageBoxController> _noInternetMessageBox;
    std::weak_ptr<UISession> _uiSession;
};

} // namespace extension
} // namespace gx
