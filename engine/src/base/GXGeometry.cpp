#include "gx/GXGeometry.h"
#include "gx/GXLog.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace gx {

const GXPoint GXPointZero;
const GXSize GXSizeZero;
const GXRect GXRectZero;
const GXAffineTransform GXAffineTransformIdentity = {1.f, 0.f, 0.f, 1.f, 0.f, 0.f};

namespace {
std::function<GXSize()>& windowSizeProvider() {
    static std::function<GXSize()> provider;
    return provider;
}

std::vector<std::string> splitKeepEmpty(const std::string& text, char sep) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (;;) {
        std::size_t pos = text.find(sep, start);
        if (pos == std::string::npos) {
            out.push_back(text.substr(start));
            return out;
        }
        out.push_back(text.substr(start, pos - start));
        start = pos + 1;
    }
}

float scanFloat(const std::string& s) {
    float v = 0.f;
    if (std::sscanf(s.c_str(), "%f", &v) != 1) v = 0.f;
    return v;
}

// Inner text of "{a,b}", or false when the text is refused.
bool splitBracePair(const std::string& text, std::string& first, std::string& second) {
    if (text.empty()) return false;
    std::size_t open = text.find('{');
    std::size_t close = text.find('}');
    if (open == std::string::npos || close == std::string::npos || close < open) return false;
    std::string inner = text.substr(open + 1, close - open - 1);
    if (inner.empty() || inner.find('{') != std::string::npos) return false;
    auto parts = splitKeepEmpty(inner, ',');
    if (parts.size() != 2 || parts[0].empty() || parts[1].empty()) return false;
    first = parts[0];
    second = parts[1];
    return true;
}
} // namespace

bool GXPoint::equals(const GXPoint& o, float tolerance) const {
    return std::fabs(x - o.x) < tolerance && std::fabs(y - o.y) < tolerance;
}

bool GXPoint::fuzzyEquals(const GXPoint& o, float variance) const {
    return x - variance <= o.x && o.x <= x + variance && y - variance <= o.y && o.y <= y + variance;
}

GXPoint GXPoint::interpolate(const GXPoint& a, const GXPoint& b, float alpha) {
    return a * (1.f - alpha) + b * alpha;
}

float GXPoint::getLength() const { return static_cast<float>(std::sqrt(static_cast<double>(getLengthSq()))); }
float GXPoint::getAngle() const { return static_cast<float>(std::atan2(y, x)); }

float GXPoint::getAngle(const GXPoint& o) const {
    GXPoint a2 = normalize();
    GXPoint b2 = o.normalize();
    float angle = static_cast<float>(std::atan2(a2.cross(b2), a2.dot(b2)));
    if (std::fabs(angle) < GX_FLT_EPSILON) return 0.f;
    return angle;
}

GXPoint GXPoint::normalize() const {
    float len = getLength();
    if (len == 0.f) return {1.f, 0.f};
    return *this / len;
}

GXPoint GXPoint::rotateByAngle(const GXPoint& pivot, float angle) const {
    return pivot + (*this - pivot).rotate(forAngle(angle));
}

GXPoint GXPoint::forAngle(float a) {
    return {static_cast<float>(std::cos(a)), static_cast<float>(std::sin(a))};
}

GXPoint GXPoint::decode(const std::string& text) {
    auto parts = splitKeepEmpty(text, ',');
    if (parts.size() != 2) throw GXException(format("Wrong format for point: %s", text.c_str()));
    return {scanFloat(parts[0]), scanFloat(parts[1])};
}

bool GXSize::equals(const GXSize& o, float tolerance) const {
    return std::fabs(width - o.width) < tolerance && std::fabs(height - o.height) < tolerance;
}

GXSize GXSize::interpolate(const GXSize& a, const GXSize& b, float alpha) {
    return a * (1.f - alpha) + b * alpha;
}

GXSize GXSize::decode(const std::string& text) {
    auto parts = splitKeepEmpty(text, ',');
    if (parts.size() != 2) throw GXException(format("Wrong format for size: %s", text.c_str()));
    return {scanFloat(parts[0]), scanFloat(parts[1])};
}

std::string GXSize::toString(const GXSize& s) { return format("%f, %f", s.width, s.height); }

bool GXRect::containsPoint(const GXPoint& p) const {
    return p.x >= getMinX() && p.x <= getMaxX() && p.y >= getMinY() && p.y <= getMaxY();
}

