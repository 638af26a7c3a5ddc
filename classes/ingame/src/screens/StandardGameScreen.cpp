// The standard game screens: the variants' docks.
#include "kvingame/screens/StandardGameScreen.h"

#include "kvingame/docks/ActionButtonsController.h"
#include "kvingame/docks/LargePlayerDockController.h"
#include "kvingame/core/ModalMessageController.h"
#include "kvingame/map/GameMap.h"
#include "kvingame/pickers/PickComboController.h"
#include "kvingame/docks/StackedPlayerController.h"

#include "kvdm/Game.h"
#include "kvdm/GameState.h"

#include "gxext/layout/GXBInterfaces.h"
#include "gxext/layout/GXBSizeRules.h"

#include <algorithm>
#include <cmath>

namespace kvapp {

namespace {
// Builds the docks of the standard game screens, places them around the board and hands them to
// other players as the turn moves on. The first addPlayer call creates the docks, with the main
// player's at index 0 of _docks and the others behind it in turn order; placing and rotating both
// rely on that order. With more than three players, the other docks stand either in a column
// beside the board or in a band above it, whichever leaves the larger board. That choice needs the
// geometry saved in _didLoad, which is also what restores the column later.
constexpr float kDockMargin = 4.0f;
// The board's margin from the window's edges.
constexpr float kEdge = 8.0f;
// Between the docks of a row and between rows.
constexpr float kRowGap = 4.0f;
// Above the top row: the docks' banners stand out above their panels.
constexpr float kBandTop = 16.0f;

// The layout keeping the node's geometry record: a layout its own, another node its parent's.
gx::GXLayout* geometryOwner(gx::GXNode* node)
{
    // The node itself is tried before its parent, and a layout without a record of its own falls
    // through to the parent. A null node makes both entries null, and the cast then yields
    // nothing.
    for (gx::GXNode* owner : {node, node ? node->getParent() : nullptr})
        if (auto* layout = dynamic_cast<gx::GXLayout*>(owner))
            if (layout->findGeometry(node))
                return layout;
    return nullptr;
}

// Puts the geometry into the node's record, which the layout passes then
// keep, and gives the node that size and place at once.
void applyGeometry(gx::GXNode* node, const gx::GXLayout::ChildGeometry& geometry)
{
    // A null node, or one without a record in either place, is left as it is; callers may thus
    // pass optional nodes.
    gx::GXLayout* owner = node ? geometryOwner(node) : nullptr;
    if (!owner)
        return;
    // Position and size are independent: a part that is missing from the geometry leaves the
    // record's own value in place.
    if (const auto& p = geometry.position)
        owner->setChildRelativePosition(node, p->value, p->type, p->ignore);
    if (const auto& s = geometry.size) {
        const gx::GXSize size(s->value.x, s->value.y);
        owner->setChildRelativeSize(node, size, s->type, s->ignore);
        // A node that is a layout also holds a size rule of its own, which has to agree with the
        // owner's record.
        if (auto* layout = dynamic_cast<gx::GXLayout*>(node))
            layout->setContentSizeAttributes(gx::SizeAttributes(size, s->type));
    }
    // Applied at once because callers measure straight afterwards: _layoutStackedBand reads the
    // container's size just after _arrangeBand has set it.
    owner->applyRelativeGeometry(node);
}

gx::GXLayout::ChildGeometry placed(const gx::GXPoint& position, int positionType, const gx::GXSize& size, int sizeType)
{
    gx::GXLayout::ChildGeometry geometry;
    geometry.position = gx::GXLayout::RelativeGeometry{position, positionType, false};
    // The record stores a size as a point, width in x and height in y; applyGeometry turns it
    // back.
    geometry.size = gx::GXLayout::RelativeGeometry{gx::GXPoint(size.width, size.height), sizeType, false};
    return geometry;
}

// How many closed docks of that width stand side by side in a row of that width (at least one, at most all).
int docksPerRow(float rowWidth, float dockWidth, int docks)
{
    // A row of n docks has only n - 1 gaps, so one gap is added to the row's width before
    // dividing. For a row of 620 and docks of 200, 624 / 204 truncates to 3, and three docks take
    // 608. The inner max keeps the upper bound from falling below the lower one, which std::clamp
    // requires.
    return std::clamp(int((rowWidth + kRowGap) / (dockWidth + kRowGap)), 1, std::max(1, docks));
}

// The area a board of that shape takes fitted whole into the frame.
float fittedArea(const gx::GXSize& board, float width, float height)
{
    if (board.width <= 0 || board.height <= 0 || width <= 0 || height <= 0)
        return 0;
    // The tighter side sets the scale. A board of 1000 by 500 in a frame of 800 by 600 scales by
    // 0.8, not 1.2, and covers 800 by 400, or 320000.
    const float scale = std::min(width / board.width, height / board.height);
    return board.width * board.height * scale * scale;
}
} // namespace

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
    for (gx::GXNode* node : {_topBar, _smallController1Container, _controllerSeparator, _smallController2Container})
        if (node)
            node->release();
}

