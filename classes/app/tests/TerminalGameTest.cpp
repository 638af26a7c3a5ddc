// The terminal game's command line: what each option sets, what it refuses
// and with which message and exit code, and one short game played through it.
#include "kvapp/TerminalGame.h"

#include "testsupport/ProgramLogs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

namespace kvapp {
namespace {

const std::vector<int> kDefaultSeats{3, 2, 1, 3, 2};

struct Accepted {
    std::vector<std::string> args;
    std::vector<int> bots;
    bool allPacks; // else the packs below
    std::vector<std::string> packs;
    uint32_t seed;
    int turns;
    std::string resourceRoot;
    bool quiet;
};

// The arguments as a shell would show them; names the test cases.
void printArgs(const std::vector<std::string>& args, std::ostream* os)
{
    if (args.empty())
        *os << "(no arguments)";
    for (size_t i = 0; i < args.size(); ++i)
        *os << (i ? " " : "") << (args[i].empty() ? "''" : args[i]);
}

void PrintTo(const Accepted& c, std::ostream* os) { printArgs(c.args, os); }

class AcceptedCommandLine : public ::testing::TestWithParam<Accepted> {};

TEST_P(AcceptedCommandLine, SetsTheGame)
{
    const Accepted& c = GetParam();
    const CommandLine line = parseCommandLine(c.args);
    ASSERT_EQ(line.action, CommandLine::Action::Play);
    EXPECT_EQ(line.options.game.bots, c.bots);
    EXPECT_EQ(line.options.game.packs, c.allPacks ? kvdm::allPackNames() : c.packs);
    EXPECT_EQ(line.options.game.seed, c.seed);
    EXPECT_EQ(line.options.game.maxTurns, c.turns);
    EXPECT_EQ(line.options.resourceRoot, c.resourceRoot);
    EXPECT_EQ(line.options.quiet, c.quiet);
}

INSTANTIATE_TEST_SUITE_P(
    Options, AcceptedCommandLine,
    ::testing::Values(
        Accepted{{}, kDefaultSeats, true, {}, 1, 0, "", false},
        Accepted{{"--players", "2"}, {3, 2}, true, {}, 1, 0, "", false},
        Accepted{{"--players", "4", "--bots", "simple"}, {2, 2, 2, 2}, true, {}, 1, 0, "", false},
        // Kinds repeat to fill the seats, whichever option comes first.
        Accepted{{"--bots", "KV1,default", "--players", "3"}, {3, 1, 3}, true, {}, 1, 0, "", false},
        Accepted{{"--bots", "kv1,,Kv1,simple,default,simple"}, {3, 3, 2, 1, 2}, true, {}, 1, 0, "", false},
        Accepted{{"--packs", "none"}, kDefaultSeats, false, {}, 1, 0, "", false},
        Accepted{{"--packs", "none", "--packs", "all"}, kDefaultSeats, true, {}, 1, 0, "", false},
        Accepted{{"--packs", "Ashgrove,,Fenwhisk"}, kDefaultSeats, false, {"Ashgrove", "Fenwhisk"}, 1, 0, "", false},
        // The names the help shows, in any case, and class names with or without the namespace.
        Accepted{{"--packs", "tamsvel,kvdm::DunmarrowComponentPack,QuillspireComponentPack"},
                 kDefaultSeats,
                 false,
                 {"tamsvel", "kvdm::DunmarrowComponentPack", "QuillspireComponentPack"},
                 1,
                 0,
                 "",
                 false},
        Accepted{{"--seed", "0"}, kDefaultSeats, true, {}, 0, 0, "", false},
        Accepted{{"--seed", "4294967295"}, kDefaultSeats, true, {}, 4294967295u, 0, "", false},
        Accepted{{"--turns", "1"}, kDefaultSeats, true, {}, 1, 1, "", false},
        Accepted{{"--turns", "30", "--quiet"}, kDefaultSeats, true, {}, 1, 30, "", true},
        Accepted{{"--resources", "/data/kv", "--seed", "7"}, kDefaultSeats, true, {}, 7, 0, "/data/kv", false}));

struct Refused {
    std::vector<std::string> args;
    int exitCode;
    std::string message; // "usage" for the usage text
};

void PrintTo(const Refused& c, std::ostream* os) { printArgs(c.args, os); }

std::string usageText()
{
    std::ostringstream s;
    printUsage(s);
    return s.str();
}

class RefusedCommandLine : public ::testing::TestWithParam<Refused> {};

// Refused lines, --help among them, print to the error stream only and never start a game.
TEST_P(RefusedCommandLine, ExplainsWithoutPlaying)
{
    const Refused& c = GetParam();
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(runTerminalGame(c.args, out, err), c.exitCode);
    EXPECT_EQ(err.str(), c.message == "usage" ? usageText() : c.message);
    EXPECT_EQ(out.str(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Errors, RefusedCommandLine,
    ::testing::Values(Refused{{"--players", "1"}, 2, "kestrevale: players must be 2 to 5\n"},
                      Refused{{"--players", "6"}, 2, "kestrevale: players must be 2 to 5\n"},
                      Refused{{"--players", "3x"}, 2, "kestrevale: players must be 2 to 5\n"},
                      Refused{{"--bots", "kv1,clever"}, 2, "kestrevale: unknown bot kind clever\n"},
                      Refused{{"--bots", ",,"}, 2, "kestrevale: no bot kind given\n"},
                      Refused{{"--seed", "-1"}, 2, "kestrevale: bad seed\n"},
                      Refused{{"--seed", "4294967296"}, 2, "kestrevale: bad seed\n"},
                      Refused{{"--seed", ""}, 2, "kestrevale: bad seed\n"},
                      Refused{{"--turns", "0"}, 2, "kestrevale: turns must be 1 to 30\n"},
                      Refused{{"--packs", "Ashgrove,Ashgrov"},
                              2,
                              "kestrevale: unknown component pack Ashgrov (the packs are Ashgrove, Tamsvel, "
                              "Dunmarrow, Quillspire, Fenwhisk)\n"},
                      // The base game is in every game; it is no pack to add.
                      Refused{{"--packs", "KestrevaleClassic"},
                              2,
                              "kestrevale: unknown component pack KestrevaleClassic (the packs are Ashgrove, "
                              "Tamsvel, Dunmarrow, Quillspire, Fenwhisk)\n"},
                      Refused{{"--turns", "31"}, 2, "kestrevale: turns must be 1 to 30\n"},
                      // The first bad argument decides.
                      Refused{{"--turns", "0", "--players", "9"}, 2, "kestrevale: turns must be 1 to 30\n"},
                      Refused{{"--seed"}, 2, "usage"}, Refused{{"--quiet", "--resources"}, 2, "usage"},
                      Refused{{"--colour", "red"}, 2, "usage"}, Refused{{"play"}, 2, "usage"},
                      Refused{{"--help"}, 0, "usage"}, Refused{{"-h", "--players", "9"}, 0, "usage"},
                      Refused{{"--players", "9", "--help"}, 2, "kestrevale: players must be 2 to 5\n"}));

std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream s(text);
    for (std::string l; std::getline(s, l);)
        out.push_back(l);
    return out;
}

// Every pack the help names is accepted, alone, and plays.
TEST(TerminalGame, AcceptsThePackNamesItsHelpShows)
{
    testsupport::StateHome logs; // the game's logs go there, not to the user's folder
    std::ostringstream help;
    printUsage(help);
    const std::string text = help.str();
    const size_t at = text.find("packs: ");
    ASSERT_NE(at, std::string::npos) << text;
    std::string list = text.substr(at + 7);
    list = list.substr(0, list.find('\n'));
    std::vector<std::string> names;
    std::istringstream items(list);
    for (std::string item; std::getline(items, item, ',');)
        names.push_back(item.substr(item.find_first_not_of(' ')));
    ASSERT_EQ(names.size(), 5u) << list;
    for (const std::string& name : names) {
        const CommandLine line = parseCommandLine({"--packs", name});
        EXPECT_EQ(line.action, CommandLine::Action::Play) << name << ": " << line.error;
    }
    // The reported line: one pack by the name the help gives.
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(runTerminalGame({"--players", "3", "--bots", "kv1", "--packs", names.front(), "--seed", "4", "--turns",
                               "1", "--quiet", "--resources", KV_SOURCE_ROOT "/resources"},
                              out, err),
              0)
        << err.str();
    EXPECT_EQ(err.str(), "");
    EXPECT_NE(out.str().find("Game over after turn 1"), std::string::npos) << out.str();
}

// A short game prints each step, then the outcome and the decision count;
// --quiet keeps only the outcome and the count, and the seed fixes the game.
TEST(TerminalGame, PrintsTheGameOrOnlyItsOutcome)
{
    testsupport::StateHome logs;
    const std::vector<std::string> game{"--players", "2",       "--turns", "2",           "--seed",
                                        "11",        "--packs", "none",    "--resources", KV_SOURCE_ROOT "/resources"};
    std::ostringstream out;
    std::ostringstream err;
    ASSERT_EQ(runTerminalGame(game, out, err), 0) << err.str();
    EXPECT_EQ(err.str(), "");
    const std::vector<std::string> full = lines(out.str());

    std::vector<std::string> quietGame = game;
    quietGame.push_back("--quiet");
    std::ostringstream quietOut;
    ASSERT_EQ(runTerminalGame(quietGame, quietOut, err), 0) << err.str();
    const std::vector<std::string> quiet = lines(quietOut.str());

    ASSERT_GE(quiet.size(), 2u);
    EXPECT_EQ(quiet.front().rfind("Game over after turn 2", 0), 0u) << quiet.front();
    EXPECT_NE(quiet.back().find(" bot decisions"), std::string::npos) << quiet.back();
    // The quiet game is the full one with the steps left out.
    ASSERT_GT(full.size(), quiet.size());
    EXPECT_TRUE(std::equal(quiet.rbegin(), quiet.rend(), full.rbegin())) << out.str();
}

} // namespace
} // namespace kvapp
