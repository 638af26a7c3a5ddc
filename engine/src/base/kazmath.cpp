/*
 * Implements vector, quaternion, plane and 4x4 matrix arithmetic on plain float structs, plus
 * three software matrix stacks in the style of old OpenGL. Matrices are column-major and act on
 * column vectors, so in a product the right-hand matrix applies first, and the translation sits in
 * elements 12 to 14. Results go to an out parameter, and several functions build them in a
 * temporary so that out may also be an input. The kmGL functions share one static state that is
 * created on demand and has no lock, so they belong on one thread.
 */
#include "gx/kazmath.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace gx {

namespace {
// The maths runs in double and is narrowed to float at the end. facos gives NaN outside -1 to 1.
float fsin(double v) { return static_cast<float>(std::sin(v)); }
float fcos(double v) { return static_cast<float>(std::cos(v)); }
float fsqrt(double v) { return static_cast<float>(std::sqrt(v)); }
float facos(double v) { return static_cast<float>(std::acos(v)); }
} // namespace

float kmSQR(float s) { return s * s; }
float kmDegreesToRadians(float degrees) { return degrees * kmPIOver180; }
float kmRadiansToDegrees(float radians) { return radians * kmPIUnder180; }
float kmMin(float lhs, float rhs) { return lhs < rhs ? lhs : rhs; }
float kmMax(float lhs, float rhs) { return lhs > rhs ? lhs : rhs; }
// The tolerance is absolute, not relative to the size of the numbers, and both comparisons are
// strict. A NaN on either side yields false.
bool kmAlmostEqual(float lhs, float rhs) { return lhs + kmEpsilon > rhs && rhs > lhs - kmEpsilon; }

// --- vec3 ---

kmVec3* kmVec3Fill(kmVec3* out, float x, float y, float z) {
    out->x = x; out->y = y; out->z = z;
    return out;
}
kmVec3* kmVec3Zero(kmVec3* out) { return kmVec3Fill(out, 0, 0, 0); }
kmVec3* kmVec3Assign(kmVec3* out, const kmVec3* in) {
    if (out != in) *out = *in;
    return out;
}
kmVec3* kmVec3Add(kmVec3* out, const kmVec3* a, const kmVec3* b) {
    return kmVec3Fill(out, a->x + b->x, a->y + b->y, a->z + b->z);
}
kmVec3* kmVec3Subtract(kmVec3* out, const kmVec3* a, const kmVec3* b) {
    return kmVec3Fill(out, a->x - b->x, a->y - b->y, a->z - b->z);
}
kmVec3* kmVec3Scale(kmVec3* out, const kmVec3* in, float s) { return kmVec3Fill(out, in->x * s, in->y * s, in->z * s); }
float kmVec3Dot(const kmVec3* a, const kmVec3* b) { return a->x * b->x + a->y * b->y + a->z * b->z; }
kmVec3* kmVec3Cross(kmVec3* out, const kmVec3* a, const kmVec3* b) {
    return kmVec3Fill(out, a->y * b->z - a->z * b->y, a->z * b->x - a->x * b->z, a->x * b->y - a->y * b->x);
}
float kmVec3LengthSq(const kmVec3* in) { return kmSQR(in->x) + kmSQR(in->y) + kmSQR(in->z); }
float kmVec3Length(const kmVec3* in) { return fsqrt(kmVec3LengthSq(in)); }
// The input needs a non-zero length: for a zero vector the factor is infinite and the components
// come out as NaN.
kmVec3* kmVec3Normalize(kmVec3* out, const kmVec3* in) {
    float l = 1.0f / kmVec3Length(in);
    return kmVec3Fill(out, in->x * l, in->y * l, in->z * l);
}
bool kmVec3AreEqual(const kmVec3* a, const kmVec3* b) {
    return kmAlmostEqual(a->x, b->x) && kmAlmostEqual(a->y, b->y) && kmAlmostEqual(a->z, b->z);
}
// Treats v as a point with w = 1 and leaves out the bottom matrix row, so it suits affine
// matrices; projections need kmVec3TransformCoord.
kmVec3* kmVec3Transform(kmVec3* out, const kmVec3* v, const kmMat4* m) {
    const float* p = m->mat;
    kmVec3 r{v->x * p[0] + v->y * p[4] + v->z * p[8] + p[12], v->x * p[1] + v->y * p[5] + v->z * p[9] + p[13],
             v->x * p[2] + v->y * p[6] + v->z * p[10] + p[14]};
    *out = r;
    return out;
}
// Divides by the resulting w, which must not be zero. A perspective matrix sets w to -z, so for z
// = -2 the projected x and y are halved.
kmVec3* kmVec3TransformCoord(kmVec3* out, const kmVec3* v, const kmMat4* m) {
    kmVec4 in{v->x, v->y, v->z, 1.0f}, r;
    kmVec4Transform(&r, &in, m);
    return kmVec3Fill(out, r.x / r.w, r.y / r.w, r.z / r.w);
}
// Leaves out elements 12 to 14, so directions turn and scale but are not moved.
kmVec3* kmVec3TransformNormal(kmVec3* out, const kmVec3* v, const kmMat4* m) {
    const float* p = m->mat;
    kmVec3 r{v->x * p[0] + v->y * p[4] + v->z * p[8], v->x * p[1] + v->y * p[5] + v->z * p[9],
             v->x * p[2] + v->y * p[6] + v->z * p[10]};
    *out = r;
    return out;
}
// Undoes the translation first and then the rotation, the reverse of the forward order. For a
// matrix that only translates by (5,0,0), the point (7,0,0) becomes (2,0,0).
kmVec3* kmVec3InverseTransform(kmVec3* out, const kmVec3* v, const kmMat4* m) {
    kmVec3 d{v->x - m->mat[12], v->y - m->mat[13], v->z - m->mat[14]};
    return kmVec3InverseTransformNormal(out, &d, m);
}
// Multiplies by the transpose of the upper 3x3 part, which equals its inverse only when that part
// is orthonormal, so m must carry no scale.
kmVec3* kmVec3InverseTransformNormal(kmVec3* out, const kmVec3* v, const kmMat4* m) {
    const float* p = m->mat;
    kmVec3 r{v->x * p[0] + v->y * p[1] + v->z * p[2], v->x * p[4] + v->y * p[5] + v->z * p[6],
             v->x * p[8] + v->y * p[9] + v->z * p[10]};
    *out = r;
    return out;
}

