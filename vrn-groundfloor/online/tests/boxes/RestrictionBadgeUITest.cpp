// The online restriction badge over its real layout: which icon shows and
// which reason its owner hears, for every state of the connection and the
// online infrastructure and the reasons a badge watches; its refresh on
// "InfraStatusChanged"; a theme without one icon.
#include "OnlineWindowSupport.h"

#include "onlineui/boxes/OnlineFeatureRestrictionBadgeController.h"

#include "gx/GXUserDefault.h"

#include <VRN/NotificationCenter.h>

#include <vector>

using namespace onlinetest;
using gx::extension::OnlineFeatureRestriction;
using gx::extension::OnlineFeatureRestrictionBadgeController;

namespace {

constexpr auto kNone = OnlineFeatureRestriction::None;
constexpr auto kInternet = OnlineFeatureRestriction::NoInternetConnection;
constexpr auto kInfra = OnlineFeatureRestriction::NoInfraConnection;
constexpr auto kParental = OnlineFeatureRestriction::ParentalControl;

// The installed tests answer true when nothing stands in the way, so a reason applies when its
// lambda returns false. The parental one is fixed at true and therefore never restricts. The
// lambdas read the two flags at the moment they are asked, so a test flips a flag first and
// refreshes afterwards.
class RestrictionBadgeUITest : public OnlineWindowTest {
protected:
    void SetUp() override
    {
        OnlineWindowTest::SetUp();
        // As the application fills it, over the test's own switches.
        gx::extension::installOnlineFeatureRestrictionTests({{kInternet, [this] { return internet; }},
                                                             {kInfra, [this] { return infrastructure; }},
                                                             {kParental, [] { return true; }}});
    }
    void TearDown() override
    {
        // The installed lambdas capture this fixture, so they are replaced before it is destroyed.
        // The theme name sits in the shared user defaults and would otherwise carry over into the
        // next test.
        gx::extension::installOnlineFeatureRestrictionTests({});
        gx::GXUserDefault::sharedUserDefault()->setStringForKey("currentThemeName", "");
        OnlineWindowTest::TearDown();
    }

    gx::GXObjectPtr<OnlineFeatureRestrictionBadgeController> badge(std::vector<OnlineFeatureRestriction> reasons)
    {
        auto made = OnlineFeatureRestrictionBadgeController::create(std::move(reasons), scene);
        // The callback is attached after creation, so the list holds what refreshes report from
        // here on, including reports of None.
        made->onRestrictionChanged = [this](OnlineFeatureRestriction reason) { told.push_back(reason); };
        return made;
    }

    // The reasons whose icon is visible.
    static std::vector<OnlineFeatureRestriction> shown(const OnlineFeatureRestrictionBadgeController& badge)
    {
        // The result follows the fixed order of this loop, not the order in which the badge
        // watches. An icon the layout lacks comes back null and counts as not visible.
        std::vector<OnlineFeatureRestriction> visible;
        for (auto reason : {kInternet, kInfra, kParental})
            if (gx::GXNode* icon = badge.getIcon(reason); icon && icon->isVisible())
                visible.push_back(reason);
        return visible;
    }

    bool internet = true;
    bool infrastructure = true;
    std::vector<OnlineFeatureRestriction> told;
};

TEST_F(RestrictionBadgeUITest, TheFirstWatchedReasonThatAppliesShowsAndIsToldOncePerIcon)
{
    using Reasons = std::vector<OnlineFeatureRestriction>;
    // The order of the watched list decides, not a fixed rank: with both down, {kInternet, kInfra}
    // gives kInternet and {kInfra, kInternet} gives kInfra. A reason that is not watched is
    // ignored, so a lost connection with {kInfra} alone and the infrastructure up gives None.
    const struct {
        bool internet, infrastructure;
        Reasons watched;
        OnlineFeatureRestriction active;
    } cases[] = {
        {false, false, {kInternet, kInfra, kParental}, kInternet},
        {true, false, {kInternet, kInfra, kParental}, kInfra},
        {true, true, {kInternet, kInfra, kParental}, kNone},
        {false, false, {kInternet, kInfra}, kInternet},
        {false, true, {kInfra}, kNone},
        {false, false, {kInfra}, kInfra},
        {false, false, {kInfra, kInternet}, kInfra},
        {false, false, {}, kNone},
        {true, true, {kParental}, kNone},
    };
    for (const auto& c : cases) {
        internet = c.internet;
        infrastructure = c.infrastructure;
        told.clear();
        auto made = badge(c.watched);
        made->refresh();
        const Reasons expectedIcons = c.active == kNone ? Reasons{} : Reasons{c.active};
        EXPECT_EQ(shown(*made), expectedIcons) << "internet " << c.internet << ", infrastructure " << c.infrastructure;
        // The number of reports follows the icons the layout binds, not the watched reasons: even
        // the empty list yields three reports of None.
        EXPECT_EQ(told, Reasons(3, c.active)) << "one report per bound icon";
        made->getRootNode()->removeFromParentAndCleanup(true);
    }
}

TEST_F(RestrictionBadgeUITest, AnInfrastructureChangeRefreshesTheBadgeByItself)
{
    auto made = badge({kInternet, kInfra});
    made->refresh();
    EXPECT_TRUE(shown(*made).empty());
    told.clear();
    // Changing the flag does not touch the badge; the notification has to bring the refresh. The
    // results are checked without pumping a frame, so the observer must run inside the post.
    infrastructure = false;
    VRN::NotificationCenter::getInstance().postNotification("InfraStatusChanged");
    EXPECT_EQ(shown(*made), std::vector<OnlineFeatureRestriction>{kInfra});
    EXPECT_EQ(told, std::vector<OnlineFeatureRestriction>(3, kInfra));
    made->getRootNode()->removeFromParentAndCleanup(true);
    made = nullptr;
    pump(2);
    VRN::NotificationCenter::getInstance().postNotification("InfraStatusChanged"); // nobody left to hear it
}

TEST_F(RestrictionBadgeUITest, AMissingIconIsSkippedAndReportedOnceLess)
{
    // The name has to be set before the badge is created, because creation reads the layout.
    gx::GXUserDefault::sharedUserDefault()->setStringForKey("currentThemeName", "NoParental");
    internet = false;
    auto made = badge({kInternet, kInfra, kParental});
    // Fatal, because the two reports expected below mean something only if this icon is really
    // absent.
    ASSERT_EQ(made->getIcon(kParental), nullptr) << "the theme's layout was read";
    made->refresh();
    EXPECT_EQ(shown(*made), std::vector<OnlineFeatureRestriction>{kInternet});
    EXPECT_EQ(told, std::vector<OnlineFeatureRestriction>(2, kInternet));
    made->getRootNode()->removeFromParentAndCleanup(true);
}

TEST_F(RestrictionBadgeUITest, TheNoInternetNoteIsDrawn)
{
    internet = false;
    auto made = badge({kInternet, kInfra});
    made->getRootNode()->setPosition(gx::GXPoint(40, 40));
    // Taken before the refresh with the badge already in place, so the two pictures differ by what
    // the refresh makes visible.
    const int plain = screenshot("restriction-badge-before");
    made->refresh();
    EXPECT_GT(screenshot("restriction-badge-no-internet"), plain) << "the icon and its note add colours";
    made->getRootNode()->removeFromParentAndCleanup(true);
}

} // namespace
