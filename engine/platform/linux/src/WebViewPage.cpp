// litehtml's document container for the web view host: fonts from
// fontconfig through FreeType, everything drawn into an RGBA canvas.
#include "WebViewPage.h"

#include "gx/GXImage.h"

#include <litehtml/litehtml.h>
// After the umbrella header, which it needs.
#include <litehtml/el_text.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <map>

namespace gx {
namespace extension {

namespace {

// The defaults every page starts from: which elements are blocks, headings,
// lists and links.
const char* const kMasterCss = R"(
html, address, blockquote, body, dd, div, dl, dt, fieldset, form, frame, frameset,
h1, h2, h3, h4, h5, h6, noframes, ol, p, ul, center, dir, hr, menu, pre,
header, footer, section, article, nav, main, aside { display: block; }
head, script, style, title, meta, link { display: none; }
li { display: list-item; }
table { display: table; border-spacing: 2px; }
tr { display: table-row; }
thead { display: table-header-group; }
tbody { display: table-row-group; }
td, th { display: table-cell; padding: 1px; }
th { font-weight: bold; text-align: center; }
body { margin: 8px; }
h1 { font-size: 2em; margin: .67em 0; font-weight: bold; }
h2 { font-size: 1.5em; margin: .75em 0; font-weight: bold; }
h3 { font-size: 1.17em; margin: .83em 0; font-weight: bold; }
h4, p, blockquote, ul, ol, dl { margin: 1em 0; }
h4, h5, h6, b, strong { font-weight: bold; }
i, em { font-style: italic; }
ol, ul { padding-left: 40px; }
ul { list-style-type: disc; }
ol { list-style-type: decimal; }
pre, code { font-family: monospace; white-space: pre; }
a { color: #0000ee; text-decoration: underline; cursor: pointer; }
br { display: block; }
)";

struct Font {
    std::string family;
    int size = 0;           // page units
    FT_Face face = nullptr; // at size: the page's metrics and widths
    int ascent = 0;
    int descent = 0;
    bool underline = false;
};

const char* const kEllipsis = "\xE2\x80\xA6";

// Code points of UTF-8 text; bad bytes are skipped.
std::vector<char32_t> codePoints(const char* text)
{
    std::vector<char32_t> out;
    const auto* s = reinterpret_cast<const unsigned char*>(text);
    while (*s) {
        const unsigned char c = *s;
        const int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        ++s;
        if (extra < 0)
            continue;
        char32_t cp = extra == 0 ? c : c & (0x3f >> extra);
        int i = 0;
        for (; i < extra && (*s & 0xc0) == 0x80; ++i, ++s)
            cp = (cp << 6) | (*s & 0x3f);
        if (i == extra)
            out.push_back(cp);
    }
    return out;
}

// Faces by file and pixel size, kept for the run: opening them again for
// every page would cost more than laying the page out. Main thread only.
class FaceCache {
public:
    static FaceCache& instance()
    {
        static FaceCache cache;
        return cache;
    }

    FT_Face face(const std::string& family, int size)
    {
        if (!_freetype)
            return nullptr;
        auto known = _files.find(family);
        if (known == _files.end())
            known = _files.emplace(family, GXImage::fontFileForName(family.c_str())).first;
        const std::string& file = known->second;
        const std::string key = file + "@" + std::to_string(size);
        auto it = _faces.find(key);
        if (it != _faces.end())
            return it->second;
        FT_Face face = nullptr;
        if (file.empty() || FT_New_Face(_freetype, file.c_str(), 0, &face) != 0)
            return nullptr;
        FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(std::max(1, size)));
        _faces[key] = face;
        return face;
    }

    bool usable() const { return _freetype != nullptr; }

private:
    FaceCache()
    {
        if (FT_Init_FreeType(&_freetype) != 0)
            _freetype = nullptr;
    }
    ~FaceCache()
    {
        for (auto& [key, face] : _faces)
            FT_Done_Face(face);
        if (_freetype)
            FT_Done_FreeType(_freetype);
    }

