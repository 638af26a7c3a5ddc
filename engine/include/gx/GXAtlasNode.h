/*
 * Keeps the tile size, the grid counts and the texture atlas that a tile-drawing node works from.
 * Initialising from a file or a texture takes the size of one tile and the number of items to
 * render; a subclass then writes the quads in updateAtlasValues, and m_uQuadsToDraw holds how many
 * are to be drawn.
 */
#pragma once
// Equal tiles cut from one texture, tinted through a uniform and drawn in one
// call; subclasses fill the quads.

#include "gx/GXRGBAProtocol.h"
#include "gx/GXTexture2D.h"

namespace gx {

class GXGLProgram;
class GXTextureAtlas;

class GXAtlasNode : public GXNodeRGBA, public GXTextureProtocol {
public:
    GXAtlasNode() = default;
    ~GXAtlasNode() override;

    static GXAtlasNode* create(const char* tile, unsigned int tileWidth, unsigned int tileHeight,
                               unsigned int itemsToRender);
    bool initWithTileFile(const char* tile, unsigned int tileWidth, unsigned int tileHeight,
                          unsigned int itemsToRender);
    bool initWithTexture(GXTexture2D* texture, unsigned int tileWidth, unsigned int tileHeight,
                         unsigned int itemsToRender);

    virtual GXTextureAtlas* getTextureAtlas() const { return m_pTextureAtlas; }
    virtual void setTextureAtlas(GXTextureAtlas* atlas);
    virtual unsigned int getQuadsToDraw() const { return m_uQuadsToDraw; }
    // Stores the count alone and creates no quads, so the atlas must already hold that many.
    virtual void setQuadsToDraw(unsigned int n) { m_uQuadsToDraw = n; }
    // Empty here, so a plain GXAtlasNode fills in no tiles by itself; a subclass overrides it to
    // write its quads.
    virtual void updateAtlasValues() {}

    void setColor(const gxColor3B& color) override;
    const gxColor3B& getColor() override;
    void setOpacity(unsigned char opacity) override;
    void setOpacityModifyRGB(bool value) override;
    bool isOpacityModifyRGB() override { return m_bIsOpacityModifyRGB; }
    void draw() override;
    // Subclasses place the quads and nothing here ties them to the content size, so they may reach
    // outside the box.
    bool drawsInsideContentBox() const override { return false; }
    std::string getType() const override { return "GXAtlasNode"; }

    GXTexture2D* getTexture() override;
    void setTexture(GXTexture2D* texture) override;
    gxBlendFunc getBlendFunc() override { return m_tBlendFunc; }
    void setBlendFunc(gxBlendFunc f) override
    {
        m_tBlendFunc = f;
        // The same quads look different under another blend function, so the change must be noted
        // even though no quad moved.
        noteContentChanged();
    }

    unsigned int getItemsPerRow() const { return m_uItemsPerRow; }
    unsigned int getItemsPerColumn() const { return m_uItemsPerColumn; }
    unsigned int getItemWidth() const { return m_uItemWidth; }
    unsigned int getItemHeight() const { return m_uItemHeight; }
    void setIgnoreContentScaleFactor(bool ignore) { m_bIgnoreContentScaleFactor = ignore; }

protected:
    void calculateMaxItems();
    void updateBlendFunc();
    void updateOpacityModifyRGB();

    unsigned int m_uItemsPerRow = 0;
    unsigned int m_uItemsPerColumn = 0;
    unsigned int m_uItemWidth = 0;
    unsigned int m_uItemHeight = 0;
    unsigned int m_uItemWidthInPixels = 0;
    unsigned int m_uItemHeightInPixels = 0;
    // The colour before any scaling by opacity. A component of 200 at opacity 51 scales to 200 *
    // 51 / 255 = 40, and at opacity 0 to 0, from which the 200 could not be recovered.
    gxColor3B m_tColorUnmodified{255, 255, 255};
    GXTextureAtlas* m_pTextureAtlas = nullptr;
    bool m_bIsOpacityModifyRGB = true;
    gxBlendFunc m_tBlendFunc{1, 0x0303};
    unsigned int m_uQuadsToDraw = 0;
    int m_nUniformColor = -1;
    bool m_bIgnoreContentScaleFactor = false;
    GXGLProgram* m_pShaderProgram = nullptr;
};

} // namespace gx
