// A new player as they meet the sign-in: the real program under a private
// X server, its settings pointing at the loopback account service, driven by
// xdotool at the rectangles of its UI map. The banner's sign-in, "No", the
// welcome panel typed into, the proposed login, the account created; then
// the account settings' sign-out, a sign-in again with login and password, and
// a relaunch that keeps the account.
// Screenshots of every panel are kept in KV_KEEP_SCREENSHOTS when it is set.
#include "support/TestServer.h"

#include "testsupport/PrivateXServer.h"
#include "testsupport/Processes.h"
#include "testsupport/ProgramLogs.h"
#include "testsupport/ProgramUnderTest.h"
#include "testsupport/Screenshots.h"
#include "testsupport/Waiting.h"

#include <gtest/gtest.h>

#include <boost/property_tree/json_parser.hpp>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <random>
#include <sstream>

namespace {

using namespace std::chrono_literals;

const std::string kProgram = std::string(KV_BINARY_ROOT) + "/bin/kestrevale";
const char* kStrengthKey = "0123456789abcdef0123456789abcdef01234567";

struct Rect {
    double x = 0, y = 0, w = 0, h = 0;
};

std::string quoted(const std::string& text) { return "'" + text + "'"; }

class SignUpProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        server = std::make_unique<wstest::TestServer>();
        server->addFile("state.json", "{\"users\": [], \"tickets\": {}}");
        writeSettings("");
        x = std::make_unique<testsupport::PrivateXServer>("1280x720x24");
        ASSERT_FALSE(x->display().empty()) << x->error();
        setenv("DISPLAY", x->display().c_str(), 1);
        setenv("XDG_DATA_HOME", home.path().c_str(), 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        setenv("KV_TEST_UI_MAP", uiFile().c_str(), 1);
    }
    // The settings of a deployment whose services are the loopback ones, and more lines.
    void writeSettings(const std::string& more)
    {
        const std::string host = server->host();
        testsupport::writeFile(settingsFile(), "<?xml version=\"1.0\"?>\n<userDefaultRoot>\n"
                                               "    <caFilePath>" +
                                                   wstest::certificates().caFile() +
                                                   "</caFilePath>\n"
                                                   "    <accountApiHost>" +
                                                   host +
                                                   "</accountApiHost>\n"
                                                   "    <oauthClientSecret>test-secret</oauthClientSecret>\n"
                                                   "    <passwordStrengthHost>" +
                                                   host +
                                                   "</passwordStrengthHost>\n"
                                                   "    <passwordStrengthApiKey>" +
                                                   kStrengthKey + "</passwordStrengthApiKey>\n" + more +
                                                   "</userDefaultRoot>\n");
    }
    void TearDown() override
    {
        program.reset();
        for (const char* name : {"KV_TEST_UI_MAP", "XDG_DATA_HOME", "SDL_AUDIODRIVER", "DISPLAY"})
            unsetenv(name);
    }

    std::string folder() const { return home.path() + "/Vornhale/kestrevale/"; }
    std::string settingsFile() const { return folder() + "UserDefault.xml"; }
    std::string uiFile() const { return home.file("ui.json"); }
    std::string logFile() const { return home.file("program.log"); }

    void start()
    {
        testsupport::ProgramOptions options;
        options.errorFile = logFile();
        program =
            std::make_unique<testsupport::ProgramUnderTest>(std::vector<std::string>{kProgram, "--window"}, options);
        ASSERT_TRUE(testsupport::waitFor([&] { return !window().empty(); }, 120s)) << "no window:\n"
                                                                                   << testsupport::readFile(logFile());
        ASSERT_TRUE(find("loginButton")) << "no main screen";
        // The screen the panels are laid out for: 1280 x 720.
        testsupport::runCommand("xdotool windowsize --sync " + window() + " 1280 720 windowmove " + window() + " 0 0");
        ASSERT_TRUE(testsupport::waitFor(
            [&] {
                auto root = nodes("safeArea");
                return !root.empty() && int(root[0].w) == 1280;
            },
            60s))
            << "the window did not take 1280 x 720";
    }

