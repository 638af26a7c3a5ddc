// Solo games on the developer launcher as a person plays them, by clicks,
// drags and keys at the positions the program reports: the combos drawer
// opened for a look closes again in every phase (a click on a dock's button
// acting as well), a game closed by SIGTERM
// comes back with its computer players (the saves decoded by protoc), Skip
// hurries through the computer players' turns, the end of a turn keeps the
// turn's hand and stacks until the turn has passed, a computer player's dock
// counts the turn it plays, a declined combo greys in its dock, a stack
// lifted by keys goes back with its words as the turn ends, and the Amazons'
// stacks follow the rules once their conquests are over.
#include "KvScreenLauncher.h"

#include "testsupport/DecodedSave.h"
#include "testsupport/Files.h"
#include "testsupport/Processes.h"
#include "testsupport/Waiting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace std::chrono_literals;
using namespace kvscreentest;

bool inside(const Rect& inner, const Rect& outer)
{
    const double x = inner.x + inner.w / 2, y = inner.y + inner.h / 2;
    return x >= outer.x && x <= outer.x + outer.w && y >= outer.y && y <= outer.y + outer.h;
}

// The seats of a decoded save: "person", or the computer player's personality.
std::vector<std::string> seatKinds(const std::string& decoded)
{
    std::vector<std::string> kinds;
    const size_t options = decoded.find("single_device_game_options {");
    const std::string rest = options == std::string::npos ? std::string() : decoded.substr(options);
    const std::regex seat("player_attributes \\{\n((?:[^{}]|\\{[^{}]*\\})*)\\}");
    const std::regex bot("personality: ([A-Z0-9_]+)");
    for (std::sregex_iterator it(rest.begin(), rest.end(), seat), end; it != end; ++it) {
        const std::string block = (*it)[1];
        std::smatch m;
        kinds.push_back(std::regex_search(block, m, bot) ? m[1].str() : "person");
    }
    return kinds;
}

// The turn counters the screen draws ("3/10"), with where they stand.
std::vector<std::pair<std::string, Rect>> turnCounters(const Launcher& app)
{
    std::vector<std::pair<std::string, Rect>> found;
    const std::string map = slurp(app.uiMap());
    const std::regex label("\\{\"text\":\"([0-9]+/[0-9]+)\",\"px\":[-0-9.e]+,\"x\":([-0-9.e]+),\"y\":([-0-9.e]+),"
                           "\"w\":([-0-9.e]+),\"h\":([-0-9.e]+)\\}");
    for (std::sregex_iterator it(map.begin(), map.end(), label), end; it != end; ++it)
        found.emplace_back((*it)[1],
                           Rect{std::stod((*it)[2]), std::stod((*it)[3]), std::stod((*it)[4]), std::stod((*it)[5])});
    return found;
}

int savedField(const std::string& decoded, const std::string& field)
{
    std::smatch m;
    return std::regex_search(decoded, m, std::regex("\n  " + field + ": ([0-9]+)")) ? std::stoi(m[1]) : -1;
}

