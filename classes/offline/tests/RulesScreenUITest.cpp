// The rules screen under a private X server, clicked with xdotool: the book
// opens onto the game rules, the section buttons switch sections, a TOC link
// opens its page and the TOC follows content links, an https link reaches a
// recording xdg-open, and links never leave the compendium folder nor loop;
// a long list scrolls to its end, and Back leaves the screen.
#include "GroundfloorTestSupport.h"

#include "kvapp/ProgramNodeLoaders.h"
#include "kvoffline/RulesScreen.h"

#include "groundfloor/FrameworkConstants.h"
#include "groundfloor/ScreenFocusController.h"
#include "gxext/focus/FocusEngine.h"
#include "gxplatform/WebViewHost.h"

#include "gx/GXStringPool.h"

#include "testsupport/Files.h"
#include "testsupport/Waiting.h"

#include <VRN/NotificationCenter.h>

#include <cstdlib>
#include <fstream>
#include <map>

using namespace gftest;
using kvapp::RulesController;

namespace {

// A picture of where the links of a page are: rows of the link colour, grouped into lines.
struct LinkLine {
    int x = 0, y = 0;
};

std::vector<LinkLine> linkLines(const gx::extension::WebViewHost& host)
{
    const auto& px = host.pixels();
    std::vector<LinkLine> lines;
    int lastRow = -10;
    for (int y = 0; y < host.height(); ++y) {
        for (int x = 0; x < host.width(); ++x) {
            const std::uint8_t* p = &px[(static_cast<size_t>(y) * host.width() + x) * 4];
            // The pages' link colour #7A3B12, with room for anti-aliasing.
            if (std::abs(p[0] - 0x7A) < 12 && std::abs(p[1] - 0x3B) < 12 && std::abs(p[2] - 0x12) < 12) {
                if (y > lastRow + 3)
                    lines.push_back({x + 2, y + 4});
                lastRow = y;
                break;
            }
        }
    }
    return lines;
}

gx::extension::WebViewHost& rulesHostOf(gx::extension::GXWebView* view)
{
    return *dynamic_cast<gx::extension::WebViewWebkit*>(view->getImpl())->host();
}

std::string pathEnd(const VRN::URL& url)
{
    const std::string& path = url.getPath();
    const auto slash = path.rfind("/compendium/");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

struct Observed {
    explicit Observed(const std::string& name)
    {
        VRN::NotificationCenter::getInstance().addObserver(this, name,
                                                           [this](void*, const VRN::Notification&) { ++count; });
    }
    ~Observed() { VRN::NotificationCenter::getInstance().removeObserver(this); }
    int count = 0;
};

} // namespace

class RulesScreenUITest : public WindowFrameworkTest {
protected:
    void SetUp() override
    {
        WindowFrameworkTest::SetUp();
        kvapp::registerProgramNodeLoaders(gx::extension::GXNodeLoaderLibrary::sharedGXNodeLoaderLibrary());
    }

    // Runs the rules screen until the browser shows the game rules.
    void openRules()
    {
        Observed entered(gx::extension::constants::EnterAnimationFinished);
        screen = kvapp::RulesScreen::create();
        director->runWithScene(screen.get());
        view->show();
        ASSERT_TRUE(pumpUntil([&] { return entered.count > 0; })) << "the book never opened";
        rules = screen->getRulesController();
        ASSERT_NE(rules, nullptr);
        ASSERT_TRUE(pumpUntil([&] { return shown("kvdm_GoalRule"); }));
    }

    bool shown(const std::string& page)
    {
        auto& content = rulesHostOf(rules->getContentWebView());
        // The hosts are shown (and laid out at the views' size) a frame after the views.
        return rules->getCurrentPage() == page && rules->getContentWebView()->isVisible() &&
               rules->getTOCWebView()->isVisible() && content.isVisible() &&
               rulesHostOf(rules->getTOCWebView()).isVisible() &&
               content.currentURL().find("/" + page + ".html") != std::string::npos;
    }

