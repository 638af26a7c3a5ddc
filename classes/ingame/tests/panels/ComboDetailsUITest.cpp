// The combo details under a private X server: the modal panel over a game's
// overlay shows the race's and the power's short pages beside their
// pictures, holds the animation queue while open, and its more-info buttons
// (clicked with xdotool at the rectangles of the UI map) open the rules
// panel on the race's or the power's page. The embedded panel keeps loaded
// pages hidden until the picker lets them show; a missing page leaves its
// side with the picture only.
#include "PanelScreenTest.h"

#include "kvapp/ProgramNodeLoaders.h"
#include "kvingame/panels/ComboDetailsController.h"
#include "kvingame/panels/InGameRulesController.h"
#include "kvingame/panels/ModalComboDetailsController.h"

#include "kvdm/RacePowerCombo.h"

#include "groundfloor/GXLayout.h"
#include "groundfloor/GXScreen.h"
#include "gxplatform/WebViewHost.h"

#include "gx/GXFileUtils.h"
#include "gx/GXLayerColor.h"
#include "gx/GXStringPool.h"

#include "testsupport/Processes.h"
#include "testsupport/RulesFixture.h"
#include "testsupport/Screenshots.h"

#include <VRN/URL.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

using namespace gftest;
using namespace kvapp;
using gx::extension::GXWebView;

namespace {

// Only for a node that is a GXWebView running on the WebKit implementation. The tests reach
// through the view to its host to read the address actually loaded and whether the page itself is
// visible.
gx::extension::WebViewHost& hostOf(gx::GXNode* view)
{
    auto* web = dynamic_cast<GXWebView*>(view);
    return *dynamic_cast<gx::extension::WebViewWebkit*>(web->getImpl())->host();
}

// The page a web view shows, from "compendium/" on, without its query.
std::string shownPage(gx::GXNode* view)
{
    const std::string url = hostOf(view).currentURL();
    // The last "/compendium/" counts, and the + 1 drops its leading slash. For
    // "/r/compendium/a.html?x" the match is at 2 and the '?' at 20, so 17 characters from index 3
    // give "compendium/a.html". Without a '?' the length becomes huge and substr stops at the end
    // of the string.
    const auto at = url.rfind("/compendium/");
    return at == std::string::npos ? url : url.substr(at + 1, url.find('?') - at - 1);
}

// Stands between a web view and its delegate and counts the finished loads.
struct CountingDelegate : gx::extension::GXWebViewDelegate {
    // The old delegate is read in the initialiser list, before the body puts this object in its
    // place. The view must outlive the counter, because the destructor hands the old delegate back
    // to it.
    explicit CountingDelegate(GXWebView* watched) : view(watched), inner(watched->delegate) { view->delegate = this; }
    ~CountingDelegate() override { view->delegate = inner; }
    void webViewDidFinishLoad(GXWebView* v) override
    {
        // The event is still passed on, so the panel handles the finished load as if nobody stood
        // between.
        ++finished;
        inner->webViewDidFinishLoad(v);
    }
    // Failed loads are passed on but not counted.
    void webViewDidFailLoad(GXWebView* v, const std::string& error) override { inner->webViewDidFailLoad(v, error); }
    GXWebView* view;
    gx::extension::GXWebViewDelegate* inner;
    int finished = 0;
};

} // namespace

// Each test gets a screen of three layers: a plain background, a board that counts touches, and
// the overlay the panels are put on. The tests open a panel for the Amazon and Alchemist combo,
// drive it with real clicks and read the result from the node tree, the web view hosts and the
// pause count of the queue.
class ComboDetailsUITest : public ingametest::PanelScreenTest {
protected:
    void SetUp() override
    {
        const gx::GXSize size = makeScreen();
        screen->addChild(gx::GXLayerColor::create(gx::gxColor4B{58, 42, 30, 255}, size.width, size.height));
        // The board beneath counts the touches that reach it.
        board = gx::GXSmartLayer::create();
        board->setContentSize(size);
        board->setTouchCallback(
            [this](gx::GXSmartLayer*, gx::GXSmartLayer::TouchSequence phase, gx::GXTouch*, gx::GXEvent*) {
                // The comparison adds 1 for a touch that begins and 0 for its other phases, so one
                // click counts once.
                boardTouches += phase == gx::GXSmartLayer::TouchSequence::Began;
                return true;
            });
        screen->addChild(board, 1);
        // Like the game screens' overlay: a full-screen layer that lets touches through itself.
        auto* layer = gx::GXLayout::create();
        layer->setClickThrough(true);
        showScreen(layer);
        combo = rules.give(0, "Amazon", "Alchemist");
        // A fatal failure in SetUp keeps the test body from running, so the tests can use the
        // combo without checking it again.
        ASSERT_NE(combo, nullptr);
    }

