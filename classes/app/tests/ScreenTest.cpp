// The game's screen base under a private X server: what each online
// authentication mode does with and without internet, the one no-internet
// box with its two answers, and the server-did-not-respond box. No
// authentication services are installed, so every sign-in fails at once.
#include "GroundfloorTestSupport.h"

#include "kvapp/Screen.h"

#include "asyncclient/Error.h"
#include "groundfloor/FrameworkConstants.h"
#include "gx/GXLabelTTF.h"
#include "gx/GXStringPool.h"
#include "webservices/Authentication.h"

#include <VRN/NotificationCenter.h>
#include <VRN/SystemUtils.h>

#include <optional>

using namespace gx;
using namespace gx::extension;
using namespace gftest;

namespace {

// A screen with a fixed online authentication mode that counts sign-ins and records backs instead
// of acting on them. Since _performBack never reaches the base class, the screen stays up after a
// back and its records can still be read.
struct ModeScreen : Screen {
    explicit ModeScreen(int mode) : Screen("PlainScreen"), mode(mode) {}
    static GXObjectPtr<ModeScreen> create(int mode)
    {
        auto screen = GXObjectPtr<ModeScreen>::adopt(new ModeScreen(mode));
        // Loading waits until the constructor is done, so a virtual call made while loading
        // reaches the overrides above.
        screen->load("PlainScreen");
        return screen;
    }
    int getOnlineAuthenticationMode() override { return mode; }
    void _didAuthenticateOnline() override { ++authentications; }
    void _performBack(const std::error_code& error) override { backs.push_back(error.value()); }
    using Screen::_checkOnlineAuthentication;

    int mode;
    int authentications = 0;
    // The error values of the backs in order, without their category; the tests check the meaning
    // of 5 and 1 through async::make_error_code.
    std::vector<int> backs;
};

// Counts the notifications posted under one name for as long as it lives. The callback holds this,
// so the destructor must unregister it.
struct Observed {
    explicit Observed(const std::string& name)
    {
        VRN::NotificationCenter::getInstance().addObserver(this, name,
                                                           [this](void*, const VRN::Notification&) { ++count; });
    }
    ~Observed() { VRN::NotificationCenter::getInstance().removeObserver(this); }
    int count = 0;
};

} // namespace

class ScreenBaseTest : public WindowFrameworkTest {
protected:
    void SetUp() override
    {
        WindowFrameworkTest::SetUp();
        // Online is the starting state; a test that needs the other one must call setOnline(false)
        // before enter(), because the check runs as the screen enters.
        setOnline(true);
    }
    void TearDown() override
    {
        // The probe is set through a free function and would outlast the fixture, so it is taken
        // out here.
        VRN::setInternetConnectionProbe(nullptr);
        WindowFrameworkTest::TearDown();
    }
    void setOnline(bool online)
    {
        // Captured by value, as the probe is called long after this function returns.
        VRN::setInternetConnectionProbe([online] { return online; });
    }
    // Runs a new screen as the scene and returns once its enter animation has finished, with three
    // more frames for a box to appear. The observer must exist before the scene runs, or the
    // notification could be missed. A timeout is reported but the screen is still returned.
    GXObjectPtr<ModeScreen> enter(int mode)
    {
        Observed entered(constants::EnterAnimationFinished);
        auto screen = ModeScreen::create(mode);
        director->runWithScene(screen.get());
        view->show();
        EXPECT_TRUE(pumpUntil([&] { return entered.count > 0; })) << "no EnterAnimationFinished";
        pump(3);
        return screen;
    }
    void post(const std::string& name)
    {
        VRN::NotificationCenter::getInstance().postNotification(VRN::Notification(name));
        pump(3);
    }
    // Counts the boxes of the whole program, not of one screen, so a box left open by one case
    // would be counted in the next.
    static size_t boxes() { return MessageBoxController::shownMessageBoxes().size(); }
};

