// The panels' rules and the flow's branches against the loopback account
// service: the login panel's query table, a wrong password and the reset,
// the store partner configured or not, the e-mail question declined and
// asked again from the seventh day stamp, a cancelled search giving the
// buttons back, the accounts panel ("# 42", link, API012, refused token),
// the sign-out of a controller outside any scene, the pure rules of the
// edit-login and e-mail panels, the message panel's button title and the
// account chooser's click.
#include "SignInTestSupport.h"

#include "kvsignin/EditLoginPanel.h"
#include "kvsignin/EmailPanel.h"
#include "kvsignin/LoginPanel.h"
#include "kvsignin/PasswordPanel.h"
#include "kvsignin/PlatformUserIdChooserPanel.h"
#include "kvsignin/SSOAccountsPanel.h"
#include "kvsignin/SignInPanels.h"

#include "webservices/SSOPartner.h"

#include "testsupport/Files.h"
#include "testsupport/LogCapture.h"
#include "testsupport/ScriptedPermissions.h"
#include "webservices/PushNotificationManager.h"

#include "gx/GXImage.h"
#include "gx/GXSpriteFrame.h"
#include "gxext/controls/GXScale9Sprite.h"
#include "sound/SoundManager.h"

#include "VRN/Permissions.h"
#include "VRN/StringUtils.h"
#include "VRN/Version.h"

#include <sys/stat.h>

#include <sstream>
#include "VRN/SystemUtils.h"
#include "groundfloor/MessageBoxController.h"

using namespace gx::extension;
using sitest::SignInTest;

namespace {

// The id 7 comes back in the address of the password reset, /main/v1/user/7/password, so tests
// that count that request depend on it. The account holds no partner link, so a partner login
// cannot find it.
const char* kAlice = R"([{"id": 7, "login": "alice", "email": "alice@example.test", "password": "secret-pw",
  "email_valid": true, "partners": []}])";

// A store partner with a fixed identity (ready for a partner login).
class TestStore : public VRN::StoreClient {
public:
    explicit TestStore(uint64_t id) : _id(id) {}
    // An id of 0 stands for a store that is not running, and the interface queries follow this
    // answer. registerStore(0) therefore gives a partner that cannot authenticate, and a nonzero
    // id gives one that can.
    bool isRunning() const override { return _id != 0; }
    bool hasUserInterface() const override { return isRunning(); }
    bool hasFriendsInterface() const override { return isRunning(); }
    uint64_t getSteamId() const override { return _id; }
    // The bytes 0xab and 0xcd reach the service as the text "abcd", the key under which the tests'
    // ticket map names the store identity. Changing them here means changing that key in the tests
    // too. The returned handle is 1 while the store runs and 0 otherwise.
    uint32_t getAuthSessionTicket(std::vector<uint8_t>& ticket) override
    {
        ticket = {0xab, 0xcd};
        return isRunning() ? 1 : 0;
    }

private:
    uint64_t _id;
};

// In decimal this is 76561197960265733. The fixtures write it with std::to_string as a JSON
// string, both as the identity of a linked account and as the value of the ticket map, so the
// three places must agree.
constexpr uint64_t kStoreId = (1ull << 56) + (1ull << 52) + (1ull << 32) + 5;

// Signs the partner in from the store's identity before handing it over. The order matters,
// because the pointer is empty once registerPartner has taken ownership. Accounts in the fixtures
// list this partner under the code "12".
void registerStore(uint64_t id)
{
    auto partner = std::make_unique<VRN::SteamSSOPartner>(1, std::make_shared<TestStore>(id));
    partner->authenticateSilently();
    VRN::SSOPartner::registerPartner(std::move(partner));
}

} // namespace

// Cleaning drops dots, plus signs and spaces and keeps the rest in order, so "a b.c+d" becomes
// "abcd". Validity is a separate check that changes nothing: hyphen, underscore and digits pass,
// while an empty name, a space, a dot or an accented letter fails.
TEST(EditLoginRules, TheProposalIsCleanedAndOnlyPlainNamesAreValid)
{
    EXPECT_EQ(EditLoginPanel::cleanProposal("john.smith+games"), "johnsmithgames");
    EXPECT_EQ(EditLoginPanel::cleanProposal("a b.c+d"), "abcd");
    const std::pair<const char*, bool> names[] = {{"new_player-7", true}, {"", false},  {"with space", false},
                                                  {"dots.not", false},    {"é", false}, {"Z", true}};
    for (const auto& [name, valid] : names)
        EXPECT_EQ(EditLoginPanel::isLoginValid(name), valid) << name;
}

// Five scores share three colours: 0 and 1 give the first, 2 stands alone, 3 and 4 give the last.
// The table covers both ends of the range and both steps between colours.
TEST(EmailPanelRules, TheStrengthColourFollowsTheScore)
{
    const std::pair<int, gx::gxColor3B> table[] = {
        {0, {208, 57, 40}}, {1, {208, 57, 40}}, {2, {241, 142, 69}}, {3, {145, 166, 47}}, {4, {145, 166, 47}}};
    for (const auto& [score, colour] : table) {
        // The colour is compared through tuples of its three channels, so a single wrong channel
        // fails the case, and the score is printed with it.
        const gx::gxColor3B got = EmailPanel::strengthColor(score);
        EXPECT_EQ(std::make_tuple(got.r, got.g, got.b), std::make_tuple(colour.r, colour.g, colour.b)) << score;
    }
}

// std::tm counts years from 1900 and days of the year from 0, so 126 and 40 mean 10 February 2026.
// The stamp is 45990 + 40 = 46030. The seven-day wait of the e-mail question is counted in these
// stamps.
TEST(DayStamps, AreYearsTimes365PlusTheDayOfTheYear)
{
    std::tm day{};
    day.tm_year = 126;
    day.tm_yday = 40;
    EXPECT_EQ(gx::extension::SSOController::dayStamp(day), 126 * 365 + 40);
}

// Typed text with an @ goes into the email parameter, percent-encoded, and the rest goes into
// login. "a.b" shows that a dot alone does not make an address, and the empty text gives a bare
// "login" without an equals sign.
TEST_F(SignInTest, TheLoginPanelSearchesAnEmailByEmailAndAnythingElseByLogin)
{
    setAccounts(kAlice);
    startSignIn(true);
    ASSERT_NE(waitPanel<AlreadyPlayedPanel>(), nullptr);
    panel<AlreadyPlayedPanel>()->_onYesClicked();
    auto* login = waitPanel<LoginPanel>();
    ASSERT_NE(login, nullptr);
    const std::pair<const char*, const char*> table[] = {
        {"some.one@example.test", "/main/v1/users?email=some.one%40example.test"},
        {"a.b", "/main/v1/users?login=a.b"},
        {"", "/main/v1/users?login"}};
    // None of the three texts matches alice, so the same panel stays open and its pointer serves
    // the whole table. A text that matched would move the flow on to another panel.
    for (const auto& [typed, query] : table) {
        ASSERT_EQ(panel<LoginPanel>(), login) << "no account matches: the panel stays";
        // The count is taken before the click, so the check below measures what this one click
        // sent, whatever the server had recorded earlier.
        const int before = countExactly("GET", query);
        login->setLoginText(typed);
        login->_onOKClicked();
        ASSERT_TRUE(pumpUntil([&] { return !login->isSearching(); })) << typed;
        EXPECT_EQ(countExactly("GET", query), before + 1) << typed;
        EXPECT_FALSE(findLabels(login->getRootNode(), "No account has this name or address.").empty()) << typed;
    }
}

