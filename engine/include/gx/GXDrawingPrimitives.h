#pragma once
// Immediate drawing of points, lines, rectangles, polygons, circles and
// curves in the current model-view matrix, for debug drawing and for the
// clipping node's stencil set-up. Every call draws at once from client memory
// with the shared "ShaderPosition_uColor" program and counts one draw call.
// Main thread only, with a current GL context. The current colour starts as
// opaque white and the point size as 1 pixel.

#include "gx/GXGeometry.h"
#include "gx/GXTypes.h"

#include <vector>

namespace gx {

class GXPointArray;

// Loads the shared program and its uniform locations when not loaded yet.
void gxDrawInit();
// Releases the program; the next drawing call loads it again.
void gxDrawFree();

void gxDrawColor4B(unsigned char r, unsigned char g, unsigned char b, unsigned char a);
void gxDrawColor4F(float r, float g, float b, float a);
// Size in points; scaled by the director's content scale factor.
void gxPointSize(float size);

void gxDrawPoint(const GXPoint& point);
void gxDrawPoints(const GXPoint* points, unsigned int count);
void gxDrawLine(const GXPoint& origin, const GXPoint& destination);
void gxDrawRect(const GXPoint& origin, const GXPoint& destination);
void gxDrawRect(const GXPoint& p1, const GXPoint& p2, const GXPoint& p3, const GXPoint& p4);
void gxDrawRect(const GXRect& rect);
void gxDrawPoly(const GXPoint* points, unsigned int count, bool closed);
// Uses the given colour; the current colour is left as it is.
void gxDrawSolidPoly(const GXPoint* points, unsigned int count, const gxColor4F& color);
void gxDrawSolidRect(const GXPoint& origin, const GXPoint& destination, const gxColor4F& color);
void gxDrawSolidRect(const GXPoint& p1, const GXPoint& p2, const GXPoint& p3, const GXPoint& p4,
                     const gxColor4F& color);
void gxDrawSolidRect(const GXRect& rect, const gxColor4F& color);
void gxDrawCircle(const GXPoint& center, float radius, float angle, unsigned int segments, bool drawLineToCenter);
void gxDrawCircle(const GXPoint& center, float radius, float angle, unsigned int segments, bool drawLineToCenter,
                  float scaleX, float scaleY);
void gxDrawQuadBezier(const GXPoint& origin, const GXPoint& control, const GXPoint& destination, unsigned int segments);
void gxDrawCubicBezier(const GXPoint& origin, const GXPoint& control1, const GXPoint& control2,
                       const GXPoint& destination, unsigned int segments);
// An empty array draws nothing; the point before the first is the first itself.
void gxDrawCardinalSpline(GXPointArray* points, float tension, unsigned int segments);
void gxDrawCatmullRom(GXPointArray* points, unsigned int segments);

// The curve points the functions above draw, for callers and tests that need
// the geometry without GL.
std::vector<GXPoint> gxCirclePoints(const GXPoint& center, float radius, float angle, unsigned int segments,
                                    float scaleX, float scaleY);
std::vector<GXPoint> gxQuadBezierPoints(const GXPoint& origin, const GXPoint& control, const GXPoint& destination,
                                        unsigned int segments);
std::vector<GXPoint> gxCubicBezierPoints(const GXPoint& origin, const GXPoint& control1, const GXPoint& control2,
                                         const GXPoint& destination, unsigned int segments);
std::vector<GXPoint> gxCardinalSplinePoints(const std::vector<GXPoint>& points, float tension, unsigned int segments);

} // namespace gx