// --- vec4 ---

kmVec4* kmVec4Fill(kmVec4* out, float x, float y, float z, float w) {
    out->x = x; out->y = y; out->z = z; out->w = w;
    return out;
}
kmVec4* kmVec4Assign(kmVec4* out, const kmVec4* in) {
    if (out != in) *out = *in;
    return out;
}
kmVec4* kmVec4Add(kmVec4* out, const kmVec4* a, const kmVec4* b) {
    return kmVec4Fill(out, a->x + b->x, a->y + b->y, a->z + b->z, a->w + b->w);
}
kmVec4* kmVec4Subtract(kmVec4* out, const kmVec4* a, const kmVec4* b) {
    return kmVec4Fill(out, a->x - b->x, a->y - b->y, a->z - b->z, a->w - b->w);
}
float kmVec4Dot(const kmVec4* a, const kmVec4* b) { return a->x * b->x + a->y * b->y + a->z * b->z + a->w * b->w; }
float kmVec4LengthSq(const kmVec4* in) { return kmSQR(in->x) + kmSQR(in->y) + kmSQR(in->z) + kmSQR(in->w); }
float kmVec4Length(const kmVec4* in) { return fsqrt(kmVec4LengthSq(in)); }
kmVec4* kmVec4Normalize(kmVec4* out, const kmVec4* in) {
    float l = 1.0f / kmVec4Length(in);
    return kmVec4Fill(out, in->x * l, in->y * l, in->z * l, in->w * l);
}
kmVec4* kmVec4Scale(kmVec4* out, const kmVec4* in, float s) {
    kmVec4Normalize(out, in);
    return kmVec4Fill(out, out->x * s, out->y * s, out->z * s, out->w * s);
}
bool kmVec4AreEqual(const kmVec4* a, const kmVec4* b) {
    return kmAlmostEqual(a->x, b->x) && kmAlmostEqual(a->y, b->y) && kmAlmostEqual(a->z, b->z) &&
           kmAlmostEqual(a->w, b->w);
}
kmVec4* kmVec4Transform(kmVec4* out, const kmVec4* v, const kmMat4* m) {
    const float* p = m->mat;
    kmVec4 r{v->x * p[0] + v->y * p[4] + v->z * p[8] + v->w * p[12],
             v->x * p[1] + v->y * p[5] + v->z * p[9] + v->w * p[13],
             v->x * p[2] + v->y * p[6] + v->z * p[10] + v->w * p[14],
             v->x * p[3] + v->y * p[7] + v->z * p[11] + v->w * p[15]};
    *out = r;
    return out;
}
// Strides count kmVec4 elements, not bytes: with a stride of 2, item 3 is at index 6. Working in
// place needs equal strides, or an output may overwrite an input not yet read.
kmVec4* kmVec4TransformArray(kmVec4* out, unsigned int outStride, const kmVec4* v, unsigned int vStride,
                             const kmMat4* m, unsigned int count) {
    for (unsigned int i = 0; i < count; ++i) kmVec4Transform(out + i * outStride, v + i * vStride, m);
    return out;
}

// --- quaternions ---