    void TearDown() override
    {
        // The panels are released by hand because the fixture's members are destroyed only after
        // TearDown, when the base class has already done its own clean-up.
        modal = nullptr;
        embedded = nullptr;
        // Some tests write language keys into the shared string pool; flushing it keeps them out
        // of the next test.
        gx::GXStringPool::flushSharedInstance();
        // This setting is static and outlives the test, so it is switched on again for the next
        // test in the same process.
        VRN::URL::setAllowQueryOnFileURLs(true);
        WindowFrameworkTest::TearDown();
    }

    // Waits for both sides, so it suits only tests in which both pages can load. A failed
    // assertion leaves this helper but not the test that called it.
    void openModal()
    {
        modal = ModalComboDetailsController::create(host);
        modal->show(overlay, combo, [this](ModalComboDetailsController*) { ++modalCloses; });
        ASSERT_TRUE(pumpUntil([&] { return pageShown(modal.get(), "left") && pageShown(modal.get(), "right"); }))
            << "the short pages never showed";
    }

    // A side whose page has loaded and shows, with its spinner gone.
    bool pageShown(ComboDetailsController* panel, const std::string& side)
    {
        // The side is "left" or "right", a place on the panel and not race or power, since the
        // language can swap those. A node that is not there yet gives false, which lets pumpUntil
        // poll this. The node and its host are both asked, because each has its own visibility.
        gx::GXNode* root = panel->getRootNode();
        gx::GXNode* webView = firstNamed(root, side + "WebView");
        gx::GXNode* spinner = firstNamed(root, side + "Spinner");
        return webView && spinner && webView->isVisible() && !spinner->isVisible() && hostOf(webView).isVisible();
    }

    // Clicks the middle of the named rectangle, cut down to whole pixels relative to the window.
    // Pass a filter when more than one node on the screen carries the name.
    void click(
        const std::string& name, const std::function<bool(const UIRect&)>& which = [](const UIRect&) { return true; })
    {
        UIRect rect;
        ASSERT_TRUE(waitForRect(name, &rect, which)) << name << " is not in the UI map";
        xdotool("mousemove --window %1 " + std::to_string(int(rect.cx())) + " " + std::to_string(int(rect.cy())) +
                " click 1");
    }

    void useLanguageWithRacePage(const std::function<void(const std::string&)>& makeRacePage);
    void expectPictureOnlyOnTheRaceSide();

    std::string screenshot(const std::string& label)
    {
        // A few frames are run first so that the latest state is drawn before the window is
        // captured.
        pump(5);
        // The label becomes part of a file name and goes unquoted into shell commands, so it must
        // hold no spaces.
        const std::string shot = root + "/" + label + ".png";
        // The window is found by its title, and head keeps the first match, as import takes a
        // single window.
        testsupport::runCommand("DISPLAY=" + xserver().display() + " timeout 30 " + testsupport::kImport +
                                " -window \"$(xdotool search --name '" + title + "' | head -1)\" " + shot + " 2>&1");
        // With KV_TEST_SHOT_DIR set, a copy of the picture is kept there for looking at by hand.
        if (const char* keep = std::getenv("KV_TEST_SHOT_DIR"))
            testsupport::runCommand(std::string("cp ") + shot + " " + keep + "/ComboDetails-" + label + ".png");
        return shot;
    }

    kvtest::Fixture rules{3};
    kvdm::RacePowerCombo* combo = nullptr;
    gx::GXSmartLayer* board = nullptr;
    int boardTouches = 0;
    gx::GXObjectPtr<ModalComboDetailsController> modal;
    gx::GXObjectPtr<ComboDetailsController> embedded;
    int modalCloses = 0;
};

