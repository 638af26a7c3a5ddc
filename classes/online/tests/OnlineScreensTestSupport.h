#pragma once
// Shared by the online screens' tests: the screen framework's window
// fixture over the program's layouts, pictures and English texts, the
// application object (no window of its own), the game's online games
// manager installed, and the online client's test game server with a world
// of accounts and games; the authentication manager signs in to it as the
// account whose token is "tok-me". Helpers build the world's games from
// game options and read the running scene.
#include "OnlineTestSupport.h"
#include "../../app/tests/ProgramWindowTest.h"

#include "FakeGameServer.h"
#include <tests/support/testserver.pb.h>

#include "kvonline/lobby/KV2OnlineGamesManager.h"
#include "kvonline/lobby/OnlineScreens.h"
#include "kvonline/lobby/ResumeOnlineGamesScreen.h"

#include "kvingame/core/GameScreen.h"
#include "kvoffline/ExpansionsPanelController.h"

#include "groundfloor/GXUITestMap.h"
#include "groundfloor/MessageBoxController.h"

#include "kvapp/KV2Application.h"
#include "kvapp/ProgramNodeLoaders.h"

#include "kvdm/DataModelLib.h"
#include "kvdm/Game.h"
#include "kvdm/GameState.h"
#include "testsupport/RandomPlayDriver.h"
#include "testsupport/Screenshots.h"

#include "VRN/RandomGenerator.h"
#include "kvdm/GameOptions.h"

#include "gxext/controls/GXControlButton.h"
#include "gxext/loaders/GXLabelTTFLoader.h"

#include "gx/GXArray.h"
#include "gx/GXDirector.h"
#include "gx/GXLabelTTF.h"
#include "gx/GXOperationPool.h"
#include "gx/GXScene.h"
#include "gx/GXStringPool.h"
#include "gx/GXThread.h"

#include "VRN/SystemUtils.h"

#include <google/protobuf/text_format.h>

#include <cmath>
#include <memory>
#include <regex>
#include <string>
#include <vector>

