/*
 * Runs the account endpoints against the loopback server and checks both directions: the method,
 * path, headers and body the server received, and the fields decoded from its answer. A test
 * typically registers an answer, creates an endpoint, passes it to run and then looks at
 * apiRequests, which leaves out token requests so that indexes count the endpoints' own calls.
 * EXPECT_FALSE(run(...)) means success, because an error_code without an error converts to false.
 * Within a test the gate keeps its tokens from one request to the next, so the order of the calls
 * matters.
 */
#include "AccountFixture.h"

#include "webservices/AccountEndpoints.h"
#include "webservices/WebServiceSettings.h"

#include "testsupport/LogCapture.h"

#include <boost/property_tree/json_parser.hpp>

using namespace VRN;
using wstest::pump;

namespace {

class AccountEndpointsTest : public wstest::AccountTest {};

// Whether the text is one JSON document (Boost's reader is strict enough here).
bool isJSON(const std::string& text)
{
    // read_json reports malformed text by throwing, so reaching the return means that the text was
    // parsed.
    try {
        boost::property_tree::ptree tree;
        std::istringstream in(text);
        boost::property_tree::read_json(in, tree);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

TEST_F(AccountEndpointsTest, SignUpWithQuotesInThePasswordIsValidJSON)
{
    // The password is pa"ss\word once the C++ escapes are resolved; the quote and the backslash
    // must each gain a JSON escape in the body.
    auto signUp = UserSignUpEndpoint::create(gate, "a\"b@example.com", "pa\"ss\\word");
    signUp->loginName = "al\"ice";
    signUp->language = "fr";
    EXPECT_FALSE(run(signUp));
    EXPECT_EQ(42, signUp->accountId);
    EXPECT_EQ("al\"ice", signUp->loginName);
    auto request = apiRequests().at(0);
    EXPECT_EQ("POST", request.method);
    EXPECT_EQ("/main/v1/user", request.path);
    EXPECT_EQ("application/json", request.header("Content-Type"));
    // Compared as text, which pins the member order and the spacing too. The two flags appear
    // although the test sets neither.
    EXPECT_EQ(R"({"email":"a\"b@example.com", "send_signup_email":true, "password":"pa\"ss\\word", )"
              R"("newsletter":false, "login_name":"al\"ice", "language":"fr"})",
              request.body);
    EXPECT_TRUE(isJSON(request.body));
    // rfind with position 0 can match only at the start, so this is a prefix test. Signing up goes
    // out with a "pub-" token, as there is no account to sign on to yet.
    EXPECT_TRUE(request.header("Authorization").rfind("Bearer pub-", 0) == 0);
}

TEST_F(AccountEndpointsTest, SignUpLeavesOutEmptyOptionalMembers)
{
    auto signUp = UserSignUpEndpoint::create(gate, "e@x.org", "pw");
    signUp->newsletter = true;
    EXPECT_FALSE(run(signUp));
    // An empty login name and language drop out together with their keys, while the flags are
    // written whatever their value.
    EXPECT_EQ(R"({"email":"e@x.org", "send_signup_email":true, "password":"pw", "newsletter":true})",
              apiRequests().at(0).body);
    // The request named no login, so this one was filled in from the answer.
    EXPECT_EQ("newbie", signUp->loginName);
}

TEST_F(AccountEndpointsTest, DetailsOfMeAskForExtrasWithAPrivateToken)
{
    auto me = UserDetailsEndpoint::createForMe(gate, OAuthGate::Interactive,
                                               UserExtrasPartners | UserExtrasBoardGames | UserExtrasOnlineGames);
    EXPECT_FALSE(run(me));
    // The gate starts without a private token, so the request has to go through the fixture's
    // sign-on handler once.
    EXPECT_EQ(1, signOns);
    ASSERT_TRUE(me->getUser());
    EXPECT_EQ(7, me->getUser()->id);
    EXPECT_EQ("alice", me->getUser()->loginName);
    auto request = apiRequests().at(0);
    // The three flags become one comma-separated value, with the commas encoded as %2C.
    EXPECT_EQ("/main/v1/user/me?extras=partners%2Cboardgames%2Conlinegames", request.path);
    EXPECT_TRUE(request.header("Authorization").rfind("Bearer priv-", 0) == 0);

    auto plain = UserDetailsEndpoint::createForMe(gate, OAuthGate::Silent, UserExtrasNone);
    EXPECT_FALSE(run(plain));
    // Without extras the query is left out altogether, including the "?".
    EXPECT_EQ("/main/v1/user/me", apiRequests().at(1).path);
    EXPECT_EQ(1, signOns); // the cached token served it
}

