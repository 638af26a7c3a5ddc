#pragma once
// Glyph texture text of the markdown view: FreeType faces rasterised at one
// fixed size, one GL texture per glyph, UTF-8 words decoded into glyph runs
// and measured by their advances, and each glyph drawn as a tinted quad
// through the view's own text program. Main thread only; drawing and
// uploading need a current GL context. FreeType failures are logged
// ("Freetype Loading Error: <code> ...") and give empty glyphs, never throw.

#include "gx/GXGLProgram.h"
#include "gx/GXGeometry.h"
#include "gx/GXObject.h"
#include "gx/GXTypes.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct FT_LibraryRec_;
struct FT_FaceRec_;

namespace gx {
class GXNode;

namespace extension {

// One rasterised glyph; bitmap is valid only until the face renders another glyph.
struct Glyph {
    const unsigned char* bitmap = nullptr;
    unsigned int texture = 0;
    unsigned int width = 0;
    unsigned int rows = 0;
    int left = 0;
    int top = 0;
    int advance = 0;
};

using GlyphMap = std::map<std::int32_t, Glyph>;

// A measured run of glyphs; a spacing word has no text and no glyphs.
struct TextWord {
    std::string text;
    unsigned int width = 0;
    std::vector<Glyph> glyphs;
};

// A font file and the face inside it.
struct FontEntry {
    std::string path;
    long faceIndex = 0;
};

// FreeType state of one view; the last face opened renders every glyph.
class FontFace {
public:
    FontFace() = default;
    ~FontFace();
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;

    void loadFace(const std::string& path, long faceIndex);
    Glyph renderGlyph(std::int32_t codePoint);
    bool hasFace() const { return _face != nullptr; }

private:
    FT_LibraryRec_* _library = nullptr;
    FT_FaceRec_* _face = nullptr;
    bool _libraryReady = false;
    std::vector<FT_FaceRec_*> _replaced;
};

// The text program with its colour uniform.
struct TextProgram {
    GXObjectPtr<GXGLProgram> program;
    int textColorLocation = -1;
};

void uploadGlyphTexture(Glyph& glyph);
GlyphMap buildGlyphMap(FontFace& fontFace, const FontEntry& font);
// Decodes UTF-8; code points missing from the map are rendered, uploaded and added.
std::vector<Glyph> decodeWord(const std::string& text, GlyphMap& glyphs, FontFace& fontFace);
// Cuts at every single space; adjacent spaces give empty words.
std::vector<TextWord> splitWords(const std::string& text, GlyphMap& glyphs, FontFace& fontFace);
// Builds the program from "shader/freetypefont.vsh" and ".fsh" and gives it to node.
void setUpTextProgram(TextProgram& text, GXNode* node);
void applyTextColor(const TextProgram& text, const gxColor4F& color);
// Draws one glyph with its pen at x on baseline y; returns the covered rectangle.
GXRect drawGlyph(const Glyph& glyph, float x, float y);
// Frees the textures of a map (copies of a map share their names).
void deleteGlyphTextures(GlyphMap& glyphs);

} // namespace extension
} // namespace gx
