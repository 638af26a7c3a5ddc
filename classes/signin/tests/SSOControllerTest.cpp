// The sign-in controller and its panels against the loopback account
// service, in a window under the private X server: a new player signs up by
// clicks and typing, then signs out and in again; the login panel's query
// table; a wrong password and the reset; the store partner configured or
// not; the e-mail question declined and asked again a week later.
#include "SignInTestSupport.h"

#include "kvsignin/EditLoginPanel.h"
#include "kvsignin/EmailPanel.h"
#include "kvsignin/LoginPanel.h"
#include "kvsignin/PasswordPanel.h"
#include "kvsignin/SSOAccountsPanel.h"
#include "kvsignin/SignInPanels.h"

#include "testsupport/Files.h"
#include "testsupport/LogCapture.h"
#include "testsupport/Processes.h"

#include <sys/stat.h>

#include <boost/property_tree/json_parser.hpp>

using namespace gx::extension;
using sitest::SignInTest;

namespace {

std::string xmlValue(const std::string& file, const std::string& key)
{
    std::string out;
    testsupport::runCommand("xmllint --xpath 'string(//" + key + ")' '" + file + "' 2>/dev/null", &out);
    while (!out.empty() && out.back() == '\n')
        out.pop_back();
    return out;
}

} // namespace

// Every change of the password asks the strength service for the text in
// the field, cancelling the rating on its way; the rating shows once the
// answer for that text has come, and an empty field asks nothing.
TEST_F(SignInTest, EveryChangeOfThePasswordAsksItsRatingAndCancelsTheOneBefore)
{
    testsupport::LogCapture logs;
    setAccounts("[]");
    startSignIn(true, "organic");
    auto* played = waitPanel<AlreadyPlayedPanel>();
    ASSERT_NE(played, nullptr);
    // A click while the panel still slides in is not taken: again until the welcome panel comes.
    std::string out;
    EmailPanel* welcome = nullptr;
    for (int attempt = 0; attempt < 4 && !welcome; ++attempt) {
        if (auto* shown = panel<AlreadyPlayedPanel>())
            out += click(findButton(shown->getRootNode(), "No, create one"));
        welcome = waitPanel<EmailPanel>();
    }
    ASSERT_NE(welcome, nullptr) << out;
    auto boxes = editBoxes(welcome->getRootNode());
    ASSERT_EQ(boxes.size(), 2u);
    auto strengthRequests = [&] {
        std::vector<std::string> asked;
        for (const auto& request : server->requests())
            if (request.path.rfind("/passwords/strength", 0) == 0)
                asked.push_back(request.path);
        return asked;
    };
    auto change = [&](const std::string& text) {
        boxes[1]->setText(text.c_str());
        welcome->editBoxTextChanged(boxes[1], text);
    };
    auto shownRating = [&] {
        return findLabels(welcome->getRootNode(), "Password strength: strong").size() +
               findLabels(welcome->getRootNode(), "Password strength: fair").size() +
               findLabels(welcome->getRootNode(), "Password strength: weak").size() +
               findLabels(welcome->getRootNode(), "Password strength: very weak").size();
    };
    // The stub rates by length: 0 under 6 letters, 1 under 8, 2 under 12, else 3.
    const struct {
        const char* text;
        int32_t score;
    } changes[] = {{"abcde", 0}, {"abcdef", 1}, {"abcdefgh", 2}, {"abcdefghijkl", 3}, {"abc", 0}, {"", -1}};
    for (const auto& c : changes) {
        SCOPED_TRACE(std::string("password \"") + c.text + "\"");
        const std::size_t before = strengthRequests().size();
        change(c.text);
        EXPECT_EQ(welcome->getPasswordStrength(), -1);
        EXPECT_EQ(shownRating(), 0u) << "no rating shows before its answer";
        if (!*c.text) {
            EXPECT_FALSE(welcome->isRatingPassword());
            pump(5);
            EXPECT_EQ(strengthRequests().size(), before) << "an empty field asks nothing";
            continue;
        }
        EXPECT_TRUE(welcome->isRatingPassword()) << "the change asks at once";
        ASSERT_TRUE(pumpUntil([&] { return !welcome->isRatingPassword(); }));
        EXPECT_EQ(welcome->getPasswordStrength(), c.score);
        EXPECT_EQ(shownRating(), 1u);
        const auto asked = strengthRequests();
        ASSERT_EQ(asked.size(), before + 1);
        EXPECT_NE(asked.back().find(std::string("pw=") + c.text), std::string::npos) << asked.back();
    }
    // Changes faster than the answers: each cancels the one before, and only the answer for the
    // whole password is shown.
    const std::string password = "abcdefghijkl";
    for (std::size_t n = 1; n <= password.size(); ++n)
        change(password.substr(0, n));
    std::vector<int32_t> seen;
    ASSERT_TRUE(pumpUntil([&] {
        seen.push_back(welcome->getPasswordStrength());
        return !welcome->isRatingPassword();
    }));
    EXPECT_EQ(welcome->getPasswordStrength(), 3);
    seen.pop_back();
    for (int32_t score : seen)
        EXPECT_EQ(score, -1) << "a rating of an earlier text showed";
    EXPECT_EQ(findLabels(welcome->getRootNode(), "Password strength: strong").size(), 1u);
    for (const std::string& record : logs.records()) {
        EXPECT_EQ(record.find("pw=abc"), std::string::npos) << "the password in the log: " << record;
        EXPECT_EQ(record.find("defgh"), std::string::npos) << "the password in the log: " << record;
    }
}

