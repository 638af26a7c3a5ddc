/*
 * Builds the sign-in in the test's own process, then lets a test drive it either by calling panel
 * methods or by real mouse and key events. SetUp puts the application, service, settings and
 * authentication manager in place; a test then writes accounts, starts a flow, and pumps the loop
 * until the panel it expects is the current one. Panels are looked up through the flow's
 * controller, so there is nothing to find before a flow starts. What happened is read back from
 * the server's requests, the recorded events and the completion count. TearDown undoes the
 * process-wide state, keeping the server until downloads have been waited for.
 */
#pragma once
// Shared by the sign-in tests: a GL window under the private X server with
// the program's layouts and texts, the loopback account service of
// account_server.py over TLS (its state written by the test before the first
// request), the authentication manager installed with the sign-in panels,
// and helpers that find, click and type into the panels' nodes.
#include "GroundfloorTestSupport.h"
#include "support/TestServer.h"
#include "support/WebFixture.h"

#include "kvsignin/AccountSettings.h"
#include "kvsignin/LoginPanel.h"
#include "kvsignin/PasswordPanel.h"
#include "kvsignin/SignInPanels.h"
#include "kvsignin/SSOController.h"
#include "kvsignin/SignInFlow.h"

#include "kvapp/KV2Application.h"
#include "kvapp/KV2Authentication.h"
#include "kvapp/ProgramNodeLoaders.h"

#include "analytics/StatsTracker.h"

#include "groundfloor/GXUITestMap.h"

#include "gxext/controls/GXControlButton.h"
#include "gxext/controls/GXEditBox.h"

#include "webservices/Authentication.h"
#include "webservices/Download.h"
#include "webservices/SSOPartner.h"
#include "webservices/WebServiceSettings.h"

