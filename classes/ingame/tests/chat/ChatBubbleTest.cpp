// Chat bubbles: a message from a chat source shows beside its sender with
// its emoticon and leaves by itself; sizes, clamping, unknown emoticons, and
// the bubble layouts bind what the class binds.
#include "InGameTestSupport.h"
#include "LayoutBindingsCheck.h"

#include "kvingame/chat/ChatBubbleController.h"

#include "gx/GXImage.h"
#include "gx/GXLabelTTF.h"
#include "gx/GXRGBAProtocol.h"

#include <cstdio>
#include <map>
#include <regex>

using namespace gx;
using kvapp::ChatBubbleController;

namespace {

// Stands for a chat system: takes the emoticon tag off a message and hands
// text and number to the panel of the seat that spoke.
struct TestChatSource {
    std::map<int, kvapp::PlayerController*> panels;
    void receive(int seat, const std::string& message)
    {
        static const std::regex tag("<emoticon_([0-9]+)>");
        std::smatch m;
        int emoticon = -1;
        std::string text = message;
        if (std::regex_search(message, m, tag)) {
            emoticon = std::stoi(m[1]);
            text = m.prefix().str() + m.suffix().str();
        }
        if (panels.count(seat))
            panels[seat]->showChatMessage(text, emoticon);
    }
};

class ChatBubbleTest : public ingametest::SceneTest {
protected:
    void SetUp() override
    {
        ingametest::SceneTest::SetUp();
        ChatBubbleController::setAutoDismissDelay(15.0f);
    }
    void TearDown() override
    {
        ChatBubbleController::setAutoDismissDelay(15.0f);
        ingametest::SceneTest::TearDown();
    }
    struct Ink {
        int x = 0, y = 0, w = 0, h = 0;
    };
    // The dark ink in a box of a screenshot (window pixels, origin top left), as ImageMagick trims it.
    static Ink inkIn(const std::string& shot, int x, int y, int w, int h)
    {
        std::string trimmed;
        testsupport::runCommand("convert " + shot + " -crop " + std::to_string(w) + "x" + std::to_string(h) + "+" +
                                    std::to_string(x) + "+" + std::to_string(y) +
                                    " +repage -colorspace gray -negate -threshold 60% -format '%@' info:",
                                &trimmed);
        Ink ink;
        if (std::sscanf(trimmed.c_str(), "%dx%d+%d+%d", &ink.w, &ink.h, &ink.x, &ink.y) != 4)
            return {};
        return ink;
    }
    // Rows of a rendered text that hold ink of more than 60 % coverage, top to bottom.
    static int inkHeight(GXImage& image)
    {
        int first = -1, last = -1;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getData()[(y * image.getWidth() + x) * 4 + 3] > 153) {
                    first = first < 0 ? y : first;
                    last = y;
                    break;
                }
        return first < 0 ? 0 : last - first + 1;
    }
    GXPoint centreInScene(GXNode* node)
    {
        const GXRect box = node->boundingBox();
        return node->getParent()->convertToWorldSpace(GXPoint(box.getMidX(), box.getMidY()));
    }
};

TEST_F(ChatBubbleTest, AMessageShowsBesideItsSenderWithItsEmoticonAndGoesAwayByItself)
{
    EXPECT_FLOAT_EQ(ChatBubbleController::autoDismissDelay(), 15.0f);
    ChatBubbleController::setAutoDismissDelay(2.0f);
    auto west = ingametest::BubblePanel::create(scene, GXPoint(150, 200), "ChatBubbleDownController");
    auto east = ingametest::BubblePanel::create(scene, GXPoint(700, 300), "ChatBubbleDownController");
    TestChatSource chat;
    chat.panels = {{0, west.get()}, {1, east.get()}};

    chat.receive(1, "Well played!<emoticon_2>");
    EXPECT_EQ(west->getChatBubble(), nullptr);
    ChatBubbleController* bubble = east->getChatBubble();
    ASSERT_NE(bubble, nullptr);
    ASSERT_TRUE(bubble->isShown());
    EXPECT_EQ(std::string(bubble->getLabel()->getString()), "Well played!");
    const GXPoint tail = centreInScene(bubble->getHotspot());
    const GXPoint avatar = centreInScene(east->avatar);
    EXPECT_NEAR(tail.x, avatar.x, 0.5);
    EXPECT_NEAR(tail.y, avatar.y, 0.5);
    ASSERT_TRUE(bubble->getEmoticonNode()->isVisible());
    EXPECT_EQ(bubble->getEmoticonNode()->getChildrenCount(), 1u);

    // Photographed once faded in, with time held still: on a loaded machine
    // the frames before the picture could otherwise outlast the delay.
    auto* rgba = dynamic_cast<GXRGBAProtocol*>(bubble->getRootNode());
    ASSERT_NE(rgba, nullptr);
    ASSERT_TRUE(pumpUntil([&] { return !bubble->isShown() || rgba->getOpacity() == 255; }));
    ASSERT_TRUE(bubble->isShown()) << "gone before it had faded in";
    director->pause();
    const std::string shot = screenshot();
    director->resume();
    EXPECT_TRUE(bubble->isShown());
    const GXPoint face = centreInScene(bubble->getEmoticonNode());
    const auto yellow = rgbOf(probe(shot, face.x - 20, face.y));
    EXPECT_GT(yellow[0], 180) << "the emoticon's face is drawn";
    EXPECT_GT(yellow[1], 140);
    EXPECT_LT(yellow[2], 120);

    EXPECT_TRUE(pumpUntil([&] { return !bubble->isShown(); }, std::chrono::seconds(20)));
}

