// The edit box: labels, placeholder and password masking, and real typing
// through xdotool into the text field laid over it in the window.
#include "ControlTestSupport.h"

#include "gxext/focus/FocusEngine.h"
#include "gxext/controls/GXEditBox.h"
#include "gxext/controls/GXEditBoxImplLinux.h"

#include "gx/GXArray.h"
#include "gx/GXDirector.h"
#include "gx/GXLabelTTF.h"

#include "VRN/Logging.h"
#include "gx/GXLog.h"

#include <boost/log/trivial.hpp>

#include <clocale>
#include <fstream>
#include <functional>
#include <sstream>

using namespace gx;
using namespace gx::extension;

namespace {

// Drives an edit box in a live window and checks three things against each other: the delegate
// calls, the stored text and the labels drawn. Delegate calls become strings such as "end:Ann", so
// one vector comparison covers both their order and the text they carry. A tap at (160, 120) opens
// the field; text then comes from xdotool, from hand-made SDL events or from direct calls on the
// focused TextInputPage. Real keys arrive some time after they are sent, so those steps wait on a
// condition over the recorder or the page before they check anything.
struct Recorder : GXEditBoxDelegate {
    std::vector<std::string> events;
    void editBoxDidBeginEditing(GXEditBox*) override { events.push_back("begin"); }
    void editBoxDidEndEditing(GXEditBox* box) override { events.push_back("end:" + box->getText()); }
    void editBoxTextChanged(GXEditBox*, const std::string& text) override { events.push_back("changed:" + text); }
    void editBoxReturnPressed(GXEditBox* box) override { events.push_back("return:" + box->getText()); }
    bool has(const std::string& e) const { return std::find(events.begin(), events.end(), e) != events.end(); }
};

// GoogleTest builds a new fixture object for each test, so every test starts with an empty
// recorder.
class EditBoxTest : public gxctest::ControlTest {
protected:
    // The box covers x 60 to 260 and y 100 to 140, which puts its centre at (160, 120), the point
    // the tests tap. Moving or resizing it here means changing those taps too.
    GXEditBox* makeBox(bool onStage = true)
    {
        GXEditBox* box = GXEditBox::create(GXSize(200, 40), GXScale9Sprite::create());
        EXPECT_NE(box, nullptr);
        box->setPosition(GXPoint(60, 100));
        box->setDelegate(&recorder);
        if (onStage)
            scene->addChild(box);
        return box;
    }
    // The cast is unchecked, so it holds only while getImpl returns the Linux implementation. The
    // tests need it to reach the labels, the native field and finishEditing.
    GXEditBoxImplLinux* impl(GXEditBox* box) { return static_cast<GXEditBoxImplLinux*>(box->getImpl()); }
    // Types the text (xdotool's type takes every argument after it), then presses the key.
    std::string typeInto(GXEditBox* box, const std::string& text, const std::string& key,
                         const std::function<bool()>& until)
    {
        tap(160, 120); // a click on the box opens the field
        EXPECT_TRUE(box->getImpl()->isEditing());
        // The single quotes keep a text with spaces, such as "hello world", in one piece, so
        // callers pass a text that holds no single quote itself.
        std::string out = xdotool("windowfocus --sync %1 type --delay 30 '" + text + "'");
        // Only this second call waits on the condition, since the closing key is what brings the
        // last event. The output of both calls is joined for the failure messages.
        return out + xdotool("windowfocus --sync %1 key " + key, until);
    }
    Recorder recorder;
};

// The two labels trade places: with "Name" set and no text the placeholder shows, and once "Ann"
// is set the text label shows and the placeholder hides. The labels are checked as well as
// getText, which cannot tell which of them is on screen.
TEST_F(EditBoxTest, ANewBoxShowsNothingUntilTextOrPlaceholderIsSet)
{
    GXEditBox* box = makeBox();
    EXPECT_EQ(box->getText(), "");
    auto* i = impl(box);
    EXPECT_STREQ(i->getTextLabel()->getString(), "");
    EXPECT_STREQ(i->getPlaceholderLabel()->getString(), "");
    box->setPlaceHolder("Name");
    EXPECT_TRUE(i->getPlaceholderLabel()->isVisible());
    box->setText(nullptr); // ignored
    box->setText("Ann");
    EXPECT_EQ(box->getText(), "Ann");
    EXPECT_TRUE(i->getTextLabel()->isVisible());
    EXPECT_FALSE(i->getPlaceholderLabel()->isVisible());
}

TEST_F(EditBoxTest, PasswordTextIsMaskedOneStarPerCharacter)
{
    GXEditBox* box = makeBox();
    box->setInputFlag(GXEditBox::kPasswordFlag);
    // Stars are counted per code point. The second text is five bytes but three characters, so
    // three stars; the third is also five bytes, one letter and one four-byte character, so two
    // stars. Counting UTF-16 units would give three there.
    const struct {
        const char* text;
        const char* shown;
    } cases[] = {{"abc", "***"}, {"\xC3\xA9\xC3\xA9x", "***"}, {"a\xF0\x9F\x98\x80", "**"}, {"", ""}};
    // One box serves all the cases, so the empty text at the end also proves that the stars of the
    // case before it are cleared.
    for (const auto& c : cases) {
        box->setText(c.text);
        EXPECT_STREQ(impl(box)->getTextLabel()->getString(), c.shown) << c.text;
        // Masking touches the label only; the box still hands out the plain text.
        EXPECT_EQ(box->getText(), c.text);
    }
}

TEST_F(EditBoxTest, FinishingWithoutChangesSendsReturnAndEndOnly)
{
    GXEditBox* box = makeBox();
    box->setText("same");
    tap(160, 120);
    ASSERT_NE(impl(box)->getNativeEditBox(), nullptr);
    EXPECT_EQ(recorder.events, std::vector<std::string>{"begin"});
    // The capture is read through a static call, not from this box, so the end of the edit has to
    // give it back. The same check after finishEditing expects it to be free again.
    EXPECT_TRUE(FocusEngine::isKeyboardCaptured());
    // Called without an argument this ends the edit as Return does: "return" comes before "end",
    // and with nothing typed there is no "changed" event.
    impl(box)->finishEditing();
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"begin", "return:same", "end:same"}));
    EXPECT_FALSE(FocusEngine::isKeyboardCaptured());
    EXPECT_EQ(impl(box)->getNativeEditBox(), nullptr);
}