class KvScreenSoloTurns : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(screenServer().display().empty()) << "no X server: " << screenServer().error();
        for (const char* tool : {"xdotool", "import", "convert"})
            ASSERT_TRUE(testsupport::haveCommand(tool)) << tool;
    }

    static bool clickUntil(const Launcher& app, const std::string& name, const std::function<bool()>& effect,
                           std::chrono::milliseconds limit = 90s)
    {
        return app.clickUntil(name, effect, limit);
    }
    // The person confirms the combo the picker offers first; true once the conquests may begin.
    static bool pickTheOfferedCombo(const Launcher& app)
    {
        Rect confirm;
        return app.waitFor("confirmSelectionButton", confirm, 120s) && app.waitSettled() &&
               clickUntil(app, "confirmSelectionButton", [&] {
                   return !app.find("comboInspectionPanel", confirm) && app.showsLabel("End conquests");
               });
    }
    // Presses the finish button until it names the next phase.
    static bool finishTo(const Launcher& app, const std::string& next)
    {
        return clickUntil(app, "finishCurrentStateButton", [&] { return app.showsLabel(next); });
    }
    // Ends the person's first turn: End turn, pressed again only while the
    // turn has not ended (a click in the button's entrance is lost). True
    // once the computer player's turn shows, the counter out of the person's
    // dock. Watched as it goes: a wait for a still screen may sleep through
    // all of that turn, and the person's next End conquests would then take
    // the next press.
    static bool endTheFirstTurn(const Launcher& app, const Rect& dock)
    {
        Rect counter;
        auto theirTurn = [&] { return app.find("turnLabel", counter) && !inside(counter, dock); };
        auto ended = [&] { return theirTurn() || app.showsLabel("2/10"); };
        for (int attempt = 0; attempt < 6; ++attempt) {
            Rect button;
            if (!ended() && app.find("finishCurrentStateButton", button))
                app.click(button);
            if (testsupport::waitFor(ended, 15s))
                return theirTurn();
        }
        return false;
    }
    // The mean colour saturation (0 to 1) of a node as the screen draws it.
    static double saturation(const Launcher& app, const std::string& file, const Rect& r)
    {
        const std::string crop = app.shoot(file, r);
        std::string out;
        testsupport::runCommand(
            "convert '" + crop + "' -colorspace HSL -channel G -separate -format '%[fx:mean]' info:", &out);
        return std::atof(out.c_str());
    }

    testsupport::TempDir dir;
};

TEST_F(KvScreenSoloTurns, TheCombosDrawerOpensAndClosesByItsHandleEscapeAndAClickBesideItAndTheTurnGoesOn)
{
    // Two players at 1280x720: the drawer from the left edge; the computer player has played its first turn.
    Launcher app(dir.path(), "--players 2 --humans 1 --seed 1");
    ASSERT_TRUE(pickTheOfferedCombo(app)) << app.errors();
    Rect handle, map;
    ASSERT_TRUE(app.find("handleContainer", handle));
    ASSERT_TRUE(app.find("mapContainer", map));
    const double closedX = handle.x;
    auto isOpen = [&] {
        Rect h;
        return app.find("handleContainer", h) && h.x > closedX + 50 && app.showsLabel("Available combos");
    };
    auto isClosed = [&] {
        Rect h;
        return app.find("handleContainer", h) && h.x < closedX + 5 && !app.showsLabel("Available combos");
    };
    struct Closing {
        const char* how;
        std::function<void()> close;
    };
    const std::vector<Closing> closings = {
        {"a click on its handle",
         [&] {
             Rect h;
             ASSERT_TRUE(app.find("handleContainer", h));
             app.click(h);
         }},
        {"Escape", [&] { app.key("Escape"); }},
        {"a click on the map beside it",
         [&] {
             app.click(Rect{map.x + map.w * 0.8, map.y + map.h * 0.5, 0, 0});
         }},
        {"its handle dragged back",
         [&] {
             Rect h;
             ASSERT_TRUE(app.find("handleContainer", h));
             app.drag(h, Rect{h.x - 120, h.y, h.w, h.h});
         }},
    };
    // The conquests, then the redeployment: in each the drawer opens and closes, and the phase stays.
    for (const char* phase : {"End conquests", "End turn"}) {
        for (const Closing& closing : closings) {
            SCOPED_TRACE(std::string(phase) + ", closed by " + closing.how);
            ASSERT_TRUE(clickUntil(app, "handleContainer", isOpen)) << "the handle did not open the drawer";
            ASSERT_TRUE(app.waitSettled());
            const long before = app.inputs();
            closing.close();
            EXPECT_TRUE(testsupport::waitFor(isClosed, 20s)) << "the drawer stayed open";
            ASSERT_TRUE(app.waitSettled(before));
            Rect box;
            EXPECT_FALSE(app.find("rightButton", box)) << "a box opened instead";
            EXPECT_TRUE(app.showsLabel(phase)) << "the phase changed";
        }
        if (std::string(phase) == "End conquests") {
            // With the drawer open a click on the dock's button closes it, and the button acts too.
            SCOPED_TRACE("a click on the finish button with the drawer open");
            ASSERT_TRUE(clickUntil(app, "handleContainer", isOpen)) << "the handle did not open the drawer";
            ASSERT_TRUE(app.waitSettled());
            Rect finish;
            ASSERT_TRUE(app.find("finishCurrentStateButton", finish));
            app.click(finish);
            EXPECT_TRUE(testsupport::waitFor(isClosed, 20s)) << "the drawer stayed open";
            EXPECT_TRUE(testsupport::waitFor([&] { return app.showsLabel("End turn"); }, 30s))
                << "the click only closed the drawer";
            ASSERT_TRUE(finishTo(app, "End turn")) << "the finish button does not take the turn on";
        }
    }
    // The turn goes on where it was: it ends, and the computer player's turn shows.
    Rect dock;
    ASSERT_TRUE(app.find("largePlayerDock", dock));
    ASSERT_TRUE(endTheFirstTurn(app, dock)) << "the finish button does not end the turn";
    {
        // While the computer player plays, a look at the combos holds its turn, and Escape gives it back.
        SCOPED_TRACE("the computer player's turn, closed by Escape");
        ASSERT_TRUE(clickUntil(app, "handleContainer", isOpen)) << "the handle did not open the drawer";
        ASSERT_TRUE(app.waitSettled());
        app.key("Escape");
        EXPECT_TRUE(testsupport::waitFor(isClosed, 20s)) << "the drawer stayed open";
        Rect box;
        EXPECT_FALSE(app.find("rightButton", box)) << "Escape asked to leave instead";
    }
    // The computer player's turn passed: the person's next one begins.
    EXPECT_TRUE(testsupport::waitFor([&] { return app.showsLabel("2/10") && app.showsLabel("End conquests"); }, 120s));
}