    // Clicks the n-th link line of a view through the window.
    std::string clickLink(gx::extension::GXWebView* webView, size_t n)
    {
        auto& host = rulesHostOf(webView);
        const auto lines = linkLines(host);
        if (lines.size() <= n) {
            std::map<std::string, int> colours;
            const auto& px = host.pixels();
            for (size_t i = 0; i + 3 < px.size(); i += 4)
                ++colours[std::to_string(px[i]) + "," + std::to_string(px[i + 1]) + "," + std::to_string(px[i + 2])];
            std::string top;
            for (auto& [c, k] : colours)
                if (k > 40)
                    top += c + ":" + std::to_string(k) + " ";
            return "only " + std::to_string(lines.size()) + " link lines; " + std::to_string(host.width()) + "x" +
                   std::to_string(host.height()) + " " + top;
        }
        const int x = host.x() + lines[n].x, y = host.y() + lines[n].y;
        return xdotool("mousemove --window %1 " + std::to_string(x) + " " + std::to_string(y) + " click 1");
    }

    // Clicks a node where a settled UI map puts it: a map written while the
    // browser still lays out (or before its next write) shows it elsewhere.
    void clickNode(const std::string& name)
    {
        ASSERT_TRUE(pumpUntil([&] { return testsupport::uiMapSettled(testsupport::readFile(mapFile)); }))
            << "the screen never settled";
        UIRect rect;
        ASSERT_TRUE(waitForRect(name, &rect)) << name << " is not in the UI map";
        xdotool("mousemove --window %1 " + std::to_string(int(rect.cx())) + " " + std::to_string(int(rect.cy())) +
                " click 1");
    }

