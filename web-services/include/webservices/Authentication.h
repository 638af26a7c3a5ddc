#pragma once
// The authentication manager: turns a request for the online service into
// a connected, authenticated online session. Every online feature asks it
// through AuthenticationManager::authenticate (silent flag, reason,
// callback); the callback later gets the session, or an empty pointer when
// signing in failed or was refused.
//
// Between the request and the callback the manager checks the application
// version (VersionChecker), gets a private-scope token from the OAuth gate
// (cached, refreshed, or from the sign-in flow the gate asks for), creates
// the online session with it, attaches it, hands it to every waiting
// callback (oldest first) and keeps it alive for at least 15 seconds
// (SessionHolder).
//
// The online client and the screens live in later layers: they reach the
// manager through the interfaces below (OnlineSession, SignInFlow,
// MessageBox, AuthenticationServices, AccountSettings), which the
// application registers with AuthenticationManager::install at start-up.
// Without an installed services object every request is answered with an
// empty pointer.
//
// Contract:
// - Main thread only, except the session holder's own thread.
// - "AuthenticationManagerManagerDidChangeAsyncSession" is posted when a
//   session is attached (sender: the session) or an authenticated session
//   is reset (no sender); "OnlineServerNotResponding"
//   (OnlineServerNotRespondingNotification) when the attached session
//   reports a network error, or its pongs are late at two heartbeat
//   checks in a row (the server went silent: timed out); the session is
//   then reset. What a session reports
//   once it is no longer the attached one is ignored.
// - The request that finds the manager idle decides whether the attempt is
//   silent; later requests only join it. A silent attempt that fails answers
//   every waiting request with an empty pointer, without a word. An
//   interactive one whose session cannot be made tells it in one box
//   ("ConnectionError_Title"), whose button answers them all.
// - DeviceHelper::unlinkDevice without a device record answers at once with
//   no error and sends nothing.
#include "webservices/OAuthGate.h"
#include "webservices/PushNotificationManager.h"
#include "webservices/VRNUser.h"

#include "VRN/NotificationCenter.h"
#include "VRN/Version.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <vector>

namespace VRN {
class GetAppLatestVersionWebService;
class Worker;

class OnlineServerNotRespondingNotification : public Notification {
public:
    explicit OnlineServerNotRespondingNotification(std::error_code error)
        : Notification("OnlineServerNotResponding"), error(error)
    {}
    std::error_code error;
};
} // namespace VRN

namespace authentication {

// What the manager needs of the online UI session.
class OnlineSession {
public:
    struct LocalPlayer {
        int32_t id = 0;
        int32_t karma = 0;
        double rankScore = 0;
    };
    virtual ~OnlineSession() = default;
    virtual bool isAuthenticated() const = 0;
    virtual std::string getLocalPlayerName() const = 0;
    virtual int32_t getLocalPlayerId() const = 0;
    virtual int64_t getSessionId() const = 0;
    // False when the session has no local player yet.
    virtual bool getLocalPlayer(LocalPlayer& player) const = 0;
    virtual void setNetworkErrorHandler(std::function<void(const std::error_code&)> handler) = 0;
    // Late and back-on-time pongs (true: late).
    virtual void setHeartbeatHandler(std::function<void(bool)> handler) = 0;
    virtual void disconnect(std::function<void()> done) = 0;
    // Tells the server the player leaves and waits, at most the limit, until it is sent (the program quits:
    // no main loop runs any more). False when it was not sent in time.
    virtual bool disconnectBeforeQuit(std::chrono::milliseconds) { return false; }
    virtual void unlinkDevice(const VRN::PushNotificationManager::Device& device,
                              std::function<void(const std::error_code&)> completion) = 0;
};

// The interactive or silent sign-in flow (panels) the gate asks for.
class SignInFlow {
public:
    virtual ~SignInFlow() = default;
    virtual void cancel() = 0;
    // Shown once and no longer in the scene without having finished.
    virtual bool isDangling() const = 0;
    // Calls the flow's completion and gives back the token it held, if any.
    virtual std::shared_ptr<VRN::OAuthToken> finishWhenDangling() = 0;
};

class MessageBox {
public:
    virtual ~MessageBox() = default;
    virtual void close() = 0;
};

// A dialog to show: texts are keys of the string tables, the text formatted
// with the arguments; an error code (when set) is shown as its localized
// message in place of the text.
struct MessageBoxRequest {
    std::string titleKey;
    std::string textKey;
    std::vector<std::string> textArguments;
    std::error_code error;
    std::string buttonKey;
    // Shown above whatever is open (a failure the player must see), not under the sign-in panels.
    bool aboveEverything = false;
};

struct SessionRequest {
    std::string login;
    std::string accessToken;
    int64_t sessionId = 0;
    const VRN::PushNotificationManager::Device* device = nullptr;
    std::string userAgent;
    std::string fullUserAgent;
};

// The settings the manager reads and writes (the application's).
class AccountSettings {
public:
    virtual ~AccountSettings() = default;
    virtual std::string getVrnLogin() const = 0;
    virtual void setVrnLogin(const std::string& login) = 0;
    virtual int32_t getVrnId() const = 0;
    virtual void setVrnId(int32_t id) = 0;
    virtual int64_t getSessionId() const = 0;
    virtual void setSessionId(int64_t id) = 0;
    virtual void setUserSkippedAskEmailPanel(int64_t date) = 0;
    // The "version" text of the settings store; empty when none.
    virtual std::string getVersionOverride() const = 0;
};

// What the later layers provide: session creation, the sign-in flow,
// dialogs, the online games manager's hooks, the analytics header and the
// application's identity for the version request.
class AuthenticationServices {
public:
    using SessionCompletion = std::function<void(const std::error_code&, std::shared_ptr<OnlineSession>)>;
    using TokenCompletion = std::function<void(std::shared_ptr<VRN::OAuthToken>)>;

