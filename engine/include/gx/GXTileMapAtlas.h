#pragma once
// A tile map whose layout is a TGA picture: each pixel is one cell and its red
// byte names the tile of the tile image drawn there (0: no tile). One quad per
// non-empty cell, indexed column by column from the bottom of each column.
// Creation fails when the tile image cannot be loaded or the layout is not a
// loaded 24- or 32-bit picture; cells outside the picture read as empty and
// cannot be set.

#include "gx/GXAtlasNode.h"
#include "gx/GXTGAlib.h"

namespace gx {

class GXDictionary;

class GXTileMapAtlas : public GXAtlasNode {
public:
    GXTileMapAtlas() = default;
    ~GXTileMapAtlas() override;

    static GXTileMapAtlas* create(const char* tile, const char* mapFile, int tileWidth, int tileHeight);
    bool initWithTileFile(const char* tile, const char* mapFile, int tileWidth, int tileHeight);

    gxColor3B tileAt(const GXPoint& position);
    void setTile(const gxColor3B& tile, const GXPoint& position);
    void releaseMap();
    int getItemsToRender() const { return m_nItemsToRender; }

    void updateAtlasValues() override;
    virtual sImageTGA* getTGAInfo() { return m_pTGAInfo; }
    virtual void setTGAInfo(sImageTGA* info) { m_pTGAInfo = info; }
    std::string getType() const override { return "GXTileMapAtlas"; }

private:
    bool loadTGAfile(const char* file);
    void calculateItemsToRender();
    unsigned char* cellAt(int x, int y) const;
    void updateAtlasValueAt(const GXPoint& pos, const gxColor3B& value, unsigned int index);

    sImageTGA* m_pTGAInfo = nullptr;
    GXDictionary* m_pPosToAtlasIndex = nullptr;
    int m_nItemsToRender = 0;
};

} // namespace gx
