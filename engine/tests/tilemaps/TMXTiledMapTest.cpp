// TMX maps: a map made and converted by the Tiled editor loads with the tile
// numbers of Tiled's own JSON export; records, positions, tile edits and the
// refusal of damaged layer data.

#include "GXTextureTestSupport.h"

#include "gx/GXPointMath.h"
#include "gx/GXSprite.h"
#include "gx/GXString.h"
#include "gx/GXTMXTiledMap.h"
#include "gx/GXTextureAtlas.h"
#include "gx/ZipUtils.h"
#include "gx/kazmath.h"

#include <zlib.h>

#include <sstream>

using namespace gx;

namespace {

// One line of the expected text: name, width, height, visibility as 0 or 1, then the tile numbers
// row by row. The numbers still include their flip flags in the top bits.
struct ExpectedLayer {
    std::string name;
    int width = 0, height = 0;
    bool visible = true;
    std::vector<unsigned long> gids;
};

// Fields are split at white space, so a layer name must not contain any. The tile numbers run to
// the end of the line and are not checked against width x height here; the test that uses them
// does that.
std::vector<ExpectedLayer> readExpected(const std::string& path)
{
    std::vector<ExpectedLayer> layers;
    std::istringstream lines(gxtest::readFile(path));
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream in(line);
        ExpectedLayer layer;
        int visible = 1;
        in >> layer.name >> layer.width >> layer.height >> visible;
        layer.visible = visible != 0;
        unsigned long gid;
        while (in >> gid)
            layer.gids.push_back(gid);
        layers.push_back(layer);
    }
    return layers;
}

// Packs the numbers as they lie in memory, four bytes each, which matches the low-byte-first order
// of TMX on a little-endian machine. compressBound gives the largest size needed, and compress
// then sets size to the bytes really written, so only those are encoded.
std::string base64Zlib(const std::vector<std::uint32_t>& gids)
{
    uLongf size = compressBound(gids.size() * 4);
    std::vector<unsigned char> out(size);
    compress(out.data(), &size, reinterpret_cast<const Bytef*>(gids.data()), gids.size() * 4);
    return base64Encode(out.data(), static_cast<unsigned int>(size));
}

// The same bytes without zlib. They are valid when the map names no compression and serve as
// damaged data when it says zlib.
std::string rawBase64(const std::vector<std::uint32_t>& gids)
{
    return base64Encode(reinterpret_cast<const unsigned char*>(gids.data()),
                        static_cast<unsigned int>(gids.size() * 4));
}

// A map of one layer over a 64 x 64 tileset of 32-pixel tiles, 2 tiles wide.
std::string mapText(const char* orientation, int w, int h, const std::string& data, const std::string& layerExtra = "",
                    const char* compression = "zlib")
{
    // Tests edit this text by searching for pieces such as "<data", "</map>" and the size
    // attributes, so a change of wording or attribute order here can break them. layerExtra goes
    // inside the layer's opening tag and must begin with a space.
    std::ostringstream s;
    s << "<map version=\"1.0\" orientation=\"" << orientation << "\" width=\"" << w << "\" height=\"" << h
      << "\" tilewidth=\"32\" tileheight=\"32\">"
      << "<tileset firstgid=\"1\" name=\"t\" tilewidth=\"32\" tileheight=\"32\"><image source=\"tiles.png\"/></tileset>"
      << "<layer name=\"l\" width=\"" << w << "\" height=\"" << h << "\"" << layerExtra << ">"
      << "<data encoding=\"base64\" compression=\"" << compression << "\">" << data << "</data></layer></map>";
    return s.str();
}

class TMXTiledMapTest : public gxtest::GLTest {
protected:
    // The 64 x 64 picture holds four tiles, GIDs 1 to 4. If it cannot be made, the fatal failure
    // keeps the test body from running.
    void SetUp() override
    {
        gxtest::GLTest::SetUp();
        ASSERT_EQ(gxtest::run("convert -size 64x64 xc:red " + m_resources + "tiles.png"), 0);
    }
    // Gives null for a map that is refused. Tests that go straight on to layerNamed use texts that
    // must load.
    GXTMXTiledMap* map(const std::string& text)
    {
        return GXTMXTiledMap::createWithXML(text.c_str(), m_resources.c_str());
    }
};