bool GXRect::containsRect(const GXRect& r) const {
    return containsPoint(r.origin) && containsPoint({r.getMaxX(), r.getMaxY()});
}

bool GXRect::intersectsRect(const GXRect& r) const {
    return !(getMaxX() < r.getMinX() || r.getMaxX() < getMinX() || getMaxY() < r.getMinY() ||
             r.getMaxY() < getMinY());
}

GXRect GXRect::intersection(const GXRect& r1, const GXRect& r2) {
    float x = std::max(r1.getMinX(), r2.getMinX());
    float y = std::max(r1.getMinY(), r2.getMinY());
    float w = std::max(0.f, std::min(r1.getMaxX(), r2.getMaxX()) - x);
    float h = std::max(0.f, std::min(r1.getMaxY(), r2.getMaxY()) - y);
    return {x, y, w, h};
}

GXRect GXRect::Union(const GXRect& r1, const GXRect& r2) {
    if (r1.isNull()) return r2;
    if (r2.isNull()) return r1;
    float x = std::min(r1.getMinX(), r2.getMinX());
    float y = std::min(r1.getMinY(), r2.getMinY());
    float w = std::max(0.f, std::max(r1.getMaxX(), r2.getMaxX()) - x);
    float h = std::max(0.f, std::max(r1.getMaxY(), r2.getMaxY()) - y);
    return {x, y, w, h};
}

GXRect GXRect::operator+(const GXRect& r) const {
    float x = std::min(getMinX(), r.getMinX());
    float y = std::min(getMinY(), r.getMinY());
    return {x, y, std::max(getMaxX(), r.getMaxX()) - x, std::max(getMaxY(), r.getMaxY()) - y};
}

bool GXRect::equals(const GXRect& r, float tolerance) const {
    return std::fabs(origin.x - r.origin.x) < tolerance && std::fabs(origin.y - r.origin.y) < tolerance &&
           std::fabs(size.width - r.size.width) < tolerance && std::fabs(size.height - r.size.height) < tolerance;
}

GXRect GXRect::interpolate(const GXRect& a, const GXRect& b, float alpha) {
    return {GXPoint::interpolate(a.origin, b.origin, alpha), GXSize::interpolate(a.size, b.size, alpha)};
}

GXRect GXRect::convertToPixels(float s) const { return {origin * s, size * s}; }
GXRect GXRect::convertToPoints(float s) const { return {origin / s, size / s}; }

GXRect GXRect::constrainBoundsInRect(const GXRect& bounds) const {
    GXRect r = *this;
    if (r.origin.x < bounds.origin.x) r.origin.x = bounds.origin.x;
    else if (r.getMaxX() > bounds.getMaxX()) r.origin.x = bounds.getMaxX() - r.size.width;
    if (r.origin.y < bounds.origin.y) r.origin.y = bounds.origin.y;
    else if (r.getMaxY() > bounds.getMaxY()) r.origin.y = bounds.getMaxY() - r.size.height;
    return r;
}

GXRect GXRect::constrainBoundsInScreen() const {
    GXSize win = windowSizeProvider() ? windowSizeProvider()() : GXSize();
    return constrainBoundsInRect({0.f, 0.f, win.width, win.height});
}

void GXRect::setWindowSizeProvider(std::function<GXSize()> provider) { windowSizeProvider() = std::move(provider); }

GXRect GXRect::decode(const std::string& text) {
    auto parts = splitKeepEmpty(text, ',');
    if (parts.size() != 4) throw GXException(format("Could not decode Rect from %s", text.c_str()));
    return {scanFloat(parts[0]), scanFloat(parts[1]), scanFloat(parts[2]), scanFloat(parts[3])};
}

std::string GXRect::toString(const GXRect& r) {
    return format("%f, %f, %f, %f", r.origin.x, r.origin.y, r.size.width, r.size.height);
}

// --- affine transforms ---

GXAffineTransform __GXAffineTransformMake(float a, float b, float c, float d, float tx, float ty) {
    return {a, b, c, d, tx, ty};
}

GXAffineTransform GXAffineTransformMakeIdentity() { return {1.f, 0.f, 0.f, 1.f, 0.f, 0.f}; }

GXPoint __GXPointApplyAffineTransform(const GXPoint& p, const GXAffineTransform& t) {
    double x = static_cast<double>(t.a) * p.x + static_cast<double>(t.c) * p.y + t.tx;
    double y = static_cast<double>(t.b) * p.x + static_cast<double>(t.d) * p.y + t.ty;
    return {static_cast<float>(x), static_cast<float>(y)};
}

