// Two program instances play an online game through the test game server,
// as new players would: each signs in silently through its configured store
// partner (the loopback account service), opens Play, the games in
// progress, the game's row and Resume, and the two finish the game with the
// mouse and the keyboard; the chat crosses between them; a frozen player
// loses the turn to a robot; the store's launch parameter opens a game; two
// players meet in the arena, in a public game and in a private one joined
// with its password after a wrong one; a lobby line crosses between them;
// and a player finds a buddy by login and invites him, who accepts.
// Each instance has its own private Xvfb; clicks land at the rectangles of
// its UI map.
#include "OnlineProgramFixture.h"

#include "testsupport/SpareKeys.h"
#include <algorithm>

namespace onlineprogram {
namespace {

TEST_F(OnlineProgramTest, TwoPlayersResumeChatAndFinishTheGameWithTheSameRanking)
{
    startGameServer({friendsGame(42, optionsBytes(dir.path()))});
    Machine alice, bob;
    ASSERT_TRUE(launchBoth(alice, bob));
    ASSERT_TRUE(resume(alice));
    ASSERT_TRUE(resume(bob));
    // The docks' timers show the server's clocks (stopped) as durations: two
    // units in short texts, one in its long text.
    for (Machine* m : {&alice, &bob}) {
        EXPECT_TRUE(testsupport::waitFor(
            [&] {
                const std::string map = m->uiMap();
                return hasLabel(map, [](const std::string& t) { return t == "1h 23min"; }) &&
                       hasLabel(map, [](const std::string& t) { return t == "2 hours"; });
            },
            60s))
            << m->uiMap();
    }
    alice.screenshot("online-alice-game");

    // Alice writes past 512 bytes, ending in letters of two and three bytes; Bob sees at most 512 bytes, cut
    // between letters. Those letters get keys of their own first (see testsupport/SpareKeys.h); the editor
    // takes letters once a first one shows in it (it slides into its place first).
    std::string why;
    ASSERT_TRUE(testsupport::bindSpareKeys(alice.display(), {"EuroSign", "eacute"}, &why)) << why;
    ASSERT_TRUE(alice.click("chatButton"));
    ASSERT_TRUE(alice.waitForNode("sendChatButton")) << alice.uiMap();
    const bool typing = testsupport::waitFor(
        [&] {
            alice.click("chatTextBoxContainer");
            type(alice, "q");
            return testsupport::waitFor(
                [&] {
                    return hasLabel(alice.uiMap(), [](const std::string& t) {
                        return !t.empty() && t.find_first_not_of('q') == std::string::npos;
                    });
                },
                5s);
        },
        120s);
    ASSERT_TRUE(typing) << "the editor never took a letter\n" << alice.uiMap();
    // Two commands: xdotool types every word after "type" as text, "key" and the key names too.
    std::string keys, letters;
    for (int i = 0; i < 100; ++i) {
        keys += i % 2 ? " eacute" : " EuroSign";
        letters += i % 2 ? "\xC3\xA9" : "\xE2\x82\xAC";
    }
    const std::string focused = "xdotool windowfocus --sync " + alice.window();
    alice.x(focused + " type --delay 4 " + std::string(479, 'a'));
    alice.x(focused + " key --delay 4" + keys);
    // The program lays the text out anew at every key: a busy one shows the last letters long after they
    // were sent. Return goes once the editor shows them after the a's.
    const std::string end = "a" + letters;
    std::string report;
    ASSERT_TRUE(testsupport::waitForProgress(
        "every letter in the editor",
        [&] {
            return hasLabel(alice.uiMap(), [&](const std::string& t) {
                return t.size() >= end.size() && t.compare(t.size() - end.size(), end.size(), end) == 0;
            });
        },
        [&] { return std::to_string(testsupport::uiMapInputs(alice.uiMap())); }, 60s, &report))
        << report << "\n"
        << alice.uiMap();
    alice.screenshot("online-alice-typed");
    alice.x(focused + " key Return");
    std::vector<cva::ChatHistoryEntry> heard;
    ASSERT_TRUE(testsupport::waitFor([&] { return !(heard = server->chatHistory(42)).empty(); }, 60s))
        << "nothing was sent\n"
        << alice.log();
    const std::string sent = heard.front().text();
    EXPECT_LE(sent.size(), 512u);
    EXPECT_GE(sent.size(), 509u) << "the typed letters arrived";
    EXPECT_NE(sent.find(std::string(479, 'a') + "\xE2\x82\xAC\xC3\xA9"), std::string::npos)
        << "the letters of two and three bytes arrived";
    EXPECT_EQ(VRN::ChatEngine::repairUtf8(sent), sent) << "cut between letters";
    EXPECT_TRUE(testsupport::waitFor(
        [&] {
            return hasLabel(bob.uiMap(),
                            [&](const std::string& t) { return !t.empty() && sent.find(t.substr(0, 16)) == 0; });
        },
        60s))
        << "no bubble on Bob's screen\n"
        << bob.uiMap();
    bob.screenshot("online-bob-bubble");
    ASSERT_TRUE(bob.navigate("arrowUp", "historyTable")) << bob.uiMap();
    // Shown whole, cut into lines between letters.
    auto unbroken = [](std::string t) {
        t.erase(std::remove(t.begin(), t.end(), '\n'), t.end());
        return t;
    };
    EXPECT_TRUE(testsupport::waitFor(
        [&] { return hasLabel(bob.uiMap(), [&](const std::string& t) { return unbroken(t) == sent; }); }, 60s))
        << "Bob's drawer does not show the 512 bytes\n"
        << bob.uiMap();
    bob.screenshot("online-bob-history");
    ASSERT_TRUE(bob.click("arrowDown"));

    // Alice plays, Bob sees her moves, then plays; both reach the end with the same ranking.
    ASSERT_TRUE(playTurn(alice, bob));
    std::string aliceCombo;
    for (const std::string& label : labelsOf(alice.uiMap()))
        if (label.find(' ') != std::string::npos && label != "End turn" && label.size() < 40)
            aliceCombo = label;
    ASSERT_TRUE(playTurn(bob, alice));
    for (Machine* m : {&alice, &bob})
        ASSERT_TRUE(m->waitForNode("finalTitle")) << m->uiMap() << m->log();
    auto ranking = [](const std::string& map) {
        std::map<std::string, std::string> scores;
        const auto labels = labelsOf(map);
        for (std::size_t i = 0; i + 1 < labels.size(); ++i)
            if (labels[i] == "Alice" || labels[i] == "Bob")
                scores[labels[i]] = labels[i + 1];
        return scores;
    };
    EXPECT_TRUE(testsupport::waitFor([&] { return ranking(alice.uiMap()).size() == 2; }, 60s)) << alice.uiMap();
    EXPECT_EQ(ranking(alice.uiMap()), ranking(bob.uiMap()));
    alice.screenshot("online-alice-end");
    // The last commit is a commit record protoc reads.
    cva::StatusReport held;
    ASSERT_TRUE(server->game(42, held));
    testsupport::writeFile(dir.file("commit.bin"), held.data());
    std::string decoded;
    ASSERT_EQ(testsupport::runCommand(std::string(KV_PROTOC) + " --decode=pb.AsyncCommitData -I " + KV_DM_PROTO_DIR +
                                          " " + KV_DM_PROTO_DIR + "/gameEvent.proto < " + dir.file("commit.bin"),
                                      &decoded),
              0)
        << decoded;
    EXPECT_NE(decoded.find("client_replay"), std::string::npos);
    EXPECT_NE(decoded.find("game_statistics"), std::string::npos);
    EXPECT_EQ(alice.stop(), 0);
    EXPECT_EQ(bob.stop(), 0);
}

TEST_F(OnlineProgramTest, AFrozenPlayerLosesTheTurnToARobotAndLearnsItWhenHeRunsAgain)
{
    startGameServer({friendsGame(43, optionsBytes(dir.path()))}, 12000);
    // The turn's clock runs once Bob watches: on a busy machine his way to the game may take longer than the turn.
    server->holdTurnTimeouts();
    Machine alice, bob;
    ASSERT_TRUE(launchBoth(alice, bob));
    // Alice's turn starts when her game screen starts the game.
    ASSERT_TRUE(resume(alice));
    ASSERT_TRUE(resume(bob));
    ASSERT_TRUE(testsupport::waitFor(
        [&] {
            cva::StatusReport game;
            return server->game(43, game) && game.turn_index() >= 1;
        },
        60s))
        << "Alice's game never started\n"
        << alice.log();
    // On Bob's screen, Alice's ring: the avatar frame nearest her name.
    Rect ring, name;
    ASSERT_TRUE(testsupport::waitFor([&] { return labelRect(bob.uiMap(), "Alice", name); }, 60s)) << bob.uiMap();
    double nearest = 1e12;
    for (const Rect& frame : nodesNamed(bob.uiMap(), "avatarFrame")) {
        const double dx = frame.x + frame.w / 2 - (name.x + name.w / 2),
                     dy = frame.y + frame.h / 2 - (name.y + name.h / 2);
        if (dx * dx + dy * dy < nearest) {
            nearest = dx * dx + dy * dy;
            ring = frame;
        }
    }
    ASSERT_LT(nearest, 1e12) << bob.uiMap();
    bob.screenshot("robot-before");
    ASSERT_TRUE(alice.signal(SIGSTOP));
    const auto stopped = std::chrono::steady_clock::now();
    server->startHeldTurnTimeouts();
    auto robotPopup = [&] {
        return hasLabel(bob.uiMap(),
                        [](const std::string& t) { return t.find("ran out of time") != std::string::npos; });
    };
    ASSERT_TRUE(testsupport::waitFor(robotPopup, 60s)) << "no robot popup on Bob's screen\n" << bob.uiMap();
    const auto shown = std::chrono::steady_clock::now();
    EXPECT_GE(shown - stopped, 12s) << "the popup came before the turn's time ran out";
    EXPECT_LE(shown - stopped, 30s);
    bob.screenshot("robot-after");
    EXPECT_TRUE(testsupport::waitFor([&] { return !robotPopup(); }, 10s)) << "the popup stayed";
    EXPECT_GE(std::chrono::steady_clock::now() - shown, 2s) << "the popup shows for 3 s";
    // Alice's ring turned into the robot's (the map's places are the window's; the shots the screen's).
    std::string geometry;
    bob.x("xdotool getwindowgeometry --shell " + bob.window() + " > " + dir.file("geometry.txt"));
    geometry = testsupport::readFile(dir.file("geometry.txt"));
    std::smatch gx, gy;
    ASSERT_TRUE(std::regex_search(geometry, gx, std::regex("X=([0-9]+)")) &&
                std::regex_search(geometry, gy, std::regex("Y=([0-9]+)")))
        << geometry;
    ring.x += std::stod(gx[1]);
    ring.y += std::stod(gy[1]);
    std::string before, after;
    testsupport::runCommand("convert " + bob.shotFile("robot-before") + " -crop " + std::to_string(int(ring.w)) + "x" +
                                std::to_string(int(ring.h)) + "+" + std::to_string(int(ring.x)) + "+" +
                                std::to_string(int(ring.y)) + " +repage -scale 1x1! -format '%[pixel:p{0,0}]' info:",
                            &before);
    testsupport::runCommand("convert " + bob.shotFile("robot-after") + " -crop " + std::to_string(int(ring.w)) + "x" +
                                std::to_string(int(ring.h)) + "+" + std::to_string(int(ring.x)) + "+" +
                                std::to_string(int(ring.y)) + " +repage -scale 1x1! -format '%[pixel:p{0,0}]' info:",
                            &after);
    EXPECT_NE(before, after) << "the ring did not change at " << ring.x << "," << ring.y << " " << ring.w << "x"
                             << ring.h << " (Alice at " << name.x << "," << name.y << ")\n"
                             << bob.uiMap();
    ASSERT_TRUE(alice.signal(SIGCONT));
    EXPECT_TRUE(testsupport::waitFor(
        [&] { return hasLabel(alice.uiMap(), [](const std::string& t) { return t == "Time is up"; }); }, 60s))
        << "Alice was not told\n"
        << alice.uiMap();
    alice.screenshot("robot-alice-timeout");
    EXPECT_EQ(alice.stop(), 0);
    EXPECT_EQ(bob.stop(), 0);
}

TEST_F(OnlineProgramTest, TwoPlayersMeetInTheArenaAndFinishTheGame)
{
    startGameServer({});
    Machine alice, bob;
    ASSERT_TRUE(alice.useConsole());
    // Alice finds no open game: the create panel; her console keeps the game to one turn; Create turns the card to
    // her pending game.
    ASSERT_TRUE(launchBothWithAliceOnTheCreatePanel(alice, bob));
    std::string answer;
    ASSERT_TRUE(testsupport::waitFor(
        [&] {
            return (answer = alice.console("engine maxTurn 1\\nengine\\n")).find("maxTurn: 1") != std::string::npos;
        },
        60s))
        << answer;
    ASSERT_TRUE(alice.navigate("createButton", "leaveGameButton")) << alice.uiMap() << alice.log();
    alice.screenshot("arena-alice-pending");
    // Bob sees her game in the join panel, chosen as the only one, and joins.
    ASSERT_TRUE(bob.navigate("playButton", "onlineArenaButton")) << bob.uiMap();
    ASSERT_TRUE(bob.navigate("onlineArenaButton", "idlePanel")) << "no open game listed\n" << bob.uiMap();
    bob.screenshot("arena-bob-join");
    ASSERT_TRUE(bob.clickUntil("idlePanel", [&] { return !nodesNamed(bob.uiMap(), "selectedPanel").empty(); }))
        << "the game's row was not chosen\n"
        << bob.uiMap();
    // The seated game opens for Alice, who plays first, then for Bob once her start reaches him.
    ASSERT_TRUE(bob.clickUntil("joinButton", [&] { return !nodesNamed(alice.uiMap(), "mapBoard").empty(); }))
        << "Alice's game did not open\n"
        << alice.uiMap() << alice.log() << bob.uiMap();
    ASSERT_TRUE(bob.waitForNode("mapBoard")) << "Bob's game did not open\n" << bob.uiMap() << bob.log();
    // The game the server holds is the one Alice configured: two seats, online play.
    const std::vector<cva::Packet> created =
        receivedRequests(cva::LobbyCreateGameRequest::lobby_create_game_request.number());
    ASSERT_EQ(created.size(), 1u);
    const auto& config =
        created[0].payload().GetExtension(cva::LobbyCreateGameRequest::lobby_create_game_request).configuration();
    EXPECT_EQ(config.max_players(), 2);
    std::string decoded;
    ASSERT_EQ(decodeOptions(config.data(), "arena-options.bin", &decoded), 0);
    EXPECT_NE(decoded.find("play_mode: 2"), std::string::npos) << decoded;
    EXPECT_NE(decoded.find("nbr_players: 2"), std::string::npos) << decoded;
    EXPECT_NE(decoded.find("max_nbr_turns: 1"), std::string::npos) << decoded;
    // Each plays one turn, and both see the end of the game.
    ASSERT_TRUE(playTurn(alice, bob));
    alice.screenshot("arena-alice-game");
    ASSERT_TRUE(playTurn(bob, alice));
    for (Machine* m : {&alice, &bob})
        EXPECT_TRUE(m->waitForNode("finalTitle")) << m->uiMap() << m->log();
    bob.screenshot("arena-bob-end");
    EXPECT_EQ(alice.stop(), 0);
    EXPECT_EQ(bob.stop(), 0);
}

TEST_F(OnlineProgramTest, TwoPlayersMeetInAPrivateArenaGameWithItsPasswordAfterAWrongOne)
{
    startGameServer({});
    Machine alice, bob;
    // Alice finds no open game: the create panel. She sets a live game of 20 minutes a turn, private with "pw1".
    ASSERT_TRUE(launchBothWithAliceOnTheCreatePanel(alice, bob));
    ASSERT_TRUE(clickLabelUntil(alice, "Live", [&] { return shows(alice, "singleSessionTimeoutButtons"); }))
        << alice.uiMap();
    ASSERT_TRUE(clickLabelUntil(alice, "Custom", [&] { return shows(alice, "slider"); })) << alice.uiMap();
    ASSERT_TRUE(slideTo(alice, 20, 0.543)) << "the box never showed 20 minutes\n" << alice.uiMap();
    alice.screenshot("arena-alice-timeout");
    ASSERT_TRUE(alice.clickUntil("rightButton", [&] { return gone(alice, "slider"); })) << alice.uiMap();
    ASSERT_TRUE(alice.navigate("PrivateGameSwitchRootNode", "password_EditBoxLabel")) << alice.uiMap();
    enterPassword(alice, "pw1");
    ASSERT_TRUE(alice.clickUntil("rightButton", [&] { return gone(alice, "password_EditBoxLabel"); })) << alice.uiMap();
    alice.screenshot("arena-alice-private");
    ASSERT_TRUE(alice.navigate("createButton", "leaveGameButton")) << alice.uiMap() << alice.log();
    alice.screenshot("arena-alice-pending");
    // The server holds what she chose, read by protoc: the time-out, the password, the game's options.
    const std::vector<cva::Packet> created =
        receivedRequests(cva::LobbyCreateGameRequest::lobby_create_game_request.number());
    ASSERT_EQ(created.size(), 1u);
    const auto& ask = created[0].payload().GetExtension(cva::LobbyCreateGameRequest::lobby_create_game_request);
    testsupport::writeFile(dir.file("arena-create.bin"), ask.SerializeAsString());
    std::string request;
    ASSERT_EQ(testsupport::runCommand(
                  std::string(KV_PROTOC) + " --decode=com.vornhale.async.LobbyCreateGameRequest -I " +
                      KV_ASYNC_PROTO_DIR + " -I " + KV_VRN_PROTO_DIR + " async.proto < " + dir.file("arena-create.bin"),
                  &request),
              0)
        << request;
    for (const char* expected :
         {"timeout: 1200", "password: \"pw1\"", "private: true", "max_players: 2", "game_mode: SYNCHRONOUS"})
        EXPECT_NE(request.find(expected), std::string::npos) << expected << "\n" << request;
    std::string options;
    ASSERT_EQ(decodeOptions(ask.configuration().data(), "arena-options.bin", &options), 0);
    EXPECT_NE(options.find("play_mode: 2"), std::string::npos) << options;
    EXPECT_NE(options.find("nbr_players: 2"), std::string::npos) << options;

    ASSERT_TRUE(bob.navigate("playButton", "onlineArenaButton")) << bob.uiMap();
    ASSERT_TRUE(bob.navigate("onlineArenaButton", "idlePanel")) << "no open game listed\n" << bob.uiMap();
    // Her game shows the padlock in his list, its tip telling the game is private; Join asks the password.
    ASSERT_TRUE(bob.clickUntil("idlePanel", [&] { return shows(bob, "selectedPanel"); }))
        << "the game's row was not chosen\n"
        << bob.uiMap();
    Rect padlock;
    ASSERT_TRUE(bob.waitForNode("privateIndicatorZone", &padlock)) << bob.uiMap();
    pointAt(bob, padlock);
    EXPECT_TRUE(testsupport::waitFor(
        [&] {
            return hasLabel(bob.uiMap(),
                            [](const std::string& t) { return t == "A private game: its password is needed to join"; });
        },
        20s))
        << "no padlock\n"
        << bob.uiMap();
    bob.screenshot("arena-bob-join");
    ASSERT_TRUE(bob.navigate("joinButton", "password_EditBoxLabel")) << bob.uiMap();
    enterPassword(bob, "bad");
    ASSERT_TRUE(bob.clickUntil("rightButton", [&] { return gone(bob, "password_EditBoxLabel"); })) << bob.uiMap();
    // A wrong password: a box says so, and the button is his again.
    auto refused = [&] {
        return hasLabel(bob.uiMap(), [](const std::string& t) { return t == "The game could not be joined"; });
    };
    ASSERT_TRUE(testsupport::waitFor(refused, 60s)) << "no refusal box\n" << bob.uiMap();
    bob.screenshot("arena-bob-refused");
    ASSERT_TRUE(bob.clickUntil("centerButton", [&] { return !refused(); })) << bob.uiMap();
    EXPECT_TRUE(gone(alice, "mapBoard")) << "a wrong password started the game";
    // The box opens again with the last password typed: he replaces it.
    ASSERT_TRUE(bob.navigate("joinButton", "password_EditBoxLabel")) << "the button stayed dead\n" << bob.uiMap();
    enterPassword(bob, "pw1");
    // The right one seats him: the server saw both passwords, and his game opens.
    ASSERT_TRUE(bob.clickUntil("rightButton", [&] { return gone(bob, "password_EditBoxLabel"); })) << bob.uiMap();
    auto joins = [&] {
        std::vector<std::string> passwords;
        for (const auto& packet : receivedRequests(cva::LobbyJoinGameRequest::lobby_join_game_request.number()))
            passwords.push_back(
                packet.payload().GetExtension(cva::LobbyJoinGameRequest::lobby_join_game_request).password());
        return passwords;
    };
    ASSERT_TRUE(testsupport::waitFor([&] { return joins().size() == 2; }, 60s)) << bob.uiMap();
    EXPECT_EQ((std::vector<std::string>{"bad", "pw1"}), joins());
    ASSERT_TRUE(bob.waitForNode("mapBoard")) << "Bob's game did not open\n"
                                             << bob.uiMap() << bob.log() << "\nAlice:\n"
                                             << alice.log();
    bob.screenshot("arena-bob-game");
    // Hers opens as well, and both programs end cleanly.
    ASSERT_TRUE(alice.waitForNode("mapBoard")) << "Alice's game did not open\n" << alice.uiMap() << alice.log();
    EXPECT_EQ(alice.stop(), 0) << alice.log();
    EXPECT_EQ(bob.stop(), 0);
}

TEST_F(OnlineProgramTest, ALineSaidInTheLobbyShowsInTheOtherPlayersHistory)
{
    startGameServer({});
    Machine alice, bob;
    ASSERT_TRUE(launchBoth(alice, bob));
    ASSERT_TRUE(alice.navigate("playButton", "onlineArenaButton")) << alice.uiMap();
    ASSERT_TRUE(alice.navigate("onlineArenaButton", "createButton")) << alice.uiMap() << alice.log();
    // Bob, in the lobby too, says "hello": Alice's history shows it.
    ASSERT_TRUE(bob.navigate("playButton", "onlineArenaButton")) << bob.uiMap();
    ASSERT_TRUE(bob.navigate("onlineArenaButton", "createButton")) << bob.uiMap();
    ASSERT_TRUE(bob.click("chatTextBoxContainer")) << bob.uiMap();
    type(bob, "hello");
    key(bob, "Return");
    EXPECT_TRUE(testsupport::waitFor(
        [&] { return hasLabel(alice.uiMap(), [](const std::string& t) { return t == "hello"; }); }, 60s))
        << "Bob's line is not in Alice's history\n"
        << alice.uiMap();
    const auto said = server->chatHistory(0);
    ASSERT_EQ(said.size(), 1u);
    EXPECT_EQ(said[0].text(), "hello");
    EXPECT_EQ(said[0].from(), "Bob");
    alice.screenshot("arena-alice-chat");
    EXPECT_EQ(alice.stop(), 0);
    EXPECT_EQ(bob.stop(), 0);
}

TEST_F(OnlineProgramTest, APlayerFindsABuddyByLoginInvitesHimAndAComputerPlayerAndHeAccepts)
{
    startGameServer({});
    Machine alice, bob;
    ASSERT_TRUE(launchBoth(alice, bob));
    // Bob waits on his games with buddies.
    ASSERT_TRUE(bob.navigate("playButton", "inviteBuddiesButton")) << bob.uiMap();
    ASSERT_TRUE(bob.navigate("inviteBuddiesButton", "manageBuddiesButton")) << bob.uiMap() << bob.log();
    // Alice, with no buddy yet, finds him by his login and adds him.
    ASSERT_TRUE(alice.navigate("playButton", "inviteBuddiesButton")) << alice.uiMap();
    ASSERT_TRUE(alice.navigate("inviteBuddiesButton", "manageBuddiesButton")) << alice.uiMap() << alice.log();
    ASSERT_TRUE(alice.navigate("manageBuddiesButton", "goBackToPlayOnlineButton")) << alice.uiMap();
    Rect field;
    ASSERT_TRUE(clickLabelUntil(alice, "Find players", [&] {
        return nearestNode(alice.uiMap(), "editBoxRootNode", "buddyManagementControllerHost", 0, 0, field);
    })) << alice.uiMap();
    pointAt(alice, field, "click 1");
    type(alice, "bob");
    key(alice, "Return");
    auto added = [&] { return hasLabel(alice.uiMap(), [](const std::string& t) { return t == "Buddy added"; }); };
    ASSERT_TRUE(operateRow(alice, "playersTableView", labelled("bob"), added)) << "bob was not found or not added\n"
                                                                               << alice.uiMap() << alice.log();
    bool askedByLogin = false;
    for (const auto& request : accounts->requests())
        askedByLogin = askedByLogin || request.path.find("/main/v1/users?login=bob") != std::string::npos;
    EXPECT_TRUE(askedByLogin) << "the account service was not asked for the login";
    alice.screenshot("buddies-alice-added");
    ASSERT_TRUE(alice.clickUntil("centerButton", [&] { return !added(); })) << alice.uiMap();
    // Back on her list: Bob and a computer player go to the invited, then Play.
    // The settings button stays while buddies are managed: the manage button tells the list is back.
    ASSERT_TRUE(alice.navigate("goBackToPlayOnlineButton", "manageBuddiesButton")) << alice.uiMap();
    // An invited player leaves the list; an invited computer player makes room for another one.
    ASSERT_TRUE(operateRow(alice, "buddiesTableView", labelled("Bob"),
                           [&] {
                               Rect r;
                               return !labelRect(alice.uiMap(), "Bob", r);
                           }))
        << "Bob was not invited\n"
        << alice.uiMap();
    // An open row's banner slides partly out of the table, so its mark is looked for in the list's panel.
    auto bot = [](const std::string& map, Rect& out) {
        return nearestNode(map, "avatarBotRoundFrame", "buddiesListPanel", 0, 0, out);
    };
    // The computer player offered is named by its colour; once invited, the next one offered has the next colour.
    std::string botName;
    ASSERT_TRUE(testsupport::waitFor(
        [&] {
            const std::string map = alice.uiMap();
            Rect mark, banner, operation;
            return bot(map, mark) &&
                   nearestNode(map, "bannerButton", "buddiesTableView", mark.x + mark.w / 2, mark.y + mark.h / 2,
                               banner) &&
                   nearestNode(map, "operationButton_0", "buddiesTableView", banner.x + banner.w,
                               banner.y + banner.h / 2, operation) &&
                   !(botName = labelInside(map, banner, operation.x)).empty();
        },
        20s))
        << "no computer player offered\n"
        << alice.uiMap();
    ASSERT_TRUE(operateRow(alice, "buddiesTableView", bot,
                           [&] {
                               Rect r;
                               return !labelRect(alice.uiMap(), botName, r);
                           }))
        << botName << " was not invited\n"
        << alice.uiMap();
    // The game's panel lists both as invited.
    ASSERT_TRUE(alice.clickUntil("goToSettingsButton", [&] { return shows(alice, "goBackToBuddyListButton"); }))
        << alice.uiMap();
    auto inTable = [](const std::string& map, const Rect& mark) {
        for (const Rect& table : nodesNamed(map, "invitedBuddiesTableView"))
            if (mark.x >= table.x && mark.x <= table.x + table.w && mark.y >= table.y && mark.y <= table.y + table.h)
                return true;
        return false;
    };
    EXPECT_TRUE(testsupport::waitFor(
        [&] {
            const std::string map = alice.uiMap();
            Rect bob, robot;
            return labelRect(map, "Bob", bob) && inTable(map, bob) &&
                   nearestNode(map, "avatarBotRoundFrame", "invitedBuddiesTableView", 0, 0, robot);
        },
        20s))
        << alice.uiMap();
    alice.screenshot("buddies-alice-settings");
    ASSERT_TRUE(alice.clickUntil("playButton", [&] { return shows(alice, "resumableGamesTableView"); }))
        << alice.uiMap() << alice.log();
    // The server holds the game she set: Bob and a computer player, three seats, 30 minutes a turn.
    const std::vector<cva::Packet> engaged =
        receivedRequests(cva::EngageGameWithFriendsRequest::engage_game_with_friends_request.number());
    ASSERT_EQ(engaged.size(), 1u);
    const auto& sent =
        engaged[0].payload().GetExtension(cva::EngageGameWithFriendsRequest::engage_game_with_friends_request);
    EXPECT_EQ((std::vector<int>{kBob, 0}), std::vector<int>(sent.friends().begin(), sent.friends().end()));
    EXPECT_EQ(1800, sent.configuration().timeout());
    EXPECT_EQ(cva::GameConfiguration::ASYNCHRONOUS, sent.configuration().game_mode());
    std::string options;
    ASSERT_EQ(decodeOptions(sent.configuration().data(), "buddies-options.bin", &options), 0);
    EXPECT_NE(options.find("nbr_players: 3"), std::string::npos) << options;
    EXPECT_TRUE(alice.waitForNode("selectedPanel")) << "the new game is not selected\n" << alice.uiMap();
    alice.screenshot("buddies-alice-resume");
    // Bob, still on his screen, is asked; Accept answers and opens his games.
    ASSERT_TRUE(bob.waitForNode("acceptInviteButton")) << "no invitation\n" << bob.uiMap() << bob.log();
    bob.screenshot("buddies-bob-invited");
    ASSERT_TRUE(bob.clickUntil("acceptInviteButton", [&] { return shows(bob, "resumableGamesTableView"); }))
        << bob.uiMap() << bob.log();
    ASSERT_TRUE(testsupport::waitFor([&] { return server->invitationAnswers().size() == 1; }, 60s));
    const auto answer = server->invitationAnswers().front();
    EXPECT_TRUE(answer.accept());
    cva::StatusReport held;
    EXPECT_TRUE(server->game(answer.game_id(), held)) << "the answer names the created game";
    bob.screenshot("buddies-bob-resume");
    EXPECT_EQ(alice.stop(), 0);
    EXPECT_EQ(bob.stop(), 0);
}

TEST_F(OnlineProgramTest, TheStoresLaunchParameterOpensThatGame)
{
    startGameServer({friendsGame(42, optionsBytes(dir.path()))});
    Machine alice;
    ASSERT_TRUE(launch(alice, kAliceSteam, "a1a1", "--window _context=42"));
    ASSERT_TRUE(alice.waitForNode("rightButton")) << "no your-turn prompt\n" << alice.uiMap() << alice.log();
    EXPECT_TRUE(hasLabel(alice.uiMap(), [](const std::string& t) { return t == "Your turn"; })) << alice.uiMap();
    ASSERT_TRUE(alice.navigate("rightButton", "mapBoard")) << alice.uiMap() << alice.log();
    EXPECT_EQ(alice.stop(), 0);
}

} // namespace
} // namespace onlineprogram
