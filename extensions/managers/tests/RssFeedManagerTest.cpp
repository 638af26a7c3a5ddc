// The news feed: items and notifications from a feed, dates against date(1),
// the read marker, the escaped page and the links that may leave the program.
#include "gxmanagers/RssFeedManager.h"

#include "ManagerTestSupport.h"
#include "VRN/NotificationCenter.h"
#include "VRN/SystemUtils.h"
#include "testsupport/Files.h"
#include "testsupport/Processes.h"
#include "testsupport/Waiting.h"

#include <sys/stat.h>

namespace {

using managertest::FakeFetcher;
using managertest::WritableFolderTest;

// Puts the items into a channel that has a title, link and description of its own. The content
// namespace must be declared here, because the items use content:encoded.
std::string feed(const std::string& items)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<rss version=\"2.0\" xmlns:content=\"http://purl.org/rss/1.0/modules/content/\">\n"
           "<channel><title>Channel title</title><link>https://example.org/</link><description>d</description>\n" +
           items + "</channel></rss>\n";
}

// The content sits in CDATA, so its markup reaches the manager as text; it must not contain "]]>"
// itself. The title and date go in unescaped and must be valid XML text.
std::string item(const std::string& title, const std::string& date, const std::string& content = "<p>body</p>")
{
    return "<item><title>" + title + "</title><pubDate>" + date + "</pubDate><content:encoded><![CDATA[" + content +
           "]]></content:encoded></item>\n";
}

// Adds a fake fetcher and a log of the two feed notifications, in the order they are posted. The
// observers are registered under this fixture's address.
class RssTest : public WritableFolderTest {
protected:
    void SetUp() override
    {
        WritableFolderTest::SetUp();
        gx::extension::RemoteFetcher::registerFetcher(fetcher);
        for (const char* name : {"RSSFeedItemsLoaded", "NewRSSFeedItemFound"})
            VRN::NotificationCenter::getInstance().addObserver(
                this, name, [this](void*, const VRN::Notification& n) { posted.push_back(n.getName()); });
    }
    void TearDown() override
    {
        // The observers write to posted, so they must be gone before the fixture is.
        VRN::NotificationCenter::getInstance().removeObserver(this);
        gx::extension::RemoteFetcher::registerFetcher(nullptr);
        WritableFolderTest::TearDown();
    }
    // Runs a manager over a downloaded document.
    std::unique_ptr<gx::RssFeedManager> load(const std::string& document)
    {
        // init has to queue exactly one download, so earlier ones must have been answered before
        // this is called. answer runs the completion before it returns, so the manager handed back
        // has already dealt with the document.
        auto manager = std::make_unique<gx::RssFeedManager>();
        manager->init();
        EXPECT_EQ(fetcher->pending.size(), 1u);
        fetcher->answer(managertest::bodyResponse(document));
        return manager;
    }
    std::shared_ptr<FakeFetcher> fetcher = std::make_shared<FakeFetcher>();
    std::vector<std::string> posted;
};

TEST_F(RssTest, ItemsArriveAndTheFirstRunPostsBothNotificationsInOrder)
{
    gx::GXUserDefault::sharedUserDefault()->setStringForKey("newsFeedAddress", "http://127.0.0.1:9/feed-");
    auto m = load(
        feed(item("First", "Tue, 10 Jun 2003 09:41:01 +0000") + item("Second", "Wed, 11 Jun 2003 09:41:01 +0000")));
    EXPECT_TRUE(m->loaded());
    ASSERT_EQ(m->items().size(), 2u);
    // Items keep the order of the feed: "First" is the older of the two and still stands in front.
    EXPECT_EQ(m->items()[0]->title, "First");
    EXPECT_EQ(m->items()[0]->content, "<p>body</p>");
    EXPECT_EQ(posted, (std::vector<std::string>{"RSSFeedItemsLoaded", "NewRSSFeedItemFound"}));
}