TEST_F(EditBoxTest, TypedTextReachesTheDelegateKeyByKeyThenEndsWithReturn)
{
    GXEditBox* box = makeBox();
    // xdotool types letters missing from the keymap through a keycode it
    // remaps for a moment, which SDL under a bare Xvfb does not deliver; the
    // accented letters therefore come as the window's text-input events.
    auto* window = dynamic_cast<GXEGLView*>(view);
    tap(160, 120);
    // Sends what one key press produces: down, text, up. The delegate hears of a change on the
    // key-up, so each call yields exactly one "changed" event, even for a letter of two bytes.
    auto textKey = [&](const char* text) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        window->handleEvent(e);
        e.type = SDL_TEXTINPUT;
        std::snprintf(e.text.text, sizeof e.text.text, "%s", text);
        window->handleEvent(e);
        e.type = SDL_KEYUP;
        window->handleEvent(e);
    };
    textKey("h");
    textKey("\xC3\xA9");
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"begin", "changed:h", "changed:h\xC3\xA9"}));
    recorder.events.clear();
    impl(box)->finishEditing();
    // Empties the box before the second half; otherwise the field would open with "h\xC3\xA9" in
    // it and the typed text would be added to that.
    box->setText("");
    // Drops the "return" and "end" events that finishEditing has just recorded, so that the list
    // holds the xdotool run alone.
    recorder.events.clear();
    const std::string typed = "hello world";
    std::string out = typeInto(box, typed, "Return", [&] { return recorder.has("end:" + typed); });
    ASSERT_TRUE(recorder.has("end:" + typed)) << out << ::testing::PrintToString(recorder.events);
    // One change per key-up with the field's text so far, then return and end.
    std::vector<std::string> changes;
    for (const auto& e : recorder.events)
        if (e.rfind("changed:", 0) == 0)
            changes.push_back(e);
    // front() and back() on an empty vector are undefined, so the test stops here if no change
    // came.
    ASSERT_FALSE(changes.empty());
    EXPECT_EQ(changes.back(), "changed:" + typed);
    EXPECT_EQ(changes.front(), "changed:h");
    // "hello world" has 11 characters, the space included, so 11 changes are expected.
    EXPECT_EQ(changes.size(), typed.size()) << "one per key-up";
    // There is at least one change and one "end" event by now, so n is 2 or more and both indexes
    // below are valid.
    const size_t n = recorder.events.size();
    EXPECT_EQ(recorder.events[n - 2], "return:" + typed);
    EXPECT_EQ(recorder.events[n - 1], "end:" + typed);
    EXPECT_EQ(box->getText(), typed);
    EXPECT_FALSE(box->getImpl()->isEditing());
    EXPECT_TRUE(box->endedByReturnKey());
}