GXSize __GXSizeApplyAffineTransform(const GXSize& s, const GXAffineTransform& t) {
    double w = static_cast<double>(t.a) * s.width + static_cast<double>(t.c) * s.height;
    double h = static_cast<double>(t.b) * s.width + static_cast<double>(t.d) * s.height;
    return {static_cast<float>(w), static_cast<float>(h)};
}

GXRect GXRectApplyAffineTransform(const GXRect& r, const GXAffineTransform& t) {
    GXPoint tl = __GXPointApplyAffineTransform({r.getMinX(), r.getMinY()}, t);
    GXPoint tr = __GXPointApplyAffineTransform({r.getMaxX(), r.getMinY()}, t);
    GXPoint bl = __GXPointApplyAffineTransform({r.getMinX(), r.getMaxY()}, t);
    GXPoint br = __GXPointApplyAffineTransform({r.getMaxX(), r.getMaxY()}, t);
    float minX = std::min({tl.x, tr.x, bl.x, br.x});
    float maxX = std::max({tl.x, tr.x, bl.x, br.x});
    float minY = std::min({tl.y, tr.y, bl.y, br.y});
    float maxY = std::max({tl.y, tr.y, bl.y, br.y});
    return {minX, minY, maxX - minX, maxY - minY};
}

GXAffineTransform GXAffineTransformTranslate(const GXAffineTransform& t, float x, float y) {
    return {t.a, t.b, t.c, t.d, t.tx + t.a * x + t.c * y, t.ty + t.b * x + t.d * y};
}

GXAffineTransform GXAffineTransformRotate(const GXAffineTransform& t, float angle) {
    float s = static_cast<float>(std::sin(angle));
    float c = static_cast<float>(std::cos(angle));
    return {t.a * c + t.c * s, t.b * c + t.d * s, t.c * c - t.a * s, t.d * c - t.b * s, t.tx, t.ty};
}

GXAffineTransform GXAffineTransformScale(const GXAffineTransform& t, float sx, float sy) {
    return {t.a * sx, t.b * sx, t.c * sy, t.d * sy, t.tx, t.ty};
}

GXAffineTransform GXAffineTransformConcat(const GXAffineTransform& t1, const GXAffineTransform& t2) {
    return {t1.a * t2.a + t1.b * t2.c,          t1.a * t2.b + t1.b * t2.d,
            t1.c * t2.a + t1.d * t2.c,          t1.c * t2.b + t1.d * t2.d,
            t1.tx * t2.a + t1.ty * t2.c + t2.tx, t1.tx * t2.b + t1.ty * t2.d + t2.ty};
}

bool GXAffineTransformEqualToTransform(const GXAffineTransform& t1, const GXAffineTransform& t2) {
    return t1.a == t2.a && t1.b == t2.b && t1.c == t2.c && t1.d == t2.d && t1.tx == t2.tx && t1.ty == t2.ty;
}

GXAffineTransform GXAffineTransformInvert(const GXAffineTransform& t) {
    float det = t.a * t.d - t.b * t.c;
    if (det == 0.f) return {0.f, 0.f, 0.f, 0.f, 0.f, 0.f};
    float inv = 1.f / det;
    return {inv * t.d, -inv * t.b, -inv * t.c, inv * t.a, inv * (t.c * t.ty - t.d * t.tx),
            inv * (t.b * t.tx - t.a * t.ty)};
}

// --- brace forms ---

GXPoint GXPointFromString(const char* text) {
    std::string a, b;
    if (!text || !splitBracePair(text, a, b)) return GXPointZero;
    return {static_cast<float>(std::atof(a.c_str())), static_cast<float>(std::atof(b.c_str()))};
}

GXSize GXSizeFromString(const char* text) {
    GXPoint p = GXPointFromString(text);
    return {p.x, p.y};
}