TEST_F(KvScreenSoloTurns, ASoloGameClosedBySigtermResumesWithItsComputerPlayersWhoMoveOn)
{
    const std::string solo = dir.file("Solo_SavedGame.pbbin"), pnp = dir.file("PnP_SavedGame.pbbin");
    const std::vector<std::string> kinds = {"person", "SIMPLE_BOT", "KV1_BOT"};
    std::string before;
    {
        // Three players: the person picks first.
        Launcher app(dir.path(), "--players 3 --humans 1 --seed 4");
        Rect confirm;
        ASSERT_TRUE(app.waitFor("confirmSelectionButton", confirm)) << app.errors();
        ASSERT_TRUE(testsupport::waitFor([&] { return std::filesystem::exists(solo); }, 30s));
        EXPECT_EQ(0, app.terminate()) << "SIGTERM did not close the program";
        before = decode(solo);
    }
    ASSERT_NE(std::string::npos, before.find("play_mode: 1")) << before;
    EXPECT_EQ(kinds, seatKinds(before));
    EXPECT_FALSE(std::filesystem::exists(pnp));

    std::filesystem::remove(dir.file("ui.json"));
    Launcher app(dir.path(), "--resume");
    Rect resume;
    ASSERT_TRUE(app.waitFor("rightButton", resume)) << app.errors();
    app.click(resume);
    ASSERT_TRUE(app.waitOutput("kvscreen: resumed at turn 1")) << app.output() << app.errors();
    // A solo game: the person picks at once, no one is asked to take the device.
    Rect confirm, handOver;
    ASSERT_TRUE(app.waitFor("confirmSelectionButton", confirm)) << "the person's pick did not come back";
    ASSERT_TRUE(app.waitSettled());
    EXPECT_FALSE(app.find("centerButton", handOver)) << "a pass-the-device box in a solo game";
    ASSERT_TRUE(pickTheOfferedCombo(app));
    ASSERT_TRUE(finishTo(app, "End turn"));
    ASSERT_TRUE(clickUntil(app, "finishCurrentStateButton", [&] { return !app.showsLabel("End turn"); }));
    // The computer players take their turns: the solo file comes back at the person's second turn.
    std::string after;
    EXPECT_TRUE(testsupport::waitFor(
        [&] {
            after = decode(solo);
            return savedField(after, "turn") == 2 && savedField(after, "active_player_id") == 0;
        },
        180s))
        << "the computer players did not move on: turn " << savedField(after, "turn") << ", seat "
        << savedField(after, "active_player_id") << " to play";
    EXPECT_EQ(kinds, seatKinds(after));
    for (int seat : {1, 2})
        EXPECT_NE(std::string::npos, testsupport::playerBlock(after, seat).find("live_combo {"))
            << "seat " << seat << " never picked a combo";
    Rect box;
    EXPECT_FALSE(app.find("centerButton", box)) << "the computer players' turns asked for the device";
    EXPECT_FALSE(std::filesystem::exists(pnp)) << "the solo game was saved as a pass-and-play one";
    EXPECT_EQ(0, app.terminate());
    EXPECT_EQ(kinds, seatKinds(decode(solo)));
}

