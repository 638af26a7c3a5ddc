// Sprites, sprite batches and render textures, checked against ImageMagick
// through pixels read back from GL.

#include "GXTextureTestSupport.h"

#include "gx/GXArray.h"
#include "gx/GXImage.h"
#include "gx/GXRenderTexture.h"
#include "gx/GXSprite.h"
#include "gx/GXSpriteBatchNode.h"
#include "gx/GXSpriteFrame.h"
#include "gx/GXTextureCache.h"
#include "gx/kazmath.h"

#include <cstring>

using namespace gx;

namespace {

// Most pixel tests follow one path: tool makes a picture, render draws a node into an off-screen
// texture and saves it, and differing counts the pixels that do not match, where "0" means an
// exact copy.
class GXSpriteTest : public gxtest::GLTest {
protected:
    void TearDown() override
    {
        // Frames hold textures, so they go before the texture cache. Several tests use the name
        // plasma.png, and a texture left behind would answer for the next one's file.
        GXSpriteFrameCache::purgeSharedSpriteFrameCache();
        GXTextureCache::purgeSharedTextureCache();
        GLTest::TearDown();
    }
    // Runs a shell command and shows its output on failure. The assertion returns from this helper
    // only, so the test itself goes on.
    void tool(const std::string& command)
    {
        std::string out;
        ASSERT_EQ(gxtest::run(command, &out), 0) << command << "\n" << out;
    }
    // Number of differing pixels as ImageMagick counts them.
    std::string differing(const std::string& a, const std::string& b)
    {
        std::string out;
        // compare writes its count to the error stream, hence the redirect. Its exit status is
        // ignored because it is also non-zero for images that merely differ; if the tool fails,
        // the text holds its message, which is not "0" either.
        gxtest::run("compare -metric AE " + a + " " + b + " null: 2>&1", &out);
        return out;
    }
    // Draws node into a fresh render texture of w x h points and saves it.
    std::string render(GXNode* node, int w, int h, const std::string& name)
    {
        GXRenderTexture* rt = GXRenderTexture::create(w, h);
        // ASSERT cannot be used in a function that returns a value, so a failed creation is
        // recorded and an empty path returned.
        EXPECT_NE(rt, nullptr);
        if (!rt)
            return "";
        // Starts from fully transparent black, so pixels the node does not cover have a known
        // value. The file is saved only after end, once drawing is complete.
        rt->beginWithClear(0, 0, 0, 0);
        node->visit();
        rt->end();
        std::string file = m_resources + name;
        EXPECT_TRUE(rt->saveToFile(file.c_str()));
        return file;
    }
};

TEST_F(GXSpriteTest, OpaqueImageThroughRenderTextureIsPixelExact)
{
    std::string src = m_resources + "plasma.png";
    tool("convert -size 64x64 plasma:fractal -depth 8 " + src);
    GXSprite* sprite = GXSprite::create("plasma.png");
    ASSERT_NE(sprite, nullptr);
    // With its corner at the origin, the 64 by 64 picture covers the 64 by 64 target pixel for
    // pixel.
    sprite->setAnchorPoint(GXPoint(0, 0));
    sprite->setPosition(GXPoint(0, 0));
    std::string out = render(sprite, 64, 64, "out.png");
    EXPECT_EQ(differing(src, out), "0");
}

// A picture a screen names, dropped from the cache once no sprite shows it,
// is decoded ahead again and drawn whole by the next sprite that shows it.
TEST_F(GXSpriteTest, APictureDroppedFromTheCacheIsDrawnWholeWhenShownAgain)
{
    std::string src = m_resources + "plasma.png";
    tool("convert -size 64x64 plasma:fractal -depth 8 " + src);
    GXTextureCache* cache = GXTextureCache::sharedTextureCache();
    // Names the picture as one to decode ahead, which is what lets it be prepared again after it
    // was dropped.
    cache->preloadImages({"plasma.png"});
    auto drawn = [&](const std::string& name) {
        // Created with new and released by hand, not autoreleased: the sprite must be gone, along
        // with its hold on the texture, before removeUnusedTextures is called below.
        auto* sprite = new GXSprite();
        EXPECT_TRUE(sprite->initWithFile("plasma.png"));
        sprite->setAnchorPoint(GXPoint(0, 0));
        sprite->setPosition(GXPoint(0, 0));
        std::string out = render(sprite, 64, 64, name);
        sprite->release();
        return out;
    };
    EXPECT_EQ(differing(src, drawn("first.png")), "0");
    cache->removeUnusedTextures();
    ASSERT_EQ(cache->textureForKey("plasma.png"), nullptr) << "no sprite shows it";
    // Finish the pending decodes before reading the counter. If the second drawing had to decode
    // on the main thread, the count would rise and the last check would fail.
    cache->finishPreloads();
    const unsigned long decodes = cache->mainThreadDecodeCount();
    EXPECT_EQ(differing(src, drawn("again.png")), "0");
    EXPECT_EQ(cache->mainThreadDecodeCount(), decodes) << "decoded ahead again";
}

TEST_F(GXSpriteTest, SheetFrameDrawnAloneEqualsTheCroppedCell)
{
    std::string sheet = m_resources + "sheet.png";
    tool("convert -size 128x128 plasma:fractal -depth 8 " + sheet);
    // The sheet names no texture, so sheet.png is used. "turned" is 30 by 20 when shown but lies
    // rotated in the sheet, where it takes up 20 by 30 pixels.
    gxtest::writeFile(m_resources + "sheet.plist",
                      "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>metadata</key><dict><key>format</key>"
                      "<integer>2</integer></dict><key>frames</key><dict>"
                      "<key>cell</key><dict><key>frame</key><string>{{32,16},{40,24}}</string>"
                      "<key>offset</key><string>{0,0}</string><key>sourceSize</key><string>{40,24}</string></dict>"
                      "<key>turned</key><dict><key>frame</key><string>{{70,50},{30,20}}</string><key>rotated</key>"
                      "<true/><key>offset</key><string>{0,0}</string><key>sourceSize</key><string>{30,20}</string>"
                      "</dict></dict></dict></plist>");
    GXSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFramesWithFile("sheet.plist");
    // Pairs a frame with the size it is shown at and the ImageMagick options that cut the same
    // cell from the sheet. For "turned" the cut is 20 by 30 and is then turned back by -90
    // degrees; +repage drops the offset that a crop leaves behind.
    struct Case {
        const char* frame;
        int w, h;
        std::string crop;
    } cases[] = {
        {"cell", 40, 24, "-crop 40x24+32+16 +repage"},
        {"turned", 30, 20, "-crop 20x30+70+50 +repage -rotate -90"},
    };
    for (const Case& c : cases) {
        GXSprite* sprite = GXSprite::createWithSpriteFrameName(c.frame);
        ASSERT_NE(sprite, nullptr) << c.frame;
        sprite->setAnchorPoint(GXPoint(0, 0));
        std::string out = render(sprite, c.w, c.h, std::string(c.frame) + ".png");
        std::string expected = m_resources + c.frame + "-expected.png";
        tool("convert " + sheet + " " + c.crop + " " + expected);
        EXPECT_EQ(differing(expected, out), "0") << c.frame;
    }
}

TEST_F(GXSpriteTest, BatchDrawsWhatSeparateSpritesDraw)
{
    std::string sheet = m_resources + "tiles.png";
    tool("convert -size 64x64 plasma:fractal " + sheet);
    GXTexture2D* texture = GXTextureCache::sharedTextureCache()->addImage("tiles.png");
    ASSERT_NE(texture, nullptr);
    GXNode* loose = GXNode::create();
    GXSpriteBatchNode* batch = GXSpriteBatchNode::createWithTexture(texture);
    // The sprites are 16 wide and only 10 apart, so neighbours overlap, and their opacity falls
    // from 255 to 105. A wrong drawing order in the batch would therefore change pixels. The z
    // order 6 - i reverses the order of adding, so the batch has to sort.
    for (int i = 0; i < 6; ++i) {
        for (GXNode* parent : {loose, static_cast<GXNode*>(batch)}) {
            GXSprite* s = GXSprite::createWithTexture(texture, GXRect(static_cast<float>(i * 8), 0, 16, 16));
            s->setAnchorPoint(GXPoint(0, 0));
            s->setPosition(GXPoint(static_cast<float>(i * 10), static_cast<float>(i * 5)));
            s->setOpacity(static_cast<unsigned char>(255 - i * 30));
            parent->addChild(s, 6 - i);
        }
    }
    std::string a = render(loose, 80, 48, "loose.png");
    // Read after the loose sprites are drawn, so the difference counts the batch alone: six
    // sprites, one draw.
    unsigned before = g_uNumberOfDraws;
    std::string b = render(batch, 80, 48, "batch.png");
    EXPECT_EQ(g_uNumberOfDraws - before, 1u);
    EXPECT_EQ(differing(a, b), "0");
    // Moving one batched sprite changes its quad only at the next draw.
    auto* first = static_cast<GXSprite*>(batch->getChildren()->objectAtIndex(0));
    // A copy by value, taken before the move, to compare with the quad that the atlas still holds
    // afterwards. The atlas index is asked for each time because sorting may change it.
    gxV3F_C4B_T2F_Quad q = batch->getTextureAtlas()->quads()[first->getAtlasIndex()];
    first->setPosition(GXPoint(1, 1));
    EXPECT_TRUE(first->isDirty());
    EXPECT_EQ(std::memcmp(&q, &batch->getTextureAtlas()->quads()[first->getAtlasIndex()], sizeof q), 0);
    // Drawing is what writes the new position into the atlas and clears the dirty flag. The anchor
    // is the lower left corner, so x = 1 appears unchanged in the bl vertex.
    render(batch, 80, 48, "batch2.png");
    EXPECT_FALSE(first->isDirty());
    EXPECT_EQ(batch->getTextureAtlas()->quads()[first->getAtlasIndex()].bl.vertices.x, 1.0f);
}

TEST_F(GXSpriteTest, BatchGrowsSortsAndRemoves)
{
    // Four white pixels of four bytes each: 2 * 2 * 4 = 16.
    unsigned char white[16];
    std::memset(white, 255, sizeof white);
    GXImage image;
    ASSERT_TRUE(image.initWithImageData(white, 16, GXImage::kFmtRawData, 2, 2, 8));
    GXTexture2D* texture = GXTextureCache::sharedTextureCache()->addUIImage(&image, "white", true);
    GXSpriteBatchNode* batch = GXSpriteBatchNode::createWithTexture(texture);
    EXPECT_EQ(batch->getBlendFunc(), (gxBlendFunc{0x0302, 0x0303})); // not premultiplied
    for (int i = 0; i < 30; ++i)
        batch->addChild(GXSprite::createWithTexture(texture));
    // The batch makes room by itself as children are added. 30 sprites leave a capacity of 40, and
    // the 41st forces it to 54, which is (40 + 1) * 4 / 3 rounded down.
    EXPECT_EQ(batch->getTextureAtlas()->getCapacity(), 40u);
    for (int i = 0; i < 11; ++i)
        batch->addChild(GXSprite::createWithTexture(texture));
    EXPECT_EQ(batch->getTextureAtlas()->getCapacity(), 54u);
    batch->removeAllChildrenWithCleanup(true);
    // Removing the children must empty the atlas too, or their old quads would still be drawn.
    EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), 0u);

    GXSprite* parent = GXSprite::createWithTexture(texture);
    GXSprite* below = GXSprite::createWithTexture(texture);
    GXSprite* above = GXSprite::createWithTexture(texture);
    // Both children are attached before the parent joins the batch, so adding the parent has to
    // bring in its whole subtree.
    parent->addChild(below, -1);
    parent->addChild(above, 1);
    batch->addChild(parent);
    // Atlas order is drawing order. The child with negative z comes before its parent and the one
    // with positive z after it, which gives the indices 0, 1 and 2.
    batch->sortAllChildren();
    EXPECT_EQ(below->getAtlasIndex(), 0u);
    EXPECT_EQ(parent->getAtlasIndex(), 1u);
    EXPECT_EQ(above->getAtlasIndex(), 2u);
    EXPECT_EQ(batch->getDescendants()->objectAtIndex(0), below);

    GXSpriteBatchNode* three = GXSpriteBatchNode::createWithTexture(texture);
    GXSprite* s[3];
    for (int i = 0; i < 3; ++i) {
        s[i] = GXSprite::createWithTexture(texture);
        s[i]->setPosition(GXPoint(static_cast<float>(i * 10), 0));
        three->addChild(s[i]);
    }
    // The visit writes the quads into the atlas, so x2 is the drawn position of the third sprite
    // and not an unset value.
    three->visit();
    float x2 = three->getTextureAtlas()->quads()[2].bl.vertices.x;
    // Removing the first sprite moves the later quads down by one: the quad read at index 2 is now
    // found at index 1, and the sprites' own indices have to follow.
    three->removeChild(s[0], true);
    EXPECT_EQ(s[1]->getAtlasIndex(), 0u);
    EXPECT_EQ(s[2]->getAtlasIndex(), 1u);
    EXPECT_EQ(three->getTextureAtlas()->quads()[1].bl.vertices.x, x2);
    // A removed sprite must forget its batch and index; a stale index would point at another
    // sprite's quad.
    EXPECT_EQ(s[0]->getBatchNode(), nullptr);
    EXPECT_EQ(s[0]->getAtlasIndex(), kGXSpriteIndexNotInitialized);
}