    FT_Library _freetype = nullptr;
    std::map<std::string, std::string> _files; // family -> font file
    std::map<std::string, FT_Face> _faces;
};

// The lines of a laid-out page (the words of its text, grouped by rows)
// and, for a view, which of them lie wholly in it and where the last one
// shown is cut for its ellipsis.
class LineCut {
public:
    struct Word {
        litehtml::element::ptr element;
        litehtml::position place; // page units
    };

    void collect(const litehtml::element::ptr& root)
    {
        _lines.clear();
        std::vector<Word> words;
        gather(root, words);
        std::sort(words.begin(), words.end(), [](const Word& a, const Word& b) { return a.place.y < b.place.y; });
        for (const Word& word : words) {
            if (_lines.empty() || word.place.y >= _lines.back().bottom)
                _lines.push_back({word.place.y, word.place.bottom(), {}});
            Line& line = _lines.back();
            line.bottom = std::max(line.bottom, word.place.bottom());
            line.words.push_back(word);
        }
        for (Line& line : _lines)
            std::sort(line.words.begin(), line.words.end(),
                      [](const Word& a, const Word& b) { return a.place.x < b.place.x; });
    }

    // Chooses the lines shown in the rows [scrollY, scrollY + height) at the
    // zoom; false when nothing goes on below them (no ellipsis).
    bool cut(int scrollY, int height, float zoom)
    {
        _first = _last = -1;
        for (int i = 0; i < int(_lines.size()); ++i) {
            const bool inside = std::lround(_lines[i].top * zoom) >= scrollY &&
                                std::lround(_lines[i].bottom * zoom) <= scrollY + height;
            if (inside && (_last < 0 || _last == i - 1)) {
                _first = _first < 0 ? i : _first;
                _last = i;
            }
        }
        _cutX = std::numeric_limits<int>::max();
        return _last >= 0 && _last + 1 < int(_lines.size());
    }

    // The last word of the last line shown; null when none is shown.
    const Word* lastShown() const
    {
        return _last >= 0 && !_lines[_last].words.empty() ? &_lines[_last].words.back() : nullptr;
    }

    // Drops the words of the last line shown that would leave no room for an
    // ellipsis of that width before the right limit; the word it follows.
    const Word* endWith(int ellipsisWidth, int right)
    {
        std::vector<Word>& words = _lines[_last].words;
        if (words.empty())
            return nullptr;
        std::size_t kept = words.size() - 1;
        while (kept > 0 && words[kept].place.right() + ellipsisWidth > right)
            --kept;
        _cutX = words[kept].place.right();
        return &words[kept];
    }

    // Whether text drawn in that box (page units) is hidden by the cut.
    bool hides(const litehtml::position& box) const
    {
        const int middle = box.y + box.height / 2;
        for (int i = 0; i < int(_lines.size()); ++i) {
            if (middle < _lines[i].top || middle >= _lines[i].bottom)
                continue;
            if (i < _first || i > _last)
                return true;
            return i == _last && box.x >= _cutX;
        }
        return false;
    }

    // The bottom of the last line; 0 for a page without text.
    int bottom() const { return _lines.empty() ? 0 : _lines.back().bottom; }

    // The left edge of the leftmost word: pages keep their margins on both sides.
    int leftMargin() const
    {
        int left = std::numeric_limits<int>::max();
        for (const Line& line : _lines)
            if (!line.words.empty())
                left = std::min(left, line.words.front().place.x);
        return left == std::numeric_limits<int>::max() ? 0 : left;
    }

private:
    struct Line {
        int top = 0, bottom = 0;
        std::vector<Word> words;
    };

    static void gather(const litehtml::element::ptr& element, std::vector<Word>& words)
    {
        if (!element || !element->is_visible())
            return;
        const std::size_t children = element->get_children_count();
        if (children == 0 && dynamic_cast<litehtml::el_text*>(element.get()) && !element->is_white_space()) {
            const litehtml::position place = element->get_placement();
            if (place.height > 0 && place.width > 0)
                words.push_back({element, place});
        }
        for (std::size_t i = 0; i < children; ++i)
            gather(element->get_child(static_cast<int>(i)), words);
    }

