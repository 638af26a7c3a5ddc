// A row of the chat history: the size the drawer's table is told before it
// asks for the row (found without drawing) is the size the row takes once
// filled, whatever the row showed before.
#include "InGameTestSupport.h"

#include "kvingame/chat/ChatSupportController.h"

#include "gx/GXImage.h"
#include "gx/GXLabelTTF.h"

#include <algorithm>
#include <string>

using namespace gx;
using kvapp::ChatHistoryViewCell;

namespace {

class ChatHistoryCellTest : public ingametest::SceneTest {};

TEST_F(ChatHistoryCellTest, AMeasuredRowIsAsLargeAsTheFilledRow)
{
    std::string longText;
    for (int i = 0; i < 40; ++i)
        longText += "attack ";
    struct Case {
        const char* what;
        std::string text;
        int emoticon;
    };
    const Case cases[] = {{"one line", "hello", 0},
                          {"several lines", longText, 0},
                          {"letters of two and three bytes", "été 東京 " + longText, 0},
                          {"a word wider than the row", std::string(240, 'w'), 0},
                          {"with an emoticon", longText, 1},
                          {"an emoticon alone", "", 2},
                          {"empty", "", 0}};
    GXObjectPtr<ChatHistoryViewCell> measuring(ChatHistoryViewCell::create());
    GXObjectPtr<ChatHistoryViewCell> shown(ChatHistoryViewCell::create());
    ASSERT_NE(measuring->getRoot(), nullptr);
    float oneLine = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const GXSize measured = measuring->measure(c.text, c.emoticon);
        shown->setup("Bob", c.text, gxColor3B{58, 111, 216}, false, 1700000000000, c.emoticon);
        const GXSize filled = shown->getRoot()->getContentSize();
        EXPECT_FLOAT_EQ(measured.width, filled.width);
        EXPECT_FLOAT_EQ(measured.height, filled.height);
        EXPECT_FLOAT_EQ(measuring->measure(c.text, c.emoticon).height, filled.height) << "measured again";
        if (std::string(c.what) == "one line")
            oneLine = filled.height;
        // Its lines fit the message's box at the message's own size: nothing is shrunk to make it fit.
        auto* message = dynamic_cast<GXLabelTTF*>(shown->getMessageLabel());
        ASSERT_NE(message, nullptr);
        GXSize size;
        int fitted = 0;
        GXImage::calculateStringSize(message->getString(), message->getFontName().c_str(), int(message->getFontSize()),
                                     size, fitted, int(message->getFontSize()), int(message->getDimensions().width), 0);
        EXPECT_EQ(fitted, int(message->getFontSize()));
        EXPECT_LE(size.height, message->getDimensions().height + 0.5f);
        if (std::string(c.what) != "a word wider than the row") {
            EXPECT_LE(size.width, message->getDimensions().width + 0.5f);
        }
        if (std::string(c.what) == "several lines") {
            EXPECT_GT(filled.height, oneLine * 1.5f) << "a long message takes several lines";
        }
    }
}

// Rows stand one on another in the table: each is its name line standing
// on its message block, which starts at the row's foot; an emoticon stands
// at the margin halfway up the block with the text beside it.
TEST_F(ChatHistoryCellTest, ARowIsItsNameLineOverItsMessageBlock)
{
    std::string longText;
    for (int i = 0; i < 30; ++i)
        longText += "attack ";
    struct Case {
        const char* what;
        std::string text;
        int emoticon;
    };
    const Case cases[] = {{"one line", "hello", 0},     {"one line and an emoticon", "hello", 1},
                          {"a long text", longText, 0}, {"a long text and an emoticon", longText, 3},
                          {"an emoticon alone", "", 2}, {"nothing", "", 0}};
    GXObjectPtr<ChatHistoryViewCell> row(ChatHistoryViewCell::create());
    ASSERT_NE(row->getRoot(), nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        row->setup("Bob", c.text, gxColor3B{58, 111, 216}, false, 1700000000000, c.emoticon);
        const GXSize size = row->getRoot()->getContentSize();
        const GXRect name = row->getNameLabel()->boundingBox();
        const GXRect time = row->getTimeLabel()->boundingBox();
        const GXRect message = row->getMessageLabel()->boundingBox();
        const float margin = name.getMinX();
        const float block = message.size.height;
        ASSERT_GT(margin, 0.0f);
        EXPECT_FLOAT_EQ(size.height, name.size.height + block) << "the row is not its name line and its message";
        EXPECT_FLOAT_EQ(message.getMinY(), 0.0f) << "the message does not start at the row's foot";
        EXPECT_FLOAT_EQ(name.getMinY(), block) << "the name does not stand on the message";
        EXPECT_FLOAT_EQ(time.getMinY(), block) << "the time is not on the name's line";
        EXPECT_FLOAT_EQ(time.getMaxX(), size.width - margin);
        GXNode* face = row->getEmoticonNode();
        ASSERT_NE(face, nullptr);
        ASSERT_EQ(face->isVisible(), c.emoticon > 0);
        const float faceHeight = c.emoticon > 0 ? face->getContentSize().height : 0;
        if (c.emoticon > 0) {
            const GXRect box = face->boundingBox();
            EXPECT_FLOAT_EQ(box.getMinX(), margin) << "the emoticon does not start at the margin";
            EXPECT_FLOAT_EQ(box.getMidY(), block / 2) << "the emoticon is not halfway up the message";
            EXPECT_FLOAT_EQ(message.getMinX(), margin + box.size.width + 5) << "the text is not beside the emoticon";
        } else {
            EXPECT_FLOAT_EQ(message.getMinX(), margin);
        }
        if (c.text.empty()) {
            EXPECT_FLOAT_EQ(block, c.emoticon > 0 ? faceHeight : 1.0f);
        } else {
            EXPECT_GE(block, std::max(name.size.height, faceHeight)) << "the block is lower than its name line";
        }
        if (c.text == longText) {
            EXPECT_GT(block, 3 * name.size.height) << "a long text takes several lines";
        }
    }
}

