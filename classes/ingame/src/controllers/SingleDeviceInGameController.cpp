// Games on one machine: the game mode, saving, and the pass-and-play hand-over.
#include "kvingame/controllers/SingleDeviceInGameController.h"

#include "kvingame/screens/F2FGameScreen.h"
#include "kvingame/core/GameScreen.h"
#include "kvingame/controllers/SavedGamesManager.h"

#include "analytics/Tracker.h"
#include "kvapp/ApplicationBase.h"
#include "kvapp/KV2PersistentLeaderboard.h"
#include "kvdm/Game.h"
#include "kvdm/GameOptions.h"
#include "kvdm/GameState.h"

#include "gx/GXSprite.h"
#include "gx/GXStringPool.h"
#include "gxmanagers/AvatarManager.h"

#include <VRN/NotificationCenter.h>
#include <VRN/StringUtils.h>

namespace kvapp {

namespace {

std::string deviceText(const std::string& key) { return gx::GXStringPool::sharedInstance()->stdStringForKey(key, key); }

} // namespace

SingleDeviceInGameController::~SingleDeviceInGameController()
{
    // startObserving registers this object by raw pointer, so the registration must not outlive
    // it: a later notification would call saveGame on a destroyed controller.
    VRN::NotificationCenter::getInstance().removeObserver(this);
}

namespace {

// The human seats of a single-device game; -1 while not known yet. The
// screen's copy of the game learns its players from the first events, so
// until then the engine's own seats answer.
int countLocalPlayers(kvdm::Game& game)
{
    // One null entry makes the list incomplete, and so does an empty list. Counting such a list
    // would give too few humans and fix the wrong mode for good, because getGameMode keeps its
    // first answer.
    const auto& players = game.getGameState().players();
    bool complete = !players.empty();
    for (const auto& p : players)
        complete = complete && p != nullptr;
    if (!complete) {
        // Without an engine, or with an engine that has no local seats yet, the answer stays -1
        // and getGameMode tries again on its next call.
        const size_t seats = game.getEngine() ? game.getEngine()->getLocalSeats().size() : 0;
        return seats > 0 ? int(seats) : -1;
    }
    int locals = 0;
    for (const auto& p : players)
        if (game.isLocalPlayer(*p))
            ++locals;
    return locals;
}

} // namespace

// Works out the mode on demand: 1 for the F2F screen, 0 for fewer than two local players on a
// standard screen, 2 for two or more. While the players are unknown it returns -1 and caches
// nothing, so callers must treat a negative mode as not ready.
int SingleDeviceInGameController::getGameMode()
{
    // A decided mode is kept even after detachFromScreen has cleared _screen, when it could no
    // longer be worked out.
    if (_gameMode != -1)
        return _gameMode;
    kvdm::Game* game = getGame();
    if (!game || !_screen)
        return -1;
    if (dynamic_cast<GameScreen_F2F*>(_screen)) {
        _gameMode = 1;
        return _gameMode;
    }
    if (!_screen->isStandardGameScreen())
        return _gameMode;
    const int locals = countLocalPlayers(*game);
    if (locals < 0)
        return _gameMode;
    // One local player among four seats gives 0, and so does a complete list without a local
    // player; two among four give 2.
    _gameMode = locals < 2 ? 0 : 2;
    return _gameMode;
}

VRN::PlayerColor* SingleDeviceInGameController::getPlayerColor(const kvdm::Player& player)
{
    kvdm::Game* game = getGame();
    kvdm::GameOptions* options = game ? game->getGameOptions() : nullptr;
    kvdm::SingleDeviceGameOptions* single = options ? options->singleDevice() : nullptr;
    // Attributes are indexed by seat. Other kinds of options, a seat outside the list or an empty
    // entry give null. The pointer returned is the one stored in the options, so a change made
    // through it changes them too.
    if (!single || player.seat() < 0 || size_t(player.seat()) >= single->playerAttributes.size() ||
        !single->playerAttributes[size_t(player.seat())])
        return nullptr;
    return const_cast<VRN::PlayerColor*>(single->playerAttributes[size_t(player.seat())]->color);
}

int SingleDeviceInGameController::getPlayerAvatarInfo(const kvdm::Player& player)
{
    // A non-zero answer of the base class wins. Otherwise seat 0 in mode 0 gets the id from the
    // application settings; in mode 2 the same seat stays 0, since several people share the
    // device.
    const int base = InGameController::getPlayerAvatarInfo(player);
    if (base != 0)
        return base;
    if (getGameMode() == 0 && player.seat() == 0)
        if (auto* settings = VRN::ApplicationBaseSettings::sharedSettings())
            return settings->getVrnId();
    return 0;
}

void SingleDeviceInGameController::startObserving()
{
    // GameScreen::setUpForGame calls this once the seats are set up. The callback captures nothing
    // and gets the controller back from the observer pointer, which is why detachFromScreen and
    // the destructor both unregister it.
    VRN::NotificationCenter::getInstance().addObserver(
        this, "OnlineGamesManagerWillSwitchToNewGame",
        [](void* observer, const VRN::Notification&) {
            static_cast<SingleDeviceInGameController*>(observer)->saveGame();
        },
        nullptr, 0);
}

bool SingleDeviceInGameController::saveGame()
{
    kvdm::Game* game = getGame();
    // The mode is passed to the saved games manager along with the game, so nothing is written
    // while it is still -1. That case returns false without a popup; the popup is kept for a
    // failed write.
    const int mode = getGameMode();
    if (!game || mode < 0)
        return false;
    if (SavedGamesManager::getInstance().saveGame(*game, mode))
        return true;
    // The player should know that leaving now would lose the game.
    if (_screen)
        _screen->showPopupMessage(deviceText("SavedGame_WriteFailed"), nullptr);
    return false;
}

void SingleDeviceInGameController::onCurrentPlayerChanged()
{
    // Saving comes before the mode test, so modes 0 and 1 also save at each change of player. What
    // follows is for mode 2 on a local player's turn: the docks turn first, then the box is
    // queued.
    saveGame();
    kvdm::Game* game = getGame();
    if (getGameMode() != 2 || !game || !game->isLocalPlayerTurn())
        return;
    _screen->rotateDocksToCurrentPlayer();
    _queueHandOver();
}

void SingleDeviceInGameController::_queueHandOver()
{
    GameScreen* screen = _screen;
    gx::AnimationQueue* queue = screen ? screen->getAnimationQueue() : nullptr;
    if (!queue)
        return;
    // The queue may run this step after the controller is gone. The weak token then fails to lock
    // and the step ends without touching it.
    std::weak_ptr<const gx::GXSentinel<InGameController>> alive = sharedSentinel();
    queue->queueLambda(
        [alive](const gx::AnimationPtr& animation) {
            auto token = alive.lock();
            InGameController* self = token ? token->object : nullptr;
            kvdm::Game* game = self ? self->getGame() : nullptr;
            if (!game || !game->getGameState().currentPlayer()) {
                // No box will open on this path to finish the step, so it has to be finished here,
                // or the queue would stay on it.
                animation->finish();
                return;
            }
            // The player is read when the step runs, not when it was queued, so the box names
            // whoever is to play at that moment.
            auto box = YourTurnMessageBoxController::create(self->getScreen(), game->getGameState().currentPlayer());
            // The copy keeps the animation alive until the box is answered. Finishing it there,
            // and not when the box opens, makes the queue wait for the person.
            gx::AnimationPtr held = animation;
            box->showInNode(
                self->getScreen(),
                [held](gx::extension::MessageBoxController*, gx::extension::MessageBoxController::UserChoice) {
                    held->finish();
                },
                false);
        },
        [](const gx::AnimationPtr&) {}, true, true);
}

void SingleDeviceInGameController::onApplicationDidEnterBackground() { saveGame(); }

void SingleDeviceInGameController::willLeaveScreen(const std::error_code& reason)
{
    // A leave with an error writes nothing here, so the save made at the last change of player
    // stays as it was.
    if (reason.value() == 0)
        saveGame();
}

void SingleDeviceInGameController::onGameOver()
{
    // GameScreen calls this while the game is still attached, before createLeaderboard. The
    // tracked score is the coins of the first player in the list, whoever won.
    kvdm::Game* game = getGame();
    if (game) {
        const auto& players = game->getGameState().players();
        if (!players.empty() && players.front())
            Tracking::Tracker::getInstance().events.get<Tracking::Match::player_score_field>() =
                static_cast<int16_t>(players.front()->getCoins());
    }
    // The save is removed by mode, so a finished game is not offered again from it.
    SavedGamesManager::getInstance().removeSavedGame(getGameMode());
}

std::shared_ptr<KV2PersistentLeaderboard> SingleDeviceInGameController::createLeaderboard()
{
    kvdm::Game* game = getGame();
    const int mode = getGameMode();
    // An empty id means the mode has no leaderboard, and null is returned. The id is asked for
    // with a fixed 2, while the leaderboard itself is created with the real number of players.
    if (!game || KV2PersistentLeaderboard::leaderboardId(mode, 2).empty())
        return {};
    return KV2PersistentLeaderboard::create(mode, int32_t(game->getGameState().players().size()));
}

void SingleDeviceInGameController::detachFromScreen(bool)
{
    // The observer goes now and not just in the destructor: a controller that something still
    // holds must not react for a screen it has left.
    _screen = nullptr;
    VRN::NotificationCenter::getInstance().removeObserver(this);
}

// ---------------------------------------------------------------------------

gx::GXObjectPtr<YourTurnMessageBoxController> YourTurnMessageBoxController::create(GameScreen* screen,
                                                                                   kvdm::Player* player)
{
    auto box = gx::GXObjectPtr<YourTurnMessageBoxController>::adopt(new YourTurnMessageBoxController());
    box->_screen = screen;
    box->_player = player;
    // Loading fills _avatarPortrait through _fillBindings, so the portrait can be read only after
    // this call.
    box->load("YourTurnMessageBoxController", false);
    const std::string name = player ? player->name() : std::string();
    box->_prepare(deviceText("PassAndPlay_PrepareToPlayTitle"),
                  VRN::StringUtils::format(deviceText("PassAndPlay_PrepareToPlayFormat").c_str(), name),
                  deviceText("PassAndPlay_PlayButton"), std::nullopt);
    auto profile = screen && player ? screen->getParticipant(player->seat()) : nullptr;
    auto* portrait = dynamic_cast<gx::GXSprite*>(box->_avatarPortrait);
    if (profile && portrait) {
        // The picture may arrive after the box has closed; holding the node keeps it valid for the
        // callback. A null frame leaves the portrait as the layout drew it.
        gx::GXObjectPtr<gx::GXNode> keep(portrait);
        profile->requestAvatar(
            [keep](std::shared_ptr<const gx::extension::AvatarProfile>, gx::GXSpriteFrame* frame, const std::string&) {
                if (frame)
                    static_cast<gx::GXSprite*>(keep.get())->setDisplayFrame(frame);
            },
            "avatars-round-mask.png", true);
    }
    return box;
}

YourTurnMessageBoxController::~YourTurnMessageBoxController()
{
    // Gives back the reference held through the raw pointer that _fillBindings exposes; it is null
    // if the layout assigned no such node.
    if (_avatarPortrait)
        _avatarPortrait->release();
}

void YourTurnMessageBoxController::_fillBindings(gx::extension::GXBBindings& bindings)
{
    MessageBoxController::_fillBindings(bindings);
    bindings.getMemberVariableAssigner()->addMember("avatarPortrait", &_avatarPortrait);
}

} // namespace kvapp
