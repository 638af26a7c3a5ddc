/*
 * Builds a node tree from a parsed tile map and lets tiles be read and changed afterwards. The map
 * creates one layer for each visible layer record, picks a single tileset for it and has it turn
 * its GIDs into quads of one texture atlas. A layer keeps two tables in step: m_pTiles has the GID
 * of each cell, and m_atlasIndexArray has, for each quad, the number of its cell, in ascending
 * order. Tiles have no sprite of their own until tileAt is asked for one; such a sprite takes over
 * the existing quad and carries the cell number as its tag.
 */
#include "gx/GXTMXTiledMap.h"

#include "gx/GXDirector.h"
#include "gx/GXGLProgram.h"
#include "gx/GXSprite.h"
#include "gx/GXString.h"
#include "gx/GXTextureAtlas.h"
#include "gx/GXTextureCache.h"

#include <algorithm>
#include <cstdlib>

namespace gx {

namespace {

// Falls back to 1 while no director exists, so a map can be built without one.
float mapContentScale()
{
    return GXDirector::hasSharedInstance() ? GXDirector::sharedDirector()->getContentScaleFactor() : 1.0f;
}

// The new object is retained before the old one is released; in the other order, setting the same
// object again could destroy it. Null simply clears the field.
template <class T>
void replaceRetained(T*& field, T* value)
{
    if (value)
        value->retain();
    if (field)
        field->release();
    field = value;
}

} // namespace

// ---- layer

GXTMXLayer::~GXTMXLayer()
{
    if (m_pTileSet)
        m_pTileSet->release();
    if (m_pProperties)
        m_pProperties->release();
    if (m_pReusedTile)
        m_pReusedTile->release();
    delete[] m_pTiles;
}

GXTMXLayer* GXTMXLayer::create(GXTMXTilesetInfo* tilesetInfo, GXTMXLayerInfo* layerInfo, GXTMXMapInfo* mapInfo)
{
    auto* layer = new GXTMXLayer();
    return gxKeepIfInitialised(layer, layer->initWithTilesetInfo(tilesetInfo, layerInfo, mapInfo));
}

bool GXTMXLayer::initWithTilesetInfo(GXTMXTilesetInfo* tilesetInfo, GXTMXLayerInfo* layerInfo, GXTMXMapInfo* mapInfo)
{
    if (!layerInfo || !mapInfo)
        return false;
    GXSize size = layerInfo->m_tLayerSize;
    float total = size.width * size.height;
    // Room for about a third of the cells, as layers are often sparse: 10x10 cells start with 36
    // quads. More quads rely on the atlas growing.
    float capacity = total * 0.35f + 1;
    GXTexture2D* texture = nullptr;
    if (tilesetInfo)
        texture = GXTextureCache::sharedTextureCache()->addImage(tilesetInfo->m_sSourceImage.c_str());
    if (!initWithTexture(texture, static_cast<unsigned int>(capacity)))
        return false;
    m_sLayerName = layerInfo->m_sName;
    m_tLayerSize = size;
    // Needs m_tLayerSize, set just above, to know how many cells to copy.
    takeTiles(layerInfo);
    m_uMinGID = layerInfo->m_uMinGID;
    m_uMaxGID = layerInfo->m_uMaxGID;
    m_cOpacity = layerInfo->m_cOpacity;
    // The layer gets its own dictionary, so changes do not reach the record. The setter retains
    // it, and the release gives up the reference that copy returned.
    auto* properties = static_cast<GXDictionary*>(layerInfo->getProperties()->copy());
    setProperties(properties);
    properties->release();
    m_fContentScaleFactor = mapContentScale();
    setTileSet(tilesetInfo);
    m_tMapTileSize = mapInfo->getTileSize();
    m_uLayerOrientation = static_cast<unsigned int>(mapInfo->getOrientation());
    // calculateLayerOffset reads the tile size and the orientation, so both must be assigned
    // before this line.
    setPosition(calculateLayerOffset(layerInfo->m_tOffset) / m_fContentScaleFactor);
    m_atlasIndexArray.reserve(total > 0 ? static_cast<std::size_t>(total) : 1);
    setContentSize(GXSize(size.width * m_tMapTileSize.width, size.height * m_tMapTileSize.height) /
                   m_fContentScaleFactor);
    m_bUseAutomaticVertexZ = false;
    m_nVertexZvalue = 0;
    return true;
}

// A copy: the record may outlive this layer or build another one.
void GXTMXLayer::takeTiles(GXTMXLayerInfo* layerInfo)
{
    if (!layerInfo->m_pTiles)
        return;
    std::size_t count = static_cast<std::size_t>(m_tLayerSize.width) * static_cast<std::size_t>(m_tLayerSize.height);
    m_pTiles = new std::uint32_t[count ? count : 1];
    std::copy(layerInfo->m_pTiles, layerInfo->m_pTiles + count, m_pTiles);
}

void GXTMXLayer::setTileSet(GXTMXTilesetInfo* tileset) { replaceRetained(m_pTileSet, tileset); }
void GXTMXLayer::setProperties(GXDictionary* properties) { replaceRetained(m_pProperties, properties); }

// Frees the tables once tiles need no more access. Afterwards zFor fails for every position, so
// tileAt returns null, tileGIDAt 0, and setTileGID and removeTileAt do nothing. The swap is there
// because clear would keep the vector's memory.
void GXTMXLayer::releaseMap()
{
    delete[] m_pTiles;
    m_pTiles = nullptr;
    std::vector<unsigned int>().swap(m_atlasIndexArray);
}

// Map rows count downwards while y points up, hence the negated y. An offset of (2, 1) gives (64,
// -32) for orthogonal 32x32 tiles and (32, -48) for isometric 64x32 ones. Other orientations are
// not shifted.
GXPoint GXTMXLayer::calculateLayerOffset(const GXPoint& offset) const
{
    const GXSize& t = m_tMapTileSize;
    switch (m_uLayerOrientation) {
    case GXTMXOrientationOrtho:
        return GXPoint(offset.x * t.width, -offset.y * t.height);
    case GXTMXOrientationIso:
        return GXPoint(t.width / 2 * (offset.x - offset.y), t.height / 2 * (-offset.x - offset.y));
    default:
        return GXPoint(0, 0);
    }
}

// Turns a cell into its index, row by row: (3, 2) in a layer 10 wide is 23. Fractions are dropped.
// Success also tells the caller that m_pTiles exists, which is why callers index it without a
// check of their own.
bool GXTMXLayer::zFor(const GXPoint& pos, unsigned int* z) const
{
    if (!m_pTiles || pos.x < 0 || pos.y < 0 || pos.x >= m_tLayerSize.width || pos.y >= m_tLayerSize.height)
        return false;
    *z = static_cast<unsigned int>(static_cast<unsigned int>(pos.x) +
                                   static_cast<unsigned int>(pos.y) * m_tLayerSize.width);
    return true;
}

// Only GIDs of this layer's tileset whose tile lies in a loaded image get a quad.
bool GXTMXLayer::drawsGID(unsigned int gid) const
{
    // The flip flags share the number with the GID and must be masked off before comparing. A GID
    // below the first one belongs to an earlier tileset, whose image this layer does not have.
    unsigned int number = gid & kGXFlippedMask;
    if (!m_pTileSet || !getTextureAtlas() || !getTextureAtlas()->getTexture() || number == 0 ||
        number < m_pTileSet->m_uFirstGid)
        return false;
    GXRect rect = m_pTileSet->rectForGID(gid);
    return rect.size.width > 0 && rect.size.height > 0;
}

// Requires a tileset. setupTiles and setTileGID ask drawsGID first, and tileAt gets here only for
// a cell that already has a quad.
GXRect GXTMXLayer::scaledRectForGID(unsigned int gid, float scale) const
{
    GXRect r = m_pTileSet->rectForGID(gid);
    return GXRect(r.origin.x / scale, r.origin.y / scale, r.size.width / scale, r.size.height / scale);
}

void GXTMXLayer::setupTiles()
{
    if (GXTexture2D* texture = getTexture()) {
        // The tileset learns the real image size before the first drawsGID, whose rectangles are
        // worked out by that tileset.
        if (m_pTileSet)
            m_pTileSet->m_tImageSize =
                GXSize(static_cast<float>(texture->getPixelsWide()), static_cast<float>(texture->getPixelsHigh()));
        // Nearest-pixel sampling keeps neighbouring tiles in the image from bleeding in at the
        // edges.
        texture->setAliasTexParameters();
    }
    // Comes before the tiles are placed, because setupTileSprite takes their depth from the values
    // set here.
    parseInternalProperties();
    if (!m_pTiles)
        return;
    // Walking row by row yields rising cell numbers. appendTileForGID depends on this, as it adds
    // to the end of the sorted index array without searching.
    for (int y = 0; y < static_cast<int>(m_tLayerSize.height); ++y) {
        for (int x = 0; x < static_cast<int>(m_tLayerSize.width); ++x) {
            unsigned int gid = m_pTiles[x + y * static_cast<int>(m_tLayerSize.width)];
            if (gid == 0)
                continue;
            GXPoint pos(static_cast<float>(x), static_cast<float>(y));
            if (drawsGID(gid))
                appendTileForGID(gid, pos);
            m_uMinGID = std::min(gid, m_uMinGID);
            m_uMaxGID = std::max(gid, m_uMaxGID);
        }
    }
}

// A gx_vertexz of "automatic" derives depth from the cell and switches to the alpha-test shader,
// with gx_alpha_func as threshold or 0 if it is absent. Any other value is taken as one fixed
// depth for the whole layer.
void GXTMXLayer::parseInternalProperties()
{
    GXString* vertexz = propertyNamed("gx_vertexz");
    if (!vertexz)
        return;
    if (vertexz->getString() == "automatic") {
        m_bUseAutomaticVertexZ = true;
        GXGLProgram* program =
            GXShaderCache::sharedShaderCache()->programForKey(kGXShader_PositionTextureColorAlphaTest);
        if (!program)
            return;
        GXString* alphaFunc = propertyNamed("gx_alpha_func");
        float alpha = alphaFunc ? alphaFunc->floatValue() : 0.f;
        setShaderProgram(program);
        // A uniform is written to the program in use, so this has to precede the setter.
        program->use();
        program->setUniformLocationWith1f(program->getUniformLocationForName("GX_alpha_value"), alpha);
    } else {
        m_nVertexZvalue = vertexz->intValue();
    }
}

// One scratch sprite serves all quads, so a large layer needs no sprite per tile. The result is
// valid only until the next call and must not be kept or added as a child.
GXSprite* GXTMXLayer::reusedTileWithRect(const GXRect& rect)
{
    if (!m_pReusedTile) {
        m_pReusedTile = new GXSprite();
        m_pReusedTile->initWithTexture(getTexture(), rect, false);
    } else {
        m_pReusedTile->setBatchNode(nullptr);
        m_pReusedTile->setTextureRect(rect, false, rect.size);
    }
    m_pReusedTile->setBatchNode(this);
    return m_pReusedTile;
}

// Position, depth, opacity, flips and rotation are all set anew, since the reused sprite still
// carries those of the tile before it.
void GXTMXLayer::setupTileSprite(GXSprite* sprite, const GXPoint& pos, unsigned int gid)
{
    GXPoint at = positionAt(pos);
    sprite->setPosition(at);
    sprite->setVertexZ(static_cast<float>(vertexZForPos(pos)));
    sprite->setAnchorPoint(GXPoint(0, 0));
    sprite->setOpacity(m_cOpacity);
    sprite->setFlipX(false);
    sprite->setFlipY(false);
    sprite->setRotation(0);
    // A diagonal flip is made from a quarter turn, plus a mirror where needed. Turning happens
    // about the centre, so the anchor moves there and the half sizes trade places: a 32x16 tile at
    // (64, 0) is placed at (72, 16) and then covers 16x32 from its corner.
    if (gid & kGXTMXTileDiagonalFlag) {
        const GXSize& size = sprite->getContentSize();
        sprite->setAnchorPoint(GXPoint(0.5f, 0.5f));
        sprite->setPosition(GXPoint(at.x + size.height / 2, at.y + size.width / 2));
        unsigned int flips = gid & (kGXTMXTileHorizontalFlag | kGXTMXTileVerticalFlag);
        if (flips == kGXTMXTileHorizontalFlag)
            sprite->setRotation(90);
        else if (flips == kGXTMXTileVerticalFlag)
            sprite->setRotation(270);
        else {
            // Diagonal with both other flips is 90 degrees and mirrored; diagonal alone is 270
            // degrees and mirrored.
            sprite->setRotation(flips ? 90.f : 270.f);
            sprite->setFlipX(true);
        }
    } else {
        if (gid & kGXTMXTileHorizontalFlag)
            sprite->setFlipX(true);
        if (gid & kGXTMXTileVerticalFlag)
            sprite->setFlipY(true);
    }
}

// Gives the tile's lower left corner, with row 0 at the top. In a map 10 rows high with 32x32
// tiles, orthogonal cell (2, 3) lies at (64, 192). For hexagonal cells the columns are three
// quarters of a width apart and odd ones sit half a tile lower, so (1, 0) lies at (24, 272). The
// result is divided by the content scale.
GXPoint GXTMXLayer::positionAt(const GXPoint& pos)
{
    const float W = m_tLayerSize.width, H = m_tLayerSize.height;
    const float w = m_tMapTileSize.width, h = m_tMapTileSize.height;
    GXPoint p;
    switch (m_uLayerOrientation) {
    case GXTMXOrientationOrtho:
        p = GXPoint(pos.x * w, (H - pos.y - 1) * h);
        break;
    case GXTMXOrientationIso:
        p = GXPoint(w / 2 * (W + pos.x - pos.y - 1), h / 2 * (2 * H - pos.x - pos.y - 2));
        break;
    case GXTMXOrientationHex: {
        int column = static_cast<int>(pos.x);
        float diffY = (column > 0 && column % 2 == 1) ? h / 2 : 0;
        p = GXPoint(pos.x * w * 3 / 4, (H - pos.y - 1) * h - diffY);
        break;
    }
    default:
        break;
    }
    return p / mapContentScale();
}

// In automatic mode lower rows come nearer: with 10 orthogonal rows, row 3 gets -7 and row 9 gets
// -1. Isometric depth uses x + y, so cell (2, 3) of a 10x10 layer gets -15. Other orientations get
// 0.
int GXTMXLayer::vertexZForPos(const GXPoint& pos) const
{
    if (!m_bUseAutomaticVertexZ)
        return m_nVertexZvalue;
    switch (m_uLayerOrientation) {
    case GXTMXOrientationOrtho:
        return static_cast<int>(-(m_tLayerSize.height - pos.y));
    case GXTMXOrientationIso: {
        int maxVal = static_cast<int>(m_tLayerSize.width + m_tLayerSize.height);
        return static_cast<int>(-(maxVal - (pos.x + pos.y)));
    }
    default:
        return 0;
    }
}

// Finds the quad of a cell by binary search, which works only while the index array is sorted.
// False means the cell has no quad, and index is then left untouched.
bool GXTMXLayer::atlasIndexForExistantZ(unsigned int z, unsigned int* index) const
{
    auto it =
        std::lower_bound(m_atlasIndexArray.begin(), m_atlasIndexArray.end(), z,
                         [](unsigned int a, unsigned int b) { return static_cast<int>(a) < static_cast<int>(b); });
    if (it == m_atlasIndexArray.end() || *it != z)
        return false;
    *index = static_cast<unsigned int>(it - m_atlasIndexArray.begin());
    return true;
}

// Gives the place where a new cell number keeps the array sorted: with 0, 3 and 7 present, 5 goes
// to index 2. The quad is inserted at the same place.
unsigned int GXTMXLayer::atlasIndexForNewZ(unsigned int z) const
{
    auto it =
        std::upper_bound(m_atlasIndexArray.begin(), m_atlasIndexArray.end(), z,
                         [](unsigned int a, unsigned int b) { return static_cast<int>(a) < static_cast<int>(b); });
    return static_cast<unsigned int>(it - m_atlasIndexArray.begin());
}

// Tile sprites carry their z as tag; their quad index follows from the index array.
void GXTMXLayer::shiftChildAtlasIndices(unsigned int, int)
{
    if (!m_pChildren)
        return;
    for (GXObject* o : *m_pChildren) {
        auto* sprite = dynamic_cast<GXSprite*>(o);
        unsigned int index = 0;
        if (sprite && atlasIndexForExistantZ(static_cast<unsigned int>(sprite->getTag()), &index))
            sprite->setAtlasIndex(index);
    }
}

void GXTMXLayer::appendTileForGID(unsigned int gid, const GXPoint& pos)
{
    unsigned int z = 0;
    if (!zFor(pos, &z))
        return;
    GXSprite* tile = reusedTileWithRect(scaledRectForGID(gid, mapContentScale()));
    setupTileSprite(tile, pos, gid);
    auto index = static_cast<unsigned int>(m_atlasIndexArray.size());
    // Whether the insertion worked is seen only from the quad count. The cell number is recorded
    // after that test, so entry i of the array keeps describing quad i.
    unsigned int before = getTextureAtlas()->getTotalQuads();
    insertQuadFromSprite(tile, index);
    if (getTextureAtlas()->getTotalQuads() == before)
        return; // the atlas could not grow
    m_atlasIndexArray.push_back(z);
}

// For a cell that has no quad yet. Quads behind the new one move up by one, so the sprites handed
// out by tileAt must have their indices renewed.
void GXTMXLayer::insertTileForGID(unsigned int gid, const GXPoint& pos)
{
    unsigned int z = 0;
    if (!zFor(pos, &z))
        return;
    GXSprite* tile = reusedTileWithRect(scaledRectForGID(gid, mapContentScale()));
    setupTileSprite(tile, pos, gid);
    unsigned int index = atlasIndexForNewZ(z);
    unsigned int before = getTextureAtlas()->getTotalQuads();
    insertQuadFromSprite(tile, index);
    if (getTextureAtlas()->getTotalQuads() == before)
        return;
    m_atlasIndexArray.insert(m_atlasIndexArray.begin() + index, z);
    shiftChildAtlasIndices(index, 1);
    m_pTiles[z] = gid;
}

// Rewrites an existing quad in place. No quad is added or removed, so the index array and the
// other sprites' indices stay as they are.
void GXTMXLayer::updateTileForGID(unsigned int gid, const GXPoint& pos)
{
    unsigned int z = 0, index = 0;
    if (!zFor(pos, &z) || !atlasIndexForExistantZ(z, &index))
        return;
    GXSprite* tile = reusedTileWithRect(scaledRectForGID(gid, m_fContentScaleFactor));
    setupTileSprite(tile, pos, gid);
    tile->setAtlasIndex(index);
    tile->setDirty(true);
    tile->updateTransform();
    m_pTiles[z] = gid;
}

// Returns the cell's sprite, creating it on the first request; later calls find it by its tag.
// Null means an outside position, an empty cell or a tile that is not drawn. The caller gets a
// borrowed pointer.
GXSprite* GXTMXLayer::tileAt(const GXPoint& pos)
{
    unsigned int z = 0, index = 0;
    if (!zFor(pos, &z))
        return nullptr;
    unsigned int gid = m_pTiles[z] & kGXFlippedMask;
    if (gid == 0)
        return nullptr;
    if (auto* tile = dynamic_cast<GXSprite*>(getChildByTag(static_cast<int>(z))))
        return tile;
    if (!atlasIndexForExistantZ(z, &index))
        return nullptr; // the tile has no quad to take over
    auto* tile = new GXSprite();
    tile->initWithTexture(getTexture(), scaledRectForGID(gid, mapContentScale()), false);
    tile->setBatchNode(this);
    tile->setPosition(positionAt(pos));
    tile->setVertexZ(static_cast<float>(vertexZForPos(pos)));
    tile->setAnchorPoint(GXPoint(0, 0));
    tile->setOpacity(m_cOpacity);
    // The sprite adopts the quad already in the atlas; inserting another would draw the tile twice
    // and put the index array out of step.
    addSpriteWithoutQuad(tile, index, static_cast<int>(z));
    tile->setAtlasIndex(index);
    tile->release();
    return tile;
}

unsigned int GXTMXLayer::tileGIDAt(const GXPoint& pos) { return tileGIDAt(pos, nullptr); }

// Splits the stored value into the bare GID, which is returned, and the flip flags. Outside the
// layer both are 0.
unsigned int GXTMXLayer::tileGIDAt(const GXPoint& pos, gxTMXTileFlags_* flags)
{
    unsigned int z = 0;
    std::uint32_t tile = zFor(pos, &z) ? m_pTiles[z] : 0;
    if (flags)
        *flags = static_cast<gxTMXTileFlags_>(tile & kGXFlipedAll);
    return tile & kGXFlippedMask;
}

void GXTMXLayer::setTileGID(unsigned int gid, const GXPoint& pos)
{
    setTileGID(gid, pos, static_cast<gxTMXTileFlags_>(0));
}

// Chooses between removing, inserting and updating. Flip bits inside gid are masked off; only
// those in flags count.
void GXTMXLayer::setTileGID(unsigned int gid, const GXPoint& pos, gxTMXTileFlags_ flags)
{
    unsigned int z = 0, index = 0;
    if (!zFor(pos, &z))
        return;
    gxTMXTileFlags_ currentFlags;
    unsigned int currentGID = tileGIDAt(pos, &currentFlags);
    if (currentGID == gid && currentFlags == flags)
        return;
    unsigned int gidAndFlags = (gid & kGXFlippedMask) | (flags & kGXFlipedAll);
    if (gid == 0 || !drawsGID(gidAndFlags)) {
        removeTileAt(pos);
        // Has to come after removeTileAt, which writes 0 to the cell.
        m_pTiles[z] = gid == 0 ? 0 : gidAndFlags; // kept for tileGIDAt, drawn by no quad
        return;
    }
    // A cell can hold a GID and still have no quad, if its earlier GID could not be drawn; it then
    // needs an insertion like an empty one.
    if (currentGID == 0 || !atlasIndexForExistantZ(z, &index))
        return insertTileForGID(gidAndFlags, pos);
    // A cell whose sprite was handed out is changed through that sprite, so the caller's pointer
    // shows the new tile. Otherwise the scratch sprite rewrites the quad.
    auto* sprite = dynamic_cast<GXSprite*>(getChildByTag(static_cast<int>(z)));
    if (!sprite)
        return updateTileForGID(gidAndFlags, pos);
    GXRect rect = scaledRectForGID(gid, mapContentScale());
    sprite->setTextureRect(rect, false, rect.size);
    if (flags)
        setupTileSprite(sprite, pos, gidAndFlags);
    m_pTiles[z] = gidAndFlags;
}

void GXTMXLayer::removeTileAt(const GXPoint& pos)
{
    unsigned int z = 0, index = 0;
    if (!zFor(pos, &z) || m_pTiles[z] == 0)
        return;
    m_pTiles[z] = 0;
    if (!atlasIndexForExistantZ(z, &index))
        return;
    // Erased before the final shift, which computes the children's indices from this array.
    m_atlasIndexArray.erase(m_atlasIndexArray.begin() + index);
    if (auto* sprite = dynamic_cast<GXSprite*>(getChildByTag(static_cast<int>(z)))) {
        sprite->setAtlasIndex(index);
        removeSpriteFromAtlas(sprite);
        // Calls the base class on purpose: the layer's own removeChild would erase the entry at
        // this index again, which by now belongs to the next tile.
        GXNode::removeChild(sprite, true);
    } else {
        getTextureAtlas()->removeQuadAtIndex(index);
    }
    shiftChildAtlasIndices(index, -1);
}

// Works backwards from the sprite: its atlas index leads to the cell number, and that cell is
// emptied. This is why the children's indices must be renewed after each insertion or removal.
// Nodes that are not sprites of this layer are ignored.
void GXTMXLayer::removeChild(GXNode* child, bool cleanup)
{
    auto* sprite = dynamic_cast<GXSprite*>(child);
    if (!sprite || !m_pChildren || !m_pChildren->containsObject(sprite))
        return;
    // Read now, because the sprite may be gone after the base class has removed it.
    unsigned int index = sprite->getAtlasIndex();
    if (index < m_atlasIndexArray.size()) {
        unsigned int z = m_atlasIndexArray[index];
        if (m_pTiles)
            m_pTiles[z] = 0;
        m_atlasIndexArray.erase(m_atlasIndexArray.begin() + index);
        removeSpriteFromAtlas(sprite);
    }
    GXNode::removeChild(sprite, cleanup);
    shiftChildAtlasIndices(index, -1);
}

GXString* GXTMXLayer::propertyNamed(const char* name)
{
    return m_pProperties && name ? dynamic_cast<GXString*>(m_pProperties->objectForKey(std::string(name))) : nullptr;
}

// ---- map

GXTMXTiledMap::~GXTMXTiledMap()
{
    if (m_pObjectGroups)
        m_pObjectGroups->release();
    if (m_pProperties)
        m_pProperties->release();
    if (m_pTileProperties)
        m_pTileProperties->release();
}

GXTMXTiledMap* GXTMXTiledMap::create(const char* tmxFile)
{
    auto* map = new GXTMXTiledMap();
    return gxKeepIfInitialised(map, map->initWithTMXFile(tmxFile));
}

GXTMXTiledMap* GXTMXTiledMap::createWithXML(const char* tmxString, const char* resourcePath)
{
    auto* map = new GXTMXTiledMap();
    return gxKeepIfInitialised(map, map->initWithXML(tmxString, resourcePath));
}

bool GXTMXTiledMap::initWithTMXFile(const char* tmxFile)
{
    if (!tmxFile || !*tmxFile)
        return false;
    // buildWithMapInfo only ever enlarges the content size, so it has to start from zero.
    setContentSize(GXSizeZero);
    GXTMXMapInfo* mapInfo = GXTMXMapInfo::formatWithTMXFile(tmxFile);
    if (!mapInfo)
        return false;
    buildWithMapInfo(mapInfo);
    return true;
}

bool GXTMXTiledMap::initWithXML(const char* tmxString, const char* resourcePath)
{
    setContentSize(GXSizeZero);
    GXTMXMapInfo* mapInfo = GXTMXMapInfo::formatWithXML(tmxString, resourcePath);
    if (!mapInfo)
        return false;
    buildWithMapInfo(mapInfo);
    return true;
}

void GXTMXTiledMap::setObjectGroups(GXArray* groups) { replaceRetained(m_pObjectGroups, groups); }
void GXTMXTiledMap::setProperties(GXDictionary* properties) { replaceRetained(m_pProperties, properties); }

// Takes over the map's values and adds its layers in file order. The content size ends up as the
// largest width and the largest height among the added layers.
void GXTMXTiledMap::buildWithMapInfo(GXTMXMapInfo* mapInfo)
{
    m_tMapSize = mapInfo->getMapSize();
    m_tTileSize = mapInfo->getTileSize();
    m_nMapOrientation = mapInfo->getOrientation();
    setObjectGroups(mapInfo->getObjectGroups());
    setProperties(mapInfo->getProperties());
    replaceRetained(m_pTileProperties, mapInfo->getTileProperties());
    int index = 0;
    for (GXObject* o : *mapInfo->getLayers()) {
        auto* layerInfo = static_cast<GXTMXLayerInfo*>(o);
        // Hidden layers are never created, so layerNamed cannot find them. They use up no index
        // either: with the middle one of three hidden, the other two get order and tag 0 and 1.
        if (!layerInfo->m_bVisible)
            continue;
        GXTMXLayer* layer = parseLayer(layerInfo, mapInfo);
        if (!layer)
            continue;
        GXNode::addChild(layer, index, index);
        ++index;
        const GXSize& childSize = layer->getContentSize();
        GXSize current = getContentSize();
        setContentSize(GXSize(std::max(current.width, childSize.width), std::max(current.height, childSize.height)));
    }
}

// Returns the last tileset that some tile of the layer reaches, which relies on tilesets being
// listed by rising first GID. With first GIDs 1 and 101, a layer holding 5 and 120 gets the
// second, and drawsGID then turns 5 away. A layer of empty cells gets null.
GXTMXTilesetInfo* GXTMXTiledMap::tilesetForLayer(GXTMXLayerInfo* layerInfo, GXTMXMapInfo* mapInfo)
{
    GXArray* tilesets = mapInfo->getTilesets();
    if (!tilesets || !layerInfo->m_pTiles)
        return nullptr;
    const int w = static_cast<int>(layerInfo->m_tLayerSize.width), h = static_cast<int>(layerInfo->m_tLayerSize.height);
    for (unsigned int i = tilesets->count(); i-- > 0;) {
        auto* tileset = static_cast<GXTMXTilesetInfo*>(tilesets->objectAtIndex(i));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                unsigned int gid = layerInfo->m_pTiles[x + y * w];
                // Without the mask, a flipped tile's high flag bits would make it reach every
                // tileset.
                if (gid != 0 && (gid & kGXFlippedMask) >= tileset->m_uFirstGid)
                    return tileset;
            }
    }
    return nullptr;
}