    boost::property_tree::ptree map() const
    {
        boost::property_tree::ptree tree;
        try {
            std::istringstream in(testsupport::readFile(uiFile()));
            boost::property_tree::read_json(in, tree);
        } catch (const std::exception&) {}
        return tree;
    }
    // The rectangles of the named nodes (or labels with that text) shown now.
    std::vector<Rect> entries(const char* section, const char* key, const std::string& value) const
    {
        std::vector<Rect> out;
        auto tree = map();
        if (auto list = tree.get_child_optional(section))
            for (const auto& [unused, n] : *list)
                if (n.get<std::string>(key, "") == value && n.get<double>("w", 0) > 0)
                    out.push_back(
                        {n.get<double>("x", 0), n.get<double>("y", 0), n.get<double>("w", 0), n.get<double>("h", 0)});
        return out;
    }
    std::vector<Rect> nodes(const std::string& name) const { return entries("nodes", "name", name); }
    std::vector<Rect> labels(const std::string& text) const { return entries("labels", "text", text); }
    // Waits for a node (or a label's text) that lies inside the window.
    std::optional<Rect> find(const std::string& name, bool label = false, std::chrono::seconds limit = 60s) const
    {
        std::optional<Rect> found;
        testsupport::waitFor(
            [&] {
                for (const Rect& r : label ? labels(name) : nodes(name))
                    if (r.x >= 0 && r.y >= 0 && r.x + r.w <= 1280 && r.y + r.h <= 720) {
                        found = r;
                        return true;
                    }
                return false;
            },
            limit);
        return found;
    }

    std::string window() const
    {
        std::string out;
        testsupport::runCommand("xdotool search --onlyvisible --name '^Kestrevale$' 2>/dev/null", &out);
        std::string id;
        std::istringstream(out) >> id;
        return id;
    }
    long inputs() const { return testsupport::uiMapInputs(testsupport::readFile(uiFile())); }
    // Waits until the program has taken in more than `after` window events
    // and its screen holds still since (fades and moves take no clicks).
    bool settle(long after = -2) const
    {
        return testsupport::waitFor(
            [&] {
                const std::string map = testsupport::readFile(uiFile());
                return testsupport::uiMapInputs(map) > after && testsupport::uiMapSettled(map);
            },
            60s);
    }
    // Clicks the middle of a node, or of a label with that text, once it shows (and its panel faded in).
    void click(const std::string& name, bool label = false)
    {
        auto r = find(name, label);
        ASSERT_TRUE(r) << name << " never showed:\n" << testsupport::readFile(uiFile());
        ASSERT_TRUE(settle()) << "the screen never held still:\n" << testsupport::readFile(uiFile());
        r = find(name, label);
        ASSERT_TRUE(r);
        const std::string command = "xdotool mousemove --window " + window() + " " +
                                    std::to_string(int(r->x + r->w / 2)) + " " + std::to_string(int(r->y + r->h / 2)) +
                                    " click 1";
        ASSERT_EQ(testsupport::runCommand(command), 0) << command;
    }
    void clickText(const std::string& text) { click(text, true); }
    // The signed-in banner folds to its avatar 4 s after it showed the name: a click on the avatar
    // unfolds it for another 4 s, in which a click on the name opens the account settings.
    void openAccountSettings()
    {
        auto clickAt = [&](const Rect& r) {
            testsupport::runCommand("xdotool mousemove --window " + window() + " " +
                                    std::to_string(int(r.x + r.w / 2)) + " " + std::to_string(int(r.y + r.h / 2)) +
                                    " click 1");
        };
        for (int attempt = 0; attempt < 6 && labels("Sign out").empty(); ++attempt) {
            auto name = find("loginButton", false, 1s);
            if (!name) {
                auto avatar = find("avatarPortrait", false, 1s);
                if (!avatar)
                    avatar = find("avatarPlaceholder", false, 1s);
                if (avatar)
                    clickAt(*avatar);
                name = find("loginButton", false, 3s);
            }
            if (name && settle()) {
                name = find("loginButton", false, 1s);
                if (name)
                    clickAt(*name);
            }
            testsupport::waitFor([&] { return !labels("Sign out").empty(); }, 5s);
        }
    }
    void type(const std::string& text, bool pressReturn = false)
    {
        const std::string w = window();
        ASSERT_EQ(testsupport::runCommand("xdotool windowfocus --sync " + w + " type --delay 30 " + quoted(text)), 0);
        if (pressReturn) {
            ASSERT_EQ(testsupport::runCommand("xdotool windowfocus --sync " + w + " key Return"), 0);
        }
    }
    void typeInto(const std::string& field, const std::string& text, bool pressReturn = false)
    {
        const long before = inputs();
        click(field);
        ASSERT_TRUE(settle(before)) << "the click on " << field << " was never taken in";
        type(text, pressReturn);
    }
    void shot(const std::string& name)
    {
        if (const char* keep = std::getenv("KV_KEEP_SCREENSHOTS")) {
            settle();
            testsupport::runCommand(testsupport::kImport + " -window root " +
                                    quoted(std::string(keep) + "/signup-" + name + ".png"));
        }
    }
    std::string setting(const std::string& key) const
    {
        std::string value;
        testsupport::runCommand("xmllint --xpath 'string(/userDefaultRoot/" + key + ")' " + quoted(settingsFile()),
                                &value);
        return value.substr(0, value.find('\n'));
    }
    int count(const std::string& method, const std::string& pathStart) const
    {
        int n = 0;
        for (const auto& r : server->requests())
            n += r.method == method && r.path.rfind(pathStart, 0) == 0;
        return n;
    }

