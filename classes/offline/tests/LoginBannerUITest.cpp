// The login banner in a window over its real layout, with the
// authentication manager installed over test stand-ins: the status it reads
// from the connection, the infrastructure and the OAuth gate, the position
// it moves to, its collapse after 4 s, its clicks and the account settings
// it opens once.
#include "AccountTestSupport.h"
#include "LoopbackAccount.h"
#include "../../app/tests/ProgramWindowTest.h"

#include "kvapp/KV2Application.h"
#include "kvapp/KV2AvatarManager.h"
#include "kvapp/OnlineAuthorizationWatcher.h"
#include "kvapp/ProgramNodeLoaders.h"
#include "kvoffline/AccountSettingsEntry.h"
#include "kvoffline/LoginBannerController.h"

#include "gxext/controls/GXControlButton.h"
#include "gxext/loaders/GXLabelTTFLoader.h"

#include "gx/GXOperationPool.h"
#include "gx/GXScene.h"
#include "gx/GXStringPool.h"
#include "gx/GXThread.h"

#include "webservices/AccountEndpoints.h"

#include <VRN/SystemUtils.h>

#include <chrono>

using namespace gftest;
using gx::extension::LoginBannerController;
using gx::extension::OnlineFeatureRestriction;
using Status = LoginBannerController::LoginStatus;
using State = LoginBannerController::BannerState;

namespace {

// The title set for the Normal state, whatever state the button is in, so a disabled button can be
// read too. A null node, a node that is not a button and a button without a title all give an
// empty string.
std::string buttonTitle(gx::GXNode* node)
{
    auto* button = dynamic_cast<gx::extension::GXControlButton*>(node);
    gx::GXString* text = button ? button->getTitleForState(gx::extension::GXControlState::Normal) : nullptr;
    return text ? text->getCString() : std::string();
}

// False also for a null node or one that is no control, because the cast then yields null.
bool enabled(gx::GXNode* node)
{
    auto* control = dynamic_cast<gx::extension::GXControl*>(node);
    return control && control->isEnabled();
}

// The closures installed in SetUp hold this fixture and read its flags when they are called, so a
// test changes the connection by setting a member before it refreshes the banner.
class LoginBannerUITest : public apptest::ProgramWindowTest {
protected:
    void SetUp() override
    {
        startWindow();
        // A fatal assertion inside startWindow returns from that helper alone, so the set-up has
        // to ask for it before it goes on.
        if (HasFatalFailure())
            return;
        searchEnglishResources();
        startApplication();
        gx::GXOperationPool::createInstance();
        // This probe answers yes throughout. The rows without internet come from the restriction
        // test below, which reads the internet member.
        VRN::setInternetConnectionProbe([] { return true; });
        // A test that returns true lets the feature through: with internet false the banner reads
        // Unavailable. Parental control passes in every test here.
        gx::extension::installOnlineFeatureRestrictionTests(
            {{OnlineFeatureRestriction::NoInternetConnection, [this] { return internet; }},
             {OnlineFeatureRestriction::NoInfraConnection, [this] { return infrastructure; }},
             {OnlineFeatureRestriction::ParentalControl, [] { return true; }}});
        // Nothing is really opened. The opener counts the call, keeps the banner's Done for the
        // test to call as the end of the settings, and returns a Cancel that only counts and does
        // not call Done.
        kvapp::AccountSettingsEntry::registerOpener([this](kvapp::AccountSettingsEntry::Done done) {
            ++opened;
            finishAccountSettings = done;
            return kvapp::AccountSettingsEntry::Cancel([this] { ++cancelled; });
        });
        account = std::make_unique<accounttest::Installed>();
        showScene();
    }
    // The banner goes first, with a few frames to finish what it left, while the account and the
    // hooks it uses are still there. The hooks are cleared next, since they capture this fixture
    // and would otherwise outlive it. The window and the operation pool follow, and the
    // application goes after both.
    void TearDown() override
    {
        banner = nullptr;
        pump(5);
        account.reset();
        kvapp::AccountSettingsEntry::registerOpener(nullptr);
        gx::extension::installOnlineFeatureRestrictionTests({});
        gx::extension::AvatarManager::setInstance(nullptr);
        VRN::setInternetConnectionProbe(nullptr);
        WindowFrameworkTest::TearDown();
        gx::GXOperationPool::destroyInstance();
        app.reset();
        unsetenv("SDL_AUDIODRIVER");
    }

