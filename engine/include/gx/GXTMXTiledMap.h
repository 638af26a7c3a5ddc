/*
 * Turns a parsed GXTMXMapInfo into nodes: the map picks a tileset for a layer record, makes a
 * GXTMXLayer from the two, and keeps object groups and properties for lookup by name or GID. A
 * layer holds two views of its tiles: the GID array m_pTiles with one entry per cell, and the
 * atlas quads with their cell numbers in m_atlasIndexArray. Edits through setTileGID or
 * removeTileAt have to keep both in step, along with the atlas indices of sprites handed out by
 * tileAt. releaseMap ends editing, so call it after the last change.
 */
#pragma once
// Tile maps built from TMX descriptions: GXTMXTiledMap holds one GXTMXLayer
// child per visible layer (z-order and tag count the visible layers from 0)
// with the map's object groups and properties. A layer is a sprite batch
// node drawing every tile of one tileset texture as one quad; a tile gets a
// sprite of its own only when asked for (tileAt). Tile coordinates count
// columns from the left and rows from the top; operations on coordinates
// outside the layer, or after releaseMap, read as empty and change nothing.

#include "gx/GXSpriteBatchNode.h"
#include "gx/GXTMXXMLParser.h"

#include <cstdint>
#include <vector>

namespace gx {

class GXSprite;

class GXTMXLayer : public GXSpriteBatchNode {
public:
    GXTMXLayer() = default;
    ~GXTMXLayer() override;

    static GXTMXLayer* create(GXTMXTilesetInfo* tilesetInfo, GXTMXLayerInfo* layerInfo, GXTMXMapInfo* mapInfo);
    bool initWithTilesetInfo(GXTMXTilesetInfo* tilesetInfo, GXTMXLayerInfo* layerInfo, GXTMXMapInfo* mapInfo);
    void setupTiles();
    void releaseMap();

    GXSprite* tileAt(const GXPoint& tileCoordinate);
    unsigned int tileGIDAt(const GXPoint& tileCoordinate);
    // Flip bits can be combined, so test the returned flags bit by bit: horizontal plus diagonal
    // is 0xA0000000, which equals none of the named flags.
    unsigned int tileGIDAt(const GXPoint& tileCoordinate, gxTMXTileFlags_* flags);
    void setTileGID(unsigned int gid, const GXPoint& tileCoordinate);
    void setTileGID(unsigned int gid, const GXPoint& tileCoordinate, gxTMXTileFlags_ flags);
    void removeTileAt(const GXPoint& tileCoordinate);
    GXPoint positionAt(const GXPoint& tileCoordinate);
    GXString* propertyNamed(const char* propertyName);

    // Tiles are added only through the tile operations.
    void addChild(GXNode*, int, int) override {}
    void removeChild(GXNode* child, bool cleanup) override;
    std::string getType() const override { return "GXTMXLayer"; }

    virtual const GXSize& getLayerSize() const { return m_tLayerSize; }
    // Changes the stored size only. The width is a factor in every cell number, so with tiles in
    // place a new width makes coordinates mean other cells: (3, 2) is cell 23 at width 10 but cell
    // 19 at width 8.
    virtual void setLayerSize(const GXSize& size) { m_tLayerSize = size; }
    virtual const GXSize& getMapTileSize() const { return m_tMapTileSize; }
    virtual void setMapTileSize(const GXSize& size) { m_tMapTileSize = size; }
    virtual std::uint32_t* getTiles() const { return m_pTiles; }
    // Stores the pointer as it is: the former array is not freed and the quads are not rebuilt.
    virtual void setTiles(std::uint32_t* tiles) { m_pTiles = tiles; }
    virtual GXTMXTilesetInfo* getTileSet() const { return m_pTileSet; }
    virtual void setTileSet(GXTMXTilesetInfo* tileset);
    virtual unsigned int getLayerOrientation() const { return m_uLayerOrientation; }
    virtual void setLayerOrientation(unsigned int orientation) { m_uLayerOrientation = orientation; }
    virtual GXDictionary* getProperties() const { return m_pProperties; }
    virtual void setProperties(GXDictionary* properties);
    const std::string& getLayerName() const { return m_sLayerName; }
    void setLayerName(const std::string& name) { m_sLayerName = name; }
    unsigned int getMinGID() const { return m_uMinGID; }
    unsigned int getMaxGID() const { return m_uMaxGID; }
    // The z (x + y x width) drawn by each quad of the atlas, in quad order.
    const std::vector<unsigned int>& getAtlasIndexArray() const { return m_atlasIndexArray; }

private:
    void takeTiles(GXTMXLayerInfo* layerInfo);
    // False means the coordinate has no cell; z must not be used then.
    bool zFor(const GXPoint& pos, unsigned int* z) const;
    GXPoint calculateLayerOffset(const GXPoint& offset) const;
    bool drawsGID(unsigned int gid) const;
    GXRect scaledRectForGID(unsigned int gid, float scale) const;
    void parseInternalProperties();
    GXSprite* reusedTileWithRect(const GXRect& rect);
    void setupTileSprite(GXSprite* sprite, const GXPoint& pos, unsigned int gid);
    int vertexZForPos(const GXPoint& pos) const;
    // Appending puts the quad last, which suits only a walk through the cells in rising z; a tile
    // added later needs insertTileForGID, and a cell that already has a quad needs
    // updateTileForGID.
    void appendTileForGID(unsigned int gid, const GXPoint& pos);
    void insertTileForGID(unsigned int gid, const GXPoint& pos);
    void updateTileForGID(unsigned int gid, const GXPoint& pos);
    // Empty cells have no quad, so a quad's index is usually smaller than its z and has to be
    // looked up. The index is valid only when the result is true.
    bool atlasIndexForExistantZ(unsigned int z, unsigned int* index) const;
    // Finds the place that keeps quads in rising z: with quads for cells 0, 4 and 9, a new cell 5
    // goes to index 2 and the quad of cell 9 moves to 3.
    unsigned int atlasIndexForNewZ(unsigned int z) const;
    // Sprites made by tileAt remember their quad's index, so one quad added or removed before them
    // must move that index by +1 or -1, or they would write into a neighbour's quad.
    void shiftChildAtlasIndices(unsigned int from, int delta);

