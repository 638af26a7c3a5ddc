// A row of the chat history: the size the drawer's table is told before it
// asks for the row (found without drawing) is the size the row takes once
// filled, whatever the row showed before.
#include "InGameTestSupport.h"

#include "kvingame/chat/ChatSupportController.h"

#include "gx/GXImage.h"
#include "gx/GXLabelTTF.h"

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
        EXPECT_LE(size.width, message->getDimensions().width + 0.5f);
        EXPECT_LE(size.height, message->getDimensions().height + 0.5f);
        if (std::string(c.what) == "several lines" || std::string(c.what) == "a word wider than the row") {
            EXPECT_GT(filled.height, oneLine * 1.5f) << "a long message takes several lines";
        }
    }
}

// Rows stand one on another in the table: each leaves a gap under its
// message, so the last line of one does not touch the next sender's name.
TEST_F(ChatHistoryCellTest, ARowLeavesAGapUnderItsMessage)
{
    std::string longText;
    for (int i = 0; i < 12; ++i)
        longText += "attack ";
    GXObjectPtr<ChatHistoryViewCell> shown(ChatHistoryViewCell::create());
    ASSERT_NE(shown->getRoot(), nullptr);
    for (const std::string& text :
         {std::string("hello"), std::string("we could meet here again tomorrow evening for a longer game of five"),
          longText}) {
        SCOPED_TRACE(text);
        shown->setup("Bob", text, gxColor3B{58, 111, 216}, false, 1700000000000, 0);
        const GXRect message = shown->getMessageLabel()->boundingBox();
        const GXRect name = shown->getNameLabel()->boundingBox();
        EXPECT_GE(message.getMinY(), 4.0f) << "the message's foot touches the row under it";
        EXPECT_GE(name.getMinY(), message.getMaxY() - 0.5f) << "the name stands over the message";
        EXPECT_LE(name.getMaxY(), shown->getRoot()->getContentSize().height + 0.5f) << "the name within its row";
    }
}

} // namespace