    void makeBanner(std::function<void()> signIn = nullptr)
    {
        banner = LoginBannerController::createForScreen(scene, std::move(signIn));
        ASSERT_TRUE(banner && banner->getRootNode());
    }
    // Waits for the banner's slide to end and returns false if it still moves after 20 s. Needed
    // before a click that should count, as the banner drops clicks while it moves.
    bool settled()
    {
        return pumpUntil([&] { return !banner->isAnimating(); }, std::chrono::seconds(20));
    }
    std::string text(const std::string& key) { return gx::GXStringPool::sharedInstance()->stdStringForKey(key); }

    std::unique_ptr<accounttest::Installed> account;
    gx::GXObjectPtr<LoginBannerController> banner;
    // True means reachable. Both flags start true, so a test that leaves them alone is online and
    // signed out until it calls signIn.
    bool internet = true;
    bool infrastructure = true;
    int opened = 0;
    int cancelled = 0;
    // Done of the latest opening; each new opening overwrites it.
    kvapp::AccountSettingsEntry::Done finishAccountSettings;
};

// Missing internet outweighs a token: the second row holds one and still reads Unavailable, with
// the login title on a disabled button. A missing infrastructure alone changes nothing: the fifth
// row stays SignedIn and shows alice.
TEST_F(LoginBannerUITest, TheStatusDecidesThePositionTheButtonAndTheSpinner)
{
    // Empty has no token, Token signs alice in with account id 0, and Pending leaves a sign-in
    // flow running.
    enum class Gate { Empty, Token, Pending };
    const struct {
        bool internet, infrastructure;
        Gate gate;
        Status status;
        State state;
        bool buttonShown, buttonEnabled, spinner;
        // "login" means the localized login text, any other title is compared as it is, and the
        // empty one belongs to the row whose button is hidden and is not checked.
        std::string title;
    } cases[] = {
        {false, true, Gate::Empty, Status::Unavailable, State::Full, true, false, false, "login"},
        {false, false, Gate::Token, Status::Unavailable, State::Full, true, false, false, "login"},
        {true, false, Gate::Empty, Status::SignedOut, State::Full, true, true, false, "login"},
        {true, true, Gate::Empty, Status::SignedOut, State::Full, true, true, false, "login"},
        {true, false, Gate::Token, Status::SignedIn, State::FullTimed, true, true, false, "alice"},
        {true, true, Gate::Pending, Status::SigningIn, State::Partial, false, true, true, ""},
    };
    for (const auto& c : cases) {
        // Released before the next one is built. A single assignment would construct the new
        // account while the old one was still installed, and the old one's destructor would run
        // last.
        account = nullptr;
        account = std::make_unique<accounttest::Installed>();
        internet = c.internet;
        infrastructure = c.infrastructure;
        if (c.gate == Gate::Token)
            account->signIn("alice", 0);
        if (c.gate == Gate::Pending) {
            // Set before the token is asked for, so that the flow this request starts stays open
            // and the banner finds a sign-in under way.
            account->services->holdFlows = true;
            authentication::AuthenticationManager::getOAuthGate()->retrieveTokenForScope(
                VRN::OAuthToken::Private, VRN::OAuthGate::Interactive, [](std::shared_ptr<VRN::OAuthToken>) {});
        }
        makeBanner();
        banner->refresh();
        // The row's index, from its address in the array. This works only while c is a reference;
        // a copy would lie outside the array.
        const std::string where = "case " + std::to_string(&c - cases);
        EXPECT_EQ(banner->getStatus(), c.status) << where;
        EXPECT_EQ(banner->getState(), c.state) << where;
        EXPECT_EQ(banner->getLoginButton()->isVisible(), c.buttonShown) << where;
        EXPECT_EQ(enabled(banner->getLoginButton()), c.buttonEnabled) << where;
        EXPECT_EQ(banner->getSpinner()->isVisible(), c.spinner) << where;
        // The spinner takes the avatar's place, so exactly one of the two is visible.
        EXPECT_EQ(banner->getAvatarContainer()->isVisible(), !c.spinner) << where;
        if (c.buttonShown) {
            EXPECT_EQ(buttonTitle(banner->getLoginButton()),
                      c.title == "login" ? text("LoginSettingsPanel_LoginButton") : c.title)
                << where;
        }
        EXPECT_FALSE(banner->hasAvatarRequest()) << where << ": no account id, no picture asked";
        // Each row builds its own banner in the same scene, so the old one is taken off and
        // released, and given two frames, before the next.
        banner->getRootNode()->removeFromParentAndCleanup(true);
        banner = nullptr;
        pump(2);
    }
}

// A sign-in its screen did not ask for (and so never hears the end of) ends: the banner's spinner stops
// without the screen refreshing it, with or without a token.
TEST_F(LoginBannerUITest, ASignInThatEndsStopsTheSpinnerWithoutTheScreen)
{
    const struct {
        bool token;
        Status status;
    } cases[] = {{false, Status::SignedOut}, {true, Status::SignedIn}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.token ? "with a token" : "without a token");
        account = nullptr;
        account = std::make_unique<accounttest::Installed>();
        account->services->holdFlows = true;
        auto gate = authentication::AuthenticationManager::getOAuthGate();
        // Plays the other party that asks for the token. The banner gets no callback from this
        // request and has to learn of the end by itself.
        gate->retrieveTokenForScope(VRN::OAuthToken::Private, VRN::OAuthGate::Silent,
                                    [](std::shared_ptr<VRN::OAuthToken>) {});
        makeBanner();
        banner->refresh();
        ASSERT_EQ(banner->getStatus(), Status::SigningIn);
        ASSERT_TRUE(banner->getSpinner()->isVisible());
        ASSERT_TRUE(account->services->lastFlow && account->services->lastFlow->completion);
        std::shared_ptr<VRN::OAuthToken> token;
        if (c.token) {
            // The account gets the token before the flow is completed, so a banner that looks at
            // the gate on completion already finds it. Without a token the flow completes with a
            // null pointer.
            account->signIn("alice", 0);
            token = gate->getTokens().back();
        }
        account->services->lastFlow->completion(token);
        // Frames are pumped, but refresh is not called again, so only the banner's own watch can
        // hide the spinner.
        EXPECT_TRUE(pumpUntil([&] { return !banner->getSpinner()->isVisible(); }, std::chrono::seconds(20)))
            << "the spinner turns on";
        EXPECT_EQ(banner->getStatus(), c.status);
        EXPECT_TRUE(banner->getAvatarContainer()->isVisible());
        banner->getRootNode()->removeFromParentAndCleanup(true);
        banner = nullptr;
        pump(2);
    }
}