    GXSize m_tLayerSize;
    GXSize m_tMapTileSize;
    std::uint32_t* m_pTiles = nullptr;
    GXTMXTilesetInfo* m_pTileSet = nullptr;
    unsigned int m_uLayerOrientation = 0;
    GXDictionary* m_pProperties = nullptr;
    std::string m_sLayerName;
    unsigned char m_cOpacity = 255;
    unsigned int m_uMinGID = 0;
    unsigned int m_uMaxGID = 0;
    int m_nVertexZvalue = 0;
    bool m_bUseAutomaticVertexZ = false;
    // One working sprite serves for many quads in turn, so its state has to be set anew for each
    // tile and its pointer must not be kept as a tile.
    GXSprite* m_pReusedTile = nullptr;
    std::vector<unsigned int> m_atlasIndexArray;
    float m_fContentScaleFactor = 1;
};

// The layers have no member of their own here: they exist only as child nodes, so taking a child
// away takes the layer from the map.
class GXTMXTiledMap : public GXNode {
public:
    GXTMXTiledMap() = default;
    ~GXTMXTiledMap() override;

    static GXTMXTiledMap* create(const char* tmxFile);
    static GXTMXTiledMap* createWithXML(const char* tmxString, const char* resourcePath);
    bool initWithTMXFile(const char* tmxFile);
    bool initWithXML(const char* tmxString, const char* resourcePath);

    // A layer hidden in the map file has no node, so its name finds nothing here.
    GXTMXLayer* layerNamed(const char* layerName);
    GXTMXObjectGroup* objectGroupNamed(const char* groupName);
    GXString* propertyNamed(const char* propertyName);
    // Pass the GID without flip bits (gid & kGXFlippedMask): a value with the horizontal bit
    // 0x80000000 does not fit a positive int.
    GXDictionary* propertiesForGID(int gid);
    std::string getType() const override { return "GXTMXTiledMap"; }

    virtual const GXSize& getMapSize() const { return m_tMapSize; }
    virtual void setMapSize(const GXSize& size) { m_tMapSize = size; }
    virtual const GXSize& getTileSize() const { return m_tTileSize; }
    virtual void setTileSize(const GXSize& size) { m_tTileSize = size; }
    virtual int getMapOrientation() const { return m_nMapOrientation; }
    virtual void setMapOrientation(int orientation) { m_nMapOrientation = orientation; }
    virtual GXArray* getObjectGroups() const { return m_pObjectGroups; }
    virtual void setObjectGroups(GXArray* groups);
    virtual GXDictionary* getProperties() const { return m_pProperties; }
    virtual void setProperties(GXDictionary* properties);

private:
    void buildWithMapInfo(GXTMXMapInfo* mapInfo);
    GXTMXLayer* parseLayer(GXTMXLayerInfo* layerInfo, GXTMXMapInfo* mapInfo);
    // A GID belongs to the tileset with the highest first GID not above it: with first GIDs 1 and
    // 101, a layer using GID 120 needs the second. One layer draws one texture, so its tiles
    // should all come from that tileset.
    GXTMXTilesetInfo* tilesetForLayer(GXTMXLayerInfo* layerInfo, GXTMXMapInfo* mapInfo);

    GXSize m_tMapSize;
    GXSize m_tTileSize;
    int m_nMapOrientation = 0;
    GXArray* m_pObjectGroups = nullptr;
    GXDictionary* m_pProperties = nullptr;
    GXDictionary* m_pTileProperties = nullptr;
};

} // namespace gx
