// The base game screen: the game, its controller and the animation queue.
#include "kvingame/core/GameScreen.h"

#include "kvingame/core/ComponentUIControllerManager.h"
#include "kvingame/core/InGameController.h"
#include "kvingame/core/InGameMenu.h"
#include "kvingame/core/ModalMessageController.h"
#include "kvingame/core/PlainChoiceLayer.h"
#include "kvingame/core/StepPromptLayer.h"
#include "kvingame/core/TurnCounterController.h"

#include "analytics/Tracker.h"
#include "kvapp/KV2PersistentLeaderboard.h"
#include "kvdm/EndOfGameOutcome.h"
#include "kvdm/ErrorCodes.h"
#include "kvdm/Game.h"
#include "kvdm/GameState.h"

#include "gx/GXDirector.h"
#include "gx/GXTextureCache.h"
#include "gx/GXScheduler.h"
#include "gx/GXThread.h"
#include "gx/GXTransitionGrid.h"
#include "gx/GXUserDefault.h"
#include "gxmanagers/AvatarManager.h"
#include "groundfloor/NodeController.h"
#include "gxext/focus/FocusEngine.h"

#include <VRN/Logging.h>
#include <VRN/NotificationCenter.h>

namespace kvapp {

constexpr int kPlainChoiceZOrder = 900;
// Events whose reactions are instant that a hurried frame may apply.
constexpr int kHurryEventsPerFrame = 20;
// Frames with nothing to show and nothing come that end a hurry (a person
// elsewhere, or a long thought of a computer player).
constexpr int kHurryIdleFrames = 45;

const char* const GameScreen::kUserInteractionChanged = "GameScreenUserInteractionChanged";
const char* const GameScreen::kDidStartAnimation = "GameScreenDidStartAnimation";
const char* const GameScreen::kDidEndAnimation = "GameScreenDidEndAnimation";
const char* const GameScreen::kDidSkipAnimation = "GameScreenDidSkipAnimation";
const char* const GameScreen::kCurrentPlayerChanged = "GameScreenCurrentPlayerChanged";

namespace {

GameScreen::LeaveSceneFactory& leaveFactory()
{
    static GameScreen::LeaveSceneFactory factory;
    return factory;
}

VRN::NotificationCenter& rulesCenter() { return VRN::NotificationCenter::getInstance(); }

// What the rules refuse without changing anything: an action out of turn or
// no longer legal. Anything else means the game cannot go on.
bool isRefusedAction(const std::error_code& code)
{
    return code.category() == kvdm::kv_category() &&
           (code.value() == kvdm::kIgnored || code.value() == kvdm::kNotYourTurn);
}

} // namespace

GameScreen::GameScreen(const std::string& layoutName, std::shared_ptr<GameModeData> mode)
    : gx::extension::Screen(layoutName), _modeData(std::move(mode))
{}

GameScreen::~GameScreen()
{
    setGame(nullptr);
    _menu = nullptr;
    for (gx::GXNode* node :
         {_contentsNode, _overlayNode, _mapContainer, _permanentPickComboControllerContainer, _menuButton})
        if (node)
            node->release();
}

void GameScreen::setLeaveSceneFactory(LeaveSceneFactory factory) { leaveFactory() = std::move(factory); }

InGameController* GameScreen::getInGameController() const { return _controller.get(); }

// ---------------------------------------------------------------- the game

int GameScreen::displayMode() { return gx::GXUserDefault::sharedUserDefault()->getIntegerForKey("displayMode", 2); }

void GameScreen::setGame(const std::shared_ptr<kvdm::Game>& game)
{
    if (_game == game)
        return;
    if (_game) {
        _stopHurry();
        _game->setNotificationHandler(nullptr);
        _game->setErrorHandler(nullptr);
        if (gx::GXDirector::hasSharedInstance())
            gx::GXDirector::sharedDirector()->getScheduler()->unscheduleSelector(
                gxschedule_selector(GameScreen::_processNextEvent), this);
        if (_controller)
            _controller->detachFromScreen(_gameOver);
        _controller = nullptr;
        // The queue may be running this very step (the game-over hand-over): it is only silenced.
        if (_queue)
            _queue->setDelegate(nullptr);
        _reactions.reset();
        // The component controllers stay until the next game: the map's drags still point at them.
        _game.reset();
    }
    if (!game)
        return;
    _game = game;
    // Called from _processNextEvent on the main thread while the game is attached.
    _game->setNotificationHandler([this](std::unique_ptr<VRN::Notification> n) { _onGameNotification(std::move(n)); });
    std::weak_ptr<const gx::GXSentinel<GameScreen>> none;
    _game->setErrorHandler([this](std::error_code code) {
        gx::runInMainThread([this, code] {
            // A refused action (a second click on a button the state has moved
            // past) leaves the rules as they were: the game goes on.
            if (isRefusedAction(code)) {
                BOOST_LOG_TRIVIAL(warning) << "GameScreen - action refused, the game goes on: " << code.message();
                return;
            }
            BOOST_LOG_TRIVIAL(error) << "GameScreen - engine error: " << code.message();
            if (!_leaving)
                leaveToScene(code, true);
        });
    });
    _controller = gamescreenparts::createController(*this);
    _componentControllers = std::make_unique<ComponentUIControllerManager>(_game.get(), this);
    _queue = gx::AnimationQueue::create();
    _queue->setDelegate(this);
    _reactions = gamescreenparts::observeRules(*this);
    if (gx::GXDirector::hasSharedInstance())
        gx::GXDirector::sharedDirector()->getScheduler()->scheduleSelector(
            gxschedule_selector(GameScreen::_processNextEvent), this, 0.0f, false);
    if (_rootNode && !_setUp)
        setUpForGame();
}

bool GameScreen::isShowingEvents() const
{
    if (!_queue)
        return false;
    // A box that waits for a person (the hand-over) holds the show, not the
    // rules: what they do meanwhile is shown once it closes.
    const gx::AnimationPtr& current = _queue->getCurrentAnimation();
    if (current && current->touchEnabled())
        return _queue->getPauseCount() > 0;
    return _queue->getPauseCount() > 0 || current || _queue->pendingCount() > 0;
}

// The next event waits until the screen has shown the ones before it (and
// a paused queue, a question over the game, holds it too): the state the
// reactions read is then the state their event left.
bool GameScreen::_applyNextEvent()
{
    if (!_game || !_queue || isShowingEvents() || _gameOver || !_game->processNextEvent())
        return false;
    ++_appliedEvents;
    return true;
}

void GameScreen::_processNextEvent(float)
{
    // A bounded run: a hurried screen still draws its frames.
    for (int i = 0; _applyNextEvent() && _hurrying && i < kHurryEventsPerFrame; ++i) {}
    _followHurry();
}

// ---------------------------------------------------------------- skip

void GameScreen::skipAnimations()
{
    if (_hurrying || !_queue || !_game || _gameOver)
        return;
    gx::GXScheduler* scheduler =
        gx::GXDirector::hasSharedInstance() ? gx::GXDirector::sharedDirector()->getScheduler() : nullptr;
    if (!scheduler)
        return;
    _hurrying = true;
    _hurryIdleFrames = 0;
    _timeScaleBeforeHurry = scheduler->getTimeScale();
    scheduler->setTimeScale(_timeScaleBeforeHurry * kHurrySpeed);
    rulesCenter().postNotification(kDidSkipAnimation, this);
}

void GameScreen::_followHurry()
{
    if (!_hurrying)
        return;
    const gx::AnimationPtr current = _queue ? _queue->getCurrentAnimation() : gx::AnimationPtr();
    const bool idle = _game && !isShowingEvents() && _game->queuedEventCount() == 0;
    _hurryIdleFrames = idle ? _hurryIdleFrames + 1 : 0;
    if (!_game || _gameOver || (current && current->touchEnabled()) || (idle && _game->isLocalPlayerTurn()) ||
        _hurryIdleFrames > kHurryIdleFrames)
        _stopHurry();
}

void GameScreen::_stopHurry()
{
    if (!_hurrying)
        return;
    _hurrying = false;
    if (gx::GXDirector::hasSharedInstance())
        gx::GXDirector::sharedDirector()->getScheduler()->setTimeScale(_timeScaleBeforeHurry);
    rulesCenter().postNotification(kDidSkipAnimation, this);
}

bool GameScreen::canSkipAnimation(gx::AnimationQueue* queue, const gx::AnimationPtr& animation)
{
    // What waits for a person (a hand-over, a question) is no show to skip.
    return queue && queue == _queue.get() && !_hurrying && queue->getPauseCount() == 0 && animation &&
           !animation->touchEnabled();
}

void GameScreen::fastForward()
{
    // The game-over hand-over may detach the game while its events are applied.
    std::shared_ptr<kvdm::Game> game = _game;
    while (game && _game == game && game->processNextEvent()) {}
    if (!_game || _game != game)
        return;
    refreshRegion(-1);
    showCurrentPlayer();
}

void GameScreen::_onGameNotification(std::unique_ptr<VRN::Notification> notification)
{
    if (notification)
        rulesCenter().postNotification(*notification);
}

void GameScreen::showCurrentPlayer()
{
    if (!_game)
        return;
    const kvdm::GameState& state = _game->getGameState();
    showCurrentPlayer(state.currentPlayer() ? state.currentPlayer()->seat() : -1, state.turn());
}

void GameScreen::showCurrentPlayer(int seat, int turn)
{
    if (!_game)
        return;
    if (_controller)
        _controller->onCurrentPlayerChanged();
    refreshShownPlayer(seat, turn);
    rulesCenter().postNotification(kCurrentPlayerChanged, this);
}

void GameScreen::refreshShownPlayer(int seat, int turn)
{
    if (!_game)
        return;
    kvdm::GameState& state = _game->getGameState();
    const kvdm::Player* player = seat >= 0 && size_t(seat) < state.playerCount() ? state.player(seat) : nullptr;
    _shownSeat = player ? seat : -1;
    _showTurnCounter(player, turn);
    _markActingPlayer(player);
}

// The counter goes with the turn: into the acting player's dock, glowing in that player's colour.
void GameScreen::_showTurnCounter(const kvdm::Player* player, int turn)
{
    gx::GXNode* place = player ? _turnCounterPlace(*player) : nullptr;
    if (!_turnCounter && place)
        _turnCounter = TurnCounterController::create();
    if (!_turnCounter)
        return;
    _turnCounter->updateTurn(turn, _game->getGameState().maxNbrTurns());
    _turnCounter->setCurrentPlayer(this, player);
    gx::GXNode* counter = _turnCounter->getRootNode();
    if (place && counter && counter->getParent() != place) {
        gx::GXObjectPtr<gx::GXNode> keep(counter);
        counter->removeFromParentAndCleanup(false);
        counter->ignoreAnchorPointForPosition(false);
        counter->setAnchorPoint(gx::GXPoint(0.5f, 0.5f));
        const gx::GXSize room = place->getContentSize();
        counter->setPosition(gx::GXPoint(room.width / 2, room.height / 2));
        place->addChild(counter, 5);
    }
    _turnCounter->setGlowing(player != nullptr);
}

void GameScreen::endGame()
{
    if (!_game || _gameOver)
        return;
    kvdm::GameState& state = _game->getGameState();
    auto& events = Tracking::Tracker::getInstance().events;
    events.get<Tracking::Match::end_reason_field>() = Tracking::EndReason::match_completed;
    events.get<Tracking::Match::turn_count_field>() = static_cast<int16_t>(state.turn());
    if (auto outcome = state.endOfGameOutcome()) {
        const auto& results = outcome->results();
        const bool won = !results.empty() && results.front()->player && _game->isLocalPlayer(*results.front()->player);
        events.get<Tracking::Match::player_result_field>() =
            won ? Tracking::PlayerResult::victory : Tracking::PlayerResult::defeat;
        for (const auto& r : results)
            if (r->player && _game->isLocalPlayer(*r->player)) {
                events.get<Tracking::Match::player_rank_field>() = static_cast<int16_t>(r->ranking);
                break;
            }
    }
    _handOverToEndOfGame();
}

void GameScreen::_handOverToEndOfGame()
{
    EndOfGameHandOver handOver;
    handOver.gameMode = _controller ? _controller->getGameMode() : -1;
    if (_controller) {
        _controller->onGameOver();
        handOver.leaderboard = _controller->createLeaderboard();
    }
    refreshRegion(-1);
    _gameOver = true;
    handOver.game = _game;
    handOver.onlineAuthenticationMode = getOnlineAuthenticationMode();
    handOver.participants = _participants;
    setGame(nullptr);
    gamescreenparts::showEndOfGame(handOver);
}

// ---------------------------------------------------------------- set-up

void GameScreen::_fillBindings(gx::extension::GXBBindings& bindings)
{
    gx::extension::Screen::_fillBindings(bindings);
    auto* members = bindings.getMemberVariableAssigner();
    members->addMember("contentsNode", &_contentsNode);
    members->addMember("overlayNode", &_overlayNode);
    members->addMember("mapContainer", &_mapContainer);
    members->addMember("permanentPickComboControllerContainer", &_permanentPickComboControllerContainer);
    members->addMember("menuButton", &_menuButton);
    bindings.getSelectorResolver()->addSelector("showMenu", gxcontrol_selector(GameScreen::showMenu));
}

void GameScreen::showMenu(gx::GXObject*, unsigned int)
{
    // Not while the queue plays what the rules did (a pick still on its way to them, say).
    if (!isUserInteractionEnabled())
        return;
    // One menu per screen, kept between openings: the in-game controller's.
    if (!_menu && _controller)
        _menu = _controller->createInGameMenu();
    auto* menu = dynamic_cast<InGameMenu*>(_menu.get());
    if (menu && !menu->isShown() && _menuButton)
        menu->showFrom(*this, _menuButton);
}

void GameScreen::_didLoad()
{
    gx::extension::Screen::_didLoad();
    // Coins and stacks fly over the board and the docks, which hold still meanwhile.
    if (_overlayNode)
        _overlayNode->setAnimationLayer(true);
    if (_game && !_setUp)
        setUpForGame();
}

void GameScreen::setUpForGame()
{
    _setUp = true;
    if (!_game)
        return;
    // Every seat has its record before the first dock: a variant may make all its docks at once.
    for (const auto& player : _game->getGameState().players())
        if (player)
            addPlayerParticipant(*player);
    for (const auto& player : _game->getGameState().players())
        if (player)
            addPlayer(*player);
    _pickComboController = createPickComboController();
    const gx::GXSize size = getContentSize();
    updateForAspectRatio(size.height > 0 ? size.width / size.height : 1.0f, false);
    // Answers no other control of the screen offers (copies, payments...).
    addChild(PlainChoiceLayer::create(this), kPlainChoiceZOrder);
    // What a step the dock's buttons serve wants, where they light without a word.
    addChild(StepPromptLayer::create(this), kPlainChoiceZOrder);
    if (_controller)
        _controller->startObserving();
}

void GameScreen::addPlayerParticipant(const kvdm::Player& player)
{
    const int seat = player.seat();
    if (seat < 0)
        return;
    if (_participants.size() <= size_t(seat))
        _participants.resize(size_t(seat) + 1);
    const VRN::PlayerColor* colour = _controller ? _controller->getPlayerColor(player) : nullptr;
    const int user = _controller ? _controller->getPlayerAvatarInfo(player) : 0;
    const bool human = _game && !_game->isBot(player);
    _participants[size_t(seat)] = gx::extension::AvatarProfile::create(user, colour, human, player.name());
}

std::shared_ptr<gx::extension::AvatarProfile> GameScreen::getParticipant(int seat) const
{
    return seat >= 0 && size_t(seat) < _participants.size() ? _participants[size_t(seat)] : nullptr;
}

int GameScreen::getRotationForPlayer(const kvdm::Player&) { return 0; }

gx::GXNode* GameScreen::orientOverlayNodeForPlayer(const kvdm::Player& player)
{
    if (_overlayNode)
        _overlayNode->setRotation(float(getRotationForPlayer(player)));
    return _overlayNode;
}

// ---------------------------------------------------------------- messages

void GameScreen::showModalMessage(const std::string& text, const kvdm::Player* player)
{
    gx::GXNode* parent = player ? orientOverlayNodeForPlayer(*player) : _overlayNode;
    if (!parent)
        return;
    if (!_modalMessage)
        _modalMessage = ModalMessageController::create(usesModalMessagePanel());
    _modalMessage->setText(text);
    if (!_modalMessage->getRootNode()->getParent())
        parent->addChild(_modalMessage->getRootNode(), 20);
    _modalMessage->show(nullptr);
}

void GameScreen::hideModalMessage()
{
    if (!_queue)
        return;
    gx::GXObjectPtr<GameScreen> keep(this);
    _queue->queueLambda(
        [keep](const gx::AnimationPtr& animation) {
            gx::GXObjectPtr<ModalMessageController> message = keep->_modalMessage;
            if (!message) {
                animation->finish();
                return;
            }
            gx::AnimationPtr held = animation;
            message->hide([keep, held](ModalMessageController*) {
                for (auto& dock : keep->_docks)
                    if (dock && dock->getRootNode())
                        dock->getRootNode()->setVisible(true);
                keep->_modalMessage = nullptr;
                held->finish();
            });
            if (!message->getRootNode()->isVisible())
                animation->finish();
        },
        [](const gx::AnimationPtr&) {}, false, true);
}

void GameScreen::showPopupMessage(const std::string& text, const kvdm::Player* player)
{
    gx::GXNode* parent = player ? orientOverlayNodeForPlayer(*player) : _overlayNode;
    if (!parent)
        return;
    if (!_popup)
        _popup = PopupMessageController::create();
    std::optional<gx::GXRect> area;
    if (_mapContainer) {
        const gx::GXPoint corner = parent->convertToNodeSpace(_mapContainer->convertToWorldSpace(gx::GXPoint(0, 0)));
        area = gx::GXRect(corner, _mapContainer->getContentSize());
    }
    // A board narrower than the bubble gets the bubble shrunk to it.
    if (gx::GXNode* root = _popup->getRootNode()) {
        const float width = root->getContentSize().width;
        root->setScale(area && width > area->size.width && width > 0 ? area->size.width / width : 1.0f);
    }
    _popup->showInNode(parent, text, 3.0f, area);
}

// ---------------------------------------------------------------- leaving

void GameScreen::leaveToScene(const std::error_code& reason, bool pageTurn)
{
    if (_leaving)
        return;
    _leaving = true;
    // Every leave says why: a game must never end up on the play screen unexplained.
    BOOST_LOG_TRIVIAL(info) << "GameScreen - leaving the game"
                            << (reason ? std::string(" after ") + reason.category().name() + " error " +
                                             std::to_string(reason.value()) + " " + reason.message()
                                       : std::string());
    if (_controller)
        _controller->willLeaveScreen(reason);
    if (_game)
        Tracking::Tracker::getInstance().events.get<Tracking::Match::turn_count_field>() =
            static_cast<int16_t>(_game->getGameState().turn());
    gx::GXObjectPtr<gx::GXScene> scene = leaveFactory() ? leaveFactory()() : gx::GXObjectPtr<gx::GXScene>();
    if (!scene || !gx::GXDirector::hasSharedInstance())
        return;
    gx::GXDirector::sharedDirector()->replaceScene(pageTurn ? gx::GXTransitionPageTurn::create(0.5f, scene.get(), true)
                                                            : scene.get());
}

bool GameScreen::onBack()
{
    // Escape waits like the buttons while the queue plays what the rules did.
    if (!isUserInteractionEnabled())
        return true;
    return gx::extension::Screen::onBack();
}

void GameScreen::_performBack(const std::error_code& error)
{
    BOOST_LOG_TRIVIAL(info) << "GameScreen - back asked" << (error ? " with error: " + error.message() : "");
    if (_controller)
        _controller->leaveGame(error);
    else
        leaveToScene(error, true);
}

int GameScreen::getOnlineAuthenticationMode() { return _controller ? _controller->getOnlineAuthenticationMode() : 0; }

void GameScreen::_onApplicationDidEnterBackground()
{
    if (_controller)
        _controller->onApplicationDidEnterBackground();
}

void GameScreen::_onApplicationWillEnterForeground()
{
    if (_controller)
        _controller->onApplicationWillEnterForeground();
}

// ---------------------------------------------------------------- scene

void GameScreen::onEnter()
{
    gx::extension::Screen::onEnter();
    gx::runInMainThread([] { Tracking::Tracker::getInstance().sendMatchStart(); });
}

void GameScreen::_preloadPicturesShownLater()
{
    gx::GXTextureCache* cache = gx::GXTextureCache::sharedTextureCache();
    _preloads = cache->preloadImages(picturesShownLater());
    if (_appeared)
        cache->finishPreloads();
}

void GameScreen::onEnterTransitionDidFinish()
{
    const bool before = isUserInteractionEnabled();
    gx::extension::Screen::onEnterTransitionDidFinish();
    _tellInteractionChange(before);
    if (_appeared || !_game)
        return;
    _appeared = true;
    // The pictures named while the screen came in are decoded before its first own frame.
    gx::GXTextureCache::sharedTextureCache()->finishPreloads();
    if (_fastForwardOnAppear)
        fastForward();
    else
        showCurrentPlayer();
    if (_controller)
        _controller->onScreenDidAppear();
}

void GameScreen::onExitWillStart()
{
    const bool before = isUserInteractionEnabled();
    gx::extension::Screen::onExitWillStart();
    _tellInteractionChange(before);
}

void GameScreen::onExitTransitionDidStart()
{
    const bool before = isUserInteractionEnabled();
    gx::extension::Screen::onExitTransitionDidStart();
    _tellInteractionChange(before);
}

void GameScreen::setEnabled(bool enabled)
{
    const bool before = isUserInteractionEnabled();
    gx::extension::Screen::setEnabled(enabled);
    _tellInteractionChange(before);
}

void GameScreen::_tellInteractionChange(bool before)
{
    if (isUserInteractionEnabled() != before)
        rulesCenter().postNotification(kUserInteractionChanged, this);
}

void GameScreen::onExit()
{
    gx::extension::Screen::onExit();
    gx::GXTextureCache::sharedTextureCache()->forgetPreloads(_preloads);
    _stopHurry();
    if (_queue)
        _queue->cancel(true);
}

// ---------------------------------------------------------------- queue delegate

void GameScreen::animationDidStart(const gx::AnimationPtr&)
{
    rulesCenter().postNotification(kDidStartAnimation, this);
}

void GameScreen::animationDidEnd(const gx::AnimationPtr&, bool)
{
    rulesCenter().postNotification(kDidEndAnimation, this);
}

void GameScreen::animationDidSkip(gx::AnimationQueue*) { rulesCenter().postNotification(kDidSkipAnimation, this); }

void GameScreen::setUserInteractionEnabled(bool enabled)
{
    if (enabled == _queueAllowsInput)
        return;
    _queueAllowsInput = enabled;
    // The keys follow what a player may do; the touches go on reaching the screen.
    if (auto* focus = gx::extension::FocusEngine::getInstance())
        focus->setUserInteractionEnabled(isUserInteractionEnabled());
    rulesCenter().postNotification(kUserInteractionChanged, this);
}

} // namespace kvapp
