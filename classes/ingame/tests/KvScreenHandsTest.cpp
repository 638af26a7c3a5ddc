// Solo games of four and five players on the developer launcher, the
// person's turns played by the pointer at the positions the program reports
// and the computer players hurried by Skip: whenever the screen has come to
// rest with a player to act (each turn start, after each move), every dock's
// hand shows as many tokens as the rules hold there and no stack stays
// lifted out of a hand (the counts kvscreen prints with --hands). Each game
// holds a round in which a computer player takes regions of the person's,
// whose tokens come back to the person's hand. ./test plays one five-player
// game of three turns; the full-length run four games of four turns.
#include "KvScreenLauncher.h"

#include "testsupport/Files.h"
#include "testsupport/LongRuns.h"
#include "testsupport/Processes.h"
#include "testsupport/Waiting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using namespace kvscreentest;

struct HandsGame {
    int players;
    int seed;
    int turns; // the person's turns played, then the next one's start
};

void PrintTo(const HandsGame& game, std::ostream* out) { *out << game.players << " players, seed " << game.seed; }

// A computer player declines just before the person's third turn starts, and
// takes regions of the person's in the third round.
const std::vector<HandsGame> kGames = {{5, 2, 3}};
// Each with a round in which a computer player takes a region of the person's.
const std::vector<HandsGame> kFullGames = {{4, 1, 4}, {4, 3, 4}, {5, 2, 4}, {5, 4, 4}};

// One line of --hands: the seat to act, its step, and each dock's shown and held counts.
struct HandsLine {
    std::string text;
    int turn = 0, seat = -1, state = 0;
    struct Hand {
        int seat, shown, rules;
    };
    std::vector<Hand> hands;
    int lifted = 0;
};

std::vector<HandsLine> handsLines(const std::string& output)
{
    std::vector<HandsLine> lines;
    const std::regex head("hands turn ([0-9]+) seat ([0-9]+) state ([0-9]+):(.*) lifted ([0-9]+)");
    const std::regex dock("([0-9]+)=([0-9]+)/([0-9]+)");
    std::istringstream in(output);
    std::string text;
    while (std::getline(in, text)) {
        std::smatch m;
        if (!std::regex_match(text, m, head))
            continue;
        HandsLine line{text, std::stoi(m[1]), std::stoi(m[2]), std::stoi(m[3]), {}, std::stoi(m[5])};
        const std::string docks = m[4];
        for (std::sregex_iterator it(docks.begin(), docks.end(), dock), end; it != end; ++it)
            line.hands.push_back({std::stoi((*it)[1]), std::stoi((*it)[2]), std::stoi((*it)[3])});
        lines.push_back(line);
    }
    return lines;
}

bool centreInside(const Rect& inner, const Rect& outer)
{
    const double x = inner.x + inner.w / 2, y = inner.y + inner.h / 2;
    return x >= outer.x && x <= outer.x + outer.w && y >= outer.y && y <= outer.y + outer.h;
}