TEST_F(GXSpriteTest, HiddenParentHidesBatchedChildren)
{
    GXSprite::create(); // makes the white texture
    GXTexture2D* white = GXTextureCache::sharedTextureCache()->textureForKey(kGXWhiteImageKey);
    ASSERT_NE(white, nullptr);
    GXSpriteBatchNode* batch = GXSpriteBatchNode::createWithTexture(white);
    GXSprite* parent = GXSprite::createWithTexture(white);
    GXSprite* child = GXSprite::createWithTexture(white);
    // Placed away from the origin, so that a quad still written for the child would not have its
    // top right corner at zero.
    child->setPosition(GXPoint(5, 5));
    parent->addChild(child);
    batch->addChild(parent);
    parent->setVisible(false);
    // The batch draws all its quads in one go, so a child cannot be left out just by not visiting
    // it. Its quad is collapsed to the origin instead and covers no pixels.
    batch->visit();
    gxV3F_C4B_T2F_Quad q = batch->getTextureAtlas()->quads()[child->getAtlasIndex()];
    EXPECT_EQ(q.tr.vertices.x, 0.0f);
    EXPECT_EQ(q.tr.vertices.y, 0.0f);
}

TEST_F(GXSpriteTest, TextureCoordinatesFlipsRotationAndOffsets)
{
    GXSprite* empty = GXSprite::create();
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->getTexture(), GXTextureCache::sharedTextureCache()->textureForKey(kGXWhiteImageKey));
    // A sprite without a picture borrows the shared white texture but covers none of it until it
    // is given a rectangle.
    EXPECT_EQ(empty->getTextureRect(), GXRect(0, 0, 0, 0));

    auto image = GXObjectPtr<GXImage>::adopt(new GXImage());
    // 256 by 256 pixels, so each expected texture coordinate below is a pixel position divided by
    // 256.
    std::vector<unsigned char> px(256 * 256 * 4, 200);
    image->initWithImageData(px.data(), static_cast<int>(px.size()), GXImage::kFmtRawData, 256, 256, 8);
    auto texture = GXObjectPtr<GXTexture2D>::adopt(new GXTexture2D());
    ASSERT_TRUE(texture->initWithImage(image.get()));
    // Density 1 makes points equal to pixels for the checks that follow.
    texture->setMetadata(GXMetadata{1.0f});

    GXSprite* s = GXSprite::createWithTexture(texture.get(), GXRect(0, 0, 128, 64));
    s->setFlipX(true);
    gxV3F_C4B_T2F_Quad q = s->getQuad();
    // Unflipped, the left edge would be at u = 0 and the right at 128 / 256 = 0.5. Flipping swaps
    // the two.
    EXPECT_FLOAT_EQ(q.bl.texCoords.u, 0.5f);
    EXPECT_FLOAT_EQ(q.tl.texCoords.u, 0.5f);
    EXPECT_FLOAT_EQ(q.br.texCoords.u, 0.0f);

    // A rotated frame gives its size as shown, 30 by 40, but lies in the texture 40 wide and 30
    // high. So u runs from 10 to 50 and v from 20 to 50, and the sprite's left edge, from bl to
    // tl, runs along u.
    GXSpriteFrame* rotated =
        GXSpriteFrame::createWithTexture(texture.get(), GXRect(10, 20, 30, 40), true, GXPointZero, GXSize(30, 40));
    GXSprite* r = GXSprite::createWithSpriteFrame(rotated);
    q = r->getQuad();
    EXPECT_FLOAT_EQ(q.bl.texCoords.u, 10.f / 256);
    EXPECT_FLOAT_EQ(q.tl.texCoords.u, 50.f / 256);
    EXPECT_FLOAT_EQ(q.bl.texCoords.v, 20.f / 256);
    EXPECT_FLOAT_EQ(q.br.texCoords.v, 50.f / 256);

    GXSpriteFrame* trimmed =
        GXSpriteFrame::createWithTexture(texture.get(), GXRect(0, 0, 60, 40), false, GXPoint(5, -3), GXSize(100, 100));
    GXSprite* t = GXSprite::createWithSpriteFrame(trimmed);
    // The trimmed part is centred in the original size and then moved by the offset: (100 - 60) /
    // 2 + 5 = 25 and (100 - 40) / 2 - 3 = 27.
    EXPECT_EQ(t->getOffsetPosition(), GXPoint(25, 27));
    EXPECT_EQ(t->getContentSize(), GXSize(100, 100));
    EXPECT_TRUE(t->isFrameDisplayed(trimmed));

    // A density-2 frame gives back its pixel rectangle.
    texture->setMetadata(GXMetadata{2.0f});
    GXSpriteFrame* hd =
        GXSpriteFrame::createWithTexture(texture.get(), GXRect(0, 0, 64, 32), false, GXPointZero, GXSize(64, 32));
    GXSprite* h = GXSprite::createWithSpriteFrame(hd);
    GXSpriteFrame* back = h->displayFrame();
    EXPECT_EQ(back->getRectInPixels().size, GXSize(64, 32));
    EXPECT_EQ(back->densityFactor(), 2.0f);
    // 64 by 32 pixels at density 2 are 32 by 16 points.
    EXPECT_EQ(h->getContentSize(), GXSize(32, 16));
}