// Walks the password panel through a failed check and then a reset, both without leaving the
// panel. The reset has to go to the account that the earlier search found, and its success swaps
// the error and the forgot button for the sent label.
TEST_F(SignInTest, AWrongPasswordShowsTheInvalidLabelAndTheForgotButtonSendsTheReset)
{
    setAccounts(kAlice);
    auto* password = reachPasswordPanel("alice");
    ASSERT_NE(password, nullptr);
    // The id was taken from the service's answer to the login search. The reset below puts it into
    // its address, so a wrong id here would reset another account.
    EXPECT_EQ(password->getAccountId(), 7);
    password->setPasswordText("wrong");
    password->checkUserCredentials();
    // Searches the panel's tree again at each call, so it can serve as a condition while frames
    // are pumped.
    auto visible = [&](const std::string& text) { return !findLabels(password->getRootNode(), text).empty(); };
    ASSERT_TRUE(pumpUntil([&] { return visible("Wrong password."); }));
    auto* forgot = findButton(password->getRootNode(), "Send me a new password");
    ASSERT_NE(forgot, nullptr);
    EXPECT_TRUE(forgot->isVisible());
    password->_resetPassword();
    ASSERT_TRUE(pumpUntil([&] { return countRequests("DELETE", "/main/v1/user/7/password") == 1; }));
    ASSERT_TRUE(pumpUntil([&] { return !forgot->isVisible(); })) << "the sent label replaces the forgot button";
    // The reset also clears the earlier error, so the player does not see a refusal next to the
    // notice that a mail was sent.
    EXPECT_FALSE(visible("Wrong password."));
    // Neither a wrong password nor a reset ends the sign-in: the completion has not been called
    // and the player can still type another password.
    EXPECT_EQ(completions, 0);
}

// Follows a store login from end to end: the ticket "abcd" maps to the store identity, the
// identity is found among the partner links of account 9, and the service grants a token for
// "storeplayer". The flow completes without asking the player anything.
TEST_F(SignInTest, AConfiguredStorePartnerSignsInWithoutAnyPanel)
{
    // The first argument is the account list, with the store identity linked under code "12". The
    // second maps the ticket's hex text to that identity. Without either one the partner login
    // would not lead to this account.
    setAccounts(R"([{"id": 9, "login": "storeplayer", "email": "s@example.test", "password": "x",
        "email_valid": true, "partners": [["12", ")" +
                    std::to_string(kStoreId) + R"("]]}])",
                R"({"abcd": ")" + std::to_string(kStoreId) + "\"}");
    // The partner has to be registered before the flow starts, since the flow looks for a partner
    // login first and shows a panel when there is none.
    registerStore(kStoreId);
    startSignIn(true);
    ASSERT_TRUE(pumpUntil([&] { return completions == 1; }));
    ASSERT_NE(finalToken, nullptr);
    // The private scope is what the account settings need later, so a token without it would not
    // count as a signed-in player.
    EXPECT_TRUE(finalToken->hasScope(VRN::OAuthToken::Private));
    EXPECT_FALSE(controller()->isShown()) << "no panel was shown";
    EXPECT_EQ(settings->getStringForKey("VRNlogin", ""), "storeplayer");
}

// A store sign-in that failed: refused by the service, the panel gives the service's reason; one that got
// no answer was refused by nobody, and the panel says why it went unanswered. The log has the line
// "SSO - [<reason> - Error <code>]" as it is, and the transfer's error, when there is one, on a line of its own.
TEST_F(SignInTest, AFailedStoreSignInSaysWhyAndLogsTheServicesReason)
{
    // The account list is empty but the ticket is a valid one, so what fails in each case is the
    // cause set up in the loop and not an unknown ticket.
    setAccounts("[]", R"({"abcd": ")" + std::to_string(kStoreId) + "\"}");
    registerStore(kStoreId);
    // Refused is an answer from the service, given for a wrong client secret. The other two get no
    // answer: in one the certificate check fails, in the other nothing listens any more.
    enum class Cause { Refused, ForeignTrustStore, ServiceDown };
    struct Case {
        const char* what;
        Cause cause;
        // This is a string key, looked up when the title is compared. The message below is the
        // finished text instead, because the refused case has the service's reason formatted into
        // it.
        const char* title;
        std::string message;
        // The whole expected log line. When nobody answered, reason and code are both empty, which
        // leaves "SSO - [ - Error ]" with its spaces.
        const char* reasonLine;
    };
    // The expected texts come from the string pool, so rewording a translation does not break the
    // test. What is checked is which key the panel picks.
    auto* pool = gx::GXStringPool::sharedInstance();
    // The case with the service down has to come last: it stops the server, and the loop does not
    // start it again.
    const Case cases[] = {
        {"refused by the service", Cause::Refused, "LoginError_Title",
         VRN::StringUtils::format(pool->stdStringForKey("LoginError_MessageFormat").c_str(), "bad client"),
         "SSO - [bad client - Error invalid_client]"},
        {"a foreign trust store", Cause::ForeignTrustStore, "SecureConnectionError_Title",
         pool->stdStringForKey("SecureConnectionError_Message"), "SSO - [ - Error ]"},
        {"the service down", Cause::ServiceDown, "AccountServiceUnreachable_Title",
         pool->stdStringForKey("SignIn_ServiceUnreachable_Message"), "SSO - [ - Error ]"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto& downloads = VRN::DownloadManagerCurl::getInstance();
        // The second certificate is put in place of the authority that the server's certificate is
        // checked against, so the connection breaks off before a request can be answered. The
        // other cases get the matching file, which also undoes the change of an earlier round.
        downloads.setCAFilePath(c.cause == Cause::ForeignTrustStore ? wstest::certificates().secondCert()
                                                                    : wstest::certificates().caFile());
        // Set in each round, so the wrong secret of the refused case does not leak into the two
        // after it.
        VRN::WebServiceSettings::setOAuthClientSecret(c.cause == Cause::Refused ? "not-the-secret" : "test-secret");
        if (c.cause == Cause::ServiceDown)
            server->stop();
        // The counter runs on over several sign-ins, so it is set back here to let the wait for 1
        // below mean this round's completion.
        completions = 0;
        // Capturing begins before the sign-in starts and ends with the round, so lines of one case
        // are not counted in the next.
        testsupport::LogCapture logs;
        startSignIn(true);
        auto* shown = waitPanel<SimpleMessagePanel>();
        ASSERT_NE(shown, nullptr) << "nothing was said";
        EXPECT_EQ(shown->getTitle(), pool->stdStringForKey(c.title));
        EXPECT_EQ(shown->getMessage(), c.message);
        if (c.cause != Cause::Refused)
            keepScreenshot(std::string("signin-unanswered-") +
                           (c.cause == Cause::ServiceDown ? "service-down" : "trust-store"));
        std::vector<std::string> reasonLines, transferLines;
        // rfind with position 0 matches at the start of the line only, so it works as a "starts
        // with" test. A line that merely contains the prefix further on is not collected.
        for (const auto& line : logs.lines()) {
            if (line.text.rfind("SSO - [", 0) == 0)
                reasonLines.push_back(line.text);
            if (line.text.rfind("SSO - partner login transfer: ", 0) == 0)
                transferLines.push_back(line.text);
        }
        // Comparing whole lists demands exactly one such line: a reason logged twice fails just as
        // a missing one does.
        EXPECT_EQ(reasonLines, std::vector<std::string>{c.reasonLine});
        if (c.cause != Cause::Refused) {
            ASSERT_EQ(transferLines.size(), 1u) << "the transfer's error is not logged";
            // Checks that some error text follows the prefix, without fixing its wording, which
            // belongs to the transfer library.
            EXPECT_GT(transferLines[0].size(), std::string("SSO - partner login transfer: ").size());
        }
        // Closing the message is what completes the flow, with a null token. Until the click the
        // player is still reading and no completion may be reported.
        shown->_onButtonClicked();
        ASSERT_TRUE(pumpUntil([&] { return completions == 1; }));
        EXPECT_EQ(finalToken, nullptr);
        // The finished flow is released and a few frames run before the next round, so its panel
        // cannot be mistaken for the next one by waitPanel.
        flow.reset();
        pump(3);
    }
    // The download manager is one shared instance that outlives this test, so its trust store is
    // set back for the tests after it.
    VRN::DownloadManagerCurl::getInstance().setCAFilePath(wstest::certificates().caFile());
}