GXRect GXRectFromString(const char* text) {
    if (!text) return GXRectZero;
    std::string s(text);
    std::size_t open = s.find('{');
    if (open == std::string::npos) return GXRectZero;
    std::size_t close = open;
    for (int i = 0; i < 3; ++i) {
        close = s.find('}', i == 0 ? open : close + 1);
        if (close == std::string::npos) return GXRectZero;
    }
    std::string content = s.substr(open + 1, close - open - 1);
    std::size_t firstClose = content.find('}');
    if (firstClose == std::string::npos) return GXRectZero;
    std::size_t comma = content.find(',', firstClose);
    if (comma == std::string::npos) return GXRectZero;
    std::string pointPart = content.substr(0, comma);
    std::string sizePart = content.substr(comma + 1);
    std::string a, b, c, d;
    if (!splitBracePair(pointPart, a, b) || !splitBracePair(sizePart, c, d)) return GXRectZero;
    return {static_cast<float>(std::atof(a.c_str())), static_cast<float>(std::atof(b.c_str())),
            static_cast<float>(std::atof(c.c_str())), static_cast<float>(std::atof(d.c_str()))};
}

// --- vector and line helpers ---

GXPoint gxpFromSize(const GXSize& s) { return {s.width, s.height}; }
GXPoint gxpCompMult(const GXPoint& a, const GXPoint& b) { return {a.x * b.x, a.y * b.y}; }
GXPoint gxpCompOp(const GXPoint& p, float (*opFunc)(float)) { return {opFunc(p.x), opFunc(p.y)}; }
float gxpDistance(const GXPoint& a, const GXPoint& b) { return a.getDistance(b); }
bool gxpFuzzyEqual(const GXPoint& a, const GXPoint& b, float variance) { return a.fuzzyEquals(b, variance); }
GXPoint gxpForAngle(float a) { return GXPoint::forAngle(a); }
float gxpAngleSigned(const GXPoint& a, const GXPoint& b) { return a.getAngle(b); }

float gxpAngle(const GXPoint& a, const GXPoint& b) {
    float angle = static_cast<float>(std::acos(a.normalize().dot(b.normalize())));
    if (std::fabs(angle) < GX_FLT_EPSILON) return 0.f;
    return angle;
}

GXPoint gxpIntersectPoint(const GXPoint& A, const GXPoint& B, const GXPoint& C, const GXPoint& D) {
    if (A == B || C == D) return GXPointZero;
    float denom = (D.y - C.y) * (B.x - A.x) - (D.x - C.x) * (B.y - A.y);
    float s = (D.x - C.x) * (A.y - C.y) - (D.y - C.y) * (A.x - C.x);
    float t = (B.x - A.x) * (A.y - C.y) - (B.y - A.y) * (A.x - C.x);
    if (denom != 0.f) s /= denom;
    else if (s != 0.f && t != 0.f) return GXPointZero;
    return A + (B - A) * s;
}

bool gxpSegmentIntersect(const GXPoint& A, const GXPoint& B, const GXPoint& C, const GXPoint& D) {
    if (A == B || C == D) return false;
    float denom = (D.y - C.y) * (B.x - A.x) - (D.x - C.x) * (B.y - A.y);
    float s = (D.x - C.x) * (A.y - C.y) - (D.y - C.y) * (A.x - C.x);
    float t = (B.x - A.x) * (A.y - C.y) - (B.y - A.y) * (A.x - C.x);
    if (denom != 0.f) {
        s /= denom;
        t /= denom;
    } else if (s != 0.f && t != 0.f) {
        return false;
    }
    return s >= 0.f && s <= 1.f && t >= 0.f && t <= 1.f;
}

bool gxVertexLineIntersect(float Ax, float Ay, float Bx, float By, float Cx, float Cy, float Dx, float Dy, float* T) {
    if ((Ax == Bx && Ay == By) || (Cx == Dx && Cy == Dy)) return false;
    Bx -= Ax; By -= Ay; Cx -= Ax; Cy -= Ay; Dx -= Ax; Dy -= Ay;
    float L = static_cast<float>(std::sqrt(Bx * Bx + By * By));
    float cosv = Bx / L, sinv = By / L;
    float nx = Cx * cosv + Cy * sinv;
    Cy = Cy * cosv - Cx * sinv;
    Cx = nx;
    nx = Dx * cosv + Dy * sinv;
    Dy = Dy * cosv - Dx * sinv;
    Dx = nx;
    if (Cy == Dy) return false;
    if (T) *T = (Dx + (Cx - Dx) * Dy / (Dy - Cy)) / L;
    return true;
}

