// The web view host on the program's own local pages: loads that finish and
// fail, what is drawn, navigation policy and links opening new windows.
#include <gxplatform/WebViewHost.h>

#include <testsupport/Files.h>
#include <testsupport/Processes.h>
#include <testsupport/Waiting.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

using gx::extension::WebNavigationType;
using gx::extension::WebViewHost;

namespace {

struct Seen {
    int finished = 0;
    std::vector<std::string> failures;
    std::vector<std::pair<std::string, WebNavigationType>> navigations;
    std::vector<std::string> opened;
};

class WebViewHostTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        host = std::make_shared<WebViewHost>(false);
        ASSERT_EQ(host->init(), WebViewHost::kOk);
        host->move(0, 0, 320, 240);
        host->setPageLoadedCallback([this] { ++seen.finished; });
        host->setLoadFailedCallback([this](const std::string& d) { seen.failures.push_back(d); });
        host->setNavigationCallback([this](const std::string& url, WebNavigationType type) {
            seen.navigations.emplace_back(url, type);
            return allowNavigation;
        });
        host->setExternalOpener([this](const std::string& url) {
            seen.opened.push_back(url);
            return true;
        });
    }

    std::string page(const std::string& name, const std::string& html)
    {
        testsupport::writeFile(dir.file(name), html);
        return "file://" + dir.file(name);
    }

    // A list of 40 lines in a view of 200 x 240 at zoom 1.
    void loadLongList()
    {
        std::string items;
        for (int i = 0; i < 40; ++i)
            items += "<li>gypsy jugglers " + std::to_string(i) + "</li>";
        host->move(0, 0, 200, 240, 1.0f);
        host->loadURL(page("list.html",
                           "<html><body style=\"margin:0\"><ul style=\"margin:0\">" + items + "</ul></body></html>"));
    }

    // RGBA of a pixel of the drawn page.
    std::array<int, 3> rgb(int x, int y) const
    {
        const auto& p = host->pixels();
        const size_t at = (static_cast<size_t>(y) * host->width() + x) * 4;
        return {p[at], p[at + 1], p[at + 2]};
    }

    testsupport::TempDir dir;
    std::shared_ptr<WebViewHost> host;
    Seen seen;
    bool allowNavigation = true;
};

const char* const kBoxPage = R"(<html><body style="margin:0">
<div style="position:absolute; left:20px; top:30px; width:50px; height:40px; background-color:#ff0000"></div>
<p style="margin:0; padding-top:100px">Hello from a local page</p>
</body></html>)";

TEST_F(WebViewHostTest, LocalPageLoadsReportsFinishedAndIsDrawn)
{
    const std::string url = page("box.html", kBoxPage);
    EXPECT_EQ(host->loadURL(url), WebViewHost::kOk);
    EXPECT_EQ(seen.finished, 1);
    EXPECT_TRUE(seen.failures.empty());
    EXPECT_EQ(host->currentURL(), url);
    ASSERT_EQ(host->pixels().size(), 320u * 240 * 4);
    EXPECT_EQ(rgb(40, 50), (std::array<int, 3>{255, 0, 0}));     // inside the box
    EXPECT_EQ(rgb(10, 10), (std::array<int, 3>{255, 255, 255})); // outside it
    // The text line below the box has dark glyph pixels.
    int dark = 0;
    for (int y = 100; y < 125; ++y) {
        for (int x = 0; x < 320; ++x)
            dark += rgb(x, y)[0] < 128;
    }
    EXPECT_GT(dark, 50);
}

TEST_F(WebViewHostTest, MissingOrForeignPagesReportFailedAndKeepThePageShown)
{
    host->loadURL(page("box.html", kBoxPage));
    const auto before = host->pixels();
    struct Case {
        std::string url;
        std::string mentions;
    };
    for (const Case& c : {Case{"file://" + dir.file("missing.html"), "missing.html"},
                          Case{"https://example.org/page.html", "https://example.org/page.html"},
                          Case{"www.example.org", "http://www.example.org"}}) {
        seen.failures.clear();
        host->loadURL(c.url);
        ASSERT_EQ(seen.failures.size(), 1u) << c.url;
        EXPECT_NE(seen.failures[0].find(c.mentions), std::string::npos) << seen.failures[0];
    }
    EXPECT_EQ(seen.finished, 1);
    EXPECT_EQ(host->pixels(), before);
}