// Signed out and online, the first refresh goes to Full. The second finds the same status and
// position and must not start the slide again.
TEST_F(LoginBannerUITest, ARefreshWithTheSameOutcomeMovesNothing)
{
    makeBanner();
    banner->refresh();
    EXPECT_TRUE(banner->isAnimating()) << "the first refresh slides the banner in";
    ASSERT_TRUE(settled());
    banner->refresh();
    EXPECT_FALSE(banner->isAnimating());
    EXPECT_EQ(banner->getState(), State::Full);
}

TEST_F(LoginBannerUITest, SignedInTheBannerFoldsAfterFourSecondsAndAClickUnfoldsIt)
{
    account->signIn("alice", 0);
    makeBanner();
    banner->refresh();
    // Taken just after the refresh that starts the timer, so the measured time can fall slightly
    // short of 4 s; the check below therefore asks for 3.9 s.
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(banner->getState(), State::FullTimed);
    ASSERT_TRUE(pumpUntil([&] { return banner->getState() == State::Partial; }, std::chrono::seconds(30)))
        << "still " << int(banner->getState());
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(3900));
    // The state already reads Partial when the fold begins, so the end of the move is awaited
    // before the click.
    ASSERT_TRUE(settled());
    banner->_onLoginBannerClicked(nullptr, 0);
    EXPECT_EQ(banner->getState(), State::FullTimed) << "a click shows it in full again";
    EXPECT_EQ(opened, 0) << "the click on a folded banner only unfolds it";
    // The banner is in full again by its state but still sliding, so this click is dropped for the
    // move and does not reach the account settings.
    banner->_onLoginBannerClicked(nullptr, 0);
    EXPECT_EQ(opened, 0) << "clicks during a move are dropped";
}

