// Branches of the flow the other checks do not walk, and the manager's dialogs: a sign-up refused
// because the address got an account meanwhile (the typed address is looked
// up again, its account gets a reset and the found-e-mail panel), the
// found-e-mail panel signing in and the e-mail question after it, and the
// account chooser of a partner that offers several platform identities.
#include "SignInTestSupport.h"

#include "kvsignin/EditLoginPanel.h"
#include "kvsignin/EmailPanel.h"
#include "kvsignin/PasswordPanel.h"
#include "kvsignin/PlatformUserIdChooserPanel.h"
#include "kvsignin/SignInPanels.h"

#include "webservices/SSOPartner.h"

#include "groundfloor/MessageBoxController.h"

#include "gxext/scroll/GXTableView.h"

using namespace gx::extension;
using sitest::SignInTest;

namespace {

class SignInFlowTest : public SignInTest {
protected:
    // The welcome panel filled and confirmed by its own handlers.
    EmailPanel* confirmWelcome(const std::string& email)
    {
        auto* welcome = waitPanel<EmailPanel>();
        if (!welcome)
            return nullptr;
        welcome->setEmail(email);
        welcome->setPasswordText("abcdefghi");
        welcome->_onPrivacyBoxClicked();
        if (!pumpUntil([&] { return welcome->getValidity() == 7u; }))
            return nullptr;
        welcome->_onOKClicked();
        return welcome;
    }
};

TEST_F(SignInFlowTest, ASignUpRefusedForAnAddressTakenMeanwhileFindsItsAccountAndAsksItsPassword)
{
    // The account of this address is made elsewhere between the welcome panel's search and the sign-up.
    setAccounts(R"([{"id": 9, "login": "twin", "email": "twin@example.test", "password": "twin-pw",
        "email_valid": false, "hidden_searches": 1}])");
    startSignIn(true);
    auto* played = waitPanel<AlreadyPlayedPanel>();
    ASSERT_NE(played, nullptr);
    played->_onNoClicked();
    ASSERT_NE(confirmWelcome("twin@example.test"), nullptr);
    auto* editLogin = waitPanel<EditLoginPanel>();
    ASSERT_NE(editLogin, nullptr) << "the first search saw no account";
    ASSERT_TRUE(pumpUntil([&] { return !editLogin->isChecking(); }));
    editLogin->_onOKClicked();

    auto* found = waitPanel<PasswordPanel>();
    ASSERT_NE(found, nullptr) << "the refused sign-up leads to the address's account";
    EXPECT_EQ(found->getMode(), PasswordPanelModeFoundEmail);
    EXPECT_EQ(found->getLogin(), "twin");
    EXPECT_EQ(found->getAccountId(), 9);
    pump(20);
    keepScreenshot("signin-found-email");
    EXPECT_EQ(countRequests("GET", "/main/v1/users?email=twin%40example.test"), 2)
        << "without a partner the address the player typed is looked up again";
    EXPECT_EQ(countExactly("POST", "/main/v1/user"), 1);
    EXPECT_TRUE(pumpUntil([&] { return countExactly("DELETE", "/main/v1/user/9/password") == 1; }))
        << "the account of the address is sent a password reset";

    // Its password signs in; the account has no valid address, so the e-mail question follows.
    found->setPasswordText("twin-pw");
    found->checkUserCredentials();
    ASSERT_TRUE(pumpUntil([&] {
        auto* ask = panel<EmailPanel>();
        return ask && !ask->isCancellable();
    })) << "the ask-e-mail panel (not cancellable) after the found account signed in";
    EXPECT_EQ(settings->getStringForKey("VRNlogin", ""), "twin");
}

// A reset asked again, or a password checked while a reset runs, cancels
// the first request: its buttons come back all the same.
TEST_F(SignInTest, ACancelledResetGivesThePasswordPanelItsButtonsBack)
{
    setAccounts(R"([{"id": 7, "login": "alice", "email": "alice@example.test", "password": "secret-pw",
        "email_valid": true}])");
    auto* password = reachPasswordPanel("alice");
    ASSERT_NE(password, nullptr);
    auto* signIn = findButton(password->getRootNode(), "Sign in");
    ASSERT_NE(signIn, nullptr);
    password->_resetPassword();
    EXPECT_FALSE(signIn->isEnabled()) << "disabled while the reset runs";
    password->_resetPassword(); // a second click cancels the first
    ASSERT_TRUE(pumpUntil([&] {
        return !findLabels(password->getRootNode(), "We sent you an e-mail to choose a new password.").empty();
    }));
    EXPECT_TRUE(signIn->isEnabled()) << "the cancelled reset gave its count back";

    password->_resetPassword();
    password->setPasswordText("wrong");
    password->checkUserCredentials(); // cancels the reset
    ASSERT_TRUE(pumpUntil([&] { return !findLabels(password->getRootNode(), "Wrong password.").empty(); }));
    EXPECT_TRUE(signIn->isEnabled());
}

