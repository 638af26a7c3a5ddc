// The repo's feature files run by Debian's cucumber against the program,
// as a tester would run them.
#include "AutomatedProgram.h"
#include "FakeGameServer.h"
#include "support/TestServer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <vector>

namespace {

using cucumbertest::AutomatedProgram;

const std::string kFeatures = KV_FEATURES_DIR;

class ProgramFeatures : public ::testing::Test {
protected:
    // AutomatedProgram passes the private server's DISPLAY to the program explicitly. With the
    // variable gone here, a command that was given none cannot open windows on the tester's own
    // desktop.
    void SetUp() override { unsetenv("DISPLAY"); }
    testsupport::TempDir scratch;

    // A feature written by the test, run with the repo's wire file.
    std::string feature(const std::string& name, const std::string& text)
    {
        // The path goes unquoted into the shell command that cucumber() builds, where spaces
        // separate features, so the name must hold no spaces or shell characters.
        const std::string path = scratch.file(name);
        testsupport::writeFile(path, text);
        return path;
    }
};

// The program offers the sign-in panels only while a route leaves the machine.
bool hasDefaultRoute()
{
    // Only the IPv4 table is read. If it cannot be opened the loop finds nothing and the answer is
    // false.
    std::ifstream routes("/proc/net/route");
    std::string iface, destination, rest;
    // Drops the line of column titles, which would otherwise be read as a route.
    std::getline(routes, rest);
    // Takes the first two columns and skips the rest of the line. Destinations are in hexadecimal:
    // "eth0 00000000" is a default route, while "eth0 0001A8C0" is only the local network
    // 192.168.1.0.
    while (routes >> iface >> destination && std::getline(routes, rest))
        if (iface != "lo" && destination == "00000000")
            return true;
    return false;
}

// The access token the service issued that a request carried, such as "tok-2-priv".
std::string bearerOf(const std::vector<wstest::Request>& requests, const std::string& path)
{
    // The first request that fits decides. The path is compared whole, query included, and
    // substr(7) cuts off "Bearer ". An empty result means that no request on this path carried a
    // token.
    for (const wstest::Request& r : requests)
        if (r.path == path && r.header("Authorization").rfind("Bearer ", 0) == 0)
            return r.header("Authorization").substr(7);
    return std::string();
}

// The game creations the game server received, each as protobuf bytes.
std::vector<std::string> createdGames(asyncclient::test::FakeGameServer& server)
{
    namespace cva = com::vornhale::async;
    const auto& extension = cva::LobbyCreateGameRequest::lobby_create_game_request;
    std::vector<std::string> out;
    // The packets hold all kinds of requests; the extension's field number tells the creations
    // apart. They are serialized again so that protoc can read them from a file.
    for (const cva::Packet& packet : server.tls().received())
        if (packet.payload().request_number() == extension.number())
            out.push_back(packet.payload().GetExtension(extension).SerializeAsString());
    return out;
}

// protoc's text of a message, read from its bytes in `file`.
std::string decoded(const std::string& type, const std::string& protoDirs, const std::string& proto,
                    const std::string& file)
{
    std::string out;
    // protoDirs already holds the -I options, and the message comes in through standard input.
    const int status = testsupport::runCommand(
        std::string(KV_PROTOC) + " --decode=" + type + " " + protoDirs + " " + proto + " < " + file, &out);
    // A failure returns its own text, so the caller's search for a field fails and prints the
    // reason instead of an empty string.
    return status == 0 ? out : "protoc failed (" + std::to_string(status) + "): " + out;
}

// A macro and not a function, because a failed ASSERT only returns from the function it stands in;
// in a helper the test would go on without a program. The checks go from display to process to
// port, so the earliest cause is reported. The last line has no semicolon, which the caller
// supplies.
#define START_PROGRAM(program)                                                                                         \
    ASSERT_TRUE(program.display()) << program.displayError();                                                          \
    ASSERT_TRUE(program.started()) << program.startError();                                                            \
    ASSERT_TRUE(program.portAnswers()) << "nothing listened on " << program.cucumberPort << "\n" << program.log()

TEST_F(ProgramFeatures, SettingsAndScreensPassAndTheSettingsAreStored)
{
    AutomatedProgram program;
    START_PROGRAM(program);
    std::string output;
    ASSERT_EQ(program.cucumber(kFeatures + "/settings.feature " + kFeatures + "/screens.feature", output), 0) << output;
    EXPECT_NE(output.find("2 scenarios (2 passed)"), std::string::npos) << output;
    EXPECT_EQ(program.setting("string(/userDefaultRoot/playerColor)"), "4");
    // Compared as a number, so "0" and "0.000" both count. An absent element would be NaN and give
    // "false".
    EXPECT_EQ(program.setting("number(/userDefaultRoot/musicVolume) = 0"), "true");
    EXPECT_EQ(program.setting("string(/userDefaultRoot/automationCount)"), "12");
    EXPECT_EQ(program.setting("string(/userDefaultRoot/automationName)"), "Élodie");
    // count() tells an absent key from an empty one, which string() would both show as "".
    EXPECT_EQ(program.setting("count(/userDefaultRoot/automationGone)"), "0");
}

// The inet addresses outside 127.0.0.0/8 and ::1 that strace's lines of
// connect, sendto and sendmmsg calls name, in their order.
std::vector<std::string> addressesBeyondLoopback(const std::string& trace)
{
    std::vector<std::string> found;
    // The first group holds an IPv4 address and the second an IPv6 one; only one of them takes
    // part in a match.
    const std::regex address("sin_addr=inet_addr\\(\"([^\"]+)\"\\)|inet_pton\\(AF_INET6, \"([^\"]+)\"");
    std::istringstream lines(trace);
    for (std::string line; std::getline(lines, line);) {
        // Other lines of the trace, such as exit notices, are passed over even if they contain an
        // address.
        if (!std::regex_search(line, std::regex("\\b(connect|sendto|sendmmsg)\\(")))
            continue;
        // One sendmmsg call can name several destinations, so the whole line is searched, not just
        // its first match.
        for (std::sregex_iterator it(line.begin(), line.end(), address), end; it != end; ++it) {
            const std::string v4 = (*it)[1], v6 = (*it)[2];
            const bool loopback =
                (*it)[1].matched ? v4.rfind("127.", 0) == 0 : v6 == "::1" || v6.rfind("::ffff:127.", 0) == 0;
            if (!loopback)
                found.push_back((*it)[1].matched ? v4 : v6);
        }
    }
    return found;
}

TEST(StraceAddresses, OnlyInetAddressesBeyondLoopbackCount)
{
    // Three addresses are to be found. The others are loopback in its three spellings, a Unix
    // socket, and a sendto with no address. The sendmmsg line mixes ::1 with an outside address,
    // so stopping at its first match would lose 224.0.0.251.
    const std::string trace =
        "17 connect(13, {sa_family=AF_INET, sin_port=htons(53), sin_addr=inet_addr(\"10.255.255.53\")}, 16) = 0\n"
        "17 connect(9, {sa_family=AF_INET, sin_port=htons(9), sin_addr=inet_addr(\"127.0.0.1\")}, 16) = -1\n"
        "17 connect(4, {sa_family=AF_UNIX, sun_path=\"/tmp/.X11-unix/X7\"}, 110) = 0\n"
        "17 sendto(5, \"\\1\", 1, MSG_NOSIGNAL, NULL, 0) = 1\n"
        "18 sendto(7, \"q\", 1, 0, {sa_family=AF_INET6, sin6_port=htons(53), sin6_flowinfo=htonl(0), "
        "inet_pton(AF_INET6, \"2001:db8::1\", &sin6_addr), sin6_scope_id=0}, 28) = 1\n"
        "18 sendmmsg(8, [{msg_hdr={msg_name={sa_family=AF_INET6, inet_pton(AF_INET6, \"::1\", &sin6_addr)}}}, "
        "{msg_hdr={msg_name={sa_family=AF_INET, sin_addr=inet_addr(\"224.0.0.251\")}}}], 2, 0) = 2\n"
        "18 connect(6, {sa_family=AF_INET6, inet_pton(AF_INET6, \"::ffff:127.0.0.1\", &sin6_addr)}, 28) = 0\n"
        "19 +++ exited with 0 +++\n";
    EXPECT_EQ(addressesBeyondLoopback(trace),
              (std::vector<std::string>{"10.255.255.53", "2001:db8::1", "224.0.0.251"}));
}

// Seen from outside: strace follows the program through the settings and
// screens features, and no call names an address beyond loopback (a name
// lookup of an outside host would go to the system's resolver).
TEST_F(ProgramFeatures, TheSettingsAndScreensFeaturesSendNothingBeyondLoopback)
{
    // An assertion and not a skip: without strace this test would prove nothing, and that must
    // show as a failure.
    ASSERT_TRUE(testsupport::haveCommand("strace"));
    const std::string trace = scratch.file("program.strace");
    // "console" is the default argument, spelled out only to reach the wrapper parameter after it.
    // With -f strace also follows threads and child processes, so a lookup made on another thread
    // is seen.
    AutomatedProgram program({}, {"console"},
                             {"strace", "-f", "-qq", "-e", "trace=connect,sendto,sendmmsg", "-o", trace});
    START_PROGRAM(program);
    std::string output;
    ASSERT_EQ(program.cucumber(kFeatures + "/settings.feature " + kFeatures + "/screens.feature", output), 0) << output;
    // The trace is read only after the program has ended, so that calls made while it shuts down
    // are included.
    program.stop();
    const std::string calls = testsupport::readFile(trace);
    // An empty trace would pass the next check without having tested anything.
    ASSERT_NE(calls.find("connect("), std::string::npos) << "strace saw no call of the program:\n" << calls;
    EXPECT_EQ(addressesBeyondLoopback(calls), std::vector<std::string>{}) << calls;
}

TEST_F(ProgramFeatures, AValueThatIsNoNumberFailsItsStepAndChangesNothing)
{
    AutomatedProgram program;
    START_PROGRAM(program);
    // The first scenario has a known type with a value that std::stoi rejects; the second has a
    // good value, but "Int" is not "int", as type names are case-sensitive.
    const std::string bad =
        feature("bad.feature", "Feature: bad values\n"
                               "  Scenario: letters for an integer\n"
                               "    Given I add to the UserDefault the int key automationCount and set it to abc\n"
                               "  Scenario: an unknown type\n"
                               "    Given I add to the UserDefault the Int key automationCount and set it to 3\n");
    std::string output;
    EXPECT_EQ(program.cucumber(bad, output), 1) << output;
    EXPECT_NE(output.find("invalid stoi argument"), std::string::npos) << output;
    EXPECT_NE(output.find("unknown user-default type 'Int'"), std::string::npos) << output;
    // Neither step may leave the key behind, not even with a default value.
    EXPECT_EQ(program.setting("count(/userDefaultRoot/automationCount)"), "0");
}

TEST_F(ProgramFeatures, TheSoloGameEndsWithTheSameScoreOnTwoFreshRuns)
{
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        // Built inside the loop, so the second run inherits no settings from the first. The
        // feature names a fixed final score, and passing twice means reaching that score twice.
        AutomatedProgram program;
        START_PROGRAM(program);
        std::string output;
        EXPECT_EQ(program.cucumber(kFeatures + "/solo.feature", output), 0) << output;
        EXPECT_NE(output.find("1 scenario (1 passed)"), std::string::npos) << output;
    }
}