TEST_F(KvScreenSoloTurns, SkipHurriesThroughTheComputerPlayersTurnsAndShowsOnlyWhileSomethingPlays)
{
    // Five players: the four computer players play their first turns before the person's (over a minute to watch).
    Launcher app(dir.path(), "--players 5 --humans 1 --seed 2");
    Rect skip;
    ASSERT_TRUE(app.waitFor("skipAnimationButton", skip, 120s)) << "no Skip while the computer players play";
    const auto pressed = std::chrono::steady_clock::now();
    int presses = 0;
    Rect confirm;
    // As a player would: Skip whenever it is offered, until the person's pick.
    ASSERT_TRUE(testsupport::waitFor(
        [&] {
            if (app.find("confirmSelectionButton", confirm))
                return true;
            if (app.find("skipAnimationButton", skip)) {
                app.click(skip);
                ++presses;
            }
            return false;
        },
        180s));
    const auto took = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - pressed);
    EXPECT_LT(took.count(), 30) << "four computer players' turns took " << took.count() << " s after " << presses
                                << " presses of Skip";
    // Nothing plays while the person picks: no Skip.
    ASSERT_TRUE(app.waitSettled());
    EXPECT_FALSE(app.find("skipAnimationButton", skip)) << "Skip offered while the person picks";
}

