/*
 * Tests signing in through AuthenticationManager, and the keeping of sessions by SessionHolder,
 * against fakes for the online client, panels, dialogs and settings. A request passes a version
 * check on the test server, gets a token from a sign-in flow and then a session from FakeServices,
 * which answers later on the main thread. The fakes record what they are asked and expose their
 * callbacks, so a test plays the network or the player by calling them. Answers that arrive later
 * have to be pumped for, while checks made without a pump prove that the answer came within the
 * call. The SessionHolder tests work without the manager and measure real time.
 */
#include "AccountFixture.h"

#include "webservices/Authentication.h"
#include "webservices/VRNWebService.h"

#include "testsupport/Files.h"
#include "testsupport/LogCapture.h"

#include "gx/GXOperationPool.h"

#include <atomic>
#include <filesystem>
#include <thread>

using namespace VRN;
using namespace authentication;
using wstest::pump;

namespace {

// Plays the online connection. Its ids and scores are fixed so that a test can follow them into
// the settings and the analytics text, and the two handlers are kept in public fields so that a
// test can report a network error or a late pong by calling them.
class FakeSession : public OnlineSession {
public:
    bool isAuthenticated() const override { return authenticated; }
    std::string getLocalPlayerName() const override { return name; }
    int32_t getLocalPlayerId() const override { return 7; }
    int64_t getSessionId() const override { return 99; }
    bool getLocalPlayer(LocalPlayer& player) const override
    {
        player.id = 7;
        player.karma = 12;
        // The fraction shows how the score is narrowed: setAnalyticsPlayer takes an int16_t and
        // the expected text is "7/12/1523", so 1523.9 is cut off and not rounded to 1524.
        player.rankScore = 1523.9;
        return true;
    }
    void setNetworkErrorHandler(std::function<void(const std::error_code&)> handler) override
    {
        networkErrorHandler = std::move(handler);
    }
    void setHeartbeatHandler(std::function<void(bool)> handler) override { heartbeatHandler = std::move(handler); }
    // Calls done before returning, with the session already marked as not authenticated. Whatever
    // the caller does after a disconnect has therefore happened by the time a test looks, without
    // a pump.
    void disconnect(std::function<void()> done) override
    {
        ++disconnects;
        authenticated = false;
        done();
    }
    // Keeps the token before reporting success. A default std::error_code means no error, and the
    // completion runs within the call.
    void unlinkDevice(const PushNotificationManager::Device& device,
                      std::function<void(const std::error_code&)> completion) override
    {
        unlinked.push_back(device.token());
        completion(std::error_code());
    }
    bool authenticated = true;
    std::string name = "alice";
    std::function<void(const std::error_code&)> networkErrorHandler;
    std::function<void(bool)> heartbeatHandler;
    int disconnects = 0;
    std::vector<std::string> unlinked;
};

// Stands for an open sign-in panel. The completion answers one time: the code that uses it also
// clears it, so a set completion means that the flow still owes an answer.
class FakeFlow : public SignInFlow {
public:
    // Counts the call and leaves the completion alone, so a cancelled flow does not answer its
    // request by itself.
    void cancel() override { ++cancels; }
    bool isDangling() const override { return dangling; }
    // Hands the held token to the completion and also returns it, so the caller gets it in two
    // ways. With nothing held, both are an empty pointer. The token is copied first, which keeps
    // it alive even if the completion changes the flow.
    std::shared_ptr<OAuthToken> finishWhenDangling() override
    {
        auto token = held;
        if (completion)
            completion(token);
        completion = nullptr;
        return token;
    }
    int cancels = 0;
    bool dangling = false;
    std::shared_ptr<OAuthToken> held;
    AuthenticationServices::TokenCompletion completion;
};

class FakeBox : public MessageBox {
public:
    void close() override { ++closes; }
    int closes = 0;
};

// One dialog as the manager asked for it. Calling onButton presses its button, and the box is
// shared with the manager, so its count of closes can be read afterwards.
struct Shown {
    MessageBoxRequest request;
    std::function<void()> onButton;
    std::shared_ptr<FakeBox> box;
};

// Supplies everything the manager asks of the application. Fields such as sessionError, playerName
// and holdFlows choose the next outcome, and the others collect what was requested.
class FakeServices : public AuthenticationServices {
public:
    void createSession(const SessionRequest& request, SessionCompletion completion) override
    {
        requests.push_back(request);
        // The error is copied now and travels with the queued answer, so changing sessionError
        // later does not alter it. A session object is made even when an error is set: lastSession
        // is then not null, although the completion receives an empty pointer.
        auto error = sessionError;
        auto session = lastSession = std::make_shared<FakeSession>();
        session->name = playerName;
        // The online client answers later, on the main thread.
        gx::GXOperationPool::instance()->executeInMainThreadLater(
            [completion, error, session] { completion(error, error ? nullptr : session); });
    }
    // Returns the flow before it has a result. With holdFlows the flow stays open until the test
    // finishes it; otherwise a real password login through the manager's gate supplies the token.
    std::shared_ptr<SignInFlow> createSignInFlow(const std::string& path, OAuthGate::ResolutionMode mode,
                                                 TokenCompletion completion) override
    {
        flowModes.push_back(mode);
        signupPaths.push_back(path);
        auto flow = lastFlow = std::make_shared<FakeFlow>();
        flow->completion = completion;
        if (holdFlows)
            return flow;
        // The sign-in panels: alice signs in with her password.
        auto gate = AuthenticationManager::getOAuthGate();
        // The login callback must not prolong the flow's life. If the flow is gone when the login
        // answers, the token is still added to the gate, but there is no completion left to tell.
        std::weak_ptr<FakeFlow> weak = flow;
        gate->loginWithPassword("alice", "pw", [gate, weak](std::shared_ptr<OAuthToken> token) {
            auto f = weak.lock();
            if (token)
                gate->addToken(token, true);
            if (f && f->completion) {
                // The completion is moved out of the way before it runs, so a call that leads back
                // to this flow finds none and cannot answer twice. The local copy keeps the
                // function alive while it executes.
                auto done = f->completion;
                f->completion = nullptr;
                done(token);
            }
        });
        return flow;
    }
    std::shared_ptr<MessageBox> showMessageBox(const MessageBoxRequest& request,
                                               std::function<void()> onButton) override
    {
        shown.push_back({request, onButton, std::make_shared<FakeBox>()});
        return shown.back().box;
    }
    void installSessionHandlers(const std::shared_ptr<OnlineSession>&) override { ++installs; }
    void removeSessionHandlers(const std::shared_ptr<OnlineSession>&) override { ++removals; }
    void sessionDidChange(const std::shared_ptr<OnlineSession>& session) override { changes.push_back(session); }
    void setAnalyticsPlayer(const std::string& userId, int16_t karma, int16_t elo) override
    {
        analytics = userId + "/" + std::to_string(karma) + "/" + std::to_string(elo);
    }
    // This is the real web service and not a fake, so the version check travels over HTTP to the
    // test server, where versionRequests() can count it.
    std::unique_ptr<GetAppLatestVersionWebService> createLatestVersionRequest() override
    {
        return GetAppLatestVersionWebService::create("KV", current, "linux", "steam");
    }
    Version getApplicationVersion() const override { return current; }

