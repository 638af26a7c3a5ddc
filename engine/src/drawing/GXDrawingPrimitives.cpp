/*
 * Draws points, lines, rectangles, polygons, circles and curves at once, without keeping them. The
 * public calls turn their shape into a list of points and end in drawArrays(), which sends the
 * list from client memory through one shared uniform-colour shader. Colour and point size are
 * state that stays set until changed, though the solid shapes take their own colour. The shader
 * and its uniform locations are fetched on the first draw and fetched again when prepare() sees
 * that the cached program has changed.
 */
#include "gx/GXDrawingPrimitives.h"
#include "gx/GXDirector.h"
#include "gx/GXGLProgram.h"
#include "gx/GXTextureAtlas.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace gx {

namespace {
bool s_initialized = false;
GXGLProgram* s_shader = nullptr;
unsigned int s_programName = 0;
int s_colorLocation = -1;
int s_pointSizeLocation = -1;
gxColor4F s_color{1, 1, 1, 1};
float s_pointSize = 1;

// The program is gone when there is no GL (headless) or the cache lost it.
bool prepare()
{
    // A new shader cache, or a reload for a new GL context, means new uniform locations.
    if (s_initialized && (s_shader != GXShaderCache::sharedShaderCache()->programForKey(kGXShader_Position_uColor) ||
                          s_shader->getProgram() != s_programName))
        gxDrawFree();
    gxDrawInit();
    // A shader object can exist without GL behind it, so both conditions are needed.
    return s_shader != nullptr && glCreateProgram != nullptr;
}

// Common end of the drawing calls. A count of 0 returns before points is read, so an empty
// vector's data() may be passed. The blend function is not set here: shapes blend with whatever is
// current.
void drawArrays(GLenum mode, const GXPoint* points, unsigned int count, const gxColor4F& color, bool pointSize)
{
    if (count == 0 || !prepare())
        return;
    // Has to come before the uniform calls, since glUniform writes to the program in use.
    s_shader->use();
    s_shader->setUniformsForBuiltins();
    s_shader->setUniformLocationWith4f(s_colorLocation, color.r, color.g, color.b, color.a);
    if (pointSize)
        s_shader->setUniformLocationWith1f(s_pointSizeLocation, s_pointSize);
    gxGLEnableVertexAttribs(kGXVertexAttribFlag_Position);
    std::vector<gxVertex2F> vertices(count);
    for (unsigned int i = 0; i < count; ++i)
        vertices[i] = gxVertex2F{points[i].x, points[i].y};
    // With no buffer bound, GL takes the pointer below as client memory. The vector must therefore
    // live until glDrawArrays returns.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glVertexAttribPointer(kGXVertexAttrib_Position, 2, GL_FLOAT, GL_FALSE, 0, vertices.data());
    glDrawArrays(mode, 0, static_cast<GLsizei>(count));
    ++g_uNumberOfDraws;
}

// A null array gives an empty list, which ends up drawing nothing.
std::vector<GXPoint> controlPoints(GXPointArray* array)
{
    std::vector<GXPoint> points;
    if (!array)
        return points;
    for (unsigned int i = 0; i < array->count(); ++i)
        points.push_back(array->getControlPointAtIndex(i));
    return points;
}
} // namespace

void gxDrawInit()
{
    if (s_initialized)
        return;
    s_shader = GXShaderCache::sharedShaderCache()->programForKey(kGXShader_Position_uColor);
    // s_initialized stays false on this path, so the next draw tries again.
    if (!s_shader)
        return;
    // Our own reference keeps the shader alive even if the shader cache is purged; gxDrawFree()
    // gives it back.
    s_shader->retain();
    s_programName = s_shader->getProgram();
    s_colorLocation = s_shader->getUniformLocationForName("u_color");
    s_pointSizeLocation = s_shader->getUniformLocationForName("u_pointSize");
    s_initialized = true;
}

// May be called at any time, even twice: the next draw runs gxDrawInit() again.
void gxDrawFree()
{
    if (s_shader)
        s_shader->release();
    s_shader = nullptr;
    s_initialized = false;
}

void gxDrawColor4B(unsigned char r, unsigned char g, unsigned char b, unsigned char a)
{
    s_color = gxColor4F{r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f};
}

void gxDrawColor4F(float r, float g, float b, float a) { s_color = gxColor4F{r, g, b, a}; }

// The scale is applied now, not at draw time: size 4 at scale 2 stores 8, and a later change of
// scale has no effect until this is called again. Without a director the scale is 1.
void gxPointSize(float size)
{
    float scale = GXDirector::hasSharedInstance() ? GXDirector::sharedDirector()->getContentScaleFactor() : 1.0f;
    s_pointSize = size * scale;
}

void gxDrawPoint(const GXPoint& point) { drawArrays(GL_POINTS, &point, 1, s_color, true); }

