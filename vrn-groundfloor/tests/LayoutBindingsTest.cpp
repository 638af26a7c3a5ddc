// The framework's own controllers bind exactly the members and callbacks
// their compiled layouts use (the loader would skip a stray name silently).
#include "GroundfloorTestSupport.h"
#include "LayoutBindingsCheck.h"

#include "groundfloor/GXScreen.h"
#include "groundfloor/MessageBoxController.h"

#include "gx/GXProfiling.h"

using namespace gx;
using namespace gx::extension;
using namespace gftest;
using namespace gftest;

namespace {

std::string layoutFile(const std::string& name)
{
    return std::string(KV_GENERATED_RESOURCES_DIR) + "/" + name + ".gxbi";
}

class LayoutBindingsTest : public WindowFrameworkTest {};

// Every screen binds "back" for the back button some layouts have.
const std::set<std::string> kScreenOptional = {"callback back"};

TEST_F(LayoutBindingsTest, FrameworkControllersAndTheirLayoutsKnowTheSameNames)
{
    auto box = MessageBoxController::createWithTwoButtons("Title", "Message", "OK", "Cancel");
    ASSERT_TRUE(box);
    EXPECT_EQ(groundfloortest::bindingMismatches(*box, layoutFile("MessageBoxController"), GXBDUMP), "");

    gx_timeval start{};
    GXTime::gettimeofdayGX(&start, nullptr);
    auto waiting = WaitingScreen::create(start);
    ASSERT_TRUE(waiting);
    EXPECT_EQ(groundfloortest::bindingMismatches(*waiting, layoutFile("WaitingScreen"), GXBDUMP, kScreenOptional), "");

    auto rotation = VRN::UIRotationScreen::create(nullptr);
    ASSERT_TRUE(rotation);
    EXPECT_EQ(groundfloortest::bindingMismatches(*rotation, layoutFile("UIRotationScreen"), GXBDUMP, kScreenOptional),
              "");
}

} // namespace