TEST_F(KvScreenSoloTurns, EndTurnWithTokensInHandKeepsTheHandAndTheTurnsStacksUntilTheTurnHasPassed)
{
    Launcher app(dir.path(), "--players 2 --humans 1 --seed 1");
    ASSERT_TRUE(pickTheOfferedCombo(app)) << app.errors();
    Rect dock;
    ASSERT_TRUE(app.find("largePlayerDock", dock));
    std::string type;
    Rect hand;
    {
        const std::string map = slurp(app.uiMap());
        const std::regex stacks("\"name\":\"handTokens_([A-Za-z]+)\"");
        for (std::sregex_iterator it(map.begin(), map.end(), stacks), end; it != end && type.empty(); ++it)
            if (app.find("handTokens_" + (*it)[1].str(), hand) && inside(hand, dock))
                type = (*it)[1];
    }
    ASSERT_FALSE(type.empty()) << "no stack in the person's hand";
    // Two regions taken with a part of the hand each (the keys list the regions the stack may enter).
    for (int taken = 0; taken < 2; ++taken) {
        Rect target;
        std::string id;
        ASSERT_TRUE(testsupport::waitFor(
            [&] {
                std::smatch m;
                const std::string map = slurp(app.uiMap());
                if (std::regex_search(map, m, std::regex("\"name\":\"mapTarget:([a-z0-9]+)\"")) &&
                    app.find("mapTarget:" + m[1].str(), target)) {
                    id = m[1];
                    return true;
                }
                const long before = app.inputs();
                app.key("Tab");
                app.waitSettled(before, 20s);
                return false;
            },
            60s))
            << "no region to enter";
        ASSERT_TRUE(app.find("handTokens_" + type, hand));
        const long before = app.inputs();
        app.drag(hand, target);
        ASSERT_TRUE(app.waitSettled(before)) << "the drop on " << id << " never settled";
    }
    ASSERT_TRUE(finishTo(app, "End turn"));
    Rect others;
    ASSERT_TRUE(app.find("topBar", others));
    // The count bubbles of the turn: the hand's and those of the regions held, wherever the board has
    // scrolled them (not those of the other player's dock).
    auto bubbles = [&] {
        std::vector<Rect> found;
        const std::string map = slurp(app.uiMap());
        const std::regex node("\\{\"name\":\"tokenCount\",\"class\":\"[^\"]*\",\"x\":([-0-9.e]+),\"y\":([-0-9.e]+),"
                              "\"w\":([-0-9.e]+),\"h\":([-0-9.e]+)\\}");
        for (std::sregex_iterator it(map.begin(), map.end(), node), end; it != end; ++it) {
            const Rect r{std::stod((*it)[1]), std::stod((*it)[2]), std::stod((*it)[3]), std::stod((*it)[4])};
            if (!inside(r, others))
                found.push_back(r);
        }
        return found;
    };
    auto where = [](const std::vector<Rect>& rects) {
        std::string out;
        for (const Rect& r : rects)
            out += " (" + std::to_string(int(r.x)) + ", " + std::to_string(int(r.y)) + ")";
        return out;
    };
    const std::vector<Rect> held = bubbles();
    size_t inHand = 0;
    for (const Rect& b : held)
        inHand += inside(b, dock);
    ASSERT_EQ(1u, inHand) << "tokens are left in the hand, with their count";
    ASSERT_GE(held.size(), 2u) << "a region taken holds a stack with its count";
    const std::string shotBefore = app.shoot("hand-before.png", dock);
    // The turn ends with tokens in hand; until the other player's turn starts its picture stays.
    // One press, looked at from the moment the program takes it (no wait for rest: the turn passes meanwhile).
    ASSERT_TRUE(app.waitSettled());
    Rect finish, counter;
    ASSERT_TRUE(app.find("finishCurrentStateButton", finish));
    const long before = app.inputs();
    app.click(finish);
    size_t looks = 0;
    ASSERT_TRUE(testsupport::waitFor(
        [&] {
            if (app.find("turnLabel", counter) && !inside(counter, dock))
                return true; // the other player's turn has begun
            if (app.inputs() <= before)
                return false;
            ++looks;
            const std::vector<Rect> now = bubbles();
            EXPECT_EQ(held.size(), now.size())
                << "the turn's counts changed before it passed: at" << where(held) << ", now at" << where(now);
            size_t shownInHand = 0;
            for (const Rect& b : now)
                shownInHand += inside(b, dock);
            EXPECT_EQ(1u, shownInHand) << "the hand's count went before the turn passed";
            return held.size() != now.size() || shownInHand != 1;
        },
        120s))
        << "the press did not end the turn";
    EXPECT_GT(looks, 0u) << "the turn passed before the program was seen taking the press";
}

