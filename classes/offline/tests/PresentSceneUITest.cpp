// Scenes handed to the director by the offline screens, over a real window:
// one presented while the transition to another still runs is shown once
// that transition is over, whichever transition it was (a resumed game's
// screen, ready before its set-up screen had slid in, was dropped).
#include "GroundfloorTestSupport.h"

#include "kvoffline/OfflineSupport.h"

#include "gx/GXDirector.h"
#include "gx/GXOperationPool.h"
#include "gx/GXScene.h"
#include "gx/GXTransition.h"

using namespace gftest;

namespace {

gx::GXScene* namedScene(const std::string& name)
{
    auto* scene = new gx::GXScene(name);
    scene->init();
    scene->autorelease();
    return scene;
}

std::string nameOf(gx::GXScene* scene) { return scene ? scene->getName() + " (" + scene->getType() + ")" : "none"; }

class PresentSceneUITest : public WindowFrameworkTest {
protected:
    void SetUp() override
    {
        WindowFrameworkTest::SetUp();
        gx::GXOperationPool::createInstance();
    }
    void TearDown() override
    {
        gx::GXOperationPool::destroyInstance();
        WindowFrameworkTest::TearDown();
    }
};

TEST_F(PresentSceneUITest, AScenePresentedDuringATransitionIsShownWhenItEnds)
{
    using kvapp::SceneTransition;
    const struct {
        SceneTransition kind;
        const char* name;
    } cases[] = {{SceneTransition::CrossFade, "cross fade"},
                 {SceneTransition::FromRight, "from the right"},
                 {SceneTransition::FromLeft, "from the left"},
                 {SceneTransition::FromLeftSlow, "slowly from the left"},
                 {SceneTransition::PageTurn, "page turn"}};
    director->runWithScene(namedScene("first"));
    ASSERT_TRUE(pumpUntil([&] { return !director->isSwitchingScenes(); }));
    for (const auto& c : cases) {
        gx::GXScene* between = namedScene(std::string("between, ") + c.name);
        kvapp::presentScene(between, c.kind);
        ASSERT_TRUE(pumpUntil([&] { return dynamic_cast<gx::GXTransitionScene*>(director->getRunningScene()); }))
            << c.name << ": no transition, " << nameOf(director->getRunningScene());
        // Made after the frames above: they empty the autorelease pool.
        gx::GXScene* last = namedScene(std::string("last, ") + c.name);
        kvapp::presentScene(last, SceneTransition::FromRight);
        ASSERT_TRUE(pumpUntil([&] { return director->getRunningScene() == last; }, std::chrono::seconds(60)))
            << c.name << ": " << nameOf(director->getRunningScene()) << " is shown";
        ASSERT_TRUE(pumpUntil([&] { return !director->isSwitchingScenes(); }));
    }
}

} // namespace