    std::vector<Line> _lines;
    int _first = -1, _last = -1;
    int _cutX = std::numeric_limits<int>::max();
};

} // namespace

class WebViewPage::Container : public litehtml::document_container {
public:
    Container() { _context.load_master_stylesheet(kMasterCss); }
    ~Container() { _document.reset(); }

    bool load(const std::string& html)
    {
        if (!FaceCache::instance().usable())
            return false;
        _document = litehtml::document::createFromUTF8(html.c_str(), this, &_context);
        return _document != nullptr;
    }

    // Laying out is the costly part: it is done again only for a new view
    // size in units (the view's height decides how far the root's
    // background reaches).
    void layout(const View& view)
    {
        _view = view;
        _view.zoom = std::isfinite(view.zoom) ? std::clamp(view.zoom, 0.25f, 8.0f) : 1.0f;
        _width = units(view.width);
        _height = units(view.height);
        if (_width == _laidOutWidth && _height == _laidOutHeight)
            return;
        _document->render(_width);
        _laidOutWidth = _width;
        _laidOutHeight = _height;
        _lines.collect(_document->root());
    }

    // A short page ends with its last line: the margin below it is not worth a
    // scroll bar. A long one scrolls until its last line stands clear of the
    // view's edge, where a focus ring is drawn, whatever margins the page has.
    int pageHeight(const View& view)
    {
        layout(view);
        const int page = view.wholeLines && _lines.bottom() > 0
                             ? _lines.bottom()
                             : std::max(_document->height(), _lines.bottom() > 0 ? _lines.bottom() + kEndRoom : 0);
        return static_cast<int>(std::ceil(page * _view.zoom));
    }

    void draw(const View& view, int scrollY, std::vector<std::uint8_t>& rgba)
    {
        layout(view);
        _canvas = &rgba;
        _scrollY = scrollY;
        rgba.assign(static_cast<size_t>(std::max(0, view.width)) * std::max(0, view.height) * 4, 255);
        _cutting = view.wholeLines;
        const bool goesOn = _cutting && _lines.cut(scrollY, view.height, _view.zoom);
        const LineCut::Word* last = goesOn ? _ellipsisWord() : nullptr;
        const int top = static_cast<int>(std::floor(scrollY / _view.zoom));
        litehtml::position clip(0, top, _width, _height + 2);
        _document->draw(0, 0, 0, &clip);
        if (last)
            _drawEllipsis(*last);
        _canvas = nullptr;
        _cutting = false;
    }

    // The element whose id (or, for a link, name) is the text; null when none.
    litehtml::element::ptr find(const litehtml::element::ptr& element, const std::string& id) const
    {
        if (!element)
            return nullptr;
        const char* own = element->get_attr("id");
        const char* name = element->get_attr("name");
        if ((own && id == own) || (name && id == name))
            return element;
        for (size_t i = 0; i < element->get_children_count(); ++i)
            if (auto found = find(element->get_child(static_cast<int>(i)), id))
                return found;
        return nullptr;
    }

    bool anchor(const View& view, const std::string& id, int& top, int& bottom)
    {
        layout(view);
        auto element = id.empty() ? nullptr : find(_document->root(), id);
        if (!element)
            return false;
        const litehtml::position place = element->get_placement();
        top = static_cast<int>(std::lround(place.y * _view.zoom));
        bottom = static_cast<int>(std::lround(place.bottom() * _view.zoom));
        return true;
    }

    void click(const View& view, int px, int py)
    {
        layout(view);
        const int x = static_cast<int>(std::lround(px / _view.zoom)),
                  y = static_cast<int>(std::lround(py / _view.zoom));
        litehtml::position::vector redraw;
        _document->on_mouse_over(x, y, x, y, redraw);
        _document->on_lbutton_down(x, y, x, y, redraw);
        _document->on_lbutton_up(x, y, x, y, redraw);
    }