TEST_F(TMXTiledMapTest, TiledConversionLoadsWithTheTileNumbersOfItsJsonExport)
{
    std::string dir = m_root + "/tiled/";
    std::filesystem::create_directories(dir);
    std::string out;
    // The script is given the folder where map.tmx and expected.txt are then read; its output is
    // shown if it fails.
    ASSERT_EQ(gxtest::run("python3 " KV_TEST_SOURCE_DIR "/tests/data/tilemaps/make_tiled_map.py " + dir, &out), 0)
        << out;
    std::vector<ExpectedLayer> expected = readExpected(dir + "expected.txt");
    ASSERT_EQ(expected.size(), 3u);

    GXTMXTiledMap* tiled = GXTMXTiledMap::create((dir + "map.tmx").c_str());
    ASSERT_NE(tiled, nullptr);
    int visibleLayers = 0;
    for (const ExpectedLayer& e : expected) {
        GXTMXLayer* layer = tiled->layerNamed(e.name.c_str());
        // A hidden layer gets no node in the map, so it cannot be found by name.
        if (!e.visible) {
            EXPECT_EQ(layer, nullptr) << e.name;
            continue;
        }
        ASSERT_NE(layer, nullptr) << e.name;
        // Tags number the visible layers only: the counter moves on here and not for a hidden
        // layer, so hidden ones leave no gap.
        EXPECT_EQ(layer->getTag(), visibleLayers++);
        ASSERT_EQ(e.gids.size(), static_cast<std::size_t>(e.width * e.height));
        unsigned int drawn = 0;
        for (int y = 0; y < e.height; ++y)
            for (int x = 0; x < e.width; ++x) {
                gxTMXTileFlags_ flags;
                unsigned int gid = layer->tileGIDAt(GXPoint(x, y), &flags);
                // The layer returns the tile number and its flags apart, while the export keeps
                // them in one number. Tile 2 flipped left to right is 0x80000002 there, so the two
                // are joined again before comparing.
                EXPECT_EQ(gid | flags, e.gids[x + y * e.width]) << e.name << " at " << x << "," << y;
                if (gid)
                    ++drawn;
            }
        // Each cell with a tile has one quad and an empty cell has none.
        EXPECT_EQ(layer->getTextureAtlas()->getTotalQuads(), drawn) << e.name;
    }
    // Two of the three layers are visible, and nothing else is a child of the map.
    EXPECT_EQ(tiled->getChildrenCount(), 2u);
    EXPECT_EQ(tiled->getContentSize(), GXSize(9 * 16, 7 * 16));
}

