// The cursor stack's edge cases, the shared manager's ownership and the
// updater that re-applies the current cursor every second.

#include "TestSupport.h"

#include "gx/GXCursor.h"
#include "gx/GXDirector.h"
#include "gx/GXScheduler.h"

using namespace gx;

namespace {
struct StackCursor : GXCursor {};

// Stands in for a platform manager: an update request only raises a counter, and the optional flag
// outlives the object so that a test can see its destructor run.
struct CountingManager : GXCursorManager {
    explicit CountingManager(bool* deleted = nullptr) : deleted(deleted) {}
    ~CountingManager() override
    {
        if (deleted)
            *deleted = true;
    }
    bool* deleted;
    int updates = 0;
    void showCurrentCursor() override {}
    void hideCurrentCursor() override {}
    GXCursor* createCursorFromImage(GXImage*, const GXPoint&) override { return new StackCursor(); }
    void _updateCurrentCursor() override { ++updates; }
};

class CursorStackTest : public gxtest::EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        // The fixture never deletes this manager, because installing it as the shared one hands
        // over ownership. The cursors stay the fixture's own.
        manager = new CountingManager();
        GXCursorManager::setSharedCursorManager(manager);
        a = new StackCursor();
        b = new StackCursor();
    }
    void TearDown() override
    {
        // Clearing the shared manager deletes it and drops its hold on the cursors before the
        // fixture gives up its own references.
        GXCursorManager::setSharedCursorManager(nullptr);
        a->release();
        b->release();
        // Asking first keeps teardown from creating a director just to end it.
        if (GXDirector::hasSharedInstance()) {
            GXDirector::sharedDirector()->end();
            GXDirector::sharedDirector()->mainLoop();
        }
        EngineTest::TearDown();
    }
    CountingManager* manager = nullptr;
    StackCursor* a = nullptr;
    StackCursor* b = nullptr;
};

TEST_F(CursorStackTest, PushWithoutACurrentCursorSavesNothing)
{
    manager->push(a);
    EXPECT_EQ(manager->getCurrentCursor(), a);
    EXPECT_EQ(manager->stackSize(), 0u);
    EXPECT_EQ(manager->updates, 1);
}

TEST_F(CursorStackTest, PushAndPopOfADifferentCursorRestoreAndEmptyTheStack)
{
    manager->push(a);
    manager->push(b);
    EXPECT_EQ(manager->stackSize(), 1u);
    manager->pop();
    EXPECT_EQ(manager->getCurrentCursor(), a);
    EXPECT_EQ(manager->stackSize(), 0u);
    EXPECT_EQ(a->retainCount(), 2u); // the creator's and the manager's: the stack let go
    EXPECT_EQ(b->retainCount(), 1u);
}

TEST_F(CursorStackTest, PushingTheCurrentCursorAsksNoUpdate)
{
    manager->setCurrentCursor(a);
    // Taken after setCurrentCursor(), so that the update from that call is not counted.
    const int before = manager->updates;
    manager->push(a);
    // The entry is saved even though the cursor is the same, which keeps pushes and pops balanced.
    EXPECT_EQ(manager->stackSize(), 1u);
    EXPECT_EQ(manager->updates, before);
    manager->pop();
    EXPECT_EQ(manager->getCurrentCursor(), a);
    EXPECT_EQ(manager->updates, before);
}

TEST_F(CursorStackTest, PopWithAnEmptyStackDropsTheCurrentCursor)
{
    manager->setCurrentCursor(a);
    const int before = manager->updates;
    manager->pop();
    EXPECT_EQ(manager->getCurrentCursor(), nullptr);
    EXPECT_EQ(manager->updates, before + 1);
    manager->pop(); // nothing left: nothing happens
    EXPECT_EQ(manager->updates, before + 1);
}

TEST_F(CursorStackTest, InstallingTheInstalledManagerKeepsIt)
{
    bool deleted = false;
    auto* own = new CountingManager(&deleted);
    GXCursorManager::setSharedCursorManager(own); // the fixture's manager is deleted here
    // The fixture's pointer would otherwise dangle, as its manager is gone.
    manager = own;
    // Deleting the old manager before comparing it with the new one would destroy the object being
    // installed.
    GXCursorManager::setSharedCursorManager(own);
    EXPECT_FALSE(deleted);
    EXPECT_EQ(GXCursorManager::sharedCursorManager(), own);
    GXCursorManager::setSharedCursorManager(nullptr);
    EXPECT_TRUE(deleted);
}

TEST_F(CursorStackTest, MissingImageFileMakesNoCursor)
{
    EXPECT_EQ(manager->createCursorFromImageFile(m_resources + "missing.png", GXPoint()), nullptr);
}

TEST_F(CursorStackTest, UpdaterReappliesTheCursorEverySecondUntilTerminated)
{
    GXScheduler* scheduler = GXDirector::sharedDirector()->getScheduler();
    GXCursorUpdater* updater = GXCursorUpdater::create();
    // The extra reference keeps the pointer valid past terminate() and is given back at the end.
    updater->retain();
    const int before = manager->updates;
    // Of five ticks, four count: 4 x 0.25 = 1 second, so one update.
    for (int i = 0; i < 5; ++i) scheduler->update(0.25f); // the first tick starts the timer
    EXPECT_EQ(manager->updates, before + 1);
    for (int i = 0; i < 4; ++i) scheduler->update(0.25f);
    EXPECT_EQ(manager->updates, before + 2);
    updater->terminate();
    // Two more seconds would bring two more updates if the updater were still scheduled.
    for (int i = 0; i < 8; ++i) scheduler->update(0.25f);
    EXPECT_EQ(manager->updates, before + 2);
    updater->release();
}

} // namespace