kmQuaternion* kmQuaternionIdentity(kmQuaternion* out) {
    *out = {0, 0, 0, 1};
    return out;
}
// Exact comparison: a value that is off by rounding, or the equivalent (0,0,0,-1), is not reported
// as identity.
bool kmQuaternionIsIdentity(const kmQuaternion* q) { return q->x == 0 && q->y == 0 && q->z == 0 && q->w == 1; }
kmQuaternion* kmQuaternionAssign(kmQuaternion* out, const kmQuaternion* in) {
    if (out != in) *out = *in;
    return out;
}
kmQuaternion* kmQuaternionAdd(kmQuaternion* out, const kmQuaternion* a, const kmQuaternion* b) {
    *out = {a->x + b->x, a->y + b->y, a->z + b->z, a->w + b->w};
    return out;
}
kmQuaternion* kmQuaternionConjugate(kmQuaternion* out, const kmQuaternion* in) {
    *out = {-in->x, -in->y, -in->z, in->w};
    return out;
}
float kmQuaternionDot(const kmQuaternion* a, const kmQuaternion* b) {
    return a->w * b->w + a->x * b->x + a->y * b->y + a->z * b->z;
}
float kmQuaternionLengthSq(const kmQuaternion* q) { return q->x * q->x + q->y * q->y + q->z * q->z + q->w * q->w; }
float kmQuaternionLength(const kmQuaternion* q) { return fsqrt(kmQuaternionLengthSq(q)); }
kmQuaternion* kmQuaternionNormalize(kmQuaternion* out, const kmQuaternion* in) {
    float l = 1.0f / kmQuaternionLength(in);
    return kmQuaternionScale(out, in, l);
}
kmQuaternion* kmQuaternionScale(kmQuaternion* out, const kmQuaternion* in, float s) {
    *out = {in->x * s, in->y * s, in->z * s, in->w * s};
    return out;
}
kmQuaternion* kmQuaternionInverse(kmQuaternion* out, const kmQuaternion* in) {
    float l = kmQuaternionLength(in);
    if (std::fabs(l) < kmEpsilon) {
        *out = {0, 0, 0, 0};
        return out;
    }
    kmQuaternion c;
    kmQuaternionConjugate(&c, in);
    return kmQuaternionScale(out, &c, 1.0f / l);
}
// Hamilton product: the result rotates by b first and then by a, the same order as kmMat4Multiply.
// r keeps the inputs intact when out is one of them.
kmQuaternion* kmQuaternionMultiply(kmQuaternion* out, const kmQuaternion* a, const kmQuaternion* b) {
    kmQuaternion r{a->w * b->x + a->x * b->w + a->y * b->z - a->z * b->y,
                   a->w * b->y + a->y * b->w + a->z * b->x - a->x * b->z,
                   a->w * b->z + a->z * b->w + a->x * b->y - a->y * b->x,
                   a->w * b->w - a->x * b->x - a->y * b->y - a->z * b->z};
    *out = r;
    return out;
}
// Computes v + 2w(u x v) + 2u x (u x v), which spares building a matrix and needs a unit q. For a
// quarter turn about Z, (0,0,0.707,0.707), and v = (1,0,0), the added terms are (0,1,0) and
// (-1,0,0), and the sum is (0,1,0).
kmVec3* kmQuaternionMultiplyVec3(kmVec3* out, const kmQuaternion* q, const kmVec3* v) {
    kmVec3 u{q->x, q->y, q->z}, uv, uuv;
    kmVec3Cross(&uv, &u, v);
    kmVec3Cross(&uuv, &u, &uv);
    kmVec3Scale(&uv, &uv, 2.0f * q->w);
    kmVec3Scale(&uuv, &uuv, 2.0f);
    kmVec3 r;
    kmVec3Add(&r, v, &uv);
    kmVec3Add(&r, &r, &uuv);
    *out = r;
    return out;
}
// The axis is used as given and must have unit length, unlike in kmMat4RotationAxisAngle, which
// normalises it. A turn of 90 degrees about Z gives (0,0,0.707,0.707).
kmQuaternion* kmQuaternionRotationAxis(kmQuaternion* out, const kmVec3* axis, float radians) {
    float half = radians * 0.5f;
    float s = fsin(half);
    *out = {axis->x * s, axis->y * s, axis->z * s, fcos(half)};
    return out;
}
// Takes degrees, while kmQuaternionRotationAxis takes radians. The result turns about X by pitch
// first, then about Y by yaw, then about Z by roll.
kmQuaternion* kmQuaternionRotationYawPitchRoll(kmQuaternion* out, float yaw, float pitch, float roll) {
    float ex = kmDegreesToRadians(pitch) / 2.0f;
    float ey = kmDegreesToRadians(yaw) / 2.0f;
    float ez = kmDegreesToRadians(roll) / 2.0f;
    float cp = fcos(ex), sp = fsin(ex), cy = fcos(ey), sy = fsin(ey), cr = fcos(ez), sr = fsin(ez);
    kmQuaternion q{cr * cy * sp - sr * sy * cp, sp * cy * sr + sy * cp * cr, cy * cp * sr - sy * sp * cr,
                   sr * sy * sp + cr * cy * cp};
    return kmQuaternionNormalize(out, &q);
}
kmQuaternion* kmQuaternionRotationMatrix(kmQuaternion* out, const kmMat3* pIn) {
    if (!pIn) return nullptr;
    const float* m = pIn->mat;
    float trace = m[0] + m[4] + m[8];
    float x, y, z, w;
    // For a rotation matrix trace + 1 is 4w squared, so s is 4w, and dividing by it works unless w
    // is near zero. The identity has trace 3, s = 4 and w = 1. Otherwise the branches below start
    // from the largest diagonal element: a half turn about X has diagonal (1,-1,-1), trace -1, s =
    // 4 and x = 1.
    if (trace + 1.0f > kmEpsilon) {
        float s = fsqrt(trace + 1.0f) * 2.0f;
        x = (m[5] - m[7]) / s;
        y = (m[6] - m[2]) / s;
        z = (m[1] - m[3]) / s;
        w = 0.25f * s;
    } else if (m[0] > m[4] && m[0] > m[8]) {
        float s = fsqrt(1.0f + m[0] - m[4] - m[8]) * 2.0f;
        x = 0.25f * s;
        y = (m[1] + m[3]) / s;
        z = (m[6] + m[2]) / s;
        w = (m[5] - m[7]) / s;
    } else if (m[4] > m[8]) {
        float s = fsqrt(1.0f + m[4] - m[0] - m[8]) * 2.0f;
        x = (m[1] + m[3]) / s;
        y = 0.25f * s;
        z = (m[5] + m[7]) / s;
        w = (m[6] - m[2]) / s;
    } else {
        float s = fsqrt(1.0f + m[8] - m[0] - m[4]) * 2.0f;
        x = (m[6] + m[2]) / s;
        y = (m[5] + m[7]) / s;
        z = 0.25f * s;
        w = (m[1] - m[3]) / s;
    }
    *out = {x, y, z, w};
    return out;
}
kmQuaternion* kmQuaternionRotationBetweenVec3(kmQuaternion* out, const kmVec3* vec1, const kmVec3* vec2,
                                              const kmVec3* fallback) {
    kmVec3 v1, v2;
    kmVec3Normalize(&v1, vec1);
    kmVec3Normalize(&v2, vec2);
    float a = kmVec3Dot(&v1, &v2);
    if (a >= 1.0f) return kmQuaternionIdentity(out);
    // Opposite vectors have no usable cross product, and a half turn about any perpendicular axis
    // will do. X is tried first, and Y steps in when vec1 lies along X. A fallback is used as it
    // stands, so it must be perpendicular to vec1 and of unit length.
    if (a < -0.999999f) {
        kmVec3 axis;
        if (fallback && kmVec3LengthSq(fallback) >= kmEpsilon) {
            axis = *fallback;
        } else {
            kmVec3 X{1, 0, 0}, Y{0, 1, 0};
            kmVec3Cross(&axis, &X, vec1);
            if (kmVec3LengthSq(&axis) < kmEpsilon) kmVec3Cross(&axis, &Y, vec1);
            kmVec3Normalize(&axis, &axis);
        }
        return kmQuaternionRotationAxis(out, &axis, 3.14159265358979323846f);
    }
    // s is 2cos(half) and the cross product has length sin(angle), so c / s has length sin(half).
    // From X to Y: a = 0, s = 1.414, and the result is (0,0,0.707,0.707), a quarter turn about Z.
    float s = fsqrt((1.0f + a) * 2.0f);
    float invs = 1.0f / s;
    kmVec3 c;
    kmVec3Cross(&c, &v1, &v2);
    kmQuaternion q{c.x * invs, c.y * invs, c.z * invs, s * 0.5f};
    return kmQuaternionNormalize(out, &q);
}
kmQuaternion* kmQuaternionSlerp(kmQuaternion* out, const kmQuaternion* q1, const kmQuaternion* q2, float t) {
    // Equal unit inputs have an angle of 0, for which the weights below would be 0/0.
    if (q1->x == q2->x && q1->y == q2->y && q1->z == q2->z && q1->w == q2->w) return kmQuaternionAssign(out, q1);
    float ct = kmQuaternionDot(q1, q2);
    float theta = facos(ct);
    float st = fsqrt(1.0 - kmSQR(ct));
    // The weights are sin(t * theta) / sin(theta) and the same for 1 - t; with theta a right angle
    // and t = 0.5 both are 0.707. The dot product serves as a cosine, so the inputs must have unit
    // length.
    float stt = fsin(t * theta) / st;
    float somt = fsin((1.0f - t) * theta) / st;
    kmQuaternion a, b;
    kmQuaternionScale(&a, q1, somt);
    kmQuaternionScale(&b, q2, stt);
    return kmQuaternionAdd(out, &a, &b);
}
void kmQuaternionToAxisAngle(const kmQuaternion* q, kmVec3* axis, float* angle) {
    float scale = fsqrt(kmSQR(q->x) + kmSQR(q->y) + kmSQR(q->z));
    // Without a rotation there is no axis to divide out; Z with angle 0 still gives the caller a
    // unit vector.
    if (scale > -kmEpsilon && scale < kmEpsilon) {
        *angle = 0.0f;
        *axis = {0, 0, 1};
        return;
    }
    *angle = 2.0f * facos(q->w);
    kmVec3 a{q->x / scale, q->y / scale, q->z / scale};
    kmVec3Normalize(axis, &a);
}

