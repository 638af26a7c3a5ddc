/*
 * Signs the player in to the online service and keeps that sign-in alive. A request passes a
 * version check, then fetches a private token through the OAuth gate, then creates a session whose
 * success or failure answers the queued callbacks. The manager keeps only a weak reference to the
 * session; SessionHolder owns a strong one for a limited time and drops it from its own thread
 * through the main thread. Static entry points forward to one installed record and answer with
 * neutral values when there is none. Lambdas that may run late carry a weak lifetime token and do
 * nothing once their object is gone.
 */
#include "webservices/Authentication.h"

#include "webservices/VRNWebService.h"

#include "VRN/Logging.h"
#include "VRN/SystemUtils.h"
#include "VRN/Worker.h"
#include "gx/GXDirector.h"
#include "gx/GXOperationPool.h"
#include "gx/GXScheduler.h"

#include <boost/log/keywords/channel.hpp>
#include <boost/log/sources/record_ostream.hpp>

#include <cmath>

namespace authentication {

using VRN::OAuthGate;
using VRN::OAuthToken;

namespace {

using severity = boost::log::trivial::severity_level;

// Built on first use, so logging works whichever function of this file runs first.
VRN::ChannelLogger& logger()
{
    static VRN::ChannelLogger log(boost::log::keywords::channel = std::string("AuthManagerImpl"));
    return log;
}

// The level is written after severity::, so AUTH_LOG(error) still compiles in functions that have
// a parameter named error.
#define AUTH_LOG(level) BOOST_LOG_SEV(logger(), severity::level)

// Saturating conversion for the analytics header's 16-bit fields.
int16_t toInt16(double value)
{
    // NaN is the one value that differs from itself. It becomes 0 here because casting it to an
    // integer is undefined.
    if (!(value == value))
        return 0;
    // Truncating before the range tests lets values just past a limit keep it by the normal path:
    // 32767.9 becomes 32767 and -32768.5 becomes -32768, while 40000 is clamped below.
    value = std::trunc(value);
    if (value > 32767)
        return 32767;
    if (value < -32768)
        return -32768;
    return static_cast<int16_t>(value);
}

// Without an operation pool the task runs at once on the calling thread, so callers must not hold
// a lock the task needs, nor rely on it running later.
void runInMainThread(std::function<void()> task)
{
    if (auto pool = gx::GXOperationPool::instance())
        pool->executeInMainThread(std::move(task));
    else
        task();
}

} // namespace

// ---- SessionHolder

SessionHolder::SessionHolder(std::chrono::milliseconds holdTime) : _holdTime(holdTime) {}

// The worker uses this object's mutex, condition and deadline, so it has to be gone before the
// members are.
SessionHolder::~SessionHolder() { stop(); }

// Counts system clock time in ticks of 100 nanoseconds, the unit _deadline is kept in. One
// millisecond is 10000 ticks.
int64_t SessionHolder::_now() const
{
    using ticks = std::chrono::duration<int64_t, std::ratio<1, 10000000>>;
    return std::chrono::duration_cast<ticks>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// Takes shared ownership of the session and restarts the hold time. One worker serves successive
// calls: while it is running, a call only swaps the session and moves the deadline. hold() and
// stop() both replace _thread outside the mutex, so they must not run at the same time.
void SessionHolder::hold(std::shared_ptr<OnlineSession> session)
{
    std::unique_ptr<VRN::Worker> finished;
    bool start = false;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _session = std::move(session);
        // A hold time of 5000 ms adds 50,000,000 ticks to the present time.
        _deadline = _now() + static_cast<int64_t>(_holdTime.count()) * 10000;
        // Clears what an earlier stop() left behind; otherwise a new worker would leave at its
        // first wake-up without releasing the session.
        _stopping = false;
        AUTH_LOG(debug) << "SessionHolder hold until " << _deadline;
        // The worker clears _running under this same mutex when it decides to end. So either it is
        // still going to read the new deadline, or a new worker is started here.
        if (!_running.load()) {
            // The earlier thread has ended; it is joined below, outside the lock.
            finished = std::move(_thread);
            _running = true;
            start = true;
        }
    }
    finished.reset();
    if (!start)
        return;
    ++_threadsStarted;
    _thread = std::make_unique<VRN::Worker>("SessionHolder");
    _thread->post([this] { _run(); });
}

// Body of the worker: sleeps until the deadline, then gives the session up. The deadline is read
// again on each pass because hold() moves it without waking the thread. With a 5 s hold renewed
// after 3 s, the worker wakes at 5 s, finds the deadline at 8 s and sleeps again.
void SessionHolder::_run()
{
    try {
        std::unique_lock<std::mutex> lock(_mutex);
        for (;;) {
            auto until =
                std::chrono::system_clock::time_point(std::chrono::duration_cast<std::chrono::system_clock::duration>(
                    std::chrono::duration<int64_t, std::ratio<1, 10000000>>(_deadline)));
            // The predicate absorbs spurious wake-ups and notices a stop() that came before the
            // wait began.
            _condition.wait_until(lock, until, [this] { return _stopping || _now() >= _deadline; });
            int64_t now = _now();
            AUTH_LOG(debug) << "SessionHolder wake up at " << now;
            if (now >= _deadline || _stopping) {
                // Set while the lock is still held, so a hold() that follows knows it needs a new
                // worker.
                _running = false;
                if (_stopping) {
                    // stop() drops the session on its own thread once this one is joined.
                    AUTH_LOG(debug) << "SessionHolder released";
                    return;
                }
                // The session is moved out and the lock released before it is handed on. Its
                // destructor, which may run inline when there is no operation pool, then does not
                // run under the mutex.
                auto released = std::move(_session);
                _session.reset();
                lock.unlock();
                // The holder may be the last owner: the session goes on the main thread, where the
                // screens and handlers it holds live.
                if (released)
                    runInMainThread([released = std::move(released)]() mutable { released.reset(); });
                AUTH_LOG(debug) << "SessionHolder released";
                return;
            }
        }
    } catch (const std::exception& e) {
        // An exception must not escape the worker. Clearing _running lets the next hold() start
        // another one.
        AUTH_LOG(fatal) << "SessionHolder: " << e.what();
        _running = false;
    }
}

// Ends the hold early and returns with the worker gone and the session released on the caller's
// thread. Calling it twice, or without any hold, does nothing further.
void SessionHolder::stop()
{
    {
        std::lock_guard<std::mutex> lock(_mutex);
        // Both values change under the mutex, so the worker cannot test its predicate and fall
        // asleep between the change and the notification.
        _deadline = _now();
        _stopping = true;
    }
    // Once hold() has run, _thread stays set even after the worker has ended, so a null here means
    // nothing has been held since the last stop().
    if (!_thread)
        return;
    AUTH_LOG(debug) << "SessionHolder joining in destructor";
    _condition.notify_all();
    _thread->stop();
    _thread.reset();
    // The worker is finished by now and left the session in place, so this is where the reference
    // goes.
    std::lock_guard<std::mutex> lock(_mutex);
    _session.reset();
    _running = false;
}

// ---- VersionChecker

VersionChecker::VersionChecker(std::function<AuthenticationServices*()> services,
                               std::function<AccountSettings*()> settings)
    : _services(std::move(services)), _settings(std::move(settings))
{}

VersionChecker::~VersionChecker() = default;

// Queues the completion and answers the whole queue once the latest version is known. Version
// 0.0.0 in _latest stands for not known yet; any other value is reused without asking the server
// again.
void VersionChecker::checkVersion(Completion completion, bool silent)
{
    if (completion)
        _queue.emplace_back(_ids.nextId(), std::move(completion));
    if (_latest != VRN::Version(0, 0, 0))
        return _onLatestVersionKnown(silent);
    // A request is already on its way and will answer this completion too. The silent flag of the
    // call that started it decides whether a box is shown.
    if (_pending)
        return;
    auto* services = _services();
    _pending = services ? services->createLatestVersionRequest() : nullptr;
    // With no way to ask, _latest stays 0.0.0. Unless an override is set, the comparison then
    // succeeds and sign-in goes on.
    if (!_pending)
        return _onLatestVersionKnown(silent);
    std::weak_ptr<int> alive = _lifetime;
    // Kept as a plain pointer to recognise the request later; _pending remains its owner.
    auto* request = _pending.get();
    _pending->execute([this, alive, request, silent](VRN::WebService*, const boost::system::error_code&) {
        runInMainThread([this, alive, request, silent] {
            // Tested on the main thread, just before use. A result whose request is no longer the
            // pending one is dropped.
            if (alive.expired() || _pending.get() != request)
                return;
            // The version must be read before _pending is reset, as that may destroy the request.
            _latest = request->getLatestVersion();
            _pending.reset();
            _onLatestVersionKnown(silent);
        });
    });
}

// Compares the running version with the latest one and settles the queue, at once or after the
// player closes the box.
void VersionChecker::_onLatestVersionKnown(bool silent)
{
    auto* services = _services();
    VRN::Version current = services ? services->getApplicationVersion() : VRN::getApplicationVersion();
    auto* settings = _settings();
    std::string forced = settings ? settings->getVersionOverride() : std::string();
    // An override from the settings replaces the server's answer and stays in _latest for later
    // checks as well.
    if (!forced.empty())
        _latest = VRN::Version(forced);
    // With 2.3.0 running and 2.4.0 as latest this test fails and the check is refused; 2.4.0 or
    // 2.5.0 passes. A running version of 0.0.0 passes whatever the latest is.
    if (current >= _latest || current == VRN::Version(0, 0, 0))
        return _callCompletions(true, current);
    // A silent check, or one without services to show a box, reports the refusal straight away.
    if (silent || !services)
        return _callCompletions(false, current);
    MessageBoxRequest request{"OnlinePlay_CheckVersion_Title",
                              "OnlinePlay_CheckVersion_MessageFormat",
                              {current.toString(), _latest.toString()},
                              {},
                              "MessageBox_OK"};
    std::weak_ptr<int> alive = _lifetime;
    // The completions wait for the box to close, so sign-in does not report its failure while the
    // player is still reading.
    _dialog = services->showMessageBox(request, [this, alive, current] {
        if (alive.expired())
            return;
        _dialog.reset();
        _callCompletions(false, current);
    });
}

// Each entry leaves the queue before it is called, so a completion may queue another check without
// being called twice itself.
void VersionChecker::_callCompletions(bool ok, const VRN::Version& current)
{
    while (!_queue.empty()) {
        auto entry = std::move(_queue.front());
        _queue.pop_front();
        entry.second(ok, current, _latest);
    }
}

// ---- AuthManagerPImpl

AuthManagerPImpl::AuthManagerPImpl(std::shared_ptr<AuthenticationServices> services,
                                   std::shared_ptr<AccountSettings> settings,
                                   std::shared_ptr<VRN::OAuthTokenFile> tokenFile, VersionChecker& versionChecker,
                                   SessionHolder& sessionHolder)
    : _services(std::move(services)), _settings(std::move(settings)), _versionChecker(versionChecker),
      _sessionHolder(sessionHolder), _gate(std::make_shared<OAuthGate>(std::move(tokenFile)))
{
    // Expires with the manager. The gate is shared with callers and can outlive it, so its handler
    // has to test this first.
    std::weak_ptr<int> alive = _lifetime;
    _gate->ssoHandler = [this, alive](OAuthGate::TokenCompletion block, OAuthGate::ResolutionMode mode) {
        if (!alive.expired())
            _resolvePrivateToken(std::move(block), mode);
    };
    VRN::NotificationCenter::getInstance().addObserver(this, "TokensDidChangeNotification",
                                                       &AuthManagerPImpl::_onTokensDidChange, nullptr, 0);
    VRN::NotificationCenter::getInstance().addObserver(this, "PrivateTokenRefusedNotification",
                                                       &AuthManagerPImpl::_onPrivateTokenRefused, nullptr, 0);
    VRN::NotificationCenter::getInstance().addObserver(this, "SecureConnectionFailedNotification",
                                                       &AuthManagerPImpl::_onSecureConnectionFailed, nullptr, 0);
}

AuthManagerPImpl::~AuthManagerPImpl()
{
    // Observers are registered by plain pointer, so they must be removed before the object goes.
    VRN::NotificationCenter::getInstance().removeObserver(this);
    _gate->ssoHandler = nullptr;
}

// The stored account counts only while the gate has a private token. Otherwise the result is an
// identity with id 0 and an empty name, not a null pointer.
std::shared_ptr<VRN::VRNIdentity> AuthManagerPImpl::getIdentity() const
{
    if (_settings && _gate->hasTokenForScope(OAuthToken::Private))
        return std::make_shared<VRN::VRNIdentity>(_settings->getVrnId(), _settings->getVrnLogin());
    return std::make_shared<VRN::VRNIdentity>(0, std::string());
}

// Adds the lifetime test to the free function of similar name: a task still waiting when the
// manager is destroyed is skipped.
void AuthManagerPImpl::_runInMainThread(std::function<void()> task)
{
    std::weak_ptr<int> alive = _lifetime;
    runInMainThread([alive, task] {
        if (!alive.expired())
            task();
    });
}

// Registers the callback, then answers from the live session, joins the attempt in progress, fails
// for lack of a network, or starts with a version check. Callbacks are answered together when an
// attempt ends, with a session or with null.
void AuthManagerPImpl::authenticate(bool silent, const std::string& reason, Callback callback,
                                    VersionCheck versionCheck)
{
    AUTH_LOG(debug) << "AuthManagerPImpl::authenticate start: " << (silent ? "Silent " : "SSO ") << reason;
    _callbacks.push_back({std::move(callback), reason, _callbackIds.nextId()});
    AUTH_LOG(debug) << "Add authentication callbacks (" << _callbacks.size() << " registered callbacks)";
    // The pointer is weak, so this also comes back empty when the hold time ran out and nobody
    // else kept the session.
    auto session = _session.lock();
    if (session && session->isAuthenticated()) {
        AUTH_LOG(debug) << "Already authenticated";
        // Capturing the session keeps it alive until the task runs, and holding it again restarts
        // its hold time.
        _runInMainThread([this, session] {
            _callAuthenticationCallbacks(session);
            _sessionHolder.hold(session);
        });
    } else if (_authenticating || _checkingVersion) {
        AUTH_LOG(debug) << "Already Authenticating";
        // So far only silent requests were waiting and nothing was on screen. The first
        // interactive one to join gets a progress box.
        if (_silentRequestsOnly && !silent && !progressBox)
            progressBox = _services->showMessageBox(
                {"SSOController_Title", "SigninInProgressPanel_LabelFormat", {""}, {}, "MessageBox_Cancel"}, [] {});
    } else if (!VRN::hasInternetConnection()) {
        AUTH_LOG(debug) << "No online authentication : network is not available";
        _handleAuthenticationFailure(false);
    } else if (_authenticating) {
        AUTH_LOG(debug) << "Authenticating with popup login controller already installed";
    } else {
        // Set before the check starts because the answer may arrive before the call returns.
        _checkingVersion = true;
        std::weak_ptr<int> alive = _lifetime;
        VersionChecker::Completion done = [this, alive, silent](bool ok, const VRN::Version&, const VRN::Version&) {
            if (!alive.expired())
                _onVersionChecked(ok, silent);
        };
        // A caller may supply its own check in place of the shared VersionChecker; both report
        // through the same completion.
        if (versionCheck)
            versionCheck(std::move(done));
        else
            _versionChecker.checkVersion(std::move(done), silent);
    }
    // Changed last, so the progress box test above still speaks of the requests that came before
    // this one.
    if (!silent)
        _silentRequestsOnly = false;
}

// A refused version fails as a silent attempt does: the callbacks get null and no sign-in is
// opened.
void AuthManagerPImpl::_onVersionChecked(bool ok, bool silent)
{
    _checkingVersion = false;
    if (!ok)
        _handleAuthenticationFailure(true);
    else if (silent)
        _startSilentAuthentication();
    else
        _startSSOAuthentication();
}

void AuthManagerPImpl::_startSilentAuthentication()
{
    AUTH_LOG(debug) << "Starting silent authentication";
    _retrieveToken(true);
}

void AuthManagerPImpl::_startSSOAuthentication()
{
    AUTH_LOG(debug) << "Starting sso authentication";
    _retrieveToken(false);
}

void AuthManagerPImpl::_retrieveToken(bool silent)
{
    // Both flags are set before the gate is asked, since it may answer during the call.
    // _authenticating lasts until the session is created or fails; _awaitingToken lasts until the
    // first answer.
    _authenticating = true;
    _awaitingToken = true;
    std::weak_ptr<int> alive = _lifetime;
    _gate->retrieveTokenForScope(OAuthToken::Private, silent ? OAuthGate::Silent : OAuthGate::Interactive,
                                 [this, alive, silent](std::shared_ptr<OAuthToken> token) {
                                     if (!alive.expired())
                                         _onTokenRetrieved(token, silent);
                                 });
}

void AuthManagerPImpl::_onTokenRetrieved(const std::shared_ptr<OAuthToken>& token, bool silent)
{
    // A dangling sign-in flow hands its token over both through the gate and
    // directly: one session is enough.
    if (!_awaitingToken) {
        AUTH_LOG(debug) << "OAuthToken already handled";
        return;
    }
    // From here on a second delivery of the token is ignored, even while the session is still
    // being created.
    _awaitingToken = false;
    if (!token || token->accessToken.empty()) {
        AUTH_LOG(warning) << "Failed to retrieve OAuthToken";
        // Cleared before the callbacks run, so one that authenticates again is not taken for
        // joining this finished attempt.
        _authenticating = false;
        _handleAuthenticationFailure(true);
        return;
    }
    AUTH_LOG(debug) << "OAuthToken retrieved";
    SessionRequest request;
    // The name is empty if the gate holds no private token at this moment, because getIdentity()
    // then ignores the stored account.
    request.login = getIdentity()->loginName;
    request.accessToken = token->accessToken;
    request.sessionId = _settings ? _settings->getSessionId() : 0;
    request.device = VRN::PushNotificationManager::getInstance().getDevice();
    request.userAgent = userAgent;
    request.fullUserAgent = fullUserAgent;
    std::weak_ptr<int> alive = _lifetime;
    _services->createSession(
        request, [this, alive, silent](const std::error_code& error, std::shared_ptr<OnlineSession> session) {
            if (!alive.expired())
                _onSessionCreated(error, session, silent);
        });
}

// Turns the server's answer into an installed session or a failure. An error in an interactive
// attempt is shown first, and the callbacks get their null only when that box closes.
void AuthManagerPImpl::_onSessionCreated(const std::error_code& error, const std::shared_ptr<OnlineSession>& session,
                                         bool silent)
{
    _authenticating = false;
    if (error) {
        AUTH_LOG(error) << "Failed to create UISession";
        if (silent)
            return _handleAuthenticationFailure(true);
        _closeProgressBox();
        // The box up already answers every waiting request when it closes.
        if (connectionErrorBox)
            return;
        std::weak_ptr<int> alive = _lifetime;
        connectionErrorBox = _services->showMessageBox(
            {"ConnectionError_Title", "", {}, error, "MessageBox_Cancel", true}, [this, alive] {
                if (alive.expired())
                    return;
                // Emptied before the failure is reported, so an attempt started by a callback can
                // show a box of its own.
                connectionErrorBox.reset();
                _handleAuthenticationFailure(true);
            });
        // Without a scene to show it in, the failure is told at once.
        if (!connectionErrorBox)
            _handleAuthenticationFailure(true);
        return;
    }
    // No error is not enough: a null or unauthenticated session counts as a failure too.
    if (!session || !session->isAuthenticated()) {
        AUTH_LOG(error) << "Failed to create UISession";
        return _handleAuthenticationFailure(true);
    }
    AUTH_LOG(debug) << "UISession successfully created";
    _setSession(session);
    OnlineSession::LocalPlayer player;
    if (session->getLocalPlayer(player))
        _services->setAnalyticsPlayer(std::to_string(player.id), static_cast<int16_t>(player.karma),
                                      toInt16(player.rankScore));
}

// Called by the gate when it needs a token from the player. It opens a sign-in flow and passes the
// resulting token back through block. Only one flow is installed at a time.
void AuthManagerPImpl::_resolvePrivateToken(OAuthGate::TokenCompletion block, OAuthGate::ResolutionMode mode)
{
    if (signInController || !_services)
        return;
    // Shared with the callback, which may run inside createSignInFlow(), before there is a flow to
    // store.
    auto finished = std::make_shared<bool>(false);
    std::weak_ptr<int> alive = _lifetime;
    auto flow = _services->createSignInFlow(signupPath, mode,
                                            [this, alive, block, finished](std::shared_ptr<OAuthToken> token) {
                                                *finished = true;
                                                // The gate gets its token even if the manager is
                                                // gone. The lifetime test comes after this call
                                                // because block may itself lead to the manager's
                                                // destruction.
                                                block(token);
                                                if (alive.expired())
                                                    return;
                                                signInController.reset();
                                                // The path set through setSignupPath() serves one
                                                // sign-in and then returns to this default.
                                                signupPath = "not_available";
                                            });
    // A flow that finished at once must not stay installed.
    if (!*finished)
        signInController = flow;
}

// Installs a new session: handlers first, then the stored account, then the callbacks, the hold
// and the notification. The caller's reference keeps the session alive until the holder takes its
// own, because _session is weak.
void AuthManagerPImpl::_setSession(const std::shared_ptr<OnlineSession>& session)
{
    std::weak_ptr<int> alive = _lifetime;
    // Weak because the session stores the handlers below; a strong reference in them would make it
    // own itself.
    std::weak_ptr<OnlineSession> reporter = session;
    session->setNetworkErrorHandler([this, alive, reporter](const std::error_code& error) {
        if (!alive.expired())
            _onNetworkError(reporter, error);
    });
    // A server that stopped answering closes nothing: without its pongs the connection is as good as lost.
    // One late check alone may be a program that was frozen and runs again; two in a row are not.
    auto lateChecks = std::make_shared<int>(0);
    // Late, on time, late counts 1, 0, 1 and reports nothing. Late twice in a row reaches 2 and is
    // reported as a timeout.
    session->setHeartbeatHandler([this, alive, reporter, lateChecks](bool late) {
        *lateChecks = late ? *lateChecks + 1 : 0;
        if (*lateChecks >= 2 && !alive.expired())
            _onNetworkError(reporter, std::make_error_code(std::errc::timed_out));
    });
    _services->installSessionHandlers(session);
    _closeProgressBox();
    auto identity = getIdentity();
    if (_settings) {
        // The account is written only where the server's answer differs from what is stored.
        if (session->getLocalPlayerName() != identity->loginName)
            _settings->setVrnLogin(session->getLocalPlayerName());
        if (session->getLocalPlayerId() != identity->id)
            _settings->setVrnId(session->getLocalPlayerId());
        _settings->setSessionId(session->getSessionId());
    }
    // A sign-in flow still open has nothing left to do once there is a session.
    if (signInController) {
        signInController->cancel();
        signInController.reset();
    }
    // Must precede the callbacks, so one that calls authenticate() finds the session instead of
    // starting over.
    _session = session;
    _callAuthenticationCallbacks(session);
    _services->sessionDidChange(session);
    _sessionHolder.hold(session);
    VRN::NotificationCenter::getInstance().postNotification(AuthenticationChangedNotification(session.get()));
}

// Answers the waiting requests in order of arrival. Each record is removed before its callback
// runs, and one added by a callback is answered by the same loop.
void AuthManagerPImpl::_callAuthenticationCallbacks(const std::shared_ptr<OnlineSession>& session)
{
    while (!_callbacks.empty()) {
        AUTH_LOG(debug) << "Calling authentication callback (" << _callbacks.size() << " registered callbacks)";
        auto record = std::move(_callbacks.front());
        _callbacks.pop_front();
        if (record.callback)
            record.callback(session);
    }
}

// Ends a failed attempt. With silent false and an interactive request on record, it starts a
// sign-in instead and leaves the callbacks queued for that attempt; otherwise all of them get
// null.
void AuthManagerPImpl::_handleAuthenticationFailure(bool silent)
{
    AUTH_LOG(debug) << "Handle Authentication Failure - silent:" << (silent ? 1 : 0);
    _closeProgressBox();
    // Without a private token the stored login, id and session id no longer belong to anybody
    // signed in.
    if (!_gate->hasTokenForScope(OAuthToken::Private))
        _forgetAccount(false);
    _detachSession();
    if (!_silentRequestsOnly && !silent) {
        _startSSOAuthentication();
        return;
    }
    _callAuthenticationCallbacks(nullptr);
    _session.reset();
}

// Writes only values that are not already empty or zero. The flag also resets the skipped email
// panel, which happens when the token disappears but not after a failed attempt.
void AuthManagerPImpl::_forgetAccount(bool alsoAskEmailDate)
{
    if (!_settings)
        return;
    if (!_settings->getVrnLogin().empty())
        _settings->setVrnLogin(std::string());
    if (_settings->getVrnId() != 0)
        _settings->setVrnId(0);
    if (_settings->getSessionId() != 0)
        _settings->setSessionId(0);
    if (alsoAskEmailDate)
        _settings->setUserSkippedAskEmailPanel(0);
}

void AuthManagerPImpl::_closeProgressBox()
{
    // The member is emptied before close(), so code reached from closing the box finds none and
    // cannot close it again.
    if (auto box = std::move(progressBox)) {
        progressBox.reset();
        box->close();
    }
}

// Takes the manager's handlers off the session, so its later errors and late heartbeats no longer
// reach _onNetworkError().
void AuthManagerPImpl::_detachSession()
{
    if (auto session = _session.lock()) {
        session->setNetworkErrorHandler(nullptr);
        session->setHeartbeatHandler(nullptr);
        _services->removeSessionHandlers(session);
    }
}

void AuthManagerPImpl::_resetAuthentication()
{
    auto session = _session.lock();
    if (!session || !session->isAuthenticated())
        return;
    // Handlers come off before disconnecting; otherwise the manager could treat its own disconnect
    // as a network error.
    _detachSession();
    session->disconnect([] {});
    _session.reset();
    _services->sessionDidChange(nullptr);
    VRN::NotificationCenter::getInstance().postNotification(AuthenticationChangedNotification(nullptr));
}

// Ends the session only. The stored account and the gate's tokens are not touched here.
void AuthManagerPImpl::signOut()
{
    _sessionHolder.stop();
    _resetAuthentication();
}

// Unlike _resetAuthentication(), this gives the disconnect a time limit and tells neither the
// services nor the observers that the session ended.
void AuthManagerPImpl::disconnectBeforeQuit(std::chrono::milliseconds limit)
{
    _sessionHolder.stop();
    auto session = _session.lock();
    if (!session || !session->isAuthenticated())
        return;
    _detachSession();
    if (!session->disconnectBeforeQuit(limit))
        AUTH_LOG(warning) << "The server was not told in time that the player leaves";
    _session.reset();
}

// Acts on an error only if it comes from the session now attached and that one is still
// authenticated, so several reports of one loss cause a single notification. If the reporter has
// been destroyed, its lock() is null and the report is ignored while another session is attached.
void AuthManagerPImpl::_onNetworkError(const std::weak_ptr<OnlineSession>& reporter, const std::error_code& error)
{
    auto session = _session.lock();
    // A report that was on its way when its session was replaced says nothing of the session now attached.
    if (session && session != reporter.lock()) {
        AUTH_LOG(debug) << "Ignore Network error of an earlier session: " << error.message();
        return;
    }
    if (session && session->isAuthenticated()) {
        AUTH_LOG(debug) << "Network error: " << error.message();
        // The session is taken down first, so observers of the next notification already find the
        // manager signed out.
        _resetAuthentication();
        VRN::NotificationCenter::getInstance().postNotification(VRN::OnlineServerNotRespondingNotification(error));
    } else {
        AUTH_LOG(debug) << "Ignore Network error (already logged out): " << error.message();
    }
}

void AuthManagerPImpl::_onTokensDidChange(const VRN::Notification& notification)
{
    const auto* change = dynamic_cast<const VRN::TokensDidChangeNotification*>(&notification);
    // Changes to other tokens, or a private token that was merely renewed, leave the account
    // alone.
    if (change && change->changed && !_gate->hasTokenForScope(OAuthToken::Private))
        _forgetAccount(true);
}

// The service no longer accepts the account's sign-in: the player hears it, once a refusal, and why.
void AuthManagerPImpl::_onPrivateTokenRefused(const VRN::Notification&)
{
    // Either a login or an id is enough to count as signed in. After _forgetAccount() both are
    // blank and a refusal stays quiet.
    const bool signedIn = _settings && (!_settings->getVrnLogin().empty() || _settings->getVrnId() != 0);
    // While the box is open, further refusals add no second one. Closing it allows the next.
    if (!signedIn || signedOutBox || !_services)
        return;
    std::weak_ptr<int> alive = _lifetime;
    signedOutBox = _services->showMessageBox(
        {"SignedOut_Title", "SignedOut_RefusedMessage", {}, {}, "MessageBox_OK", true}, [this, alive] {
            if (!alive.expired())
                signedOutBox.reset();
        });
}

// A trust store that is wrong fails every request alike: the player hears it once, not at every button.
void AuthManagerPImpl::_onSecureConnectionFailed(const VRN::Notification&)
{
    if (_secureFailureTold || !_services)
        return;
    // The flag is set only if a box was really created; when none could be shown, the next failure
    // tries again.
    _secureFailureTold =
        _services->showMessageBox(
            {"SecureConnectionError_Title", "SecureConnectionError_Message", {}, {}, "MessageBox_OK", true}, [] {}) !=
        nullptr;
}

void AuthManagerPImpl::onApplicationDidEnterBackground()
{
    // Going back to 0.0.0 makes the next sign-in ask the server for the latest version again.
    _versionChecker.setLatestVersion(VRN::Version(0, 0, 0));
    _resetAuthentication();
}

void AuthManagerPImpl::onApplicationDidLoseInternetConnection() { _resetAuthentication(); }

// Runs once a frame and clears away a sign-in flow that reports itself dangling, using the token
// it may still have obtained.
void AuthManagerPImpl::update()
{
    if (!signInController || !signInController->isDangling())
        return;
    AUTH_LOG(error) << "SSO Controller is dangling";
    // This copy keeps the flow alive through the call below, whose callback may reset
    // signInController.
    auto flow = signInController;
    auto token = flow->finishWhenDangling();
    // Another flow may have been installed meanwhile; only the dangling one is removed.
    if (signInController == flow)
        signInController.reset();
    // The gate may have delivered the same token already, in which case _awaitingToken is false
    // and this does nothing. Passing true keeps a failed session from opening an error box.
    if (token)
        _onTokenRetrieved(token, true);
}

// ---- AuthenticationManager

namespace {

// Receives the per-frame update from the director's scheduler.
class ManagerObject : public gx::GXObject {
public:
    void update(float dt) override { AuthenticationManager::update(dt); }
};

// Owns everything that install() creates. The implementation holds references to the version
// checker and the session holder, so it must be destroyed before them.
struct Instance {
    std::shared_ptr<AuthenticationServices> services;
    std::shared_ptr<AccountSettings> settings;
    ManagerObject* object = nullptr;
    std::unique_ptr<VersionChecker> versionChecker;
    std::unique_ptr<AuthManagerPImpl> implementation;
    std::unique_ptr<SessionHolder> sessionHolder;