// An account name with control characters from the service is not kept as the stored login.
TEST_F(SignInTest, AnAccountNameWithControlCharactersIsNotStored)
{
    for (const char* login : {R"(store\r\nplayer)", R"(store\tplayer)", R"(store\u0000player)"}) {
        SCOPED_TRACE(login);
        // Emptied in each round, so the empty value found at the end is the result of this round's
        // sign-in.
        settings->setStringForKey("VRNlogin", "");
        setAccounts(R"([{"id": 9, "login": ")" + std::string(login) +
                        R"(", "email": "s@example.test", "password": "x", "email_valid": true, "partners": [["12", ")" +
                        std::to_string(kStoreId) + R"("]]}])",
                    R"({"abcd": ")" + std::to_string(kStoreId) + "\"}");
        registerStore(kStoreId);
        completions = 0;
        startSignIn(true);
        // The sign-in itself still completes with such a name. What is held back is the name in
        // the settings.
        ASSERT_TRUE(pumpUntil([&] { return completions == 1; }));
        EXPECT_EQ(settings->getStringForKey("VRNlogin", ""), "");
    }
}

TEST_F(SignInTest, WithoutAStorePartnerAnInteractiveStartAsksWhetherThePlayerHasAnAccount)
{
    setAccounts(kAlice);
    // Id 0 registers the partner but leaves its store not running. The partner is therefore known
    // and yet cannot authenticate, which differs from having no partner at all.
    registerStore(0);
    // Confirms the precondition first: if the partner could authenticate, the flow would try its
    // login and the panel expected below would not be the first step.
    EXPECT_FALSE(VRN::SSOPartner::getRegisteredPartners().front()->canAuthenticate());
    startSignIn(true);
    EXPECT_NE(waitPanel<AlreadyPlayedPanel>(), nullptr);
    EXPECT_EQ(countRequests("POST", "/main/v2/oauth/token"), 0) << "no partner login was tried";
}

// Signs alice in three times with her invalid address. On day 50000 she declines the question, on
// day 50006 six days have passed and it stays away, and on day 50007 the difference reaches seven
// and it is asked again.
TEST_F(SignInTest, TheEmailQuestionDeclinedOnDayDIsAskedAgainFromDayDPlus7)
{
    setAccounts(R"([{"id": 7, "login": "alice", "email": "", "password": "secret-pw", "email_valid": false}])");
    int64_t today = 50000;
    // The controller takes its day from this replaceable function. The lambda refers to the local
    // variable, so assigning to `today` moves the controller's calendar without touching the
    // clock.
    gx::extension::SSOController::today = [&] { return today; };
    // Runs a complete password sign-in and tells whether the e-mail question is open afterwards.
    // It also returns false when the password panel was not reached, so the round that expects no
    // question relies on the other rounds to show that signing in works.
    auto signInAndSeeQuestion = [&]() -> bool {
        auto* password = reachPasswordPanel("alice");
        if (!password)
            return false;
        password->setPasswordText("secret-pw");
        password->checkUserCredentials();
        const int before = countRequests("GET", "/main/v1/user/me");
        // The result of this wait is not looked at. With the question open the controller stays
        // shown and the condition does not become true; without it the controller closes. The
        // lookup after a few more frames gives the answer.
        pumpUntil([&] { return countRequests("GET", "/main/v1/user/me") > before && !controller()->isShown(); });
        pump(20);
        return panel<EmailPanel>() != nullptr;
    };
    ASSERT_TRUE(signInAndSeeQuestion()) << "an invalid e-mail is asked for";
    panel<EmailPanel>()->_onCancelClicked();
    // Declining stores the day stamp itself, and the later rounds are measured against this value.
    EXPECT_EQ(settings->getLongLongForKey("userSkippedAskEmailPanel_LastDialogDate", 0), 50000);
    // Ends what is left of this sign-in, so the next round starts from the beginning and does not
    // find the old panels.
    controller()->_onCancelClicked();
    for (const auto& [day, asked] : std::vector<std::pair<int64_t, bool>>{{50006, false}, {50007, true}}) {
        today = day;
        pump(20);
        EXPECT_EQ(signInAndSeeQuestion(), asked) << "day " << day;
        controller()->_onCancelClicked();
        pump(20);
    }
}

// A second confirmation while a search runs cancels the first search and starts another. Both
// disabled the buttons, so both have to release them, the cancelled one included.
TEST_F(SignInTest, ASearchCancelledByANewOneGivesTheButtonsBack)
{
    setAccounts(kAlice);
    startSignIn(true);
    ASSERT_NE(waitPanel<AlreadyPlayedPanel>(), nullptr);
    panel<AlreadyPlayedPanel>()->_onYesClicked();
    auto* login = waitPanel<LoginPanel>();
    ASSERT_NE(login, nullptr);
    login->setLoginText("nobody");
    login->_onOKClicked();
    login->_onOKClicked(); // Return again while the first search runs
    ASSERT_TRUE(pumpUntil([&] { return !login->isSearching(); }));
    auto* next = findButton(login->getRootNode(), "Next");
    ASSERT_NE(next, nullptr);
    // If the cancelled search did not release its hold, the button would stay disabled here
    // although no search is running any more.
    EXPECT_TRUE(next->isEnabled());
}

namespace {

// Bob has no link, so a store identity can be added to his account. Carol holds one under the same
// partner code, and the word "OTHER" is replaced by the real identity in the test where bob's link
// must collide with hers.
const char* kBobAndCarol = R"([{"id": 42, "login": "bob", "email": "bob@example.test", "password": "bob-pw",
  "email_valid": true, "partners": []},
  {"id": 43, "login": "carol", "email": "carol@example.test", "password": "carol-pw", "email_valid": true,
  "partners": [["12", "OTHER"]]}])";

} // namespace