TEST_F(TMXTiledMapTest, ReadsMapLayerObjectAndTileRecords)
{
    std::string text =
        "<map orientation=\"isometric\" width=\"10\" height=\"8\" tilewidth=\"64\" tileheight=\"32\">"
        "<properties><property name=\"mood\" value=\"calm\"/></properties>"
        "<tileset firstgid=\"1\" name=\"t\" tilewidth=\"32\" tileheight=\"32\" spacing=\"2\" margin=\"1\">"
        "<image source=\"tiles.png\"/><tile id=\"3\"><properties><property name=\"kind\" value=\"water\"/>"
        "</properties></tile></tileset>"
        "<layer name=\"half\" width=\"1\" height=\"1\" opacity=\"0.5\" visible=\"false\"/>"
        "<layer name=\"full\" width=\"1\" height=\"1\" visible=\"0\"/>"
        "<objectgroup name=\"things\"><object x=\"7\" y=\"20\" height=\"10\"/>"
        "<object name=\"poly\" x=\"1\" y=\"2\"><polygon points=\"0,0 5,-3\"/></object></objectgroup></map>";
    GXTMXMapInfo* info = GXTMXMapInfo::formatWithXML(text.c_str(), m_resources.c_str());
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->getOrientation(), GXTMXOrientationIso);
    EXPECT_EQ(info->getMapSize(), GXSize(10, 8));
    EXPECT_EQ(info->getTileSize(), GXSize(64, 32));
    EXPECT_EQ(static_cast<GXString*>(info->getProperties()->objectForKey(std::string("mood")))->getString(), "calm");
    // Tile ids count from 0 within their tileset, while the properties are kept by GID: firstgid 1
    // + id 3 = 4.
    auto* tile = static_cast<GXDictionary*>(info->getTileProperties()->objectForKey(4));
    ASSERT_NE(tile, nullptr);
    EXPECT_EQ(static_cast<GXString*>(tile->objectForKey(std::string("kind")))->getString(), "water");

    auto* half = static_cast<GXTMXLayerInfo*>(info->getLayers()->objectAtIndex(0));
    auto* full = static_cast<GXTMXLayerInfo*>(info->getLayers()->objectAtIndex(1));
    // 0.5 x 255 = 127.5 loses its fraction. A layer without the attribute is fully opaque.
    EXPECT_EQ(half->m_cOpacity, 127);
    // The text "false" does not hide a layer; "0" does.
    EXPECT_TRUE(half->m_bVisible);
    EXPECT_EQ(full->m_cOpacity, 255);
    EXPECT_FALSE(full->m_bVisible);

    auto* group = static_cast<GXTMXObjectGroup*>(info->getObjectGroups()->objectAtIndex(0));
    auto* first = static_cast<GXDictionary*>(group->getObjects()->objectAtIndex(0));
    EXPECT_EQ(static_cast<GXString*>(first->objectForKey(std::string("y")))->getString(), "226"); // 8 x 32 - 20 - 10
    EXPECT_EQ(static_cast<GXString*>(first->objectForKey(std::string("x")))->getString(), "7");
    // An object without a name still has the key, with an empty string.
    EXPECT_EQ(static_cast<GXString*>(first->objectForKey(std::string("name")))->getString(), "");
    GXDictionary* poly = group->objectNamed("poly");
    ASSERT_NE(poly, nullptr);
    auto* points = static_cast<GXArray*>(poly->objectForKey(std::string("points")));
    ASSERT_EQ(points->count(), 2u);
    auto* second = static_cast<GXDictionary*>(points->objectAtIndex(1));
    // Points of a polygon keep the direction of y they have in the map text, unlike the object's
    // own y, which is turned to count from the bottom.
    EXPECT_EQ(static_cast<GXString*>(second->objectForKey(std::string("y")))->getString(), "-3");

    GXTMXTilesetInfo tileset;
    tileset.m_uFirstGid = 1;
    tileset.m_tTileSize = GXSize(32, 32);
    tileset.m_uSpacing = 2;
    tileset.m_uMargin = 1;
    tileset.m_tImageSize = GXSize(139, 139);
    // Four tiles with 2 px between them and 1 px margins take 136 of the 139 px. GID 6 is index 5,
    // so column 1 of row 1, and starts at 1 + 32 + 2 = 35 both ways.
    EXPECT_EQ(tileset.rectForGID(6), GXRect(35, 35, 32, 32));
    tileset.m_tImageSize = GXSize(8, 8); // no whole tile: no division by zero
    EXPECT_EQ(tileset.rectForGID(6), GXRect(0, 0, 0, 0));
}

TEST_F(TMXTiledMapTest, ExternalTilesetTakesTheFirstGidOfTheReference)
{
    // The tileset gives its own firstgid, 1, which differs from the 5 in the map, so the check
    // below can tell which one was used.
    gxtest::writeFile(
        m_resources + "set.tsx",
        "<tileset firstgid=\"1\" name=\"ext\" tilewidth=\"32\" tileheight=\"32\"><image source=\"tiles.png\"/>"
        "</tileset>");
    gxtest::writeFile(m_resources + "ext.tmx",
                      "<map orientation=\"orthogonal\" width=\"1\" height=\"1\" tilewidth=\"32\" tileheight=\"32\">"
                      "<tileset firstgid=\"5\" source=\"set.tsx\"/></map>");
    GXTMXMapInfo* info = GXTMXMapInfo::formatWithTMXFile((m_resources + "ext.tmx").c_str());
    ASSERT_NE(info, nullptr);
    ASSERT_EQ(info->getTilesets()->count(), 1u);
    auto* tileset = static_cast<GXTMXTilesetInfo*>(info->getTilesets()->objectAtIndex(0));
    EXPECT_EQ(tileset->m_uFirstGid, 5u);
    // The image name is completed with the folder that holds both the map and the tileset.
    EXPECT_EQ(tileset->m_sSourceImage, m_resources + "tiles.png");
}

