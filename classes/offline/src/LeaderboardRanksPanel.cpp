/*
 * Builds the ranking panel: a table of scores for one game mode and player count, with three tabs
 * that switch to other counts. Loading binds the layout's nodes, then _didLoad makes the table,
 * fetches the pictures and connects the controls. After that loadLeaderboard can fill _leaderboard
 * and call updateDisplay, which brings the nodes in line with that state, while the table reads
 * its rows back from the panel. The base class holds what is common; the offline panel supplies
 * the saved scores and the row cells.
 */
#include "kvoffline/LeaderboardRanksPanel.h"

#include "TableInPlace.h"

#include "gx/GXLabelTTF.h"

#include "kvoffline/LeaderboardCell.h"
#include "kvoffline/LeaderboardRanksPanelOnline.h"
#include "kvoffline/OfflineSupport.h"

#include "kvapp/KV2PersistentLeaderboard.h"

#include "gx/GXPropertyActions.h"
#include "gx/GXSprite.h"
#include "gx/GXSpriteFrame.h"
#include "gxext/controls/GXControl.h"
#include "sound/SoundManager.h"

#include <VRN/StringUtils.h>
#include <VRN/SystemUtils.h>

namespace kvapp {

using gx::extension::GXControl;
using gx::extension::GXControlEvent;
using gx::extension::GXTableView;

namespace {

constexpr float kTabScaleDuration = 0.05f;

void scaleTab(gx::GXNode* node, float scale)
{
    if (!node)
        return;
    // Stopping the earlier action keeps two scalings from pulling on the tab at once when press
    // and release follow quickly.
    node->stopAllActions();
    node->runAction(gx::GXScaleTo::create(kTabScaleDuration, scale));
}

void playClick4(bool multiple) { VRN::SoundManager::getInstance()->play("click4", "Default", false, multiple); }

} // namespace

// ---------------------------------------------------------------- tabs

LeaderboardRanksPanel::Tab::~Tab()
{
    for (gx::GXNode* node : {tabNode, button, sprite})
        if (node)
            node->release();
}

void LeaderboardRanksPanel::Tab::onGrow(gx::GXObject*, unsigned int) { scaleTab(tabNode, 1.1f); }
void LeaderboardRanksPanel::Tab::onShrink(gx::GXObject*, unsigned int) { scaleTab(tabNode, 1.0f); }

void LeaderboardRanksPanel::Tab::onTouchDown(gx::GXObject*, unsigned int)
{
    playClick4(true);
    scaleTab(tabNode, 1.1f);
}

void LeaderboardRanksPanel::Tab::onSelect(gx::GXObject*, unsigned int)
{
    // Reports the count that updateDisplay last gave this tab; a tab whose count is zero or less
    // does nothing.
    if (select && playerCount > 0)
        select(static_cast<unsigned int>(playerCount));
}

// ---------------------------------------------------------------- base panel

gx::GXObjectPtr<LeaderboardScreenPanel> LeaderboardRanksPanel::create(int32_t mode, int32_t playerCount, bool worldwide)
{
    if (worldwide)
        return gx::GXObjectPtr<LeaderboardScreenPanel>(LeaderboardRanksPanelWorldwide::create(mode, playerCount).get());
    return gx::GXObjectPtr<LeaderboardScreenPanel>(LeaderboardRanksPanelOffline::create(mode, playerCount).get());
}

LeaderboardRanksPanel::LeaderboardRanksPanel(int32_t mode) : _mode(mode) {}

LeaderboardRanksPanel::~LeaderboardRanksPanel()
{
    // The table is detached first, while tableView still holds its reference, because the table
    // may live on elsewhere and would otherwise call a deleted data source.
    if (GXTableView* table = getTableView()) {
        table->setDataSource(nullptr);
        table->setDelegate(nullptr);
    }
    for (gx::GXNode* node : {gameModeIcon, gameModeLabel, switchButton, spinner, emptyLeaderboardPanel,
                             emptyLeaderboardLabel, unreadableLeaderboardLabel, tableView, nbPlayersSprite})
        if (node)
            node->release();
    // Balances the retain made for these frames in _didLoad.
    for (auto* frames : {&_playerOnFrames, &_playerTabFrames})
        for (gx::GXSpriteFrame* frame : *frames)
            if (frame)
                frame->release();
}

// The result becomes part of image file names, such as LeaderB-buttonSolo.png for mode 0, so a
// changed word needs matching images.
std::string LeaderboardRanksPanel::modeName(int32_t mode)
{
    return mode == 0 ? "Solo" : mode == 4 ? "Online" : "OtherMode";
}

void LeaderboardRanksPanel::_fillBindings(gx::extension::GXBBindings& bindings)
{
    auto* members = bindings.getMemberVariableAssigner();
    members->addMember("gameModeIcon", &gameModeIcon);
    members->addMember("gameModeLabel", &gameModeLabel);
    // switch is a C++ keyword, so the field cannot carry the layout's name.
    members->addMember("switch", &switchButton);
    members->addMember("emptyLeaderboardPanel", &emptyLeaderboardPanel);
    members->addMember("emptyLeaderboardLabel", &emptyLeaderboardLabel);
    members->addMember("unreadableLeaderboardLabel", &unreadableLeaderboardLabel);
    members->addMember("tableView", &tableView);
    members->addMember("spinner", &spinner);
    members->addMember("nbPlayersSprite", &nbPlayersSprite);
    _fillTabBindings(bindings);
}

void LeaderboardRanksPanel::_fillTabBindings(gx::extension::GXBBindings& bindings)
{
    auto* members = bindings.getMemberVariableAssigner();
    auto alive = sharedSentinel();
    for (int i = 0; i < 3; ++i) {
        // The tab has to exist before the addresses of its fields are handed out for the layout to
        // fill.
        _tabs[i] = gx::GXObjectPtr<Tab>::adopt(new Tab());
        // The callback reaches the panel through the shared sentinel instead of capturing this, so
        // a tab that outlives the panel finds a null object and does nothing.
        _tabs[i]->select = [alive](unsigned int count) {
            if (alive->object)
                static_cast<LeaderboardRanksPanel*>(alive->object)->selectPlayerCount(static_cast<int32_t>(count));
        };
        members->addMember(VRN::StringUtils::format("tab%d", i), &_tabs[i]->tabNode);
        members->addMember(VRN::StringUtils::format("tabButton_%d", i), &_tabs[i]->button);
        members->addMember(VRN::StringUtils::format("tabSprite_%d", i), &_tabs[i]->sprite);
    }
}

void LeaderboardRanksPanel::_showFrame(gx::GXNode* sprite, gx::GXSpriteFrame* frame)
{
    if (auto* shown = dynamic_cast<gx::GXSprite*>(sprite); shown && frame)
        shown->setDisplayFrame(frame);
}

// The title picture carries no text: the mode's name is written over it.
void LeaderboardRanksPanel::_showModeTitle()
{
    if (!gameModeLabel)
        return;
    const std::string text = localized("LeaderboardScreen_Mode" + _titleModeName());
    if (auto* title = gx::GXLabelTTF::create(text.c_str(), "DejaVuSans-Bold.ttf", 22)) {
        title->setColor(gx::gxColor3B{42, 33, 24});
        title->setAnchorPoint(gx::GXPoint(0.5f, 0.5f));
        const gx::GXSize size = gameModeLabel->getContentSize();
        title->setPosition(gx::GXPoint(size.width / 2, size.height / 2));
        gameModeLabel->addChild(title);
    }
}

void LeaderboardRanksPanel::_didLoad()
{
    LeaderboardScreenPanel::_didLoad();
    // The picture is set before the title text, since the text is centred by the size of this
    // node, which a new frame may change.
    _showFrame(gameModeLabel,
               gx::GXSpriteFrame::spriteFrameWithName(("LeaderB-title" + _titleModeName() + ".png").c_str()));
    _showModeTitle();
    if (spinner)
        spinner->setVisible(false);
    // This cell is made just to be measured. The table asks for the size, so it has to be known
    // before the table is made.
    if (LeaderboardCell* cell = LeaderboardCell::create())
        _cellSize = cell->getContentSize();
    _makeTable();
    for (int count = 2; count <= 5; ++count) {
        // Slots 0 to 3 stand for 2 to 5 players, so the picture for 4 players sits at index 2.
        _playerTabFrames[count - 2] =
            gx::GXSpriteFrame::spriteFrameWithName(VRN::StringUtils::format("LeaderB-PlayerTab-%d.png", count).c_str());
        _playerOnFrames[count - 2] =
            gx::GXSpriteFrame::spriteFrameWithName(VRN::StringUtils::format("LeaderB-PlayerOn-%d.png", count).c_str());
        // The panel uses these frames long after loading, so it holds its own references. A
        // picture that was not found stays null, and _showFrame skips it.
        for (gx::GXSpriteFrame* frame : {_playerTabFrames[count - 2], _playerOnFrames[count - 2]})
            if (frame)
                frame->retain();
    }
    // Events go to the Tab object and not to the panel, because the tab knows which count it
    // stands for. A release inside the button runs both onShrink and onSelect.
    for (const auto& tab : _tabs) {
        auto* control = tab ? dynamic_cast<GXControl*>(tab->button) : nullptr;
        if (!control)
            continue;
        control->addTarget(tab.get(), gxcontrol_selector(Tab::onGrow), GXControlEvent::TouchDragEnter);
        control->addTarget(tab.get(), gxcontrol_selector(Tab::onShrink),
                           GXControlEvent::TouchDragExit | GXControlEvent::TouchUpInside |
                               GXControlEvent::TouchUpOutside);
        control->addTarget(tab.get(), gxcontrol_selector(Tab::onTouchDown), GXControlEvent::TouchDown);
        control->addTarget(tab.get(), gxcontrol_selector(Tab::onSelect), GXControlEvent::TouchUpInside);
    }
    if (auto* control = dynamic_cast<GXControl*>(switchButton))
        control->addTarget(this, gxcontrol_selector(LeaderboardRanksPanel::_onSwitchDown), GXControlEvent::TouchDown);
}

void LeaderboardRanksPanel::_onSwitchDown(gx::GXObject*, unsigned int) { playClick4(false); }

// The layout gives the table's place; the table is made to its size.
void LeaderboardRanksPanel::_makeTable() { makeTableInPlace(tableView, this, this, "ranksTable"); }

GXTableView* LeaderboardRanksPanel::getTableView() const { return dynamic_cast<GXTableView*>(tableView); }

gx::GXSize LeaderboardRanksPanel::tableCellSizeForIndex(GXTableView*, unsigned int) { return _cellSize; }
gx::GXSize LeaderboardRanksPanel::cellSizeForTable(GXTableView*) { return _cellSize; }

unsigned int LeaderboardRanksPanel::numberOfCellsInTableView(GXTableView*)
{
    return _leaderboard ? static_cast<unsigned int>(_leaderboard->getEntries().size()) : 0u;
}

void LeaderboardRanksPanel::selectPlayerCount(int32_t playerCount) { loadLeaderboard(playerCount); }

bool LeaderboardRanksPanel::isShowingEmptyPanel() const
{
    return emptyLeaderboardPanel && emptyLeaderboardPanel->isVisible();
}

void LeaderboardRanksPanel::updateDisplay()
{
    // Works from _leaderboard, _unreadable and _playerCount, so those must be set before the call.
    // No leaderboard and one without entries look the same: the table is hidden and the empty
    // panel shown, where one of two labels tells whether the scores could not be read.
    const bool empty = !_leaderboard || _leaderboard->getEntries().empty();
    if (tableView)
        tableView->setVisible(!empty);
    if (emptyLeaderboardPanel)
        emptyLeaderboardPanel->setVisible(empty);
    if (emptyLeaderboardLabel)
        emptyLeaderboardLabel->setVisible(!_unreadable);
    if (unreadableLeaderboardLabel)
        unreadableLeaderboardLabel->setVisible(_unreadable);
    if (spinner)
        spinner->setVisible(false);
    // Reloading makes the table ask again for the number of rows and their cells, so it must
    // follow any change of _leaderboard.
    if (GXTableView* table = getTableView())
        table->reloadData();
    // Images exist for 2 to 5 players only.
    const bool counted = _playerCount >= 2 && _playerCount <= 5;
    if (counted)
        _showFrame(nbPlayersSprite, _playerOnFrames[_playerCount - 2]);
    // The tabs offer counts other than the current one, in rising order: with 3 players they get
    // 2, 4 and 5, with 5 players 2, 3 and 4. A current count outside the range, such as 0, skips
    // nothing and also gives 2, 3 and 4.
    int32_t count = 2;
    for (const auto& tab : _tabs) {
        if (!tab)
            continue; // a panel without tabs
        if (count == _playerCount)
            ++count;
        tab->playerCount = count;
        if (count <= 5)
            _showFrame(tab->sprite, _playerTabFrames[count - 2]);
        ++count;
    }
}

std::array<int32_t, 3> LeaderboardRanksPanel::getTabPlayerCounts() const
{
    return {_tabs[0] ? _tabs[0]->playerCount : -1, _tabs[1] ? _tabs[1]->playerCount : -1,
            _tabs[2] ? _tabs[2]->playerCount : -1};
}

// ---------------------------------------------------------------- offline panel

gx::GXObjectPtr<LeaderboardRanksPanelOffline> LeaderboardRanksPanelOffline::create(int32_t mode, int32_t playerCount)
{
    // adopt takes over the reference that new created. The layout must be loaded before the
    // scores, because loadLeaderboard ends by updating the bound nodes.
    auto panel = gx::GXObjectPtr<LeaderboardRanksPanelOffline>::adopt(new LeaderboardRanksPanelOffline(mode));
    panel->load("LeaderboardRanksPanelOffline", false);
    panel->loadLeaderboard(playerCount);
    return panel;
}

void LeaderboardRanksPanelOffline::_fillBindings(gx::extension::GXBBindings& bindings)
{
    LeaderboardRanksPanel::_fillBindings(bindings);
    bindings.getSelectorResolver()->addSelector(
        "_goToWorldwideCounterpart", gxcontrol_selector(LeaderboardRanksPanelOffline::_goToWorldwideCounterpart));
}

void LeaderboardRanksPanelOffline::_didLoad()
{
    LeaderboardRanksPanel::_didLoad();
    _showFrame(gameModeIcon,
               gx::GXSpriteFrame::spriteFrameWithName(("LeaderB-button" + modeName(_mode) + ".png").c_str()));
    // Only solo scores are kept worldwide, and only a connected machine can show them.
    if (switchButton && (_mode != 0 || !VRN::hasInternetConnection())) {
        switchButton->removeFromParentAndCleanup(true);
        switchButton->release();
        // The field is cleared once its reference is given back, or the destructor would release
        // the button a second time.
        switchButton = nullptr;
    }
}

void LeaderboardRanksPanelOffline::_goToWorldwideCounterpart(gx::GXObject*, unsigned int)
{
    presentPanel(LeaderboardRanksPanel::create(_mode, _playerCount, true));
}

void LeaderboardRanksPanelOffline::loadLeaderboard(int32_t playerCount)
{
    _playerCount = playerCount;
    _leaderboard.reset();
    if (spinner)
        spinner->setVisible(false);
    // The scores are read within this call, so the spinner stays hidden and the display is up to
    // date on return.
    auto table = KV2PersistentLeaderboard::create(_mode, playerCount);
    _unreadable = table->isUnreadable();
    _leaderboard = table;
    updateDisplay();
}

gx::extension::GXTableViewCell* LeaderboardRanksPanelOffline::tableCellAtIndex(GXTableView* table, unsigned int idx)
{
    if (!_leaderboard || idx >= _leaderboard->getEntries().size())
        return nullptr;
    // A cell the table no longer needs is reused if there is one. It still shows its former row,
    // so entry, highlight and selection are all set anew. Row 0 shows rank 1.
    auto* cell = dynamic_cast<LeaderboardCell*>(table ? table->dequeueCell() : nullptr);
    if (!cell)
        cell = LeaderboardCell::create();
    cell->setHighscore(static_cast<int>(idx) + 1, _leaderboard->getEntries()[idx].get(), false);
    cell->setSelected(false, false);
    return cell;
}

} // namespace kvapp
