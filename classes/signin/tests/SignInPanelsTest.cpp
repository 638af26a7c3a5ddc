// The panels' rules and the flow's branches against the loopback account
// service: the login panel's query table, a wrong password and the reset,
// the store partner configured or not, the e-mail question declined and
// asked again from the seventh day stamp, a cancelled search giving the
// buttons back, the accounts panel ("# 42", link, API012, refused token),
// the sign-out of a controller outside any scene, and the pure rules of
// the edit-login and e-mail panels.
#include "SignInTestSupport.h"

#include "kvsignin/EditLoginPanel.h"
#include "kvsignin/EmailPanel.h"
#include "kvsignin/LoginPanel.h"
#include "kvsignin/PasswordPanel.h"
#include "kvsignin/SSOAccountsPanel.h"
#include "kvsignin/SignInPanels.h"

#include "webservices/SSOPartner.h"

#include "testsupport/Files.h"
#include "testsupport/LogCapture.h"
#include "webservices/PushNotificationManager.h"

#include "gx/GXImage.h"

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

const char* kAlice = R"([{"id": 7, "login": "alice", "email": "alice@example.test", "password": "secret-pw",
  "email_valid": true, "partners": []}])";

// A store partner with a fixed identity (ready for a partner login).
class TestStore : public VRN::StoreClient {
public:
    explicit TestStore(uint64_t id) : _id(id) {}
    bool isRunning() const override { return _id != 0; }
    bool hasUserInterface() const override { return isRunning(); }
    bool hasFriendsInterface() const override { return isRunning(); }
    uint64_t getSteamId() const override { return _id; }
    uint32_t getAuthSessionTicket(std::vector<uint8_t>& ticket) override
    {
        ticket = {0xab, 0xcd};
        return isRunning() ? 1 : 0;
    }

private:
    uint64_t _id;
};

constexpr uint64_t kStoreId = (1ull << 56) + (1ull << 52) + (1ull << 32) + 5;

void registerStore(uint64_t id)
{
    auto partner = std::make_unique<VRN::SteamSSOPartner>(1, std::make_shared<TestStore>(id));
    partner->authenticateSilently();
    VRN::SSOPartner::registerPartner(std::move(partner));
}

} // namespace

TEST(EditLoginRules, TheProposalIsCleanedAndOnlyPlainNamesAreValid)
{
    EXPECT_EQ(EditLoginPanel::cleanProposal("john.smith+games"), "johnsmithgames");
    EXPECT_EQ(EditLoginPanel::cleanProposal("a b.c+d"), "abcd");
    const std::pair<const char*, bool> names[] = {{"new_player-7", true}, {"", false},  {"with space", false},
                                                  {"dots.not", false},    {"é", false}, {"Z", true}};
    for (const auto& [name, valid] : names)
        EXPECT_EQ(EditLoginPanel::isLoginValid(name), valid) << name;
}

TEST(EmailPanelRules, TheStrengthColourFollowsTheScore)
{
    const std::pair<int, gx::gxColor3B> table[] = {
        {0, {208, 57, 40}}, {1, {208, 57, 40}}, {2, {241, 142, 69}}, {3, {145, 166, 47}}, {4, {145, 166, 47}}};
    for (const auto& [score, colour] : table) {
        const gx::gxColor3B got = EmailPanel::strengthColor(score);
        EXPECT_EQ(std::make_tuple(got.r, got.g, got.b), std::make_tuple(colour.r, colour.g, colour.b)) << score;
    }
}

TEST(DayStamps, AreYearsTimes365PlusTheDayOfTheYear)
{
    std::tm day{};
    day.tm_year = 126;
    day.tm_yday = 40;
    EXPECT_EQ(gx::extension::SSOController::dayStamp(day), 126 * 365 + 40);
}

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
    for (const auto& [typed, query] : table) {
        ASSERT_EQ(panel<LoginPanel>(), login) << "no account matches: the panel stays";
        const int before = countExactly("GET", query);
        login->setLoginText(typed);
        login->_onOKClicked();
        ASSERT_TRUE(pumpUntil([&] { return !login->isSearching(); })) << typed;
        EXPECT_EQ(countExactly("GET", query), before + 1) << typed;
        EXPECT_FALSE(findLabels(login->getRootNode(), "No account has this name or address.").empty()) << typed;
    }
}