TEST_F(LoginBannerUITest, SignedInAClickOpensTheAccountSettingsOnce)
{
    account->signIn("alice", 0);
    makeBanner();
    banner->refresh();
    // The slide must be over for the click to count, and the click must come before the 4 s fold,
    // since on a folded banner it would only unfold it.
    ASSERT_TRUE(settled());
    banner->_onLoginBannerClicked(nullptr, 0);
    EXPECT_EQ(opened, 1);
    EXPECT_TRUE(banner->isSSOControllerRunning());
    banner->_onLoginBannerClicked(nullptr, 0);
    EXPECT_EQ(opened, 1) << "a second click while they are open does nothing";
    // Once Done is called the banner accepts a click again, which the second opening below shows.
    finishAccountSettings(false);
    EXPECT_FALSE(banner->isSSOControllerRunning());

    banner->_onLoginBannerClicked(nullptr, 0);
    EXPECT_EQ(opened, 2);
    // The checks follow without a pumped frame, so the banner has to cancel the settings within
    // the notification itself.
    VRN::NotificationCenter::getInstance().postNotification("ApplicationDidLoseOnlineAuthorizationNotifID");
    EXPECT_EQ(cancelled, 1) << "a lost authorisation closes them";
    EXPECT_FALSE(banner->isSSOControllerRunning());
}

// The account settings keep their callback while they are open: a banner that goes meanwhile (its screen
// left, or the program quit) is freed all the same, and closes them.
TEST_F(LoginBannerUITest, ABannerThatGoesWhileItsAccountSettingsAreOpenClosesThemAndIsFreed)
{
    account->signIn("alice", 0);
    makeBanner();
    banner->refresh();
    ASSERT_TRUE(settled());
    banner->_onLoginBannerClicked(nullptr, 0);
    ASSERT_EQ(opened, 1);
    // Its fold ends its own timer, which holds it meanwhile.
    ASSERT_TRUE(pumpUntil([&] { return banner->getState() == State::Partial; }, std::chrono::seconds(30)));
    ASSERT_TRUE(settled());
    // Lets the test see the banner's end without holding it: the sentinel's object turns null when
    // the banner is destroyed.
    auto alive = banner->sharedSentinel();
    // Drops the scene's hold and then the fixture's. No frame is pumped before the check, so any
    // further reference, such as one kept by the Done callback, would show at once.
    banner->getRootNode()->removeFromParentAndCleanup(true);
    banner = nullptr;
    EXPECT_EQ(alive->object, nullptr) << "the open account settings keep the banner";
    EXPECT_EQ(cancelled, 1) << "the account settings stay open without their banner";
    // The settings may still report their end after the banner is gone; the callback has to cope
    // with that.
    finishAccountSettings(false);
}

TEST_F(LoginBannerUITest, SignedOutAClickRunsTheScreensSignInAsOrganic)
{
    int signIns = 0;
    makeBanner([&] { ++signIns; });
    banner->refresh();
    ASSERT_TRUE(settled());
    banner->_onLoginBannerClicked(nullptr, 0);
    EXPECT_EQ(signIns, 1);
    EXPECT_EQ(authentication::AuthenticationManager::getImplementation()->signupPath, "organic");
    EXPECT_EQ(opened, 0);
}

