/*
 * Checks how a camera's view reaches the modelview matrix, once by calling locate() and once
 * through a node's transform(), by reading the matrix back. The matrix stack is global, so
 * identity is loaded before each measured call and the teardown frees the stack.
 */
#include "gx/GXCamera.h"
#include "gx/GXEGLViewProtocol.h"
#include "gx/GXNode.h"

#include <gtest/gtest.h>

using namespace gx;

namespace {
class CameraTest : public ::testing::Test {
protected:
    void TearDown() override {
        kmGLFreeAll();
        GXPoolManager::purgePoolManager();
    }
};
} // namespace

TEST_F(CameraTest, LocateIsLazyAndMultipliesTheLookAt) {
    auto* camera = new GXCamera();
    EXPECT_EQ(camera->description(), "<GXCamera | center = (0.00,0.00,0.00)>");
    kmGLLoadIdentity();
    camera->locate();
    kmMat4 m;
    kmGLGetMatrix(KM_GL_MODELVIEW, &m);
    EXPECT_TRUE(kmMat4IsIdentity(&m));

    camera->setEyeXYZ(0, 0, 10);
    EXPECT_TRUE(camera->isDirty());
    kmGLLoadIdentity();
    camera->locate();
    EXPECT_FALSE(camera->isDirty());
    kmGLGetMatrix(KM_GL_MODELVIEW, &m);
    kmMat4 expected;
    // An eye at z = 10 looking at the origin pushes the world 10 units away, hence -10.
    kmMat4Translation(&expected, 0, 0, -10);
    EXPECT_TRUE(kmMat4AreEqual(&m, &expected));
    camera->release();
    EXPECT_FLOAT_EQ(GXCamera::getZEye(), 1.1920929e-7f);
    EXPECT_EQ(GXApplicationProtocol::fullSpeedAnimationInterval(), 1.0 / 60.0);
}

TEST_F(CameraTest, NodeAppliesItsCameraAroundItsAnchor) {
    GXNode* node = GXNode::create();
    node->setContentSize(GXSize(10, 10));
    node->setAnchorPoint(GXPoint(0.5f, 0.5f));
    node->getCamera()->setEyeXYZ(0, 0, 5);
    EXPECT_EQ(node->getCamera(), node->getCamera());
    kmGLLoadIdentity();
    node->transform();
    kmMat4 m;
    kmGLGetMatrix(KM_GL_MODELVIEW, &m);
    // Matrices are column-major, so element 14 is the z translation; the shifts to and from the
    // anchor act on x and y only.
    EXPECT_NEAR(m.mat[14], -5, 1e-5);
}
