// Fitting helpers: fit scales, common fits of tagged nodes, fade targets, subtree test.
#include "gxext/layout/GXNodeFitting.h"

#include "gx/GXObject.h"
#include "gx/GXRGBAProtocol.h"

#include <gtest/gtest.h>

using namespace gx;
using namespace gx::extension;

class GXNodeFittingTest : public ::testing::Test {
protected:
    void SetUp() override { GXPoolManager::sharedPoolManager()->push(); }
    void TearDown() override { GXPoolManager::purgePoolManager(); }
    // The tag is applied only when there is a parent, since it is passed through addChild. Nodes
    // are autoreleased into the pool from SetUp and stay valid until TearDown purges it.
    GXNode* sized(float w, float h, GXNode* parent = nullptr, int tag = -1)
    {
        GXNode* n = GXNode::create();
        n->setContentSize(GXSize(w, h));
        if (parent)
            parent->addChild(n, 0, tag);
        return n;
    }
};

TEST_F(GXNodeFittingTest, FitScaleIgnoresThePresentScale)
{
    // A zero width gives scale 0 instead of a division by zero.
    EXPECT_EQ(fitScale(sized(0, 10), 1, GXSize(50, 50)), 0);
    GXNode* n = sized(100, 50);
    // The smaller ratio wins: 50/100 = 0.5 against 50/50 = 1. The second argument multiplies the
    // result, so 2 gives 1.0 below.
    EXPECT_FLOAT_EQ(fitScale(n, 1, GXSize(50, 50)), 0.5f);
    n->setScale(3);
    EXPECT_FLOAT_EQ(fitScale(n, 1, GXSize(50, 50)), 0.5f);
    EXPECT_FLOAT_EQ(fitScale(n, 2, GXSize(50, 50)), 1.0f);
}

TEST_F(GXNodeFittingTest, TaggedNodesShareTheSmallestFit)
{
    GXNode* root = sized(0, 0);
    GXNode* a = sized(100, 10, sized(80, 100, root), 7);  // fit 0.8
    GXNode* b = sized(100, 10, sized(60, 100, root), 7);  // fit 0.6
    GXNode* c = sized(100, 10, sized(120, 100, root), 7); // fit 1.2
    GXNode* hidden = sized(10, 100, root);
    hidden->setVisible(false);
    GXNode* d = sized(100, 100, hidden, 7); // inside an invisible container: not measured (fit 0.1)
    // The smallest measured fit is 0.6, from b, and each tagged node gets it, even c, which had
    // room for 1.2. The node in the hidden container is left out of the measuring but is still
    // scaled.
    scaleTaggedDescendantsToCommonFit(root, 7);
    for (GXNode* n : {a, b, c, d})
        EXPECT_FLOAT_EQ(n->getScaleX(), 0.6f);
    // -1 is the tag the helper gives untagged nodes such as the containers; the call must leave
    // the earlier scale alone.
    scaleTaggedDescendantsToCommonFit(root, -1);
    EXPECT_FLOAT_EQ(a->getScaleX(), 0.6f);
}

TEST_F(GXNodeFittingTest, CentringUsesBothAnchors)
{
    GXNode* parent = sized(100, 50);
    GXNode* node = sized(20, 10);
    node->setAnchorPoint(GXPoint(0.5f, 0.5f));
    centerNodeInParent(node, parent);
    // The node's anchor is its middle, so its position is the parent's centre itself: 100/2 and
    // 50/2.
    EXPECT_EQ(node->getPosition(), GXPoint(50, 25));
}

TEST_F(GXNodeFittingTest, FadeTargetsStopBelowCascadingNodes)
{
    auto* sprite = new GXNodeRGBA();
    sprite->init();
    sprite->autorelease();
    auto* child = new GXNodeRGBA();
    child->init();
    child->autorelease();
    sprite->addChild(child);
    sprite->setCascadeOpacityEnabled(true);
    // A cascading node passes its opacity on to its children, so collecting the child as well
    // would fade it twice.
    EXPECT_EQ(collectFadeTargets(sprite), (std::vector<GXNode*>{sprite}));
    sprite->setCascadeOpacityEnabled(false);
    GXNode* plain = GXNode::create();
    plain->addChild(sprite);
    // The plain node has no opacity to fade and is skipped, but the walk goes on below it, parents
    // before children.
    EXPECT_EQ(collectFadeTargets(plain), (std::vector<GXNode*>{sprite, child}));
    EXPECT_TRUE(isInSubtree(plain, child));
    EXPECT_TRUE(isInSubtree(plain, plain));
    EXPECT_FALSE(isInSubtree(child, plain));
    EXPECT_FALSE(isInSubtree(nullptr, plain));
}
