/*
 * Checks how colour and opacity pass from a parent to its children, keeping each node's own value
 * apart from the displayed one. A displayed value is own x parent / 255, cut to a whole number. It
 * goes down only where the parent has cascading enabled, and only through nodes that take part in
 * it.
 */
#include "gx/GXRGBAProtocol.h"

#include <gtest/gtest.h>

using namespace gx;

namespace {
class ColorCascadeTest : public ::testing::Test {
protected:
    void TearDown() override { GXPoolManager::purgePoolManager(); }
};
} // namespace

TEST_F(ColorCascadeTest, OpacityAndColourCascadeWhenEnabled) {
    GXNodeRGBA* parent = GXNodeRGBA::create();
    GXNodeRGBA* child = GXNodeRGBA::create();
    parent->addChild(child);
    parent->setCascadeOpacityEnabled(true);
    parent->setOpacity(128);
    EXPECT_EQ(child->getDisplayedOpacity(), 128);
    EXPECT_EQ(child->getOpacity(), 255);

    parent->setCascadeColorEnabled(true);
    child->setColor(gxColor3B{128, 255, 255});
    parent->setColor(gxColor3B{255, 0, 0});
    // Red is 128 x 255 / 255 = 128; green and blue are multiplied by the parent's 0.
    EXPECT_TRUE((child->getDisplayedColor() == gxColor3B{128, 0, 0}));
    EXPECT_TRUE((child->getColor() == gxColor3B{128, 255, 255}));

    // A child cascading its own colour pulls its parent's displayed colour.
    child->setCascadeColorEnabled(true);
    child->setColor(gxColor3B{200, 200, 200});
    EXPECT_TRUE((child->getDisplayedColor() == gxColor3B{200, 0, 0}));
}

TEST_F(ColorCascadeTest, TruncationPlainNodesAndRenderability) {
    GXNodeRGBA* parent = GXNodeRGBA::create();
    GXNodeRGBA* child = GXNodeRGBA::create();
    parent->addChild(child);
    parent->setOpacity(10);  // cascade off: the child is untouched
    EXPECT_EQ(child->getDisplayedOpacity(), 255);

    child->updateDisplayedOpacity(1);
    EXPECT_EQ(child->getDisplayedOpacity(), 1);
    child->setOpacity(1);
    child->updateDisplayedOpacity(254);
    // 1 x 254 / 255 is just under 1 and is cut to 0. The node still counts as renderable, because
    // that goes by its own opacity, which is 1.
    EXPECT_EQ(child->getDisplayedOpacity(), 0);
    EXPECT_TRUE(child->isRenderable());
    child->setOpacity(0);
    EXPECT_FALSE(child->isRenderable());

    GXNodeRGBA* top = GXNodeRGBA::create();
    GXNode* plain = GXNode::create();
    GXNodeRGBA* below = GXNodeRGBA::create();
    top->addChild(plain);
    plain->addChild(below);
    top->setCascadeOpacityEnabled(true);
    top->setOpacity(100);
    EXPECT_EQ(below->getDisplayedOpacity(), 255);  // the plain node stops the cascade
    EXPECT_EQ(GXLayerRGBA::create(), nullptr);      // a layer needs a director
}
