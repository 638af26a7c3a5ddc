// kvscreen: opens a game screen straight away in a window, with a new game
// of the given seats or the saved game of the mode on offer. Leaving the
// screen ends the program; so does the end of the game with --exit-at-end.
// With --final-save the last position is written there at the end of the
// game and each region's shown token count is printed ("region I N"); the
// counts are printed too when the player leaves the game. --pile puts races
// and powers at places of the piles ("Amazon-0;Merchant-0": the first combo
// offered is the Merchant Amazons). Each turn's end is printed as the screen
// reaches the next one ("kvscreen: turn N ended"), the last one's with the
// end of the game. With --hands, each time the screen has come to rest with a
// player to act and its docks' hands changed, every dock's hand count is
// printed as shown and as the rules hold it, then the number of stacks still
// lifted out of the hands ("hands turn T seat S state X: 0=shown/rules
// 1=shown/rules ... lifted N"), and so is each region taken from another
// player ("taken region R by seat A from seat D").
#include "kvingame/endofgame/EndOfGameScreen.h"
#include "kvingame/core/GameScreen.h"
#include "kvingame/docks/PlayerDockController.h"
#include "kvingame/screens/GameScreenFlow.h"
#include "kvingame/controllers/SavedGamesManager.h"
#include "kvingame/map/MapGameScreen.h"
#include "kvingame/screens/StandardGameScreen.h"

#include "kvapp/KV2Application.h"
#include "kvbots/BotGame.h"
#include "kvbots/BotManager.h"
#include "kvdm/Board.h"
#include "kvdm/DataModelLib.h"
#include "kvdm/EndOfGameOutcome.h"
#include "kvdm/Game.h"
#include "kvdm/GameOptions.h"
#include "kvdm/GameState.h"
#include "kvdm/Notifications.h"
#include "kvdm/Player.h"
#include "kvdm/RacePowerCombo.h"
#include "kvdm/SingleDeviceGameEngine.h"

#include "gx/GXDirector.h"
#include "gx/GXScene.h"
#include "gx/GXThread.h"

#include <VRN/VRNObject.h>
#include <VRN/Exception.h>
#include <VRN/Logging.h>
#include <VRN/NotificationCenter.h>
#include <VRN/PlayerColor.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <thread>

namespace {

// Each region's token count as the running game screen shows it ("region I N").
void printShownCounts()
{
    auto* screen = gx::GXDirector::hasSharedInstance()
                       ? dynamic_cast<kvapp::MapGameScreen*>(gx::GXDirector::sharedDirector()->getRunningScene())
                       : nullptr;
    for (int i = 0; screen && i < 64; ++i)
        if (screen->shownTokenCount(i) >= 0)
            std::cout << "region " << i << " " << screen->shownTokenCount(i) << "\n";
    std::cout.flush();
}

// Set by any failure that ends the program (exit code 1).
bool& failed()
{
    static bool failed = false;
    return failed;
}

struct Options {
    int mode = 0; // game mode: 0 solo, 1 face to face, 2 pass and play
    int players = 5;
    int humans = 0;
    uint32_t seed = 1;
    std::vector<std::string> packs;
    std::string pile;
    int maxTurn = 0;
    bool resume = false;
    std::string saves;
    std::string finalSave;
    bool exitAtEnd = false;
    bool hands = false;
};

void usage()
{
    std::cerr << "usage: kvscreen [--mode solo|f2f|pnp] [--players 2-5] [--humans N] [--seed N] [--packs all|A,B]\n"
                 "                [--pile Race-N;Power-N] [--max-turn N] [--saves DIR] [--resume]\n"
                 "                [--final-save FILE] [--exit-at-end] [--hands] [--frames N] [--resources DIR]\n"
                 "  --saves: the folder of the saved games (the program's writable folder by default);\n"
                 "  --resume offers the mode's saved game there instead of starting a new one.\n";
}

bool parseInt(const std::string& text, long min, long max, long& out)
{
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || v < min || v > max)
        return false;
    out = v;
    return true;
}

