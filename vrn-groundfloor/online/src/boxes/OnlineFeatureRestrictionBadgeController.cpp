/*
 * Shows at most one icon that tells the player why an online feature is barred. Which reason
 * applies comes from a process-wide table of tests, shared by the badges and replaced as a whole
 * by the install function. A badge walks its own ordered list of reasons against that table, then
 * switches its icons and hands the result to its callback. All this happens in refresh, which also
 * runs whenever an InfraStatusChanged notification arrives.
 */
#include "onlineui/boxes/OnlineFeatureRestrictionBadgeController.h"

#include <VRN/NotificationCenter.h>

#include <utility>

namespace gx {
namespace extension {

namespace {

// Being a function-local static, the table is built on first use, so code that runs during static
// initialisation can already reach it.
OnlineFeatureRestrictionTests& testTable()
{
    static OnlineFeatureRestrictionTests tests;
    return tests;
}

} // namespace

const OnlineFeatureRestrictionTests& onlineFeatureRestrictionTests() { return testTable(); }

void installOnlineFeatureRestrictionTests(OnlineFeatureRestrictionTests tests) { testTable() = std::move(tests); }

OnlineFeatureRestrictionBadgeController::OnlineFeatureRestrictionBadgeController(
    std::vector<OnlineFeatureRestriction> watched)
    : reasons(std::move(watched))
{}

OnlineFeatureRestrictionBadgeController::~OnlineFeatureRestrictionBadgeController()
{
    // The observer's lambda holds a raw pointer to the badge, so it has to be removed before the
    // badge is gone.
    VRN::NotificationCenter::getInstance().removeObserver(this);
    onRestrictionChanged = nullptr;
    for (GXNode* icon : {noInternetConnectionIcon, noInfraConnectionIcon, parentalControlIcon})
        if (icon)
            icon->release();
}

GXObjectPtr<OnlineFeatureRestrictionBadgeController>
OnlineFeatureRestrictionBadgeController::create(std::vector<OnlineFeatureRestriction> reasons, GXNode* parent)
{
    auto badge = GXObjectPtr<OnlineFeatureRestrictionBadgeController>::adopt(
        new OnlineFeatureRestrictionBadgeController(std::move(reasons)));
    badge->load("OnlineFeatureRestrictionBadge", false);
    OnlineFeatureRestrictionBadgeController* self = badge.get();
    VRN::NotificationCenter::getInstance().addObserver(self, "InfraStatusChanged",
                                                       [self](void*, const VRN::Notification&) { self->refresh(); });
    // No refresh is called here: the first one comes from the caller or from a notification.
    if (parent && badge->getRootNode())
        parent->addChild(badge->getRootNode());
    return badge;
}

void OnlineFeatureRestrictionBadgeController::_fillBindings(GXBBindings& bindings)
{
    NodeController::_fillBindings(bindings);
    auto* members = bindings.getMemberVariableAssigner();
    members->addMember("noInternetConnectionIcon", &noInternetConnectionIcon);
    members->addMember("noInfraConnectionIcon", &noInfraConnectionIcon);
    members->addMember("parentalControlIcon", &parentalControlIcon);
}

GXNode* OnlineFeatureRestrictionBadgeController::getIcon(OnlineFeatureRestriction reason) const
{
    switch (reason) {
    case OnlineFeatureRestriction::NoInternetConnection:
        return noInternetConnectionIcon;
    case OnlineFeatureRestriction::NoInfraConnection:
        return noInfraConnectionIcon;
    case OnlineFeatureRestriction::ParentalControl:
        return parentalControlIcon;
    default:
        return nullptr;
    }
}

// A test answers true when its condition is met, so the first one that returns false names the
// restriction. List order is therefore priority: with NoInternetConnection before ParentalControl
// and both tests failing, the result is NoInternetConnection. A reason with no entry in the table,
// or with an empty function, is passed over, and an empty list gives None.
OnlineFeatureRestriction OnlineFeatureRestrictionBadgeController::_activeReason() const
{
    const OnlineFeatureRestrictionTests& tests = onlineFeatureRestrictionTests();
    for (OnlineFeatureRestriction reason : reasons) {
        auto test = tests.find(reason);
        if (test != tests.end() && test->second && !test->second())
            return reason;
    }
    return OnlineFeatureRestriction::None;
}

void OnlineFeatureRestrictionBadgeController::refresh()
{
    const OnlineFeatureRestriction active = _activeReason();
    // The callback may drop the owner's last reference to the badge.
    GXObjectPtr<OnlineFeatureRestrictionBadgeController> keep(this);
    for (OnlineFeatureRestriction reason :
         {OnlineFeatureRestriction::NoInternetConnection, OnlineFeatureRestriction::NoInfraConnection,
          OnlineFeatureRestriction::ParentalControl}) {
        GXObjectPtr<GXNode> icon(getIcon(reason));
        if (!icon)
            continue;
        icon->setVisible(reason == active);
        if (onRestrictionChanged)
            onRestrictionChanged(active);
    }
}

} // namespace extension
} // namespace gx
