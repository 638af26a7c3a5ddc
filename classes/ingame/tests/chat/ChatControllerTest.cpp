// The chat editor: what it sends (line breaks out, valid UTF-8, emoticon
// tag, nothing for blanks), the hidden keywords, unknown emoticons, the
// states its delegate maps, and its layouts' bindings.
#include "InGameTestSupport.h"
#include "LayoutBindingsCheck.h"

#include "kvingame/chat/ChatController.h"

#include "gxext/controls/GXControlButton.h"

using namespace gx;
using kvapp::ChatController;

namespace {

// The answers depend on the state number, so a test can read a state's effect off the editor: 0 is
// hidden, 1 shows the cancel button, 2 is reduced, and y is 100 times the state, which puts state
// 1 at (400, 100). Sent texts and state changes are kept in the order they arrive.
struct RecordingDelegate : kvapp::ChatControllerDelegate {
    // Not owned; the fixture points it at its scene before a test body runs.
    GXNode* parent = nullptr;
    std::vector<std::string> sent;
    int cancelled = 0;
    std::vector<int> states;
    bool emoticons = true;

    GXNode* chatControllerParentNode(ChatController*) override { return parent; }
    void chatControllerDidChangeState(ChatController*, int state) override { states.push_back(state); }
    bool isChatControllerVisible(ChatController*, int state) override { return state != 0; }
    GXPoint chatControllerPosition(ChatController*, int state) override { return GXPoint(400, 100.0f * state); }
    bool areEmoticonsEnabled(ChatController*, int) override { return emoticons; }
    bool isChatControllerReduced(ChatController*, int state) override { return state == 2; }
    bool shouldChatControllerKeepFocus(ChatController*, int) override { return false; }
    bool isCancelButtonVisible(ChatController*, int state) override { return state == 1; }
    void chatControllerDidCancel(ChatController*) override { ++cancelled; }
    void chatControllerDidSend(ChatController*, const std::string& text) override { sent.push_back(text); }
};

class ChatControllerTest : public ingametest::SceneTest {
protected:
    void SetUp() override
    {
        // The base class goes first because scene is read on the next line.
        ingametest::SceneTest::SetUp();
        delegate.parent = scene;
    }
    RecordingDelegate delegate;
};

// A button of the emoticon row, or a stand-in with another tag.
GXObjectPtr<GXNode> button(int tag)
{
    // A plain node will do, since the tests hand it straight to the select handler. The returned
    // pointer owns it, so callers keep it in a local while they pass the raw one.
    GXObjectPtr<GXNode> node(GXNode::create());
    node->setTag(tag);
    return node;
}

TEST_F(ChatControllerTest, SizesChooseTheLayoutAndOthersMakeNothing)
{
    EXPECT_TRUE(ChatController::create(0, &delegate));
    EXPECT_TRUE(ChatController::create(1, &delegate));
    // Only 0 and 1 name a layout; a size on either side of that range gives an empty pointer.
    EXPECT_FALSE(ChatController::create(2, &delegate));
    EXPECT_FALSE(ChatController::create(-1, &delegate));
    for (const char* name : {"ChatController_Small", "ChatController_Large"}) {
        auto chat = ChatController::create(std::string(name) == "ChatController_Small" ? 0 : 1, &delegate);
        // The result is compared with an empty string rather than tested as a flag, so a failure
        // prints the differences found.
        EXPECT_EQ(groundfloortest::bindingMismatches(
                      *chat, std::string(KV_GENERATED_RESOURCES_DIR) + "/" + name + ".gxbi", GXBDUMP),
                  "")
            << name;
    }
}

TEST_F(ChatControllerTest, WhatIsSent)
{
    struct Case {
        std::string typed;
        int emoticon;
        std::vector<std::string> sent;
    };
    // An emoticon of -1 means that none is picked. Text and tag are joined without a space, so
    // "gg" with 5 becomes "gg<emoticon_5>", and a tag alone is enough to send when the box is
    // empty.
    const Case cases[] = {
        {"hello\nworld\r", -1, {"helloworld"}},
        {"   ", -1, {}},
        {"", 3, {"<emoticon_3>"}},
        {"gg", 5, {"gg<emoticon_5>"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        auto chat = ChatController::create(0, &delegate);
        ASSERT_TRUE(chat && chat->getTextBox());
        // Each case has a new editor but shares the fixture's delegate, so the texts of the case
        // before must go.
        delegate.sent.clear();
        chat->getTextBox()->setText(c.typed);
        if (c.emoticon > 0) {
            auto b = button(c.emoticon);
            chat->_onSelectEmoticon(b.get());
            ASSERT_EQ(chat->getSelectedEmoticon(), c.emoticon);
        }
        chat->_onSendChat();
        EXPECT_EQ(delegate.sent, c.sent);
        // This holds for the blank case too: nothing reaches the delegate, yet the box is cleared.
        EXPECT_EQ(chat->getTextBox()->getText(), "") << "the box is emptied";
        EXPECT_EQ(chat->getSelectedEmoticon(), -1);
    }
}

TEST_F(ChatControllerTest, OnlyValidUtf8IsSent)
{
    // Stray bytes, overlong forms and surrogates never leave the editor.
    for (const std::string typed : {"caf\xC3\xA9 \xFF\xC0\xAF ok", "\xED\xA0\x80x", "\xF4\x90\x80\x80y\xE2\x82"}) {
        auto chat = ChatController::create(0, &delegate);
        delegate.sent.clear();
        chat->getTextBox()->setText(typed);
        chat->_onSendChat();
        ASSERT_EQ(delegate.sent.size(), 1u);
        // Filtering the sent text again changes nothing, so no invalid byte was left in it.
        EXPECT_EQ(ChatController::validUtf8(delegate.sent[0]), delegate.sent[0]);
    }
    // Invalid bytes are dropped with nothing put in their place, which is why the spaces on both
    // sides of them end up next to each other.
    EXPECT_EQ(ChatController::validUtf8("caf\xC3\xA9 \xFF\xC0\xAF ok"), "caf\xC3\xA9  ok");
    EXPECT_EQ(ChatController::validUtf8("\xED\xA0\x80x\xF0\x9F\x98\x80"), "x\xF0\x9F\x98\x80");
    // A sequence cut off by the end of the text is dropped whole, not just its last byte.
    EXPECT_EQ(ChatController::validUtf8("ab\xE2\x82"), "ab");
}

TEST_F(ChatControllerTest, KeywordsPickTheHiddenEmoticonsAndALineBreakSends)
{
    auto chat = ChatController::create(1, &delegate);
    ASSERT_TRUE(chat && chat->getTextBox());
    // The handler is called directly and judges the text it is given, as the box itself has not
    // been filled yet. Losing the end of the keyword takes the pick back: "My Poney" gives 7, "My
    // Pon" gives -1.
    chat->textBoxTextChanged(chat->getTextBox(), "My Poney");
    EXPECT_EQ(chat->getSelectedEmoticon(), 7);
    EXPECT_GT(chat->getEmoticonPreview()->getChildrenCount(), 0u);
    chat->textBoxTextChanged(chat->getTextBox(), "My Pon");
    EXPECT_EQ(chat->getSelectedEmoticon(), -1);
    chat->textBoxTextChanged(chat->getTextBox(), "une LICORNE");
    EXPECT_EQ(chat->getSelectedEmoticon(), 8);
    // Sending takes its text from the box, so the box must hold the line as well as the handler's
    // argument. The break triggers the send and is left out of what is sent.
    chat->getTextBox()->setText("une LICORNE\n");
    chat->textBoxTextChanged(chat->getTextBox(), "une LICORNE\n");
    EXPECT_EQ(delegate.sent, (std::vector<std::string>{"une LICORNE<emoticon_8>"}));
}

TEST_F(ChatControllerTest, AnUnknownEmoticonShowsNone)
{
    auto chat = ChatController::create(0, &delegate);
    auto unknown = button(42);
    chat->_onSelectEmoticon(unknown.get());
    EXPECT_EQ(chat->getSelectedEmoticon(), -1);
    EXPECT_EQ(chat->getEmoticonPreview()->getChildrenCount(), 0u);
    EXPECT_FALSE(chat->getEmoticonPreview()->isVisible());
}

TEST_F(ChatControllerTest, StatesPlaceShowAndArrangeTheEditor)
{
    auto chat = ChatController::create(0, &delegate);
    // With false as second argument the result can be checked at once; the change with true
    // further down needs frames to run before the root is hidden.
    chat->setState(1, false);
    EXPECT_EQ(chat->getRootNode()->getParent(), scene);
    EXPECT_TRUE(chat->getRootNode()->isVisible());
    EXPECT_EQ(chat->getRootNode()->getPosition(), GXPoint(400, 100));
    chat->setState(1, false);
    EXPECT_EQ(delegate.states, (std::vector<int>{1})) << "an unchanged state does nothing";
    chat->setState(0, true);
    EXPECT_TRUE(pumpUntil([&] { return !chat->getRootNode()->isVisible(); }));
    EXPECT_EQ(delegate.states, (std::vector<int>{1, 0}));

    auto b = button(2);
    chat->_onSelectEmoticon(b.get());
    // The delegate's answer changes before the state does, so that entering state 2 already finds
    // the emoticons disabled.
    delegate.emoticons = false;
    chat->setState(2, false);
    EXPECT_EQ(chat->getSelectedEmoticon(), -1) << "without the emoticon row no emoticon stays chosen";
}

} // namespace
