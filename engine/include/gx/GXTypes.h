/*
 * Holds plain value records without constructors; the two byte colours compare exactly by channel,
 * alpha included, while the float records get no operator here.
 */
#pragma once
// Colour records shared across the engine.

namespace gx {

struct gxColor3B { unsigned char r, g, b; };
struct gxColor4B { unsigned char r, g, b, a; };
struct gxColor4F { float r, g, b, a; };
struct gxVertex2F { float x, y; };

inline bool operator==(const gxColor3B& a, const gxColor3B& b) { return a.r == b.r && a.g == b.g && a.b == b.b; }
inline bool operator==(const gxColor4B& a, const gxColor4B& b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }

} // namespace gx