TEST_F(GXSpriteTest, RenderTextureBeginAndEndStayBalanced)
{
    GXRenderTexture* rt = GXRenderTexture::create(100, 50);
    ASSERT_NE(rt, nullptr);
    EXPECT_EQ(rt->getTexture()->getContentSizeInPixels(), GXSize(100, 50));
    EXPECT_EQ(rt->getSprite()->getContentSize(), GXSize(100, 50));
    GXEGLViewProtocol* v = GXDirector::sharedDirector()->getOpenGLView();
    GLint fbo = -1, viewport[4], after[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    // An unusual scissor is pushed first, so that the checks after end can tell whether exactly
    // this one came back.
    v->pushScissorInPoints(GXRect(1, 2, 3, 4));
    const km_mat4_stack* stack = kmGLCurrentStack();
    (void)stack;
    rt->begin();
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &fbo);
    // Inside begin and end, drawing goes to the render texture's own framebuffer; 0 is the
    // window's, and end must bind it again.
    EXPECT_NE(fbo, 0);
    EXPECT_EQ(v->getScissorRect(), GXRect(0, 0, 100, 50)); // replaces, not intersects
    rt->end();
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &fbo);
    glGetIntegerv(GL_VIEWPORT, after);
    EXPECT_EQ(fbo, 0);
    // begin may change the viewport for the target, so all four values are compared with those
    // read beforehand.
    EXPECT_EQ(std::vector<GLint>(viewport, viewport + 4), std::vector<GLint>(after, after + 4));
    EXPECT_EQ(v->getScissorRect(), GXRect(1, 2, 3, 4));

    // A begin that stops early (no window size) must not let end pop what it did not push.
    GXSize win = GXDirector::sharedDirector()->getWinSize();
    // A zero window size makes begin stop early, yet the call still counts as open, so the
    // matching end has something to close.
    GXDirector::sharedDirector()->setWinSizeInPoints(GXSize(0, 0));
    rt->begin();
    EXPECT_EQ(rt->openBegins(), 1);
    rt->end();
    // The size goes back before the remaining checks, as the director is shared.
    GXDirector::sharedDirector()->setWinSizeInPoints(win);
    EXPECT_TRUE(v->isScissorEnabled());
    EXPECT_EQ(v->getScissorRect(), GXRect(1, 2, 3, 4));
    EXPECT_EQ(rt->openBegins(), 0);
    rt->end(); // an end without a begin changes nothing
    EXPECT_EQ(v->getScissorRect(), GXRect(1, 2, 3, 4));
    // Takes off the scissor pushed by this test, leaving the stack as it was found.
    v->popScissorInPoints();
    // The stencil value is kept as an integer, so the fraction is cut off rather than rounded: 2.7
    // becomes 2.
    rt->setClearStencil(2.7f);
    EXPECT_EQ(rt->getClearStencil(), 2);
}

