/*
 * Reads the XML as a stream of events: GXTMXMapInfo is its own SAX delegate, and startElement,
 * textHandler and endElement fill its records while the parser runs. The callbacks see one element
 * at a time, so the context lives in members: which element owns the next property, the tile's
 * GID, the layer encoding and the text gathered so far. Layer data is complete only at its closing
 * tag, where endData decodes it. An external tileset is read by a nested parse into the same
 * object, so that state must survive the nesting.
 */
#pragma once
// Reading TMX tile maps (the Tiled editor's XML format) into plain records:
// the map's size, tile size and orientation, its layers with decoded tile
// data (base64, optionally zlib or gzip), tilesets (inline or external),
// object groups and their objects, and the properties of map, layers,
// groups, objects and tiles. A file that is not XML, or whose layer data
// does not decode to exactly width x height tiles, is refused: the create
// operations return null and the init operations false.

#include "gx/GXArray.h"
#include "gx/GXDictionary.h"
#include "gx/GXGeometry.h"
#include "gx/GXSAXParser.h"

#include <cstdint>
#include <string>

namespace gx {

// These are bits to be combined, and None is itself a bit with value 1, not 0. Base64 with zlib is
// 2 | 8 = 10, so test single bits instead of comparing the whole value.
enum {
    TMXLayerAttribNone = 1 << 0,
    TMXLayerAttribBase64 = 1 << 1,
    TMXLayerAttribGzip = 1 << 2,
    TMXLayerAttribZlib = 1 << 3
};
// Plain numbers, not bits: one parent is current at a time.
enum {
    TMXPropertyNone = 0,
    TMXPropertyMap = 1,
    TMXPropertyLayer = 2,
    TMXPropertyObjectGroup = 3,
    TMXPropertyObject = 4,
    TMXPropertyTile = 5,
};
enum { GXTMXOrientationOrtho = 0, GXTMXOrientationHex = 1, GXTMXOrientationIso = 2 };
// The top three bits of a 32-bit GID hold the flips and the lower 29 the tile: 0x80000005 is tile
// 5 flipped horizontally. Despite its name, kGXFlippedMask keeps the tile number and clears the
// flips (0x80000005 & 0x1FFFFFFF = 5); kGXFlipedAll selects the flips. The fixed unsigned type
// lets the enum hold any combination.
enum gxTMXTileFlags_ : std::uint32_t {
    kGXTMXTileHorizontalFlag = 0x80000000u,
    kGXTMXTileVerticalFlag = 0x40000000u,
    kGXTMXTileDiagonalFlag = 0x20000000u,
    kGXFlipedAll = 0xE0000000u,
    kGXFlippedMask = 0x1FFFFFFFu,
};

class GXTMXLayerInfo : public GXObject {
public:
    GXTMXLayerInfo();
    ~GXTMXLayerInfo() override;
    virtual GXDictionary* getProperties() { return m_pProperties; }
    virtual void setProperties(GXDictionary* properties);

    std::string m_sName;
    GXSize m_tLayerSize;
    std::uint32_t* m_pTiles = nullptr; // new[]; width x height GIDs, rows from the top
    bool m_bVisible = true;
    unsigned char m_cOpacity = 255;
    // Tells whether this record owns m_pTiles. Code that hands the array to another owner must
    // clear it, or the new[] block would be freed twice.
    bool m_bOwnTiles = true;
    // Before a GID is counted the minimum lies above the maximum (100000 against 0), which marks
    // an empty range; GIDs 5 and 9 turn it into 5 to 9.
    unsigned int m_uMinGID = 100000;
    unsigned int m_uMaxGID = 0;
    GXPoint m_tOffset;

private:
    GXDictionary* m_pProperties;
};

class GXTMXTilesetInfo : public GXObject {
public:
    // The tile's rectangle in the tileset image, in pixels; empty when the
    // image holds no whole tile.
    GXRect rectForGID(unsigned int gid) const;

    std::string m_sName;
    // A GID minus this is the tile's index in the image, counted from 0: with first GID 101, GID
    // 120 is tile 19.
    unsigned int m_uFirstGid = 0;
    GXSize m_tTileSize;
    // Spacing lies between neighbouring tiles, the margin around the whole sheet. With 32-pixel
    // tiles, margin 1 and spacing 2, column 2 starts at x = 1 + 2 x 34 = 69.
    unsigned int m_uSpacing = 0;
    unsigned int m_uMargin = 0;
    std::string m_sSourceImage;
    // Needed before rectForGID is called, since the width decides how many tiles make up a row.
    GXSize m_tImageSize;
};

class GXTMXObjectGroup : public GXObject {
public:
    GXTMXObjectGroup();
    ~GXTMXObjectGroup() override;
    virtual const GXPoint& getPositionOffset() const { return m_tPositionOffset; }
    virtual void setPositionOffset(const GXPoint& offset) { m_tPositionOffset = offset; }
    virtual GXDictionary* getProperties() { return m_pProperties; }
    virtual void setProperties(GXDictionary* properties);
    virtual GXArray* getObjects() { return m_pObjects; }
    virtual void setObjects(GXArray* objects);
    const std::string& getGroupName() const { return m_sGroupName; }
    void setGroupName(const std::string& name) { m_sGroupName = name; }

