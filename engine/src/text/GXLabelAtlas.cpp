/*
 * Draws a string from an image of equally sized character cells, one quad per byte of text. The
 * init methods take the cell size and first character from arguments or from a property file, set
 * up the atlas and hand the text to setString. That method makes room for the quads, has
 * updateAtlasValues fill them, and sets the content size and the number of quads to draw.
 */
#include "gx/GXLabelAtlas.h"

#include "gx/GXDictionary.h"
#include "gx/GXFileUtils.h"
#include "gx/GXString.h"
#include "gx/GXTextureAtlas.h"
#include "gx/GXTextureCache.h"

#include <cstdlib>

namespace gx {

GXLabelAtlas::~GXLabelAtlas() = default;

GXLabelAtlas* GXLabelAtlas::create(const char* text, const char* map, unsigned int w, unsigned int h,
                                   unsigned int start) {
    auto* l = new GXLabelAtlas();
    if (l->initWithString(text, map, w, h, start)) return static_cast<GXLabelAtlas*>(l->autorelease());
    l->release();
    return nullptr;
}

GXLabelAtlas* GXLabelAtlas::create(const char* text, const char* fntFile) {
    auto* l = new GXLabelAtlas();
    if (l->initWithString(text, fntFile)) return static_cast<GXLabelAtlas*>(l->autorelease());
    l->release();
    return nullptr;
}

bool GXLabelAtlas::initWithString(const char* text, const char* map, unsigned int w, unsigned int h,
                                  unsigned int start) {
    GXTexture2D* texture = GXTextureCache::sharedTextureCache()->addImage(map);
    return texture && initWithString(text, texture, w, h, start);
}

bool GXLabelAtlas::initWithString(const char* text, GXTexture2D* texture, unsigned int w, unsigned int h,
                                  unsigned int start) {
    std::string t = text ? text : "";
    if (!initWithTexture(texture, w, h, static_cast<unsigned int>(t.size()))) return false;
    // Has to be set before setString, which reaches updateAtlasValues, where it is subtracted from
    // each character. initWithTexture comes earlier still because setString works on the texture
    // atlas.
    m_uMapStartChar = start;
    setString(t.c_str());
    return true;
}

bool GXLabelAtlas::initWithString(const char* text, const char* fntFile) {
    if (!fntFile) return false;
    std::string full = GXFileUtils::sharedFileUtils()->fullPathForFilename(fntFile);
    GXDictionary* dict = GXDictionary::createWithContentsOfFileThreadSafe(full.c_str());
    // A missing description or one without its four keys is refused.
    if (!dict) return false;
    auto value = [&](const char* key) -> const GXString* { return dict->valueForKey(std::string(key)); };
    const GXString* texName = value("textureFilename");
    const GXString* iw = value("itemWidth");
    const GXString* ih = value("itemHeight");
    const GXString* first = value("firstChar");
    bool complete = texName && iw && ih && first && !texName->getString().empty();
    std::string folder;
    std::size_t cut = full.find_last_of("/\\");
    // The separator is kept, so fonts/digits.plist with the texture name digits.png gives
    // fonts/digits.png.
    if (cut != std::string::npos) folder = full.substr(0, cut + 1);
    std::string textureFile = complete ? folder + texName->getString() : std::string();
    unsigned int w = complete ? static_cast<unsigned int>(std::atoi(iw->getCString())) : 0;
    unsigned int h = complete ? static_cast<unsigned int>(std::atoi(ih->getCString())) : 0;
    // firstChar is a decimal character code, such as 48 for the digit 0. atoi turns text that is
    // no number into 0.
    unsigned int start = complete ? static_cast<unsigned int>(std::atoi(first->getCString())) : 0;
    // The strings read above belong to the dictionary, so they are converted before it is
    // released.
    dict->release();
    if (!complete) return false;
    GXTexture2D* texture = GXTextureCache::sharedTextureCache()->addImage(textureFile.c_str());
    if (!texture) return false;
    std::string t = text ? text : "";
    if (!initWithTexture(texture, w, h, static_cast<unsigned int>(t.size()))) return false;
    m_uMapStartChar = start;
    setString(t.c_str());
    return true;
}

void GXLabelAtlas::setString(const char* label) {
    std::string t = label ? label : "";
    unsigned int len = static_cast<unsigned int>(t.size());
    // Capacity grows for a longer text and is kept for a shorter one.
    if (len > m_pTextureAtlas->getTotalQuads() && len > m_pTextureAtlas->getCapacity())
        m_pTextureAtlas->resizeCapacity(len);
    m_sString = t;
    updateAtlasValues();
    setContentSize(GXSize(static_cast<float>(len * m_uItemWidth), static_cast<float>(m_uItemHeight)));
    // Limits drawing to the current text, since quads of an earlier, longer one stay in the atlas.
    // The minimum also covers a resize that did not reach len.
    m_uQuadsToDraw = std::min(len, m_pTextureAtlas->getCapacity());
}

void GXLabelAtlas::updateAtlasValues() {
    unsigned int n = static_cast<unsigned int>(m_sString.size());
    GXTexture2D* texture = m_pTextureAtlas->getTexture();
    // m_uItemsPerRow is a divisor below, so zero must not get past this line.
    if (!texture || m_uItemsPerRow == 0) return;
    float W = static_cast<float>(texture->getPixelsWide()), H = static_cast<float>(texture->getPixelsHigh());
    float w = static_cast<float>(m_bIgnoreContentScaleFactor ? m_uItemWidth : m_uItemWidthInPixels);
    float h = static_cast<float>(m_bIgnoreContentScaleFactor ? m_uItemHeight : m_uItemHeightInPixels);
    gxV3F_C4B_T2F_Quad* quads = m_pTextureAtlas->getQuads();
    gxColor4B c{m_displayedColor.r, m_displayedColor.g, m_displayedColor.b, m_displayedOpacity};
    unsigned int capacity = m_pTextureAtlas->getCapacity();
    for (unsigned int i = 0; i < n && i < capacity; ++i) {
        // Gives the cell number, counted row by row. With a start of 48, the character 5 (code 53)
        // is cell 5; at four cells per row that is column 1, row 1. For cells of 12 by 16 in a 48
        // by 64 texture, left and top are both 0.25, right and bottom 0.5.
        unsigned char a = static_cast<unsigned char>(static_cast<unsigned char>(m_sString[i]) - m_uMapStartChar);
        unsigned int column = a % m_uItemsPerRow, row = a / m_uItemsPerRow;
        float left = column * w / W, right = left + w / W, top = row * h / H, bottom = top + h / H;
        gxV3F_C4B_T2F_Quad& q = quads[i];
        q.tl.texCoords = {left, top};
        q.tr.texCoords = {right, top};
        q.bl.texCoords = {left, bottom};
        q.br.texCoords = {right, bottom};
        // Positions use the plain item size, while the texture coordinates above may use the size
        // in pixels. Character 2 of a font 12 wide spans 24 to 36.
        float x0 = static_cast<float>(i * m_uItemWidth), x1 = static_cast<float>((i + 1) * m_uItemWidth);
        float y1 = static_cast<float>(m_uItemHeight);
        q.bl.vertices = {x0, 0, 0};
        q.br.vertices = {x1, 0, 0};
        q.tl.vertices = {x0, y1, 0};
        q.tr.vertices = {x1, y1, 0};
        q.tl.colors = q.tr.colors = q.bl.colors = q.br.colors = c;
    }
    if (n > 0) {
        m_pTextureAtlas->setDirty(true);
        unsigned int total = m_pTextureAtlas->getTotalQuads();
        // The total is raised here and not lowered: going from 3 to 5 characters adds 2, while a
        // shorter text leaves it alone and relies on m_uQuadsToDraw.
        if (n > total) m_pTextureAtlas->increaseTotalQuadsWith(std::min(n, capacity) - total);
    }
}

} // namespace gx
