#pragma once
// GL entry points used by textures, atlases and render textures. Texture
// bindings go through here so one place keeps the bound name.

// Through GLEW like the rest of the engine: a source that shares a unit
// with another cannot have gl.h before glew.h.
#include <GL/glew.h>

#include "gx/GXGeometry.h"

namespace gx {
class GXTexture2D;
namespace texgl {

void bindTexture2D(GLuint name);
void deleteTexture(GLuint name);
// Whether every texel of the texture's current pixels is opaque (a format
// without alpha, or RGBA8888 data whose alpha is 255 throughout): such a
// texture drawn at full opacity needs no blending.
bool isOpaque(const GXTexture2D* texture);
// Whether every pixel the rectangle touches is opaque (in the texture's
// pixels, its data's first row at y 0); none outside the texture is.
bool opaqueIn(const GXTexture2D* texture, const GXRect& pixels);
// Called by a texture given new pixels (null: none yet, as a render target) and when it goes.
void noteOpaque(const GXTexture2D* texture, const void* data, int format);
void forgetOpaque(const GXTexture2D* texture);

} // namespace texgl
} // namespace gx