// Opens the account settings for a signed-in player and keeps what they report back. Tests that
// reopen the settings cancel the old ones first and can rely on the token staying in the gate
// between the two.
class AccountsPanelTest : public SignInTest {
protected:
    // The permission manager is set up after the base fixture and destroyed before it, so it lives
    // within the fixture's lifetime. The panel's partner rows depend on it.
    void SetUp() override
    {
        SignInTest::SetUp();
        VRN::PermissionManager::init();
    }
    void TearDown() override
    {
        VRN::PermissionManager::destroy();
        SignInTest::TearDown();
    }
    // Signs "bob" in (a private token in the gate) and opens his account settings: the panel once it
    // shows his account details, or at once when `loaded` is false.
    SSOAccountsPanel* openAsBob(bool loaded = true)
    {
        auto gate = authentication::AuthenticationManager::getOAuthGate();
        bool done = false;
        // The callback writes to locals of this method, so the wait below must not be left out. A
        // refused login passes a null token: nothing is added to the gate, but `done` is still set
        // so that the wait ends.
        gate->loginWithPassword("bob", "bob-pw", [&](std::shared_ptr<VRN::OAuthToken> token) {
            if (token)
                gate->addToken(token, true);
            bobToken = token;
            done = true;
        });
        EXPECT_TRUE(pumpUntil([&] { return done; }));
        return openAccounts(loaded);
    }
    // The account settings of the player signed in, as openAsBob gives them.
    SSOAccountsPanel* openAccounts(bool loaded = true)
    {
        // The callback tells whether the settings closed because the player signed out. It writes
        // to the fixture, so reopening and closing within one test keeps the latest answer in
        // signedOut.
        accounts = kvapp::openAccountSettings([this](bool out) {
            signedOut = out;
            ++closings;
        });
        // The settings are held by a more general type, so a cast is needed to reach the
        // controller and its current panel. If the cast or the controller gives null, the search
        // below finds nothing and the method returns null.
        auto* c = kvapp::signInController(dynamic_cast<authentication::SignInFlow*>(accounts.get()));
        SSOAccountsPanel* found = nullptr;
        // The wait's result is dropped, so after a timeout the last value of `found` is returned:
        // null without a panel, or a panel whose details did not arrive. Callers check the pointer
        // and then the contents they need.
        pumpUntil([&] {
            found = c ? dynamic_cast<SSOAccountsPanel*>(c->fPanel.get()) : nullptr;
            // The user id stays 0 until the account service has answered, which makes it the sign
            // that the details are filled in.
            return found && (!loaded || found->getUserId() != 0);
        });
        return found;
    }

    // Kept so that tests can look for the token in an address or a log, or have the server revoke
    // it.
    std::shared_ptr<VRN::OAuthToken> bobToken;
    bool signedOut = false;
    int closings = 0;
};

// Bob starts without a link while the store partner is signed in, so the row offers the link. The
// click sends one PUT, and the row then changes to the linked identity without the panel being
// opened again.
TEST_F(AccountsPanelTest, ShowsTheAccountNumberAndLinksTheStoreIdentityWithAnAdd)
{
    setAccounts(kBobAndCarol);
    registerStore(kStoreId);
    auto* panel = openAsBob();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(findLabels(panel->getRootNode(), "# 42").size(), 1u);
    EXPECT_EQ(findLabels(panel->getRootNode(), "bob@example.test").size(), 1u);
    auto* link = findButton(panel->getRootNode(), "Link");
    ASSERT_NE(link, nullptr);
    EXPECT_TRUE(link->isVisible()) << "an authenticated store identity not linked yet offers the link";
    panel->_onLinkPartner1Clicked();
    ASSERT_TRUE(pumpUntil([&] { return countRequests("PUT", "/main/v1/user/me/link") == 1; }));
    // Linking and other changes of a link share one address, so the method and path alone do not
    // prove what was asked. The body has to name the "add" action.
    for (const auto& r : server->requests()) {
        if (r.method == "PUT") {
            EXPECT_NE(r.body.find("\"add\""), std::string::npos) << r.body;
        }
    }
    ASSERT_TRUE(pumpUntil([&] { return !findLabels(panel->getRootNode(), std::to_string(kStoreId)).empty(); }))
        << "after the link the row shows the linked identity";
}

namespace {

// A partner in the state a case gives it; its login is never asked for here.
class ScriptedPartner : public VRN::SSOPartner {
public:
    // By default the partner is signed in, can authenticate and has no identity left to choose. A
    // case overrides just what it is about.
    struct State {
        std::string code, userId;
        bool authenticated = true, canAuthenticate = true, choice = false;
    };
    explicit ScriptedPartner(State state) : _state(std::move(state)) {}
    std::string getPartnerName() const override { return "Test"; }
    std::string getDisplayName() const override { return "Test"; }
    std::string getListIconName() const override { return ""; }
    std::string getIconName() const override { return ""; }
    std::string getPartnerCode() const override { return _state.code; }
    std::string getPartnerUserId() const override { return _state.userId; }
    // The prefix keeps the displayed name apart from the bare id, so a row that showed "ID-A"
    // instead of "name of ID-A" would be noticed.
    std::string getPartnerUserName() const override { return "name of " + _state.userId; }
    std::string getPartnerLinkId() const override { return ""; }
    bool isListedInEmailPanel() const override { return false; }
    bool isAuthenticated() const override { return _state.authenticated; }
    void authenticate(AuthCompletion completion) override
    {
        if (completion)
            completion(this, false);
    }
    void authenticateSilently() override {}
    bool canAuthenticate() const override { return _state.canAuthenticate; }
    bool hasPlatformUserIdChoice() const override { return _state.choice; }
    bool providesUserInfo() const override { return false; }
    std::vector<std::string> getFriends() const override { return {}; }
    void createLoginWebService(const std::string&, const std::string&, ServiceCompletion) override {}

private:
    State _state;
};

// The nodes of a partner row by their role, row 1 or 2.
std::vector<std::pair<std::string, gx::GXNode*>> partnerRow(gx::GXNode* root, int row)
{
    const std::string n = std::to_string(row);
    // The order of this table is also the order of the roles in visibleRoles, so the expected
    // strings in the cases must follow it: "settingsText warning settings", not "warning
    // settingsText settings".
    const std::pair<const char*, std::string> names[] = {{"label", "partner_label" + n},
                                                         {"rationale", "partner_rationale_message" + n},
                                                         {"settingsText", "partner_settings_message" + n},
                                                         {"partnerLogin", "partner_login" + n},
                                                         {"check", "partner_check" + n},
                                                         {"warning", "partner_warning" + n},
                                                         {"link", "partner_link_button_" + n},
                                                         {"unlink", "partner_unlink_button_" + n},
                                                         {"repair", "partner_repair_button_" + n},
                                                         {"settings", "partner_settings_button_" + n},
                                                         {"login", "partner_login_button_" + n}};
    std::vector<std::pair<std::string, gx::GXNode*>> nodes;
    for (const auto& [role, name] : names)
        nodes.emplace_back(role, gftest::firstNamed(root, name));
    return nodes;
}

// The roles of the row's visible nodes, in the order above, joined by spaces.
std::string visibleRoles(gx::GXNode* root, int row)
{
    std::string shown;
    for (const auto& [role, node] : partnerRow(root, row))
        if (node && node->isVisible())
            shown += (shown.empty() ? "" : " ") + role;
    return shown;
}

} // namespace

