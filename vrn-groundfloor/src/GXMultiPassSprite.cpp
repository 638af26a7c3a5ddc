/*
 * Draws one textured quad several times in a single draw call of the node, setting up program,
 * blending, texture and vertex layout just once. The number of passes also goes into the global
 * draw count.
 */
#include "groundfloor/GXMultiPassSprite.h"

#include "gx/GXGLProgram.h"
#include "gx/GXTextureAtlas.h"

#include <GL/glew.h>

#include <cstddef>

namespace gx {

GXMultiPassSprite* GXMultiPassSprite::create()
{
    auto* sprite = new GXMultiPassSprite();
    if (!sprite->init()) {
        sprite->release();
        return nullptr;
    }
    sprite->autorelease();
    return sprite;
}

void GXMultiPassSprite::draw()
{
    if (!m_pShaderProgram || _renderingPasses == 0)
        return;
    gxGLUseProgram(m_pShaderProgram->getProgram());
    m_pShaderProgram->setUniformsForBuiltins();
    gxGLBlendFunc(m_sBlendFunc.src, m_sBlendFunc.dst);
    gxGLBindTexture2D(m_pobTexture ? m_pobTexture->getName() : 0);
    gxGLEnableVertexAttribs(kGXVertexAttribFlag_PosColorTex);
    // With no buffer bound, the pointers below are read as addresses in client memory; with one
    // bound, GL would take them as offsets into it.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    const GLsizei stride = sizeof(gxV3F_C4B_T2F);
    const auto* base = reinterpret_cast<const unsigned char*>(&m_sQuad);
    glVertexAttribPointer(kGXVertexAttrib_Position, 3, GL_FLOAT, GL_FALSE, stride,
                          base + offsetof(gxV3F_C4B_T2F, vertices));
    glVertexAttribPointer(kGXVertexAttrib_Color, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          base + offsetof(gxV3F_C4B_T2F, colors));
    glVertexAttribPointer(kGXVertexAttrib_TexCoords, 2, GL_FLOAT, GL_FALSE, stride,
                          base + offsetof(gxV3F_C4B_T2F, texCoords));
    // Passes blend over each other: with source-alpha blending, an alpha of 0.5 covers 0.75 after
    // two passes.
    for (unsigned int i = 0; i < _renderingPasses; ++i)
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    g_uNumberOfDraws += _renderingPasses;
}

} // namespace gx
