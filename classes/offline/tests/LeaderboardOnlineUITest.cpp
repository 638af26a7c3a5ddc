// The leaderboards' online entry under a private X server: without a
// connection it says so, and with one it says the online ranking is not
// part of this version, instead of blaming the connection.
#include "GroundfloorTestSupport.h"

#include "kvapp/ProgramNodeLoaders.h"
#include "kvoffline/LeaderboardScreen.h"
#include "kvoffline/OfflineSupport.h"

#include "gx/GXArray.h"
#include "gx/GXLabelTTF.h"

#include <VRN/SystemUtils.h>

using namespace gftest;

namespace {

std::string labelNamed(gx::GXNode* node, const std::string& name)
{
    if (!node)
        return "";
    if (auto* label = dynamic_cast<gx::GXLabelProtocol*>(node);
        label && node->hasAssignedName() && node->getAssignedName() == name)
        return label->getString() ? label->getString() : "";
    if (gx::GXArray* children = node->getChildren())
        for (gx::GXObject* child : *children)
            if (std::string text = labelNamed(static_cast<gx::GXNode*>(child), name); !text.empty())
                return text;
    return "";
}

} // namespace

class LeaderboardOnlineUITest : public WindowFrameworkTest {
protected:
    void SetUp() override
    {
        WindowFrameworkTest::SetUp();
        kvapp::registerProgramNodeLoaders(gx::extension::GXNodeLoaderLibrary::sharedGXNodeLoaderLibrary());
        VRN::setInternetConnectionPollInterval(std::chrono::milliseconds(50));
    }
    void TearDown() override
    {
        VRN::setInternetConnectionProbe({});
        VRN::setInternetConnectionPollInterval(std::chrono::seconds(2));
        WindowFrameworkTest::TearDown();
    }
};

TEST_F(LeaderboardOnlineUITest, TheOnlineEntryTellsTheTrueReasonItDoesNotOpen)
{
    struct Case {
        bool connected;
        std::string message;
    } cases[] = {{false, "NoInternetConnection_Message"}, {true, "OnlineRankingUnavailable_Message"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        const bool connected = c.connected;
        VRN::setInternetConnectionProbe([connected] { return connected; });
        ASSERT_TRUE(pumpUntil([&] { return VRN::hasInternetConnection() == connected; }));
        auto screen = kvapp::LeaderboardScreen::create(false);
        if (director->getRunningScene())
            director->replaceScene(screen.get());
        else
            director->runWithScene(screen.get());
        view->show();
        const std::string expected = kvapp::localized(c.message);
        std::string shown;
        // A click that lands while the menu still slides in is lost: look again and click again.
        for (int attempt = 0; attempt < 5 && shown != expected; ++attempt) {
            UIRect online;
            ASSERT_TRUE(waitForRect("onlineButton", &online));
            xdotool("mousemove --window %1 " + std::to_string(int(online.cx())) + " " +
                    std::to_string(int(online.cy())) + " click 1");
            pumpUntil(
                [&] {
                    shown = labelNamed(director->getRunningScene(), "messageLabel");
                    return shown == expected;
                },
                std::chrono::seconds(8));
        }
        EXPECT_EQ(shown, expected);
    }
}