void gxDrawPoints(const GXPoint* points, unsigned int count) { drawArrays(GL_POINTS, points, count, s_color, true); }

void gxDrawLine(const GXPoint& origin, const GXPoint& destination)
{
    const GXPoint points[] = {origin, destination};
    drawArrays(GL_LINES, points, 2, s_color, false);
}

// The two points are opposite corners; the other two are built by mixing their coordinates.
void gxDrawRect(const GXPoint& origin, const GXPoint& destination)
{
    gxDrawRect(origin, GXPoint(destination.x, origin.y), destination, GXPoint(origin.x, destination.y));
}

// Four separate lines, so one rectangle adds four to the draw counter.
void gxDrawRect(const GXPoint& p1, const GXPoint& p2, const GXPoint& p3, const GXPoint& p4)
{
    gxDrawLine(p1, p2);
    gxDrawLine(p2, p3);
    gxDrawLine(p3, p4);
    gxDrawLine(p4, p1);
}

void gxDrawRect(const GXRect& r)
{
    const float x = r.origin.x, y = r.origin.y, w = r.size.width, h = r.size.height;
    gxDrawRect(GXPoint(x, y), GXPoint(x + w, y), GXPoint(x + w, y + h), GXPoint(x, y + h));
}

void gxDrawPoly(const GXPoint* points, unsigned int count, bool closed)
{
    drawArrays(closed ? GL_LINE_LOOP : GL_LINE_STRIP, points, count, s_color, false);
}

// Drawn as a fan around the first point, which fills convex outlines properly. Ignores the colour
// set by gxDrawColor4F().
void gxDrawSolidPoly(const GXPoint* points, unsigned int count, const gxColor4F& color)
{
    drawArrays(GL_TRIANGLE_FAN, points, count, color, false);
}

void gxDrawSolidRect(const GXPoint& origin, const GXPoint& destination, const gxColor4F& color)
{
    gxDrawSolidRect(origin, GXPoint(destination.x, origin.y), destination, GXPoint(origin.x, destination.y), color);
}

void gxDrawSolidRect(const GXPoint& p1, const GXPoint& p2, const GXPoint& p3, const GXPoint& p4, const gxColor4F& color)
{
    const GXPoint points[] = {p1, p2, p3, p4};
    gxDrawSolidPoly(points, 4, color);
}

void gxDrawSolidRect(const GXRect& r, const gxColor4F& color)
{
    const float x = r.origin.x, y = r.origin.y, w = r.size.width, h = r.size.height;
    gxDrawSolidRect(GXPoint(x, y), GXPoint(x + w, y), GXPoint(x + w, y + h), GXPoint(x, y + h), color);
}

// Returns segments + 2 points: the rim with its starting point repeated to close it, then the
// centre. For 4 segments that is 5 rim points and the centre. Scaling is applied after the angle,
// so an ellipse stays aligned to the axes and the angle only moves the starting point along it.
std::vector<GXPoint> gxCirclePoints(const GXPoint& center, float radius, float angle, unsigned int segments,
                                    float scaleX, float scaleY)
{
    std::vector<GXPoint> points;
    if (segments == 0)
        return points;
    const float step = 6.2831855f / static_cast<float>(segments);
    for (unsigned int i = 0; i <= segments; ++i) {
        const float a = step * static_cast<float>(i) + angle;
        points.emplace_back(std::cos(a) * radius * scaleX + center.x, std::sin(a) * radius * scaleY + center.y);
    }
    points.push_back(center);
    return points;
}

void gxDrawCircle(const GXPoint& center, float radius, float angle, unsigned int segments, bool drawLineToCenter)
{
    gxDrawCircle(center, radius, angle, segments, drawLineToCenter, 1.0f, 1.0f);
}

void gxDrawCircle(const GXPoint& center, float radius, float angle, unsigned int segments, bool drawLineToCenter,
                  float scaleX, float scaleY)
{
    std::vector<GXPoint> points = gxCirclePoints(center, radius, angle, segments, scaleX, scaleY);
    if (points.empty())
        return;
    // The count chooses how much of the list is used: for 4 segments, 5 points draw the closed rim
    // and 6 add a line from the rim to the centre.
    drawArrays(GL_LINE_STRIP, points.data(), segments + (drawLineToCenter ? 2 : 1), s_color, false);
}

// Returns segments + 1 points. With origin (0,0), control (10,20), destination (20,0) and 2
// segments, the middle point has t = 0.5 and weights 0.25, 0.5 and 0.25, giving (10,10).
std::vector<GXPoint> gxQuadBezierPoints(const GXPoint& origin, const GXPoint& control, const GXPoint& destination,
                                        unsigned int segments)
{
    std::vector<GXPoint> points;
    if (segments == 0)
        return points;
    float t = 0;
    for (unsigned int i = 0; i < segments; ++i) {
        const float u = 1 - t;
        points.emplace_back(u * u * origin.x + 2.0f * u * t * control.x + t * t * destination.x,
                            u * u * origin.y + 2.0f * u * t * control.y + t * t * destination.y);
        t += 1.0f / static_cast<float>(segments);
    }
    // Added as given rather than computed, so that rounding in the summed t cannot make the curve
    // miss its end.
    points.push_back(destination);
    return points;
}