// Returns false for a command line it refuses; unknown options go to the application.
bool parse(const std::vector<std::string>& args, Options& o, std::vector<std::string>& rest)
{
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size())
                return false;
            out = args[++i];
            return true;
        };
        std::string v;
        long n = 0;
        if (a == "--mode") {
            if (!value(v) || (v != "solo" && v != "f2f" && v != "pnp"))
                return false;
            o.mode = v == "solo" ? 0 : v == "f2f" ? 1 : 2;
        } else if (a == "--players") {
            if (!value(v) || !parseInt(v, 2, 5, n))
                return false;
            o.players = int(n);
        } else if (a == "--humans") {
            if (!value(v) || !parseInt(v, 0, 5, n))
                return false;
            o.humans = int(n);
        } else if (a == "--seed") {
            if (!value(v) || !parseInt(v, 0, 4294967295L, n))
                return false;
            o.seed = uint32_t(n);
        } else if (a == "--packs") {
            if (!value(v))
                return false;
            if (v == "all") {
                o.packs = kvdm::allPackNames();
                continue;
            }
            std::stringstream list(v);
            std::string item;
            while (std::getline(list, item, ','))
                if (!item.empty())
                    o.packs.push_back(item);
        } else if (a == "--pile") {
            if (!value(o.pile))
                return false;
        } else if (a == "--max-turn") {
            if (!value(v) || !parseInt(v, 1, 30, n))
                return false;
            o.maxTurn = int(n);
        } else if (a == "--saves") {
            if (!value(o.saves))
                return false;
        } else if (a == "--final-save") {
            if (!value(o.finalSave))
                return false;
        } else if (a == "--resume") {
            o.resume = true;
        } else if (a == "--exit-at-end") {
            o.exitAtEnd = true;
        } else if (a == "--hands") {
            o.hands = true;
        } else if (a == "--help" || a == "-h") {
            return false;
        } else {
            rest.push_back(a);
            if ((a == "--frames" || a == "--resources") && i + 1 < args.size())
                rest.push_back(args[++i]);
        }
    }
    return o.humans <= o.players;
}

std::shared_ptr<kvdm::Game> newGame(const Options& o)
{
    kvdm::KVDataModelLib::getInstance();
    kvdm::registerBotManager();
    auto options = kvdm::GameOptions::create(kvdm::gameFamilyId());
    options->nbrPlayers = o.players;
    options->seed = int32_t(o.seed);
    options->playMode = 1;
    options->matchId = "kvscreen-" + std::to_string(o.seed);
    // The rules' own presets: a class named (with its place) goes to that place of its pile.
    if (!o.pile.empty() && options->parsePlayerName(0, o.pile) == o.pile)
        throw VRN::Exception("--pile %s names no race or power with its place", o.pile.c_str());
    if (o.maxTurn > 0)
        options->setMaxNbrTurns(o.maxTurn);
    for (const std::string& pack : o.packs) {
        const std::string className = kvdm::optionalPackClassName(pack);
        const VRN::DynObjectClass* cls = className.empty() ? nullptr : VRN::DynObjectClass::findByName(className);
        if (!cls)
            throw VRN::Exception("%s", kvdm::unknownPackError(pack).c_str());
        options->addOptionalComponentPack(cls);
    }
    kvdm::SingleDeviceGameOptions::PlayerList players;
    for (int i = 0; i < o.players; ++i) {
        auto a = std::make_shared<kvdm::SingleDeviceGameOptions::PlayerAttributes>();
        a->setName(i < o.humans ? "Player " + std::to_string(i + 1) : "Bot " + std::to_string(i + 1));
        if (i >= o.humans)
            a->setBotType(i % 2 ? 1 : 2);
        // The seat colours a set-up screen would have chosen: the set's order.
        if (VRN::PlayerColors* colours = VRN::PlayerColors::getInstance())
            if (colours->getCount() > 0)
                a->color = colours->getColorAt(unsigned(i) % colours->getCount());
        players.push_back(a);
    }
    auto single = std::make_unique<kvdm::SingleDeviceGameOptions>(players);
    single->firstPlayerIndex = -1;
    options->setSingleDeviceOptions(std::move(single));
    auto game = kvdm::Game::create();
    auto engine = std::make_shared<kvdm::SingleDeviceGameEngine>(game);
    game->setEngine(engine);
    game->setup(options);
    engine->setRandomSeed(int(o.seed));
    game->start();
    return game;
}

