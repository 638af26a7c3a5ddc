/*
 * Shows the lobby's open games in a table with the players seated in the selected one, and takes
 * the local player through joining it. setOpenGames replaces the stored list, the table asks back
 * for its cells, and a touch puts a game id in _selected, from which _updateView derives the
 * button and the player strip. A join runs from the click through an optional password box,
 * prepareGame on the delegate, authentication and lobbyJoinGame, and its answer ends in
 * joinAnswered. _joining spans that stretch and keeps the button disabled. The server's news of a
 * created game comes separately, through the OnlineGamesManager listener that detach removes.
 */
#include "kvonline/arena/OnlineArenaJoinPanel.h"
#include "kvonline/mode/OnlineGamePreparation.h"
#include "kvoffline/ExpansionsPanelController.h"

#include "onlineui/games/OnlineGamesManager.h"
#include "onlineui/players/PlayerIndicators.h"
#include "onlineui/session/UISession.h"

#include "analytics/Tracker.h"
#include "groundfloor/GXSmartLayer.h"
#include "groundfloor/MessageBoxController.h"
#include "onlineui/players/TimerIndicatorController.h"
#include "gx/GXLabelTTF.h"
#include "gx/GXOperationPool.h"
#include "gx/GXSprite.h"
#include "gx/GXSpriteFrame.h"
#include "gx/GXStringPool.h"
#include "gx/GXTooltip.h"
#include "gxext/controls/GXControlButton.h"

#include "kvdm/GameOptions.h"

#include <webservices/Authentication.h>

#include <VRN/StringUtils.h>

#include <utf8.h>

#include <algorithm>
#include <iterator>