// A partner's row shows what the account holds for it (a link to this
// identity, to another one, or none) as far as the partner is signed in and
// the platform lets it be linked: granted (G) without an identity to choose
// (C), or else with a rationale to give (R) or only through the settings.
// The first row that offers a plain link ends the refresh: the row under it
// stays empty; else it shows its partner (not signed in: its login).
TEST_F(AccountsPanelTest, APartnerRowShowsExactlyWhatItsLinkAndThePermissionAllow)
{
    // These say how the account's stored link compares with the partner's identity. The account
    // holds code "77" with "ID-A"; None is reached by giving the partner a code the account does
    // not have, Other by giving it a different id.
    enum Link { None, Same, Other };
    // manager tells whether a permission manager is installed at all; G, R and C are the states
    // named above the test. A tells whether the partner is signed in, and canAuthenticate whether
    // a sign-in with it can be offered.
    struct Case {
        bool manager, G, R, C;
        Link link;
        bool A, canAuthenticate;
        std::string shown;      // roles of row 1's visible nodes
        const char* messageKey; // the text of its message, when one shows
    };
    const char* linkWhy = "LoginSettingsPanel_LinkRationaleMessage";
    const char* linkSettings = "LoginSettingsPanel_LinkSettingsMessage";
    const char* repairWhy = "LoginSettingsPanel_RepairRationaleMessage";
    const char* repairSettings = "LoginSettingsPanel_RepairSettingsMessage";
    // An identity that is already linked shows the same four nodes in all eight permission
    // combinations, since nothing is left to ask permission for.
    const std::string linked = "label partnerLogin check unlink";
    // clang-format off
    const Case cases[] = {
        // manager G      R      C      link   A      canAuth  row 1 shows
        {true,  true,  false, false, None,  true,  true,  "label link", nullptr},
        {true,  true,  true,  false, None,  true,  true,  "label link", nullptr},
        {true,  true,  false, true,  None,  true,  true,  "settingsText settings", linkSettings},
        {true,  true,  true,  true,  None,  true,  true,  "rationale link", linkWhy},
        {true,  false, false, false, None,  true,  true,  "settingsText settings", linkSettings},
        {true,  false, true,  false, None,  true,  true,  "rationale link", linkWhy},
        {true,  false, false, true,  None,  true,  true,  "settingsText settings", linkSettings},
        {true,  false, true,  true,  None,  true,  true,  "rationale link", linkWhy},
        {true,  true,  false, false, Same,  true,  true,  linked, nullptr},
        {true,  true,  true,  false, Same,  true,  true,  linked, nullptr},
        {true,  true,  false, true,  Same,  true,  true,  linked, nullptr},
        {true,  true,  true,  true,  Same,  true,  true,  linked, nullptr},
        {true,  false, false, false, Same,  true,  true,  linked, nullptr},
        {true,  false, true,  false, Same,  true,  true,  linked, nullptr},
        {true,  false, false, true,  Same,  true,  true,  linked, nullptr},
        {true,  false, true,  true,  Same,  true,  true,  linked, nullptr},
        {true,  true,  false, false, Other, true,  true,  "label warning", nullptr},
        {true,  true,  true,  false, Other, true,  true,  "label warning", nullptr},
        {true,  true,  false, true,  Other, true,  true,  "settingsText warning settings", repairSettings},
        {true,  true,  true,  true,  Other, true,  true,  "rationale warning repair", repairWhy},
        {true,  false, false, false, Other, true,  true,  "settingsText warning settings", repairSettings},
        {true,  false, true,  false, Other, true,  true,  "rationale warning repair", repairWhy},
        {true,  false, false, true,  Other, true,  true,  "settingsText warning settings", repairSettings},
        {true,  false, true,  true,  Other, true,  true,  "rationale warning repair", repairWhy},
        // Not signed in with the partner: its login when it can be had, whatever the link.
        {true,  true,  false, false, None,  false, true,  "label login", nullptr},
        {true,  true,  false, false, Same,  false, true,  "label login", nullptr},
        {true,  true,  false, false, Other, false, true,  "label login", nullptr},
        {true,  true,  false, false, None,  false, false, "label", nullptr},
        {true,  true,  false, false, Same,  false, false, "label", nullptr},
        {true,  true,  false, false, Other, false, false, "label", nullptr},
        // No permission manager: nothing granted, no rationale.
        {false, false, false, false, None,  true,  true,  "settingsText settings", linkSettings},
        {false, false, false, false, Other, true,  true,  "settingsText warning settings", repairSettings},
    };
    // clang-format on
    setAccounts(R"([{"id": 42, "login": "bob", "email": "bob@example.test", "password": "bob-pw",
      "email_valid": true, "partners": [["77", "ID-A"]]}])");
    // Signs bob in once. The rounds below reopen the settings with the token already in the gate,
    // so none of them logs in again.
    auto* first = openAsBob();
    ASSERT_NE(first, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "manager " << c.manager << " G " << c.G << " R " << c.R << " C " << c.C << " link " << c.link
                     << " A " << c.A << " canAuthenticate " << c.canAuthenticate);
        // The panel is closed and released before the permission manager and the partners behind
        // its rows are replaced, so no open panel works with objects that are gone.
        accounts->cancel();
        accounts.reset();
        pump(5);
        VRN::PermissionManager::destroy();
        // Without a manager nothing is installed after the destroy above, which gives the two last
        // cases their state.
        if (c.manager)
            VRN::PermissionManager::install(std::make_unique<testsupport::ScriptedPermissions>(c.G, c.R));
        VRN::SSOPartner::clearRegisteredPartners();
        // Turns the case's link into an identity. None becomes code "78", which the account lacks;
        // Same becomes "77" with "ID-A", as stored; Other becomes "77" with "ID-B", which differs
        // from the stored id.
        VRN::SSOPartner::registerPartner(std::make_unique<ScriptedPartner>(ScriptedPartner::State{
            c.link == None ? "78" : "77", c.link == Other ? "ID-B" : "ID-A", c.A, c.canAuthenticate, c.C}));
        // The second partner is the same in all rounds: no link, not signed in, but able to
        // authenticate. Its row can thus show just "label login", or nothing when the first row
        // ended the refresh.
        VRN::SSOPartner::registerPartner(
            std::make_unique<ScriptedPartner>(ScriptedPartner::State{"79", "ID-C", false, true, false}));
        auto* panel = openAccounts();
        ASSERT_NE(panel, nullptr);
        gx::GXNode* root = panel->getRootNode();
        // visibleRoles skips null nodes, so a node renamed in the layout would look like a hidden
        // one. This check tells the two apart before the strings are compared.
        for (int row : {1, 2})
            for (const auto& [role, node] : partnerRow(root, row))
                ASSERT_NE(node, nullptr) << "row " << row << " has no " << role;
        EXPECT_EQ(visibleRoles(root, 1), c.shown);
        for (const auto& [role, node] : partnerRow(root, 1)) {
            if (!node->isVisible())
                continue;
            if (role == "rationale" || role == "settingsText") {
                // A visible message needs a key in the table. Without this check a row that
                // wrongly shows a text would pass a null key to the string pool.
                ASSERT_NE(c.messageKey, nullptr);
                EXPECT_EQ(sitest::labelText(node), gx::GXStringPool::sharedInstance()->stdStringForKey(c.messageKey));
            }
            if (role == "partnerLogin") {
                EXPECT_EQ(sitest::labelText(node), "name of ID-A");
            }
        }
        // A plain link is offered when the permission is granted, no identity is to be chosen, the
        // partner is signed in and the account has no link. That holds for the first two cases of
        // the table; in the others the second row is filled.
        const bool ends = c.manager && c.G && !c.C && c.link == None && c.A;
        EXPECT_EQ(visibleRoles(root, 2), ends ? "" : "label login") << "the row under it";
    }
}