void gxDrawQuadBezier(const GXPoint& origin, const GXPoint& control, const GXPoint& destination, unsigned int segments)
{
    std::vector<GXPoint> points = gxQuadBezierPoints(origin, control, destination, segments);
    drawArrays(GL_LINE_STRIP, points.data(), static_cast<unsigned int>(points.size()), s_color, false);
}

std::vector<GXPoint> gxCubicBezierPoints(const GXPoint& origin, const GXPoint& control1, const GXPoint& control2,
                                         const GXPoint& destination, unsigned int segments)
{
    std::vector<GXPoint> points;
    if (segments == 0)
        return points;
    float t = 0;
    for (unsigned int i = 0; i < segments; ++i) {
        const float u = 1 - t;
        // The four weights sum to 1 for any t; at t = 0.5 they are 0.125, 0.375, 0.375 and 0.125.
        const float a = u * u * u, b = 3.0f * u * u * t, c = 3.0f * u * t * t, d = t * t * t;
        points.emplace_back(a * origin.x + b * control1.x + c * control2.x + d * destination.x,
                            a * origin.y + b * control1.y + c * control2.y + d * destination.y);
        t += 1.0f / static_cast<float>(segments);
    }
    points.push_back(destination);
    return points;
}

void gxDrawCubicBezier(const GXPoint& origin, const GXPoint& control1, const GXPoint& control2,
                       const GXPoint& destination, unsigned int segments)
{
    std::vector<GXPoint> points = gxCubicBezierPoints(origin, control1, control2, destination, segments);
    drawArrays(GL_LINE_STRIP, points.data(), static_cast<unsigned int>(points.size()), s_color, false);
}

// Returns segments + 1 points, or none if there are no control points or no segments. The range 0
// to 1 is split into n equal spans, one per control point, and each sample blends the four points
// around its span.
std::vector<GXPoint> gxCardinalSplinePoints(const std::vector<GXPoint>& cp, float tension, unsigned int segments)
{
    std::vector<GXPoint> points;
    if (cp.empty() || segments == 0)
        return points;
    const int n = static_cast<int>(cp.size());
    const float delta = 1.0f / static_cast<float>(n);
    // Clamping repeats the first or last control point where a neighbour is missing, so the ends
    // need no special case.
    auto at = [&](int index) { return cp[static_cast<std::size_t>(std::clamp(index, 0, n - 1))]; };
    // Scales the tangents: tension 1 gives 0 and hence straight pieces between points, tension 0
    // gives 0.5.
    const float s = (1 - tension) / 2;
    for (unsigned int i = 0; i <= segments; ++i) {
        const float d = static_cast<float>(i) / static_cast<float>(segments);
        int p;
        float lt;
        // Dividing would give span n here, one past the last. At the end of span n - 1, lt = 1
        // makes b2 1 and the other weights 0, so the curve finishes on the last control point.
        if (d == 1.0f) {
            p = n - 1;
            lt = 1;
        } else {
            // With 4 points delta is 0.25, so d = 0.6 falls in span 2 with lt = (0.6 - 0.5) / 0.25
            // = 0.4.
            p = static_cast<int>(d / delta);
            lt = (d - delta * static_cast<float>(p)) / delta;
        }
        const GXPoint p0 = at(p - 1), p1 = at(p), p2 = at(p + 1), p3 = at(p + 2);
        const float t2 = lt * lt, t3 = t2 * lt;
        const float b0 = s * (-t3 + 2 * t2 - lt);
        const float b1 = s * (-t3 + t2) + 2 * t3 - 3 * t2 + 1;
        const float b2 = s * (t3 - 2 * t2 + lt) - 2 * t3 + 3 * t2;
        const float b3 = s * (t3 - t2);
        points.emplace_back(p0.x * b0 + p1.x * b1 + p2.x * b2 + p3.x * b3,
                            p0.y * b0 + p1.y * b1 + p2.y * b2 + p3.y * b3);
    }
    return points;
}

void gxDrawCardinalSpline(GXPointArray* array, float tension, unsigned int segments)
{
    std::vector<GXPoint> points = gxCardinalSplinePoints(controlPoints(array), tension, segments);
    drawArrays(GL_LINE_STRIP, points.data(), static_cast<unsigned int>(points.size()), s_color, false);
}

void gxDrawCatmullRom(GXPointArray* points, unsigned int segments) { gxDrawCardinalSpline(points, 0.5f, segments); }

} // namespace gx
