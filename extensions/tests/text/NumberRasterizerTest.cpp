// Numbers from a sprite sheet, drawn under a private Xvfb: the frames used,
// the left-to-right layout with vertical centring, and the fitted node.
#include "gxext/text/NumberRasterizer.h"

#include "gx/GXArray.h"
#include "gx/GXDirector.h"
#include "gx/GXImage.h"
#include "gx/GXSprite.h"
#include "gx/GXSpriteBatchNode.h"
#include "gx/GXSpriteFrame.h"
#include "gx/GXTexture2D.h"
#include "testsupport/GLTestWindow.h"
#include "testsupport/PrivateXServer.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace gx;

// Puts named frames into the shared frame cache, from which the rasterizer picks them by name. The
// sheet name given to the rasterizers matches no file, so the digits can come only from these
// frames.
class NumberRasterizerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // One server for the whole program: the window system stays connected to it.
        static testsupport::PrivateXServer& xserver = *[] {
            // Runs once, at the first SetUp. DISPLAY is dropped before the server starts, so the
            // caller's own display is not picked up.
            unsetenv("DISPLAY");
            static testsupport::PrivateXServer server;
            return &server;
        }();
        ASSERT_FALSE(xserver.display().empty()) << xserver.error();
        // The pool comes before anything that may autorelease objects, and TearDown removes it
        // last.
        GXPoolManager::sharedPoolManager()->push();
        window.reset(testsupport::openGLTestWindow("numbers", 64, 64));
        ASSERT_NE(window, nullptr);
        // One 40 × 20 sheet: "1" is 10 × 20, "2", "plus" and "7" are 10 × 10.
        std::vector<unsigned char> pixels(40 * 20 * 4, 255);
        GXObjectPtr<GXImage> image(new GXImage());
        // The smart pointer holds a reference of its own, so this gives up the one from new and
        // leaves the pointer as sole owner. The texture below is handled the same way.
        image->release();
        ASSERT_TRUE(
            image->initWithImageData(pixels.data(), static_cast<int>(pixels.size()), GXImage::kFmtRawData, 40, 20));
        texture = new GXTexture2D();
        texture->release();
        ASSERT_TRUE(texture->initWithImage(image.get()));
        GXSpriteFrameCache* cache = GXSpriteFrameCache::sharedSpriteFrameCache();
        cache->addSpriteFrame(GXSpriteFrame::createWithTexture(texture.get(), GXRect(0, 0, 10, 20)), "1.png");
        cache->addSpriteFrame(GXSpriteFrame::createWithTexture(texture.get(), GXRect(10, 0, 10, 10)), "2.png");
        cache->addSpriteFrame(GXSpriteFrame::createWithTexture(texture.get(), GXRect(20, 0, 10, 10)), "plus.png");
        cache->addSpriteFrame(GXSpriteFrame::createWithTexture(texture.get(), GXRect(30, 0, 20, 40)), "tall7.png");
    }
    void TearDown() override
    {
        // The order matters: the cached frames refer to the texture, and the texture has to be
        // freed while the window's GL context still exists.
        GXSpriteFrameCache::purgeSharedSpriteFrameCache();
        texture = nullptr;
        window.reset();
        GXPoolManager::purgePoolManager();
    }
    static std::vector<GXSprite*> sprites(GXSpriteBatchNode* batch)
    {
        std::vector<GXSprite*> out;
        // A node that never had children may have no array at all; the result is then an empty
        // list.
        if (GXArray* children = batch->getChildren())
            for (unsigned i = 0; i < children->count(); ++i)
                out.push_back(static_cast<GXSprite*>(children->objectAtIndex(i)));
        return out;
    }

    std::unique_ptr<GXEGLViewProtocol> window;
    GXObjectPtr<GXTexture2D> texture;
};

// The frames are each 10 wide, so they stand at x = 0, 10 and 20 and the node is 30 wide. The
// tallest frame sets the height of 20, and the frames 10 high are lifted by (20 - 10) / 2 = 5. The
// plus sign uses the frame named by the word.
TEST_F(NumberRasterizerTest, SignsAndDigitsUseTheirFramesLeftToRightCentredVertically)
{
    NumberRasterizer rasterizer("no-such-sheet.plist");
    // Starts out null: the first call creates the node in it, and the second call finds it there.
    GXObjectPtr<GXSpriteBatchNode> batch;
    rasterizer.rasterize(batch, "+12");
    ASSERT_TRUE(batch);
    EXPECT_EQ(batch->getContentSize(), GXSize(30, 20));
    const auto all = sprites(batch.get());
    ASSERT_EQ(all.size(), 3u);
    GXSpriteFrameCache* cache = GXSpriteFrameCache::sharedSpriteFrameCache();
    const char* names[] = {"plus.png", "1.png", "2.png"};
    const GXPoint positions[] = {GXPoint(0, 5), GXPoint(10, 0), GXPoint(20, 5)};
    for (std::size_t i = 0; i < all.size(); ++i) {
        EXPECT_TRUE(all[i]->isFrameDisplayed(cache->spriteFrameByName(names[i]))) << names[i];
        EXPECT_EQ(all[i]->getPosition(), positions[i]) << names[i];
    }
    rasterizer.rasterize(batch, "2"); // the same node, refilled
    EXPECT_EQ(sprites(batch.get()).size(), 1u);
    // The size is worked out anew: with the 1 gone the height falls from 20 to 10, and the three
    // old sprites are gone as well.
    EXPECT_EQ(batch->getContentSize(), GXSize(10, 10));
}

// The pattern turns 7 into "tall7.png", a frame of 20 x 40. The factor 0.8 makes a box of 80 x 40
// out of the parent's 100 x 50; the width would allow a scale of 4, the height allows 1, and the
// smaller wins. The maximum of 10 has no effect here.
TEST_F(NumberRasterizerTest, NumberNodeIsCentredAndScaledToTheBoxAtMostTheMaximum)
{
    NumberRasterizer rasterizer("no-such-sheet.plist", "tall%s.png");
    GXObjectPtr<GXNode> parent(GXNode::create());
    parent->setContentSize(GXSize(100, 50));
    GXNode* node = rasterizer.createNumberNode(7, parent.get(), 0.8f, 10.0f);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->getParent(), parent.get());
    EXPECT_FLOAT_EQ(node->getScale(), 1.0f); // min(80 / 20, 40 / 40)
    EXPECT_EQ(node->getAnchorPoint(), GXPoint(0.5f, 0.5f));
    // Half of 100 x 50: with the anchor in its middle, the node is centred in the parent.
    EXPECT_EQ(node->getPosition(), GXPoint(50, 25));
    // The box still allows 1, so now it is the maximum of 0.5 that decides.
    GXNode* capped = rasterizer.createNumberNode(7, parent.get(), 0.8f, 0.5f);
    EXPECT_FLOAT_EQ(capped->getScale(), 0.5f);
}

} // namespace