    // --- fonts and text ---
    litehtml::uint_ptr create_font(const char* faceName, int size, int weight, litehtml::font_style italic,
                                   unsigned int decoration, litehtml::font_metrics* fm) override
    {
        std::string family = faceName ? faceName : "";
        family = family.substr(0, family.find(','));
        family.erase(std::remove(family.begin(), family.end(), '"'), family.end());
        family.erase(std::remove(family.begin(), family.end(), '\''), family.end());
        if (weight >= 600)
            family += " Bold";
        if (italic == litehtml::fontStyleItalic)
            family += " Oblique";
        FT_Face face = FaceCache::instance().face(family, size);
        if (!face)
            return 0;
        auto font = std::make_unique<Font>();
        font->family = family;
        font->size = size;
        font->face = face;
        font->ascent = static_cast<int>(face->size->metrics.ascender >> 6);
        font->descent = static_cast<int>(-(face->size->metrics.descender >> 6));
        font->underline = (decoration & litehtml::font_decoration_underline) != 0;
        if (fm) {
            fm->ascent = font->ascent;
            fm->descent = font->descent;
            fm->height = static_cast<int>(face->size->metrics.height >> 6);
            fm->x_height = size / 2;
            fm->draw_spaces = font->underline;
        }
        _fonts.push_back(std::move(font));
        return reinterpret_cast<litehtml::uint_ptr>(_fonts.back().get());
    }
    void delete_font(litehtml::uint_ptr) override {}

    int text_width(const char* text, litehtml::uint_ptr hFont) override
    {
        auto* font = reinterpret_cast<Font*>(hFont);
        if (!font)
            return 0;
        int width = 0;
        for (char32_t cp : codePoints(text)) {
            if (FT_Load_Char(font->face, cp, FT_LOAD_DEFAULT) == 0)
                width += static_cast<int>(font->face->glyph->advance.x >> 6);
        }
        return width;
    }

    void draw_text(litehtml::uint_ptr, const char* text, litehtml::uint_ptr hFont, litehtml::web_color color,
                   const litehtml::position& pos) override
    {
        auto* font = reinterpret_cast<Font*>(hFont);
        if (font && !(_cutting && _lines.hides(pos)))
            _drawRun(*font, text, color, pos);
    }

    int pt_to_px(int pt) const override { return pt * 96 / 72; }
    int get_default_font_size() const override { return 16; }
    const char* get_default_font_name() const override { return "DejaVu Sans"; }

    void draw_list_marker(litehtml::uint_ptr, const litehtml::list_marker& marker) override
    {
        if (_cutting && _lines.hides(marker.pos))
            return;
        const int side = std::max(2, marker.pos.width / 2);
        fill(litehtml::position(marker.pos.x + (marker.pos.width - side) / 2,
                                marker.pos.y + (marker.pos.height - side) / 2, side, side),
             marker.color);
    }

    // Pictures are not shown: they take no room.
    void load_image(const char*, const char*, bool) override {}
    void get_image_size(const char*, const char*, litehtml::size& sz) override { sz = litehtml::size(); }

    void draw_background(litehtml::uint_ptr, const litehtml::background_paint& bg) override
    {
        fill(bg.clip_box, bg.color);
    }

    void draw_borders(litehtml::uint_ptr, const litehtml::borders& b, const litehtml::position& p, bool) override
    {
        if (b.top.width > 0 && b.top.style > litehtml::border_style_hidden)
            fill(litehtml::position(p.x, p.y, p.width, b.top.width), b.top.color);
        if (b.bottom.width > 0 && b.bottom.style > litehtml::border_style_hidden)
            fill(litehtml::position(p.x, p.bottom() - b.bottom.width, p.width, b.bottom.width), b.bottom.color);
        if (b.left.width > 0 && b.left.style > litehtml::border_style_hidden)
            fill(litehtml::position(p.x, p.y, b.left.width, p.height), b.left.color);
        if (b.right.width > 0 && b.right.style > litehtml::border_style_hidden)
            fill(litehtml::position(p.right() - b.right.width, p.y, b.right.width, p.height), b.right.color);
    }

