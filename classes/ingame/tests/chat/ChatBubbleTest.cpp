// Chat bubbles: a message from a chat source shows beside its sender with
// its emoticon and leaves by itself; sizes, clamping, unknown emoticons, and
// the bubble layouts bind what the class binds.
#include "InGameTestSupport.h"
#include "LayoutBindingsCheck.h"

#include "kvingame/chat/ChatBubbleController.h"

#include "gx/GXImage.h"
#include "gx/GXLabelTTF.h"
#include "gx/GXRGBAProtocol.h"

#include <algorithm>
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

// A word wider than the bubble is cut at letters into lines that fit, read at 14 or more; what does not
// fit even then ends in "…" (the history holds the line whole). A line that fits stays as it was said.
TEST_F(ChatBubbleTest, AWordTooWideForTheBubbleIsCutAtLettersAndReadsAtFourteenOrMore)
{
    struct Case {
        std::string said;
        bool cut, shortened;
    };
    const Case cases[] = {{"see you at the river", false, false},
                          {std::string(40, 'w'), true, false},
                          {std::string(240, 'w'), true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.said.size());
        auto bubble = ChatBubbleController::create("ChatBubbleUpController", scene, nullptr, c.said, -1);
        ASSERT_TRUE(bubble);
        GXLabelTTF* label = bubble->getLabel();
        const std::string shown = label->getString();
        EXPECT_GE(label->getFontSize(), 14.0f);
        EXPECT_EQ(shown.find('\n') != std::string::npos, c.cut) << shown;
        std::string letters = shown;
        letters.erase(std::remove(letters.begin(), letters.end(), '\n'), letters.end());
        const std::string ellipsis = "\u2026";
        const bool shortened = letters.size() >= ellipsis.size() &&
                               letters.compare(letters.size() - ellipsis.size(), ellipsis.size(), ellipsis) == 0;
        EXPECT_EQ(shortened, c.shortened) << shown;
        if (shortened)
            letters.resize(letters.size() - ellipsis.size());
        EXPECT_EQ(c.said.compare(0, letters.size(), letters), 0) << "what is shown is what was said";
        // Every line within the label's width, and all of them within its height.
        GXSize size;
        int fitted = 0;
        GXImage::calculateStringSize(shown.c_str(), label->getFontName().c_str(), int(label->getFontSize()), size,
                                     fitted, int(label->getFontSize()), int(label->getDimensions().width), 0);
        EXPECT_LE(size.width, label->getDimensions().width);
        EXPECT_LE(size.height, label->getDimensions().height + 0.5f);
        bubble->remove();
    }
}

// A bubble that would lie over its sender's dock moves the least way off it, inside its parent.
TEST_F(ChatBubbleTest, ABubbleMovesOffTheDockItMustLeaveClear)
{
    GXNode* dock = GXNode::create();
    dock->setContentSize(GXSize(260, 96));
    dock->setPosition(GXPoint(500, 500));
    scene->addChild(dock);
    GXNode* avatar = GXNode::create();
    avatar->setContentSize(GXSize(60, 60));
    avatar->setPosition(GXPoint(10, 20));
    dock->addChild(avatar);
    auto over = ChatBubbleController::create("ChatBubbleUpController", scene, avatar, "good luck", -1);
    auto clear = ChatBubbleController::create("ChatBubbleUpController", scene, avatar, "good luck", -1, dock);
    ASSERT_TRUE(over && clear);
    const GXRect docked = dock->boundingBox();
    const GXRect before = over->getRootNode()->boundingBox();
    const GXRect after = clear->getRootNode()->boundingBox();
    auto overlap = [](const GXRect& a, const GXRect& b) {
        return a.getMinX() + 0.5f < b.getMaxX() && b.getMinX() + 0.5f < a.getMaxX() &&
               a.getMinY() + 0.5f < b.getMaxY() && b.getMinY() + 0.5f < a.getMaxY();
    };
    EXPECT_TRUE(overlap(before, docked)) << "the tail on the avatar lays the bubble over the dock";
    EXPECT_FALSE(overlap(after, docked)) << "moved off the dock";
    EXPECT_NEAR(after.getMaxY(), docked.getMinY(), 0.5f) << "just under it, the least way";
    EXPECT_NEAR(after.origin.x, before.origin.x, 0.5f);
    EXPECT_GE(after.origin.y, 0);
    over->remove();
    clear->remove();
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