TEST_F(ComboDetailsUITest, TheModalPanelShowsBothShortPagesAndHoldsTheQueue)
{
    openModal();
    EXPECT_EQ(queue->getPauseCount(), 1);
    EXPECT_EQ(modal->getRootNode()->getParent(), overlay);
    gx::GXNode* root = modal->getRootNode();
    EXPECT_EQ(shownPage(firstNamed(root, "leftWebView")), "compendium/en-short/kvdm_AmazonRace.html");
    EXPECT_EQ(shownPage(firstNamed(root, "rightWebView")), "compendium/en-short/kvdm_AlchemistPower.html");
    // shownPage cuts the query off, so it has to be checked on the full address.
    EXPECT_NE(hostOf(firstNamed(root, "leftWebView")).currentURL().find("?combo"), std::string::npos)
        << "the pages are asked for with their combo query";
    for (const char* side : {"leftSpriteContainer", "rightSpriteContainer"})
        EXPECT_EQ(firstNamed(root, side)->getChildrenCount(), 1u) << side << " holds its picture";

    // The page's parchment is drawn in the window where the layout puts the race's page.
    UIRect page;
    ASSERT_TRUE(waitForRect("leftWebView", &page));
    const std::string shot = screenshot("modal");
    std::string colour;
    // The sample lies 6 pixels in from the page's bottom right corner: a page at x 100 that is 200
    // wide is read at x 294. The coordinates are the window's, which match the screenshot because
    // it captures that same window.
    testsupport::runCommand("convert " + shot + " -format '%[pixel:p{" + std::to_string(int(page.x + page.w - 6)) +
                                "," + std::to_string(int(page.y + page.h - 6)) + "}]' info:",
                            &colour);
    EXPECT_EQ(colour, "srgb(242,230,201)");
}

TEST_F(ComboDetailsUITest, MoreInfoOpensTheRulesOnTheRaceAndClosingTheModalResumesWaitingAnimations)
{
    // The overlay lets a touch through to the board while nothing lies on it.
    xdotool("mousemove --window %1 40 40 click 1");
    // This one touch proves that the board can be reached at all. The last check of the test
    // expects the count still to be 1, which would mean little without it.
    ASSERT_TRUE(pumpUntil([&] { return boardTouches == 1; })) << "the overlay swallowed the touch";
    openModal();
    click("leftMoreInfoButton");
    ASSERT_TRUE(pumpUntil([&] { return modal->getRulesController() != nullptr; }));
    InGameRulesController* panel = modal->getRulesController();
    // The controller exists before its page has been reached, so the page is waited for
    // separately.
    ASSERT_TRUE(pumpUntil([&] { return panel->getCurrentPage() == "kvdm_AmazonRace"; }))
        << "the rules panel never reached the race's page";
    EXPECT_EQ(panel->getCurrentSection(), RulesController::kRaces);
    EXPECT_EQ(queue->getPauseCount(), 2) << "the rules panel nests its pause";
    screenshot("rules-from-more-info");

    // The rules panel's close button, not the modal panel's beneath it.
    const UIRect rulesClose = [&] {
        UIRect r;
        // Both open panels have a node named closePanelButton. The rectangle whose left edge
        // equals that of the button under the rules panel's own root is the right one.
        waitForRect("closePanelButton", &r, [&](const UIRect& c) {
            return gx::GXUITestMap::windowRect(firstNamed(panel->getRootNode(), "closePanelButton")).origin.x == c.x;
        });
        return r;
    }();
    xdotool("mousemove --window %1 " + std::to_string(int(rulesClose.cx())) + " " +
            std::to_string(int(rulesClose.cy())) + " click 1");
    ASSERT_TRUE(pumpUntil([&] { return modal->getRulesController() == nullptr; }));
    EXPECT_EQ(queue->getPauseCount(), 1);

    // Three states are told apart: empty while the animation has not started, false if it started
    // with the modal panel still in the tree, true if the panel had already left it.
    std::optional<bool> modalGoneAtStart;
    // This reference keeps the root node alive after the panel removes it, so the animation can
    // still ask for its parent.
    gx::GXObjectPtr<gx::GXNode> modalRoot(modal->getRootNode());
    queue->queueAnimation(gx::LambdaAnimation::createInstant(
                              [&](const gx::AnimationPtr&) { modalGoneAtStart = !modalRoot->getParent(); }),
                          true);
    // That something does not happen cannot be waited for, so a fixed number of frames is run
    // instead.
    pump(20);
    EXPECT_FALSE(modalGoneAtStart.has_value()) << "the animation waits behind the open panel";
    // With the rules panel closed, the plain name is enough to find the modal panel's button.
    click("closePanelButton");
    ASSERT_TRUE(pumpUntil([&] { return modalGoneAtStart.has_value(); }));
    EXPECT_TRUE(*modalGoneAtStart) << "it starts once the panel has faded out and gone";
    EXPECT_EQ(modalCloses, 1);
    EXPECT_EQ(queue->getPauseCount(), 0);
    EXPECT_FALSE(modal->isPresented());
    EXPECT_EQ(boardTouches, 1) << "the open panels took every touch";
}