void GameScreen_2Or3Players::_fillBindings(gx::extension::GXBBindings& bindings)
{
    StandardGameScreen::_fillBindings(bindings);
    auto* m = bindings.getMemberVariableAssigner();
    m->addMember("topBar", &_topBar);
    m->addMember("smallController1Container", &_smallController1Container);
    m->addMember("controllerSeparator", &_controllerSeparator);
    m->addMember("smallController2Container", &_smallController2Container);
}

// The argument is not used: the first call creates the docks for the whole table, and later calls
// stop at the _docks test.
void GameScreen_2Or3Players::addPlayer(kvdm::Player&)
{
    if (!_docks.empty() || !_game)
        return;
    kvdm::GameState& state = _game->getGameState();
    kvdm::Player* main = _mainPlayer();
    auto large = LargePlayerDockController::create(false);
    _docks.push_back(large);
    large->setPlayer(_game.get(), this, main);
    if (_contentsNode)
        _contentsNode->addChild(large->getRootNode(), 10);
    _placeLargeDock();
    _reorder(_topBar, 10);
    const size_t players = state.players().size();
    kvdm::Player* next = state.nextPlayer(*main);
    if (next && players >= 2)
        _addSmallDock(*next, _smallController1Container);
    if (players == 3 && next) {
        if (kvdm::Player* third = state.nextPlayer(*next))
            _addSmallDock(*third, _smallController2Container);
    } else {
        // Without a third dock the second container and the separator go. The loop works on the
        // members' addresses so that they end up null, which keeps the destructor from releasing
        // them again.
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
    // Without a container no dock is created, so _docks can be shorter than the number of players.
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

// The main dock stands at the bottom of the docks' column, right of the board,
// not at the contents' origin: there the combo drawer, which slides in from
// the left edge, would cover it whole, its chat button too, for every pick.
void GameScreen_2Or3Players::_placeLargeDock()
{
    gx::GXNode* root = _docks.empty() ? nullptr : _docks.front()->getRootNode();
    if (!root || !_contentsNode)
        return;
    // In contents 1024 wide, a dock 300 wide goes to x = 716 and ends 8 short of the right edge.
    root->setPosition(gx::GXPoint(_contentsNode->getContentSize().width - root->getContentSize().width - kEdge, 0));
}

void GameScreen_2Or3Players::_placeDocks()
{
    _placeLargeDock();
    // The containers are found through the docks' parents, so a small dock that is not attached is
    // passed over. The top edges of dock and container are kept together.
    for (size_t i = 1; i < _docks.size(); ++i) {
        gx::GXNode* node = _docks[i]->getRootNode();
        if (gx::GXNode* container = node->getParent())
            node->setPosition(gx::GXPoint(0, container->getContentSize().height - node->getContentSize().height));
    }
}

// The docks stay where they are and the players move through them: with A, B, C shown and B to
// play, the docks change to B, C, A. If the first dock already shows the current player, nothing
// is reassigned.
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
        // If the turn order ends early, the remaining docks keep the players they had.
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

// This screen has no chat button node of its own to offer, so callers must expect null.
gx::GXNode* GameScreen_2Or3Players::getChatButton() { return nullptr; }

// ---------------------------------------------------------------- more than three players

GameScreen_MoreThan3Players::~GameScreen_MoreThan3Players()
{
    // The controller holds plain pointers to the game and this screen, so it lets go of them
    // before the screen is destroyed.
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
    // Created here because its bindings must be in place before the screen loads; _didLoad
    // completes the pair.
    _actionButtons = ActionButtonsController::create();
    _actionButtons->prepareEmbeddedLoading(bindings);
}

void GameScreen_MoreThan3Players::_didLoad()
{
    _actionButtons->completeEmbeddedLoadingWithNode(nullptr);
    if (_chatButton)
        _chatButton->setVisible(false);
    StandardGameScreen::_didLoad();
    // What the band moves, as the file placed it beside the column.
    gx::GXNode* column = _stackedControllersContainer ? _stackedControllersContainer->getParent() : nullptr;
    // The order is relied upon: the column comes first, since _bandGivesLargerBoard reads the
    // front entry, and parents precede their children for _arrangeColumn. The geometry must be
    // copied now, because _arrangeBand overwrites the records. Nodes that are missing or have no
    // record are left out.
    for (gx::GXNode* node : {column, _stackedControllersContainer, _mapContainer, _modalPanelControllerContainer})
        if (gx::GXLayout* owner = node ? geometryOwner(node) : nullptr)
            _columnGeometry.emplace_back(node, *owner->findGeometry(node));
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
    // Counts down so that each dock is drawn over those after it: with five players the four
    // stacked docks get 5, 4, 3 and 2.
    int z = n;
    gx::GXObjectPtr<GameScreen_MoreThan3Players> self(this);
    // Walks the turn order once, ending when it comes back to the main player or gives null.
    for (kvdm::Player* p = state.nextPlayer(*main); p && p != main; p = state.nextPlayer(*p)) {
        auto dock = StackedPlayerController::create(false);
        _docks.push_back(dock);
        dock->setPlayer(_game.get(), this, p);
        dock->setExpandButtonVisible(true);
        dock->collapseIfExpanded(false);
        dock->setScoreButtonVisible(false);
        // A plain pointer, because a counted one held by the dock's callback would form a cycle
        // with _docks. The callback must therefore not run after the screen is gone. It is set
        // after the first collapse, which thus does not reach _onExpansion.
        GameScreen_MoreThan3Players* screen = this;
        dock->setExpansionCallback([screen](const gx::GXObjectPtr<StackedPlayerController>& d, bool opening,
                                            StackedPlayerController::EExpansionSequence phase) {
            screen->_onExpansion(d.get(), opening, int(phase));
        });
        _stackedControllersContainer->addChild(dock->getRootNode(), z--);
    }
    _arrangeForWindow();
    // _arrangeForWindow can return before it lays anything out, for example when too few
    // geometries were saved, so the docks are placed here in any case.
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

// Keeps at most one stacked dock open: when one starts to open, the others that are expanded
// collapse. A collapse reported back through this method has opening false and ends in the layout
// alone, so the calls do not chase each other. The main dock at index 0 is left out.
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
    if (_dockBand) {
        _layoutStackedBand();
        return;
    }
    const size_t n = _docks.size();
    float sum = 0;
    for (size_t i = 1; i < n; ++i)
        sum += _docks[i]->getRootNode()->getContentSize().height;
    const float height = _stackedControllersContainer->getContentSize().height;
    float gap = 0, total = sum;
    // _docks includes the main dock, so n docks mean n - 1 in the column and n - 2 gaps. With n =
    // 2 there is no gap, and the division below would be by zero.
    if (n != 2) {
        // The gaps share what is left after the docks and 80 units kept free. Four docks of 100 in
        // a height of 600 give (600 - 480) / 3 = 40, and the stack starts at y = 40. In a height
        // of 400 the result would be about -26.7, so the limit applies: the docks overlap by 5 and
        // start at 7.5.
        gap = std::max(-5.0f, (height - (sum + 80)) / float(n - 2));
        total = sum + gap * float(n - 2);
    }
    float y = (height - total) * 0.5f;
    // Positions grow upwards, so the next player's dock is the lowest of the column.
    for (size_t i = 1; i < n; ++i) {
        gx::GXNode* node = _docks[i]->getRootNode();
        node->ignoreAnchorPointForPosition(true);
        node->setPosition(gx::GXPoint(0, y));
        y += node->getContentSize().height + gap;
    }
}

// Rows from the top of the band, the next player first at the left; an
// open dock's drawer hangs from its banner down over the board.
void GameScreen_MoreThan3Players::_layoutStackedBand()
{
    const gx::GXSize band = _stackedControllersContainer->getContentSize();
    auto* first = dynamic_cast<StackedPlayerController*>(_docks[1].get());
    // Slots are measured by the closed size even while a dock is open, so opening one does not
    // push its neighbours aside.
    const gx::GXSize closed = first ? first->getCollapsedSize() : _docks[1]->getRootNode()->getContentSize();
    const int others = int(_docks.size()) - 1;
    const int perRow = docksPerRow(band.width, closed.width, others);
    for (int i = 0; i < others; ++i) {
        gx::GXNode* node = _docks[size_t(i) + 1]->getRootNode();
        const int row = i / perRow;
        // The last row may be shorter and is centred by itself. In a band 620 wide with closed
        // docks of 200, four docks make a row of three from x = 6 and a single one at x = 210.
        const int inRow = std::min(perRow, others - row * perRow);
        const float rowWidth = float(inRow) * closed.width + float(inRow - 1) * kRowGap;
        const float x = (band.width - rowWidth) * 0.5f + float(i % perRow) * (closed.width + kRowGap);
        const float top = band.height - float(row) * (closed.height + kRowGap);
        node->ignoreAnchorPointForPosition(true);
        // The top edge is fixed and the dock's present height subtracted, which makes an open dock
        // grow downwards.
        node->setPosition(gx::GXPoint(x, top - node->getContentSize().height));
    }
}

// The window's shape decides; the permanent combo column keeps the docks in theirs.
void GameScreen_MoreThan3Players::_arrangeForWindow()
{
    if (!_contentsNode || !_map || !_mapContainer || !_stackedControllersContainer || _docks.size() < 2 ||
        _columnGeometry.size() < 3)
        return;
    const gx::GXSize window = _contentsNode->getContentSize();
    // Differences below one unit in both directions count as the same window and keep the present
    // arrangement.
    if (window.width <= 0 || window.height <= 0 ||
        (std::abs(window.width - _arrangedFor.width) < 1 && std::abs(window.height - _arrangedFor.height) < 1))
        return;
    _arrangedFor = window;
    const float band = _bandHeight(window.width);
    const bool wasBand = _dockBand;
    _dockBand = !(_permanentColumn && *_permanentColumn) && _bandGivesLargerBoard(window, band);
    // The band is set again for each new window size, since its number of rows may change. The
    // column's saved geometry needs restoring only when a band has replaced it.
    if (_dockBand)
        _arrangeBand(band);
    else if (wasBand)
        _arrangeColumn();
    layoutStackedPlayers();
}

// Rows of closed docks across the room right of the player's column.
float GameScreen_MoreThan3Players::_bandHeight(float width) const
{
    auto* dock = dynamic_cast<StackedPlayerController*>(_docks[1].get());
    const gx::GXSize closed = dock ? dock->getCollapsedSize() : gx::GXSize();
    // A height of 0 means that no band is possible; _bandGivesLargerBoard refuses it.
    if (closed.width <= 0 || closed.height <= 0)
        return 0;
    // Must match the width that _arrangeBand gives the container, or _layoutStackedBand would
    // break the rows differently from what the height was counted for.
    const float room = width - _mapContainer->getPositionX() - kDockMargin;
    const int others = int(_docks.size()) - 1;
    const int perRow = docksPerRow(room, closed.width, others);
    // Rounds up: five docks at three per row give (5 + 2) / 3 = 2 rows.
    const int rows = (others + perRow - 1) / perRow;
    return float(rows) * closed.height + float(rows - 1) * kRowGap;
}

// Beside the column the board reaches to the column's place; below the band,
// to the window's right edge.
bool GameScreen_MoreThan3Players::_bandGivesLargerBoard(const gx::GXSize& window, float bandHeight) const
{
    const auto& [column, geometry] = _columnGeometry.front();
    // The front entry is the column only if its record was found when loading, so this is checked
    // before its position is used.
    if (bandHeight <= 0 || column != _stackedControllersContainer->getParent() || !geometry.position)
        return false;
    // Taken from the saved geometry, not from the node, which stands elsewhere while the band is
    // in use.
    const float columnLeft =
        gx::extension::getAbsolutePosition(geometry.position->value, geometry.position->type, window, 1.0f).x;
    const float left = _mapContainer->getPositionX();
    const gx::GXSize board = _map->getBoardSize();
    const float beside = fittedArea(board, columnLeft - kEdge - left, window.height - 2 * kEdge);
    // Subtracts the same margins as the frame in _arrangeBand, so the two must change together.
    // Take a window of 1024 by 768, left 100, column at 800, a band of 60 and a 3:2 board: beside
    // the column it fits at about 692 by 461, below the band at about 916 by 611, and the band
    // wins.
    const float below =
        fittedArea(board, window.width - kEdge - left, window.height - bandHeight - kBandTop - kDockMargin - kEdge);
    // Equal areas keep the column.
    return below > beside;
}

// The column's node spans the room right of the player's column, the docks'
// container its top rows, and the board and the modal panel the rest.
void GameScreen_MoreThan3Players::_arrangeBand(float bandHeight)
{
    const float left = _mapContainer->getPositionX();
    // The parent comes first, because the container's width is a percentage of it and is worked
    // out at once.
    applyGeometry(_stackedControllersContainer->getParent(),
                  placed(gx::GXPoint(left, 0), gx::extension::kGXBPositionTypeRelativeBottomLeft,
                         gx::GXSize(left + kDockMargin, 0), gx::extension::kGXBSizeTypeRelativeContainer));
    applyGeometry(_stackedControllersContainer,
                  placed(gx::GXPoint(0, bandHeight + kBandTop), gx::extension::kGXBPositionTypeRelativeTopLeft,
                         gx::GXSize(100, bandHeight), gx::extension::kGXBSizeTypeHorizontalPercent));
    // These amounts are taken off the parent's size. With a height of 768 and a band of 124, the
    // band runs from 628 to 752, while the board's frame starts at 8, is 616 high and ends at 624,
    // one dock margin below it.
    const gx::GXSize frame(left + kEdge, bandHeight + kBandTop + kDockMargin + kEdge);
    for (gx::GXNode* node : {_mapContainer, _modalPanelControllerContainer})
        applyGeometry(node, placed(gx::GXPoint(left, kEdge), gx::extension::kGXBPositionTypeRelativeBottomLeft, frame,
                                   gx::extension::kGXBSizeTypeRelativeContainer));
}

// Going through the entries in saved order places the column before the container that is measured
// against it.
void GameScreen_MoreThan3Players::_arrangeColumn()
{
    for (const auto& [node, geometry] : _columnGeometry)
        applyGeometry(node, geometry);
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
    // If the main dock already shows the current player, the assignments stay and only the other
    // docks close.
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
            // Stops at the first gap in the turn order, since the next step would dereference p.
            if (!p || !d)
                break;
            d->setPlayer(_game.get(), this, p);
            d->setScoreButtonVisible(false);
        }
    }
    // Runs in both cases, so the buttons follow the turn even when no dock changed its player.
    _updateActionButtons();
}