TEST_F(SignInTest, AWrongPasswordShowsTheInvalidLabelAndTheForgotButtonSendsTheReset)
{
    setAccounts(kAlice);
    auto* password = reachPasswordPanel("alice");
    ASSERT_NE(password, nullptr);
    EXPECT_EQ(password->getAccountId(), 7);
    password->setPasswordText("wrong");
    password->checkUserCredentials();
    auto visible = [&](const std::string& text) { return !findLabels(password->getRootNode(), text).empty(); };
    ASSERT_TRUE(pumpUntil([&] { return visible("Wrong password."); }));
    auto* forgot = findButton(password->getRootNode(), "Send me a new password");
    ASSERT_NE(forgot, nullptr);
    EXPECT_TRUE(forgot->isVisible());
    password->_resetPassword();
    ASSERT_TRUE(pumpUntil([&] { return countRequests("DELETE", "/main/v1/user/7/password") == 1; }));
    ASSERT_TRUE(pumpUntil([&] { return !forgot->isVisible(); })) << "the sent label replaces the forgot button";
    EXPECT_FALSE(visible("Wrong password."));
    EXPECT_EQ(completions, 0);
}

TEST_F(SignInTest, AConfiguredStorePartnerSignsInWithoutAnyPanel)
{
    setAccounts(R"([{"id": 9, "login": "storeplayer", "email": "s@example.test", "password": "x",
        "email_valid": true, "partners": [["12", ")" +
                    std::to_string(kStoreId) + R"("]]}])",
                R"({"abcd": ")" + std::to_string(kStoreId) + "\"}");
    registerStore(kStoreId);
    startSignIn(true);
    ASSERT_TRUE(pumpUntil([&] { return completions == 1; }));
    ASSERT_NE(finalToken, nullptr);
    EXPECT_TRUE(finalToken->hasScope(VRN::OAuthToken::Private));
    EXPECT_FALSE(controller()->isShown()) << "no panel was shown";
    EXPECT_EQ(settings->getStringForKey("VRNlogin", ""), "storeplayer");
}

// A store sign-in that failed: refused by the service, the panel gives the service's reason; one that got
// no answer was refused by nobody, and the panel says why it went unanswered. The log has the line
// "SSO - [<reason> - Error <code>]" as it is, and the transfer's error, when there is one, on a line of its own.
TEST_F(SignInTest, AFailedStoreSignInSaysWhyAndLogsTheServicesReason)
{
    setAccounts("[]", R"({"abcd": ")" + std::to_string(kStoreId) + "\"}");
    registerStore(kStoreId);
    enum class Cause { Refused, ForeignTrustStore, ServiceDown };
    struct Case {
        const char* what;
        Cause cause;
        const char* title;
        std::string message;
        const char* reasonLine;
    };
    auto* pool = gx::GXStringPool::sharedInstance();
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
        downloads.setCAFilePath(c.cause == Cause::ForeignTrustStore ? wstest::certificates().secondCert()
                                                                    : wstest::certificates().caFile());
        VRN::WebServiceSettings::setOAuthClientSecret(c.cause == Cause::Refused ? "not-the-secret" : "test-secret");
        if (c.cause == Cause::ServiceDown)
            server->stop();
        completions = 0;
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
        for (const auto& line : logs.lines()) {
            if (line.text.rfind("SSO - [", 0) == 0)
                reasonLines.push_back(line.text);
            if (line.text.rfind("SSO - partner login transfer: ", 0) == 0)
                transferLines.push_back(line.text);
        }
        EXPECT_EQ(reasonLines, std::vector<std::string>{c.reasonLine});
        if (c.cause != Cause::Refused) {
            ASSERT_EQ(transferLines.size(), 1u) << "the transfer's error is not logged";
            EXPECT_GT(transferLines[0].size(), std::string("SSO - partner login transfer: ").size());
        }
        shown->_onButtonClicked();
        ASSERT_TRUE(pumpUntil([&] { return completions == 1; }));
        EXPECT_EQ(finalToken, nullptr);
        flow.reset();
        pump(3);
    }
    VRN::DownloadManagerCurl::getInstance().setCAFilePath(wstest::certificates().caFile());
}