// Bob tries to link an identity that carol already holds. The service refuses, and the player has
// to learn which account has it, so the name is looked for on screen.
TEST_F(AccountsPanelTest, ALinkRefusedWithApi012NamesTheOtherAccount)
{
    // carol holds the store identity "OTHER": the machine's store identity is made the same.
    setAccounts(
        std::string(kBobAndCarol).replace(std::string(kBobAndCarol).find("OTHER"), 5, std::to_string(kStoreId)));
    // With the replacement above, carol's link now carries this machine's store identity, so bob's
    // link request is bound to collide.
    registerStore(kStoreId);
    auto* panel = openAsBob();
    ASSERT_NE(panel, nullptr);
    panel->_onLinkPartner1Clicked();
    bool named = false;
    ASSERT_TRUE(pumpUntil([&] {
        // The whole scene is searched, because the message box does not belong to the panel's own
        // tree. `named` keeps its value once set, so a later node without the name does not clear
        // it.
        sitest::visit(scene, [&](gx::GXNode* node) {
            named = named || sitest::labelText(node).find("carol") != std::string::npos;
        });
        return named;
    })) << "the box names the account the identity is linked to";
}

// Covers the failure in transport: with the server stopped, the details request gets no answer,
// which says nothing about the token, so the player stays signed in. A token the service refuses
// is handled in the test of the account that is no longer accepted.
TEST_F(AccountsPanelTest, ARefusedTokenSignsOutButATransportFailureKeepsTheAccount)
{
    setAccounts(kBobAndCarol);
    auto* panel = openAsBob();
    ASSERT_NE(panel, nullptr);
    // The server goes away: the account stays.
    testsupport::LogCapture logs;
    // Stopped after the login and before the settings are opened again, so the request that fails
    // is the one for the account details.
    server->stop();
    accounts->cancel();
    accounts = kvapp::openAccountSettings([this](bool out) { signedOut = out; });
    // The log line shows that the failure has been dealt with. Checking signedOut earlier would
    // prove nothing, as the request might still be running; the frames after it leave room for a
    // late sign-out.
    ASSERT_TRUE(pumpUntil([&] { return logs.has("SSOAccountsPanel - UserDetailsEndpoint - "); }));
    pump(10);
    EXPECT_FALSE(signedOut);
    EXPECT_TRUE(authentication::AuthenticationManager::getOAuthGate()->hasTokenForScope(VRN::OAuthToken::Private));
}

// While the account service has not answered, the panel's login, number and
// e-mail stay empty; its answer fills them.
TEST_F(AccountsPanelTest, TheAccountTextsStayEmptyWhileTheDetailsLoad)
{
    setAccounts(kBobAndCarol);
    // While a file of this name lies beside the record file, the server records the details
    // request but keeps its answer back. It has to exist before the panel opens, or the answer
    // could arrive first.
    const std::string hold = server->recordFile() + ".hold-me";
    testsupport::writeFile(hold, "");
    // Called with false because the details cannot arrive yet; waiting for the user id would run
    // until the timeout.
    auto* panel = openAsBob(false);
    ASSERT_NE(panel, nullptr);
    // The request has reached the server, so the empty texts checked below belong to the time of
    // waiting and not to a moment before anything was asked.
    ASSERT_TRUE(pumpUntil([&] { return countRequests("GET", "/main/v1/user/me") == 1; }));
    pump(5);
    EXPECT_TRUE(panel->isRequesting());
    ASSERT_NE(panel->getLoginNameLabel(), nullptr);
    EXPECT_EQ(sitest::labelText(panel->getLoginNameLabel()), "");
    EXPECT_TRUE(findLabels(panel->getRootNode(), "# 42").empty());
    EXPECT_TRUE(findLabels(panel->getRootNode(), "bob@example.test").empty());
    // Removing the file releases the answer, and the same open panel then fills in its texts.
    std::filesystem::remove(hold);
    ASSERT_TRUE(pumpUntil([&] { return panel->getUserId() == 42; }));
    EXPECT_EQ(sitest::labelText(panel->getLoginNameLabel()), "bob");
    EXPECT_EQ(findLabels(panel->getRootNode(), "# 42").size(), 1u);
}

TEST_F(AccountsPanelTest, AnAccountTheServiceNoLongerAcceptsIsSignedOut)
{
    setAccounts(kBobAndCarol);
    auto* panel = openAsBob();
    ASSERT_NE(panel, nullptr);
    // The server reads the tokens to be refused from this file. The settings are then opened
    // again, so that the details are requested with the token that has just been revoked.
    testsupport::writeFile(server->recordFile() + ".revoked", bobToken->accessToken + "\n");
    accounts->cancel();
    accounts = kvapp::openAccountSettings([this](bool out) { signedOut = out; });
    ASSERT_TRUE(pumpUntil([&] { return signedOut; }));
    // Reporting the sign-out is not enough: the token must have left the gate too, or the next
    // start would use it again.
    EXPECT_FALSE(authentication::AuthenticationManager::getOAuthGate()->hasTokenForScope(VRN::OAuthToken::Private));
}

TEST_F(SignInTest, ASignOutOutsideAnySceneStillReportsIt)
{
    // No private token can be had: the account settings sign out at once, before any panel is shown.
    setAccounts(kAlice);
    // Set from the callback, which receives true for a sign-out. Alice exists at the service, but
    // nobody has signed in during this test.
    bool signedOut = false;
    accounts = kvapp::openAccountSettings([&](bool out) { signedOut = out; });
    ASSERT_TRUE(pumpUntil([&] { return signedOut; }));
}