// Each feature brings the program to the screen it starts on: the offline
// ones pass one after another against one program in either order (the solo
// game ends on its end screen, the screens' start on the main screen). The
// second run goes on from where the first ended: the program meets them as
// settings, screens, solo, then solo, screens, settings.
TEST_F(ProgramFeatures, TheOfflineFeaturesPassInEitherOrderAgainstOneProgram)
{
    AutomatedProgram program;
    START_PROGRAM(program);
    const std::vector<std::vector<std::string>> runs = {{"settings", "screens", "solo"}, {"screens", "settings"}};
    for (const auto& run : runs) {
        std::string files, output;
        // The trailing space separates the paths on the runner's command line.
        for (const std::string& name : run)
            files += kFeatures + "/" + name + ".feature ";
        SCOPED_TRACE(files);
        EXPECT_EQ(program.cucumber(files, output), 0) << output;
        // Each of these files holds one scenario, so three files must give "3 scenarios (3
        // passed)". The plural is right because no run here has fewer than two.
        const std::string passed =
            std::to_string(run.size()) + " scenarios (" + std::to_string(run.size()) + " passed)";
        EXPECT_NE(output.find(passed), std::string::npos) << output;
    }
}

TEST_F(ProgramFeatures, AWrongFinalScoreFailsWithGoogletestsReport)
{
    std::string text = testsupport::readFile(kFeatures + "/solo.feature");
    // Only the expected score changes, so the game is played as in the repo's feature. If the
    // wording there changed, nothing would be replaced, the run would pass, and the check for exit
    // code 1 would fail.
    text = std::regex_replace(text, std::regex("my final score is [0-9]+"), "my final score is 1234");
    const std::string wrong = feature("wrong.feature", text);
    AutomatedProgram program;
    START_PROGRAM(program);
    std::string output;
    EXPECT_EQ(program.cucumber(wrong, output), 1) << output;
    // These are the lines of a failed googletest matcher, and they must get through the wire
    // answer into the runner's output. The first one depends on the variable name used in the
    // step.
    EXPECT_NE(output.find("Value of: myScore"), std::string::npos) << output;
    EXPECT_NE(output.find("Expected: is equal to 1234"), std::string::npos) << output;
}

