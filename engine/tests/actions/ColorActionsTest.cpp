#include "gx/GXColorActions.h"
#include "gx/GXNode.h"
#include "gx/GXRGBAProtocol.h"

#include <gtest/gtest.h>

using namespace gx;

namespace {
class ColorActionsTest : public ::testing::Test {
protected:
    void SetUp() override { GXPoolManager::sharedPoolManager()->push(); }
    void TearDown() override {
        manager.removeAllActions();
        GXPoolManager::purgePoolManager();
    }
    GXActionManager manager;
};
} // namespace

TEST_F(ColorActionsTest, FadesSetTruncatedOpacities) {
    GXNodeRGBA* node = GXNodeRGBA::create();
    auto* in = GXFadeIn::create(1);
    in->startWithTarget(node);
    in->update(0.5f);
    EXPECT_EQ(node->getOpacity(), 127);
    auto* out = in->reverse();
    EXPECT_NE(dynamic_cast<GXFadeOut*>(out), nullptr);
    EXPECT_FLOAT_EQ(out->getDuration(), 1);
    out->startWithTarget(node);
    out->update(0.25f);
    EXPECT_EQ(node->getOpacity(), 191);
    node->setOpacity(200);
    auto* to = GXFadeTo::create(1, 100);
    to->startWithTarget(node);
    to->update(0.5f);
    EXPECT_EQ(node->getOpacity(), 150);
    EXPECT_EQ(to->reverse(), nullptr);
    EXPECT_EQ(to->description(), "FadeTo");
    EXPECT_EQ(in->description(), "FadeIn");
    // a node without colour is left alone
    GXNode* plain = GXNode::create();
    manager.addAction(GXFadeOut::create(0.1f), plain, false);
    manager.update(0);
    manager.update(0.2f);
    EXPECT_EQ(manager.numberOfRunningActionsInTarget(plain), 0u);
}

TEST_F(ColorActionsTest, TintsInterpolateAndWrap) {
    GXNodeRGBA* node = GXNodeRGBA::create();
    node->setColor(gxColor3B{0, 100, 200});
    auto* to = GXTintTo::create(1, 100, 100, 0);
    to->startWithTarget(node);
    to->update(0.5f);
    EXPECT_EQ(node->getColor(), (gxColor3B{50, 100, 100}));
    node->setColor(gxColor3B{250, 10, 10});
    auto* by = GXTintBy::create(1, 50, -20, 0);
    by->startWithTarget(node);
    by->update(1);
    EXPECT_EQ(node->getColor().r, 44);            // 300 wraps
    EXPECT_EQ(node->getColor().g, 246);           // -10 wraps
    auto* back = by->reverse();
    back->startWithTarget(node);
    back->update(1);
    EXPECT_EQ(node->getColor(), (gxColor3B{250, 10, 10}));
}

TEST_F(ColorActionsTest, FixedFadeBringsTheSubtreeToOneOpacity) {
    GXNodeRGBA* root = GXNodeRGBA::create();
    GXNode* plain = GXNode::create();
    GXNodeRGBA* a = GXNodeRGBA::create();
    GXNodeRGBA* cascading = GXNodeRGBA::create();
    GXNodeRGBA* hidden = GXNodeRGBA::create();
    a->setOpacity(40);
    cascading->setCascadeOpacityEnabled(true);
    cascading->addChild(hidden);
    plain->addChild(a);
    root->addChild(plain);
    root->addChild(cascading);
    hidden->setOpacity(90);
    EXPECT_EQ(collectFadeNodes(root), (std::vector<GXNode*>{root, a, cascading}));

    auto* fade = GXFadeToFixed::create(1, 0);
    fade->startWithTarget(root);
    fade->update(0.5f);
    EXPECT_EQ(root->getOpacity(), 127);
    EXPECT_EQ(a->getOpacity(), 127);
    EXPECT_EQ(cascading->getOpacity(), 127);
    EXPECT_EQ(hidden->getOpacity(), 90);

    // a faded node destroyed during the fade is skipped
    auto aLife = a->sharedSentinel();
    root->retain();
    fade->retain();
    plain->removeChild(a, true);
    GXPoolManager::sharedPoolManager()->pop();  // the only other reference to a goes
    GXPoolManager::sharedPoolManager()->push();
    ASSERT_EQ(aLife->object, nullptr);
    fade->update(1);
    EXPECT_EQ(root->getOpacity(), 0);
    EXPECT_EQ(cascading->getOpacity(), 0);
    fade->release();
    root->release();
}
