// The program's automation server as standard tools see it: socat speaks
// the wire protocol to it, ss shows where it listens, nc holds its port.
#include "AutomatedProgram.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>

namespace {

using cucumbertest::AutomatedProgram;

// Clearing DISPLAY before each test keeps a display inherited from the calling shell out of the
// environment that child processes get.
class ProgramServer : public ::testing::Test {
protected:
    void SetUp() override { unsetenv("DISPLAY"); }
};

// Sends the lines to the port with socat and gives back the answer lines.
std::string wire(int port, const std::string& lines)
{
    std::string out;
    // printf reaches end of input at once, so -t 30 keeps socat waiting for answers after its
    // sending side closes; timeout 120 bounds the whole exchange. The '%s' format passes percent
    // signs and backslashes in the requests through unchanged.
    testsupport::runCommand("printf '%s' " + cucumbertest::quoted(lines) +
                                " | timeout 120 socat -t 30 - TCP:127.0.0.1:" + std::to_string(port),
                            &out);
    return out;
}

TEST_F(ProgramServer, SpeaksTheWireProtocolOnLoopbackOnly)
{
    AutomatedProgram program;
    ASSERT_TRUE(program.display()) << program.displayError();
    ASSERT_TRUE(program.portAnswers()) << program.log();
    // Comparing the whole listing rejects a wildcard address as well as a second listener on the
    // port.
    EXPECT_EQ(testsupport::tcpListeners(program.cucumberPort),
              "127.0.0.1:" + std::to_string(program.cucumberPort) + "\n");

    const std::string answers =
        wire(program.cucumberPort,
             "garbage\n"
             "[\"step_matches\",{\"name_to_match\":\"nothing like it\"}]\n"
             "[\"step_matches\",{\"name_to_match\":\"I type \\\"Élodie\\\" in player 1 name for a Solo game\"}]\n"
             "[\"begin_scenario\"]\n");
    // The four requests go out in one write, so one packet; four answers come back in their order.
    EXPECT_EQ(std::count(answers.begin(), answers.end(), '\n'), 4) << answers;
    std::istringstream in(answers);
    std::string garbage, unknown, elodie, begin;
    std::getline(in, garbage);
    std::getline(in, unknown);
    std::getline(in, elodie);
    std::getline(in, begin);
    EXPECT_EQ(garbage, "[\"fail\"]") << answers;
    EXPECT_EQ(unknown, "[\"success\",[]]") << answers;
    // Positions count characters, not bytes: É takes two bytes in UTF-8, so byte offsets would
    // give 27 and 40 instead of 26 and 39.
    EXPECT_NE(elodie.find(
                  "\"args\":[{\"val\":\"Élodie\",\"pos\":8},{\"val\":\"1\",\"pos\":26},{\"val\":\"Solo\",\"pos\":39}]"),
              std::string::npos)
        << answers;
    EXPECT_EQ(begin, "[\"success\"]") << answers;
    ASSERT_TRUE(program.windowShows());
    EXPECT_EQ(program.stop(), 0);
}

TEST_F(ProgramServer, APortHeldByAnotherProgramLeavesTheGameRunningWithoutAutomation)
{
    const int held = testsupport::freeLoopbackPort();
    testsupport::TempDir dir;
    const std::string pidFile = dir.file("nc.pid");
    // The subshell puts nc in the background so that runCommand can return while nc keeps the
    // port; $! records its process id for the kill at the end.
    ASSERT_EQ(testsupport::runCommand("(nc -l 127.0.0.1 " + std::to_string(held) + " >/dev/null 2>&1 & echo $! > " +
                                      pidFile + ")"),
              0);
    // A background nc may not have bound yet, and starting the program sooner could let it take
    // the port first.
    ASSERT_TRUE(
        testsupport::waitFor([&] { return !testsupport::tcpListeners(held).empty(); }, std::chrono::seconds(60)));
    {
        // The inner block ends the program's lifetime before nc is killed, so the port stays taken
        // for as long as the program exists.
        AutomatedProgram program(cucumbertest::Settings{{"cucumberPort", std::to_string(held)}});
        ASSERT_TRUE(program.display()) << program.displayError();
        // The console port is the one to wait for, since nc already listens on the other and a
        // listener there would prove nothing.
        ASSERT_TRUE(testsupport::waitFor([&] { return !testsupport::tcpListeners(program.consolePort).empty(); },
                                         std::chrono::seconds(180)))
            << "the console never listened";
        ASSERT_TRUE(program.windowShows());
        EXPECT_EQ(program.stop(), 0);
        EXPECT_NE(program.log().find("initCucumberServer failed: bind: Address already in use"), std::string::npos)
            << program.log();
    }
    testsupport::runCommand("kill $(cat " + pidFile + ")");
}

TEST_F(ProgramServer, TheArgumentGivenTwiceStartsOneServer)
{
    AutomatedProgram program(cucumbertest::Settings{}, {"console", "console"});
    ASSERT_TRUE(program.display()) << program.displayError();
    ASSERT_TRUE(program.portAnswers()) << program.log();
    ASSERT_TRUE(program.windowShows());
    EXPECT_EQ(testsupport::tcpListeners(program.cucumberPort),
              "127.0.0.1:" + std::to_string(program.cucumberPort) + "\n");
    EXPECT_EQ(program.stop(), 0);
    const std::string log = program.log();
    const std::string started = "initCucumberServer - listening on 127.0.0.1:" + std::to_string(program.cucumberPort);
    const std::size_t first = log.find(started);
    EXPECT_NE(first, std::string::npos) << log;
    // If the first search found nothing, first + 1 wraps to 0 and this search finds nothing
    // either, so only the check above reports it.
    EXPECT_EQ(log.find(started, first + 1), std::string::npos) << "started twice:\n" << log;
    // A second start could also show up as a failed bind instead of another listening line.
    EXPECT_EQ(log.find("initCucumberServer failed"), std::string::npos) << log;
}

TEST_F(ProgramServer, OnlyTheExactArgumentStartsIt)
{
    for (const char* argument : {"Console", "-console"}) {
        SCOPED_TRACE(argument);
        AutomatedProgram program(cucumbertest::Settings{}, {argument});
        ASSERT_TRUE(program.display()) << program.displayError();
        ASSERT_TRUE(program.windowShows()) << "the program's window never showed";
        // Looked at only once the window shows, so that an empty listing does not merely mean the
        // program was still starting.
        EXPECT_EQ(testsupport::tcpListeners(program.cucumberPort), "");
        EXPECT_EQ(testsupport::tcpListeners(program.consolePort), "");
        EXPECT_EQ(program.stop(), 0);
    }
}

} // namespace
