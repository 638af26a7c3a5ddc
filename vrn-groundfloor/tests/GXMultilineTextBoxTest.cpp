// The multi-line text box: fonts from their text form, stored values, and
// real typing with line breaks into the text-area page in the window.
#include "ControlTestSupport.h"

#include "groundfloor/GXMultilineTextBox.h"

using namespace gx;
using namespace gx::extension;

namespace {

struct TextBoxRecorder : GXMultilineTextBoxDelegate {
    std::vector<std::string> events;
    void textBoxDidBeginEditing(GXMultilineTextBox*) override { events.push_back("begin"); }
    void textBoxDidEndEditing(GXMultilineTextBox*) override { events.push_back("end"); }
    void textBoxTextChanged(GXMultilineTextBox*, const std::string& t) override { events.push_back("changed:" + t); }
};

class MultilineTextBoxTest : public gxctest::ControlTest {
protected:
    GXMultilineTextBox* makeBox()
    {
        GXMultilineTextBox* box = GXMultilineTextBox::create();
        EXPECT_NE(box, nullptr);
        box->setContentSize(GXSize(200, 100));
        box->setPosition(GXPoint(60, 70));
        box->delegate = &recorder;
        scene->addChild(box);
        frame();
        return box;
    }
    GXMultilineTextBoxImplLinux* impl(GXMultilineTextBox* box)
    {
        return static_cast<GXMultilineTextBoxImplLinux*>(box->getImpl().get());
    }
    TextBoxRecorder recorder;
};

TEST_F(MultilineTextBoxTest, FontSpecificationsGiveNameAndSize)
{
    GXMultilineTextBox* box = makeBox();
    const struct {
        const char* spec;
        const char* name;
        float size;
        const char* css;
    } cases[] = {
        {"Arial", "Arial", 10, "10px"},
        {"Arial,14", "Arial", 14, "14px"},
        {"Arial,14.5", "Arial", 14.5f, "14.5px"},
        {"Arial,", "Arial", 0, "0px"},
        {"", "", 10, "10px"},
        {"Arial,x", "Arial", 0, "0px"},
    };
    for (const auto& c : cases) {
        box->setFont(c.spec);
        EXPECT_EQ(impl(box)->getFontName(), c.name) << c.spec;
        EXPECT_FLOAT_EQ(impl(box)->getFontSize(), c.size) << c.spec;
        EXPECT_EQ(impl(box)->getPage()->getStyleProperty("font-size"), c.css) << c.spec;
    }
}

TEST_F(MultilineTextBoxTest, ColoursAreWrittenAsCssRgb)
{
    GXMultilineTextBox* box = makeBox();
    box->getImpl()->setBackgroundColor(gxColor4B{255, 10, 0, 20});
    box->getImpl()->setTextColor(gxColor4B{1, 2, 3, 255});
    EXPECT_EQ(impl(box)->getPage()->getStyleProperty("background-color"), "rgb(255,10,0)");
    EXPECT_EQ(impl(box)->getPage()->getStyleProperty("color"), "rgb(1,2,3)");
}

TEST_F(MultilineTextBoxTest, ReturnTypedIntoTheBoxKeepsTheLineBreak)
{
    GXMultilineTextBox* box = makeBox();
    box->setText("first");
    box->retainFocus();
    EXPECT_EQ(recorder.events, std::vector<std::string>{"begin"});
    std::string out = xdotool("windowfocus --sync %1 key Return");
    out += xdotool("windowfocus --sync %1 type --delay 30 'second line'",
                   [&] { return box->getText() == "first\nsecond line"; });
    EXPECT_EQ(box->getText(), "first\nsecond line") << out;
    ASSERT_FALSE(recorder.events.empty());
    EXPECT_EQ(recorder.events.back(), "changed:first\nsecond line") << "key-ups send the whole text";
    box->releaseFocus();
    EXPECT_EQ(recorder.events.back(), "end");
    EXPECT_FALSE(impl(box)->getPage()->isVisible());
}

} // namespace
