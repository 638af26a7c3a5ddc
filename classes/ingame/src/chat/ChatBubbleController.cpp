/*
 * Shows a speech bubble aimed at a target node, sized to a text and an optional emoticon, that
 * goes away by touch, close button or timer. The steps in create() depend on each other: _didLoad
 * records the layout's sizes and margins, setContent derives the bubble's size from them, and
 * place needs that size to aim the bubble and keep it inside the parent. The ways out meet in
 * dismiss, which fades the root node and then calls remove. Touch callback and timer reach the
 * controller through its sentinel, while the fade-out holds a counted reference.
 */
#include "kvingame/chat/ChatBubbleController.h"

#include "pieces/DockArt.h"

#include "groundfloor/GXScreen.h"
#include "groundfloor/GXSmartLayer.h"

#include "gxext/controls/GXScale9Sprite.h"

#include "gx/GXActionInstant.h"
#include "gx/GXActionInterval.h"
#include "gx/GXColorActions.h"
#include "gx/GXImage.h"
#include "gx/GXLabelTTF.h"
#include "gx/GXLog.h"
#include "gx/GXSprite.h"

#include <algorithm>

using namespace gx;
using namespace gx::extension;

namespace kvapp {

namespace {
// Lets remove() stop the pending timer without touching other actions on the root node.
constexpr int kAutoDismissTag = 0x0c4a7;
constexpr int kMinFontSize = 10;
// In seconds, shared by all bubbles. place() reads it while building the timer, so a change does
// not reach a bubble that is already counting down.
float gAutoDismissDelay = 15.0f;
} // namespace

float ChatBubbleController::autoDismissDelay() { return gAutoDismissDelay; }
void ChatBubbleController::setAutoDismissDelay(float seconds) { gAutoDismissDelay = seconds; }

GXObjectPtr<ChatBubbleController> ChatBubbleController::create(const std::string& layoutName, GXNode* parent,
                                                               GXNode* target, const std::string& text, int emoticon)
{
    auto bubble = GXObjectPtr<ChatBubbleController>::adopt(new ChatBubbleController());
    bubble->load(layoutName);
    bubble->setContent(text, emoticon);
    bubble->place(parent, target);
    return bubble;
}

ChatBubbleController::~ChatBubbleController()
{
    // A bound node carries a reference that is given back here; null stands for an element the
    // layout did not supply.
    for (GXNode* node : {_hotspot, _background, _label, _minBox, _emoticon, _closeButton})
        if (node)
            node->release();
}

GXLabelTTF* ChatBubbleController::getLabel() const { return dynamic_cast<GXLabelTTF*>(_label); }

void ChatBubbleController::_fillBindings(GXBBindings& bindings)
{
    bindings.getSelectorResolver()->addSelector("close", gxcontrol_selector(ChatBubbleController::close));
    MemberVariableAssigner* members = bindings.getMemberVariableAssigner();
    members->addMember("hotspot", &_hotspot);
    members->addMember("background", &_background);
    members->addMember("label", &_label);
    members->addMember("minBox", &_minBox);
    members->addMember("emoticon", &_emoticon);
    members->addMember("closeButton", &_closeButton);
}

void ChatBubbleController::_didLoad()
{
    _rootNode->setAssignedName("chatBubble");
    if (auto* layer = dynamic_cast<GXSmartLayer*>(_rootNode)) {
        // The callback holds the sentinel, not this, because the layer may outlive the controller;
        // object is tested before each use.
        auto self = sharedSentinel();
        layer->setTouchCallback([self](GXSmartLayer* l, GXSmartLayer::TouchSequence phase, GXTouch* touch, GXEvent*) {
            if (phase != GXSmartLayer::TouchSequence::Began || !self || !self->object)
                return false;
            // Compared in the layer's own space, edges included. A touch outside returns false and
            // leaves the bubble alone.
            const GXPoint p = l->convertTouchToNodeSpace(touch);
            const GXSize s = l->getContentSize();
            if (p.x < 0 || p.y < 0 || p.x > s.width || p.y > s.height)
                return false;
            static_cast<ChatBubbleController*>(self->object)->dismiss();
            return true;
        });
    }
    // The layout is drawn at its largest: the root's size is the upper limit for setContent and
    // minBox, if there is one, the lower.
    _minSize = _minBox ? _minBox->getContentSize() : GXSize(0, 0);
    _maxSize = _rootNode->getContentSize();
    if (GXLabelTTF* label = getLabel())
        _fontSize = label->getFontSize();
    _labelMargin = _margin(_label);
    _emoticonMargin = _margin(_emoticon);
    _hotspotMargin = _margin(_hotspot);
    _closeButtonMargin = _margin(_closeButton);
    // The close button keeps its distance from the right edge as the bubble narrows.
    _closeButtonRight = _closeButton ? _maxSize.width - _closeButton->getPositionX() : 0.0f;
}

// Measures the gap to the edge the node is anchored to: the parent's top for an anchor y of 1,
// otherwise the bottom. In a parent 100 high, a top-anchored box ending at 90 has a margin of 10.
float ChatBubbleController::_margin(GXNode* node)
{
    if (!node)
        return 0;
    const GXRect box = node->boundingBox();
    if (node->getAnchorPoint().y != 1.0f || !node->getParent())
        return box.origin.y;
    return node->getParent()->getContentSize().height - box.getMaxY();
}

// Counterpart of _margin. It shifts the node by a difference, so the offset between anchor and box
// need not be known. If the parent of the example above shrinks to 60, dy is (60 - 10) - 90 = -40
// and the box ends at 50, again 10 below the top.
void ChatBubbleController::_setMargin(GXNode* node, float margin)
{
    if (!node)
        return;
    const GXRect box = node->boundingBox();
    float dy = margin - box.origin.y;
    if (node->getAnchorPoint().y == 1.0f && node->getParent())
        dy = (node->getParent()->getContentSize().height - margin) - box.getMaxY();
    node->setPositionY(node->getPositionY() + dy);
}

// Can be called again on the same bubble: sizes start from the values saved in _didLoad, not from
// what the previous content left behind.
void ChatBubbleController::setContent(const std::string& text, int emoticon)
{
    auto* background = dynamic_cast<GXScale9Sprite*>(_background);
    const float insetW = background ? background->getInsetLeft() + background->getInsetRight() : 0.0f;
    const float insetH = background ? background->getInsetTop() + background->getInsetBottom() : 0.0f;
    const GXSize room(std::max(0.0f, _maxSize.width - insetW), std::max(0.0f, _maxSize.height - insetH));

    GXSize e(0, 0);
    if (_emoticon) {
        _emoticon->removeAllChildrenWithCleanup(true);
        // Zero, a negative number or a missing frame leaves e at 0 x 0, which hides the emoticon
        // and takes no room below.
        GXSpriteFrame* frame = emoticon > 0 ? dockart::frameNamed(gx::format("emoticon_%d_L.png", emoticon)) : nullptr;
        if (GXSprite* sprite = frame ? GXSprite::createWithSpriteFrame(frame) : nullptr) {
            e = sprite->getContentSize();
            _emoticon->setContentSize(e);
            sprite->setAnchorPoint(GXPoint(0.5f, 0.5f));
            sprite->setPosition(GXPoint(e.width * 0.5f, e.height * 0.5f));
            _emoticon->addChild(sprite);
        }
        _emoticon->setVisible(e.width > 0);
    }
    GXSize t(0, 0);
    GXLabelTTF* label = getLabel();
    if (!text.empty() && label) {
        // The emoticon stands under the text, inside the same room.
        const float textRoom = std::max(0.0f, room.height - (e.height > 0 ? e.height + 5 : 0));
        // Starts from the layout's font size, not the label's present one, so a short text after a
        // long one gets its full size back.
        int fontSize = static_cast<int>(_fontSize);
        GXImage::calculateStringSize(text.c_str(), label->getFontName().c_str(), static_cast<int>(_fontSize), t,
                                     fontSize, kMinFontSize, static_cast<int>(room.width), static_cast<int>(textRoom));
        label->setFontSize(static_cast<float>(std::max(fontSize, kMinFontSize)));
    }
    // Content plus insets, held between the two limits. A text 40 high with insets of 20 and an
    // emoticon 32 high asks for 40 + 20 + 32 + 5 = 97, the 5 being the gap between text and
    // emoticon.
    float w = std::max(_minSize.width, std::max(t.width, e.width) + insetW);
    float h = std::max(_minSize.height, t.height + insetH + (e.height > 0 ? e.height + 5 : 0));
    w = std::min(w, _maxSize.width);
    h = std::min(h, _maxSize.height);
    _rootNode->setContentSize(GXSize(w, h));
    if (background)
        background->setPreferredSize(GXSize(w, h));
    else if (_background)
        _background->setContentSize(GXSize(w, h));
    if (label) {
        // With an emoticon the label is just as high as its text, leaving the rest to the picture;
        // without one it fills the inner height.
        label->setDimensions(GXSize(std::max(0.0f, w - insetW), e.height > 0 ? t.height : std::max(0.0f, h - insetH)));
        label->setString(text.c_str());
    }
    // Margins are restored after the resize, because top-anchored parts are measured from their
    // parent's new height.
    _setMargin(_label, _labelMargin);
    _setMargin(_hotspot, _hotspotMargin);
    _setMargin(_closeButton, _closeButtonMargin);
    if (_closeButton)
        _closeButton->setPositionX(w - _closeButtonRight);
    _setMargin(_emoticon, _emoticonMargin);
}

// A null parent leaves the bubble as it is, without starting the timer. Otherwise the bubble is
// moved to the parent, even if it was shown elsewhere before.
void ChatBubbleController::place(GXNode* parent, GXNode* target)
{
    if (!parent)
        return;
    _rootNode->removeFromParentAndCleanup(true);
    parent->addChild(_rootNode);
    auto* scaled = dynamic_cast<GXOverallScaleProtocol*>(parent);
    _rootNode->setScale(scaled ? scaled->getOverallScale() : 1.0f);
    _rootNode->ignoreAnchorPointForPosition(false);
    _rootNode->setAnchorPoint(GXPoint(0, 0));
    // With anchor and position at zero, the hotspot's place in the parent equals its offset from
    // the bubble's corner. A hotspot at (40, 10) and a target centred on (200, 300) then give the
    // position (160, 290).
    _rootNode->setPosition(GXPoint(0, 0));
    if (target && target->getParent() && _hotspot) {
        const GXRect hot = _hotspot->boundingBox();
        const GXPoint hotInParent =
            GXNode::convertToNodeSpace(parent, _rootNode, GXPoint(hot.getMidX(), hot.getMidY()));
        const GXRect tb = target->boundingBox();
        const GXPoint targetInParent =
            GXNode::convertToNodeSpace(parent, target->getParent(), GXPoint(tb.getMidX(), tb.getMidY()));
        _rootNode->setPosition(GXPoint(targetInParent.x - hotInParent.x, targetInParent.y - hotInParent.y));
    }
    // Overruns on the right and top are taken back first, then the corner is held at 0 or more. A
    // bubble larger than its parent therefore keeps its left and bottom edges in view.
    const GXRect box = _rootNode->boundingBox();
    const GXSize limit = parent->getContentSize();
    GXPoint p = _rootNode->getPosition();
    if (box.getMaxX() > limit.width)
        p.x -= box.getMaxX() - limit.width;
    if (box.getMaxY() > limit.height)
        p.y -= box.getMaxY() - limit.height;
    p.x = std::max(0.0f, p.x);
    p.y = std::max(0.0f, p.y);
    _rootNode->setPosition(p);
    // Made transparent first, so the bubble is not drawn at full strength before the fade-in
    // starts.
    if (auto* rgba = dynamic_cast<GXRGBAProtocol*>(_rootNode))
        rgba->setOpacity(0);
    _rootNode->runAction(GXFadeIn::create(0.1f));
    // The timer holds the sentinel and not a reference, so waiting does not keep the bubble alive.
    auto self = sharedSentinel();
    GXAction* timer =
        GXSequence::createWithTwoActions(GXDelayTime::create(gAutoDismissDelay), GXCallLambda::create([self] {
                                             if (self && self->object)
                                                 static_cast<ChatBubbleController*>(self->object)->dismiss();
                                         }));
    timer->setTag(kAutoDismissTag);
    _rootNode->runAction(timer);
    dockart::playSound("plooop", true);
}

void ChatBubbleController::dismiss()
{
    // Ends a running fade-in and the timer, which would otherwise work against the fade-out or
    // call dismiss again.
    _rootNode->stopAllActions();
    // The reference travels inside the callback and keeps the controller alive until remove() has
    // run, even if the owner lets go during the fade.
    GXObjectPtr<ChatBubbleController> keep(this);
    _rootNode->runAction(
        GXSequence::createWithTwoActions(GXFadeOut::create(0.1f), GXCallLambda::create([keep] { keep->remove(); })));
}

void ChatBubbleController::close(GXObject*, unsigned int) { dismiss(); }

void ChatBubbleController::remove()
{
    if (!_rootNode)
        return;
    _rootNode->stopActionByTag(kAutoDismissTag);
    _rootNode->removeFromParentAndCleanup(true);
}

// Still true during the fade-out, since the root leaves its parent only in remove().
bool ChatBubbleController::isShown() const { return _rootNode && _rootNode->getParent(); }

} // namespace kvapp