TEST_F(TMXTiledMapTest, DamagedLayerDataIsRefused)
{
    // A 2 x 2 layer needs exactly 4 x 4 = 16 bytes; three tiles give 12 and five give 20. The huge
    // layer would need 100000 x 100000 x 4 = 40 billion bytes and brings data for one tile.
    struct Case {
        const char* what;
        std::string text;
    } cases[] = {
        {"too few tiles", mapText("orthogonal", 2, 2, base64Zlib({1, 2, 3}))},
        {"too many tiles", mapText("orthogonal", 2, 2, base64Zlib({1, 2, 3, 4, 1}))},
        {"uncompressed, short", mapText("orthogonal", 2, 2, rawBase64({1, 2, 3}), "", "")},
        {"not zlib", mapText("orthogonal", 2, 2, rawBase64({1, 2, 3, 4}))},
        {"broken base64", mapText("orthogonal", 2, 2, "A=")},
        {"huge layer", mapText("orthogonal", 100000, 100000, base64Zlib({1}))},
        {"not xml", "<map><layer"},
        {"external tileset missing",
         "<map width=\"1\" height=\"1\"><tileset firstgid=\"1\" source=\"nowhere.tsx\"/></map>"},
    };
    for (const Case& c : cases) {
        // The records alone and the complete map must both refuse the text, since they are created
        // through different calls.
        EXPECT_EQ(GXTMXMapInfo::formatWithXML(c.text.c_str(), m_resources.c_str()), nullptr) << c.what;
        EXPECT_EQ(map(c.text), nullptr) << c.what;
    }
    // The same layer with the right four tiles loads, with zlib and without, so the refusals above
    // come from the damage and not from the frame around it.
    EXPECT_NE(map(mapText("orthogonal", 2, 2, base64Zlib({1, 2, 3, 4}))), nullptr);
    EXPECT_NE(map(mapText("orthogonal", 2, 2, rawBase64({1, 2, 3, 4}), "", "")), nullptr);
}

// Sizes and offsets no map can have, NaN and the infinities included, are refused instead of
// being turned into whole pixels.
TEST_F(TMXTiledMapTest, SizesAndOffsetsOutsideTheMapsRangeAreRefused)
{
    const std::string good = mapText("orthogonal", 2, 2, base64Zlib({1, 2, 3, 4}));
    // Puts the group before the closing map tag, whose length is 6. Each call works on its own
    // copy, so good stays unchanged for the next case.
    const auto withObjects = [&](const std::string& group) {
        std::string text = good;
        return text.replace(text.rfind("</map>"), 6, group + "</map>");
    };
    // from must occur in the text: otherwise find returns npos and replace throws. The longer
    // search strings are there to pick one tag, as width and tilewidth occur in several.
    const auto withMapAttribute = [&](const std::string& from, const std::string& to) {
        std::string text = good;
        return text.replace(text.find(from), from.size(), to);
    };
    // 1e10 is finite but too large, 1e39 is beyond the largest float (about 3.4e38), and "nan" and
    // "inf" are no usable sizes. The last case, 1e-30, is above zero but far below one whole
    // pixel.
    const std::string refused[] = {
        withObjects(R"(<objectgroup name="g"><object name="o" x="1" y="1" width="4" height="1e10"/></objectgroup>)"),
        withObjects(R"(<objectgroup name="g"><object name="o" x="1" y="1" width="1e39" height="4"/></objectgroup>)"),
        withObjects(R"(<objectgroup name="g"><object name="o" x="nan" y="1" width="4" height="4"/></objectgroup>)"),
        withObjects(R"(<objectgroup name="g"><object name="o" x="99999999999" y="0"/></objectgroup>)"),
        withObjects(R"(<objectgroup name="g" x="1e39" y="0"><object name="o" x="1" y="1"/></objectgroup>)"),
        withObjects(R"(<objectgroup name="g" x="inf" y="0"/>)"),
        withMapAttribute("width=\"2\" height=\"2\" tilewidth", "width=\"2\" height=\"1e30\" tilewidth"),
        withMapAttribute("tilewidth=\"32\" tileheight=\"32\">", "tilewidth=\"nan\" tileheight=\"32\">"),
        withMapAttribute("name=\"t\" tilewidth=\"32\"", "name=\"t\" tilewidth=\"1e-30\""),
    };
    for (const std::string& text : refused)
        EXPECT_EQ(GXTMXMapInfo::formatWithXML(text.c_str(), m_resources.c_str()), nullptr) << text;
    // A negative object position is allowed. Polygon points beyond the range do not refuse the map
    // either; they are cut to the limit.
    const std::string kept =
        withObjects(R"(<objectgroup name="g" x="1" y="0"><object name="o" x="-5" y="7" width="4" height="3"/>)"
                    R"(<object name="p" x="2" y="2"><polygon points="0,0 99999999999,-99999999999"/></object>)"
                    R"(</objectgroup>)");
    GXTMXMapInfo* info = GXTMXMapInfo::formatWithXML(kept.c_str(), m_resources.c_str());
    ASSERT_NE(info, nullptr);
    auto* group = static_cast<GXTMXObjectGroup*>(info->getObjectGroups()->lastObject());
    const auto text = [](GXDictionary* d, const char* key) {
        return static_cast<GXString*>(d->objectForKey(std::string(key)))->getString();
    };
    auto* object = static_cast<GXDictionary*>(group->getObjects()->objectAtIndex(0));
    // A group's offset counts in tiles, so x="1" is 32 px.
    EXPECT_EQ(text(object, "x"), "27"); // -5 plus the group's 32 px
    EXPECT_EQ(text(object, "y"), "54"); // 64 - 7 - 3
    GXDictionary* poly = group->objectNamed("p");
    ASSERT_NE(poly, nullptr);
    auto* far =
        static_cast<GXDictionary*>(static_cast<GXArray*>(poly->objectForKey(std::string("points")))->objectAtIndex(1));
    // The point is cut to 2^24 = 16777216 first and the group's 32 px are added after that, giving
    // 16777248.
    EXPECT_EQ(text(far, "x"), std::to_string((1 << 24) + 32)) << "held to the range";
    EXPECT_EQ(text(far, "y"), std::to_string(-(1 << 24)));
}

