// The die panel on a real director: the landing timeline of each value, the
// refusal of values it has no face for, and stopping it mid-throw.
#include "kvingame/animations/DieAnimationController.h"

#include "GroundfloorTestSupport.h"
#include "LayoutBindingsCheck.h"

#include "gx/GXScene.h"
#include "gx/GXSprite.h"
#include "gx/GXTextureCache.h"

#include <VRN/Exception.h>
#include <VRN/VRNObject.h>
#include <sound/SoundManager.h>
#include <testsupport/LogCapture.h>

namespace {

using kvapp::DieAnimationController;

// The getters read the public fields at each call, so a test can change the roll while its die is
// running. The defaults, result 0 and a null component, stand for a reinforcement roll whose
// attack result is not known yet.
struct FakeRoll : kvapp::DieRoll {
    explicit FakeRoll(int value, int result = 0, const VRN::DynObjectClass* component = nullptr)
        : value(value), result(result), component(component)
    {}
    int getDieValue() const override { return value; }
    int getAttackResult() const override { return result; }
    const VRN::DynObjectClass* getComponent() const override { return component; }
    int value;
    int result;
    const VRN::DynObjectClass* component;
};

struct RecordingSounds : VRN::FakeSoundManager {
    float play(const std::string& name, const std::string& category, bool, bool multiple) override
    {
        // Folds the channel check into the name: "dropDie" played outside the default category, or
        // with multiple set, is recorded as "dropDie (wrong channel)", so a plain comparison of
        // names fails.
        played.push_back(name +
                         (category == VRN::SoundManager::kDefaultCategory && !multiple ? "" : " (wrong channel)"));
        return 0.25f;
    }
    std::vector<std::string> played;
};

class DieAnimationControllerTest : public gftest::WindowFrameworkTest {
protected:
    void SetUp() override
    {
        WindowFrameworkTest::SetUp();
        scene = gx::GXScene::create();
        director->runWithScene(scene);
        pump(2);
    }
    gx::GXScene* scene = nullptr;
};

// Null when the root's user object is missing or of another type. Stopping a die clears that
// object, so the manager has to be fetched while the die runs.
gx::extension::GXBAnimationManager* managerOf(DieAnimationController& die)
{
    return dynamic_cast<gx::extension::GXBAnimationManager*>(die.getRootNode()->getUserObject());
}

TEST_F(DieAnimationControllerTest, LandsOnTheRolledFaceThenFadesAndCompletesOnce)
{
    // 0 to 3 are the values that have a face; the refusal test takes the neighbours on both sides,
    // -1 and 4.
    for (int value = 0; value <= 3; ++value) {
        SCOPED_TRACE(value);
        FakeRoll roll(value);
        int completions = 0;
        DieAnimationController* reported = nullptr;
        auto die = DieAnimationController::create(scene, roll, [&](DieAnimationController* c) {
            ++completions;
            reported = c;
        });
        // No frame has been pumped since create, so the die must be in the scene and centred by
        // the time create returns.
        ASSERT_EQ(die->getRootNode()->getParent(), scene);
        EXPECT_EQ(die->getRootNode()->getPosition().x, scene->getContentSize().width / 2);
        EXPECT_EQ(die->getRootNode()->getPosition().y, scene->getContentSize().height / 2);

        auto* manager = managerOf(*die);
        ASSERT_NE(manager, nullptr);
        // The manager reports only the latest completed sequence, so the waits must follow the
        // playing order: for a 2, "startTimeline" and then "endTimeline_2".
        ASSERT_TRUE(pumpUntil([&] { return manager->getLastCompletedSequenceName() == "startTimeline"; }));
        const std::string landing = "endTimeline_" + std::to_string(value);
        ASSERT_TRUE(pumpUntil([&] { return manager->getLastCompletedSequenceName() == landing; }))
            << "last: " << manager->getLastCompletedSequenceName();
        auto* face = dynamic_cast<gx::GXSprite*>(die->getRootNode()->getChildren()->objectAtIndex(0));
        ASSERT_NE(face, nullptr);
        std::string frame = "bonusIndicator" + std::to_string(value) + ".png";
        // Compares texture pointers, which relies on the cache handing out the same texture for
        // the same file name.
        EXPECT_EQ(face->getTexture(), gx::GXTextureCache::sharedTextureCache()->addImage(frame.c_str()));
        EXPECT_EQ(completions, 0) << "completes only once faded";

        ASSERT_TRUE(pumpUntil([&] { return completions > 0; }));
        // The die has left the scene by now, but the pointer held here still lets its root and
        // face be read.
        EXPECT_EQ(reported, die.get());
        EXPECT_EQ(face->getOpacity(), 0);
        EXPECT_EQ(die->getRootNode()->getParent(), nullptr);
        // Extra frames give a wrongly repeated completion the chance to show up in the count.
        pump(10);
        EXPECT_EQ(completions, 1);
    }
}

// The die shows its face and nothing more: the end of the throw adds nothing to it.
TEST_F(DieAnimationControllerTest, TheThrownDieGainsNoChild)
{
    struct Case {
        const char* what;
        int value;
        const VRN::DynObjectClass* component;
    };
    const VRN::DynObjectClass berserk("kvdm::BerserkPower");
    const Case cases[] = {{"reinforcement die", 2, nullptr}, {"a power's die", 3, &berserk}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeRoll roll(c.value, 0, c.component);
        auto die = DieAnimationController::create(scene, roll, nullptr);
        gx::GXNode* root = die->getRootNode();
        // Counted straight after create, so whatever the layout itself brings is the baseline and
        // only later additions make a difference.
        const unsigned int children = root->getChildrenCount();
        auto* manager = managerOf(*die);
        ASSERT_NE(manager, nullptr);
        const std::string landing = "endTimeline_" + std::to_string(c.value);
        ASSERT_TRUE(pumpUntil([&] { return manager->getLastCompletedSequenceName() == landing; }));
        EXPECT_EQ(root->getChildrenCount(), children);
        // Ends the die while the roll it was given is still alive; both go out of scope with this
        // pass of the loop.
        die->stop();
    }
}

TEST_F(DieAnimationControllerTest, ValueWithoutAFaceIsRefusedWithItsMessage)
{
    for (int value : {4, -1}) {
        // A new capture for each value, so the message logged for 4 cannot stand in for the one
        // expected for -1.
        testsupport::LogCapture log;
        FakeRoll roll(value);
        bool called = false;
        const std::string message = "Invalid Die Value " + std::to_string(value) + " to be processed by die animation";
        try {
            DieAnimationController::create(scene, roll, [&](DieAnimationController*) { called = true; });
            // Reached only when create did not throw. The try block is written out because the
            // message is compared, not just the exception's type.
            ADD_FAILURE() << "value " << value << " accepted";
        } catch (const VRN::Exception& e) {
            EXPECT_EQ(e.message(), message);
        }
        EXPECT_TRUE(log.has("[Exception]: " + message));
        // A refused value must leave nothing behind: no node in the scene and, after a few more
        // frames, no completion call.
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
    // With the user object gone, the root no longer holds its animation manager.
    EXPECT_EQ(die->getRootNode()->getUserObject(), nullptr);
    // Well past the throw, the landing and the fade.
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(2500);
    // The return value is left unused on purpose: the wait ends at the deadline or at a wrong
    // callback, and the check below tells which.
    pumpUntil([&] { return called || std::chrono::steady_clock::now() > until; });
    EXPECT_FALSE(called);
}

// Without a component the result picks the sound: 1 gives "yeah", 2 gives "ohhhh", 0 gives none.
// For the pygmy race the value decides instead: 2 plays its sound and 0 does not. The remaining
// case shows that another component stays silent even with result 1.
TEST_F(DieAnimationControllerTest, ResultSoundFollowsTheThrowByItsRule)
{
    const VRN::DynObjectClass pygmy("kvdm::PygmyRace");
    const VRN::DynObjectClass other("kvdm::SorcererPower");
    struct Case {
        const char* name;
        int value;
        int result;
        const VRN::DynObjectClass* component;
        std::vector<std::string> sounds;
    } cases[] = {
        {"reinforcement, attack failed", 0, 2, nullptr, {"dropDie", "ohhhh"}},
        {"reinforcement, attack succeeded", 3, 1, nullptr, {"dropDie", "yeah"}},
        {"reinforcement, result not known yet", 2, 0, nullptr, {"dropDie"}},
        {"pygmy roll of 0", 0, 0, &pygmy, {"dropDie"}},
        {"pygmy roll of 2", 2, 0, &pygmy, {"dropDie", "gnarkgnarkgnark"}},
        {"another race or power, even with a result", 2, 1, &other, {"dropDie"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingSounds sounds;
        FakeRoll roll(c.value, c.result, c.component);
        bool done = false;
        auto die = DieAnimationController::create(
            scene, roll, [&](DieAnimationController*) { done = true; }, &sounds);
        // The throw's own sound is recorded before create returns; the result's sound may come
        // only later.
        EXPECT_EQ(sounds.played, std::vector<std::string>{"dropDie"});
        ASSERT_TRUE(pumpUntil([&] { return done; }));
        // Comparing the whole list catches a missing, additional, misplaced or wrongly channelled
        // sound alike.
        EXPECT_EQ(sounds.played, c.sounds);
    }
}

TEST_F(DieAnimationControllerTest, AResultKnownOnlyAfterTheSoundMarkPlaysNothing)
{
    RecordingSounds sounds;
    FakeRoll roll(1);
    bool done = false;
    auto* manager = static_cast<gx::extension::GXBAnimationManager*>(nullptr);
    auto die = DieAnimationController::create(
        scene, roll, [&](DieAnimationController*) { done = true; }, &sounds);
    manager = managerOf(*die);
    // The throw lasts longer than the mark: once it has ended the mark is past.
    ASSERT_TRUE(pumpUntil([&] { return manager->getLastCompletedSequenceName() == "startTimeline"; }));
    // From here getAttackResult returns 1, which would have meant "yeah" had it been there at the
    // mark. A controller that asked again at landing or completion would add that sound and fail
    // the last check.
    roll.result = 1;
    ASSERT_TRUE(pumpUntil([&] { return done; }));
    EXPECT_EQ(sounds.played, std::vector<std::string>{"dropDie"});
}

TEST_F(DieAnimationControllerTest, LayoutBindsWhatTheClassBinds)
{
    FakeRoll roll(0);
    auto die = DieAnimationController::create(scene, roll, nullptr);
    // The helper returns the mismatches as text, so an empty string means that layout and class
    // agree, and a failure prints what differs.
    EXPECT_EQ(groundfloortest::bindingMismatches(*die, std::string(KV_GENERATED_RESOURCES_DIR) + "/DieAnimation.gxbi",
                                                 GXBDUMP),
              "");
    die->stop();
}

} // namespace
