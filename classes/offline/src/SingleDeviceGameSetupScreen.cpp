/*
 * Sets up and starts a game played on one device, with seats that are human, bot or disabled.
 * Seats are created while the bindings are filled, then get their saved names and states; clicks
 * come back through the delegate methods, which save them at once. Pressing play turns the seats
 * into game options and starts an engine, and update pumps the game's events until a player is
 * active and the game scene can be shown. The three variants at the end differ in their seats,
 * their settings prefix and the states a click steps through.
 */
#include "kvoffline/SingleDeviceGameSetupScreen.h"

#include "kvoffline/PlayScreen.h"

#include "kvapp/ApplicationBase.h"
#include "kvapp/EngineCommand.h"
#include "kvdm/DataModelLib.h"
#include "kvbots/BotManager.h"
#include "kvdm/Game.h"
#include "kvdm/GameOptions.h"
#include "kvdm/GameState.h"
#include "kvdm/SingleDeviceGameEngine.h"
#include "kvingame/core/GameModeData.h"
#include "kvingame/core/GameScreen.h"
#include "kvingame/screens/GameScreenFlow.h"
#include "kvingame/screens/StandardGameScreen.h"

#include "analytics/Tracker.h"
#include "groundfloor/MessageBoxController.h"

#include "gx/GXSpriteFrame.h"
#include "gx/GXThread.h"
#include "gxext/controls/GXControlButton.h"

#include <VRN/PlayerColor.h>

#include <cstdio>