TEST_F(ChatBubbleTest, ANewMessageReplacesTheBubbleAndUnknownEmoticonsShowNone)
{
    auto panel = ingametest::BubblePanel::create(scene, GXPoint(300, 300), "ChatBubbleUpController");
    panel->showChatMessage("first", 1);
    GXObjectPtr<ChatBubbleController> first(panel->getChatBubble());
    ASSERT_TRUE(first);
    for (int emoticon : {0, -3, 99}) {
        panel->showChatMessage("next", emoticon);
        EXPECT_FALSE(first->isShown());
        first = panel->getChatBubble();
        ChatBubbleController* bubble = panel->getChatBubble();
        ASSERT_NE(bubble, nullptr);
        EXPECT_TRUE(bubble->isShown());
        EXPECT_FALSE(bubble->getEmoticonNode()->isVisible()) << emoticon;
        EXPECT_EQ(bubble->getEmoticonNode()->getChildrenCount(), 0u);
    }
    panel->dismissChatBubble();
    EXPECT_FALSE(panel->getChatBubble()->isShown());
    panel->dismissChatBubble(); // nothing shown: nothing happens
}

TEST_F(ChatBubbleTest, BubblesStayInsideTheirParentAndGrowOnlyToTheirLayoutSize)
{
    const GXSize window = scene->getContentSize();
    auto edge = ingametest::BubblePanel::create(scene, GXPoint(window.width - 5, window.height - 5),
                                                "ChatBubbleRightController");
    edge->showChatMessage(std::string(400, 'w') + " a very long message", 3);
    ChatBubbleController* bubble = edge->getChatBubble();
    ASSERT_NE(bubble, nullptr);
    const GXRect box = bubble->getRootNode()->boundingBox();
    EXPECT_LE(box.getMaxX(), window.width + 0.5f);
    EXPECT_LE(box.getMaxY(), window.height + 0.5f);
    EXPECT_GE(box.origin.x, 0);
    EXPECT_LE(bubble->getRootNode()->getContentSize().width, 320.0f);
    EXPECT_LE(bubble->getRootNode()->getContentSize().height, 176.0f);
    EXPECT_GE(bubble->getLabel()->getFontSize(), 10.0f);
    EXPECT_LT(bubble->getLabel()->getFontSize(), 18.0f) << "a long text shrinks its font";

    auto corner = ingametest::BubblePanel::create(scene, GXPoint(2, 2), "ChatBubbleLeftController");
    corner->showChatMessage("hi", -1);
    const GXRect small = corner->getChatBubble()->getRootNode()->boundingBox();
    EXPECT_GE(small.origin.x, 0);
    EXPECT_GE(small.origin.y, 0);
    EXPECT_GE(small.size.width, 120.0f) << "never below minBox";
}