TEST_F(TMXTiledMapTest, PlainLayerAfterACompressedOneHasNoTiles)
{
    std::string text = mapText("orthogonal", 2, 1, base64Zlib({1, 2}));
    // The second layer follows one whose data was base64 and zlib. The encoding and tiles of the
    // first must not carry over to it.
    text.insert(text.find("</map>"),
                "<layer name=\"csv\" width=\"2\" height=\"1\"><data encoding=\"csv\">2,1</data></layer>");
    GXTMXTiledMap* m = map(text);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->layerNamed("l")->tileGIDAt(GXPoint(1, 0)), 2u);
    GXTMXLayer* csv = m->layerNamed("csv");
    ASSERT_NE(csv, nullptr);
    // Its cells read as empty even though the text lists tiles 2 and 1: csv data is not loaded.
    EXPECT_EQ(csv->tileGIDAt(GXPoint(0, 0)), 0u);
    EXPECT_EQ(csv->tileAt(GXPoint(0, 0)), nullptr);
    csv->setTileGID(1, GXPoint(0, 0)); // no tile array: nothing to write
    EXPECT_EQ(csv->getTextureAtlas()->getTotalQuads(), 0u);
}

TEST_F(TMXTiledMapTest, PositionsFollowTheOrientation)
{
    // Tile y counts from the top and positions from the bottom. Orthogonal (0, 0) in 8 rows lies
    // at (8 - 0 - 1) x 32 = 224. Isometric (0, 0) in a 4 x 4 map lies at 16 x (4 + 0 - 0 - 1) = 48
    // and 16 x (2 x 4 - 0 - 0 - 2) = 96. Hexagonal columns are three quarters of a tile apart, 24
    // px, and column 1 sits half a tile lower: 96 - 16 = 80.
    struct Case {
        const char* orientation;
        int w, h;
        GXPoint tile, position;
    } cases[] = {
        {"orthogonal", 10, 8, {0, 0}, {0, 224}}, {"orthogonal", 10, 8, {9, 7}, {288, 0}},
        {"isometric", 4, 4, {0, 0}, {48, 96}}, // 32 x 32 tiles
        {"isometric", 4, 4, {3, 3}, {48, 0}},    {"hexagonal", 4, 4, {0, 0}, {0, 96}},
        {"hexagonal", 4, 4, {1, 0}, {24, 80}},
    };
    for (const Case& c : cases) {
        // Every cell holds tile 1, so tileAt finds a sprite at whichever cell a case names.
        std::vector<std::uint32_t> gids(c.w * c.h, 1);
        GXTMXTiledMap* m = map(mapText(c.orientation, c.w, c.h, base64Zlib(gids)));
        ASSERT_NE(m, nullptr) << c.orientation;
        GXTMXLayer* layer = m->layerNamed("l");
        ASSERT_NE(layer, nullptr);
        EXPECT_EQ(layer->positionAt(c.tile), c.position) << c.orientation << " " << c.tile.x << "," << c.tile.y;
        // The sprite handed out for a cell must stand where the layer says the cell is.
        EXPECT_EQ(layer->tileAt(c.tile)->getPosition(), c.position) << c.orientation;
    }
    EXPECT_EQ(map(mapText("orthogonal", 2, 2, base64Zlib({1, 1, 1, 1})))->layerNamed("nothing"), nullptr);
}