// Tab commits the text just as Return does; endedByReturnKey is what lets a caller tell the two
// apart.
TEST_F(EditBoxTest, TabEndsEditingToo)
{
    GXEditBox* box = makeBox();
    std::string out = typeInto(box, "ok", "Tab", [&] { return recorder.has("end:ok"); });
    EXPECT_TRUE(recorder.has("end:ok")) << out;
    EXPECT_EQ(box->getText(), "ok");
    EXPECT_FALSE(box->endedByReturnKey()) << "Tab moves on; it is not Return";
}

TEST_F(EditBoxTest, APasswordFieldShowsStarsAndLogsNothingTyped)
{
    const std::string logDir = root + "/logs";
    std::filesystem::create_directories(logDir);
    // The library's own messages are passed on to Boost.Log below, so whatever either of them
    // writes lands in the one file that is searched.
    VRN::addInfoLogSink(logDir);
    gx::setLogSink(
        [](gx::LogSeverity, const std::string&, const std::string& message) { BOOST_LOG_TRIVIAL(info) << message; });
    // A marker that proves the log really reaches the file; without it an empty log would pass the
    // search for leaked letters. Its wording must avoid q, z, j and x.
    gx::log(gx::LogSeverity::info, "", "password test start");
    GXEditBox* box = makeBox();
    box->setInputFlag(GXEditBox::kPasswordFlag);
    // The password is made of letters that are rare in log messages, because each one is searched
    // for alone. A new log message containing q, z, j or x on this path would fail the test.
    std::string out = typeInto(box, "qzjx", "Return", [&] { return recorder.has("end:qzjx"); });
    ASSERT_TRUE(recorder.has("end:qzjx")) << out;
    EXPECT_STREQ(impl(box)->getTextLabel()->getString(), "****");
    // The file is read right after this, so lines still held in a buffer must be written out
    // first.
    VRN::flushLog();
    // The sink is global to the library; resetting it keeps later tests from logging through this
    // lambda.
    gx::setLogSink(nullptr);
    std::ifstream in(logDir + "/info.log");
    std::stringstream all;
    all << in.rdbuf();
    EXPECT_NE(all.str().find("password test start"), std::string::npos) << "the log is written";
    // The search goes letter by letter, since a log line per key would never contain the whole
    // password.
    for (char c : std::string("qzjx"))
        EXPECT_EQ(all.str().find(c), std::string::npos) << c << " in\n" << all.str();
}

TEST_F(EditBoxTest, TextIsValidUtf8AndKeepsCodePointsAboveTheBasicPlane)
{
    auto* page = TextInputPage::create("input", false);
    page->setValue("a\xF0\x9F\x98\x80z");
    EXPECT_EQ(page->getValue(), "a\xF0\x9F\x98\x80z");
    page->setValue("bad\xFF\xC3");
    // 0xFF never occurs in UTF-8, and 0xC3 opens a two-byte character that never gets its second
    // byte. Each becomes one U+FFFD, which is the three bytes EF BF BD.
    EXPECT_EQ(page->getValue(), "bad\xEF\xBF\xBD\xEF\xBF\xBD");
    const std::string longId(300, 'x');
    EXPECT_EQ(TextInputPage::clampIdentifier(longId).size(), TextInputPage::kMaxIdentifierBytes);
    std::string accented;
    // 200 letters of two bytes make 400 bytes. A cut at the limit could split a letter, so the
    // result may be shorter than the limit and is compared with "at most", unlike the plain ASCII
    // text above.
    for (int i = 0; i < 200; ++i)
        accented += "\xC3\xA9";
    const std::string cut = TextInputPage::clampIdentifier(accented);
    EXPECT_LE(cut.size(), TextInputPage::kMaxIdentifierBytes);
    // repairUtf8 leaves valid text alone, so an unchanged result means that no half letter was
    // left at the end.
    EXPECT_EQ(TextInputPage::repairUtf8(cut), cut) << "cut on a character boundary";
    EXPECT_EQ(TextInputPage::keyIdentifier(16), "U+0009");
    EXPECT_EQ(TextInputPage::keyIdentifier(4), "Enter");
}

