#pragma once
// A layer that shows a CommonMark file: cmark parses it, the document is laid
// out in blocks of lines of spans (words in one style, or images) wrapped at
// the view's width, and drawn with the glyph text of GXGlyphText.h. Links
// change colour under the pointer and while pressed; a click opens the
// linked file, relative to the shown file's folder, in the same view. Inside
// a scroll view the view scrolls it back to the top after every load.
//
// Contract:
// - initWithFile prepares the fonts (missing styles get "fonts/arialmt.ttf")
//   and loads the file; it needs a current GL context.
// - File names are resolved through the engine's file utilities. A name
//   without a folder is taken relative to the resource roots. Link and image
//   targets are relative to the shown file's folder and must stay inside the
//   resource roots: absolute paths, addresses with a scheme and paths that
//   climb above a root are refused with a log line.
// - A file that cannot be read is logged and the shown document stays.
// - Images of a replaced document leave the view; glyphs outside 0..255 are
//   rendered once per style and kept until the view goes.
// - Layout always terminates, whatever the width, nesting or word lengths;
//   lines keep inside the width unless one word alone is wider, and both
//   parts of a wrapped link stay clickable.
// - Main thread only.

#include "gxext/text/GXGlyphText.h"

#include "gx/GXLayer.h"
#include "gx/GXSprite.h"

#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace gx {
namespace extension {

class GXMarkdownView;

// Text, image, link at rest, link hovered, link pressed.
struct MarkdownColors {
    gxColor4F text{1, 1, 1, 1};
    gxColor4F image{1, 1, 1, 1};
    gxColor4F link{0, 0, 1, 1};
    gxColor4F hover{0.7f, 0, 1, 1};
    gxColor4F active{1, 1, 0, 1};
};

// Link events: the pointer entered, left, pressed.
enum MarkdownEvent { kMarkdownHover = 0, kMarkdownLeave = 1, kMarkdownPress = 2 };

class EventObserver {
public:
    virtual ~EventObserver() = default;
    virtual void onEvent(int event) = 0;
};

class EventSubject {
public:
    virtual ~EventSubject() = default;
    virtual void addObserver(EventObserver* observer) = 0;
    virtual void removeObserver(EventObserver* observer) = 0;
    virtual void notify(int event) = 0;
};

// A clickable area; its rectangle is rewritten by every draw.
class LinkButton : public EventSubject {
public:
    explicit LinkButton(std::string target) : url(std::move(target)) {}
    void addObserver(EventObserver* observer) override { observers.push_back(observer); }
    void removeObserver(EventObserver* observer) override { observers.remove(observer); }
    void notify(int event) override;
    // Updates the hover state (notifying enter/leave) and answers whether the point is inside.
    bool checkPointer(float px, float py, float sx, float sy);

    std::string url;
    float x = 0, y = 0, width = 0, height = 0;
    bool hovered = false;
    std::list<EventObserver*> observers;
};

struct MarkdownImage {
    GXObjectPtr<GXSprite> sprite;
    std::string path;
    int width() const;
    int height() const;
};

// A run of words in one style, or one image. Copies are not observers of their link.
class Span : public EventObserver {
public:
    Span() = default;
    Span(const Span& other);
    Span& operator=(const Span& other);
    ~Span() override;
    void onEvent(int event) override;
    // Image width, or the words' widths plus one space after each word.
    int widthFor(int spaceWidth) const;
    void registerWithLink();

    std::shared_ptr<MarkdownImage> image;
    std::shared_ptr<LinkButton> link;
    std::vector<TextWord> words;
    int height = 70;
    gxColor4F currentColor{1, 1, 1, 1};
    MarkdownColors colors;
    bool registered = false;
};

struct TextLine {
    std::vector<Span> spans;
    int height = 0;
    int spaceWidth = 0;
};

struct TextBlock {
    int height = 0;
    std::vector<TextLine> lines;
};

// Glyph maps by cmark node type, the current one, and the colours.
struct StyleSheet {
    std::map<int, GlyphMap*> styles;
    GlyphMap* current = nullptr;
    MarkdownColors colors;
    void select(int nodeType);
};

// Where link and image targets of one layout are resolved.
struct MarkdownSources {
    std::string baseDirectory;
    std::vector<std::string> roots;
};

class MarkdownDocument {
public:
    static constexpr int kBlockSpacing = 100;

