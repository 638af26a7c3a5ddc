/*
 * Decides whether a sprite or a quad hides what lies under it, and gives the rectangle it hides.
 * The answer is false as soon as one condition on blending, shader, alpha, shape or texels isn't
 * met. opaqueWorldBox works from a live sprite and its world transform, while opaqueQuad takes
 * loose drawing state and answers in the quad's own coordinates.
 */
#include "gx/GXOpaqueCover.h"

#include "gx/GXGLProgram.h"
#include "gx/GXSprite.h"

#include "textures/GXTextureGL.h"

#include <algorithm>

namespace gx {

// With a source alpha of 1 both accepted source factors give source * 1 + destination * 0, so the
// result replaces what was there. Another program might output a different alpha, so only the
// standard one counts.
bool overStandard(const gxBlendFunc& blend, GXGLProgram* program)
{
    return blend.dst == GL_ONE_MINUS_SRC_ALPHA && (blend.src == GL_SRC_ALPHA || blend.src == GL_ONE) &&
           program == GXShaderCache::sharedShaderCache()->programForKey(kGXShader_PositionTextureColor);
}

bool opaqueWorldBox(GXNode* node, GXRect& box)
{
    auto* sprite = dynamic_cast<GXSprite*>(node);
    // A batched sprite keeps its vertices in the batch's space, so nodeToWorldTransform would not
    // fit them.
    if (!sprite || !sprite->isVisible() || sprite->getBatchNode() || sprite->getDisplayedOpacity() != 255)
        return false;
    if (!overStandard(sprite->getBlendFunc(), sprite->getShaderProgram()) || !texgl::isOpaque(sprite->getTexture()))
        return false;
    const GXAffineTransform t = sprite->nodeToWorldTransform();
    // With rotation or skew the bounding box could take in pixels the sprite doesn't cover.
    if (t.b != 0 || t.c != 0)
        return false;
    const gxV3F_C4B_T2F_Quad q = sprite->getQuad();
    const float left = std::min(q.bl.vertices.x, q.tr.vertices.x), right = std::max(q.bl.vertices.x, q.tr.vertices.x);
    const float bottom = std::min(q.bl.vertices.y, q.tr.vertices.y), top = std::max(q.bl.vertices.y, q.tr.vertices.y);
    box = GXRectApplyAffineTransform(GXRect(left, bottom, right - left, top - bottom), t);
    return true;
}

namespace {
bool fullAlphaUpright(const gxV3F_C4B_T2F_Quad& quad)
{
    for (const gxV3F_C4B_T2F* v : {&quad.bl, &quad.br, &quad.tl, &quad.tr})
        if (v->colors.a != 255)
            return false;
    return quad.bl.vertices.x == quad.tl.vertices.x && quad.br.vertices.x == quad.tr.vertices.x &&
           quad.bl.vertices.y == quad.br.vertices.y && quad.tl.vertices.y == quad.tr.vertices.y;
}

// Filtering reads a texel past each edge of what is sampled; at the texture's
// edge, one clamped to it reads the edge itself.
bool opaqueTexels(const gxV3F_C4B_T2F_Quad& quad, GXTexture2D* texture)
{
    if (texgl::isOpaque(texture))
        return true;
    const float wide = float(texture->getPixelsWide()), high = float(texture->getPixelsHigh());
    const auto [u0, u1] = std::minmax({quad.bl.texCoords.u, quad.br.texCoords.u, quad.tl.texCoords.u, quad.tr.texCoords.u});
    const auto [v0, v1] = std::minmax({quad.bl.texCoords.v, quad.br.texCoords.v, quad.tl.texCoords.v, quad.tr.texCoords.v});
    // Texel range with a margin of one on each side: u from 0.25 to 0.5 in a 256 wide texture
    // gives 63 to 129.
    float left = u0 * wide - 1, right = u1 * wide + 1, top = v0 * high - 1, bottom = v1 * high + 1;
    auto clamped = [](unsigned int wrap) { return wrap == 0 || wrap == GL_CLAMP_TO_EDGE; };
    const gxTexParams& params = texture->getTexParameters();
    if (clamped(params.wrapS))
        left = std::max(left, 0.0f), right = std::min(right, wide);
    if (clamped(params.wrapT))
        top = std::max(top, 0.0f), bottom = std::min(bottom, high);
    // Smaller mipmap levels blend texels from a wider area than this margin allows for, so a
    // mipmapped texture passes only through the whole-texture test above.
    return !texture->hasMipmaps() && texgl::opaqueIn(texture, GXRect(left, top, right - left, bottom - top));
}
} // namespace

bool opaqueQuad(const gxV3F_C4B_T2F_Quad& quad, GXTexture2D* texture, const gxBlendFunc& blend,
                GXGLProgram* program, GXRect& local)
{
    if (!texture || !overStandard(blend, program) || !fullAlphaUpright(quad) || !opaqueTexels(quad, texture))
        return false;
    const float left = std::min(quad.bl.vertices.x, quad.br.vertices.x), right = std::max(quad.bl.vertices.x, quad.br.vertices.x);
    const float bottom = std::min(quad.bl.vertices.y, quad.tl.vertices.y), top = std::max(quad.bl.vertices.y, quad.tl.vertices.y);
    local = GXRect(left, bottom, right - left, top - bottom);
    // An empty quad hides nothing. By then local is already written, so it counts only when the
    // result is true.
    return right > left && top > bottom;
}

} // namespace gx