// A text longer than its field stays inside it and shows its end, where the
// typing goes on; a short one shows whole.
TEST_F(EditBoxTest, TextLongerThanItsFieldShowsItsEndInsideTheField)
{
    // Every seventh character is a space, giving runs of six two-byte letters: places to wrap, and
    // many places where a cut by bytes would split a letter. The 120 characters take 223 bytes.
    std::string accented;
    for (int i = 0; i < 120; ++i)
        accented += i % 7 == 6 ? " " : "\xC3\xA9";
    struct Case {
        const char* id;
        bool area;
        std::string text;
    };
    const Case cases[] = {
        {"input", false, "a line far too long for its field, typed on and on until it ends here"},
        {"input_vrn_area", true,
         "a message far too long for its box, which wraps and wraps and wraps again over "
         "many lines until it reaches its very last words here"},
        {"input_vrn_area", true, accented + "fin"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto* page = TextInputPage::create(c.id, c.area);
        ASSERT_NE(page, nullptr);
        page->setContentSize(GXSize(200, 44));
        // A short text comes first, so the label is seen to show it whole before the same label
        // has to shorten the long one.
        page->setValue("short");
        // The pointer is kept and read again after the second setValue, so the page has to go on
        // using the same label object.
        GXLabelTTF* label = page->getTextLabel();
        ASSERT_NE(label, nullptr);
        EXPECT_STREQ(label->getString(), "short");
        page->setValue(c.text);
        const std::string shown = label->getString();
        EXPECT_FALSE(shown.empty());
        EXPECT_LT(shown.size(), c.text.size()) << "the whole text shows";
        // Takes as many bytes from the end of the value as the label shows and compares them, so a
        // cut in the middle or an added ellipsis fails.
        EXPECT_EQ(c.text.substr(c.text.size() - shown.size()), shown) << "not the text's end";
        EXPECT_EQ(TextInputPage::repairUtf8(shown), shown) << "cut inside a letter";
        const GXRect box = label->boundingBox();
        // The field is 200 by 44; half a unit of slack on each side absorbs rounding in the
        // label's layout.
        EXPECT_GE(box.getMinX(), -0.5f);
        EXPECT_LE(box.getMaxX(), 200.5f) << "runs past the field's right edge";
        EXPECT_GE(box.getMinY(), -0.5f) << "runs out of the field's bottom";
        EXPECT_LE(box.getMaxY(), 44.5f) << "runs out of the field's top";
        // The value itself keeps every letter.
        EXPECT_EQ(page->getValue(), c.text);
    }
}

// Real keys through the X server: typing goes in at a blinking caret that
// Left, Right, Home and End move, Backspace and Delete work at it.
TEST_F(EditBoxTest, TheFieldEditsAtItsCaretAsADesktopFieldDoes)
{
    GXEditBox* box = makeBox();
    box->setText("abc");
    tap(160, 120);
    // The page is looked up after the tap because only an open field is the focused page.
    TextInputPage* page = TextInputPage::focusedPage();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->getCaret(), 3u) << "the caret starts at the end";
    EXPECT_TRUE(page->isCaretShown());
    // Kept for comparison: behind the single X the caret must be drawn further left than behind
    // "abc".
    const float atEnd = page->getCaretNode()->getPositionX();
    // Each step waits for its value and asserts it, because the next one starts from that text and
    // caret. "type" stands last since it takes all the arguments after it.
    std::string out = xdotool("windowfocus --sync %1 key Home type X", [&] { return page->getValue() == "Xabc"; });
    ASSERT_EQ(page->getValue(), "Xabc") << out;
    EXPECT_EQ(page->getCaret(), 1u);
    EXPECT_LT(page->getCaretNode()->getPositionX(), atEnd) << "the caret is drawn where it stands";
    // In "Xabc" the caret goes from 1 to 3, and BackSpace removes the b before it, which leaves
    // the caret at 2.
    out = xdotool("windowfocus --sync %1 key Right Right BackSpace", [&] { return page->getValue() == "Xac"; });
    ASSERT_EQ(page->getValue(), "Xac") << out;
    EXPECT_EQ(page->getCaret(), 2u);
    // Delete takes the c behind the caret and leaves the caret at 2; Left then moves it to 1, so
    // the Y lands between X and a.
    out = xdotool("windowfocus --sync %1 key Delete", [&] { return page->getValue() == "Xa"; });
    ASSERT_EQ(page->getValue(), "Xa") << out;
    out = xdotool("windowfocus --sync %1 key Left type Y", [&] { return page->getValue() == "XYa"; });
    ASSERT_EQ(page->getValue(), "XYa") << out;
    out = xdotool("windowfocus --sync %1 key End type Z", [&] { return page->getValue() == "XYaZ"; });
    ASSERT_EQ(page->getValue(), "XYaZ") << out;
    // The caret blinks while the field is left alone.
    bool hidden = false, shownAgain = false;
    pumpUntil(
        [&] {
            // Hidden is remembered once seen, and shownAgain needs it, so the wait ends only after
            // a shown, hidden, shown sequence. The caret merely being visible at the start does
            // not count.
            hidden = hidden || !page->isCaretShown();
            shownAgain = hidden && page->isCaretShown();
            return shownAgain;
        },
        5);
    EXPECT_TRUE(hidden && shownAgain);
    out = xdotool("windowfocus --sync %1 key Return", [&] { return recorder.has("end:XYaZ"); });
    EXPECT_TRUE(recorder.has("end:XYaZ")) << out;
    EXPECT_EQ(box->getText(), "XYaZ");
}

