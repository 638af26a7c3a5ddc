#pragma once
// One player row of the buddy lists and the buddy management panels: a
// banner (avatar, name, presence, karma, rank score) that slides open when
// tapped and uncovers the row's current operation, a tag with a button
// that runs the operation's action. The layout is the creator's
// ("ExistingBuddyViewCell", "InvitedBuddyViewCell", "LocalPlayerViewCell",
// "VRNPlayerViewCell", "RecentOpponentViewCell"); operation i binds
// "selectedBannerPlaceHolder_i", "operationTagOpenPlaceHolder_i",
// "operationTag_i" and "operationButton_i".
//
// Contract:
// - Tapping the banner of an open row closes it (the table's selection is
//   cleared); of a closed row it opens it unless the current operation's
//   enabled test answers false; an opened row reports tableCellTouched to
//   the table's delegate.
// - Computer players show the localised "BotName_<name>" and an avatar of
//   the colour named like them; a human of id 0 shows no avatar.
// - Indicators whose nodes the layout lacks are dropped; rows then never ask
//   for online profiles.
// - Setting a player, the table's reset and destruction cancel the pending
//   avatar and profile requests; destruction stops following presence.
// - Main thread only.
#include "groundfloor/GXLoadableTableViewCell.h"
#include "groundfloor/PresenceIndicator.h"

#include "gxmanagers/AvatarManager.h"
#include "gxmanagers/OnlineProfileManager.h"

#include <webservices/GUIPlayers.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace gx::extension {
class GXControlButton;
class GXTableView;
class KarmaIndicatorController;
class RankScoreIndicatorController;
} // namespace gx::extension

namespace kvapp {

class BuddyViewCell : public gx::extension::GXLoadableTableViewCell {
public:
    using Action = std::function<void()>;
    using EnabledTest = std::function<bool(BuddyViewCell*)>;

    static BuddyViewCell* create(const std::string& layout, int operations);
    // The layout's cell size and, when asked, its "touchArea" in the cell's space (empty without one).
    static void measure(const std::string& layout, gx::GXSize& size, gx::GXRect* touchArea);
    ~BuddyViewCell() override;

    void setPlayer(const std::shared_ptr<VRN::GUIPlayer>& player, gx::extension::GXTableView* table,
                   gx::extension::PresenceManager* presence, gx::extension::OnlineProfileManager* profiles);
    void setOperationActions(const std::vector<Action>& actions, int current);
    void setOperationAction(Action action);
    void setOperationEnabledTest(int index, EnabledTest test);
    void setCurrentOperation(int index);

    const std::shared_ptr<VRN::GUIPlayer>& getPlayer() const { return _player; }
    int getCurrentOperation() const { return _current; }
    std::string getBannerTitle() const;
    bool isAvatarShown() const;
    bool hasProfileIndicators() const { return _karma || _rankScore; }
    gx::extension::GXControlButton* getBannerButton() const;
    gx::extension::GXControlButton* getOperationButton(int index) const;
    gx::extension::KarmaIndicatorController* getKarmaIndicator() const { return _karma.get(); }

    virtual void refreshBanner();
    virtual void loadAvatar();
    void onSelectionChanged(bool notify) override;
    void reset() override;

    void _onBannerClicked(gx::GXObject* sender = nullptr, unsigned int event = 0);
    void _onOperationClicked(gx::GXObject* sender = nullptr, unsigned int event = 0);

protected:
    explicit BuddyViewCell(int operations);
    void _fillBindings(gx::extension::GXBBindings& bindings) override;
    void onLayoutLoaded(gx::GXNode* root) override;

private:
    struct Operation {
        gx::GXNode* selectedBannerPlaceHolder = nullptr;
        gx::GXNode* operationTagOpenPlaceHolder = nullptr;
        gx::GXNode* operationTag = nullptr;
        gx::GXNode* operationButton = nullptr;
        gx::GXPoint tagRest;
        Action action;
        EnabledTest enabled;
    };

    void _cancelRequests();
    void _moveTo(gx::GXNode* node, const gx::GXPoint& target, bool animated, gx::GXNode* then = nullptr,
                 gx::GXPoint thenTarget = gx::GXPoint());
    void _showProfile(int karma, float rankScore);

    gx::extension::GXTableView* _table = nullptr;
    std::shared_ptr<VRN::GUIPlayer> _player;
    gx::GXNode* avatarPortrait = nullptr;
    gx::GXNode* banner = nullptr;
    gx::GXNode* touchArea = nullptr;
    gx::GXNode* bannerButton = nullptr;
    gx::GXNode* avatarRoundFrame = nullptr;
    gx::GXNode* avatarBotRoundFrame = nullptr;
    gx::GXNode* onlineProfileControllers = nullptr;
    gx::extension::PresenceIndicator _presence;
    gx::GXObjectPtr<gx::extension::KarmaIndicatorController> _karma;
    gx::GXObjectPtr<gx::extension::RankScoreIndicatorController> _rankScore;
    gx::GXObjectPtr<gx::extension::OnlineProfileManager> _profiles;
    gx::extension::OnlineProfileManager::Handle _profileRequest{0, 0};
    gx::extension::AvatarRequestHandle _avatarRequest;
    gx::GXPoint _bannerRest;
    std::vector<Operation> _operations;
    int _current = 0;
};

} // namespace kvapp
