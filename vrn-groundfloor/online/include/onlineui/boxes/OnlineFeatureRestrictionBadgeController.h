#pragma once
// The badge beside an online entry that tells why online play is not
// available right now: no internet connection, a problem of the online
// infrastructure, or parental control. It shows the icon of the first
// watched reason that applies and tells its owner that reason.
//
// Contract:
// - The process-wide table of tests (reason -> true while online play is
//   possible) is filled once at start-up by the application with
//   installOnlineFeatureRestrictionTests; a reason without a test never
//   applies.
// - create(reasons, parent) loads "OnlineFeatureRestrictionBadge" (icons
//   "noInternetConnectionIcon", "noInfraConnectionIcon",
//   "parentalControlIcon", each optional), adds its root to the parent and
//   observes "InfraStatusChanged"; it does not refresh by itself.
// - refresh(): the active reason is the first watched reason whose test
//   answers false (None when none); each bound icon, in reason order, is
//   visible exactly when its reason is the active one, and after each
//   onRestrictionChanged (when set) receives the active reason.
// - "InfraStatusChanged" refreshes the badge. Main thread only.
#include "groundfloor/NodeController.h"

#include <functional>
#include <map>
#include <vector>

namespace gx {
namespace extension {

enum class OnlineFeatureRestriction : int {
    None = 0,
    NoInternetConnection = 1,
    NoInfraConnection = 2,
    ParentalControl = 3,
};

using OnlineFeatureRestrictionTests = std::map<OnlineFeatureRestriction, std::function<bool()>>;

// The table refresh consults; empty until installed.
const OnlineFeatureRestrictionTests& onlineFeatureRestrictionTests();
void installOnlineFeatureRestrictionTests(OnlineFeatureRestrictionTests tests);

class OnlineFeatureRestrictionBadgeController : public NodeController {
public:
    static GXObjectPtr<OnlineFeatureRestrictionBadgeController> create(std::vector<OnlineFeatureRestriction> reasons,
                                                                       GXNode* parent);
    ~OnlineFeatureRestrictionBadgeController() override;

    void refresh();
    const std::vector<OnlineFeatureRestriction>& getReasons() const { return reasons; }
    GXNode* getIcon(OnlineFeatureRestriction reason) const;

    std::function<void(OnlineFeatureRestriction)> onRestrictionChanged;

protected:
    explicit OnlineFeatureRestrictionBadgeController(std::vector<OnlineFeatureRestriction> watched);
    void _fillBindings(GXBBindings& bindings) override;

private:
    OnlineFeatureRestriction _activeReason() const;

    GXNode* noInternetConnectionIcon = nullptr;
    GXNode* noInfraConnectionIcon = nullptr;
    GXNode* parentalControlIcon = nullptr;
    std::vector<OnlineFeatureRestriction> reasons;
};

} // namespace extension
} // namespace gx
