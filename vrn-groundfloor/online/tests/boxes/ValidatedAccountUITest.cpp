// The validated-account box against the loopback account service: what the
// change panel refuses without a request, what each answer to a change
// shows, send again, try again and close.
#include "LoopbackAccount.h"
#include "OnlineWindowSupport.h"

#include "onlineui/boxes/ValidatedAccountMessageBoxController.h"

#include "gx/GXLabelTTF.h"
#include "gxext/controls/GXControl.h"

using namespace onlinetest;
using gx::extension::MessageBoxController;
using gx::extension::ValidatedAccountMessageBoxController;

namespace {

const std::string kAddress = "alice@example.test";

// Null nodes, nodes that are not labels and labels with a null string all give an empty text, so a
// missing label fails the comparison instead of crashing the test.
std::string boxLabelText(gx::GXNode* node)
{
    auto* label = dynamic_cast<gx::GXLabelProtocol*>(node);
    return label && label->getString() ? label->getString() : std::string();
}

// A missing control counts as disabled.
bool enabled(gx::extension::GXControl* control) { return control && control->isEnabled(); }

// Each test talks to a signed-in loopback account: it sets the service's answer, calls the box's
// click handlers directly, then pumps frames until the request or its effect can be seen.
class ValidatedAccountUITest : public OnlineWindowTest {
protected:
    void SetUp() override
    {
        OnlineWindowTest::SetUp();
        // A fatal assertion in the base SetUp leaves that function alone, so this one has to stop
        // by itself before it uses a window that may not be there.
        if (HasFatalFailure())
            return;
        // The service waits through the fixture's own pump, so the window's frames keep running
        // while alice signs in.
        account = std::make_unique<accounttest::LoopbackAccount>(
            [this](const std::function<bool()>& done) { return pumpUntil(done); });
        ASSERT_TRUE(account->signedIn) << "alice signs in at the loopback service";
    }
    void TearDown() override
    {
        // The order matters: the boxes are hidden and released first, then open transfers finish
        // and the last frames run, and the loopback service goes after that. Destroying the
        // service earlier would take the server away from requests still under way.
        for (auto* shown : MessageBoxController::shownMessageBoxes())
            shown->_hide(MessageBoxController::CANCEL);
        box = nullptr;
        pumpUntil(accounttest::LoopbackAccount::transfersDone);
        pump(30);
        account.reset();
        OnlineWindowTest::TearDown();
    }

    void show(MessageBoxController::Callback callback = nullptr)
    {
        // Assigning here drops the fixture's hold on an earlier box. The frames pumped below let
        // the new one settle before a test clicks on it.
        box = ValidatedAccountMessageBoxController::create(kAddress);
        box->showInRunningScene(std::move(callback), false);
        pump(20);
    }
    std::vector<wstest::Request> requestsTo(const std::string& path) const { return account->requestsTo(path); }
    void answerChange(int status, const std::string& body)
    {
        // The file name is the request path /main/v1/user/me/email with underscores for its
        // slashes. A later call has to replace the earlier answer, which the test with several
        // outcomes relies on.
        account->server.addFile("main_v1_user_me_email", body, status);
    }
    void answerMe(bool validated)
    {
        // The account data stays the same from call to call; the validated flag alone varies.
        account->answerMe(std::string(R"({"status":200,"data":{"user":{"user_id":7,"login_name":"alice","email":")") +
                          kAddress + R"(","validated":)" + (validated ? "true" : "false") + "}}}");
    }
    void typeInChangePanel(const std::string& address)
    {
        // The centre button opens the change panel, so it comes before the edit box is used.
        // Validating then either refuses the text on the spot or sends it.
        box->_onCenterClicked();
        ASSERT_NE(box->getEmailEditBox(), nullptr);
        box->getEmailEditBox()->setText(address.c_str());
        box->_onValidateChangeEmailClicked();
    }
    bool boxButtonsEnabled() const
    {
        // True needs all three buttons, so an expected false proves that at least one is disabled,
        // not that all are.
        return enabled(box->getLeftButton()) && enabled(box->getCenterButton()) && enabled(box->getRightButton());
    }

    std::unique_ptr<accounttest::LoopbackAccount> account;
    gx::GXObjectPtr<ValidatedAccountMessageBoxController> box;
    // Filled by the box callback, which may still run while the fixture tears down.
    std::vector<MessageBoxController::UserChoice> choices;
};