#include "gx/GXArray.h"
#include "gx/GXLabelTTF.h"
#include "gx/GXOperationPool.h"
#include "gx/GXScene.h"
#include "gx/GXStringPool.h"
#include "testsupport/Screenshots.h"

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace sitest {

inline const char* kStrengthKey = "0123456789abcdef0123456789abcdef01234567";

// Keeps the events the stats tracker sends.
class RecordingTracker : public VRN::StatsTracker {
public:
    struct Event {
        std::string name;
        VRN::StatsProperties properties;
    };
    // The vector is shared with the fixture, because the tracker itself is handed over to
    // StatsTracker::init and the test still has to read the events.
    explicit RecordingTracker(std::shared_ptr<std::vector<Event>> events) : _events(std::move(events)) {}
    void startSession(const std::string&) override {}
    void endSession() override {}
    bool sendEvent(const std::string& name, const VRN::StatsProperties& properties) override
    {
        _events->push_back({name, properties});
        return true;
    }
    void setUserProperties(const VRN::StatsProperties&) override {}
    void setUserId(const std::string&) override {}

private:
    std::shared_ptr<std::vector<Event>> _events;
};

// Visits a node and every descendant, depth first.
inline void visit(gx::GXNode* node, const std::function<void(gx::GXNode*)>& f)
{
    // A null root is accepted, so the find helpers built on this return nothing for a missing
    // panel instead of crashing.
    if (!node)
        return;
    // The node is visited before its children are fetched, which gives parents before children and
    // siblings in array order. The find helpers' "first" match depends on that.
    f(node);
    if (gx::GXArray* children = node->getChildren())
        for (unsigned int i = 0; i < children->count(); ++i)
            visit(static_cast<gx::GXNode*>(children->objectAtIndex(i)), f);
}

// The button must not be null. A button whose title is no label gives an empty string, the same as
// an empty title.
inline std::string titleOf(gx::extension::GXControlButton* button)
{
    auto* label = dynamic_cast<gx::GXLabelProtocol*>(button->getTitleLabel());
    return label ? label->getString() : std::string();
}

inline std::string labelText(gx::GXNode* node)
{
    // The cast gives null both for a null node and for one that is no label, and both end as an
    // empty string.
    auto* label = dynamic_cast<gx::GXLabelProtocol*>(node);
    return label ? label->getString() : std::string();
}

class SignInTest : public gftest::WindowFrameworkTest {
protected:
    void SetUp() override
    {
        // Set before the base fixture starts, since SDL reads the variable when its audio is
        // initialised. The dummy driver needs no sound device.
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        WindowFrameworkTest::SetUp();
        kvapp::registerProgramNodeLoaders(gx::extension::GXNodeLoaderLibrary::sharedGXNodeLoaderLibrary());
        // Drops texts an earlier test left in the shared pool, so that the English ones loaded
        // next are what titles and labels are compared with.
        gx::GXStringPool::flushSharedInstance();
        ASSERT_TRUE(gx::GXStringPool::sharedInstance()->loadFromFile(std::string(KV_GENERATED_RESOURCES_DIR) +
                                                                     "/en.lproj/localizedStrings.xml"));
        // The controller's clock is a static that a test may replace; TearDown puts this copy
        // back.
        savedToday = gx::extension::SSOController::today;
        kvapp::KV2Application::LaunchOptions options;
        options.window = false;
        app = std::make_unique<kvapp::KV2Application>(options);
        settings = VRN::ApplicationBaseSettings::sharedSettings();
        // The window coming to the front sets the engine up, which reads the CA file from the settings.
        settings->setStringForKey("caFilePath", wstest::certificates().caFile());
        wstest::setUpWebServices();
        gx::GXOperationPool::attachToDirector();
        // Has to exist before the hosts are set below: one server answers for both the account
        // service and the password strength service.
        server = std::make_unique<wstest::TestServer>();
        VRN::WebServiceSettings::setApiHost(server->host());
        VRN::WebServiceSettings::setOAuthClientSecret("test-secret");
        VRN::WebServiceSettings::setPasswordStrengthHost(server->host());
        VRN::WebServiceSettings::setPasswordStrengthApiKey(kStrengthKey);
        kvapp::installAuthentication(*settings, root + "/", "test-agent", kvapp::makeSignInFlow);
        VRN::StatsTracker::init(std::make_unique<RecordingTracker>(events), "test");
        scene = gx::GXScene::create();
        director->runWithScene(scene);
        view->show();
        pump(2);
    }
    void TearDown() override
    {
        // The flow goes first because its completion callback holds this fixture. The pump that
        // follows lets work already queued run while the manager and the application still exist.
        flow.reset();
        if (accounts)
            accounts->cancel();
        accounts.reset();
        pump(3);
        VRN::StatsTracker::shutdown();
        authentication::AuthenticationManager::destroyInstance();
        VRN::SSOPartner::clearRegisteredPartners();
        gx::extension::SSOController::today = savedToday;
        // Waits for running downloads to end before the hosts are reset and the server they talk
        // to is destroyed.
        wstest::pump([] { return VRN::DownloadManagerCurl::getInstance().liveCount() == 0; });
        VRN::WebServiceSettings::reset();
        VRN::setInternetConnectionProbe(nullptr);
        app.reset();
        server.reset();
        gx::GXStringPool::flushSharedInstance();
        WindowFrameworkTest::TearDown();
        unsetenv("SDL_AUDIODRIVER");
    }

    // The account service's accounts: a JSON list of users.
    void setAccounts(const std::string& usersJson, const std::string& ticketsJson = "{}")
    {
        // Both arguments are pasted in as raw JSON, so they must be valid by themselves: "[]"
        // alone gives {"users": [], "tickets": {}}.
        server->addFile("state.json", "{\"users\": " + usersJson + ", \"tickets\": " + ticketsJson + "}");
    }

    // Starts a sign-in as the authentication manager would.
    void startSignIn(bool interactive, const std::string& signupPath = "organic")
    {
        // Completions are counted, not just flagged, so a test can tell one call from two. The
        // count is not cleared here: a second sign-in in the same test adds to it, and finalToken
        // keeps the latest token.
        flow = kvapp::makeSignInFlow(signupPath, interactive, [this](std::shared_ptr<VRN::OAuthToken> token) {
            ++completions;
            finalToken = std::move(token);
        });
    }
    // From the already-played question to the password panel of an existing account.
    gx::extension::PasswordPanel* reachPasswordPanel(const std::string& login)
    {
        startSignIn(true);
        auto* played = waitPanel<gx::extension::AlreadyPlayedPanel>();
        if (!played)
            return nullptr;
        // The handlers are called directly, without the X server, so tests of later panels don't
        // depend on clicks landing. Each step waits for its panel, and the result is null as soon
        // as one doesn't come.
        played->_onYesClicked();
        auto* loginPanel = waitPanel<gx::extension::LoginPanel>();
        if (!loginPanel)
            return nullptr;
        loginPanel->setLoginText(login);
        loginPanel->_onOKClicked();
        return waitPanel<gx::extension::PasswordPanel>();
    }
    gx::extension::SSOController* controller() const { return kvapp::signInController(flow.get()); }

    template <class Panel>
    Panel* panel() const
    {
        auto* c = controller();
        // The cast also tests which panel is up: another type in fPanel gives null. The pointer is
        // borrowed from the controller, so look it up again after a step that changes the panel.
        return c ? dynamic_cast<Panel*>(c->fPanel.get()) : nullptr;
    }
    template <class Panel>
    Panel* waitPanel()
    {
        Panel* found = nullptr;
        // The condition stores what it last saw, so running out of time leaves null for the caller
        // to check.
        pumpUntil([&] { return (found = panel<Panel>()) != nullptr; });
        return found;
    }

    static gx::extension::GXControlButton* findButton(gx::GXNode* root, const std::string& title)
    {
        gx::extension::GXControlButton* found = nullptr;
        visit(root, [&](gx::GXNode* node) {
            auto* button = dynamic_cast<gx::extension::GXControlButton*>(node);
            // An edit box would pass the button cast too, so it is ruled out. The walk can't stop
            // early; testing found first keeps the earliest match. Hidden buttons are matched as
            // well, unlike in findLabels.
            if (!found && button && !dynamic_cast<gx::extension::GXEditBox*>(node) && titleOf(button) == title)
                found = button;
        });
        return found;
    }
    static std::vector<gx::GXNode*> findLabels(gx::GXNode* root, const std::string& text)
    {
        std::vector<gx::GXNode*> found;
        visit(root, [&](gx::GXNode* node) {
            if (node->isVisible() && dynamic_cast<gx::GXLabelTTF*>(node) && labelText(node) == text)
                found.push_back(node);
        });
        return found;
    }
    static std::vector<gx::extension::GXEditBox*> editBoxes(gx::GXNode* root)
    {
        std::vector<gx::extension::GXEditBox*> found;
        visit(root, [&](gx::GXNode* node) {
            if (auto* box = dynamic_cast<gx::extension::GXEditBox*>(node))
                found.push_back(box);
        });
        return found;
    }

    // Clicks the middle of a node through the X server.
    std::string click(gx::GXNode* node)
    {
        if (!node)
            return "no node to click";
        // The middle is cut to whole pixels: an origin of 100 and a width of 45 give 122.5,
        // clicked at 122.
        gx::GXRect r = gx::GXUITestMap::windowRect(node);
        return xdotool("mousemove --window %1 " + std::to_string(int(r.origin.x + r.size.width / 2)) + " " +
                       std::to_string(int(r.origin.y + r.size.height / 2)) + " click 1");
    }
    // Clicks into the box and types the text as a player would; Return at the end when asked.
    std::string type(gx::extension::GXEditBox* box, const std::string& text, bool pressReturn = false)
    {
        std::string out = click(box);
        // Keys sent before the box is editing would not reach it. This is EXPECT because ASSERT
        // can't be used in a function that returns a value, so typing goes on after a failure.
        EXPECT_TRUE(pumpUntil([&] { return box->getImpl() && box->getImpl()->isEditing(); }))
            << "the edit box did not start editing: " << out;
        // Clears the old text first, as the check at the end wants the box to hold exactly the new
        // text.
        out += xdotool("windowfocus --sync %1 key --delay 20 ctrl+a BackSpace");
        // The text stands in single quotes for the shell, so it must not contain one itself.
        out += xdotool("windowfocus --sync %1 type --delay 30 '" + text + "'");
        // Return may confirm the panel and replace it, so the box is not read after it.
        if (pressReturn)
            return out + xdotool("windowfocus --sync %1 key Return");
        // Leaving the field (a click outside any control) hands its text to the box.
        out += xdotool("windowfocus --sync %1 mousemove --window %1 5 5 click 1");
        EXPECT_TRUE(pumpUntil([&] { return box->getText() == text; })) << "typed " << text << ": " << out;
        return out;
    }

    // The window as a PNG in KV_KEEP_SCREENSHOTS, when that folder is given.
    void keepScreenshot(const std::string& name)
    {
        const char* keep = std::getenv("KV_KEEP_SCREENSHOTS");
        if (!keep)
            return;
        // Lets the latest state be drawn before the window is captured.
        pump(3);
        testsupport::runCommand("export DISPLAY=" + gftest::xserver().display() + "; " + testsupport::kImport +
                                " -window \"$(xdotool search --name '" + title + "' | head -1)\" '" + keep + "/" +
                                name + ".png'");
    }

    // The requests the account service got, token requests left out.
    std::vector<wstest::Request> apiRequests() const
    {
        std::vector<wstest::Request> out;
        // Recorded paths include the query string, so only a path equal to the token one is left
        // out.
        for (auto& r : server->requests())
            if (r.path != "/main/v2/oauth/token")
                out.push_back(r);
        return out;
    }
    int countExactly(const std::string& method, const std::string& path) const
    {
        int n = 0;
        // The whole path must match, query included: "/main/v1/users" does not count a request for
        // "/main/v1/users?email=a".
        for (auto& r : server->requests())
            n += r.method == method && r.path == path;
        return n;
    }
    int countRequests(const std::string& method, const std::string& pathStart) const
    {
        int n = 0;
        // rfind from position 0 tests for a prefix. "/main/v1/user" therefore counts
        // "/main/v1/users?email=a" too; use countExactly to tell the two apart.
        for (auto& r : server->requests())
            if (r.method == method && r.path.rfind(pathStart, 0) == 0)
                ++n;
        return n;
    }

    std::unique_ptr<wstest::TestServer> server;
    std::unique_ptr<kvapp::KV2Application> app;
    VRN::ApplicationBaseSettings* settings = nullptr;
    gx::GXScene* scene = nullptr;
    std::shared_ptr<authentication::SignInFlow> flow;
    // Stays null unless a test opens the account settings; TearDown cancels it before letting it
    // go.
    std::shared_ptr<kvapp::AccountSettingsHandle> accounts;
    std::shared_ptr<std::vector<RecordingTracker::Event>> events =
        std::make_shared<std::vector<RecordingTracker::Event>>();
    std::shared_ptr<VRN::OAuthToken> finalToken;
    int completions = 0;
    std::function<int64_t()> savedToday;
};

} // namespace sitest