TEST_F(RssTest, TheFeedAddressIsTheSettingFollowedByTheLanguage)
{
    gx::GXUserDefault::sharedUserDefault()->setStringForKey("newsFeedAddress", "http://127.0.0.1:9/feed-");
    gx::RssFeedManager m;
    m.init();
    ASSERT_EQ(fetcher->pending.size(), 1u);
    // "en" is the language part, put straight after the setting with nothing between them.
    EXPECT_EQ(fetcher->pending.front().url.toString(), "http://127.0.0.1:9/feed-en");
    EXPECT_EQ(fetcher->pending.front().maxBytes, gx::RssFeedManager::kMaxFeedBytes); // a feed's bound
}

// Without the setting the built-in address is fetched; an empty one (as the
// settings file holds it, or as set) turns the news off: nothing is fetched,
// so nothing is looked up or sent.
TEST_F(RssTest, AnAbsentAddressIsTheBuiltInOneAndAnEmptyOneFetchesNothing)
{
    gx::RssFeedManager builtIn;
    builtIn.init();
    // This request is left unanswered on purpose. The count of 1 further down then shows that
    // neither of the other two managers added a download.
    ASSERT_EQ(fetcher->pending.size(), 1u);
    EXPECT_EQ(fetcher->pending.front().url.toString(), std::string(gx::RssFeedManager::kDefaultFeedAddress) + "en");
    testsupport::writeFile(saveFolder() + "UserDefault.xml",
                           "<?xml version=\"1.0\"?>\n<userDefaultRoot>\n    <newsFeedAddress/>\n</userDefaultRoot>\n");
    // Drops the settings held in memory, so that the file just written is the one read.
    restart();
    gx::RssFeedManager fromFile;
    fromFile.init();
    EXPECT_EQ(fetcher->pending.size(), 1u);
    EXPECT_FALSE(fromFile.loaded());
    gx::GXUserDefault::sharedUserDefault()->setStringForKey("newsFeedAddress", "");
    gx::RssFeedManager set;
    set.init();
    EXPECT_EQ(fetcher->pending.size(), 1u);
    EXPECT_TRUE(posted.empty());
}

TEST_F(RssTest, AnEmptyFeedPostsOnlyTheLoadedNotification)
{
    auto m = load(feed(""));
    EXPECT_TRUE(m->loaded());
    EXPECT_EQ(m->getItem(false), nullptr);
    EXPECT_EQ(posted, (std::vector<std::string>{"RSSFeedItemsLoaded"}));
}

TEST_F(RssTest, MalformedXmlOrAFailedDownloadPostsNothing)
{
    // The first 120 characters end inside the opening channel tag, so no item is reached and the
    // XML is incomplete.
    auto m = load(feed(item("x", "Tue, 10 Jun 2003 09:41:01 +0000")).substr(0, 120));
    EXPECT_FALSE(m->loaded());
    EXPECT_TRUE(m->items().empty());
    gx::RssFeedManager failed;
    failed.init();
    gx::extension::RemoteResponse error;
    error.error = "refused";
    fetcher->answer(error);
    EXPECT_FALSE(failed.loaded());
    EXPECT_TRUE(posted.empty());
}

TEST_F(RssTest, ADestroyedManagerIsNotTouchedByItsDownload)
{
    {
        // Lives only in this block, so the manager is destroyed while its download is still
        // queued.
        gx::RssFeedManager m;
        m.init();
    }
    ASSERT_EQ(fetcher->pending.size(), 1u);
    EXPECT_TRUE(fetcher->pending.front().request->cancelled);
    // Runs the completion in spite of the cancel, as a download that finishes late would.
    fetcher->pending.front().completion(managertest::bodyResponse(feed(item("x", "Tue, 10 Jun 2003 09:41:01 GMT"))));
    EXPECT_TRUE(posted.empty());
}

