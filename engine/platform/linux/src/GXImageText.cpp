// Text rasterisation on FreeType and fontconfig: font files by name or path,
// word-wrapped lines, alignment inside a box, clipping, shrink-to-fit
// measuring, and white premultiplied output. A character the chosen font
// lacks is drawn from the installed font fontconfig finds for it.

#include "gx/GXImage.h"

#include "gx/GXDirector.h"
#include "gx/GXFileUtils.h"
#include "gx/GXLog.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace gx {

namespace {

// The largest bitmap text may produce; beyond any texture the GPU takes.
constexpr int kMaxTextSide = 16384;

bool s_directWriteEnabled = false;

std::string lower(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

bool contains(const std::string& s, const char* what) { return s.find(what) != std::string::npos; }

// Decodes UTF-8; malformed, overlong or truncated sequences become U+FFFD
// so text from other players can never stop a frame.
std::vector<char32_t> decodeUtf8(const char* text)
{
    std::vector<char32_t> out;
    if (!text)
        return out;
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    while (*p) {
        unsigned char c = *p;
        int len;
        char32_t cp;
        if (c < 0x80) {
            out.push_back(c);
            ++p;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            len = 2;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            len = 3;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            len = 4;
            cp = c & 0x07;
        } else {
            out.push_back(0xFFFD);
            ++p;
            continue;
        }
        int i = 1;
        for (; i < len; ++i) {
            // The terminating zero is no continuation byte either, so a sequence cut off by the
            // end of the text stops here and nothing behind the terminator is read. For E2 82 AC,
            // cp goes from 2 to 0x82 to 0x20AC.
            if ((p[i] & 0xC0) != 0x80)
                break;
            cp = (cp << 6) | (p[i] & 0x3F);
        }
        if (i < len) {
            out.push_back(0xFFFD);
            // Skips only the bytes that did fit; the one that broke the sequence is decoded
            // afresh. E2 82 41 gives U+FFFD and then the letter A.
            p += i;
            continue;
        }
        // Smallest code point that needs each length, indexed by the length. C0 AF decodes to
        // 0x2F, below the 0x80 required for two bytes, and is replaced. Surrogate values and those
        // above 0x10FFFF are replaced as well.
        static const char32_t minFor[5] = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < minFor[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            cp = 0xFFFD;
        out.push_back(cp);
        p += len;
    }
    return out;
}

struct Line {
    // Half-open: end is one past the last character drawn. Spaces dropped at a wrap lie in no
    // line.
    std::size_t begin = 0, end = 0; // code point range
    long width = 0;                 // pixels
};

struct Layout {
    std::vector<Line> lines;
    long width = 0;
    long height = 0;
    long lineHeight = 0;
    long ascender = 0;
};

// Process-wide cache of the FreeType library, opened faces and font lookups. Its methods do not
// lock; callers hold mutex for as long as they use a face, because a face carries its current
// pixel size and a single glyph slot that the next load overwrites.
class TextRasterizer {
public:
    static TextRasterizer& instance()
    {
        static TextRasterizer r;
        return r;
    }

    std::mutex mutex;

    std::string fontFile(const char* fontName)
    {
        std::string name = fontName ? fontName : "";
        auto it = _fileForName.find(name);
        if (it != _fileForName.end())
            return it->second;
        std::string file = resolve(name);
        // An empty result is kept too, so a name is resolved once and a font installed later is
        // not noticed for it.
        _fileForName[name] = file;
        return file;
    }

    FT_Face face(const std::string& file, int index = 0)
    {
        if (!_library)
            return nullptr;
        // One file can be a collection with several faces, so the index is part of the key.
        const std::string key = file + "#" + std::to_string(index);
        auto it = _faces.find(key);
        if (it != _faces.end())
            return it->second;
        FT_Face f = nullptr;
        if (file.empty() || FT_New_Face(_library, file.c_str(), index, &f) != 0)
            f = nullptr;
        // A failure is stored as null, and a file that cannot be opened is not tried again.
        _faces[key] = f;
        return f;
    }

    // Sets the face up for a pixel size; null when no font can be used.
    FT_Face faceFor(const char* fontName, int size)
    {
        // Faces are cached without regard to size, so the size has to be set again for each text.
        FT_Face f = face(fontFile(fontName));
        return sized(f, size) ? f : nullptr;
    }

    static bool sized(FT_Face f, int size)
    {
        return f && FT_Set_Pixel_Sizes(f, 0, static_cast<FT_UInt>(std::max(1, size))) == 0;
    }

    // The installed face that has the character, for text whose font lacks
    // it (other scripts); null when none has it. Asked once per character.
    FT_Face fallbackFor(char32_t cp)
    {
        auto it = _fallback.find(cp);
        if (it != _fallback.end())
            return it->second;
        FT_Face found = nullptr;
        if (FcInit()) {
            std::string file;
            int index = 0;
            if (matchCharacter(cp, file, index)) {
                FT_Face f = face(file, index);
                // Asks FreeType as well, since fontconfig's record of the characters and the face
                // as opened are separate sources.
                if (f && FT_Get_Char_Index(f, cp) != 0)
                    found = f;
            }
        }
        _fallback[cp] = found;
        return found;
    }

private:
    TextRasterizer()
    {
        if (FT_Init_FreeType(&_library) != 0)
            _library = nullptr;
    }
    ~TextRasterizer()
    {
        // Faces must go before the library: FT_Done_FreeType destroys the faces still open, and
        // closing them afterwards would touch freed memory.
        for (auto& kv : _faces)
            if (kv.second)
                FT_Done_Face(kv.second);
        if (_library)
            FT_Done_FreeType(_library);
    }

    // Returns the file of the nearest font, or an empty string. fontconfig answers with some
    // installed font even when the family is unknown, so the caller can compare the family
    // reported in matched with the one it asked for.
    static std::string matchFile(const std::string& family, int weight, int slant, int width, std::string* matched)
    {
        FcPattern* pat = FcPatternCreate();
        if (!pat)
            return std::string();
        if (!family.empty())
            FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
        FcPatternAddInteger(pat, FC_WEIGHT, weight);
        FcPatternAddInteger(pat, FC_SLANT, slant);
        FcPatternAddInteger(pat, FC_WIDTH, width);
        FcPatternAddBool(pat, FC_SCALABLE, FcTrue);
        // Both substitutions are required before FcFontMatch: the first applies the configured
        // aliases, the second fills in the properties left open.
        FcConfigSubstitute(nullptr, pat, FcMatchPattern);
        FcDefaultSubstitute(pat);
        FcResult result;
        FcPattern* match = FcFontMatch(nullptr, pat, &result);
        std::string file;
        if (match) {
            FcChar8* path = nullptr;
            // The strings returned here belong to match, so they are copied before it is
            // destroyed.
            if (FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path)
                file = reinterpret_cast<const char*>(path);
            FcChar8* fam = nullptr;
            if (matched && FcPatternGetString(match, FC_FAMILY, 0, &fam) == FcResultMatch && fam)
                *matched = reinterpret_cast<const char*>(fam);
            FcPatternDestroy(match);
        }
        FcPatternDestroy(pat);
        return file;
    }

    static bool matchCharacter(char32_t cp, std::string& file, int& index)
    {
        FcPattern* pat = FcPatternCreate();
        FcCharSet* set = FcCharSetCreate();
        bool found = false;
        if (pat && set && FcCharSetAddChar(set, cp)) {
            FcPatternAddCharSet(pat, FC_CHARSET, set);
            FcPatternAddBool(pat, FC_SCALABLE, FcTrue);
            FcConfigSubstitute(nullptr, pat, FcMatchPattern);
            FcDefaultSubstitute(pat);
            FcResult result;
            if (FcPattern* match = FcFontMatch(nullptr, pat, &result)) {
                FcChar8* path = nullptr;
                FcCharSet* has = nullptr;
                // The match is only the closest font and may still lack the character, so its own
                // character set is checked before the file is accepted.
                if (FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path &&
                    FcPatternGetCharSet(match, FC_CHARSET, 0, &has) == FcResultMatch && FcCharSetHasChar(has, cp)) {
                    file = reinterpret_cast<const char*>(path);
                    if (FcPatternGetInteger(match, FC_INDEX, 0, &index) != FcResultMatch)
                        index = 0;
                    found = true;
                }
                FcPatternDestroy(match);
            }
        }
        // The pattern holds its own reference to the set, so ours is released separately.
        if (set)
            FcCharSetDestroy(set);
        if (pat)
            FcPatternDestroy(pat);
        return found;
    }

    // Font names of the game's layouts are Windows and Apple faces; they map
    // onto the DejaVu families shipped with the system.
    std::string resolve(const std::string& name)
    {
        std::string faceName = name;
        std::string lname = lower(name);
        if (contains(lname, ".ttf") || contains(lname, ".otf")) {
            GXFileUtils* fu = GXFileUtils::sharedFileUtils();
            std::string full = fu->fullPathForFilename(name.c_str());
            // A font file that can be found wins over installed fonts of the same name.
            if (!full.empty() && fu->isFileExist(full))
                return full;
            std::size_t slash = name.find_last_of('/');
            std::size_t start = slash == std::string::npos ? 0 : slash + 1;
            std::size_t dot = name.find_last_of('.');
            // Leaves the bare name for the search among installed fonts: "fonts/Arial.ttf" has
            // start 6 and dot 11 and becomes "Arial". A dot before the last slash belongs to a
            // directory and is ignored.
            faceName = name.substr(start, dot == std::string::npos || dot < start ? std::string::npos : dot - start);
            lname = lower(faceName);
        }
        if (!FcInit())
            return std::string();
        // A real installed family is used as it is.
        if (!faceName.empty()) {
            std::string matched;
            std::string file = matchFile(faceName, FC_WEIGHT_REGULAR, FC_SLANT_ROMAN, FC_WIDTH_NORMAL, &matched);
            // The family must be equal apart from case. If fontconfig offers a substitute for
            // "Arial", its family differs and the mapping below decides instead.
            if (!file.empty() && lower(matched) == lname)
                return file;
        }
        std::string family = "DejaVu Sans";
        // The order matters, as the first hit wins: a name with both "mono" and "serif" gets the
        // mono family. The test for "sans" keeps "MS Sans Serif" out of the serif branch. When not
        // installed, "Times New Roman Bold" becomes DejaVu Serif in bold.
        if (contains(lname, "mono") || contains(lname, "courier") || contains(lname, "consol"))
            family = "DejaVu Sans Mono";
        else if (contains(lname, "times") || contains(lname, "georgia") || contains(lname, "garamond") ||
                 (contains(lname, "serif") && !contains(lname, "sans")))
            family = "DejaVu Serif";
        int weight = FC_WEIGHT_REGULAR;
        if (contains(lname, "bold") || contains(lname, "black") || contains(lname, "heavy"))
            weight = FC_WEIGHT_BOLD;
        int slant = (contains(lname, "italic") || contains(lname, "oblique")) ? FC_SLANT_ITALIC : FC_SLANT_ROMAN;
        int width = (contains(lname, "condensed") || contains(lname, "narrow")) ? FC_WIDTH_CONDENSED : FC_WIDTH_NORMAL;
        std::string matched;
        std::string file = matchFile(family, weight, slant, width, &matched);
        // If another family came back, the message is logged but its file is still used; only an
        // empty result leads to the second query.
        if (file.empty() || lower(matched).find("dejavu") == std::string::npos) {
            GXLog("Can't found font(%s), use system default", name.c_str());
            if (file.empty())
                file = matchFile("sans-serif", FC_WEIGHT_REGULAR, FC_SLANT_ROMAN, FC_WIDTH_NORMAL, nullptr);
        }
        return file;
    }

    FT_Library _library = nullptr;
    std::map<std::string, std::string> _fileForName;
    // Holds all opened faces, fallbacks included, and owns them; _fallback only points to faces
    // stored here.
    std::map<std::string, FT_Face> _faces;
    std::unordered_map<char32_t, FT_Face> _fallback;
};

// The face and glyph that draw each character of one text at one size: the
// text's own font, or for a character it lacks the fallback that has it.
struct Glyph {
    FT_Face face = nullptr;
    FT_UInt index = 0;
};

// Serves one text at one size and must not outlive the lock or a change of size, since the faces
// it hands out are shared. Measuring and drawing both go through glyph(), so they agree on the
// face of each character.
class Fonts {
public:
    Fonts(TextRasterizer& r, FT_Face primary, int size) : _r(r), _primary(primary), _size(size) {}
    FT_Face primary() const { return _primary; }

    Glyph glyph(char32_t cp)
    {
        const FT_UInt own = FT_Get_Char_Index(_primary, cp);
        // Control characters are not worth a search among the installed fonts and stay with the
        // primary face.
        if (own != 0 || cp < 0x20)
            return {_primary, own};
        auto it = _memo.find(cp);
        if (it != _memo.end())
            return it->second;
        // Used when no fallback helps: index 0 is the font's own sign for a missing glyph.
        Glyph g{_primary, 0};
        FT_Face other = _r.fallbackFor(cp);
        // A fallback face may still have the size of an earlier text, so it is set once per Fonts
        // object and remembered in _sized.
        if (other && other != _primary && (_sized.count(other) || TextRasterizer::sized(other, _size))) {
            _sized[other] = true;
            g = {other, FT_Get_Char_Index(other, cp)};
        }
        _memo[cp] = g;
        return g;
    }

    // Kerning only between two glyphs of one face.
    long kerning(const Glyph& before, const Glyph& g) const
    {
        // Index 0 stands for "no character before", as in a fresh Glyph, so the first character of
        // a line gets no kerning.
        if (!before.index || !g.index || before.face != g.face || !FT_HAS_KERNING(g.face))
            return 0;
        FT_Vector k;
        return FT_Get_Kerning(g.face, before.index, g.index, FT_KERNING_DEFAULT, &k) == 0 ? k.x : 0;
    }

private:
    TextRasterizer& _r;
    FT_Face _primary;
    int _size;
    std::unordered_map<char32_t, Glyph> _memo;
    std::unordered_map<FT_Face, bool> _sized;
};

// Advances (26.6) of every code point and the kerning with the one before.
struct Metrics {
    std::vector<long> adv, kern;
};

Metrics metricsOf(Fonts& fonts, const std::vector<char32_t>& cps)
{
    Metrics m;
    m.adv.resize(cps.size(), 0);
    m.kern.resize(cps.size(), 0);
    Glyph prev;
    for (std::size_t i = 0; i < cps.size(); ++i) {
        const Glyph g = fonts.glyph(cps[i]);
        m.kern[i] = fonts.kerning(prev, g);
        // Line ends keep an advance of 0. A glyph that fails to load also counts as 0, as in
        // drawLine, which does not move the pen for it.
        if (cps[i] != '\n' && cps[i] != '\r' && FT_Load_Glyph(g.face, g.index, FT_LOAD_DEFAULT) == 0)
            m.adv[i] = g.face->glyph->advance.x;
        prev = g;
    }
    return m;
}

long measureRange(const Metrics& m, std::size_t a, std::size_t b)
{
    long w = 0;
    // The kerning of the first character refers to one outside the range, so it is left out;
    // drawLine does the same by starting with an empty prev.
    for (std::size_t i = a; i < b; ++i)
        w += m.adv[i] + (i > a ? m.kern[i] : 0);
    // Rounds from 1/64 pixel to the nearest whole pixel: 650 gives 682 >> 6 = 10, 672 gives 704 >>
    // 6 = 11.
    return (w + 32) >> 6;
}

bool isBreakSpace(char32_t c) { return c == ' ' || c == '\t'; }

// Lines of the text: explicit line feeds always, and word wrapping at
// spaces when maxWidth > 0; a word wider than the box stays whole.
Layout layoutText(Fonts& fonts, const std::vector<char32_t>& cps, long maxWidth, bool wrap)
{
    Layout lay;
    FT_Face face = fonts.primary();
    // Line height and ascender come from the primary face alone, so a fallback glyph does not
    // change the spacing. The face must already be sized, otherwise these values belong to another
    // text.
    lay.lineHeight = (face->size->metrics.height + 32) >> 6;
    lay.ascender = (face->size->metrics.ascender + 32) >> 6;
    if (cps.empty())
        return lay;
    Metrics m = metricsOf(fonts, cps);
    const std::size_t npos = static_cast<std::size_t>(-1);
    std::size_t paraStart = 0;
    // Runs one step past the end, so that the end of the text closes the last paragraph just as a
    // line feed would.
    for (std::size_t i = 0; i <= cps.size(); ++i) {
        if (i < cps.size() && cps[i] != '\n')
            continue;
        std::size_t paraEnd = i;
        // Drops the carriage return of a CR LF pair.
        if (paraEnd > paraStart && cps[paraEnd - 1] == '\r')
            --paraEnd;
        std::size_t lineStart = paraStart;
        bool wrapping = wrap && maxWidth > 0;
        if (wrapping) {
            std::size_t lastBreak = npos;
            std::size_t j = lineStart;
            while (j < paraEnd) {
                if (isBreakSpace(cps[j])) {
                    lastBreak = j++;
                    continue;
                }
                // Breaks only once a space has been seen in this line. With 10 pixels per
                // character and a limit of 50, "aa bb cc" reaches 70 at the first c, so the line
                // ends at the space before it: "aa bb" is 50 wide and "cc" starts the next line.
                if (lastBreak != npos && measureRange(m, lineStart, j + 1) > maxWidth) {
                    std::size_t end = lastBreak;
                    while (end > lineStart && isBreakSpace(cps[end - 1]))
                        --end;
                    // Fails when only spaces stand before the break; then no empty line is made
                    // and the scan goes on.
                    if (end > lineStart) {
                        lay.lines.push_back({lineStart, end, measureRange(m, lineStart, end)});
                        // The spaces around the break belong to neither line. The scan restarts at
                        // the new line's first character, with no break known yet.
                        lineStart = lastBreak;
                        while (lineStart < paraEnd && isBreakSpace(cps[lineStart]))
                            ++lineStart;
                        lastBreak = npos;
                        j = lineStart;
                        continue;
                    }
                }
                ++j;
            }
        }
        std::size_t end = paraEnd;
        if (wrapping)
            while (end > lineStart && isBreakSpace(cps[end - 1]))
                --end;
        // Also reached for an empty paragraph, which gives a line of width 0 and so keeps its
        // height in the layout.
        lay.lines.push_back({lineStart, end, measureRange(m, lineStart, end)});
        paraStart = i + 1;
    }
    // A final line feed ends the last line; it does not open another.
    if (cps.back() == '\n' && lay.lines.size() > 1)
        lay.lines.pop_back();
    for (const Line& l : lay.lines)
        lay.width = std::max(lay.width, l.width);
    lay.height = lay.lineHeight * static_cast<long>(lay.lines.size());
    return lay;
}

// A box lower than the text shows, from its top, the lines that lie in it
// whole (at least the first): a half-cut line under the last one read as a
// rendering fault.
void keepWholeLines(Layout& lay, long height)
{
    // The inner max avoids division by zero and the outer one keeps the first line. With lines of
    // 20 pixels, a height of 50 shows two lines and a height of 15 still shows one.
    const auto fit = static_cast<std::size_t>(std::max(1L, height / std::max(1L, lay.lineHeight)));
    if (fit < lay.lines.size())
        lay.lines.resize(fit);
}

// Adds the coverage of one line to cov, a buffer of w x h bytes. Pixels outside the buffer are
// skipped one by one, so a glyph that crosses the edge is cut there.
void drawLine(Fonts& fonts, const std::vector<char32_t>& cps, const Line& line, long penX, long baseline,
              std::vector<unsigned char>& cov, int w, int h)
{
    Glyph prev;
    // The pen runs in 1/64 pixel, like FreeType's advances and kerning, and is rounded only when a
    // glyph is placed; rounding errors therefore do not add up along the line.
    long pen = penX << 6;
    for (std::size_t i = line.begin; i < line.end; ++i) {
        const Glyph g = fonts.glyph(cps[i]);
        pen += fonts.kerning(prev, g);
        prev = g;
        FT_Face face = g.face;
        if (FT_Load_Glyph(face, g.index, FT_LOAD_DEFAULT) != 0)
            continue;
        if (FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) == 0) {
            const FT_Bitmap& bm = face->glyph->bitmap;
            long x0 = ((pen + 32) >> 6) + face->glyph->bitmap_left;
            // bitmap_top counts upwards from the baseline, while rows in cov count downwards.
            long y0 = baseline - face->glyph->bitmap_top;
            // A bitmap in another pixel mode is not drawn, but its advance still moves the pen.
            if (bm.pixel_mode == FT_PIXEL_MODE_GRAY) {
                for (unsigned r = 0; r < bm.rows; ++r) {
                    long y = y0 + static_cast<long>(r);
                    if (y < 0 || y >= h)
                        continue;
                    // Rows are pitch bytes apart, which can be more than the bitmap's width.
                    const unsigned char* src = bm.buffer + static_cast<long>(r) * bm.pitch;
                    for (unsigned c = 0; c < bm.width; ++c) {
                        long x = x0 + static_cast<long>(c);
                        if (x < 0 || x >= w)
                            continue;
                        unsigned char& d = cov[static_cast<std::size_t>(y) * w + x];
                        // Overlapping glyphs add up and stop at 255: 200 and 100 give 255, not the
                        // 44 that a byte would wrap to.
                        d = static_cast<unsigned char>(std::min(255, d + src[c]));
                    }
                }
            }
        }
        pen += face->glyph->advance.x;
    }
}

} // namespace

std::string GXImage::fontFileForName(const char* fontName)
{
    TextRasterizer& r = TextRasterizer::instance();
    std::lock_guard<std::mutex> lock(r.mutex);
    return r.fontFile(fontName);
}

void GXImage::enableDirectWriteTextRendering(bool enable) { s_directWriteEnabled = enable; }
bool GXImage::isDirectWriteTextRenderingEnabled() { return s_directWriteEnabled; }

bool GXImage::initWithString(const char* text, int width, int height, ETextAlign align, const char* fontName, int size)
{
    if (!text)
        return false;
    TextRasterizer& r = TextRasterizer::instance();
    // Held until the bitmap is finished, since layout and drawing both use the shared faces.
    std::lock_guard<std::mutex> lock(r.mutex);
    FT_Face face = r.faceFor(fontName, size > 0 ? size : 12);
    if (!face)
        return false;
    std::vector<char32_t> cps = decodeUtf8(text);
    Fonts fonts(r, face, size > 0 ? size : 12);
    Layout lay = layoutText(fonts, cps, width > 0 ? width : 0, true);
    // Text without visible width, such as a lone line feed, goes on: with a box it gives a
    // transparent bitmap, and without one the width of 0 is refused below.
    if (lay.width <= 0 || lay.height <= 0) {
        if (cps.empty())
            return false;
    }
    // The low four bits carry the horizontal alignment (1 left, 2 right, 3 centre), the next four
    // the vertical one (1 top, 2 bottom, 3 centre).
    int hAlign = align & 0x0F;
    int vAlign = (align >> 4) & 0x0F;
    long offX = 0, offY = 0;
    long w = width, h = height;
    if (width > 0) {
        if (hAlign != 1 && lay.width < width) {
            // Places the block of lines in the box; lineX below places each line in the block.
            // With a box of 100, a block of 60 and a line of 40, right alignment gives 40 + 20 =
            // 60, so the line ends at 100; centring gives 20 + 10 = 30.
            offX = width - lay.width;
            if (hAlign != 2)
                offX /= 2;
        }
        if (height <= 0) {
            h = lay.height;
        } else if (height < lay.height) {
            keepWholeLines(lay, height);
        } else {
            offY = height - lay.height;
            if (vAlign == 3)
                offY /= 2;
            else if (vAlign != 2)
                offY = 0;
        }
    } else {
        // Without a width the bitmap takes the size of the text, and the height passed in is
        // ignored.
        w = lay.width;
        h = lay.height;
    }
    // Tested before the buffer is allocated; it also guarantees that both sides fit the int and
    // unsigned short casts below.
    if (w <= 0 || h <= 0 || w > kMaxTextSide || h > kMaxTextSide)
        return false;
    std::vector<unsigned char> cov(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0);
    for (std::size_t i = 0; i < lay.lines.size(); ++i) {
        const Line& line = lay.lines[i];
        long lineX = 0;
        if (hAlign == 2)
            lineX = lay.width - line.width;
        else if (hAlign == 3)
            lineX = (lay.width - line.width) / 2;
        long baseline = offY + static_cast<long>(i) * lay.lineHeight + lay.ascender;
        drawLine(fonts, cps, line, offX + lineX, baseline, cov, static_cast<int>(w), static_cast<int>(h));
    }
    _freeData();
    m_pData = new unsigned char[cov.size() * 4];
    for (std::size_t i = 0; i < cov.size(); ++i)
        std::memset(m_pData + i * 4, cov[i], 4);
    m_nWidth = static_cast<unsigned short>(w);
    m_nHeight = static_cast<unsigned short>(h);
    m_bHasAlpha = true;
    m_bPreMulti = true;
    m_nBitsPerComponent = 8;
    return true;
}

// Translates separate alignment numbers into the combined value of initWithString. Centre in both
// directions, 1 and 1, becomes 0x30 | 3 = 0x33. An unknown vertical value is refused, while any
// horizontal value other than 0 and 1 means right.
bool GXImage::initWithStringAndAlignments(const char* text, int width, int height, int hAlignment, int vAlignment,
                                          const char* fontName, int size)
{
    int v;
    switch (vAlignment) {
    case 0:
        v = 0x10;
        break;
    case 1:
        v = 0x30;
        break;
    case 2:
        v = 0x20;
        break;
    default:
        return false;
    }
    int h = hAlignment == 0 ? 1 : hAlignment == 1 ? 3 : 2;
    return initWithString(text, width, height, static_cast<ETextAlign>(v | h), fontName, size);
}

void GXImage::calculateStringSize(const char* text, const char* fontName, int fontSize, GXSize& outSize,
                                  int& outFontSize, int minFontSize, int maxWidth, int maxHeight, bool allowLineBreaks)
{
    float scale = GXDirector::hasSharedInstance() ? GXDirector::sharedDirector()->getContentScaleFactor() : 1.0f;
    if (scale <= 0)
        scale = 1.0f;
    // Measuring is done in pixels, so the sizes and limits are multiplied by the scale here and
    // the results divided by it at the end.
    int size = static_cast<int>(fontSize * scale);
    int minimum = static_cast<int>(minFontSize * scale);
    long maxW = static_cast<long>(maxWidth * scale);
    long maxH = static_cast<long>(maxHeight * scale);
    std::vector<char32_t> cps = decodeUtf8(text);
    TextRasterizer& r = TextRasterizer::instance();
    {
        std::lock_guard<std::mutex> lock(r.mutex);
        // Measured at least once; the search stops at the minimum rather than below it.
        for (;;) {
            // The face has to be sized again in each round, and Fonts is rebuilt with it because
            // it is tied to one size. Without a usable font, or with empty text, the measure stays
            // 0 x 0, which fits at once.
            FT_Face face = r.faceFor(fontName, size);
            long tw = 0, th = 0;
            if (face && !cps.empty()) {
                Fonts fonts(r, face, size);
                Layout lay = layoutText(fonts, cps, maxW, allowLineBreaks);
                tw = lay.width;
                th = lay.height;
            }
            outSize = GXSize(static_cast<float>(tw), static_cast<float>(th));
            // A limit of 0 means unlimited in that direction.
            bool fits = (maxW == 0 || maxW >= tw) && (maxH == 0 || maxH >= th);
            if (fits || size <= minimum || size <= 1)
                break;
            --size;
        }
    }
    outSize = GXSize(outSize.width / scale, outSize.height / scale);
    // Truncated: a search that ends at 31 pixels with a scale of 2 reports 15.
    outFontSize = static_cast<int>(size / scale);
}

void GXImage::calculateStringSize(const TextImageParams& p)
{
    calculateStringSize(p.text, p.fontName, p.fontSize, p.outSize, p.outFontSize, p.minFontSize, p.maxWidth,
                        p.maxHeight, p.allowLineBreaks);
}

} // namespace gx
