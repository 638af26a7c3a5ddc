/*
 * Provides the maths in C style: plain structs, free functions that take the destination first and
 * read their operands through const pointers, and a returned pointer that lets calls be nested.
 * Where a result can be null, as with kmMat4Inverse, it has to be checked before nesting. The kmGL
 * functions at the end differ: they take no stack argument and work on shared stacks, so their
 * effect depends on the calls made before them.
 */
#pragma once
// Vector, matrix and quaternion maths (single precision, column-major matrices).

namespace gx {

// Equals 0.015625, which a float holds exactly. As a tolerance it is coarse: 1.00 and 1.01 lie
// within it, so it suits coordinates better than small fractions.
constexpr float kmEpsilon = 1.0f / 64.0f;
constexpr float kmPIOver180 = 0.0174532925f;  // pi / 180 as a float
// This is 180 / pi, the reciprocal of kmPIOver180: 3.14159 radians times 57.29578 gives about 180
// degrees.
constexpr float kmPIUnder180 = 57.29578f;

struct kmVec3 { float x, y, z; };
struct kmVec4 { float x, y, z, w; };
// Has the same fields as kmVec4 but is a separate type, so the compiler rejects passing one for
// the other; w is the scalar part.
struct kmQuaternion { float x, y, z, w; };
struct kmMat3 { float mat[9]; };
// Column-major: row r of column c is mat[c * 4 + r], so the translation of an affine matrix sits
// in mat[12], mat[13] and mat[14].
struct kmMat4 { float mat[16]; };
struct kmPlane { float a, b, c, d; };

float kmSQR(float s);
float kmDegreesToRadians(float degrees);
float kmRadiansToDegrees(float radians);
float kmMin(float lhs, float rhs);
float kmMax(float lhs, float rhs);
bool kmAlmostEqual(float lhs, float rhs);

kmVec3* kmVec3Fill(kmVec3* out, float x, float y, float z);
kmVec3* kmVec3Zero(kmVec3* out);
kmVec3* kmVec3Assign(kmVec3* out, const kmVec3* in);
kmVec3* kmVec3Add(kmVec3* out, const kmVec3* a, const kmVec3* b);
kmVec3* kmVec3Subtract(kmVec3* out, const kmVec3* a, const kmVec3* b);
kmVec3* kmVec3Scale(kmVec3* out, const kmVec3* in, float s);
float kmVec3Dot(const kmVec3* a, const kmVec3* b);
kmVec3* kmVec3Cross(kmVec3* out, const kmVec3* a, const kmVec3* b);
float kmVec3Length(const kmVec3* in);
// Comparing squared lengths avoids the square root: (3, 4, 0) gives 25 here and 5 from
// kmVec3Length, so a limit must be squared as well.
float kmVec3LengthSq(const kmVec3* in);
kmVec3* kmVec3Normalize(kmVec3* out, const kmVec3* in);
bool kmVec3AreEqual(const kmVec3* a, const kmVec3* b);
kmVec3* kmVec3Transform(kmVec3* out, const kmVec3* v, const kmMat4* m);
// Divides the result by its w, which a projection matrix needs; for an affine matrix w stays 1 and
// the division changes nothing.
kmVec3* kmVec3TransformCoord(kmVec3* out, const kmVec3* v, const kmMat4* m);
// Treats v as a direction, so the matrix's translation has no part in the result.
kmVec3* kmVec3TransformNormal(kmVec3* out, const kmVec3* v, const kmMat4* m);
kmVec3* kmVec3InverseTransform(kmVec3* out, const kmVec3* v, const kmMat4* m);
kmVec3* kmVec3InverseTransformNormal(kmVec3* out, const kmVec3* v, const kmMat4* m);

kmVec4* kmVec4Fill(kmVec4* out, float x, float y, float z, float w);
kmVec4* kmVec4Assign(kmVec4* out, const kmVec4* in);
kmVec4* kmVec4Add(kmVec4* out, const kmVec4* a, const kmVec4* b);
kmVec4* kmVec4Subtract(kmVec4* out, const kmVec4* a, const kmVec4* b);
float kmVec4Dot(const kmVec4* a, const kmVec4* b);
float kmVec4Length(const kmVec4* in);
float kmVec4LengthSq(const kmVec4* in);
kmVec4* kmVec4Normalize(kmVec4* out, const kmVec4* in);
kmVec4* kmVec4Scale(kmVec4* out, const kmVec4* in, float s);
bool kmVec4AreEqual(const kmVec4* a, const kmVec4* b);
kmVec4* kmVec4Transform(kmVec4* out, const kmVec4* v, const kmMat4* m);
kmVec4* kmVec4TransformArray(kmVec4* out, unsigned int outStride, const kmVec4* v, unsigned int vStride,
                             const kmMat4* m, unsigned int count);

kmQuaternion* kmQuaternionIdentity(kmQuaternion* out);
bool kmQuaternionIsIdentity(const kmQuaternion* q);
kmQuaternion* kmQuaternionAssign(kmQuaternion* out, const kmQuaternion* in);
kmQuaternion* kmQuaternionAdd(kmQuaternion* out, const kmQuaternion* a, const kmQuaternion* b);
kmQuaternion* kmQuaternionConjugate(kmQuaternion* out, const kmQuaternion* in);
float kmQuaternionDot(const kmQuaternion* a, const kmQuaternion* b);
float kmQuaternionLength(const kmQuaternion* q);
float kmQuaternionLengthSq(const kmQuaternion* q);
kmQuaternion* kmQuaternionNormalize(kmQuaternion* out, const kmQuaternion* in);
kmQuaternion* kmQuaternionScale(kmQuaternion* out, const kmQuaternion* in, float s);
// For a unit quaternion the inverse equals the conjugate, which is cheaper to compute.
kmQuaternion* kmQuaternionInverse(kmQuaternion* out, const kmQuaternion* in);
// The product depends on the order of a and b, so swapping them gives a different rotation in
// general.
kmQuaternion* kmQuaternionMultiply(kmQuaternion* out, const kmQuaternion* a, const kmQuaternion* b);
kmVec3* kmQuaternionMultiplyVec3(kmVec3* out, const kmQuaternion* q, const kmVec3* v);
kmQuaternion* kmQuaternionRotationAxis(kmQuaternion* out, const kmVec3* axis, float radians);
// Takes yaw before pitch, whereas kmMat4RotationPitchYawRoll takes pitch first; all are floats, so
// a mix-up still compiles.
kmQuaternion* kmQuaternionRotationYawPitchRoll(kmQuaternion* out, float yaw, float pitch, float roll);
// Reads a 3x3 matrix, so a kmMat4 has to go through kmMat4ExtractRotation first.
kmQuaternion* kmQuaternionRotationMatrix(kmQuaternion* out, const kmMat3* m);
// The fallback is the axis to use when a and b are opposite, as (1, 0, 0) and (-1, 0, 0): their
// cross product is zero and gives no axis.
kmQuaternion* kmQuaternionRotationBetweenVec3(kmQuaternion* out, const kmVec3* a, const kmVec3* b,
                                              const kmVec3* fallback);
kmQuaternion* kmQuaternionSlerp(kmQuaternion* out, const kmQuaternion* q1, const kmQuaternion* q2, float t);
void kmQuaternionToAxisAngle(const kmQuaternion* q, kmVec3* axis, float* angle);

kmMat4* kmMat4Identity(kmMat4* out);
kmMat4* kmMat4Assign(kmMat4* out, const kmMat4* in);
// The pointer carries no length, so the caller must supply 16 floats in column-major order.
kmMat4* kmMat4Fill(kmMat4* out, const float* mat);
kmMat4* kmMat4Multiply(kmMat4* out, const kmMat4* a, const kmMat4* b);
// Null, with out untouched, when m is singular.
kmMat4* kmMat4Inverse(kmMat4* out, const kmMat4* m);
// For a pure rotation the transpose is also the inverse.
kmMat4* kmMat4Transpose(kmMat4* out, const kmMat4* in);
bool kmMat4IsIdentity(const kmMat4* m);
bool kmMat4AreEqual(const kmMat4* a, const kmMat4* b);
kmMat4* kmMat4Translation(kmMat4* out, float x, float y, float z);
kmMat4* kmMat4Scaling(kmMat4* out, float x, float y, float z);
kmMat4* kmMat4RotationX(kmMat4* out, float radians);
kmMat4* kmMat4RotationY(kmMat4* out, float radians);
kmMat4* kmMat4RotationZ(kmMat4* out, float radians);
kmMat4* kmMat4RotationAxisAngle(kmMat4* out, const kmVec3* axis, float radians);
kmMat4* kmMat4RotationPitchYawRoll(kmMat4* out, float pitch, float yaw, float roll);
kmMat4* kmMat4RotationQuaternion(kmMat4* out, const kmQuaternion* q);
kmMat4* kmMat4RotationTranslation(kmMat4* out, const kmMat3* rotation, const kmVec3* translation);
kmMat3* kmMat4ExtractRotation(kmMat3* out, const kmMat4* in);
kmMat4* kmMat4RotationToAxisAngle(kmVec3* axis, float* radians, const kmMat4* m);
kmVec3* kmMat4GetRightVec3(kmVec3* out, const kmMat4* m);
kmVec3* kmMat4GetUpVec3(kmVec3* out, const kmMat4* m);
kmVec3* kmMat4GetForwardVec3(kmVec3* out, const kmMat4* m);
kmPlane* kmMat4ExtractPlane(kmPlane* out, const kmMat4* m, unsigned int plane);
// The up vector must not be parallel to the line from eye to center, or their cross product gives
// no sideways axis.
kmMat4* kmMat4LookAt(kmMat4* out, const kmVec3* eye, const kmVec3* center, const kmVec3* up);
kmMat4* kmMat4PerspectiveProjection(kmMat4* out, float fovY, float aspect, float zNear, float zFar);
// Each pair of bounds must differ, because the scale factors divide by their differences.
kmMat4* kmMat4OrthographicProjection(kmMat4* out, float left, float right, float bottom, float top, float nearVal,
                                     float farVal);

// GL-style matrix stacks.
constexpr unsigned int KM_GL_MODELVIEW = 0x1700;
// The three modes have the same values as OpenGL's own matrix mode constants.
constexpr unsigned int KM_GL_PROJECTION = 0x1701;
constexpr unsigned int KM_GL_TEXTURE = 0x1702;

struct km_mat4_stack {
    int capacity;
    int item_count;
    // Points into the stack array, so it has to be set again whenever that array is reallocated.
    kmMat4* top;
    kmMat4* stack;
};

// Chooses the stack that the calls without a mode argument act on. The choice lasts until the next
// call, so code that switches it for a moment has to switch it back.
void kmGLMatrixMode(unsigned int mode);
void kmGLPushMatrix();
void kmGLPopMatrix();
void kmGLLoadIdentity();
void kmGLLoadMatrix(const kmMat4* pIn);
void kmGLMultMatrix(const kmMat4* pIn);
// As in OpenGL, the transform given last reaches a point first: translating by 10 and then scaling
// by 2 takes x = 1 to 12, while the other order takes it to 22.
void kmGLTranslatef(float x, float y, float z);
void kmGLRotatef(float angle, float x, float y, float z);
void kmGLScalef(float x, float y, float z);
// Names its stack through the mode argument instead of relying on the current one.
void kmGLGetMatrix(unsigned int mode, kmMat4* pOut);
// A pointer obtained earlier from kmGLCurrentStack must not be used after this call.
void kmGLFreeAll();
// The current stack (null before first use), for inspection.
const km_mat4_stack* kmGLCurrentStack();

} // namespace gx