// The profile opens outside, over https both ways, through an opener given
// the address as its one argument; the address, which carries the token,
// is written to no log.
TEST_F(AccountsPanelTest, TheProfileOpensInTheBrowserOverHttpsWithoutLoggingItsAddress)
{
    setAccounts(kBobAndCarol);
    auto* panel = openAsBob();
    ASSERT_NE(panel, nullptr);
    const std::string opener = root + "/opener.sh", opened = root + "/opened.txt";
    // The script writes the number of its arguments and then each argument on a line of its own.
    // An address split by a shell would show as a count above 1 and as further lines.
    testsupport::writeFile(opener, "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > '" + opened + "'\n");
    // The opener is run as a program, so the script needs its execute bit; 0700 gives it to the
    // owner alone.
    ASSERT_EQ(0, ::chmod(opener.c_str(), 0700));
    VRN::setBrowserCommand(opener);
    testsupport::LogCapture logs;
    panel->_onEditAccountButtonClicked();
    ASSERT_TRUE(pumpUntil([] { return !gx::extension::MessageBoxController::shownMessageBoxes().empty(); }))
        << "the player is asked before the browser opens";
    // The right button is the one that agrees to leave the program. The box was opened last, hence
    // back().
    gx::extension::MessageBoxController::shownMessageBoxes().back()->_onRightClicked();
    // The shell creates the output file before printf fills it, so the wait is for contents and
    // not for the file's existence.
    ASSERT_TRUE(pumpUntil([&] { return !testsupport::readFile(opened).empty(); })) << "the opener never ran";
    // The browser command is a setting of the whole process, so the script is replaced again
    // before the checks, which may end the test early.
    VRN::setBrowserCommand("xdg-open");
    std::istringstream lines(testsupport::readFile(opened));
    std::string count, address;
    std::getline(lines, count);
    std::getline(lines, address);
    EXPECT_EQ(count, "1") << "one argument, no shell";
    EXPECT_EQ(address.rfind("https://", 0), 0u) << address;
    EXPECT_NE(address.find("access_token=" + bobToken->accessToken), std::string::npos) << address;
    EXPECT_NE(address.find("returnto=https%3A%2F%2F"), std::string::npos) << "the way back is https too: " << address;
    // The token gives access to the account, so the captured records are searched for the token
    // itself and not for one particular form of the address.
    for (const std::string& line : logs.records())
        EXPECT_EQ(line.find(bobToken->accessToken), std::string::npos) << line;
}

// The developer line under the buttons starts with the store's id of the application and the version
// (the version alone when the id is set empty), then whether the store's client runs; its box holds both
// lines (none cut off).
TEST_F(AccountsPanelTest, TheDeveloperLineShowsTheStoreIdTheVersionAndTheDistributionWhole)
{
    setAccounts(kBobAndCarol);
    const std::string version = VRN::getVersionString();
    // The store's identity decides the distribution: 0 leaves the store not running and gives
    // "Direct", while kStoreId gives "Steam".
    struct Case {
        const char* storeId; // null: unset
        uint64_t store;
        std::string firstLine, distribution;
    };
    // A missing id and an empty one are different cases. Unset gives the placeholder text and a
    // dash before the version; set to the empty string, it drops both and leaves the version
    // alone.
    const Case cases[] = {{nullptr, 0, "non apple app id - " + version, "Direct"},
                          {"kv-store-1234", kStoreId, "kv-store-1234 - " + version, "Steam"},
                          {"", 0, version, "Direct"}};
    auto* settings = VRN::ApplicationBaseSettings::sharedSettings();
    ASSERT_NE(settings, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.firstLine);
        if (c.storeId)
            settings->setStringForKey("storeAppId", c.storeId);
        else
            settings->removeKey("storeAppId");
        // Partners stay registered between rounds, so the previous store has to go before the next
        // one is added, or the distribution could come from the wrong one.
        VRN::SSOPartner::clearRegisteredPartners();
        registerStore(c.store);
        auto* panel = openAsBob();
        ASSERT_NE(panel, nullptr);
        const std::string text = c.firstLine + "\nLinux - " + c.distribution;
        const auto labels = findLabels(panel->getRootNode(), text);
        ASSERT_EQ(labels.size(), 1u) << text;
        auto* label = static_cast<gx::GXLabelTTF*>(labels.front());
        const gx::GXSize box = label->getDimensions();
        // Renders the same text with the label's width, font and size but with height 0, which
        // sets no limit. The image's height is what the lines really need, and a box lower than
        // that would cut them.
        auto unbounded = gx::GXObjectPtr<gx::GXImage>::adopt(new gx::GXImage());
        ASSERT_TRUE(unbounded->initWithString(text.c_str(), int(box.width), 0, gx::GXImage::kAlignCenter,
                                              label->getFontName().c_str(), int(label->getFontSize())));
        EXPECT_LE(unbounded->getHeight(), box.height) << "the box cuts the text's lines";
        accounts->cancel();
        accounts.reset();
        pump(5);
    }
    // The shared settings outlive the test, so the key is removed to leave the id unset for
    // others.
    settings->removeKey("storeAppId");
}

// The short developer line opens the long text, with the device's push
// token, on a touch; the text box keeps the keyboard until a click
// elsewhere, then the short line is back. The token is never logged.
TEST_F(AccountsPanelTest, ATouchOnTheDeveloperLineOpensTheLongTextUntilItLosesTheKeyboard)
{
    setAccounts(kBobAndCarol);
    // Registering a store device is offered by this derived class alone, hence the cast; it gives
    // null if another kind of manager is in use.
    auto* push = dynamic_cast<VRN::PushNotificationManagerSteam*>(&VRN::PushNotificationManager::getInstance());
    ASSERT_NE(push, nullptr);
    push->registerSteamDevice(kStoreId);
    const std::string token = push->getDeviceToken();
    // An empty token would spoil the last check, since an empty string is found in any log line at
    // position 0.
    ASSERT_FALSE(token.empty());
    testsupport::LogCapture logs;
    auto* panel = openAsBob();
    ASSERT_NE(panel, nullptr);
    // The three nodes have separate roles: the container takes the touch, the box holds the long
    // text, and the label shows the short line. Box and label take turns at being visible.
    gx::GXNode* area = gftest::firstNamed(panel->getRootNode(), "debugInfosTextBoxContainer");
    auto* box = dynamic_cast<GXMultilineTextBox*>(gftest::firstNamed(panel->getRootNode(), "debugInfosTextBox"));
    gx::GXNode* label = gftest::firstNamed(panel->getRootNode(), "debugInfosLabel");
    ASSERT_TRUE(area && box && label);
    EXPECT_FALSE(box->isVisible());
    EXPECT_TRUE(label->isVisible());
    pump(5);
    const std::string out = click(area);
    ASSERT_TRUE(pumpUntil([&] { return box->isVisible(); })) << "the touch opened nothing: " << out;
    EXPECT_EQ(0u, box->getText().find("non apple app id - " + VRN::getVersionString())) << box->getText();
    EXPECT_NE(std::string::npos, box->getText().find("\nLinux - "));
    EXPECT_NE(std::string::npos, box->getText().find("\n\nToken: " + token)) << box->getText();
    EXPECT_FALSE(label->isVisible());
    keepScreenshot("accounts-long-developer-text");
    // Clicks close to the window's corner, away from the text box. The window is focused first so
    // that the click reaches it and takes the keyboard from the box.
    xdotool("windowfocus --sync %1 mousemove --window %1 5 5 click 1");
    ASSERT_TRUE(pumpUntil([&] { return !box->isVisible(); })) << "the box kept the keyboard";
    EXPECT_TRUE(label->isVisible());
    // Done before the log is searched, so lines written while unregistering are covered as well.
    push->unregisterDevice();
    // Shows that the developer text did reach the log. Without this the search for the token could
    // pass simply because nothing had been logged.
    EXPECT_TRUE(logs.has("non apple app id - ")) << "the developer text is logged";
    for (const std::string& line : logs.records())
        EXPECT_EQ(line.find(token), std::string::npos) << line;
}

