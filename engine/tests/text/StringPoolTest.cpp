/*
 * Checks how localised strings are read from XML files and looked up by key. The fixture writes
 * French and English folders and puts only the French one and their parent on the search path.
 * Lookups go through a shared pool, which loads on first use, follows sub-pool files and falls
 * back to English for a missing key. Loaded text stays until the pool is flushed, so the fixture
 * flushes it after each test. The format and loop tests use pools of their own, which they must
 * release.
 */
#include "TestSupport.h"

#include "gx/GXString.h"
#include "gx/GXStringPool.h"

using namespace gx;
using gxtest::writeFile;

namespace {
class StringPoolTest : public gxtest::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // In the file, "lines" holds a backslash followed by an n, two plain characters, which the
        // pool has to turn into real line feeds.
        writeFile(m_resources + "fr.lproj/localizedStrings.xml",
                  "<strings>\n"
                  "  <string key=\"hello\">Bonjour</string>\n"
                  "  <string key=\"lines\">Line1\\nLine2\\nLine3</string>\n"
                  "  <subPool name=\"menus.xml\"/>\n"
                  "</strings>\n");
        writeFile(m_resources + "fr.lproj/menus.xml",
                  "<strings><string key=\"menu.play\">Jouer</string></strings>");
        // "menu.quit" exists only here, so finding it proves that the fallback also reaches
        // sub-pool files.
        writeFile(m_resources + "en.lproj/menus.xml",
                  "<strings><string key=\"menu.play\">Play</string>"
                  "<string key=\"menu.quit\">Quit</string></strings>");
        writeFile(m_resources + "en.lproj/localizedStrings.xml",
                  "<strings><string key=\"hello\">Hello</string>"
                  "<string key=\"only.english\">English only</string></strings>");
        // The English folder is not a search path itself, so English text can only turn up through
        // the fallback and never by an ordinary lookup.
        fileUtils()->setSearchPaths({m_resources + "fr.lproj", m_resources});
    }
    void TearDown() override {
        GXStringPool::flushSharedInstance();
        EngineTest::TearDown();
    }
};
} // namespace

TEST_F(StringPoolTest, CurrentLanguageSubPoolsAndEnglishFallback) {
    // Created before the pool is first used, so that messages from loading and from every lookup
    // are counted.
    gxtest::LogCapture logs;
    GXStringPool* pool = GXStringPool::sharedInstance();
    EXPECT_EQ(GXStringPool::sharedInstance(), pool);
    EXPECT_EQ(pool->stdStringForKey("hello"), "Bonjour");
    EXPECT_EQ(pool->stdStringForKey("lines"), "Line1\nLine2\nLine3");
    EXPECT_EQ(pool->stdStringForKey("menu.play"), "Jouer");

    EXPECT_EQ(pool->stdStringForKey("menu.quit"), "Quit");  // the sub-pool's English copy
    EXPECT_EQ(logs.count("English fallback find for key: key|menu.quit"), 1);

    EXPECT_EQ(pool->stdStringForKey("only.english"), "English only");
    EXPECT_EQ(logs.count("English fallback find for key: key|only.english"), 1);

    EXPECT_EQ(pool->stdStringForKey("nowhere"), "");
    EXPECT_EQ(pool->stdStringForKey("nowhere", "dflt"), "dflt");
    // The object form returns null for an unknown key, while the std::string form returns its
    // default, which is empty unless given.
    EXPECT_EQ(pool->stringForKey("nowhere"), nullptr);
    // Each of the three lookups above logs its miss. The count has to be taken before
    // localizedTextOrKey looks for the same key again.
    EXPECT_EQ(logs.count("English fallback NOT find for key: key|nowhere"), 3);
    EXPECT_STREQ(pool->stringForKey("hello")->getCString(), "Bonjour");
    EXPECT_EQ(localizedTextOrKey("nowhere"), "$nowhere");
}

TEST_F(StringPoolTest, FlushReloadsAfterLanguageChange) {
    writeFile(m_resources + "de.lproj/localizedStrings.xml", "<strings><string key=\"hello\">Hallo</string></strings>");
    EXPECT_EQ(GXStringPool::sharedInstance()->stdStringForKey("hello"), "Bonjour");
    fileUtils()->setSearchPaths({m_resources + "de.lproj", m_resources});
    // Changing the search path alone does not reload anything: the pool still answers from the
    // French file.
    EXPECT_EQ(GXStringPool::sharedInstance()->stdStringForKey("hello"), "Bonjour");
    GXStringPool::flushSharedInstance();
    EXPECT_EQ(GXStringPool::sharedInstance()->stdStringForKey("hello"), "Hallo");
}

TEST_F(StringPoolTest, FormatErrorsStopReadingButKeepEarlierEntries) {
    // The flag is the expected result of loadFromFile. A wrong root, unknown attribute, missing or
    // empty key or foreign element fails the load, while a repeated key does not.
    struct Case {
        const char* content;
        bool ok;
    } cases[] = {
        {"<texts><string key=\"a\">x</string></texts>", false},
        {"<strings lang=\"fr\"><string key=\"a\">x</string></strings>", false},
        {"<strings><string>x</string></strings>", false},
        {"<strings><string id=\"a\">x</string></strings>", false},
        {"<strings><string key=\"\">x</string></strings>", false},
        {"<strings><string key=\"a\">x</string><other/><string key=\"b\">y</string></strings>", false},
        {"<strings><subPool file=\"x\"/></strings>", false},
        {"<strings><string key=\"a\">x</string><string key=\"a\">y</string></strings>", true},
        {"not xml at all <", true},
    };
    for (const Case& c : cases) {
        writeFile(m_resources + "case.xml", c.content);
        // A new pool for each case, because entries read from one file would otherwise still be
        // there for the next.
        auto* pool = new GXStringPool();
        EXPECT_EQ(pool->loadFromFile("case.xml"), c.ok) << c.content;
        pool->release();
    }
    auto* pool = new GXStringPool();
    // Picks the case with a foreign element between "a" and "b" by its position in the table, so a
    // case added before it would shift this index. Reading stops at that element: "a" stays and
    // "b" is never reached.
    writeFile(m_resources + "case.xml", cases[5].content);
    pool->loadFromFile("case.xml");
    ASSERT_NE(pool->findStringForKey("a"), nullptr);
    EXPECT_EQ(pool->findStringForKey("b"), nullptr);
    pool->release();
}

TEST_F(StringPoolTest, SubPoolNamingItselfIsRefused) {
    // The entry comes before the reference to itself, so it is kept although the load as a whole
    // fails.
    writeFile(m_resources + "self.xml",
              "<strings><string key=\"a\">x</string><subPool name=\"self.xml\"/></strings>");
    // These two files name each other, so the loop only shows one level down; comparing a file
    // with its direct parent would not be enough.
    writeFile(m_resources + "ping.xml", "<strings><subPool name=\"pong.xml\"/></strings>");
    writeFile(m_resources + "pong.xml", "<strings><subPool name=\"ping.xml\"/></strings>");
    gxtest::LogCapture logs;
    auto* pool = new GXStringPool();
    EXPECT_FALSE(pool->loadFromFile("self.xml"));
    EXPECT_NE(pool->findStringForKey("a"), nullptr);
    pool->release();
    pool = new GXStringPool();
    EXPECT_FALSE(pool->loadFromFile("ping.xml"));
    pool->release();
    // The capture spans both loads, so at least one message is expected from each.
    EXPECT_GE(logs.count("sub-pool loop"), 2);
}