    ~Instance()
    {
        // Stopped first, so the worker is gone before anything else is taken apart.
        if (sessionHolder)
            sessionHolder->stop();
        VRN::NotificationCenter::getInstance().removeObserver(this);
        if (object) {
            // The director may already have been destroyed at shutdown; asking for it then is
            // avoided.
            if (gx::GXDirector::hasSharedInstance())
                gx::GXDirector::sharedDirector()->getScheduler()->unscheduleUpdateForTarget(object);
            // Gives back the reference that new created in install().
            object->release();
        }
        // The order is spelled out because members would otherwise be destroyed in reverse, with
        // the session holder going before the implementation that refers to it.
        implementation.reset();
        versionChecker.reset();
        sessionHolder.reset();
    }
};

// Never torn down by exit(): a program that ends that way (its display gone)
// would destroy the record after the loggers and the notification centre it
// still talks to. The application destroys it before a normal exit.
std::unique_ptr<Instance>& instance()
{
    static auto* record = new std::unique_ptr<Instance>();
    return *record;
}

} // namespace

// Replaces any earlier installation. The record is built completely before it is published, so
// until the last line the static methods behave as if nothing were installed.
void AuthenticationManager::install(std::shared_ptr<AuthenticationServices> services,
                                    std::shared_ptr<AccountSettings> settings,
                                    std::shared_ptr<VRN::OAuthTokenFile> tokenFile, std::chrono::milliseconds holdTime)
{
    destroyInstance();
    auto record = std::make_unique<Instance>();
    record->services = services;
    record->settings = settings;
    record->object = new ManagerObject();
    if (gx::GXDirector::hasSharedInstance())
        gx::GXDirector::sharedDirector()->getScheduler()->scheduleUpdateForTarget(record->object, 0, false);
    // Moving the unique_ptr into instance() does not move the record itself, so this address stays
    // valid in the lambdas and as the observer key.
    Instance* raw = record.get();
    record->versionChecker =
        std::make_unique<VersionChecker>([raw] { return raw->services.get(); }, [raw] { return raw->settings.get(); });
    record->sessionHolder = std::make_unique<SessionHolder>(holdTime);
    record->implementation = std::make_unique<AuthManagerPImpl>(services, settings, std::move(tokenFile),
                                                                *record->versionChecker, *record->sessionHolder);
    auto& center = VRN::NotificationCenter::getInstance();
    center.addObserver(
        raw, "ApplicationDidEnterBackground",
        [](void* o, const VRN::Notification&) {
            static_cast<Instance*>(o)->implementation->onApplicationDidEnterBackground();
        },
        nullptr, 100);
    center.addObserver(
        raw, "ApplicationDidLoseInternetConnection",
        [](void* o, const VRN::Notification&) {
            static_cast<Instance*>(o)->implementation->onApplicationDidLoseInternetConnection();
        },
        nullptr, 100);
    instance() = std::move(record);
}

// reset() empties the pointer before it destroys the record, so static calls made during the
// teardown find nothing installed.
void AuthenticationManager::destroyInstance() { instance().reset(); }

void AuthenticationManager::authenticate(bool silent, const std::string& reason, Callback callback)
{
    // The callback is still called, with null, so a caller waiting for an answer gets one.
    if (!instance()) {
        AUTH_LOG(warning) << "AuthManagerPImpl::authenticate - no authentication services installed";
        if (callback)
            callback(nullptr);
        return;
    }
    instance()->implementation->authenticate(silent, reason, std::move(callback), nullptr);
}

std::shared_ptr<VRN::VRNIdentity> AuthenticationManager::getIdentity()
{
    // Gives the same blank identity as a signed-out manager, so callers need no null test.
    if (!instance())
        return std::make_shared<VRN::VRNIdentity>(0, std::string());
    return instance()->implementation->getIdentity();
}

std::shared_ptr<OAuthGate> AuthenticationManager::getOAuthGate()
{
    return instance() ? instance()->implementation->getGate() : nullptr;
}

void AuthenticationManager::signOut()
{
    if (instance())
        instance()->implementation->signOut();
}

void AuthenticationManager::disconnectBeforeQuit(std::chrono::milliseconds limit)
{
    if (instance())
        instance()->implementation->disconnectBeforeQuit(limit);
}

std::shared_ptr<SignInFlow> AuthenticationManager::getSignInController()
{
    return instance() ? instance()->implementation->signInController : nullptr;
}

void AuthenticationManager::setSignupPath(const std::string& path)
{
    if (instance())
        instance()->implementation->signupPath = path;
}

void AuthenticationManager::setUserAgent(const std::string& userAgent, const std::string& fullUserAgent)
{
    if (!instance())
        return;
    instance()->implementation->userAgent = userAgent;
    instance()->implementation->fullUserAgent = fullUserAgent;
}

void AuthenticationManager::update(float)
{
    if (instance())
        instance()->implementation->update();
}

// The plain pointer returned here, like those from the two getters below, is valid only until
// destroyInstance() or the next install().
AuthManagerPImpl* AuthenticationManager::getImplementation()
{
    return instance() ? instance()->implementation.get() : nullptr;
}

SessionHolder* AuthenticationManager::getSessionHolder()
{
    return instance() ? instance()->sessionHolder.get() : nullptr;
}

VersionChecker* AuthenticationManager::getVersionChecker()
{
    return instance() ? instance()->versionChecker.get() : nullptr;
}

// ---- DeviceHelper

void DeviceHelper::unlinkDevice(bool silent, std::function<void(const std::error_code&)> completion)
{
    // With no device registered or no manager installed there is nothing to unlink, and the
    // completion gets an empty error code, which means success.
    const auto* device = VRN::PushNotificationManager::getInstance().getDevice();
    auto* implementation = AuthenticationManager::getImplementation();
    if (!device || !implementation) {
        if (completion)
            completion(std::error_code());
        return;
    }
    // Copied because authentication may finish much later, when the manager's device record may
    // have changed.
    VRN::PushNotificationManager::Device copy(*device);
    implementation->authenticate(
        silent, "DeviceHelper::unlinkDevice",
        [copy, completion](std::shared_ptr<OnlineSession> session) {
            if (!session) {
                // Nothing was unlinked: the caller must not take it for done.
                if (completion)
                    completion(std::make_error_code(std::errc::not_connected));
                return;
            }
            // Capturing the session keeps it alive until the server's reply, even if the hold time
            // ends in between.
            session->unlinkDevice(copy, [session, completion](const std::error_code& error) {
                if (completion)
                    completion(error);
            });
        },
        nullptr);
}

} // namespace authentication
