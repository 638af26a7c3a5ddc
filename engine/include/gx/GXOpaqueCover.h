#pragma once
// Where a node's own drawing lays down opaque pixels: a sprite of an opaque
// texture at full opacity, upright, through the standard program with "over"
// blending covers its quad. A picture cached from a subtree that such a
// sprite covers is opaque and can be drawn without blending.
//
// Contract: answers false for anything else (batched, rotated or translucent
// sprites, other nodes); box is in world points. Main thread only.
//
// overStandard: "over" blending through the standard program, where an
// opaque texel drawn at full alpha replaces what lies under it.
//
// opaqueQuad: whether one quad drawn with this texture, blending and program
// lays opaque pixels all over it: drawn so (overStandard), its corners at full
// alpha, upright in its own space, sampling only opaque texels with a texel to
// spare on each side for filtering (a texture with mipmaps only when it is
// opaque throughout). `local` is its rectangle.
#include "gx/GXGeometry.h"
#include "gx/GXTextureAtlas.h"

namespace gx {
class GXGLProgram;
class GXNode;

bool opaqueWorldBox(GXNode* node, GXRect& box);
bool overStandard(const gxBlendFunc& blend, GXGLProgram* program);
bool opaqueQuad(const gxV3F_C4B_T2F_Quad& quad, GXTexture2D* texture, const gxBlendFunc& blend,
                GXGLProgram* program, GXRect& local);

} // namespace gx