// A partner with several platform identities, whose choice is made in the chooser.
class ChoosingPartner : public VRN::SSOPartner {
public:
    explicit ChoosingPartner(std::shared_ptr<std::vector<std::string>> chosen) : _chosen(std::move(chosen)) {}
    std::string getPartnerName() const override { return "Test"; }
    std::string getDisplayName() const override { return "Test"; }
    std::string getListIconName() const override { return ""; }
    std::string getIconName() const override { return ""; }
    std::string getPartnerCode() const override { return "99"; }
    std::string getPartnerUserId() const override { return ""; }
    std::string getPartnerUserName() const override { return ""; }
    std::string getPartnerLinkId() const override { return ""; }
    bool isListedInEmailPanel() const override { return false; }
    bool isAuthenticated() const override { return false; }
    void authenticate(AuthCompletion completion) override
    {
        if (completion)
            completion(this, false);
    }
    void authenticateSilently() override {}
    bool canAuthenticate() const override { return false; }
    bool hasPlatformUserIdChoice() const override { return _chosen->empty(); }
    std::vector<std::string> getPlatformUserIds() const override { return {"first-id", "second-id"}; }
    void setPlatformUserId(const std::string& id) override { _chosen->push_back(id); }
    bool providesUserInfo() const override { return false; }
    std::vector<std::string> getFriends() const override { return {}; }
    void createLoginWebService(const std::string&, const std::string&, ServiceCompletion) override {}

private:
    std::shared_ptr<std::vector<std::string>> _chosen;
};

TEST_F(SignInTest, APartnerWithSeveralIdentitiesLetsThePlayerChooseOneByClick)
{
    setAccounts("[]");
    auto chosen = std::make_shared<std::vector<std::string>>();
    VRN::SSOPartner::registerPartner(std::make_unique<ChoosingPartner>(chosen));
    startSignIn(true);
    auto* chooser = waitPanel<PlatformUserIdChooserPanel>();
    ASSERT_NE(chooser, nullptr) << "the partner's identities are offered first";
    ASSERT_NE(chooser->getTableView(), nullptr);
    EXPECT_EQ(chooser->numberOfCellsInTableView(chooser->getTableView()), 2u);
    // The second cell, clicked as a player would.
    PlatformUserIdChooserPanelCell* second = nullptr;
    ASSERT_TRUE(pumpUntil([&] {
        sitest::visit(chooser->getRootNode(), [&](gx::GXNode* node) {
            auto* cell = dynamic_cast<PlatformUserIdChooserPanelCell*>(node);
            if (cell && cell->getPlatformUserId() == "second-id")
                second = cell;
        });
        return second != nullptr;
    }));
    pump(20); // faded in
    keepScreenshot("signin-account-chooser");
    const std::string out = click(second);
    ASSERT_TRUE(pumpUntil([&] { return !chosen->empty(); })) << out;
    EXPECT_EQ(*chosen, std::vector<std::string>{"second-id"});
    EXPECT_NE(waitPanel<AlreadyPlayedPanel>(), nullptr)
        << "with the identity chosen the partner search runs again; it finds no login and asks";
}

TEST_F(SignInTest, CancellingTheAccountChooserEndsTheSignInWithoutAToken)
{
    setAccounts("[]");
    auto chosen = std::make_shared<std::vector<std::string>>();
    VRN::SSOPartner::registerPartner(std::make_unique<ChoosingPartner>(chosen));
    startSignIn(true);
    auto* chooser = waitPanel<PlatformUserIdChooserPanel>();
    ASSERT_NE(chooser, nullptr);
    chooser->_cancel();
    ASSERT_TRUE(pumpUntil([&] { return completions == 1; }));
    EXPECT_EQ(finalToken, nullptr);
    EXPECT_TRUE(chosen->empty());
}

} // namespace

namespace {

// The authentication manager's dialogs are the program's message box: the
// texts of their keys, arguments filled in; the button reports once, a
// box closed by the manager reports nothing.
TEST_F(SignInTest, TheAuthenticationManagersDialogsAreMessageBoxes)
{
    kvapp::KV2AuthenticationServices services;
    authentication::MessageBoxRequest request;
    request.titleKey = "LoginError_Title";
    request.textKey = "LoginError_MessageFormat";
    request.textArguments = {"bad client"};
    int pressed = 0;
    auto shown = services.showMessageBox(request, [&] { ++pressed; });
    ASSERT_NE(shown, nullptr);
    auto boxes = MessageBoxController::shownMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(sitest::labelText(boxes[0]->getTitleLabel()), "Sign-in failed");
    EXPECT_EQ(sitest::labelText(boxes[0]->getMessageLabel()), "The sign-in was refused: bad client");
    pump(30); // faded in
    auto* ok = findButton(boxes[0]->getRootNode(), "OK");
    ASSERT_NE(ok, nullptr);
    const std::string out = click(ok);
    ASSERT_TRUE(pumpUntil([] { return MessageBoxController::shownMessageBoxes().empty(); })) << out;
    EXPECT_EQ(pressed, 1);

    auto closed = services.showMessageBox(request, [&] { ++pressed; });
    ASSERT_NE(closed, nullptr);
    closed->close();
    ASSERT_TRUE(pumpUntil([] { return MessageBoxController::shownMessageBoxes().empty(); }));
    EXPECT_EQ(pressed, 1) << "a box the manager closes reports no choice";
}

} // namespace