// The date command serves as the reference. The list covers offsets on both sides of zero, a leap
// day, a year past 2038, the epoch itself, a missing weekday, missing seconds and a named zone.
TEST_F(RssTest, DatesMatchDateWithTheirZoneOffsetApplied)
{
    for (const char* text :
         {"Tue, 10 Jun 2003 09:41:01 +0200", "Tue, 10 Jun 2003 07:41:01 +0000", "Sat, 01 Jan 2050 00:00:00 -0930",
          "29 Feb 2024 23:59:59 GMT", "Thu, 01 Jan 1970 00:00:00 +0000", "Fri, 31 Dec 1999 23:59 EST"}) {
        // Starts at -1, because 0 is the right result for the epoch and would hide a value that
        // was never written.
        std::int64_t seconds = -1;
        ASSERT_TRUE(gx::RssFeedManager::parseRfc822Date(text, seconds)) << text;
        std::string expected;
        ASSERT_EQ(testsupport::runCommand(std::string("TZ=UTC date -u -d '") + text + "' +%s", &expected), 0);
        // The command's output ends in a newline, so one is added before comparing.
        EXPECT_EQ(std::to_string(seconds) + "\n", expected) << text;
    }
    std::int64_t a = 0, b = 0;
    gx::RssFeedManager::parseRfc822Date("Tue, 10 Jun 2003 09:41:01 +0200", a);
    gx::RssFeedManager::parseRfc822Date("Tue, 10 Jun 2003 07:41:01 +0000", b);
    // 09:41:01 at +0200 is 07:41:01 in UTC, so both texts name the same second.
    EXPECT_EQ(a, b);
    // In order: empty, no date at all, day 32, an unknown month, hour 25, an offset of two digits
    // and a missing zone.
    for (const char* bad :
         {"", "yesterday", "Tue, 32 Jun 2003 09:41:01 +0000", "Tue, 10 Foo 2003 09:41:01 +0000",
          "Tue, 10 Jun 2003 25:41:01 +0000", "Tue, 10 Jun 2003 09:41:01 +02", "10 Jun 2003 09:41:01"}) {
        std::int64_t seconds = 0;
        EXPECT_FALSE(gx::RssFeedManager::parseRfc822Date(bad, seconds)) << bad;
    }
}

TEST_F(RssTest, AnUnreadableDateLeavesOnlyThatItemAtZero)
{
    auto m = load(feed(item("bad", "someday") + item("good", "Tue, 10 Jun 2003 09:41:01 +0000")));
    ASSERT_EQ(m->items().size(), 2u);
    EXPECT_EQ(m->items()[0]->pubDate, 0);
    EXPECT_EQ(m->items()[1]->pubDate, 1055238061);
}

// The marker is the date of the newest item read. Reading the older item afterwards does not move
// it back, or the newer one would count as new again.
TEST_F(RssTest, ReadMarkerDecidesWhatIsNew)
{
    const std::string doc =
        feed(item("old", "Mon, 09 Jun 2003 09:41:01 +0000") + item("new", "Tue, 10 Jun 2003 09:41:01 +0000"));
    {
        auto m = load(doc);
        m->items()[1]->rememberAsRead();
        m->items()[0]->rememberAsRead(); // older: the marker stays
        EXPECT_EQ(gx::RssFeedManager::readDate(), 1055238061);
    }
    posted.clear();
    // A second manager over the same feed: the marker outlived the first one. The item dated
    // exactly at the marker is not new, so only the loaded notification is posted and
    // getItem(true) finds nothing.
    auto m = load(doc);
    EXPECT_EQ(posted, (std::vector<std::string>{"RSSFeedItemsLoaded"}));
    EXPECT_EQ(m->getItem(true), nullptr);
    ASSERT_NE(m->getItem(false), nullptr);
    EXPECT_EQ(m->getItem(false)->title, "old");
}

TEST_F(RssTest, DatesPastTwentyThirtyEightKeepAllTheirBits)
{
    auto m = load(feed(item("far", "Sat, 01 Jan 2050 00:00:00 +0000")));
    m->items()[0]->rememberAsRead();
    // This is above 2147483647, the largest signed 32-bit value. Kept in 32 bits it would come
    // back as -1770359296.
    EXPECT_EQ(gx::RssFeedManager::readDate(), 2524608000LL);
}

