/*
 * Plain value types for 2D layout and drawing, with the arithmetic done in small inline methods
 * that return new values. Points and sizes convert into each other implicitly, and a rectangle is
 * an origin point plus a size. Text comes in through two families: the decode functions for layout
 * files and the FromString functions for brace forms. GXPointArray is the exception among these
 * types, a GXObject that keeps its points on the heap.
 */
#pragma once
// Points, sizes, rectangles, affine transforms and their text forms.

#include "gx/GXObject.h"
#include "gx/GXTypes.h"

#include <functional>
#include <string>
#include <vector>

namespace gx {

// The gap between 1 and the next larger float. Neighbouring floats near 100 are already about
// 0.0000076 apart, so as an absolute difference this absorbs rounding only for small values.
constexpr float GX_FLT_EPSILON = 1.1920929e-7f;

class GXSize;

class GXPoint {
public:
    enum Dimension { X = 0, Y = 1 };
    float x = 0.f;
    float y = 0.f;

    GXPoint() = default;
    // Explicit, so a bare number never turns into a point by accident; GXPoint(2.f) gives (2, 2).
    explicit GXPoint(float v) : x(v), y(v) {}
    GXPoint(float ax, float ay) : x(ax), y(ay) {}
    // Not explicit, so a size can stand wherever a point is expected. In mixed sums the left
    // operand decides the result: point (1, 1) + size (3, 4) is the point (4, 5).
    GXPoint(const GXSize& size);
    GXPoint& operator=(const GXSize& size);
    void setPoint(float ax, float ay) { x = ax; y = ay; }

    GXPoint operator+(const GXPoint& o) const { return {x + o.x, y + o.y}; }
    GXPoint operator-(const GXPoint& o) const { return {x - o.x, y - o.y}; }
    GXPoint operator-() const { return {-x, -y}; }
    GXPoint operator*(float a) const { return {x * a, y * a}; }
    // The divisor is not checked: zero gives infinities, or NaN for a component that is itself
    // zero.
    GXPoint operator/(float a) const { return {x / a, y / a}; }
    GXPoint& operator+=(const GXPoint& o) { x += o.x; y += o.y; return *this; }
    GXPoint& operator-=(const GXPoint& o) { x -= o.x; y -= o.y; return *this; }
    GXPoint& operator*=(float a) { x *= a; y *= a; return *this; }
    // Exact comparison, so results of different calculations may differ in the last bit; equals
    // takes a tolerance for that.
    bool operator==(const GXPoint& o) const { return x == o.x && y == o.y; }
    bool operator!=(const GXPoint& o) const { return !(*this == o); }
    // Lets layout code handle both axes with one routine, using otherDimension for the cross axis.
    // It returns a reference, so p[GXPoint::X] = 5 writes x.
    float& operator[](Dimension d) { return d == X ? x : y; }
    float operator[](Dimension d) const { return d == X ? x : y; }
    static Dimension otherDimension(Dimension d) { return d == X ? Y : X; }

    bool equals(const GXPoint& o, float tolerance) const;
    bool fuzzyEquals(const GXPoint& o, float variance) const;
    bool isNull() const { return x == 0.f && y == 0.f; }
    // Multiplies by the scale and convertToPoints divides by it: at scale 2, (10, 20) becomes (20,
    // 40) and back again. The scale must not be zero for the way back.
    GXPoint convertToPixels(float scale) const { return {x * scale, y * scale}; }
    GXPoint convertToPoints(float scale) const { return {x / scale, y / scale}; }
    static GXPoint interpolate(const GXPoint& a, const GXPoint& b, float alpha);

