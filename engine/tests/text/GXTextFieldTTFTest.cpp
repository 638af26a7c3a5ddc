// Typed-text dispatch and the editable label.

#include "GXTextureTestSupport.h"

#include "gx/GXTextFieldTTF.h"
#include "gx/GXTextureCache.h"

#include <cstring>

using namespace gx;

namespace {

// Every test types through the one shared dispatcher, which sends text to whichever field is
// attached at that moment.
class GXTextFieldTTFTest : public gxtest::GLTest {
protected:
    void TearDown() override {
        GXTextureCache::purgeSharedTextureCache();
        GLTest::TearDown();
    }
    static GXTextFieldTTF* field(const char* placeholder = "Name") {
        return GXTextFieldTTF::textFieldWithPlaceHolder(placeholder, "Helvetica", 16);
    }
    GXIMEDispatcher* ime() { return GXIMEDispatcher::sharedDispatcher(); }
};

// Records the calls in order. A hook that returns true stops the action: the attach fails, or the
// typed text is not added. Returning false lets it go ahead.
struct Recorder : GXTextFieldDelegate {
    bool refuseAttach = false;
    bool swallowInsert = false;
    std::vector<std::string> events;
    bool onTextFieldAttachWithIME(GXTextFieldTTF*) override {
        events.push_back("attach");
        return refuseAttach;
    }
    bool onTextFieldDetachWithIME(GXTextFieldTTF*) override {
        events.push_back("detach");
        return false;
    }
    bool onTextFieldInsertText(GXTextFieldTTF*, const char* text, int len) override {
        // The text is cut by its length and not by a terminator, as the dispatcher passes both.
        events.push_back("insert:" + std::string(text, static_cast<std::size_t>(len)));
        return swallowInsert;
    }
};

TEST_F(GXTextFieldTTFTest, TypingEnterAndLineFeeds) {
    GXTextFieldTTF* f = field();
    // getString is what the label shows, so it gives the placeholder while nothing is typed;
    // getInputText holds only the typed text.
    EXPECT_STREQ(f->getString(), "Name");
    ASSERT_TRUE(f->attachWithIME());
    EXPECT_EQ(ime()->attachedDelegate(), f);
    ime()->dispatchInsertText("a", 1);
    EXPECT_STREQ(f->getInputText(), "a");
    EXPECT_STREQ(f->getString(), "a");
    // A line feed acts as Enter: it is not stored, and it detaches the field.
    ime()->dispatchInsertText("\n", 1);
    EXPECT_STREQ(f->getInputText(), "a");
    EXPECT_EQ(ime()->attachedDelegate(), nullptr);

    GXTextFieldTTF* g = field();
    g->attachWithIME();
    // Text before the line feed is kept, the rest of the same chunk is dropped, and the field
    // detaches.
    ime()->dispatchInsertText("ab\ncd", 5);
    EXPECT_STREQ(g->getInputText(), "ab");
    EXPECT_EQ(ime()->attachedDelegate(), nullptr);
    ime()->dispatchInsertText("zz", 2); // nobody attached: dropped
    EXPECT_STREQ(g->getInputText(), "ab");
}

TEST_F(GXTextFieldTTFTest, BackspaceRemovesWholeCharacters) {
    GXTextFieldTTF* f = field();
    f->attachWithIME();
    ime()->dispatchInsertText("a\xC3\xA9", 3);
    // Three bytes but two characters, as the second letter takes two bytes in UTF-8. One backspace
    // has to remove both of them, or half a character would remain.
    EXPECT_EQ(f->getCharCount(), 2);
    ime()->dispatchDeleteBackward();
    EXPECT_STREQ(f->getInputText(), "a");
    ime()->dispatchDeleteBackward();
    EXPECT_STREQ(f->getInputText(), "");
    EXPECT_EQ(f->getCharCount(), 0);
    // Deleting the last character brings the placeholder back.
    EXPECT_STREQ(f->getString(), "Name");
    ime()->dispatchDeleteBackward(); // nothing left: nothing happens
    // Only continuation bytes: removed without reading before the text.
    f->setString("\x80\x80");
    ime()->dispatchDeleteBackward();
    EXPECT_STREQ(f->getInputText(), "");
    f->detachWithIME();
}

TEST_F(GXTextFieldTTFTest, SecureEntryShowsOneBulletPerByte) {
    GXTextFieldTTF* f = field();
    f->setSecureTextEntry(true);
    f->setString("\xC3\xA9");
    // The two-byte letter shows as two bullets of three bytes each, while the character count
    // stays 1.
    EXPECT_STREQ(f->getString(), "\xE2\x80\xA2\xE2\x80\xA2");
    EXPECT_EQ(f->getCharCount(), 1);
    // Only the display was masked, so the real text comes back.
    f->setSecureTextEntry(false);
    EXPECT_STREQ(f->getString(), "\xC3\xA9");
}

TEST_F(GXTextFieldTTFTest, DelegatesVetoAndFieldsHandOver) {
    GXTextFieldTTF* first = field("one");
    GXTextFieldTTF* second = field("two");
    Recorder a, b;
    first->setDelegate(&a);
    second->setDelegate(&b);
    ASSERT_TRUE(first->attachWithIME());
    b.refuseAttach = true;
    // The refused field must not disturb the one already attached, so the veto is asked before the
    // old field is let go.
    EXPECT_FALSE(second->attachWithIME());
    EXPECT_EQ(ime()->attachedDelegate(), first);
    b.refuseAttach = false;
    EXPECT_TRUE(second->attachWithIME());
    EXPECT_EQ(ime()->attachedDelegate(), second);
    // Handing over tells the old field's delegate that its field was detached.
    EXPECT_EQ(a.events.back(), "detach");
    b.swallowInsert = true;
    ime()->dispatchInsertText("x", 1);
    EXPECT_STREQ(second->getInputText(), "");
    // The delegate saw the text even though the field did not take it.
    EXPECT_EQ(b.events.back(), "insert:x");
    // With the delegate cleared first, the detach that follows is not reported to b.
    second->setDelegate(nullptr);
    second->detachWithIME();
    // A delegate that goes away frees the keyboard.
    {
        // The smart pointer adds its own reference to the one held by the autorelease pool, so
        // leaving the block does not yet destroy the field.
        auto third = GXObjectPtr<GXTextFieldTTF>(field("three"));
        third->attachWithIME();
        EXPECT_EQ(ime()->attachedDelegate(), third.get());
    }
    // Popping the pool drops the last reference and destroys the field. The first and second
    // fields go with it, so they must not be used afterwards; the push puts a fresh pool in place.
    GXPoolManager::sharedPoolManager()->pop();
    GXPoolManager::sharedPoolManager()->push();
    EXPECT_EQ(ime()->attachedDelegate(), nullptr);
    // With no field attached the content is an empty string and not null.
    EXPECT_STREQ(ime()->getContentText(), "");
}

} // namespace