namespace {

// What is played, in the order of everything the test notes.
struct RecordingSounds : VRN::FakeSoundManager {
    explicit RecordingSounds(std::vector<std::string>& trace) : trace(trace) {}
    float play(const std::string& name, const std::string& category, bool fadeIn, bool multiple) override
    {
        // The two flags are written as digits, fade first and then multiple, so "00" at the end
        // means neither was asked for.
        trace.push_back("play " + name + " " + category + " " + std::to_string(fadeIn) + std::to_string(multiple));
        return 0.25f;
    }
    std::vector<std::string>& trace;
};

// Returns the first control button with this name. A node of the same name that is not a button
// leaves the result null and the search goes on; null at the end means there was none.
GXControlButton* buttonNamed(gx::GXNode* root, const std::string& name)
{
    GXControlButton* found = nullptr;
    sitest::visit(root, [&](gx::GXNode* node) {
        if (!found && node->getAssignedName() == name)
            found = dynamic_cast<GXControlButton*>(node);
    });
    return found;
}

} // namespace

// The message panel's button takes the caller's title for the normal state
// only: read from a layout that gives the pressed state a title of its own,
// the pressed button keeps that one.
TEST_F(SignInTest, TheMessagePanelsButtonTakesItsTitleForTheNormalStateOnly)
{
    // Declared outside the lambda, so the panel lives on after the test layouts are no longer in
    // force. They are needed just while the panel is being built.
    gx::GXObjectPtr<SimpleMessagePanel> panel;
    gftest::withLayoutsFrom(KVSIGNIN_TEST_LAYOUTS,
                            [&] { panel = SimpleMessagePanel::create("Signed in", "Welcome back.", "Close"); });
    GXControlButton* button = buttonNamed(panel->getRootNode(), "button");
    ASSERT_NE(button, nullptr);
    EXPECT_STREQ(button->getTitleForState(GXControlState::Normal)->getCString(), "Close");
    // This title stands in the test layout. If the panel set its title for all states, "Close"
    // would appear here as well.
    EXPECT_STREQ(button->getTitleForState(GXControlState::Highlighted)->getCString(), "Pressed");
    EXPECT_STREQ(button->getTitleForState(GXControlState::Disabled)->getCString(), "Close") << "falls back on normal";
    EXPECT_EQ(sitest::titleOf(button), "Close");
    // The title on display follows the state, so highlighting the button brings up the layout's
    // own text.
    button->setHighlighted(true);
    EXPECT_EQ(sitest::titleOf(button), "Pressed");
}

// Touching the third of five cells plays "ButtonClick" in "Default" once,
// with neither a fade nor a second occurrence, then hands the third id over.
TEST_F(SignInTest, TouchingAnAccountChooserCellClicksThenHandsItsIdOver)
{
    // Built directly, without a sign-in flow, and put into the scene so that its table can create
    // cells during the following frames.
    auto panel = PlatformUserIdChooserPanel::create({"first", "second", "third", "fourth", "fifth"});
    scene->addChild(panel->getRootNode());
    pump(2);
    std::vector<std::string> trace;
    panel->fChosenCallback = [&](PlatformUserIdChooserPanel*, const std::string& id) {
        trace.push_back("chosen " + id);
    };
    PlatformUserIdChooserPanelCell* third = nullptr;
    // Cells appear as the table lays itself out, so the tree is searched again after each pump
    // until the one with the id "third" exists.
    ASSERT_TRUE(pumpUntil([&] {
        sitest::visit(panel->getRootNode(), [&](gx::GXNode* node) {
            auto* cell = dynamic_cast<PlatformUserIdChooserPanelCell*>(node);
            if (cell && cell->getPlatformUserId() == "third")
                third = cell;
        });
        return third != nullptr;
    }));
    RecordingSounds sounds(trace);
    VRN::SoundManager::StandIn standIn(sounds);
    // Calls the table's handler directly, since the subject is what follows a touch and not how a
    // click finds its cell.
    panel->tableCellTouched(panel->getTableView(), third);
    EXPECT_EQ(trace, (std::vector<std::string>{"play ButtonClick Default 00", "chosen third"}));
    panel->getRootNode()->removeFromParentAndCleanup(true);
}

namespace {

// A partner that can give the player's e-mail, listed with its icon.
class ListedPartner : public VRN::SSOPartner {
public:
    std::string getPartnerName() const override { return "Listed"; }
    std::string getDisplayName() const override { return "Listed"; }
    // The name must belong to a sprite frame that is already loaded; the test looks the same name
    // up to know the expected picture.
    std::string getListIconName() const override { return "ui-button-primary.png"; }
    std::string getIconName() const override { return ""; }
    std::string getPartnerCode() const override { return "98"; }
    std::string getPartnerUserId() const override { return ""; }
    std::string getPartnerUserName() const override { return ""; }
    std::string getPartnerLinkId() const override { return ""; }
    // This answer is what gives the partner an icon on the e-mail panel. The other partners of
    // these tests return false and stay off it.
    bool isListedInEmailPanel() const override { return true; }
    bool isAuthenticated() const override { return false; }
    void authenticate(AuthCompletion completion) override
    {
        if (completion)
            completion(this, false);
    }
    void authenticateSilently() override {}
    bool providesUserInfo() const override { return false; }
    std::vector<std::string> getFriends() const override { return {}; }
    void createLoginWebService(const std::string&, const std::string&, ServiceCompletion) override {}
};

} // namespace

// Asking for the e-mail, the panel gives a listed partner's icon button the
// partner's picture for each of the control states 1, 2, 4 and 8.
TEST_F(SignInTest, TheAskEmailPanelsPartnerIconTakesItsPictureForEveryControlState)
{
    VRN::SSOPartner::registerPartner(std::make_unique<ListedPartner>());
    gx::GXSpriteFrame* picture = gx::GXSpriteFrame::spriteFrameWithName("ui-button-primary.png");
    ASSERT_NE(picture, nullptr);
    // The partner is registered before this line because the panel fills its icons while it is
    // being created.
    auto panel = EmailPanel::create(EmailPanelModeAsk);
    GXControlButton* icon = buttonNamed(panel->getRootNode(), "partner_icon1");
    ASSERT_NE(icon, nullptr);
    EXPECT_TRUE(icon->isVisible());
    for (const GXControlState state :
         {GXControlState::Normal, GXControlState::Highlighted, GXControlState::Disabled, GXControlState::Selected}) {
        SCOPED_TRACE(static_cast<int>(state));
        // The table is read directly by state, so a state without a background of its own gives
        // null. That would stay hidden if the button were asked for what it shows, as it may fall
        // back on the normal state.
        auto* own = static_cast<GXScale9Sprite*>(
            icon->getBackgroundSpriteDispatchTable()->objectForKey(static_cast<int>(state)));
        ASSERT_NE(own, nullptr) << "the state has a background of its own";
        // The picture is recognised by its size, so the check depends on the frame differing in
        // size from the background set in the layout.
        EXPECT_EQ(own->getOriginalSize(), picture->getRect().size) << "the partner's picture";
    }
}
