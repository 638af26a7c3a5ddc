#include "VRN/Permissions.h"

#include <testsupport/ScriptedPermissions.h>

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(PermissionManager, GrantedAfterInitAndStableOnSecondInit)
{
    VRN::PermissionManager::destroy();
    EXPECT_EQ(VRN::PermissionManager::getInstance(), nullptr);
    VRN::PermissionManager::init();
    VRN::PermissionManager* manager = VRN::PermissionManager::getInstance();
    ASSERT_NE(manager, nullptr);
    VRN::PermissionImplGeneric* impl = manager->getImpl();
    for (int code : {0, 1001, -5}) {
        EXPECT_TRUE(manager->isPermissionGranted(code));
        EXPECT_FALSE(manager->shouldShowPermissionRationale(code));
    }
    VRN::PermissionManager::init();
    EXPECT_EQ(VRN::PermissionManager::getInstance(), manager);
    EXPECT_EQ(manager->getImpl(), impl);
    VRN::PermissionManager::destroy();
    EXPECT_EQ(VRN::PermissionManager::getInstance(), nullptr);
}

// An installed implementation answers through the manager, and init keeps
// it; a manager given none refuses every permission without a rationale
// until init gives it the generic one.
TEST(PermissionManager, AnswersWithTheInstalledImplementationWhichInitKeeps)
{
    struct Case {
        const char* what;
        bool installed, granted, rationale;
        bool grantedAfterInit;
    };
    const Case cases[] = {{"granted", true, true, false, true},
                          {"refused, with a rationale", true, false, true, false},
                          {"refused, without a rationale", true, false, false, false},
                          {"none installed", false, false, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VRN::PermissionManager::destroy();
        VRN::PermissionManager::install(
            c.installed ? std::make_unique<testsupport::ScriptedPermissions>(c.granted, c.rationale) : nullptr);
        VRN::PermissionManager* manager = VRN::PermissionManager::getInstance();
        ASSERT_NE(manager, nullptr);
        EXPECT_EQ(manager->isPermissionGranted(1001), c.granted);
        EXPECT_EQ(manager->shouldShowPermissionRationale(1001), c.rationale);
        VRN::PermissionManager::init();
        EXPECT_EQ(VRN::PermissionManager::getInstance(), manager);
        EXPECT_EQ(manager->isPermissionGranted(1001), c.grantedAfterInit);
        EXPECT_EQ(manager->shouldShowPermissionRationale(1001), c.rationale);
    }
    VRN::PermissionManager::destroy();
    EXPECT_EQ(VRN::PermissionManager::getInstance(), nullptr);
}

TEST(PermissionImplGeneric, RequestCompletesAtOnceWithTrue)
{
    VRN::PermissionImplGeneric impl;
    int calls = 0;
    bool granted = false;
    impl.requestPermission([&](bool answer) {
        ++calls;
        granted = answer;
    }, 1001);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(granted);
    EXPECT_THROW(impl.requestPermission(std::function<void(bool)>(), 1001), std::bad_function_call);
}

TEST(PlatformHooks, FixedAnswers)
{
    EXPECT_EQ(VRN::getAppleAppId(), "non apple app id");
    EXPECT_EQ(VRN::getSupportService(), nullptr);
    EXPECT_EQ(&VRN::TrophyHelpers::getInstance(), &VRN::TrophyHelpers::getInstance());
}

} // namespace