    virtual ~AuthenticationServices() = default;
    virtual void createSession(const SessionRequest& request, SessionCompletion completion) = 0;
    virtual std::shared_ptr<SignInFlow> createSignInFlow(const std::string& signupPath,
                                                         VRN::OAuthGate::ResolutionMode mode,
                                                         TokenCompletion completion) = 0;
    virtual std::shared_ptr<MessageBox> showMessageBox(const MessageBoxRequest& request,
                                                       std::function<void()> onButton) = 0;
    virtual void installSessionHandlers(const std::shared_ptr<OnlineSession>& session) = 0;
    virtual void removeSessionHandlers(const std::shared_ptr<OnlineSession>& session) = 0;
    virtual void sessionDidChange(const std::shared_ptr<OnlineSession>& session) = 0;
    virtual void setAnalyticsPlayer(const std::string& userId, int16_t karma, int16_t eloRating) = 0;
    // The application's values for the latest-version request.
    virtual std::unique_ptr<VRN::GetAppLatestVersionWebService> createLatestVersionRequest() = 0;
    virtual VRN::Version getApplicationVersion() const { return VRN::getApplicationVersion(); }
};

class AuthenticationChangedNotification : public VRN::Notification {
public:
    explicit AuthenticationChangedNotification(void* sender)
        : Notification("AuthenticationManagerManagerDidChangeAsyncSession", sender)
    {}
};

// Keeps the last session alive for a while after its last use, on a thread
// of its own ("SessionHolder") that sleeps until the deadline.
class SessionHolder {
public:
    explicit SessionHolder(std::chrono::milliseconds holdTime = std::chrono::seconds(15));
    ~SessionHolder();
    SessionHolder(const SessionHolder&) = delete;
    SessionHolder& operator=(const SessionHolder&) = delete;

    void hold(std::shared_ptr<OnlineSession> session);
    // Drops the session at once and joins the thread; not from the holder thread.
    void stop();
    bool isRunning() const { return _running.load(); }
    // Number of holder threads started so far.
    int threadsStarted() const { return _threadsStarted; }

private:
    void _run();
    int64_t _now() const;

    std::chrono::milliseconds _holdTime;
    std::shared_ptr<OnlineSession> _session;
    std::atomic<bool> _running{false};
    int64_t _deadline = 0; // 100-nanosecond ticks of the system clock
    std::unique_ptr<VRN::Worker> _thread;
    std::mutex _mutex;
    std::condition_variable _condition;
    bool _stopping = false;
    int _threadsStarted = 0;
};

// Fetches the latest published version once, queues the checks that wait
// for it, and tells the user to update when a non-silent check finds the
// application too old.
class VersionChecker {
public:
    using Completion = std::function<void(bool ok, const VRN::Version& current, const VRN::Version& latest)>;

    VersionChecker(std::function<AuthenticationServices*()> services, std::function<AccountSettings*()> settings);
    ~VersionChecker();

    void checkVersion(Completion completion, bool silent);
    void setLatestVersion(const VRN::Version& version) { _latest = version; }
    const VRN::Version& getLatestVersion() const { return _latest; }

private:
    void _onLatestVersionKnown(bool silent);
    void _callCompletions(bool ok, const VRN::Version& current);

    std::function<AuthenticationServices*()> _services;
    std::function<AccountSettings*()> _settings;
    VRN::Version _latest{0, 0, 0};
    std::unique_ptr<VRN::GetAppLatestVersionWebService> _pending;
    VRN::IdGenerator _ids;
    std::list<std::pair<int, Completion>> _queue;
    std::shared_ptr<MessageBox> _dialog;
    std::shared_ptr<int> _lifetime = std::make_shared<int>(0);
};

// The authentication state of the process (see the file comment).
class AuthManagerPImpl {
public:
    using Callback = std::function<void(std::shared_ptr<OnlineSession>)>;
    // Stands in for VersionChecker::checkVersion when not empty.
    using VersionCheck = std::function<void(VersionChecker::Completion)>;

