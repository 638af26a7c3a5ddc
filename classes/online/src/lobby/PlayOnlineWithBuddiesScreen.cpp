/*
 * Sets up an online game with buddies: the player picks people and computer players from a list,
 * manages the buddies and chooses the settings. Loading binds the nodes, fills the tables and
 * shows the list panel; the sign-in then fetches the buddies, and each answer goes through
 * _onBuddyListReceived and _filterBuddyList to the table. Inviting moves an entry between two
 * lists, after which the tables, the play button and the first player buttons are brought up to
 * date. Callbacks that may outlive the screen hold its sentinel and look the screen up again
 * before touching it.
 */
#include "kvonline/lobby/PlayOnlineWithBuddiesScreen.h"

#include "mode/Pictures.h"

#include "kvoffline/ExpansionsPanelController.h"

#include "onlineui/session/UISession.h"

#include "groundfloor/ControlSwitchController.h"
#include "groundfloor/GXRadioButtonGroup.h"
#include "groundfloor/MessageBoxController.h"

#include "gxext/controls/GXControl.h"
#include "gxext/controls/GXEnhancedControlButton.h"
#include "gxmanagers/OnlineProfileManager.h"

#include "asyncclient/Interfaces.h"

#include "kvapp/ApplicationBase.h"

#include "gx/GXActionEase.h"
#include "gx/GXActionInstant.h"
#include "gx/GXActionInterval.h"
#include "gx/GXOperationPool.h"
#include "gx/GXUserDefault.h"

#include <VRN/PlayerColor.h>
#include <VRN/StringUtils.h>

