/*
 * Draws an image stretched to a chosen size without distorting its corners, by cutting it into
 * nine sprites inside one batch node. The initialisers end in initWithBatchNode, which hands a
 * batch node on to updateWithBatchNode; that one cuts the pieces anew and resets the content size
 * to the region's. Changes of inset or frame go through the same rebuild, so callers that want to
 * keep their size save and restore it around the call. Size changes merely mark the positions
 * dirty, and settle lays the pieces out before they are drawn.
 */
#include "gxext/controls/GXScale9Sprite.h"

#include "gx/GXArray.h"
#include "gx/GXSprite.h"
#include "gx/GXSpriteFrame.h"

namespace gx {
namespace extension {

namespace {
constexpr float kScale9Tolerance = 1.1920929e-07f;
// One quad for each of the nine pieces.
constexpr unsigned int kBatchCapacity = 9;

template <class T>
T* keepIfInitialised(T* node, bool ok)
{
    return gxKeepIfInitialised(node, ok);
}
} // namespace

GXScale9Sprite::~GXScale9Sprite()
{
    // The pieces and the batch node are held by references of their own, besides those of the node
    // tree, and must be released here.
    releasePieces();
    if (_batchNode)
        _batchNode->release();
}

// ---- creators

GXScale9Sprite* GXScale9Sprite::create()
{
    auto* s = new GXScale9Sprite();
    return keepIfInitialised(s, s->init());
}

GXScale9Sprite* GXScale9Sprite::create(const char* file, const GXRect& region, const GXRect& capInsets)
{
    auto* s = new GXScale9Sprite();
    return keepIfInitialised(s, s->initWithFile(file, region, capInsets));
}

GXScale9Sprite* GXScale9Sprite::createWithSpriteFrame(GXSpriteFrame* frame)
{
    auto* s = new GXScale9Sprite();
    return keepIfInitialised(s, s->initWithSpriteFrame(frame));
}

GXScale9Sprite* GXScale9Sprite::createWithSpriteFrame(GXSpriteFrame* frame, const GXRect& capInsets)
{
    auto* s = new GXScale9Sprite();
    return keepIfInitialised(s, s->initWithSpriteFrame(frame, capInsets));
}

GXScale9Sprite* GXScale9Sprite::createWithSpriteFrameName(const char* name)
{
    auto* s = new GXScale9Sprite();
    return keepIfInitialised(s, s->initWithSpriteFrameName(name));
}

// ---- initialisers

bool GXScale9Sprite::init() { return initWithBatchNode(nullptr, GXRectZero, GXRectZero); }

bool GXScale9Sprite::initWithBatchNode(GXSpriteBatchNode* batch, const GXRect& region, const GXRect& capInsets)
{
    return initWithBatchNode(batch, region, false, capInsets);
}

bool GXScale9Sprite::initWithBatchNode(GXSpriteBatchNode* batch, const GXRect& region, bool rotated,
                                       const GXRect& capInsets)
{
    if (!GXNodeRGBA::init())
        return false;
    // Without a batch node the sprite is still initialised, just with nothing to draw;
    // setSpriteFrame can fill it later.
    if (batch) {
        updateWithBatchNode(batch, region, rotated, capInsets);
        setAnchorPoint(GXPoint(0.5f, 0.5f));
    }
    markPositionsDirty();
    return true;
}

bool GXScale9Sprite::initWithFile(const char* file) { return initWithFile(file, GXRectZero, GXRectZero); }

bool GXScale9Sprite::initWithFile(const GXRect& capInsets, const char* file)
{
    return initWithFile(file, GXRectZero, capInsets);
}

bool GXScale9Sprite::initWithFile(const char* file, const GXRect& region)
{
    return initWithFile(file, region, GXRectZero);
}

bool GXScale9Sprite::initWithFile(const char* file, const GXRect& region, const GXRect& capInsets)
{
    // A file that cannot be read gives no batch node: the node stays empty.
    return initWithBatchNode(file ? GXSpriteBatchNode::create(file, kBatchCapacity) : nullptr, region, capInsets);
}

bool GXScale9Sprite::initWithSpriteFrame(GXSpriteFrame* frame) { return initWithSpriteFrame(frame, GXRectZero); }

bool GXScale9Sprite::initWithSpriteFrame(GXSpriteFrame* frame, const GXRect& capInsets)
{
    // A missing frame or texture still gives a valid, empty sprite, unlike an unknown frame name,
    // which makes initWithSpriteFrameName fail.
    if (!frame || !frame->getTexture())
        return initWithBatchNode(nullptr, GXRectZero, capInsets);
    GXSpriteBatchNode* batch = GXSpriteBatchNode::createWithTexture(frame->getTexture(), kBatchCapacity);
    return initWithBatchNode(batch, frame->getRect(), frame->isRotated(), capInsets);
}

bool GXScale9Sprite::initWithSpriteFrameName(const char* name) { return initWithSpriteFrameName(name, GXRectZero); }

bool GXScale9Sprite::initWithSpriteFrameName(const char* name, const GXRect& capInsets)
{
    GXSpriteFrame* frame = name ? GXSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName(name) : nullptr;
    if (!frame)
        return false;
    return initWithSpriteFrame(frame, capInsets);
}

// ---- rebuild

template <class F>
void GXScale9Sprite::forEachPiece(F&& f)
{
    // Skips empty slots, so it can also run before the pieces have been made.
    for (GXSprite* piece : _pieces)
        if (piece)
            f(piece);
}

void GXScale9Sprite::releasePieces()
{
    for (GXSprite*& piece : _pieces) {
        if (piece)
            piece->release();
        piece = nullptr;
    }
}

bool GXScale9Sprite::updateWithBatchNode(GXSpriteBatchNode* batch, const GXRect& region, bool rotated,
                                         const GXRect& capInsets)
{
    // Read before the old pieces go, because the new sprites start with their own defaults and get
    // these values back at the end.
    const unsigned char opacity = getOpacity();
    const gxColor3B color = getColor();
    // Takes the old batch node out of the tree. The reference in _batchNode keeps it alive, which
    // matters when setCapInsets passes the same node in again.
    removeAllChildrenWithCleanup(true);
    releasePieces();
    if (batch != _batchNode) {
        // Retained before the old node is released; with the same node neither step is needed.
        batch->retain();
        if (_batchNode)
            _batchNode->release();
        _batchNode = batch;
    }
    _batchNode->removeAllChildrenWithCleanup(true);
    _capInsets = capInsets;
    GXRect rect = region;
    // A zero region stands for the whole texture, or for an empty size if there is no texture.
    if (rect.equals(GXRectZero, kScale9Tolerance)) {
        const GXSize size = _batchNode->getTexture() ? _batchNode->getTexture()->getContentSize() : GXSize();
        rect = GXRect(0, 0, size.width, size.height);
    }
    _spriteRect = rect;
    _spriteFrameRotated = rotated;
    _originalSize = rect.size;
    _preferredSize = _originalSize;
    // _capInsets keeps what the caller asked for, while _capInsetsInternal holds the values used
    // for cutting.
    _capInsetsInternal = capInsets;
    // Zero insets mean equal thirds: a 90 x 60 region gets a centre at (30, 20) of 30 x 20.
    if (_capInsetsInternal.equals(GXRectZero, kScale9Tolerance)) {
        const float w = rect.size.width / 3, h = rect.size.height / 3;
        _capInsetsInternal = GXRect(w, h, w, h);
    }
    makePieces(rect, rotated);
    // Replaces a size set earlier, and with it a stretched sprite falls back to the region's size.
    // setCapInsets and setDisplayFrame put the old size back afterwards.
    setContentSize(rect.size);
    addChild(_batchNode);
    // The first build skips this, as there were no earlier pieces whose look has to be carried
    // over.
    if (_spritesGenerated) {
        setOpacity(opacity);
        setColor(color);
    }
    _spritesGenerated = true;
    markPositionsDirty();
    return true;
}

void GXScale9Sprite::makePieces(const GXRect& region, bool rotated)
{
    // Columns are left L, centre C and right R, rows top T, middle M and bottom B, with R and B
    // taking what is left. A width of 100 with the centre at 20 and 50 wide gives L = 20, C = 50,
    // R = 30.
    const float W = region.size.width, H = region.size.height;
    const float L = _capInsetsInternal.origin.x, C = _capInsetsInternal.size.width, R = W - (C + L);
    const float T = _capInsetsInternal.origin.y, M = _capInsetsInternal.size.height, B = H - (M + T);
    GXRect rects[kPieceCount];
    rects[kTopLeft] = GXRect(0, 0, L, T);
    rects[kTop] = GXRect(L, 0, C, T);
    rects[kTopRight] = GXRect(L + C, 0, R, T);
    rects[kLeft] = GXRect(0, T, L, M);
    rects[kCentre] = GXRect(L, T, C, M);
    rects[kRight] = GXRect(L + C, T, R, M);
    rects[kBottomLeft] = GXRect(0, T + M, L, B);
    rects[kBottom] = GXRect(L, T + M, C, B);
    rects[kBottomRight] = GXRect(L + C, T + M, R, B);

    // The pieces are cut as if the region lay at the origin; this moves them to its place in the
    // texture.
    GXAffineTransform t = GXAffineTransformTranslate(GXAffineTransformMakeIdentity(), region.origin.x, region.origin.y);
    if (rotated) {
        // A rotated frame lies turned by a quarter in the texture, so a point (x, y) of the region
        // is found at (origin.x + H - y, origin.y + x). With H = 30 and the origin at zero, a top
        // left piece of 12 x 10 starts at (20, 0).
        t = GXAffineTransformTranslate(GXAffineTransformMakeIdentity(), region.origin.x + region.size.height,
                                       region.origin.y);
        t = GXAffineTransformRotate(t, 1.5707964f);
    }
    GXTexture2D* texture = _batchNode->getTexture();
    for (int i = 0; i < kPieceCount; ++i) {
        // Turning swaps the sides of the box, here to 10 x 12. The sprite is told about the
        // rotation and gets the unturned size, so 12 x 10 is put back.
        GXRect r = GXRectApplyAffineTransform(rects[i], t);
        if (rotated)
            r.size = rects[i].size;
        // The reference from new belongs to _pieces and is dropped by releasePieces; the batch
        // node takes its own when the piece is added.
        _pieces[i] = new GXSprite();
        _pieces[i]->initWithTexture(texture, r, rotated);
    }
    // Added in this order, with z-order 0 for the centre, 1 for edges, 2 for corners; tags follow the Piece enum.
    static const Piece order[] = {kCentre,  kTop,      kBottom,     kLeft,       kRight,
                                  kTopLeft, kTopRight, kBottomLeft, kBottomRight};
    for (Piece p : order) {
        // Relies on the order of the enum: the edges must not come after kBottom, and the corners
        // must.
        const int z = p == kCentre ? 0 : (p <= kBottom ? 1 : 2);
        _batchNode->addChild(_pieces[p], z, static_cast<int>(p));
    }
}

// ---- layout

void GXScale9Sprite::onSizeChanged(const GXSize& oldSize)
{
    GXNodeRGBA::onSizeChanged(oldSize);
    // A new size moves the pieces but does not need new ones, so marking is enough.
    markPositionsDirty();
}

void GXScale9Sprite::markPositionsDirty()
{
    _positionsAreDirty = true;
    // Laid out before the frame that shows them, not while it draws.
    settleBeforeDrawing();
}

void GXScale9Sprite::settle()
{
    // Several changes before one frame cost a single layout, since the first settle clears the
    // flag.
    if (_positionsAreDirty) {
        updatePositions();
        _positionsAreDirty = false;
    }
}

void GXScale9Sprite::visit()
{
    // Catches a change made too late for the earlier layout, so the pieces are in place before
    // drawing.
    settle();
    GXNodeRGBA::visit();
}

void GXScale9Sprite::updatePositions()
{
    GXSprite *tl = _pieces[kTopLeft], *tr = _pieces[kTopRight], *br = _pieces[kBottomRight], *bl = _pieces[kBottomLeft],
             *centre = _pieces[kCentre];
    // An empty sprite has no pieces and needs no layout.
    if (!tl || !tr || !br || !bl || !centre)
        return;
    const GXSize size = getContentSize();
    // What is left between the corners is filled by the centre. Width 200 with corners of 20 and
    // 30 leaves 150; a centre 50 wide is scaled by 3.
    const float sizableWidth = size.width - tl->getContentSize().width - tr->getContentSize().width;
    const float sizableHeight = size.height - tl->getContentSize().height - br->getContentSize().height;
    const float h = sizableWidth / centre->getContentSize().width;
    const float v = sizableHeight / centre->getContentSize().height;
    centre->setScaleX(h);
    centre->setScaleY(v);
    const float rescaledWidth = centre->getContentSize().width * h;
    const float rescaledHeight = centre->getContentSize().height * v;
    const float leftWidth = bl->getContentSize().width;
    const float bottomHeight = bl->getContentSize().height;
    // With the anchor at the lower left, the positions below are the lower left corners of the
    // pieces and need no half sizes.
    forEachPiece([](GXSprite* piece) { piece->setAnchorPoint(GXPoint(0, 0)); });
    // Where the right column and the top row begin. In the example above the right column starts
    // at 20 + 150 = 170 and ends at 200.
    const float wx = leftWidth + rescaledWidth, hy = bottomHeight + rescaledHeight;
    bl->setPosition(GXPoint(0, 0));
    br->setPosition(GXPoint(wx, 0));
    tl->setPosition(GXPoint(0, hy));
    tr->setPosition(GXPoint(wx, hy));
    _pieces[kLeft]->setPosition(GXPoint(0, bottomHeight));
    // The side edges stretch in height and the top and bottom edges in width; the corners keep
    // their scale, which leaves their drawing undistorted.
    _pieces[kLeft]->setScaleY(v);
    _pieces[kRight]->setPosition(GXPoint(wx, bottomHeight));
    _pieces[kRight]->setScaleY(v);
    _pieces[kBottom]->setPosition(GXPoint(leftWidth, 0));
    _pieces[kBottom]->setScaleX(h);
    _pieces[kTop]->setPosition(GXPoint(leftWidth, hy));
    _pieces[kTop]->setScaleX(h);
    centre->setPosition(GXPoint(leftWidth, bottomHeight));
}

// ---- sizes and insets

void GXScale9Sprite::setPreferredSize(const GXSize& size)
{
    setContentSize(size);
    _preferredSize = size;
}

GXRect GXScale9Sprite::capInsetsFromInsets(const GXSize& regionSize) const
{
    // Four zero insets give a zero rectangle, which updateWithBatchNode turns into equal thirds.
    if (_insetLeft == 0 && _insetTop == 0 && _insetRight == 0 && _insetBottom == 0)
        return GXRectZero;
    const float W = regionSize.width, H = regionSize.height;
    if (_spriteFrameRotated)
        return GXRect(_insetBottom, _insetLeft, W - _insetRight - _insetLeft, H - _insetTop - _insetBottom);
    // Turns distances from the borders into the centre's rectangle. A region of 100 x 60 with left
    // 20, right 30, top 10 and bottom 10 gives (20, 10) with a size of 50 x 40.
    return GXRect(_insetLeft, _insetTop, W - _insetLeft - _insetRight, H - _insetTop - _insetBottom);
}

// Runs after each single inset setter, so setting four insets rebuilds the pieces four times;
// setCapInsets does it in one go.
void GXScale9Sprite::updateCapInset() { setCapInsets(capInsetsFromInsets(_spriteRect.size)); }

void GXScale9Sprite::setInsetLeft(float value)
{
    _insetLeft = value;
    updateCapInset();
}

void GXScale9Sprite::setInsetTop(float value)
{
    _insetTop = value;
    updateCapInset();
}

void GXScale9Sprite::setInsetRight(float value)
{
    _insetRight = value;
    updateCapInset();
}

void GXScale9Sprite::setInsetBottom(float value)
{
    _insetBottom = value;
    updateCapInset();
}

void GXScale9Sprite::setCapInsets(const GXRect& capInsets)
{
    // The rebuild sets the size to the region's, so the size in use is saved here and restored at
    // the end.
    const SizeAttributes saved = getContentSizeAttributes();
    if (_batchNode)
        updateWithBatchNode(_batchNode, _spriteRect, _spriteFrameRotated, capInsets);
    else
        _capInsets = capInsets;
    setContentSizeAttributes(saved);
}

void GXScale9Sprite::setSpriteFrame(GXSpriteFrame* frame)
{
    if (!frame || !frame->getTexture())
        return;
    GXSpriteBatchNode* batch = GXSpriteBatchNode::createWithTexture(frame->getTexture(), kBatchCapacity);
    // The sprite takes the new frame's size and equal thirds here; setDisplayFrame is the way to
    // keep the size, anchor and insets.
    updateWithBatchNode(batch, frame->getRect(), frame->isRotated(), GXRectZero);
    // Cleared directly, as the setters would each start another rebuild.
    _insetLeft = _insetTop = _insetRight = _insetBottom = 0;
}

void GXScale9Sprite::setDisplayFrame(GXSpriteFrame* frame)
{
    if (!frame)
        return;
    // Initialising again centres the anchor and resets the size, so these are saved and put back
    // once the new pieces exist.
    const GXPoint anchor = getAnchorPoint();
    const bool ignoreAnchor = isIgnoreAnchorPointForPosition();
    const SizeAttributes saved = getContentSizeAttributes();
    initWithSpriteFrame(frame, capInsetsFromInsets(frame->getRect().size));
    setAnchorPoint(anchor);
    ignoreAnchorPointForPosition(ignoreAnchor);
    setContentSizeAttributes(saved);
}

// ---- colour

void GXScale9Sprite::setColor(const gxColor3B& color)
{
    // Kept in the node itself too, where a later rebuild reads it to colour the new pieces.
    _color = color;
    if (!_batchNode)
        return;
    GXArray* children = _batchNode->getChildren();
    // The pieces are children of the batch node, not of this node, so the value is handed to them
    // here. A batch node without a child array ends the loop at once.
    for (unsigned int i = 0; children && i < children->count(); ++i)
        if (auto* rgba = dynamic_cast<GXRGBAProtocol*>(children->objectAtIndex(i)))
            rgba->setColor(_color);
}

void GXScale9Sprite::setOpacity(unsigned char opacity)
{
    // Stored first for the same reason as the colour: updateWithBatchNode reads it before it
    // throws the old pieces away.
    _opacity = opacity;
    if (!_batchNode)
        return;
    GXArray* children = _batchNode->getChildren();
    for (unsigned int i = 0; children && i < children->count(); ++i)
        if (auto* rgba = dynamic_cast<GXRGBAProtocol*>(children->objectAtIndex(i)))
            rgba->setOpacity(_opacity);
}

void GXScale9Sprite::setOpacityModifyRGB(bool value)
{
    // Noted even without a batch node, and passed on to the pieces that exist at the time of the
    // call.
    _opacityModifyRGB = value;
    if (!_batchNode)
        return;
    GXArray* children = _batchNode->getChildren();
    for (unsigned int i = 0; children && i < children->count(); ++i)
        if (auto* rgba = dynamic_cast<GXRGBAProtocol*>(children->objectAtIndex(i)))
            rgba->setOpacityModifyRGB(_opacityModifyRGB);
}

} // namespace extension
} // namespace gx
