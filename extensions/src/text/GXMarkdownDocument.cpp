// Layout of a parsed CommonMark document into blocks, lines and spans, and
// the drawing of the laid-out document.

#include "gxext/text/GXMarkdownView.h"

#include "gx/GXLog.h"

#include <cmark.h>

#include <algorithm>

namespace gx {
namespace extension {

namespace {

// Every text span has this height, whatever its style or glyphs; an image span uses the height of
// its image.
const int kTextSpanHeight = 70;

// One block's layout in progress.
struct LayoutContext {
    std::vector<TextLine> lines;
    std::vector<Span> spans;
    // Number of list items around the current node. The first level adds no indentation; splitSpan
    // adds one step for each level beyond it.
    int depth = 0;
    // Room left on the current line. It can drop below zero after a word that is wider than the
    // line.
    int remaining = 0;
    int wrapWidth = 0;
    int spaceWidth = 0;
    // Target of the link being walked, or empty outside links; makeSpan turns it into a
    // LinkButton.
    std::string url;
    StyleSheet style;
    const MarkdownSources* sources = nullptr;
    FontFace* face = nullptr;
};

struct SpanSplit {
    Span first;
    Span rest;
    // When false, rest is not used, whatever it holds.
    bool hasRest = false;
};

bool isRealWord(const TextWord& word) { return !word.text.empty(); }

void finishLine(LayoutContext& c)
{
    TextLine line;
    line.spaceWidth = c.spaceWidth;
    // The tallest span sets the line's height, so an image pushes the following lines further
    // down. The call adds a line even when no span is waiting, and it gives the next line its full
    // width back.
    for (const Span& span : c.spans)
        line.height = std::max(line.height, span.height);
    line.spans.reserve(c.spans.size());
    for (const Span& span : c.spans)
        line.spans.emplace_back(span);
    c.lines.push_back(std::move(line));
    c.spans.clear();
    c.remaining = c.wrapWidth;
}

// A part of a split span; the parts of a wrapped link stay links, each with its own area.
void plainSpan(Span& out, const Span& from, std::vector<TextWord> words)
{
    out.words = std::move(words);
    out.height = kTextSpanHeight;
    out.colors = from.colors;
    if (from.link)
        out.link = std::make_shared<LinkButton>(from.link->url);
    out.currentColor = from.link ? from.colors.link : from.colors.text;
}

// Returns null both when the target is not resolved and when the sprite cannot be loaded. makeSpan
// then produces a span without words and with height 0, and the layout goes on.
std::shared_ptr<MarkdownImage> makeImage(const LayoutContext& c, cmark_node* node)
{
    const char* url = cmark_node_get_url(node);
    std::string path;
    if (!GXMarkdownView::resolveTarget(*c.sources, url ? url : "", path))
        return nullptr;
    GXSprite* sprite = GXSprite::create(path.c_str());
    if (!sprite) {
        log(LogSeverity::error, "", "GXMarkdownView: the image '" + path + "' cannot be loaded; it is left out");
        return nullptr;
    }
    // Pins the sprite by its top left corner, so it hangs down from the line's y. drawSpan relies
    // on this when it places the link area of an image.
    sprite->setAnchorPoint(GXPoint(0, 1));
    auto image = std::make_shared<MarkdownImage>();
    image->sprite = sprite;
    image->path = path;
    return image;
}

Span makeSpan(LayoutContext& c, cmark_node* node)
{
    Span span;
    if (!c.url.empty())
        span.link = std::make_shared<LinkButton>(c.url);
    span.colors = c.style.colors;
    if (cmark_node_get_type(node) == CMARK_NODE_IMAGE) {
        span.image = makeImage(c, node);
        span.height = span.image ? span.image->height() : 0;
        span.currentColor = c.style.colors.image;
        return span;
    }
    const char* literal = cmark_node_get_literal(node);
    // Nodes without text of their own, such as emphasis or a soft break, have no literal and give
    // a span with no words.
    if (literal && *literal && c.style.current)
        span.words = splitWords(literal, *c.style.current, *c.face);
    // The empty words of a leading or trailing space would double the space
    // around every styled word and link.
    span.words.erase(
        std::remove_if(span.words.begin(), span.words.end(), [](const TextWord& word) { return word.text.empty(); }),
        span.words.end());
    span.height = kTextSpanHeight;
    span.currentColor = span.link ? c.style.colors.link : c.style.colors.text;
    return span;
}

// A first word that does not fit stays only on an empty line (it fits on no line);
// on a started line the span moves on to the next one.
SpanSplit splitSpan(const Span& span, int remaining, int spaceWidth, int depth, bool lineEmpty)
{
    std::vector<TextWord> words;
    // Indentation is made of empty words, each four spaces wide: depth 3 adds two of them. They
    // are added on each call, so the continuation lines of a wrapped item are indented too.
    for (int i = 1; i < depth; ++i)
        words.push_back(TextWord{"", static_cast<unsigned>(4 * spaceWidth), {}});
    words.insert(words.end(), span.words.begin(), span.words.end());
    SpanSplit split;
    // The first word is as wide as the whole line or wider, so it is placed alone and may stick
    // out. With 100 left and words of 120 and 30, the 120 stays here and the 30 goes to rest.
    if (lineEmpty && !words.empty() && remaining >= 0 && static_cast<int>(words.front().width) >= remaining) {
        plainSpan(split.first, span, {words.front()});
        plainSpan(split.rest, span, std::vector<TextWord>(words.begin() + 1, words.end()));
        split.hasRest = words.size() > 1;
        return split;
    }
    std::size_t fitting = 0;
    long x = 0;
    bool overflowed = false;
    for (const TextWord& word : words) {
        // Once a word has failed, later shorter ones must not count, or fitting would no longer
        // describe the leading words. With 100 left, a space of 10 and words of 40, 40 and 30, the
        // words end at 40, 90 and 130, so two fit.
        if (!overflowed && x + static_cast<long>(word.width) < remaining)
            ++fitting;
        else
            overflowed = true;
        x += static_cast<long>(word.width) + spaceWidth;
    }
    // The space after the last word takes no room, so it is subtracted. A span that fits whole is
    // copied as it is and keeps its image and its link object, which plainSpan would not carry
    // over.
    if (x - spaceWidth < remaining) {
        split.first = span;
        split.first.words = std::move(words);
        return split;
    }
    plainSpan(split.first, span, std::vector<TextWord>(words.begin(), words.begin() + fitting));
    plainSpan(split.rest, span, std::vector<TextWord>(words.begin() + fitting, words.end()));
    split.hasRest = true;
    return split;
}

// On an empty line a split must place a real word, or the indentation and
// overlong words would make the same split again for ever.
void ensureProgress(SpanSplit& split)
{
    auto& first = split.first.words;
    auto& rest = split.rest.words;
    if (std::any_of(first.begin(), first.end(), isRealWord))
        return;
    // Only indentation is left on both sides, so nothing remains that deserves another line.
    if (std::none_of(rest.begin(), rest.end(), isRealWord)) {
        split.hasRest = false;
        return;
    }
    // Points just past the first real word, so that word moves over together with the indentation
    // before it. An empty first and a rest of "", "long", "tail" become "", "long" and "tail".
    auto real = std::find_if(rest.begin(), rest.end(), isRealWord) + 1;
    first.insert(first.end(), rest.begin(), real);
    rest.erase(rest.begin(), real);
    split.hasRest = !rest.empty();
}

void addLeaf(LayoutContext& c, cmark_node* node)
{
    Span pending = makeSpan(c, node);
    // An image is never cut: it moves whole to the next line when it does not fit.
    if (pending.image && !c.spans.empty() && pending.widthFor(c.spaceWidth) > c.remaining)
        finishLine(c);
    // Each round places what fits and carries the rest to a fresh line. If nothing fits on a
    // started line, first has no real word and the next round has an empty line to use.
    while (true) {
        SpanSplit split = splitSpan(pending, c.remaining, c.spaceWidth, c.depth, c.spans.empty());
        if (split.hasRest && c.spans.empty())
            ensureProgress(split);
        // Spaces take room on the line too, or lines run past the view's edge.
        c.remaining -= split.first.widthFor(c.spaceWidth);
        c.spans.emplace_back(split.first);
        if (!split.hasRest)
            return;
        pending = split.rest;
        finishLine(c);
    }
}

void walk(LayoutContext& c, cmark_node* first)
{
    for (cmark_node* n = first; n; n = cmark_node_next(n)) {
        // Style, link and depth are saved here and put back after the children, so that a node's
        // settings reach its descendants but not its siblings.
        GlyphMap* glyphs = c.style.current;
        const std::string url = c.url;
        const int depth = c.depth;
        const cmark_node_type type = cmark_node_get_type(n);
        if (cmark_node* child = cmark_node_first_child(n)) {
            // The innermost styled node decides: strong text inside emphasis uses the strong
            // glyphs, not a mix of both.
            c.style.select(type);
            if (type == CMARK_NODE_LINK) {
                const char* target = cmark_node_get_url(n);
                c.url = target ? target : "";
            }
            if (type == CMARK_NODE_ITEM) {
                c.depth += 1;
                finishLine(c);
            }
            // An image's children are its alternative text, which is not laid out. The image
            // itself is added below, and inside a link it still sees the link's url.
            if (type != CMARK_NODE_IMAGE)
                walk(c, child);
        }
        // Restored before the node's own span is made, so the span of a link node does not become
        // a link itself.
        c.style.current = glyphs;
        c.url = url;
        c.depth = depth;
        if (type == CMARK_NODE_LINEBREAK)
            finishLine(c);
        else
            addLeaf(c, n);
    }
}

std::vector<TextLine> layoutBlock(const StyleSheet& style, FontFace& face, cmark_node* first, unsigned wrapWidth,
                                  const MarkdownSources& sources)
{
    LayoutContext c;
    c.style = style;
    c.face = &face;
    c.sources = &sources;
    // Capped at 2^30 so that a huge unsigned width, such as the largest one used to mean no
    // wrapping, does not turn negative as an int.
    c.wrapWidth = static_cast<int>(std::min<unsigned>(wrapWidth, 1u << 30));
    c.remaining = c.wrapWidth;
    if (c.style.current) {
        // The space's advance from the block's starting style is used for the whole block, also
        // between words in other styles. It is 0 when the cache has no space glyph.
        auto space = c.style.current->find(' ');
        c.spaceWidth = space != c.style.current->end() ? space->second.advance : 0;
    }
    walk(c, first);
    if (!c.spans.empty())
        finishLine(c);
    // A member of a local is not moved on return by itself; without the explicit move the lines
    // would be copied.
    return std::move(c.lines);
}

StyleSheet makeStyleSheet(std::map<std::string, GlyphMap>& caches, const MarkdownColors& colors)
{
    StyleSheet sheet;
    const std::pair<int, const char*> table[] = {{CMARK_NODE_PARAGRAPH, "Regular"},
                                                 {CMARK_NODE_HEADING, "Bold"},
                                                 {CMARK_NODE_EMPH, "Italic"},
                                                 {CMARK_NODE_STRONG, "Bold"},
                                                 {CMARK_NODE_LINK, "Italic"}};
    for (const auto& row : table)
        sheet.styles[row.first] = &caches[row.second];
    sheet.current = &caches["Regular"];
    sheet.colors = colors;
    return sheet;
}

template <class F>
void forEachSpan(std::vector<TextBlock>& blocks, F f)
{
    for (TextBlock& block : blocks)
        for (TextLine& line : block.lines)
            for (Span& span : line.spans)
                f(span);
}

// Smallest rectangle that covers both; drawSpan uses it to grow the drawn area step by step.
GXRect unite(const GXRect& a, const GXRect& b)
{
    const float minX = std::min(a.getMinX(), b.getMinX()), minY = std::min(a.getMinY(), b.getMinY());
    const float maxX = std::max(a.getMaxX(), b.getMaxX()), maxY = std::max(a.getMaxY(), b.getMaxY());
    return GXRect(minX, minY, maxX - minX, maxY - minY);
}

GXRect drawSpan(const TextProgram& program, Span& span, float x, float y, int spaceWidth, GXRect result)
{
    applyTextColor(program, span.currentColor);
    const float width = static_cast<float>(span.widthFor(spaceWidth));
    if (span.link) {
        // Text stands on y and reaches upwards, whereas an image hangs below y, so its area starts
        // one height lower. The area is written on every draw and thus follows the document when
        // it moves.
        const float top = span.image ? y - span.height : y;
        span.link->x = x;
        span.link->y = top;
        span.link->width = width;
        span.link->height = static_cast<float>(span.height);
        result = unite(result, GXRect(x, top, width, static_cast<float>(span.height)));
    }
    if (span.image) {
        GXSprite* sprite = span.image->sprite.get();
        // The sprite is only placed and tinted here. It is a child of the view, added in
        // MarkdownDocument::layout, and is not drawn by this function.
        sprite->setPosition(GXPoint(x, y));
        sprite->setColor({static_cast<unsigned char>(span.currentColor.r * 255),
                          static_cast<unsigned char>(span.currentColor.g * 255),
                          static_cast<unsigned char>(span.currentColor.b * 255)});
        const float w = static_cast<float>(span.image->width()), h = static_cast<float>(span.image->height());
        const GXPoint anchor = sprite->getAnchorPoint();
        return unite(result, GXRect(x - anchor.x * w, y - anchor.y * h, w, h));
    }
    float wordX = x;
    for (const TextWord& word : span.words) {
        float pen = wordX;
        for (const Glyph& glyph : word.glyphs) {
            result = unite(result, drawGlyph(glyph, pen, y));
            pen += static_cast<float>(glyph.advance);
        }
        // The next word starts from the word's measured width plus a space. Indentation words have
        // no glyphs, so they draw nothing and just move the start to the right.
        wordX += static_cast<float>(word.width) + spaceWidth;
    }
    return result;
}

} // namespace

void StyleSheet::select(int nodeType)
{
    // A node type without an entry keeps the glyphs already selected, so it inherits the style
    // around it.
    auto it = styles.find(nodeType);
    if (it != styles.end())
        current = it->second;
}

void MarkdownDocument::layout(std::map<std::string, GlyphMap>& glyphCaches, FontFace& face, const char* bytes,
                              std::size_t size, GXMarkdownView& view, const MarkdownSources& sources,
                              const MarkdownColors& colors, unsigned wrapWidth)
{
    const StyleSheet sheet = makeStyleSheet(glyphCaches, colors);
    std::vector<TextBlock> laidOut;
    cmark_node* document = cmark_parse_document(bytes, size, CMARK_OPT_DEFAULT);
    for (cmark_node* b = cmark_node_first_child(document); b; b = cmark_node_next(b)) {
        // Each block starts from a fresh copy, so the bold of a heading does not carry into the
        // paragraph after it.
        StyleSheet style = sheet;
        style.select(cmark_node_get_type(b));
        TextBlock block;
        block.lines = layoutBlock(style, face, cmark_node_first_child(b), wrapWidth, sources);
        for (const TextLine& line : block.lines)
            block.height += line.height;
        laidOut.push_back(std::move(block));
    }
    // The tree can go now, because the words and urls taken from it were copied into the spans.
    cmark_node_free(document);

    // The old sprites are detached while blocks still leads to them; after the assignment below
    // they would stay on the view with nothing here to find them by.
    forEachSpan(blocks, [](Span& span) {
        if (span.image && span.image->sprite)
            span.image->sprite->removeFromParentAndCleanup(true);
    });
    blocks = std::move(laidOut);
    blockSpacing = kBlockSpacing;
    links.clear();
    forEachSpan(blocks, [&](Span& span) {
        if (span.image && span.image->sprite)
            view.addChild(span.image->sprite.get(), 0, 0);
        // A link that wrapped has one button per part, so links can hold several entries with the
        // same url. The registered flag keeps a span from being entered twice.
        if (span.link && !span.registered) {
            span.registerWithLink();
            links.push_back(span.link);
        }
    });
}

GXRect MarkdownDocument::draw(float x0, float y0)
{
    // Starts as an empty rectangle at the origin, so the result includes that point even if
    // nothing is drawn.
    GXRect result(x0, y0, 0, 0);
    float baseline = y0;
    for (TextBlock& block : blocks) {
        float y = baseline;
        for (TextLine& line : block.lines) {
            float x = x0;
            for (Span& span : line.spans) {
                result = drawSpan(textProgram, span, x, y, line.spaceWidth, result);
                x += static_cast<float>(span.widthFor(line.spaceWidth));
            }
            y -= static_cast<float>(line.height);
        }
        // y grows upwards, so the layout runs towards smaller values. With a spacing of 10 and two
        // text lines of 70, the next block starts 150 below this one.
        baseline -= static_cast<float>(blockSpacing + block.height);
    }
    return result;
}

} // namespace extension
} // namespace gx