TEST_F(WebViewHostTest, EveryLoadAsksTheNavigationPolicy)
{
    const std::string url = page("box.html", kBoxPage);
    allowNavigation = false;
    host->loadURL(url);
    EXPECT_EQ(seen.finished, 0);
    EXPECT_TRUE(seen.failures.empty());
    host->loadURL("localhost/start");
    ASSERT_EQ(seen.navigations.size(), 2u);
    EXPECT_EQ(seen.navigations[0], std::make_pair(url, WebNavigationType::Other));
    EXPECT_EQ(seen.navigations[1].first, "http://localhost/start");
}

const char* const kLinkPage = R"html(<html><body style="margin:0; font-size:20px">
<div style="height:30px"><a href="next.html">next page</a></div>
<div style="height:30px"><a href="https://example.org/news?a=1;b=$(x)" target="_blank">news</a></div>
</body></html>)html";

TEST_F(WebViewHostTest, LinkClicksNavigateWhenAllowedAndNewWindowsGoOutside)
{
    page("next.html", "<html><body>next</body></html>");
    const std::string url = page("links.html", kLinkPage);
    host->loadURL(url);
    seen.navigations.clear();

    host->click(10, 45); // the new-window link
    EXPECT_EQ(seen.opened, std::vector<std::string>{"https://example.org/news?a=1;b=$(x)"});
    EXPECT_TRUE(seen.navigations.empty());
    EXPECT_EQ(host->currentURL(), url);

    allowNavigation = false;
    host->click(10, 12);
    ASSERT_EQ(seen.navigations.size(), 1u);
    EXPECT_EQ(seen.navigations[0].first, "file://" + dir.file("next.html"));
    EXPECT_EQ(seen.navigations[0].second, WebNavigationType::LinkClicked);
    EXPECT_EQ(host->currentURL(), url);

    allowNavigation = true;
    host->click(10, 12);
    EXPECT_EQ(host->currentURL(), "file://" + dir.file("next.html"));
    EXPECT_EQ(seen.finished, 2);
}

TEST_F(WebViewHostTest, HtmlTextLoadsWithoutAUrl)
{
    host->loadHTMLString("<body style='margin:0;background-color:#00ff00'>x</body>");
    EXPECT_EQ(seen.finished, 1);
    EXPECT_EQ(rgb(300, 200), (std::array<int, 3>{0, 255, 0}));
}

// Thirty bands of 40 rows, red and blue in turn, the last one a link; the
// page is 1200 rows tall in a view of 240.
std::string bandsPage()
{
    std::string html = "<html><body style=\"margin:0\">";
    for (int i = 0; i < 30; ++i) {
        const char* colour = i % 2 ? "#0000ff" : "#ff0000";
        html += "<div id=\"band" + std::to_string(i) + "\" style=\"height:40px; background-color:" + colour + "\">";
        if (i == 29)
            html += "<a href=\"next.html\">last</a>";
        html += "</div>";
    }
    return html + "</body></html>";
}