    // An object is a dictionary of its attributes and properties, not a typed record, so its name
    // is looked up as an entry like the others.
    GXDictionary* objectNamed(const char* name);
    GXString* propertyNamed(const char* name);

private:
    GXPoint m_tPositionOffset;
    // Neither this pointer nor m_pObjects has an initialiser, so a constructor must set both
    // before a getter or setter reads them.
    GXDictionary* m_pProperties;
    GXArray* m_pObjects;
    std::string m_sGroupName;
};

class GXTMXMapInfo : public GXObject, public GXSAXDelegator {
public:
    GXTMXMapInfo();
    ~GXTMXMapInfo() override;

    static GXTMXMapInfo* formatWithTMXFile(const char* tmxFile);
    // A string has no location of its own, so resourcePath supplies the base for the relative
    // image and tileset names in it.
    static GXTMXMapInfo* formatWithXML(const char* tmxString, const char* resourcePath);
    bool initWithTMXFile(const char* tmxFile);
    bool initWithXML(const char* tmxString, const char* resourcePath);
    bool parseXMLFile(const char* xmlFilename);
    bool parseXMLString(const char* xmlString);

    void startElement(void* ctx, const char* name, const char** atts) override;
    void endElement(void* ctx, const char* name) override;
    // A SAX parser may deliver one text in several pieces and without a closing zero, so pieces
    // have to be appended by len, not copied as whole strings.
    void textHandler(void* ctx, const char* ch, int len) override;
    void errorHandler(void*, const std::string&) override {}

    virtual int getOrientation() const { return m_nOrientation; }
    virtual void setOrientation(int orientation) { m_nOrientation = orientation; }
    virtual const GXSize& getMapSize() const { return m_tMapSize; }
    virtual void setMapSize(const GXSize& size) { m_tMapSize = size; }
    virtual const GXSize& getTileSize() const { return m_tTileSize; }
    virtual void setTileSize(const GXSize& size) { m_tTileSize = size; }
    virtual GXArray* getLayers() { return m_pLayers; }
    virtual void setLayers(GXArray* layers);
    virtual GXArray* getTilesets() { return m_pTilesets; }
    virtual void setTilesets(GXArray* tilesets);
    virtual GXArray* getObjectGroups() { return m_pObjectGroups; }
    virtual void setObjectGroups(GXArray* groups);
    virtual int getParentElement() const { return m_nParentElement; }
    virtual void setParentElement(int element) { m_nParentElement = element; }
    // Has meaning only while the parent element is TMXPropertyTile.
    virtual unsigned int getParentGID() const { return m_uParentGID; }
    virtual void setParentGID(unsigned int gid) { m_uParentGID = gid; }
    virtual int getLayerAttribs() const { return m_nLayerAttribs; }
    virtual void setLayerAttribs(int attribs) { m_nLayerAttribs = attribs; }
    virtual bool getStoringCharacters() const { return m_bStoringCharacters; }
    virtual void setStoringCharacters(bool storing) { m_bStoringCharacters = storing; }
    virtual GXDictionary* getProperties() { return m_pProperties; }
    virtual void setProperties(GXDictionary* properties);

    const std::string& getTMXFileName() const { return m_sTMXFileName; }
    void setTMXFileName(const std::string& name) { m_sTMXFileName = name; }
    const std::string& getCurrentString() const { return m_sCurrentString; }
    void setCurrentString(const std::string& s) { m_sCurrentString = s; }
    GXDictionary* getTileProperties() { return m_pTileProperties; }
    void setTileProperties(GXDictionary* properties);
    // Why the last parse was refused (empty after a good one).
    const std::string& getError() const { return m_sError; }

private:
    void internalInit(const char* tmxFileName, const char* resourcePath);
    std::string resolvePath(const std::string& source, bool slashAfterResources) const;
    // The struct is named for the first time inside this parameter list, which declares it in
    // namespace gx; its definition must be in that namespace to match.
    void startMap(const struct TMXAttributes& a);
    void startTileset(const struct TMXAttributes& a);
    // Tile ids in the file count from 0 within their tileset, so the GID is the id plus
    // m_uCurrentFirstGID: 19 + 101 = 120.
    void startTile(const struct TMXAttributes& a);
    void startLayer(const struct TMXAttributes& a);
    void startObjectGroup(const struct TMXAttributes& a);
    void startImage(const struct TMXAttributes& a);
    void startData(const struct TMXAttributes& a);
    void startObject(const struct TMXAttributes& a);
    void startPolygon(const struct TMXAttributes& a);
    void startProperty(const struct TMXAttributes& a);
    // The order is fixed: base64 first, then decompression, then the length check. Each GID takes
    // 4 bytes, so a 10 x 5 layer must come to exactly 200 bytes.
    void endData();
    // The SAX callbacks return nothing, so a failure is noted in m_sError for the parse operation
    // to report afterwards.
    void refuse(const std::string& why);

    int m_nOrientation = 0;
    GXSize m_tMapSize;
    GXSize m_tTileSize;
    GXArray* m_pLayers = nullptr;
    GXArray* m_pTilesets = nullptr;
    GXArray* m_pObjectGroups = nullptr;
    int m_nParentElement = 0;
    unsigned int m_uParentGID = 0;
    int m_nLayerAttribs = TMXLayerAttribNone;
    bool m_bStoringCharacters = false;
    GXDictionary* m_pProperties = nullptr;
    std::string m_sTMXFileName;
    std::string m_sResources;
    std::string m_sCurrentString;
    GXDictionary* m_pTileProperties = nullptr;
    // The first GID stands in the map's tileset element, not in the external tileset file, so it
    // has to be remembered while that file is read.
    unsigned int m_uCurrentFirstGID = 0;
    // Above 0 while an external tileset is being read, which tells a nested parse from the map's
    // own.
    int m_nExternalDepth = 0;
    std::string m_sError;
};

} // namespace gx
