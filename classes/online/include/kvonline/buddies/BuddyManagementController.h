#pragma once
// The buddy management panels that the games-with-buddies screen hosts:
// FindVRNPlayersController ("FindVRNPlayersController") finds accounts by
// login name through the account service's user search;
// RecentOpponentsController ("RecentOpponentsController") lists the
// player's last opponents, filtered by the search field as it is typed.
// Each row's one operation hands its player to the host's selection
// callback; the panels send no buddy request themselves.
//
// Contract:
// - attach(host, callback, presence, profiles) centres the panel's root in
//   the host and runs onAttached (nothing for the find panel, a refresh for
//   the recent-opponents panel); detach removes the root and cancels the
//   running web request. Neither changes who owns the panel: its holder
//   keeps it alive after detach and lets it go when done.
// - Find: a search with an empty field sends nothing (a running search
//   stays cancelled); each search cancels the previous one, whose late
//   answer is ignored; no account found shows "LoginNotFound_Title" with
//   the typed login; the field is emptied after every answer.
// - Recent opponents: asked once, kept for the panel's life; a failed
//   request is logged, says that the account service cannot be reached
//   ("AccountServiceUnreachable_Message") and is asked again at the next
//   refresh.
// - Main thread only.
#include "kvonline/buddies/BuddiesEditBox.h"
#include "kvonline/buddies/BuddyViewCell.h"

#include "groundfloor/NodeController.h"
#include "gxext/scroll/GXTableView.h"

#include <functional>
#include <memory>
#include <vector>

namespace VRN {
class WebService;
}

namespace kvapp {

class BuddyManagementController : public gx::extension::NodeController,
                                  public gx::extension::GXTableViewDataSource,
                                  public gx::extension::GXTableViewDelegate {
public:
    using SelectionCallback = std::function<void(BuddyManagementController*, std::shared_ptr<VRN::GUIPlayer>)>;

    ~BuddyManagementController() override;

    void attach(gx::GXNode* host, SelectionCallback callback, gx::extension::PresenceManager* presence,
                gx::extension::OnlineProfileManager* profiles);
    void detach();
    void notifyPlayerSelected(const std::shared_ptr<VRN::GUIPlayer>& player);
    virtual void refresh() = 0;
    virtual void onAttached() {}
    virtual void onDetached();

    gx::GXSize cellSizeForTable(gx::extension::GXTableView*) override { return _cellSize; }
    unsigned int numberOfCellsInTableView(gx::extension::GXTableView*) override;
    gx::extension::GXTableViewCell* tableCellAtIndex(gx::extension::GXTableView* table, unsigned int idx) override;

    BuddiesEditBox& getEditBox() { return _editBox; }
    gx::extension::GXTableView* getTableView() const;
    gx::GXNode* getSpinner() const { return spinner; }
    gx::GXNode* getMessage() const { return _message; }
    bool isRequestRunning() const { return static_cast<bool>(_request); }

protected:
    BuddyManagementController(std::string tableName, std::string messageName, std::string cellLayout);
    void _fillBindings(gx::extension::GXBBindings& bindings) override;
    void _didLoad() override;
    void _cancelRequest();
    virtual const std::vector<std::shared_ptr<VRN::GUIPlayer>>* _shown() const = 0;

    std::string _tableName;
    std::string _messageName;
    std::string _cellLayout;
    SelectionCallback _selection;
    gx::GXObjectPtr<gx::extension::PresenceManager> _presence;
    gx::GXObjectPtr<gx::extension::OnlineProfileManager> _profiles;
    gx::GXSize _cellSize;
    gx::GXNode* tableView = nullptr;
    gx::GXNode* spinner = nullptr;
    gx::GXNode* _message = nullptr;
    BuddiesEditBox _editBox;
    std::shared_ptr<VRN::WebService> _request;
};

class FindVRNPlayersController : public BuddyManagementController {
public:
    static gx::GXObjectPtr<FindVRNPlayersController> create();
    void refresh() override;
    void search();
    const std::vector<std::shared_ptr<VRN::GUIPlayer>>& getShownPlayers() const { return _shownPlayers; }

protected:
    FindVRNPlayersController();
    void _didLoad() override;
    const std::vector<std::shared_ptr<VRN::GUIPlayer>>* _shown() const override { return &_shownPlayers; }

private:
    std::vector<std::shared_ptr<VRN::GUIPlayer>> _foundPlayers;
    std::vector<std::shared_ptr<VRN::GUIPlayer>> _shownPlayers;
};

class RecentOpponentsController : public BuddyManagementController {
public:
    static gx::GXObjectPtr<RecentOpponentsController> create();
    void refresh() override;
    void onAttached() override { refresh(); }
    const std::shared_ptr<VRN::GUIPlayers>& getOpponents() const { return _opponents; }
    const std::shared_ptr<VRN::GUIPlayers>& getShownOpponents() const { return _shownOpponents; }

protected:
    RecentOpponentsController();
    void _didLoad() override;
    const std::vector<std::shared_ptr<VRN::GUIPlayer>>* _shown() const override;

private:
    void _updateShownOpponents();
    void _showMessage(const std::string& key);

    std::shared_ptr<VRN::GUIPlayers> _opponents;
    std::shared_ptr<VRN::GUIPlayers> _shownOpponents;
};

} // namespace kvapp