    testsupport::TempDir home;
    testsupport::StateHome state;
    std::unique_ptr<wstest::TestServer> server;
    std::unique_ptr<testsupport::PrivateXServer> x;
    std::unique_ptr<testsupport::ProgramUnderTest> program;
};

TEST_F(SignUpProgram, ANewPlayerSignsUpByClicksAndTypingSignsOutAndSignsInAgain)
{
    // A password of this run only, so that finding it in a shared log cannot be an older run's.
    const std::string password = "kv" + std::to_string(std::random_device{}() % 900000 + 100000) + "pw";
    start();
    shot("1-main");
    click("loginButton");
    ASSERT_TRUE(find("No, create one", true)) << "no partner is configured: the already-played question comes first";
    shot("2-already-played");
    clickText("No, create one");
    typeInto("emailEditBoxHost", "new.player+kv@example.test");
    typeInto("passwordEditBoxHost", password.substr(0, 9)); // the stub rates 9 characters 2
    click("privacyBoxOff");
    ASSERT_TRUE(find("Password strength: fair", true)) << "the strength service's rating 2";
    shot("3-welcome");
    clickText("Create account");
    ASSERT_TRUE(find("newplayerkv", true)) << "the login proposed from the address";
    shot("4-edit-login");
    clickText("Create");
    ASSERT_TRUE(find("Welcome!", true)) << testsupport::readFile(logFile());
    shot("5-account-created");
    clickText("OK");
    ASSERT_TRUE(find("newplayerkv", true)) << "the banner names the new account";
    shot("6-signed-in");

    // The service saw the search, one sign-up whose JSON body Python reads, then a password grant.
    const auto requests = server->requests();
    int search = -1, signUp = -1, grant = -1;
    for (int i = 0; i < int(requests.size()); ++i) {
        const auto& r = requests[std::size_t(i)];
        if (r.method == "GET" && r.path.rfind("/main/v1/users?email=new.player%2Bkv%40example.test", 0) == 0)
            search = search < 0 ? i : search;
        if (r.method == "POST" && r.path == "/main/v1/user") {
            signUp = i;
            testsupport::writeFile(home.file("body.json"), r.body);
            std::string read;
            EXPECT_EQ(0, testsupport::runCommand(testsupport::python() +
                                                     " -c 'import json,sys; b=json.load(open(sys.argv[1])); "
                                                     "print(b[\"login_name\"], b[\"newsletter\"], b[\"language\"])' " +
                                                     home.file("body.json"),
                                                 &read));
            EXPECT_EQ(read, "newplayerkv True en\n");
        }
        if (r.path == "/main/v2/oauth/token" && r.body.find("grant_type=password") != std::string::npos && grant < 0)
            grant = i;
    }
    EXPECT_LT(-1, search);
    EXPECT_LT(search, signUp);
    EXPECT_LT(signUp, grant);

    // The login and id in the settings; the password and the tokens nowhere but in the owner-only token file.
    EXPECT_TRUE(testsupport::waitFor([&] { return setting("VRNlogin") == "newplayerkv"; }, 10s))
        << testsupport::readFile(settingsFile());
    EXPECT_EQ(setting("vrnId"), "100");
    struct stat info {};
    ASSERT_EQ(0, ::stat((folder() + "AuthTokens").c_str(), &info));
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // The account settings from the banner: sign out.
    openAccountSettings();
    ASSERT_TRUE(find("Sign out", true)) << "the account settings did not open:\n" << testsupport::readFile(uiFile());
    ASSERT_TRUE(find("# 100", true));
    shot("7-account-settings");
    clickText("Sign out");
    ASSERT_TRUE(find("Sign in", true)) << "the banner offers the sign-in again";
    ASSERT_TRUE(testsupport::waitFor([&] { return setting("VRNlogin").empty() && setting("vrnId") == "0"; }, 10s));
    EXPECT_EQ(setting("sessionId"), "");
    EXPECT_EQ(setting("shouldAutologWithPartner"), "0");
    EXPECT_EQ(setting("userSkippedAskEmailPanel_LastDialogDate"), "0");
    EXPECT_EQ(testsupport::readFile(folder() + "AuthTokens").find("PrivateScopeToken"), std::string::npos)
        << "the private tokens are gone";

    // Back in with the login and the password, Return confirming each.
    const int grantsBefore = count("POST", "/main/v2/oauth/token");
    ASSERT_TRUE(testsupport::waitFor([&] { return nodes("panelHost").empty(); }, 30s)) << "the settings faded out";
    for (int attempt = 0; attempt < 4 && !find("Yes, sign in", true, 5s); ++attempt)
        click("loginButton"); // a click in the banner's own move is not taken: again
    clickText("Yes, sign in");
    typeInto("loginEmailEditBoxHost", "newplayerkv", true);
    ASSERT_TRUE(find("passwordEditBoxHost")) << "the login was found: the password is asked";
    typeInto("passwordEditBoxHost", password.substr(0, 9), true);
    ASSERT_TRUE(testsupport::waitFor([&] { return nodes("passwordEditBoxHost").empty(); }, 60s))
        << "Return on the password signs in and the panels go";
    ASSERT_TRUE(find("newplayerkv", true)) << "signed in again";
    EXPECT_GT(count("POST", "/main/v2/oauth/token"), grantsBefore);
    shot("8-signed-in-again");

    // Closed by Escape and opened again, the program signs the account in by itself with its stored token.
    int code = -1;
    for (int attempt = 0; attempt < 6 && code == -1; ++attempt) {
        testsupport::runCommand("xdotool windowfocus --sync " + window() + " key Escape");
        code = program->waitUpTo(20s);
    }
    ASSERT_EQ(code, 0) << "Escape on the main screen quits";
    const auto refreshGrants = [&] {
        int n = 0;
        for (const auto& r : server->requests())
            n += r.path == "/main/v2/oauth/token" && r.body.find("grant_type=refresh_token") != std::string::npos;
        return n;
    };
    const int refreshedBefore = refreshGrants();
    start();
    ASSERT_TRUE(testsupport::waitFor([&] { return refreshGrants() > refreshedBefore; }, 60s))
        << "launch renews the stored token";
    // The portrait replaces the grey placeholder only once the account is signed in.
    ASSERT_TRUE(find("avatarPortrait")) << "the relaunched program did not sign the account in";
    ASSERT_TRUE(find("newplayerkv", true, 10s)) << "the banner names the stored account";
    EXPECT_EQ(setting("VRNlogin"), "newplayerkv");
    shot("9-relaunched");

    // Neither the password nor a token reached the logs or the settings.
    std::vector<std::string> secrets = {password.substr(0, 9)};
    for (const auto& r : server->requests()) {
        for (const auto& [name, value] : r.headers)
            if (name == "Authorization" && value.rfind("Bearer ", 0) == 0)
                secrets.push_back(value.substr(7));
        if (const std::size_t at = r.body.find("refresh_token="); at != std::string::npos)
            secrets.push_back(r.body.substr(at + 14, r.body.find('&', at) - at - 14));
    }
    EXPECT_GT(secrets.size(), 2u) << "the account paths were asked with bearer tokens";
    // The program's own logs, both runs of them, written out as each run ends.
    EXPECT_EQ(program->stop(), 0);
    const std::string logs = testsupport::programLogFolder(state.path()) + "/";
    EXPECT_NE(testsupport::readFile(logs + "info.old").find("Testing Wide non ASCII"), std::string::npos);
    EXPECT_NE(testsupport::readFile(logs + "info.log").find("Testing Wide non ASCII"), std::string::npos);
    for (const std::string& file : {logFile(), settingsFile(), logs + "info.log", logs + "network.log",
                                    logs + "info.old", logs + "network.old"}) {
        const std::string text = testsupport::readFile(file);
        for (const std::string& secret : secrets)
            EXPECT_EQ(text.find(secret), std::string::npos) << secret << " in " << file;
    }
    EXPECT_EQ(testsupport::readFile(logFile()).find("new.player+kv@example.test"), std::string::npos);
}

} // namespace