namespace onlinescreens {

namespace cva = com::vornhale::async;

// The accounts of the tests' world: "me" signs in (token "tok-me").
constexpr int kMe = 101;
constexpr int kBob = 102;
constexpr int kCarol = 103;
constexpr int kDan = 104;

// Serialised options of an online game.
inline std::string onlineOptions(int players, int maxTurns = 0, int seed = 7)
{
    kvdm::KVDataModelLib::getInstance();
    auto options = kvdm::GameOptions::create(kvdm::gameFamilyId());
    options->nbrPlayers = players;
    options->seed = seed;
    options->playMode = 2;
    options->maxNbrTurns = maxTurns;
    const std::vector<uint8_t> bytes = options->serialize();
    return std::string(bytes.begin(), bytes.end());
}

// A game of the world: the accounts in seat order, the seat to play
// (1-based), the configuration's game mode and time-out.
inline cva::StatusReport worldGame(std::int64_t id, const std::vector<int>& accounts, int turnSeat,
                                   cva::GameConfiguration::GameMode mode = cva::GameConfiguration::ASYNCHRONOUS,
                                   int maxTurns = 0)
{
    cva::StatusReport game;
    game.set_game_id(id);
    game.set_status(cva::IN_PROGRESS);
    game.set_turn_id(turnSeat);
    game.set_active_player(turnSeat);
    game.set_game_created_at(1700000000000);
    const char* names[] = {"", "Me", "Bob", "Carol", "Dan", "Eve"};
    for (std::size_t i = 0; i < accounts.size(); ++i) {
        auto* player = game.add_players();
        player->set_name(accounts[i] >= 101 && accounts[i] <= 105 ? names[accounts[i] - 100] : "Guest");
        player->set_id(static_cast<int>(i) + 1);
        player->set_w_w_w_id(accounts[i]);
    }
    auto* config = game.mutable_configuration();
    config->set_min_players(static_cast<int>(accounts.size()));
    config->set_max_players(static_cast<int>(accounts.size()));
    config->set_game_mode(mode);
    config->set_timeout(86400);
    config->set_rated(true);
    config->set_data(onlineOptions(static_cast<int>(accounts.size()), maxTurns));
    return game;
}

// A clock of the world's game for a 1-based seat.
inline void addClock(cva::StatusReport& game, int seat, std::int64_t remainingMs, bool armed,
                     std::int64_t startedAt = 1700000000000)
{
    auto* entry = game.add_clock();
    entry->set_player_id(seat);
    auto* clock = entry->mutable_clock();
    clock->set_started_at(startedAt);
    clock->set_remaining(remainingMs);
    clock->set_duration(86400000);
    clock->set_armed(armed);
}

inline asyncclient::test::World world(const std::vector<cva::StatusReport>& games)
{
    asyncclient::test::World made;
    const std::pair<int, const char*> accounts[] = {
        {kMe, "tok-me"}, {kBob, "tok-bob"}, {kCarol, "tok-carol"}, {kDan, "tok-dan"}};
    const char* names[] = {"Me", "Bob", "Carol", "Dan"};
    int i = 0;
    for (const auto& [id, token] : accounts) {
        auto* account = made.add_account();
        account->set_id(id);
        account->set_token(token);
        account->set_login(names[i]);
        account->set_name(names[i++]);
        account->set_nb_games(2);
        account->set_karma(60);
        account->set_rank_score(1000);
    }
    for (const auto& game : games)
        *made.add_game() = game;
    return made;
}

inline std::string worldText(const asyncclient::test::World& made)
{
    std::string text;
    google::protobuf::TextFormat::PrintToString(made, &text);
    return text;
}

// The drawn size of the text's label in a UI map (-1: not shown).
inline double drawnPx(const std::string& map, const std::string& text)
{
    std::smatch found;
    const std::regex entry("\\{\"text\":\"" + text + "\",\"px\":([-0-9.e]+),");
    return std::regex_search(map, found, entry) ? std::stod(found[1]) : -1;
}

class OnlineScreensTest : public apptest::ProgramWindowTest {
protected:
    void SetUp() override
    {
        startWindow();
        if (HasFatalFailure())
            return;
        searchEnglishResources();
        startApplication();
        gx::GXOperationPool::createInstance();
        gx::GXOperationPool::attachToDirector();
        VRN::setInternetConnectionProbe([] { return true; });
        ASSERT_TRUE(onlinetest::sessionCertificates().ok());
        kvapp::installOnlineScreens();
        // Leaving a game goes to a plain scene.
        kvapp::GameScreen::setLeaveSceneFactory([] { return gx::GXObjectPtr<gx::GXScene>(gx::GXScene::create()); });
        manager = kvapp::KV2OnlineGamesManager::create();
        gx::extension::OnlineGamesManager::setInstance(manager.get());
        view->show();
        scene = gx::GXScene::create();
        director->runWithScene(scene);
        pump(2);
    }
    void TearDown() override
    {
        if (director)
            director->replaceScene(gx::GXScene::create());
        pump(3);
        kvapp::GameScreen::setLeaveSceneFactory(nullptr);
        gx::extension::OnlineGamesManager::resetInstance();
        manager = nullptr;
        authentication::AuthenticationManager::destroyInstance();
        pump(3);
        server.reset();
        VRN::setInternetConnectionProbe(nullptr);
        app.reset();
        ProgramWindowTest::TearDown();
    }

    void startServer(const asyncclient::test::World& made)
    {
        server = std::make_unique<asyncclient::test::FakeGameServer>(onlinetest::sessionCertificates().serverCert(),
                                                                     onlinetest::sessionCertificates().serverKey(),
                                                                     worldText(made));
        services = onlinetest::installTestAuthentication(server->port(), root);
    }

    template <class Screen>
    Screen* running() const
    {
        return dynamic_cast<Screen*>(director->getRunningScene());
    }
    template <class Screen>
    Screen* waitForScene(std::chrono::seconds limit = std::chrono::seconds(30))
    {
        Screen* found = nullptr;
        pumpUntil([&] { return (found = running<Screen>()) != nullptr; }, limit);
        return found;
    }
    // Shows a scene at once, in place of the running one.
    void show(gx::GXScene* next)
    {
        next->setContentSize(director->getWinSize());
        director->replaceScene(next);
        pump(3);
    }