TEST_F(AccountEndpointsTest, DetailsAnswerIsDecodedIntoTheUser)
{
    testsupport::LogCapture log;
    // The answer mixes forms on purpose to be decoded: "nbgames" is a number in quotes, the second
    // partner has no "id", and the avatar is not a usable address.
    answer("main/v1/user/42",
           R"({"status":200,"data":{"user":{"user_id":42,"login_name":"bob",)"
           R"("avatar":"no-scheme","partners":[{"id":3,"partner_id":"12","partner_user_id":"s1"},)"
           R"({"partner_id":"9"}],"boardgames":[{"code":"kv","name":"Kestrevale"}],)"
           R"("onlinegames":[{"game":"kv","variant":"v","nbgames":"5","karma":2,"rankscore":1500,"rank":9}]}}})");
    auto user = UserDetailsEndpoint::createForUser(gate, OAuthGate::Silent, 42, UserExtrasNone);
    EXPECT_FALSE(run(user));
    EXPECT_EQ("/main/v1/user/42", apiRequests().at(0).path);
    // Another user's details are asked for with a "pub-" token, unlike those of "me".
    EXPECT_TRUE(apiRequests().at(0).header("Authorization").rfind("Bearer pub-", 0) == 0);
    auto bob = user->getUser();
    ASSERT_TRUE(bob);
    EXPECT_EQ(42, bob->id);
    EXPECT_FALSE(bob->publicInformation);
    EXPECT_FALSE(bob->privateInformation);
    // A bad avatar is logged and the rest of the user is still decoded.
    EXPECT_TRUE(log.has("Invalid Avatar URL: no-scheme"));
    ASSERT_EQ(2u, bob->partners.size());
    EXPECT_EQ(3, bob->partners[0]->id);
    EXPECT_EQ("s1", bob->partners[0]->partnerUserId);
    // A partner entry without an "id" is kept and gets -1, so 0 is not the mark of a missing id.
    EXPECT_EQ(-1, bob->partners[1]->id);
    EXPECT_EQ("9", bob->partners[1]->partnerId);
    ASSERT_EQ(1u, bob->boardGames.size());
    EXPECT_EQ("Kestrevale", bob->boardGames[0]->name);
    ASSERT_EQ(1u, bob->onlineGames.size());
    EXPECT_EQ(5, bob->onlineGames[0]->nbGames);
    EXPECT_EQ(1500, bob->onlineGames[0]->rankScore);

    // Users are found under keys of other names as well. With two of them getUser() returns null
    // rather than picking one, and getUsers() has both.
    answer("main/v1/user/43", R"({"status":200,"data":{"a":{"user":{"user_id":1}},"b":{"user":{"user_id":2}}}})");
    auto two = UserDetailsEndpoint::createForUser(gate, OAuthGate::Silent, 43, UserExtrasNone);
    EXPECT_FALSE(run(two));
    EXPECT_EQ(2u, two->getUsers().size());
    EXPECT_FALSE(two->getUser());
}

// A hostile or broken account service cannot take the program down with an
// answer nested beyond any real one: it is an answer that cannot be read.
TEST_F(AccountEndpointsTest, ADeeplyNestedDetailsAnswerIsAParseErrorNotACrash)
{
    std::string deep = R"({"status":200,"data":)";
    for (int i = 0; i < 70000; ++i)
        deep += R"({"a":)";
    // One brace for each of the 70000 nested objects plus one for the outer object makes 70001.
    // The text is balanced, so it is the depth that gets it refused and not a syntax error.
    deep += "1" + std::string(70001, '}');
    answer("main/v1/user/44", deep);
    auto user = UserDetailsEndpoint::createForUser(gate, OAuthGate::Silent, 44, UserExtrasNone);
    const boost::system::error_code error = run(user);
    EXPECT_EQ("Response Parse Error", error.message());
    EXPECT_FALSE(user->getUser());
}