TEST_F(WebViewHostTest, ATallPageScrollsBetweenItsTopAndItsLastViewAndClicksFollowIt)
{
    page("next.html", "<html><body>next</body></html>");
    const std::string url = page("bands.html", bandsPage());
    host->loadURL(url);
    ASSERT_EQ(host->contentHeight(), 1200);
    EXPECT_EQ(host->maxScrollOffset(), 960);
    EXPECT_EQ(host->scrollOffset(), 0);
    const std::array<int, 3> red{255, 0, 0}, blue{0, 0, 255};
    EXPECT_EQ(rgb(5, 5), red);

    struct Step {
        int by, moved, offset;
        std::array<int, 3> top; // colour of the view's first row
    } steps[] = {{40, 40, 40, blue},      {-50, -40, 0, red}, {-10, 0, 0, red},
                 {100000, 960, 960, red}, {10, 0, 960, red},  {-941, -941, 19, red}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.by);
        EXPECT_EQ(host->scrollBy(s.by), s.moved);
        EXPECT_EQ(host->scrollOffset(), s.offset);
        EXPECT_EQ(rgb(5, 0), s.top);
    }

    // The thumb: 240 × 240 / 1200 = 48 rows, from the top to the bottom of the view.
    int top = -1, length = -1;
    host->scrollTo(0);
    ASSERT_TRUE(host->scrollThumb(top, length));
    EXPECT_EQ(top, 0);
    EXPECT_EQ(length, 48);
    host->scrollTo(480);
    ASSERT_TRUE(host->scrollThumb(top, length));
    EXPECT_EQ(top, 96);
    EXPECT_EQ(host->offsetForThumbTop(192), 960);
    EXPECT_EQ(host->offsetForThumbTop(-5), 0);

    // The link at the end is where the scrolled page shows it.
    host->scrollTo(host->maxScrollOffset());
    host->click(10, 205); // the link's line at the top of the last band
    EXPECT_EQ(host->currentURL(), "file://" + dir.file("next.html"));
    EXPECT_EQ(host->scrollOffset(), 0) << "a new page starts at its top";
    EXPECT_FALSE(host->scrollThumb(top, length)) << "a page that fits has no thumb";
}

// A long list without a margin under it (a table of contents): scrolled to
// its end, its last entry stands whole above the view's bottom edge, with
// room for the focus ring drawn along that edge.
TEST_F(WebViewHostTest, TheLastLineOfALongPageStandsClearOfTheViewsBottom)
{
    std::string items;
    for (int i = 0; i < 40; ++i)
        items += "<li>gypsy jugglers " + std::to_string(i) + "</li>";
    host->loadURL(
        page("list.html", "<html><body style=\"margin:0\"><ul style=\"margin:0\">" + items + "</ul></body></html>"));
    ASSERT_GT(host->maxScrollOffset(), 0);
    host->scrollTo(host->maxScrollOffset());
    auto inked = [&](int row) {
        for (int x = 0; x < host->width(); ++x)
            if (rgb(x, row)[0] < 128)
                return true;
        return false;
    };
    int lastInked = -1;
    for (int row = 0; row < host->height(); ++row)
        if (inked(row))
            lastInked = row;
    ASSERT_GT(lastInked, host->height() / 2) << "the last entry is not at the bottom";
    EXPECT_LE(lastInked, host->height() - 8) << "the last entry runs into the view's bottom edge";
}

TEST_F(WebViewHostTest, AFragmentBringsItsElementIntoViewAndAnUnknownOneChangesNothing)
{
    const std::string url = page("bands.html", bandsPage());
    struct Case {
        std::string fragment;
        bool scrolled;
    } cases[] = {{"#band25", true}, {"#band2", false}, {"#nowhere", false}, {"", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fragment);
        host->loadURL(url + c.fragment);
        EXPECT_EQ(host->scrollOffset() > 0, c.scrolled);
        if (c.scrolled) {
            EXPECT_LE(host->scrollOffset(), 25 * 40);
            EXPECT_GE(host->scrollOffset() + 240, 26 * 40) << "band 25 lies in the view";
        }
    }
}

// A paragraph of black words in lines of 20 rows at zoom 1, on white.
std::string wordsPage()
{
    std::string html = "<html><body style=\"margin:0 10px; font-size:16px; line-height:20px; color:#000000\"><p "
                       "style=\"margin:0\">";
    for (int i = 0; i < 60; ++i)
        html += "bold word ";
    return html + "</p></body></html>";
}