TEST_F(TMXTiledMapTest, AutomaticVertexZ)
{
    std::string vertexz = "<properties><property name=\"gx_vertexz\" value=\"automatic\"/></properties>";
    auto withProps = [&](const char* orientation, int w, int h) {
        std::string text = mapText(orientation, w, h, base64Zlib(std::vector<std::uint32_t>(w * h, 1)));
        // Placed before the data tag the properties are inside the layer and belong to it, not to
        // the map.
        text.insert(text.find("<data"), vertexz);
        return map(text)->layerNamed("l");
    };
    // In an orthogonal map the depth depends on the row alone: -(8 - 2) = -6, so lower rows are
    // nearer.
    EXPECT_EQ(withProps("orthogonal", 5, 8)->tileAt(GXPoint(3, 2))->getVertexZ(), -6);
    // In an isometric map column and row both count: -(4 + 4 - (1 + 2)) = -5.
    EXPECT_EQ(withProps("isometric", 4, 4)->tileAt(GXPoint(1, 2))->getVertexZ(), -5);
}

TEST_F(TMXTiledMapTest, FlagsTurnAndFlipTileSprites)
{
    // 0x80000000 mirrors left to right, 0x40000000 top to bottom, and 0x20000000 swaps the axes,
    // which a sprite can only show as a turn. With the first it is a turn by 90, with the second
    // by 270. With both, or alone, the turn needs a mirroring in x as well.
    struct Case {
        std::uint32_t flags;
        float rotation;
        bool flipX, flipY;
    } cases[] = {
        {0xA0000000u, 90, false, false}, {0x60000000u, 270, false, false}, {0xE0000000u, 90, true, false},
        {0x20000000u, 270, true, false}, {0x80000000u, 0, true, false},    {0x40000000u, 0, false, true},
    };
    for (const Case& c : cases) {
        // A new map for each case, so no rotation or flip is left from the one before.
        GXTMXLayer* layer = map(mapText("orthogonal", 2, 2, base64Zlib({1, 1, 1, 1})))->layerNamed("l");
        ASSERT_NE(layer, nullptr);
        // Fetched before the flags are set, so the checks show that a sprite already handed out is
        // updated and not replaced.
        GXSprite* sprite = layer->tileAt(GXPoint(1, 0)); // made without flags
        ASSERT_NE(sprite, nullptr);
        layer->setTileGID(2, GXPoint(1, 0), static_cast<gxTMXTileFlags_>(c.flags));
        EXPECT_EQ(sprite->getRotation(), c.rotation) << std::hex << c.flags;
        EXPECT_EQ(sprite->isFlipX(), c.flipX) << std::hex << c.flags;
        EXPECT_EQ(sprite->isFlipY(), c.flipY) << std::hex << c.flags;
        gxTMXTileFlags_ flags;
        // The number comes back without the flags, which are returned separately.
        EXPECT_EQ(layer->tileGIDAt(GXPoint(1, 0), &flags), 2u);
        EXPECT_EQ(flags, c.flags);
        layer->setTileGID(2, GXPoint(1, 0), static_cast<gxTMXTileFlags_>(c.flags)); // the same again: no change
        EXPECT_EQ(layer->tileAt(GXPoint(1, 0)), sprite);
    }
}

