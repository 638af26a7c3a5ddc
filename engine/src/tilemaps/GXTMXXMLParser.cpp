/*
 * Builds a tile map description from TMX XML, read from a file or from memory. The XML parser
 * calls back as elements open and close: startElement hands each to a handler that appends a
 * layer, tileset or object group, and nested elements attach to the last entry appended, so
 * document order matters. m_nParentElement remembers which element a property belongs to. Text
 * inside encoded layer data is gathered piece by piece and decoded into tile GIDs when the data
 * element closes. The first refusal is kept in m_sError; later elements are then ignored and the
 * parse returns false.
 */
#include "gx/GXTMXXMLParser.h"

#include "gx/GXFileUtils.h"
#include "gx/GXLog.h"
#include "gx/GXPointMath.h"
#include "gx/GXString.h"
#include "gx/ZipUtils.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <sstream>

namespace gx {

// Copies one start tag's attributes, so references returned by text() stay good while the handler
// runs, even through the nested parse in startTileset.
struct TMXAttributes {
    std::map<std::string, std::string> values;
    explicit TMXAttributes(const char** atts)
    {
        // The list alternates name and value and ends with a null. If a name is repeated, the last
        // value wins.
        for (int i = 0; atts && atts[i] && atts[i + 1]; i += 2)
            values[atts[i]] = atts[i + 1];
    }
    // Absent attributes read as empty text, so numbers read as 0.
    const std::string& text(const char* name) const
    {
        // Static because text() returns a reference, which must outlive the call when the
        // attribute is absent.
        static const std::string empty;
        auto it = values.find(name);
        return it == values.end() ? empty : it->second;
    }
    // Out of int's range reads as its nearest end (atoi's overflow is undefined).
    int integer(const char* name) const
    {
        // Parsing stops at the first character that is not part of a whole number, so "12.7" reads
        // as 12.
        const long value = std::strtol(text(name).c_str(), nullptr, 10);
        return static_cast<int>(std::clamp<long>(value, INT_MIN, INT_MAX));
    }
    // A minus sign wraps: "-1" reads as 4294967295, so the upper limits on spacing and margin in
    // startTileset refuse it too.
    unsigned int unsignedInt(const char* name) const
    {
        return static_cast<unsigned int>(std::strtoul(text(name).c_str(), nullptr, 10));
    }
    float real(const char* name) const { return static_cast<float>(std::atof(text(name).c_str())); }
    // A number within [-limit, limit]; NaN and the infinities are not.
    bool within(const char* name, double limit) const
    {
        const double value = std::atof(text(name).c_str());
        return std::isfinite(value) && std::fabs(value) <= limit;
    }
};

namespace {

// 16777216 tiles take 67108864 bytes at four bytes each, so endData's byte count fits an unsigned
// int.
constexpr double kMaxLayerTiles = 1 << 24;
// Positions and sizes in pixels, far beyond any map and well inside int.
constexpr double kMaxPixels = 1 << 24;
constexpr double kMaxTileSide = 1 << 12;

// A whole number of pixels held to the range above.
int pixels(const std::string& text)
{
    // Clamped as a long before the narrowing cast. A result plus a group offset of at most
    // 16777216 still fits an int.
    const long value = std::strtol(text.c_str(), nullptr, 10);
    return static_cast<int>(std::clamp<long>(value, -static_cast<long>(kMaxPixels), static_cast<long>(kMaxPixels)));
}
// Stops a tileset file that names itself as its source from recursing without end. Four nested
// files are read; a fifth level is refused.
constexpr int kMaxExternalDepth = 4;

// Retains the new value before releasing the old one, so setting a field to the object it already
// holds does not destroy it. Null simply clears the field.
template <class T>
void replaceParsed(T*& field, T* value)
{
    if (value)
        value->retain();
    if (field)
        field->release();
    field = value;
}

std::string decimal(int value)
{
    // The longest int, -2147483648, needs 11 characters and a terminator.
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    return text;
}

// Finds the object opened most recently, to which polygons and properties belong. Gives null when
// there is no group or the last group is still empty. The caller gets no reference of its own.
GXDictionary* lastObjectOf(GXArray* groups)
{
    if (!groups || groups->count() == 0)
        return nullptr;
    // The casts are unchecked: the arrays must hold only object groups and dictionaries, as the
    // start handlers put there.
    auto* group = static_cast<GXTMXObjectGroup*>(groups->lastObject());
    GXArray* objects = group->getObjects();
    return objects && objects->count() ? static_cast<GXDictionary*>(objects->lastObject()) : nullptr;
}

} // namespace

// ---- records

GXTMXLayerInfo::GXTMXLayerInfo() : m_pProperties(new GXDictionary()) {}

GXTMXLayerInfo::~GXTMXLayerInfo()
{
    if (m_pProperties)
        m_pProperties->release();
    // Clearing m_bOwnTiles leaves the array to whoever else holds the pointer; while it is set,
    // the array must have come from new[].
    if (m_bOwnTiles)
        delete[] m_pTiles;
}

void GXTMXLayerInfo::setProperties(GXDictionary* properties) { replaceParsed(m_pProperties, properties); }

// Finds a tile's rectangle in the tileset image, counting row by row from the first GID. The gid
// must not be below m_uFirstGid, or the unsigned subtraction wraps. startImage records only the
// image path, so m_tImageSize has to be set before this is called.
GXRect GXTMXTilesetInfo::rectForGID(unsigned int gid) const
{
    unsigned int n = (gid & kGXFlippedMask) - m_uFirstGid;
    float step = m_tTileSize.width + m_uSpacing;
    // No gap follows the last column, so one spacing is added before dividing. With 32 pixel
    // tiles, spacing 2, margin 1 and an image 136 wide, (136 - 2 + 2) / 34 gives 4 columns. Float
    // arithmetic lets a margin wider than the image go negative, which ends in the empty
    // rectangle, instead of wrapping.
    int columns = step > 0 ? static_cast<int>((m_tImageSize.width - 2.f * m_uMargin + m_uSpacing) / step) : 0;
    if (columns <= 0)
        return GXRect(0, 0, 0, 0);
    GXRect rect;
    rect.size = m_tTileSize;
    // Continuing that example with first GID 1, gid 7 gives n = 6: column 2, row 1, so the origin
    // is 69, 35.
    rect.origin.x = static_cast<float>(n % columns) * step + m_uMargin;
    rect.origin.y = static_cast<float>(n / columns) * (m_tTileSize.height + m_uSpacing) + m_uMargin;
    return rect;
}

// Both containers exist from construction, so startObject and startProperty can add to them at
// once.
GXTMXObjectGroup::GXTMXObjectGroup() : m_pProperties(new GXDictionary()), m_pObjects(new GXArray()) {}

GXTMXObjectGroup::~GXTMXObjectGroup()
{
    m_pProperties->release();
    m_pObjects->release();
}

void GXTMXObjectGroup::setProperties(GXDictionary* properties) { replaceParsed(m_pProperties, properties); }
void GXTMXObjectGroup::setObjects(GXArray* objects) { replaceParsed(m_pObjects, objects); }

GXDictionary* GXTMXObjectGroup::objectNamed(const char* name)
{
    if (!m_pObjects || !name)
        return nullptr;
    // The first match in file order wins when names repeat. Entries that are not dictionaries, or
    // whose name is not a string, are passed over.
    for (GXObject* o : *m_pObjects) {
        auto* object = dynamic_cast<GXDictionary*>(o);
        auto* value = object ? dynamic_cast<GXString*>(object->objectForKey(std::string("name"))) : nullptr;
        if (value && value->getString() == name)
            return object;
    }
    return nullptr;
}

GXString* GXTMXObjectGroup::propertyNamed(const char* name)
{
    // A value of another type than GXString reads as null, like a null name.
    return m_pProperties && name ? dynamic_cast<GXString*>(m_pProperties->objectForKey(std::string(name))) : nullptr;
}

// ---- map description

GXTMXMapInfo::GXTMXMapInfo() = default;

GXTMXMapInfo::~GXTMXMapInfo()
{
    // Each field holds the reference its setter took. The casts give the braced list a single
    // element type.
    for (GXObject* o : {static_cast<GXObject*>(m_pLayers), static_cast<GXObject*>(m_pTilesets),
                        static_cast<GXObject*>(m_pObjectGroups), static_cast<GXObject*>(m_pProperties),
                        static_cast<GXObject*>(m_pTileProperties)})
        if (o)
            o->release();
}

GXTMXMapInfo* GXTMXMapInfo::formatWithTMXFile(const char* tmxFile)
{
    auto* info = new GXTMXMapInfo();
    return gxKeepIfInitialised(info, info->initWithTMXFile(tmxFile));
}

GXTMXMapInfo* GXTMXMapInfo::formatWithXML(const char* tmxString, const char* resourcePath)
{
    auto* info = new GXTMXMapInfo();
    return gxKeepIfInitialised(info, info->initWithXML(tmxString, resourcePath));
}

// Must run before parsing: the handlers use these arrays and dictionaries without testing for
// null. A nested tileset parse does not come through here, which is how it keeps what the map has
// gathered so far.
void GXTMXMapInfo::internalInit(const char* tmxFileName, const char* resourcePath)
{
    setLayers(GXArray::create());
    setTilesets(GXArray::create());
    setObjectGroups(GXArray::createWithCapacity(4));
    if (tmxFileName)
        m_sTMXFileName = GXFileUtils::sharedFileUtils()->fullPathForFilename(tmxFileName);
    if (resourcePath)
        m_sResources = resourcePath;
    // The setter retains the dictionary, so the reference from new is released here and the map's
    // own remains. The handlers do the same after adding to an array.
    auto* properties = new GXDictionary();
    setProperties(properties);
    properties->release();
    auto* tileProperties = new GXDictionary();
    setTileProperties(tileProperties);
    tileProperties->release();
    m_sCurrentString.clear();
    m_bStoringCharacters = false;
    m_nLayerAttribs = TMXLayerAttribNone;
    m_nParentElement = TMXPropertyNone;
    m_uCurrentFirstGID = 0;
    m_sError.clear();
}

bool GXTMXMapInfo::initWithTMXFile(const char* tmxFile)
{
    internalInit(tmxFile, nullptr);
    return parseXMLFile(m_sTMXFileName.c_str());
}

// No file name is set on this route, so relative paths are built from resourcePath.
bool GXTMXMapInfo::initWithXML(const char* tmxString, const char* resourcePath)
{
    internalInit(nullptr, resourcePath);
    return parseXMLString(tmxString);
}

// Also called by startTileset while an outer parse is running. Each call has its own parser but
// reports to the same map, so external tilesets land in the same array.
bool GXTMXMapInfo::parseXMLFile(const char* xmlFilename)
{
    GXSAXParser parser;
    if (!parser.init("UTF-8"))
        return false;
    parser.setDelegator(this);
    std::string full = GXFileUtils::sharedFileUtils()->fullPathForFilename(xmlFilename);
    bool ok = parser.parse(full.c_str());
    if (!ok && m_sError.empty())
        m_sError = "cannot parse " + full;
    // A refusal does not stop the parser, which can still report success on well-formed XML, so
    // m_sError is tested as well.
    return ok && m_sError.empty();
}

bool GXTMXMapInfo::parseXMLString(const char* xmlString)
{
    // Null or empty text fails before a parser is set up and leaves m_sError empty.
    if (!xmlString || !*xmlString)
        return false;
    GXSAXParser parser;
    if (!parser.init("UTF-8"))
        return false;
    parser.setDelegator(this);
    bool ok = parser.parse(xmlString, static_cast<unsigned int>(std::strlen(xmlString)));
    if (!ok && m_sError.empty())
        m_sError = "cannot parse the map text";
    return ok && m_sError.empty();
}

// Keeps and logs only the first reason, since later ones are often consequences of it. Returns
// nothing, so a handler can refuse and leave in one statement.
void GXTMXMapInfo::refuse(const std::string& why)
{
    if (m_sError.empty()) {
        m_sError = why;
        GXLog("TMX: %s", why.c_str());
    }
}

void GXTMXMapInfo::setLayers(GXArray* layers) { replaceParsed(m_pLayers, layers); }
void GXTMXMapInfo::setTilesets(GXArray* tilesets) { replaceParsed(m_pTilesets, tilesets); }
void GXTMXMapInfo::setObjectGroups(GXArray* groups) { replaceParsed(m_pObjectGroups, groups); }
void GXTMXMapInfo::setProperties(GXDictionary* properties) { replaceParsed(m_pProperties, properties); }
void GXTMXMapInfo::setTileProperties(GXDictionary* properties) { replaceParsed(m_pTileProperties, properties); }

// The map file's folder when the map came from a file with a folder, else the resource folder.
std::string GXTMXMapInfo::resolvePath(const std::string& source, bool slashAfterResources) const
{
    // The slash stays with the folder: "maps/town.tmx" and "ground.tsx" give "maps/ground.tsx". A
    // file name without a slash falls through to the resource folder.
    std::size_t slash = m_sTMXFileName.rfind('/');
    if (slash != std::string::npos)
        return m_sTMXFileName.substr(0, slash + 1) + source;
    if (!slashAfterResources || !m_sResources.empty())
        return m_sResources + "/" + source;
    return source;
}

void GXTMXMapInfo::startElement(void*, const char* name, const char** atts)
{
    // Events keep arriving after a refusal. Dropping them keeps handlers from working on a
    // half-built map, such as filling the previous layer with the data of a refused one.
    if (!m_sError.empty())
        return;
    TMXAttributes a(atts);
    std::string element = name;
    if (element == "map")
        startMap(a);
    else if (element == "tileset")
        startTileset(a);
    else if (element == "tile")
        startTile(a);
    else if (element == "layer")
        startLayer(a);
    else if (element == "objectgroup")
        startObjectGroup(a);
    else if (element == "image")
        startImage(a);
    else if (element == "data")
        startData(a);
    else if (element == "object")
        startObject(a);
    else if (element == "polygon")
        startPolygon(a);
    else if (element == "property")
        startProperty(a);
}

// Opens a property dictionary for one tile of the latest tileset, keyed by map-wide GID: first GID
// 101 and id 5 give 106. startProperty looks it up again through m_uParentGID.
void GXTMXMapInfo::startTile(const TMXAttributes& a)
{
    if (!m_pTilesets->count())
        return;
    auto* tileset = static_cast<GXTMXTilesetInfo*>(m_pTilesets->lastObject());
    m_uParentGID = tileset->m_uFirstGid + a.unsignedInt("id");
    auto* dict = new GXDictionary();
    m_pTileProperties->setObject(dict, static_cast<int>(m_uParentGID));
    dict->release();
    m_nParentElement = TMXPropertyTile;
}

void GXTMXMapInfo::startObjectGroup(const TMXAttributes& a)
{
    // The offset is in tiles, so its limit shrinks with tile size: at 32 pixels it is 524288
    // tiles, or 16777216 pixels. The floor of 1 avoids dividing by zero. The tile size comes from
    // startMap, so the map element must come first.
    if (!a.within("x", kMaxPixels / std::max(1.f, m_tTileSize.width)) ||
        !a.within("y", kMaxPixels / std::max(1.f, m_tTileSize.height)))
        return refuse("object group offset out of range: " + a.text("x") + ", " + a.text("y"));
    auto* group = new GXTMXObjectGroup();
    group->setGroupName(a.text("name"));
    group->setPositionOffset(GXPoint(a.real("x") * m_tTileSize.width, a.real("y") * m_tTileSize.height));
    m_pObjectGroups->addObject(group);
    group->release();
    m_nParentElement = TMXPropertyObjectGroup;
}

void GXTMXMapInfo::startImage(const TMXAttributes& a)
{
    if (!m_pTilesets->count())
        return;
    auto* tileset = static_cast<GXTMXTilesetInfo*>(m_pTilesets->lastObject());
    std::size_t slash = m_sTMXFileName.rfind('/');
    // With "ground.png" as source, a map at "maps/town.tmx" gives "maps/ground.png"; without a map
    // folder, resources "res" give "res/ground.png"; with neither, the source stands alone.
    tileset->m_sSourceImage = slash != std::string::npos ? m_sTMXFileName.substr(0, slash + 1) + a.text("source")
                              : m_sResources.empty()     ? a.text("source")
                                                         : m_sResources + "/" + a.text("source");
}

// Each layer's data says its own encoding: a plain layer after a compressed
// one is not taken for Base64.
void GXTMXMapInfo::startData(const TMXAttributes& a)
{
    m_nLayerAttribs = TMXLayerAttribNone;
    // Data in another encoding leaves the Base64 flag clear, so its text is not stored and
    // endElement does not call endData.
    if (a.text("encoding") != "base64")
        return;
    m_nLayerAttribs |= TMXLayerAttribBase64;
    m_bStoringCharacters = true;
    m_sCurrentString.clear();
    // An unrecognised compression sets no flag; the decoded bytes are then taken as plain tiles
    // and must pass endData's length test.
    if (a.text("compression") == "gzip")
        m_nLayerAttribs |= TMXLayerAttribGzip;
    else if (a.text("compression") == "zlib")
        m_nLayerAttribs |= TMXLayerAttribZlib;
}

void GXTMXMapInfo::startMap(const TMXAttributes& a)
{
    // An orientation not listed here leaves m_nOrientation as it was.
    const std::string& orientation = a.text("orientation");
    if (orientation == "orthogonal")
        m_nOrientation = GXTMXOrientationOrtho;
    else if (orientation == "isometric")
        m_nOrientation = GXTMXOrientationIso;
    else if (orientation == "hexagonal")
        m_nOrientation = GXTMXOrientationHex;
    if (!a.within("tilewidth", kMaxTileSide) || !a.within("tileheight", kMaxTileSide) || a.real("tilewidth") < 0 ||
        a.real("tileheight") < 0)
        return refuse("tile size out of range: " + a.text("tilewidth") + " x " + a.text("tileheight"));
    // The larger tile side limits both map dimensions. Tiles of 64 x 32 allow 262144 tiles each
    // way, which is 16777216 pixels at 64, so startObject can turn the map height in pixels into
    // an int.
    const double side = std::max(1.f, std::max(a.real("tilewidth"), a.real("tileheight")));
    if (!a.within("width", kMaxPixels / side) || !a.within("height", kMaxPixels / side) || a.real("width") < 0 ||
        a.real("height") < 0)
        return refuse("map size out of range: " + a.text("width") + " x " + a.text("height"));
    m_tMapSize = GXSize(a.real("width"), a.real("height"));
    m_tTileSize = GXSize(a.real("tilewidth"), a.real("tileheight"));
    m_nParentElement = TMXPropertyMap;
}

void GXTMXMapInfo::startTileset(const TMXAttributes& a)
{
    const std::string& source = a.text("source");
    // A tileset with a source is only a pointer: the nested parse calls this method again for the
    // tileset element in that file, and that call adds the entry.
    if (!source.empty()) {
        if (m_nExternalDepth >= kMaxExternalDepth)
            return refuse("external tilesets nest too deeply: " + source);
        std::string path = GXFileUtils::sharedFileUtils()->fullPathForFilename(resolvePath(source, false).c_str());
        // The first GID is given by the map, not by the tileset file, so it waits here for the
        // nested call to pick up.
        m_uCurrentFirstGID = a.unsignedInt("firstgid");
        ++m_nExternalDepth;
        bool ok = parseXMLFile(path.c_str());
        --m_nExternalDepth;
        // Takes effect only if the nested parse left no reason, as when its parser could not be
        // set up; otherwise the inner reason stands.
        if (!ok)
            refuse("cannot read the tileset " + path);
        return;
    }
    // A tile narrower than a pixel would make columns of an image beyond counting.
    if (!a.within("tilewidth", kMaxTileSide) || !a.within("tileheight", kMaxTileSide) ||
        !(a.real("tilewidth") >= 1 || a.text("tilewidth").empty()) ||
        !(a.real("tileheight") >= 1 || a.text("tileheight").empty()) || a.unsignedInt("spacing") > kMaxTileSide ||
        a.unsignedInt("margin") > kMaxTileSide)
        return refuse("tileset tile size out of range: " + a.text("tilewidth") + " x " + a.text("tileheight"));
    // Absent tile sizes pass the test above and read as 0; with no spacing, rectForGID then
    // returns an empty rectangle.
    auto* tileset = new GXTMXTilesetInfo();
    tileset->m_sName = a.text("name");
    // Zero means no GID is waiting. It is used once and reset, so the next tileset written inside
    // the map reads its own firstgid.
    if (m_uCurrentFirstGID != 0) {
        tileset->m_uFirstGid = m_uCurrentFirstGID;
        m_uCurrentFirstGID = 0;
    } else {
        tileset->m_uFirstGid = a.unsignedInt("firstgid");
    }
    tileset->m_uSpacing = a.unsignedInt("spacing");
    tileset->m_uMargin = a.unsignedInt("margin");
    tileset->m_tTileSize = GXSize(a.real("tilewidth"), a.real("tileheight"));
    m_pTilesets->addObject(tileset);
    tileset->release();
}

void GXTMXMapInfo::startLayer(const TMXAttributes& a)
{
    int width = a.integer("width"), height = a.integer("height");
    // The product is taken in double because int would overflow: 65536 x 65536 is 4294967296. An
    // empty layer is allowed.
    if (width < 0 || height < 0 || static_cast<double>(width) * height > kMaxLayerTiles)
        return refuse("layer size out of range: " + a.text("width") + " x " + a.text("height"));
    auto* layer = new GXTMXLayerInfo();
    layer->m_sName = a.text("name");
    layer->m_tLayerSize = GXSize(static_cast<float>(width), static_cast<float>(height));
    // A layer is visible unless the attribute is exactly "0", so an absent one counts as visible.
    layer->m_bVisible = a.text("visible") != "0";
    const std::string& opacity = a.text("opacity");
    // Absent opacity means opaque, not the 0 that real() would give. Otherwise 0.5 becomes 127.5
    // and is cut to 127.
    layer->m_cOpacity = opacity.empty() ? 255 : static_cast<unsigned char>(clampf(255.f * a.real("opacity"), 0, 255));
    layer->m_tOffset = GXPoint(a.real("x"), a.real("y"));
    m_pLayers->addObject(layer);
    layer->release();
    m_nParentElement = TMXPropertyLayer;
}

void GXTMXMapInfo::startObject(const TMXAttributes& a)
{
    if (!m_pObjectGroups->count())
        return;
    // With each value limited to 16777216 either way, the sums below stay inside int.
    for (const char* key : {"x", "y", "width", "height"})
        if (!a.within(key, kMaxPixels))
            return refuse(std::string("object ") + key + " out of range: " + a.text(key));
    auto* group = static_cast<GXTMXObjectGroup*>(m_pObjectGroups->lastObject());
    auto* object = new GXDictionary();
    // These are kept as text just as written, with empty strings for absent ones. Only x and y are
    // recalculated below.
    for (const char* key : {"name", "type", "width", "height", "gid"})
        object->setObject(GXString::create(a.text(key)), key);
    int x = a.integer("x") + static_cast<int>(group->getPositionOffset().x);
    // The file measures y downwards from the top; this stores the object's lower edge measured up
    // from the bottom of the map. A map 320 pixels high, with y 64, height 32 and no group offset,
    // gives 320 - 64 - 32 = 224.
    int y = static_cast<int>(m_tMapSize.height * m_tTileSize.height) - static_cast<int>(group->getPositionOffset().y) -
            a.integer("y") - a.integer("height");
    object->setObject(GXString::create(decimal(x)), "x");
    object->setObject(GXString::create(decimal(y)), "y");
    group->getObjects()->addObject(object);
    object->release();
    m_nParentElement = TMXPropertyObject;
}

// Adds the points to the latest object. Each gets the group's offset but not the object's own x
// and y, so a reader has to treat them as relative to the object.
void GXTMXMapInfo::startPolygon(const TMXAttributes& a)
{
    GXDictionary* object = lastObjectOf(m_pObjectGroups);
    if (!object)
        return;
    GXPoint offset = static_cast<GXTMXObjectGroup*>(m_pObjectGroups->lastObject())->getPositionOffset();
    auto* points = GXArray::create();
    std::istringstream pairs(a.text("points"));
    std::string pair;
    while (pairs >> pair) {
        auto* point = GXDictionary::create();
        // "3,4" sets both keys, "3" or "3," only x, and ",4" only y, so readers must allow for an
        // absent key.
        std::size_t comma = pair.find(',');
        std::string first = pair.substr(0, comma);
        if (!first.empty())
            point->setObject(GXString::create(decimal(pixels(first) + static_cast<int>(offset.x))), "x");
        // npos must be ruled out first: adding 1 to it wraps to 0, and the size test would then
        // pass.
        if (comma != std::string::npos && comma + 1 < pair.size())
            point->setObject(GXString::create(decimal(pixels(pair.substr(comma + 1)) + static_cast<int>(offset.y))),
                             "y");
        points->addObject(point);
    }
    object->setObject(points, "points");
}

// Sends the property to the dictionary of the element m_nParentElement names, which is the last
// one of its kind. Without a target the property is dropped.
void GXTMXMapInfo::startProperty(const TMXAttributes& a)
{
    GXDictionary* target = nullptr;
    switch (m_nParentElement) {
    case TMXPropertyMap:
        target = m_pProperties;
        break;
    case TMXPropertyLayer:
        if (m_pLayers->count())
            target = static_cast<GXTMXLayerInfo*>(m_pLayers->lastObject())->getProperties();
        break;
    case TMXPropertyObjectGroup:
        if (m_pObjectGroups->count())
            target = static_cast<GXTMXObjectGroup*>(m_pObjectGroups->lastObject())->getProperties();
        break;
    case TMXPropertyObject:
        target = lastObjectOf(m_pObjectGroups);
        break;
    case TMXPropertyTile:
        target = dynamic_cast<GXDictionary*>(m_pTileProperties->objectForKey(static_cast<int>(m_uParentGID)));
        break;
    default:
        break;
    }
    if (target)
        target->setObject(GXString::create(a.text("value")), a.text("name"));
}

void GXTMXMapInfo::endElement(void*, const char* name)
{
    if (!m_sError.empty())
        return;
    std::string element = name;
    if (element == "data") {
        // Only encoded data was gathered by textHandler, so only that is decoded.
        if (m_nLayerAttribs & TMXLayerAttribBase64)
            endData();
    } else if (element == "map" || element == "layer" || element == "objectgroup" || element == "object") {
        // The enclosing element is not restored. After an object closes, a property directly under
        // its group finds no target, so properties have to come before child elements.
        m_nParentElement = TMXPropertyNone;
    }
}

// The tile array must hold exactly width x height little-endian GIDs.
void GXTMXMapInfo::endData()
{
    // Cleared before any return, so text after this element is not gathered.
    m_bStoringCharacters = false;
    if (!m_pLayers->count())
        return refuse("layer data outside a layer");
    auto* layer = static_cast<GXTMXLayerInfo*>(m_pLayers->lastObject());
    unsigned char* decoded = nullptr;
    unsigned int length = base64Decode(reinterpret_cast<const unsigned char*>(m_sCurrentString.data()),
                                       static_cast<unsigned int>(m_sCurrentString.size()), &decoded);
    // Takes ownership before the first refusal can return. The buffer is freed with delete[], so
    // the decoder has to allocate it with new[].
    std::unique_ptr<unsigned char[]> bytes(decoded);
    if (!decoded)
        return refuse("layer '" + layer->m_sName + "': data is not base64");
    std::size_t expected =
        static_cast<std::size_t>(layer->m_tLayerSize.width) * static_cast<std::size_t>(layer->m_tLayerSize.height) * 4;
    if (m_nLayerAttribs & (TMXLayerAttribGzip | TMXLayerAttribZlib)) {
        unsigned char* inflated = nullptr;
        int n = ZipUtils::gxInflateMemoryWithHint(decoded, length, &inflated, static_cast<unsigned int>(expected));
        // Frees the compressed bytes only now that they have been read; decoded must not be used
        // afterwards. The inflated buffer is owned even if n reports failure.
        bytes.reset(inflated);
        if (!inflated || n < 0)
            return refuse("layer '" + layer->m_sName + "': data does not inflate");
        length = static_cast<unsigned int>(n);
    }
    // A 10 x 10 layer needs exactly 400 bytes. The loop below has no bounds test of its own and
    // relies on this one.
    if (length != expected)
        return refuse("layer '" + layer->m_sName + "': " + std::to_string(length / 4) + " tiles where the layer has " +
                      std::to_string(expected / 4));
    std::size_t count = expected / 4;
    // An empty layer gets one element that is never set, so readers must go by the layer size.
    auto* tiles = new std::uint32_t[count ? count : 1];
    const unsigned char* p = bytes.get();
    // Built byte by byte, so the host's byte order does not matter: 05 00 00 80 becomes
    // 0x80000005. The top byte is widened to unsigned first, because shifting it as an int could
    // reach the sign bit.
    for (std::size_t i = 0; i < count; ++i, p += 4)
        tiles[i] = p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
    // A second data element in the same layer replaces the first one's tiles.
    if (layer->m_bOwnTiles)
        delete[] layer->m_pTiles;
    layer->m_pTiles = tiles;
    layer->m_bOwnTiles = true;
    m_sCurrentString.clear();
}

// The parser may deliver one run of text in several calls, so pieces are appended. Line breaks and
// spaces around the data are kept and reach the decoder.
void GXTMXMapInfo::textHandler(void*, const char* ch, int len)
{
    if (m_bStoringCharacters && ch && len > 0)
        m_sCurrentString.append(ch, static_cast<std::size_t>(len));
}

} // namespace gx