TEST_F(ComboDetailsUITest, APowerFirstLanguagePutsThePowerLeftAndItsButtonFollows)
{
    // Set before the panel is opened, so that the order is already known when the sides are
    // filled.
    gx::GXStringPool::sharedInstance()->setStringForKey("ComboDisplayIsPowerThenRace", "1");
    openModal();
    gx::GXNode* root = modal->getRootNode();
    EXPECT_EQ(shownPage(firstNamed(root, "leftWebView")), "compendium/en-short/kvdm_AlchemistPower.html");
    EXPECT_EQ(shownPage(firstNamed(root, "rightWebView")), "compendium/en-short/kvdm_AmazonRace.html");
    click("leftMoreInfoButton");
    // The controller is null until the click has been handled, so it is tested before its page is
    // read.
    ASSERT_TRUE(pumpUntil([&] {
        return modal->getRulesController() && modal->getRulesController()->getCurrentPage() == "kvdm_AlchemistPower";
    }));
    EXPECT_EQ(modal->getRulesController()->getCurrentSection(), RulesController::kPowers);
}

TEST_F(ComboDetailsUITest, EmbeddedPagesWaitForThePickerAndTheSameComboIsNotReloaded)
{
    embedded = ComboDetailsController::create(host);
    overlay->addChild(embedded->getRootNode());
    // The hold is set before the combo, so no page can show between the start of a load and the
    // hold.
    embedded->setWebViewsVisible(false);
    embedded->setCombo(combo);
    gx::GXNode* root = embedded->getRootNode();
    gx::GXNode* left = firstNamed(root, "leftWebView");
    gx::GXNode* right = firstNamed(root, "rightWebView");
    // pageShown would never come true here, because it asks for a visible view; the address tells
    // that the page has been reached.
    ASSERT_TRUE(pumpUntil([&] { return hostOf(left).currentURL().find("kvdm_AmazonRace") != std::string::npos; }));
    pump(5);
    EXPECT_FALSE(left->isVisible()) << "a loaded page stays hidden while the picker holds it";
    EXPECT_FALSE(right->isVisible());
    EXPECT_FALSE(firstNamed(root, "leftSpinner")->isVisible());

    embedded->setWebViewsVisible(true);
    // No frame is run in between: letting the pages show must take effect at once for pages
    // already loaded.
    EXPECT_TRUE(left->isVisible());
    EXPECT_TRUE(right->isVisible());

    // Loads are counted between the view and the panel.
    CountingDelegate counter(dynamic_cast<GXWebView*>(left));
    embedded->setCombo(combo);
    pump(3);
    EXPECT_EQ(counter.finished, 0) << "the same combo does not reload its pages";

    kvdm::RacePowerCombo* other = rules.give(1, "Dwarf", "Flying");
    ASSERT_NE(other, nullptr);
    embedded->setCombo(other);
    ASSERT_TRUE(pumpUntil([&] { return shownPage(left) == "compendium/en-short/kvdm_DwarfRace.html"; }));
    // The counter has seen two setCombo calls since it was put in: none for the same combo and one
    // for the new race give 1.
    EXPECT_EQ(counter.finished, 1);
    EXPECT_TRUE(left->isVisible());
}

