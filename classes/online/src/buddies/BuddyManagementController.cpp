/*
 * Drives two panels that list players, one searching accounts by login name and one showing recent
 * opponents, on top of a shared base. The base serves table rows from the list that _shown()
 * yields and passes a click on a row's button to the selection callback. A panel keeps its running
 * service request in _request, and a reply counts only while it still belongs to that request.
 * Loading wires up the table and edit box, and attach() then centres the panel in its host.
 */
#include "kvonline/buddies/BuddyManagementController.h"

#include "kvapp/ApplicationBase.h"

#include "groundfloor/MessageBoxController.h"
#include "gx/GXLabelTTF.h"
#include "gx/GXOperationPool.h"
#include "gx/GXStringPool.h"

#include <webservices/Authentication.h>
#include <webservices/SearchEndpoints.h>

#include <VRN/StringUtils.h>

#include <boost/log/trivial.hpp>

namespace kvapp {

using gx::extension::GXTableView;

namespace {

std::string buddyText(const std::string& key) { return gx::GXStringPool::sharedInstance()->stdStringForKey(key); }

void setShown(gx::GXNode* node, bool shown)
{
    if (node)
        node->setVisible(shown);
}

void prepareTable(GXTableView* table)
{
    if (!table)
        return;
    table->setScrollBarFlags(10);
    table->setVerticalScrollBarMargin(100);
    table->setVerticalFillOrder(gx::extension::FillTopDown);
}

} // namespace

// ---------------------------------------------------------------- base

BuddyManagementController::BuddyManagementController(std::string tableName, std::string messageName,
                                                     std::string cellLayout)
    : _tableName(std::move(tableName)), _messageName(std::move(messageName)), _cellLayout(std::move(cellLayout))
{}

// The table may be held elsewhere and outlive this panel, so its raw data source and delegate
// pointers are cleared before the panel's own reference is released.
BuddyManagementController::~BuddyManagementController()
{
    _cancelRequest();
    if (GXTableView* table = getTableView()) {
        table->setDataSource(nullptr);
        table->setDelegate(nullptr);
    }
    _selection = nullptr;
    for (gx::GXNode* node : {tableView, spinner, _message})
        if (node)
            node->release();
}

void BuddyManagementController::_fillBindings(gx::extension::GXBBindings& bindings)
{
    auto* members = bindings.getMemberVariableAssigner();
    members->addMember(_tableName, &tableView);
    members->addMember("spinner", &spinner);
    members->addMember(_messageName, &_message);
    _editBox.bindMembers(bindings);
}

void BuddyManagementController::_didLoad()
{
    gx::GXRect touch;
    // Sizes come from a temporary cell, before the table asks for rows. With a cell 400 wide and a
    // touch area from x 50 to 350, the insets below are 50 on the left and 400 - 350 = 50 on the
    // right.
    BuddyViewCell::measure(_cellLayout, _cellSize, &touch);
    prepareTable(getTableView());
    if (GXTableView* table = getTableView()) {
        // Touches outside the rows' touch area scroll the list, not a row.
        table->setHitTestInsets(gx::GXRect(touch.origin.x, 0, _cellSize.width - touch.getMaxX(), 0));
        table->setDelayContentTouches(true);
        table->setDataSource(this);
        table->setDelegate(this);
    }
}

// Gives nullptr when the node is unbound or of another type, which is why callers test the result.
GXTableView* BuddyManagementController::getTableView() const { return dynamic_cast<GXTableView*>(tableView); }

// The callback and managers are stored even without a host or a loaded root node, and onAttached
// runs in that case too; only the placing is skipped.
void BuddyManagementController::attach(gx::GXNode* host, SelectionCallback callback,
                                       gx::extension::PresenceManager* presence,
                                       gx::extension::OnlineProfileManager* profiles)
{
    _selection = std::move(callback);
    _presence = gx::GXObjectPtr<gx::extension::PresenceManager>(presence);
    _profiles = gx::GXObjectPtr<gx::extension::OnlineProfileManager>(profiles);
    if (host && _rootNode) {
        host->addChild(_rootNode);
        _rootNode->setAnchorPoint(gx::GXPoint(0.5f, 0.5f));
        // The position has to refer to the anchor point set above, or the panel would not be
        // centred. A host of 800 by 600 puts the panel's middle at (400, 300).
        _rootNode->ignoreAnchorPointForPosition(false);
        const gx::GXSize size = host->getContentSize();
        _rootNode->setPosition(gx::GXPoint(size.width / 2, size.height / 2));
    }
    onAttached();
}

void BuddyManagementController::detach()
{
    if (_rootNode)
        _rootNode->removeFromParentAndCleanup(true);
    onDetached();
}

void BuddyManagementController::onDetached() { _cancelRequest(); }

// Clearing _request matters as much as cancelling: a late reply compares itself with this pointer,
// finds no match and is dropped. Calling this with nothing running does no harm.
void BuddyManagementController::_cancelRequest()
{
    if (_request)
        _request->cancel();
    _request.reset();
}

void BuddyManagementController::notifyPlayerSelected(const std::shared_ptr<VRN::GUIPlayer>& player)
{
    if (_selection)
        _selection(this, player);
}

unsigned int BuddyManagementController::numberOfCellsInTableView(GXTableView*)
{
    const auto* shown = _shown();
    return shown ? static_cast<unsigned int>(shown->size()) : 0u;
}

gx::extension::GXTableViewCell* BuddyManagementController::tableCellAtIndex(GXTableView* table, unsigned int idx)
{
    const auto* shown = _shown();
    // The table may still ask by an old row count after the list has shrunk, so the index is
    // checked against the current list.
    if (!shown || idx >= shown->size())
        return nullptr;
    // A recycled cell is used if the table has one to give. An empty queue, a missing table or a
    // cell of another type leads to a new cell with one operation.
    auto* cell = dynamic_cast<BuddyViewCell*>(table ? table->dequeueCell() : nullptr);
    if (!cell)
        cell = BuddyViewCell::create(_cellLayout, 1);
    cell->setPlayer((*shown)[idx], table, _presence.get(), _profiles.get());
    // The cell stores this action, so a strong reference to the cell would make it keep itself
    // alive. Both objects are looked up again at the click, and the player is read only then, so a
    // recycled row reports the player it shows now.
    auto sentinel = sharedSentinel();
    gx::GXEnableSentinel<gx::GXNode>::WeakSentinel row = cell->sharedSentinel();
    cell->setOperationAction([sentinel, row] {
        auto* self = static_cast<BuddyManagementController*>(sentinel->object);
        auto* shownCell = dynamic_cast<BuddyViewCell*>(row->object);
        if (self && shownCell)
            self->notifyPlayerSelected(shownCell->getPlayer());
    });
    // A recycled row may still carry the selection of the player it showed before.
    cell->setSelected(false, false);
    return cell;
}

// ---------------------------------------------------------------- find players

FindVRNPlayersController::FindVRNPlayersController()
    : BuddyManagementController("playersTableView", "messageBoard", "VRNPlayerViewCell")
{}

gx::GXObjectPtr<FindVRNPlayersController> FindVRNPlayersController::create()
{
    auto panel = gx::GXObjectPtr<FindVRNPlayersController>::adopt(new FindVRNPlayersController());
    panel->load("FindVRNPlayersController", false);
    return panel;
}

void FindVRNPlayersController::_didLoad()
{
    BuddyManagementController::_didLoad();
    setShown(_message, true);
    setShown(spinner, false);
    setShown(tableView, false);
    auto sentinel = sharedSentinel();
    // No change callback is given: typing alone starts no search, the return key does.
    _editBox.setup(nullptr, [sentinel](BuddiesEditBox*) {
        if (auto* self = static_cast<FindVRNPlayersController*>(sentinel->object))
            self->search();
    });
}

// A finished search empties the edit box, so a refresh after it returns early in search() and
// leaves the found players on show.
void FindVRNPlayersController::refresh() { search(); }

void FindVRNPlayersController::search()
{
    // An older search must not deliver its players into the lists that are cleared and refilled
    // for this one.
    _cancelRequest();
    const std::string text = _editBox.getText();
    if (text.empty())
        return;
    _foundPlayers.clear();
    _shownPlayers.clear();
    setShown(spinner, true);
    setShown(_message, false);
    setShown(tableView, false);
    auto request = VRN::UserSearchEndpoint::createForLogin(authentication::AuthenticationManager::getOAuthGate(), text,
                                                           VRN::UserSearchEndpoint::ExtrasNone);
    _request = request;
    // The callback holds the panel by a strong pointer, so self can be used without a null test
    // whenever the reply comes.
    gx::GXObjectPtr<FindVRNPlayersController> self(this);
    request->execute([self, request, text](VRN::WebService* done, const boost::system::error_code& error) {
        if (done != self->_request.get())
            return; // an older, cancelled search
        // Empty entries are skipped. If nothing else is left, the search counts as having found
        // nobody.
        for (const auto& user : request->getUsers())
            if (user)
                self->_foundPlayers.push_back(VRN::GUIPlayer::fromAccount(user->id, user->loginName, {}, {}));
        if (self->_foundPlayers.empty()) {
            // A service that did not answer found nobody: it does not say the login is unknown.
            const bool unreachable = VRN::isServiceUnreachable(error);
            const std::string message =
                unreachable ? buddyText("AccountServiceUnreachable_Message")
                            : VRN::StringUtils::format(buddyText("LoginNotFound_MessageFormat").c_str(), text.c_str());
            if (auto box = gx::extension::MessageBoxController::create(
                    buddyText(unreachable ? "AccountServiceUnreachable_Title" : "LoginNotFound_Title"), message,
                    buddyText("MessageBox_OK")))
                box->showInRunningScene(nullptr, false);
            setShown(self->_message, true);
        } else {
            // The table reads _shownPlayers through _shown(), so the list has to be filled before
            // the reload.
            self->_shownPlayers = self->_foundPlayers;
            if (GXTableView* table = self->getTableView())
                table->reloadData(false);
            setShown(self->tableView, !self->_shownPlayers.empty());
        }
        // The request is finished, so a later _cancelRequest has nothing to cancel.
        self->_request.reset();
        self->_editBox.setText(std::string());
        setShown(self->spinner, false);
    });
}

// ---------------------------------------------------------------- recent opponents

RecentOpponentsController::RecentOpponentsController()
    : BuddyManagementController("opponentsTableView", "noOpponentsMessage", "RecentOpponentViewCell")
{}

gx::GXObjectPtr<RecentOpponentsController> RecentOpponentsController::create()
{
    auto panel = gx::GXObjectPtr<RecentOpponentsController>::adopt(new RecentOpponentsController());
    panel->load("RecentOpponentsController", false);
    return panel;
}

const std::vector<std::shared_ptr<VRN::GUIPlayer>>* RecentOpponentsController::_shown() const
{
    // Before the first successful reply there is no list at all, and the base then reports zero
    // rows.
    return _shownOpponents ? &_shownOpponents->getPlayers() : nullptr;
}

void RecentOpponentsController::_didLoad()
{
    BuddyManagementController::_didLoad();
    setShown(_message, false);
    setShown(spinner, false);
    setShown(tableView, false);
    auto sentinel = sharedSentinel();
    // Each change of the text filters the opponents already loaded, without asking the service
    // again.
    _editBox.setup(
        [sentinel](BuddiesEditBox*, BuddiesEditBox::Change) {
            if (auto* self = static_cast<RecentOpponentsController*>(sentinel->object))
                self->_updateShownOpponents();
        },
        nullptr);
}

void RecentOpponentsController::refresh()
{
    const bool running = static_cast<bool>(_request);
    setShown(_message, false);
    setShown(tableView, false);
    _editBox.setVisible(false);
    // Opponents that were loaded once are used again, so showing the panel anew only applies the
    // filter.
    if (_opponents) {
        _updateShownOpponents();
        return;
    }
    setShown(spinner, true);
    // A request already under way fills the panel when it answers; a second one would only replace
    // it.
    if (running)
        return;
    VRN::ApplicationBase* application = VRN::ApplicationBase::sharedApplication();
    auto request = VRN::LastOpponentsEndpoint::create(authentication::AuthenticationManager::getOAuthGate(),
                                                      VRN::OAuthGate::Interactive,
                                                      application ? application->getGameCode() : std::string("KV"), 0);
    _request = request;
    auto sentinel = sharedSentinel();
    request->execute([sentinel, request](VRN::WebService* done, const boost::system::error_code& error) {
        if (!request->isSuccessful())
            BOOST_LOG_TRIVIAL(error) << "LastOpponentsEndpoint - " << error.message() << " [" << request->logResult()
                                     << "]";
        // Nodes and _request are touched in the main thread only. The panel may be gone by the
        // time this runs, so it is looked up through the sentinel, and done serves just for
        // comparing addresses.
        gx::GXOperationPool::instance()->executeInMainThread([sentinel, request, done] {
            auto* self = static_cast<RecentOpponentsController*>(sentinel->object);
            if (!self || done != self->_request.get())
                return;
            self->_request.reset();
            setShown(self->spinner, false);
            // A service that did not answer told nothing about the opponents: it is not asked again until
            // the panel is shown anew.
            if (!request->isSuccessful()) {
                // _opponents stays unset here, so the next refresh() sends a new request.
                self->_showMessage("AccountServiceUnreachable_Message");
                return;
            }
            // From here on the list exists even if it stays empty, which tells "asked, nobody
            // found" from "not yet known".
            self->_opponents = VRN::GUIPlayers::create();
            // Accounts, never computer players (GUIPlayer::fromIdAndName makes those).
            for (const auto& opponent : request->getOpponents())
                if (opponent)
                    self->_opponents->addPlayer(VRN::GUIPlayer::fromAccount(opponent->id, opponent->loginName, {}, {}));
            self->_updateShownOpponents();
        });
    });
}

void RecentOpponentsController::_showMessage(const std::string& key)
{
    // The text is replaced only if the bound node is a label; any other node is shown with what
    // the layout gave it.
    if (auto* label = dynamic_cast<gx::GXLabelTTF*>(_message))
        label->setString(buddyText(key).c_str());
    setShown(_message, true);
    setShown(tableView, false);
}

// Rebuilds the shown list from the complete one. With "Anna" and "Bob" loaded, typing "an" shows
// Anna alone, and deleting the text brings both back, as filtering fills a new list and leaves
// _opponents whole.
void RecentOpponentsController::_updateShownOpponents()
{
    const std::string text = _editBox.getText();
    if (!_opponents) {
        _shownOpponents = nullptr;
    } else if (text.empty()) {
        _shownOpponents = _opponents;
    } else {
        _shownOpponents = VRN::GUIPlayers::create();
        for (const auto& opponent : _opponents->getPlayers())
            if (BuddiesEditBox::matches(text, opponent->getDisplayName()))
                _shownOpponents->addPlayer(opponent);
    }
    // There is something to filter only once a list has been loaded.
    _editBox.setVisible(static_cast<bool>(_opponents));
    // No opponent at all says so too, rather than an empty table.
    if (!_opponents || _opponents->size() == 0) {
        _showMessage("RecentOpponents_NoOpponents");
        return;
    }
    // A filter that matches nobody also gets here and shows an empty table, since the check above
    // counts all opponents and not the filtered ones.
    if (GXTableView* table = getTableView())
        table->reloadData(true);
    setShown(tableView, true);
    setShown(_message, false);
}

} // namespace kvapp
