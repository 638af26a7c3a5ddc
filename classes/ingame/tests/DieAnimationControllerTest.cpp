// The die panel on a real director: the landing timeline of each value, the
// refusal of values it has no face for, and stopping it mid-throw.
#include "kvingame/DieAnimationController.h"

#include "GroundfloorTestSupport.h"
#include "LayoutBindingsCheck.h"

#include "gx/GXScene.h"
#include "gx/GXSprite.h"
#include "gx/GXTextureCache.h"

#include <VRN/Exception.h>
#include <testsupport/LogCapture.h>

namespace {

using kvapp::DieAnimationController;

// A roll with a fixed die value. The attack result stays 0 and the component null, so the value is
// the one thing that differs between the tests.
struct FakeRoll : kvapp::DieRoll {
    explicit FakeRoll(int value) : value(value) {}
    int getDieValue() const override { return value; }
    int getAttackResult() const override { return result; }
    const VRN::DynObjectClass* getComponent() const override { return nullptr; }
    int value;
    int result = 0;
};

class DieAnimationControllerTest : public gftest::WindowFrameworkTest {
protected:
    void SetUp() override
    {
        // The base fixture goes first because the scene is run on its director.
        WindowFrameworkTest::SetUp();
        scene = gx::GXScene::create();
        director->runWithScene(scene);
        pump(2);
    }
    gx::GXScene* scene = nullptr;
};

gx::extension::GXBAnimationManager* managerOf(DieAnimationController& die)
{
    // The animation manager is read from the root node's user object. The cast answers null when
    // there is none or it is of another type, so callers assert on it before use.
    return dynamic_cast<gx::extension::GXBAnimationManager*>(die.getRootNode()->getUserObject());
}

TEST_F(DieAnimationControllerTest, LandsOnTheRolledFaceThenFadesAndCompletesOnce)
{
    // The rounds share one scene, so each die has to leave it before the next is thrown; the
    // parent check at the end of the round covers that.
    for (int value = 0; value <= 3; ++value) {
        SCOPED_TRACE(value);
        FakeRoll roll(value);
        int completions = 0;
        DieAnimationController* reported = nullptr;
        // The callback captures both locals by reference, so they are declared before the die and
        // outlive it.
        auto die = DieAnimationController::create(scene, roll, [&](DieAnimationController* c) {
            ++completions;
            reported = c;
        });
        ASSERT_EQ(die->getRootNode()->getParent(), scene);
        EXPECT_EQ(die->getRootNode()->getPosition().x, scene->getContentSize().width / 2);
        EXPECT_EQ(die->getRootNode()->getPosition().y, scene->getContentSize().height / 2);

        auto* manager = managerOf(*die);
        ASSERT_NE(manager, nullptr);
        // Only the last completed name can be read, so the throw is waited for before the
        // landing's name replaces it.
        ASSERT_TRUE(pumpUntil([&] { return manager->getLastCompletedSequenceName() == "startTimeline"; }));
        // A value of 2 must complete endTimeline_2 and show bonusIndicator2.png.
        const std::string landing = "endTimeline_" + std::to_string(value);
        ASSERT_TRUE(pumpUntil([&] { return manager->getLastCompletedSequenceName() == landing; }))
            << "last: " << manager->getLastCompletedSequenceName();
        auto* face = dynamic_cast<gx::GXSprite*>(die->getRootNode()->getChildren()->objectAtIndex(0));
        ASSERT_NE(face, nullptr);
        std::string frame = "bonusIndicator" + std::to_string(value) + ".png";
        // This compares texture pointers, so it relies on the shared cache answering the same
        // object for the same file name.
        EXPECT_EQ(face->getTexture(), gx::GXTextureCache::sharedTextureCache()->addImage(frame.c_str()));
        EXPECT_EQ(completions, 0) << "completes only once faded";

        ASSERT_TRUE(pumpUntil([&] { return completions > 0; }));
        EXPECT_EQ(reported, die.get());
        EXPECT_EQ(face->getOpacity(), 0);
        // The die is still held here, which keeps its root readable after it has left the scene.
        EXPECT_EQ(die->getRootNode()->getParent(), nullptr);
        // Pumping on after the first completion gives a second one the chance to show.
        pump(10);
        EXPECT_EQ(completions, 1);
    }
}

TEST_F(DieAnimationControllerTest, ValueWithoutAFaceIsRefusedWithItsMessage)
{
    // These lie just outside the accepted range of 0 to 3, one on each side.
    for (int value : {4, -1}) {
        // The capture starts before the call so that it sees the line logged with the exception.
        testsupport::LogCapture log;
        FakeRoll roll(value);
        bool called = false;
        const std::string message = "Invalid Die Value " + std::to_string(value) + " to be processed by die animation";
        try {
            DieAnimationController::create(scene, roll, [&](DieAnimationController*) { called = true; });
            // Reached only when create returns instead of throwing.
            ADD_FAILURE() << "value " << value << " accepted";
        } catch (const VRN::Exception& e) {
            EXPECT_EQ(e.message(), message);
        }
        EXPECT_TRUE(log.has("[Exception]: " + message));
        EXPECT_EQ(scene->getChildrenCount(), 0u);
        pump(5);
        EXPECT_FALSE(called);
    }
}

TEST_F(DieAnimationControllerTest, StopDuringTheThrowRemovesTheDieWithoutCompletion)
{
    FakeRoll roll(2);
    bool called = false;
    auto die = DieAnimationController::create(scene, roll, [&](DieAnimationController*) { called = true; });
    pump(3);
    die->stop();
    EXPECT_EQ(die->getRootNode()->getParent(), nullptr);
    EXPECT_EQ(die->getRootNode()->getUserObject(), nullptr);
    // Well past the throw, the landing and the fade.
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(2500);
    // The answer is ignored because running out of time is the expected end; a wrong completion
    // merely stops the wait early.
    pumpUntil([&] { return called || std::chrono::steady_clock::now() > until; });
    EXPECT_FALSE(called);
}

TEST_F(DieAnimationControllerTest, LayoutBindsWhatTheClassBinds)
{
    FakeRoll roll(0);
    // No callback is needed, as the die is stopped before its throw is played out.
    auto die = DieAnimationController::create(scene, roll, nullptr);
    // An empty answer means that the layout and the class agree.
    EXPECT_EQ(groundfloortest::bindingMismatches(*die, std::string(KV_GENERATED_RESOURCES_DIR) + "/DieAnimation.gxbi",
                                                 GXBDUMP),
              "");
    die->stop();
}

} // namespace