void GameScreen_MoreThan3Players::onWaitingForPlayer(const VRN::Notification& notification)
{
    StandardGameScreen::onWaitingForPlayer(notification);
    gx::GXObjectPtr<GameScreen_MoreThan3Players> keep(this);
    // The update goes through the animation queue instead of being called here, and the captured
    // reference keeps the screen alive until it runs.
    if (_queue)
        _queue->queueInstant([keep](const gx::AnimationPtr&) { keep->_updateActionButtons(); }, true);
}

void GameScreen_MoreThan3Players::showModalMessage(const std::string& text, const kvdm::Player* player)
{
    if (!_modalPanelControllerContainer) {
        StandardGameScreen::showModalMessage(text, player);
        return;
    }
    // Created once and then reused: while it exists, further calls change only the text, so the
    // rotation chosen for the first player stays.
    if (!_modalMessage) {
        _modalMessage = ModalMessageController::create(true);
        gx::GXNode* node = _modalMessage->getRootNode();
        // Here the anchor does count for the position, so the centre of the message lands on the
        // centre of the container and is also the pivot for the rotation.
        node->ignoreAnchorPointForPosition(false);
        node->setAnchorPoint(gx::GXPoint(0.5f, 0.5f));
        node->setRotation(player ? float(getRotationForPlayer(*player)) : 0.0f);
        const gx::GXSize size = _modalPanelControllerContainer->getContentSize();
        node->setPosition(gx::GXPoint(size.width / 2, size.height / 2));
        _modalPanelControllerContainer->addChild(node);
        gx::GXObjectPtr<GameScreen_MoreThan3Players> keep(this);
        _queue->queueLambda(
            [keep](const gx::AnimationPtr& animation) {
                // The stacked docks are hidden while the main dock at index 0 stays visible.
                for (size_t i = 1; i < keep->_docks.size(); ++i)
                    keep->_docks[i]->getRootNode()->setVisible(false);
                gx::AnimationPtr held = animation;
                // The message may have been dropped before this step runs; the animation must
                // still be finished, or its step in the queue would stay open.
                if (!keep->_modalMessage) {
                    animation->finish();
                    return;
                }
                // The step ends only when the message calls back, and the captured pointer keeps
                // the animation alive until then.
                keep->_modalMessage->show([held](ModalMessageController*) { held->finish(); });
            },
            [](const gx::AnimationPtr&) {}, false, true);
    }
    _modalMessage->setText(text);
}

} // namespace kvapp