    float dot(const GXPoint& o) const { return x * o.x + y * o.y; }
    // Signed: (1, 0) with (0, 1) gives 1, and the swapped order gives -1. Zero means the vectors
    // are parallel or one of them is zero.
    float cross(const GXPoint& o) const { return x * o.y - y * o.x; }
    float getLength() const;
    // Avoids the square root, which is enough for comparing lengths: (3, 4) gives 25 where
    // getLength gives 5.
    float getLengthSq() const { return dot(*this); }
    float getDistance(const GXPoint& o) const { return (*this - o).getLength(); }
    float getDistanceSq(const GXPoint& o) const { return (*this - o).getLengthSq(); }
    float getAngle() const;
    float getAngle(const GXPoint& o) const;
    GXPoint normalize() const;
    // A quarter turn, counter-clockwise when y points up: (1, 0) becomes (0, 1), while getRPerp
    // gives (0, -1).
    GXPoint getPerp() const { return {-y, x}; }
    GXPoint getRPerp() const { return {y, -x}; }
    // The part of this vector that lies along o: (3, 4) onto (2, 0) is (2, 0) * (6 / 4) = (3, 0).
    // The length of o cancels out, but o must not be zero, since 0 / 0 makes both components NaN.
    GXPoint project(const GXPoint& o) const { return o * (dot(o) / o.getLengthSq()); }
    // Complex multiplication, with o as (cos, sin) of the angle: (2, 0) rotated by (0, 1) gives
    // (0, 2). An o that is not of length 1 also scales the result by its length.
    GXPoint rotate(const GXPoint& o) const { return {x * o.x - y * o.y, x * o.y + y * o.x}; }
    // Multiplies by the conjugate of o, taking (0, 2) with (0, 1) back to (2, 0). It undoes rotate
    // exactly only for a unit o; otherwise the round trip scales by the squared length of o.
    GXPoint unrotate(const GXPoint& o) const { return {x * o.x + y * o.y, y * o.x - x * o.y}; }
    // Alpha is not clamped: from 10 to 20, 0.25 gives 12.5 and 1.5 runs past the end to 25.
    GXPoint lerp(const GXPoint& o, float alpha) const { return *this * (1.f - alpha) + o * alpha; }
    GXPoint rotateByAngle(const GXPoint& pivot, float angle) const;
    static GXPoint forAngle(float a);

    // "x,y" layout form; throws GXException "Wrong format for point: %s".
    static GXPoint decode(const std::string& text);
};

class GXSize {
public:
    enum Dimension { WIDTH = 0, HEIGHT = 1 };
    float width = 0.f;
    float height = 0.f;

    GXSize() = default;
    explicit GXSize(float v) : width(v), height(v) {}
    GXSize(float w, float h) : width(w), height(h) {}
    GXSize(const GXPoint& p) : width(p.x), height(p.y) {}
    GXSize& operator=(const GXPoint& p) { width = p.x; height = p.y; return *this; }
    void setSize(float w, float h) { width = w; height = h; }

    GXSize operator+(const GXSize& o) const { return {width + o.width, height + o.height}; }
    GXSize operator-(const GXSize& o) const { return {width - o.width, height - o.height}; }
    GXSize operator-() const { return {-width, -height}; }
    GXSize operator*(float a) const { return {width * a, height * a}; }
    GXSize operator/(float a) const { return {width / a, height / a}; }
    GXSize& operator*=(float a) { width *= a; height *= a; return *this; }
    GXSize& operator/=(float a) { width /= a; height /= a; return *this; }
    bool operator==(const GXSize& o) const { return width == o.width && height == o.height; }
    bool operator!=(const GXSize& o) const { return !(*this == o); }
    float& operator[](Dimension d) { return d == WIDTH ? width : height; }
    float operator[](Dimension d) const { return d == WIDTH ? width : height; }
    static Dimension otherDimension(Dimension d) { return d == WIDTH ? HEIGHT : WIDTH; }

    bool equals(const GXSize& o, float tolerance) const;
    // Needs both sides to be zero, so a size of (0, 5) is not null, although a rectangle of that
    // size is.
    bool isNull() const { return width == 0.f && height == 0.f; }
    GXSize convertToPixels(float scale) const { return {width * scale, height * scale}; }
    GXSize convertToPoints(float scale) const { return {width / scale, height / scale}; }
    static GXSize interpolate(const GXSize& a, const GXSize& b, float alpha);

