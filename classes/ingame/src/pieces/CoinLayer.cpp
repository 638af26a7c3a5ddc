/*
 * Builds a coin of two faces, each a picture of the same metal over a black shadow, and hands them
 * to the base layer as front and back. The front gets a container node so that the number can sit
 * beside the picture, while the back is the sprite itself. Pictures come from
 * dockart::spriteNamed, and a missing coin picture makes creation fail, whereas a missing shadow
 * or number does not. Recolouring walks the finished node tree and tells shadows apart by their
 * tag.
 */
#include "kvingame/pieces/CoinLayer.h"

#include "pieces/DockArt.h"

#include "kvapp/ScoreLabelRasterizer.h"

#include "gx/GXRGBAProtocol.h"
#include "gx/GXSprite.h"

#include <boost/log/trivial.hpp>

using namespace gx;

namespace kvapp {

namespace {

// Face width at which the shadow picture is drawn unscaled; a face 150 wide gets a shadow scale of
// 2.
constexpr float kShadowReferenceWidth = 75.0f;
const char* const kShadow = "coin-bronze-shadow.png";
const char* const kBronze = "coin-bronze.png";
const char* const kGold = "coin-gold.png";

void addShadow(GXNode* face)
{
    GXSprite* shadow = dockart::spriteNamed(kShadow);
    if (!shadow)
        return;
    // The shadow is centred and scaled from the face's content size, so that size must be set
    // before this call.
    const GXSize size = face->getContentSize();
    shadow->setAnchorPoint(GXPoint(0.5f, 0.5f));
    shadow->setPosition(GXPoint(size.width * 0.5f, size.height * 0.5f));
    shadow->setColor(gxColor3B{0, 0, 0});
    shadow->setOpacity(255);
    shadow->setScale(size.width / kShadowReferenceWidth);
    face->addChild(shadow, -1, kCoinShadowTag);
}

void tint(GXNode* node, const gxColor3B& color)
{
    if (!node)
        return;
    // A shadow keeps its black, but the walk still goes on into its children. Nodes without the
    // colour protocol are passed over in the same way.
    if (node->getTag() != kCoinShadowTag)
        if (auto* rgba = dynamic_cast<GXRGBAProtocol*>(node))
            rgba->setColor(color);
    if (GXArray* children = node->getChildren())
        for (unsigned i = 0; i < children->count(); ++i)
            tint(static_cast<GXNode*>(children->objectAtIndex(i)), color);
}

} // namespace

GXObjectPtr<CoinLayer> CoinLayer::create(int value, int kind)
{
    // The pointer takes over the reference made by new, so a coin whose setup fails is freed on
    // return and the caller gets an empty pointer.
    auto coin = GXObjectPtr<CoinLayer>::adopt(new CoinLayer());
    if (!coin->_initCoin(value, kind))
        return {};
    return coin;
}

// With the atlas of the digits on their faces.
std::vector<std::string> CoinLayer::pictureNames() { return {kShadow, kBronze, kGold, "coinsAtlas.png"}; }

bool CoinLayer::_initCoin(int value, int kind)
{
    if (!init())
        return false;
    _value = value;
    // Kind 1 is bronze; every other value gives gold.
    const std::string image = kind == 1 ? kBronze : kGold;
    GXSprite* frontSprite = dockart::spriteNamed(image);
    GXSprite* back = dockart::spriteNamed(image);
    if (!frontSprite || !back) {
        BOOST_LOG_TRIVIAL(warning) << "CoinLayer - no picture " << image;
        return false;
    }
    GXNode* front = GXNode::create();
    frontSprite->ignoreAnchorPointForPosition(true);
    frontSprite->setPosition(GXPoint(0, 0));
    front->addChild(frontSprite);
    // A bare node has no size of its own. It takes the picture's here, before the digits and the
    // shadow are placed on it.
    front->setContentSize(frontSprite->getContentSize());
    ScoreLabelRasterizer digits;
    if (GXNode* number = digits.createNumberNode(value, front, 0.7f, 1.0f))
        number->setAnchorPoint(GXPoint(0.5f, 0.5f));
    setFrontNode(front);
    setBackNode(back);
    addShadow(front);
    addShadow(back);
    return true;
}

void CoinLayer::setCoinColor(const gxColor3B& color) { tint(this, color); }

} // namespace kvapp