TEST_F(KvScreenSoloTurns, ThePersonsDeclinedComboTurnsGreyInTheDock)
{
    Launcher app(dir.path(), "--players 2 --humans 1 --seed 1");
    ASSERT_TRUE(pickTheOfferedCombo(app)) << app.errors();
    ASSERT_TRUE(finishTo(app, "End turn"));
    ASSERT_TRUE(clickUntil(app, "finishCurrentStateButton", [&] { return !app.showsLabel("End turn"); }));
    // The person's second turn: the combo in the dock, in its colours.
    ASSERT_TRUE(testsupport::waitFor([&] { return app.showsLabel("2/10") && app.showsLabel("End conquests"); }, 120s));
    ASSERT_TRUE(app.waitSettled());
    Rect combos;
    ASSERT_TRUE(app.find("selectedCombosContainer", combos));
    const double coloured = saturation(app, "combo-active.png", combos);
    ASSERT_GT(coloured, 0.2) << "the active combo is not in colour";
    // Decline, as the box asks.
    Rect yes;
    ASSERT_TRUE(clickUntil(app, "declineButton", [&] { return app.find("rightButton", yes); }));
    app.click(yes);
    // The next pick offers the person a new combo; the declined one waits in the dock, grey.
    Rect confirm;
    ASSERT_TRUE(app.waitFor("confirmSelectionButton", confirm, 120s));
    ASSERT_TRUE(app.waitSettled());
    ASSERT_TRUE(app.find("selectedCombosContainer", combos));
    const double declined = saturation(app, "combo-declined.png", combos);
    EXPECT_LT(declined, coloured * 0.5) << "the declined combo kept its colours (saturation " << declined << " against "
                                        << coloured << ")";
}

TEST_F(KvScreenSoloTurns, AComputerPlayersTurnCounterShowsTheTurnItPlaysUntilThePersonsNextTurnStarts)
{
    // Three players, the person first: the two computer players play the first round after the person.
    Launcher app(dir.path(), "--players 3 --humans 1 --seed 4");
    ASSERT_TRUE(pickTheOfferedCombo(app)) << app.errors();
    ASSERT_TRUE(finishTo(app, "End turn"));
    ASSERT_TRUE(clickUntil(app, "finishCurrentStateButton", [&] { return !app.showsLabel("End turn"); }));
    Rect dock;
    ASSERT_TRUE(app.find("largePlayerDock", dock));
    size_t inTheirDocks = 0;
    std::vector<std::string> ahead;
    ASSERT_TRUE(testsupport::waitFor(
        [&] {
            bool personsNextTurn = false;
            for (const auto& [text, where] : turnCounters(app)) {
                if (inside(where, dock)) {
                    personsNextTurn = personsNextTurn || text == "2/10";
                    continue;
                }
                ++inTheirDocks;
                if (text != "1/10" && ahead.size() < 5)
                    ahead.push_back(text);
            }
            return personsNextTurn;
        },
        240s))
        << "the person's second turn never came";
    EXPECT_GT(inTheirDocks, 0u) << "the counter never stood in a computer player's dock";
    for (const std::string& text : ahead)
        ADD_FAILURE() << "a computer player's dock showed " << text << " in the first round";
}

} // namespace

namespace {

const std::regex kRegionTarget("FocusableNode:mapTarget:[a-z]+[0-9]+");
const std::regex kStackTarget("FocusableNode:mapTarget:[a-z]+[0-9]+:[A-Za-z]+");

} // namespace