    AuthManagerPImpl(std::shared_ptr<AuthenticationServices> services, std::shared_ptr<AccountSettings> settings,
                     std::shared_ptr<VRN::OAuthTokenFile> tokenFile, VersionChecker& versionChecker,
                     SessionHolder& sessionHolder);
    virtual ~AuthManagerPImpl();
    AuthManagerPImpl(const AuthManagerPImpl&) = delete;
    AuthManagerPImpl& operator=(const AuthManagerPImpl&) = delete;

    void authenticate(bool silent, const std::string& reason, Callback callback, VersionCheck versionCheck);
    std::shared_ptr<VRN::VRNIdentity> getIdentity() const;
    const std::shared_ptr<VRN::OAuthGate>& getGate() const { return _gate; }
    std::shared_ptr<OnlineSession> getSession() const { return _session.lock(); }
    void signOut();
    void disconnectBeforeQuit(std::chrono::milliseconds limit);
    void update();
    void onApplicationDidEnterBackground();
    void onApplicationDidLoseInternetConnection();

    std::string userAgent;
    std::string fullUserAgent;
    std::string signupPath = "not_available";
    std::shared_ptr<SignInFlow> signInController;
    std::shared_ptr<MessageBox> progressBox;
    // The connection error shown now: one at a time, whatever asked for a session meanwhile.
    std::shared_ptr<MessageBox> connectionErrorBox;
    // The word that the service signed the player out.
    std::shared_ptr<MessageBox> signedOutBox;
    bool _secureFailureTold = false;

private:
    struct AuthenticationCallback {
        Callback callback;
        std::string reason;
        int id;
    };

    void _onVersionChecked(bool ok, bool silent);
    void _startSilentAuthentication();
    void _startSSOAuthentication();
    void _retrieveToken(bool silent);
    void _onTokenRetrieved(const std::shared_ptr<VRN::OAuthToken>& token, bool silent);
    void _onSessionCreated(const std::error_code& error, const std::shared_ptr<OnlineSession>& session, bool silent);
    void _resolvePrivateToken(VRN::OAuthGate::TokenCompletion block, VRN::OAuthGate::ResolutionMode mode);
    void _setSession(const std::shared_ptr<OnlineSession>& session);
    void _callAuthenticationCallbacks(const std::shared_ptr<OnlineSession>& session);
    void _handleAuthenticationFailure(bool silent);
    void _detachSession();
    void _resetAuthentication();
    void _onNetworkError(const std::weak_ptr<OnlineSession>& reporter, const std::error_code& error);
    void _onTokensDidChange(const VRN::Notification& notification);
    void _onPrivateTokenRefused(const VRN::Notification& notification);
    void _onSecureConnectionFailed(const VRN::Notification& notification);
    void _closeProgressBox();
    void _forgetAccount(bool alsoAskEmailDate);
    void _runInMainThread(std::function<void()> task);

    std::shared_ptr<AuthenticationServices> _services;
    std::shared_ptr<AccountSettings> _settings;
    VersionChecker& _versionChecker;
    SessionHolder& _sessionHolder;
    std::weak_ptr<OnlineSession> _session;
    std::atomic<bool> _authenticating{false};
    std::atomic<bool> _checkingVersion{false};
    bool _awaitingToken = false;
    std::shared_ptr<VRN::OAuthGate> _gate;
    bool _silentRequestsOnly = true;
    VRN::IdGenerator _callbackIds;
    std::list<AuthenticationCallback> _callbacks;
    std::shared_ptr<int> _lifetime = std::make_shared<int>(0);
};

class AuthenticationManager {
public:
    using Callback = std::function<void(std::shared_ptr<OnlineSession>)>;

    // Registers the later layers' services, the settings and the token file
    // the gate keeps its private-scope token in. Replaces any earlier
    // manager (its session is reset, its pending callbacks dropped).
    static void install(std::shared_ptr<AuthenticationServices> services, std::shared_ptr<AccountSettings> settings,
                        std::shared_ptr<VRN::OAuthTokenFile> tokenFile,
                        std::chrono::milliseconds holdTime = std::chrono::seconds(15));
    // Tears the manager down (process exit, tests).
    static void destroyInstance();

    static void authenticate(bool silent, const std::string& reason, Callback callback);
    static std::shared_ptr<VRN::VRNIdentity> getIdentity();
    static std::shared_ptr<VRN::OAuthGate> getOAuthGate();
    static void signOut();
    // The program quits: the server hears that the player leaves (within the limit).
    static void disconnectBeforeQuit(std::chrono::milliseconds limit);
    static std::shared_ptr<SignInFlow> getSignInController();
    static void setSignupPath(const std::string& path);
    static void setUserAgent(const std::string& userAgent, const std::string& fullUserAgent);
    // Called every frame (scheduled with the director when there is one).
    static void update(float dt);

    static AuthManagerPImpl* getImplementation();
    static SessionHolder* getSessionHolder();
    static VersionChecker* getVersionChecker();
};

class DeviceHelper {
public:
    static void unlinkDevice(bool silent, std::function<void(const std::error_code&)> completion);
};

} // namespace authentication
