#include "gx/GXOpaqueCover.h"

#include "gx/GXGLProgram.h"
#include "gx/GXSprite.h"

#include "textures/GXTextureGL.h"

#include <algorithm>

namespace gx {

bool opaqueWorldBox(GXNode* node, GXRect& box)
{
    auto* sprite = dynamic_cast<GXSprite*>(node);
    if (!sprite || !sprite->isVisible() || sprite->getBatchNode() || sprite->getDisplayedOpacity() != 255)
        return false;
    const gxBlendFunc blend = sprite->getBlendFunc();
    if (blend.dst != GL_ONE_MINUS_SRC_ALPHA || (blend.src != GL_SRC_ALPHA && blend.src != GL_ONE))
        return false;
    if (!texgl::isOpaque(sprite->getTexture()) ||
        sprite->getShaderProgram() != GXShaderCache::sharedShaderCache()->programForKey(kGXShader_PositionTextureColor))
        return false;
    const GXAffineTransform t = sprite->nodeToWorldTransform();
    if (t.b != 0 || t.c != 0)
        return false;
    const gxV3F_C4B_T2F_Quad q = sprite->getQuad();
    const float left = std::min(q.bl.vertices.x, q.tr.vertices.x), right = std::max(q.bl.vertices.x, q.tr.vertices.x);
    const float bottom = std::min(q.bl.vertices.y, q.tr.vertices.y), top = std::max(q.bl.vertices.y, q.tr.vertices.y);
    box = GXRectApplyAffineTransform(GXRect(left, bottom, right - left, top - bottom), t);
    return true;
}

} // namespace gx
