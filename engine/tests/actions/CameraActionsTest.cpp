#include "gx/GXActionCamera.h"
#include "gx/GXActionInterval.h"
#include "gx/GXCamera.h"
#include "gx/GXNode.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace gx;

namespace {
class CameraActionsTest : public ::testing::Test {
protected:
    void SetUp() override { GXPoolManager::sharedPoolManager()->push(); }
    void TearDown() override { GXPoolManager::purgePoolManager(); }
    static kmVec3 eye(GXNode* n) {
        kmVec3 v;
        n->getCamera()->getEyeXYZ(&v.x, &v.y, &v.z);
        return v;
    }
    static kmVec3 up(GXNode* n) {
        kmVec3 v;
        n->getCamera()->getUpXYZ(&v.x, &v.y, &v.z);
        return v;
    }
};
void expectVec(const kmVec3& v, float x, float y, float z) {
    EXPECT_NEAR(v.x, x, 1e-4);
    EXPECT_NEAR(v.y, y, 1e-4);
    EXPECT_NEAR(v.z, z, 1e-4);
}
} // namespace

TEST_F(CameraActionsTest, HalfTurnAboutYMovesTheEyeRoundAndKeepsUp) {
    for (kmVec3 axis : {kmVec3{0, 1, 0}, kmVec3{0, 2, 0}}) {
        GXNode* node = GXNode::create();
        node->getCamera()->setEyeXYZ(0, 0, 10);
        node->getCamera()->setUpXYZ(0, 1, 0);
        auto* turn = GXRotateCamera::create(1, axis, 0, 0, 180);
        turn->startWithTarget(node);
        turn->update(0.5f);
        kmVec3 e = eye(node);
        EXPECT_NEAR(std::fabs(e.x), 10, 1e-4);
        EXPECT_NEAR(e.y, 0, 1e-4);
        EXPECT_NEAR(e.z, 0, 1e-4);
        turn->update(1);
        expectVec(eye(node), 0, 0, -10);
        expectVec(up(node), 0, 1, 0);
        // the reverse plays from the end angle back to the start
        auto* back = turn->reverse();
        back->startWithTarget(node);
        back->update(0);  // the eye captured at this start, turned by the end angle
        expectVec(eye(node), 0, 0, 10);
        back->update(1);  // and by the start angle
        expectVec(eye(node), 0, 0, -10);
    }
}

TEST_F(CameraActionsTest, OrbitWithCurrentValuesKeepsTheEye) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    GXNode* node = GXNode::create();
    node->getCamera()->setCenterXYZ(10, 0, 0);
    node->getCamera()->setEyeXYZ(10, 0, 5);
    auto* orbit = GXOrbitCamera::create(1, nan, 0, nan, 0, nan, 0);
    orbit->startWithTarget(node);
    for (float t : {0.f, 0.5f, 1.f}) {
        orbit->update(t);
        expectVec(eye(node), 10, 0, 5);
    }
    float r, zenith, azimuth;
    orbit->sphericalRadius(&r, &zenith, &azimuth);
    EXPECT_NEAR(r * GXCamera::getZEye(), 5, 1e-4);
    EXPECT_NEAR(zenith, 0, 1e-4);
}

TEST_F(CameraActionsTest, OrbitSwingsTheEyeOverTheSphere) {
    GXNode* node = GXNode::create();
    node->getCamera()->setEyeXYZ(0, 0, 1);
    const float unit = 1 / GXCamera::getZEye();
    auto* orbit = GXOrbitCamera::create(0.6f, 2 * unit, 0, 90, -90, 0, 0);
    orbit->startWithTarget(node);
    orbit->update(0);
    expectVec(eye(node), 2, 0, 0);
    orbit->update(1);
    expectVec(eye(node), 0, 0, 2);
    auto* copy = static_cast<GXOrbitCamera*>(orbit->copy());
    GXNode* other = GXNode::create();
    copy->startWithTarget(other);
    copy->update(0);
    expectVec(eye(other), 2, 0, 0);
    copy->release();
}

TEST_F(CameraActionsTest, EyeOnTheCentreGivesEpsilonRadius) {
    GXNode* node = GXNode::create();
    node->getCamera()->setCenterXYZ(1, 1, 1);
    node->getCamera()->setEyeXYZ(1, 1, 1);
    auto* orbit = GXOrbitCamera::create(1, 1, 0, 0, 0, 0, 0);
    orbit->startWithTarget(node);
    float r, zenith, azimuth;
    orbit->sphericalRadius(&r, &zenith, &azimuth);
    EXPECT_FLOAT_EQ(r * GXCamera::getZEye(), GX_FLT_EPSILON);
    EXPECT_FALSE(std::isnan(zenith));
    EXPECT_FALSE(std::isnan(azimuth));
}