TEST_F(ProgramFeatures, RegionAndPlayerNumbersOutsideTheGameFailNamingTheGamesRange)
{
    const std::string text = testsupport::readFile(kFeatures + "/solo.feature");
    // Keeps the feature's opening up to its first check of player 0's hand, which leaves a game in
    // progress. The scenarios added behind it play on in that same game, so they must stay after
    // it.
    const std::string start = text.substr(0, text.find("    Then player 0 have"));
    const std::string outside = feature("outside.feature", start + "  Scenario: a region number past the board\n"
                                                                   "    When I attack region 99\n"
                                                                   "  Scenario: a player past the seats\n"
                                                                   "    Then current score of player 5 is 0\n"
                                                                   "  Scenario: the game goes on\n"
                                                                   "    Then player 0 have 13 race tokens in hand\n");
    AutomatedProgram program;
    START_PROGRAM(program);
    std::string output;
    EXPECT_EQ(program.cucumber(outside, output), 1) << output;
    // The pattern leaves the highest region open, so the test does not depend on the size of the
    // board.
    EXPECT_TRUE(std::regex_search(output, std::regex("region 99 is not on the board, whose regions are 0 to [0-9]+")))
        << output;
    EXPECT_NE(output.find("player 5 is not in the game, whose players are 0 to 1"), std::string::npos) << output;
    // The shortened opening is the fourth scenario. It passes together with the last one, which
    // shows that the two refusals left the game playable.
    EXPECT_NE(output.find("4 scenarios (2 failed, 2 passed)"), std::string::npos) << output;
}