    // Equal to the version that SetUp puts on the server, so the check passes unless a test
    // changes one of the two.
    Version current{3, 0, 6};
    std::error_code sessionError;
    std::string playerName = "alice"; // the name the next session reports
    bool holdFlows = false;
    std::vector<SessionRequest> requests;
    std::vector<OAuthGate::ResolutionMode> flowModes;
    std::vector<std::string> signupPaths;
    std::shared_ptr<FakeSession> lastSession;
    std::shared_ptr<FakeFlow> lastFlow;
    std::vector<Shown> shown;
    int installs = 0;
    int removals = 0;
    std::vector<std::shared_ptr<OnlineSession>> changes;
    std::string analytics;
};

// Settings kept in plain fields, so a test can both prepare a stored account and see at once what
// the manager wrote.
class FakeSettings : public AccountSettings {
public:
    std::string getVrnLogin() const override { return login; }
    void setVrnLogin(const std::string& value) override { login = value; }
    int32_t getVrnId() const override { return id; }
    void setVrnId(int32_t value) override { id = value; }
    int64_t getSessionId() const override { return sessionId; }
    void setSessionId(int64_t value) override { sessionId = value; }
    void setUserSkippedAskEmailPanel(int64_t value) override { skipped = value; }
    std::string getVersionOverride() const override { return versionOverride; }
    std::string login;
    int32_t id = 0;
    int64_t sessionId = 0;
    // Starts at a value other than zero so that a reset can be seen:
    // LosingThePrivateTokenForgetsTheAccount expects 0 afterwards.
    int64_t skipped = 5;
    std::string versionOverride;
};

std::string versionAnswer(const std::string& client)
{
    return "<?xml version=\"1.0\"?><version_response><result>0</result><result_str>OK</result_str><client>" + client +
           "</client></version_response>";
}

// The calls are counted apart from the session because an empty session is an answer too. Zero
// calls means that the request is still waiting; one call with an empty pointer means that it was
// turned down.
struct Answer {
    int calls = 0;
    std::shared_ptr<OnlineSession> session;
};

class AuthenticationTest : public wstest::AccountTest {
protected:
    void SetUp() override
    {
        AccountTest::SetUp();
        WebServiceSettings::setSiteApiBase(server.host() + "file/");
        server.addFile("version.php", versionAnswer("3.0.6"), 200, "text/xml");
        // The push manager is a singleton that outlives a single test. A device left registered
        // would turn up in the next session request, where the first test expects a null device.
        static_cast<PushNotificationManagerSteam&>(PushNotificationManager::getInstance()).unregisterDevice();
        install();
        auto& center = NotificationCenter::getInstance();
        center.addObserver(this, "AuthenticationManagerManagerDidChangeAsyncSession",
                           [this](void*, const Notification& n) { changeSenders.push_back(n.getSender()); });
        // The cast relies on this name being posted with an OnlineServerNotRespondingNotification.
        // The error is copied out, so the list does not depend on the notification staying alive.
        center.addObserver(this, "OnlineServerNotResponding", [this](void*, const Notification& n) {
            notResponding.push_back(static_cast<const OnlineServerNotRespondingNotification&>(n).error);
        });
    }
    void TearDown() override
    {
        // The order matters: the observers write into this object, so they are removed before the
        // manager is torn down, and the manager goes before the base fixture, whose server and
        // directory it works with.
        NotificationCenter::getInstance().removeObserver(this);
        AuthenticationManager::destroyInstance();
        AccountTest::TearDown();
    }
    // Installs a manager over the current services and settings. The gate belongs to the installed
    // manager, so its credentials provider has to be set again after each install; a test that
    // replaces services must do so before calling this.
    void install(std::chrono::milliseconds hold = std::chrono::seconds(15))
    {
        AuthenticationManager::install(services, settings, std::make_shared<OAuthTokenFile>(dir.file("auth-tokens")),
                                       hold);
        AuthenticationManager::getOAuthGate()->credentialsProvider = [](std::string& id, std::string& secret) {
            id = "kv-win";
            secret = "test-secret";
        };
    }
    // The callback keeps a reference to the answer, so the answer must live until the request has
    // been answered. With silent set to false the request counts as the player's own.
    void ask(bool silent, Answer& answer, const std::string& reason = "Test::ask")
    {
        AuthenticationManager::authenticate(silent, reason, [&answer](std::shared_ptr<OnlineSession> s) {
            ++answer.calls;
            answer.session = s;
        });
    }
    bool wait(const Answer& answer)
    {
        return pump([&] { return answer.calls > 0; });
    }
    // Compares the start of the path: rfind with position 0 can match only there, so whatever
    // follows "/file/version.php", such as a query, does not matter.
    int versionRequests() const
    {
        int n = 0;
        for (auto& r : server.requests())
            n += r.path.rfind("/file/version.php", 0) == 0 ? 1 : 0;
        return n;
    }

