// Styled labels: outline copies, shadow, opacity and the localised key.

#include "GXTextureTestSupport.h"

#include "gx/GXArray.h"
#include "gx/GXEnhancedLabelTTF.h"
#include "gx/GXSpriteBatchNode.h"
#include "gx/GXStringPool.h"
#include "gx/GXTextureCache.h"

#include <set>

using namespace gx;

namespace {

// The string pool and the texture cache are shared by the whole process, so both are emptied
// before the base class tears down.
class GXEnhancedLabelTTFTest : public gxtest::GLTest {
protected:
    void TearDown() override {
        GXStringPool::flushSharedInstance();
        GXTextureCache::purgeSharedTextureCache();
        GLTest::TearDown();
    }
};

TEST_F(GXEnhancedLabelTTFTest, OutlineShadowAndOpacity) {
    GXEnhancedLabelTTF* l = GXEnhancedLabelTTF::create();
    ASSERT_NE(l, nullptr);
    l->setString("Styled");
    l->setOutlineColor(gxColor4B{0, 0, 0, 255});
    l->setOutlineThickness(2);
    GXSpriteBatchNode* outline = l->getOutlineNode();
    ASSERT_NE(outline, nullptr);
    EXPECT_EQ(outline->getAssignedName(), "outline");
    EXPECT_EQ(outline->getZOrder(), -1);
    // Thickness 2 puts a copy at each mix of -2, 0 and 2 on both axes except the centre (0, 0),
    // which makes 3 * 3 - 1 = 8.
    ASSERT_EQ(outline->getChildrenCount(), 8u);
    // A set makes the check independent of child order. With eight children and eight distinct
    // offsets, no copy can be doubled.
    std::set<std::pair<float, float>> offsets;
    for (GXObject* o : *outline->getChildren()) {
        auto* s = static_cast<GXSprite*>(o);
        offsets.insert({s->getPosition().x, s->getPosition().y});
    }
    EXPECT_EQ(offsets, (std::set<std::pair<float, float>>{
                           {-2, -2}, {-2, 0}, {-2, 2}, {0, -2}, {0, 2}, {2, -2}, {2, 0}, {2, 2}}));
    l->setOpacity(128);
    for (GXObject* o : *outline->getChildren()) EXPECT_EQ(static_cast<GXSprite*>(o)->getOpacity(), 128);
    // Zero thickness removes the node, so the outline pointer taken above must not be used from
    // here on.
    l->setOutlineThickness(0);
    EXPECT_EQ(l->getOutlineNode(), nullptr);

    l->setShadowColor(gxColor4B{10, 20, 30, 200});
    l->setShadowOffset(GXSize(3, -3));
    GXSprite* shadow = l->getShadowSprite();
    ASSERT_NE(shadow, nullptr);
    // The shadow sits at -2, behind the outline's -1.
    EXPECT_EQ(shadow->getZOrder(), -2);
    EXPECT_EQ(shadow->getPosition(), GXPoint(3, -3));
    // The sprite takes the alpha of the shadow colour, 200, although the label's own opacity is
    // still 128.
    EXPECT_EQ(shadow->getOpacity(), 200);
    l->setShadowColor(gxColor4B{10, 20, 30, 200});
    EXPECT_EQ(l->getShadowSprite(), shadow); // unchanged value: no rebuild
    l->setString("");
    EXPECT_EQ(l->getShadowSprite(), nullptr);
    // With no text there is no shadow sprite, yet the colour is still stored. The string form
    // lists red, green, blue and alpha in that order.
    l->setShadowColor(std::string("1,2,3,4"));
    EXPECT_EQ(l->getShadowColor(), (gxColor4B{1, 2, 3, 4}));
}

TEST_F(GXEnhancedLabelTTFTest, MissingKeyShowsDollarAndKey) {
    GXEnhancedLabelTTF* l = GXEnhancedLabelTTF::create();
    l->setLocalizedStringKey("NO_SUCH_KEY");
    EXPECT_STREQ(l->getString(), "$NO_SUCH_KEY");
    EXPECT_EQ(l->getLocalizedStringKey(), "NO_SUCH_KEY");
}

} // namespace
