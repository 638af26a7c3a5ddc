// The seats of the solo set-up in a window over its real layout: the
// first-player marker flying from one seat to the one chosen to play first,
// read from the node tree while the actions are stepped frame by frame, and
// the font the seats' name fields write in.
#include "../../app/tests/ProgramWindowTest.h"

#include "kvoffline/SingleDeviceGameSetupScreen.h"

#include "kvapp/ApplicationBase.h"

#include "gx/GXAction.h"
#include "gx/GXDirector.h"
#include "gx/GXLabelTTF.h"
#include "gxext/controls/GXControl.h"

#include <VRN/PlayerColor.h>
#include <VRN/PlayerColorRGB.h>

#include <cmath>
#include <string>
#include <vector>

using gftest::allNamed;
using gftest::firstNamed;

namespace {

gx::GXPoint centreIn(gx::GXNode* space, gx::GXNode* node)
{
    const gx::GXSize size = node->getContentSize();
    return gx::GXNode::convertToNodeSpace(space, node, gx::GXPoint(size.width / 2, size.height / 2));
}

class SetUpSeatsUITest : public apptest::ProgramWindowTest {
protected:
    void SetUp() override
    {
        startEnglishWindow();
        if (HasFatalFailure())
            return;
        startApplication();
        if (!VRN::PlayerColors::getInstance())
            VRN::PlayerColors::setInstance(VRN::createUSPlayerColors());
        gx::GXOperationPool::createInstance();
        showScene();
    }
    void TearDown() override
    {
        if (director) {
            gx::GXScene* plain = gx::GXScene::create();
            director->replaceScene(plain);
            pumpUntil([&] { return director->getRunningScene() == plain; });
            pump(3);
        }
        stopWindowAndApplication();
    }
    // The solo set-up with a person and a computer player, the person playing first.
    gx::GXObjectPtr<kvapp::SoloGameSetupScreen> showSoloSetUp()
    {
        auto* settings = VRN::ApplicationBaseSettings::sharedSettings();
        const int states[] = {1, 2, 0, 0, 0};
        for (int seat = 1; seat <= 5; ++seat)
            settings->setIntegerForKey("SoloGameSetupScreen_PlayerState_" + std::to_string(seat), states[seat - 1]);
        settings->setIntegerForKey("SoloGameSetupScreen_FirstPlayerToPlayIndex", 0);
        auto screen = kvapp::SoloGameSetupScreen::create();
        director->replaceScene(screen.get());
        EXPECT_TRUE(pumpUntil([&] { return director->getRunningScene() == screen.get(); }));
        return screen;
    }
    // Runs the actions for that long in frames of a sixtieth of a second, the window's frames left out.
    void advance(float seconds)
    {
        const int frames = static_cast<int>(seconds * 60 + 0.5f);
        for (int i = 0; i < frames; ++i)
            director->getActionManager()->update(1.0f / 60);
    }
};

} // namespace

// Chosen with the seat's button, the marker leaves the first seat for the
// running scene at the seat's on-screen scale, is halfway and pulsed to
// 1.1 times that scale after a quarter of a second, and after half a second
// rests in the chosen seat's place at scale 1.0.
TEST_F(SetUpSeatsUITest, TheFirstPlayerMarkerFliesThroughTheSceneIntoTheChosenSeat)
{
    auto screen = showSoloSetUp();
    ASSERT_TRUE(screen);
    gx::GXNode* root = screen->getRootNode();
    const std::vector<gx::GXNode*> buttons = allNamed(root, "firstToPlayButton");
    const std::vector<gx::GXNode*> places = allNamed(root, "firstToPlayIndicatorContainer");
    gx::GXNode* marker = firstNamed(root, "firstToPlayIndicator");
    ASSERT_GE(buttons.size(), 2u);
    ASSERT_GE(places.size(), 2u);
    ASSERT_NE(marker, nullptr);
    ASSERT_EQ(marker->getParent(), places[0]) << "the person plays first";
    EXPECT_FLOAT_EQ(marker->getScale(), 1.0f);

    gx::GXScene* scene = director->getRunningScene();
    gx::GXNode* seat = places[1]->getParent();
    const float seatScale = gx::GXNode::convertToNodeSpace(scene, seat->getParent(), seat->boundingBox()).size.width /
                            seat->getContentSize().width;
    const gx::GXPoint from = centreIn(scene, places[0]);
    const gx::GXPoint to = centreIn(scene, places[1]);
    ASSERT_GT(std::abs(to.x - from.x) + std::abs(to.y - from.y), 50) << "two seats apart";

    auto* second = dynamic_cast<gx::extension::GXControl*>(buttons[1]);
    ASSERT_NE(second, nullptr);
    second->sendActions(gx::extension::GXControlEvent::TouchUpInside);
    ASSERT_EQ(marker->getParent(), scene) << "the marker flies through the running scene";
    EXPECT_NEAR(marker->getScale(), seatScale, 1e-3f);
    EXPECT_NEAR(marker->getPosition().x, from.x, 0.5f) << "it sets off where it rested";
    EXPECT_NEAR(marker->getPosition().y, from.y, 0.5f);

    director->getActionManager()->update(1.0f / 60); // the frame that starts the actions moves nothing yet
    advance(0.25f);
    ASSERT_EQ(marker->getParent(), scene);
    EXPECT_NEAR(marker->getPosition().x, (from.x + to.x) / 2, 2.0f) << "halfway between the two seats";
    EXPECT_NEAR(marker->getPosition().y, (from.y + to.y) / 2, 2.0f);
    EXPECT_NEAR(marker->getScale(), 1.1f * seatScale, 0.01f) << "at the top of its pulse";

    advance(0.3f);
    ASSERT_EQ(marker->getParent(), places[1]) << "it rests in the chosen seat";
    const gx::GXSize place = places[1]->getContentSize();
    EXPECT_EQ(marker->getPosition(), gx::GXPoint(place.width / 2, place.height / 2));
    EXPECT_FLOAT_EQ(marker->getScale(), 1.0f);
    EXPECT_EQ(marker->numberOfRunningActions(), 0u);
}

TEST_F(SetUpSeatsUITest, EachSeatsNameFieldWritesInArialAtSizeTwenty)
{
    auto screen = showSoloSetUp();
    ASSERT_TRUE(screen);
    // The field takes the name of its text label: the labels are the texts among them.
    std::vector<gx::GXLabelTTF*> labels;
    for (gx::GXNode* node : allNamed(screen->getRootNode(), "playerName_EditBoxLabel"))
        if (auto* label = dynamic_cast<gx::GXLabelTTF*>(node))
            labels.push_back(label);
    ASSERT_EQ(labels.size(), 5u);
    for (gx::GXLabelTTF* label : labels) {
        EXPECT_EQ(label->getFontName(), "Arial");
        EXPECT_FLOAT_EQ(label->getFontSize(), 20);
    }
}
