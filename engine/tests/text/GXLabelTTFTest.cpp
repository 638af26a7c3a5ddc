// TTF labels: creation defaults, re-rendering only on change, shrink-to-fit,
// layout hooks, the screen-space method, and the drawn text against ImageMagick.

#include "GXTextureTestSupport.h"

#include "gx/GXImage.h"
#include "gx/GXLabelTTF.h"
#include "gx/GXRenderTexture.h"
#include "gx/GXScene.h"
#include "gx/GXTextureCache.h"

#include <cmath>

using namespace gx;

namespace {

// The rendering method and the delay between scale updates are static, so they are put back for
// the tests that follow.
class GXLabelTTFTest : public gxtest::GLTest {
protected:
    void TearDown() override {
        GXLabelTTF::setDefaultRenderingMethod(GXLabelTTF::DefaultRenderingMethod);
        GXLabelTTF::setMinDurationBetweenGlobalScaleUpdates(0);
        GXTextureCache::purgeSharedTextureCache();
        GLTest::TearDown();
    }
};

TEST_F(GXLabelTTFTest, CreationDefaultsAndRenderOnChangeOnly) {
    GXLabelTTF* created = GXLabelTTF::create("", "Arial", 20);
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(created->getHorizontalAlignment(), kGXTextAlignmentCenter);
    EXPECT_EQ(created->getContentSize(), GXSize(0, 0));
    // Built by hand because the two routes differ: create() centres the text, while
    // initWithString() leaves it aligned left.
    auto init = GXObjectPtr<GXLabelTTF>::adopt(new GXLabelTTF());
    ASSERT_TRUE(init->initWithString("", "Arial", 20));
    EXPECT_EQ(init->getHorizontalAlignment(), kGXTextAlignmentLeft);
    GXLabelTTF* plain = GXLabelTTF::create();
    EXPECT_EQ(plain->getFontName(), "Helvetica");
    EXPECT_EQ(plain->getFontSize(), 12);

    GXLabelTTF* l = GXLabelTTF::create("Hello", "Helvetica", 20);
    // The render count is how these tests see work being done: one render for creation, then one
    // for each real change.
    unsigned n = l->renderCount();
    EXPECT_EQ(n, 1u);
    l->setFontSize(24);
    l->setFontSize(24);
    // Two calls with the same size cost one render, since the second changes nothing.
    EXPECT_EQ(l->renderCount(), n + 1);
    GXLabelTTF* empty = GXLabelTTF::create("", "Helvetica", 20);
    empty->setFontSize(30);
    // An empty label remembers its font size but has nothing to draw, so no render is counted.
    EXPECT_EQ(empty->renderCount(), 0u);
    EXPECT_EQ(empty->getFontSize(), 30);
    l->setInteger(-42);
    EXPECT_STREQ(l->getString(), "-42");
    // Back to empty: the old text is not left on screen.
    l->setString("");
    EXPECT_EQ(l->getContentSize(), GXSize(0, 0));
    EXPECT_NE(l->getExtraDescription().find("FontName = Helvetica, FontSize = 24, Text = "), std::string::npos);
}

TEST_F(GXLabelTTFTest, ShrinksToFitDownToTheMinimum) {
    // One long word without spaces offers no place to wrap, so only a smaller font can fit it into
    // 100.
    const char* word = "Incomprehensibilities";
    GXLabelTTF* fitted = GXLabelTTF::create(word, "Helvetica", 30, GXSize(100, 0), kGXTextAlignmentLeft);
    GXLabelTTF* simple = GXLabelTTF::create();
    // A minimum of 0 turns shrinking off. It is set before the text, so the label is never drawn
    // with a reduced font.
    simple->setMinimumFontSize(0);
    simple->setFontSize(30);
    simple->setDimensions(GXSize(100, 0));
    simple->setString(word);
    EXPECT_EQ(fitted->getContentSize().width, 100);
    EXPECT_LT(fitted->getContentSize().height, simple->getContentSize().height);
    GXLabelTTF* roomy = GXLabelTTF::create(word, "Helvetica", 30);
    // The unshrunk label is as high as one with no width limit, which shows it stayed at size 30
    // on a single line.
    EXPECT_EQ(roomy->getContentSize().height, simple->getContentSize().height);
}

TEST_F(GXLabelTTFTest, OnlyWhenRunningMeasuresWithoutATexture) {
    auto l = GXObjectPtr<GXLabelTTF>::adopt(new GXLabelTTF());
    ASSERT_TRUE(l->init());
    // This must come before the text. The label is in no running scene, so the string is then only
    // measured, and the render count stays 0.
    l->setOnlyCreateTextureWhenRunning(true);
    l->setString("Waiting");
    EXPECT_EQ(l->renderCount(), 0u);
    GXSize measured;
    int f = 0;
    // The expected size is measured directly, with the font and size that a plain label starts
    // with.
    GXImage::calculateStringSize("Waiting", "Helvetica", 12, measured, f, 10, 0, 0);
    EXPECT_EQ(l->getContentSize(), measured);
}

TEST_F(GXLabelTTFTest, LayoutSizeBecomesDimensionsAndCallsBack) {
    GXLabelTTF* l = GXLabelTTF::create("Some text here", "Helvetica", 16);
    std::vector<std::pair<GXSize, GXSize>> calls;
    l->setContentSizeChangedCallback([&](GXLabelTTF*, const GXSize& a, const GXSize& b) { calls.push_back({a, b}); });
    GXSize before = l->getContentSize();
    // For this label, setting the content size is a layout request: the size becomes the
    // dimensions that the text is laid out in.
    l->setContentSize(GXSize(200, 50));
    EXPECT_EQ(l->getDimensions(), GXSize(200, 50));
    EXPECT_EQ(l->getContentSize(), GXSize(200, 50));
    ASSERT_FALSE(calls.empty());
    // Several callbacks may arrive for one change, so only the first old size and the last new
    // size are fixed.
    EXPECT_EQ(calls.front().first, before);
    EXPECT_EQ(calls.back().second, GXSize(200, 50));
    GXSize s = l->setConstrainedContentSize(GXSize(120, 80), GXSize::WIDTH);
    // Constraining the width stores a height of 0, which leaves the height to the text; the 80 is
    // not kept.
    EXPECT_EQ(l->getDimensions(), GXSize(120, 0));
    EXPECT_EQ(s.width, 120);
}

TEST_F(GXLabelTTFTest, ScreenSpaceFollowsTheOnScreenScale) {
    GXScene* scene = GXScene::create();
    GXNode* parent = GXNode::create();
    scene->addChild(parent);
    GXLabelTTF* l = GXLabelTTF::create("Scale", "Helvetica", 20);
    l->setRenderingMethod(GXLabelTTF::ScreenSpace);
    parent->addChild(l);
    GXEGLViewProtocol* v = GXDirector::sharedDirector()->getOpenGLView();
    float viewScale = v->getScaleX() * v->getScaleX();
    parent->setScale(2);
    // With equal axes the result is that one scale times the view scale, here 2.
    EXPECT_FLOAT_EQ(l->_computeGlobalScale(), 2 * viewScale);
    parent->setScaleY(1);
    // With unequal axes it is the length of the two scales taken together: for 2 and 1 the root of
    // 5, about 2.24 times the view scale.
    EXPECT_FLOAT_EQ(l->_computeGlobalScale(), std::sqrt(4 * viewScale * viewScale + viewScale * viewScale));
    parent->setScale(1);
    l->draw();
    parent->setScale(1.5f);
    l->draw(); // the first change renders and records the texture scale
    // Counted only after a scale has been recorded, because the later checks compare with the 1.5
    // drawn here.
    unsigned n = l->renderCount();
    parent->setScale(1.55f);
    l->draw();
    EXPECT_EQ(l->renderCount(), n); // 1.03 is within the 10 % ratio
    parent->setScale(1.8f);
    l->draw();
    // 1.8 / 1.5 = 1.2 is beyond the ratio, so the text is drawn again and 1.8 becomes the recorded
    // scale.
    EXPECT_EQ(l->renderCount(), n + 1);
    // While locked, even the step from 1.8 to 3.0 keeps the old texture.
    l->lockTextureScale();
    parent->setScale(3.0f);
    l->draw();
    EXPECT_EQ(l->renderCount(), n + 1);
    l->unlockTextureScale();
    parent->setScale(3.5f);
    l->draw();
    // Unlocking lets the next draw compare again: 3.5 against 1.8 costs exactly one render, with
    // none made up for the locked time.
    EXPECT_EQ(l->renderCount(), n + 2);
    parent->setScale(2.0f);
    l->draw();
    // Rendered at scale 2, it still measures its text in points.
    GXLabelTTF* plain = GXLabelTTF::create("Scale", "Helvetica", 20);
    // The tolerance leaves room for rounding to whole pixels at the two different texture scales.
    EXPECT_NEAR(l->getContentSize().width, plain->getContentSize().width, 2.0f / viewScale + 1);
}

TEST_F(GXLabelTTFTest, DrawnLabelLitBoxMatchesImageMagick) {
    const char* text = "Kestrevale";
    GXLabelTTF* l = GXLabelTTF::create(text, "DejaVuSans", 32);
    ASSERT_NE(l, nullptr);
    // With the anchor at the lower left corner the text fills the render texture, which is just as
    // large as the label.
    l->setAnchorPoint(GXPoint(0, 0));
    GXSize size = l->getContentSize();
    GXRenderTexture* rt = GXRenderTexture::create(static_cast<int>(size.width), static_cast<int>(size.height));
    // Cleared to transparent, so a pixel with any alpha must come from the text.
    rt->beginWithClear(0, 0, 0, 0);
    l->visit();
    rt->end();
    GXImage* image = rt->newGXImage(true);
    ASSERT_NE(image, nullptr);
    // The bounds start inside out. If nothing was drawn, maxX stays -1, and the check further down
    // stops the test.
    int minX = image->getWidth(), minY = image->getHeight(), maxX = -1, maxY = -1;
    // Pixels take four bytes with alpha last, so the offset + 3 reads alpha.
    for (int y = 0; y < image->getHeight(); ++y)
        for (int x = 0; x < image->getWidth(); ++x)
            if (image->getData()[(y * image->getWidth() + x) * 4 + 3]) {
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
                minY = std::min(minY, y);
                maxY = std::max(maxY, y);
            }
    // The image from newGXImage belongs to the caller. It is released before the next assertion,
    // which could leave the test early.
    image->release();
    std::string info;
    // The %@ format prints the box left after trimming the empty border, as width x height + x +
    // y, for the same font and size.
    ASSERT_EQ(gxtest::run(std::string("convert -background none -fill white -font ") +
                              "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf -pointsize 32 label:'" + text +
                              "' -format '%@' info: 2>/dev/null",
                          &info), 0);
    int w = 0, h = 0, x = 0, y = 0;
    ASSERT_EQ(std::sscanf(info.c_str(), "%dx%d+%d+%d", &w, &h, &x, &y), 4) << info;
    ASSERT_GE(maxX, 0);
    // Both bounds are inclusive, hence the + 1. Two pixels are allowed because the two renderers
    // may smooth edges differently.
    EXPECT_NEAR(maxX - minX + 1, w, 2);
    EXPECT_NEAR(maxY - minY + 1, h, 2);
}

} // namespace