TEST_F(ScreenBaseTest, EachModeSignsInOrWarnsAsItsTableSays)
{
    struct Case {
        int mode;
        bool online;
        int authentications;
        size_t boxes;
        std::vector<int> backs;
    };
    // Online, modes 2 to 5 sign in once; offline, the odd modes 1, 3 and 5 show the box instead.
    // Modes 0 and 6 do neither. Only mode 5 goes back when the sign-in fails, hence its {5}.
    const Case cases[] = {
        {0, true, 0, 0, {}},  {0, false, 0, 0, {}}, {1, true, 0, 0, {}},  {1, false, 0, 1, {}}, {2, true, 1, 0, {}},
        {2, false, 0, 0, {}}, {3, true, 1, 0, {}},  {3, false, 0, 1, {}}, {4, true, 1, 0, {}},  {4, false, 0, 0, {}},
        {5, true, 1, 0, {5}}, {5, false, 0, 1, {}}, {6, true, 0, 0, {}},  {6, false, 0, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("mode " + std::to_string(c.mode) + (c.online ? " online" : " offline"));
        setOnline(c.online);
        auto screen = enter(c.mode);
        EXPECT_EQ(screen->authentications, c.authentications);
        EXPECT_EQ(boxes(), c.boxes);
        EXPECT_EQ(screen->backs, c.backs);
        if (c.mode == 5 && c.online) {
            EXPECT_EQ(async::make_error_code(5).message(), "Unknown Auth Error");
        }
        // Cancelled, not confirmed: the no-internet box's confirm tries again,
        // and offline that shows the box once more.
        for (MessageBoxController* box : MessageBoxController::shownMessageBoxes())
            box->_hide(MessageBoxController::CANCEL);
        // Fatal on purpose: going on with an open box would spoil the counts of the cases after
        // it.
        ASSERT_TRUE(pumpUntil([] { return boxes() == 0; })) << "the boxes of this case stay open";
    }
}

TEST_F(ScreenBaseTest, LosingTheConnectionTwiceShowsOneBoxAndTryAgainChecksAgain)
{
    setOnline(false);
    auto screen = enter(5);
    ASSERT_EQ(boxes(), 1u);
    post(constants::ApplicationDidLoseInternetConnection);
    EXPECT_EQ(boxes(), 1u) << "one no-internet box per screen";

    // The connection must be back before the click, since trying again repeats the check and would
    // show the box again while offline.
    setOnline(true);
    MessageBoxController::shownMessageBoxes().back()->_onRightClicked();
    ASSERT_TRUE(pumpUntil([&] { return screen->authentications == 1; })) << "try again signs in";
    EXPECT_TRUE(pumpUntil([] { return boxes() == 0; }));
    EXPECT_EQ(screen->backs, std::vector<int>{5}) << "the failed sign-in of mode 5 goes back";
}

TEST_F(ScreenBaseTest, CancelInTheNoInternetBoxGoesBackAsDisconnected)
{
    setOnline(false);
    // Mode 3 records no back for a failed sign-in, so the back seen below can come only from the
    // cancelled box.
    auto screen = enter(3);
    ASSERT_EQ(boxes(), 1u);
    MessageBoxController::shownMessageBoxes().back()->_onLeftClicked();
    ASSERT_TRUE(pumpUntil([&] { return !screen->backs.empty(); }));
    EXPECT_EQ(screen->backs, std::vector<int>{1});
    EXPECT_EQ(async::make_error_code(1).message(), "Client disconnected");
    EXPECT_EQ(screen->authentications, 0);
}

TEST_F(ScreenBaseTest, ServerSilenceShowsItsBoxOnlyInModeFiveAndGoesBackWithItsError)
{
    // Offline, neither mode signs in on entering: mode 2 shows nothing and mode 5 shows the
    // no-internet box, which is closed first so that the count below is of the server box alone.
    for (int mode : {2, 5}) {
        SCOPED_TRACE("mode " + std::to_string(mode));
        setOnline(false);
        auto screen = enter(mode);
        for (MessageBoxController* box : MessageBoxController::shownMessageBoxes())
            box->_hide(MessageBoxController::CANCEL);
        pumpUntil([] { return boxes() == 0; });
        // Drops whatever closing the first box recorded; otherwise the wait for a non-empty list
        // below could end before the server box is answered.
        screen->backs.clear();

        const std::error_code error = async::make_error_code(3);
        // Posted directly, as post() builds a plain notification from a name and this one has to
        // carry the error.
        VRN::NotificationCenter::getInstance().postNotification(VRN::OnlineServerNotRespondingNotification(error));
        pump(3);
        if (mode != 5) {
            EXPECT_EQ(boxes(), 0u);
            continue;
        }
        ASSERT_EQ(boxes(), 1u);
        MessageBoxController::shownMessageBoxes().back()->_onRightClicked();
        ASSERT_TRUE(pumpUntil([&] { return !screen->backs.empty(); }));
        EXPECT_EQ(screen->backs, std::vector<int>{3});
    }
}

// The box says what happened: a connection the server closed is lost, a server that went quiet did not answer.
TEST_F(ScreenBaseTest, TheServerBoxNamesTheCause)
{
    // The title is a string key, looked up when compared; the message is the finished text.
    struct Case {
        std::error_code error;
        std::string title;
        std::string message;
    };
    auto pool = [](const std::string& key) { return GXStringPool::sharedInstance()->stdStringForKey(key); };
    const std::string silent = pool("OnlineServerDidNotRespond_Message");
    // Codes 3 and 59 get the closed title and a text of their own, OnlineError_3 or
    // OnlineError_59. Code 58 and a timeout from the standard category share the silent text,
    // followed by a new line, the Error_Code label and the error's own message.
    const Case cases[] = {
        {async::make_error_code(3), "OnlineServerClosed_Title", pool("OnlineError_3")},
        {async::make_error_code(59), "OnlineServerClosed_Title", pool("OnlineError_59")},
        {async::make_error_code(58), "OnlineServerDidNotRespond_Title",
         silent + "\n" + pool("Error_Code") + async::make_error_code(58).message()},
        {std::make_error_code(std::errc::timed_out), "OnlineServerDidNotRespond_Title",
         silent + "\n" + pool("Error_Code") + std::make_error_code(std::errc::timed_out).message()},
    };
    auto screen = enter(5);
    for (MessageBoxController* box : MessageBoxController::shownMessageBoxes())
        box->_hide(MessageBoxController::CANCEL);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error.message());
        // The box of the case before must be gone, or the count of one below would fail.
        ASSERT_TRUE(pumpUntil([] { return boxes() == 0; }));
        VRN::NotificationCenter::getInstance().postNotification(VRN::OnlineServerNotRespondingNotification(c.error));
        pump(3);
        ASSERT_EQ(boxes(), 1u);
        MessageBoxController* box = MessageBoxController::shownMessageBoxes().back();
        auto* title = dynamic_cast<GXLabelProtocol*>(box->getTitleLabel());
        auto* message = dynamic_cast<GXLabelProtocol*>(box->getMessageLabel());
        ASSERT_TRUE(title && message);
        EXPECT_EQ(pool(c.title), title->getString());
        EXPECT_EQ(c.message, message->getString());
        // The screen only records a back, so it is still there to show the box of the next case.
        box->_hide(MessageBoxController::OK);
        pumpUntil([] { return boxes() == 0; });
    }
}