TEST_F(ValidatedAccountUITest, TheChangePanelRefusesTheCurrentOrAnInvalidAddressWithoutARequest)
{
    show();
    EXPECT_EQ(boxLabelText(box->getTitleLabel()), text("ValidatedAccountMessageBoxController_Title"));
    EXPECT_EQ(box->getEmail(), kAddress);
    EXPECT_GT(screenshot("validated-account-box"), 16) << "the box is drawn";
    // The current address is well formed and gets a message of its own. "bob@example" has an at
    // sign but no dot in its host and is still invalid, so the check asks for more than the at
    // sign.
    const struct {
        std::string typed;
        std::string key;
    } cases[] = {
        {kAddress, "ValidatedAccountMessageBoxController_ChangeEmailIdentical"},
        {"bob@example", "ValidatedAccountMessageBoxController_ChangeEmailInvalid"},
        {"", "ValidatedAccountMessageBoxController_ChangeEmailInvalid"},
        {"not an address", "ValidatedAccountMessageBoxController_ChangeEmailInvalid"},
    };
    for (const auto& c : cases) {
        typeInChangePanel(c.typed);
        EXPECT_TRUE(box->getChangeEmailPanel()->isVisible()) << c.typed;
        EXPECT_FALSE(boxButtonsEnabled()) << "the box waits for the panel";
        EXPECT_TRUE(box->getChangeEmailInfoLabel()->isVisible()) << c.typed;
        EXPECT_EQ(boxLabelText(box->getChangeEmailInfoLabel()), text(c.key)) << c.typed;
        if (c.typed.empty()) {
            EXPECT_GT(screenshot("validated-account-change-refused"), 16) << "the panel is drawn";
        }
        // Cancelling closes the panel and gives the buttons back, so the next case starts from the
        // same state.
        box->_onCancelChangeEmailClicked();
        EXPECT_FALSE(box->getChangeEmailPanel()->isVisible());
        EXPECT_TRUE(boxButtonsEnabled());
    }
    // These frames give a request sent by mistake the time to reach the server before its absence
    // is checked.
    pump(10);
    EXPECT_TRUE(requestsTo("/main/v1/user/me/email").empty()) << "nothing was sent";
}

TEST_F(ValidatedAccountUITest, EachAnswerToAChangeShowsItsOutcome)
{
    show();
    const std::string taken = text("ValidatedAccountMessageBoxController_ChangeEmailAlreadyTaken");
    const std::string invalid = text("ValidatedAccountMessageBoxController_ChangeEmailInvalid");
    // The accepted change comes last because it makes bob's address the current one; typing it
    // again would be refused as identical and send nothing. A 409 with API011 shows the taken
    // text, a 400 with API006 the same text as the panel's own check.
    const struct {
        int status;
        std::string body;
        bool accepted;
        std::string info;
    } cases[] = {
        {409, R"({"status":409,"error":"conflict","error_code":"API011"})", false, taken},
        {400, R"({"status":400,"error":"refused","error_code":"API006"})", false, invalid},
        {200, R"({"status":200})", true, ""},
    };
    std::size_t sent = 0;
    for (const auto& c : cases) {
        answerChange(c.status, c.body);
        typeInChangePanel("bob@example.test");
        // The server keeps the requests of earlier cases, so the wait is for one more than were
        // already counted.
        ASSERT_TRUE(pumpUntil([&] { return requestsTo("/main/v1/user/me/email").size() > sent; }));
        ++sent;
        const wstest::Request request = requestsTo("/main/v1/user/me/email").back();
        EXPECT_EQ(request.method, "PUT");
        EXPECT_EQ(request.body, R"({"email":"bob@example.test", "newsletter":false})");
        if (c.accepted) {
            // The server records the request before the box has handled the answer, so the outcome
            // needs a wait of its own.
            ASSERT_TRUE(pumpUntil([&] { return box->getEmail() == "bob@example.test"; })) << "the new address is shown";
            EXPECT_FALSE(box->getChangeEmailPanel()->isVisible());
            EXPECT_TRUE(boxButtonsEnabled());
        } else {
            ASSERT_TRUE(pumpUntil([&] { return box->getChangeEmailInfoLabel()->isVisible(); })) << c.status;
            EXPECT_EQ(boxLabelText(box->getChangeEmailInfoLabel()), c.info) << c.status;
            EXPECT_TRUE(box->getChangeEmailPanel()->isVisible()) << "the panel stays open";
            EXPECT_EQ(box->getEmail(), kAddress);
            box->_onCancelChangeEmailClicked();
        }
    }
}