TEST_F(AccountEndpointsTest, RefusedPrivateTokenGoesBackToSignOnNotToARefresh)
{
    auto me = UserDetailsEndpoint::createForMe(gate, OAuthGate::Silent, UserExtrasNone);
    EXPECT_FALSE(run(me));
    // The first token has reached the token file, so the second request begins with a stored
    // token.
    EXPECT_TRUE(testsupport::readFile(dir.file("tokens")).size() > 0);
    // Makes the server refuse the token handed out first.
    server.addFile("revoked", "priv-1\n");
    auto again = UserDetailsEndpoint::createForMe(gate, OAuthGate::Silent, UserExtrasNone);
    EXPECT_FALSE(run(again));
    // One sign-on for the first request and one after the refusal. The caller sees neither, as
    // both runs succeed.
    EXPECT_EQ(2, signOns);
    // Looks through server.requests() because apiRequests() drops the token requests, where a
    // refresh would show up.
    for (auto& r : server.requests())
        EXPECT_EQ(std::string::npos, r.body.find("grant_type=refresh_token"));
    // The last request is the repeat, carrying the token of the second sign-on.
    EXPECT_EQ("Bearer priv-2", apiRequests().back().header("Authorization"));
}

TEST_F(AccountEndpointsTest, UpdatePasswordResetAndPartnerLinkRequests)
{
    auto update = UserUpdateEndpoint::create(gate, OAuthGate::Silent);
    update->email = "new@x.org";
    update->newsletter = true;
    answer("main/v1/user/me/email", R"({"status":200})");
    EXPECT_FALSE(run(update));
    auto sent = apiRequests().back();
    EXPECT_EQ("PUT", sent.method);
    // Just the members that were set are sent; the other fields of the account are not mentioned
    // and so not overwritten with blanks.
    EXPECT_EQ(R"({"email":"new@x.org", "newsletter":true})", sent.body);

    answer("main/v1/user/5/password", R"({"status":200})");
    EXPECT_FALSE(run(UserPasswordEndpoint::create(gate, 5)));
    EXPECT_EQ("DELETE", apiRequests().back().method);
    EXPECT_EQ("/main/v1/user/5/password", apiRequests().back().path);

    // This answer stays registered for the path, so the removal and the odd partner below are
    // served by it too.
    answer("main/v1/user/me/link", R"({"status":200,"data":{"id":77}})");
    auto add = UserPartnerEndpoint::createAddLink(gate, OAuthGate::Silent, "12", "765", "", "");
    EXPECT_FALSE(run(add));
    EXPECT_EQ(77, add->linkId);
    // A numeric partner id is written as a bare number, and with both the token and the app id
    // empty "partner_extra" is left out.
    EXPECT_EQ(R"({"add":[{"partner":12,"partner_user":"765"}]})", apiRequests().back().body);
    EXPECT_EQ("application/prs.vrn-online-features-patch+json", apiRequests().back().header("Content-Type"));

    auto remove = UserPartnerEndpoint::createRemoveLink(gate, OAuthGate::Silent, "12", "765", "t\"k", "");
    EXPECT_FALSE(run(remove));
    // One of the two extras is enough to bring in "partner_extra" with both members, the app id
    // being empty here.
    EXPECT_EQ(R"({"remove":[{"partner":12,"partner_user":"765","partner_extra":{"token":"t\"k","app_id":""}}]})",
              apiRequests().back().body);
    EXPECT_TRUE(isJSON(apiRequests().back().body));

    // An id that is not a number is written as a quoted string, so its brackets stay text and
    // cannot close the surrounding array.
    auto odd = UserPartnerEndpoint::createAddLink(gate, OAuthGate::Silent, "12}]", "x", "", "");
    EXPECT_FALSE(run(odd));
    EXPECT_EQ(R"({"add":[{"partner":"12}]","partner_user":"x"}]})", apiRequests().back().body);
}

