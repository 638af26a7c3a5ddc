#include "kvapp/Screen.h"

#include "asyncclient/Error.h"
#include "onlineui/boxes/ValidatedAccountMessageBoxController.h"
#include "onlineui/session/UISession.h"
#include "sound/SoundManager.h"
#include "webservices/AccountEndpoints.h"
#include "webservices/Authentication.h"

#include "gx/GXLog.h"
#include "gx/GXStringPool.h"

#include <VRN/SystemUtils.h>

#include <boost/log/trivial.hpp>

namespace gx {
namespace extension {

namespace {

// Async errors the screens go back with.
constexpr int kClientDisconnected = 1;
constexpr int kUnknownAuthError = 5;
// The server's side closed the connection, or the stream was closed or reset under it.
constexpr int kServerDisconnected = 3;
constexpr int kStreamClosed = 59;

bool closedByTheServer(const std::error_code& error)
{
    return error.category() == async::async_category() &&
           (error.value() == kServerDisconnected || error.value() == kStreamClosed);
}

std::string text(const std::string& key) { return GXStringPool::sharedInstance()->stdStringForKey(key); }

} // namespace

Screen::Screen(const std::string& name) : GXScreen(name) {}

Screen::~Screen()
{
    _uiSession.reset();
    _dropNoInternetMessageBox();
}

void Screen::_didLoad() { GXScreen::_didLoad(); }

void Screen::onEnterTransitionDidFinish()
{
    GXScreen::onEnterTransitionDidFinish();
    _checkOnlineAuthentication();
}

void Screen::onExit()
{
    GXScreen::onExit();
    VRN::SoundManager::getInstance()->stopSoundsOfCategory(VRN::SoundManager::kDefaultCategory, true);
}

// Nothing installs a process-wide way back: without a back-scene factory
// going back stays on the screen.
void Screen::_performBack(const std::error_code&) {}

void Screen::_onApplicationWillEnterForeground()
{
    _uiSession.reset();
    _checkOnlineAuthentication();
}

void Screen::_onInternetConnectionLost() { _checkOnlineAuthentication(); }

void Screen::_onInternetConnectionGained() { _checkOnlineAuthentication(); }

void Screen::authenticateSilently() { _authenticateOnline(true, false); }

void Screen::_checkOnlineAuthentication()
{
    const int mode = getOnlineAuthenticationMode();
    if (mode < 1 || mode > 5)
        return;
    if (!VRN::hasInternetConnection()) {
        if (mode % 2 == 1)
            _showNoInternetConnectionMessage();
        return;
    }
    if (mode == 1)
        return;
    const bool silent = mode % 2 == 0;
    const bool gameServer = mode >= 4;
    _authenticateOnline(silent, gameServer);
}

void Screen::_authenticateOnline(bool silent, bool gameServer)
{
    auto alive = sharedSentinel();
    auto screenAlive = [alive]() -> Screen* { return static_cast<Screen*>(alive->object); };
    if (gameServer) {
        authentication::AuthenticationManager::authenticate(
            silent, "Screen::_authenticateOnline", [screenAlive](std::shared_ptr<authentication::OnlineSession> s) {
                if (Screen* screen = screenAlive())
                    screen->_onAuthenticated(true, s && s->isAuthenticated(), std::dynamic_pointer_cast<UISession>(s));
            });
        return;
    }
    auto onToken = [screenAlive](std::shared_ptr<VRN::OAuthToken> token) {
        if (Screen* screen = screenAlive())
            screen->_onAuthenticated(false, token != nullptr, nullptr);
    };
    auto gate = authentication::AuthenticationManager::getOAuthGate();
    if (!gate) {
        onToken(nullptr);
        return;
    }
    gate->retrieveTokenForScope(VRN::OAuthToken::Private, silent ? VRN::OAuthGate::Silent : VRN::OAuthGate::Interactive,
                                onToken);
}

void Screen::_onAuthenticated(bool gameServer, bool succeeded, const std::shared_ptr<UISession>& session)
{
    if (hasExited())
        return;
    if (gameServer)
        _uiSession = session;
    _didAuthenticateOnline();
    if (getOnlineAuthenticationMode() != 5)
        return;
    if (succeeded)
        _checkRequiredValidatedAccount();
    else
        backWithError(async::make_error_code(kUnknownAuthError));
}

void Screen::_checkRequiredValidatedAccount()
{
    if (!_requiresValidatedAccount())
        return;
    auto endpoint = VRN::UserDetailsEndpoint::createForMe(authentication::AuthenticationManager::getOAuthGate(),
                                                          VRN::OAuthGate::Silent, VRN::UserExtrasNone);
    GXObjectPtr<Screen> screen(this);
    endpoint->execute([screen, endpoint](VRN::WebService*, const boost::system::error_code& error) {
        if (error || !endpoint->isSuccessful()) {
            BOOST_LOG_TRIVIAL(error) << "Screen:" << screen->getName() << " - _checkRequiredValidatedAccount - "
                                     << error.message() << " [" << endpoint->logResult() << "]";
            return;
        }
        auto user = endpoint->getUser();
        if (!user || (user->publicInformation && user->publicInformation->validated))
            return;
        const std::string email = user->privateInformation ? user->privateInformation->email : std::string();
        auto box = ValidatedAccountMessageBoxController::create(email);
        auto alive = screen->sharedSentinel();
        box->showInNode(
            screen.get(),
            [alive](MessageBoxController*, MessageBoxController::UserChoice) {
                if (auto* back = static_cast<Screen*>(alive->object))
                    back->backWithError(std::error_code(0, std::system_category()));
            },
            false);
    });
}

void Screen::_showNoInternetConnectionMessage()
{
    if (_noInternetMessageBox)
        return;
    auto alive = sharedSentinel();
    MessageBoxController::showNoInternetConnection(
        [alive](MessageBoxController* box, MessageBoxController::UserChoice choice) {
            if (auto* screen = static_cast<Screen*>(alive->object))
                screen->_onNoInternetChoice(box, choice);
        });
    auto shown = MessageBoxController::shownMessageBoxes();
    if (!shown.empty())
        _noInternetMessageBox = shown.back();
}

void Screen::_onNoInternetChoice(MessageBoxController* box, MessageBoxController::UserChoice choice)
{
    if (choice == MessageBoxController::OK) {
        if (box)
            box->_hide(MessageBoxController::OK);
        _dropNoInternetMessageBox();
        _checkOnlineAuthentication();
    } else if (choice == MessageBoxController::CANCEL) {
        backWithError(async::make_error_code(kClientDisconnected));
    }
}

void Screen::_dropNoInternetMessageBox() { _noInternetMessageBox = nullptr; }

std::error_code Screen::_errorOfServerNotification(const VRN::Notification& notification)
{
    auto* carrying = dynamic_cast<const VRN::OnlineServerNotRespondingNotification*>(&notification);
    return carrying ? carrying->error : std::error_code();
}

void Screen::_onOnlineServerDidNotRespond(const std::error_code& error)
{
    if (getOnlineAuthenticationMode() != 5)
        return;
    // A closed connection is not a server that did not answer: the player is told which it was.
    const bool closed = closedByTheServer(error);
    std::string message =
        text(closed ? "OnlineError_" + std::to_string(error.value()) : "OnlineServerDidNotRespond_Message");
    if (error.value() != 0 && !closed)
        message += "\n" + text("Error_Code") + error.message();
    auto box = MessageBoxController::create(
        text(closed ? "OnlineServerClosed_Title" : "OnlineServerDidNotRespond_Title"), message, text("MessageBox_OK"));
    if (!box)
        return;
    auto alive = sharedSentinel();
    box->showInNode(
        this,
        [alive, error](MessageBoxController*, MessageBoxController::UserChoice) {
            if (auto* screen = static_cast<Screen*>(alive->object))
                screen->backWithError(error);
        },
        false);
}

} // namespace extension
} // namespace gx