TEST_F(ProgramFeatures, SigningInThroughThePanelsThenDisconnectingTakesTheAccountOffThisMachine)
{
    if (!hasDefaultRoute())
        GTEST_SKIP() << "no route leaves this machine: the program shows its no-connection panel instead";
    wstest::TestServer accounts;
    // The account that the feature signs in to. The service at accounts.host() answers from this
    // state, so the e-mail and password typed in the feature have to agree with it.
    accounts.addFile("state.json", R"({"users": [{"id": 7, "login": "Tester", "email": "tester@example.test",
                                      "password": "secret123", "email_valid": true}], "tickets": {}})");
    // Both service hosts point at the local test server, and caFilePath makes the program accept
    // that server's certificate.
    AutomatedProgram program(cucumbertest::Settings{{"accountApiHost", accounts.host()},
                                                    {"oauthClientSecret", "test-secret"},
                                                    {"passwordStrengthHost", accounts.host()},
                                                    {"passwordStrengthApiKey", std::string(40, 'a')},
                                                    {"caFilePath", wstest::certificates().caFile()}});
    START_PROGRAM(program);
    std::string output;
    ASSERT_EQ(program.cucumber(kFeatures + "/signin.feature", output), 0) << output;
    EXPECT_NE(output.find("1 scenario (1 passed)"), std::string::npos) << output;
    // The typed e-mail found the account and the typed password signed it in with a private token.
    const std::vector<wstest::Request> requests = accounts.requests();
    // The path includes the query, with the @ of the address encoded as %40. A token on this
    // request shows that the lookup itself was authorized.
    EXPECT_FALSE(bearerOf(requests, "/main/v1/users?email=tester%40example.test").empty());
    const std::string privateToken = bearerOf(requests, "/main/v1/user/me");
    EXPECT_NE(privateToken.find("priv"), std::string::npos) << "signed in with the private scope";
    // Stopped before the settings are read, so they are in their final state. 0 also means that
    // the program ended by itself on SIGTERM, as a kill or crash would give -1.
    EXPECT_EQ(program.stop(), 0);
    // Signed in, these held "Tester" and 7; the disconnect cleared them.
    EXPECT_EQ(program.setting("string(/userDefaultRoot/VRNlogin)"), "");
    EXPECT_EQ(program.setting("string(/userDefaultRoot/vrnId)"), "0");
    // Written as a comparison so that an absent key, which is NaN, passes just like 0.
    EXPECT_EQ(program.setting("number(/userDefaultRoot/sessionId) > 0"), "false");
    EXPECT_EQ(program.setting("number(/userDefaultRoot/userSkippedAskEmailPanel_LastDialogDate)"), "0");
    const std::string autolog = program.setting("string(/userDefaultRoot/shouldAutologWithPartner)");
    // Both spellings of a false value are accepted, but an absent key would read as "" and fail.
    EXPECT_TRUE(autolog == "0" || autolog == "false") << autolog;
}

