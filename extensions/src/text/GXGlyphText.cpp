/*
 * Renders characters with FreeType into alpha textures, splits UTF-8 text into measured words and
 * draws single glyphs as textured quads. FontFace owns the library and its faces, and a GlyphMap
 * caches one Glyph per code point. buildGlyphMap fills the first 256 entries, and decodeWord adds
 * others when a text first needs them. A rendered bitmap lives in the face's slot, so each glyph
 * must be uploaded before the next one is rendered. The upload and draw functions call OpenGL
 * directly and need a current context.
 */
#include "gxext/text/GXGlyphText.h"

#include "gx/GXLog.h"
#include "gx/GXNode.h"
#include "gx/GXTextureAtlas.h"

#include <GL/glew.h>

#include <ft2build.h>
#include FT_FREETYPE_H

namespace gx {
namespace extension {

namespace {

void logFreetypeError(FT_Error error)
{
    log(LogSeverity::error, "",
        "Freetype Loading Error: " + std::to_string(error) +
            " (more information about freetype error codes in fterrdef.h header)\n");
}

// Length of a UTF-8 sequence from its leading one bits; 0xFF (eight) counts as one byte.
std::size_t sequenceLength(unsigned char lead)
{
    // 0xE2 is 1110 0010 in binary, so three ones give a length of 3. A plain ASCII byte has none
    // and a stray continuation byte has one; both count as a single byte.
    int ones = 0;
    while (ones < 8 && (lead & (0x80 >> ones)))
        ++ones;
    if (ones <= 1 || ones == 8)
        return 1;
    return static_cast<std::size_t>(ones);
}

std::int32_t codePointOf(const unsigned char* b, std::size_t length)
{
    // Joins the payload bits of the bytes, six from each continuation byte. E2 82 AC gives 0x2000
    // | 0x80 | 0x2C = 0x20AC. Lengths 5 to 7, which sequenceLength can return, map to code point
    // 0.
    switch (length) {
    case 1:
        return b[0];
    case 2:
        return ((b[0] & 0x1F) << 6) | (b[1] & 0x3F);
    case 3:
        return ((b[0] & 0x0F) << 12) | ((b[1] & 0x3F) << 6) | (b[2] & 0x3F);
    case 4:
        return ((b[0] & 0x07) << 18) | ((b[1] & 0x3F) << 12) | ((b[2] & 0x3F) << 6) | (b[3] & 0x3F);
    default:
        return 0;
    }
}

} // namespace

FontFace::~FontFace()
{
    // Faces belong to the library, so they are released first; FT_Done_FreeType would destroy them
    // and leave these handles dangling.
    for (FT_Face face : _replaced)
        FT_Done_Face(face);
    if (_face)
        FT_Done_Face(_face);
    if (_libraryReady)
        FT_Done_FreeType(_library);
}

void FontFace::loadFace(const std::string& path, long faceIndex)
{
    // The library is initialised once and shared by later loads. After a failure the flag stays
    // false, so the next call tries again.
    if (!_libraryReady) {
        FT_Error error = FT_Init_FreeType(&_library);
        if (error) {
            logFreetypeError(error);
            return;
        }
        _libraryReady = true;
    }
    FT_Face face = nullptr;
    FT_Error error = FT_New_Face(_library, path.c_str(), faceIndex, &face);
    if (error) {
        logFreetypeError(error);
        return;
    }
    // The size is in 1/64 point: 1024 is 16 points, which at 300 dpi makes about 67 pixels per em.
    // A zero width means the same as the height. On failure the new face is released and the one
    // in use stays.
    error = FT_Set_Char_Size(face, 0, 1024, 300, 300);
    if (error) {
        logFreetypeError(error);
        FT_Done_Face(face);
        return;
    }
    // Glyphs rendered earlier may still be uploaded from the old face's slot, so keep it.
    if (_face)
        _replaced.push_back(_face);
    _face = face;
}

Glyph FontFace::renderGlyph(std::int32_t codePoint)
{
    if (!_face) {
        logFreetypeError(FT_Err_Invalid_Face_Handle);
        return Glyph();
    }
    // A character that the font lacks yields index 0, the font's missing-glyph shape, and is not
    // an error.
    FT_UInt index = FT_Get_Char_Index(_face, static_cast<FT_ULong>(codePoint));
    FT_Error error = FT_Load_Glyph(_face, index, FT_LOAD_DEFAULT);
    if (!error)
        error = FT_Render_Glyph(_face->glyph, FT_RENDER_MODE_NORMAL);
    if (error) {
        logFreetypeError(error);
        return Glyph();
    }
    FT_GlyphSlot slot = _face->glyph;
    Glyph glyph;
    // Points into the slot's own buffer, which the next FT_Load_Glyph on this face overwrites. The
    // pixels must be uploaded before then and the pointer not used later.
    glyph.bitmap = slot->bitmap.buffer;
    glyph.width = slot->bitmap.width;
    glyph.rows = slot->bitmap.rows;
    glyph.left = slot->bitmap_left;
    glyph.top = slot->bitmap_top;
    // The advance comes in 1/64 pixel, so 2112 becomes 33 whole pixels; any fraction is dropped.
    glyph.advance = static_cast<int>(slot->advance.x >> 6);
    return glyph;
}

void uploadGlyphTexture(Glyph& glyph)
{
    GLuint name = 0;
    glGenTextures(1, &name);
    glyph.texture = name;
    gxGLBindTexture2D(name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gxGLBindTexture2D(0);
    // Bitmap rows are sent as one byte per pixel without padding. With the default alignment of 4,
    // a row 5 pixels wide would be read as 8 bytes and the glyph would come out skewed.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gxGLBindTexture2D(name);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_ALPHA, static_cast<GLsizei>(glyph.width), static_cast<GLsizei>(glyph.rows), 0,
                 GL_ALPHA, GL_UNSIGNED_BYTE, glyph.width && glyph.rows ? glyph.bitmap : nullptr);
    gxGLBindTexture2D(0);
}

GlyphMap buildGlyphMap(FontFace& fontFace, const FontEntry& font)
{
    fontFace.loadFace(font.path, font.faceIndex);
    GlyphMap glyphs;
    for (std::int32_t code = 0; code <= 255; ++code) {
        // The reference is to the map's entry, so the texture name set by the upload is stored in
        // the cache and not in a copy.
        Glyph& glyph = glyphs[code] = fontFace.renderGlyph(code);
        uploadGlyphTexture(glyph);
    }
    return glyphs;
}

std::vector<Glyph> decodeWord(const std::string& text, GlyphMap& glyphs, FontFace& fontFace)
{
    std::vector<Glyph> out;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t length = sequenceLength(bytes[pos]);
        // A sequence cut off by the end of the text stops the decoding; the glyphs before it are
        // kept.
        if (text.size() - pos < length)
            break;
        std::int32_t code = codePointOf(bytes + pos, length);
        pos += length;
        auto it = glyphs.find(code);
        // First use of this code point: it is rendered, uploaded at once and cached. The glyphs
        // returned are copies that share the cache's texture names and do not own them.
        if (it == glyphs.end()) {
            Glyph glyph = fontFace.renderGlyph(code);
            uploadGlyphTexture(glyph);
            it = glyphs.emplace(code, glyph).first;
        }
        out.push_back(it->second);
    }
    return out;
}

std::vector<TextWord> splitWords(const std::string& text, GlyphMap& glyphs, FontFace& fontFace)
{
    std::vector<TextWord> words;
    std::size_t start = 0;
    while (true) {
        // Cuts at every single space, so " a" gives an empty word and then "a", and an empty text
        // gives one empty word. Word widths are the sums of the glyph advances and leave out the
        // space between words.
        std::size_t space = text.find(' ', start);
        TextWord word;
        word.text = text.substr(start, space == std::string::npos ? std::string::npos : space - start);
        word.glyphs = decodeWord(word.text, glyphs, fontFace);
        for (const Glyph& glyph : word.glyphs)
            word.width += static_cast<unsigned int>(glyph.advance);
        words.push_back(std::move(word));
        if (space == std::string::npos)
            break;
        start = space + 1;
    }
    return words;
}

void setUpTextProgram(TextProgram& text, GXNode* node)
{
    text.program = GXObjectPtr<GXGLProgram>::adopt(new GXGLProgram());
    node->setShaderProgram(text.program.get());
    text.program->initWithVertexShaderFilename("shader/freetypefont.vsh", "shader/freetypefont.fsh");
    // Attribute slots take effect at link time, so they are bound before link, and the uniform is
    // looked up after it because locations exist only in a linked program.
    text.program->addAttribute("a_position", kGXVertexAttrib_Position);
    text.program->addAttribute("a_texCoord", kGXVertexAttrib_TexCoords);
    text.program->addAttribute("a_color", kGXVertexAttrib_Color);
    text.program->link();
    text.textColorLocation = text.program->getUniformLocationForName("u_textColor");
    text.program->updateUniforms();
}

void applyTextColor(const TextProgram& text, const gxColor4F& color)
{
    // Does nothing until setUpTextProgram has run. The colour's alpha is not passed on.
    if (text.program)
        text.program->setUniformLocationWith3f(text.textColorLocation, color.r, color.g, color.b);
}

GXRect drawGlyph(const Glyph& glyph, float x, float y)
{
    // Coordinates are cut to whole pixels to keep the texture sharp. The y given is the baseline:
    // a glyph with 20 rows and top 15 starts 5 below it.
    const float x0 = static_cast<float>(static_cast<int>(x + glyph.left));
    const float y0 = static_cast<float>(static_cast<int>(y - (static_cast<int>(glyph.rows) - glyph.top)));
    const float w = static_cast<float>(glyph.width);
    const float h = static_cast<float>(glyph.rows);
    const GLfloat positions[] = {x0, y0, x0, y0 + h, x0 + w, y0, x0 + w, y0 + h};
    // The first bitmap row is the top of the glyph, while y grows upwards here, so v is 1 at the
    // bottom corners and 0 at the top ones.
    const GLfloat texCoords[] = {0, 1, 0, 0, 1, 1, 1, 0};
    GLfloat colors[16];
    for (GLfloat& c : colors)
        c = 1.0f;
    // Through the engine's state cache, so later engine draws see the factors we set.
    glEnable(GL_BLEND);
    gxGLBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    gxGLEnableVertexAttribs(kGXVertexAttribFlag_PosColorTex);
    // With no buffer bound, the pointers below refer to the local arrays, which are read during
    // glDrawArrays and so must live until then.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glVertexAttribPointer(kGXVertexAttrib_Position, 2, GL_FLOAT, GL_FALSE, 0, positions);
    glVertexAttribPointer(kGXVertexAttrib_TexCoords, 2, GL_FLOAT, GL_FALSE, 0, texCoords);
    glVertexAttribPointer(kGXVertexAttrib_Color, 4, GL_FLOAT, GL_FALSE, 0, colors);
    glActiveTexture(GL_TEXTURE0);
    gxGLBindTexture2D(glyph.texture);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    ++g_uNumberOfDraws;
    return GXRect(x, y - h, w, h);
}

void deleteGlyphTextures(GlyphMap& glyphs)
{
    for (auto& entry : glyphs) {
        if (entry.second.texture)
            gxGLDeleteTexture(entry.second.texture);
        // The zero makes a second call skip the entry. Glyphs already copied into words keep the
        // deleted names and must not be drawn any more.
        entry.second.texture = 0;
    }
}

} // namespace extension
} // namespace gx