// Makes a resource folder the only search path, so the page template is found there or not at all.
// A test that writes no template sees it as missing.
class RssPageTest : public RssTest {
protected:
    void SetUp() override
    {
        RssTest::SetUp();
        resources = _home.path() + "/res/";
        std::filesystem::create_directories(resources);
        gx::GXFileUtils::sharedFileUtils()->setSearchPaths({resources});
    }
    void writeTemplate(const std::string& text)
    {
        testsupport::writeFile(resources + "WebViewRssFeedItemTemplate.html", text);
    }
    std::string resources;
};

TEST_F(RssPageTest, TitleAndContentAreEscapedIntoTheTemplate)
{
    // The template begins with a UTF-8 byte order mark, which must not appear in the page. %1%
    // takes the title, %2% the content, and %% becomes a single percent sign.
    writeTemplate("\xEF\xBB\xBF<html><h1>%1%</h1><div>%2%</div> 100%% news</html>");
    gx::RssFeedItem it;
    it.title = "<script>alert('x')</script> & co";
    // Markup in the content is escaped just like the title, so the page shows the tags as text.
    it.content = "<b>\"bold\"</b>";
    EXPECT_EQ(it.makeHTML(), "<html><h1>&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt; &amp; co</h1>"
                             "<div>&lt;b&gt;&quot;bold&quot;&lt;/b&gt;</div> 100% news</html>");
}

TEST_F(RssPageTest, AMissingOrMalformedTemplateRendersNothing)
{
    gx::RssFeedItem it;
    it.title = "t";
    // No template has been written yet, so this is the missing file.
    EXPECT_EQ(it.makeHTML(), "");
    // One placeholder too many, one too few, and a percent sign that begins no placeholder.
    for (const char* bad : {"%1% %2% %3%", "%1%", "%"}) {
        writeTemplate(bad);
        // The call above looked for the template before it existed. Purging keeps a cached look-up
        // from hiding the file now written.
        gx::GXFileUtils::sharedFileUtils()->purgeCachedEntries();
        EXPECT_EQ(it.makeHTML(), "") << bad;
    }
}

// Puts a script named xdg-open first in PATH, which appends its first argument to a file, so the
// test sees what would have been opened without starting a browser.
TEST(RssLinks, OnlyWebAddressesReachTheBrowserOpener)
{
    testsupport::TempDir dir;
    const std::string opener = dir.file("xdg-open");
    const std::string record = dir.file("opened.txt");
    testsupport::writeFile(opener, "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + record + "'\n");
    chmod(opener.c_str(), 0755);
    // Copied into a string because setenv may invalidate the pointer from getenv, which is null
    // when PATH is not set.
    const std::string oldPath = getenv("PATH") ? getenv("PATH") : "";
    setenv("PATH", (dir.path() + ":" + oldPath).c_str(), 1);
    VRN::URL file, web;
    ASSERT_TRUE(file.parse("file:///etc/passwd"));
    // The semicolon and the space show that the address arrives as one argument and is not split
    // or run by a shell.
    ASSERT_TRUE(web.parse("https://example.org/news?id=1;rm -rf"));
    EXPECT_FALSE(gx::RssFeedManager::followLink(file));
    EXPECT_TRUE(gx::RssFeedManager::followLink(web));
    // The script runs on its own time. PATH is put back only after its file has appeared, since
    // the script is found through PATH.
    EXPECT_TRUE(testsupport::waitFor([&] { return std::filesystem::exists(record); }, std::chrono::seconds(30)));
    setenv("PATH", oldPath.c_str(), 1);
    // The shell creates the file before printf writes to it, so its existence is not enough; the
    // newline shows that the whole line is there.
    testsupport::waitFor([&] { return testsupport::readFile(record).find('\n') != std::string::npos; });
    // Comparing the whole file also shows that the file address, tried first, left no line in it.
    EXPECT_EQ(testsupport::readFile(record), web.toString() + "\n");
}

} // namespace