TEST_F(ProgramFeatures, TheArenaCreatesTheGameChosenOnItsPanel)
{
    // This id links the pieces below: the ticket in the settings leads to it, and alice's partner
    // entry leads from it to account 101.
    const std::string steamId = "76561198000000001";
    wstest::TestServer accounts;
    accounts.addFile("state.json", R"({"users": [{"id": 101, "login": "alice", "email": "a@example.test",
                                      "password": "x", "email_valid": true, "partners": [["12", ")" +
                                       steamId + R"("]], "access_token": "tok-alice"}],
                                      "tickets": {"a1a1": ")" +
                                       steamId + R"("}})");
    // The game server must know the same id and token as the account service, because the program
    // signs in at one and presents itself to the other.
    asyncclient::test::FakeGameServer server(wstest::certificates().serverCert(), wstest::certificates().serverKey(),
                                             "account { id: 101 name: \"Alice\" token: \"tok-alice\" }");
    AutomatedProgram program(cucumbertest::Settings{{"steamId", steamId},
                                                    {"steamTicket", "a1a1"},
                                                    {"accountApiHost", accounts.host()},
                                                    {"oauthClientSecret", "test-secret"},
                                                    {"caFilePath", wstest::certificates().caFile()},
                                                    {"asyncServerName", "localhost:" + std::to_string(server.port())}});
    START_PROGRAM(program);
    std::string output;
    ASSERT_EQ(program.cucumber(kFeatures + "/online.feature", output), 0) << output;
    EXPECT_NE(output.find("1 scenario (1 passed)"), std::string::npos) << output;
    // The pending game shows once the server answered the creation.
    const std::vector<std::string> created = createdGames(server);
    // Must be an assertion, since created[0] is read next. It also catches a creation sent twice.
    ASSERT_EQ(created.size(), 1u);
    testsupport::writeFile(scratch.file("create.bin"), created[0]);
    // protoc prints one field per line, such as "timeout: 259200", which is 3 * 86400 seconds.
    // Searches that include the line's end cannot be satisfied by a longer number.
    const std::string request =
        decoded("com.vornhale.async.LobbyCreateGameRequest", "-I " KV_ASYNC_PROTO_DIR " -I " KV_VRN_PROTO_DIR,
                KV_ASYNC_PROTO_DIR "/async.proto", scratch.file("create.bin"));
    for (const char* chosen :
         {"name: \"Three by turns\"", "min_players: 3", "max_players: 3", "game_mode: ASYNCHRONOUS", "private: true"})
        EXPECT_NE(request.find(chosen), std::string::npos) << chosen << " in\n" << request;
    // The private game's password, typed in its box, goes with the request.
    EXPECT_NE(request.find("password: \"kestrel-42\"\n"), std::string::npos) << request;
    // The custom time-out at the slider's middle: 3 days (10 minutes to 15 days, in whole days).
    EXPECT_NE(request.find("timeout: 259200\n"), std::string::npos) << request;
    // The game's own options travel inside the configuration.
    com::vornhale::async::LobbyCreateGameRequest parsed;
    // The configuration carries the options as bytes of another message type, which the first
    // decoding cannot show as fields. They are taken out here and decoded on their own with the
    // game's proto file.
    ASSERT_TRUE(parsed.ParseFromString(created[0]));
    testsupport::writeFile(scratch.file("options.bin"), parsed.configuration().data());
    const std::string options = decoded("pb.GameOptions", "-I " KV_DM_PROTO_DIR, KV_DM_PROTO_DIR "/gameObjects.proto",
                                        scratch.file("options.bin"));
    EXPECT_NE(options.find("nbr_players: 3\n"), std::string::npos) << options;
    EXPECT_NE(options.find("play_mode: 2\n"), std::string::npos) << options;
    EXPECT_EQ(program.stop(), 0);
}