TEST_F(LoginBannerUITest, OnlyAnAccountIdAboveZeroAsksForThePortrait)
{
    // Installed only for this test; TearDown sets the instance back to null.
    gx::extension::AvatarManager::setInstance(new kvapp::KV2AvatarManager());
    for (int id : {0, 42}) {
        account = nullptr;
        account = std::make_unique<accounttest::Installed>();
        account->signIn("alice", id);
        makeBanner();
        banner->refresh();
        EXPECT_TRUE(banner->getAvatarPlaceholder()->isVisible() || banner->getAvatarPortrait()->isVisible()) << id;
        if (id == 0) {
            EXPECT_FALSE(banner->hasAvatarRequest());
            EXPECT_FALSE(banner->getAvatarPortrait()->isVisible());
        } else {
            // Either a request still running or a portrait already shown counts, so the test does
            // not depend on how fast the picture comes.
            EXPECT_TRUE(banner->hasAvatarRequest() || banner->getAvatarPortrait()->isVisible())
                << "the portrait is asked for";
        }
        banner->getRootNode()->removeFromParentAndCleanup(true);
        banner = nullptr;
        pump(2);
    }
}

} // namespace

// The launch's watch of the player's token, the loopback account service and
// a banner signed in as alice: when the service refuses her token the banner
// shows the player signed out the moment the loss is told, and signed in
// again the moment the silent sign-in that follows brings a new token.
TEST_F(LoginBannerUITest, ATokenTheServiceRefusesSignsTheBannerOutAtOnceAndTheSignInThatFollowsBackIn)
{
    // The fixture's account is released before the loopback account is set up, so the two are not
    // installed together.
    account = nullptr;
    accounttest::LoopbackAccount loopback([this](const std::function<bool()>& done) { return pumpUntil(done); });
    ASSERT_TRUE(loopback.signedIn);
    // Made after the sign-in, so it starts out authorized and the refused token counts as a loss.
    kvapp::OnlineAuthorizationWatcher watcher;
    EXPECT_TRUE(watcher.isAuthorized());
    makeBanner();
    banner->refresh();
    ASSERT_EQ(banner->getStatus(), Status::SignedIn);

    std::vector<std::string> told;
    // Only its address matters, as the key under which both observers are added and later removed
    // together.
    int observer = 0;
    VRN::NotificationCenter& centre = VRN::NotificationCenter::getInstance();
    // The name is captured by value because the loop variable changes. "ApplicationDid" has 14
    // characters, so the four that follow give "Lose" or "Gain".
    for (const char* name :
         {"ApplicationDidLoseOnlineAuthorizationNotifID", "ApplicationDidGainOnlineAuthorizationNotifID"})
        centre.addObserver(&observer, name, [&, name](void*, const VRN::Notification&) {
            // Observed after the banner's own observer: what the player sees then.
            told.push_back(std::string(name).substr(14, 4) + ": " +
                           (banner->getStatus() == Status::SignedIn    ? "signed in"
                            : banner->getStatus() == Status::SignedOut ? "signed out"
                                                                       : "other"));
        });
    std::shared_ptr<VRN::OAuthGate> gate = authentication::AuthenticationManager::getOAuthGate();
    std::string refused;
    for (const auto& token : gate->getTokens())
        if (token->hasScope(VRN::OAuthToken::Private))
            refused = token->accessToken;
    // An empty string would put a blank line in the server's list and revoke nothing.
    ASSERT_FALSE(refused.empty());
    loopback.server.addFile("revoked", refused + "\n");
    // Silent lets the request obtain a new token without asking the player, so one execute covers
    // the refusal, the new sign-in and the repeated request.
    auto me = VRN::UserDetailsEndpoint::createForMe(gate, VRN::OAuthGate::Silent, VRN::UserExtrasNone);
    bool answered = false;
    me->execute([&](VRN::WebService*, const boost::system::error_code&) { answered = true; });
    ASSERT_TRUE(pumpUntil([&] { return answered; }, std::chrono::seconds(60)));
    // The observers refer to locals of this test and must not be called once it has returned.
    centre.removeObserver(&observer);
    // Compares the whole list, so a missing, repeated or swapped notification fails as well as a
    // wrong status.
    EXPECT_EQ(told, std::vector<std::string>({"Lose: signed out", "Gain: signed in"}));
    EXPECT_EQ(me->getHTTPStatus(), 200) << "asked again with the new token";
    // One request with the refused token and one with its successor; more would mean a retry loop.
    EXPECT_EQ(loopback.requestsTo("/main/v1/user/me").size(), 2u);
    // Lets running transfers finish before the loopback server is destroyed at the end of the
    // scope.
    pumpUntil(accounttest::LoopbackAccount::transfersDone);
}