// Return or Space on the focused box opens the field and types nothing;
// the Return that opened it does not close it as it comes up.
TEST_F(EditBoxTest, ReturnOrSpaceOnTheFocusedBoxOpensItWithoutTyping)
{
    FocusEngine engine;
    frame();
    GXEditBox* box = makeBox();
    box->setText("Ann");
    for (const char* key : {"Return", "space"}) {
        SCOPED_TRACE(key);
        recorder.events.clear();
        // Ending the previous round may have moved the focus, so each key starts by focusing the
        // box anew, and the assertion below confirms it.
        engine.focusNextInOrder();
        ASSERT_EQ(engine.getFocusedNode(), box);
        std::string out =
            xdotool(std::string("windowfocus --sync %1 key ") + key, [&] { return box->getImpl()->isEditing(); });
        ASSERT_TRUE(box->getImpl()->isEditing()) << out;
        // A condition that is never true makes this a fixed wait. The check is that nothing
        // happens, so the late events need time to do their harm.
        pumpUntil([] { return false; }, 0.5); // the key's release and text, if any, arrive
        ASSERT_TRUE(box->getImpl()->isEditing()) << "the key that opened the field closed it";
        TextInputPage* page = TextInputPage::focusedPage();
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->getValue(), "Ann") << "the key that opened the field typed into it";
        out = xdotool("windowfocus --sync %1 type ' B'", [&] { return page->getValue() == "Ann B"; });
        EXPECT_EQ(page->getValue(), "Ann B") << "a space typed in the open field is text " << out;
        // The two BackSpaces remove "B" and the space, so the box ends with "Ann" again and the
        // second key starts from the same text.
        out = xdotool("windowfocus --sync %1 key BackSpace BackSpace Return", [&] { return recorder.has("end:Ann"); });
        EXPECT_TRUE(recorder.has("end:Ann")) << out << ::testing::PrintToString(recorder.events);
    }
    engine.dropFocus();
}

// What the running scene holds: one line per node, with the words of its labels.
std::string editBoxSceneContents()
{
    std::string out;
    // A std::function is used because the lambda calls itself by name. Each level adds one space
    // of indent, so a node that moves to another parent also changes the result.
    std::function<void(GXNode*, int)> walk = [&](GXNode* node, int depth) {
        out += std::string(depth, ' ') + node->getAssignedName();
        if (auto* label = dynamic_cast<GXLabelTTF*>(node))
            out += std::string(" \"") + label->getString() + "\"";
        out += "\n";
        // A node may have no child array at all, so the pointer is tested before the loop.
        if (GXArray* children = node->getChildren())
            for (GXObject* child : *children)
                walk(static_cast<GXNode*>(child), depth + 1);
    };
    if (GXNode* scene = GXDirector::sharedDirector()->getRunningScene())
        walk(scene, 0);
    return out;
}