TEST_F(ValidatedAccountUITest, SendAgainSubmitsTheShownAddressAndChangesNothing)
{
    answerChange(200, R"({"status":200})");
    show();
    // The left button sends the address the box already shows, which the change panel would refuse
    // as identical.
    box->_onLeftClicked();
    ASSERT_TRUE(pumpUntil([&] { return !requestsTo("/main/v1/user/me/email").empty(); }));
    EXPECT_EQ(requestsTo("/main/v1/user/me/email").back().body,
              R"({"email":")" + kAddress + R"(", "newsletter":false})");
    pump(10);
    EXPECT_TRUE(box->isShown());
    EXPECT_EQ(box->getEmail(), kAddress);
    EXPECT_FALSE(box->getChangeEmailPanel()->isVisible());
}

TEST_F(ValidatedAccountUITest, TryAgainEndsTheBoxOnlyOnceTheAccountIsValidated)
{
    show([&](MessageBoxController*, MessageBoxController::UserChoice choice) { choices.push_back(choice); });
    answerMe(false);
    box->_onRightClicked();
    ASSERT_TRUE(pumpUntil([&] { return requestsTo("/main/v1/user/me").size() == 1; }));
    // Enough frames for the answer to be handled and for a fade to finish, had the box started one
    // by mistake.
    pump(30);
    EXPECT_NE(box->getRootNode()->getParent(), nullptr) << "still not validated: the box stays";
    EXPECT_TRUE(boxButtonsEnabled());

    answerMe(true);
    box->_onRightClicked();
    // The fixture's pointer keeps the box alive after it leaves the scene, so its root node can
    // still be asked for a parent.
    ASSERT_TRUE(pumpUntil([&] { return box->getRootNode()->getParent() == nullptr; }))
        << "a validated account fades the box out";
    // Validation ends the box without calling the owner's callback.
    EXPECT_TRUE(choices.empty()) << "the screen below stays";
}

TEST_F(ValidatedAccountUITest, CloseHandsCancelToTheOwnerAndOnlyWhenThereIsOne)
{
    show();
    box->_onCloseClicked();
    pump(30);
    EXPECT_NE(box->getRootNode()->getParent(), nullptr) << "without a callback nothing happens";
    // Close left the first box in place, so it is hidden directly before the second one is shown.
    box->_hide(MessageBoxController::CANCEL);
    pump(30);

    show([&](MessageBoxController*, MessageBoxController::UserChoice choice) { choices.push_back(choice); });
    box->_onCloseClicked();
    // Checked before any frame is pumped: the callback runs inside the click.
    EXPECT_EQ(choices, std::vector<MessageBoxController::UserChoice>{MessageBoxController::CANCEL});
    pump(30);
    EXPECT_NE(box->getRootNode()->getParent(), nullptr) << "the owner decides what happens to the box";
}

} // namespace
