// The statistics panel: its columns, their combo tables and the slide.
#include "kvingame/endofgame/GameStatsPanelController.h"

#include "kvingame/pieces/RacePowerComboLayer.h"

#include "kvdm/EndOfGameOutcome.h"
#include "kvdm/Game.h"
#include "kvdm/GameBox.h"
#include "kvdm/GameState.h"
#include "kvdm/GameStatistics.h"
#include "kvdm/Player.h"

#include "gx/GXActionEase.h"
#include "gx/GXActionInstant.h"
#include "gx/GXActionInterval.h"
#include "gx/GXDirector.h"
#include "gx/GXLabelTTF.h"
#include "gx/GXPropertyActions.h"
#include "gx/GXRGBAProtocol.h"
#include "gx/GXSprite.h"
#include "gx/GXSpriteFrame.h"
#include "gx/GXTextureCache.h"
#include "gxmanagers/AvatarManager.h"
#include "gxext/scroll/GXTableView.h"

#include <VRN/Exception.h>
#include <VRN/PlayerColor.h>
#include <sound/SoundManager.h>

#include <boost/log/trivial.hpp>

#include <algorithm>

namespace kvapp {

using namespace gx;
using gx::extension::AvatarProfile;

namespace {

// Both tables share one order: entry i in each belongs to the same player colour. The lookups
// below accept 0 to 4, so the two must keep five entries.
const gxColor3B kBright[] = {{98, 198, 0}, {255, 25, 0}, {253, 237, 111}, {0, 132, 255}, {221, 28, 177}};
const gxColor3B kLight[] = {{224, 233, 108}, {254, 179, 179}, {255, 249, 194}, {139, 213, 255}, {250, 162, 255}};

// A missing profile, a profile without colour and an index outside 0 to 4 all end up as colour 0.
int colorIndexOf(const std::shared_ptr<AvatarProfile>& avatar)
{
    const int index = avatar && avatar->color ? avatar->color->getIndex() : 0;
    return index < 0 || index > 4 ? 0 : index;
}

void setStatsText(GXNode* node, const std::string& text)
{
    if (auto* label = dynamic_cast<GXLabelProtocol*>(node))
        label->setString(text.c_str());
}

// Gives an empty string for a null node or one that is not a label, so callers need no test of
// their own.
std::string textOf(GXNode* node)
{
    auto* label = dynamic_cast<GXLabelProtocol*>(node);
    return label ? std::string(label->getString()) : std::string();
}

void setColor(GXNode* node, const gxColor3B& color)
{
    if (auto* rgba = dynamic_cast<GXRGBAProtocol*>(node))
        rgba->setColor(color);
}

// Looks for the name among the loaded sprite frames first and then as an image file, which becomes
// a frame covering its whole texture. If both fail, the old picture stays and a warning is logged.
void showPicture(GXNode* node, const std::string& name)
{
    auto* sprite = dynamic_cast<GXSprite*>(node);
    if (!sprite)
        return;
    GXSpriteFrame* frame = GXSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName(name.c_str());
    if (!frame)
        if (GXTexture2D* texture = GXTextureCache::sharedTextureCache()->addImage(name.c_str()))
            frame = GXSpriteFrame::createWithTexture(texture, GXRect(GXPoint(), texture->getContentSize()));
    if (frame)
        sprite->setDisplayFrame(frame);
    else
        BOOST_LOG_TRIVIAL(warning) << "GameStatsPanelController - no picture " << name;
}

// Meant for destructors: the list holds copies of the pointers, so the members keep their old
// values after the release. Null entries are skipped.
void releaseAll(std::initializer_list<GXNode*> nodes)
{
    for (GXNode* node : nodes)
        if (node)
            node->release();
}

} // namespace

// Takes an out-of-range index as 0. ComboStatsCell::setup relies on this, since the difference it
// passes can be negative.
gxColor3B statsBrightColor(int colorIndex) { return kBright[colorIndex < 0 || colorIndex > 4 ? 0 : colorIndex]; }
gxColor3B statsLightColor(int colorIndex) { return kLight[colorIndex < 0 || colorIndex > 4 ? 0 : colorIndex]; }

// ---------------------------------------------------------------- one row

ComboStatsCell* ComboStatsCell::create()
{
    // The cell is handed back autoreleased. Whoever wants to keep it must retain it or give it to
    // a parent or table before the pool is drained.
    auto* cell = new ComboStatsCell();
    cell->autorelease();
    return cell;
}

ComboStatsCell::~ComboStatsCell()
{
    releaseAll({_lightEffect, _comboContainer, _minScoreLabel, _maxScoreLabel, _scoreLabel, _nbTurnsLabel});
}

void ComboStatsCell::_fillBindings(gx::extension::GXBBindings& bindings)
{
    auto* members = bindings.getMemberVariableAssigner();
    members->addMember("lightEffect", &_lightEffect);
    members->addMember("comboContainer", &_comboContainer);
    members->addMember("minScoreLabel", &_minScoreLabel);
    members->addMember("maxScoreLabel", &_maxScoreLabel);
    members->addMember("scoreLabel", &_scoreLabel);
    members->addMember("nbTurnsLabel", &_nbTurnsLabel);
    // The timer has its own nodes inside this cell's layout. It must exist before it can add its
    // names to the same bindings, and onLayoutLoaded finishes its loading once the nodes are
    // there.
    gx::extension::TimerIndicatorController::create(_timerIndicator);
    _timerIndicator->prepareEmbeddedLoading(bindings);
}

void ComboStatsCell::onLayoutLoaded(GXNode*)
{
    if (_timerIndicator)
        _timerIndicator->completeEmbeddedLoading();
}

// Reads back what the labels show, by the keys min, max, score and turns. Another key gives an
// empty string.
std::string ComboStatsCell::getText(const std::string& which) const
{
    if (which == "min")
        return textOf(_minScoreLabel);
    if (which == "max")
        return textOf(_maxScoreLabel);
    if (which == "score")
        return textOf(_scoreLabel);
    return which == "turns" ? textOf(_nbTurnsLabel) : std::string();
}

// The table hands used cells back, so every label, the light, the picture and the time are written
// anew on each call. Nothing may be left as the previous row had it.
void ComboStatsCell::setup(const kvdm::GameBox& box, const kvdm::ComboStatistics* stats, const VRN::PlayerColor* color,
                           bool showLight, bool showTime)
{
    if (_lightEffect) {
        const int defaultIndex = color && color->getSet() ? color->getSet()->getDefaultColorIndex() : 0;
        // The index is counted from the set's default colour: index 7 in a set whose default is 5
        // gives 2, {253, 237, 111}. Without a colour entry 0 is used.
        setColor(_lightEffect, statsBrightColor(color ? color->getIndex() - defaultIndex : 0));
        _lightEffect->setVisible(showLight);
    }
    // Worst and best turn are asked for once there is at least one turn; before that both labels
    // show 0. Without statistics the total and the turn count are 0 as well.
    const bool scored = stats && !stats->scorePerTurn.empty();
    setStatsText(_minScoreLabel, std::to_string(scored ? stats->worstTurnScore() : 0));
    setStatsText(_maxScoreLabel, std::to_string(scored ? stats->bestTurnScore() : 0));
    setStatsText(_scoreLabel, std::to_string(stats ? stats->totalScore() : 0));
    setStatsText(_nbTurnsLabel, std::to_string(stats ? stats->turnsPlayed() : 0));
    // The old layer was built from a raw pointer to _combo, so it leaves the tree and is dropped
    // before the combo is reset.
    if (_comboLayer)
        _comboLayer->removeFromParentAndCleanup(true);
    _comboLayer = nullptr;
    _combo.reset();
    // Making the combo can throw. The numbers are already written at this point, so a failure
    // costs the row its picture and nothing else.
    try {
        if (stats)
            _combo = kvdm::RacePowerCombo::make(box, stats->comboId);
    } catch (const VRN::Exception& e) {
        // A combo the box does not know (another box's save) keeps its numbers, without a picture.
        BOOST_LOG_TRIVIAL(warning) << "ComboStatsCell - " << e.message();
    } catch (const std::exception& e) {
        BOOST_LOG_TRIVIAL(warning) << "ComboStatsCell - " << e.what();
    }
    if (_combo && _comboContainer)
        _comboLayer = RacePowerComboLayer::create(_combo.get());
    if (_comboLayer) {
        _comboLayer->ignoreAnchorPointForPosition(true);
        // Scaled to the container about its corner, so it stays inside the row.
        _comboLayer->setAnchorPoint(GXPoint(0, 0));
        _comboLayer->setPosition(GXPoint(0, 0));
        const GXSize room = _comboContainer->getContentSize(), size = _comboLayer->getContentSize();
        // The smaller of the two ratios lets the picture fit both ways: a layer of 400 by 200 in a
        // room of 200 by 50 is scaled by 0.25, to 100 by 50. An empty size would divide by zero,
        // so it keeps its scale.
        if (size.width > 0 && size.height > 0)
            _comboLayer->setScale(std::min(room.width / size.width, room.height / size.height));
        _comboContainer->addChild(_comboLayer.get());
    }
    // The value -1 is passed when the row has no time to show, which also clears the time of a
    // reused cell.
    if (_timerIndicator && _timerIndicator->isLoaded())
        _timerIndicator->setRemainingTime(showTime && stats ? int(stats->elapsedActivationTime) : -1, false);
}

// ---------------------------------------------------------------- one column

gx::GXObjectPtr<PlayerStatsPanelController> PlayerStatsPanelController::create(
    const kvdm::GameBox& box, const kvdm::PlayerOutcome& result, std::shared_ptr<AvatarProfile> avatar,
    const std::shared_ptr<kvdm::PlayerStatistics>& statistics, const kvdm::Player* defender,
    std::shared_ptr<AvatarProfile> defenderAvatar, gx::extension::PresenceManager* presenceManager)
{
    auto column =
        gx::GXObjectPtr<PlayerStatsPanelController>::adopt(new PlayerStatsPanelController(box, presenceManager));
    // Avatar and statistics are in place before _fill, because the table it makes asks this column
    // for its rows straight away. _fill itself follows the load, since it writes to the bound
    // nodes.
    column->_avatar = std::move(avatar);
    column->_playerStatistics = statistics;
    column->load("PlayerStatsPanelController");
    column->_fill(result, defender, defenderAvatar);
    return column;
}

// The table has this column as a raw data source, and the node tree may hold the table longer than
// the column lives. The source is cleared first so the table cannot call into a destroyed object.
PlayerStatsPanelController::~PlayerStatsPanelController()
{
    if (_combosTableView)
        _combosTableView->setDataSource(nullptr);
    releaseAll({_topLightEffect, _bottomLightEffect, _coloredMarker, _winnerSupport, _avatarPortrait, _playerName,
                _score, _defenderContainer, _defenderPortrait, _defenderName, _combosTablePlace, _combosTableView});
}

void PlayerStatsPanelController::_fillBindings(gx::extension::GXBBindings& bindings)
{
    auto* members = bindings.getMemberVariableAssigner();
    // The layout's combosTableView is a mere placeholder and is bound to _combosTablePlace. The
    // real table is created in _makeTable and kept in _combosTableView.
    const std::pair<const char*, GXNode**> named[] = {{"topLightEffect", &_topLightEffect},
                                                      {"bottomLightEffect", &_bottomLightEffect},
                                                      {"coloredMarker", &_coloredMarker},
                                                      {"winnerSupport", &_winnerSupport},
                                                      {"avatarPortrait", &_avatarPortrait},
                                                      {"playerName", &_playerName},
                                                      {"score", &_score},
                                                      {"defenderContainer", &_defenderContainer},
                                                      {"defenderPortrait", &_defenderPortrait},
                                                      {"defenderName", &_defenderName},
                                                      {"combosTableView", &_combosTablePlace}};
    for (const auto& [name, member] : named)
        members->addMember(name, member);
    _presenceIndicator.bindMemberVariables(bindings);
}

void PlayerStatsPanelController::_didLoad() { _presenceIndicator.hide(); }

// Looks a bound node up by its layout name. The result is null for an unknown name or a node that
// is not there, such as winnerSupport in a column whose ranking is not 1. The combo table and its
// placeholder are not in the list.
GXNode* PlayerStatsPanelController::getNode(const std::string& name) const
{
    const std::pair<const char*, GXNode*> named[] = {{"topLightEffect", _topLightEffect},
                                                     {"bottomLightEffect", _bottomLightEffect},
                                                     {"coloredMarker", _coloredMarker},
                                                     {"winnerSupport", _winnerSupport},
                                                     {"avatarPortrait", _avatarPortrait},
                                                     {"playerName", _playerName},
                                                     {"score", _score},
                                                     {"defenderContainer", _defenderContainer},
                                                     {"defenderPortrait", _defenderPortrait},
                                                     {"defenderName", _defenderName}};
    for (const auto& [key, node] : named)
        if (name == key)
            return node;
    return nullptr;
}

void PlayerStatsPanelController::_fill(const kvdm::PlayerOutcome& result, const kvdm::Player* defender,
                                       const std::shared_ptr<AvatarProfile>& defenderAvatar)
{
    const int index = colorIndexOf(_avatar);
    setColor(_topLightEffect, statsBrightColor(index));
    setStatsText(_playerName, result.player ? result.player->name() : std::string());
    setColor(_playerName, statsLightColor(index));
    // The support stays for ranking 1 alone. Elsewhere it leaves the tree, its reference is given
    // back and the member is cleared, since the destructor would otherwise release it a second
    // time.
    if (result.ranking != 1 && _winnerSupport) {
        _winnerSupport->removeFromParentAndCleanup(true);
        _winnerSupport->release();
        _winnerSupport = nullptr;
    }
    // A player without a colour keeps the marker picture from the layout.
    if (_avatar && _avatar->color)
        showPicture(_coloredMarker, "End-banner-" + _avatar->color->getName() + ".png");
    setStatsText(_score, std::to_string(result.score));
    _requestPortrait(_avatarPortrait, _avatar);
    _makeTable();
    _fillDefender(defender, defenderAvatar);
}

// Shows the player whom this one attacked most. If the player or the profile is missing, the whole
// block is hidden and the bottom light keeps the layout's colour. The block is made visible after
// its contents are set.
void PlayerStatsPanelController::_fillDefender(const kvdm::Player* defender,
                                               const std::shared_ptr<AvatarProfile>& avatar)
{
    if (!_defenderContainer)
        return;
    if (!defender || !avatar) {
        _defenderContainer->setVisible(false);
        return;
    }
    const int index = colorIndexOf(avatar);
    setStatsText(_defenderName, defender->name());
    setColor(_defenderName, statsLightColor(index));
    setColor(_bottomLightEffect, statsBrightColor(index));
    _requestPortrait(_defenderPortrait, avatar);
    _defenderContainer->setVisible(true);
}

void PlayerStatsPanelController::_requestPortrait(GXNode* portrait, const std::shared_ptr<AvatarProfile>& avatar)
{
    if (!portrait || !avatar)
        return;
    // Hidden before the request goes out, so that an answer given inside the call is not undone by
    // it.
    portrait->setVisible(false);
    // The answer may come after the column is gone. The lambda holds the node itself and uses
    // nothing of the column.
    GXObjectPtr<GXNode> keep(portrait);
    avatar->requestAvatar(
        [keep](std::shared_ptr<const AvatarProfile>, GXSpriteFrame* frame, const std::string&) {
            auto* sprite = dynamic_cast<GXSprite*>(keep.get());
            if (sprite && frame)
                sprite->setDisplayFrame(frame);
            // Shown again even when no frame came, so a failed request leaves the layout's picture
            // rather than a gap.
            keep->setVisible(true);
        },
        "avatars-round-mask.png", true);
}

// A first cell is loaded just to measure it and is then left to the autorelease pool. The size has
// to be known before the table exists, because the table gets it from cellSizeForTable.
void PlayerStatsPanelController::_makeTable()
{
    ComboStatsCell* prototype = ComboStatsCell::create();
    prototype->load("ComboStatsCell");
    _cellSize = prototype->getContentSize();
    // A layout without the placeholder, or with one outside the tree, gets no table.
    // _combosTableView then stays unset and the destructor skips it.
    if (!_combosTablePlace || !_combosTablePlace->getParent())
        return;
    // The table takes the place the layout marks for it.
    auto* table = gx::extension::GXTableView::create(this, _combosTablePlace->getContentSize());
    table->setPosition(_combosTablePlace->getPosition());
    // The table carries the name the layout uses for the placeholder, so a search by name has to
    // tell the two apart.
    table->setAssignedName("combosTableView");
    _combosTablePlace->getParent()->addChild(table);
    _combosTablePlace->setVisible(false);
    _combosTableView = table;
    // This reference is the column's own, next to the parent's, and is given back in the
    // destructor.
    _combosTableView->retain();
    // The order is set before the rows are loaded, so that row 0 comes out at the top.
    _combosTableView->setVerticalFillOrder(gx::extension::FillTopDown);
    _combosTableView->reloadData();
}

GXSize PlayerStatsPanelController::cellSizeForTable(gx::extension::GXTableView*) { return _cellSize; }

// A player without statistics has an empty table.
unsigned int PlayerStatsPanelController::numberOfCellsInTableView(gx::extension::GXTableView*)
{
    return _playerStatistics ? unsigned(_playerStatistics->combos.size()) : 0u;
}

gx::extension::GXTableViewCell* PlayerStatsPanelController::tableCellAtIndex(gx::extension::GXTableView* table,
                                                                             unsigned int idx)
{
    // The same limit as in numberOfCellsInTableView, checked again because idx is used directly on
    // the vector.
    if (!_playerStatistics || idx >= _playerStatistics->combos.size())
        return nullptr;
    // A cell that scrolled out of view is used again if there is one. The cast gives null for no
    // cell or one of another class, and a new one is then loaded.
    auto* cell = dynamic_cast<ComboStatsCell*>(table->dequeueCell());
    if (!cell) {
        cell = ComboStatsCell::create();
        cell->load("ComboStatsCell");
    }
    // Only local humans' combos have a meaningful active time.
    const bool showTime = _avatar && _avatar->human && !_avatar->user;
    // The light is on in every row but the first. The combo is passed as a raw pointer and may be
    // null, which setup shows as zeros without a picture.
    cell->setup(_gameBox, _playerStatistics->combos[idx].get(), _avatar ? _avatar->color : nullptr, idx != 0, showTime);
    return cell;
}

// ---------------------------------------------------------------- the panel

gx::GXObjectPtr<GameStatsPanelController>
GameStatsPanelController::create(const std::shared_ptr<kvdm::Game>& game,
                                 const std::shared_ptr<kvdm::GameStatistics>& statistics, const AvatarList& avatars,
                                 gx::extension::PresenceManager* presenceManager)
{
    // Without a game or statistics there is no panel. The caller gets an empty pointer and has to
    // test it.
    if (!statistics || !game)
        return {};
    auto panel = gx::GXObjectPtr<GameStatsPanelController>::adopt(new GameStatsPanelController());
    // _didLoad builds the columns out of these fields, so they are filled before the load.
    panel->_game = game;
    panel->_statistics = statistics;
    panel->_avatars = avatars;
    panel->_presenceManager = presenceManager;
    panel->load("GameStatsPanelController");
    return panel;
}

GameStatsPanelController::~GameStatsPanelController() { releaseAll({_playerStatsControllersContainer}); }

void GameStatsPanelController::_fillBindings(gx::extension::GXBBindings& bindings)
{
    bindings.getMemberVariableAssigner()->addMember("playerStatsControllersContainer",
                                                    &_playerStatsControllersContainer);
}

// Profiles are indexed by seat. A negative seat or one beyond the list gives null, which the
// columns accept.
std::shared_ptr<AvatarProfile> GameStatsPanelController::_avatarOf(int seat) const
{
    return seat >= 0 && size_t(seat) < _avatars.size() ? _avatars[size_t(seat)] : nullptr;
}

void GameStatsPanelController::_didLoad()
{
    if (GXNode* root = getRootNode())
        root->setAssignedName("statsPanel");
    const kvdm::GameState& state = _game->getGameState();
    auto outcome = state.endOfGameOutcome();
    const kvdm::GameBox* box = _game->getGameBox();
    // A game without an outcome or a box leaves the panel loaded but without columns.
    if (!outcome || !box)
        return;
    for (const auto& result : outcome->results()) {
        if (!result || !result->player)
            continue;
        // The seat, and not the place in the results, is what finds the statistics and the
        // profile. The columns themselves follow the order of the results.
        const int seat = result->player->seat();
        auto statistics = _statistics->playerStatistics(seat);
        const kvdm::Player* defender = nullptr;
        std::shared_ptr<AvatarProfile> defenderAvatar;
        // Without statistics the pair is (-1, 0), which fails the test below, and the column hides
        // its defender block.
        const auto [index, count] = statistics ? statistics->mostAttackedPlayer() : std::pair<int, int32_t>(-1, 0);
        // A count for a seat the state does not have (a damaged save) names nobody.
        if (index >= 0 && count > 0 && size_t(index) < state.players().size()) {
            // A borrowed pointer. The column reads the name from it while it is being filled and
            // does not keep it.
            defender = state.players()[size_t(index)].get();
            defenderAvatar = _avatarOf(index);
        }
        _columns.push_back(PlayerStatsPanelController::create(*box, *result, _avatarOf(seat), statistics, defender,
                                                              defenderAvatar, _presenceManager));
    }
    _layoutColumns();
}

// Sets the columns side by side with equal gaps between them and at both edges. In an area of 1000
// by 400, three columns of 400 by 500 get scale 0.8 from the height. They take 960 in width,
// leaving 40 for four gaps of 10, and stand at x = 10, 340 and 670.
void GameStatsPanelController::_layoutColumns()
{
    GXNode* container = _playerStatsControllersContainer;
    if (!container || _columns.empty())
        return;
    const GXSize area = container->getContentSize();
    float sum = 0, tallest = 0;
    for (const auto& column : _columns) {
        sum += column->getRootNode()->getContentSize().width;
        tallest = std::max(tallest, column->getRootNode()->getContentSize().height);
    }
    // Columns shrink together when the window is too small for them.
    float scale = 1.0f;
    if (tallest > area.height && tallest > 0)
        scale = area.height / tallest;
    // Tested after the height with the scale found so far. The new scale is smaller than the old
    // one, so the height still fits; the columns then fill the width and the gap is 0.
    if (sum * scale > area.width && sum > 0)
        scale = area.width / sum;
    const float gap = (area.width - sum * scale) / float(_columns.size() + 1);
    float x = gap;
    for (size_t i = 0; i < _columns.size(); ++i) {
        // Dividers stand in the middle of the gap before each column except the first: at 335 and
        // 665 in the example above.
        if (i > 0)
            _addDivider(x - gap / 2);
        GXNode* root = _columns[i]->getRootNode();
        // The position then means the bottom left corner, which the sums for x rely on, and
        // scaling happens about that corner.
        root->ignoreAnchorPointForPosition(true);
        root->setAnchorPoint(GXPoint(0, 0));
        root->setScale(scale);
        root->setPosition(GXPoint(x, 0));
        container->addChild(root);
        // The content size does not include the scale, so the scale is applied here as it was in
        // the sum.
        x += root->getContentSize().width * scale + gap;
    }
}

// x is the middle of the divider. The picture is stretched to the container's full height, by 4
// for a picture of 100 in a container of 400. Without the picture the gap stays bare.
void GameStatsPanelController::_addDivider(float x)
{
    GXNode* container = _playerStatsControllersContainer;
    GXSprite* divider = GXSprite::create("Stat-divide-verti.png");
    if (!divider)
        return;
    divider->ignoreAnchorPointForPosition(false);
    divider->setAnchorPoint(GXPoint(0.5f, 0));
    divider->setPosition(GXPoint(x, 0));
    if (divider->getContentSize().height > 0)
        divider->setScaleY(container->getContentSize().height / divider->getContentSize().height);
    // The negative order draws the divider behind the columns.
    container->addChild(divider, -10);
}

// Slides the panel in from beyond the right edge of the window to the middle of the container.
// Without a root or a container it returns without calling the completion.
void GameStatsPanelController::open(GXNode* container, Completion completion)
{
    GXNode* root = getRootNode();
    if (!root || !container)
        return;
    root->ignoreAnchorPointForPosition(false);
    root->setAnchorPoint(GXPoint(0.5f, 0.5f));
    const GXSize area = container->getContentSize();
    const GXPoint target(area.width / 2, area.height / 2);
    // A room smaller than the panel gets the panel shrunk to it, whole.
    const GXSize own = root->getContentSize();
    // Never scaled above 1. A panel of 1000 by 600 in a container of 800 by 600 gets 0.8 from the
    // width.
    if (own.width > 0 && own.height > 0)
        root->setScale(std::min(1.0f, std::min(area.width / own.width, area.height / own.height)));
    const GXSize window = GXDirector::sharedDirector()->getWinSize();
    // The panel is placed by its centre, so half its width past the window's right edge puts it
    // out of sight: x = 1400 for a window of 1000 and a panel of 800. The point is converted to
    // the container's coordinates and kept, as close slides back to it.
    _closedPosition =
        container->convertToNodeSpace(GXPoint(window.width + root->getContentSize().width / 2, window.height / 2));
    root->setPosition(_closedPosition);
    container->addChild(root, 100);
    // The value play returns sets the length of the slide, so sound and movement go together.
    const float d =
        VRN::SoundManager::getInstance()->play("DrawerOpen", VRN::SoundManager::kDefaultCategory, false, false);
    // The action holds the panel until the slide is over, even if the caller lets go of it in the
    // meantime.
    gx::GXObjectPtr<GameStatsPanelController> self(this);
    root->runAction(GXSequence::createWithTwoActions(GXEaseOut::create(GXMoveTo::create(d, target), 2.0f),
                                                     GXCallLambda::create([self, completion] {
                                                         if (completion)
                                                             completion(self);
                                                     })));
}

// Needs an earlier open, which sets _closedPosition. Without a root it returns without calling the
// completion.
void GameStatsPanelController::close(Completion completion)
{
    GXNode* root = getRootNode();
    if (!root)
        return;
    const float d =
        VRN::SoundManager::getInstance()->play("DrawerClose", VRN::SoundManager::kDefaultCategory, false, false);
    // Taken before the actions are stopped: the opening slide may hold the last reference to the
    // panel, and stopping it gives that up.
    gx::GXObjectPtr<GameStatsPanelController> self(this);
    // Ends an opening slide that is still running, so two movements do not pull at the panel. The
    // completion given to open is then not called.
    root->stopAllActions();
    root->runAction(
        GXSequence::createWithTwoActions(GXMoveTo::create(d, _closedPosition), GXCallLambda::create([self, completion] {
                                             // The panel is out of the tree before the completion
                                             // runs, so the callback finds the container without
                                             // it.
                                             self->getRootNode()->removeFromParentAndCleanup(true);
                                             if (completion)
                                                 completion(self);
                                         })));
}

} // namespace kvapp
