// The screen base's validated-account check against the loopback account
// service: an account whose address is not validated gets the box, whose
// close takes the screen back without an error; a validated one gets
// nothing; a refused request only logs.
#include "GroundfloorTestSupport.h"
#include "LoopbackAccount.h"

#include "kvapp/Screen.h"
#include "onlineui/boxes/ValidatedAccountMessageBoxController.h"

#include "gx/GXOperationPool.h"
#include "gx/GXThread.h"
#include "gxext/loaders/GXLabelTTFLoader.h"

#include "testsupport/LogCapture.h"

#include <VRN/SystemUtils.h>

using namespace gx::extension;
using namespace gftest;

namespace {

// Calls a screen's account check directly and records the outcome. CheckedScreen always requires a
// validated account, exposes the check and stores every back request in a vector. The fixture runs
// that screen in a live scene and signs in through a loopback service. Each test sets the reply to
// the user read, starts the check and pumps frames until the reply has had its effect.
struct CheckedScreen : Screen {
    CheckedScreen() : Screen("PlainScreen") {}
    static gx::GXObjectPtr<CheckedScreen> create()
    {
        auto screen = gx::GXObjectPtr<CheckedScreen>::adopt(new CheckedScreen());
        screen->load("PlainScreen");
        return screen;
    }
    bool _requiresValidatedAccount() override { return true; }
    // Does not call the base, so the screen stays in place and the test can inspect it after the
    // back.
    void _performBack(const std::error_code& error) override { backs.push_back(error); }
    using Screen::_checkRequiredValidatedAccount;
    std::vector<std::error_code> backs;
};

class ValidatedAccountCheckTest : public WindowFrameworkTest {
protected:
    void SetUp() override
    {
        WindowFrameworkTest::SetUp();
        // A fatal failure in the base SetUp only returns from that function; without this test the
        // code below would go on with a half-built fixture.
        if (HasFatalFailure())
            return;
        gx::setMainThreadId();
        auto* files = gx::GXFileUtils::sharedFileUtils();
        auto paths = files->getSearchPaths();
        paths.push_back(std::string(KV_GENERATED_RESOURCES_DIR) + "/");
        // Inserted at the front, so an English file is found before one of the same name in the
        // directory appended last.
        paths.insert(paths.begin(), std::string(KV_GENERATED_RESOURCES_DIR) + "/en.lproj/");
        files->setSearchPaths(paths);
        GXNodeLoaderLibrary::sharedGXNodeLoaderLibrary()->registerGXNodeLoader("GXEnhancedLabelTTF",
                                                                               GXEnhancedLabelTTFLoader::create());
        gx::GXOperationPool::createInstance();
        VRN::setInternetConnectionProbe([] { return true; });
        screen = CheckedScreen::create();
        director->runWithScene(screen.get());
        view->show();
        pump(5);
        // The service waits through pumpUntil, so frames keep running during sign-in; the scene
        // must therefore be running already.
        account = std::make_unique<accounttest::LoopbackAccount>(
            [this](const std::function<bool()>& done) { return pumpUntil(done); });
        ASSERT_TRUE(account->signedIn) << "alice signs in at the loopback service";
    }
    void TearDown() override
    {
        // A box can still be up when a test stopped at a failed assertion.
        for (auto* shown : MessageBoxController::shownMessageBoxes())
            shown->_hide(MessageBoxController::CANCEL);
        // Transfers finish while the account still exists; it is reset only afterwards.
        pumpUntil(accounttest::LoopbackAccount::transfersDone);
        pump(30);
        account.reset();
        VRN::setInternetConnectionProbe(nullptr);
        WindowFrameworkTest::TearDown();
        screen = nullptr;
        gx::GXOperationPool::destroyInstance();
    }
    void answerMe(const std::string& body, int status = 200) { account->answerMe(body, status); }
    std::size_t readsOfMe() const { return account->requestsTo("/main/v1/user/me").size(); }
    static ValidatedAccountMessageBoxController* shownBox()
    {
        // Other kinds of message box are skipped; null means no box of this type is up.
        for (auto* shown : MessageBoxController::shownMessageBoxes())
            if (auto* box = dynamic_cast<ValidatedAccountMessageBoxController*>(shown))
                return box;
        return nullptr;
    }

    std::unique_ptr<accounttest::LoopbackAccount> account;
    gx::GXObjectPtr<CheckedScreen> screen;
};

TEST_F(ValidatedAccountCheckTest, AnAddressNotValidatedGetsTheBoxWhoseCloseGoesBack)
{
    answerMe(R"({"status":200,"data":{"user":{"user_id":7,"login_name":"alice","email":"alice@example.test",)"
             R"("validated":false}}})");
    screen->_checkRequiredValidatedAccount();
    ASSERT_TRUE(pumpUntil([] { return shownBox() != nullptr; })) << "the box is shown";
    EXPECT_EQ(shownBox()->getEmail(), "alice@example.test");
    EXPECT_EQ(shownBox()->getRootNode()->getParent(), screen.get()) << "shown in the screen";
    shownBox()->_onCloseClicked();
    // No frame is pumped after the click, so the back has to happen within the close handler
    // itself.
    ASSERT_EQ(screen->backs.size(), 1u);
    EXPECT_FALSE(screen->backs[0]) << "an error-free back";
}

TEST_F(ValidatedAccountCheckTest, AValidatedAccountOrARefusedReadShowsNothing)
{
    answerMe(R"({"status":200,"data":{"user":{"user_id":7,"login_name":"alice","validated":true}}})");
    screen->_checkRequiredValidatedAccount();
    // Without this wait, the missing box would prove nothing, as the read might not have been sent
    // yet.
    ASSERT_TRUE(pumpUntil([&] { return readsOfMe() == 1; }));
    // The service counts the request before the screen has handled its reply, hence the extra
    // frames.
    pump(20);
    EXPECT_EQ(shownBox(), nullptr);

    // Capture starts after the first check, so the awaited line can only come from the refused
    // read.
    testsupport::LogCapture log;
    answerMe(R"({"status":500,"error":"down","error_code":"API008"})", 500);
    screen->_checkRequiredValidatedAccount();
    ASSERT_TRUE(pumpUntil([&] { return log.has("Screen:PlainScreen - _checkRequiredValidatedAccount - "); }))
        << "a failed read is logged";
    EXPECT_EQ(shownBox(), nullptr);
    // Covers both checks, as backs is never cleared between them.
    EXPECT_TRUE(screen->backs.empty());
}

} // namespace