// --- mat4 ---

kmMat4* kmMat4Identity(kmMat4* out) {
    std::memset(out->mat, 0, sizeof(out->mat));
    out->mat[0] = out->mat[5] = out->mat[10] = out->mat[15] = 1.0f;
    return out;
}
kmMat4* kmMat4Assign(kmMat4* out, const kmMat4* in) {
    if (out != in) std::memcpy(out->mat, in->mat, sizeof(out->mat));
    return out;
}
kmMat4* kmMat4Fill(kmMat4* out, const float* mat) {
    std::memcpy(out->mat, mat, sizeof(out->mat));
    return out;
}
// pM2 acts first: a translation by 5 times a scaling by 2 sends x = 1 to 7. Building in r allows
// out to be an operand, which kmGLMultMatrix uses.
kmMat4* kmMat4Multiply(kmMat4* out, const kmMat4* pM1, const kmMat4* pM2) {
    float r[16];
    const float* a = pM1->mat;
    const float* b = pM2->mat;
    for (int c = 0; c < 4; ++c)
        for (int row = 0; row < 4; ++row)
            r[4 * c + row] = a[row] * b[4 * c] + a[4 + row] * b[4 * c + 1] + a[8 + row] * b[4 * c + 2] +
                             a[12 + row] * b[4 * c + 3];
    std::memcpy(out->mat, r, sizeof(r));
    return out;
}

