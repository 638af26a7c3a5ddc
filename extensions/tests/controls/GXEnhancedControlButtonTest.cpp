// The enhanced control button: styled default title, title area with insets
// and wrapping, roll-over highlighting and the alpha hit test.
#include "ControlTestSupport.h"

#include "gxext/controls/GXEnhancedControlButton.h"

#include "gx/GXEnhancedLabelTTF.h"
#include "gx/GXSpriteFrame.h"
#include "gx/GXTextureCache.h"

using namespace gx;
using namespace gx::extension;
using gxctest::EventRecorder;

namespace {

using S = GXControlState;

// Builds enhanced buttons from pictures drawn at test time and checks their title styling, title
// layout, roll-over states and hit test by pixel. A drawing command becomes a PNG under the test's
// root, then a texture and a sprite frame, which the button takes as the background for one state.
// Touches are given in the button's own space and converted to window coordinates, so the expected
// values do not depend on where the button stands.
class EnhancedButtonTest : public gxctest::ControlTest {
protected:
    // The name is also the file name, so two different pictures in one test need different names.
    // It returns null if the picture cannot be loaded, after recording the failure.
    GXSpriteFrame* imageFrame(const std::string& name, const std::string& drawing)
    {
        const std::string file = root + "/" + name + ".png";
        // PNG32 forces an alpha channel into the file, which the alpha hit test relies on for its
        // transparent pixels.
        tool("convert " + drawing + " PNG32:" + file);
        GXTexture2D* texture = GXTextureCache::sharedTextureCache()->addImage(file.c_str());
        EXPECT_NE(texture, nullptr);
        return texture ? GXSpriteFrame::createWithTexture(texture) : nullptr;
    }
    GXEnhancedControlButton* button(const GXSize& size)
    {
        GXEnhancedControlButton* b = GXEnhancedControlButton::create();
        EXPECT_NE(b, nullptr);
        b->setBackgroundSpriteFrameForState(imageFrame("bg", "-size 30x30 xc:'#336699'"), S::Normal);
        b->setPreferredSize(size);
        b->setPosition(GXPoint(160, 120));
        scene->addChild(b);
        return b;
    }
    // A touch at a point of the button's own space.
    GXTouch* touchOn(GXNode* b, float x, float y)
    {
        const GXPoint p = b->convertToWorldSpace(GXPoint(x, y));
        auto* t = new GXTouch();
        t->autorelease();
        // Touch positions count from the top of the window while world positions count from the
        // bottom, so y is flipped: a world y of 148 becomes kHeight - 148.
        t->setTouchInfo(3, p.x, kHeight - p.y);
        return t;
    }
};

} // namespace

TEST_F(EnhancedButtonTest, ANewButtonHasAnEmptyStyledCentredTitle)
{
    GXEnhancedControlButton* b = GXEnhancedControlButton::create();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->getType(), "GXEnhancedControlButton");
    auto* label = dynamic_cast<GXEnhancedLabelTTF*>(b->getTitleLabel());
    ASSERT_NE(label, nullptr);
    EXPECT_STREQ(label->getString(), "");
    EXPECT_EQ(label->getFontName(), "Helvetica");
    EXPECT_FLOAT_EQ(label->getFontSize(), 12);
    EXPECT_NE(b->getBackgroundSprite(), nullptr);
    EXPECT_FALSE(b->isHighlightedOnRollover());
    b->setTitleForState(GXString::create("Go"), S::Highlighted);
    b->setTitleTTFForState("Arial", S::Highlighted);
    auto* styled = dynamic_cast<GXEnhancedLabelTTF*>(b->getTitleLabelForState(S::Highlighted));
    ASSERT_NE(styled, nullptr);
    EXPECT_STREQ(styled->getString(), "Go");
    EXPECT_EQ(styled->getFontName(), "Arial");
    int ttf = 0, styledCount = 0;
    // The callback's result says whether to stop. Returning false visits every title and makes the
    // call return false; the count of 2 is the default title plus the Highlighted one.
    EXPECT_FALSE(b->forEachTTFTitle([&](GXLabelTTF*) { return ++ttf, false; }));
    // Returning true on the first title ends the walk there, hence a count of 1 and a true result.
    EXPECT_TRUE(b->forEachStyledTitle([&](GXStylesProtocol*) { return ++styledCount == 1; }));
    EXPECT_EQ(ttf, 2);
    EXPECT_EQ(styledCount, 1);
}

