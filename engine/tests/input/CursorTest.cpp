/*
 * Checks that nested cursor pushes unwind in reverse order and leave the reference counts
 * balanced. A fake manager counts update requests instead of touching a platform cursor. It has to
 * be installed as the shared manager before set() is called on a cursor, since set() works through
 * the shared one.
 */
#include "gx/GXCursor.h"

#include <gtest/gtest.h>

using namespace gx;

namespace {
struct FakeCursor : GXCursor {};

struct FakeManager : GXCursorManager {
    int updates = 0;
    void showCurrentCursor() override {}
    void hideCurrentCursor() override {}
    GXCursor* createCursorFromImage(GXImage*, const GXPoint&) override { return new FakeCursor(); }
    void _updateCurrentCursor() override { ++updates; }
};

class CursorTest : public ::testing::Test {
protected:
    void TearDown() override {
        // This also deletes the test's manager, which the test itself never does.
        GXCursorManager::setSharedCursorManager(nullptr);
        GXPoolManager::purgePoolManager();
    }
};
} // namespace

TEST_F(CursorTest, PushAndPopRestoreInReverseOrder) {
    auto* manager = new FakeManager();
    GXCursorManager::setSharedCursorManager(manager);
    auto* a = new FakeCursor();
    auto* b = new FakeCursor();
    a->set();
    EXPECT_EQ(manager->getCurrentCursor(), a);
    EXPECT_EQ(a->retainCount(), 2u);
    manager->push(b);
    EXPECT_EQ(manager->getCurrentCursor(), b);
    EXPECT_EQ(manager->stackSize(), 1u);
    manager->push(b);  // same cursor: the stack still grows
    EXPECT_EQ(manager->stackSize(), 2u);
    manager->pop();
    EXPECT_EQ(manager->getCurrentCursor(), b);
    manager->pop();
    EXPECT_EQ(manager->getCurrentCursor(), a);
    EXPECT_EQ(manager->stackSize(), 0u);
    int before = manager->updates;
    manager->pop();  // more pops than pushes: no cursor at all
    EXPECT_EQ(manager->getCurrentCursor(), nullptr);
    EXPECT_EQ(manager->updates, before + 1);
    // The manager and its stack have let go, so the creator's reference is what remains.
    EXPECT_EQ(a->retainCount(), 1u);
    a->release();
    b->release();
}