// The shipped bubble takes a text at the largest size from its own 18 down to 10 at which the text fits its
// room (the layout's 320 x 176 less the background's insets), and grows to hold it whole: every line of it is
// drawn. Only a text too long even at 10 fills the bubble at 10 and is cut at its edges, whole lines only.
TEST_F(ChatBubbleTest, TheShippedBubbleShowsATextWholeAtTheLargestSizeThatFitsDownToTen)
{
    const char* font = "DejaVuSans.ttf";
    const int roomW = 320 - 16 - 44, roomH = 176 - 14 - 18;
    auto words = [](int n) {
        static const char* const said[] = {"see", "you", "at", "the", "river", "after", "dinner", "tonight"};
        std::string text;
        for (int i = 0; i < n; ++i)
            text += std::string(i ? " " : "") + said[i % 8];
        return text;
    };
    auto fits = [&](const std::string& text, int size) {
        GXImage image;
        return image.initWithString(text.c_str(), roomW, 0, GXImage::kAlignTopLeft, font, size) &&
               image.getHeight() <= roomH;
    };
    // The first number of words that does not fit at a size.
    auto firstBeyond = [&](int size) {
        int n = 1;
        while (n < 1000 && fits(words(n), size))
            ++n;
        return n;
    };
    struct Case {
        std::string text;
        int size;
        bool whole;
    };
    const Case cases[] = {{words(firstBeyond(18) - 1), 18, true},
                          {words(firstBeyond(14)), 13, true},
                          {words(firstBeyond(11)), 10, true},
                          {words(firstBeyond(10)), 10, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.size) + " px: " + c.text);
        ASSERT_EQ(fits(c.text, c.size), c.whole);
        ASSERT_TRUE(c.size == 18 || !fits(c.text, c.size + 1));
        auto bubble = ChatBubbleController::create("ChatBubbleUpController", scene, nullptr, c.text, -1);
        ASSERT_TRUE(bubble);
        GXLabelTTF* label = bubble->getLabel();
        EXPECT_EQ(label->getFontSize(), float(c.size));
        EXPECT_EQ(std::string(label->getString()), c.text) << "shown as said";
        const GXSize size = bubble->getRootNode()->getContentSize();
        EXPECT_LE(size.width, 320.0f);
        EXPECT_LE(size.height, 176.0f);
        if (!c.whole) {
            EXPECT_EQ(size.height, 176.0f) << "a text that never fits fills the bubble";
        }

        // The ink of the label as the window shows it: as high as the text's lines at that size (all of them,
        // or for a text that never fits those the label holds whole), and inside the label.
        GXImage lines;
        ASSERT_TRUE(lines.initWithString(c.text.c_str(), int(label->getDimensions().width),
                                         c.whole ? 0 : int(label->getDimensions().height), GXImage::kAlignTopLeft, font,
                                         c.size));
        const int expectedInk = inkHeight(lines);
        auto* rgba = dynamic_cast<GXRGBAProtocol*>(bubble->getRootNode());
        ASSERT_TRUE(pumpUntil([&] { return rgba->getOpacity() == 255; }));
        director->pause();
        const std::string shot = screenshot();
        director->resume();
        const GXRect box = label->boundingBox();
        EXPECT_FALSE(box.intersectsRect(bubble->getCloseButton()->boundingBox()))
            << "a line runs under the close button";
        const GXPoint low = label->getParent()->convertToWorldSpace(box.origin);
        const Ink ink =
            inkIn(shot, int(low.x), int(768 - low.y - box.size.height), int(box.size.width), int(box.size.height));
        ASSERT_GT(ink.h, 0) << "no text drawn";
        EXPECT_NEAR(ink.h, expectedInk, 3) << "lines missing";
        EXPECT_GE(ink.y, 0);
        EXPECT_LE(ink.y + ink.h, int(box.size.height));
        bubble->remove();
        pump(2);
    }
}

TEST_F(ChatBubbleTest, BubbleAndEmoticonLayoutsBindWhatTheClassesBind)
{
    auto layout = [](const std::string& name) {
        return std::string(KV_GENERATED_RESOURCES_DIR) + "/" + name + ".gxbi";
    };
    for (const char* side : {"Up", "Down", "Left", "Right"}) {
        const std::string name = std::string("ChatBubble") + side + "Controller";
        auto bubble = ChatBubbleController::create(name, scene, nullptr, "x", 1);
        ASSERT_TRUE(bubble);
        EXPECT_EQ(groundfloortest::bindingMismatches(*bubble, layout(name), GXBDUMP), "") << name;
        bubble->remove();
    }
    for (int n = 1; n <= 8; ++n)
        for (const char* size : {"L", "S"}) {
            const std::string name = "Emoticon_" + std::to_string(n) + "_" + size;
            auto emoticon = gx::extension::NodeController::createWithLayout(name);
            ASSERT_TRUE(emoticon) << name;
            EXPECT_EQ(groundfloortest::bindingMismatches(*emoticon, layout(name), GXBDUMP), "") << name;
        }
}

} // namespace