TEST_F(EnhancedButtonTest, InsetsAndWrappingPlaceTheTitleInItsArea)
{
    GXEnhancedControlButton* b = button(GXSize(200, 60));
    EXPECT_EQ(b->getContentSize(), GXSize(200, 60));
    // The rectangle holds four margins, not an area: 10 left, 5 bottom, 20 right and 15 top. The
    // title area is then 200 - 10 - 20 = 170 wide and 60 - 5 - 15 = 40 high, with its centre at
    // (10 + 85, 5 + 20) = (95, 25).
    b->setTitleInsets(GXRect(10, 5, 20, 15));
    // The pointer is used again after the title text changes, so the button has to keep this label
    // and update it in place.
    auto* label = static_cast<GXLabelTTF*>(b->getTitleLabel());
    EXPECT_EQ(label->getPosition(), GXPoint(95, 25));
    EXPECT_EQ(label->getDimensions(), GXSize(170, 40));
    // A long wrapped title keeps the background's size.
    b->setTitleWrapping(true);
    b->setTitleForState(GXString::create("A very long title that would otherwise widen the button a lot"), S::Normal);
    EXPECT_EQ(b->getContentSize(), GXSize(200, 60));
    EXPECT_EQ(label->getDimensions(), GXSize(170, 40));
    // With no margins the area is the whole button, so the centre moves to (100, 30).
    b->setTitleInsets(GXRect(0, 0, 0, 0));
    EXPECT_EQ(label->getDimensions(), GXSize(200, 60));
    EXPECT_EQ(label->getPosition(), GXPoint(100, 30));
}

TEST_F(EnhancedButtonTest, RolloverLightsUpOnlyEnabledUnselectedButtons)
{
    GXEnhancedControlButton* b = button(GXSize(100, 40));
    GXSpriteFrame* normal = imageFrame("n", "-size 30x30 xc:'#224466'");
    // A new normal background alone must not switch the option on; it takes a different background
    // for Highlighted, set next.
    b->setBackgroundSpriteFrameForState(normal, S::Normal);
    EXPECT_FALSE(b->isHighlightedOnRollover());
    b->setBackgroundSpriteFrameForState(imageFrame("h", "-size 30x30 xc:'#88aaff'"), S::Highlighted);
    EXPECT_TRUE(b->isHighlightedOnRollover()); // a distinct highlighted background is enough
    b->onMouseEnter(GXPoint(160, 120));
    EXPECT_EQ(b->getState(), S::Highlighted);
    EXPECT_TRUE(b->isHighlighted());
    EXPECT_EQ(b->getActionByTag(GXControlButton::kZoomActionTag), nullptr); // no press zoom
    b->onMouseExit(GXPoint(0, 0));
    EXPECT_EQ(b->getState(), S::Normal);
    // A selected button keeps its state under the mouse, and so does a disabled one below;
    // roll-over must not hide either.
    b->setSelected(true);
    b->onMouseEnter(GXPoint(160, 120));
    EXPECT_EQ(b->getState(), S::Selected);
    b->setSelected(false);
    b->setEnabled(false);
    b->onMouseEnter(GXPoint(160, 120));
    EXPECT_EQ(b->getState(), S::Disabled);
    // The same background object for both states leaves the option as it was.
    GXEnhancedControlButton* plain = button(GXSize(100, 40));
    // The very same sprite object is handed back for Highlighted, so there is no visible
    // difference that roll-over could show.
    plain->setBackgroundSpriteForState(plain->getBackgroundSpriteForState(S::Normal), S::Highlighted);
    EXPECT_FALSE(plain->isHighlightedOnRollover());
}

TEST_F(EnhancedButtonTest, TheAlphaHitTestTakesOnlyOpaquePixels)
{
    // A disc on a transparent square, with an opaque bar along its top edge: rows count from the top.
    GXEnhancedControlButton* b = button(GXSize(60, 60));
    // The disc has radius 24 around (30, 30) and the bar fills rows 0 to 3. (30, 8) is 22 from the
    // centre and so inside; (3, 3) is about 38 away and transparent. (3, 58) falls in the bar only
    // if rows are counted from the top; counted from the bottom it would be transparent.
    b->setBackgroundSpriteForState(GXScale9Sprite::createWithSpriteFrame(
                                       imageFrame("disc", "-size 60x60 xc:none -fill white -draw 'circle 30,30 30,6' "
                                                          "-draw 'rectangle 0,0 59,3'"),
                                       GXRect(29, 29, 2, 2)),
                                   S::Normal);
    // The button gets exactly the picture's size, so nothing is stretched and each point tested
    // matches one pixel of the drawing.
    b->setPreferredSize(GXSize(60, 60));
    frame();
    struct Case {
        const char* what;
        float x, y;
        bool inside;
    } cases[] = {
        {"centre", 30, 30, true},           {"bottom-left corner", 3, 3, false},
        {"top bar", 3, 58, true},           {"just inside the disc", 30, 8, true},
        {"outside the box", 70, 30, false},
    };
    // Without the option the box alone decides: the four points with x below 60 are hits, even the
    // transparent corner, and x = 70 is not.
    for (const auto& c : cases)
        EXPECT_EQ(b->isTouchInside(touchOn(b, c.x, c.y)), c.x < 60) << c.what << " without the option";
    b->setAlphaHitTest(true);
    for (const auto& c : cases)
        EXPECT_EQ(b->isTouchInside(touchOn(b, c.x, c.y)), c.inside) << c.what;
    EXPECT_TRUE(b->hasAlphaMask());
    // Switching the option off also drops the mask, so it does not linger unused.
    b->setAlphaHitTest(false);
    EXPECT_FALSE(b->hasAlphaMask());
}