    void set_caption(const char*) override {}
    void set_base_url(const char*) override {}
    void link(const std::shared_ptr<litehtml::document>&, const litehtml::element::ptr&) override {}
    void on_anchor_click(const char* url, const litehtml::element::ptr& el) override
    {
        const char* target = el ? el->get_attr("target") : nullptr;
        _pendingLink = {url ? url : "", target ? target : ""};
        _hasPendingLink = true;
    }
    void set_cursor(const char*) override {}
    void transform_text(litehtml::tstring& text, litehtml::text_transform tt) override
    {
        if (tt == litehtml::text_transform_uppercase)
            std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
        else if (tt == litehtml::text_transform_lowercase)
            std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    }
    // Style sheets come with the page itself.
    void import_css(litehtml::tstring&, const litehtml::tstring&, litehtml::tstring&) override {}
    void set_clip(const litehtml::position&, const litehtml::border_radiuses&, bool, bool) override {}
    void del_clip() override {}
    void get_client_rect(litehtml::position& client) const override
    {
        client = litehtml::position(0, 0, _width, _height);
    }
    std::shared_ptr<litehtml::element> create_element(const char*, const litehtml::string_map&,
                                                      const std::shared_ptr<litehtml::document>&) override
    {
        return nullptr;
    }
    void get_media_features(litehtml::media_features& media) const override
    {
        media.type = litehtml::media_type_screen;
        media.width = media.device_width = _width;
        media.height = media.device_height = _height;
        media.color = 8;
        media.color_index = 256;
        media.monochrome = 0;
        media.resolution = 96;
    }
    void get_language(litehtml::tstring& language, litehtml::tstring& culture) const override
    {
        language = "en";
        culture.clear();
    }

    // The link clicked during the last click, handed over once the document
    // is no longer busy with the event.
    bool takeLink(std::string& href, std::string& target)
    {
        if (!_hasPendingLink)
            return false;
        _hasPendingLink = false;
        href = _pendingLink.first;
        target = _pendingLink.second;
        return true;
    }

private:
    int units(int pixels) const { return std::max(1, static_cast<int>(std::lround(pixels / _view.zoom))); }
    int toX(int x) const { return static_cast<int>(std::lround(x * _view.zoom)); }
    int toY(int y) const { return static_cast<int>(std::lround(y * _view.zoom)) - _scrollY; }

    // The last word shown before the ellipsis, the words after it dropped
    // until the ellipsis fits inside the page's margins.
    const LineCut::Word* _ellipsisWord()
    {
        const LineCut::Word* last = _lines.lastShown();
        auto* font = last ? reinterpret_cast<Font*>(last->element->get_font()) : nullptr;
        if (!font)
            return nullptr;
        const int width = text_width(kEllipsis, reinterpret_cast<litehtml::uint_ptr>(font));
        return _lines.endWith(width, _width - _lines.leftMargin());
    }

    void _drawEllipsis(const LineCut::Word& after)
    {
        auto* font = reinterpret_cast<Font*>(after.element->get_font());
        if (!font)
            return;
        litehtml::position at = after.place;
        at.x = after.place.right();
        _drawRun(*font, kEllipsis, after.element->get_color("color", true, litehtml::web_color(0, 0, 0)), at);
    }