    // Opens the resume screen (the game to select first, or 0) and waits for its rows.
    kvapp::ResumeOnlineGamesScreen* openResumeScreen(std::int64_t initialGame, std::size_t rows = 1)
    {
        auto screen = kvapp::ResumeOnlineGamesScreen::create();
        screen->setInitialGameId(initialGame);
        show(screen.get());
        EXPECT_TRUE(pumpUntil([&] { return screen->getGames().size() >= rows; })) << "no rows";
        return screen.get();
    }
    // Resumes the game from the resume screen and waits for its game screen,
    // its queue applied.
    kvapp::GameScreen* openGameScreen(std::int64_t gameId)
    {
        kvapp::ResumeOnlineGamesScreen* resume = openResumeScreen(gameId);
        if (!resume)
            return nullptr;
        resume->_onResumeClicked();
        kvapp::GameScreen* shown = waitForScene<kvapp::GameScreen>();
        EXPECT_NE(shown, nullptr) << "no game screen";
        if (shown) {
            EXPECT_TRUE(pumpUntil([&] { return shown->getGame()->queuedEventCount() == 0; }));
        }
        return shown;
    }
    // Plays the local player's turn with random legal actions until the
    // turn has passed (the rules wait for another seat).
    bool playLocalTurn(kvapp::GameScreen& screen, int seed = 3)
    {
        VRN::LCGRandomGenerator random(static_cast<std::uint32_t>(seed));
        kvdm::Game& game = *screen.getGame();
        for (int actions = 0; actions < 400; ++actions) {
            // The turn's last commit may be held by the server: the passed turn shows before it.
            if (!pumpUntil([&] {
                    return game.queuedEventCount() == 0 && (game.isReadyForAction() || !game.isLocalPlayerTurn());
                }))
                return false;
            if (!game.isLocalPlayerTurn())
                return true;
            if (!kvdm::RandomPlayDriver::playOneAction(game, random))
                return false;
            pump(1);
        }
        return false;
    }
    // The first visible node of that name in the running scene, depth first.
    gx::GXNode* findNamed(const std::string& name, gx::GXNode* from = nullptr) const
    {
        gx::GXNode* node = from ? from : director->getRunningScene();
        if (!node || !node->isVisible())
            return nullptr;
        if (node->getAssignedName() == name)
            return node;
        if (gx::GXArray* children = node->getChildren())
            for (unsigned int i = 0; i < children->count(); ++i)
                if (gx::GXNode* found = findNamed(name, static_cast<gx::GXNode*>(children->objectAtIndex(i))))
                    return found;
        return nullptr;
    }
    gx::GXNode* waitForNamed(const std::string& name, std::chrono::seconds limit = std::chrono::seconds(20))
    {
        gx::GXNode* found = nullptr;
        pumpUntil([&] { return (found = findNamed(name)) != nullptr; }, limit);
        return found;
    }
    // Clicks the middle of a node through the X server, as a player would.
    void click(gx::GXNode* node)
    {
        ASSERT_NE(node, nullptr);
        const gx::GXRect r = gx::GXUITestMap::windowRect(node);
        xdotool("mousemove --window %1 " + std::to_string(int(r.origin.x + r.size.width / 2)) + " " +
                std::to_string(int(r.origin.y + r.size.height / 2)) + " click 1");
    }
    // The text of a label node.
    static std::string textOf(gx::GXNode* node)
    {
        auto* label = dynamic_cast<gx::GXLabelProtocol*>(node);
        return label && label->getString() ? label->getString() : std::string();
    }
    // The titles of the message boxes shown, oldest first.
    static std::vector<std::string> shownTitles()
    {
        std::vector<std::string> titles;
        for (auto* box : gx::extension::MessageBoxController::shownMessageBoxes())
            titles.push_back(textOf(box->getTitleLabel()));
        return titles;
    }
    // What a shown box says: its title, its message and its buttons' titles, left to right.
    struct BoxTexts {
        std::string title, message;
        std::vector<std::string> buttons;
        bool operator==(const BoxTexts& o) const
        {
            return title == o.title && message == o.message && buttons == o.buttons;
        }
    };
    static BoxTexts textsOf(gx::extension::MessageBoxController* box)
    {
        BoxTexts texts{textOf(box->getTitleLabel()), textOf(box->getMessageLabel()), {}};
        for (gx::GXNode* node :
             {static_cast<gx::GXNode*>(box->getLeftButton()), static_cast<gx::GXNode*>(box->getCenterButton()),
              static_cast<gx::GXNode*>(box->getRightButton())})
            if (auto* button = dynamic_cast<gx::extension::GXControlButton*>(node))
                if (gx::GXString* title = button->getTitleForState(gx::extension::GXControlState::Normal))
                    texts.buttons.push_back(title->getString());
        return texts;
    }
    static std::string localized(const std::string& key)
    {
        return gx::GXStringPool::sharedInstance()->stdStringForKey(key);
    }
    // The English text table's text of the key; a failure when the table has none.
    static std::string tableText(const std::string& key)
    {
        const std::string* text = gx::GXStringPool::sharedInstance()->findStringForKey(key);
        if (!text || text->empty())
            ADD_FAILURE() << "the text table has no " << key;
        return text ? *text : std::string();
    }
    // The screen's box about a server that fell silent (its message says why) comes, and stands alone.
    bool pumpUntilTheServersSilenceIsToldAlone()
    {
        const std::string why = localized("Error_Code");
        return pumpUntil([&] {
            const auto shown = gx::extension::MessageBoxController::shownMessageBoxes();
            return shown.size() == 1 && textOf(shown[0]->getMessageLabel()).find(why) != std::string::npos;
        });
    }
    // Saves the window as a PNG in the test's folder (and in
    // KV_KEEP_SCREENSHOTS when set); answers its number of colours.
    int screenshot(const std::string& name)
    {
        pump(3);
        const std::string file = root + "/" + name + ".png";
        std::string log;
        testsupport::runCommand("export DISPLAY=" + gftest::xserver().display() + "; timeout 30 " +
                                    testsupport::kImport + " -window \"$(xdotool search --name '" + title +
                                    "' | head -1)\" " + file + " 2>&1",
                                &log);
        if (const char* keep = std::getenv("KV_KEEP_SCREENSHOTS"))
            testsupport::runCommand("cp " + file + " " + std::string(keep) + "/" + name + ".png");
        std::string out;
        testsupport::runCommand("convert " + file + " -format %k info:", &out);
        return std::atoi(out.c_str());
    }
    // An online expansions panel of four columns lays the five expansions out as a row of three over a
    // row of two, in their order, each row centred in the panel's place, no picture over another and every
    // name read at 12 px or more (as the screen draws its content).
    void expectExpansionsInTwoCentredRows(const kvapp::ExpansionsPanelController& panel)
    {
        const auto& boxes = panel.getBoxes();
        ASSERT_EQ(boxes.size(), 5u);
        ASSERT_TRUE(panel.getRootNode() && panel.getRootNode()->getParent());
        gx::GXNode* content = findNamed("content");
        ASSERT_TRUE(content && content->getContentSize().width > 0);
        const double floor =
            12.0 * gx::GXUITestMap::windowRect(content).size.width / content->getContentSize().width - 0.5;
        const gx::GXRect place = gx::GXUITestMap::windowRect(panel.getRootNode()->getParent());
        const std::string map = gx::GXUITestMap::describeRunningScene();
        std::vector<std::vector<gx::GXRect>> rows;
        for (const auto& box : boxes) {
            const std::string& name = box->getIdentifier();
            const gx::GXRect shown = gx::GXUITestMap::windowRect(box->getRootNode());
            if (rows.empty() || std::abs(shown.origin.y - rows.back().front().origin.y) > 0.5f)
                rows.emplace_back();
            rows.back().push_back(shown);
            EXPECT_TRUE(shown.origin.x >= place.origin.x - 0.5f && shown.getMaxX() <= place.getMaxX() + 0.5f &&
                        shown.origin.y >= place.origin.y - 0.5f && shown.getMaxY() <= place.getMaxY() + 0.5f)
                << name << " lies outside the expansions' place";
            const std::string title = gx::GXStringPool::sharedInstance()->stdStringForKey("ExpansionTitle_" + name);
            EXPECT_GE(drawnPx(map, title), floor) << title << "\n" << map;
        }
        ASSERT_EQ(rows.size(), 2u) << "rows of the five expansions";
        EXPECT_EQ(rows[0].size(), 3u);
        EXPECT_EQ(rows[1].size(), 2u);
        EXPECT_GE(rows[1].front().origin.y, rows[0].front().getMaxY() - 0.5f) << "the rows overlap";
        for (const auto& row : rows) {
            for (std::size_t i = 1; i < row.size(); ++i)
                EXPECT_GE(row[i].origin.x, row[i - 1].getMaxX() - 0.5f) << "a picture lies over the one before it";
            const float left = row.front().origin.x - place.origin.x;
            const float right = place.getMaxX() - row.back().getMaxX();
            EXPECT_NEAR(left, right, 1.5f) << "a row off the centre";
        }
    }
    // The requests of one number the server received.
    std::vector<cva::Packet> requests(int number) const { return onlinetest::requestsOf(server->tls(), number); }
    // The heartbeat's pings, sent every few seconds whatever a screen does.
    static int ping() { return com::vornhale::mm::PingRequest::ping_request.number(); }

    gx::GXObjectPtr<kvapp::KV2OnlineGamesManager> manager;
    std::unique_ptr<asyncclient::test::FakeGameServer> server;
    std::shared_ptr<onlinetest::TestAuthServices> services;
};

} // namespace onlinescreens