// An account name with control characters from the service is not kept as the stored login.
TEST_F(SignInTest, AnAccountNameWithControlCharactersIsNotStored)
{
    for (const char* login : {R"(store\r\nplayer)", R"(store\tplayer)", R"(store\u0000player)"}) {
        SCOPED_TRACE(login);
        settings->setStringForKey("VRNlogin", "");
        setAccounts(R"([{"id": 9, "login": ")" + std::string(login) +
                        R"(", "email": "s@example.test", "password": "x", "email_valid": true, "partners": [["12", ")" +
                        std::to_string(kStoreId) + R"("]]}])",
                    R"({"abcd": ")" + std::to_string(kStoreId) + "\"}");
        registerStore(kStoreId);
        completions = 0;
        startSignIn(true);
        ASSERT_TRUE(pumpUntil([&] { return completions == 1; }));
        EXPECT_EQ(settings->getStringForKey("VRNlogin", ""), "");
    }
}

TEST_F(SignInTest, WithoutAStorePartnerAnInteractiveStartAsksWhetherThePlayerHasAnAccount)
{
    setAccounts(kAlice);
    registerStore(0);
    EXPECT_FALSE(VRN::SSOPartner::getRegisteredPartners().front()->canAuthenticate());
    startSignIn(true);
    EXPECT_NE(waitPanel<AlreadyPlayedPanel>(), nullptr);
    EXPECT_EQ(countRequests("POST", "/main/v2/oauth/token"), 0) << "no partner login was tried";
}

TEST_F(SignInTest, TheEmailQuestionDeclinedOnDayDIsAskedAgainFromDayDPlus7)
{
    setAccounts(R"([{"id": 7, "login": "alice", "email": "", "password": "secret-pw", "email_valid": false}])");
    int64_t today = 50000;
    gx::extension::SSOController::today = [&] { return today; };
    auto signInAndSeeQuestion = [&]() -> bool {
        auto* password = reachPasswordPanel("alice");
        if (!password)
            return false;
        password->setPasswordText("secret-pw");
        password->checkUserCredentials();
        const int before = countRequests("GET", "/main/v1/user/me");
        pumpUntil([&] { return countRequests("GET", "/main/v1/user/me") > before && !controller()->isShown(); });
        pump(20);
        return panel<EmailPanel>() != nullptr;
    };
    ASSERT_TRUE(signInAndSeeQuestion()) << "an invalid e-mail is asked for";
    panel<EmailPanel>()->_onCancelClicked();
    EXPECT_EQ(settings->getLongLongForKey("userSkippedAskEmailPanel_LastDialogDate", 0), 50000);
    controller()->_onCancelClicked();
    for (const auto& [day, asked] : std::vector<std::pair<int64_t, bool>>{{50006, false}, {50007, true}}) {
        today = day;
        pump(20);
        EXPECT_EQ(signInAndSeeQuestion(), asked) << "day " << day;
        controller()->_onCancelClicked();
        pump(20);
    }
}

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
    EXPECT_TRUE(next->isEnabled());
}

namespace {

const char* kBobAndCarol = R"([{"id": 42, "login": "bob", "email": "bob@example.test", "password": "bob-pw",
  "email_valid": true, "partners": []},
  {"id": 43, "login": "carol", "email": "carol@example.test", "password": "carol-pw", "email_valid": true,
  "partners": [["12", "OTHER"]]}])";

} // namespace