namespace kvapp {

using namespace online;
using gx::extension::GXControl;
using gx::extension::GXRadioButtonGroup;
using gx::extension::GXTableView;
using gx::extension::UISession;

namespace {

constexpr float kSlideSeconds = 0.5f;

// Every deferred callback goes through here. Null means the sentinel has no object any more or it
// is another class, and the callback must then do nothing.
template <class Alive>
PlayOnlineWithBuddiesScreen* screenOf(const Alive& alive)
{
    return alive ? dynamic_cast<PlayOnlineWithBuddiesScreen*>(alive->object) : nullptr;
}

// Answers of the session come back through this before they touch nodes or lists. Without an
// operation pool the work is dropped.
void inMainThread(std::function<void()> work)
{
    if (auto pool = gx::GXOperationPool::instance())
        pool->executeInMainThread(std::move(work));
}

// Used for buddies and for the local player alike, so both kinds of row show the same fields.
std::shared_ptr<VRN::GUIPlayer> entryOf(const async::OnlinePlayer& player)
{
    VRN::OnlinePlayerInfo info;
    info.id = player.id;
    info.name = player.name;
    info.karma = player.karma;
    info.rankScore = player.rankScore;
    info.rank = player.rank;
    info.games = player.gamesPlayed;
    info.language = player.language;
    info.bot = player.bot;
    return VRN::GUIPlayer::fromOnlinePlayer(info);
}

// Computer players are counted across screens, so their ids never repeat.
int computerPlayerCounter = 0;

// The invite modes are tabs: the chosen one stands on the group's base line,
// the others lower by their own offset.
void showInviteMode(GXRadioButtonGroup* group, GXControl* button, bool selected)
{
    // With a vertical offset of 6 the chosen tab stands at y 0 and the others at y -6. A button
    // that is no enhanced button has no offset and stays at 0 either way.
    button->setSelected(selected);
    auto* tab = dynamic_cast<gx::extension::GXEnhancedControlButton*>(button);
    const gx::GXPoint place(button->getPosition().x, selected ? 0.0f : -(tab ? tab->getVerticalOffset() : 0.0f));
    button->setPosition(place);
    // The group's layout passes keep the tab where it now stands.
    gx::GXLayout::ChildGeometry* geometry = group ? group->findGeometry(button) : nullptr;
    // Only a position given relative to the bottom left can take these coordinates as they are;
    // for other kinds the layout's own entry is left alone.
    if (geometry && geometry->position && geometry->position->type == gx::extension::kGXBPositionTypeRelativeBottomLeft)
        group->setChildRelativePosition(button, place, geometry->position->type, geometry->position->ignore);
}

} // namespace

gx::GXObjectPtr<PlayOnlineWithBuddiesScreen> PlayOnlineWithBuddiesScreen::create()
{
    auto screen = gx::GXObjectPtr<PlayOnlineWithBuddiesScreen>::adopt(new PlayOnlineWithBuddiesScreen());
    screen->load("PlayOnlineWithBuddiesScreen", false);
    return screen;
}

// The lists have separate roles. allBuddies holds what the server sent, shownBuddies the rows left
// after the search plus the offered computer player, and invitedPlayers those chosen for the game.
// The filter rebuilds shownBuddies from allBuddies, so a change made only to shownBuddies lasts
// until the next filtering.
PlayOnlineWithBuddiesScreen::PlayOnlineWithBuddiesScreen()
    : OnlineGameSetupScreenBase("PlayOnlineWithBuddiesScreen"), allBuddies(VRN::GUIPlayers::create()),
      shownBuddies(VRN::GUIPlayers::create()), invitedPlayers(VRN::GUIPlayers::create()),
      profileManager(gx::extension::OnlineProfileManager::create())
{}

PlayOnlineWithBuddiesScreen::~PlayOnlineWithBuddiesScreen()
{
    // The tables point back at this screen as data source and delegate. Both links are cut first,
    // while getTable can still read the members, so a table that outlives the screen does not call
    // into it.
    for (GXTableView* table : {getTable("buddiesTableView"), getTable("invitedBuddiesTableView")})
        if (table) {
            table->setDataSource(nullptr);
            table->setDelegate(nullptr);
        }
    // The controller was given plain pointers to the presence and profile managers, so it is
    // detached before the screen's members go.
    if (buddyManagementController)
        buddyManagementController->detach();
    // The same nodes that _fillBindings hands to the assigner: a node member added there belongs
    // in this list too.
    releaseAll({scrollableContent,
                leftPanelPlaceHolder,
                buddiesListPanel,
                buddiesTableView,
                buddiesTableSpinner,
                noBuddiesMessage,
                manageBuddiesButton,
                goToSettingsButton,
                goBackToBuddyListButton,
                settingsPanel,
                buddiesManagementPanel,
                buddyManagementControllerHost,
                inviteBuddiesRadioButtonGroup,
                goBackToPlayOnlineButton,
                gamePanel,
                expansionsPanelControllerHost,
                invitedBuddiesTableView,
                localPlayerCellHost,
                playButton,
                autoRedeployIndicator,
                rankedIndicator,
                firstPlayerRadioButtonGroup,
                timeoutButtons});
}

// --- loading ---

void PlayOnlineWithBuddiesScreen::_fillBindings(gx::extension::GXBBindings& bindings)
{
    OnlineGameSetupScreenBase::_fillBindings(bindings);
    auto* members = bindings.getMemberVariableAssigner();
    // The assigner gets the addresses of the members, and loading the layout fills them. A name
    // the layout does not know leaves its member unfilled, which is why the methods below test
    // nodes for null.
    const std::pair<const char*, gx::GXNode**> nodes[] = {
        {"scrollableContent", &scrollableContent},
        {"leftPanelPlaceHolder", &leftPanelPlaceHolder},
        {"buddiesListPanel", &buddiesListPanel},
        {"buddiesTableView", &buddiesTableView},
        {"buddiesTableSpinner", &buddiesTableSpinner},
        {"noBuddiesMessage", &noBuddiesMessage},
        {"manageBuddiesButton", &manageBuddiesButton},
        {"goToSettingsButton", &goToSettingsButton},
        {"goBackToBuddyListButton", &goBackToBuddyListButton},
        {"settingsPanel", &settingsPanel},
        {"buddiesManagementPanel", &buddiesManagementPanel},
        {"buddyManagementControllerHost", &buddyManagementControllerHost},
        {"inviteBuddiesRadioButtonGroup", &inviteBuddiesRadioButtonGroup},
        {"goBackToPlayOnlineButton", &goBackToPlayOnlineButton},
        {"gamePanel", &gamePanel},
        {"expansionsPanelControllerHost", &expansionsPanelControllerHost},
        {"invitedBuddiesTableView", &invitedBuddiesTableView},
        {"localPlayerCellHost", &localPlayerCellHost},
        {"playButton", &playButton}};
    for (const auto& [name, member] : nodes)
        members->addMember(name, member);
    searchField.bindMembers(bindings);
    auto alive = sharedSentinel();
    autoRedeploySwitch = gx::extension::ControlSwitchController::create("AutoRedeploySwitch");
    autoRedeploySwitch->prepareEmbeddedLoading(bindings);
    members->addMember("autoRedeployIndicator", &autoRedeployIndicator);
    rankedSwitch = gx::extension::ControlSwitchController::create("RankedSwitch");
    rankedSwitch->prepareEmbeddedLoading(bindings);
    members->addMember("rankedIndicator", &rankedIndicator);
    members->addMember("firstPlayerRadioButtonGroup", &firstPlayerRadioButtonGroup);
    members->addMember("timeoutButtons", &timeoutButtons);
    // The strings are the names the handlers are looked up by, so renaming a method here must
    // leave its string in step with the layout.
    auto* selectors = bindings.getSelectorResolver();
    selectors->addSelector("_onManageMyBuddiesClicked",
                           gxcontrol_selector(PlayOnlineWithBuddiesScreen::_onManageMyBuddiesClicked));
    selectors->addSelector("_onSettingsButtonClicked",
                           gxcontrol_selector(PlayOnlineWithBuddiesScreen::_onSettingsButtonClicked));
    selectors->addSelector("_onGoBackToPlayOnlineClicked",
                           gxcontrol_selector(PlayOnlineWithBuddiesScreen::_onGoBackToPlayOnlineClicked));
    selectors->addSelector("_onPlayClicked", gxcontrol_selector(PlayOnlineWithBuddiesScreen::_onPlayClicked));
}

void PlayOnlineWithBuddiesScreen::_onNodeLoaded(gx::GXNode* root)
{
    OnlineGameSetupScreenBase::_onNodeLoaded(root);
    _setBuddyScrollBars(10, 100);
}

void PlayOnlineWithBuddiesScreen::_didLoad()
{
    OnlineGameSetupScreenBase::_didLoad();
    if (GXRadioButtonGroup* modes = getGroup("inviteBuddiesRadioButtonGroup")) {
        modes->setSelectionHandler(showInviteMode);
        auto alive = sharedSentinel();
        // A click on the tab already chosen is ignored; otherwise the controller would be rebuilt
        // and whatever it shows would be lost.
        modes->setButtonClickedHandler([alive](GXRadioButtonGroup*, GXControl* button, bool changed) {
            if (auto* screen = screenOf(alive); screen && changed)
                screen->_showBuddyManagementMode(button->getTag());
        });
        // _showBuddyManagementMode has a controller for tags 0 and 1 only, so the third tab is
        // taken away.
        modes->removeButtonByTag(2);
    }
    expansionsPanel = ExpansionsPanelController::create("NakedExpansionsPanelController", 4);
    if (expansionsPanel)
        expansionsPanel->fitInto(expansionsPanelControllerHost);
    _loadTables();
    auto alive = sharedSentinel();
    searchField.setup(
        [alive](BuddiesEditBox*, BuddiesEditBox::Change) {
            if (auto* screen = screenOf(alive))
                screen->_filterBuddyList();
        },
        nullptr);
    editingBuddies = false;
    _updateBuddyCellsEditing();
    // Without animation the done step runs before _scrollToPanel returns, so the buttons are
    // already set when the settings load.
    _scrollToPanel(buddiesListPanel, false, [this] { _onBuddyListShown(); });
    _loadSettings();
    _updatePlayButton();
    _showBuddyManagementMode(1);
    // The computer players take the colours after the player's own.
    auto* app = VRN::ApplicationBase::sharedApplication();
    // The slots follow the colour order from the player's own colour: if that is A, the first slot
    // gets the colour after A, the second the one after that. Without an application or settings
    // the search starts from null.
    const VRN::PlayerColor* color = VRN::PlayerColor::getNextColorOrFirst(
        app && app->getSettings() ? app->getSettings()->getPlayerColor() : nullptr, true);
    computerPlayerColors.clear();
    for (int i = 0; i < kMaxComputerPlayers; ++i) {
        computerPlayerColors.push_back({color, false, 0});
        color = VRN::PlayerColor::getNextColorOrFirst(color, true);
    }
}

void PlayOnlineWithBuddiesScreen::_loadTables()
{
    // Touches count only inside the area measured in the cell. For a cell 400 wide with a touch
    // area from x 20 to 320, the left inset is 20 and the right one 400 - 320 = 80.
    gx::GXRect touch;
    BuddyViewCell::measure("ExistingBuddyViewCell", existingBuddyCellSize, &touch);
    BuddyViewCell::measure("InvitedBuddyViewCell", invitedBuddyCellSize, nullptr);
    if (GXTableView* buddies = getTable("buddiesTableView"))
        buddies->setHitTestInsets(gx::GXRect(touch.origin.x, 0, existingBuddyCellSize.width - touch.getMaxX(), 0));
    for (GXTableView* table : {getTable("buddiesTableView"), getTable("invitedBuddiesTableView")})
        if (table) {
            // The cell sizes were measured above, before the screen becomes the data source, since
            // cellSizeForTable answers with them.
            table->setDataSource(this);
            table->setDelegate(this);
            table->setVerticalFillOrder(gx::extension::FillTopDown);
            table->setDelayContentTouches(true);
        }
    if (GXTableView* invited = getTable("invitedBuddiesTableView"))
        invited->setScrollBarFlags(gx::extension::fNoScrollBars);
    showNode(noBuddiesMessage, false);
    showNode(buddiesTableSpinner, false);
}

// Null covers an unknown name, an unbound node and a node of another class alike. The table
// callbacks also compare their table with this result to tell which list is meant.
GXTableView* PlayOnlineWithBuddiesScreen::getTable(const std::string& member) const
{
    if (member == "buddiesTableView")
        return dynamic_cast<GXTableView*>(buddiesTableView);
    if (member == "invitedBuddiesTableView")
        return dynamic_cast<GXTableView*>(invitedBuddiesTableView);
    return nullptr;
}

GXRadioButtonGroup* PlayOnlineWithBuddiesScreen::getGroup(const std::string& member) const
{
    gx::GXNode* node = member == "inviteBuddiesRadioButtonGroup" ? inviteBuddiesRadioButtonGroup
                       : member == "firstPlayerRadioButtonGroup" ? firstPlayerRadioButtonGroup
                       : member == "timeoutButtons"              ? timeoutButtons
                                                                 : nullptr;
    return dynamic_cast<GXRadioButtonGroup*>(node);
}

gx::GXNode* PlayOnlineWithBuddiesScreen::getNode(const std::string& member) const
{
    // Only the nodes listed here can be asked for; another bound member, such as settingsPanel,
    // gives null.
    const std::pair<const char*, gx::GXNode*> nodes[] = {{"buddiesListPanel", buddiesListPanel},
                                                         {"buddiesManagementPanel", buddiesManagementPanel},
                                                         {"gamePanel", gamePanel},
                                                         {"noBuddiesMessage", noBuddiesMessage},
                                                         {"buddiesTableSpinner", buddiesTableSpinner},
                                                         {"manageBuddiesButton", manageBuddiesButton},
                                                         {"goToSettingsButton", goToSettingsButton},
                                                         {"goBackToBuddyListButton", goBackToBuddyListButton},
                                                         {"goBackToPlayOnlineButton", goBackToPlayOnlineButton},
                                                         {"localPlayerCellHost", localPlayerCellHost},
                                                         {"autoRedeployIndicator", autoRedeployIndicator},
                                                         {"rankedIndicator", rankedIndicator},
                                                         {"playButton", playButton}};
    for (const auto& [name, node] : nodes)
        if (member == name)
            return node;
    return nullptr;
}

// --- panels ---

// A new window size lays the content out anew where its layout file has it: the panel shown is put back
// over the place holder (a frame later), unless it is on its way there.
void PlayOnlineWithBuddiesScreen::visit()
{
    // A slide in progress shows as a running action and is left to finish. The tolerance of half a
    // point keeps rounding from causing a new placement every frame. No done step is passed, so
    // the buttons stay as they are.
    if (_shownPanel && scrollableContent && scrollableContent->numberOfRunningActions() == 0 &&
        std::abs(_offsetToPlace(_shownPanel)) > 0.5f)
        _scrollToPanel(_shownPanel, false, nullptr);
    OfflineScreenBase::visit();
}

float PlayOnlineWithBuddiesScreen::_offsetToPlace(gx::GXNode* panel) const
{
    // Both middles are compared in the place holder's parent space. With the holder's middle at
    // 300 and the panel's left edge at 900 and width 400, the panel's middle is 1100 and the
    // offset -800: the content must move 800 to the left. Without a parent the offset is 0 and
    // nothing moves.
    gx::GXNode* space = leftPanelPlaceHolder ? leftPanelPlaceHolder->getParent() : nullptr;
    if (!space || !panel->getParent())
        return 0;
    const gx::GXRect box = panel->boundingBox();
    const gx::GXPoint low = space->convertToNodeSpace(panel->getParent()->convertToWorldSpace(box.origin));
    return leftPanelPlaceHolder->boundingBox().getMidX() - (low.x + box.size.width / 2);
}

// One panel shows at a time, over the place holder; the others rest hidden.
void PlayOnlineWithBuddiesScreen::_scrollToPanel(gx::GXNode* panel, bool animated, std::function<void()> done)
{
    // With parts of the layout absent nothing can slide, yet the done step still runs, so the
    // buttons match the panel asked for.
    if (!panel || !scrollableContent || !leftPanelPlaceHolder || !leftPanelPlaceHolder->getParent()) {
        if (done)
            done();
        return;
    }
    _shownPanel = panel;
    // The offset is measured from where the content stands now, so the target is right even if an
    // earlier slide is cut off halfway.
    const gx::GXPoint target(scrollableContent->getPosition().x + _offsetToPlace(panel),
                             scrollableContent->getPosition().y);
    // During a slide all three panels are visible, so that the one leaving can be seen; finish
    // then hides the others. Without animation only the wanted panel is ever shown.
    for (gx::GXNode* each : {buddiesListPanel, buddiesManagementPanel, gamePanel})
        showNode(each, animated || each == panel);
    auto alive = sharedSentinel();
    // The done steps capture the bare screen pointer. That holds only because finish looks the
    // screen up through the sentinel first and returns if it is gone.
    auto finish = [alive, panel, done] {
        auto* screen = screenOf(alive);
        if (!screen)
            return;
        for (gx::GXNode* each : {screen->buddiesListPanel, screen->buddiesManagementPanel, screen->gamePanel})
            showNode(each, each == panel);
        if (done)
            done();
    };
    // This also drops the finish step of a slide under way, so the button changes of an
    // interrupted slide do not arrive late and undo those of the new one.
    scrollableContent->stopAllActions();
    if (!animated) {
        scrollableContent->setPosition(target);
        finish();
        return;
    }
    playUISound("smooth sliding panels", true);
    scrollableContent->runAction(gx::GXSequence::createWithTwoActions(
        gx::GXEaseInOut::create(gx::GXMoveTo::create(kSlideSeconds, target), 2.0f), gx::GXCallLambda::create(finish)));
}

void PlayOnlineWithBuddiesScreen::_onBuddyListShown()
{
    // Runs as the done step of the way back to the list: the buttons that lead away from it
    // return, and the two that lead back are hidden.
    showNode(manageBuddiesButton, true);
    showNode(goToSettingsButton, true);
    showNode(goBackToPlayOnlineButton, false);
    showNode(goBackToBuddyListButton, false);
    _setBuddyScrollBars(10, 100);
}

void PlayOnlineWithBuddiesScreen::_setBuddyScrollBars(int flags, float verticalMargin)
{
    if (GXTableView* table = getTable("buddiesTableView")) {
        table->setScrollBarFlags(flags);
        table->setVerticalScrollBarMargin(verticalMargin);
    }
}

void PlayOnlineWithBuddiesScreen::_onManageMyBuddiesClicked(gx::GXObject*, unsigned int)
{
    // Set before the rows are updated, because the update reads it, and so does tableCellAtIndex
    // for rows made during the slide. The buttons wait until the panel has arrived.
    editingBuddies = true;
    _updateBuddyCellsEditing();
    _scrollToPanel(buddiesManagementPanel, true, [this] {
        showNode(manageBuddiesButton, false);
        showNode(goBackToPlayOnlineButton, true);
        _setBuddyScrollBars(2, 80);
    });
}

void PlayOnlineWithBuddiesScreen::_onGoBackToPlayOnlineClicked(gx::GXObject*, unsigned int)
{
    editingBuddies = false;
    _updateBuddyCellsEditing();
    _scrollToPanel(buddiesListPanel, true, [this] { _onBuddyListShown(); });
}

void PlayOnlineWithBuddiesScreen::_onSettingsButtonClicked(gx::GXObject*, unsigned int)
{
    _scrollToPanel(gamePanel, true, [this] {
        showNode(goToSettingsButton, false);
        showNode(goBackToBuddyListButton, true);
    });
}

void PlayOnlineWithBuddiesScreen::_updateBuddyCellsEditing()
{
    GXTableView* table = getTable("buddiesTableView");
    if (!table)
        return;
    // The selection is cleared first, as a selected row would belong to the operation being
    // switched off. Only rows that have a cell right now are changed; the others get operation 0,
    // invite, or 1, remove, when tableCellAtIndex makes them.
    table->selectCellAtIndex(-1, true);
    for (unsigned i = 0; i < shownBuddies->size(); ++i)
        if (auto* cell = dynamic_cast<BuddyViewCell*>(table->cellAtIndex(i)))
            cell->setCurrentOperation(editingBuddies ? 1 : 0);
}

void PlayOnlineWithBuddiesScreen::_showBuddyManagementMode(int tag)
{
    // The old controller leaves the host before a new one is attached, so two never share it. A
    // tag other than 0 or 1 ends with no controller at all.
    if (buddyManagementController)
        buddyManagementController->detach();
    buddyManagementController = nullptr;
    // The tab is selected here too, because _didLoad calls this method without a click.
    if (GXRadioButtonGroup* modes = getGroup("inviteBuddiesRadioButtonGroup"))
        if (GXControl* button = modes->getButtonByTag(tag))
            modes->selectButton(button);
    if (tag == 0)
        buddyManagementController =
            gx::GXObjectPtr<BuddyManagementController>(RecentOpponentsController::create().get());
    else if (tag == 1)
        buddyManagementController =
            gx::GXObjectPtr<BuddyManagementController>(FindVRNPlayersController::create().get());
    if (!buddyManagementController || !buddyManagementControllerHost)
        return;
    auto alive = sharedSentinel();
    buddyManagementController->attach(
        buddyManagementControllerHost,
        [alive](BuddyManagementController*, std::shared_ptr<VRN::GUIPlayer> player) {
            if (auto* screen = screenOf(alive))
                screen->_addBuddy(player);
        },
        presenceManager.get(), profileManager.get());
}

// --- the buddy list ---

void PlayOnlineWithBuddiesScreen::_didAuthenticateOnline()
{
    OnlineGameSetupScreenBase::_didAuthenticateOnline();
    // Its sign-in failed and was told: the screen goes back without asking again.
    if (!getGameInterface())
        return;
    auto alive = sharedSentinel();
    buddiesSessionHolder.withSession(
        false, "PlayOnlineWithBuddiesScreen::_refreshBuddyList",
        [alive](UISession& session) {
            if (auto* screen = screenOf(alive))
                screen->_showLocalPlayer(session);
        },
        nullptr);
}

void PlayOnlineWithBuddiesScreen::_showLocalPlayer(UISession& session)
{
    // A session can be handed over without being signed in; the list is then hidden and nothing is
    // requested.
    if (!session.isAuthenticated()) {
        showNode(buddiesTableView, false);
        return;
    }
    _refreshBuddyList(true);
    // A new sign-in comes through here again: the old cell goes first, or two would lie on top of
    // each other in the host.
    if (localPlayerCell) {
        localPlayerCell->removeFromParentAndCleanup(true);
        localPlayerCell = nullptr;
    }
    auto me = session.getLocalPlayer();
    if (!me || !localPlayerCellHost)
        return;
    localPlayer = entryOf(*me);
    localPlayerCell = gx::GXObjectPtr<BuddyViewCell>(BuddyViewCell::create("LocalPlayerViewCell", 0));
    localPlayerCell->setPlayer(localPlayer, getTable("buddiesTableView"), presenceManager.get(), profileManager.get());
    localPlayerCell->ignoreAnchorPointForPosition(true);
    localPlayerCell->setPosition(gx::GXPoint(0, 0));
    localPlayerCellHost->addChild(localPlayerCell.get());
    // The controller was attached while loading, before this session was handed over, so it is
    // refreshed now.
    if (buddyManagementController)
        buddyManagementController->refresh();
}

void PlayOnlineWithBuddiesScreen::_refreshBuddyList(bool showSpinner)
{
    auto alive = sharedSentinel();
    buddiesSessionHolder.withSession(
        false, "PlayOnlineWithBuddiesScreen::_refreshBuddyList",
        [alive, showSpinner](UISession& session) {
            auto* screen = screenOf(alive);
            if (!screen)
                return;
            // With the spinner the table is hidden until the answer comes. After adding or
            // removing a buddy false is passed, and the old rows stay visible during the request.
            showNode(screen->buddiesTableSpinner, showSpinner);
            showNode(screen->buddiesTableView, !showSpinner);
            showNode(screen->noBuddiesMessage, false);
            session.getBuddyList(1, [alive](std::error_code error, std::shared_ptr<async::Buddies> buddies) {
                auto* shown = screenOf(alive);
                if (!shown || shown->hasExited())
                    return;
                // A failed answer keeps the list as it was.
                if (error || !buddies) {
                    showNode(shown->buddiesTableSpinner, false);
                    shown->_filterBuddyList();
                    return;
                }
                // The pointer keeps the screen until the queued work has run. The player may leave
                // the screen in between, so _onBuddyListReceived tests hasExited again.
                gx::GXObjectPtr<PlayOnlineWithBuddiesScreen> keep(shown);
                inMainThread([keep, buddies] { keep->_onBuddyListReceived(buddies); });
            });
        },
        nullptr);
}

void PlayOnlineWithBuddiesScreen::_onBuddyListReceived(const std::shared_ptr<async::Buddies>& buddies)
{
    if (hasExited() || !buddies)
        return;
    allBuddies->clear();
    // Empty records, ids of 0 or less and players already invited are left out. With 5, 0 and 9
    // received and 9 invited, only 5 enters the list. Negative ids are used by computer players,
    // so the two kinds cannot clash.
    for (const auto& player : buddies->players)
        if (player && player->id > 0 && invitedPlayers->indexOfPlayer(player->id) < 0)
            allBuddies->addPlayer(entryOf(*player));
    allBuddies->sort();
    // Presence is followed for the whole buddy list, not just the rows that pass the search, so
    // typing does not change the set.
    if (presenceManager) {
        std::set<int> ids;
        for (const auto& entry : allBuddies->getPlayers())
            ids.insert(entry->id);
        presenceManager->setPlayersInGame(ids);
    }
    showNode(buddiesTableSpinner, false);
    _filterBuddyList();
}

void PlayOnlineWithBuddiesScreen::_filterBuddyList()
{
    const std::string text = searchField.getText();
    // Has to come before clear: the offered computer player is found through shownBuddies, and
    // once that is empty its colour slot would stay marked as used.
    _removeComputerPlayerEntries();
    shownBuddies->clear();
    for (const auto& entry : allBuddies->getPlayers())
        if (invitedPlayers->indexOfPlayer(entry->id) < 0 && BuddiesEditBox::matches(text, entry->getDisplayName()))
            shownBuddies->addPlayer(entry);
    // A computer player is offered only while nothing is searched for; it has no part in the name
    // matching.
    if (text.empty())
        _addComputerPlayerEntry();
    searchField.setVisible(allBuddies->size() > 0);
    // No buddies at all brings up the message. Buddies without a matching row hide both table and
    // message, so a search that finds nothing does not claim the list is empty. Otherwise the rows
    // are reloaded before the table is shown.
    if (allBuddies->size() == 0) {
        showNode(noBuddiesMessage, true);
        showNode(buddiesTableView, false);
    } else if (shownBuddies->size() == 0) {
        showNode(noBuddiesMessage, false);
        showNode(buddiesTableView, false);
    } else {
        if (GXTableView* table = getTable("buddiesTableView"))
            table->reloadData(true);
        showNode(buddiesTableView, true);
        showNode(noBuddiesMessage, false);
    }
}

void PlayOnlineWithBuddiesScreen::_addComputerPlayerEntry()
{
    // Without a buddy there is no game to offer a computer player for.
    if (invitedComputerPlayerCount >= kMaxComputerPlayers || allBuddies->size() == 0)
        return;
    // The first unused slot gives the colour. Slots of invited computer players stay used, so the
    // next one offered gets another slot.
    ComputerColor* free = nullptr;
    for (auto& slot : computerPlayerColors)
        if (!slot.used) {
            free = &slot;
            break;
        }
    // A computer player is named by its colour: without colours there is none.
    const VRN::PlayerColor* color = VRN::PlayerColors::colorOrDefault(free ? free->color : nullptr);
    if (!color)
        return;
    // Ids run downwards from -1, then -2 and so on, which keeps them apart from the positive ids
    // of real players. The slot remembers the id, so _removeComputerPlayerEntries can free the
    // colour later.
    ++computerPlayerCounter;
    if (free) {
        free->used = true;
        free->id = -computerPlayerCounter;
    }
    auto entry = VRN::GUIPlayer::fromIdAndName(-computerPlayerCounter, color->getName());
    entry->computerPlayer = true;
    shownBuddies->addPlayer(entry);
}

void PlayOnlineWithBuddiesScreen::_removeComputerPlayerEntries()
{
    // The entries are collected first, because removing them while walking the same list would
    // upset the loop.
    std::vector<std::shared_ptr<VRN::GUIPlayer>> bots;
    for (const auto& entry : shownBuddies->getPlayers())
        if (entry->computerPlayer)
            bots.push_back(entry);
    for (const auto& bot : bots) {
        for (auto& slot : computerPlayerColors)
            if (slot.id == bot->id) {
                // An id of 0 marks a slot without a player; computer ids start at -1, so a free
                // slot never matches.
                slot.used = false;
                slot.id = 0;
            }
        shownBuddies->removePlayer(bot);
    }
}

// --- rows ---

gx::GXSize PlayOnlineWithBuddiesScreen::cellSizeForTable(GXTableView* table)
{
    if (table == getTable("buddiesTableView"))
        return existingBuddyCellSize;
    if (table == getTable("invitedBuddiesTableView"))
        return invitedBuddyCellSize;
    return gx::GXSize();
}

unsigned int PlayOnlineWithBuddiesScreen::numberOfCellsInTableView(GXTableView* table)
{
    if (table == getTable("buddiesTableView"))
        return static_cast<unsigned int>(shownBuddies->size());
    if (table == getTable("invitedBuddiesTableView"))
        return static_cast<unsigned int>(invitedPlayers->size());
    return 0;
}

gx::extension::GXTableViewCell* PlayOnlineWithBuddiesScreen::tableCellAtIndex(GXTableView* table, unsigned int idx)
{
    const bool buddies = table == getTable("buddiesTableView");
    const VRN::GUIPlayers& rows = buddies ? *shownBuddies : *invitedPlayers;
    // For a table that is neither of the two, rows already refers to the invited list; this test
    // turns it away, along with an index past the end.
    if ((!buddies && table != getTable("invitedBuddiesTableView")) || idx >= rows.size())
        return nullptr;
    auto entry = rows.getPlayers()[idx];
    // A used cell may come back from the table with another row's state, so the player, actions,
    // tests and selection are all set anew below.
    auto* cell = dynamic_cast<BuddyViewCell*>(table->dequeueCell());
    if (!cell)
        cell = BuddyViewCell::create(buddies ? "ExistingBuddyViewCell" : "InvitedBuddyViewCell", buddies ? 2 : 1);
    cell->setPlayer(entry, table, presenceManager.get(), profileManager.get());
    // The rows belong to the screen's tables: holding the screen from them would keep it for ever.
    auto alive = sharedSentinel();
    // The actions keep the player's id, not the row index: rows shift when a player is moved, and
    // the id still finds the right one or none.
    const int32_t id = entry->id;
    if (buddies) {
        cell->setOperationActions({[alive, id] {
                                       if (auto* screen = screenOf(alive))
                                           screen->_inviteBuddy(id);
                                   },
                                   [alive, id] {
                                       if (auto* screen = screenOf(alive))
                                           screen->_removeBuddy(id);
                                   }},
                                  editingBuddies ? 1 : 0);
        // The test holds the invited list itself, so it reads the current size each time without
        // needing the screen. Inviting is off once kMaxInvited is reached, and removing is off for
        // computer players, which are not on the server's buddy list.
        auto invited = invitedPlayers;
        cell->setOperationEnabledTest(0, [invited](BuddyViewCell*) { return invited->size() < kMaxInvited; });
        const bool bot = entry->computerPlayer;
        cell->setOperationEnabledTest(1, [bot](BuddyViewCell*) { return !bot; });
    } else {
        cell->setOperationActions({[alive, id] {
                                      if (auto* screen = screenOf(alive))
                                          screen->_removeInvitedPlayer(id);
                                  }},
                                  0);
    }
    cell->setSelected(false, false);
    return cell;
}

void PlayOnlineWithBuddiesScreen::tableCellTouched(GXTableView* table, gx::extension::GXTableViewCell*)
{
    // Only one of the two tables keeps a selected row: a touch in one clears the selection in the
    // other.
    GXTableView* other =
        table == getTable("buddiesTableView") ? getTable("invitedBuddiesTableView") : getTable("buddiesTableView");
    if (other)
        other->selectCellAtIndex(-1, true);
}

// --- invitations ---

void PlayOnlineWithBuddiesScreen::_inviteBuddy(int32_t playerId)
{
    auto entry = shownBuddies->findByPlayer(playerId);
    // The limit is tested here as well as in the cell, since the cell's test may have been made
    // before the last place was taken.
    if (!entry || invitedPlayers->size() >= kMaxInvited)
        return;
    if (entry->computerPlayer) {
        // Counted before the move, because _movePlayer updates the play button by comparing both
        // counts. Counted afterwards, a lone computer player would give 1 > 0 and enable play
        // without a human opponent.
        ++invitedComputerPlayerCount;
        _movePlayer(playerId, *shownBuddies, *invitedPlayers, false);
        // The invited entry has left the list, so the next computer player is offered, unless the
        // limit is reached. This happens after the reload inside _movePlayer, hence the second
        // one.
        _addComputerPlayerEntry();
        if (GXTableView* table = getTable("buddiesTableView"))
            table->reloadData(true);
        return;
    }
    _movePlayer(playerId, *shownBuddies, *invitedPlayers, false);
}

void PlayOnlineWithBuddiesScreen::_removeInvitedPlayer(int32_t playerId)
{
    auto entry = invitedPlayers->findByPlayer(playerId);
    if (!entry)
        return;
    if (entry->computerPlayer) {
        --invitedComputerPlayerCount;
        // The list offers one computer player at a time. With -1 invited and -2 on offer, taking
        // -1 back first removes -2 and frees its colour; -1 then returns as the one on offer and
        // keeps its own.
        _removeComputerPlayerEntries();
    }
    // A buddy goes back to its sorted place; a computer player is added without sorting.
    _movePlayer(playerId, *invitedPlayers, *shownBuddies, !entry->computerPlayer);
}

void PlayOnlineWithBuddiesScreen::_movePlayer(int32_t playerId, VRN::GUIPlayers& from, VRN::GUIPlayers& to, bool sorted)
{
    from.movePlayerTo(playerId, to, sorted);
    for (GXTableView* table : {getTable("buddiesTableView"), getTable("invitedBuddiesTableView")})
        if (table) {
            // Both tables lose or gain a row, so both are reloaded, and the selection is dropped
            // because its index may now mean another player.
            table->reloadData(true);
            table->selectCellAtIndex(-1, false);
        }
    // The filter hides the table when no row is left; a player moved back has to make it visible
    // again.
    if (shownBuddies->size() > 0 && allBuddies->size() > 0)
        showNode(buddiesTableView, true);
    _updatePlayButton();
    _updateFirstPlayerButtons();
}

void PlayOnlineWithBuddiesScreen::_updatePlayButton()
{
    if (auto* button = dynamic_cast<GXControl*>(playButton))
        button->setEnabled(isPlayEnabled());
}

bool PlayOnlineWithBuddiesScreen::isPlayEnabled() const
{
    // At least one invited player must be human: two invited with two computer players gives 2 > 2
    // and no play, three with two allows it. A game that exists or is being created also blocks
    // the button, so it cannot start twice.
    return !game && !creating && static_cast<int>(invitedPlayers->size()) > invitedComputerPlayerCount;
}

void PlayOnlineWithBuddiesScreen::_updateFirstPlayerButtons()
{
    GXRadioButtonGroup* group = getGroup("firstPlayerRadioButtonGroup");
    if (!group)
        return;
    // The local player counts too. Tags 0 and 1 need no invited player; tag 2 stands for the first
    // invited one, tag 3 for the second. With a human and then a computer player invited, players
    // is 3: tag 2 is enabled, tag 3 is off for the computer player, and tag 4 is above 3.
    const int players = static_cast<int>(invitedPlayers->size()) + 1;
    group->visitButtons([this, group, players](GXControl* button) {
        const int tag = button->getTag();
        bool enabled = tag <= 1 || tag <= players;
        if (tag >= 2 && tag - 2 < static_cast<int>(invitedPlayers->size()))
            enabled = enabled && !invitedPlayers->getPlayers()[static_cast<std::size_t>(tag - 2)]->computerPlayer;
        group->setButtonEnabled(button, enabled);
        return false;
    });
    GXControl* chosen = group->getSelectedButton();
    // The chosen player may just have been taken off the list. The first button still enabled then
    // takes over; returning true from the visitor ends the search there.
    if (!chosen || !chosen->isEnabled()) {
        chosen = nullptr;
        group->visitButtons([&chosen](GXControl* button) {
            if (button->isEnabled())
                chosen = button;
            return chosen != nullptr;
        });
        if (chosen)
            group->selectButton(chosen);
    }
    // The tag is stored on every update, also when the choice fell back by itself, so the stored
    // value names a button that was enabled at that time.
    if (chosen) {
        auto* defaults = gx::GXUserDefault::sharedUserDefault();
        defaults->setIntegerForKey("PlayWithBuddies_FirstPlayer", chosen->getTag());
        defaults->flush();
    }
}

// --- buddies ---

void PlayOnlineWithBuddiesScreen::_tell(const std::string& titleKey, const std::string& text,
                                        std::function<void()> closed)
{
    // The title is a key and is localized here; the text must come ready, since callers put names
    // into it.
    auto box = gx::extension::MessageBoxController::create(localized(titleKey), text, localized("MessageBox_OK"));
    if (!box)
        return;
    box->showInRunningScene(
        [closed](gx::extension::MessageBoxController*, gx::extension::MessageBoxController::UserChoice) {
            if (closed)
                closed();
        },
        false);
}

void PlayOnlineWithBuddiesScreen::_addBuddy(const std::shared_ptr<VRN::GUIPlayer>& player)
{
    if (!player)
        return;
    auto alive = sharedSentinel();
    buddiesSessionHolder.withSession(
        false, "PlayOnlineWithBuddiesScreen::_addBuddy",
        [alive, player](UISession& session) {
            auto* screen = screenOf(alive);
            if (!screen)
                return;
            if (player->id == session.getLocalPlayerId()) {
                screen->_tell("OnlinePlay_CannotAddMyselfAsBuddy_Title",
                              localized("OnlinePlay_CannotAddMyselfAsBuddy_Message"));
                return;
            }
            // Invited players are searched too, because a refreshed allBuddies leaves them out;
            // otherwise an invited buddy would be sent to the server a second time.
            auto known = screen->allBuddies->findByPlayer(player->id);
            if (!known)
                known = screen->invitedPlayers->findByPlayer(player->id);
            if (known) {
                screen->_tell("OnlinePlay_BuddyAlreadyAdded_Title",
                              VRN::StringUtils::format(localized("OnlinePlay_BuddyAlreadyAdded_MessageFormat").c_str(),
                                                       known->getDisplayName().c_str()));
                return;
            }
            session.addBuddy(player->id, [alive, player](std::error_code error) {
                // The answer keeps the sentinel and the player entry, not the screen. The name for
                // the message is therefore still there, while a screen already left is simply not
                // told.
                inMainThread([alive, player, error] {
                    auto* shown = screenOf(alive);
                    if (!shown)
                        return;
                    const char* title = error ? "OnlinePlay_BuddyNotAdded_Title" : "OnlinePlay_BuddyAdded_Title";
                    const char* format =
                        error ? "OnlinePlay_BuddyNotAdded_MessageFormat" : "OnlinePlay_BuddyAdded_MessageFormat";
                    shown->_tell(title,
                                 VRN::StringUtils::format(localized(format).c_str(), player->getDisplayName().c_str()),
                                 [alive] {
                                     // The list is fetched again once the box is closed, after a
                                     // failure as well as a success, and without the spinner.
                                     if (auto* again = screenOf(alive))
                                         again->_refreshBuddyList(false);
                                 });
                });
            });
        },
        nullptr);
}

void PlayOnlineWithBuddiesScreen::_removeBuddy(int32_t playerId)
{
    auto alive = sharedSentinel();
    buddiesSessionHolder.withSession(
        false, "PlayOnlineWithBuddiesScreen::_removeBuddy",
        [alive, playerId](UISession& session) {
            auto* screen = screenOf(alive);
            if (!screen)
                return;
            // The selection goes before the request, as the selected row may be the one about to
            // vanish.
            if (GXTableView* table = screen->getTable("buddiesTableView"))
                table->selectCellAtIndex(-1, false);
            // The error is not looked at: the list is fetched again either way, so the rows follow
            // what the server holds and a buddy that was not removed stays.
            session.removeBuddy(playerId, [alive](std::error_code) {
                inMainThread([alive] {
                    if (auto* shown = screenOf(alive))
                        shown->_refreshBuddyList(false);
                });
            });
        },
        nullptr);
}

} // namespace kvapp
