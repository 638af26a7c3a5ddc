#include "VRN/Permissions.h"

#include <gtest/gtest.h>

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
