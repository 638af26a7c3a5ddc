// The markdown view: fonts, loading, drawing, links under the pointer, and
// the small observer types its spans and links share.

#include "gxext/text/GXMarkdownView.h"

#include "gxext/scroll/GXScrollView.h"

#include "gx/GXDirector.h"
#include "gx/GXFileUtils.h"
#include "gx/GXLog.h"

#include <filesystem>

namespace gx {
namespace extension {

namespace {

// prepareFonts gives this font to each of the four styles that has none of its own.
const char* const kDefaultFont = "fonts/arialmt.ttf";

gxColor4F fromBytes(unsigned char r, unsigned char g, unsigned char b, unsigned char a)
{
    // Maps 0..255 onto 0..1, so 255 becomes 1.0 and 51 becomes 0.2.
    return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f};
}

void refuse(const std::string& target, const std::string& why)
{
    log(LogSeverity::error, "", "GXMarkdownView: the target '" + target + "' " + why + "; it is not opened");
}

bool hasScheme(const std::string& target)
{
    const std::size_t colon = target.find(':');
    return colon != std::string::npos && colon < target.find('/');
}

// Whether a normalised absolute path lies inside one of the roots.
bool insideRoots(const std::filesystem::path& path, const std::vector<std::string>& roots)
{
    // Compares whole path components rather than characters. With the root "/res",
    // "/res/docs/a.md" becomes "docs/a.md" and is inside, while "/resources/a.md" becomes
    // "../resources/a.md" and is not, although it begins with the same letters. An empty relative
    // path means the two cannot be related, and counts as outside.
    for (const std::string& root : roots) {
        const std::filesystem::path r = std::filesystem::path(root).lexically_normal();
        const std::filesystem::path rel = path.lexically_relative(r);
        if (!r.empty() && !rel.empty() && *rel.begin() != "..")
            return true;
    }
    return false;
}

} // namespace

// ---- links and spans ----

void LinkButton::notify(int event)
{
    // Observers may not change the list while they are told.
    const std::list<EventObserver*> current = observers;
    for (EventObserver* observer : current)
        observer->onEvent(event);
}

// The link's box is stored unscaled and multiplied here: x 10 and width 50 at scale 2 cover 20 to
// 120, edges excluded. Observers are told only when the pointer crosses the border, so repeated
// moves inside one link send nothing.
bool LinkButton::checkPointer(float px, float py, float sx, float sy)
{
    const bool inside = px > x * sx && px < (x + width) * sx && py > y * sy && py < (y + height) * sy;
    if (inside && !hovered)
        notify(kMarkdownHover);
    else if (!inside && hovered)
        notify(kMarkdownLeave);
    hovered = inside;
    return inside;
}

int MarkdownImage::width() const
{
    // The current scale is part of the result, so an image enlarged by hovering reports its
    // enlarged size: 100 at scale 1.2 gives 120. Without a sprite the width is 0.
    return sprite ? static_cast<int>(sprite->getContentSize().width * sprite->getScaleX()) : 0;
}

int MarkdownImage::height() const
{
    return sprite ? static_cast<int>(sprite->getContentSize().height * sprite->getScaleY()) : 0;
}

// The registration is not copied, because a link stores the address of its observer. The new span
// hears nothing until registerWithLink is called on it.
Span::Span(const Span& other)
    : EventObserver(), image(other.image), link(other.link), words(other.words), height(other.height),
      currentColor(other.currentColor), colors(other.colors)
{}

Span& Span::operator=(const Span& other)
{
    if (this == &other)
        return *this;
    // Must happen while link still names the old button; after the assignment below, the old link
    // would keep a pointer to this span that nothing removes.
    if (registered && link)
        link->removeObserver(this);
    registered = false;
    image = other.image;
    link = other.link;
    words = other.words;
    height = other.height;
    currentColor = other.currentColor;
    colors = other.colors;
    return *this;
}

Span::~Span()
{
    if (registered && link)
        link->removeObserver(this);
}

void Span::registerWithLink()
{
    // Needs a link, which is not tested here. The link keeps this span's address, so register a
    // span only once it is at its final place in memory.
    link->addObserver(this);
    registered = true;
}

int Span::widthFor(int spaceWidth) const
{
    // An image replaces the words in the measurement. Otherwise each word's width is cut to an
    // integer and followed by one space, the last word included: words of 10.7 and 20.2 with a
    // space of 4 give 14 + 24 = 38.
    if (image)
        return image->width();
    int width = 0;
    for (const TextWord& word : words)
        width += static_cast<int>(word.width) + spaceWidth;
    return width;
}

void Span::onEvent(int event)
{
    // The scale is set outright, not multiplied, so repeated hovers do not add up. Leaving and
    // pressing both bring an image back to 1.0; an unknown event returns before anything changes.
    const float scale = event == kMarkdownHover ? 1.2f : 1.0f;
    if (event == kMarkdownHover)
        currentColor = colors.hover;
    else if (event == kMarkdownLeave)
        currentColor = colors.link;
    else if (event == kMarkdownPress)
        currentColor = colors.active;
    else
        return;
    if (image && image->sprite)
        image->sprite->setScale(scale);
}

// ---- the view ----

GXMarkdownView::~GXMarkdownView()
{
    // The textures are released by hand, as prepareFonts also does before it replaces a cache.
    for (auto& entry : _glyphCaches)
        deleteGlyphTextures(entry.second);
}

GXMarkdownView* GXMarkdownView::create()
{
    auto* view = new GXMarkdownView();
    if (!view->init()) {
        view->release();
        return nullptr;
    }
    view->autorelease();
    return view;
}

void GXMarkdownView::setTextColor(unsigned char r, unsigned char g, unsigned char b, unsigned char a)
{
    _colors.text = fromBytes(r, g, b, a);
}

void GXMarkdownView::setLinkColor(unsigned char r, unsigned char g, unsigned char b, unsigned char a)
{
    _colors.link = fromBytes(r, g, b, a);
}

void GXMarkdownView::setLinkHoverColor(unsigned char r, unsigned char g, unsigned char b, unsigned char a)
{
    _colors.hover = fromBytes(r, g, b, a);
}

void GXMarkdownView::setLinkActiveColor(unsigned char r, unsigned char g, unsigned char b, unsigned char a)
{
    _colors.active = fromBytes(r, g, b, a);
}

bool GXMarkdownView::initWithFile(const std::string& fileName)
{
    // Fonts come first: the layout started by loadFile measures text with the glyph caches that
    // prepareFonts fills.
    prepareFonts();
    return loadFile(fileName);
}

void GXMarkdownView::prepareFonts()
{
    setTouchEnabled(true);
    setUpTextProgram(_document.textProgram, this);
    // Only missing styles are filled in, so fonts chosen before this call are kept.
    for (const char* style : {"Regular", "Bold", "Italic", "Bold Italic"})
        if (!_fonts.count(style))
            _fonts[style] = {kDefaultFont, 0};
    for (const auto& [style, font] : _fonts) {
        // The first access creates an empty cache. On a later run it holds the previous glyphs,
        // whose textures must go before the map is overwritten and their handles are lost.
        GlyphMap& cache = _glyphCaches[style];
        deleteGlyphTextures(cache);
        cache = buildGlyphMap(_fontFace, {GXFileUtils::sharedFileUtils()->fullPathForFilename(font.path.c_str()), 0});
    }
}

// The name is taken relative to the folder of the document loaded last: after "docs/a.md", "b.md"
// reads "docs/b.md".
bool GXMarkdownView::loadFile(const std::string& fileName) { return loadPath(_baseDirectory + fileName); }

bool GXMarkdownView::openLink(const std::string& target)
{
    std::string path;
    // A refused target never reaches loadPath, so the current document stays as it is.
    return resolveTarget(sources(), target, path) && loadPath(path);
}

bool GXMarkdownView::loadPath(const std::string& path)
{
    unsigned long size = 0;
    unsigned char* data =
        path.empty() ? nullptr : GXFileUtils::sharedFileUtils()->getFileData(path.c_str(), "r", &size);
    // Returning here leaves the base directory, the document and the scroll flag untouched, so a
    // failed load keeps the old page.
    if (!data) {
        log(LogSeverity::error, "", "GXMarkdownView: cannot read the markdown file '" + path + "'");
        return false;
    }
    // A name without a folder stays relative to the resource roots.
    const std::size_t slash = path.find_last_of('/');
    _baseDirectory = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    // The base directory has to be updated before this call, since sources() hands it to the
    // layout for resolving relative targets. "docs/guide/a.md" has set it to "docs/guide/". A
    // negative wrap width is raised to 0 before the conversion to unsigned.
    _document.layout(_glyphCaches, _fontFace, reinterpret_cast<const char*>(data), size, *this, sources(), _colors,
                     static_cast<unsigned>(std::max(0.0f, _wrapWidth)));
    delete[] data;
    _needsScrollToTop = true;
    return true;
}

MarkdownSources GXMarkdownView::sources() const
{
    return {_baseDirectory, GXFileUtils::sharedFileUtils()->getSearchPaths()};
}

bool GXMarkdownView::resolveTarget(const MarkdownSources& sources, const std::string& target, std::string& path)
{
    if (target.empty()) {
        refuse(target, "is empty");
        return false;
    }
    if (target[0] == '/' || target[0] == '\\' || hasScheme(target)) {
        refuse(target, "is not a file inside the resource folders");
        return false;
    }
    // Normalising first makes the climb visible. From "docs/guide/", "../img/a.png" becomes
    // "docs/img/a.png" and passes, while "../../../x" becomes "../x" and is refused. An absolute
    // result must also lie inside one of the roots. On refusal path is not written.
    const std::filesystem::path joined = std::filesystem::path(sources.baseDirectory + target).lexically_normal();
    const bool climbs = !joined.empty() && *joined.begin() == "..";
    if (climbs || (joined.is_absolute() && !insideRoots(joined, sources.roots))) {
        refuse(target, "leaves the resource folders");
        return false;
    }
    path = joined.generic_string();
    return true;
}

void GXMarkdownView::setContentSizeAttributes(const SizeAttributes& attributes)
{
    GXLayer::setContentSizeAttributes(attributes);
    // Only a size set from outside defines the wrap width. The size that draw() reports is the
    // extent of the laid-out text, and taking it over would make the next layout wrap to the
    // previous result.
    if (!_sizingFromDraw)
        _wrapWidth = getContentSize().width;
}

void GXMarkdownView::draw()
{
    GXGLProgram* program = _document.textProgram.program.get();
    if (!program)
        return;
    program->use();
    program->setUniformsForBuiltins();
    const auto& blocks = _document.blocks;
    const int firstLineHeight = !blocks.empty() && !blocks[0].lines.empty() ? blocks[0].lines[0].height : 0;
    // This is the size from before this frame's text is measured; the new one is stored after
    // drawing.
    const GXSize size = getContentSize();
    const GXPoint anchor = getAnchorPoint();
    const float x0 = static_cast<float>(static_cast<int>(-anchor.x * size.width));
    // The first line starts one line height below the view's top edge. With height 200, anchor 0.5
    // and a line of 20 this is 200 - 100 - 20 = 80.
    const float y0 = static_cast<float>(static_cast<int>(size.height - anchor.y * size.height - firstLineHeight));
    const GXRect covered = _document.draw(x0, y0);
    _sizingFromDraw = true;
    setContentSize(covered.size);
    _sizingFromDraw = false;
    // Scrolling waits until here because the height of a newly loaded document is known only once
    // it has been drawn.
    if (_needsScrollToTop) {
        _needsScrollToTop = false;
        scrollParentToTop();
    }
}

void GXMarkdownView::scrollParentToTop()
{
    // Only the nearest enclosing scroll view is moved; without one nothing happens.
    for (GXNode* parent = getParent(); parent; parent = parent->getParent()) {
        auto* scroll = dynamic_cast<GXScrollView*>(parent);
        if (!scroll)
            continue;
        // The container sits in the view's own frame: its top meets the view's top whatever the anchor.
        const float visible = scroll->getViewSize().height;
        // Content taller than the window gives a negative offset: 300 visible and 1000 of content
        // give -700, which brings the top into sight.
        const float offset = visible - getScaleY() * getContentSize().height;
        scroll->setContentOffset(GXPoint(0, offset), false, 0.15f);
        return;
    }
}

void GXMarkdownView::registerWithTouchDispatcher()
{
    GXDirector::sharedDirector()->getTouchDispatcher()->addTargetedDelegate(this, 0, true);
}

bool GXMarkdownView::isMouseOver(const GXPoint& point) { return worldBoundingBox().containsPoint(point); }

std::shared_ptr<LinkButton> GXMarkdownView::findLinkAt(const GXPoint& point)
{
    const GXPoint origin = convertToWorldSpace(GXPoint(0, 0));
    const GXPoint local(point.x - origin.x, point.y - origin.y);
    std::shared_ptr<LinkButton> found;
    // Copied: a link's observers never change the list, but a click may replace the document later.
    const auto links = _document.links;
    // There is no early exit: each link must see the pointer so that one just left can send its
    // leave event. Where boxes overlap, the last link wins.
    for (const auto& link : links)
        if (link->checkPointer(local.x, local.y, getScaleX(), getScaleY()))
            found = link;
    return found;
}

void GXMarkdownView::onMouseOver(const GXPoint& point) { findLinkAt(point); }

// The dispatcher stops sending moves once the pointer is off the view: a hovered link is left here.
void GXMarkdownView::onMouseExit(const GXPoint& point) { findLinkAt(point); }

bool GXMarkdownView::gxTouchBegan(GXTouch* touch, GXEvent*)
{
    const GXPoint location = touch->getLocation();
    if (!isMouseOver(location))
        return false;
    _pressedLink = findLinkAt(location);
    // A press beside the links is not claimed.
    if (!_pressedLink)
        return false;
    if (auto link = findLinkAt(location))
        link->notify(kMarkdownPress);
    return true;
}

void GXMarkdownView::gxTouchEnded(GXTouch* touch, GXEvent*)
{
    if (isMouseOver(touch->getLocation()) && _pressedLink)
        openLink(_pressedLink->url);
}

} // namespace extension
} // namespace gx