    std::shared_ptr<FakeServices> services = std::make_shared<FakeServices>();
    std::shared_ptr<FakeSettings> settings = std::make_shared<FakeSettings>();
    std::vector<void*> changeSenders;
    std::vector<std::error_code> notResponding;
};

TEST_F(AuthenticationTest, TwoRequestsWhileIdleShareOneSessionOldestFirst)
{
    testsupport::LogCapture log;
    AuthenticationManager::setUserAgent("KV/3.0.6", "KV/3.0.6 (Linux)");
    AuthenticationManager::setSignupPath("main_screen");
    std::vector<int> order;
    Answer first, second;
    AuthenticationManager::authenticate(true, "Screen::_authenticateOnline", [&](std::shared_ptr<OnlineSession> s) {
        order.push_back(1);
        first.session = s, ++first.calls;
    });
    AuthenticationManager::authenticate(true, "OnlineGamesManager::retrieveGamesInfo",
                                        [&](std::shared_ptr<OnlineSession> s) {
                                            order.push_back(2);
                                            second.session = s, ++second.calls;
                                        });
    // The second request found the first one under way and joined it, instead of starting an
    // attempt of its own.
    EXPECT_TRUE(log.has("Already Authenticating", "AuthManagerImpl"));
    ASSERT_TRUE(wait(second));
    EXPECT_EQ((std::vector<int>{1, 2}), order);
    ASSERT_TRUE(first.session);
    EXPECT_EQ(first.session, second.session);
    // The number in the text is the count of requests still waiting, the one being answered
    // included. Two requests give "2" and then "1", so each text is found once; a queue emptied
    // beforehand would not give these numbers.
    EXPECT_EQ(1, log.count("Calling authentication callback (2 registered callbacks)"));
    EXPECT_EQ(1, log.count("Calling authentication callback (1 registered callbacks)"));
    // The token came from the silent sign-in flow and went into the session.
    EXPECT_EQ((std::vector<OAuthGate::ResolutionMode>{OAuthGate::Silent}), services->flowModes);
    EXPECT_EQ((std::vector<std::string>{"main_screen"}), services->signupPaths);
    ASSERT_EQ(1u, services->requests.size());
    EXPECT_EQ("priv-1", services->requests[0].accessToken);
    EXPECT_EQ("KV/3.0.6", services->requests[0].userAgent);
    EXPECT_EQ(nullptr, services->requests[0].device);
    EXPECT_EQ("alice", settings->login);
    EXPECT_EQ(7, settings->id);
    EXPECT_EQ(99, settings->sessionId);
    EXPECT_EQ("7/12/1523", services->analytics);
    EXPECT_EQ(1, services->installs);
    EXPECT_EQ((std::vector<void*>{first.session.get()}), changeSenders);
    EXPECT_EQ(7, AuthenticationManager::getIdentity()->id);
    EXPECT_FALSE(AuthenticationManager::getSignInController());
    EXPECT_EQ(1, versionRequests());
    // The access token must not reach the log, so each captured record is searched for it.
    for (const auto& record : log.records())
        EXPECT_EQ(std::string::npos, record.find("priv-1")) << record;
}

// The session's name for the player is stored whenever it differs from the
// stored login, an empty one too.
TEST_F(AuthenticationTest, TheSessionsNameIsStoredWhenItDiffersFromTheStoredLogin)
{
    struct Case {
        const char* sessionName;
        const char* stored;
    };
    // The stored login is "a" before each round: the name "a" leaves it, "b" replaces it, and an
    // empty name empties it.
    for (const Case& c : {Case{"a", "a"}, Case{"b", "b"}, Case{"", ""}}) {
        SCOPED_TRACE(std::string("session name \"") + c.sessionName + "\"");
        // Without signing out, the session of the round before would answer at once and the new
        // player name would not be used.
        AuthenticationManager::signOut();
        settings->setVrnLogin("a");
        services->playerName = c.sessionName;
        Answer answer;
        ask(true, answer);
        ASSERT_TRUE(wait(answer));
        ASSERT_TRUE(answer.session);
        EXPECT_EQ(c.stored, settings->login);
        EXPECT_EQ(7, settings->id);
    }
}

TEST_F(AuthenticationTest, AnAttachedSessionAnswersAtOnceAndRenewsTheHold)
{
    testsupport::LogCapture log;
    Answer first;
    ask(true, first);
    ASSERT_TRUE(wait(first));
    Answer again;
    ask(false, again);
    EXPECT_EQ(1, again.calls); // at once, on the main thread
    EXPECT_EQ(first.session, again.session);
    EXPECT_TRUE(log.has("Already authenticated"));
    // One hold comes from attaching the session and one from the second request. The second
    // extends the first, which is why there are two log lines and still a single thread.
    EXPECT_EQ(2, log.count("SessionHolder hold until "));
    EXPECT_EQ(1u, services->requests.size());
    EXPECT_EQ(1, AuthenticationManager::getSessionHolder()->threadsStarted());
}

TEST_F(AuthenticationTest, TooOldApplicationIsRefused)
{
    // Replaces the answer from SetUp: the server now names 3.1.0, so the application's 3.0.6 is
    // too old.
    server.addFile("version.php", versionAnswer("3.1.0"), 200, "text/xml");
    Answer silent;
    ask(true, silent);
    ASSERT_TRUE(wait(silent));
    EXPECT_FALSE(silent.session);
    EXPECT_TRUE(services->shown.empty());

    Answer loud;
    ask(false, loud);
    // The latest version is cached: no second request, and the dialog at once.
    EXPECT_EQ(1, versionRequests());
    ASSERT_EQ(1u, services->shown.size());
    EXPECT_EQ("OnlinePlay_CheckVersion_Title", services->shown[0].request.titleKey);
    EXPECT_EQ((std::vector<std::string>{"3.0.6", "3.1.0"}), services->shown[0].request.textArguments);
    // A request that is not silent stays open while the dialog is up. Pressing the button is what
    // answers it, with an empty pointer.
    EXPECT_EQ(0, loud.calls);
    services->shown[0].onButton();
    EXPECT_EQ(1, loud.calls);
    EXPECT_FALSE(loud.session);
    EXPECT_TRUE(services->requests.empty());

    // A "version" text in the settings replaces the fetched one.
    settings->versionOverride = "3.0.6";
    Answer allowed;
    ask(true, allowed);
    ASSERT_TRUE(wait(allowed));
    EXPECT_TRUE(allowed.session);
}

TEST_F(AuthenticationTest, FailedVersionRequestLetsTheSignInGoOn)
{
    // Neither the status nor the body gives a version to compare with. The check then does not
    // block: a player is not kept out because the version could not be learned.
    server.addFile("version.php", "not xml", 500, "text/plain");
    Answer answer;
    ask(true, answer);
    ASSERT_TRUE(wait(answer));
    EXPECT_TRUE(answer.session);
}

TEST_F(AuthenticationTest, WithoutInternetTheFirstRequestFailsAndLaterOnesGoInteractive)
{
    wstest::online() = false;
    Answer first;
    ask(false, first);
    // Answered inside ask(), before a flow is created, so no pump is needed.
    EXPECT_EQ(1, first.calls);
    EXPECT_FALSE(first.session);
    EXPECT_TRUE(services->flowModes.empty());
    // Now an interactive request was made: the next one, even silent, opens
    // the interactive sign-in (which cannot reach the service offline).
    Answer second;
    ask(true, second);
    ASSERT_TRUE(wait(second));
    EXPECT_FALSE(second.session);
    EXPECT_EQ((std::vector<OAuthGate::ResolutionMode>{OAuthGate::Interactive}), services->flowModes);
}

TEST_F(AuthenticationTest, SessionCreationFailureShowsTheErrorUnlessSilent)
{
    services->sessionError = std::make_error_code(std::errc::connection_refused);
    Answer silent;
    ask(true, silent);
    ASSERT_TRUE(wait(silent));
    EXPECT_FALSE(silent.session);
    EXPECT_TRUE(services->shown.empty());

    Answer loud;
    ask(false, loud);
    ASSERT_TRUE(pump([&] { return !services->shown.empty(); }));
    // The first box is the error itself: a loud request that finds the manager idle brings up no
    // progress box. That box appears when such a request joins an attempt already running.
    EXPECT_EQ("ConnectionError_Title", services->shown[0].request.titleKey);
    EXPECT_EQ(services->sessionError, services->shown[0].request.error);
    EXPECT_EQ("MessageBox_Cancel", services->shown[0].request.buttonKey);
    EXPECT_TRUE(services->shown[0].request.aboveEverything) << "a failure is seen over the open panels";
    // The failure is known by now, but the caller hears of it only when the box is closed, so the
    // caller's next step does not run behind the message.
    EXPECT_EQ(0, loud.calls);
    services->shown[0].onButton();
    EXPECT_EQ(1, loud.calls);
    EXPECT_FALSE(loud.session);
}

// The request that finds the manager idle decides: a silent attempt stays silent for every request that
// joins it, also the player's own. When it fails (no token, or no session), each waiting request is
// answered with an empty pointer, without a box and without an interactive sign-in; the progress box the
// player's request brought up closes.
TEST_F(AuthenticationTest, ASilentSignInThatFailsAnswersEveryRequestThatJoinedItWithNothing)
{
    const struct {
        const char* what;
        bool noToken; // else: the token comes, the session cannot be made
        bool joinedSilently;
    } cases[] = {
        {"no token, joined by a silent request", true, true},
        {"no token, joined by the player's request", true, false},
        {"no session, joined by a silent request", false, true},
        {"no session, joined by the player's request", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A manager of its own each time, without a kept token: the silent attempt asks the sign-in flow.
        AuthenticationManager::destroyInstance();
        std::filesystem::remove(dir.file("auth-tokens"));
        // Fresh services give empty lists for each case. They must be in place before install(),
        // which hands the current pointer to the manager.
        services = std::make_shared<FakeServices>();
        services->holdFlows = c.noToken;
        if (!c.noToken)
            services->sessionError = std::make_error_code(std::errc::timed_out);
        install();
        Answer first, joined;
        ask(true, first);
        ask(c.joinedSilently, joined);
        if (c.noToken) {
            // The flow is opened after the version check, so it has to be waited for before the
            // test can end it without a token.
            ASSERT_TRUE(pump([&] { return services->lastFlow && services->lastFlow->completion; }));
            auto done = std::move(services->lastFlow->completion);
            // A moved-from std::function is in an unspecified state, so the field is cleared
            // explicitly. The flow then holds no completion when the answer is delivered.
            services->lastFlow->completion = nullptr;
            done(nullptr);
        }
        ASSERT_TRUE(pump([&] { return first.calls == 1 && joined.calls == 1; }));
        EXPECT_FALSE(first.session);
        EXPECT_FALSE(joined.session);
        EXPECT_EQ((std::vector<OAuthGate::ResolutionMode>{OAuthGate::Silent}), services->flowModes)
            << "the attempt went on interactively";
        std::vector<std::string> titles;
        for (const auto& shown : services->shown)
            titles.push_back(shown.request.titleKey);
        const std::vector<std::string> progress = {"SSOController_Title"};
        // Whether a box appears depends on the joining request: a silent one shows nothing, the
        // player's own shows the progress box. No error box follows in either case, because the
        // attempt itself was silent.
        EXPECT_EQ(c.joinedSilently ? std::vector<std::string>{} : progress, titles);
        if (!c.joinedSilently) {
            EXPECT_EQ(1, services->shown[0].box->closes) << "the progress box stayed";
        }
    }
}

TEST_F(AuthenticationTest, AConnectionErrorShowsOneBoxAtATime)
{
    services->sessionError = std::make_error_code(std::errc::connection_refused);
    Answer first, second;
    ask(false, first);
    ASSERT_TRUE(pump([&] { return services->shown.size() == 1; }));
    // Asked again while the box is up: no second box; its one button answers both, once.
    testsupport::LogCapture log;
    ask(false, second);
    // The capture began after the first failure, so this record can come only from the second
    // request. It shows that the attempt was repeated and that just the second box was held back.
    EXPECT_TRUE(pump([&] { return log.has("Failed to create UISession"); })) << "the second request tried again";
    EXPECT_EQ(1u, services->shown.size());
    EXPECT_EQ(0, second.calls);
    services->shown[0].onButton();
    EXPECT_EQ(1, first.calls);
    EXPECT_EQ(1, second.calls);
    EXPECT_FALSE(second.session);
    // Once it is closed, the next failure has its box.
    Answer third;
    ask(false, third);
    ASSERT_TRUE(pump([&] { return services->shown.size() == 2; }));
    services->shown[1].onButton();
    EXPECT_EQ(1, third.calls);
}

TEST_F(AuthenticationTest, ARefusedRefreshTellsASignedInPlayerHeWasSignedOut)
{
    // Nobody signed in: nothing to tell.
    NotificationCenter::getInstance().postNotification(PrivateTokenRefusedNotification());
    EXPECT_TRUE(services->shown.empty());
    // The stored login and id are enough to count as signed in here; no session was ever attached
    // in this test.
    settings->setVrnLogin("alice");
    settings->setVrnId(7);
    NotificationCenter::getInstance().postNotification(PrivateTokenRefusedNotification());
    NotificationCenter::getInstance().postNotification(PrivateTokenRefusedNotification());
    ASSERT_EQ(1u, services->shown.size()) << "one box at a time";
    EXPECT_EQ("SignedOut_Title", services->shown[0].request.titleKey);
    EXPECT_EQ("SignedOut_RefusedMessage", services->shown[0].request.textKey);
    EXPECT_TRUE(services->shown[0].request.aboveEverything);
    // Closing the box allows a new one, so the next refusal is shown again. The secure connection
    // message in the following test behaves differently: it does not return after its button is
    // pressed.
    services->shown[0].onButton();
    NotificationCenter::getInstance().postNotification(PrivateTokenRefusedNotification());
    EXPECT_EQ(2u, services->shown.size());
}

TEST_F(AuthenticationTest, ASecureConnectionFailureIsToldOnce)
{
    for (int i = 0; i < 3; ++i)
        NotificationCenter::getInstance().postNotification(SecureConnectionFailedNotification());
    ASSERT_EQ(1u, services->shown.size());
    EXPECT_EQ("SecureConnectionError_Title", services->shown[0].request.titleKey);
    EXPECT_EQ("SecureConnectionError_Message", services->shown[0].request.textKey);
    EXPECT_TRUE(services->shown[0].request.aboveEverything);
    services->shown[0].onButton();
    NotificationCenter::getInstance().postNotification(SecureConnectionFailedNotification());
    EXPECT_EQ(1u, services->shown.size()) << "told once";
}

TEST_F(AuthenticationTest, ProgressDialogIsShownOnceForTheFirstInteractiveRequestAndClosedOnAttach)
{
    Answer a, b, c;
    ask(true, a);
    ask(false, b);
    ask(false, c);
    // Checked before any pumping: the box comes up within the second call, and the third call adds
    // none.
    ASSERT_EQ(1u, services->shown.size());
    EXPECT_EQ("SSOController_Title", services->shown[0].request.titleKey);
    EXPECT_EQ("SigninInProgressPanel_LabelFormat", services->shown[0].request.textKey);
    EXPECT_EQ(0, services->shown[0].box->closes);
    // This request is the last of the three in the queue, so once it is answered the session is
    // attached and the others have their answers too.
    ASSERT_TRUE(wait(c));
    EXPECT_EQ(1, services->shown[0].box->closes);
    EXPECT_TRUE(a.session && a.session == c.session);
}

TEST_F(AuthenticationTest, NetworkErrorsBackgroundAndSignOutResetTheSession)
{
    testsupport::LogCapture log;
    Answer first;
    ask(true, first);
    ASSERT_TRUE(wait(first));
    auto session = services->lastSession;
    ASSERT_TRUE(session->networkErrorHandler);
    session->networkErrorHandler(std::make_error_code(std::errc::connection_reset));
    EXPECT_EQ(1, session->disconnects);
    EXPECT_EQ(1u, notResponding.size());
    // Attaching posts the session as the sender and detaching posts a null sender, so this pair
    // reads as one sign-in followed by one loss.
    EXPECT_EQ((std::vector<void*>{session.get(), nullptr}), changeSenders);
    EXPECT_FALSE(session->networkErrorHandler);
    // Signed out now: a second report is only logged.
    session->authenticated = true;
    AuthenticationManager::getImplementation(); // still installed
    ASSERT_FALSE(AuthenticationManager::getImplementation()->getSession() &&
                 AuthenticationManager::getImplementation()->getSession() != session);

    Answer second;
    ask(true, second);
    ASSERT_TRUE(wait(second));
    ASSERT_TRUE(second.session);
    EXPECT_EQ(2u, services->requests.size());
    EXPECT_EQ(1u, services->flowModes.size()); // the cached token was used
    NotificationCenter::getInstance().postNotification("ApplicationDidEnterBackground");
    EXPECT_EQ(nullptr, changeSenders.back());
    Answer third;
    ask(true, third);
    ASSERT_TRUE(wait(third));
    // Three sign-ins made two version requests. The first needed one, so just one of the two later
    // sign-ins asked the server again and the other used the cached version.
    EXPECT_EQ(2, versionRequests());

    AuthenticationManager::signOut();
    // Signing out ends the holder's thread and waits for it, so the hold does not keep the session
    // for the rest of its time.
    EXPECT_TRUE(log.has("SessionHolder joining in destructor"));
    EXPECT_TRUE(log.has("SessionHolder released"));
    EXPECT_FALSE(AuthenticationManager::getImplementation()->getSession());
    services->lastSession->networkErrorHandler = nullptr;
    // Drops the references this test and the fakes still have: the three answers, lastSession and
    // the list of changes. If the weak pointer is then expired, neither the manager nor the holder
    // has kept the session.
    std::weak_ptr<OnlineSession> weak = third.session;
    third = Answer();
    second = Answer();
    first = Answer();
    services->lastSession.reset();
    services->changes.clear();
    EXPECT_TRUE(weak.expired());
}

TEST_F(AuthenticationTest, NetworkErrorWhileSignedOutIsOnlyLogged)
{
    testsupport::LogCapture log;
    Answer first;
    ask(true, first);
    ASSERT_TRUE(wait(first));
    // Copied before signing out, because detaching a session clears its handlers. The copy stands
    // for a report that was already on its way.
    auto handler = services->lastSession->networkErrorHandler;
    AuthenticationManager::signOut();
    handler(std::make_error_code(std::errc::connection_reset));
    EXPECT_TRUE(log.has("Ignore Network error (already logged out): "));
    EXPECT_TRUE(notResponding.empty());
}

TEST_F(AuthenticationTest, LatePongsResetTheSessionAsAServerThatStoppedAnswering)
{
    Answer first;
    ask(true, first);
    ASSERT_TRUE(wait(first));
    auto session = services->lastSession;
    ASSERT_TRUE(session->heartbeatHandler);
    // One late check followed by pongs back on time is a program that was frozen for a while: nothing changes.
    session->heartbeatHandler(true);
    // A pong on time ends the run of late ones. The calls go late, on time, late, so there are
    // never two late ones in succession and the session stays.
    session->heartbeatHandler(false);
    session->heartbeatHandler(true);
    EXPECT_EQ(0, session->disconnects);
    EXPECT_TRUE(notResponding.empty());
    // Late again at the next check: the server stopped answering.
    session->heartbeatHandler(true);
    EXPECT_EQ(1, session->disconnects);
    ASSERT_EQ(1u, notResponding.size());
    // A late pong carries no error code of its own, so the manager reports timed_out for it.
    EXPECT_EQ(std::make_error_code(std::errc::timed_out), notResponding.front());
    EXPECT_FALSE(session->heartbeatHandler);
    EXPECT_FALSE(AuthenticationManager::getImplementation()->getSession());
    // The next request signs in again.
    Answer second;
    ask(true, second);
    ASSERT_TRUE(wait(second));
    ASSERT_TRUE(second.session);
    EXPECT_NE(second.session, first.session);
}

TEST_F(AuthenticationTest, ALateReportOfAnEarlierSessionLeavesTheNewOneAttached)
{
    testsupport::LogCapture log;
    Answer first;
    ask(true, first);
    ASSERT_TRUE(wait(first));
    auto lost = services->lastSession;
    // Reports already on their way to the main thread when the session was detached.
    auto lateError = lost->networkErrorHandler;
    auto latePong = lost->heartbeatHandler;
    ASSERT_TRUE(lateError && latePong);
    // The session is still attached at this call, so the report counts and detaches it. The same
    // copied handler is called again below, when another session has taken its place.
    lateError(std::make_error_code(std::errc::connection_reset));
    ASSERT_EQ(1u, notResponding.size());
    Answer second;
    ask(true, second);
    ASSERT_TRUE(wait(second));
    auto current = services->lastSession;
    ASSERT_TRUE(current && current != lost);
    lateError(std::make_error_code(std::errc::connection_reset));
    // Two late pongs in a row would reset an attached session, so both calls are needed to show
    // that they are not charged to the new one.
    latePong(true);
    latePong(true);
    EXPECT_EQ(0, current->disconnects);
    EXPECT_TRUE(current->isAuthenticated());
    EXPECT_EQ(1u, notResponding.size()) << "a stale box for the session before";
    EXPECT_EQ(current, AuthenticationManager::getImplementation()->getSession());
    EXPECT_TRUE(log.has("Ignore Network error of an earlier session"));
    // The attached session's own report still counts.
    current->networkErrorHandler(std::make_error_code(std::errc::connection_reset));
    EXPECT_EQ(2u, notResponding.size());
    EXPECT_EQ(1, current->disconnects);
}

TEST_F(AuthenticationTest, DanglingSignInFlowAnswersThroughItsTokenWithOneSession)
{
    testsupport::LogCapture log;
    // The flow stays open and does not answer by itself, so the token can reach the manager only
    // through finishWhenDangling().
    services->holdFlows = true;
    Answer answer;
    ask(false, answer);
    ASSERT_TRUE(pump([&] { return services->lastFlow != nullptr; }));
    ASSERT_TRUE(AuthenticationManager::getSignInController());
    auto gate = AuthenticationManager::getOAuthGate();
    std::shared_ptr<OAuthToken> token;
    gate->loginWithPassword("alice", "pw", [&](std::shared_ptr<OAuthToken> t) { token = t; });
    ASSERT_TRUE(pump([&] { return token != nullptr; }));
    gate->addToken(token, true);
    services->lastFlow->held = token;
    // An update with a flow that is not dangling must leave it alone, even though a token is
    // already available.
    AuthenticationManager::update(0.016f);
    EXPECT_FALSE(log.has("SSO Controller is dangling"));
    services->lastFlow->dangling = true;
    AuthenticationManager::update(0.016f);
    EXPECT_TRUE(log.has("SSO Controller is dangling"));
    EXPECT_FALSE(AuthenticationManager::getSignInController());
    ASSERT_TRUE(wait(answer));
    EXPECT_TRUE(answer.session);
    // The token is both in the gate and in the flow's hands, yet it leads to one session request
    // and not to two.
    EXPECT_EQ(1u, services->requests.size());
}

TEST_F(AuthenticationTest, LosingThePrivateTokenForgetsTheAccount)
{
    Answer answer;
    ask(true, answer);
    ASSERT_TRUE(wait(answer));
    EXPECT_EQ("alice", settings->login);
    // The manager clears the account within this call, so the checks below need no pump.
    AuthenticationManager::getOAuthGate()->removeTokensForScopes({OAuthToken::Private});
    EXPECT_EQ("", settings->login);
    EXPECT_EQ(0, settings->id);
    EXPECT_EQ(0, settings->sessionId);
    EXPECT_EQ(0, settings->skipped);
    EXPECT_EQ(0, AuthenticationManager::getIdentity()->id);
}

TEST_F(AuthenticationTest, UnlinkingTheDevice)
{
    int calls = 0;
    // Starts as an error, so the check below proves that the callback wrote a success.
    std::error_code got = std::make_error_code(std::errc::io_error);
    // With no device registered there is nothing to unlink: the call succeeds at once and does not
    // sign in for it.
    DeviceHelper::unlinkDevice(true, [&](const std::error_code& e) { ++calls, got = e; });
    EXPECT_EQ(1, calls);
    EXPECT_FALSE(got);
    EXPECT_TRUE(services->requests.empty());

    // The number becomes the token text, so 5 is expected as "5" both in the session request and
    // in the list of unlinked devices.
    static_cast<PushNotificationManagerSteam&>(PushNotificationManager::getInstance()).registerSteamDevice(5);
    DeviceHelper::unlinkDevice(true, [&](const std::error_code& e) { ++calls, got = e; });
    ASSERT_TRUE(pump([&] { return calls == 2; }));
    EXPECT_FALSE(got);
    ASSERT_TRUE(services->lastSession);
    EXPECT_EQ((std::vector<std::string>{"5"}), services->lastSession->unlinked);
    ASSERT_NE(nullptr, services->requests[0].device);
    EXPECT_EQ("5", services->requests[0].device->token());

    // Without a session nothing is unlinked, and the caller is told so.
    AuthenticationManager::signOut();
    // Offline, the manager cannot make a new session for the unlinking, so the device that is
    // still registered leads to an error at once.
    wstest::online() = false;
    DeviceHelper::unlinkDevice(true, [&](const std::error_code& e) { ++calls, got = e; });
    EXPECT_EQ(3, calls);
    EXPECT_TRUE(got);
    static_cast<PushNotificationManagerSteam&>(PushNotificationManager::getInstance()).unregisterDevice();
}

TEST_F(AuthenticationTest, WithoutInstalledServicesRequestsFailAtOnce)
{
    AuthenticationManager::destroyInstance();
    Answer answer;
    ask(false, answer);
    EXPECT_EQ(1, answer.calls);
    EXPECT_FALSE(answer.session);
    EXPECT_FALSE(AuthenticationManager::getOAuthGate());
}

// ---- SessionHolder

TEST(SessionHolderTest, RenewedHoldsKeepOneThreadAndReleaseAfterTheLast)
{
    testsupport::LogCapture log;
    // The hold lasts 600 ms and is renewed after about 300 ms, so the session should go at about
    // 900 ms. Without the renewal it would go at 600 ms.
    SessionHolder holder(std::chrono::milliseconds(600));
    auto session = std::make_shared<FakeSession>();
    std::weak_ptr<FakeSession> weak = session;
    holder.hold(session);
    // The holder is now the only owner. That weak.lock() still gives a session 300 ms later is the
    // proof that it is held.
    session.reset();
    auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    holder.hold(weak.lock());
    auto renewed = std::chrono::steady_clock::now();
    EXPECT_TRUE(holder.isRunning());
    ASSERT_TRUE(pump([&] { return weak.expired(); }, std::chrono::seconds(30)));
    auto released = std::chrono::steady_clock::now();
    // Both times are read just after hold() returns, a little later than the hold began, so each
    // limit allows 10 ms less than the full 600 and 900 ms.
    EXPECT_GE(released - renewed, std::chrono::milliseconds(590));
    EXPECT_GE(released - start, std::chrono::milliseconds(890));
    EXPECT_EQ(1, holder.threadsStarted());
    // The session is let go before the thread has quite ended, so the end of the thread is waited
    // for separately; a hold made in between could still find it running.
    ASSERT_TRUE(pump([&] { return !holder.isRunning(); }));
    // The next hold starts a thread again.
    auto next = std::make_shared<FakeSession>();
    holder.hold(next);
    EXPECT_EQ(2, holder.threadsStarted());
    holder.stop();
    // After stop() returns, the local pointer is the only owner left, so the holder dropped its
    // reference without waiting for the hold to run out.
    EXPECT_EQ(1, next.use_count());
    EXPECT_TRUE(log.has("SessionHolder released"));
}

// The holder may be a session's last owner: the session is released on the
// main thread (here the test's), where the screens and handlers it holds live.
TEST(SessionHolderTest, ASessionTheHolderReleasesLastGoesOnTheMainThread)
{
    // The two records live in shared pointers because they are read after the session that wrote
    // them has been destroyed.
    struct Recording : FakeSession {
        std::shared_ptr<std::atomic<bool>> gone = std::make_shared<std::atomic<bool>>(false);
        std::shared_ptr<std::thread::id> where = std::make_shared<std::thread::id>();
        // The thread id is written before the atomic flag. Whoever reads the flag as true can
        // therefore read the id without a race; the other order would not allow that.
        ~Recording() override
        {
            *where = std::this_thread::get_id();
            *gone = true;
        }
    };
    // The release reaches the main thread through the operation pool, and this test has no fixture
    // to provide one. A pool is created only if there is none, and only that one is destroyed at
    // the end.
    const bool ownPool = !gx::GXOperationPool::instance();
    if (ownPool)
        gx::GXOperationPool::createInstance();
    SessionHolder holder(std::chrono::milliseconds(20));
    auto session = std::make_shared<Recording>();
    const auto gone = session->gone;
    const auto where = session->where;
    holder.hold(session);
    session.reset();
    ASSERT_TRUE(pump([&] { return gone->load(); }));
    EXPECT_EQ(*where, std::this_thread::get_id()) << "released on the holder's thread";
    // Stopped before the pool goes, so the holder's thread cannot hand work to a pool that no
    // longer exists.
    holder.stop();
    if (ownPool)
        gx::GXOperationPool::destroyInstance();
}

// A program whose display goes away ends through exit(), not through the
// application's teardown: the manager it leaves installed, holding a session,
// must not be torn down after the loggers it writes to.
TEST(AuthenticationManagerExitTest, AProgramEndedByExitWhileHoldingASessionExitsCleanly)
{
    // In this style the death test runs the test program anew for the child, instead of going on
    // from a plain fork, which matters when the parent may have threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child ends with 0 only if the holder was still running when exit() was called, and with
    // 3 otherwise. A crash during the teardown that exit() starts is not a normal exit with 0, so
    // it fails the test as well.
    EXPECT_EXIT(
        {
            testsupport::TempDir dir;
            AuthenticationManager::install(std::make_shared<FakeServices>(), std::make_shared<FakeSettings>(),
                                           std::make_shared<OAuthTokenFile>(dir.file("auth-tokens")),
                                           std::chrono::seconds(15));
            AuthenticationManager::getSessionHolder()->hold(std::make_shared<FakeSession>());
            std::filesystem::remove_all(dir.path()); // exit() runs no destructor of this scope
            std::exit(AuthenticationManager::getSessionHolder()->isRunning() ? 0 : 3);
        },
        testing::ExitedWithCode(0), "");
}

TEST(SessionHolderTest, DefaultHoldLastsFifteenSeconds)
{
    SessionHolder holder;
    auto session = std::make_shared<FakeSession>();
    std::weak_ptr<FakeSession> weak = session;
    auto start = std::chrono::steady_clock::now();
    // The pointer is moved in, so no local owner remains and the weak pointer expires when the
    // holder lets go. The test really waits out the 15 seconds; the lower limit leaves 100 ms for
    // timing differences.
    holder.hold(std::move(session));
    ASSERT_TRUE(pump([&] { return weak.expired(); }, std::chrono::seconds(60)));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(14900));
}

} // namespace