// The rows of the drawn page holding ink (dark pixels), grouped into lines [top, bottom).
std::vector<std::pair<int, int>> inkLines(const WebViewHost& host, int fromX = 0, int toX = -1)
{
    std::vector<std::pair<int, int>> lines;
    const auto& p = host.pixels();
    toX = toX < 0 ? host.width() : toX;
    for (int y = 0; y < host.height(); ++y) {
        bool ink = false;
        for (int x = fromX; x < toX && !ink; ++x)
            ink = p[(static_cast<size_t>(y) * host.width() + x) * 4] < 128;
        if (ink && !lines.empty() && lines.back().second == y)
            lines.back().second = y + 1;
        else if (ink)
            lines.emplace_back(y, y + 1);
    }
    return lines;
}

// How many rows, from the first with ink to the last, the ink of a few
// columns spans within one line of the page.
int inkHeight(const WebViewHost& host, int fromX, int toX, int top, int bottom)
{
    const auto& p = host.pixels();
    int first = -1, last = -1;
    for (int y = std::max(0, top); y < std::min(bottom, host.height()); ++y)
        for (int x = std::max(0, fromX); x < std::min(toX, host.width()); ++x)
            if (p[(static_cast<size_t>(y) * host.width() + x) * 4] < 128) {
                first = first < 0 ? y : first;
                last = y;
            }
    return first < 0 ? 0 : last - first + 1;
}

// The rightmost column with ink between two rows; -1 when none.
int lastInkColumn(const WebViewHost& host, int top, int bottom)
{
    const auto& p = host.pixels();
    for (int x = host.width() - 1; x >= 0; --x)
        for (int y = top; y < bottom; ++y)
            if (p[(static_cast<size_t>(y) * host.width() + x) * 4] < 128)
                return x;
    return -1;
}

// The gaps between the words of a line: runs of columns without ink, at
// least `wide` columns, between the line's first and last ink.
int wordGaps(const WebViewHost& host, int top, int bottom, int wide)
{
    int gaps = 0, run = 0;
    bool inked = false;
    for (int x = 0; x < host.width(); ++x) {
        const bool ink = inkHeight(host, x, x + 1, top, bottom) > 0;
        if (ink) {
            gaps += inked && run >= wide;
            inked = true;
            run = 0;
        } else {
            ++run;
        }
    }
    return gaps;
}

// The page is laid out in units of the view (points) and drawn at its
// pixels: twice the pixels at zoom 2 show the same lines twice as large.
TEST_F(WebViewHostTest, AZoomedViewShowsTheSameLinesAtItsPixels)
{
    const std::string url = page("words.html", wordsPage());
    host->move(0, 0, 200, 1000, 1.0f);
    host->loadURL(url);
    const auto plain = inkLines(*host);
    const int plainHeight = host->contentHeight();
    host->move(0, 0, 400, 2000, 2.0f);
    EXPECT_EQ(host->zoom(), 2.0f);
    const auto zoomed = inkLines(*host);
    ASSERT_GT(plain.size(), 5u);
    ASSERT_EQ(zoomed.size(), plain.size()) << "the same number of lines";
    EXPECT_EQ(host->contentHeight(), 2 * plainHeight);
    for (std::size_t i = 0; i < plain.size(); ++i) {
        EXPECT_NEAR(zoomed[i].first, 2 * plain[i].first, 3) << "line " << i;
        EXPECT_NEAR(zoomed[i].second - zoomed[i].first, 2 * (plain[i].second - plain[i].first), 4) << "line " << i;
    }
    // Smaller or larger, the words of a line keep the spaces between them
    // (a space is some 5 units wide, the room between letters 1 or 2).
    const int gaps = wordGaps(*host, zoomed[0].first, zoomed[0].second, 7);
    host->move(0, 0, 200, 1000, 1.0f);
    EXPECT_EQ(wordGaps(*host, plain[0].first, plain[0].second, 4), gaps);
    EXPECT_GE(gaps, 3);
    host->move(0, 0, 150, 750, 0.75f);
    const auto small = inkLines(*host);
    ASSERT_EQ(small.size(), plain.size());
    EXPECT_EQ(wordGaps(*host, small[0].first, small[0].second, 3), gaps);
    host->move(0, 0, 400, 2000, 2.0f);

    // A click lands where the zoomed page shows its link.
    page("next.html", "<html><body>next</body></html>");
    host->loadURL(page("link.html", "<html><body style=\"margin:0\"><div style=\"height:100px\"></div>"
                                    "<a href=\"next.html\">go</a></body></html>"));
    host->click(10, 2 * 100 + 10);
    EXPECT_EQ(host->currentURL(), "file://" + dir.file("next.html"));
}