TEST_F(AccountEndpointsTest, PartnerErrorCodeInsideTheDataIsReported)
{
    // The code inside the data wins over the status 409: "API012" becomes 12 in the endpoint
    // category. The conflict fields are decoded although the request fails.
    answer("main/v1/user/me/link",
           R"({"status":409,"data":{"error_code":"API012","conflict_id":9,"conflict_login":"z"}})", 409);
    auto add = UserPartnerEndpoint::createAddLink(gate, OAuthGate::Silent, "12", "765", "", "");
    auto error = run(add);
    EXPECT_EQ(boost::system::error_code(12, endpointErrorCategory()), error);
    EXPECT_EQ(9, add->conflictingAccountId);
    EXPECT_EQ("z", add->conflictingLogin);
}

TEST_F(AccountEndpointsTest, PasswordStrengthUsesItsOwnHostAndKeyWithoutAToken)
{
    WebServiceSettings::setPasswordStrengthHost(server.host());
    WebServiceSettings::setPasswordStrengthApiKey("K3yK3yK3yK3yK3yK3yK3yK3yK3yK3yK3yK3yK3yK");
    answer("passwords/strength", R"({"score":3,"feedback":{"warning":""}})");
    auto rating = PasswordStrengthEndpoint::create("a b+c&d");
    EXPECT_FALSE(run(rating));
    EXPECT_EQ(3, rating->score);
    auto request = apiRequests().back();
    EXPECT_EQ("GET", request.method);
    // The password must be encoded in full: a bare "&" would end the value after "a b+c", and a
    // bare "+" may be read as a space.
    EXPECT_EQ("/passwords/strength?pw=a%20b%2Bc%26d", request.path);
    EXPECT_EQ("K3yK3yK3yK3yK3yK3yK3yK3yK3yK3yK3yK3yK3yK", request.header("x-api-key"));
    EXPECT_FALSE(request.hasHeader("Authorization"));

    // The body holds a valid score, so it is the HTTP status alone that makes this run fail.
    answer("passwords/strength", R"({"score":4})", 500);
    auto failed = PasswordStrengthEndpoint::create("x");
    EXPECT_TRUE(run(failed));
}

// The strength query carries the password: nothing logs it, and an address written to a log has it masked.
TEST_F(AccountEndpointsTest, TheStrengthQuerysPasswordNeverReachesTheLog)
{
    WebServiceSettings::setPasswordStrengthHost(server.host());
    WebServiceSettings::setPasswordStrengthApiKey("K3yK3yK3yK3yK3yK3yK3yK3yK3yK3yK3yK3yK3yK");
    answer("passwords/strength", R"({"score":2})");
    // Capturing has to begin before the run, as the records are searched for what the request
    // logged.
    testsupport::LogCapture log;
    auto rating = PasswordStrengthEndpoint::create("hunter2-unique");
    EXPECT_FALSE(run(rating));
    EXPECT_EQ(2, rating->score);
    EXPECT_EQ("/passwords/strength?pw=hunter2-unique", apiRequests().back().path) << "the service gets it";
    for (const std::string& line : log.records()) {
        EXPECT_EQ(line.find("hunter2-unique"), std::string::npos) << line;
        EXPECT_EQ(line.find("strength?"), std::string::npos) << "the address is not logged, even masked: " << line;
    }
    EXPECT_TRUE(log.has("WebService running: [GET] passwords/strength")) << "the request is still told";
    EXPECT_EQ("https://h/passwords/strength?pw=***", redactURLForLog("https://h/passwords/strength?pw=hunter2-unique"));
    // The parameter name is matched in any case, and kept as it was written.
    EXPECT_EQ("https://h/p?PW=***", redactURLForLog("https://h/p?PW=x"));
}

// Without the deployment's key the password is not sent anywhere.
TEST_F(AccountEndpointsTest, PasswordStrengthWithoutAKeyIsNotAsked)
{
    WebServiceSettings::setPasswordStrengthHost(server.host());
    WebServiceSettings::setPasswordStrengthApiKey("");
    // A good answer is ready, so a request that did go out would give a score of 3; the 0 below
    // shows that it did not.
    answer("passwords/strength", R"({"score":3})");
    auto rating = PasswordStrengthEndpoint::create("hunter2");
    EXPECT_EQ(makeErrorCode(WebServiceError::MissingCredentials), run(rating));
    EXPECT_EQ(0, rating->score);
    // Checks the unfiltered list, so a token request would fail the test as well.
    EXPECT_TRUE(server.requests().empty());
}

} // namespace