class AccountsPanelTest : public SignInTest {
protected:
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
        gate->loginWithPassword("bob", "bob-pw", [&](std::shared_ptr<VRN::OAuthToken> token) {
            if (token)
                gate->addToken(token, true);
            bobToken = token;
            done = true;
        });
        EXPECT_TRUE(pumpUntil([&] { return done; }));
        accounts = kvapp::openAccountSettings([this](bool out) {
            signedOut = out;
            ++closings;
        });
        auto* c = kvapp::signInController(dynamic_cast<authentication::SignInFlow*>(accounts.get()));
        SSOAccountsPanel* found = nullptr;
        pumpUntil([&] {
            found = c ? dynamic_cast<SSOAccountsPanel*>(c->fPanel.get()) : nullptr;
            return found && (!loaded || found->getUserId() != 0);
        });
        return found;
    }

    std::shared_ptr<VRN::OAuthToken> bobToken;
    bool signedOut = false;
    int closings = 0;
};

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
    for (const auto& r : server->requests()) {
        if (r.method == "PUT") {
            EXPECT_NE(r.body.find("\"add\""), std::string::npos) << r.body;
        }
    }
    ASSERT_TRUE(pumpUntil([&] { return !findLabels(panel->getRootNode(), std::to_string(kStoreId)).empty(); }))
        << "after the link the row shows the linked identity";
}

TEST_F(AccountsPanelTest, ALinkRefusedWithApi012NamesTheOtherAccount)
{
    // carol holds the store identity "OTHER": the machine's store identity is made the same.
    setAccounts(
        std::string(kBobAndCarol).replace(std::string(kBobAndCarol).find("OTHER"), 5, std::to_string(kStoreId)));
    registerStore(kStoreId);
    auto* panel = openAsBob();
    ASSERT_NE(panel, nullptr);
    panel->_onLinkPartner1Clicked();
    bool named = false;
    ASSERT_TRUE(pumpUntil([&] {
        sitest::visit(scene, [&](gx::GXNode* node) {
            named = named || sitest::labelText(node).find("carol") != std::string::npos;
        });
        return named;
    })) << "the box names the account the identity is linked to";
}

TEST_F(AccountsPanelTest, ARefusedTokenSignsOutButATransportFailureKeepsTheAccount)
{
    setAccounts(kBobAndCarol);
    auto* panel = openAsBob();
    ASSERT_NE(panel, nullptr);
    // The server goes away: the account stays.
    testsupport::LogCapture logs;
    server->stop();
    accounts->cancel();
    accounts = kvapp::openAccountSettings([this](bool out) { signedOut = out; });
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
    const std::string hold = server->recordFile() + ".hold-me";
    testsupport::writeFile(hold, "");
    auto* panel = openAsBob(false);
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(pumpUntil([&] { return countRequests("GET", "/main/v1/user/me") == 1; }));
    pump(5);
    EXPECT_TRUE(panel->isRequesting());
    ASSERT_NE(panel->getLoginNameLabel(), nullptr);
    EXPECT_EQ(sitest::labelText(panel->getLoginNameLabel()), "");
    EXPECT_TRUE(findLabels(panel->getRootNode(), "# 42").empty());
    EXPECT_TRUE(findLabels(panel->getRootNode(), "bob@example.test").empty());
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
    testsupport::writeFile(server->recordFile() + ".revoked", bobToken->accessToken + "\n");
    accounts->cancel();
    accounts = kvapp::openAccountSettings([this](bool out) { signedOut = out; });
    ASSERT_TRUE(pumpUntil([&] { return signedOut; }));
    EXPECT_FALSE(authentication::AuthenticationManager::getOAuthGate()->hasTokenForScope(VRN::OAuthToken::Private));
}