// Short pages draw only whole lines; where the text goes on below the view,
// the last line drawn ends in an ellipsis, a mark low on the line where a
// letter with an ascender ended it before.
TEST_F(WebViewHostTest, AShortPageShowsWholeLinesEndingInAnEllipsisWhereTheTextGoesOn)
{
    host->move(0, 0, 200, 110); // five lines and a half
    host->loadURL(page("words.html", wordsPage()));
    const auto cut = inkLines(*host);
    ASSERT_FALSE(cut.empty());
    EXPECT_GT(cut.back().second, 100) << "without whole lines the sixth line shows cut";

    host->setWholeLines(true);
    const auto whole = inkLines(*host);
    ASSERT_EQ(whole.size(), 5u);
    EXPECT_LE(whole.back().second, 100) << "no ink below the fifth line";
    // The fifth line ends in three dots on the baseline, no taller than a few rows.
    const int end = lastInkColumn(*host, 80, 100);
    ASSERT_GT(end, 0);
    const int mark = inkHeight(*host, end - 2, end + 1, 80, 100);
    EXPECT_GT(mark, 0);
    EXPECT_LE(mark, 4) << "the line ends in a tall letter, not an ellipsis";
    // The lines above end as before, with the d of "word".
    const int fourth = lastInkColumn(*host, 60, 80);
    EXPECT_GE(inkHeight(*host, fourth - 1, fourth + 1, 60, 80), 9);

    // Scrolled to its end the text stops there: whole lines, no ellipsis.
    host->scrollTo(host->maxScrollOffset());
    const auto last = inkLines(*host);
    ASSERT_FALSE(last.empty());
    EXPECT_GE(last.front().second - last.front().first, 10) << "the first line shown is whole";
    const int tail = lastInkColumn(*host, last.back().first, last.back().second);
    EXPECT_GE(inkHeight(*host, tail - 1, tail + 1, last.back().first, last.back().second), 9)
        << "the text's own last letter ends it";
    // The margin below the last line is no reason to scroll.
    host->move(0, 0, 200, 2000);
    int top = 0, length = 0;
    EXPECT_FALSE(host->scrollThumb(top, length));
}

// A focused view pulses: its window rectangle, and with it the zoom, grows
// and shrinks by a few per cent. The page keeps the part shown in view, and
// a page shown to its end stays at its end, its last line whole.
TEST_F(WebViewHostTest, AZoomThatChangesKeepsThePartShownAndThePagesEnd)
{
    loadLongList();
    ASSERT_GT(host->maxScrollOffset(), 400);
    auto lastInkRow = [&] {
        int last = -1;
        for (int row = 0; row < host->height(); ++row)
            for (int x = 0; x < host->width(); ++x)
                if (rgb(x, row)[0] < 128) {
                    last = row;
                    break;
                }
        return last;
    };
    host->scrollTo(host->maxScrollOffset());
    const int gap = host->height() - lastInkRow();
    struct Zoom {
        float zoom;
    } zooms[] = {{1.05f}, {1.02f}, {1.0f}, {0.96f}, {1.05f}};
    for (const Zoom& z : zooms) {
        SCOPED_TRACE(z.zoom);
        host->move(0, 0, int(200 * z.zoom), int(240 * z.zoom), z.zoom);
        EXPECT_EQ(host->scrollOffset(), host->maxScrollOffset()) << "the page left its end";
        EXPECT_NEAR(host->height() - lastInkRow(), gap * z.zoom, 3) << "the last line is not whole";
    }
    host->move(0, 0, 200, 240, 1.0f);
    host->scrollTo(200);
    host->move(0, 0, 210, 252, 1.05f);
    EXPECT_EQ(host->scrollOffset(), 210) << "the part shown moved";
}