    // Glyphs from a face at the zoomed size, so that the text stays sharp,
    // each placed where the page's own advances (those it was laid out with)
    // put it: the words keep their places and the spaces between them.
    void _drawRun(const Font& font, const char* text, const litehtml::web_color& color, const litehtml::position& pos)
    {
        const int pixels = std::max(1, static_cast<int>(std::lround(font.size * _view.zoom)));
        FT_Face face = pixels == font.size ? font.face : FaceCache::instance().face(font.family, pixels);
        if (!face)
            return;
        const int baseline = toY(pos.y + font.ascent);
        int advance = 0; // page units from the run's start
        for (char32_t cp : codePoints(text)) {
            const int penX = toX(pos.x + advance);
            if (FT_Load_Char(font.face, cp, FT_LOAD_DEFAULT) == 0)
                advance += static_cast<int>(font.face->glyph->advance.x >> 6);
            if (FT_Load_Char(face, cp, FT_LOAD_RENDER) != 0)
                continue;
            const FT_GlyphSlot g = face->glyph;
            for (unsigned row = 0; row < g->bitmap.rows; ++row) {
                for (unsigned col = 0; col < g->bitmap.width; ++col) {
                    const int alpha = g->bitmap.buffer[row * g->bitmap.pitch + col] * color.alpha / 255;
                    blend(penX + g->bitmap_left + int(col), baseline - g->bitmap_top + int(row), color, alpha);
                }
            }
        }
        if (font.underline) {
            const int thickness = std::max(1, static_cast<int>(std::lround(_view.zoom)));
            fillPixels(toX(pos.x), baseline + 1, toX(pos.x + advance), baseline + 1 + thickness, color);
        }
    }

    void blend(int x, int y, const litehtml::web_color& color, int alpha)
    {
        if (!_canvas || x < 0 || y < 0 || x >= _view.width || y >= _view.height || alpha <= 0)
            return;
        std::uint8_t* p = _canvas->data() + (static_cast<size_t>(y) * _view.width + x) * 4;
        p[0] = static_cast<std::uint8_t>((color.red * alpha + p[0] * (255 - alpha)) / 255);
        p[1] = static_cast<std::uint8_t>((color.green * alpha + p[1] * (255 - alpha)) / 255);
        p[2] = static_cast<std::uint8_t>((color.blue * alpha + p[2] * (255 - alpha)) / 255);
        p[3] = 255;
    }

    // A box of the page (units); at least a pixel wide and high when it is not empty.
    void fill(const litehtml::position& r, const litehtml::web_color& color)
    {
        if (r.width <= 0 || r.height <= 0)
            return;
        const int x0 = toX(r.x), y0 = toY(r.y);
        fillPixels(x0, y0, std::max(x0 + 1, toX(r.x + r.width)), std::max(y0 + 1, toY(r.y + r.height)), color);
    }

    void fillPixels(int x0, int y0, int x1, int y1, const litehtml::web_color& color)
    {
        x0 = std::max(0, x0), y0 = std::max(0, y0);
        x1 = std::min(_view.width, x1), y1 = std::min(_view.height, y1);
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x)
                blend(x, y, color, color.alpha);
        }
    }

    litehtml::context _context;
    litehtml::document::ptr _document;
    std::vector<std::unique_ptr<Font>> _fonts;
    std::vector<std::uint8_t>* _canvas = nullptr;
    View _view;
    static constexpr int kEndRoom = 12; // page units below the last line of a long page
    int _width = 0, _height = 0;        // the view in page units
    int _scrollY = 0;                   // canvas pixels
    int _laidOutWidth = -1, _laidOutHeight = -1;
    LineCut _lines;
    bool _cutting = false;
    std::pair<std::string, std::string> _pendingLink;
    bool _hasPendingLink = false;
};

std::unique_ptr<WebViewPage> WebViewPage::create(const std::string& html)
{
    std::unique_ptr<WebViewPage> page(new WebViewPage());
    page->_container = std::make_unique<Container>();
    if (!page->_container->load(html))
        return nullptr;
    return page;
}

WebViewPage::~WebViewPage() = default;

void WebViewPage::draw(const View& view, int scrollY, std::vector<std::uint8_t>& rgba)
{
    _container->draw(view, scrollY, rgba);
}

int WebViewPage::height(const View& view) { return _container->pageHeight(view); }

bool WebViewPage::anchor(const View& view, const std::string& id, int& top, int& bottom)
{
    return _container->anchor(view, id, top, bottom);
}

bool WebViewPage::click(const View& view, int x, int y, std::string& href, std::string& target)
{
    _container->click(view, x, y);
    return _container->takeLink(href, target);
}

} // namespace extension
} // namespace gx