TEST_F(SignInTest, ASignOutOutsideAnySceneStillReportsIt)
{
    // No private token can be had: the account settings sign out at once, before any panel is shown.
    setAccounts(kAlice);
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
    testsupport::writeFile(opener, "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > '" + opened + "'\n");
    ASSERT_EQ(0, ::chmod(opener.c_str(), 0700));
    VRN::setBrowserCommand(opener);
    testsupport::LogCapture logs;
    panel->_onEditAccountButtonClicked();
    ASSERT_TRUE(pumpUntil([] { return !gx::extension::MessageBoxController::shownMessageBoxes().empty(); }))
        << "the player is asked before the browser opens";
    gx::extension::MessageBoxController::shownMessageBoxes().back()->_onRightClicked();
    ASSERT_TRUE(pumpUntil([&] { return !testsupport::readFile(opened).empty(); })) << "the opener never ran";
    VRN::setBrowserCommand("xdg-open");
    std::istringstream lines(testsupport::readFile(opened));
    std::string count, address;
    std::getline(lines, count);
    std::getline(lines, address);
    EXPECT_EQ(count, "1") << "one argument, no shell";
    EXPECT_EQ(address.rfind("https://", 0), 0u) << address;
    EXPECT_NE(address.find("access_token=" + bobToken->accessToken), std::string::npos) << address;
    EXPECT_NE(address.find("returnto=https%3A%2F%2F"), std::string::npos) << "the way back is https too: " << address;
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
    struct Case {
        const char* storeId; // null: unset
        uint64_t store;
        std::string firstLine, distribution;
    };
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
        VRN::SSOPartner::clearRegisteredPartners();
        registerStore(c.store);
        auto* panel = openAsBob();
        ASSERT_NE(panel, nullptr);
        const std::string text = c.firstLine + "\nLinux - " + c.distribution;
        const auto labels = findLabels(panel->getRootNode(), text);
        ASSERT_EQ(labels.size(), 1u) << text;
        auto* label = static_cast<gx::GXLabelTTF*>(labels.front());
        const gx::GXSize box = label->getDimensions();
        auto unbounded = gx::GXObjectPtr<gx::GXImage>::adopt(new gx::GXImage());
        ASSERT_TRUE(unbounded->initWithString(text.c_str(), int(box.width), 0, gx::GXImage::kAlignCenter,
                                              label->getFontName().c_str(), int(label->getFontSize())));
        EXPECT_LE(unbounded->getHeight(), box.height) << "the box cuts the text's lines";
        accounts->cancel();
        accounts.reset();
        pump(5);
    }
    settings->removeKey("storeAppId");
}

// The short developer line opens the long text, with the device's push
// token, on a touch; the text box keeps the keyboard until a click
// elsewhere, then the short line is back. The token is never logged.
TEST_F(AccountsPanelTest, ATouchOnTheDeveloperLineOpensTheLongTextUntilItLosesTheKeyboard)
{
    setAccounts(kBobAndCarol);
    auto* push = dynamic_cast<VRN::PushNotificationManagerSteam*>(&VRN::PushNotificationManager::getInstance());
    ASSERT_NE(push, nullptr);
    push->registerSteamDevice(kStoreId);
    const std::string token = push->getDeviceToken();
    ASSERT_FALSE(token.empty());
    testsupport::LogCapture logs;
    auto* panel = openAsBob();
    ASSERT_NE(panel, nullptr);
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
    xdotool("windowfocus --sync %1 mousemove --window %1 5 5 click 1");
    ASSERT_TRUE(pumpUntil([&] { return !box->isVisible(); })) << "the box kept the keyboard";
    EXPECT_TRUE(label->isVisible());
    push->unregisterDevice();
    EXPECT_TRUE(logs.has("non apple app id - ")) << "the developer text is logged";
    for (const std::string& line : logs.records())
        EXPECT_EQ(line.find(token), std::string::npos) << line;
}