// A row shows the message as it was sent, wrapped at its spaces at the
// name's size: a word wider than the row stays one word on its own line, cut
// at the row's edge, and nothing is shrunk or broken inside a word.
TEST_F(ChatHistoryCellTest, AMessageIsShownAsSentAndWrappedOnlyAtItsSpaces)
{
    const std::string wide(60, 'w');
    struct Case {
        const char* what;
        std::string text;
        std::string sameLinesAs; // a text whose rows are as high
    };
    const Case cases[] = {{"one word", "hello", "hello"},
                          {"a word wider than the row", wide, "hello"},
                          {"a wide word between two", "see " + wide + " you", "see\nwww\nyou"},
                          {"two wide words", wide + " " + wide, "www\nwww"}};
    GXObjectPtr<ChatHistoryViewCell> shown(ChatHistoryViewCell::create());
    GXObjectPtr<ChatHistoryViewCell> reference(ChatHistoryViewCell::create());
    ASSERT_NE(shown->getRoot(), nullptr);
    auto* name = dynamic_cast<GXLabelTTF*>(shown->getNameLabel());
    ASSERT_NE(name, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        shown->setup("Bob", c.text, gxColor3B{58, 111, 216}, false, 1700000000000, 0);
        reference->setup("Bob", c.sameLinesAs, gxColor3B{58, 111, 216}, false, 1700000000000, 0);
        auto* message = dynamic_cast<GXLabelTTF*>(shown->getMessageLabel());
        ASSERT_NE(message, nullptr);
        EXPECT_EQ(std::string(message->getString()), c.text) << "the text shown is not the text sent";
        EXPECT_FLOAT_EQ(message->getFontSize(), name->getFontSize());
        EXPECT_GE(message->minimumFontSize(), name->getFontSize()) << "a message wider than its row is drawn smaller";
        EXPECT_FLOAT_EQ(shown->getRoot()->getContentSize().height, reference->getRoot()->getContentSize().height)
            << "the lines are not those of \"" << c.sameLinesAs << "\"";
        // What is drawn stays inside the row's text width.
        EXPECT_LE(message->getContentSize().width, message->getDimensions().width + 0.5f);
        EXPECT_LE(message->boundingBox().getMaxX(), shown->getTimeLabel()->boundingBox().getMaxX() + 0.5f);
    }
}

// The row's colours and time: the name in the sender's colour (black for
// one without a profile), the message in black, both grey for a grey entry,
// and the time only for a time stamp; an emoticon alone makes the row as
// much higher than an empty one as the emoticon is high.
TEST_F(ChatHistoryCellTest, ARowShowsItsSendersColourItsGreyAndItsTime)
{
    const gxColor3B black{0, 0, 0}, grey{75, 75, 75}, blue{58, 111, 216};
    struct Case {
        const char* what;
        gxColor3B colour;
        bool grey;
        std::int64_t timestamp;
        gxColor3B name, message;
    };
    const Case cases[] = {{"a player", blue, false, 1700000000000, blue, black},
                          {"no profile", black, false, 1700000000000, black, black},
                          {"grey", blue, true, 1700000000000, grey, grey},
                          {"no time", blue, false, 0, blue, black},
                          {"a time before 1970", blue, false, -5, blue, black}};
    GXObjectPtr<ChatHistoryViewCell> row(ChatHistoryViewCell::create());
    ASSERT_NE(row->getRoot(), nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        row->setup("Bob", "hello", c.colour, c.grey, c.timestamp, 0);
        auto* name = dynamic_cast<GXLabelTTF*>(row->getNameLabel());
        auto* message = dynamic_cast<GXLabelTTF*>(row->getMessageLabel());
        ASSERT_TRUE(name && message);
        EXPECT_EQ(name->getColor(), c.name);
        EXPECT_EQ(message->getColor(), c.message);
        auto* time = dynamic_cast<GXLabelTTF*>(row->getTimeLabel());
        ASSERT_NE(time, nullptr);
        EXPECT_EQ(time->isVisible(), c.timestamp > 0);
        if (c.timestamp > 0) {
            EXPECT_EQ(std::string(time->getString()), ChatHistoryViewCell::timeText(c.timestamp));
        }
    }
    row->setup("Bob", "", blue, false, 0, 0);
    const float empty = row->getRoot()->getContentSize().height;
    row->setup("Bob", "", blue, false, 0, 1);
    ASSERT_TRUE(row->getEmoticonNode()->isVisible());
    const float face = row->getEmoticonNode()->getContentSize().height;
    ASSERT_GT(face, 1.0f);
    EXPECT_FLOAT_EQ(row->getRoot()->getContentSize().height - empty, face - 1);
}

} // namespace