    // "w,h" layout form; throws GXException "Wrong format for size: %s".
    static GXSize decode(const std::string& text);
    static std::string toString(const GXSize& size);
};

// These two bodies stand here because they read the members of GXSize, which is only declared, not
// defined, where GXPoint needs it.
inline GXPoint::GXPoint(const GXSize& s) : x(s.width), y(s.height) {}
inline GXPoint& GXPoint::operator=(const GXSize& s) { x = s.width; y = s.height; return *this; }

// Origin is the minimum corner as long as the size is not negative: (10, 20, 30, 40) has its
// centre at (25, 40) and its maximum corner at (40, 60). Nothing in the constructors or setRect
// normalises a negative size, which would put getMaxX below getMinX.
class GXRect {
public:
    GXPoint origin;
    GXSize size;

    GXRect() = default;
    GXRect(float x, float y, float w, float h) : origin(x, y), size(w, h) {}
    GXRect(const GXPoint& o, const GXSize& s) : origin(o), size(s) {}
    void setRect(float x, float y, float w, float h) { origin.setPoint(x, y); size.setSize(w, h); }

    float getMinX() const { return origin.x; }
    float getMidX() const { return origin.x + size.width / 2.f; }
    float getMaxX() const { return origin.x + size.width; }
    float getMinY() const { return origin.y; }
    float getMidY() const { return origin.y + size.height / 2.f; }
    float getMaxY() const { return origin.y + size.height; }
    GXPoint getCenter() const { return {getMidX(), getMidY()}; }

    bool containsPoint(const GXPoint& p) const;
    bool containsRect(const GXRect& r) const;
    bool intersectsRect(const GXRect& r) const;
    static GXRect intersection(const GXRect& r1, const GXRect& r2);
    // Capitalised because union is a C++ keyword.
    static GXRect Union(const GXRect& r1, const GXRect& r2);
    GXRect operator+(const GXRect& r) const;
    bool equals(const GXRect& r, float tolerance) const;
    // Goes through equals with a tolerance, unlike the exact operators of GXPoint and GXSize.
    bool operator==(const GXRect& r) const { return equals(r, GX_FLT_EPSILON); }
    bool operator!=(const GXRect& r) const { return !(*this == r); }
    // One side at or below zero is enough, so negative sizes count as null too.
    bool isNull() const { return size.width <= 0.f || size.height <= 0.f; }
    static GXRect interpolate(const GXRect& a, const GXRect& b, float alpha);
    GXRect convertToPixels(float scale) const;
    GXRect convertToPoints(float scale) const;
    GXRect constrainBoundsInRect(const GXRect& bounds) const;
    // Window size comes from a provider the director installs; zero until then.
    GXRect constrainBoundsInScreen() const;
    // One provider serves all rectangles. Whatever the callable captures by reference must live as
    // long as it stays installed.
    static void setWindowSizeProvider(std::function<GXSize()> provider);