namespace {
// Gauss-Jordan elimination with full pivoting on a (row, column) array.
bool gaussJordan(float a[4][4], float b[4][4]) {
    // On success a holds its own inverse and b the solution for its starting columns; on failure
    // both are left partly reduced. ipiv marks the columns already used as pivot.
    int indxc[4], indxr[4], ipiv[4] = {0, 0, 0, 0};
    int irow = 0, icol = 0;
    for (int i = 0; i < 4; i++) {
        float big = 0.0f;
        bool found = false;
        for (int j = 0; j < 4; j++) {
            if (ipiv[j] == 1) continue;
            for (int k = 0; k < 4; k++) {
                if (ipiv[k] == 0 && (!found || std::fabs(a[j][k]) >= big)) {
                    big = std::fabs(a[j][k]);
                    irow = j;
                    icol = k;
                    found = true;
                }
            }
        }
        ++ipiv[icol];
        if (irow != icol) {
            for (int l = 0; l < 4; l++) std::swap(a[irow][l], a[icol][l]);
            for (int l = 0; l < 4; l++) std::swap(b[irow][l], b[icol][l]);
        }
        indxr[i] = irow;
        indxc[i] = icol;
        // The search took the largest remaining entry, so a zero here means that the matrix is
        // singular. The test is exact, and nearly singular input passes it.
        if (a[icol][icol] == 0.0f) return false;
        float pivinv = 1.0f / a[icol][icol];
        // Writing 1 before scaling leaves 1/pivot in this place, so the inverse grows inside a
        // itself: a pivot of 2 becomes 1 and then 0.5. The zero stored in the other rows serves
        // the same purpose.
        a[icol][icol] = 1.0f;
        for (int l = 0; l < 4; l++) a[icol][l] *= pivinv;
        for (int l = 0; l < 4; l++) b[icol][l] *= pivinv;
        for (int ll = 0; ll < 4; ll++) {
            if (ll == icol) continue;
            float dum = a[ll][icol];
            a[ll][icol] = 0.0f;
            for (int l = 0; l < 4; l++) a[ll][l] -= a[icol][l] * dum;
            for (int l = 0; l < 4; l++) b[ll][l] -= b[icol][l] * dum;
        }
    }
    // Row swaps in the matrix show up as column swaps in its inverse, and have to be undone in
    // reverse order.
    for (int l = 3; l >= 0; l--) {
        if (indxr[l] != indxc[l])
            for (int k = 0; k < 4; k++) std::swap(a[k][indxr[l]], a[k][indxc[l]]);
    }
    return true;
}
} // namespace

// Copies m into [row][column] form, so out may be m. Singular input returns null and leaves out
// unwritten.
kmMat4* kmMat4Inverse(kmMat4* out, const kmMat4* m) {
    float a[4][4], b[4][4];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            a[r][c] = m->mat[4 * c + r];
            b[r][c] = r == c ? 1.0f : 0.0f;
        }
    if (!gaussJordan(a, b)) return nullptr;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) out->mat[4 * c + r] = a[r][c];
    return out;
}