    gx::GXObjectPtr<kvapp::RulesScreen> screen;
    RulesController* rules = nullptr;
};

TEST_F(RulesScreenUITest, OpensOnTheGoalRuleWithItsTocEntryAnchored)
{
    openRules();
    EXPECT_EQ(rules->getCurrentSection(), RulesController::kRules);
    EXPECT_EQ(rules->getTOCURL().getFragment(), "Goal");
    EXPECT_EQ(rules->getTOCURL().getQuery(), "Goal");
    EXPECT_EQ(pathEnd(rules->getContentURL()), "compendium/en/kvdm_GoalRule.html");
    EXPECT_EQ(rules->getRootNode()->getParent()->getParent(), screen->getContent()) << "placed in the host";
}

TEST_F(RulesScreenUITest, SectionButtonsSwitchSectionsAndTheRegionsCarryNoAnchor)
{
    openRules();
    clickNode("racesSectionButton");
    ASSERT_TRUE(pumpUntil([&] { return shown("kvdm_AmazonRace"); }));
    EXPECT_EQ(rules->getCurrentSection(), RulesController::kRaces);
    EXPECT_EQ(pathEnd(rules->getTOCURL()), "compendium/en/toc_races.html");
    EXPECT_EQ(rules->getTOCURL().getFragment(), "Amazon");

    clickNode("regionsSectionButton");
    ASSERT_TRUE(pumpUntil([&] { return shown("kvdm_Regions2"); }));
    EXPECT_EQ(pathEnd(rules->getTOCURL()), "compendium/en/kvdm_Regions1.html");
    EXPECT_EQ(rules->getTOCURL().getFragment(), "");
    EXPECT_TRUE(rules->getTOCURL().getQueryItems().empty());
}

TEST_F(RulesScreenUITest, ATocLinkOpensItsPageAndTheTocFollowsContentLinks)
{
    openRules();
    // The rules TOC lists the pages in order: the fifth is the conquest rule.
    std::string out = clickLink(rules->getTOCWebView(), 4);
    ASSERT_TRUE(pumpUntil([&] { return shown("kvdm_ConquestRule"); })) << out;
    EXPECT_EQ(rules->getTOCURL().getFragment(), "Conquest");
    EXPECT_EQ(pathEnd(rules->getContentURL()), "compendium/en/kvdm_ConquestRule.html");

    // The turn page's first link leads to picking a combo; the TOC follows.
    rules->showPage(RulesController::kRules, "kvdm_TurnRule");
    ASSERT_TRUE(pumpUntil([&] { return shown("kvdm_TurnRule"); }));
    out = clickLink(rules->getContentWebView(), 0);
    ASSERT_TRUE(pumpUntil([&] { return shown("kvdm_PickComboRule"); })) << out;
    EXPECT_EQ(rules->getTOCURL().getFragment(), "PickCombo");
    EXPECT_EQ(rules->getCurrentSection(), RulesController::kRules);
}

TEST_F(RulesScreenUITest, AnHttpsLinkGoesToTheUsersBrowserAsOneArgument)
{
    testsupport::TempDir bin;
    const std::string record = bin.file("opened");
    {
        std::ofstream script(bin.file("xdg-open"));
        script << "#!/bin/sh\nprintf '%s|%s\\n' \"$#\" \"$1\" >> '" << record << "'\n";
    }
    std::filesystem::permissions(bin.file("xdg-open"), std::filesystem::perms::owner_all);
    const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", (bin.path() + ":" + oldPath).c_str(), 1);

    openRules();
    rules->showPage(RulesController::kUserGuide, "kvdm_HelpGuide");
    ASSERT_TRUE(pumpUntil([&] { return shown("kvdm_HelpGuide"); }));
    const std::string out = clickLink(rules->getContentWebView(), 0);
    const bool opened = pumpUntil([&] { return std::filesystem::exists(record); }, std::chrono::seconds(30));
    setenv("PATH", oldPath.c_str(), 1);
    ASSERT_TRUE(opened) << out;
    EXPECT_TRUE(testsupport::waitFor(
        [&] { return testsupport::readFile(record) == "1|https://www.vornhale.com/kestrevale/support\n"; },
        std::chrono::seconds(10)))
        << testsupport::readFile(record);
    pump(10);
    EXPECT_TRUE(shown("kvdm_HelpGuide")) << "the content view stays on its page";
}

TEST_F(RulesScreenUITest, LinksNeverLeaveTheCompendiumFolder)
{
    openRules();
    const std::string folder = std::filesystem::path(rules->getContentURL().toLocalPath()).parent_path().string();
    struct Case {
        std::string url;
        bool allowed;
    };
    const std::vector<Case> cases = {
        {"file://" + folder + "/kvdm_SetupRule.html", true},
        {"file://" + folder + "/../en-short/kvdm_AmazonRace.html", false},
        {"file://" + folder + "/%2e%2e/en-short/kvdm_AmazonRace.html", false},
        {"file:///etc/passwd", false},
        {"file://" + folder + "/toc_rules.txt", false},
        {"javascript:alert(1)", false},
        {"ftp://example.org/x.html", false},
    };
    for (const Case& c : cases) {
        VRN::URL url;
        url.parse(c.url);
        EXPECT_EQ(rules->webViewShouldStartLoad(rules->getContentWebView(), url, 0), c.allowed) << c.url;
    }
    // A refused link leaves the page as it was.
    pump(5);
    EXPECT_TRUE(shown("kvdm_GoalRule"));
}

TEST_F(RulesScreenUITest, AnEscapedLinkToAPageUpdatesTheTocOnceAndStops)
{
    openRules();
    const std::string folder = std::filesystem::path(rules->getContentURL().toLocalPath()).parent_path().string();
    auto& content = rulesHostOf(rules->getContentWebView());
    int loads = 0;
    auto* controller = rules;
    content.setPageLoadedCallback([&, controller] {
        ++loads;
        controller->getContentWebView()->showPage(content);
        controller->webViewDidFinishLoad(controller->getContentWebView());
    });
    // As a followed link would: "%52" is "R", a spelling the page name does not have.
    content.loadURL("file://" + folder + "/kvdm_Scoring%52ule.html");
    ASSERT_TRUE(pumpUntil([&] { return shown("kvdm_ScoringRule"); }));
    pump(30);
    EXPECT_EQ(rules->getCurrentPage(), "kvdm_ScoringRule");
    EXPECT_EQ(rules->getTOCURL().getFragment(), "Scoring");
    EXPECT_EQ(loads, 2) << "the link's load and one reload by the browser";

    // A name in other letters is another file: it fails and nothing reloads.
    loads = 0;
    content.loadURL("file://" + folder + "/KVDM_SCORINGRULE.html");
    pump(30);
    EXPECT_EQ(loads, 0);
    EXPECT_EQ(rules->getCurrentPage(), "kvdm_ScoringRule");
}

// The races' list is longer than its view: the wheel, a drag and the arrow
// keys each take it to its last entry, its scroll bar shows, and the last
// entry's link still opens its page.
TEST_F(RulesScreenUITest, TheRacesListReachesItsLastEntryByWheelDragAndKeys)
{
    // The program's keyboard focus, as the application installs it.
    struct Focus {
        Focus() { gx::extension::installFocusNavigation(); }
        ~Focus() { gx::extension::uninstallFocusNavigation(); }
    } keyboard;
    openRules();
    // A click that lands while the browser still settles is lost: click again.
    for (int attempt = 0; attempt < 5 && !shown("kvdm_AmazonRace"); ++attempt) {
        clickNode("racesSectionButton");
        pumpUntil([&] { return shown("kvdm_AmazonRace"); }, std::chrono::seconds(8));
    }
    ASSERT_TRUE(shown("kvdm_AmazonRace")) << "still on " << rules->getCurrentPage();
    gx::extension::GXWebView* toc = rules->getTOCWebView();
    auto& host = rulesHostOf(toc);
    ASSERT_GT(host.maxScrollOffset(), 0) << "the list fits its view: nothing to scroll";
    UIRect thumb;
    EXPECT_TRUE(waitForRect("scrollThumb", &thumb)) << "no scroll bar beside the list";
    const int cx = host.x() + host.width() / 2;
    const int top = host.y() + 30, bottom = host.y() + host.height() - 30;
    auto atEnd = [&] { return host.scrollOffset() == host.maxScrollOffset(); };
    auto progress = [&] {
        return "at " + std::to_string(host.scrollOffset()) + " of " + std::to_string(host.maxScrollOffset());
    };

    xdotool("mousemove --window %1 " + std::to_string(cx) + " " + std::to_string(bottom) +
            " click --repeat 80 --delay 10 5");
    EXPECT_TRUE(pumpUntil(atEnd)) << "wheel: " << progress();

    host.scrollTo(0);
    for (int drag = 0; drag < 12 && !atEnd(); ++drag) {
        xdotool("mousemove --window %1 " + std::to_string(cx) + " " + std::to_string(bottom) +
                " mousedown 1 mousemove --window %1 " + std::to_string(cx) + " " + std::to_string((top + bottom) / 2) +
                " mousemove --window %1 " + std::to_string(cx) + " " + std::to_string(top) + " mouseup 1");
        pump(3);
    }
    EXPECT_TRUE(atEnd()) << "drag: " << progress();

    host.scrollTo(0);
    auto* focus = gx::extension::focusNavigationEngine();
    ASSERT_NE(focus, nullptr);
    for (int tab = 0; tab < 20 && focus->getFocusedNode() != toc; ++tab) {
        xdotool("key Tab");
        pump(2);
    }
    ASSERT_EQ(focus->getFocusedNode(), toc) << "Tab never reached the list";
    for (int press = 0; press < 200 && !atEnd(); ++press) {
        xdotool("key Down");
        pump(1);
    }
    EXPECT_TRUE(atEnd()) << "keys: " << progress();

    // The last link line where the list is now: a lost click may have moved it.
    for (int attempt = 0; attempt < 3 && !shown("kvdm_SlingmenRace"); ++attempt) {
        const auto lines = linkLines(host);
        ASSERT_FALSE(lines.empty());
        xdotool("mousemove --window %1 " + std::to_string(host.x() + lines.back().x) + " " +
                std::to_string(host.y() + lines.back().y) + " click 1");
        pumpUntil([&] { return shown("kvdm_SlingmenRace"); });
    }
    EXPECT_TRUE(shown("kvdm_SlingmenRace")) << "the last entry did not open: on " << rules->getCurrentPage();
}

TEST_F(RulesScreenUITest, TheBackButtonLeavesTheScreen)
{
    openRules();
    UIRect back;
    ASSERT_TRUE(waitForRect("backButton", &back));
    UIRect browser;
    ASSERT_TRUE(waitForRect("TOCWebView", &browser));
    EXPECT_LE(back.y + back.h, browser.y) << "the button sits above the browser";
    clickNode("backButton");
    EXPECT_TRUE(pumpUntil([&] { return director->getRunningScene() != screen.get(); })) << "still on the rules screen";
}

TEST_F(RulesScreenUITest, TheSectionPictureOpensTheSectionsFirstPage)
{
    openRules();
    rules->showPage(RulesController::kRules, "kvdm_ConquestRule");
    ASSERT_TRUE(pumpUntil([&] { return shown("kvdm_ConquestRule"); }));
    clickNode("sectionTitleButton");
    EXPECT_TRUE(pumpUntil([&] { return shown("kvdm_GoalRule"); })) << "still on " << rules->getCurrentPage();
}