GXTMXLayer* GXTMXTiledMap::parseLayer(GXTMXLayerInfo* layerInfo, GXTMXMapInfo* mapInfo)
{
    GXTMXLayer* layer = GXTMXLayer::create(tilesetForLayer(layerInfo, mapInfo), layerInfo, mapInfo);
    if (!layer)
        return nullptr;
    // Separate from create, as it needs the texture and tileset which initialisation has put in
    // place.
    layer->setupTiles();
    return layer;
}

// Returns the first match in child order. The cast skips other kinds of node that may have been
// added to the map.
GXTMXLayer* GXTMXTiledMap::layerNamed(const char* layerName)
{
    if (!layerName || !m_pChildren)
        return nullptr;
    for (GXObject* o : *m_pChildren) {
        auto* layer = dynamic_cast<GXTMXLayer*>(o);
        if (layer && layer->getLayerName() == layerName)
            return layer;
    }
    return nullptr;
}

GXTMXObjectGroup* GXTMXTiledMap::objectGroupNamed(const char* groupName)
{
    if (!groupName || !m_pObjectGroups)
        return nullptr;
    for (GXObject* o : *m_pObjectGroups) {
        auto* group = static_cast<GXTMXObjectGroup*>(o);
        if (group->getGroupName() == groupName)
            return group;
    }
    return nullptr;
}

GXString* GXTMXTiledMap::propertyNamed(const char* name)
{
    return m_pProperties && name ? dynamic_cast<GXString*>(m_pProperties->objectForKey(std::string(name))) : nullptr;
}

// The number is used as key just as given, so it should be a bare GID such as tileGIDAt returns.
// Null if the tile has no properties.
GXDictionary* GXTMXTiledMap::propertiesForGID(int gid)
{
    return m_pTileProperties ? dynamic_cast<GXDictionary*>(m_pTileProperties->objectForKey(gid)) : nullptr;
}

} // namespace gx
