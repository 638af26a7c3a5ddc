#pragma once
// GL entry points used by textures, atlases and render textures. Texture
// bindings go through here so one place keeps the bound name.

#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES 1
#endif
#include <GL/gl.h>
#include <GL/glext.h>

namespace gx {
namespace texgl {

void bindTexture2D(GLuint name);
void deleteTexture(GLuint name);

} // namespace texgl
} // namespace gx