// As the set-up screens do: the game's first events are applied before the
// screen is made, so it meets its seats and the player to move (the
// pass-and-play hand-over and the picker need both).
bool applyFirstEvents(kvdm::Game& game)
{
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!game.hasEngine() || !game.getGameState().hasActivePlayer()) {
        if (game.processNextEvent())
            continue;
        if (std::chrono::steady_clock::now() > limit)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

class ScreenApplication : public kvapp::KV2Application {
public:
    ScreenApplication(LaunchOptions launch, Options options) : KV2Application(std::move(launch)), _o(std::move(options))
    {}

    gx::GXScene* createFirstScene() override
    {
        kvapp::SavedGamesManager& saves = kvapp::SavedGamesManager::getInstance();
        if (!_o.saves.empty())
            saves.setFolder(_o.saves + "/");
        // The play screen does not exist yet: leaving ends the program.
        auto leave = [] {
            // Asked while the game screen still runs: what it shows as the player leaves.
            printShownCounts();
            gx::GXObjectPtr<gx::GXScene> scene(gx::GXScene::create());
            gx::GXDirector::sharedDirector()->addFrameHook([] {
                static bool ended = false;
                gx::GXDirector* director = gx::GXDirector::sharedDirector();
                if (!ended && !dynamic_cast<kvapp::GameScreen*>(director->getRunningScene()) &&
                    director->getRunningScene()->getType() != "GXTransitionPageTurn") {
                    ended = true;
                    std::cout << "kvscreen: left the game" << std::endl;
                    director->end();
                }
            });
            return scene;
        };
        kvapp::GameScreen::setLeaveSceneFactory(leave);
        kvapp::EndOfGameScreen::setPlaySceneFactory(leave);
        kvapp::EndOfGameScreen::setMainSceneFactory(leave);
        watchTurns();
        watchEndOfGame();
        if (_o.hands)
            watchHands();
        if (_o.resume)
            return offerResume();
        try {
            _game = newGame(_o);
            if (!applyFirstEvents(*_game))
                return fail("the game did not start");
            auto screen = kvapp::GameScreenFlow::createForGame(_game, std::make_shared<kvapp::GameModeData>(_o.mode));
            if (!screen) {
                return fail("the game screen could not be made: " + kvapp::StandardGameScreen::lastError());
            }
            _screen = dynamic_cast<kvapp::GameScreen*>(screen.get());
            return screen.get();
        } catch (const std::exception& e) {
            return fail(e.what());
        } catch (const VRN::Exception& e) {
            return fail(e.message());
        }
    }

private:
    // Reports the error and ends the program on its first frame, with exit code 1.
    gx::GXScene* fail(const std::string& why)
    {
        std::cerr << "kvscreen: " << why << std::endl;
        failed() = true;
        gx::GXDirector::sharedDirector()->addFrameHook([] { gx::GXDirector::sharedDirector()->end(); });
        return gx::GXScene::create();
    }

    gx::GXScene* offerResume()
    {
        gx::GXScene* empty = gx::GXScene::create();
        const int mode = _o.mode;
        // The box goes over the running scene: offered on the first frame that has one.
        auto offered = std::make_shared<bool>(false);
        gx::GXDirector::sharedDirector()->addFrameHook([mode, offered] {
            if (*offered || !gx::GXDirector::sharedDirector()->getRunningScene())
                return;
            *offered = true;
            kvapp::SavedGamesManager::getInstance().offerResume(
                mode,
                [](kvapp::SavedGamesManager* manager, kvapp::SavedGamesManager::EGameType, bool resumed, bool broken) {
                    if (broken) {
                        std::cerr << "kvscreen: the saved game could not be resumed" << std::endl;
                        failed() = true;
                        gx::GXDirector::sharedDirector()->end();
                    } else if (!resumed) {
                        std::cout << "kvscreen: nothing resumed" << std::endl;
                        gx::GXDirector::sharedDirector()->end();
                    } else if (const auto& game = manager->getPendingGame()) {
                        std::cout << "kvscreen: resumed at turn " << game->getGameState().turn() << std::endl;
                    }
                },
                [] {
                    std::cout << "kvscreen: nothing resumed, the save kept" << std::endl;
                    gx::GXDirector::sharedDirector()->end();
                });
        });
        return empty;
    }

    // At the end of the game: the final position, the counts the screen
    // shows and the results ("result <ranking> <score> <name>").
    void watchEndOfGame()
    {
        gx::GXDirector::sharedDirector()->addFrameHook([this] {
            auto* standard = dynamic_cast<kvapp::StandardGameScreen*>(_screen.get());
            auto* end = dynamic_cast<kvapp::EndOfGameScreen*>(gx::GXDirector::sharedDirector()->getRunningScene());
            if (_ended || (!(_screen && _screen->isGameOver()) && !end))
                return;
            _ended = true;
            std::shared_ptr<kvdm::Game> game = end ? end->getGame() : _game;
            if (!_o.finalSave.empty() && game) {
                game->saveToFile(_o.finalSave);
                for (int i = 0; standard && i < 64; ++i)
                    if (standard->shownTokenCount(i) >= 0)
                        std::cout << "region " << i << " " << standard->shownTokenCount(i) << "\n";
            }
            if (auto outcome = game ? game->getGameState().endOfGameOutcome() : nullptr)
                for (const auto& r : outcome->results())
                    std::cout << "result " << r->ranking << " " << r->score << " "
                              << (r->player ? r->player->name() : std::string()) << "\n";
            std::cout << "kvscreen: game over" << std::endl;
            if (_o.exitAtEnd)
                gx::GXDirector::sharedDirector()->end();
        });
    }

    // A turn ends when the game shown reaches the next one, the last with the game.
    void watchTurns()
    {
        gx::GXDirector::sharedDirector()->addFrameHook([this] {
            if (!_game)
                return;
            const int turn = _game->getGameState().turn();
            const bool over = _screen && _screen->isGameOver();
            for (; _turnShown > 0 && (_turnShown < turn || (over && _turnShown == turn)); ++_turnShown)
                std::cout << "kvscreen: turn " << _turnShown << " ended" << std::endl;
            if (_turnShown == 0)
                _turnShown = turn;
        });
    }

    // A region's holder is read as the attack is announced: the conquest's own event comes after it.
    void watchConquests()
    {
        VRN::NotificationCenter& center = VRN::NotificationCenter::getInstance();
        center.addObserver(this, kvdm::NotificationNames::AttackingRegion, [this](void*, const VRN::Notification& n) {
            auto* attack = dynamic_cast<const kvdm::AttackingRegionNotification*>(&n);
            auto* screen = dynamic_cast<kvapp::GameScreen*>(gx::GXDirector::sharedDirector()->getRunningScene());
            kvdm::Game* game = screen ? screen->getGame().get() : nullptr;
            const kvdm::RacePowerCombo* holder =
                attack && attack->region && game ? game->getGameState().occupyingCombo(attack->region) : nullptr;
            _defender =
                holder && holder->player() && holder->player() != attack->player() ? holder->player()->seat() : -1;
        });
        center.addObserver(this, kvdm::NotificationNames::RegionAttacked, [this](void*, const VRN::Notification& n) {
            auto* attacked = dynamic_cast<const kvdm::RegionAttackedNotification*>(&n);
            if (attacked && attacked->success && attacked->region && attacked->player() && _defender >= 0)
                std::cout << "taken region " << attacked->region->index() << " by seat " << attacked->player()->seat()
                          << " from seat " << _defender << std::endl;
            _defender = -1;
        });
    }

    void watchHands()
    {
        watchConquests();
        gx::GXDirector::sharedDirector()->addFrameHook([this] {
            constexpr int kRestFrames = 10;
            auto* screen = dynamic_cast<kvapp::MapGameScreen*>(gx::GXDirector::sharedDirector()->getRunningScene());
            kvdm::Game* game = screen ? screen->getGame().get() : nullptr;
            if (!game || !screen->isAtRest()) {
                _restFrames = 0;
                return;
            }
            if (++_restFrames < kRestFrames)
                return;
            kvdm::GameState& state = game->getGameState();
            std::ostringstream line;
            line << "hands turn " << state.turn() << " seat " << state.currentPlayer()->seat() << " state "
                 << int(state.playerState()) << ":";
            size_t lifted = 0;
            for (auto& dock : screen->getDocks())
                if (auto* hand = dynamic_cast<kvapp::PlayerDockController*>(dock.get()); hand && hand->getPlayer()) {
                    line << " " << hand->getPlayer()->seat() << "=" << hand->getShownHandCount() << "/"
                         << hand->getPlayer()->handTokens().size();
                    lifted += hand->getLiftedLayerCount();
                }
            line << " lifted " << lifted;
            if (line.str() != _handsShown)
                std::cout << (_handsShown = line.str()) << std::endl;
        });
    }

    Options _o;
    int _turnShown = 0;
    int _restFrames = 0;
    std::string _handsShown;
    int _defender = -1;
    gx::GXObjectPtr<kvapp::GameScreen> _screen;
    std::shared_ptr<kvdm::Game> _game;
    bool _ended = false;
};

} // namespace

int main(int argc, char** argv)
{
    Options options;
    std::vector<std::string> rest;
    if (!parse(std::vector<std::string>(argv + 1, argv + argc), options, rest)) {
        usage();
        return 2;
    }
    kvapp::KV2Application::LaunchOptions launch;
    for (size_t i = 0; i < rest.size(); ++i) {
        if (rest[i] == "--frames" && i + 1 < rest.size())
            launch.frames = std::atoi(rest[++i].c_str());
        else if (rest[i] == "--resources" && i + 1 < rest.size())
            launch.resourceRoot = rest[++i];
        else {
            std::cerr << "kvscreen: unknown option " << rest[i] << "\n";
            usage();
            return 2;
        }
    }
    initLogging("");
    ScreenApplication app(launch, options);
    const int code = app.run();
    return failed() ? 1 : code;
}