namespace kvapp {

using gx::extension::GXControlButton;
using gx::extension::GXControlEvent;
using gx::extension::GXTableView;
using gx::extension::MessageBoxController;

namespace {

// More open games than any lobby page holds are not listed.
constexpr std::size_t kMaxOpenGames = 2000;
constexpr float kPlayerGap = 8;

std::string joinPanelText(const std::string& key) { return gx::GXStringPool::sharedInstance()->stdStringForKey(key); }

// Takes a null node, since a member stays null when the layout holds no node of that name.
void setJoinShown(gx::GXNode* node, bool shown)
{
    if (node)
        node->setVisible(shown);
}

void setLabel(gx::GXNode* node, const std::string& text)
{
    if (auto* label = dynamic_cast<gx::GXLabelProtocol*>(node))
        label->setString(text.c_str());
}

// Gives an empty string for a missing node, a node that is no label, and a label whose string is
// null, so that no std::string is built from a null pointer.
std::string labelOf(gx::GXNode* node)
{
    auto* label = dynamic_cast<gx::GXLabelProtocol*>(node);
    return label && label->getString() ? label->getString() : std::string();
}

// A name from the server shown as valid UTF-8, whatever it held.
std::string shownText(const std::string& text)
{
    // Valid text, the usual case, is returned as it came. Otherwise each broken sequence becomes
    // the Unicode replacement character: "Ann" followed by a stray 0xFF byte is shown as "Ann" and
    // one such mark.
    if (utf8::find_invalid(text.begin(), text.end()) == text.end())
        return text;
    std::string repaired;
    utf8::replace_invalid(text.begin(), text.end(), std::back_inserter(repaired));
    return repaired;
}

// A frame name that is not found leaves the sprite with the picture it had, which in a reused cell
// is that of the row shown before.
void showJoinFrame(gx::GXNode* node, const std::string& frame)
{
    if (auto* sprite = dynamic_cast<gx::GXSprite*>(node))
        if (gx::GXSpriteFrame* picture = gx::GXSpriteFrame::spriteFrameWithName(frame.c_str()))
            sprite->setDisplayFrame(picture);
}

void setTooltip(gx::GXNode* zone, const std::string& key)
{
    auto* layer = dynamic_cast<gx::GXSmartLayer*>(zone);
    if (!layer)
        return;
    // An empty key takes the tooltip away. Cells are reused, so a row that showed a private game
    // and now shows a public one would otherwise keep the private game's tooltip.
    if (key.empty()) {
        layer->setTooltip(nullptr);
        return;
    }
    auto tooltip = gx::GXTextTooltip::createWithLocalizedKey(key);
    layer->setTooltip(tooltip.get());
}

// Between two expansion icons of a cell, as its layout has it.
constexpr float kExpansionGap = 4.0f;

// Gives back the reference held on a node bound by _fillBindings; nodes the layout did not supply
// are null and are passed over.
void releaseNode(gx::GXNode* node)
{
    if (node)
        node->release();
}

} // namespace

// ---------------------------------------------------------------- joined player

gx::GXObjectPtr<JoinedPlayerController> JoinedPlayerController::create(std::shared_ptr<async::OnlinePlayer> player)
{
    // The player goes in through the constructor, before load, because _didLoad reads _player to
    // fill the labels.
    auto panel = gx::GXObjectPtr<JoinedPlayerController>::adopt(new JoinedPlayerController(std::move(player)));
    panel->load("JoinedPlayerController", false);
    return panel;
}

JoinedPlayerController::~JoinedPlayerController() { releaseNode(nameLabel); }

void JoinedPlayerController::_fillBindings(gx::extension::GXBBindings& bindings)
{
    // The three indicators are created and prepared here, while the bindings are still being
    // collected; _didLoad completes them and only then gives them values.
    bindings.getMemberVariableAssigner()->addMember("nameLabel", &nameLabel);
    gx::extension::RankScoreIndicatorController::create(_rankScore);
    gx::extension::KarmaIndicatorController::create(_karma);
    gx::extension::NbGamesIndicatorController::create(_games);
    _rankScore->prepareEmbeddedLoading(bindings);
    _karma->prepareEmbeddedLoading(bindings);
    _games->prepareEmbeddedLoading(bindings);
}

void JoinedPlayerController::_didLoad()
{
    // Completed even when there is no player, so a panel for an empty seat still has whole
    // indicators and merely shows no name or figures of its own.
    _rankScore->completeEmbeddedLoading();
    _karma->completeEmbeddedLoading();
    _games->completeEmbeddedLoading();
    if (!_player)
        return;
    setLabel(nameLabel, shownText(_player->getName()));
    _karma->setKarma(_player->karma);
    _games->setNbGames(_player->gamesPlayed);
    // The rating, as the lobby's player panel shows it.
    _rankScore->setRankScore(static_cast<float>(_player->rankScore));
}

std::string JoinedPlayerController::getNameText() const { return labelOf(nameLabel); }

// ---------------------------------------------------------------- open game cell

OnlineOpenGameCell* OnlineOpenGameCell::create()
{
    auto* cell = new OnlineOpenGameCell();
    // The cell is handed out autoreleased: a caller that wants it beyond the current pool must
    // hold it, as the table does for its rows or a GXObjectPtr for the probe in _didLoad.
    cell->autorelease();
    cell->load("OnlineOpenGameCell", false);
    return cell;
}

OnlineOpenGameCell::~OnlineOpenGameCell()
{
    // These are the same twelve nodes that _fillBindings binds. A node added there must be added
    // here too, or its reference is never given back.
    for (gx::GXNode* node :
         {idlePanel, selectedPanel, name, gameModeIndicatorZone, gameModeIndicator, nbPlayers, expansionsContainer,
          autoRedeployIndicatorZone, rankedIndicatorZone, rankedIndicator, privateIndicatorZone, privateIndicator})
        releaseNode(node);
}

void OnlineOpenGameCell::_fillBindings(gx::extension::GXBBindings& bindings)
{
    auto* members = bindings.getMemberVariableAssigner();
    const std::pair<const char*, gx::GXNode**> first[] = {{"idlePanel", &idlePanel},
                                                          {"selectedPanel", &selectedPanel},
                                                          {"name", &name},
                                                          {"gameModeIndicatorZone", &gameModeIndicatorZone},
                                                          {"gameModeIndicator", &gameModeIndicator},
                                                          {"nbPlayers", &nbPlayers},
                                                          {"expansionsContainer", &expansionsContainer}};
    for (const auto& [key, slot] : first)
        members->addMember(key, slot);
    // The embedded controllers must exist before onLayoutLoaded, which completes them without a
    // null check; they are made anew with each load of the layout.
    _expansions = SmallExpansionsController::create();
    _expansions->prepareEmbeddedLoading(bindings);
    gx::extension::KarmaIndicatorController::create(_karma);
    _karma->prepareEmbeddedLoading(bindings);
    const std::pair<const char*, gx::GXNode**> second[] = {{"autoRedeployIndicatorZone", &autoRedeployIndicatorZone},
                                                           {"privateIndicatorZone", &privateIndicatorZone},
                                                           {"privateIndicator", &privateIndicator},
                                                           {"rankedIndicatorZone", &rankedIndicatorZone},
                                                           {"rankedIndicator", &rankedIndicator}};
    for (const auto& [key, slot] : second)
        members->addMember(key, slot);
    gx::extension::TimerIndicatorController::create(_timer);
    _timer->prepareEmbeddedLoading(bindings);
}

void OnlineOpenGameCell::onLayoutLoaded(gx::GXNode*)
{
    _karma->completeEmbeddedLoading();
    if (expansionsContainer)
        _expansions->completeEmbeddedLoadingWithNode(expansionsContainer);
    _timer->completeEmbeddedLoading();
    if (gx::GXNode* root = _timer->getRootNode())
        root->setScale(1.0f);
}

// The argument is ignored and isSelected() decides, so the call with false in setGame does not
// deselect anything: it only brings the two panels in line with the cell's actual state.
void OnlineOpenGameCell::onSelectionChanged(bool)
{
    setJoinShown(idlePanel, !isSelected());
    setJoinShown(selectedPanel, isSelected());
}

// Looks a bound node up by its layout name, comparing text and not pointers. expansionsContainer
// is not in the table, so asking for it gives null, as does an unknown name.
gx::GXNode* OnlineOpenGameCell::member(const std::string& key) const
{
    const std::pair<const char*, gx::GXNode*> members[] = {{"name", name},
                                                           {"gameModeIndicator", gameModeIndicator},
                                                           {"gameModeIndicatorZone", gameModeIndicatorZone},
                                                           {"nbPlayers", nbPlayers},
                                                           {"autoRedeployIndicatorZone", autoRedeployIndicatorZone},
                                                           {"rankedIndicator", rankedIndicator},
                                                           {"rankedIndicatorZone", rankedIndicatorZone},
                                                           {"privateIndicator", privateIndicator},
                                                           {"privateIndicatorZone", privateIndicatorZone},
                                                           {"idlePanel", idlePanel},
                                                           {"selectedPanel", selectedPanel}};
    for (const auto& [key2, node] : members)
        if (key == key2)
            return node;
    return nullptr;
}

// False also when the node is absent, is no sprite, or the frame name is not found, so false alone
// does not prove that another picture is displayed.
bool OnlineOpenGameCell::showsFrame(const char* node, const char* frame) const
{
    auto* sprite = dynamic_cast<gx::GXSprite*>(member(node));
    gx::GXSpriteFrame* picture = gx::GXSpriteFrame::spriteFrameWithName(frame);
    return sprite && picture && sprite->isFrameDisplayed(picture);
}

std::string OnlineOpenGameCell::getNameText() const { return labelOf(name); }

void OnlineOpenGameCell::setGame(std::shared_ptr<const async::GameDetails> game)
{
    // Stored before the check, so a null game also clears what getGame returns and a touch on the
    // cell is then ignored by tableCellTouched. The early return leaves the visible parts as they
    // were.
    _game = std::move(game);
    if (!_game || !_game->configuration)
        return;
    onSelectionChanged(false);
    const async::AsyncGameConfig& config = *_game->configuration;
    setLabel(name, shownText(_game->getName()));
    const bool single = config.gameMode == async::AsyncGameConfig::RealTime;
    showJoinFrame(gameModeIndicator,
                  single ? "online_arena-icon-small-single.png" : "online_arena-icon-small-turn.png");
    setTooltip(gameModeIndicatorZone,
               single ? "Tooltip_OnlineArena_SingleSessionGame" : "Tooltip_OnlineArena_MultiSessionGame");
    _timer->setTimerMode(config.gameMode);
    _timer->setRemainingTime(config.timeout, false);
    // The picture is chosen by name from the seat count: maxPlayers 4 gives
    // "4PlayersButton_On.png".
    showJoinFrame(nbPlayers, VRN::StringUtils::format("%dPlayersButton_On.png", static_cast<int>(config.maxPlayers)));
    _karma->setKarma(config.minKarma);
    auto options = optionsOfListedGame(*_game); // damaged options show as none
    setJoinShown(autoRedeployIndicatorZone, options && options->automaticDefeatedRedeploy);
    showJoinFrame(rankedIndicator, config.rated ? "advSettings-podium-on.png" : "advSettings-podium-off.png");
    setTooltip(rankedIndicatorZone,
               config.rated ? "Tooltip_OnlineArena_GameRanked" : "Tooltip_OnlineArena_GameNotRanked");
    showJoinFrame(privateIndicator,
                  config.isPrivate ? "online_arena-icon-cadenas-on.png" : "online_arena-icon-cadenas-off.png");
    setTooltip(privateIndicatorZone, config.isPrivate ? "Tooltip_OnlineArena_PrivateGame" : "");
    // Without readable options an empty list is passed on rather than the call skipped, so that a
    // reused cell does not keep the former game's expansions.
    _showExpansions(options ? options->optionalComponentPacks : std::vector<const VRN::DynObjectClass*>());
}

void OnlineOpenGameCell::_showExpansions(const std::vector<const VRN::DynObjectClass*>& packs)
{
    _expansions->setExpansions(packs);
    // The icons stand side by side from the strip's left, as high as the
    // strip unless all of them would not fit in its width.
    const auto& sprites = _expansions->getSprites();
    if (expansionsContainer && !sprites.empty()) {
        const gx::GXSize room = expansionsContainer->getContentSize();
        // The width each icon may take once the gaps are subtracted. With a strip 100 wide and 3
        // icons, the 2 gaps use 8 and each icon gets 92 / 3, about 30.7. The list is not empty
        // here, so the division is sound.
        const float each =
            (room.width - kExpansionGap * static_cast<float>(sprites.size() - 1)) / static_cast<float>(sprites.size());
        float x = 0;
        for (const auto& sprite : sprites) {
            const gx::GXSize size = sprite->getContentSize();
            // An icon without a size would make the scale below divide by zero. It takes no place
            // in the row, though it was counted in the width shared out above.
            if (size.width <= 0 || size.height <= 0)
                continue;
            // The smaller ratio wins. In a strip 100 by 20, three 40 by 40 icons get min(0.5,
            // 0.77) = 0.5 and the next one starts 24 further on; in a strip 40 high they get
            // min(1, 0.77), and the row fills the width exactly.
            const float scale = std::min(room.height / size.height, each / size.width);
            sprite->setScale(scale);
            sprite->setPosition(gx::GXPoint(x, (room.height - size.height * scale) / 2));
            x += size.width * scale + kExpansionGap;
        }
    }
    std::vector<std::string> names;
    for (const VRN::DynObjectClass* pack : packs)
        names.push_back(ExpansionBoxController::identifierOf(pack));
    Tracking::Tracker::getInstance().events.get<Tracking::Match::activated_dlc_field>() = names;
}

// ---------------------------------------------------------------- join panel

gx::GXObjectPtr<OnlineArenaJoinPanel> OnlineArenaJoinPanel::create()
{
    auto panel = gx::GXObjectPtr<OnlineArenaJoinPanel>::adopt(new OnlineArenaJoinPanel());
    panel->load("OnlineArenaJoinPanel", false);
    return panel;
}

OnlineArenaJoinPanel::~OnlineArenaJoinPanel()
{
    // The table calls back into this panel as data source and delegate and may be held by others,
    // so both links are cut first. This must come before the loop below, which gives up the
    // panel's reference to the table.
    if (GXTableView* table = getTableView()) {
        table->setDataSource(nullptr);
        table->setDelegate(nullptr);
    }
    for (gx::GXNode* node :
         {openGamesTableView, joinedPlayerControllersContainer, noOpenGamesMessage, joinButton, spinner})
        releaseNode(node);
}

void OnlineArenaJoinPanel::_fillBindings(gx::extension::GXBBindings& bindings)
{
    OnlineArenaPanel::_fillBindings(bindings);
    auto* members = bindings.getMemberVariableAssigner();
    members->addMember("openGamesTableView", &openGamesTableView);
    members->addMember("joinedPlayerControllersContainer", &joinedPlayerControllersContainer);
    members->addMember("noOpenGamesMessage", &noOpenGamesMessage);
    members->addMember("joinButton", &joinButton);
    members->addMember("spinner", &spinner);
}

void OnlineArenaJoinPanel::_didLoad()
{
    OnlineArenaPanel::_didLoad();
    if (GXControlButton* button = getJoinButton())
        button->addTarget(this, gxcontrol_selector(OnlineArenaJoinPanel::_onJoinClicked),
                          GXControlEvent::TouchUpInside);
    // A cell is built only to be measured: its layout gives the size kept in _cellSize. This comes
    // before the table gets its data source, so the size is known once the table starts asking.
    gx::GXObjectPtr<OnlineOpenGameCell> probe(OnlineOpenGameCell::create());
    _cellSize = probe->getContentSize();
    if (GXTableView* table = getTableView()) {
        table->setDataSource(this);
        table->setDelegate(this);
        table->setVerticalFillOrder(gx::extension::FillTopDown);
    }
    _updateView();
}

// Null when the layout has no such node or it is of another type; callers check the result before
// using it.
GXControlButton* OnlineArenaJoinPanel::getJoinButton() const { return dynamic_cast<GXControlButton*>(joinButton); }
GXTableView* OnlineArenaJoinPanel::getTableView() const { return dynamic_cast<GXTableView*>(openGamesTableView); }

// Entries are dereferenced unchecked because setOpenGames stores only games that are present and
// have a configuration. An id that is no longer listed gives null, which callers must expect,
// since a new list can arrive at any time.
std::shared_ptr<const async::GameDetails> OnlineArenaJoinPanel::_find(std::int64_t gameId) const
{
    for (const auto& game : _games)
        if (game->gameId == gameId)
            return game;
    return nullptr;
}

void OnlineArenaJoinPanel::setOpenGames(Games games)
{
    _games.clear();
    for (auto& game : games)
        if (game && game->configuration && _games.size() < kMaxOpenGames)
            _games.push_back(std::move(game)); // a game without configuration cannot be shown or joined
    // Reloaded as soon as _games has changed, because the table's row count and indices refer to
    // it, and before the selection below, whose index is a row of the new list.
    if (GXTableView* table = getTableView())
        table->reloadData(true);
    // The selection follows the game's id, not its row. If game 42 was selected in row 3 and the
    // new list has it first, row 0 is selected; if 42 is gone, _selected becomes 0, which means no
    // selection, and the join button is disabled.
    const auto found =
        std::find_if(_games.begin(), _games.end(), [this](const auto& game) { return game->gameId == _selected; });
    if (found == _games.end())
        _selected = 0;
    else if (GXTableView* table = getTableView())
        table->selectCellAtIndex(static_cast<int>(found - _games.begin()), false);
    _updateView();
}

void OnlineArenaJoinPanel::selectGame(std::int64_t gameId)
{
    // An id that is not listed clears the selection instead of leaving the former one. The table's
    // highlighted row is not moved here.
    _selected = _find(gameId) ? gameId : 0;
    _updateView();
}

unsigned int OnlineArenaJoinPanel::numberOfCellsInTableView(GXTableView*)
{
    return static_cast<unsigned int>(_games.size());
}

gx::extension::GXTableViewCell* OnlineArenaJoinPanel::tableCellAtIndex(GXTableView* table, unsigned int idx)
{
    if (idx >= _games.size())
        return nullptr;
    // A cell scrolled out of view is reused when the table has one to give; if there is none, or
    // it is of another type, a new one is made.
    auto* cell = dynamic_cast<OnlineOpenGameCell*>(table ? table->dequeueCell() : nullptr);
    if (!cell)
        cell = OnlineOpenGameCell::create();
    cell->setGame(_games[idx]);
    // A reused cell may still carry the highlight of the row it showed before.
    cell->setSelected(false, false);
    return cell;
}

void OnlineArenaJoinPanel::tableCellTouched(GXTableView*, gx::extension::GXTableViewCell* touched)
{
    auto* cell = dynamic_cast<OnlineOpenGameCell*>(touched);
    if (!cell || !cell->getGame())
        return;
    // The id is read from the touched cell itself, so it is the game the player saw there whatever
    // its row index.
    _selected = cell->getGame()->gameId;
    _updateView();
}

// Brings the whole panel in line with _games, _selected, _joining and _joinedGames; code that
// changes one of these calls it afterwards to have the change shown. It can be called repeatedly,
// as it derives everything anew and rebuilds the player strip.
void OnlineArenaJoinPanel::_updateView()
{
    const bool empty = _games.empty();
    setJoinShown(noOpenGamesMessage, empty);
    setJoinShown(openGamesTableView, !empty);
    setJoinShown(joinButton, !empty);
    if (empty)
        _selected = 0;
    // Joining needs a selected game, no join under way and no seat already held there. Seats are
    // checked twice because the list lags behind: after a successful join _joinedGames knows of
    // the seat before a newer list shows the player in it.
    if (GXControlButton* button = getJoinButton())
        button->setEnabled(_selected != 0 && !_joining && !_seatsLocalPlayer(_selected) &&
                           std::find(_joinedGames.begin(), _joinedGames.end(), _selected) == _joinedGames.end());
    setJoinShown(spinner, _joining);
    _layOutJoinedPlayers();
}

void OnlineArenaJoinPanel::_layOutJoinedPlayers()
{
    // The old panels' nodes are taken out of the container before their controllers are dropped;
    // clearing the vector alone would leave the nodes on screen, since the container holds them as
    // children.
    for (auto& panel : _joinedPlayers)
        if (gx::GXNode* root = panel->getRootNode())
            root->removeFromParentAndCleanup(true);
    _joinedPlayers.clear();
    float x = 0, height = 0;
    if (auto game = _find(_selected); game && joinedPlayerControllersContainer)
        for (const auto& player : game->players) {
            auto panel = JoinedPlayerController::create(player);
            gx::GXNode* root = panel->getRootNode();
            if (!root)
                continue;
            // Makes the position mean the node's lower left corner, so x can simply grow by the
            // widths whatever anchor the layout sets.
            root->ignoreAnchorPointForPosition(true);
            root->setPosition(gx::GXPoint(x, 0));
            joinedPlayerControllersContainer->addChild(root);
            const gx::GXSize size = root->getContentSize();
            x += size.width + kPlayerGap;
            height = std::max(height, size.height);
            // Kept so that the controller lives as long as its nodes are shown, and so that the
            // next layout can find and remove them.
            _joinedPlayers.push_back(panel);
        }
    if (joinedPlayerControllersContainer)
        joinedPlayerControllersContainer->setContentSize(_joinedPlayers.empty() ? gx::GXSize(0, 0)
                                                                                : gx::GXSize(x - kPlayerGap, height));
}

void OnlineArenaJoinPanel::_onJoinClicked(gx::GXObject*, unsigned int)
{
    if (_selected != 0)
        _joinSelectedGame(std::string());
}

// Runs twice for a private game: the first call, with an empty password, only opens the box, and
// the box calls again with what was typed. The game is looked up anew each time, so one that left
// the list while the box was open is not joined.
void OnlineArenaJoinPanel::_joinSelectedGame(const std::string& password)
{
    auto game = _find(_selected);
    if (!game)
        return;
    const bool isPrivate = game->configuration->isPrivate;
    if (password.empty() && isPrivate) {
        auto sentinel = sharedSentinel();
        _showPasswordMessageBox(
            joinPanelText("EnterGamePassword_Title"), joinPanelText("EnterGamePassword_Message"),
            joinPanelText("MessageBox_OK"), joinPanelText("MessageBox_Cancel"),
            [sentinel](const std::string& typed) {
                // The box may outlive the panel, so its callback holds only the sentinel, whose
                // object is null once the panel is gone.
                auto* self = static_cast<OnlineArenaJoinPanel*>(sentinel->object);
                if (!self)
                    return;
                // Remembered even when empty, and offered as the box's initial text next time. An
                // empty entry ends the attempt here, since calling again with it would only reopen
                // the box.
                self->_lastPassword = typed;
                if (!typed.empty())
                    self->_joinSelectedGame(typed);
            },
            _lastPassword);
        return;
    }
    OnlineArenaPanelDelegate* delegate = getDelegate();
    if (!delegate)
        return;
    // Set before authentication starts, so the button is already disabled while that runs. From
    // here on each way out must clear it again, as _joinFailed and the successful answer in _join
    // do.
    _joining = true;
    _updateView();
    // Must precede the join: the delegate records the listed game here, and the join's answer
    // later updates that record through updatePreparedGame.
    delegate->prepareGame(game);
    gx::GXObjectPtr<OnlineArenaJoinPanel> self(this);
    // A public game's join carries no password.
    const std::string sent = isPrivate ? password : std::string();
    authentication::AuthenticationManager::authenticate(
        false, "OnlineArenaCreatePanel::_onCreateClicked",
        [self, sent](std::shared_ptr<authentication::OnlineSession> online) {
            auto session = std::dynamic_pointer_cast<gx::extension::UISession>(online);
            // No error code exists for this case, so an empty one is passed; _joinFailed takes
            // that as the sign to show the not signed in message instead of an unexpected error.
            if (!session || !session->isAuthenticated())
                return self->_joinFailed(std::error_code());
            self->_join(session, sent);
        });
}

void OnlineArenaJoinPanel::_installGameCreatedListener()
{
    auto* manager = gx::extension::OnlineGamesManager::getInstance();
    if (!manager)
        return;
    auto sentinel = sharedSentinel();
    // Assigning replaces whatever listener was set before. It holds the sentinel rather than the
    // panel, so the manager does not keep the panel alive.
    manager->gameCreatedListener = [sentinel](const async::cva::GameCreatedRequest& message) {
        auto* self = static_cast<OnlineArenaJoinPanel*>(sentinel->object);
        // A message that names an inviter is not passed on, so it does not start a game through
        // this panel.
        if (!self || message.has_invited_by())
            return;
        // Copied out of the message because the delegate uses the details later, in work queued
        // for the main thread, when the message may be gone.
        auto details = std::make_shared<const async::GameDetails>(message.details());
        if (OnlineArenaPanelDelegate* delegate = self->getDelegate())
            delegate->lobbyGameCreated(self, std::error_code(), details);
    };
}

void OnlineArenaJoinPanel::_join(const std::shared_ptr<gx::extension::UISession>& session, const std::string& password)
{
    // Installed before the request goes out: if this join takes the last seat, the server's
    // message may come ahead of the join's own answer.
    _installGameCreatedListener();
    gx::GXObjectPtr<OnlineArenaJoinPanel> self(this);
    // Fixed here because the player can select another row while the request is under way; the
    // answer must be booked to the game that was asked for.
    const std::int64_t gameId = _selected;
    session->lobbyJoinGame(
        gameId,
        [self, gameId](const std::error_code& error, const std::shared_ptr<const async::JoinGameResult>& result) {
            if (error || !result)
                return self->_joinFailed(error);
            Tracking::Tracker::getInstance().events.get<Tracking::Match::launch_method_field>() =
                Tracking::LobbyAction::join;
            if (OnlineArenaPanelDelegate* delegate = self->getDelegate())
                delegate->updatePreparedGame(result);
            // The panel's state is changed on the main thread, where the interface reads it. The
            // captured self keeps the panel alive until then.
            gx::GXOperationPool::instance()->executeInMainThread([self, gameId] {
                self->_joinedGames.push_back(gameId);
                // Cleared before joinAnswered, which makes the screen look at the listed seats
                // again; it passes them over while the panel reports a join under way.
                self->_joining = false;
                if (OnlineArenaPanelDelegate* delegate = self->getDelegate())
                    delegate->joinAnswered(self.get());
            });
        },
        password);
}

// Said in a box; the button is the player's again.
void OnlineArenaJoinPanel::_joinFailed(const std::error_code& error)
{
    _joining = false;
    _updateView();
    const std::string title = joinPanelText("OnlineArena_JoinFailed_Title");
    if (error)
        MessageBoxController::showUnexpectedError(error, title, nullptr);
    else if (auto box = MessageBoxController::create(title, joinPanelText("OnlineArena_NotSignedIn_Message"),
                                                     joinPanelText("MessageBox_OK")))
        box->showInRunningScene(nullptr, false);
    // Told of failures as well, because lists that came during the attempt were passed over and
    // may already seat the player in some game.
    if (OnlineArenaPanelDelegate* delegate = getDelegate())
        delegate->joinAnswered(this);
}

// Called when the player leaves the pending game, so that he can join it again. The button can
// still stay disabled for a while, until a list arrives that no longer seats him there. An id that
// was never joined changes nothing.
void OnlineArenaJoinPanel::forgetJoined(std::int64_t gameId)
{
    _joinedGames.erase(std::remove(_joinedGames.begin(), _joinedGames.end(), gameId), _joinedGames.end());
    _updateView();
}

// Answers from the latest list only. An unlisted game, a missing delegate or an unknown local
// player all count as not seated; game is dereferenced only when local is set, which implies that
// the game was found.
bool OnlineArenaJoinPanel::_seatsLocalPlayer(std::int64_t gameId)
{
    auto game = _find(gameId);
    OnlineArenaPanelDelegate* delegate = game ? getDelegate() : nullptr;
    auto local = delegate ? delegate->getLocalPlayer() : nullptr;
    return local && game->getPlayerIndex(local->id) >= 0;
}

void OnlineArenaJoinPanel::detach()
{
    // From here on a created game is no longer reported through this panel, unless
    // _installGameCreatedListener is called again.
    if (auto* manager = gx::extension::OnlineGamesManager::getInstance())
        manager->gameCreatedListener = nullptr;
    OnlineArenaPanel::detach();
}

} // namespace kvapp
