// The standard game screens: the variants' docks.
#include "kvingame/screens/StandardGameScreen.h"

#include "kvingame/docks/ActionButtonsController.h"
#include "kvingame/docks/LargePlayerDockController.h"
#include "kvingame/core/ModalMessageController.h"
#include "kvingame/pickers/PickComboController.h"
#include "kvingame/docks/StackedPlayerController.h"

#include "kvdm/Game.h"
#include "kvdm/GameState.h"

#include <algorithm>

namespace kvapp {

namespace {
constexpr float kDockMargin = 4.0f;
}

GameScreen::ScreenPtr GameScreen_2Or3Players::create(const std::shared_ptr<kvdm::Game>& game,
                                                     const std::shared_ptr<GameModeData>& mode)
{
    return _loaded(new GameScreen_2Or3Players("GameScreen_2Or3Players", mode), "GameScreen_2Or3Players", game);
}

GameScreen::ScreenPtr GameScreen_MoreThan3Players::create(const std::shared_ptr<kvdm::Game>& game,
                                                          const std::shared_ptr<GameModeData>& mode)
{
    return _loaded(new GameScreen_MoreThan3Players("GameScreen_MoreThan3Players", mode), "GameScreen_MoreThan3Players",
                   game);
}

GameScreen::ScreenPtr GameScreen_2Or3PlayersSmall::create(const std::shared_ptr<kvdm::Game>& game,
                                                          const std::shared_ptr<GameModeData>& mode)
{
    return _loaded(new GameScreen_2Or3PlayersSmall("GameScreen_2Or3PlayersSmall", mode), "GameScreen_2Or3PlayersSmall",
                   game);
}

StandardGameScreen::~StandardGameScreen()
{
    if (_goToNextGameHost)
        _goToNextGameHost->release();
}

void StandardGameScreen::_fillBindings(gx::extension::GXBBindings& bindings)
{
    GameScreen::_fillBindings(bindings);
    bindings.getMemberVariableAssigner()->addMember("goToNextGameHost", &_goToNextGameHost);
}

// ---------------------------------------------------------------- two or three players

GameScreen_2Or3Players::~GameScreen_2Or3Players()
{
    for (gx::GXNode* node :
         {_largeDockContainer, _topBar, _smallController1Container, _controllerSeparator, _smallController2Container})
        if (node)
            node->release();
}

void GameScreen_2Or3Players::_fillBindings(gx::extension::GXBBindings& bindings)
{
    StandardGameScreen::_fillBindings(bindings);
    auto* m = bindings.getMemberVariableAssigner();
    m->addMember("largeDockContainer", &_largeDockContainer);
    m->addMember("topBar", &_topBar);
    m->addMember("smallController1Container", &_smallController1Container);
    m->addMember("controllerSeparator", &_controllerSeparator);
    m->addMember("smallController2Container", &_smallController2Container);
}

void GameScreen_2Or3Players::addPlayer(kvdm::Player&)
{
    if (!_docks.empty() || !_game)
        return;
    kvdm::GameState& state = _game->getGameState();
    kvdm::Player* main = _mainPlayer();
    auto large = LargePlayerDockController::createNarrow();
    _docks.push_back(large);
    large->setPlayer(_game.get(), this, main);
    if (_largeDockContainer) {
        large->getRootNode()->setPosition(gx::GXPoint(0, 0));
        _largeDockContainer->addChild(large->getRootNode());
    } else if (_contentsNode) {
        // The same margin from the window's edges as the map and the small docks.
        large->getRootNode()->setPosition(gx::GXPoint(kDockMargin, kDockMargin));
        _contentsNode->addChild(large->getRootNode(), 10);
    }
    _reorder(_topBar, 10);
    const size_t players = state.players().size();
    kvdm::Player* next = state.nextPlayer(*main);
    if (next && players >= 2)
        _addSmallDock(*next, _smallController1Container);
    if (players == 3 && next) {
        if (kvdm::Player* third = state.nextPlayer(*next))
            _addSmallDock(*third, _smallController2Container);
    } else {
        for (gx::GXNode** node : {&_smallController2Container, &_controllerSeparator})
            if (*node) {
                (*node)->removeFromParentAndCleanup(true);
                (*node)->release();
                *node = nullptr;
            }
    }
}

void GameScreen_2Or3Players::_addSmallDock(kvdm::Player& player, gx::GXNode* container)
{
    if (!container)
        return;
    auto dock = SmallPlayerDockController::create();
    _docks.push_back(dock);
    dock->setPlayer(_game.get(), this, &player);
    gx::GXNode* node = dock->getRootNode();
    node->ignoreAnchorPointForPosition(true);
    node->setPosition(gx::GXPoint(0, container->getContentSize().height - node->getContentSize().height));
    container->addChild(node);
}

void GameScreen_2Or3Players::_placeDocks()
{
    for (size_t i = 1; i < _docks.size(); ++i) {
        gx::GXNode* node = _docks[i]->getRootNode();
        if (gx::GXNode* container = node->getParent())
            node->setPosition(gx::GXPoint(0, container->getContentSize().height - node->getContentSize().height));
    }
}

void GameScreen_2Or3Players::rotateDocksToCurrentPlayer()
{
    if (!_game || _docks.empty())
        return;
    kvdm::GameState& state = _game->getGameState();
    kvdm::Player* player = state.currentPlayer();
    auto* first = dynamic_cast<PlayerDockController*>(_docks.front().get());
    if (!player || !first || first->getPlayer() == player)
        return;
    for (auto& dock : _docks) {
        if (auto* d = dynamic_cast<PlayerDockController*>(dock.get()))
            d->setPlayer(_game.get(), this, player);
        player = state.nextPlayer(*player);
        if (!player)
            break;
    }
}

PlayerDockController* GameScreen_2Or3Players::getLargePlayerDock()
{
    for (auto& dock : _docks)
        if (auto* large = dynamic_cast<LargePlayerDockController*>(dock.get()))
            return large;
    return nullptr;
}

gx::GXNode* GameScreen_2Or3Players::getChatButton() { return nullptr; }

// ---------------------------------------------------------------- more than three players

GameScreen_MoreThan3Players::~GameScreen_MoreThan3Players()
{
    if (_actionButtons)
        _actionButtons->setPlayer(nullptr, nullptr, nullptr);
    for (gx::GXNode* node : {_mapAdorners, _stackedControllersContainer, _currentControllerContainer,
                             _modalPanelControllerContainer, _chatButton, _chatSupportLayer})
        if (node)
            node->release();
}

void GameScreen_MoreThan3Players::_fillBindings(gx::extension::GXBBindings& bindings)
{
    StandardGameScreen::_fillBindings(bindings);
    auto* m = bindings.getMemberVariableAssigner();
    m->addMember("mapAdorners", &_mapAdorners);
    m->addMember("stackedControllersContainer", &_stackedControllersContainer);
    m->addMember("currentControllerContainer", &_currentControllerContainer);
    m->addMember("modalPanelControllerContainer", &_modalPanelControllerContainer);
    m->addMember("chatButton", &_chatButton);
    m->addMember("chatSupportLayer", &_chatSupportLayer);
    _actionButtons = ActionButtonsController::create();
    _actionButtons->prepareEmbeddedLoading(bindings);
}

void GameScreen_MoreThan3Players::_didLoad()
{
    _actionButtons->completeEmbeddedLoadingWithNode(nullptr);
    if (_chatButton)
        _chatButton->setVisible(false);
    StandardGameScreen::_didLoad();
}

gx::GXObjectPtr<gx::extension::NodeController> GameScreen_MoreThan3Players::_createDrawer()
{
    return VerticalPickComboController::create();
}

void GameScreen_MoreThan3Players::addPlayer(kvdm::Player&)
{
    if (!_docks.empty() || !_game || !_currentControllerContainer || !_stackedControllersContainer)
        return;
    kvdm::GameState& state = _game->getGameState();
    kvdm::Player* main = _mainPlayer();
    _addBottomDock(*main, _currentControllerContainer);
    _reorder(_stackedControllersContainer, 50);
    const int n = int(state.players().size());
    int z = n;
    gx::GXObjectPtr<GameScreen_MoreThan3Players> self(this);
    for (kvdm::Player* p = state.nextPlayer(*main); p && p != main; p = state.nextPlayer(*p)) {
        auto dock = StackedPlayerController::create(false);
        _docks.push_back(dock);
        dock->setPlayer(_game.get(), this, p);
        dock->setExpandButtonVisible(true);
        dock->collapseIfExpanded(false);
        dock->setScoreButtonVisible(false);
        GameScreen_MoreThan3Players* screen = this;
        dock->setExpansionCallback([screen](const gx::GXObjectPtr<StackedPlayerController>& d, bool opening,
                                            StackedPlayerController::EExpansionSequence phase) {
            screen->_onExpansion(d.get(), opening, int(phase));
        });
        _stackedControllersContainer->addChild(dock->getRootNode(), z--);
    }
    layoutStackedPlayers();
    _updateActionButtons();
    _reorder(_chatSupportLayer, 100);
    _reorder(_chatButton, 101);
}

void GameScreen_MoreThan3Players::_updateActionButtons()
{
    if (_actionButtons && _game)
        _actionButtons->setPlayer(_game.get(), this, _game->getGameState().currentPlayer());
}

void GameScreen_MoreThan3Players::_onExpansion(StackedPlayerController* dock, bool opening, int phase)
{
    if (opening && phase == StackedPlayerController::ExpansionStarted)
        for (size_t i = 1; i < _docks.size(); ++i) {
            auto* other = dynamic_cast<StackedPlayerController*>(_docks[i].get());
            if (other && other != dock && other->isExpanded())
                other->collapseIfExpanded(true);
        }
    layoutStackedPlayers();
}

void GameScreen_MoreThan3Players::_placeDocks()
{
    if (_docks.empty())
        return;
    gx::GXNode* main = _docks.front()->getRootNode();
    if (gx::GXNode* container = main->getParent())
        main->setPosition(gx::GXPoint(0, container->getContentSize().height - main->getContentSize().height));
    layoutStackedPlayers();
}

void GameScreen_MoreThan3Players::layoutStackedPlayers()
{
    if (!_stackedControllersContainer || _docks.size() < 2)
        return;
    const size_t n = _docks.size();
    float sum = 0;
    for (size_t i = 1; i < n; ++i)
        sum += _docks[i]->getRootNode()->getContentSize().height;
    const float height = _stackedControllersContainer->getContentSize().height;
    float gap = 0, total = sum;
    if (n != 2) {
        gap = std::max(-5.0f, (height - (sum + 80)) / float(n - 2));
        total = sum + gap * float(n - 2);
    }
    float y = (height - total) * 0.5f;
    for (size_t i = 1; i < n; ++i) {
        gx::GXNode* node = _docks[i]->getRootNode();
        node->ignoreAnchorPointForPosition(true);
        node->setPosition(gx::GXPoint(0, y));
        y += node->getContentSize().height + gap;
    }
}

void GameScreen_MoreThan3Players::rotateDocksToCurrentPlayer()
{
    if (!_game || _docks.empty())
        return;
    kvdm::GameState& state = _game->getGameState();
    kvdm::Player* current = state.currentPlayer();
    auto* first = dynamic_cast<StackedPlayerController*>(_docks.front().get());
    if (!current || !first)
        return;
    if (first->getPlayer() == current) {
        for (auto& dock : _docks)
            if (auto* d = dynamic_cast<StackedPlayerController*>(dock.get()); d && d->getPlayer() != current)
                d->collapseIfExpanded(true);
    } else {
        first->setPlayer(_game.get(), this, current);
        first->expandIfCollapsed(false);
        first->setScoreButtonVisible(_game->isLocalPlayer(*current));
        kvdm::Player* p = current;
        for (size_t i = 1; i < _docks.size(); ++i) {
            p = state.nextPlayer(*p);
            auto* d = dynamic_cast<StackedPlayerController*>(_docks[i].get());
            if (!p || !d)
                break;
            d->setPlayer(_game.get(), this, p);
            d->setScoreButtonVisible(false);
        }
    }
    _updateActionButtons();
}

void GameScreen_MoreThan3Players::onWaitingForPlayer(const VRN::Notification& notification)
{
    StandardGameScreen::onWaitingForPlayer(notification);
    gx::GXObjectPtr<GameScreen_MoreThan3Players> keep(this);
    if (_queue)
        _queue->queueInstant([keep](const gx::AnimationPtr&) { keep->_updateActionButtons(); }, true);
}

void GameScreen_MoreThan3Players::showModalMessage(const std::string& text, const kvdm::Player* player)
{
    if (!_modalPanelControllerContainer) {
        StandardGameScreen::showModalMessage(text, player);
        return;
    }
    if (!_modalMessage) {
        _modalMessage = ModalMessageController::create(true);
        gx::GXNode* node = _modalMessage->getRootNode();
        node->ignoreAnchorPointForPosition(false);
        node->setAnchorPoint(gx::GXPoint(0.5f, 0.5f));
        node->setRotation(player ? float(getRotationForPlayer(*player)) : 0.0f);
        const gx::GXSize size = _modalPanelControllerContainer->getContentSize();
        node->setPosition(gx::GXPoint(size.width / 2, size.height / 2));
        _modalPanelControllerContainer->addChild(node);
        gx::GXObjectPtr<GameScreen_MoreThan3Players> keep(this);
        _queue->queueLambda(
            [keep](const gx::AnimationPtr& animation) {
                for (size_t i = 1; i < keep->_docks.size(); ++i)
                    keep->_docks[i]->getRootNode()->setVisible(false);
                gx::AnimationPtr held = animation;
                if (!keep->_modalMessage) {
                    animation->finish();
                    return;
                }
                keep->_modalMessage->show([held](ModalMessageController*) { held->finish(); });
            },
            [](const gx::AnimationPtr&) {}, false, true);
    }
    _modalMessage->setText(text);
}

} // namespace kvapp