kmMat4* kmMat4Transpose(kmMat4* out, const kmMat4* in) {
    float r[16];
    for (int z = 0; z < 4; ++z)
        for (int x = 0; x < 4; ++x) r[x * 4 + z] = in->mat[z * 4 + x];
    std::memcpy(out->mat, r, sizeof(r));
    return out;
}
// Compares bits, so -0.0 in place of 0.0 already counts as different; kmMat4AreEqual allows a
// tolerance.
bool kmMat4IsIdentity(const kmMat4* m) {
    kmMat4 id;
    kmMat4Identity(&id);
    return std::memcmp(id.mat, m->mat, sizeof(id.mat)) == 0;
}
bool kmMat4AreEqual(const kmMat4* a, const kmMat4* b) {
    for (int i = 0; i < 16; ++i)
        if (!(a->mat[i] + kmEpsilon > b->mat[i] && a->mat[i] - kmEpsilon < b->mat[i])) return false;
    return true;
}
kmMat4* kmMat4Translation(kmMat4* out, float x, float y, float z) {
    kmMat4Identity(out);
    out->mat[12] = x; out->mat[13] = y; out->mat[14] = z;
    return out;
}
kmMat4* kmMat4Scaling(kmMat4* out, float x, float y, float z) {
    kmMat4Identity(out);
    out->mat[0] = x; out->mat[5] = y; out->mat[10] = z;
    return out;
}
kmMat4* kmMat4RotationX(kmMat4* out, float r) {
    kmMat4Identity(out);
    out->mat[5] = fcos(r); out->mat[6] = fsin(r); out->mat[9] = -fsin(r); out->mat[10] = fcos(r);
    return out;
}
kmMat4* kmMat4RotationY(kmMat4* out, float r) {
    kmMat4Identity(out);
    out->mat[0] = fcos(r); out->mat[2] = -fsin(r); out->mat[8] = fsin(r); out->mat[10] = fcos(r);
    return out;
}
kmMat4* kmMat4RotationZ(kmMat4* out, float r) {
    kmMat4Identity(out);
    out->mat[0] = fcos(r); out->mat[1] = fsin(r); out->mat[4] = -fsin(r); out->mat[5] = fcos(r);
    return out;
}
// Normalises a copy of the axis, which must not be zero, then applies Rodrigues' formula. The rsin
// terms have opposite signs in mirrored places such as m[1] and m[4]; swapping them would reverse
// the turn.
kmMat4* kmMat4RotationAxisAngle(kmMat4* out, const kmVec3* axis, float radians) {
    float rcos = fcos(radians), rsin = fsin(radians);
    kmVec3 n;
    kmVec3Normalize(&n, axis);
    float* m = out->mat;
    m[0] = rcos + n.x * n.x * (1 - rcos);
    m[1] = n.z * rsin + n.y * n.x * (1 - rcos);
    m[2] = -n.y * rsin + n.z * n.x * (1 - rcos);
    m[3] = 0;
    m[4] = -n.z * rsin + n.x * n.y * (1 - rcos);
    m[5] = rcos + n.y * n.y * (1 - rcos);
    m[6] = n.x * rsin + n.z * n.y * (1 - rcos);
    m[7] = 0;
    m[8] = n.y * rsin + n.x * n.z * (1 - rcos);
    m[9] = -n.x * rsin + n.y * n.z * (1 - rcos);
    m[10] = rcos + n.z * n.z * (1 - rcos);
    m[11] = 0;
    m[12] = m[13] = m[14] = 0;
    m[15] = 1;
    return out;
}
kmMat4* kmMat4RotationPitchYawRoll(kmMat4* out, float pitch, float yaw, float roll) {
    float cp = fcos(pitch), sp = fsin(pitch), cy = fcos(yaw), sy = fsin(yaw), cr = fcos(roll), sr = fsin(roll);
    float* m = out->mat;
    m[0] = cy * cr; m[1] = sy * sp * cr - sr * cp; m[2] = sy * cp * cr + sr * sp; m[3] = 0;
    m[4] = cy * sr; m[5] = sy * sp * sr + cr * cp; m[6] = sy * cp * sr - cr * sp; m[7] = 0;
    m[8] = -sy; m[9] = sp * cy; m[10] = cp * cy; m[11] = 0;
    m[12] = m[13] = m[14] = 0; m[15] = 1;
    return out;
}
// The diagonal terms rely on the four squares adding up to 1, so q must have unit length for the
// result to be a rotation.
kmMat4* kmMat4RotationQuaternion(kmMat4* out, const kmQuaternion* q) {
    float* m = out->mat;
    m[0] = 1.0f - 2.0f * (q->y * q->y + q->z * q->z);
    m[1] = 2.0f * (q->x * q->y + q->z * q->w);
    m[2] = 2.0f * (q->x * q->z - q->y * q->w);
    m[3] = 0;
    m[4] = 2.0f * (q->x * q->y - q->z * q->w);
    m[5] = 1.0f - 2.0f * (q->x * q->x + q->z * q->z);
    m[6] = 2.0f * (q->z * q->y + q->x * q->w);
    m[7] = 0;
    m[8] = 2.0f * (q->x * q->z + q->y * q->w);
    m[9] = 2.0f * (q->y * q->z - q->x * q->w);
    m[10] = 1.0f - 2.0f * (q->x * q->x + q->y * q->y);
    m[11] = 0;
    m[12] = m[13] = m[14] = 0;
    m[15] = 1;
    return out;
}
kmMat4* kmMat4RotationTranslation(kmMat4* out, const kmMat3* r, const kmVec3* t) {
    float* m = out->mat;
    m[0] = r->mat[0]; m[1] = r->mat[1]; m[2] = r->mat[2]; m[3] = 0;
    m[4] = r->mat[3]; m[5] = r->mat[4]; m[6] = r->mat[5]; m[7] = 0;
    m[8] = r->mat[6]; m[9] = r->mat[7]; m[10] = r->mat[8]; m[11] = 0;
    m[12] = t->x; m[13] = t->y; m[14] = t->z; m[15] = 1;
    return out;
}
kmMat3* kmMat4ExtractRotation(kmMat3* out, const kmMat4* in) {
    const float* m = in->mat;
    out->mat[0] = m[0]; out->mat[1] = m[1]; out->mat[2] = m[2];
    out->mat[3] = m[4]; out->mat[4] = m[5]; out->mat[5] = m[6];
    out->mat[6] = m[8]; out->mat[7] = m[9]; out->mat[8] = m[10];
    return out;
}
// Goes from matrix to quaternion to axis and angle, so the upper 3x3 part has to be a pure
// rotation. The returned pointer is the input m with its const removed, not a new matrix.
kmMat4* kmMat4RotationToAxisAngle(kmVec3* axis, float* radians, const kmMat4* m) {
    kmMat3 rot;
    kmQuaternion q;
    kmMat4ExtractRotation(&rot, m);
    kmQuaternionRotationMatrix(&q, &rot);
    kmQuaternionToAxisAngle(&q, axis, radians);
    return const_cast<kmMat4*>(m);
}
static kmVec3* column(kmVec3* out, const kmMat4* m, int c) {
    kmVec3 v{m->mat[4 * c], m->mat[4 * c + 1], m->mat[4 * c + 2]};
    return kmVec3Normalize(out, &v);
}
kmVec3* kmMat4GetRightVec3(kmVec3* out, const kmMat4* m) { return column(out, m, 0); }
kmVec3* kmMat4GetUpVec3(kmVec3* out, const kmMat4* m) { return column(out, m, 1); }
kmVec3* kmMat4GetForwardVec3(kmVec3* out, const kmMat4* m) { return column(out, m, 2); }