    // "x,y,w,h" layout form; throws GXException "Could not decode Rect from %s".
    static GXRect decode(const std::string& text);
    static std::string toString(const GXRect& rect);
};

extern const GXPoint GXPointZero;
extern const GXSize GXSizeZero;
extern const GXRect GXRectZero;

// No default values: a local variable of this type holds indeterminate numbers until it is filled
// in.
struct GXAffineTransform {
    float a, b, c, d;
    float tx, ty;
};

extern const GXAffineTransform GXAffineTransformIdentity;

GXAffineTransform __GXAffineTransformMake(float a, float b, float c, float d, float tx, float ty);
GXAffineTransform GXAffineTransformMakeIdentity();
GXPoint __GXPointApplyAffineTransform(const GXPoint& p, const GXAffineTransform& t);
GXSize __GXSizeApplyAffineTransform(const GXSize& s, const GXAffineTransform& t);
GXRect GXRectApplyAffineTransform(const GXRect& r, const GXAffineTransform& t);
GXAffineTransform GXAffineTransformTranslate(const GXAffineTransform& t, float x, float y);
GXAffineTransform GXAffineTransformRotate(const GXAffineTransform& t, float angle);
GXAffineTransform GXAffineTransformScale(const GXAffineTransform& t, float sx, float sy);
// The order of the arguments matters, as transforms do not commute: x = 3 doubled and then moved
// by 10 ends at 16, but moved first and then doubled at 26.
GXAffineTransform GXAffineTransformConcat(const GXAffineTransform& t1, const GXAffineTransform& t2);
bool GXAffineTransformEqualToTransform(const GXAffineTransform& t1, const GXAffineTransform& t2);
// A singular transform inverts to all zeros rather than dividing by zero.
GXAffineTransform GXAffineTransformInvert(const GXAffineTransform& t);

// Brace forms "{x,y}", "{w,h}", "{{x,y},{w,h}}"; refused text gives zero.
GXPoint GXPointFromString(const char* text);
// Reads "{30,40}", where GXSize::decode reads "30,40" and throws on bad text. A zero result here
// can mean either refused text or a real "{0,0}".
GXSize GXSizeFromString(const char* text);
GXRect GXRectFromString(const char* text);

GXPoint gxpFromSize(const GXSize& s);
GXPoint gxpCompMult(const GXPoint& a, const GXPoint& b);
// Takes a plain function pointer, so a lambda with captures does not fit.
GXPoint gxpCompOp(const GXPoint& p, float (*opFunc)(float));
float gxpDistance(const GXPoint& a, const GXPoint& b);
bool gxpFuzzyEqual(const GXPoint& a, const GXPoint& b, float variance);
GXPoint gxpForAngle(float a);
float gxpAngleSigned(const GXPoint& a, const GXPoint& b);
float gxpAngle(const GXPoint& a, const GXPoint& b);
GXPoint gxpIntersectPoint(const GXPoint& A, const GXPoint& B, const GXPoint& C, const GXPoint& D);
bool gxpSegmentIntersect(const GXPoint& A, const GXPoint& B, const GXPoint& C, const GXPoint& D);
bool gxVertexLineIntersect(float Ax, float Ay, float Bx, float By, float Cx, float Cy, float Dx, float Dy, float* T);
// A cardinal spline segment runs from p1 at t = 0 to p2 at t = 1; p0 and p3 only shape the slopes
// at those ends.
GXPoint gxCardinalSplineAt(const GXPoint& p0, const GXPoint& p1, const GXPoint& p2, const GXPoint& p3,
                           float tension, float t);

std::string gxc4BToString(const gxColor4B& c);
gxColor3B decodeColor3B(const std::string& text);
// The text overloads of the label's shadow and outline colour setters depend on this for their
// "r,g,b,a" form.
gxColor4B decodeColor4B(const std::string& text);

// Keeps a heap vector of pointers to points. The default constructor allocates nothing, so the
// vector stays null until one is set up.
class GXPointArray : public GXObject {
public:
    GXPointArray() = default;
    ~GXPointArray() override;
    static GXPointArray* create(unsigned int capacity);
    bool initWithCapacity(unsigned int capacity);

    void addControlPoint(const GXPoint& p);
    void insertControlPoint(const GXPoint& p, unsigned int index);
    void replaceControlPoint(const GXPoint& p, unsigned int index);
    // Returns a copy; changing it leaves the array alone, and replaceControlPoint is the way to
    // write a point back.
    GXPoint getControlPointAtIndex(unsigned int index) const;
    void removeControlPointAtIndex(unsigned int index);
    unsigned int count() const;
    // Const, so this array keeps its order and the reversed points come in another one;
    // reverseInline reorders this array itself.
    GXPointArray* reverse() const;
    void reverseInline();
    // The const covers the vector, not the points it refers to, so a caller can still alter them
    // through these pointers. Null when no vector has been set up.
    const std::vector<GXPoint*>* getControlPoints() const { return m_pControlPoints; }
    void setControlPoints(std::vector<GXPoint*>* points);

    GXObject* copyWithZone(GXZone* zone) override;

private:
    void freePoints();
    std::vector<GXPoint*>* m_pControlPoints = nullptr;
};

} // namespace gx
