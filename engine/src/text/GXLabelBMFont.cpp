/*
 * Draws text as a batch of glyph sprites cut from a bitmap font atlas. A sprite's tag is its
 * character's index in the laid-out string, and layout, wrapping and alignment all find glyphs by
 * that tag. Two strings are kept: the text as given, and the laid-out one with line breaks added.
 * Changes to text, width, alignment or scale go through updateLabel, which starts again from the
 * given text, lays out the glyphs, wraps them and then shifts the lines. Colour and opacity are
 * combined with the parent's and pushed down to the sprites.
 */
#include "gx/GXLabelBMFont.h"

#include "gx/GXArray.h"
#include "gx/GXDirector.h"
#include "gx/GXTextUtils.h"
#include "gx/GXTextureCache.h"

#include <algorithm>
#include <cmath>

namespace gx {

namespace {
// Font pixels per point. Without a director the factor is 1, so a label can be laid out before one
// exists.
float csf() { return GXDirector::hasSharedInstance() ? GXDirector::sharedDirector()->getContentScaleFactor() : 1.0f; }

std::vector<unsigned short> toUtf16(const char* text) {
    // A null text counts as empty. The converter hands back an array made with new[], which has to
    // be freed here once the vector is built.
    unsigned short* units = gx_utf8_to_utf16(text ? text : "", -1, nullptr);
    std::vector<unsigned short> out = gx_utf16_vec_from_utf16_str(units);
    delete[] units;
    return out;
}
} // namespace

GXLabelBMFont::~GXLabelBMFont() {
    if (m_pConfiguration) m_pConfiguration->release();
    if (m_pReusedChar) m_pReusedChar->release();
}

// A label holds its own reference to its configuration, so emptying the shared cache does not take
// the font away from labels in use.
void GXLabelBMFont::purgeCachedData() { FNTConfigRemoveCache(); }

GXLabelBMFont* GXLabelBMFont::create() {
    auto* l = new GXLabelBMFont();
    if (l->init()) return static_cast<GXLabelBMFont*>(l->autorelease());
    l->release();
    return nullptr;
}

GXLabelBMFont* GXLabelBMFont::create(const char* str, const char* fntFile, float width, GXTextAlignment alignment,
                                     const GXPoint& imageOffset) {
    auto* l = new GXLabelBMFont();
    return gxKeepIfInitialised(l, l->initWithString(str, fntFile, width, alignment, imageOffset));
}

// With no font and a width of -1 the label gets a blank texture, no glyphs and no wrapping.
bool GXLabelBMFont::init() { return initWithString(nullptr, nullptr, -1, kGXTextAlignmentLeft, GXPointZero); }

bool GXLabelBMFont::initWithString(const char* str, const char* fntFile, float width, GXTextAlignment alignment,
                                   const GXPoint& imageOffset) {
    GXTexture2D* texture = nullptr;
    if (fntFile) {
        GXBMFontConfiguration* config = FNTConfigLoadFile(fntFile);
        if (!config) return false;
        // The new configuration is retained before the old one is released, because both can be
        // the same object when the same font is loaded again.
        config->retain();
        if (m_pConfiguration) m_pConfiguration->release();
        m_pConfiguration = config;
        m_sFntFile = fntFile;
        texture = GXTextureCache::sharedTextureCache()->addImage(config->getAtlasName().c_str());
        if (!texture) return false;
    } else {
        // The batch needs a texture object even without a font. Autorelease gives up the reference
        // from new, so the batch has to hold its own.
        texture = new GXTexture2D();
        texture->autorelease();
    }
    std::string text = str ? str : "";
    // The byte count is used as sprite capacity. It is an upper bound, as UTF-8 spends at least
    // one byte per UTF-16 unit: a three-byte character becomes one unit, a four-byte character
    // two.
    if (!GXSpriteBatchNode::initWithTexture(texture, static_cast<unsigned int>(text.size()))) return false;
    m_pAlignment = alignment;
    m_fWidth = width;
    // Colour, opacity and the premultiplied flag must be set before setString below, because
    // createFontChars copies them into the sprites it creates.
    m_cDisplayedOpacity = m_cRealOpacity = 255;
    m_tDisplayedColor = m_tRealColor = {255, 255, 255};
    m_bCascadeColorEnabled = m_bCascadeOpacityEnabled = true;
    m_obContentSize = GXSizeZero;
    m_bIsOpacityModifyRGB = getTexture() && getTexture()->hasPremultipliedAlpha();
    // The field is written directly because setAnchorPoint would run a whole updateLabel before
    // the new text is stored.
    m_obAnchorPoint = GXPoint(0.5f, 0.5f);
    m_tImageOffset = imageOffset;
    if (m_pReusedChar) m_pReusedChar->release();
    m_pReusedChar = new GXSprite();
    m_pReusedChar->initWithTexture(texture, GXRect(0, 0, 0, 0), false);
    m_pReusedChar->setBatchNode(this);
    setString(text.c_str(), true);
    return true;
}

int GXLabelBMFont::kerningAmountForFirst(unsigned short first, unsigned short second) const {
    return m_pConfiguration ? m_pConfiguration->kerningAmount(first, second) : 0;
}

void GXLabelBMFont::setString(const char* newString, bool needUpdateLabel) {
    std::string text = newString ? newString : "";
    if (needUpdateLabel) m_sInitialStringUTF8 = text;
    setString(toUtf16(text.c_str()), needUpdateLabel);
}

// With true, the string becomes the source text and updateLabel calls back with false to make it
// the laid-out string. With false, only the laid-out string changes, so wrapLines can insert
// breaks without losing the original. Passing true from updateLabel or wrapLines would recurse
// without end.
void GXLabelBMFont::setString(const std::vector<unsigned short>& newString, bool needUpdateLabel) {
    if (needUpdateLabel) m_sInitialString = newString;
    else m_sString = newString;
    // Sprites are hidden rather than removed so that createFontChars can reuse them by tag. When
    // "hello" becomes "hi", tags 0 and 1 are shown again and 2 to 4 stay hidden.
    if (m_pChildren)
        for (GXObject* o : *m_pChildren) static_cast<GXNode*>(o)->setVisible(false);
    createFontChars();
    if (needUpdateLabel) updateLabel();
}

// Computes in font pixels with y pointing up, and divides by the scale factor only when a value is
// handed to a sprite or to the content size.
void GXLabelBMFont::createFontChars() {
    if (m_sString.empty() || !m_pConfiguration) return;
    float s = csf();
    int common = m_pConfiguration->getCommonHeight();
    std::size_t n = m_sString.size();
    int lines = 1;
    // The last character is left out, so a trailing newline adds no line. For "a\nb" with a common
    // height of 20 this gives 2 lines, a total height of 40, and baselines of nextY 20 and then 0.
    for (std::size_t i = 0; i + 1 < n; ++i)
        if (m_sString[i] == '\n') ++lines;
    int totalHeight = common * lines;
    int nextX = 0, nextY = common * (lines - 1);
    unsigned short prev = 0xFFFF;
    int longest = 0, lastGlyphWidth = 0, lastAdvance = 0;
    const std::set<unsigned int>* charset = m_pConfiguration->getCharacterSet();
    for (std::size_t i = 0; i < n; ++i) {
        unsigned short c = m_sString[i];
        if (c == '\n') {
            nextX = 0;
            nextY -= common;
            continue;
        }
        // A character the font lacks takes no room and gets no sprite, but still uses up its
        // index, so tags keep matching string positions. prev is not changed either, so kerning is
        // looked up between the glyphs on both sides of it.
        if (!charset || !charset->count(c)) continue;
        int kerning = kerningAmountForFirst(prev, c);
        const _BMFontDef* def = m_pConfiguration->fontDefForChar(c);
        if (!def) continue;
        // The atlas rectangle is converted to points first; the image offset is added afterwards
        // and so is already in points.
        GXRect rect(def->rect.origin.x / s + m_tImageOffset.x, def->rect.origin.y / s + m_tImageOffset.y,
                    def->rect.size.width / s, def->rect.size.height / s);
        auto* fontChar = dynamic_cast<GXSprite*>(getChildByTag(static_cast<int>(i)));
        if (fontChar) {
            fontChar->setVisible(true);
        } else {
            fontChar = new GXSprite();
            fontChar->initWithTexture(getTexture(), rect);
            addChild(fontChar, static_cast<int>(i), static_cast<int>(i));
            // The parent's child list now owns the sprite; this drops the reference from new.
            fontChar->release();
            fontChar->setOpacityModifyRGB(m_bIsOpacityModifyRGB);
            fontChar->updateDisplayedColor(m_tDisplayedColor);
            fontChar->updateDisplayedOpacity(m_cDisplayedOpacity);
        }
        // A reused sprite may still show another character's rectangle, so it is set for old and
        // new sprites alike.
        fontChar->setTextureRect(rect, false, rect.size);
        float gw = def->rect.size.width, gh = def->rect.size.height;
        // The position is the glyph's centre. With nextX 10, xOffset 2, width 8 and kerning -1, x
        // is 10 + 2 + 4 - 1 = 15 pixels, or 7.5 points at a scale factor of 2.
        fontChar->setPosition(GXPoint((nextX + def->xOffset + gw / 2 + kerning) / s,
                                      (nextY + common - def->yOffset - gh / 2) / s));
        nextX += def->xAdvance + kerning;
        prev = c;
        longest = std::max(longest, nextX);
        lastGlyphWidth = static_cast<int>(gw);
        lastAdvance = def->xAdvance;
    }
    int width = longest;
    // A last glyph wider than its advance sticks out past nextX. With a width of 12 and an advance
    // of 10, the content grows by 2 to cover it.
    if (lastGlyphWidth > lastAdvance) width += lastGlyphWidth - lastAdvance;
    setContentSize(GXSize(width / s, totalHeight / s));
}

// Starting from the source text discards breaks and shifts of the previous pass, so they never
// pile up. Alignment comes last because it needs the final lines and their content width. A width
// of 0 or less turns wrapping off.
void GXLabelBMFont::updateLabel() {
    setString(m_sInitialString, false);
    if (m_fWidth > 0) wrapLines();
    if (m_pAlignment != kGXTextAlignmentLeft) alignLines();
}

// Walks the placed glyphs in tag order alongside the string, collecting the current word and the
// finished text, and inserts a newline where a glyph passes the width. j + skip is the tag, with
// skip counting the gaps met so far, while i is the position in the string.
void GXLabelBMFont::wrapLines() {
    std::vector<unsigned short> whole = m_sString, result, word;
    std::size_t len = whole.size();
    std::size_t i = 0;
    int skip = 0;
    float startOfLine = -1, startOfWord = -1;
    bool lineStarted = false, wordStarted = false;
    unsigned int childCount = m_pChildren ? m_pChildren->count() : 0;
    float sx = getScaleX();
    // Edges are multiplied by the label's x scale, so the width limit applies to the text as
    // scaled. At scale 2, a width of 100 holds 50 unscaled points.
    auto leftEdge = [&](GXSprite* sp) {
        return sp->getPosition().x * sx - sp->getContentSize().width * sx * sp->getAnchorPoint().x;
    };
    auto rightEdge = [&](GXSprite* sp) {
        return sp->getContentSize().width * sx * sp->getAnchorPoint().x + sp->getPosition().x * sx;
    };
    for (unsigned int j = 0; j < childCount; ++j) {
        int extra = 0;
        // Tags follow string positions; characters without a glyph leave gaps.
        while (!getChildByTag(static_cast<int>(j) + skip + extra)) {
            ++extra;
            if (static_cast<std::size_t>(static_cast<int>(j) + skip + extra) > len) break;
        }
        auto* sprite = dynamic_cast<GXSprite*>(getChildByTag(static_cast<int>(j) + skip + extra));
        skip += extra;
        if (!sprite) break;
        // Hidden sprites are leftovers from a longer text and match no character in this one.
        if (!sprite->isVisible()) continue;
        if (i >= len) break;
        unsigned short c = whole[i];
        if (!wordStarted) {
            startOfWord = leftEdge(sprite);
            wordStarted = true;
        }
        if (!lineStarted) {
            startOfLine = startOfWord;
            lineStarted = true;
        }
        // A newline has no sprite, so it is noticed when the next glyph is reached. In "ab\ncd"
        // the third sprite has tag 3 while i is 2; extra is 1, which moves i on to the 'c' that
        // belongs to the sprite.
        if (c == '\n') {
            gx_utf8_trim_ws(&word);
            word.push_back('\n');
            result.insert(result.end(), word.begin(), word.end());
            word.clear();
            wordStarted = lineStarted = false;
            startOfWord = startOfLine = -1;
            i += static_cast<std::size_t>(extra);
            if (i >= len) break;
            c = whole[i];
            startOfWord = leftEdge(sprite);
            wordStarted = true;
            startOfLine = startOfWord;
            lineStarted = true;
        }
        // This test comes before the width check, so white space never causes a break itself; it
        // only closes the word.
        if (isspace_unicode(c)) {
            word.push_back(c);
            result.insert(result.end(), word.begin(), word.end());
            word.clear();
            wordStarted = false;
            startOfWord = -1;
            ++i;
            continue;
        }
        // A glyph that starts its own line is kept even when wider than the width.
        if (rightEdge(sprite) - startOfLine > m_fWidth && startOfLine != leftEdge(sprite)) {
            // The whole word moves down: the break goes into result, ahead of the word still being
            // collected. With glyphs 10 wide and a width of 50, "aa bbb" overflows at the last b
            // and becomes "aa\nbbb". wordStarted stays true, so the new line is measured from the
            // start of the moved word.
            if (!m_bLineBreakWithoutSpaces) {
                word.push_back(c);
                if (static_cast<int>(gx_utf8_find_last_not_char(result, ' ')) != -1) gx_utf8_trim_ws(&result);
                else result.clear();
                if (!result.empty()) result.push_back('\n');
                ++i;
                lineStarted = false;
                startOfLine = -1;
                continue;
            }
            // Here the break falls inside the word, so the same example gives "aa bb\nb".
            gx_utf8_trim_ws(&word);
            word.push_back('\n');
            result.insert(result.end(), word.begin(), word.end());
            word.clear();
            wordStarted = lineStarted = false;
            startOfWord = startOfLine = -1;
            // The glyph is visited again, and its gap will be counted a second time, so it is
            // taken out of skip first.
            skip -= extra;
            --j; // the same glyph starts the new line
            continue;
        }
        word.push_back(c);
        ++i;
    }
    result.insert(result.end(), word.begin(), word.end());
    // Laying out the wrapped string gives the glyphs new tags and positions, which alignLines
    // relies on.
    setString(result, false);
}

// Shifts are added to current positions, so this must follow a fresh layout. The loop runs one
// step past the end so that the last line is closed like the others.
void GXLabelBMFont::alignLines() {
    std::size_t len = m_sString.size();
    int i = 0, line = 0;
    std::vector<unsigned short> current;
    for (std::size_t k = 0; k <= len; ++k) {
        if (k < len && m_sString[k] != '\n') {
            current.push_back(m_sString[k]);
            continue;
        }
        int lineLength = static_cast<int>(current.size());
        if (lineLength == 0) {
            ++line;
            continue;
        }
        // i counts characters of earlier lines without their newlines, and line counts those
        // newlines. In "ab\ncde" the second line has i = 2 and line = 1, so its last tag is 2 + 3
        // - 1 + 1 = 5.
        int index = i + lineLength - 1 + line;
        auto* last = index >= 0 ? dynamic_cast<GXSprite*>(getChildByTag(index)) : nullptr;
        if (last) {
            // The right edge of the last glyph serves as the line width. For a content width of
            // 100 and a line of 60, centring shifts by 20 and right alignment by 40.
            float lineWidth = last->getPosition().x + last->getContentSize().width / 2;
            float shift = m_pAlignment == kGXTextAlignmentCenter ? m_obContentSize.width / 2 - lineWidth / 2
                                                                   : m_obContentSize.width - lineWidth;
            if (shift != 0) {
                for (int n = 0; n < lineLength; ++n) {
                    int tag = i + n + line;
                    if (tag < 0) continue;
                    if (GXNode* child = getChildByTag(tag))
                        child->setPosition(GXPoint(child->getPosition().x + shift, child->getPosition().y));
                }
            }
        }
        i += lineLength;
        ++line;
        current.clear();
    }
}

void GXLabelBMFont::setAlignment(GXTextAlignment alignment) {
    m_pAlignment = alignment;
    updateLabel();
}

void GXLabelBMFont::setWidth(float width) {
    m_fWidth = width;
    updateLabel();
}

void GXLabelBMFont::setLineBreakWithoutSpace(bool b) {
    m_bLineBreakWithoutSpaces = b;
    updateLabel();
}

// Wrapping compares scaled glyph edges with the width, so a new scale can move the line breaks.
void GXLabelBMFont::setScale(float scale) {
    GXSpriteBatchNode::setScale(scale);
    updateLabel();
}

void GXLabelBMFont::setScaleX(float scaleX) {
    GXSpriteBatchNode::setScaleX(scaleX);
    updateLabel();
}

void GXLabelBMFont::setScaleY(float scaleY) {
    GXSpriteBatchNode::setScaleY(scaleY);
    updateLabel();
}

void GXLabelBMFont::setAnchorPoint(const GXPoint& point) {
    if (std::fabs(point.x - m_obAnchorPoint.x) < GX_FLT_EPSILON &&
        std::fabs(point.y - m_obAnchorPoint.y) < GX_FLT_EPSILON)
        return;
    GXSpriteBatchNode::setAnchorPoint(point);
    updateLabel();
}

void GXLabelBMFont::setFntFile(const char* fntFile) {
    if (!fntFile || m_sFntFile == fntFile) return;
    GXBMFontConfiguration* config = FNTConfigLoadFile(fntFile);
    // A font that cannot be loaded leaves the label as it was.
    if (!config) return;
    GXTexture2D* texture = GXTextureCache::sharedTextureCache()->addImage(config->getAtlasName().c_str());
    if (!texture) return;
    m_sFntFile = fntFile;
    // Members change only after both the font and its atlas have loaded, and the retain again
    // precedes the release.
    config->retain();
    if (m_pConfiguration) m_pConfiguration->release();
    m_pConfiguration = config;
    // The atlas is switched before layout, because new sprites are created from getTexture().
    setTexture(texture);
    createFontChars();
}

void GXLabelBMFont::setColor(const gxColor3B& color) {
    m_tDisplayedColor = m_tRealColor = color;
    if (!m_bCascadeColorEnabled) return;
    // White leaves the colour unchanged when multiplied, so it stands in when there is no parent
    // that cascades its colour.
    gxColor3B parentColor{255, 255, 255};
    auto* parent = dynamic_cast<GXRGBAProtocol*>(m_pParent);
    if (parent && parent->isCascadeColorEnabled()) parentColor = parent->getDisplayedColor();
    updateDisplayedColor(parentColor);
}

void GXLabelBMFont::setOpacity(unsigned char opacity) {
    m_cDisplayedOpacity = m_cRealOpacity = opacity;
    if (!m_bCascadeOpacityEnabled) return;
    unsigned char parentOpacity = 255;
    auto* parent = dynamic_cast<GXRGBAProtocol*>(m_pParent);
    if (parent && parent->isCascadeOpacityEnabled()) parentOpacity = parent->getDisplayedOpacity();
    updateDisplayedOpacity(parentOpacity);
}

void GXLabelBMFont::setOpacityModifyRGB(bool value) {
    m_bIsOpacityModifyRGB = value;
    if (!m_pChildren) return;
    for (GXObject* o : *m_pChildren)
        if (auto* rgba = dynamic_cast<GXRGBAProtocol*>(o)) rgba->setOpacityModifyRGB(value);
}

void GXLabelBMFont::updateDisplayedColor(const gxColor3B& parent) {
    // The product is truncated: 200 under a parent value of 128 gives 100.39, stored as 100. The
    // result is computed from the real colour, so repeated updates do not darken it.
    m_tDisplayedColor.r = static_cast<unsigned char>(m_tRealColor.r * parent.r / 255.0);
    m_tDisplayedColor.g = static_cast<unsigned char>(m_tRealColor.g * parent.g / 255.0);
    m_tDisplayedColor.b = static_cast<unsigned char>(m_tRealColor.b * parent.b / 255.0);
    if (!m_pChildren) return;
    for (GXObject* o : *m_pChildren)
        if (auto* rgba = dynamic_cast<GXRGBAProtocol*>(o)) rgba->updateDisplayedColor(m_tDisplayedColor);
}

void GXLabelBMFont::updateDisplayedOpacity(unsigned char parent) {
    m_cDisplayedOpacity = static_cast<unsigned char>(m_cRealOpacity * parent / 255.0);
    if (!m_pChildren) return;
    for (GXObject* o : *m_pChildren)
        if (auto* rgba = dynamic_cast<GXRGBAProtocol*>(o)) rgba->updateDisplayedOpacity(m_cDisplayedOpacity);
}

} // namespace gx