kmPlane* kmMat4ExtractPlane(kmPlane* out, const kmMat4* m, unsigned int plane) {
    const float* p = m->mat;
    auto row = [&](int i, int k) { return p[4 * k + i]; };
    // Planes come in pairs: 0 and 1 are row 3 plus and minus row 0, 2 and 3 use row 1, 4 and 5 use
    // row 2. plane must stay below 6, as 6 would select row 3 itself.
    int idx = static_cast<int>(plane / 2);
    float sign = (plane % 2 == 0) ? 1.0f : -1.0f;
    out->a = row(3, 0) + sign * row(idx, 0);
    out->b = row(3, 1) + sign * row(idx, 1);
    out->c = row(3, 2) + sign * row(idx, 2);
    out->d = row(3, 3) + sign * row(idx, 3);
    // Dividing by the length of the normal makes a*x + b*y + c*z + d a signed distance.
    float t = fsqrt(out->a * out->a + out->b * out->b + out->c * out->c);
    out->a /= t; out->b /= t; out->c /= t; out->d /= t;
    return out;
}

// up must not be parallel to the view direction, or s has no length to normalise. u needs no
// normalising because s and f are perpendicular unit vectors.
kmMat4* kmMat4LookAt(kmMat4* out, const kmVec3* eye, const kmVec3* center, const kmVec3* up) {
    kmVec3 f, u, s, upn;
    kmVec3Subtract(&f, center, eye);
    kmVec3Normalize(&f, &f);
    kmVec3Normalize(&upn, up);
    kmVec3Cross(&s, &f, &upn);
    kmVec3Normalize(&s, &s);
    kmVec3Cross(&u, &s, &f);
    kmMat4 m;
    kmMat4Identity(&m);
    m.mat[0] = s.x; m.mat[4] = s.y; m.mat[8] = s.z;
    m.mat[1] = u.x; m.mat[5] = u.y; m.mat[9] = u.z;
    // The third row holds -f, so the camera looks down -Z. With eye (0,0,5), center at the origin
    // and up along Y, the rotation is the identity and the origin ends up at z = -5.
    m.mat[2] = -f.x; m.mat[6] = -f.y; m.mat[10] = -f.z;
    kmMat4 t;
    kmMat4Translation(&t, -eye->x, -eye->y, -eye->z);
    return kmMat4Multiply(out, &m, &t);
}

kmMat4* kmMat4PerspectiveProjection(kmMat4* out, float fovY, float aspect, float zNear, float zFar) {
    float r = kmDegreesToRadians(fovY / 2);
    float deltaZ = zFar - zNear;
    float s = fsin(r);
    // These values would cause a division by zero. The test precedes the first write, so out is
    // untouched when null is returned.
    if (deltaZ == 0 || s == 0 || aspect == 0) return nullptr;
    float cotangent = fcos(r) / s;
    kmMat4Identity(out);
    out->mat[0] = cotangent / aspect;
    out->mat[5] = cotangent;
    // Together with element 14 this maps -zNear to -1 and -zFar to 1 after the division by w = -z.
    // With zNear 1 and zFar 3 the terms are -2 and -3: z = -1 gives -1/1 and z = -3 gives 3/3.
    out->mat[10] = -(zFar + zNear) / deltaZ;
    out->mat[11] = -1;
    out->mat[14] = -2 * zNear * zFar / deltaZ;
    out->mat[15] = 0;
    return out;
}

// Opposite bounds must differ, as each difference is a divisor. With left 0 and right 800, x = 0
// maps to -1 and x = 800 to 800 * 0.0025 - 1 = 1.
kmMat4* kmMat4OrthographicProjection(kmMat4* out, float left, float right, float bottom, float top, float nearVal,
                                     float farVal) {
    kmMat4Identity(out);
    out->mat[0] = 2 / (right - left);
    out->mat[5] = 2 / (top - bottom);
    out->mat[10] = -2 / (farVal - nearVal);
    out->mat[12] = -((right + left) / (right - left));
    out->mat[13] = -((top + bottom) / (top - bottom));
    out->mat[14] = -((farVal + nearVal) / (farVal - nearVal));
    return out;
}

// --- GL matrix stacks ---