namespace {

// The store's client configured (identity and ticket as settings): the
// program signs its player in at launch, through the partner, without any
// panel; the banner names the account.
TEST_F(SignUpProgram, AConfiguredStorePartnerSignsInAtLaunchWithoutAnyPanel)
{
    const std::string steamId = "76561197960265733";
    server->addFile("state.json", R"({"users": [{"id": 9, "login": "storeplayer", "email": "s@example.test",
        "password": "x", "email_valid": true, "partners": [["12", ")" +
                                      steamId + R"("]]}],
        "tickets": {"abcd": ")" + steamId +
                                      R"("}})");
    writeSettings("    <steamId>" + steamId + "</steamId>\n    <steamTicket>abcd</steamTicket>\n");
    start();
    ASSERT_TRUE(find("storeplayer", true, 120s)) << "the banner never named the store's account:\n"
                                                 << testsupport::readFile(logFile());
    EXPECT_TRUE(labels("No, create one").empty() && labels("Yes, sign in").empty()) << "no panel was shown";
    EXPECT_GE(count("POST", "/main/v2/oauth/token"), 1);
    bool partnerGrant = false;
    for (const auto& r : server->requests())
        partnerGrant = partnerGrant || r.body.find("grant_type=steam_partner") != std::string::npos;
    EXPECT_TRUE(partnerGrant) << "the partner's grant signed the player in";
    EXPECT_TRUE(testsupport::waitFor([&] { return setting("VRNlogin") == "storeplayer"; }, 10s));
}

} // namespace