TEST_F(SignInTest, ANewPlayerSignsUpByClicksAndTypingThenSignsOutAndInAgain)
{
    testsupport::LogCapture logs;
    setAccounts("[]");
    startSignIn(true, "organic");
    auto* played = waitPanel<AlreadyPlayedPanel>();
    ASSERT_NE(played, nullptr) << "no partner is configured: the already-played question comes first";
    std::string out = click(findButton(played->getRootNode(), "No, create one"));

    auto* welcome = waitPanel<EmailPanel>();
    ASSERT_NE(welcome, nullptr) << out;
    auto boxes = editBoxes(welcome->getRootNode());
    ASSERT_EQ(boxes.size(), 2u);
    out += type(boxes[0], "new.player+kv@example.test");
    out += type(boxes[1], "abcdefghi");
    ASSERT_TRUE(pumpUntil([&] { return welcome->getPasswordStrength() == 2; }))
        << "the strength stub rates a 9-letter password 2; got " << welcome->getPasswordStrength() << out;
    // The box faces are pictures over their buttons: a click on the privacy box's ticks it.
    ASSERT_NE(welcome->getPrivacyBox(), nullptr);
    EXPECT_TRUE(welcome->getPrivacyBox()->isVisible());
    out += click(welcome->getPrivacyBox());
    ASSERT_TRUE(pumpUntil([&] { return (welcome->getValidity() & EmailPanel::PrivacyAccepted) != 0; })) << out;
    EXPECT_TRUE(welcome->fNewsletter) << "the newsletter box starts ticked";
    ASSERT_EQ(welcome->getValidity(), 7u) << out;
    out += click(findButton(welcome->getRootNode(), "Create account"));

    auto* editLogin = waitPanel<EditLoginPanel>();
    ASSERT_NE(editLogin, nullptr) << "no account has the address: the login is asked " << out;
    EXPECT_EQ(editLogin->getProposal(), "newplayerkv");
    ASSERT_TRUE(pumpUntil([&] { return !editLogin->isChecking(); }));
    out += click(findButton(editLogin->getRootNode(), "Create"));

    auto* created = waitPanel<SimpleMessagePanel>();
    ASSERT_NE(created, nullptr) << out;
    EXPECT_EQ(created->getTitle(), "Welcome!");
    out += click(findButton(created->getRootNode(), "OK"));
    ASSERT_TRUE(pumpUntil([&] { return completions == 1; })) << "the flow did not end: " << out;
    ASSERT_NE(finalToken, nullptr);
    EXPECT_TRUE(finalToken->hasScope(VRN::OAuthToken::Private));

    // The service saw the search, one sign-up with a JSON body, then a password grant.
    const auto requests = server->requests();
    int search = -1, signUp = -1, grant = -1;
    for (int i = 0; i < int(requests.size()); ++i) {
        const auto& r = requests[std::size_t(i)];
        if (r.method == "GET" && r.path.find("/main/v1/users?email=new.player%2Bkv%40example.test") == 0)
            search = i;
        if (r.method == "POST" && r.path == "/main/v1/user") {
            signUp = i;
            std::string checked;
            testsupport::writeFile(root + "/body.json", r.body);
            EXPECT_EQ(0, testsupport::runCommand(testsupport::python() +
                                                     " -c 'import json,sys; b=json.load(open(sys.argv[1])); "
                                                     "print(b[\"login_name\"], b[\"newsletter\"], b[\"language\"])' " +
                                                     root + "/body.json",
                                                 &checked));
            EXPECT_EQ(checked, "newplayerkv True en\n");
        }
        if (r.path == "/main/v2/oauth/token" && r.body.find("grant_type=password") != std::string::npos)
            grant = i;
    }
    EXPECT_LT(-1, search);
    EXPECT_LT(search, signUp);
    EXPECT_LT(signUp, grant);

    // One account-creation event, with the path the sign-in started from.
    int createdEvents = 0;
    for (const auto& e : *events)
        if (e.name == "CREATE_PELLUCORNET_ACCOUNT") {
            ++createdEvents;
            EXPECT_EQ(boost::any_cast<std::string>(e.properties.at("signup_path")), "organic");
            EXPECT_TRUE(boost::any_cast<bool>(e.properties.at("is_email_opt_in")));
        }
    EXPECT_EQ(createdEvents, 1);

    // Login and id are kept in clear; the password and token nowhere but the owner-only token file.
    settings->flush();
    const std::string defaults = gx::GXFileUtils::sharedFileUtils()->getWritablePath() + "UserDefault.xml";
    EXPECT_EQ(xmlValue(defaults, "VRNlogin"), "newplayerkv");
    const std::string stored = testsupport::readFile(defaults);
    EXPECT_EQ(stored.find("abcdefghi"), std::string::npos);
    EXPECT_EQ(stored.find(finalToken->accessToken), std::string::npos);
    struct stat info {};
    ASSERT_EQ(0, ::stat((root + "/AuthTokens").c_str(), &info));
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // Sign out from the account settings: the keys and the private tokens go.
    bool signedOut = false;
    accounts = kvapp::openAccountSettings([&](bool out) { signedOut = out; });
    auto* settingsController = kvapp::signInController(dynamic_cast<authentication::SignInFlow*>(accounts.get()));
    ASSERT_NE(settingsController, nullptr);
    SSOAccountsPanel* accountsPanel = nullptr;
    ASSERT_TRUE(pumpUntil([&] {
        accountsPanel = dynamic_cast<SSOAccountsPanel*>(settingsController->fPanel.get());
        return accountsPanel && accountsPanel->getUserId() != 0;
    })) << "the account settings did not show the account";
    out += click(findButton(accountsPanel->getRootNode(), "Sign out"));
    ASSERT_TRUE(pumpUntil([&] { return signedOut; })) << out;
    settings->flush();
    for (const char* key : {"VRNlogin", "sessionId"})
        EXPECT_EQ(xmlValue(defaults, key), "") << key;
    EXPECT_EQ(xmlValue(defaults, "vrnId"), "0");
    EXPECT_FALSE(settings->getBoolForKey("shouldAutologWithPartner", true));
    EXPECT_EQ(xmlValue(defaults, "userSkippedAskEmailPanel_LastDialogDate"), "0");
    EXPECT_FALSE(authentication::AuthenticationManager::getOAuthGate()->hasTokenForScope(VRN::OAuthToken::Private));

    // And back in with the login and the password.
    startSignIn(true);
    played = waitPanel<AlreadyPlayedPanel>();
    ASSERT_NE(played, nullptr);
    out += click(findButton(played->getRootNode(), "Yes, sign in"));
    auto* login = waitPanel<LoginPanel>();
    ASSERT_NE(login, nullptr) << out;
    out += type(editBoxes(login->getRootNode()).at(0), "newplayerkv", true);
    auto* password = waitPanel<PasswordPanel>();
    ASSERT_NE(password, nullptr) << out;
    out += type(editBoxes(password->getRootNode()).at(0), "abcdefghi", true);
    ASSERT_TRUE(pumpUntil([&] { return completions == 2; })) << "Return signs in: " << out;
    ASSERT_NE(finalToken, nullptr);
    EXPECT_TRUE(finalToken->hasScope(VRN::OAuthToken::Private));

    // Neither the password, the tokens nor the address reached the log.
    for (const std::string& line : logs.records())
        for (const std::string& secret :
             {std::string("abcdefghi"), std::string("tok-"), std::string("new.player"), std::string("example.test")})
            EXPECT_EQ(line.find(secret), std::string::npos) << line;
}
