// The online screens as a player sees them, at 1280 x 720 and 1024 x 768
// (./test: each screen at one of them, in turn; `ctest -L long`: at both):
// the games list with a game and an invitation, the games with buddies and
// their settings, the buddy management, the arena's create panel and its
// lobby; then the account settings, the arena's open games, its chat and a
// player's card. Every text measured is at least 12 px high (the smallest
// size of the art direction), button titles leave a margin, and the texts of
// a box do not overlap; the pictures (and UI maps) are kept in
// KV_KEEP_SCREENSHOTS for a look.
#include "OnlineProgramFixture.h"

#include "testsupport/LongRuns.h"

#include <algorithm>
#include <set>

namespace onlineprogram {
namespace {

struct ShownLabel {
    std::string text;
    double px;
};

// The labels of a UI map with their text size.
std::vector<ShownLabel> labelSizes(const std::string& map)
{
    std::vector<ShownLabel> out;
    const std::regex entry("\\{\"text\":\"((?:[^\"\\\\]|\\\\.)*)\",\"px\":([-0-9.e]+),");
    for (std::sregex_iterator it(map.begin(), map.end(), entry), end; it != end; ++it)
        out.push_back({(*it)[1], std::stod((*it)[2])});
    return out;
}

struct PlacedLabel {
    std::string text;
    Rect box;
};

std::vector<PlacedLabel> placedLabels(const std::string& map)
{
    std::vector<PlacedLabel> out;
    const std::regex entry(
        "\\{\"text\":\"((?:[^\"\\\\]|\\\\.)*)\",\"px\":[-0-9.e]+,\"x\":([-0-9.e]+),\"y\":([-0-9.e]+),"
        "\"w\":([-0-9.e]+),\"h\":([-0-9.e]+)\\}");
    for (std::sregex_iterator it(map.begin(), map.end(), entry), end; it != end; ++it)
        if ((*it)[1] != " ") {
            out.push_back(
                {(*it)[1], {std::stod((*it)[2]), std::stod((*it)[3]), std::stod((*it)[4]), std::stod((*it)[5])}});
        }
    return out;
}

bool centredIn(const Rect& inner, const Rect& outer)
{
    const double cx = inner.x + inner.w / 2, cy = inner.y + inner.h / 2;
    return cx >= outer.x && cx <= outer.x + outer.w && cy >= outer.y && cy <= outer.y + outer.h;
}

// The buttons of a UI map.
std::vector<Rect> buttonsOf(const std::string& map)
{
    std::vector<Rect> out;
    const std::regex entry("\\{\"name\":\"[^\"]*\",\"class\":\"GXControlButton\",\"x\":([-0-9.e]+),\"y\":([-0-9.e]+),"
                           "\"w\":([-0-9.e]+),\"h\":([-0-9.e]+)\\}");
    for (std::sregex_iterator it(map.begin(), map.end(), entry), end; it != end; ++it)
        out.push_back({std::stod((*it)[1]), std::stod((*it)[2]), std::stod((*it)[3]), std::stod((*it)[4])});
    return out;
}

// A button's title leaves a margin on both sides: a title that fills its button reads as clipped.
std::string titlesFillingTheirButtons(const std::string& map, double margin)
{
    std::string faults;
    const auto buttons = buttonsOf(map);
    for (const PlacedLabel& label : placedLabels(map))
        for (const Rect& button : buttons)
            if (button.w > 0 && centredIn(label.box, button) && label.box.w > button.w - 2 * margin)
                faults += " \"" + label.text + "\" fills its button;";
    return faults;
}

bool within(const Rect& inner, const Rect& outer)
{
    return inner.x >= outer.x - 1 && inner.y >= outer.y - 1 && inner.x + inner.w <= outer.x + outer.w + 1 &&
           inner.y + inner.h <= outer.y + outer.h + 1;
}

// Texts inside the container that overlap one another; with `first`, only that text and the ones drawn
// after it count (a box's own, not the screen's under it).
std::string textsOverlapping(const std::string& map, const std::string& container, const std::string& first = "")
{
    std::string faults;
    std::vector<PlacedLabel> inside;
    for (const Rect& box : nodesNamed(map, container)) {
        bool counted = first.empty();
        for (const PlacedLabel& label : placedLabels(map)) {
            counted = counted || label.text == first;
            if (counted && within(label.box, box))
                inside.push_back(label);
        }
    }
    for (std::size_t i = 0; i < inside.size(); ++i)
        for (std::size_t j = i + 1; j < inside.size(); ++j) {
            const Rect &a = inside[i].box, &b = inside[j].box;
            if (a.x + 1 < b.x + b.w && b.x + 1 < a.x + a.w && a.y + 1 < b.y + b.h && b.y + 1 < a.y + a.h)
                faults += " \"" + inside[i].text + "\" overlaps \"" + inside[j].text + "\";";
        }
    return faults;
}

// The card's captions that stand over no value (a number the card does not know is shown with no caption).
std::string captionsWithoutValues(const std::string& map, const std::string& card)
{
    std::string faults;
    const auto labels = placedLabels(map);
    for (const Rect& box : nodesNamed(map, card))
        for (const PlacedLabel& caption : labels) {
            if (!within(caption.box, box) ||
                (caption.text != "Rank" && caption.text != "Rating" && caption.text != "Games"))
                continue;
            bool valued = false;
            for (const PlacedLabel& value : labels) {
                const double gap = value.box.y - (caption.box.y + caption.box.h);
                valued = valued || (std::abs(value.box.x - caption.box.x) < 3 && gap > -2 && gap < 24);
            }
            if (!valued)
                faults += " \"" + caption.text + "\" over nothing;";
        }
    return faults;
}

class OnlineScreensLook : public OnlineProgramTest {
protected:
    // At both sizes: a settled screen, a picture, and no text smaller than 12 px at the design size
    // (the 1024 x 768 window draws the design smaller: its floor scales with it).
    // Measured: every text, only the expansions' names under their pictures, or none.
    enum class Measure { All, Expansions, None };
    void look(Machine& machine, const std::string& name, Measure measure = Measure::All)
    {
        // ./test looks at each screen at one size, the next screen at the other; the full length at both.
        std::vector<std::pair<int, int>> sizes = {{1280, 720}, {1024, 768}};
        if (!testsupport::fullLength())
            sizes = {sizes[_looks++ % 2]};
        for (const auto& [width, height] : sizes) {
            const std::string map = machine.resize(width, height);
            testsupport::waitFor([&] { return testsupport::uiMapSettled(machine.uiMap()); }, 30s);
            machine.keepWindowShot(name + "-" + std::to_string(width) + "x" + std::to_string(height));
            const double scale = std::min(width / 1280.0, height / 720.0);
            const std::set<std::string> expansions = {"Ashgrove", "Tamsvel", "Dunmarrow", "Quillspire", "Fenwhisk"};
            for (const ShownLabel& label :
                 measure != Measure::None ? labelSizes(machine.uiMap()) : std::vector<ShownLabel>()) {
                const double floor = 12.0 * scale - 0.5;
                const bool counted = measure == Measure::All || expansions.count(label.text) > 0;
                if (!label.text.empty() && label.text != " " && counted) {
                    EXPECT_GE(label.px, floor)
                        << "\"" << label.text << "\" on " << name << " at " << width << "x" << height;
                }
            }
        }
        machine.resize(1280, 720);
    }
    unsigned int _looks = 0;
    void dump(Machine& machine, const std::string& name)
    {
        if (const char* keep = std::getenv("KV_KEEP_SCREENSHOTS"))
            testsupport::writeFile(std::string(keep) + "/" + name + ".json", machine.uiMap());
    }
};

TEST_F(OnlineScreensLook, TheOnlineScreensReadAtBothSizes)
{
    buddiesOf[kAlice] = {kBob};
    screen = "1920x1080x24";
    startGameServer({friendsGame(42, optionsBytes(dir.path()))});
    Machine alice;
    ASSERT_TRUE(launch(alice, kAliceSteam, "a1a1"));
    ASSERT_TRUE(alice.waitForNode("playButton")) << alice.uiMap();
    // Her games: the game in progress, selected, with its details.
    ASSERT_TRUE(alice.navigate("playButton", "gamesInProgressButton")) << alice.uiMap();
    ASSERT_TRUE(alice.navigate("gamesInProgressButton", "idlePanel")) << alice.uiMap() << alice.log();
    ASSERT_TRUE(alice.navigate("idlePanel", "resumeButton")) << alice.uiMap();
    look(alice, "online-games");
    ASSERT_TRUE(alice.navigate("backButton", "inviteBuddiesButton")) << alice.uiMap();
    // Her buddies, then the game's settings with the expansions.
    ASSERT_TRUE(alice.navigate("inviteBuddiesButton", "goToSettingsButton")) << alice.uiMap() << alice.log();
    look(alice, "buddies");
    ASSERT_TRUE(alice.clickUntil("goToSettingsButton", [&] { return shows(alice, "goBackToBuddyListButton"); }))
        << alice.uiMap();
    look(alice, "buddies-settings");
    // The manage button stays over the settings: the settings button tells the list is back.
    ASSERT_TRUE(alice.clickUntil("goBackToBuddyListButton", [&] { return shows(alice, "goToSettingsButton"); }))
        << alice.uiMap();
    ASSERT_TRUE(alice.navigate("manageBuddiesButton", "goBackToPlayOnlineButton")) << alice.uiMap();
    look(alice, "buddy-management");
    ASSERT_TRUE(alice.navigate("goBackToPlayOnlineButton", "manageBuddiesButton")) << alice.uiMap();
    ASSERT_TRUE(alice.navigate("backButton", "onlineArenaButton")) << alice.uiMap();
    // The arena: the create panel, the lobby's players and chat.
    ASSERT_TRUE(alice.navigate("onlineArenaButton", "createButton")) << alice.uiMap() << alice.log();
    look(alice, "arena-create", Measure::Expansions);
    ASSERT_TRUE(alice.navigate("createButton", "leaveGameButton")) << alice.uiMap() << alice.log();
    // The card of her pending game names it.
    EXPECT_TRUE(testsupport::waitFor(
        [&] { return hasLabel(alice.uiMap(), [](const std::string& t) { return t == "Alice's game"; }); }, 30s))
        << alice.uiMap();
    look(alice, "arena-pending", Measure::None);
    EXPECT_EQ(alice.stop(), 0) << alice.log();
}

// Eight games Alice hosts with Bob, all at the same turn with her to play and no combo yet: on his games
// list each row names her, the player to act, at each window size; no row shows its game's name or the
// other players, as the combo line names the active combo only.
TEST_F(OnlineScreensLook, EightGamesOfOneHostShowThePlayerToActOnTheGamesList)
{
    screen = "1920x1080x24";
    const std::string options = optionsBytes(dir.path());
    const char* names[] = {"Alice's game", "Evening game", "Rematch", "By the river", "",
                           "Quick one",    "Long night",   "Sunday"};
    std::vector<cva::StatusReport> games;
    for (int i = 0; i < 8; ++i) {
        games.push_back(friendsGame(60 + i, options));
        games.back().mutable_configuration()->set_name(names[i]);
    }
    startGameServer(games);
    Machine bob;
    ASSERT_TRUE(launch(bob, kBobSteam, "b2b2"));
    ASSERT_TRUE(bob.navigate("playButton", "gamesInProgressButton")) << bob.uiMap();
    ASSERT_TRUE(bob.navigate("gamesInProgressButton", "idlePanel")) << bob.uiMap() << bob.log();
    for (const auto& [width, height] : {std::pair<int, int>{1280, 720}, {1024, 768}, {1920, 1080}}) {
        const std::string map = bob.resize(width, height);
        testsupport::waitFor([&] { return testsupport::uiMapSettled(bob.uiMap()); }, 30s);
        const std::string size = std::to_string(width) + "x" + std::to_string(height);
        bob.keepWindowShot("games-of-one-host-" + size);
        // Each row shown: the texts inside it.
        std::size_t rows = 0;
        for (const Rect& row : nodesNamed(bob.uiMap(), "idlePanel")) {
            std::vector<std::string> texts;
            for (const PlacedLabel& label : placedLabels(bob.uiMap()))
                if (centredIn(label.box, row))
                    texts.push_back(label.text);
            ++rows;
            EXPECT_NE(std::find(texts.begin(), texts.end(), "Alice"), texts.end()) << "the player to act, at " << size;
            for (const std::string& text : texts) {
                EXPECT_EQ(text.find("Bob"), std::string::npos) << text << " at " << size;
                for (const std::string name : names)
                    EXPECT_TRUE(name.empty() || text.find(name) == std::string::npos) << text << " at " << size;
            }
        }
        EXPECT_GE(rows, 4u) << size << "\n" << bob.uiMap();
    }
    EXPECT_EQ(bob.stop(), 0) << bob.log();
}

// Bob's account settings; then the arena: Alice waits in her pending game and says two lines in the
// lobby, one long enough for two lines; Bob sees her game by its name in the join panel, her lines in his
// history and her card once he picks her among the lobby's players.
TEST_F(OnlineScreensLook, TheArenaAndTheAccountSettingsReadAtBothSizes)
{
    screen = "1920x1080x24";
    startGameServer({});
    Machine alice, bob;
    ASSERT_TRUE(launchBoth(alice, bob));
    auto settingsShown = [&] {
        return hasLabel(bob.uiMap(), [](const std::string& t) { return t == "Account settings"; });
    };
    clickTheBannerUntil(bob, settingsShown);
    ASSERT_TRUE(settingsShown()) << bob.uiMap();
    look(bob, "account-settings");
    dump(bob, "account-settings");
    for (const auto& [width, height] : {std::pair<int, int>{1280, 720}, {1024, 768}}) {
        const std::string map = bob.resize(width, height);
        EXPECT_EQ(textsOverlapping(map, "panelHost", "Account settings"), "") << "at " << width << "x" << height;
        EXPECT_EQ(titlesFillingTheirButtons(map, 6.0 * std::min(width / 1280.0, height / 720.0)), "")
            << "at " << width << "x" << height;
    }
    bob.resize(1280, 720);
    ASSERT_TRUE(bob.clickUntil("cancelButton", [&] { return gone(bob, "panelHost"); })) << bob.uiMap();
    ASSERT_TRUE(alice.navigate("playButton", "onlineArenaButton")) << alice.uiMap();
    ASSERT_TRUE(alice.navigate("onlineArenaButton", "createButton")) << alice.uiMap() << alice.log();
    ASSERT_TRUE(alice.navigate("createButton", "leaveGameButton")) << alice.uiMap() << alice.log();
    const std::string longLine = "we could meet here again tomorrow evening for a longer game of five";
    for (const std::string& line : {longLine, std::string("good luck")}) {
        ASSERT_TRUE(alice.click("chatTextBoxContainer")) << alice.uiMap();
        type(alice, line);
        key(alice, "Return");
        ASSERT_TRUE(testsupport::waitFor(
            [&] { return hasLabel(alice.uiMap(), [&](const std::string& t) { return t == line; }); }, 60s))
            << alice.uiMap();
    }
    look(alice, "arena-pending-chat");
    dump(alice, "arena-pending-chat");
    // Her history's rows, one of two lines, stand apart at both sizes.
    for (const auto& [width, height] : {std::pair<int, int>{1024, 768}, {1280, 720}})
        EXPECT_EQ(textsOverlapping(alice.resize(width, height), "historyTable"), "") << "at " << width << "x" << height;
    // Bob: her game in the join panel, her lines in his history, her card.
    ASSERT_TRUE(bob.navigate("playButton", "onlineArenaButton")) << bob.uiMap();
    ASSERT_TRUE(bob.navigate("onlineArenaButton", "idlePanel")) << "no open game listed\n" << bob.uiMap();
    ASSERT_TRUE(testsupport::waitFor(
        [&] { return hasLabel(bob.uiMap(), [&](const std::string& t) { return t == "good luck"; }); }, 60s))
        << bob.uiMap();
    look(bob, "arena-join");
    dump(bob, "arena-join");
    EXPECT_TRUE(hasLabel(bob.uiMap(), [](const std::string& t) { return t == "Alice's game"; }))
        << "her open game goes by her name\n"
        << bob.uiMap();
    EXPECT_EQ(textsOverlapping(bob.uiMap(), "historyTable"), "");
    EXPECT_EQ(titlesFillingTheirButtons(bob.uiMap(), 6.0), "");
    // Her row: Bob's own leads the table.
    Rect alicesRow;
    ASSERT_TRUE(testsupport::waitFor(
        [&] {
            const std::string map = bob.uiMap();
            const auto table = nodesNamed(map, "playersInLobbyTableView");
            for (const Rect& r : nodesNamed(map, "playerNameLabel"))
                if (!table.empty() && r.y >= table.front().y && r.y + r.h <= table.front().y + table.front().h &&
                    labelInside(map, r, 1e9) == "Alice") {
                    alicesRow = r;
                    return true;
                }
            return false;
        },
        30s))
        << bob.uiMap();
    pointAt(bob, alicesRow, "click 1");
    ASSERT_TRUE(testsupport::waitFor([&] { return shows(bob, "manageBuddyButton"); }, 30s)) << bob.uiMap();
    look(bob, "arena-player-card");
    dump(bob, "arena-player-card");
    const std::string card = bob.uiMap();
    EXPECT_EQ(textsOverlapping(card, "playerInLobbyInfoControllerRoot"), "");
    EXPECT_EQ(captionsWithoutValues(card, "playerInLobbyInfoControllerRoot"), "");
    Rect karma;
    EXPECT_TRUE(
        labelRect(card, "Karma", karma) && !nodesNamed(card, "karmaIndicator").empty() &&
        std::abs(karma.y + karma.h / 2 -
                 (nodesNamed(card, "karmaIndicator").front().y + nodesNamed(card, "karmaIndicator").front().h / 2)) < 6)
        << "the karma dots have their caption beside them\n"
        << card;
    EXPECT_EQ(alice.stop(), 0) << alice.log();
    EXPECT_EQ(bob.stop(), 0) << bob.log();
}

class GameChatLook : public OnlineScreensLook {
protected:
    // Alice says the line in the game's chat; the server has it.
    ::testing::AssertionResult say(Machine& alice, const std::string& line)
    {
        const std::size_t before = server->chatHistory(42).size();
        // The editor closes after each line: once it stands still, it is opened again.
        testsupport::waitFor([&] { return testsupport::uiMapSettled(alice.uiMap()); }, 20s);
        if (gone(alice, "sendChatButton") &&
            !alice.clickUntil("chatButton", [&] { return shows(alice, "sendChatButton"); }))
            return ::testing::AssertionFailure() << "no chat editor\n" << alice.uiMap();
        testsupport::waitFor([&] { return testsupport::uiMapSettled(alice.uiMap()); }, 20s);
        if (!alice.click("chatTextBoxContainer"))
            return ::testing::AssertionFailure() << "no chat field\n" << alice.uiMap();
        testsupport::writeFile(dir.file("line.txt"), line);
        alice.x("xdotool windowfocus --sync " + alice.window() + " type --delay 4 --file " + dir.file("line.txt"));
        key(alice, "Return");
        if (!testsupport::waitFor([&] { return server->chatHistory(42).size() > before; }, 60s))
            return ::testing::AssertionFailure() << "not said: " << line << "\n" << alice.log();
        return ::testing::AssertionSuccess();
    }
    // The size of the program's window as its map gives it.
    static Rect windowOf(const std::string& map)
    {
        const auto area = nodesNamed(map, "safeArea");
        return area.empty() ? Rect{0, 0, 1280, 720} : area.front();
    }
};

// Alice's lines on Bob's game screen, his window at each screen size: a 240-letter word shows in her bubble
// at the bubble's smallest size, 10 (scaled with the window), and reads at 12 px or more (the design's
// smallest text) in the history; no line of the history stands outside the history's frame; and the combo
// names of the picker stand inside the picker. The smallest screen proves it; the full-length run adds
// 1280 x 720 and 1920 x 1080.
TEST_F(GameChatLook, TheGamesBubblesHistoryAndPickerReadAtEverySize)
{
    startGameServer({friendsGame(42, optionsBytes(dir.path()))});
    Machine alice;
    ASSERT_TRUE(launch(alice, kAliceSteam, "a1a1"));
    ASSERT_TRUE(resume(alice));
    const std::string word(240, 'w');
    const auto sizes = testsupport::fullLength()
                           ? std::vector<std::pair<int, int>>{{1024, 768}, {1280, 720}, {1920, 1080}}
                           : std::vector<std::pair<int, int>>{{1024, 768}};
    for (const auto& [width, height] : sizes) {
        const std::string size = std::to_string(width) + "x" + std::to_string(height);
        SCOPED_TRACE(size);
        screen = size + "x24";
        Machine bob;
        ASSERT_TRUE(launch(bob, kBobSteam, "b2b2"));
        ASSERT_TRUE(resume(bob));
        for (const std::string& line :
             {std::string("good luck"), std::string("see you at the river"), std::string("one more"), word})
            ASSERT_TRUE(say(alice, line));
        auto wordShown = [&](const std::string& map) {
            return hasLabel(map, [](const std::string& t) { return t.find("wwwwwwww") != std::string::npos; });
        };
        ASSERT_TRUE(testsupport::waitFor([&] { return wordShown(bob.uiMap()); }, 60s)) << bob.uiMap();
        std::string map;
        testsupport::waitFor([&] { return testsupport::uiMapSettled(map = bob.uiMap()); }, 30s);
        bob.screenshot("game-chat-bubble-" + size);
        const Rect window = windowOf(map);
        const double scale = std::min(window.w / 1280.0, window.h / 720.0);
        const double floor = 12.0 * scale - 0.5;
        // The bubble: its word at 10 or more.
        ASSERT_EQ(nodesNamed(map, "chatBubble").size(), 1u) << map;
        for (const auto& label : labelSizes(map)) {
            if (label.text.find("wwwwwwww") != std::string::npos) {
                EXPECT_GE(label.px, 10.0 * scale - 0.5) << "the bubble's word";
            }
        }
        // The history: every line inside its frame, the word readable.
        ASSERT_TRUE(bob.navigate("arrowUp", "historyTable")) << bob.uiMap();
        testsupport::waitFor([&] { return testsupport::uiMapSettled(map = bob.uiMap()); }, 30s);
        bob.screenshot("game-chat-history-" + size);
        const auto tables = nodesNamed(map, "historyTable");
        ASSERT_FALSE(tables.empty()) << map;
        // The drawer's body: the frame that holds the table's foot.
        const Rect& table = tables.front();
        Rect frame;
        bool framed = false;
        for (const Rect& r : nodesNamed(map, "background"))
            if (!framed && r.x <= table.x + table.w / 2 && r.x + r.w >= table.x + table.w / 2 &&
                r.y <= table.y + table.h - 2 && r.y + r.h >= table.y + table.h - 2) {
                frame = r;
                framed = true;
            }
        ASSERT_TRUE(framed) << map;
        for (const PlacedLabel& label : placedLabels(map)) {
            // What the table draws of the label: the part inside it.
            const double top = std::max(label.box.y, table.y),
                         bottom = std::min(label.box.y + label.box.h, table.y + table.h);
            const double left = std::max(label.box.x, table.x),
                         right = std::min(label.box.x + label.box.w, table.x + table.w);
            if (bottom <= top + 1 || right <= left + 1)
                continue;
            EXPECT_GE(top, frame.y - 1) << "\"" << label.text << "\" stands above the history's frame\n" << map;
            EXPECT_LE(bottom, frame.y + frame.h + 1) << "\"" << label.text << "\" stands below the frame";
        }
        for (const auto& label : labelSizes(map)) {
            if (label.text.find("wwwwwwww") != std::string::npos) {
                EXPECT_GE(label.px, floor) << "the history's word";
            }
        }
        // The picker's combo names inside its slots.
        const auto slots = nodesNamed(map, "comboSlot1");
        for (const PlacedLabel& label : placedLabels(map)) {
            if (!slots.empty() && std::abs(label.box.x - slots.front().x) < slots.front().w &&
                (label.text.find(' ') != std::string::npos) && label.box.y > slots.front().y - 1 &&
                label.box.x > slots.front().x) {
                EXPECT_LE(label.box.x + label.box.w, slots.front().x + slots.front().w + 1)
                    << "\"" << label.text << "\" runs out of the picker";
            }
        }
        EXPECT_EQ(bob.stop(), 0) << bob.log();
    }
    EXPECT_EQ(alice.stop(), 0) << alice.log();
}

} // namespace
} // namespace onlineprogram
