// The two-faced coin: metal by kind, the value's digits fitted to the face,
// shadows scaled to the face and kept black by a tint.
#include "InGameTestSupport.h"

#include "kvingame/pieces/CoinLayer.h"

#include "gx/GXSprite.h"
#include "gx/GXSpriteFrame.h"

using namespace gx;
using kvapp::CoinLayer;

namespace {

// The tests build coins with CoinLayer::create from a value and a kind, then look at the nodes of
// the front and back faces. Shadows are found by kCoinShadowTag, the metal through faceSprite, and
// the number as the child that is neither, so each check depends on how a face's children are
// tagged and typed.
class CoinLayerTest : public ingametest::SceneTest {};

// A face may be the metal sprite itself or a plain node holding it. The shadow is a sprite too, so
// it is passed over by its tag. Only direct children are searched, and nullptr means no metal was
// found.
GXSprite* faceSprite(GXNode* face)
{
    if (auto* sprite = dynamic_cast<GXSprite*>(face))
        return sprite;
    GXArray* children = face->getChildren();
    for (unsigned i = 0; children && i < children->count(); ++i)
        if (auto* sprite = dynamic_cast<GXSprite*>(children->objectAtIndex(i)))
            if (sprite->getTag() != kvapp::kCoinShadowTag)
                return sprite;
    return nullptr;
}

TEST_F(CoinLayerTest, OnlyKindOneIsBronzeAndBothFacesCarryTheBronzeShadow)
{
    auto* cache = GXSpriteFrameCache::sharedSpriteFrameCache();
    // Kinds 2 and -1 stand for values outside the usual pair: they must give gold like 0, not
    // fail.
    for (int kind : {0, 1, 2, -1}) {
        SCOPED_TRACE(kind);
        auto coin = CoinLayer::create(7, kind);
        ASSERT_TRUE(coin);
        const char* metal = kind == 1 ? "coin-bronze.png" : "coin-gold.png";
        for (GXNode* face : {coin->getFrontNode(), coin->getBackNode()}) {
            ASSERT_NE(face, nullptr);
            GXSprite* sprite = faceSprite(face);
            ASSERT_NE(sprite, nullptr);
            EXPECT_TRUE(sprite->isFrameDisplayed(cache->spriteFrameByName(metal)));
            auto* shadow = dynamic_cast<GXSprite*>(face->getChildByTag(kvapp::kCoinShadowTag));
            ASSERT_NE(shadow, nullptr);
            EXPECT_TRUE(shadow->isFrameDisplayed(cache->spriteFrameByName("coin-bronze-shadow.png")));
            // The scale follows the face's width: a face 150 points wide needs a shadow scale of
            // 2.
            EXPECT_FLOAT_EQ(shadow->getScale(), face->getContentSize().width / 75.0f);
        }
    }
}

TEST_F(CoinLayerTest, DigitsFitSeventyPercentAndAreNeverEnlarged)
{
    auto small = CoinLayer::create(3, 0);
    auto big = CoinLayer::create(1234567, 0);
    ASSERT_TRUE(small && big);
    auto number = [](CoinLayer& coin) -> GXNode* {
        GXArray* children = coin.getFrontNode()->getChildren();
        for (unsigned i = 0; children && i < children->count(); ++i) {
            auto* child = static_cast<GXNode*>(children->objectAtIndex(i));
            if (child->getTag() != kvapp::kCoinShadowTag && !dynamic_cast<GXSprite*>(child))
                return child;
        }
        return nullptr;
    };
    GXNode* one = number(*small);
    GXNode* many = number(*big);
    ASSERT_TRUE(one && many);
    EXPECT_LE(one->getScale(), 1.0f);
    const GXSize face = big->getFrontNode()->getContentSize();
    // The bounding box includes the label's scale, so this measures the width as drawn. A face 100
    // wide allows 70 points, plus 0.01 for rounding.
    EXPECT_LE(many->boundingBox().size.width, face.width * 0.7f + 0.01f);
    // With the short number at 1 or less, a strictly smaller scale proves that the seven digits
    // were really shrunk.
    EXPECT_LT(many->getScale(), one->getScale());
}

TEST_F(CoinLayerTest, TintLeavesTheShadowsBlack)
{
    auto coin = CoinLayer::create(5, 0);
    ASSERT_TRUE(coin);
    coin->setCoinColor(gxColor3B{120, 130, 140});
    for (GXNode* face : {coin->getFrontNode(), coin->getBackNode()}) {
        auto* shadow = dynamic_cast<GXSprite*>(face->getChildByTag(kvapp::kCoinShadowTag));
        ASSERT_NE(shadow, nullptr);
        EXPECT_EQ(shadow->getColor(), (gxColor3B{0, 0, 0}));
        EXPECT_EQ(faceSprite(face)->getColor(), (gxColor3B{120, 130, 140}));
    }
}

} // namespace
