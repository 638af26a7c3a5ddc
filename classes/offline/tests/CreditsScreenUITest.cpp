// The credits screen under a private X server, driven with xdotool: its
// page is longer than its view, and the wheel, a drag and the arrow keys
// each bring its last heading into view beside a scroll bar.
#include "GroundfloorTestSupport.h"

#include "kvapp/ProgramNodeLoaders.h"
#include "kvoffline/CreditsScreen.h"

#include "groundfloor/ScreenFocusController.h"
#include "gxext/focus/FocusEngine.h"
#include "gxplatform/WebViewHost.h"

#include <cstdlib>
#include <vector>

using namespace gftest;

namespace {

// Searches depth first, the given node included, and returns the first match in child order. The
// null test also covers children that are not nodes, since their cast yields null.
gx::extension::GXWebView* findWebView(gx::GXNode* node)
{
    if (!node)
        return nullptr;
    if (auto* view = dynamic_cast<gx::extension::GXWebView*>(node))
        return view;
    if (gx::GXArray* children = node->getChildren())
        for (gx::GXObject* child : *children)
            if (auto* found = findWebView(dynamic_cast<gx::GXNode*>(child)))
                return found;
    return nullptr;
}

// Needs a view whose implementation is a WebViewWebkit with a host: neither pointer is tested
// before it is dereferenced.
gx::extension::WebViewHost& hostOf(gx::extension::GXWebView* view)
{
    return *dynamic_cast<gx::extension::WebViewWebkit*>(view->getImpl())->host();
}

// The page rows of the headings' rules (2 px lines in the headings' colour
// across most of the page), found by stepping the view through the page.
std::vector<int> headingRules(gx::extension::WebViewHost& host)
{
    std::vector<int> rules;
    // Steps of half a view make neighbouring views overlap: at a height of 400 the offsets are 0,
    // 200, 400 and so on.
    for (int offset = 0;; offset += host.height() / 2) {
        host.scrollTo(offset);
        const auto& p = host.pixels();
        for (int y = 0; y < host.height(); ++y) {
            int count = 0;
            for (int x = 0; x < host.width(); ++x) {
                // Pixels lie row by row without padding, four bytes each, with red, green and blue
                // first.
                const std::uint8_t* px = &p[(static_cast<size_t>(y) * host.width() + x) * 4];
                // #8A6A3D, the credits' heading colour.
                count += std::abs(px[0] - 0x8A) < 10 && std::abs(px[1] - 0x6A) < 10 && std::abs(px[2] - 0x3D) < 10;
            }
            // Uses the offset the host reports, not the one asked for, as the last step may ask
            // for more than the page can scroll.
            const int row = host.scrollOffset() + y;
            // Asking for over half the width keeps heading letters out. The margin of 4 drops a
            // rule's second line and repeats from overlapping views: a rule on rows 300 and 301 is
            // stored as 300, and meeting 300 again in the next view adds nothing.
            if (count > host.width() / 2 && (rules.empty() || row > rules.back() + 4))
                rules.push_back(row);
        }
        // Tested after the scan, so the bottom view is read too, and a page that fits its view is
        // scanned once.
        if (host.scrollOffset() >= host.maxScrollOffset())
            break;
    }
    // Back to the top, where the test expects the last heading to be still out of view.
    host.scrollTo(0);
    return rules;
}

} // namespace

class CreditsScreenUITest : public WindowFrameworkTest {
protected:
    void SetUp() override
    {
        WindowFrameworkTest::SetUp();
        kvapp::registerProgramNodeLoaders(gx::extension::GXNodeLoaderLibrary::sharedGXNodeLoaderLibrary());
    }

    // As a fixture member this outlives the test body, so the keyboard focus installed there is
    // removed before this reference is dropped.
    gx::GXObjectPtr<kvapp::CreditsScreen> screen;
};