// Short pages of a language "xx" in a resource folder searched first: the
// power's page as generated, the race's as the test says.
void ComboDetailsUITest::useLanguageWithRacePage(const std::function<void(const std::string&)>& makeRacePage)
{
    const std::string pages = root + "/res/compendium/xx-short";
    std::filesystem::create_directories(pages);
    std::filesystem::copy_file(std::string(KV_GENERATED_RESOURCES_DIR) +
                                   "/compendium/en-short/kvdm_AlchemistPower.html",
                               pages + "/kvdm_AlchemistPower.html");
    if (makeRacePage)
        makeRacePage(pages + "/kvdm_AmazonRace.html");
    auto paths = gx::GXFileUtils::sharedFileUtils()->getSearchPaths();
    // The folder goes to the front so that its files are found before those of the other search
    // paths.
    paths.insert(paths.begin(), root + "/res/");
    gx::GXFileUtils::sharedFileUtils()->setSearchPaths(paths);
    gx::GXStringPool::sharedInstance()->setStringForKey("RulesLanguage", "xx");
}

// Checks the state as it is and waits for nothing, so the caller must first let the right side
// finish and run some frames. It expects the race on the left, the default order.
void ComboDetailsUITest::expectPictureOnlyOnTheRaceSide()
{
    gx::GXNode* modalRoot = modal->getRootNode();
    EXPECT_EQ(shownPage(firstNamed(modalRoot, "rightWebView")), "compendium/xx-short/kvdm_AlchemistPower.html");
    EXPECT_FALSE(firstNamed(modalRoot, "leftWebView")->isVisible());
    EXPECT_FALSE(firstNamed(modalRoot, "leftSpinner")->isVisible()) << "no spinner turns for ever";
    EXPECT_EQ(firstNamed(modalRoot, "leftSpriteContainer")->getChildrenCount(), 1u) << "the race's picture stays";
}

TEST_F(ComboDetailsUITest, AMissingPageLeavesItsSideWithThePictureOnly)
{
    useLanguageWithRacePage(nullptr);
    modal = ModalComboDetailsController::create(host);
    // openModal would not do here, since it waits for a left page that never shows.
    modal->show(overlay, combo, nullptr);
    ASSERT_TRUE(pumpUntil([&] { return pageShown(modal.get(), "right"); })) << "the power's page never showed";
    // The extra frames give the left side time to show a page or bring back its spinner, if it
    // were going to.
    pump(10);
    expectPictureOnlyOnTheRaceSide();
    // Here the query stays, unlike the case of a refused page, where both sides are loaded again
    // without it.
    EXPECT_NE(hostOf(firstNamed(modal->getRootNode(), "rightWebView")).currentURL().find('?'), std::string::npos)
        << "a page that is not there is no reason to drop the query";
    screenshot("missing-page");
}

TEST_F(ComboDetailsUITest, APageRefusedWithItsQueryIsAskedForOnceMoreWithoutAndThenGivenUp)
{
    // A page the web view refuses to show: larger than any page it takes.
    useLanguageWithRacePage([](const std::string& path) {
        // The temporary stream is closed at the end of this statement, so the byte is on disk
        // before the file is stretched to 17 << 20, or 17,825,792 bytes.
        std::ofstream(path).put('<');
        std::filesystem::resize_file(path, 17u << 20);
    });
    modal = ModalComboDetailsController::create(host);
    modal->show(overlay, combo, nullptr);
    gx::GXNode* right = firstNamed(modal->getRootNode(), "rightWebView");
    // The right page can already show from its first load, with the query, so visibility alone
    // would end the wait too early. Its address must have lost the '?' as well.
    ASSERT_TRUE(pumpUntil([&] {
        return pageShown(modal.get(), "right") && hostOf(right).currentURL().find('?') == std::string::npos;
    })) << "both sides are loaded again without query";
    pump(10);
    expectPictureOnlyOnTheRaceSide();
}

TEST_F(ComboDetailsUITest, PanelsGoingAwayWithTheirScreenResumeTheQueueOnce)
{
    openModal();
    click("rightMoreInfoButton");
    ASSERT_TRUE(pumpUntil([&] { return modal->getRulesController() != nullptr; }));
    // One pause belongs to the modal panel and one to the rules panel above it.
    EXPECT_EQ(queue->getPauseCount(), 2);
    director->replaceScene(gx::GXScene::create());
    pump(5);
    screen = nullptr;
    // The test's own reference would keep the controller alive after its scene has gone, so it is
    // dropped before the count is read.
    modal = nullptr;
    pump(5);
    // Both pauses must be given back although neither panel was closed by its button.
    EXPECT_EQ(queue->getPauseCount(), 0);
    EXPECT_EQ(modalCloses, 0) << "a panel that never closed reports no close";
}
