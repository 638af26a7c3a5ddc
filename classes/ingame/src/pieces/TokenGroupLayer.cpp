/*
 * Draws tokens of one type as a stack of overlapping pictures with a shadow, a corner marker and a
 * count badge, and turns touches on it into tap and drag calls on a delegate. The pieces are
 * children of _face, which fades them one by one or as a single rendered picture, so a change to a
 * piece has to end in refreshPicture(). Most setters store their value and build the pieces anew.
 * copy() and split() make further stacks with the same look. lift() and fly() run under one action
 * tag, so starting either ends the other.
 */
#include "kvingame/pieces/TokenGroupLayer.h"

#include "kvapp/ScoreLabelRasterizer.h"

#include "kvdm/Game.h"
#include "kvdm/Token.h"

#include "groundfloor/GXSmartLayer.h"

#include "gx/GXActionEase.h"
#include "gx/GXActionInstant.h"
#include "gx/GXActionInterval.h"
#include "gx/GXDirector.h"
#include "gx/GXDrawNode.h"
#include "gx/GXFileUtils.h"
#include "gx/GXPropertyActions.h"
#include "gx/GXSprite.h"
#include "gx/GXTouchDispatcher.h"

#include <algorithm>
#include <cmath>

namespace kvapp {

const std::string TokenGroupLayerDidStartDrag = "TokenGroupLayerDidStartDrag";
const std::string TokenGroupLayerDidDrop = "TokenGroupLayerDidDrop";
const std::string TokenGroupLayerDidCancelDrag = "TokenGroupLayerDidCancelDrag";

namespace {
bool gDesktopPointerMode = false;
// A press that moves less than this stays a tap.
constexpr float kDragThreshold = 8.0f;
// Tokens drawn under the top one to show a stack.
constexpr size_t kMaxStackPictures = 3;
constexpr float kTokenStackStep = 4.0f;
constexpr float kCountDiameter = 40.0f;
const gx::GXPoint kShadowOffset(0, -3);

ScoreLabelRasterizer& rasterizer()
{
    // Built when the first badge needs it, then shared by the stacks.
    static ScoreLabelRasterizer shared;
    return shared;
}

bool fileExists(const std::string& name)
{
    gx::GXFileUtils* files = gx::GXFileUtils::sharedFileUtils();
    return files->isFileExist(files->fullPathForFilename(name.c_str()));
}
} // namespace

void TokenGroupLayer::setDesktopPointerMode(bool on) { gDesktopPointerMode = on; }
bool TokenGroupLayer::isDesktopPointerMode() { return gDesktopPointerMode; }

TokenGroupLayer* TokenGroupLayer::create(kvdm::Game* game, const std::string& typeName)
{
    auto* layer = new TokenGroupLayer();
    // Set before init(), which may fail. The layer returned is autoreleased: a caller that keeps
    // it must retain it or add it to a parent.
    layer->_game = game;
    layer->_typeName = typeName;
    if (!layer->init()) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

TokenGroupLayer::~TokenGroupLayer()
{
    // A layer destroyed in the middle of a press still holds the reference taken in
    // gxTouchBegan().
    if (_touch)
        _touch->release();
}

bool TokenGroupLayer::init()
{
    if (!gx::GXLayer::init())
        return false;
    setTouchMode(gx::kGXTouchesOneByOne);
    // With no size of its own the layer is a point: the pieces are placed around its position, and
    // it turns and scales about that point.
    setContentSize(gx::GXSize(0, 0));
    // Touches are the stack's own: its pictures take none.
    _face = gx::GXSmartLayer::create();
    if (!_face)
        return false;
    _face->setTouchEnabled(false);
    _face->setUserInteractionEnabled(false);
    _face->setContentSize(gx::GXSize(0, 0));
    addChild(_face);
    return true;
}

void TokenGroupLayer::registerWithTouchDispatcher()
{
    if (gx::GXTouchDispatcher* dispatcher = gx::GXDirector::sharedDirector()->getTouchDispatcher())
        dispatcher->addTargetedDelegate(this, getTouchPriority(), true);
}

void TokenGroupLayer::setTokens(const Tokens& tokens)
{
    _tokens = tokens;
    rebuild();
}

void TokenGroupLayer::setDelegate(TokenGroupLayerDelegate* delegate)
{
    _delegate = delegate;
    if (_delegate)
        _delegate->refreshTouchState(this);
}

gx::GXPoint TokenGroupLayer::getWorldPosition()
{
    // Without a parent the layer's own position is taken as the world one.
    return getParent() ? getParent()->convertToWorldSpace(getPosition()) : getPosition();
}

void TokenGroupLayer::setColor(const gx::gxColor3B& color)
{
    _color = color;
    rebuild();
}

void TokenGroupLayer::setGroupOpacity(unsigned char opacity)
{
    if (_opacity == opacity)
        return;
    _opacity = opacity;
    // Separate pieces carry the opacity themselves, so they are built again; as one picture only
    // _face has to change.
    if (!_onePicture) {
        rebuild();
        return;
    }
    _face->setOpacity(opacity);
    refreshPicture();
}

void TokenGroupLayer::setDrawnAsOnePicture(bool onePicture)
{
    if (_onePicture == onePicture)
        return;
    _onePicture = onePicture;
    _face->setUseRenderTexture(onePicture);
    // The fade sits in one place only. At opacity 128 one picture means _face at 128 over opaque
    // pieces, and separate pieces mean _face at 255 over pieces at 128. The rebuild below gives
    // the pieces their side of it.
    _face->setOpacity(onePicture ? _opacity : 255);
    rebuild();
}

// A picture drawn from the stack's pieces goes stale with them: drawn again
// now, so the stack never shows its pieces unfaded for a frame.
void TokenGroupLayer::refreshPicture()
{
    if (!_face->isInRenderMode())
        return;
    _face->dropRenderSprite();
    _face->renderIntoTexture(0);
}

void TokenGroupLayer::setTokenScale(float scale)
{
    if (_tokenScale == scale)
        return;
    _tokenScale = scale;
    rebuild();
}

void TokenGroupLayer::setCountLabelScale(float scale)
{
    if (_countLabelScale == scale)
        return;
    _countLabelScale = scale;
    // Only the badge depends on this scale, so the token pictures stay as they are.
    rebuildCount();
    refreshPicture();
}

void TokenGroupLayer::setCountBesideToken(bool beside)
{
    if (_countBeside == beside)
        return;
    _countBeside = beside;
    rebuildCount();
    refreshPicture();
}

void TokenGroupLayer::setShadowImage(const std::string& name)
{
    if (_shadowName == name)
        return;
    _shadowName = name;
    rebuild();
}

std::string TokenGroupLayer::pictureName() const
{
    // The first token speaks for the whole stack. A race token in decline takes the InDecline
    // picture if that file exists, otherwise the ordinary one. The name is worked out while
    // building, so a decline shows at the next rebuild().
    const kvdm::Token* first = getFirstToken();
    if (first && first->isRaceToken() && _game && first->isInDecline(_game->getGameState())) {
        const std::string declined = _typeName + "InDecline.png";
        if (fileExists(declined))
            return declined;
    }
    return _typeName + ".png";
}

gx::GXSize TokenGroupLayer::getTokenSize() const
{
    if (!_picture)
        return gx::GXSize(0, 0);
    // Size of the top picture with the token scale but without the layer's own scale; zero while
    // nothing is drawn.
    const gx::GXSize size = _picture->getContentSize();
    return gx::GXSize(size.width * _tokenScale, size.height * _tokenScale);
}

void TokenGroupLayer::rebuild()
{
    _face->removeAllChildrenWithCleanup(true);
    // Cleared along with the children: rebuildCount() and rebuildCorner() would otherwise try to
    // remove nodes that are already gone.
    _picture = _shadow = _corner = nullptr;
    _countNode = nullptr;
    if (!_tokens.empty())
        buildPictures();
    refreshPicture();
}

void TokenGroupLayer::buildPictures()
{
    _pictureName = pictureName();
    // Drawn as one picture, the pieces are opaque and the picture fades.
    const unsigned char opacity = pieceOpacity();
    // Needs at least one token, which rebuild() checks: with none, the unsigned pictures - 1 below
    // would wrap around to a huge number.
    const size_t pictures = std::min(_tokens.size(), kMaxStackPictures);
    const float lift = kTokenStackStep * static_cast<float>(pictures - 1);
    // A shadow image that cannot be loaded leaves _shadow null, and the stack is drawn without
    // one. Its order of -1 puts it under the pictures, which start at 0.
    if (!_shadowName.empty() && (_shadow = gx::GXSprite::create(_shadowName.c_str()))) {
        _shadow->setScale(_tokenScale);
        _shadow->setPosition(kShadowOffset);
        _shadow->setOpacity(static_cast<unsigned char>(opacity * 0.8f));
        _face->addChild(_shadow, -1);
    }
    // The top picture stands highest; the ones below peek out under it.
    for (size_t i = 0; i < pictures; ++i) {
        gx::GXSprite* sprite = gx::GXSprite::create(_pictureName.c_str());
        // _picture is set only for the top sprite, so a failure here leaves it null: the stack
        // then has no badge or marker, a token size of zero, and takes no press.
        if (!sprite)
            return;
        sprite->setScale(_tokenScale);
        sprite->setPosition(gx::GXPoint(0, kTokenStackStep * static_cast<float>(i) * _tokenScale - lift * 0.5f));
        const bool top = i + 1 == pictures;
        // Lower pictures are darkened to 70 percent, so a channel of 255 becomes 178 and the edges
        // stand out from the top token.
        const float shade = top ? 1.0f : 0.7f;
        sprite->setColor(gx::gxColor3B{static_cast<unsigned char>(_color.r * shade),
                                       static_cast<unsigned char>(_color.g * shade),
                                       static_cast<unsigned char>(_color.b * shade)});
        sprite->setOpacity(opacity);
        _face->addChild(sprite, static_cast<int>(i));
        if (top)
            _picture = sprite;
    }
    // Both measure themselves against _picture, so they come after the loop that sets it.
    rebuildCount();
    rebuildCorner();
}

void TokenGroupLayer::setCornerMarker(const std::string& image, bool rightSide)
{
    if (_cornerImage == image && _cornerRight == rightSide)
        return;
    _cornerImage = image;
    _cornerRight = rightSide;
    rebuildCorner();
    refreshPicture();
}

void TokenGroupLayer::rebuildCorner()
{
    if (_corner) {
        _corner->removeFromParentAndCleanup(true);
        _corner = nullptr;
    }
    // The image name is kept even with no picture to mark, so the marker appears once tokens are
    // set.
    if (_cornerImage.empty() || !_picture)
        return;
    if (!(_corner = gx::GXSprite::create(_cornerImage.c_str())))
        return;
    // The marker's own corner meets the top token's corner.
    const gx::GXSize token = getTokenSize();
    const gx::GXPoint top = _picture->getPosition();
    _corner->ignoreAnchorPointForPosition(false);
    _corner->setAnchorPoint(gx::GXPoint(_cornerRight ? 1.0f : 0.0f, 1.0f));
    // Taken from the top picture, which is raised in a stack. For a 60 by 60 token at (0, 4), a
    // right marker has its top right corner at (30, 34) and a left one its top left corner at
    // (-30, 34).
    _corner->setPosition(gx::GXPoint(top.x + (_cornerRight ? 0.5f : -0.5f) * token.width, top.y + 0.5f * token.height));
    _corner->setScale(_tokenScale);
    _corner->setOpacity(pieceOpacity());
    // Above the badge at 100, which in turn is above the pictures.
    _face->addChild(_corner, 101);
}

void TokenGroupLayer::rebuildCount()
{
    if (_countNode) {
        _countNode->removeFromParentAndCleanup(true);
        _countNode = nullptr;
    }
    // A single token shows no number.
    if (_tokens.size() < 2 || !_picture)
        return;
    auto* badge = gx::GXDrawNode::create();
    badge->setAssignedName("tokenCount");
    badge->setContentSize(gx::GXSize(kCountDiameter, kCountDiameter));
    const gx::GXPoint centre(kCountDiameter / 2, kCountDiameter / 2);
    // A parchment ring keeps the dark bubble apart from dark chips and terrain.
    badge->drawDot(centre, kCountDiameter / 2, gx::gxColor4F{0.95f, 0.90f, 0.79f, 1.0f});
    // Radius 16 on a dot of radius 20 leaves a ring 4 wide.
    badge->drawDot(centre, kCountDiameter / 2 - 4, gx::gxColor4F{0.16f, 0.13f, 0.09f, 1.0f});
    // The number counts all the tokens, though at most three are drawn.
    rasterizer().createNumberNode(static_cast<int>(_tokens.size()), badge, 0.72f, 1.0f);
    badge->ignoreAnchorPointForPosition(false);
    badge->setAnchorPoint(gx::GXPoint(0.5f, 0.5f));
    badge->setScale(_countLabelScale);
    badge->setAssignedName("tokenCount");
    _face->addChild(badge, 100);
    _countNode = badge;
    placeCount();
}

// Upright at the stack's lower right on screen, however the stack is turned: the
// places of the tokens that stand beside a stack (which never turn) keep clear of it.
void TokenGroupLayer::placeCount()
{
    if (!_countNode)
        return;
    const gx::GXSize token = getTokenSize();
    const float diameter = kCountDiameter * _countLabelScale;
    // For a 60 by 60 token and a label scale of 1, the badge's centre goes to (24, -19.2), or to
    // (46, -15) when it stands beside the token.
    const gx::GXPoint onScreen = _countBeside ? gx::GXPoint(token.width * 0.5f + diameter * 0.4f, -token.height * 0.25f)
                                              : gx::GXPoint(token.width * 0.40f, -token.height * 0.32f);
    // The layer's clockwise turn, undone.
    const float turn = getRotation() * float(M_PI) / 180.0f;
    // The offset is turned counterclockwise by the layer's clockwise angle, so the two cancel. At
    // 90 degrees (24, -19.2) becomes (19.2, 24) in the layer, which the layer's turn brings back
    // to (24, -19.2). Only the layer's own rotation is undone, not that of its parents.
    _countNode->setPosition(gx::GXPoint(onScreen.x * std::cos(turn) - onScreen.y * std::sin(turn),
                                        onScreen.x * std::sin(turn) + onScreen.y * std::cos(turn)));
    _countNode->setRotation(-getRotation());
}

void TokenGroupLayer::setRotation(float degrees)
{
    gx::GXLayer::setRotation(degrees);
    // Only the badge is placed by the angle; without one there is nothing to move or to render
    // again.
    if (!_countNode)
        return;
    placeCount();
    refreshPicture();
}

TokenGroupLayer* TokenGroupLayer::split(size_t keep)
{
    // Keeps the first tokens here and returns the others: five tokens with keep 2 leave two here
    // and three in the new stack. When nothing would be left over the result is null and this
    // stack is unchanged; keep 0 moves all of them.
    if (keep >= _tokens.size())
        return nullptr;
    TokenGroupLayer* rest = copy();
    // The tail has to be taken before the next line cuts it off this stack.
    rest->setTokens(Tokens(_tokens.begin() + static_cast<long>(keep), _tokens.end()));
    setTokens(Tokens(_tokens.begin(), _tokens.begin() + static_cast<long>(keep)));
    return rest;
}

TokenGroupLayer* TokenGroupLayer::copy() const
{
    TokenGroupLayer* other = create(_game, _typeName);
    other->_color = _color;
    // These two go through their setters because _face has to change with them. The plain fields
    // are written directly, and setTokens() near the end builds the pieces with all of them.
    other->setDrawnAsOnePicture(_onePicture);
    other->setGroupOpacity(_opacity);
    other->_tokenScale = _tokenScale;
    other->_countLabelScale = _countLabelScale;
    other->_countBeside = _countBeside;
    other->_shadowName = _shadowName;
    other->_wholeStack = _wholeStack;
    other->setRotation(getRotation());
    other->setScale(getScale());
    other->setTokens(_tokens);
    // Assigned directly, so refreshTouchState() is not called as setDelegate() would. The copy has
    // neither a parent nor this stack's position: the caller adds and places it.
    other->_delegate = _delegate;
    return other;
}

void TokenGroupLayer::lift(float scale)
{
    gx::GXNode* dragNode = _delegate ? _delegate->getDragNode() : nullptr;
    // Without a drag node, or when already on it, the stack only scales where it is.
    if (dragNode && getParent() != dragNode) {
        // Keep the place and the turn it has on screen.
        const gx::GXPoint world = getWorldPosition();
        // Sums the turns up to the root, then takes off those the drag node will add. A stack at
        // 10 under a parent at 30 gets 40 on an unturned drag node.
        float rotation = getRotation();
        for (gx::GXNode* n = getParent(); n; n = n->getParent())
            rotation += n->getRotation();
        for (gx::GXNode* n = dragNode; n; n = n->getParent())
            rotation -= n->getRotation();
        // The parent may hold the only reference, and the removal would then free the layer.
        retain();
        removeFromParentAndCleanup(false);
        dragNode->addChild(this, 100);
        release();
        setPosition(dragNode->convertToNodeSpace(world));
        setRotation(rotation);
    }
    stop();
    auto* action = gx::GXScaleTo::create(kLiftSeconds, scale);
    action->setTag(kActionTag);
    runAction(action);
}

void TokenGroupLayer::fly(float delay, float duration, const gx::GXPoint& to, const Completion& completion)
{
    stop();
    retain(); // until the flight ends
    auto* move = gx::GXEaseInOut::create(gx::GXMoveTo::create(duration, to), kFlightEaseRate);
    auto* done = gx::GXCallLambda::create([this, completion] {
        if (completion)
            completion(this);
        // Comes after the completion, which is still handed a live layer; this may be the last
        // reference.
        release();
    });
    auto* flight = gx::GXSequence::create(gx::GXDelayTime::create(delay), move, done, nullptr);
    flight->setTag(kActionTag);
    runAction(flight);
}

void TokenGroupLayer::stop() { stopActionByTag(kActionTag); }

namespace {
// Tokens and the count badge are round: the circle inscribed in the node's box.
bool circleContains(gx::GXNode* node, const gx::GXPoint& world)
{
    // In the node's own space its scale and turn are already undone, so the unscaled content size
    // fits. An 80 by 60 box gives a circle of radius 30 around (40, 30).
    const gx::GXPoint local = node->convertToNodeSpace(world);
    const gx::GXSize size = node->getContentSize();
    const float dx = local.x - size.width / 2, dy = local.y - size.height / 2;
    const float r = std::min(size.width, size.height) / 2;
    return dx * dx + dy * dy <= r * r;
}
} // namespace

// The badge stands over the stack's corner: a press on it is one on the stack.
bool TokenGroupLayer::pictureContains(const gx::GXPoint& world)
{
    if (!_picture || !isVisible())
        return false;
    // The edges of the lower pictures take no press, only the top token and the badge.
    return circleContains(_picture, world) || (_countNode && circleContains(_countNode, world));
}

bool TokenGroupLayer::gxTouchBegan(gx::GXTouch* touch, gx::GXEvent*)
{
    // One touch at a time: a second finger is turned away until the first ends or is cancelled.
    if (_touch || !_delegate || _tokens.empty())
        return false;
    // A hidden parent leaves this layer's own visible flag set, so the whole chain is checked.
    for (gx::GXNode* n = this; n; n = n->getParent())
        if (!n->isVisible())
            return false;
    if (!pictureContains(touch->getLocation()))
        return false;
    _touch = touch;
    // Later events are matched by this pointer, so the touch must stay alive until the end or the
    // cancel.
    _touch->retain();
    _touchStart = touch->getLocation();
    _dragging = false;
    _dragRefused = false;
    return true;
}

void TokenGroupLayer::gxTouchMoved(gx::GXTouch* touch, gx::GXEvent*)
{
    if (touch != _touch || !_delegate)
        return;
    const gx::GXPoint p = touch->getLocation();
    if (!_dragging) {
        const float dx = p.x - _touchStart.x, dy = p.y - _touchStart.y;
        // Measured from the press, not from the last move: (5, 6) is about 7.8 and stays a tap,
        // (6, 6) is about 8.5 and starts a drag.
        if (std::sqrt(dx * dx + dy * dy) < kDragThreshold)
            return;
        retain(); // the delegate may take this layer out of the tree
        // The drag begins at the point of the press; the same event then goes on to report the
        // current point as the first move.
        _dragging = _delegate->tokenGroupLayerDragBegan(this, _touchStart);
        release();
        if (!_dragging) {
            // Makes the end of this touch a refused drag instead of a tap. _dragging is still
            // false, so a further move past the threshold asks the delegate again.
            _dragRefused = true;
            return;
        }
    }
    _delegate->tokenGroupLayerDragMoved(this, p);
}

void TokenGroupLayer::gxTouchEnded(gx::GXTouch* touch, gx::GXEvent*)
{
    if (touch != _touch)
        return;
    // State is saved and cleared before the delegate is called, so the layer can already take a
    // new touch by then. The location is read before the touch is released.
    const bool dragging = _dragging;
    const gx::GXPoint p = touch->getLocation();
    _touch->release();
    _touch = nullptr;
    _dragging = false;
    if (!_delegate)
        return;
    // Keeps the layer alive while the delegate handles the drop or tap, which may take it out of
    // the tree.
    retain();
    // A drag that was refused at first and granted later ends as a drag.
    if (dragging)
        _delegate->tokenGroupLayerDragEnded(this, p);
    else if (_dragRefused)
        _delegate->tokenGroupLayerDragRefused(this, p);
    else
        _delegate->tokenGroupLayerTapped(this, p);
    _dragRefused = false;
    release();
}

void TokenGroupLayer::gxTouchCancelled(gx::GXTouch* touch, gx::GXEvent*)
{
    if (touch != _touch)
        return;
    const bool dragging = _dragging;
    _touch->release();
    _touch = nullptr;
    _dragging = false;
    // Only a drag that began is reported; a plain press or a refused drag ends silently.
    if (dragging && _delegate) {
        retain();
        _delegate->tokenGroupLayerDragCancelled(this);
        release();
    }
}

} // namespace kvapp