TEST_F(CreditsScreenUITest, TheLastHeadingComesIntoViewByWheelDragAndKeys)
{
    // The program's keyboard focus, as the application installs it.
    struct Focus {
        Focus() { gx::extension::installFocusNavigation(); }
        // Runs on early returns from failed ASSERT checks as well.
        ~Focus() { gx::extension::uninstallFocusNavigation(); }
    } keyboard;
    screen = kvapp::CreditsScreen::create();
    director->runWithScene(screen.get());
    view->show();
    gx::extension::GXWebView* page = nullptr;
    // Waits for the node, its visibility, the right address and a laid-out height together; the
    // later scroll and pixel readings depend on all of them.
    ASSERT_TRUE(pumpUntil([&] {
        page = findWebView(screen.get());
        if (!page || !page->isVisible())
            return false;
        const auto& host = hostOf(page);
        return host.isVisible() && host.currentURL().find("credits.html") != std::string::npos &&
               host.contentHeight() > 0;
    })) << "the credits never showed";
    pump(3);
    auto& host = hostOf(page);
    ASSERT_GT(host.maxScrollOffset(), 0) << "the page fits its view: nothing to scroll";
    UIRect thumb;
    EXPECT_TRUE(waitForRect("scrollThumb", &thumb)) << "no scroll bar beside the page";

    const std::vector<int> rules = headingRules(host);
    // Must stop the test on failure, because the lambdas below call rules.back(), which needs a
    // non-empty list.
    ASSERT_EQ(rules.size(), 5u) << "Game, Fonts, Libraries, Tools and Thanks";
    // The heading's text stands above its rule, within a line of 20 px type.
    const int text = static_cast<int>(30 * host.zoom());
    // True when both the heading's text and its rule are inside the view. With a rule at row 1500,
    // zoom 1 and a height of 400, that holds for offsets 1101 to 1470.
    auto lastHeadingShown = [&] {
        return rules.back() - text >= host.scrollOffset() && rules.back() < host.scrollOffset() + host.height();
    };
    auto progress = [&] {
        return "at " + std::to_string(host.scrollOffset()) + " of " + std::to_string(host.maxScrollOffset()) +
               ", the last rule at " + std::to_string(rules.back());
    };
    ASSERT_FALSE(lastHeadingShown()) << "already in view at the top";
    const int cx = host.x() + host.width() / 2;
    const int top = host.y() + 30, bottom = host.y() + host.height() - 30;

    // X reports a wheel step down as a click of button 5; the pointer is first placed over the
    // page so that the page receives it.
    xdotool("mousemove --window %1 " + std::to_string(cx) + " " + std::to_string(bottom) +
            " click --repeat 80 --delay 10 5");
    EXPECT_TRUE(pumpUntil(lastHeadingShown)) << "wheel: " << progress();

    // Each way of scrolling starts from the top, so none passes on the progress of the one before.
    host.scrollTo(0);
    // One drag travels the view's height less 60 pixels, 340 for a height of 400, so it is
    // repeated until the heading shows, twelve times at most.
    for (int drag = 0; drag < 12 && !lastHeadingShown(); ++drag) {
        xdotool("mousemove --window %1 " + std::to_string(cx) + " " + std::to_string(bottom) +
                " mousedown 1 mousemove --window %1 " + std::to_string(cx) + " " + std::to_string((top + bottom) / 2) +
                " mousemove --window %1 " + std::to_string(cx) + " " + std::to_string(top) + " mouseup 1");
        pump(3);
    }
    EXPECT_TRUE(lastHeadingShown()) << "drag: " << progress();

    host.scrollTo(0);
    auto* focus = gx::extension::focusNavigationEngine();
    ASSERT_NE(focus, nullptr);
    // Focus is checked before each Tab, so the walk stops on the page instead of stepping past it.
    for (int tab = 0; tab < 20 && focus->getFocusedNode() != page; ++tab) {
        xdotool("key Tab");
        pump(2);
    }
    ASSERT_EQ(focus->getFocusedNode(), page) << "Tab never reached the page";
    // Stops at the first press that shows the heading; the limit of 200 ends the loop if the keys
    // do not scroll.
    for (int press = 0; press < 200 && !lastHeadingShown(); ++press) {
        xdotool("key Down");
        pump(1);
    }
    EXPECT_TRUE(lastHeadingShown()) << "keys: " << progress();
}