    // Parses and lays out; old images leave the view and old spans leave their links.
    void layout(std::map<std::string, GlyphMap>& glyphCaches, FontFace& face, const char* bytes, std::size_t size,
                GXMarkdownView& view, const MarkdownSources& sources, const MarkdownColors& colors, unsigned wrapWidth);
    // Draws from (x0, y0), the first baseline's left end; answers the covered rectangle.
    GXRect draw(float x0, float y0);

    std::vector<std::shared_ptr<LinkButton>> links;
    TextProgram textProgram;
    std::vector<TextBlock> blocks;
    int blockSpacing = kBlockSpacing;
};

class GXMarkdownView : public GXLayer {
public:
    GXMarkdownView() = default;
    ~GXMarkdownView() override;
    static GXMarkdownView* create();
    std::string getType() const override { return "GXMarkdownView"; }

    void setRegularFont(const std::string& path) { _fonts["Regular"] = {path, 0}; }
    void setBoldFont(const std::string& path) { _fonts["Bold"] = {path, 0}; }
    void setItalicFont(const std::string& path) { _fonts["Italic"] = {path, 0}; }
    void setTextColor(unsigned char r, unsigned char g, unsigned char b, unsigned char a);
    void setLinkColor(unsigned char r, unsigned char g, unsigned char b, unsigned char a);
    void setLinkHoverColor(unsigned char r, unsigned char g, unsigned char b, unsigned char a);
    void setLinkActiveColor(unsigned char r, unsigned char g, unsigned char b, unsigned char a);
    const MarkdownColors& getColors() const { return _colors; }
    const std::map<std::string, FontEntry>& getFonts() const { return _fonts; }

    bool initWithFile(const std::string& fileName);
    void prepareFonts();
    // Reads and lays out a file relative to the shown file's folder; false (logged) when unreadable.
    bool loadFile(const std::string& fileName);
    // Follows a link target as a click does; false (logged) when refused or unreadable.
    bool openLink(const std::string& target);

    const std::string& getBaseDirectory() const { return _baseDirectory; }
    const MarkdownDocument& getDocument() const { return _document; }
    const std::map<std::string, GlyphMap>& getGlyphCaches() const { return _glyphCaches; }
    bool needsScrollToTop() const { return _needsScrollToTop; }
    // Resolves a link or image target; false when it would leave the resource roots.
    static bool resolveTarget(const MarkdownSources& sources, const std::string& target, std::string& path);

    void setContentSizeAttributes(const SizeAttributes& attributes) override;
    void draw() override;
    bool drawsInsideContentBox() const override { return false; }
    void registerWithTouchDispatcher() override;
    bool gxTouchBegan(GXTouch* touch, GXEvent* event) override;
    void gxTouchEnded(GXTouch* touch, GXEvent* event) override;
    bool canHandleMouseOver() override { return true; }
    bool isMouseOver(const GXPoint& point) override;
    void onMouseOver(const GXPoint& point) override;
    void onMouseExit(const GXPoint& point) override;

    // The link under a scene point (every link updates its hover state), or none.
    std::shared_ptr<LinkButton> findLinkAt(const GXPoint& point);

private:
    void scrollParentToTop();
    bool loadPath(const std::string& path);
    MarkdownSources sources() const;

    std::string _baseDirectory;
    MarkdownColors _colors;
    std::map<std::string, FontEntry> _fonts;
    std::shared_ptr<LinkButton> _pressedLink;
    MarkdownDocument _document;
    FontFace _fontFace;
    std::map<std::string, GlyphMap> _glyphCaches;
    bool _needsScrollToTop = true;
    // The width the view was given (not the one drawing measured): later loads wrap at it too.
    float _wrapWidth = 0;
    bool _sizingFromDraw = false;
};

} // namespace extension
} // namespace gx
