/*
 * Checks matrix stacks, matrix inversion, projections and quaternions against values that can be
 * worked out by hand. The stacks are global state reached through the kmGL calls, so the fixture
 * frees them after each test and the next one starts from freshly made stacks. The remaining tests
 * are pure arithmetic: they fill caller-owned structs and compare single elements, using a null
 * return as the sign of failure.
 */
#include "gx/kazmath.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace gx;

namespace {
class KazmathTest : public ::testing::Test {
protected:
    void TearDown() override { kmGLFreeAll(); }
};
} // namespace

TEST_F(KazmathTest, LazyStacksStartWithIdentityAndGrow) {
    kmMat4 m;
    kmGLGetMatrix(KM_GL_MODELVIEW, &m);
    EXPECT_TRUE(kmMat4IsIdentity(&m));
    const km_mat4_stack* st = kmGLCurrentStack();
    ASSERT_NE(st, nullptr);
    EXPECT_EQ(st->capacity, 30);
    EXPECT_EQ(st->item_count, 1);
    kmGLTranslatef(1, 2, 3);
    // One identity item plus 29 pushes makes 30 items, which already fills the capacity of 30, so
    // the stack has grown by 50 to 80 without waiting for a 31st. Each push copies the top, which
    // is why the translation is still readable at index 13 (y) afterwards.
    for (int i = 0; i < 29; ++i) kmGLPushMatrix();
    EXPECT_EQ(st->item_count, 30);
    EXPECT_EQ(st->capacity, 80);
    kmGLGetMatrix(KM_GL_MODELVIEW, &m);
    EXPECT_FLOAT_EQ(m.mat[13], 2.f);
    for (int i = 0; i < 29; ++i) kmGLPopMatrix();
    kmGLGetMatrix(KM_GL_MODELVIEW, &m);
    EXPECT_FLOAT_EQ(m.mat[14], 3.f);

    kmGLMatrixMode(KM_GL_PROJECTION);
    kmGLScalef(2, 2, 2);
    kmGLGetMatrix(KM_GL_PROJECTION, &m);
    EXPECT_FLOAT_EQ(m.mat[0], 2.f);
    kmGLFreeAll();
    kmGLGetMatrix(KM_GL_PROJECTION, &m);
    EXPECT_TRUE(kmMat4IsIdentity(&m));
}

TEST_F(KazmathTest, InverseOfSingularLeavesOutputUntouched) {
    kmMat4 singular;
    kmMat4Identity(&singular);
    // Matrices are column-major, so indexes 1, 5, 9 and 13 form one row; zeroing it makes the
    // determinant 0.
    singular.mat[1] = singular.mat[5] = singular.mat[9] = singular.mat[13] = 0;  // a zero row
    kmMat4 out;
    for (float& f : out.mat) f = 7.f;
    EXPECT_EQ(kmMat4Inverse(&out, &singular), nullptr);
    for (float f : out.mat) EXPECT_EQ(f, 7.f);

    kmMat4 t, inv, expected;
    kmMat4Translation(&t, 1, 2, 3);
    ASSERT_NE(kmMat4Inverse(&inv, &t), nullptr);
    kmMat4Translation(&expected, -1, -2, -3);
    EXPECT_TRUE(kmMat4AreEqual(&inv, &expected));

    kmMat4 r, rinv, product;
    kmVec3 axis{1, 2, 3};
    kmMat4RotationAxisAngle(&r, &axis, 0.7f);
    // Adds a translation to the rotation, so the inverse has to undo both parts for the product to
    // be the identity.
    r.mat[12] = 5;
    ASSERT_NE(kmMat4Inverse(&rinv, &r), nullptr);
    kmMat4Multiply(&product, &r, &rinv);
    EXPECT_TRUE(kmMat4AreEqual(&product, kmMat4Identity(&expected)));
}

TEST_F(KazmathTest, Projections) {
    kmMat4 p;
    ASSERT_NE(kmMat4PerspectiveProjection(&p, 60, 4.f / 3.f, 0.1f, 200), nullptr);
    // The cotangent of half of 60 degrees is 1.7320508; dividing it by the aspect ratio 4/3 gives
    // 1.2990381 for the x scale.
    EXPECT_NEAR(p.mat[5], 1.7320508f, 1e-5);
    EXPECT_NEAR(p.mat[0], 1.2990381f, 1e-5);
    kmMat4 untouched;
    kmMat4Identity(&untouched);
    // Near and far are both 5, so there is no depth range to divide by.
    EXPECT_EQ(kmMat4PerspectiveProjection(&untouched, 60, 1, 5, 5), nullptr);
    EXPECT_TRUE(kmMat4IsIdentity(&untouched));

    kmMat4 o;
    kmMat4OrthographicProjection(&o, 0, 1024, 0, 768, -1024, 1024);
    // The far corner of the 1024 by 768 area maps to 1 on x and y, and z 0 lies midway between
    // -1024 and 1024.
    kmVec3 v{1024, 768, 0}, r;
    kmVec3Transform(&r, &v, &o);
    EXPECT_NEAR(r.x, 1, 1e-6);
    EXPECT_NEAR(r.y, 1, 1e-6);
    EXPECT_NEAR(r.z, 0, 1e-6);

    kmVec3 eye{0, 0, 10}, center{0, 0, 0}, up{0, 1, 0};
    kmMat4 look;
    kmMat4LookAt(&look, &eye, &center, &up);
    kmVec3 origin{0, 0, 0}, seen;
    kmVec3Transform(&seen, &origin, &look);
    // The eye looks down negative z in its own space, so a point 10 units ahead has z -10.
    EXPECT_NEAR(seen.z, -10, 1e-5);
}

TEST_F(KazmathTest, ScalarsAndQuaternions) {
    EXPECT_TRUE(kmAlmostEqual(1, 1.015f));
    EXPECT_FALSE(kmAlmostEqual(1, 1.02f));
    kmQuaternion q{0, 0, 0, 1}, out;
    kmQuaternionInverse(&out, &q);
    EXPECT_EQ(out.w, 1.f);
    // Dividing by the squared length would give w 100 here; so short a quaternion is treated as
    // zero instead.
    kmQuaternion tiny{0, 0, 0, 0.01f};
    kmQuaternionInverse(&out, &tiny);
    EXPECT_EQ(out.w, 0.f);

    kmVec3 a{1, 0, 0}, b{-1, 0, 0};
    // Opposite vectors leave the rotation axis open; with no fallback axis given, the half turn is
    // about negative z.
    kmQuaternionRotationBetweenVec3(&out, &a, &b, nullptr);
    EXPECT_NEAR(out.x, 0, 1e-6);
    EXPECT_NEAR(out.y, 0, 1e-6);
    EXPECT_NEAR(out.z, -1, 1e-6);
    EXPECT_NEAR(out.w, std::cos(M_PI / 2), 1e-6);

    kmVec3 axis{0, 0, 1};
    kmQuaternion rot;
    kmQuaternionRotationAxis(&rot, &axis, static_cast<float>(M_PI / 2));
    kmVec3 x{1, 0, 0}, turned;
    kmQuaternionMultiplyVec3(&turned, &rot, &x);
    EXPECT_NEAR(turned.x, 0, 1e-6);
    EXPECT_NEAR(turned.y, 1, 1e-6);
    kmMat4 m;
    kmMat4RotationQuaternion(&m, &rot);
    kmVec3 back;
    float angle = 0;
    kmMat4RotationToAxisAngle(&back, &angle, &m);
    EXPECT_NEAR(angle, M_PI / 2, 1e-5);
    EXPECT_NEAR(back.z, 1, 1e-5);
}
