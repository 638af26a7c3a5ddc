#pragma once
// A node owning a texture bound to a GL framebuffer: what is drawn between
// begin and end goes into the texture, which a sprite shows.

#include "gx/GXNode.h"
#include "gx/GXTexture2D.h"
#include "gx/GXTypes.h"

#include <vector>

namespace gx {

class GXImage;
class GXSprite;
class GXSpriteFrame;

class GXRenderTexture : public GXNode {
public:
    GXRenderTexture() = default;
    ~GXRenderTexture() override;

    static GXRenderTexture* create(int w, int h);
    static GXRenderTexture* create(int w, int h, GXTexture2DPixelFormat format);
    static GXRenderTexture* create(int w, int h, GXTexture2DPixelFormat format, unsigned int depthStencilFormat);
    bool initWithWidthAndHeight(int w, int h, GXTexture2DPixelFormat format, const GXPoint& anchor);
    bool initWithWidthAndHeight(int w, int h, GXTexture2DPixelFormat format, unsigned int depthStencilFormat,
                                const GXPoint& anchor);

    void begin();
    void end();
    void endToLua() { end(); }
    void beginWithClear(float r, float g, float b, float a);
    void beginWithClear(float r, float g, float b, float a, float depth);
    void beginWithClear(float r, float g, float b, float a, float depth, int stencil);
    void clear(float r, float g, float b, float a);
    void clearDepth(float depth);
    void clearStencil(int stencil);

    // A new image owned by the caller (release it); null without a texture.
    GXImage* newGXImage(bool flipImage = true);
    bool saveToFile(const char* name);
    bool saveToFile(const char* name, int format);

    unsigned int getClearFlags() const { return m_uClearFlags; }
    void setClearFlags(unsigned int flags) { m_uClearFlags = flags; }
    const gxColor4F& getClearColor() const { return m_sClearColor; }
    void setClearColor(const gxColor4F& c) { m_sClearColor = c; }
    float getClearDepth() const { return m_fClearDepth; }
    void setClearDepth(float d) { m_fClearDepth = d; }
    int getClearStencil() const { return m_nClearStencil; }
    void setClearStencil(float s) { m_nClearStencil = static_cast<int>(s); }
    bool isAutoDraw() const { return m_bAutoDraw; }
    void setAutoDraw(bool a) { m_bAutoDraw = a; }
    virtual GXSprite* getSprite() { return m_pSprite; }
    virtual void setSprite(GXSprite* sprite);
    virtual float density();

    void visit() override;
    void draw() override;
    bool drawsInsideContentBox() const override { return false; }
    std::string getType() const override { return "GXRenderTexture"; }
    GXTexture2D* getTexture() const { return m_pTexture; }
    // Begins without a matching end yet (for checks of pairing).
    int openBegins() const { return m_nOpenBegins; }

protected:
    void beginWithClear(float r, float g, float b, float a, float depth, int stencil, unsigned int flags);
    void clearWithFlags(const gxColor4F& color, float depth, int stencil, unsigned int flags);

    GXSprite* m_pSprite = nullptr;
    unsigned int m_uFBO = 0;
    unsigned int m_uDepthRenderBufffer = 0;
    int m_nOldFBO = 0;
    GXTexture2D* m_pTexture = nullptr;
    GXTexture2D* m_pTextureCopy = nullptr;
    GXTexture2DPixelFormat m_ePixelFormat = kGXTexture2DPixelFormat_RGBA8888;
    unsigned int m_uClearFlags = 0;
    gxColor4F m_sClearColor{0, 0, 0, 0};
    float m_fClearDepth = 0;
    int m_nClearStencil = 0;
    bool m_bAutoDraw = false;
    // What each open begin pushed, so end undoes exactly that.
    struct BeginState {
        bool scissor;
        bool framebuffer;
    };
    std::vector<BeginState> m_beginStack;
    std::vector<int> m_oldFBOs;
    int m_nOpenBegins = 0;
};

class RenderTexture : public GXRenderTexture {
public:
    static RenderTexture* create(int w, int h, float density, const GXPoint& anchor);
    float density() override { return m_fDensity; }
    void beginRendering(float viewport[4], const gxColor4F& clearColor, bool flip);
    // Ends as beginRendering began; unless told to keep them, the director's
    // projection and viewport are set again (a render outside any drawing).
    // Mid-drawing, keepDrawingState leaves the matrices as they were before
    // beginRendering.
    void endRendering(const float viewport[4], bool keepDrawingState = false);
    void render(GXNode* node, const gxColor4B& clearColor, bool flip, float xOffset, float yOffset);

private:
    float m_fDensity = 1.0f;
};

// The image cut to the mask's shape, in a new texture of the mask's size.
GXObjectPtr<GXTexture2D> composeMaskedTexture(GXSpriteFrame* imageFrame, GXSpriteFrame* maskFrame);

} // namespace gx