namespace {

// The account service redirects the password sign-in to another port, to
// "localhost" for the 127.0.0.1 the program was given, to plain http and to
// another name of itself: each try, typed and confirmed with Return, fails
// and says that the account service could not be reached (not that the
// password is wrong), the other servers hear nothing, and neither the
// password nor the client secret reaches the logs. Without the redirect the
// same password signs in.
TEST_F(SignUpProgram, APasswordSignInRedirectedToAnotherHostSendsItNothing)
{
    const std::string unreachable =
        "The account service cannot be reached just now, so you could not be signed in. Try again later.";
    const std::string password = "kv" + std::to_string(std::random_device{}() % 900000 + 100000) + "pw";
    server->addFile("state.json", R"({"users": [{"id": 7, "login": "alice", "email": "alice@example.test",
        "password": ")" + password + R"(", "email_valid": true}], "tickets": {}})");
    wstest::TestServer other;
    wstest::TestServer plain(false);
    start();
    click("loginButton");
    clickText("Yes, sign in");
    typeInto("loginEmailEditBoxHost", "alice", true);
    ASSERT_TRUE(find("passwordEditBoxHost")) << "the login was found: the password is asked";
    const auto enterPassword = [&] {
        const long before = inputs();
        click("passwordEditBoxHost");
        ASSERT_TRUE(settle(before));
        // The last try's password goes first (the box takes no select-all).
        ASSERT_EQ(testsupport::runCommand("xdotool windowfocus --sync " + window() + " key --delay 10 --repeat " +
                                          std::to_string(password.size() + 2) + " BackSpace"),
                  0);
        type(password, true);
    };
    const auto passwordGrants = [&] {
        int n = 0;
        for (const auto& r : server->requests())
            n += r.path == "/main/v2/oauth/token" && r.body.find("grant_type=password") != std::string::npos;
        return n;
    };
    const std::string rules = server->recordFile() + ".redirect";
    const std::pair<int, std::string> redirects[] = {
        {307, "https://localhost:" + std::to_string(other.port())},
        {308, "https://127.0.0.1:" + std::to_string(other.port())},
        {301, "http://127.0.0.1:" + std::to_string(plain.port())},
        {302, "https://localhost:" + std::to_string(server->port())},
    };
    for (const auto& [code, to] : redirects) {
        SCOPED_TRACE(std::to_string(code) + " to " + to);
        testsupport::writeFile(rules, R"([{"method": "POST", "path": "/main/v2/oauth/token", "code": )" +
                                          std::to_string(code) + R"(, "to": ")" + to + R"("}])");
        const int before = passwordGrants();
        enterPassword();
        ASSERT_TRUE(testsupport::waitFor([&] { return passwordGrants() == before + 1; }, 60s));
        ASSERT_TRUE(find(unreachable, true)) << "the sign-in that got no answer says why";
        EXPECT_TRUE(labels("Wrong password.").empty()) << "a refused redirect is told as a wrong password";
        shot("redirect-refused");
    }
    std::filesystem::remove(rules);
    enterPassword();
    ASSERT_TRUE(testsupport::waitFor([&] { return nodes("passwordEditBoxHost").empty(); }, 60s))
        << "without the redirect the password signs in";
    ASSERT_TRUE(find("alice", true)) << "the banner names the account";
    EXPECT_TRUE(other.requests().empty());
    EXPECT_TRUE(plain.requests().empty());

    EXPECT_EQ(program->stop(), 0);
    const std::string logs = testsupport::programLogFolder(state.path()) + "/";
    const std::string all = testsupport::readFile(logs + "info.log") + testsupport::readFile(logs + "network.log");
    EXPECT_NE(all.find("redirect from https://127.0.0.1:" + std::to_string(server->port()) +
                       " to https://localhost:" + std::to_string(other.port()) + " refused"),
              std::string::npos);
    for (const std::string& file : {logFile(), logs + "info.log", logs + "network.log"})
        for (const std::string& secret : {password, std::string("test-secret")})
            EXPECT_EQ(testsupport::readFile(file).find(secret), std::string::npos) << secret << " in " << file;
}

} // namespace