class KvScreenHands : public ::testing::TestWithParam<HandsGame> {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(screenServer().display().empty()) << "no X server: " << screenServer().error();
        for (const char* tool : {"xdotool", "import", "convert"})
            ASSERT_TRUE(testsupport::haveCommand(tool)) << tool;
    }

    // The person's dock: the column left of the board on the four- and five-player screen.
    static bool personsDock(const Launcher& app, Rect& dock) { return app.find("currentControllerContainer", dock); }
    // The stacks of the person's hand, in the order the dock shows them.
    static std::vector<Rect> personsHandStacks(const Launcher& app)
    {
        std::vector<Rect> stacks;
        Rect dock;
        if (personsDock(app, dock))
            for (const auto& [name, r] : app.findNamedLike("handTokens_[A-Za-z]+"))
                if (centreInside(r, dock))
                    stacks.push_back(r);
        std::sort(stacks.begin(), stacks.end(), [](const Rect& a, const Rect& b) { return a.x < b.x; });
        return stacks;
    }
    // The person's step on the finish button, with the computer players hurried by Skip
    // and the offered combo picked; false when it never came.
    static bool personsStep(const Launcher& app, const std::vector<std::string>& steps)
    {
        return testsupport::waitFor(
            [&] {
                Rect r;
                if (app.find("skipAnimationButton", r)) {
                    app.tryClick(r);
                    app.waitGone("skipAnimationButton", 5s);
                    return false;
                }
                if (app.find("confirmSelectionButton", r)) {
                    if (app.waitSettled())
                        app.clickUntil("confirmSelectionButton", [&] { return !app.find("comboInspectionPanel", r); });
                    return false;
                }
                if (!app.find("finishCurrentStateButton", r) || !app.waitSettled(-1, 10s))
                    return false;
                return std::any_of(steps.begin(), steps.end(), [&](const std::string& s) { return app.showsLabel(s); });
            },
            300s);
    }
    // The regions the keys offer, once Tab has reached the board.
    static std::vector<std::pair<std::string, Rect>> targets(const Launcher& app)
    {
        for (int tab = 0; tab < 12; ++tab) {
            auto found = app.findNamedLike("mapTarget:[a-z]+[0-9]+");
            if (!found.empty())
                return found;
            if (!app.press("Tab"))
                break;
        }
        return {};
    }
    // One drag of a stack of the person's hand onto a region; false when the rules refused it (and said so).
    static bool dropOnto(const Launcher& app, const Rect& stack, const Rect& region)
    {
        const long before = app.inputs();
        app.drag(stack, region);
        Rect refusal;
        if (!app.waitSettled(before) || !app.find("dropRefusal", refusal))
            return true;
        app.waitGone("dropRefusal");
        return false;
    }
    // Drops from the person's hand while the step lasts: at most `drops` that the rules take, each
    // stack of the hand tried on each offered region in turn. A conquest goes to a region not taken
    // before (the keys go on offering those). Refused drops are part of the play.
    void dropFromTheHand(const Launcher& app, const std::string& step, int drops, bool conquests)
    {
        int tries = 0;
        for (int taken = 0; taken < drops && tries < 8 && app.showsLabel(step);) {
            bool took = false;
            for (const auto& [id, region] : targets(app)) {
                if (conquests && _taken.count(id))
                    continue;
                for (const Rect& stack : personsHandStacks(app)) {
                    ++tries;
                    if ((took = dropOnto(app, stack, region)))
                        break;
                }
                if (took) {
                    _taken.insert(id);
                    break;
                }
                if (tries >= 8 || !app.showsLabel(step))
                    break;
            }
            if (!took)
                return;
            ++taken;
        }
    }
    // Until the person's turn starts (the defeated troops of a solo game go back by themselves).
    static bool toTurnStart(const Launcher& app) { return personsStep(app, {"End conquests", "Roll die"}); }
    // One turn of the person's: conquests from the hand, a token moved in the redeployment, the end.
    void playTurn(const Launcher& app)
    {
        ASSERT_TRUE(toTurnStart(app)) << "the person's turn never came";
        if (app.showsLabel("Roll die")) {
            ASSERT_TRUE(app.clickUntil("finishCurrentStateButton", [&] { return !app.showsLabel("Roll die"); }));
        }
        dropFromTheHand(app, "End conquests", 4, true);
        if (app.showsLabel("End conquests")) {
            ASSERT_TRUE(app.clickUntil("finishCurrentStateButton", [&] { return app.showsLabel("End turn"); }));
        }
        ASSERT_TRUE(personsStep(app, {"End turn"}));
        dropFromTheHand(app, "End turn", 1, false);
        ASSERT_TRUE(app.clickUntil("finishCurrentStateButton", [&] { return !app.showsLabel("End turn"); }));
    }

    testsupport::TempDir dir;
    std::set<std::string> _taken;
};

TEST_P(KvScreenHands, EveryDockShowsTheRulesHandWheneverAPlayerMayAct)
{
    const HandsGame& game = GetParam();
    Launcher app(dir.path(), "--players " + std::to_string(game.players) + " --humans 1 --seed " +
                                 std::to_string(game.seed) + " --hands");
    for (int turn = 0; turn < game.turns; ++turn) {
        SCOPED_TRACE("the person's turn " + std::to_string(turn + 1));
        playTurn(app);
        if (HasFatalFailure())
            return;
    }
    // The person's next turn starts, after the computer players' round.
    ASSERT_TRUE(toTurnStart(app)) << "the person's last turn never came";
    EXPECT_EQ(0, app.terminate());
    std::set<int> personsTurns;
    for (const HandsLine& line : handsLines(app.output())) {
        if (line.seat == 0)
            personsTurns.insert(line.turn);
        EXPECT_EQ(0, line.lifted) << "a stack stayed lifted out of a hand: " << line.text;
        for (const HandsLine::Hand& hand : line.hands)
            EXPECT_EQ(hand.shown, hand.rules)
                << "seat " << hand.seat << "'s dock shows a hand other than the rules': " << line.text;
    }
    EXPECT_GT(personsTurns.size(), size_t(game.turns)) << "the person's turns were not all seen:\n" << app.output();
    EXPECT_TRUE(std::regex_search(app.output(), std::regex("taken region [0-9]+ by seat [1-9] from seat 0\n")))
        << "no computer player took a region of the person's:\n"
        << app.output();
}

INSTANTIATE_TEST_SUITE_P(Solo, KvScreenHands, ::testing::ValuesIn(testsupport::fullLength() ? kFullGames : kGames),
                         [](const ::testing::TestParamInfo<HandsGame>& info) {
                             return std::to_string(info.param.players) + "Players_Seed" +
                                    std::to_string(info.param.seed);
                         });

} // namespace