// A stack lifted by keys stays lifted only as long as the step it was lifted
// in, and its own region never refuses it: the turn ends, it goes back, and
// neither it nor any refusal's words are drawn through the computer player's
// turn.
TEST_F(KvScreenSoloTurns, AStackLiftedByKeysGoesBackWithItsWordsWhenTheTurnEnds)
{
    Launcher app(dir.path(), "--players 2 --humans 1 --seed 1");
    ASSERT_TRUE(pickTheOfferedCombo(app)) << app.errors();
    ASSERT_TRUE(app.tabTo(kRegionTarget)) << "no region to conquer: " << app.focused();
    ASSERT_TRUE(app.press("Return"));
    ASSERT_TRUE(finishTo(app, "End turn"));
    // Lifted where it stands, the stack may go back there: nothing refuses it.
    ASSERT_TRUE(app.tabTo(kStackTarget)) << "no stack to lift: " << app.focused();
    ASSERT_TRUE(app.press("Return"));
    Rect lifted, words;
    ASSERT_TRUE(app.waitFor("liftedTokens", lifted, 20s)) << "Return lifted nothing";
    ASSERT_TRUE(app.waitSettled());
    EXPECT_FALSE(app.find("dropRefusal", words)) << "the lift refuses the stack's own region";
    // A look at the combos gives the dock's buttons back, as a player meets it; End turn then ends the turn.
    Rect handle, dock;
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(app.waitFor("handleContainer", handle));
        const long before = app.inputs();
        app.click(handle);
        ASSERT_TRUE(app.waitSettled(before));
    }
    ASSERT_FALSE(app.showsLabel("Available combos")) << "the drawer stayed open";
    ASSERT_TRUE(app.find("largePlayerDock", dock));
    ASSERT_TRUE(endTheFirstTurn(app, dock)) << "End turn did not end the turn\n" << slurp(app.uiMap());
    // From the computer player's turn to the person's next one: nothing lifted, no words left.
    size_t looks = 0;
    ASSERT_TRUE(testsupport::waitFor(
        [&] {
            ++looks;
            Rect r;
            EXPECT_FALSE(app.find("liftedTokens", r)) << "the lifted stack outlives the turn";
            EXPECT_FALSE(app.find("dropRefusal", r)) << "the refusal's words outlive the turn";
            return HasFailure() || (app.showsLabel("2/10") && app.showsLabel("End conquests"));
        },
        120s))
        << "the person's second turn never came\n"
        << slurp(app.uiMap());
    EXPECT_GT(looks, 1u);
}

// The Amazons give back what they borrowed as their conquests end: from that
// step on every stack shows the tokens the rules hold there, and a drop from
// the hand the rules refuse says why.
TEST_F(KvScreenSoloTurns, TheAmazonsStacksFollowTheRulesAfterTheConquestsAndAKeptTokenSaysWhy)
{
    Launcher app(dir.path(), "--players 2 --humans 1 --seed 2 --pile Amazon-0;Merchant-0");
    ASSERT_TRUE(pickTheOfferedCombo(app)) << app.errors();
    ASSERT_TRUE(app.showsLabel("Merchant Amazons")) << "the person did not get the Amazons";
    // Conquests from the hand by keys, a region each, until none is left to conquer.
    std::set<std::string> taken;
    const auto newRegion = [&taken](const std::string& focus) {
        return std::regex_match(focus, kRegionTarget) && !taken.count(focus);
    };
    while (app.showsLabel("End conquests") && app.tabTo(newRegion)) {
        taken.insert(app.focused());
        ASSERT_TRUE(app.press("Return"));
        ASSERT_LT(taken.size(), 12u) << "the conquests never end";
    }
    ASSERT_GE(taken.size(), 4u) << "too few conquests to empty the hand";
    ASSERT_TRUE(finishTo(app, "End turn"));
    ASSERT_TRUE(app.waitSettled());
    // A token of the hand dropped on a region held: refused, with the Amazons' reason.
    Rect hand, held, words;
    ASSERT_TRUE(app.find("handTokens_AmazonToken", hand)) << "no Amazons in hand";
    ASSERT_TRUE(app.tabTo(std::regex("FocusableNode:mapTarget:[a-z]+[0-9]+:AmazonToken"))) << app.focused();
    ASSERT_TRUE(app.find(app.focused().substr(std::string("FocusableNode:").size()), held));
    const long before = app.inputs();
    app.drag(hand, held);
    EXPECT_TRUE(app.waitFor("dropRefusal", words, 20s)) << "the refused drop says nothing";
    const std::vector<std::string> shown = app.labels();
    EXPECT_TRUE(std::any_of(shown.begin(), shown.end(), [](const std::string& text) {
        return text.find("Amazons keep 4 tokens") == 0;
    })) << "the words do not say why";
    ASSERT_TRUE(app.waitSettled(before));
    // As the player leaves, the stacks shown are those of the rules' saved state.
    expectLeftWithSavedCounts(app, dir.file("Solo_SavedGame.pbbin"));
}