TEST_F(GXSpriteTest, ReadBackFlipsRowsAndMasksCompose)
{
    GXRenderTexture* rt = GXRenderTexture::create(8, 4);
    rt->begin();
    glEnable(GL_SCISSOR_TEST);
    // GL counts rows from the bottom, so this limits the clear to the lowest row of the 8 by 4
    // target and only that row turns red.
    glScissor(0, 0, 8, 1);
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // The clear colour is GL state that outlasts this drawing, so the red is not left behind for
    // later clears.
    glClearColor(0, 0, 0, 1);
    rt->end();
    GXImage* image = rt->newGXImage(true);
    ASSERT_NE(image, nullptr);
    // The image has its top row first, so the red row is the last: row 3, 8 pixels wide, 4 bytes a
    // pixel, starting at byte 96.
    const unsigned char* last = image->getData() + 3 * 8 * 4;
    EXPECT_EQ(last[0], 255);
    EXPECT_EQ(image->getData()[0], 0);
    // newGXImage hands over a reference that the caller must release.
    image->release();

    // An opaque image through a half-transparent circle mask: outside is fully transparent.
    tool("convert -size 100x50 xc:blue " + m_resources + "face.png");
    // The circle is given by its centre (32,32) and a point on its edge (32,8), so its radius is
    // 24. The corners lie well outside it and the centre well inside.
    tool("convert -size 64x64 xc:none -fill white -draw 'circle 32,32 32,8' PNG32:" + m_resources + "mask.png");
    GXSpriteFrame* face = GXSpriteFrame::spriteFrameWithName("face.png");
    GXSpriteFrame* mask = GXSpriteFrame::spriteFrameWithName("mask.png");
    ASSERT_TRUE(face && mask);
    GXObjectPtr<GXTexture2D> composed = composeMaskedTexture(face, mask);
    ASSERT_TRUE(composed);
    // The result takes the size of the mask, 64 by 64, not that of the 100 by 50 face.
    EXPECT_EQ(composed->getContentSize(), GXSize(64, 64));
    std::string pixels = texturePixels(composed->getName(), 64, 64);
    // The length is passed explicitly, because a string built from a literal would end at its
    // first zero byte.
    EXPECT_EQ(pixels.substr(0, 4), std::string(4, '\0')); // corner
    // Row 32, column 32 of a 64 wide picture at 4 bytes a pixel is byte 8320; offset 2 is blue and
    // 3 is alpha.
    std::size_t centre = (32 * 64 + 32) * 4;
    EXPECT_EQ(static_cast<unsigned char>(pixels[centre + 2]), 255); // blue
    EXPECT_EQ(static_cast<unsigned char>(pixels[centre + 3]), 255);
}

} // namespace