namespace kvapp {
namespace {

using gx::extension::GXControl;
using gx::extension::GXControlButton;
using gx::extension::GXControlEvent;

VRN::ApplicationBaseSettings* settings() { return VRN::ApplicationBaseSettings::sharedSettings(); }

// A missing translation comes back as the key itself. That text, or one without %d, is replaced by
// the English format, so seat 2 becomes "Player 2".
std::string defaultPlayerName(int seat)
{
    std::string format = localized("DefaultPlayerNameFormat");
    if (format == "DefaultPlayerNameFormat" || format.find("%d") == std::string::npos)
        format = "Player %d";
    char text[128];
    // The length limit cuts an overlong translation to 127 characters and the closing zero.
    std::snprintf(text, sizeof text, format.c_str(), seat);
    return text;
}

} // namespace

SingleDeviceGameSetupScreen::SingleDeviceGameSetupScreen() : OfflineScreenBase("SingleDeviceGameSetupScreen") {}

SingleDeviceGameSetupScreen::~SingleDeviceGameSetupScreen()
{
    for (gx::GXNode* node :
         {playButton, firstPlayerRandomButton, firstToPlayIndicator, expansionsPanelControllerContainer, content})
        if (node)
            node->release();
}

// Builds a settings key from the variant's prefix and a number, so the variants do not share saved
// values. "%s_PlayerName_%d" with seat 2 gives "SoloGameSetupScreen_PlayerName_2" in the solo
// variant. A format must take the prefix first and the number second.
std::string SingleDeviceGameSetupScreen::_key(const char* format, int seat) const
{
    char key[160];
    std::snprintf(key, sizeof key, format, getUserDefaultsPrefix().c_str(), seat);
    return key;
}

void SingleDeviceGameSetupScreen::_addSeat(const VRN::PlayerColor* color, int userId)
{
    _seats.push_back(SetupAvatarController::create(gx::extension::AvatarProfile::create(userId, color, true, "")));
}

void SingleDeviceGameSetupScreen::_fillBindings(gx::extension::GXBBindings& bindings)
{
    OfflineScreenBase::_fillBindings(bindings);
    bindings.getSelectorResolver()->addSelector("onPlayClicked",
                                                gxcontrol_selector(SingleDeviceGameSetupScreen::onPlayClicked));
    // The seats must exist before their host slots are bound below. The base constructor could not
    // create them, because a virtual call there would not reach the variant's _createSeats. The
    // test keeps a second call from doubling them.
    if (_seats.empty())
        _createSeats();
    auto* members = bindings.getMemberVariableAssigner();
    members->addMember("expansionsPanelControllerContainer", &expansionsPanelControllerContainer);
    // Layout names and saved names and states count seats from 1, while _seats and
    // _firstPlayerSeat count from 0.
    for (std::size_t i = 0; i < _seats.size(); ++i)
        members->addIndexedMember("avatarControllerHost", static_cast<int>(i + 1), _seats[i]->hostSlot());
    members->addMember("firstPlayerRandomButton", &firstPlayerRandomButton);
    members->addMember("firstToPlayIndicator", &firstToPlayIndicator);
    members->addMember("playButton", &playButton);
    members->addMember("content", &content);
}

void SingleDeviceGameSetupScreen::_onNodeLoaded(gx::GXNode* root)
{
    OfflineScreenBase::_onNodeLoaded(root);
    // The marker leaves the layout but survives through the screen's own reference. It enters a
    // seat when that seat is chosen to play first.
    if (firstToPlayIndicator)
        firstToPlayIndicator->removeFromParentAndCleanup(false);
    for (std::size_t i = 0; i < _seats.size(); ++i) {
        const int seat = static_cast<int>(i + 1);
        const std::string name = settings()->getStringForKey(_key("%s_PlayerName_%d", seat), defaultPlayerName(seat));
        _seats[i]->setup(this, name, true);
        int state = settings()->getIntegerForKey(_key("%s_PlayerState_%d", seat), getDefaultSeatState(seat));
        // A saved number outside the known states falls back to the variant's default, since it
        // would otherwise be taken for a state. The test relies on Disabled being the lowest value
        // and Bot the highest.
        if (state < Disabled || state > Bot)
            state = getDefaultSeatState(seat);
        // setup leaves the seat Disabled, so the saved state is applied after it. Nothing is
        // written back, because setState does not call the delegate.
        _seats[i]->setState(state);
        _seats[i]->setStateButtonEnabled(canChangeSeatState(seat));
    }
    _randomOffImage = gx::GXSpriteFrame::spriteFrameWithName("button-playerTurnRandom-off.png");
    _randomOnImage = gx::GXSpriteFrame::spriteFrameWithName("button-playerTurnRandom-on.png");
    if (auto* random = dynamic_cast<GXControl*>(firstPlayerRandomButton))
        random->addTarget(this, gxcontrol_selector(SingleDeviceGameSetupScreen::_onRandomFirstPlayer),
                          GXControlEvent::TouchUpInside);
    // Read after the loop, because the fallback looks for the first active seat and the states are
    // known only now. This stored index counts from 0, and the 0 in the key is just a fixed
    // suffix.
    const int stored = settings()->getIntegerForKey(_key("%s_FirstPlayerToPlayIndex", 0), _firstActiveSeat());
    // A stored index that names no active seat reads as random.
    const bool valid =
        stored >= 0 && stored < static_cast<int>(_seats.size()) && _seats[stored]->getState() != Disabled;
    // Without animation, as the marker has no earlier seat to fly from.
    _selectFirstPlayer(valid ? stored : -1, false);
    _expansionsPanel = ExpansionsPanelController::create(3);
    if (expansionsPanelControllerContainer && _expansionsPanel->getRootNode())
        expansionsPanelControllerContainer->addChild(_expansionsPanel->getRootNode());
    if (auto* play = dynamic_cast<GXControl*>(playButton))
        play->addTarget(this, gxcontrol_selector(SingleDeviceGameSetupScreen::_onPlayDown), GXControlEvent::TouchDown);
    // The restored states did not pass through avatarControllerStateChanged, so the button has to
    // be brought up to date here.
    _updatePlayButton();
    Tracking::Tracker::getInstance().events.get<Tracking::Match::mode_field>() = getSavedGameType();
}

// Finds a seat by identity. The delegate methods ignore a controller that is not among the seats,
// for which this gives -1.
int SingleDeviceGameSetupScreen::_seatIndex(const SetupAvatarController* controller) const
{
    for (std::size_t i = 0; i < _seats.size(); ++i)
        if (_seats[i].get() == controller)
            return static_cast<int>(i);
    return -1;
}

int SingleDeviceGameSetupScreen::_firstActiveSeat() const
{
    for (std::size_t i = 0; i < _seats.size(); ++i)
        if (_seats[i]->getState() != Disabled)
            return static_cast<int>(i);
    return -1;
}

// An index outside the seats, such as -1, means a random first player. An active seat becomes the
// first player. A disabled seat changes nothing, and the previous choice is simply saved again.
void SingleDeviceGameSetupScreen::_selectFirstPlayer(int seat, bool animate)
{
    if (seat < 0 || seat >= static_cast<int>(_seats.size())) {
        _firstPlayerSeat = -1;
        for (auto& each : _seats)
            each->deselectFirstToPlay();
        if (auto* random = dynamic_cast<GXControlButton*>(firstPlayerRandomButton); random && _randomOnImage)
            random->setBackgroundSpriteFrameForAllStates(_randomOnImage.get());
        // In random mode no seat holds the marker, so it leaves the tree until a seat is chosen
        // again.
        if (firstToPlayIndicator)
            firstToPlayIndicator->removeFromParentAndCleanup(false);
    } else if (_seats[seat]->getState() != Disabled) {
        _firstPlayerSeat = seat;
        // The other seats are deselected first, so at most one seat at a time has the first-player
        // flag.
        for (std::size_t i = 0; i < _seats.size(); ++i)
            if (static_cast<int>(i) != seat)
                _seats[i]->deselectFirstToPlay();
        _seats[seat]->selectFirstToPlay(firstToPlayIndicator, animate);
        if (auto* random = dynamic_cast<GXControlButton*>(firstPlayerRandomButton); random && _randomOffImage)
            random->setBackgroundSpriteFrameForAllStates(_randomOffImage.get());
    }
    // Saves -1 for random, which fails the range test when the screen is next loaded and so reads
    // as random again.
    settings()->setIntegerForKey(_key("%s_FirstPlayerToPlayIndex", 0), _firstPlayerSeat);
}

void SingleDeviceGameSetupScreen::_updatePlayButton()
{
    int active = 0;
    for (auto& seat : _seats)
        active += seat->getState() != Disabled ? 1 : 0;
    // A game needs two active seats, so one human alone leaves the button disabled.
    if (auto* play = dynamic_cast<GXControl*>(playButton))
        play->setEnabled(active > 1);
}

void SingleDeviceGameSetupScreen::_onRandomFirstPlayer(gx::GXObject*, unsigned int) { _selectFirstPlayer(-1, true); }

void SingleDeviceGameSetupScreen::_onPlayDown(gx::GXObject*, unsigned int) { playUISound("click3"); }

void SingleDeviceGameSetupScreen::avatarControllerNameChanged(SetupAvatarController* controller,
                                                              const std::string& name)
{
    // The key counts from 1, so the seat at index 0 is saved under number 1.
    const int index = _seatIndex(controller);
    if (index >= 0)
        settings()->setStringForKey(_key("%s_PlayerName_%d", index + 1), name);
}

void SingleDeviceGameSetupScreen::avatarControllerStateChanged(SetupAvatarController* controller, int state)
{
    const int index = _seatIndex(controller);
    if (index < 0)
        return;
    settings()->setIntegerForKey(_key("%s_PlayerState_%d", index + 1), state);
    // A first player who is switched off hands the role to the first active seat. With seats 0 and
    // 1 active and 1 playing first, disabling 1 selects 0. If no seat is left, -1 makes the choice
    // random.
    if (index == _firstPlayerSeat && state == Disabled)
        _selectFirstPlayer(_firstActiveSeat(), false);
    _updatePlayButton();
}

void SingleDeviceGameSetupScreen::avatarControllerFirstToPlayClicked(SetupAvatarController* controller)
{
    const int index = _seatIndex(controller);
    if (index >= 0)
        _selectFirstPlayer(index, true);
}

// Collects the active seats into a list of players and returns null when fewer than two have a
// usable name. Nothing on the screen is changed, so it can be called again.
std::shared_ptr<kvdm::GameOptions> SingleDeviceGameSetupScreen::buildGameOptions() const
{
    auto options = kvdm::GameOptions::create(kvdm::gameFamilyId());
    kvdm::SingleDeviceGameOptions::PlayerList players;
    // active counts the seats that are not disabled, while players holds those with a usable name.
    // If three seats are active, the first is blank and seat index 2 starts, firstKept becomes 1,
    // which is valid in a list of two. It stays -1 for a random start or when the starting seat is
    // blank.
    int active = 0, firstKept = -1;
    for (std::size_t i = 0; i < _seats.size(); ++i) {
        const SetupAvatarController& seat = *_seats[i];
        if (seat.getState() == Disabled)
            continue;
        const std::string text = seat.getPlayerName();
        // Bot names are taken as shown. A human name goes through the options' parser with its
        // place among the active seats, and an empty result leaves that seat out.
        const std::string name = seat.getState() == Bot ? text : options->parsePlayerName(active, text);
        if (!name.empty()) {
            auto player = std::make_shared<kvdm::SingleDeviceGameOptions::PlayerAttributes>();
            player->setName(name);
            // Only bot seats get a bot type, so for a human the attribute keeps its default.
            if (seat.getState() == Bot)
                player->setBotType(0);
            player->color = seat.getAvatarProfile() ? seat.getAvatarProfile()->color : nullptr;
            // Counted among the players kept, so a blank seat before it cannot push it past the end.
            if (static_cast<int>(i) == _firstPlayerSeat)
                firstKept = static_cast<int>(players.size());
            players.push_back(player);
        }
        // Raised for a blank seat too, so the place passed to the parser does not shift when an
        // earlier seat is left out.
        ++active;
    }
    // The play button counts active seats and not names, so blank names can still bring the list
    // below two.
    if (players.size() < 2)
        return nullptr;
    options->nbrPlayers = static_cast<int32_t>(players.size());
    options->playMode = 1;
    auto single = std::make_unique<kvdm::SingleDeviceGameOptions>(players);
    single->firstPlayerIndex = firstKept;
    options->setSingleDeviceOptions(std::move(single));
    if (_expansionsPanel)
        _expansionsPanel->applySelection(*options);
    options->automaticDefeatedRedeploy = isAutomaticDefeatedRedeployEnabled();
    EngineCommand::applyMaxTurn(options);
    return options;
}

// Counts seats by state, whatever their names, so a seat left out for a blank name is included
// here.
void SingleDeviceGameSetupScreen::_trackPlayerCounts() const
{
    std::int16_t humans = 0, bots = 0;
    for (const auto& seat : _seats) {
        humans += seat->getState() == Human ? 1 : 0;
        bots += seat->getState() == Bot ? 1 : 0;
    }
    auto& match = Tracking::Tracker::getInstance().events;
    match.get<Tracking::Match::player_count_human_field>() = humans;
    match.get<Tracking::Match::player_count_ai_field>() = bots;
}

void SingleDeviceGameSetupScreen::onPlayClicked(gx::GXObject*, unsigned int)
{
    if (_game)
        return; // one game per set-up
    _trackPlayerCounts();
    std::shared_ptr<kvdm::GameOptions> options = buildGameOptions();
    // Returns before _game is set, so the player can correct the names and press play again.
    if (!options)
        return;
    kvdm::registerBotManager();
    _game = kvdm::Game::create();
    auto engine = std::make_shared<kvdm::SingleDeviceGameEngine>(_game);
    std::shared_ptr<kvdm::Game> game = _game;
    // The queued work uses only the game objects. This reference just keeps the screen alive until
    // that work has run.
    gx::GXObjectPtr<SingleDeviceGameSetupScreen> self(this);
    // The order matters: the game gets its engine, then the options, then the seed, and starts
    // last, so it does not begin without any of them. The local game pointer keeps it valid even
    // if _game is reset in the meantime.
    gx::runInMainThread([self, game, engine, options] {
        game->setEngine(engine);
        game->setup(options);
        EngineCommand::applySeed(engine);
        game->start();
    });
    Tracking::Tracker& tracker = Tracking::Tracker::getInstance();
    // Without an expansions panel an empty list is recorded, which overwrites the value of an
    // earlier match.
    tracker.events.get<Tracking::Match::activated_dlc_field>() =
        _expansionsPanel ? _expansionsPanel->getSelectedExpansionNames() : std::vector<std::string>();
    tracker.events.get<Tracking::Match::launch_method_field>() = Tracking::LobbyAction::create;
    tracker.events.get<Tracking::Match::is_online_field>() = Tracking::toFlag(false);
    tracker.clearOnlineMatchFlags();
    // Disabled while the game starts, in step with the _game test at the top that ignores further
    // clicks.
    if (auto* play = dynamic_cast<GXControl*>(playButton))
        play->setEnabled(false);
    // From now on update runs every frame and waits for the game to be ready.
    scheduleUpdate();
}

// Handles one event of the starting game per frame, which keeps the screen responsive, and moves
// on once the engine is set and a player is active.
void SingleDeviceGameSetupScreen::update(float)
{
    if (!_game)
        return;
    _game->processNextEvent();
    // The engine is set by queued work that may not have run yet, so it is tested before the game
    // state is read.
    if (!_game->hasEngine() || !_game->getGameState().hasActivePlayer())
        return;
    // Stopped before the scene is built, so the hand-over happens once.
    unscheduleUpdate();
    // Has to come before _game is reset, since createGameScene builds the scene from it.
    gx::GXObjectPtr<gx::GXScene> scene = createGameScene();
    _game.reset(); // the game screen owns it now
    if (!scene) {
        // With _game already empty, onPlayClicked accepts a new attempt as soon as the button is
        // enabled again.
        _reportGameNotStarted();
        return;
    }
    presentScene(scene.get(), SceneTransition::PageTurn);
}

// No screen can seat the game: the player hears why and may try again.
void SingleDeviceGameSetupScreen::_reportGameNotStarted()
{
    if (auto* play = dynamic_cast<GXControl*>(playButton))
        play->setEnabled(true);
    auto box = gx::extension::MessageBoxController::create(localized("GameSetup_CannotStart_Title"),
                                                           StandardGameScreen::lastError(), localized("MessageBox_OK"));
    if (box)
        box->showInRunningScene(
            [](gx::extension::MessageBoxController*, gx::extension::MessageBoxController::UserChoice) {}, false);
}

// Builds the scene from the current _game and the variant's game type. An empty result means that
// the game cannot be shown, and update then reports it.
gx::GXObjectPtr<gx::GXScene> SingleDeviceGameSetupScreen::createGameScene()
{
    return gx::GXObjectPtr<gx::GXScene>(
        GameScreenFlow::createForGame(_game, std::make_shared<GameModeData>(getSavedGameType())).get());
}

void SingleDeviceGameSetupScreen::_performBack(const std::error_code&)
{
    auto screen = PlayScreen::create();
    presentScene(screen.get(), SceneTransition::FromLeftSlow);
}

// --- variants ---

gx::GXObjectPtr<SoloGameSetupScreen> SoloGameSetupScreen::create()
{
    auto screen = gx::GXObjectPtr<SoloGameSetupScreen>::adopt(new SoloGameSetupScreen());
    screen->load("SoloGameSetupScreen", false);
    return screen;
}

// On first use seat 1 is the human, seat 2 a bot and the others are off, which is already enough
// to play.
int SoloGameSetupScreen::getDefaultSeatState(int seat) const { return seat == 1 ? Human : seat == 2 ? Bot : Disabled; }

const std::string& SoloGameSetupScreen::getUserDefaultsPrefix() const
{
    static const std::string prefix = "SoloGameSetupScreen";
    return prefix;
}

// A click switches a seat between Disabled and Bot. The human seat stays human, so a solo game
// cannot gain or lose its player.
int SoloGameSetupScreen::avatarControllerNextState(SetupAvatarController* controller)
{
    return controller->getState() == Disabled ? Bot : controller->getState() == Bot ? Disabled : Human;
}

// One seat per palette colour, starting with the player's own and stepping through the others with
// wrap-around. Only the first seat carries the player's id, so only its portrait is requested for
// that account; the others use 0.
void SoloGameSetupScreen::_createSeats()
{
    VRN::PlayerColors* colors = VRN::PlayerColors::getInstance();
    if (!colors)
        return;
    const VRN::PlayerColor* color = VRN::PlayerColors::colorOrDefault(settings()->getPlayerColor());
    for (unsigned i = 0; i < colors->getCount() && color; ++i) {
        _addSeat(color, i == 0 ? settings()->getVrnId() : 0);
        color = VRN::PlayerColor::getNextColorOrFirst(color, true);
    }
}

gx::GXObjectPtr<F2FGameSetupScreen> F2FGameSetupScreen::create()
{
    auto screen = gx::GXObjectPtr<F2FGameSetupScreen>::adopt(new F2FGameSetupScreen());
    screen->load("F2FGameSetupScreen", false);
    return screen;
}

const std::string& F2FGameSetupScreen::getUserDefaultsPrefix() const
{
    static const std::string prefix = "F2FGameSetupScreen";
    return prefix;
}

// Returns the present state, so a click on a seat neither adds nor removes a player.
int F2FGameSetupScreen::avatarControllerNextState(SetupAvatarController* controller) { return controller->getState(); }

// Two seats: the player's colour, or the default one, and the colour after it. Neither carries an
// account id.
void F2FGameSetupScreen::_createSeats()
{
    const VRN::PlayerColor* color = VRN::PlayerColors::colorOrDefault(settings()->getPlayerColor());
    for (int i = 0; i < 2 && color; ++i) {
        _addSeat(color, 0);
        color = VRN::PlayerColor::getNextColorOrFirst(color, true);
    }
}

gx::GXObjectPtr<PnPGameSetupScreen> PnPGameSetupScreen::create()
{
    auto screen = gx::GXObjectPtr<PnPGameSetupScreen>::adopt(new PnPGameSetupScreen());
    screen->load("PnPGameSetupScreen", false);
    return screen;
}

const std::string& PnPGameSetupScreen::getUserDefaultsPrefix() const
{
    static const std::string prefix = "PnPGameSetupScreen";
    return prefix;
}

// Each click moves a seat from Disabled to Human, then to Bot, then back to Disabled. The default
// branch also brings any unexpected state back to Disabled.
int PnPGameSetupScreen::avatarControllerNextState(SetupAvatarController* controller)
{
    switch (controller->getState()) {
    case Disabled:
        return Human;
    case Human:
        return Bot;
    default:
        return Disabled;
    }
}

// Five seats starting from the default colour and not the player's own, so the seat order does not
// change with the settings. The loop ends early if no colour is available.
void PnPGameSetupScreen::_createSeats()
{
    const VRN::PlayerColor* color = VRN::PlayerColors::colorOrDefault(nullptr);
    for (int i = 0; i < 5 && color; ++i) {
        _addSeat(color, 0);
        color = VRN::PlayerColor::getNextColorOrFirst(color, true);
    }
}

} // namespace kvapp