TEST_F(ProgramFeatures, WhatNeverComesFailsWithinItsLimitAndTheNextScenarioRuns)
{
    // The setting shortens the time a step waits, so the two scenarios that must fail do so after
    // about five seconds each.
    AutomatedProgram program(cucumbertest::Settings{{"cucumberStepTimeLimit", "5"}});
    START_PROGRAM(program);
    const std::string never = feature("never.feature", "Feature: what never comes\n"
                                                       "  Scenario: a screen\n"
                                                       "    Given I am on the NeverScreen\n"
                                                       "  Scenario: the sign-in panel\n"
                                                       "    Given the SSO panel pops up\n"
                                                       "  Scenario: the next one\n"
                                                       "    Given I am on the MainScreen\n");
    std::string output;
    EXPECT_EQ(program.cucumber(never, output), 1) << output;
    // The message has to give both the limit in force and the screen actually running, so this
    // also proves that the setting above was taken up.
    EXPECT_NE(output.find("gave up after 5 s waiting for the screen NeverScreen; the running screen is MainScreen"),
              std::string::npos)
        << output;
    EXPECT_NE(output.find("panel->isVisibleOnScreen()"), std::string::npos) << output;
    // The last scenario passes only if the program still answers after two steps have given up.
    EXPECT_NE(output.find("3 scenarios (2 failed, 1 passed)"), std::string::npos) << output;
}

} // namespace