TEST_F(TMXTiledMapTest, TilesCanBeChangedAddedAndRemoved)
{
    GXTMXLayer* layer = map(mapText("orthogonal", 3, 1, base64Zlib({1, 0, 2})))->layerNamed("l");
    ASSERT_NE(layer, nullptr);
    GXTextureAtlas* atlas = layer->getTextureAtlas();
    // Lists the cells that hold a tile, as x + y x width, in rising order. The place in this list
    // is the tile's quad in the atlas: cell 2 is second and so has quad 1.
    EXPECT_EQ(layer->getAtlasIndexArray(), (std::vector<unsigned int>{0, 2}));
    GXSprite* last = layer->tileAt(GXPoint(2, 0));
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->getAtlasIndex(), 1u);

    layer->setTileGID(3, GXPoint(1, 0)); // insert between: the sprite's quad moves up
    EXPECT_EQ(layer->getAtlasIndexArray(), (std::vector<unsigned int>{0, 1, 2}));
    EXPECT_EQ(atlas->getTotalQuads(), 3u);
    EXPECT_EQ(last->getAtlasIndex(), 2u);
    EXPECT_EQ(layer->tileGIDAt(GXPoint(1, 0)), 3u);

    // The cell already has a quad, which is rewritten, so the count and the other tiles' places
    // stay the same.
    layer->setTileGID(4, GXPoint(0, 0)); // update in place
    EXPECT_EQ(layer->tileGIDAt(GXPoint(0, 0)), 4u);
    EXPECT_EQ(atlas->getTotalQuads(), 3u);

    // Setting GID 0 takes the tile out. The quads behind it close the gap, and the sprite of cell
    // 2 goes back from quad 2 to quad 1.
    layer->setTileGID(0, GXPoint(1, 0)); // removal
    EXPECT_EQ(layer->tileAt(GXPoint(1, 0)), nullptr);
    EXPECT_EQ(last->getAtlasIndex(), 1u);
    EXPECT_EQ(atlas->getTotalQuads(), 2u);

    // Besides the quad and the list entry, the sprite has to leave the layer's children. The last
    // pointer is not used after this.
    layer->removeTileAt(GXPoint(2, 0)); // a tile with a sprite
    EXPECT_EQ(layer->getChildrenCount(), 0u);
    EXPECT_EQ(layer->getAtlasIndexArray(), (std::vector<unsigned int>{0}));

    // Outside the layer, and after the map is released, nothing is read or written.
    layer->setTileGID(1, GXPoint(3, 0));
    layer->setTileGID(1, GXPoint(-1, 0));
    EXPECT_EQ(layer->tileGIDAt(GXPoint(0, 5)), 0u);
    EXPECT_EQ(layer->tileAt(GXPoint(7, 7)), nullptr);
    // From here on the layer has no tile array, so calls for cells that were valid before must
    // also do nothing.
    layer->releaseMap();
    EXPECT_EQ(layer->tileGIDAt(GXPoint(0, 0)), 0u);
    layer->setTileGID(2, GXPoint(0, 0));
    layer->removeTileAt(GXPoint(0, 0));
}

TEST_F(TMXTiledMapTest, DrawsTilesFromTheTilesetImage)
{
    // Left half of the tileset blue, right half yellow: GID 1 is blue, GID 2 yellow.
    ASSERT_EQ(gxtest::run("convert -size 32x64 xc:blue -size 32x64 xc:yellow +append " + m_resources + "tiles.png"), 0);
    // Made only after the two-coloured picture has replaced the red one from SetUp, so that the
    // map is built from the new image.
    GXTMXTiledMap* m = map(mapText("orthogonal", 2, 1, base64Zlib({1, 2})));
    ASSERT_NE(m, nullptr);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // The push and pop leave the matrix stack as it was, whatever the drawing does to the current
    // matrix.
    kmGLPushMatrix();
    m->visit();
    kmGLPopMatrix();
    // Waits until the drawing is complete; the pixels are then read from the back buffer, as no
    // swap has taken place in this test.
    glFinish();
    glReadBuffer(GL_BACK);
    unsigned char left[4] = {0}, right[4] = {0};
    // (16, 16) is the middle of the first 32-pixel tile and (48, 16) the middle of the second,
    // away from the edges where neighbouring colours could mix.
    glReadPixels(16, 16, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, left);
    glReadPixels(48, 16, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, right);
    // Alpha is left out, and as int the values print as numbers if they differ.
    EXPECT_EQ(std::vector<int>(left, left + 3), (std::vector<int>{0, 0, 255}));
    EXPECT_EQ(std::vector<int>(right, right + 3), (std::vector<int>{255, 255, 0}));
}

} // namespace