// A pulse is many small zoom changes, frame after frame: however many, the
// page shown partway down stays where it was, not a row off for each.
TEST_F(WebViewHostTest, APageShownPartwayDownStaysThroughAPulsesManyZooms)
{
    loadLongList();
    ASSERT_GT(host->maxScrollOffset(), 400);
    host->scrollTo(201);
    ASSERT_EQ(host->scrollOffset(), 201);
    const double pi = 3.14159265358979;
    for (int frame = 1; frame <= 300; ++frame) {
        const float zoom = static_cast<float>(1 + 0.025 * (1 - std::cos(2 * pi * frame / 37.0)));
        host->move(0, 0, int(200 * zoom), int(240 * zoom), zoom);
        EXPECT_NEAR(host->scrollOffset(), 201 * zoom, 1) << "frame " << frame;
    }
    host->move(0, 0, 200, 240, 1.0f);
    EXPECT_EQ(host->scrollOffset(), 201) << "the pulse moved the page";
}

TEST(WebViewHost, NeedsSharedOwnershipAndInit)
{
    WebViewHost loose(true);
    EXPECT_THROW(loose.init(), std::bad_weak_ptr);
    auto host = std::make_shared<WebViewHost>(true);
    EXPECT_EQ(host->loadURL("file:///nothing"), WebViewHost::kNotInitialised);
    int loaded = 0;
    host->init();
    host->setPageLoadedCallback([&] { ++loaded; });
    host->loadHTMLString("<p>hi</p>");
    EXPECT_EQ(loaded, 1);
    host->move(5, 6, 70, 80);
    EXPECT_EQ(host->pixels().size(), 70u * 80 * 4);
    host->show();
    EXPECT_TRUE(host->isVisible());
    host->hide();
    EXPECT_FALSE(host->isVisible());
}

TEST(WebViewHost, BrowserOpensOnlyWebUrlsAsOneArgument)
{
    testsupport::TempDir dir;
    // A stand-in for xdg-open that writes down its arguments.
    const std::string log = dir.file("args");
    testsupport::writeFile(dir.file("xdg-open"),
                           "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '" + log + "'; done\n");
    ASSERT_EQ(testsupport::runCommand("chmod +x '" + dir.file("xdg-open") + "'"), 0);
    const std::string oldPath = getenv("PATH") ? getenv("PATH") : "";
    setenv("PATH", (dir.path() + ":" + oldPath).c_str(), 1);

    for (const char* refused :
         {"file:///etc/passwd", "javascript:alert(1)", "ftp://host/x", "http://a b", "https:/x", "HTTP:evil", ""})
        EXPECT_FALSE(WebViewHost::openInBrowser(refused)) << refused;
    const std::string url = "https://example.org/?q=1;touch${IFS}/tmp/x&r=`id`";
    EXPECT_TRUE(WebViewHost::openInBrowser(url));
    EXPECT_TRUE(WebViewHost::openInBrowser("HTTP://example.org/"));
    EXPECT_TRUE(testsupport::waitFor([&] { return testsupport::readFile(log).size() > url.size() + 15; },
                                     std::chrono::seconds(30)));
    // Two start-ups run side by side: either may write first.
    const std::string args = testsupport::readFile(log);
    EXPECT_TRUE(args == url + "\nHTTP://example.org/\n" || args == "HTTP://example.org/\n" + url + "\n") << args;
    setenv("PATH", oldPath.c_str(), 1);
}

} // namespace