// A bound in characters (not bytes): typing stops there, a typed text goes
// in as far as it fits, the caret stays where the typing went, and what does
// not fit is dropped without a word (nothing new in the scene); a text set
// from outside is not cut.
TEST_F(EditBoxTest, TypingStopsAtTheFieldsLength)
{
    GXEditBox* box = makeBox();
    box->setMaxLength(5);
    EXPECT_EQ(box->getMaxLength(), 5);
    box->setText("ab");
    tap(160, 120);
    TextInputPage* page = TextInputPage::focusedPage();
    ASSERT_NE(page, nullptr);
    // Two letters and three accented ones make five characters in eight bytes; a limit counted in
    // bytes would have refused some of them.
    page->insertText("\xC3\xA9\xC3\xA9\xC3\xA9");
    EXPECT_EQ(page->getValue(), "ab\xC3\xA9\xC3\xA9\xC3\xA9");
    // Taken while the field is exactly full, so any hint or message shown for a refused letter
    // makes the later comparison differ.
    const std::string full = editBoxSceneContents();
    page->insertText("\xC3\xA9");
    EXPECT_EQ(page->getValue(), "ab\xC3\xA9\xC3\xA9\xC3\xA9") << "five characters, not bytes";
    EXPECT_EQ(page->getCaret(), 5u);
    page->insertText("z");
    EXPECT_EQ(page->getValue(), "ab\xC3\xA9\xC3\xA9\xC3\xA9") << "a full field takes no more";
    EXPECT_EQ(editBoxSceneContents(), full) << "the refused letters changed what the scene shows";
    page->setCaret(0);
    // Deleting the a at the front leaves four characters, so of "xy" the x goes in and the y is
    // dropped.
    page->deleteForward();
    page->insertText("xy");
    EXPECT_EQ(page->getValue(), "xb\xC3\xA9\xC3\xA9\xC3\xA9") << "one place free, one character in";
    impl(box)->finishEditing(true);
    EXPECT_EQ(box->getText(), "xb\xC3\xA9\xC3\xA9\xC3\xA9");
    // This text has 23 characters and is kept whole, since the limit applies to typing only.
    box->setText("a text longer than five");
    EXPECT_EQ(box->getText(), "a text longer than five");
}

TEST_F(EditBoxTest, AThrowingHookEndsTheEditCleanly)
{
    // Only the change hook throws; the inherited hooks still record, which is how the "end" event
    // can be checked.
    struct Throwing : Recorder {
        void editBoxTextChanged(GXEditBox*, const std::string&) override { throw std::out_of_range("boom"); }
    } thrower;
    GXEditBox* box = makeBox();
    box->setDelegate(&thrower);
    tap(160, 120);
    TextInputPage* page = TextInputPage::focusedPage();
    ASSERT_NE(page, nullptr);
    page->insertText("a");
    // insertText alone reports no change; the hook runs on the key release, so the exception is
    // raised inside keyReleased and must not leave it.
    page->keyPressed(45);
    page->keyReleased(45);
    EXPECT_FALSE(box->getImpl()->isEditing());
    EXPECT_EQ(TextInputPage::focusedPage(), nullptr);
    // The typed letter is kept and the delegate still gets its closing call, although its change
    // hook failed.
    EXPECT_TRUE(thrower.has("end:a"));
}

} // namespace

TEST_F(EditBoxTest, AClickElsewhereInTheWindowEndsTheEditAClickOnTheBoxDoesNot)
{
    GXEditBox* box = makeBox(); // 200 x 40 at (60, 100): window rows 100 to 140 from the top
    box->setText("kept");
    tap(160, 120);
    ASSERT_TRUE(box->getImpl()->isEditing());
    // Real clicks through the X server, at window pixels (the window is the scene's size).
    std::string out = xdotool("mousemove --window %1 150 120 click 1");
    // Nothing should happen here, so there is no event to wait for; the fixed wait gives the click
    // time to arrive.
    pumpUntil([] { return false; }, 0.3);
    EXPECT_TRUE(box->getImpl()->isEditing()) << "a click on the box keeps the edit " << out;
    EXPECT_FALSE(recorder.has("end:kept"));
    // (300, 20) lies right of the box's edge at 260 and above its first row at 100, so this click
    // misses it on both axes.
    out = xdotool("mousemove --window %1 300 20 click 1", [&] { return recorder.has("end:kept"); });
    EXPECT_TRUE(recorder.has("end:kept")) << out;
    EXPECT_FALSE(box->getImpl()->isEditing());
    EXPECT_FALSE(FocusEngine::isKeyboardCaptured());
    EXPECT_FALSE(box->endedByReturnKey()) << "a click elsewhere is no Return";
}