namespace {
constexpr int kInitialSize = 30;
constexpr int kIncrement = 50;

struct km_mat4_state {
    km_mat4_stack modelview;
    km_mat4_stack projection;
    km_mat4_stack texture;
    km_mat4_stack* current = nullptr;
    bool initialized = false;
};
km_mat4_state s_state;

// Starts with an identity, and stackPop keeps the last matrix, so top is usable until the stack is
// released.
void stackInit(km_mat4_stack* st) {
    st->stack = static_cast<kmMat4*>(std::malloc(sizeof(kmMat4) * kInitialSize));
    st->capacity = kInitialSize;
    st->item_count = 0;
    st->top = nullptr;
    kmMat4 id;
    kmMat4Identity(&id);
    st->stack[st->item_count++] = id;
    st->top = &st->stack[0];
}

void stackPush(km_mat4_stack* st, const kmMat4* item) {
    kmMat4 copy = *item;  // item may point into the storage that is about to move
    st->stack[st->item_count] = copy;
    st->top = &st->stack[st->item_count];
    ++st->item_count;
    // Growth happens after the store, which keeps a slot free for the next push: with 30 slots,
    // the 30th matrix triggers the move to 80. The count equals the capacity then, so the copied
    // slots are all filled. top has to be set again because the old block is freed.
    if (st->item_count >= st->capacity) {
        int newCapacity = st->capacity + kIncrement;
        kmMat4* bigger = static_cast<kmMat4*>(std::malloc(sizeof(kmMat4) * newCapacity));
        std::memcpy(bigger, st->stack, sizeof(kmMat4) * st->capacity);
        std::free(st->stack);
        st->stack = bigger;
        st->capacity = newCapacity;
        st->top = &st->stack[st->item_count - 1];
    }
}

void stackPop(km_mat4_stack* st) {
    if (st->item_count < 2) return;  // never pop the last matrix
    --st->item_count;
    st->top = &st->stack[st->item_count - 1];
}

void stackRelease(km_mat4_stack* st) {
    std::free(st->stack);
    st->stack = nullptr;
    st->top = nullptr;
    st->item_count = st->capacity = 0;
}

// After kmGLFreeAll this runs in full again, so the stacks restart with identity matrices and
// modelview selected.
void lazyInitialize() {
    if (s_state.initialized) return;
    stackInit(&s_state.modelview);
    stackInit(&s_state.projection);
    stackInit(&s_state.texture);
    s_state.current = &s_state.modelview;
    s_state.initialized = true;
}
} // namespace

void kmGLFreeAll() {
    if (!s_state.initialized) return;
    stackRelease(&s_state.modelview);
    stackRelease(&s_state.projection);
    stackRelease(&s_state.texture);
    s_state.initialized = false;
    s_state.current = nullptr;
}

void kmGLPushMatrix() {
    lazyInitialize();
    stackPush(s_state.current, s_state.current->top);
}

void kmGLPopMatrix() {
    if (!s_state.initialized) return;
    stackPop(s_state.current);
}

// Selects the stack for the calls that follow; an unknown mode keeps the current one.
void kmGLMatrixMode(unsigned int mode) {
    lazyInitialize();
    switch (mode) {
        case KM_GL_MODELVIEW: s_state.current = &s_state.modelview; break;
        case KM_GL_PROJECTION: s_state.current = &s_state.projection; break;
        case KM_GL_TEXTURE: s_state.current = &s_state.texture; break;
        default: break;
    }
}

void kmGLLoadIdentity() {
    lazyInitialize();
    kmMat4Identity(s_state.current->top);
}

void kmGLLoadMatrix(const kmMat4* pIn) {
    lazyInitialize();
    kmMat4Assign(s_state.current->top, pIn);
}

void kmGLMultMatrix(const kmMat4* pIn) {
    lazyInitialize();
    // The new matrix goes on the right, so the transform added last is applied first to a vertex.
    kmMat4Multiply(s_state.current->top, s_state.current->top, pIn);
}

void kmGLTranslatef(float x, float y, float z) {
    kmMat4 t;
    kmMat4Translation(&t, x, y, z);
    kmGLMultMatrix(&t);
}

void kmGLRotatef(float angle, float x, float y, float z) {
    kmVec3 axis{x, y, z};
    kmMat4 r;
    // angle is in degrees while the callee wants radians. It also normalises the axis, which must
    // not be zero.
    kmMat4RotationAxisAngle(&r, &axis, kmDegreesToRadians(angle));
    kmGLMultMatrix(&r);
}

void kmGLScalef(float x, float y, float z) {
    kmMat4 s;
    kmMat4Scaling(&s, x, y, z);
    kmGLMultMatrix(&s);
}

// Reads the top of the named stack without changing the selected one. An unknown mode leaves pOut
// unwritten.
void kmGLGetMatrix(unsigned int mode, kmMat4* pOut) {
    lazyInitialize();
    switch (mode) {
        case KM_GL_MODELVIEW: kmMat4Assign(pOut, s_state.modelview.top); break;
        case KM_GL_PROJECTION: kmMat4Assign(pOut, s_state.projection.top); break;
        case KM_GL_TEXTURE: kmMat4Assign(pOut, s_state.texture.top); break;
        default: break;
    }
}

// Does not create the stacks, so null is returned before they are first needed and after
// kmGLFreeAll. A later push can move the matrices, so pointers taken from the stack must not be
// kept across it.
const km_mat4_stack* kmGLCurrentStack() { return s_state.initialized ? s_state.current : nullptr; }

} // namespace gx
