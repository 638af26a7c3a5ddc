/*
 * Turns a TGA picture into a tile map: one pixel is one cell, its red byte is the tile number, and
 * red 0 means an empty cell. Loading counts the non-empty cells, sizes the quad atlas to that
 * count, then writes one quad per counted cell and records its index under the cell's coordinates.
 * Later edits change the pixel and find its quad through that record, so picture, count and
 * dictionary must describe the same cells.
 */
#include "gx/GXTileMapAtlas.h"

#include "gx/GXDictionary.h"
#include "gx/GXDirector.h"
#include "gx/GXFileUtils.h"
#include "gx/GXString.h"
#include "gx/GXTextureAtlas.h"

#include <cstdio>

namespace gx {

namespace {
float atlasContentScale()
{
    return GXDirector::hasSharedInstance() ? GXDirector::sharedDirector()->getContentScaleFactor() : 1.0f;
}
std::string cellKey(int x, int y)
{
    char key[32];
    std::snprintf(key, sizeof key, "%d,%d", x, y);
    return key;
}
} // namespace

GXTileMapAtlas::~GXTileMapAtlas() { releaseMap(); }

GXTileMapAtlas* GXTileMapAtlas::create(const char* tile, const char* mapFile, int tileWidth, int tileHeight)
{
    auto* node = new GXTileMapAtlas();
    return gxKeepIfInitialised(node, node->initWithTileFile(tile, mapFile, tileWidth, tileHeight));
}

bool GXTileMapAtlas::initWithTileFile(const char* tile, const char* mapFile, int tileWidth, int tileHeight)
{
    if (!loadTGAfile(mapFile) || tileWidth <= 0 || tileHeight <= 0)
        return false;
    // Counted before the base call, which is given the number; the atlas values are written last
    // because they need both the texture and the dictionary.
    calculateItemsToRender();
    if (!GXAtlasNode::initWithTileFile(tile, tileWidth, tileHeight, static_cast<unsigned int>(m_nItemsToRender)))
        return false;
    m_pPosToAtlasIndex = new GXDictionary();
    updateAtlasValues();
    setContentSize(
        GXSize(static_cast<float>(m_pTGAInfo->width * tileWidth), static_cast<float>(m_pTGAInfo->height * tileHeight)));
    return true;
}

// Only a fully loaded picture of 3 or 4 bytes per pixel describes cells.
bool GXTileMapAtlas::loadTGAfile(const char* file)
{
    std::string path = GXFileUtils::sharedFileUtils()->fullPathForFilename(file);
    sImageTGA* info = gxTGALoad(path.c_str());
    int bpp = gxTGABytesPerPixel(info);
    if (!info || info->status != kTGAOk || bpp < 3) {
        gxTGADestroy(info);
        return false;
    }
    // Replaced only after the new picture has passed the check, so a failed load leaves the
    // current map in place.
    gxTGADestroy(m_pTGAInfo);
    m_pTGAInfo = info;
    return true;
}

unsigned char* GXTileMapAtlas::cellAt(int x, int y) const
{
    if (!m_pTGAInfo || !m_pTGAInfo->imageData)
        return nullptr;
    if (x < 0 || y < 0 || x >= m_pTGAInfo->width || y >= m_pTGAInfo->height)
        return nullptr;
    // With width 10 and 3 bytes per pixel, cell (3, 2) is pixel 23 and starts at byte 69.
    return m_pTGAInfo->imageData + static_cast<std::size_t>(x + y * m_pTGAInfo->width) * gxTGABytesPerPixel(m_pTGAInfo);
}

void GXTileMapAtlas::calculateItemsToRender()
{
    m_nItemsToRender = 0;
    for (int x = 0; x < m_pTGAInfo->width; ++x)
        for (int y = 0; y < m_pTGAInfo->height; ++y)
            if (cellAt(x, y)[0] != 0)
                ++m_nItemsToRender;
}

gxColor3B GXTileMapAtlas::tileAt(const GXPoint& position)
{
    // Fractions are cut off, so x = 3.9 reads column 3; a position outside the map gives three
    // zeros.
    const unsigned char* cell = cellAt(static_cast<int>(position.x), static_cast<int>(position.y));
    if (!cell)
        return {0, 0, 0};
    return {cell[0], cell[1], cell[2]};
}

void GXTileMapAtlas::setTile(const gxColor3B& tile, const GXPoint& position)
{
    int x = static_cast<int>(position.x), y = static_cast<int>(position.y);
    unsigned char* cell = cellAt(x, y);
    // A cell that was empty at load time has no quad to rewrite, so it is left alone.
    if (!cell || cell[0] == 0 || !m_pPosToAtlasIndex)
        return;
    cell[0] = tile.r;
    cell[1] = tile.g;
    cell[2] = tile.b;
    auto* index = dynamic_cast<GXInteger*>(m_pPosToAtlasIndex->objectForKey(cellKey(x, y)));
    if (index)
        updateAtlasValueAt(GXPoint(static_cast<float>(x), static_cast<float>(y)), tile, index->getValue());
}

void GXTileMapAtlas::updateAtlasValueAt(const GXPoint& pos, const gxColor3B& value, unsigned int index)
{
    GXTextureAtlas* atlas = getTextureAtlas();
    GXTexture2D* texture = atlas ? atlas->getTexture() : nullptr;
    // An index past the capacity would write outside the quad array, and zero items per row would
    // divide by zero below.
    if (!texture || index >= atlas->getCapacity() || m_uItemsPerRow == 0)
        return;
    // With 8 items per row, red 10 is column 2 of row 1; 32-pixel tiles in a texture 256 pixels
    // wide then give left = 64 / 256 = 0.25 and right = 0.375.
    int column = value.r % m_uItemsPerRow;
    int tileRow = value.r / m_uItemsPerRow;
    float tw = static_cast<float>(texture->getPixelsWide()), th = static_cast<float>(texture->getPixelsHigh());
    float iw = m_uItemWidth * atlasContentScale(), ih = m_uItemHeight * atlasContentScale();
    float left = column * iw / tw, right = left + iw / tw;
    float top = tileRow * ih / th, bottom = top + ih / th;
    float x0 = pos.x * m_uItemWidth, y0 = pos.y * m_uItemHeight;
    float x1 = x0 + m_uItemWidth, y1 = y0 + m_uItemHeight;
    gxColor4B color{getDisplayedColor().r, getDisplayedColor().g, getDisplayedColor().b, getDisplayedOpacity()};
    gxV3F_C4B_T2F_Quad& q = atlas->getQuads()[index];
    // Texture rows run downwards while y runs upwards, so the upper vertices at y1 take the
    // smaller coordinate, top.
    q.tl = {{x0, y1, 0}, color, {left, top}};
    q.tr = {{x1, y1, 0}, color, {right, top}};
    q.bl = {{x0, y0, 0}, color, {left, bottom}};
    q.br = {{x1, y0, 0}, color, {right, bottom}};
    atlas->setDirty(true);
    // Writing index 5 while 3 quads are in use adds 3, so the total covers the new quad.
    if (index + 1 > atlas->getTotalQuads())
        atlas->increaseTotalQuadsWith(index + 1 - atlas->getTotalQuads());
}

void GXTileMapAtlas::updateAtlasValues()
{
    if (!m_pTGAInfo || !m_pPosToAtlasIndex)
        return;
    int total = 0;
    for (int x = 0; x < m_pTGAInfo->width; ++x) {
        // Quads are numbered column by column without gaps: tiles at (0, 0) and (0, 2) around an
        // empty (0, 1) get 0 and 1. The test on total keeps the numbers within the counted size.
        for (int y = 0; y < m_pTGAInfo->height && total < m_nItemsToRender; ++y) {
            const unsigned char* cell = cellAt(x, y);
            if (cell[0] == 0)
                continue;
            updateAtlasValueAt(GXPoint(static_cast<float>(x), static_cast<float>(y)), {cell[0], cell[1], cell[2]},
                               static_cast<unsigned int>(total));
            m_pPosToAtlasIndex->setObject(GXInteger::create(total), cellKey(x, y));
            ++total;
        }
    }
}

void GXTileMapAtlas::releaseMap()
{
    gxTGADestroy(m_pTGAInfo);
    m_pTGAInfo = nullptr;
    if (m_pPosToAtlasIndex)
        m_pPosToAtlasIndex->release();
    m_pPosToAtlasIndex = nullptr;
}

} // namespace gx