#include "gx/GXAnimation.h"
#include "gx/GXAnimationCache.h"

namespace {

TEST_F(GXSpriteTest, FrameOfANamedAnimation)
{
    unsigned char white[16];
    std::memset(white, 255, sizeof white);
    GXImage image;
    ASSERT_TRUE(image.initWithImageData(white, 16, GXImage::kFmtRawData, 2, 2, 8));
    GXTexture2D* texture = GXTextureCache::sharedTextureCache()->addUIImage(&image, "w", true);
    GXArray* frames = GXArray::create();
    // Two frames of one pixel each at opposite corners, so the texture rectangle alone tells which
    // one is showing.
    frames->addObject(GXSpriteFrame::createWithTexture(texture, GXRect(0, 0, 1, 1)));
    frames->addObject(GXSpriteFrame::createWithTexture(texture, GXRect(1, 1, 1, 1)));
    GXAnimationCache::sharedAnimationCache()->addAnimation(GXAnimation::createWithSpriteFrames(frames, 0.1f), "blink");
    GXSprite* s = GXSprite::createWithTexture(texture);
    s->setDisplayFrameWithAnimationName("blink", 1);
    EXPECT_EQ(s->getTextureRect(), GXRect(1, 1, 1, 1));
    // An index past the last frame and an unknown animation name both leave the sprite as it was.
    s->setDisplayFrameWithAnimationName("blink", 5);
    s->setDisplayFrameWithAnimationName("none", 0);
    EXPECT_EQ(s->getTextureRect(), GXRect(1, 1, 1, 1));
    // The fixture's TearDown purges only frames and textures, so the animation must be dropped
    // here, or it would live on in the shared cache with its frames.
    GXAnimationCache::purgeSharedAnimationCache();
}

} // namespace
