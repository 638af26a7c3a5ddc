/*
 * Checks VRN::URL as a parser, builder and escaper, and the conversions between local paths and
 * file URLs. The tests parse or assemble a URL and read it back through the getters and
 * toString(), which have to agree with each other. Refused input shows up as false or as an empty
 * text. Whether file URLs may carry a query is a static setting shared by all URL objects, so the
 * fixture turns it on again after each test.
 */
#include "VRN/URL.h"

#include <gtest/gtest.h>

namespace {

class URLTest : public ::testing::Test {
protected:
    void TearDown() override { VRN::URL::setAllowQueryOnFileURLs(true); }
};

TEST_F(URLTest, ParsesAndRebuildsTheSameText)
{
    const std::string text = "https://api.example.com/main/v1/user?id=5&flag&name=a%20b#section-2";
    VRN::URL url;
    ASSERT_TRUE(url.parse(text));
    EXPECT_EQ(url.getScheme(), "https");
    // The path is everything between "://" and the question mark, so for web addresses it begins
    // with the host.
    EXPECT_EQ(url.getPath(), "api.example.com/main/v1/user");
    // Items stay raw: "flag" has no value and "%20" is not decoded. That is what lets the query be
    // joined again into the same text.
    EXPECT_EQ(url.getQueryItems(), (std::vector<std::string>{"id=5", "flag", "name=a%20b"}));
    EXPECT_EQ(url.getFragment(), "section-2");
    EXPECT_EQ(url.getQuery(), "id=5&flag&name=a%20b");
    EXPECT_EQ(url.toString(), text);
    EXPECT_TRUE(url.isValid());
    EXPECT_FALSE(url.isFileURL());
    EXPECT_EQ(url.getLastPathComponent(), "user");
}

TEST_F(URLTest, TextWithoutSchemeSeparator)
{
    VRN::URL url;
    // Without "://" the parse fails and leaves scheme and path empty, yet the fragment is still
    // split off. A caller should go by the return value.
    EXPECT_FALSE(url.parse("example.com/page#top"));
    EXPECT_EQ(url.getScheme(), "");
    EXPECT_EQ(url.getPath(), "");
    EXPECT_EQ(url.getFragment(), "top");
    EXPECT_FALSE(url.isValid());
}

TEST_F(URLTest, BuildingAQuery)
{
    VRN::URL url;
    url.parse("http://host/path");
    // Escaping applies to the value but not to the "=" that joins it to its name: "a b&c=d"
    // becomes "a%20b%26c%3Dd". With false the text goes in as it is.
    url.addQueryParameter("q", "a b&c=d", true);
    url.addQueryItem("raw=1", false);
    url.addQueryItem("x y", true);
    url.setFragment("part 2");
    EXPECT_EQ(url.toString(), "http://host/path?q=a%20b%26c%3Dd&raw=1&x%20y#part%202");
    // The text was already built once, so this also shows that a later change is not hidden by an
    // earlier result.
    url.setScheme("https");
    EXPECT_EQ(url.toString(), "https://host/path?q=a%20b%26c%3Dd&raw=1&x%20y#part%202");
}

TEST_F(URLTest, FileURLsAndTheQuerySwitch)
{
    VRN::URL url;
    ASSERT_TRUE(url.parse("file:///tmp/page.html"));
    EXPECT_TRUE(url.isAbsoluteFileURL());
    url.setParameter("Authorization", "secret"); // never on file URLs
    EXPECT_TRUE(url.getParameters().empty());
    url.addQueryItem("a=1", false);
    EXPECT_EQ(url.toString(), "file:///tmp/page.html?a=1");

    // With the switch off, query items and the fragment are dropped silently, and the address
    // keeps its plain form.
    VRN::URL::setAllowQueryOnFileURLs(false);
    VRN::URL other;
    other.parse("file:///tmp/page.html");
    other.addQueryItem("a=1", false);
    other.addQueryParameter("b", "2", false);
    other.setFragment("f");
    EXPECT_EQ(other.toString(), "file:///tmp/page.html");
}

TEST_F(URLTest, ParametersDoNotTouchTheText)
{
    VRN::URL url;
    url.parse("https://host/a");
    const std::string& built = url.toString();
    url.setParameter("User-Agent", "Kestrevale");
    url.setParameter("X-Token", "1");
    // Setting a name again replaces its value, so three calls leave two entries.
    url.setParameter("X-Token", "2");
    EXPECT_EQ(built, "https://host/a");
    EXPECT_EQ(url.getParameters().at("X-Token"), "2");
    EXPECT_EQ(url.getParameters().size(), 2u);

    VRN::URL copy(url);
    EXPECT_EQ(copy, url);
    EXPECT_EQ(copy.toString(), "https://host/a");
    EXPECT_EQ(copy.getParameters().size(), 2u);
    // Carries no parameters while url has two, and both still compare equal: parameters do not
    // take part in the comparison.
    VRN::URL differentHeaders;
    differentHeaders.parse("https://host/a");
    EXPECT_EQ(differentHeaders, url);
}

TEST_F(URLTest, BaseURLs)
{
    VRN::URL base;
    // Joining drops the base's query and fragment and inserts no slash: "/data" and "x" give
    // "/datax". The base has to bring its own separator, as "/data/" does below.
    base.parse("file:///data?x=1#f");
    VRN::URL joined;
    joined.initWithBaseURL(base, "x");
    EXPECT_EQ(joined.getPath(), "/datax");
    EXPECT_EQ(joined.toString(), "file:///datax");
    base.parse("file:///data/");
    joined.initWithBaseURL(base, "x");
    EXPECT_EQ(joined.getPath(), "/data/x");
}

TEST_F(URLTest, PathPieces)
{
    VRN::URL url;
    url.parse("http://host/dir/file.tar.gz");
    EXPECT_EQ(url.getPathExtension(), "gz");
    // With nothing after the host, ".com" is not an extension and there is no last component.
    url.parse("http://host.com");
    EXPECT_EQ(url.getPathExtension(), "");
    EXPECT_EQ(url.getLastPathComponent(), "");
    url.parse("http://host/dir.d/file");
    EXPECT_EQ(url.getPathExtension(), "");
}

TEST_F(URLTest, Escape)
{
    // Even "~" and "/" are escaped, so a whole path must not be passed through here if its slashes
    // are to survive.
    EXPECT_EQ(VRN::URL::escape("a b~c/d&e=f"), "a%20b%7Ec%2Fd%26e%3Df");
    EXPECT_EQ(VRN::URL::escape("Az09-._"), "Az09-._");
    EXPECT_EQ(VRN::URL::escape("\n"), "%0A");
    EXPECT_EQ(VRN::URL::escape("\xc3\xa9"), "%C3%A9");           // two bytes
    EXPECT_EQ(VRN::URL::escape("\xe2\x80\x9c"), "%E2%80%9C");    // three bytes
    EXPECT_EQ(VRN::URL::escape("x\xf0\x9f\x98\x80y"), "x%F0%9F%98%80y"); // four bytes are kept
    EXPECT_EQ(VRN::URL::escape("\xc3x"), "");                    // broken pair: both dropped
    // The literal is split in two because "\x80a" would be read as one hexadecimal escape.
    EXPECT_EQ(VRN::URL::escape("\x80" "a"), "a");                // stray continuation byte
    EXPECT_EQ(VRN::URL::escape("a\xe2\x80"), "a");               // cut short by the end
    EXPECT_EQ(VRN::URL::escape("a\xf0\x9f"), "a");
    EXPECT_EQ(VRN::URL::escape(std::string("a\0b", 3)), "a");    // stops at a zero byte
}

TEST_F(URLTest, LocalPathConversions)
{
    // The "#" has to be escaped or it would start a fragment and cut the file name. Slashes stay,
    // unlike in URL::escape.
    EXPECT_EQ(VRN::pathToFileURL("/home/u/My Games/save#1.bin"), "file:///home/u/My%20Games/save%231.bin");
    EXPECT_EQ(VRN::fileURLToPath("file:///home/u/My%20Games/save%231.bin"), "/home/u/My Games/save#1.bin");
    // An empty host and "localhost" both mean this machine; a different host has no local path.
    EXPECT_EQ(VRN::fileURLToPath("file://localhost/etc/hosts"), "/etc/hosts");
    EXPECT_EQ(VRN::fileURLToPath("file://otherhost/etc/hosts"), "");
    EXPECT_EQ(VRN::fileURLToPath("http://host/etc/hosts"), "");
    // An unfinished escape and an encoded zero byte are refused. The latter would end the path
    // early in C functions.
    EXPECT_EQ(VRN::fileURLToPath("file:///a%2"), "");
    EXPECT_EQ(VRN::fileURLToPath("file:///a%00b"), "");
    EXPECT_EQ(VRN::pathToFileURL("relative/path"), "");
    EXPECT_EQ(VRN::pathToFileURL("http://already/url"), "");

    VRN::URL url;
    ASSERT_TRUE(url.initWithFilePath("/data/KVDataModel.bundle/GameBox-1.protoxml"));
    EXPECT_TRUE(url.isAbsoluteFileURL());
    EXPECT_EQ(url.getPathExtension(), "protoxml");
    EXPECT_EQ(url.toLocalPath(), "/data/KVDataModel.bundle/GameBox-1.protoxml");
    EXPECT_FALSE(url.initWithFilePath(""));

    VRN::URL web;
    web.parse("https://host/x");
    EXPECT_EQ(web.toLocalPath(), "");

    // A path too long to convert gives no URL.
    VRN::URL tooLong;
    // The 5001 characters are beyond Linux's PATH_MAX of 4096.
    EXPECT_FALSE(tooLong.initWithFilePath("/" + std::string(5000, 'a')));
    EXPECT_EQ(VRN::pathToFileURL("/" + std::string(5000, 'a')), "");
}

} // namespace