GXPoint gxCardinalSplineAt(const GXPoint& p0, const GXPoint& p1, const GXPoint& p2, const GXPoint& p3,
                           float tension, float t) {
    float t2 = t * t, t3 = t2 * t;
    float s = (1.f - tension) / 2.f;
    float b1 = s * ((-t3 + (2 * t2)) - t);
    float b2 = s * (-t3 + t2) + (2 * t3 - 3 * t2 + 1);
    float b3 = s * (t3 - 2 * t2 + t) + (-2 * t3 + 3 * t2);
    float b4 = s * (t3 - t2);
    return {p0.x * b1 + p1.x * b2 + p2.x * b3 + p3.x * b4, p0.y * b1 + p1.y * b2 + p2.y * b3 + p3.y * b4};
}

// --- colours ---

std::string gxc4BToString(const gxColor4B& c) { return format("%u, %u, %u, %u", c.r, c.g, c.b, c.a); }

static unsigned char channel(const std::string& piece) {
    return static_cast<unsigned char>(static_cast<int>(scanFloat(piece)) & 0xFF);
}

gxColor3B decodeColor3B(const std::string& text) {
    auto parts = splitKeepEmpty(text, ',');
    if (parts.size() != 3) throw GXException(format("Wrong format for color3B: %s", text.c_str()));
    return {channel(parts[0]), channel(parts[1]), channel(parts[2])};
}

gxColor4B decodeColor4B(const std::string& text) {
    auto parts = splitKeepEmpty(text, ',');
    if (parts.size() != 4) throw GXException(format("Wrong format for color 4B: %s", text.c_str()));
    return {channel(parts[0]), channel(parts[1]), channel(parts[2]), channel(parts[3])};
}

// --- point arrays ---

GXPointArray::~GXPointArray() { freePoints(); }

void GXPointArray::freePoints() {
    if (!m_pControlPoints) return;
    for (GXPoint* p : *m_pControlPoints) delete p;
    delete m_pControlPoints;
    m_pControlPoints = nullptr;
}

GXPointArray* GXPointArray::create(unsigned int capacity) {
    auto* a = new GXPointArray();
    a->initWithCapacity(capacity);
    a->autorelease();
    return a;
}

bool GXPointArray::initWithCapacity(unsigned int) {
    freePoints();
    m_pControlPoints = new std::vector<GXPoint*>();
    return true;
}

void GXPointArray::addControlPoint(const GXPoint& p) {
    if (!m_pControlPoints) m_pControlPoints = new std::vector<GXPoint*>();
    m_pControlPoints->push_back(new GXPoint(p));
}

void GXPointArray::insertControlPoint(const GXPoint& p, unsigned int index) {
    if (!m_pControlPoints) m_pControlPoints = new std::vector<GXPoint*>();
    m_pControlPoints->insert(m_pControlPoints->begin() + index, new GXPoint(p));
}

void GXPointArray::replaceControlPoint(const GXPoint& p, unsigned int index) {
    if (!m_pControlPoints || index >= m_pControlPoints->size())
        throw std::out_of_range("GXPointArray::replaceControlPoint");
    *(*m_pControlPoints)[index] = p;
}

GXPoint GXPointArray::getControlPointAtIndex(unsigned int index) const {
    if (!m_pControlPoints || m_pControlPoints->empty())
        throw std::out_of_range("GXPointArray::getControlPointAtIndex");
    index = std::min<unsigned int>(index, static_cast<unsigned int>(m_pControlPoints->size()) - 1);
    return *(*m_pControlPoints)[index];
}

void GXPointArray::removeControlPointAtIndex(unsigned int index) {
    delete (*m_pControlPoints)[index];
    m_pControlPoints->erase(m_pControlPoints->begin() + index);
}

unsigned int GXPointArray::count() const {
    return m_pControlPoints ? static_cast<unsigned int>(m_pControlPoints->size()) : 0;
}

GXPointArray* GXPointArray::reverse() const {
    auto* r = GXPointArray::create(0);
    if (m_pControlPoints)
        for (auto it = m_pControlPoints->rbegin(); it != m_pControlPoints->rend(); ++it) r->addControlPoint(**it);
    return r;
}

void GXPointArray::reverseInline() {
    if (m_pControlPoints) std::reverse(m_pControlPoints->begin(), m_pControlPoints->end());
}

void GXPointArray::setControlPoints(std::vector<GXPoint*>* points) {
    freePoints();
    m_pControlPoints = points;
}

GXObject* GXPointArray::copyWithZone(GXZone*) {
    auto* c = new GXPointArray();
    c->initWithCapacity(count());
    if (m_pControlPoints)
        for (GXPoint* p : *m_pControlPoints) c->addControlPoint(*p);
    return c;
}

} // namespace gx
